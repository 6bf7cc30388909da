#pragma once
// A shown, active dialog with fields, and key helpers for the control tests.
#include "UserKeys.h"
#include "commonwin/WindowTestUtils.h"
#include "controls/GetButton.h"
#include "controls/KGetForm.h"

#include <QApplication>
#include <QKeyEvent>

inline void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

inline void TypeText(QWidget* target, const QString& text)
{
    for (QChar c : text)
        SendKey(target, Qt::Key_unknown, Qt::NoModifier, QString(c));
}

inline void ShowActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QApplication::processEvents();
    // Under a window manager, once the manager has activated it: its
    // activation moves the focus meanwhile.
    if (UnderAWindowManager())
        EXPECT_TRUE(WaitUntilSettled(w->window()));
}

// A dialog with two fields, OK (default) and Cancel, shown and active.
struct TTestDialog {
    TTestDialog()
    {
        Form = new TKGetForm;
        Form->resize(300, 120);
        A = new TGetEdit(Form);
        A->setGeometry(10, 10, 150, 22);
        B = new TGetEdit(Form);
        B->setGeometry(10, 40, 150, 22);
        Ok = new TGetButton(QStringLiteral("OK"), Form);
        Ok->setDefault(true);
        Ok->ModalResult = mrOk;
        Ok->setGeometry(10, 80, 80, 26);
        Cancel = new TGetButton(QStringLiteral("Отмена"), Form);
        Cancel->Cancel = true;
        Cancel->ModalResult = mrCancel;
        Cancel->setGeometry(100, 80, 80, 26);
    }
    ~TTestDialog() { delete Form; }
    void Show()
    {
        ShowActive(Form);
        A->setFocus();
        QApplication::processEvents();
    }
    TKGetForm* Form;
    TGetEdit* A;
    TGetEdit* B;
    TGetButton* Ok;
    TGetButton* Cancel;
};
