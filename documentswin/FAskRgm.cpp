/*
 * Asks for a year together with a month or a quarter, or for a year alone, in one dialog. The
 * constructor builds the month form and then alters captions and list for the other modes. The
 * arrows step through the list and carry into the year at its ends, taking the length from the
 * list itself, so twelve months and four quarters share the same code. The list starts with
 * nothing selected, so a caller wanting a preset sets position and year before showing it.
 */
#include "documentswin/FAskRgm.h"

#include "common/SysUtils.h"
#include "controls/GetButton.h"
#include "controls/GetComboBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char* const kQuarters[] = {"I", "II", "III", "IV"};
}

TFAskRgm::TFAskRgm(QWidget* owner, TAskRgmMode mode) : TKGetForm(owner)
{
    setObjectName(QStringLiteral("FAskRgm"));
    setWindowTitle(QStringLiteral("Расчетный год и месяц"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);

    MonthPan = new QWidget(this);
    auto* top = new QHBoxLayout(MonthPan);
    top->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Расчетный месяц"), MonthPan);
    gcbMonth = new TGetComboBox(MonthPan);
    gcbMonth->setObjectName(QStringLiteral("gcbMonth"));
    gcbMonth->addItems(FormatSettings().LongMonthNames);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    SpinUp = new QToolButton(MonthPan);
    SpinUp->setArrowType(Qt::UpArrow);
    SpinDown = new QToolButton(MonthPan);
    SpinDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {SpinUp, SpinDown}) {
        b->setFixedSize(16, 11);
        // The arrows act on the list without taking the keyboard focus.
        b->setFocusPolicy(Qt::NoFocus);
        spin->addWidget(b);
    }
    top->addWidget(Label1);
    top->addWidget(gcbMonth, 1);
    top->addLayout(spin);
    root->addWidget(MonthPan);

    BottomPanel = new QWidget(this);
    auto* bottom = new QVBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* yearRow = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("Расчетный год "), BottomPanel);
    rseYear = new QSpinBox(BottomPanel);
    rseYear->setObjectName(QStringLiteral("rseYear"));
    // The spin box holds values to this range, so SetYear(1990) leaves 1997.
    rseYear->setRange(1997, 2100);
    rseYear->setValue(2003);
    yearRow->addWidget(Label2);
    yearRow->addWidget(rseYear, 1);
    bottom->addLayout(yearRow);
    auto* buttons = new QHBoxLayout;
    bnOk = new TGetButton(QStringLiteral("OK"), BottomPanel);
    bnOk->setDefault(true);
    bnOk->AutoClose = true;
    bnOk->ModalResult = mrOk;
    bnCancel = new TGetButton(QStringLiteral("Отмена"), BottomPanel);
    bnCancel->Cancel = true;
    bnCancel->AutoClose = true;
    bnCancel->ModalResult = mrCancel;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    bottom->addLayout(buttons);
    root->addWidget(BottomPanel);

    connect(SpinUp, &QToolButton::clicked, this, &TFAskRgm::SpinBtnTopClick);
    connect(SpinDown, &QToolButton::clicked, this, &TFAskRgm::SpinBtnBottomClick);
    // Qt's own clicks close as the buttons' do.
    connect(bnOk, &QPushButton::clicked, this, [this] { bnOk->ClickEx(false); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { bnCancel->ClickEx(false); });

    // The quarters replace the months in the same list, so a position of 0 to 3 now stands for a
    // quarter.
    if (mode == TAskRgmMode::Quarter) {
        setWindowTitle(QStringLiteral("Выбор номера квартала"));
        Label1->setText(QStringLiteral("Номер квартала"));
        gcbMonth->clear();
        for (const char* q : kQuarters)
            gcbMonth->addItem(QString::fromLatin1(q) + QStringLiteral(" квартал"));
    } else if (mode == TAskRgmMode::Year) {
        setWindowTitle(QStringLiteral("Введите отчетный год"));
        gcbMonth->clear();
        // One entry keeps the list from being empty, so position 0 stays valid although the panel
        // is hidden.
        gcbMonth->addItem(QStringLiteral("год"));
        MonthPan->hide();
    }
    if (mode != TAskRgmMode::Month)
        Label2->setText(QStringLiteral("Отчетный год"));
    // Qt selects the first entry when an empty list is filled, so the selection is cleared after
    // the last change to the list.
    gcbMonth->SetItemIndexQuiet(-1);
    adjustSize();
    // Fixed only after the mode's changes, so that a hidden month panel takes no room.
    setFixedSize(sizeHint());
}

int TFAskRgm::Position() const
{
    return gcbMonth->currentIndex();
}

void TFAskRgm::SetPosition(int position)
{
    gcbMonth->SetItemIndexQuiet(position);
}

int TFAskRgm::Year() const
{
    return rseYear->value();
}

void TFAskRgm::SetYear(int year)
{
    rseYear->setValue(year);
}

void TFAskRgm::SpinBtnTopClick()
{
    const int last = gcbMonth->count() - 1;
    if (Position() == last) {
        SetPosition(0);
        SetYear(Year() + 1);
    } else {
        SetPosition(Position() + 1);
    }
}

// The reverse carry: from January 2004 (position 0) to December 2003.
void TFAskRgm::SpinBtnBottomClick()
{
    if (Position() == 0) {
        SetPosition(gcbMonth->count() - 1);
        SetYear(Year() - 1);
    } else {
        // With nothing selected the position goes below 0: nothing stays selected.
        SetPosition(Position() - 1);
    }
}
