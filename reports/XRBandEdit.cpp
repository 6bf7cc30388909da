/*
 * Edits one band line on a working copy and keeps two records of the tie between items and columns
 * in step: the cell names in the items and the Occupant array beside Columns. ShowLine must run
 * first, since it collects the columns, copies the line and binds its items. Column clicks then go
 * through ColumnClick and ToggleColumn, which act on Current. Typed values return through
 * StoreItem into the working copy and through StoreLine into the real line; a failed check gives
 * back the page and control to show.
 */
#include "reports/XRBandEdit.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "reports/BandText.h"
#include "reports/XRInfo.h"

#include <algorithm>

namespace {

// The answer only decides whether a new code is proposed; the callers refuse the input either way.
bool AskNewCode(const QString& message)
{
    return ShowMessageBox(message + QStringLiteral("\n\nСгенерировать новый код?"), QStringLiteral("Ошибка"),
                          MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The page is a plain number because callers pass pages of two different enums. ProposedID is left
// to the caller.
TXRPageStore Refused(int page, TXRBandControl control)
{
    TXRPageStore result;
    result.Ok = false;
    result.Page = page;
    result.Control = int(control);
    return result;
}

}  // namespace

// Methods 3 and 4 pass through as the mode and others give 0. Outside mode 4 no copy is made,
// Group() stays null and StoreItem checks against the real group.
TMakeTempGroup::TMakeTempGroup(TXRInfo& info, const TXRGroup& group, const TXRTotalLine& workLine, int method)
    : Mode(method == 3 ? 3 : method == 4 ? 4 : 0)
{
    if (Mode != 4)
        return;
    m_group = info.Groups.AddGroup();
    m_group->Assign(group);
    // The copied group holds the line as last saved, so the working line is laid over it. The code
    // is put back so that it does not depend on what Assign carries over.
    if (TXRTotalLine* copy = m_group->FindTotalLine(workLine.Identifier)) {
        const QString id = copy->Identifier;
        copy->Assign(workLine);
        copy->Identifier = id;
    }
    // Items over a column total a value of the column's type.
    for (const auto& line : m_group->Lines) {
        for (int i = 0; i < line->Count(); ++i) {
            TXRTotalItem* item = line->GetItem(i);
            // StoreItem sets a type only for expressions, so a column item takes it here from the
            // column under its first cell. Without such a leaf column it keeps the type it had.
            if (item->Source != 0)
                continue;
            const TXRHeaderItem* cell = info.FindItem(item->FirstCellName);
            if (cell && cell->IsLeaf() && cell->Column)
                item->ValueType = cell->Column->ValueType;
        }
    }
}

TMakeTempGroup::~TMakeTempGroup()
{
    delete m_group;
}

// ---------------------------------------------------------------------------

TXRBandEditModel::TXRBandEditModel(TXRInfo& info, TXRGroup& group, TXRTotalLine& line, const TTblInfo* source,
                                   bool viewOnly)
    : Info(info), Group(group), Line(line), WorkLine(&group), Source(source), ViewOnly(viewOnly)
{
}

TXRBandEditModel::~TXRBandEditModel() = default;

// Nothing counts as a change while ShowLine is loading. In a view-only window this leaves Changed
// alone, so AskSave has nothing to ask about.
void TXRBandEditModel::MarkChanged()
{
    if (Loaded && !ViewOnly)
        Changed = true;
}

QString TXRBandEditModel::Caption() const
{
    return (IsFooter() ? QStringLiteral("Полоса подвала группы") : QStringLiteral("Полоса заголовка группы")) +
           QStringLiteral(" \"") + Group.Name + QStringLiteral("\"");
}

void TXRBandEditModel::ShowLine()
{
    Loaded = false;
    // The order matters: FillColumns sizes Occupant, Assign brings in the items, and only then can
    // BindItemColumns match the two. Binding may clear cell names, which happens in the working
    // copy and is not marked as a change.
    FillColumns();
    WorkLine.Assign(Line);
    BindItemColumns();
    Current = WorkLine.Count() > 0 ? WorkLine.GetItem(0) : nullptr;
    Loaded = true;
}

TXRLineInput TXRBandEditModel::LineSettings() const
{
    // Inverted switches are turned round here and turned back in StoreLine: OneLineTotals true
    // shows as NoOneLine false.
    TXRLineInput input;
    input.ID = WorkLine.Identifier;
    input.Name = WorkLine.Name;
    input.Separators = !WorkLine.NoSeparators;
    input.Frame = !WorkLine.NoFrame;
    input.TopLine = WorkLine.TopLine;
    input.BottomLine = WorkLine.BottomLine;
    input.AllRecords = WorkLine.AllRecords;
    input.NoOneLine = !WorkLine.OneLineTotals;
    input.NoEmpty = !WorkLine.EmptyGroupTotals;
    input.NoAtEnd = !WorkLine.ReportEndTotals;
    input.NoWhenZero = !WorkLine.ZeroTotals;
    return input;
}

void TXRBandEditModel::FillColumns()
{
    Info.ReorderColumns();
    Columns.clear();
    TXRHeaderItemList leaves;
    if (const TXRHeaderLevel* level = Info.HeaderRoot()->SubLevel.get())
        level->ListItems(leaves, true);
    for (const auto& leaf : leaves)
        if (TXRColumn* column = leaf.second->Column)
            Columns.push_back(column);
    // Occupant runs parallel to Columns by index and starts empty, so the items must be bound
    // again after this call.
    Occupant.assign(Columns.size(), nullptr);
}

int TXRBandEditModel::ColumnIndex(const QString& name) const
{
    // An empty name means an unbound item; -1 also stands for a name that no listed column
    // carries.
    if (name.isEmpty())
        return -1;
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i]->HeaderItem && Columns[i]->HeaderItem->Name == name)
            return int(i);
    return -1;
}

int TXRBandEditModel::FirstIndex(const TXRTotalItem* item) const
{
    return item ? ColumnIndex(item->FirstCellName) : -1;
}

int TXRBandEditModel::LastIndex(const TXRTotalItem* item) const
{
    return item ? ColumnIndex(item->LastCellName) : -1;
}

bool TXRBandEditModel::AnyColumnOccupied(int first, int last) const
{
    // Indexes outside the report are skipped, and an empty range such as 3 to 2 counts as free.
    for (int i = std::max(first, 0); i <= last && i < int(Occupant.size()); ++i)
        if (Occupant[std::size_t(i)])
            return true;
    return false;
}

void TXRBandEditModel::MarkColumns(int first, int last, TXRTotalItem* item)
{
    for (int i = std::max(first, 0); i <= last && i < int(Occupant.size()); ++i)
        Occupant[std::size_t(i)] = item;
}

void TXRBandEditModel::BindItemColumns()
{
    std::fill(Occupant.begin(), Occupant.end(), nullptr);
    // Items must follow one another from left to right. With spans 0-1, 3-4 and 2-2 in that order,
    // nextFree is 5 at the third item, which therefore loses its cells although column 2 is free.
    // The same happens to an item with a missing or reversed end.
    int nextFree = 0;
    for (int i = 0; i < WorkLine.Count(); ++i) {
        TXRTotalItem* item = WorkLine.GetItem(i);
        const int first = FirstIndex(item);
        const int last = LastIndex(item);
        if (first >= 0 && last >= first && first >= nextFree && !AnyColumnOccupied(first, last)) {
            MarkColumns(first, last, item);
            nextFree = last + 1;
        } else {
            item->FirstCellName.clear();
            item->LastCellName.clear();
        }
    }
}

TXRBandEditModel::ColumnButtons TXRBandEditModel::ColumnClick(int n) const
{
    ColumnButtons buttons;
    if (n < 0 || n >= int(Columns.size()))
        return buttons;
    const bool free = !Occupant[std::size_t(n)];
    buttons.Text = free;
    buttons.Total = free && Columns[std::size_t(n)]->ValueType == xvtNumber;
    if (!Current)
        return buttons;
    const int first = FirstIndex(Current);
    const int last = LastIndex(Current);
    if (first >= 0 && n >= first && n <= last) {
        buttons.Release = true;
    } else if (first < 0) {
        buttons.Attach = free;
    } else {
        // The span must stay unbroken, so the whole gap up to column n has to be free. For a span
        // 2-3 and n = 5, columns 4 and 5 are tested.
        buttons.Attach = n < first ? !AnyColumnOccupied(n, first - 1) : !AnyColumnOccupied(last + 1, n);
    }
    return buttons;
}

bool TXRBandEditModel::ToggleColumn(int n, ColumnButtons* buttons)
{
    if (!Current || n < 0 || n >= int(Columns.size()))
        return false;
    ColumnButtons state;
    const auto nameOf = [this](int i) { return Columns[std::size_t(i)]->HeaderItem->Name; };
    const int first = FirstIndex(Current);
    const int last = LastIndex(Current);
    bool changed = false;
    if (first < 0 || last < 0) {
        if (Occupant[std::size_t(n)]) {
            if (buttons)
                *buttons = ColumnClick(n);
            return false;
        }
        Current->FirstCellName = Current->LastCellName = nameOf(n);
        MarkColumns(n, n, Current);
        // The item takes its place among the others by its column.
        int before = n - 1;
        // The nearest occupied column to the left gives the item that Current must follow, which
        // keeps the item order that BindItemColumns demands.
        while (before >= 0 && !Occupant[std::size_t(before)])
            --before;
        if (before < 0)
            Current->SetIndex(0);
        else {
            // Moving Current away from a lower index shifts the neighbour down by one. With
            // Current at 0 and the neighbour at 2, index 2 puts Current right behind it; with
            // Current at 4 the target is 3.
            const int at = Occupant[std::size_t(before)]->Index();
            Current->SetIndex(Current->Index() > at ? at + 1 : at);
        }
        state.Release = true;
        if (buttons)
            *buttons = state;
        MarkChanged();
        return true;
    }
    bool beep = false;
    if (n < first) {
        beep = AnyColumnOccupied(n, first - 1);
        if (!beep) {
            MarkColumns(n, first - 1, Current);
            Current->FirstCellName = nameOf(n);
            state.Release = true;
            changed = true;
        }
    } else if (n > last) {
        beep = AnyColumnOccupied(last + 1, n);
        if (!beep) {
            MarkColumns(last + 1, n, Current);
            Current->LastCellName = nameOf(n);
            state.Release = true;
            changed = true;
        }
    } else {
        // Releasing a column also frees those between it and the nearer end, so that the span has
        // no hole. For a span 2-6 the middle is 4: clicking 5 frees 5-6 and leaves 2-4, while
        // clicking 4 frees 2-4 and leaves 5-6.
        const int middle = (first + last) / 2;
        if (n > middle) {
            MarkColumns(n, last, nullptr);
            Current->LastCellName = nameOf(n - 1);
        } else {
            MarkColumns(first, n, nullptr);
            // The clicked column is the last one here only when the span is a single column, so
            // the item becomes unbound.
            if (n == last) {
                Current->FirstCellName.clear();
                Current->LastCellName.clear();
            } else {
                Current->FirstCellName = nameOf(n + 1);
            }
        }
        state.Attach = true;
        changed = true;
    }
    if (beep)
        state = ColumnClick(n);
    state.Total = state.Attach && Columns[std::size_t(n)]->ValueType == xvtNumber;
    state.Text = state.Attach;
    if (buttons)
        *buttons = state;
    if (changed)
        MarkChanged();
    return changed;
}

TXRTotalItemInput TXRBandEditModel::ShowItem(const TXRTotalItem& item) const
{
    TXRTotalItemInput input;
    input.ID = item.Identifier;
    input.Name = item.Name;
    input.Source = item.Source;
    // Expression and decimals are shown blank when not in use. StoreItem skips them in the same
    // cases, so the blanks do not overwrite the item's values.
    input.Expression = item.Source == 1 ? item.Expression : QString();
    input.Method = item.Method;
    input.AlignCode = item.AlignCode;
    input.Format = item.Format;
    input.ZeroFormat = item.ZeroFormat;
    input.NegativeFormat = item.NegativeFormat;
    input.Round = item.Round;
    input.DecimalsText = item.Round ? QString::number(item.Decimals) : QString();
    input.Bold = item.Bold;
    input.Italic = item.Italic;
    input.Underline = item.Underline;
    return input;
}

// The checks all come before the first write to Current, so a refused input leaves the item as it
// was.
TXRPageStore TXRBandEditModel::StoreItem(const TXRTotalItemInput& input)
{
    TXRPageStore result;
    if (!Current)
        return result;
    const QString id = input.ID.trimmed();
    QString idError;
    if (id.isEmpty())
        idError = QStringLiteral("Не задан код элемента полосы!");
    else if (id != Current->Identifier && WorkLine.FindItem(id))
        idError = QStringLiteral("Код элемента полосы не уникальный!");
    if (!idError.isEmpty()) {
        if (AskNewCode(idError))
            result.ProposedID = WorkLine.NewItemName();
        return Refused(int(TXRItemPage::Special), TXRBandControl::ItemID);
    }
    const QString expression = input.Expression.trimmed();
    int type = Current->ValueType;
    if (input.Source == 1) {
        if (expression.isEmpty()) {
            ShowErrorBox(QStringLiteral("Не заполнено выражение для элемента"), QStringLiteral("Ошибка в выражении"),
                         true);
            return Refused(int(TXRItemPage::Definition), TXRBandControl::Expression);
        }
        // The scope ends with this block, so a temporary group is gone before the item is written,
        // also when the check fails.
        TMakeTempGroup scope(Info, Group, WorkLine, input.Method);
        QString error;
        type = 255;
        if (!Info.CheckFormula(Source, expression, &type, &error, scope.Mode, scope.Group() ? scope.Group() : &Group)) {
            ShowErrorBox(error, QStringLiteral("Ошибка в выражении"));
            return Refused(int(TXRItemPage::Definition), TXRBandControl::Expression);
        }
    }
    int decimals = 0;
    QString error;
    if (input.Round && !ParseDecimals(input.DecimalsText, decimals, &error)) {
        ShowErrorBox(error, QStringLiteral("Ошибка"), true);
        return Refused(int(TXRItemPage::View), TXRBandControl::Decimals);
    }
    Current->Identifier = id;
    Current->Name = input.Name;
    if (input.Source == 1) {
        Current->ValueType = uint8_t(type);
        Current->Expression = expression;
    }
    if (input.Source >= 0)
        Current->Source = uint8_t(input.Source);
    // A value of -1 leaves the field alone. Methods above 2 are kept only for expressions: method
    // 4 on a column item is stored as 2.
    if (input.Method >= 0)
        Current->Method = uint8_t(input.Source == 1 ? input.Method : std::min(input.Method, 2));
    Current->Format = input.Format.trimmed();
    Current->ZeroFormat = input.ZeroFormat.trimmed();
    Current->NegativeFormat = input.NegativeFormat.trimmed();
    Current->AlignCode = uint8_t(std::max(input.AlignCode, 0));
    Current->Bold = input.Bold;
    Current->Italic = input.Italic;
    Current->Underline = input.Underline;
    Current->Round = input.Round;
    if (input.Round)
        Current->Decimals = decimals;
    return result;
}

TXRPageStore TXRBandEditModel::StoreLine(const TXRLineInput& line, const TXRTotalItemInput* item)
{
    // The item goes first because Line is later assigned from the whole working line. If the
    // line's own code is then refused, the item stays stored in the working copy and Line is
    // untouched.
    if (item) {
        const TXRPageStore stored = StoreItem(*item);
        if (!stored.Ok) {
            TXRPageStore result = stored;
            return result;
        }
    }
    const QString id = line.ID.trimmed();
    QString idError;
    if (id.isEmpty()) {
        idError = QStringLiteral("Не задан код полосы итогов!");
    } else if (id != Line.Identifier) {
        for (const auto& other : Group.Lines)
            if (other && other->Identifier == id)
                idError = QStringLiteral("Код полосы итогов не уникальный!");
    }
    if (!idError.isEmpty()) {
        TXRPageStore result = Refused(int(TXRBandPage::Special), TXRBandControl::LineID);
        if (AskNewCode(idError))
            result.ProposedID = Group.NewTotalLineName();
        return result;
    }
    WorkLine.Identifier = id;
    WorkLine.Name = line.Name;
    WorkLine.NoSeparators = !line.Separators;
    WorkLine.NoFrame = !line.Frame;
    WorkLine.TopLine = line.TopLine;
    WorkLine.BottomLine = line.BottomLine;
    // For a header line these switches keep their stored values, whatever the input holds.
    if (IsFooter()) {
        WorkLine.AllRecords = line.AllRecords;
        WorkLine.OneLineTotals = !line.NoOneLine;
        WorkLine.EmptyGroupTotals = !line.NoEmpty;
        WorkLine.ReportEndTotals = !line.NoAtEnd;
        WorkLine.ZeroTotals = !line.NoWhenZero;
    }
    Line.Assign(WorkLine);
    return {};
}

bool TXRBandEditModel::AskSave(const TXRLineInput& line, const TXRTotalItemInput* item, TXRPageStore* refusal)
{
    if (!Changed)
        return true;
    switch (ShowMessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Внимание"),
                           MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
        const TXRPageStore stored = StoreLine(line, item);
        if (refusal)
            *refusal = stored;
        return stored.Ok;
    }
    // Giving up the changes clears Changed, so a second call does not ask again. Any answer other
    // than yes or no keeps the window open and leaves refusal unset.
    case IDNO: Changed = false; return true;
    default: return false;
    }
}

TXRTotalItem* TXRBandEditModel::NewItem()
{
    // The code is asked for before the item is added, so the unnamed newcomer plays no part in
    // finding it.
    const QString id = WorkLine.NewItemName();
    TXRTotalItem* item = WorkLine.AddItem(nullptr, nullptr);
    item->Identifier = id;
    item->Name = QStringLiteral("НОВЫЙ ЭЛЕМЕНТ");
    Current = item;
    return item;
}

TXRTotalItem* TXRBandEditModel::DeleteItem(TXRTotalItem* item, bool ask, bool* deleted)
{
    if (deleted)
        *deleted = false;
    if (!item)
        return nullptr;
    if (ask && ShowMessageBox(QStringLiteral("Удалить элемент?"), QStringLiteral("Внимание"),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return item;
    const int index = item->Index();
    // Occupant holds bare pointers, so they are cleared before the item is deleted.
    for (TXRTotalItem*& occupant : Occupant)
        if (occupant == item)
            occupant = nullptr;
    delete item;
    if (deleted)
        *deleted = true;
    MarkChanged();
    // The item that moved into the freed place is selected, or the new last one: deleting index 2
    // of three items selects index 1.
    Current = WorkLine.Count() == 0 ? nullptr : WorkLine.GetItem(std::min(index, WorkLine.Count() - 1));
    return Current;
}

TXRTotalItem* TXRBandEditModel::CreateTotalByColumn(int n)
{
    if (n < 0 || n >= int(Columns.size()) || Occupant[std::size_t(n)])
        return nullptr;
    const TXRColumn* column = Columns[std::size_t(n)];
    const QString id = WorkLine.NewItemName();
    TXRTotalItem* item = WorkLine.AddItem(nullptr, nullptr);
    item->Identifier = id;
    item->Name = QStringLiteral("Итог \"") + column->HeaderItem->Description + QStringLiteral("\"");
    item->AlignCode = column->AlignCode;
    item->Format = column->Format;
    item->ZeroFormat = column->ZeroFormat;
    item->NegativeFormat = column->NegativeFormat;
    Current = item;
    // The new item is Current and the column was found free above, so the toggle attaches it and
    // moves it to its place in column order.
    ToggleColumn(n);
    MarkChanged();
    return item;
}

TXRTotalItem* TXRBandEditModel::CreateTextByColumn(int n)
{
    if (n < 0 || n >= int(Columns.size()) || Occupant[std::size_t(n)])
        return nullptr;
    const QString id = WorkLine.NewItemName();
    TXRTotalItem* item = WorkLine.AddItem(nullptr, nullptr);
    item->Identifier = id;
    item->Source = 1;
    item->Method = 1;
    item->AlignCode = 1;
    // The escapes keep the question marks and the closing apostrophe from being read as a
    // trigraph. The placeholder is a valid literal until SetItemText replaces it.
    item->Expression = QStringLiteral("'\?\?\?'");
    item->Name = QStringLiteral("???");
    Current = item;
    ToggleColumn(n);
    return item;
}

QString TXRBandEditModel::TextItemName(const QString& text)
{
    // Ten characters still fit whole; a text of eleven is cut to its first ten plus dots.
    const QString shortForm = text.isEmpty() ? QStringLiteral("???")
                              : text.size() > 10 ? text.left(10) + QStringLiteral("...")
                                                 : text;
    return QStringLiteral("Текст \"") + shortForm + QStringLiteral("\"");
}

bool TXRBandEditModel::SetItemText(TXRTotalItem* item, const QString& typed)
{
    if (!item)
        return false;
    QString text = typed.trimmed();
    // The pair is replaced before the single characters, so a Windows line break gives one
    // semicolon instead of two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    text.replace(u'\n', u';');
    text.replace(u'\r', u';');
    // The literal is closed by the quote the text lacks; a text with both
    // kinds cannot be written as one.
    if (text.contains(u'\'') && text.contains(u'"')) {
        ShowErrorBox(QStringLiteral("Текст элемента не может содержать одновременно апостроф и двойную кавычку."),
                     QStringLiteral("Ошибка"));
        return false;
    }
    item->Expression = QuoteFormulaText(text);
    item->Name = TextItemName(text);
    MarkChanged();
    return true;
}
