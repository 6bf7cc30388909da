/*
 * Shows one month as a clickable grid and lets the user walk through months and years or pick a
 * day. The arrows, the month list, the year edit, the today button and grid clicks all lead to
 * SetDate, which rebuilds the month data and refreshes the controls. The grid holds no dates
 * itself: while painting it asks the form for the month, the colours and the current day, and it
 * sends clicks back as row and column. With selection on, OK, a double click or a quick second
 * press of the today button accepts the date; with it off the window is for viewing.
 */
#include "documentswin/CCalForm.h"

#include "common/SysUtils.h"
#include "controls/GetButton.h"
#include "controls/GetComboBox.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCellWidth = 25;
constexpr int kCellHeight = 15;
constexpr quint32 kWhite = 16777215;

// The red part sits in the lowest byte, so 255 is pure red and 16711680 (255 shifted by 16) is
// pure blue.
QColor FromWindows(quint32 color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// The inverse of FromWindows, so a colour chosen in the dialog is stored in the same byte order;
// the alpha part is dropped.
quint32 ToWindows(const QColor& color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}
}  // namespace

// The 7 by 7 day grid: row 0 the weekday names, Monday first.
class TCalendarGrid : public QWidget {
public:
    explicit TCalendarGrid(TfrmCCalendar* form) : QWidget(form), m_form(form)
    {
        // The extra pixel leaves room for the closing grid line: 25 * 7 + 1 = 176 wide and 15 * 7
        // + 1 = 106 high.
        setFixedSize(kCellWidth * 7 + 1, kCellHeight * 7 + 1);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        const TCalendarMonth& m = m_form->Month();
        const TCalendarColors& c = m_form->Colors;
        const QStringList& names = FormatSettings().ShortDayNames;  // Sunday first
        for (int col = 0; col < 7; ++col) {
            const QRect cell(col * kCellWidth, 0, kCellWidth, kCellHeight);
            p.fillRect(cell, palette().color(QPalette::Button));
            p.setPen(palette().color(QPalette::ButtonText));
            // The names start with Sunday and the columns with Monday, so column 0 takes name 1
            // and column 6 wraps round to name 0.
            p.drawText(cell, Qt::AlignCenter, names.at((col + 1) % 7));
        }
        for (int row = 1; row < 7; ++row)
            for (int col = 0; col < 7; ++col) {
                const int day = m_form->DayOfCell(row, col);
                if (day == 0)
                    continue;
                // Days count from 1 and the array from 0.
                const TCalDay& d = m.Day[std::size_t(day - 1)];
                const QRect cell(col * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight);
                QColor back = palette().color(QPalette::Base);
                QColor text = palette().color(QPalette::Text);
                // The text turns white only on a coloured background, as white on white could not
                // be read. Saturday gets white text only when it shares the day-off colour. The
                // pre-holiday colour applies just to days none of the earlier branches took, and
                // keeps the normal text colour.
                if (d.Kind == 0) {
                    back = FromWindows(c.DayOff);
                    if (c.DayOff != kWhite)
                        text = Qt::white;
                } else if (d.Kind == 2) {
                    back = FromWindows(c.Saturday);
                    if (c.Saturday != kWhite && c.Saturday == c.DayOff)
                        text = Qt::white;
                } else if (d.Kind == 3) {
                    back = FromWindows(c.Holiday);
                    if (c.Holiday != kWhite)
                        text = Qt::white;
                } else if (d.PreHoliday) {
                    back = FromWindows(c.PreHoliday);
                }
                // Checked last so that the current day's navy mark replaces whatever colour its
                // kind gave.
                if (day == m_form->CurrentDate().day()) {
                    back = QColor(0, 0, 128);
                    text = Qt::white;
                }
                p.fillRect(cell, back);
                p.setPen(text);
                p.drawText(cell, Qt::AlignCenter, QString::number(day));
            }
        // The lines come after the cells because the cell fills would paint over them; eight lines
        // each way close seven cells.
        p.setPen(palette().color(QPalette::Mid));
        for (int i = 0; i <= 7; ++i) {
            p.drawLine(i * kCellWidth, 0, i * kCellWidth, height());
            p.drawLine(0, i * kCellHeight, width(), i * kCellHeight);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // A click at x 60, y 20 is column 2, row 1. The extra pixel at the right or bottom edge
        // gives index 7, which DayOfCell answers with 0.
        m_form->CellClick(at.y() / kCellHeight, at.x() / kCellWidth);
    }
    // Qt delivers the first press of a double click as an ordinary press, so CellClick has already
    // run for the cell.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_form->GridDblClick(); }

private:
    TfrmCCalendar* m_form;
};

namespace {
QToolButton* Arrow(QWidget* parent, Qt::ArrowType type)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setFixedSize(16, 11);
    // Without focus of its own, a clicked arrow leaves the keyboard where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

TfrmCCalendar::TfrmCCalendar(QWidget* owner) : TKGetForm(owner)
{
    setObjectName(QStringLiteral("frmCCalendar"));
    setWindowTitle(QStringLiteral("Выбор даты"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);

    auto* top = new QHBoxLayout;
    sbToday = new QToolButton(this);
    // Today's day of the month: the button says where it takes the calendar.
    sbToday->setText(QString::number(QDate::currentDate().day()));
    sbToday->setToolTip(QStringLiteral("Сегодня"));
    sbToday->setFocusPolicy(Qt::NoFocus);
    cbMonth = new TGetComboBox(this);
    cbMonth->addItems(FormatSettings().LongMonthNames);
    edYear = new QLineEdit(this);
    edYear->setMaxLength(4);
    edYear->setFixedWidth(40);
    auto* months = new QVBoxLayout;
    months->setSpacing(0);
    udMonthUp = Arrow(this, Qt::UpArrow);
    udMonthDown = Arrow(this, Qt::DownArrow);
    months->addWidget(udMonthUp);
    months->addWidget(udMonthDown);
    auto* years = new QVBoxLayout;
    years->setSpacing(0);
    udYearUp = Arrow(this, Qt::UpArrow);
    udYearDown = Arrow(this, Qt::DownArrow);
    years->addWidget(udYearUp);
    years->addWidget(udYearDown);
    top->addWidget(sbToday);
    top->addLayout(months);
    top->addWidget(cbMonth, 1);
    top->addWidget(edYear);
    top->addLayout(years);
    root->addLayout(top);

    dgDays = new TCalendarGrid(this);
    root->addWidget(dgDays, 0, Qt::AlignHCenter);
    paCount = new QLabel(this);
    paCount->setFrameShape(QFrame::Panel);
    paCount->setFrameShadow(QFrame::Sunken);
    root->addWidget(paCount);

    auto* buttons = new QHBoxLayout;
    bnOk = new TGetButton(QStringLiteral("OK"), this);
    bnOk->setDefault(true);
    bnOk->AutoClose = true;
    bnOk->ModalResult = mrOk;
    bnCancel = new TGetButton(QStringLiteral("Отмена"), this);
    bnCancel->Cancel = true;
    bnCancel->AutoClose = true;
    bnCancel->ModalResult = mrCancel;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addStretch(1);
    buttons->addWidget(bnCancel);
    buttons->addStretch(1);
    root->addLayout(buttons);

    pmMenu = new QMenu(this);
    pmMenu->addAction(QStringLiteral("Количество рабочих дней"), this, &TfrmCCalendar::ToggleCountPanel);
    const char* colours[] = {"Цвет субботних дней", "Цвет выходных дней", "Цвет праздничных дней",
                             "Цвет предпраздничных дней"};
    // The index is captured by value and selects the colour in ChooseColor, so the captions and
    // the array there have to keep the same order.
    for (int i = 0; i < 4; ++i)
        pmMenu->addAction(QString::fromUtf8(colours[i]), this, [this, i] { ChooseColor(i); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the form's coordinates, while a popup needs screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmMenu->popup(mapToGlobal(at)); });

    // Nothing is connected to this timer; sbTodayClick only asks whether it is still running,
    // which makes one second the limit for the second press.
    tmToday = new QTimer(this);
    tmToday->setInterval(1000);
    tmToday->setSingleShot(true);

    connect(udMonthUp, &QToolButton::clicked, this, &TfrmCCalendar::MonthUp);
    connect(udMonthDown, &QToolButton::clicked, this, &TfrmCCalendar::MonthDown);
    connect(udYearUp, &QToolButton::clicked, this, &TfrmCCalendar::YearUp);
    connect(udYearDown, &QToolButton::clicked, this, &TfrmCCalendar::YearDown);
    connect(cbMonth, &QComboBox::currentIndexChanged, this, &TfrmCCalendar::cbMonthChange);
    connect(edYear, &QLineEdit::editingFinished, this, &TfrmCCalendar::edYearExit);
    connect(sbToday, &QToolButton::clicked, this, &TfrmCCalendar::sbTodayClick);
    connect(bnOk, &QPushButton::clicked, this, [this] { bnOk->ClickEx(false); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { bnCancel->ClickEx(false); });

    // A date is picked in passing: one Esc puts the calendar away.
    SetEscapeCloses(bnCancel);
    RegisterCalendarWindow(this);
    // Has to come before the first SetDate, which tries to read the holiday rows once and does not
    // try again.
    OpenKalendOnce();
    SetDate(QDate::currentDate());
    SetCountPanel(false);
}

TfrmCCalendar::~TfrmCCalendar()
{
    UnregisterCalendarWindow(this);
}

// Every change of date goes through here, which keeps m_date and m_month in step. An invalid date
// is ignored and the former one stays.
void TfrmCCalendar::SetDate(const QDate& date)
{
    if (!date.isValid())
        return;
    if (!m_rowsRead) {
        // Set before reading, so an unreadable table is not asked again at each step; the months
        // are then built from empty rows.
        m_rowsRead = true;
        if (KalendReadable())
            m_rows = KalendMaster().ReadDays();
    }
    m_date = date;
    m_month = BuildCalendarMonth(date.year(), date.month(), m_rows);
    UpdateView();
}

// Writes the state into the controls, never the other way round, so it also serves to undo a
// rejected year.
void TfrmCCalendar::UpdateView()
{
    // A change signal from the list would run cbMonthChange and lead back into SetDate, hence the
    // quiet setter.
    cbMonth->SetItemIndexQuiet(m_date.month() - 1);
    // While this is set, edYearExit returns at once and does not take the text being written for
    // input.
    m_yearQuiet = true;
    edYear->setText(QString::number(m_date.year()));
    m_yearQuiet = false;
    paCount->setText(QStringLiteral(" Рабочих дней: ") + QString::number(m_month.WorkingDays));
    dgDays->update();
}

int TfrmCCalendar::DayOfCell(int row, int column) const
{
    if (row < 1 || row > 6 || column < 0 || column > 6)
        return 0;
    // Offset is the number of blank cells before the 1st. With Offset 2, row 1 column 2 gives 7 +
    // 2 - 2 - 7 = 0, so day 1, and column 1 gives -1, so no day.
    const int index = row * 7 + column - m_month.Offset - 7;
    return index >= 0 && index < m_month.Days ? index + 1 : 0;
}

// Keeps the day where the target month has it, else takes the month's last day: 31 January 2023
// moves to 28 February. Without the limit QDate would be invalid and SetDate would ignore the
// step. The shortened day stays for later steps.
void TfrmCCalendar::MoveTo(int year, int month)
{
    const int day = std::min(m_date.day(), DaysInMonth(year, month));
    SetDate(QDate(year, month, day));
}

// Carries into the year at the end: December 2023 goes to January 2024.
void TfrmCCalendar::MonthUp()
{
    const int m = m_date.month();
    MoveTo(m == 12 ? m_date.year() + 1 : m_date.year(), m == 12 ? 1 : m + 1);
}

// The mirror of MonthUp: January 2024 goes to December 2023.
void TfrmCCalendar::MonthDown()
{
    const int m = m_date.month();
    MoveTo(m == 1 ? m_date.year() - 1 : m_date.year(), m == 1 ? 12 : m - 1);
}

void TfrmCCalendar::YearUp()
{
    MoveTo(m_date.year() + 1, m_date.month());
}

void TfrmCCalendar::YearDown()
{
    MoveTo(m_date.year() - 1, m_date.month());
}

void TfrmCCalendar::cbMonthChange(int index)
{
    // An index of -1 means the list has no selection and moves nothing.
    if (index >= 0)
        MoveTo(m_date.year(), index + 1);
}

void TfrmCCalendar::edYearExit()
{
    if (m_yearQuiet)
        return;
    const QString text = edYear->text();
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c.isDigit();
    // Empty text or any character other than a digit gives year 0, which fails the range test, so
    // the edit gets the current year back.
    const int year = digits ? text.toInt() : 0;
    if (year > 1000 && year < 3000)
        MoveTo(year, m_date.month());
    else
        UpdateView();
}

void TfrmCCalendar::sbTodayClick()
{
    // A second press while the timer runs accepts today's date as OK would. The timer is started
    // only with selection on, so in the viewing mode each press just returns to today.
    if (m_selection && tmToday->isActive()) {
        tmToday->stop();
        bnOk->ClickEx(false);
        return;
    }
    SetDate(QDate::currentDate());
    if (m_selection)
        tmToday->start();
}

void TfrmCCalendar::CellClick(int row, int column)
{
    const int day = DayOfCell(row, column);
    // Blank cells and the names row give 0 and leave the date alone.
    if (day > 0)
        SetDate(QDate(m_date.year(), m_date.month(), day));
}

void TfrmCCalendar::GridDblClick()
{
    if (m_selection)
        bnOk->ClickEx(false);
}

// Turns the window between choosing and viewing. OK is hidden and disabled for viewing, which also
// leaves the today button and the double click without effect as ways to accept.
void TfrmCCalendar::SetSelection(bool on)
{
    m_selection = on;
    bnOk->setVisible(on);
    bnOk->setEnabled(on);
    bnCancel->setText(on ? QStringLiteral("Отмена") : QStringLiteral("Выход"));
    setWindowTitle(on ? QStringLiteral("Выбор даты") : QStringLiteral("Календарь"));
}

void TfrmCCalendar::SetCountPanel(bool shown)
{
    m_countShown = shown;
    paCount->setVisible(shown);
    // Lets the window give up or regain the room of the count line.
    adjustSize();
}

void TfrmCCalendar::ToggleCountPanel()
{
    SetCountPanel(!m_countShown);
}

void TfrmCCalendar::ChooseColor(int item)
{
    // The same order as the colour items of the menu. The pointers lead into Colors, so the choice
    // is there for the caller to read after the window closes.
    quint32* colors[] = {&Colors.Saturday, &Colors.DayOff, &Colors.Holiday, &Colors.PreHoliday};
    const QColor chosen = QColorDialog::getColor(FromWindows(*colors[item]), this);
    // A cancelled colour dialog returns an invalid colour.
    if (!chosen.isValid())
        return;
    *colors[item] = ToWindows(chosen);
    // Repainting is enough, since the colours are no part of the month data.
    dgDays->update();
}
