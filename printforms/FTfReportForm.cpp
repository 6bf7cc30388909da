/*
 * Lets the user choose which grid columns are printed, in what order and with which totals, then
 * builds the report and prints it. m_setup holds the whole choice. The list rows carry no state of
 * their own and are painted from the entry with the same index. The edits change m_setup first and
 * then call Changed, which enables saving and brings the list up to date. The enabled state of
 * SaveBtn doubles as the mark of unsaved changes. ShowForm has to run before exec, because the
 * constructor only builds the widgets.
 */
#include "printforms/FTfReportForm.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "commonwin/Help.h"
#include "common/WaitBox.h"
#include "commonwin/Progress.h"
#include "commonwin/WindowPlacement.h"
#include "filters/CondText.h"
#include "printforms/GridReport.h"
#include "reports/PrtInfo.h"
#include "reports/XReport.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowServices.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Shared by the header section, the painted check box and the mouse test in eventFilter. All three
// must use the same width, or clicks would miss the box.
constexpr int TickSectionWidth = 40;

// Draws a row entirely from the form's setup: a bar for an included column, the title, and a check
// box for the total. The item's own text is empty and is not used.
class TColumnDelegate : public QStyledItemDelegate {
public:
    // The form is the parent and deletes the delegate, as setItemDelegate does not take ownership.
    TColumnDelegate(TTfReportForm& form) : QStyledItemDelegate(&form), m_form(form) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // Rows and entries can differ in number until RefreshList has run, so a row without an
        // entry is left unpainted.
        if (row < 0 || row >= int(m_form.Setup().Entries.size()))
            return;
        const TGridPrintEntry& e = m_form.Setup().Entries[size_t(row)];
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
        if (e.Include)
            p->fillRect(QRect(r.left() + 1, r.top() + 1, 8, r.height() - 2),
                        selected ? QColor(Qt::red) : QColor(Qt::blue));
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        // Start of the total area. In a row 300 wide it is 260, so the title gets 249 pixels from
        // 11 on, and the box begins at 260 + (40 - 13) / 2 = 273.
        const int first = r.width() - TickSectionWidth;
        p->drawText(QRect(r.left() + 11, r.top(), first - 11, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    e.Column.Title);
        // Columns that are not numeric have no total, and ToggleTotal refuses them too.
        if (e.Numeric) {
            QStyleOptionButton box;
            box.rect = QRect(r.left() + first + (TickSectionWidth - 13) / 2, r.top() + (r.height() - 13) / 2, 13, 13);
            box.state = QStyle::State_Enabled | (e.Total ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, p);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(option.palette.highlight().color());
            // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width
            // and height, so both are reduced to stay inside the row.
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // At least 17 pixels, which leaves 2 above and below the 13-pixel check box.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 17));
    }

private:
    TTfReportForm& m_form;
};

QPushButton* Button(const QString& text, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

}  // namespace

// The owner is kept by reference and asked again for its data when printing, so it must outlive
// the form.
TTfReportForm::TTfReportForm(IGridOwner& owner, const QString& alias, const QString& section, QWidget* parent)
    : QDialog(parent), m_owner(owner), m_setup(owner.GridColumns(), alias, section),
      m_printer(std::make_unique<TPrtInfo>())
{
    resize(420, 360);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("Выбор колонок для печати"));
    auto* listSide = new QVBoxLayout;
    HeaderModel = new QStandardItemModel(0, 2, this);
    HeaderModel->setHorizontalHeaderLabels({QStringLiteral("Колонка"), QStringLiteral("Итог")});
    // A list widget has no header, so a separate one with its own empty model stands above it. It
    // gives the titles and the two clickable sections.
    Header = new QHeaderView(Qt::Horizontal, page);
    Header->setModel(HeaderModel);
    Header->setSectionsClickable(true);
    Header->setSectionResizeMode(0, QHeaderView::Stretch);
    Header->setSectionResizeMode(1, QHeaderView::Fixed);
    Header->resizeSection(1, TickSectionWidth);
    Header->setFixedHeight(Header->fontMetrics().height() + 8);
    ColumnList = new QListWidget(page);
    ColumnList->setItemDelegate(new TColumnDelegate(*this));
    // Two filters are needed: mouse presses arrive at the viewport, key presses at the list
    // itself.
    ColumnList->viewport()->installEventFilter(this);
    ColumnList->installEventFilter(this);
    listSide->setSpacing(0);
    listSide->addWidget(Header);
    listSide->addWidget(ColumnList);
    auto* counts = new QWidget(page);
    counts->setObjectName(QStringLiteral("CountsPanel"));
    auto* countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 4, 0, 0);
    ColCountLabel = new QLabel(counts);
    SelCountLabel = new QLabel(counts);
    countsRow->addWidget(new QLabel(QStringLiteral("Колонок: "), counts));
    countsRow->addWidget(ColCountLabel);
    countsRow->addSpacing(12);
    countsRow->addWidget(new QLabel(QStringLiteral("Отмечено:"), counts));
    countsRow->addWidget(SelCountLabel);
    countsRow->addStretch();
    cbNumber = new QCheckBox(QStringLiteral("Номера строк"), counts);
    countsRow->addWidget(cbNumber);
    listSide->addWidget(counts);

    auto* moves = new QVBoxLayout;
    InclBtn = Button(QStringLiteral(">"), page, "InclBtn");
    ExclBtn = Button(QStringLiteral("<"), page, "ExclBtn");
    InclAllBtn = Button(QStringLiteral("Все"), page, "InclAllBtn");
    ExclAllBtn = Button(QStringLiteral("Все"), page, "ExclAllBtn");
    MovUpBtn = Button(QStringLiteral("▲"), page, "MovUpBtn");
    MovDownBtn = Button(QStringLiteral("▼"), page, "MovDownBtn");
    InclBtn->setToolTip(QStringLiteral("Включить колонку"));
    ExclBtn->setToolTip(QStringLiteral("Исключить колонку"));
    InclAllBtn->setToolTip(QStringLiteral("Включить все колонки"));
    ExclAllBtn->setToolTip(QStringLiteral("Исключить все колонки"));
    // The two "Все" tell each other apart by the direction of their single-column neighbours.
    InclAllBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    ExclAllBtn->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    for (QPushButton* b : {InclBtn, ExclBtn, InclAllBtn, ExclAllBtn, MovUpBtn, MovDownBtn}) {
        b->setFixedWidth(64);
        moves->addWidget(b);
    }
    moves->addStretch();
    auto* pageRow = new QHBoxLayout(page);
    pageRow->addLayout(listSide, 1);
    pageRow->addLayout(moves);

    auto* buttons = new QHBoxLayout;
    PrintBtn = Button(QStringLiteral("Печать..."), this, "PrintBtn");
    SaveBtn = Button(QStringLiteral("Сохранить"), this, "SaveBtn");
    ExitBtn = Button(QStringLiteral("Выход"), this, "ExitBtn");
    HelpBtn = Button(QStringLiteral("Справка"), this, "HelpBtn");
    buttons->addWidget(PrintBtn);
    buttons->addWidget(SaveBtn);
    buttons->addStretch();
    buttons->addWidget(ExitBtn);
    buttons->addWidget(HelpBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(tabs);
    all->addLayout(buttons);

    connect(InclBtn, &QPushButton::clicked, this, &TTfReportForm::InclBtnClick);
    connect(ExclBtn, &QPushButton::clicked, this, &TTfReportForm::ExclBtnClick);
    connect(InclAllBtn, &QPushButton::clicked, this, &TTfReportForm::InclAllBtnClick);
    connect(ExclAllBtn, &QPushButton::clicked, this, &TTfReportForm::ExclAllBtnClick);
    connect(MovUpBtn, &QPushButton::clicked, this, &TTfReportForm::MovUpBtnClick);
    connect(MovDownBtn, &QPushButton::clicked, this, &TTfReportForm::MovDownBtnClick);
    // The first section includes all columns, the second turns to the totals of the included ones.
    connect(Header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            InclAllBtnClick();
        else
            TotalAllClick();
    });
    connect(cbNumber, &QCheckBox::toggled, this, [this](bool on) {
        // Stored in either case, but only a change by the user counts as unsaved. ShowForm sets
        // the box with m_loading raised.
        m_setup.Numbering = on;
        if (!m_loading)
            Changed();
    });
    connect(ColumnList, &QListWidget::itemDoubleClicked, this, [this] { ToggleInclude(); });
    connect(SaveBtn, &QPushButton::clicked, this, &TTfReportForm::SaveBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TTfReportForm::ExitBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("110@..\\help\\Talvek2.chm")); });
}

// Defined where TPrtInfo is a complete type, which unique_ptr needs in order to delete it.
TTfReportForm::~TTfReportForm() = default;

void TTfReportForm::ShowForm()
{
    m_loading = true;
    // The printer settings are passed along with the columns, and PrintBtnClick later hands them
    // to the report.
    m_setup.Load(m_printer.get());
    cbNumber->setChecked(m_setup.Numbering);
    m_loading = false;
    // The state just loaded counts as saved, so ExitBtnClick will not ask about it.
    SaveBtn->setEnabled(false);
    RefreshList();
    if (ColumnList->count() > 0)
        ColumnList->setCurrentRow(0);
    ColumnList->setFocus();
}

// Fits the number of rows to the entries instead of rebuilding the list, so the current row and
// the scroll position survive an edit.
void TTfReportForm::RefreshList()
{
    const int current = ColumnList->currentRow();
    while (ColumnList->count() > int(m_setup.Entries.size()))
        delete ColumnList->takeItem(ColumnList->count() - 1);
    while (ColumnList->count() < int(m_setup.Entries.size()))
        ColumnList->addItem(QString());
    // The titles are painted and not stored as item text, so screen readers get them through this
    // role.
    for (int i = 0; i < ColumnList->count(); ++i)
        ColumnList->item(i)->setData(Qt::AccessibleTextRole, m_setup.Entries[size_t(i)].Column.Title);
    ColCountLabel->setText(QString::number(m_setup.Entries.size()));
    SelCountLabel->setText(QString::number(m_setup.IncludedCount()));
    if (current >= 0 && current < ColumnList->count())
        ColumnList->setCurrentRow(current);
    // Flags and order change in m_setup without the items noticing, so the repaint has to be
    // requested.
    ColumnList->viewport()->update();
}

void TTfReportForm::Changed()
{
    SaveBtn->setEnabled(true);
    RefreshList();
}

void TTfReportForm::InclBtnClick()
{
    // currentRow is -1 when nothing is current, and then nothing changes and saving stays as it
    // was.
    if (const int row = ColumnList->currentRow(); row >= 0) {
        m_setup.SetInclude(row, true);
        Changed();
    }
}

void TTfReportForm::ExclBtnClick()
{
    if (const int row = ColumnList->currentRow(); row >= 0) {
        m_setup.SetInclude(row, false);
        Changed();
    }
}

void TTfReportForm::InclAllBtnClick()
{
    m_setup.SetAll(true);
    Changed();
}

void TTfReportForm::ExclAllBtnClick()
{
    m_setup.SetAll(false);
    Changed();
}

void TTfReportForm::TotalAllClick()
{
    m_setup.TotalAllIncluded();
    Changed();
}

void TTfReportForm::MovUpBtnClick()
{
    const int row = ColumnList->currentRow();
    if (row < 0)
        return;
    const int to = m_setup.Move(row, -1);
    Changed();
    // Follows the moved column. It must come after Changed, whose refresh restores the old row
    // number.
    ColumnList->setCurrentRow(to);
}

void TTfReportForm::MovDownBtnClick()
{
    const int row = ColumnList->currentRow();
    if (row < 0)
        return;
    const int to = m_setup.Move(row, 1);
    Changed();
    ColumnList->setCurrentRow(to);
}

void TTfReportForm::ToggleInclude()
{
    if (const int row = ColumnList->currentRow(); row >= 0) {
        m_setup.Toggle(row);
        Changed();
    }
}

// Takes the row from the caller, since it serves a click on a particular row.
void TTfReportForm::ToggleTotal(int row)
{
    if (row < 0 || row >= int(m_setup.Entries.size()) || !m_setup.Entries[size_t(row)].Numeric)
        return;
    m_setup.ToggleTotal(row);
    Changed();
}

void TTfReportForm::SaveBtnClick()
{
    m_setup.Save();
    SaveBtn->setEnabled(false);
}

void TTfReportForm::ExitBtnClick()
{
    // An enabled save button means unsaved changes. Cancel keeps the form open, No closes it
    // without saving, Yes saves first.
    if (SaveBtn->isEnabled()) {
        const int answer = ShowMessageBox(QStringLiteral("Сохранить настройки?"), QStringLiteral("Внимание"),
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES)
            SaveBtnClick();
    }
    reject();
}

QString TTfReportForm::ReportTableFormAlias() const
{
    const TTfInfo* info = m_owner.GridInfo();
    return info ? info->Alias : QString();
}

// Builds the report in memory and hands it to printing. Returns true once that call has come back,
// and false when there is no data set, when filling failed, or when nothing was filled.
bool TTfReportForm::PrintBtnClick()
{
    TDataSet* data = m_owner.GridDataSet();
    if (!data)
        return false;
    TXReport report(this);
    report.Title = Title;
    report.GetPrtInfo().Assign(*m_printer);
    // The title band: the title and, after a comma, the second title on one line.
    report.Options |= XROption(xoTitleBand);
    report.OnMeasureBand = [](TXReport& r, TXRBandType, int& height) {
        // The height is that of one line, measured on a sample with a tall letter and a descender,
        // so it does not depend on the title.
        height = r.MeasureText(QStringLiteral("Wg"), QRect(0, 0, r.BandWidth, 0)).height();
    };
    report.OnDrawBand = [](TXReport& r, TXRBandType, int x, int y) {
        const QString line = r.Title2.isEmpty() ? r.Title : r.Title + QStringLiteral(",  ") + r.Title2;
        r.DrawText(line, QRect(x, y, r.BandWidth, 0));
    };
    QString topLine;
    // The text above the table describes the filter in force and stays empty when there is no
    // table or no condition.
    if (TXTable* table = m_owner.GridTable(); table && table->FilterGroup.HasConditions())
        topLine = GetDescription(table->FilterGroup);
    bool filled = false;
    // Row numbers alone are enough to print, even with no column included.
    const bool anyColumn = m_setup.Numbering || std::any_of(m_setup.Entries.begin(), m_setup.Entries.end(),
                                                            [](const TGridPrintEntry& e) { return e.Include; });
    if (anyColumn) {
        // The report's own progress window while the rows are read; the
        // user's input waits until it is done.
        const int records = std::max(data->RecordCount(), 1);
        // An error is kept and shown only after the wait cursor and the progress window are gone,
        // so neither gets in the way of the message.
        std::exception_ptr failure;
        ShowSimpleProgress(1, records, 1, QStringLiteral("Минуточку, строится отчет..."));
        {
            const TWaitCursor wait;
            try {
                filled = FillGridReport(report, m_setup, *data, topLine, [](int rows) {
                    UpdateSimpleProgress(rows, QString());
                    // Lets the progress window repaint while this loop holds the thread.
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                });
                UpdateSimpleProgress(records, QString());
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
        }
        HideSimpleProgress();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                ShowExceptionMessage(&e);
            }
            return false;
        }
    }
    // Reached both when no column was chosen and when FillGridReport returned false. The same
    // message serves both.
    if (!filled) {
        ShowMessageBox(NoColumnMessage(), QStringLiteral("Сообщение"), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Filled here: the print dialog offers the chart as well.
    report.CallerFilled = 1;
    // A callback, when set, takes the report in place of the print call of its own.
    if (PrintReport)
        PrintReport(report);
    else
        report.Print(this, 0);
    RefreshList();
    return true;
}

// Handles clicks in the total area and the keys that change a row, before the list sees them.
bool TTfReportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ColumnList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QListWidgetItem* item = ColumnList->itemAt(mouse->position().toPoint());
        // The same boundary as in the delegate: in a viewport 300 wide, clicks from x = 260 on
        // belong to the total.
        if (item && mouse->position().x() >= ColumnList->viewport()->width() - TickSectionWidth) {
            const int row = ColumnList->row(item);
            // The press is swallowed below, so the list will not select the row itself. On a
            // column that is not numeric, selecting is all that happens.
            ColumnList->setCurrentRow(row);
            ToggleTotal(row);
            return true;
        }
    }
    if (watched == ColumnList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Insert) {
            ToggleInclude();
            const int row = ColumnList->currentRow();
            // Insert toggles and steps down, so holding it marks a run of columns. Space stays on
            // the row, and Insert stays on the last one.
            if (key->key() == Qt::Key_Insert && row >= 0 && row < ColumnList->count() - 1)
                ColumnList->setCurrentRow(row + 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowGridReportForm(const QString& caption, IGridOwner& owner, const QString& alias, const QString& section)
{
    TTfReportForm form(owner, alias, section, QApplication::activeWindow());
    form.setWindowTitle(QStringLiteral("Распечатка формы:  ") + caption);
    form.Title = caption;
    // Loads the saved settings and fills the list, which must be done before the form is shown.
    form.ShowForm();
    // The form's caption is the user's: the title is read whole.
    WidenToTitle(&form);
    form.exec();
}

namespace {
// Owned here, while the service gets only a plain pointer. It has to stay alive as long as it is
// registered.
std::unique_ptr<TFunctionHook<ITfGridReport>> g_gridReport;
}

void RegisterGridReport()
{
    // Created once and used again on repeated registration. A window that is not an IGridOwner is
    // passed over without a message.
    if (!g_gridReport)
        g_gridReport = std::make_unique<TFunctionHook<ITfGridReport>>([](QObject* window, const QString& caption) {
            if (auto* owner = dynamic_cast<IGridOwner*>(window))
                ShowGridReportForm(caption, *owner, owner->PrintSettingsAlias(), owner->PrintSettingsSection());
        });
    TService<ITfGridReport>::Register(g_gridReport.get());
}

void ReleaseGridReport()
{
    // Unregistered before it is destroyed, so the service is not left with a dangling pointer.
    TService<ITfGridReport>::Unregister(g_gridReport.get());
    g_gridReport.reset();
}
