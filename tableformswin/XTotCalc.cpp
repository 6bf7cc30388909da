/*
 * Runs the quick totals dialog: the user picks one of three filter kinds, starts the calculation,
 * and sees, prints or saves the results. The totals and the chosen kind live in the data set's
 * Totals object, not in the window; list items carry just an index into it, and the text is
 * fetched when a row is painted. ShowQuickTotalsWindow drives the order: it clears old results,
 * calls Setup, then runs the dialog, whose first show event hooks up progress and picks the
 * filter. During a calculation, progress calls update the status line and, with live redraw,
 * repaint the list.
 */
#include "tableformswin/XTotCalc.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "commonwin/FontSetting.h"
#include "commonwin/Help.h"
#include "commonwin/TextPrint.h"
#include "platform/WholeFile.h"
#include "tables/XTable.h"
#include "tables/XTableTotals.h"

#include <QApplication>
#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TotalsFontKey = QStringLiteral("TOTL_FONT");
const QString TotalsFontDescription = QStringLiteral("Шрифт для результатов подсчета итогов");
constexpr int TotalsHelpContext = 102;
constexpr int ResultItemHeight = 16;

// The results list is drawn by the window's own rules.
class TResultDelegate : public QStyledItemDelegate {
public:
    explicit TResultDelegate(TfrmXTotCalc* form) : QStyledItemDelegate(form), m_form(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_form->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Rows have one fixed height, and width 0 asks for no horizontal room; DrawItem works
        // within the rectangle the list gives it.
        return QSize(0, ResultItemHeight);
    }

private:
    TfrmXTotCalc* m_form;
};

// Removes leading spaces only; tabs and trailing spaces stay. BuildResultText uses it so that
// widths are measured on the bare value, before it adds its own padding.
QString TrimLeft(const QString& text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == u' ')
        ++n;
    return text.mid(n);
}

}  // namespace

TfrmXTotCalc::TfrmXTotCalc(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmXTotCalc"));
    setWindowTitle(QStringLiteral("Быстрый подсчет итогов"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* tools = new QHBoxLayout(Panel1);
    auto tool = [this, tools](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(Panel1);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(hint);
        tools->addWidget(button);
        return button;
    };
    PrnBtn = tool("PrnBtn", QStringLiteral("Печать"), QStringLiteral("Напечатать"));
    SaveBtn = tool("SaveBtn", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"));
    bnFont = tool("bnFont", QStringLiteral("Шрифт"), QStringLiteral("Шрифт..."));
    tools->addStretch(1);
    CloseBtn = new QPushButton(QStringLiteral("&Закрыть"), Panel1);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // Push buttons in a QDialog are auto-default, so a focused one would take Enter. Turning that
    // off here and on the other side buttons leaves Enter to CalcBtn.
    CloseBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("&Справка"), Panel1);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setAutoDefault(false);
    tools->addWidget(CloseBtn);
    tools->addWidget(HelpBtn);
    root->addWidget(Panel1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* middle = new QHBoxLayout(Panel2);
    Panel3 = new QWidget(Panel2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* left = new QVBoxLayout(Panel3);
    left->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(QStringLiteral("Фильтр для подсчета итогов"), Panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* choice = new QVBoxLayout(GroupBox1);
    rbtnNoFlt = new QRadioButton(QStringLiteral("&Нет"), GroupBox1);
    rbtnNoFlt->setObjectName(QStringLiteral("rbtnNoFlt"));
    rbtnCurFlt = new QRadioButton(QStringLiteral("&Текущий"), GroupBox1);
    rbtnCurFlt->setObjectName(QStringLiteral("rbtnCurFlt"));
    rbtnAltFlt = new QRadioButton(QStringLiteral("&Другой"), GroupBox1);
    rbtnAltFlt->setObjectName(QStringLiteral("rbtnAltFlt"));
    AltFltBtn = new QPushButton(QStringLiteral("&Изменить..."), GroupBox1);
    AltFltBtn->setObjectName(QStringLiteral("AltFltBtn"));
    AltFltBtn->setAutoDefault(false);
    auto* other = new QHBoxLayout;
    other->addWidget(rbtnAltFlt);
    other->addWidget(AltFltBtn);
    choice->addWidget(rbtnNoFlt);
    choice->addWidget(rbtnCurFlt);
    choice->addLayout(other);
    left->addWidget(GroupBox1);
    CalcBtn = new QPushButton(QStringLiteral(" &Рассчитать"), Panel3);
    CalcBtn->setObjectName(QStringLiteral("CalcBtn"));
    AbortBtn = new QPushButton(QStringLiteral("Прервать расчет"), Panel3);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setAutoDefault(false);
    left->addWidget(CalcBtn);
    left->addWidget(AbortBtn);
    left->addStretch(1);
    middle->addWidget(Panel3);

    Panel4 = new QWidget(Panel2);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* right = new QVBoxLayout(Panel4);
    right->setContentsMargins(0, 0, 0, 0);
    ResultList = new QListWidget(Panel4);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    // The list does not own its delegate; the form is the delegate's parent and frees it.
    ResultList->setItemDelegate(new TResultDelegate(this));
    ResultList->setUniformItemSizes(true);
    // The bold face is the starting font that OnShowEvent hands to SyncFontSetting.
    QFont bold = ResultList->font();
    bold.setBold(true);
    ResultList->setFont(bold);
    right->addWidget(ResultList);
    middle->addWidget(Panel4, 1);
    root->addWidget(Panel2, 1);

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::StyledPanel);
    StatusBar->setContentsMargins(4, 2, 4, 2);
    root->addWidget(StatusBar);

    // A neutral state for the time before a data set is known; OnShowEvent sets the radio buttons
    // again from the stored filter kind.
    rbtnNoFlt->setChecked(true);
    AltFltBtn->setEnabled(false);
    AbortBtn->setEnabled(false);
    CalcBtn->setDefault(true);

    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TfrmXTotCalc::HelpBtnClick);
    connect(PrnBtn, &QToolButton::clicked, this, &TfrmXTotCalc::PrnBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TfrmXTotCalc::SaveBtnClick);
    connect(bnFont, &QToolButton::clicked, this, &TfrmXTotCalc::bnFontClick);
    // The radio buttons are connected through clicked, which setChecked does not emit. Code can
    // therefore move the selection without running these handlers, and must set FilterKind itself
    // or call the handler.
    connect(rbtnNoFlt, &QRadioButton::clicked, this, &TfrmXTotCalc::rbtnNoFltClick);
    connect(rbtnCurFlt, &QRadioButton::clicked, this, &TfrmXTotCalc::rbtnCurFltClick);
    connect(rbtnAltFlt, &QRadioButton::clicked, this, &TfrmXTotCalc::rbtnAltFltClick);
    connect(AltFltBtn, &QPushButton::clicked, this, &TfrmXTotCalc::AltFltBtnClick);
    connect(CalcBtn, &QPushButton::clicked, this, &TfrmXTotCalc::DoCalcClick);
    connect(AbortBtn, &QPushButton::clicked, this, &TfrmXTotCalc::AbortBtnClick);

    resize(460, 340);
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Must run before the window is shown, because the first show event does its preparation just once
// and skips it without a data set. The table is borrowed and has to outlive the window.
void TfrmXTotCalc::Setup(TXTable* dataSet, const QString& settingsBase, const QString& settingsPath, bool showStatus,
                         bool liveRedraw)
{
    m_dataSet = dataSet;
    m_settingsBase = settingsBase;
    m_settingsPath = settingsPath;
    m_showStatus = showStatus;
    m_liveRedraw = liveRedraw;
}

// Dereferences the data set, so it may be called only after Setup has supplied one; methods that
// can run earlier test m_dataSet first.
TXTableTotals& TfrmXTotCalc::Totals() const
{
    return m_dataSet->Totals;
}

void TfrmXTotCalc::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt can send further show events for the same window; the flag keeps a later one from
    // resetting the filter choice and the list.
    if (!m_shown) {
        m_shown = true;
        OnShowEvent();
    }
}

void TfrmXTotCalc::OnShowEvent()
{
    if (!m_dataSet)
        return;
    // The callback captures this window, while Totals belongs to the table and lives on.
    // ShowQuickTotalsWindow removes it before the window is destroyed.
    Totals().OnProgress = [this](TXTotals*) { OnProgress(); };
    StatusBar->setVisible(m_showStatus);
    TCondGroup& current = m_dataSet->FilterGroup;
    // A user's server filter applied only when selecting counts as switched on.
    const bool serverOnly = (current.Options & 1) && current.FilterMode == 2;
    // Interrupted is cleared only while HasConditions is asked, then put back, so the question
    // leaves the filter as it was.
    const bool interrupted = current.Interrupted;
    if (serverOnly)
        current.Interrupted = false;
    const bool offered = current.HasConditions();
    current.Interrupted = interrupted;
    rbtnCurFlt->setEnabled(offered);
    // A remembered choice of the current filter cannot stand when that filter has no conditions,
    // so the kind falls back to none before the radio button is set from it.
    if (!offered && Totals().FilterKind == TotalsCurrentFilter)
        Totals().FilterKind = TotalsNoFilter;
    AltFltBtn->setEnabled(Totals().OwnFilter.HasConditions());
    switch (Totals().FilterKind) {
    case TotalsCurrentFilter: rbtnCurFlt->setChecked(true); break;
    case TotalsOwnFilter: rbtnAltFlt->setChecked(true); break;
    default: rbtnNoFlt->setChecked(true); break;
    }
    QFont font = ResultList->font();
    SyncFontSetting(font, TotalsFontKey, TotalsFontDescription, false);
    ResultList->setFont(font);
    FillResults(false);
}

// Switching the kind calculates nothing. Results are looked up by kind, so a kind already
// calculated in this window shows its numbers at once and another shows the no-data row.
void TfrmXTotCalc::ChooseKind(uint8_t kind)
{
    AltFltBtn->setEnabled(Totals().OwnFilter.HasConditions());
    Totals().FilterKind = kind;
    FillResults(false);
}

void TfrmXTotCalc::rbtnNoFltClick()
{
    ChooseKind(TotalsNoFilter);
}

void TfrmXTotCalc::rbtnCurFltClick()
{
    ChooseKind(TotalsCurrentFilter);
}

// Returns whether the own filter has conditions afterwards, not whether the user confirmed. With
// no editor registered, the filter stays as it is and the answer describes its present state. The
// subkey is appended directly, so the settings path must already end with its separator.
bool TfrmXTotCalc::EditOwnFilter()
{
    if (ICondGroupEdit* edit = TService<ICondGroupEdit>::Find())
        edit->Call(Totals().OwnFilter, m_settingsBase, m_settingsPath + QStringLiteral("TOTALS_FILTER\\"), m_dataSet,
                   true, false);
    return Totals().OwnFilter.HasConditions();
}

void TfrmXTotCalc::rbtnAltFltClick()
{
    // The editor opens only when the own filter is still empty. If it is empty afterwards too, the
    // choice returns to no filter, since there would be nothing to calculate under.
    if (!Totals().OwnFilter.HasConditions() && !EditOwnFilter()) {
        AltFltBtn->setEnabled(false);
        rbtnNoFlt->setChecked(true);
        Totals().FilterKind = TotalsNoFilter;
        FillResults(false);
        return;
    }
    AltFltBtn->setEnabled(true);
    Totals().FilterKind = TotalsOwnFilter;
    FillResults(false);
}

void TfrmXTotCalc::AltFltBtnClick()
{
    if (EditOwnFilter()) {
        rbtnAltFlt->setChecked(true);
        // EditOwnFilter has just reported conditions, so the handler goes straight to selecting
        // the kind and does not open the editor a second time.
        rbtnAltFltClick();
    } else {
        AltFltBtn->setEnabled(false);
        rbtnNoFlt->setChecked(true);
        rbtnNoFltClick();
    }
}

bool TfrmXTotCalc::KindHasResults() const
{
    return m_dataSet && !Totals().GetNoData(Totals().FilterKind);
}

// Maps a list row to an index in Totals. The answer is -1 both for the no-data row and for a row
// that does not exist, so callers need one test for either.
int TfrmXTotCalc::TotalOf(int row) const
{
    const QListWidgetItem* item = ResultList->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Builds one item per total, or a single item holding -1 when the chosen kind has no results. With
// force the rows are created before any result exists, which gives a live calculation something to
// repaint. Items have no text of their own because DrawItem paints them.
void TfrmXTotCalc::FillResults(bool force)
{
    ResultList->clear();
    if (m_dataSet && (KindHasResults() || force)) {
        for (int i = 0; i < Totals().Count(); ++i) {
            auto* item = new QListWidgetItem(QString(), ResultList);
            item->setData(Qt::UserRole, i);
        }
    } else {
        auto* item = new QListWidgetItem(QString(), ResultList);
        item->setData(Qt::UserRole, -1);
    }
    UpdateStatus();
    ResultList->setCurrentRow(0);
    ResultList->setFocus();
}

void TfrmXTotCalc::UpdateStatus()
{
    if (!m_dataSet)
        return;
    // The abort notice comes first and appears even when the record count is switched off.
    if (Totals().Abort)
        StatusBar->setText(QStringLiteral("Расчет прерван"));
    else if (!m_showStatus || !KindHasResults())
        StatusBar->clear();
    else
        StatusBar->setText(QStringLiteral("Количество обработанных записей: ") +
                           QString::number(Totals().GetCount(Totals().FilterKind)));
}

void TfrmXTotCalc::OnProgress()
{
    UpdateStatus();
    // Only a repaint is requested: DrawItem reads the values afresh, so the items need no
    // refilling.
    if (m_liveRedraw)
        ResultList->viewport()->update();
}

// Locks the controls, calculates and unlocks them again. An Exception is shown rather than passed
// on, so the unlocking at the end runs after a failure too.
void TfrmXTotCalc::DoCalcClick()
{
    AbortBtn->setEnabled(true);
    CalcBtn->setEnabled(false);
    CalcBtn->setDefault(false);
    GroupBox1->setEnabled(false);
    // Lets the changed button states reach the screen before the calculation occupies this thread.
    QApplication::processEvents();
    m_calculating = true;
    try {
        // In live mode the rows must exist before the calculation starts; otherwise the list is
        // rebuilt once, after it ends.
        if (m_liveRedraw)
            FillResults(true);
        ResultList->setEnabled(false);
        Totals().Calculate();
        ResultList->setEnabled(true);
        if (!m_liveRedraw)
            FillResults(false);
    } catch (const Exception& e) {
        // The throw may have skipped the enabling above, so it is repeated here.
        ResultList->setEnabled(true);
        ShowExceptionMessage(&e);
    }
    m_calculating = false;
    AbortBtn->setEnabled(false);
    CalcBtn->setEnabled(true);
    CalcBtn->setDefault(true);
    GroupBox1->setEnabled(true);
}

void TfrmXTotCalc::AbortBtnClick()
{
    Totals().Abort = true;
    UpdateStatus();
}

// Both arguments matter: the total is an index into Totals, and the value is the one held for the
// chosen filter kind.
QString TfrmXTotCalc::ValueText(int total) const
{
    const TXTotal* item = Totals().GetItem(total);
    return FormatFloat(item->NumberFormat(), item->GetValue(Totals().FilterKind));
}

// Paints one of four looks: the no-data text, a separator line for a total named "-", a centred
// heading for another total without an expression, or a name on the left with its value on the
// right. The painter is saved and restored because the list goes on using it for the next rows.
void TfrmXTotCalc::DrawItem(QPainter& painter, const QRect& rect, int row, bool selected) const
{
    const QPalette& colours = ResultList->palette();
    // The selection is not highlighted while a calculation runs.
    const bool highlighted = selected && !m_calculating;
    painter.save();
    painter.setFont(ResultList->font());
    painter.fillRect(rect, highlighted ? colours.highlight() : colours.base());
    painter.setPen(highlighted ? colours.highlightedText().color() : colours.text().color());
    const int index = TotalOf(row);
    const TXTotal* total = index >= 0 ? Totals().GetItem(index) : nullptr;
    const QFontMetrics metrics(painter.font());
    if (!total || !KindHasResults()) {
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("(Данных нет)"));
    } else if (total->Expression.isEmpty()) {
        if (total->Name == QLatin1String("-")) {
            const int y = rect.top() + rect.height() / 2;
            painter.drawLine(rect.left(), y, rect.right(), y);
        } else {
            const int width = metrics.horizontalAdvance(total->Name);
            // Centres the heading, but never starts it left of the row: in a row 200 wide from 0,
            // a 50 wide name starts at 75, while a 260 wide one would give -30 and starts at 0.
            const int x = std::max(rect.left(), rect.left() + (rect.width() - width) / 2);
            painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter, total->Name);
        }
    } else {
        painter.drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, total->Name + u':');
        painter.drawText(rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, ValueText(index));
    }
    painter.restore();
}

// Works in two passes: the first formats the values and finds the column widths, the second writes
// the lines to those widths. With a canvas, widths are pixels for a proportional font; without one
// they are character counts.
void TfrmXTotCalc::BuildResultText(QStringList& lines, const QFontMetrics* canvas) const
{
    lines.clear();
    if (!m_dataSet)
        return;
    const TXTableTotals& totals = Totals();
    int widest = 0, names = 0, values = 0;
    // Indexed by total, not by row, so entries for headings and separators stay empty and the
    // second pass can look values up through TotalOf.
    std::vector<QString> texts(size_t(totals.Count()));
    for (int i = 0; i < totals.Count(); ++i) {
        const TXTotal* total = totals.GetItem(i);
        if (total->Expression.isEmpty())
            continue;
        texts[size_t(i)] = TrimLeft(ValueText(i));
        if (canvas) {
            widest = std::max(widest, canvas->horizontalAdvance(total->Name + QStringLiteral(": ") + texts[size_t(i)]));
        } else {
            names = std::max(names, int(total->Name.size()));
            values = std::max(values, int(texts[size_t(i)].size()));
        }
    }
    // The 2 covers the colon and the space after the name. Names up to 5 and values up to 6
    // characters give 13, made of a name part padded to 7 and a value part of 6.
    const int full = names + values + 2;
    // Walks the list rather than Totals, so a list showing just the no-data row gives no lines.
    for (int row = 0; row < ResultList->count(); ++row) {
        const int index = TotalOf(row);
        if (index < 0)
            continue;
        const TXTotal* total = totals.GetItem(index);
        if (!total->Expression.isEmpty()) {
            const QString& value = texts[size_t(index)];
            if (canvas) {
                QString pad;
                // Spaces go between name and value until the line reaches the common width. With
                // widest 120, a 100 wide line and 4 wide spaces, it stops at six spaces, 124 wide;
                // right edges thus agree to within about one space.
                while (canvas->horizontalAdvance(total->Name + QStringLiteral(": ") + pad + value) < widest + 2)
                    pad += u' ';
                lines << total->Name + QStringLiteral(": ") + pad + value;
            } else {
                lines << (total->Name + u':').leftJustified(names + 2, u' ') + value.rightJustified(values, u' ');
            }
        } else if (total->Name == QLatin1String("-")) {
            if (canvas) {
                QString dashes(1, u'-');
                while (canvas->horizontalAdvance(dashes) < widest + 2)
                    dashes += u'-';
                lines << dashes;
            } else {
                lines << QString(full, u'-');
            }
        } else if (canvas) {
            QString heading = total->Name;
            // A space on each side per step keeps the heading centred. An empty name is left as a
            // blank line.
            while (!heading.isEmpty() && canvas->horizontalAdvance(heading) < widest + 2)
                heading = u' ' + heading + u' ';
            lines << heading;
        } else {
            // Half of the spare width goes in front: a 6 character heading in a width of 20 gets 7
            // spaces. The maximum with 0 covers headings longer than the width.
            const QString heading = QString(std::max(0, int((full - total->Name.size()) / 2)), u' ') + total->Name;
            lines << heading.right(full);
        }
    }
}

void TfrmXTotCalc::PrnBtnClick()
{
    try {
        // The padding is measured with the same font that is handed to the printing, since it
        // would not line up in another one.
        const QFontMetrics metrics(ResultList->font());
        QStringList lines;
        BuildResultText(lines, &metrics);
        const QFont font = ResultList->font();
        PrintStrings(lines, windowTitle(), &font, QString());
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TfrmXTotCalc::SaveBtnClick()
{
    // A first row without a total means the list holds no results, so no dialog is opened.
    if (TotalOf(0) < 0)
        return;
    // The current directory is remembered and set back at the end, whether the save succeeded, was
    // cancelled or failed, so the choice of a folder does not affect relative paths elsewhere.
    const QString folder = QDir::currentPath();
    try {
        QString fileName = QStringLiteral("TotlCalc.txt");
        if (ExecuteSaveFileDialog(this, fileName, QString(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN,
                                  QString(), QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"), 1,
                                  QStringLiteral("txt"))) {
            QStringList lines;
            BuildResultText(lines, nullptr);
            // Written whole or not at all: a failure leaves an earlier file as it was.
            // A text for people, in the form of the program's protocols and reports.
            try {
                TWholeFile file(fileName);
                for (const QString& line : lines)
                    file.Write(line.toUtf8() + '\n');
                file.Commit();
            } catch (const EFileWrite& e) {
                // Rethrown with the file name and the cause in the text; the outer handler shows
                // it.
                throw Exception(QStringLiteral("Не удалось создать файл '%1':\n%2").arg(fileName, e.Cause()));
            }
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    QDir::setCurrent(folder);
}

void TfrmXTotCalc::bnFontClick()
{
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, ResultList->font(), this);
    if (!ok)
        return;
    // Reached only after a confirmed choice; the list font also decides the alignment of the next
    // printout.
    ResultList->setFont(font);
    SyncFontSetting(font, TotalsFontKey, TotalsFontDescription, true);
}

void TfrmXTotCalc::HelpBtnClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_HELP_CONTEXT, TotalsHelpContext);
}

void ShowQuickTotalsWindow(TXTable* dataSet, bool showStatus, bool liveRedraw)
{
    // Results from an earlier window are marked absent, so this one opens with the no-data row
    // until a calculation is made.
    for (uint8_t kind : {TotalsNoFilter, TotalsCurrentFilter, TotalsOwnFilter})
        dataSet->Totals.SetNoData(kind, true);
    TfrmXTotCalc window;
    window.Setup(dataSet, dataSet->SettingsBase, dataSet->SettingsSection, showStatus, liveRedraw);
    // Declared after the window and so destroyed before it: the callback is gone before the window
    // it points to, also when exec is left by an exception.
    struct TProgressScope {
        TXTable* table;
        ~TProgressScope() { table->Totals.OnProgress = nullptr; }
    } progress{dataSet};
    window.exec();
}
