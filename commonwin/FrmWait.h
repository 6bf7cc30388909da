#pragma once
// The shared wait window "Подождите...": a message line, a status line and
// an optional cancel button; free-standing, or embedded in a form.
#include "commonwin/WaitBox.h"

#include <QFrame>
#include <QList>

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

class TfrmWait : public QFrame {
    Q_OBJECT
public:
    struct TStekItem {
        QString Text;
        TNotifyEvent OnCancel;
    };

    // With an embedding form the window is a child of it and has no
    // deactivation handler.
    explicit TfrmWait(QWidget* embedIn = nullptr);

    // Cancel button and its label visible exactly with a handler; the
    // height follows.
    void InstallCancel(const TNotifyEvent& onCancel);
    bool IsEmbedded() const { return m_embedded; }
    bool CancelInProgress() const { return m_inCancel; }

    QFrame* Panel;
    QLabel* Lcaption;
    QLabel* LCurStr;
    QLabel* Label4;
    QLabel* Label5;
    QFrame* Panel1;
    QToolButton* RxSpeedButton1;
    QFrame* Panel2;
    QPushButton* BitBtn1;
    QLabel* LabelComm;
    QLabel* LabelCancel;

    QList<TStekItem> Stek;

public slots:
    void FormCreate();
    void FormDeactivate();

protected:
    void changeEvent(QEvent* event) override;
    // Esc is the cancel button, while there is one.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void BitBtn1Click();

private:
    bool m_embedded;
    bool m_inCancel = false;
    TNotifyEvent m_onCancel;
};
