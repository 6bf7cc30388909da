#pragma once
// A dialog button that confirms, cancels or acts without stealing the focus
// from a field being edited.
#include "controls/GetMessages.h"

#include <QPushButton>

class TGetButton : public QPushButton, public IGetControl {
    Q_OBJECT
public:
    explicit TGetButton(const QString& caption = QString(), QWidget* parent = nullptr);

    bool First = false;
    bool AutoClose = false;
    bool Cancel = false;
    // The result the platform click gives the dialog (0 none).
    int ModalResult = 0;
    bool NoFocus() const { return m_noFocus; }
    void SetNoFocus(bool on);
    // Whether the button shows the default frame now.
    bool CurrentDefault() const;

    // The click; with mouse set as clicked with the mouse. False when it did
    // not confirm.
    bool ClickEx(bool mouse);
    // Esc and Enter as the dialog hands them on; true when taken.
    bool HandleDialogKey(int key);

    qintptr GetMessage(quint32 message, qintptr wParam, qintptr lParam) override;

signals:
    void Clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_noFocus = false;
    Qt::FocusPolicy m_savedPolicy = Qt::StrongFocus;
    void PlatformClick();
    bool TakeFocus();
};

// Whether a button is being pressed with the mouse (one for the process).
bool ButtonPressedWithMouse();
