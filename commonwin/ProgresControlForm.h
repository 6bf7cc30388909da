#pragma once
// The progress window of TProgressDialog: a text, a bar and "Прервать".
// While it is open the window it stands for is disabled.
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

public slots:
    void StopBtnClick();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
