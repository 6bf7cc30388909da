#pragma once
// Four small modal windows that data sets, conditions and the table master
// fill and read: a value missing from its reference book, the name of a
// condition setting, the choice of a field, and a table whose structure
// differs from its description.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// Results beyond the standard ones.
constexpr int mrLookup = 9;
constexpr int mrEnroll = 10;

class TNotFoundForm : public QDialog {
    Q_OBJECT
public:
    explicit TNotFoundForm(QWidget* owner = nullptr);
    QLabel* Image1;
    QLabel* MsgText;
    QPushButton* LookupBtn;
    QPushButton* EnrollBtn;
    QPushButton* CancelBtn;
    QPushButton* IgnoreBtn;

public slots:
    void LookupBtnClick() { done(mrLookup); }
    void EnrollBtnClick() { done(mrEnroll); }
    void reject() override;
};

class TSvSchemaForm : public QDialog {
    Q_OBJECT
public:
    explicit TSvSchemaForm(QWidget* owner = nullptr);
    QComboBox* NameEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    // The name after the OK result: the text without blanks around it.
    QString Name() const;

public slots:
    void CheckName();
    void reject() override;
};

class TTblStruErrForm : public QDialog {
    Q_OBJECT
public:
    explicit TTblStruErrForm(QWidget* owner = nullptr);
    QLabel* StopImage;
    QListWidget* DetailList;
    QPushButton* CancelBtn;
    QPushButton* RestructBtn;
    // Cleared by a caller whose table may not be changed.
    bool AllowRestructure = true;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// Start-up lends the structure error window to the question of
// common/StruErrRequest.h; shut-down takes it back.
void RegisterSmallPickers();
void ReleaseSmallPickers();
