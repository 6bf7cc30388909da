#pragma once
// The progress window of TProgressDialog: a text, a bar and "Прервать".
// It stands in front of the window the work was started from (the modal
// window in front, when there is one), and that window waits while it is
// open; its own button stays reachable.
#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

class TProgresControlForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgresControlForm(QWidget* ownerWindow = nullptr);

    QLabel* TextLabel;
    QProgressBar* ProgressBar;
    QPushButton* StopBtn;

    bool Closed = false;
    bool StopRequested = false;
    QPointer<QWidget> OwnerWindow;

    // The work's end closes the window; the user's close is a stop request.
    void CloseAtTheEnd();

public slots:
    void StopBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_workEnds = false;
};
