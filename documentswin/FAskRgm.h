#pragma once
// The dialog "Расчетный год и месяц": a month (or quarter) list with a spin
// button that carries into the year, and the year.
#include "controls/KGetForm.h"

class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;
class TGetButton;
class TGetComboBox;

enum class TAskRgmMode { Month, Quarter, Year };

class TFAskRgm : public TKGetForm {
    Q_OBJECT
public:
    explicit TFAskRgm(QWidget* owner = nullptr, TAskRgmMode mode = TAskRgmMode::Month);

    QLabel* Label1;
    QWidget* MonthPan;
    TGetComboBox* gcbMonth;
    QToolButton* SpinUp;
    QToolButton* SpinDown;
    QWidget* BottomPanel;
    QLabel* Label2;
    QSpinBox* rseYear;
    TGetButton* bnOk;
    TGetButton* bnCancel;

    // The list position (0 based, -1 none) and the year.
    int Position() const;
    void SetPosition(int position);
    int Year() const;
    void SetYear(int year);

public slots:
    void SpinBtnTopClick();
    void SpinBtnBottomClick();
};
