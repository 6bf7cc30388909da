#pragma once
// The period dialog: a begin and an end date, each with a spin button of
// one day, kept in order as they are entered, and an optional check box.
#include "common/PeriodRequest.h"
#include "controls/KGetForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QToolButton;
class TGetButton;

// Two small arrow buttons, one above the other.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);
    QToolButton* Up;
    QToolButton* Down;
};

class TInpPeriod : public TKGetForm {
    Q_OBJECT
public:
    explicit TInpPeriod(QWidget* parent = nullptr);

    QWidget* BottomPanel;
    TGetButton* OkButton;
    TGetButton* CancelButton;
    TGetButton* HelpButton;
    QGroupBox* InputBox;
    QLabel* DescLabel;
    QLabel* lbValue1;
    TGetEdit* geValue1;
    TSpinButton* SpinBtn1;
    QLabel* lbValue2;
    TGetEdit* geValue2;
    TSpinButton* SpinBtn2;
    QCheckBox* cbFlag;

    bool BeginMayBeEmpty = false;
    bool EndMayBeEmpty = false;
    int HelpContext = 0;

    bool MayBeEmpty(const QObject* edit) const;
    TNullDate BeginDate() const;
    TNullDate EndDate() const;
    void SetBeginDate(const TNullDate& date);
    void SetEndDate(const TNullDate& date);

    void FormShow();
    void SpinBtnTopClick(TSpinButton* spin);
    void SpinBtnBottomClick(TSpinButton* spin);
    void geValueValid(QObject* sender, TValidInfo& info);
    void geValueF7(QObject* sender, TF7Info& info);
    void PeriodDialogValid(QObject* sender, TValidInfo& info);
    void HelpButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

// An empty edit, or the system's empty date (-693594), is no date.
bool IsEmptyPeriodDate(const TNullDate& date);

// Asks the question in the dialog; true with the dates (and the flag)
// confirmed. An error while the dialog is prepared, shown or read is shown
// and gives false.
bool RunPeriodQuestion(TPeriodQuestion& question);

void RegisterPeriodRequest();
void ReleasePeriodRequest();
