/*
 * Holds the table-form editor's rules apart from its windows: values are loaded from a TTfInfo or
 * TTfColumn into plain control structures, changed there, checked and stored back. Checks return a
 * TTfEditFault with the page, the input and the text to show; an empty fault means passed, and
 * chains of checks stop at the first failure. TTfColumnEditor keeps one column's controls in C,
 * while the column itself parks the texts of checks that are switched off. EditTfInfo prepares a
 * working description and gives it to the editor window.
 */
#include "tableforms/TfEditModel.h"
#include "tableforms/TfLinkEdit.h"

#include "common/Service.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"

#include <algorithm>
#include <limits>

namespace {

const QString ErrorCaption = QStringLiteral("Ошибка");

// SubPage, Code and Information keep their defaults here; callers that need them set them on the
// result. Caption and Text may be empty, so failure is told by Failed and not by the text.
TTfEditFault Fault(TTfEditPage page, TTfEditFocus focus, const QString& caption, const QString& text)
{
    TTfEditFault f;
    f.Failed = true;
    f.Page = page;
    f.Focus = focus;
    f.Caption = caption;
    f.Text = text;
    return f;
}

TTfEditFault ColumnFault(int code, TTfColumnSubPage subPage, TTfEditFocus focus)
{
    TTfEditFault f = Fault(TTfEditPage::Columns, focus, ErrorCaption, TfEditMessage(code));
    f.SubPage = subPage;
    f.Code = code;
    return f;
}

// An empty function counts as a passed check, so a page that supplies none does not block saving,
// testing or leaving.
TTfEditFault Run(const std::function<TTfEditFault()>& check)
{
    return check ? check() : TTfEditFault{};
}

// Everything up to and including the space character is blank, control characters too, and so is
// an empty text. This differs from trimmed(): a no-break space counts as content here but is
// stripped there.
bool Blank(const QString& text)
{
    for (QChar c : text)
        if (c > QLatin1Char(' '))
            return false;
    return true;
}

} // namespace

QString TfEditMessage(int code)
{
    switch (code) {
    case 12013: return QStringLiteral("Не задано поле таблицы");
    case 12014: return QStringLiteral("Не задана формула");
    case 12015: return QStringLiteral("Неверный номер группы");
    case 12016: return QStringLiteral("Не задана справочная таблица");
    case 12017: return QStringLiteral("Не заданы ключевые поля\nв текущей таблице");
    case 12018: return QStringLiteral("Не задано поле результата\nв справочной таблице");
    case 12019: return QStringLiteral("Не заданы ключевые поля\nв справочной таблице");
    case 12020:
        return QStringLiteral("Количество ключевых полей\nв текущей и справочной таблице\nдолжно быть одинаковым");
    case 15016: return QStringLiteral("Псевдоним '%s' уже используется.\nВведите другое имя!");
    case 11026: return QStringLiteral("Неизвестный псевдоним таблицы '%s'");
    case 11030: return QStringLiteral("Таблица:  %s\n");
    case 10022: return QStringLiteral("Нет поля с псевдонимом '%s'");
    default: return QString();
    }
}

QString TfEditWindowCaption(const QString& caption)
{
    return QStringLiteral("Табличная форма:  ") + (caption.trimmed().isEmpty() ? QStringLiteral("???") : caption);
}

// The test runs on the trimmed text, which is also what StoreTfGeneral saves: " A1 " passes and is
// stored as "A1". A tab at either end is trimmed away, while one in the middle is refused.
bool IsValidTfAlias(const QString& alias)
{
    const QString trimmed = alias.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (QChar c : trimmed)
        if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

TTfEditFault CheckTfAliasGiven(const QString& aliasText)
{
    if (IsValidTfAlias(aliasText))
        return {};
    return Fault(TTfEditPage::General, TTfEditFocus::Alias, ErrorCaption,
                 QStringLiteral("Не задан псевдоним табличной формы."));
}

// The field is optional, so blank text passes. Any other text must name a field of type 2; with no
// table given nothing can be found and the text is refused.
TTfEditFault CheckTfCalendarField(const QString& text, const TTblInfoBase* table)
{
    if (Blank(text))
        return {};
    const TTblField* field = table ? table->FindField(text) : nullptr;
    if (field && field->FieldType == 2)
        return {};
    return Fault(TTfEditPage::General, TTfEditFocus::CalendarField, ErrorCaption,
                 QStringLiteral("Неверно задано поле с датой события для календаря."));
}

bool IsTfMemoFieldType(const TTblField& field)
{
    return field.FieldType == 1 || (field.FieldType == 4 && (field.SubType == 133 || field.SubType == 135));
}

// The text is a semicolon list in which each piece must name a field that IsTfMemoFieldType
// accepts.
TTfEditFault CheckTfMemoField(const QString& text, const TTblInfoBase* table)
{
    if (Blank(text))
        return {};
    QStringList pieces;
    SplitText(text, pieces, QStringLiteral(";"));
    for (const QString& piece : pieces) {
        // A blank piece fails with neither caption nor text: the fault then carries only the place
        // to focus.
        if (Blank(piece))
            return Fault(TTfEditPage::General, TTfEditFocus::MemoField, QString(), QString());
        const TTblField* field = table ? table->FindField(piece) : nullptr;
        if (!field || !IsTfMemoFieldType(*field))
            return Fault(TTfEditPage::General, TTfEditFocus::MemoField, QString(),
                         QStringLiteral("Неверно указано поле с расшифровкой"));
    }
    return {};
}

// Aliases are compared without regard to case, so "Orders" collides with "ORDERS". The item being
// edited is left out by its address, not by its name; with a null own, every item in the catalogue
// counts.
TTfEditFault CheckTfAliasUnique(const QString& aliasText, TTfMan& catalogue, const TTfItem* own)
{
    const QString alias = aliasText.trimmed();
    TTfCollect& items = catalogue.GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        TTfItemPtr item = items.GetItem(i);
        if (!item || item.get() == own)
            continue;
        if (item->Alias.compare(alias, Qt::CaseInsensitive) == 0) {
            TTfEditFault f = Fault(TTfEditPage::General, TTfEditFocus::Alias, QString(),
                                   FormatTexts(TfEditMessage(15016), {alias}));
            f.Information = true;
            return f;
        }
    }
    return {};
}

TTfEditFault CheckTfTableChosen(bool chosen)
{
    if (chosen)
        return {};
    return Fault(TTfEditPage::General, TTfEditFocus::Table, ErrorCaption,
                 QStringLiteral("Не задана таблицы базы данных."));
}

// Only a completely empty text gets the first message; blanks alone go on to the field search. The
// second message puts the table's alias on one line and the unknown field on the next.
TTfEditFault CheckTfFieldAlias(const QString& text, const TTblInfo& table, TTfEditPage page)
{
    if (text.isEmpty())
        return Fault(page, TTfEditFocus::PageOwn, ErrorCaption, QStringLiteral("Псевдоним поля должен быть указан"));
    if (table.FindField(text))
        return {};
    return Fault(page, TTfEditFocus::PageOwn, ErrorCaption,
                 TfEditMessage(11030).replace(QStringLiteral("%s"), table.Alias) +
                     TfEditMessage(10022).replace(QStringLiteral("%s"), text));
}

// ---- Key restriction --------------------------------------------------------

void TTfKeyPanel::FieldChanged(int k, const TTblInfoBase* table)
{
    // The key rows form a chain: a row opens only when the row before it names a field of the
    // table. Numbers outside the panel are ignored.
    if (k < 0 || k >= TRestrictInfo::MaxKeys)
        return;
    TRow& row = Rows[static_cast<size_t>(k)];
    const TTblField* field = table ? table->FindField(row.Text.trimmed()) : nullptr;
    row.Found = field != nullptr;
    if (row.Found)
        row.Text = row.Text.trimmed();
    row.ValueEnabled = row.Found;
    if (k + 1 < TRestrictInfo::MaxKeys)
        Rows[static_cast<size_t>(k + 1)].Enabled = row.Found;
    // The first row decides for the whole panel: the modes need a found field, and the prefix
    // check needs that field to be of type 1. Testing Found first also keeps a null field from
    // being read.
    if (k == 0) {
        ModesEnabled = row.Found;
        PrefixEnabled = row.Found && field->FieldType == 1;
        if (row.Found && !PrefixEnabled)
            Prefix = false;
    }
    if (row.Found)
        return;
    row.Value.clear();
    // Losing a field closes the rows after it and empties their values, but their Text stays. They
    // have to go through FieldChanged again before they count as found.
    for (int j = k + 1; j < TRestrictInfo::MaxKeys; ++j) {
        TRow& next = Rows[static_cast<size_t>(j)];
        next.Found = false;
        next.Enabled = false;
        next.ValueEnabled = false;
        next.Value.clear();
    }
}

// Rows must go in ascending order, because a row that is not found resets those after it. Values
// come in a second pass and the prefix mark last: FieldChanged clears values and may drop the
// mark, so setting them earlier could lose them.
void TTfKeyPanel::Load(const TRestrictInfo& restrict, const TTblInfoBase* table)
{
    for (int k = 0; k < TRestrictInfo::MaxKeys; ++k) {
        Rows[static_cast<size_t>(k)].Text = restrict.KeyFields[static_cast<size_t>(k)];
        FieldChanged(k, table);
    }
    for (int k = 0; k < TRestrictInfo::MaxKeys; ++k)
        Rows[static_cast<size_t>(k)].Value = restrict.KeyVals[static_cast<size_t>(k)];
    HideKeyColumns = restrict.HideKeyColumns;
    Prefix = restrict.CheckPrefix;
}

// Only the unbroken run of found rows from the top is kept: with rows 0 and 2 found but not row 1,
// just row 0 is stored. Emptying all slots first removes leftovers of a longer restriction. With
// the prefix check on, the first row alone is stored.
void TTfKeyPanel::Store(TRestrictInfo& restrict) const
{
    restrict.HideKeyColumns = HideKeyColumns;
    restrict.CheckPrefix = Prefix;
    for (int k = 0; k < TRestrictInfo::MaxKeys; ++k) {
        restrict.KeyFields[static_cast<size_t>(k)].clear();
        restrict.KeyVals[static_cast<size_t>(k)].clear();
    }
    for (int k = 0; k < TRestrictInfo::MaxKeys; ++k) {
        const TRow& row = Rows[static_cast<size_t>(k)];
        if (!row.Found)
            break;
        restrict.KeyFields[static_cast<size_t>(k)] = row.Text;
        restrict.KeyVals[static_cast<size_t>(k)] = row.Value;
        if (Prefix)
            break;
    }
}

// Bit 1 is the server filter and bit 2 the question on opening; other bits pass through. From
// flags 4, with the filter but without asking: 4 | 3 = 7, then 7 & ~2 = 5. Without the filter the
// result is 4, whatever askOnOpening says.
int StoreTfFilterFlags(int flags, bool useServerFilter, bool askOnOpening)
{
    flags |= 3;
    if (!useServerFilter)
        flags &= ~3;
    else if (!askOnOpening)
        flags &= ~2;
    return flags;
}

// TableAlias is not filled here, yet StoreTfGeneral writes it to TblAlias, so the caller sets it
// separately before storing.
void TTfGeneralValues::Load(const TTfInfo& info, const TTblInfoBase* table)
{
    Alias = info.Alias;
    Caption = info.Caption;
    CanLookup = info.CanLookup != 0;
    LoadOnlyFormFields = !info.LoadAllFields;
    Compatibility = info.LookupCompat;
    FixedColumnsText = QString::number(info.FixedColumns);
    HelpId = info.HelpId;
    TotalsMode = info.TotalsByLoop ? 1 : 0;
    UseServerFilter = (info.FilterFlags & 1) != 0;
    AskServerFilter = (info.FilterFlags & 2) != 0;
    CalendarField = info.Calendar.DateField;
    MemoField = info.MemoField;
    MemoCaption = info.MemoCaption;
    Keys = TTfKeyPanel();
    Keys.Load(info.Restrict, table);
}

void StoreTfGeneral(TTfInfo& info, const TTfGeneralValues& values, const QString& changedBy, const QString& changedAt)
{
    info.Alias = values.Alias.trimmed();
    info.Caption = values.Caption;
    info.TblAlias = values.TableAlias;
    info.CanLookup = values.CanLookup ? 1 : 0;
    info.LoadAllFields = !values.LoadOnlyFormFields;
    info.LookupCompat = values.Compatibility;
    info.FixedColumns = TfLeadingNumber(values.FixedColumnsText);
    info.HelpId = values.HelpId.trimmed();
    info.TotalsByLoop = values.TotalsMode != 0;
    info.FilterFlags = StoreTfFilterFlags(info.FilterFlags, values.UseServerFilter, values.AskServerFilter);
    info.ChangedBy = changedBy;
    info.ChangedAt = changedAt;
    info.Calendar.DateField = values.CalendarField;
    info.MemoField = values.MemoField;
    info.MemoCaption = values.MemoCaption;
    values.Keys.Store(info.Restrict);
}

// Choosing a table replaces the caption in either case but the alias only for a new form, so an
// existing form keeps its name.
void TakeTfTable(TTfGeneralValues& values, bool isNew, const QString& tableAlias, const QString& tableCaption)
{
    values.TableAlias = tableAlias;
    values.Caption = tableCaption;
    if (isNew)
        values.Alias = tableAlias;
}

// The order decides which fault is reported, since the first one ends the run. The alias is tested
// for being given before it is compared with the catalogue, so an empty alias is reported as not
// given and never as already used.
TTfEditFault CheckTfBeforeSave(const TTfGeneralValues& values, bool tableChosen, const TTblInfoBase* table,
                               TTfMan& catalogue, const TTfItem* own, const TTfPageChecks& pages)
{
    if (TTfEditFault f = Run(pages.Column))
        return f;
    if (TTfEditFault f = CheckTfAliasGiven(values.Alias))
        return f;
    if (TTfEditFault f = CheckTfCalendarField(values.CalendarField, table))
        return f;
    if (TTfEditFault f = CheckTfMemoField(values.MemoField, table))
        return f;
    if (TTfEditFault f = Run(pages.Tree))
        return f;
    if (TTfEditFault f = CheckTfAliasUnique(values.Alias, catalogue, own))
        return f;
    if (TTfEditFault f = CheckTfTableChosen(tableChosen))
        return f;
    return Run(pages.ToolButton);
}

// A trial run needs neither an alias nor the calendar and memo fields, so those checks are left
// out; the rest keep their order from CheckTfBeforeSave.
TTfEditFault CheckTfBeforeTest(bool tableChosen, const TTfPageChecks& pages)
{
    if (TTfEditFault f = Run(pages.Column))
        return f;
    if (TTfEditFault f = Run(pages.Tree))
        return f;
    if (TTfEditFault f = CheckTfTableChosen(tableChosen))
        return f;
    return Run(pages.ToolButton);
}

// Only the page being left is checked. pages.OrderIndex has its place here and is not among the
// checks before saving or testing.
TTfEditFault CheckTfPageLeave(TTfEditPage page, bool tableChosen, const TTfPageChecks& pages)
{
    switch (page) {
    case TTfEditPage::General: return CheckTfTableChosen(tableChosen);
    case TTfEditPage::Columns: return Run(pages.Column);
    case TTfEditPage::Orders: return Run(pages.OrderIndex);
    case TTfEditPage::Tools: return Run(pages.ToolButton);
    case TTfEditPage::Trees: return Run(pages.Tree);
    default: return {};
    }
}

int TfEditHelpContext(TTfEditPage page, TTfColumnSubPage subPage)
{
    switch (page) {
    case TTfEditPage::General: return 18;
    case TTfEditPage::Columns:
        switch (subPage) {
        case TTfColumnSubPage::Look: return 20;
        case TTfColumnSubPage::Validity: return 21;
        case TTfColumnSubPage::Link: return 22;
        default: return 19;
        }
    case TTfEditPage::Conditions: return 23;
    case TTfEditPage::Orders: return 24;
    case TTfEditPage::Totals: return 25;
    case TTfEditPage::Tools: return 44;
    case TTfEditPage::Trees: return 46;
    }
    return 16;
}

// ---- Columns ---------------------------------------------------------------

QStringList TfTitleToLines(const QString& title)
{
    QStringList lines;
    if (!title.isEmpty())
        SplitText(title, lines, QStringLiteral(";"));
    return lines;
}

// Only trailing blanks are cut; leading ones and empty lines stay. The lines "Код ", "" and "дата"
// give "Код;;дата".
QString TfTitleFromLines(const QStringList& lines)
{
    QStringList trimmed;
    trimmed.reserve(lines.size());
    for (QString line : lines) {
        int end = line.size();
        while (end > 0 && line.at(end - 1) <= QLatin1Char(' '))
            --end;
        line.truncate(end);
        trimmed << line;
    }
    return trimmed.join(QLatin1Char(';'));
}

// Reads the digits at the start and ignores what follows: "12 px" gives 12, "-5" gives -5, and
// blank or other text gives 0. The limit is tested on the magnitude after each digit, which also
// keeps the 64-bit value from overflowing; "2147483648" gives 0 with or without a minus.
int TfLeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (t.at(i).unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return 0; // not a number the setting can hold
    }
    return static_cast<int>(negative ? -value : value);
}

// Two decimals give "0.00", zero or fewer give an empty format, and more than 25 are cut to 25.
QString TfDisplayFormatForDecimals(int decimals)
{
    if (decimals <= 0)
        return QString();
    return QStringLiteral("0.") + QString(std::min(decimals, 25), QLatin1Char('0'));
}

// Unlike TfLeadingNumber, this wants the whole text to be a number: "12a" is refused here though
// it would be read as 12. Blank is allowed and is stored as 0.
bool IsTfGroupNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    bool ok = false;
    t.toInt(&ok, 10);
    return ok;
}

// With two or more columns at least one stays outside the fixed part: 5 columns and the text "9"
// give 4, and a negative number becomes 0. Below two columns the defaults of the structure are
// returned.
TTfFixedColumns BoundTfFixedColumns(int columnCount, const QString& text)
{
    TTfFixedColumns r;
    if (columnCount < 2)
        return r;
    r.Enabled = true;
    r.Maximum = columnCount - 1;
    r.Value = std::clamp(TfLeadingNumber(text), 0, r.Maximum);
    return r;
}

// Fields for which FindColumn already finds a column are passed over, so the settings of existing
// columns are kept; the result counts the new columns only.
int AddAllTfColumns(TTfInfo& info, const TTblInfoBase& table)
{
    int added = 0;
    for (int i = 0; i < table.Fields.Count(); ++i) {
        const TTblField* field = table.Fields.GetItem(i);
        if (info.FindColumn(field->FieldName))
            continue;
        TTfColumn* column = info.Columns.Add();
        column->ColumnKind = 0;
        column->FieldName = field->FieldName;
        column->Caption = field->Caption;
        column->Width = field->Length;
        column->Title = field->Caption;
        ++added;
    }
    return added;
}

// Empties the controls only. The column's own validity texts stay until Store, so going back to
// kind 0 can show them again through ShowKind.
void TTfColumnEditor::EmptyValidity()
{
    C.ValidityOn = false;
    C.Unique = 0;
    C.UniqueMessageEnabled = false;
    C.UniqueMessage.clear();
    C.UniqueTrim = false;
    C.RangeCheck = false;
    C.RangeFrom.clear();
    C.RangeTo.clear();
    C.RangeMessage.clear();
    C.VerifyCheck = false;
    C.VerifyExpr.clear();
    C.VerifyMessage.clear();
}

void TTfColumnEditor::Show(const TTfColumn* column)
{
    if (!column) {
        const bool hyperlink = C.ProcHyperlinkEvent;
        C = TTfColumnControls();
        C.ProcHyperlinkEvent = hyperlink;
        C.Kind = 0;
        return;
    }
    C.On = true;
    C.Name = column->Caption;
    ShowKind(*column);
    C.TitleAlignment = column->TitleAlignment;
    C.TitleLines = TfTitleToLines(column->Title);
    // A stored title counts as typed by hand, so later edits of the name do not overwrite it.
    C.TitleByHand = !column->Title.isEmpty();
    // An unknown alignment is shown as no choice, -1. Store casts that to 255, which comes back
    // here as -1 again.
    C.Alignment = column->Alignment <= 3 ? column->Alignment : -1;
    C.WidthText = column->Width > 0 ? QString::number(column->Width) : QString();
    C.LookupVisible = column->LookupVisible;
    C.HiddenInEdit = column->HiddenInEdit;
    C.LongTextAsHint = column->LongTextAsHint;
    C.DisplayFormat = column->DisplayFormat;
    C.NullFormat = column->NullFormat;
    C.NegativeFormat = column->NegativeFormat;
    C.EditFormat = column->EditFormat;
    C.LookupEvent = column->LookupEvent;
    C.ChangeEvent = column->ChangeEvent;
    C.ValidateEvent = column->ValidateEvent;
    C.ProcLookupEvent = column->ProcLookupEvent;
    C.ProcChangeEvent = column->ProcChangeEvent;
    C.ProcValidateEvent = column->ProcValidateEvent;
    C.ProcHyperlinkEvent = column->ProcHyperlinkEvent;
}

void TTfColumnEditor::ShowKind(const TTfColumn& column)
{
    C.Kind = column.ColumnKind <= 3 ? column.ColumnKind : -1;
    C.CalcEvent = false;
    C.CalcName.clear();
    switch (C.Kind) {
    case 0:
        C.FieldName = column.FieldName;
        C.ReadOnly = column.ReadOnly;
        C.ValidityOn = true;
        C.UniqueMessage = column.UniqueMessage;
        C.UniqueTrim = column.UniqueTrim;
        C.RangeFrom = column.RangeFrom;
        C.RangeTo = column.RangeTo;
        C.RangeMessage = column.RangeMessage;
        C.VerifyExpr = column.VerifyExpr;
        C.VerifyMessage = column.VerifyMessage;
        C.RangeCheck = column.RangeCheck;
        C.VerifyCheck = column.VerifyCheck;
        // A check that is off shows empty texts, though the column may still hold them;
        // RangeClicked and VerifyClicked fetch them from there when the check is switched on.
        if (!C.RangeCheck) {
            C.RangeFrom.clear();
            C.RangeTo.clear();
            C.RangeMessage.clear();
        }
        if (!C.VerifyCheck) {
            C.VerifyExpr.clear();
            C.VerifyMessage.clear();
        }
        C.Unique = column.UniqueCheck <= 2 ? column.UniqueCheck : 0;
        C.UniqueMessageEnabled = C.Unique != 0;
        if (C.Unique == 0) {
            C.UniqueMessage.clear();
        }
        C.LinkGroupEnabled = column.LookupLink != 0;
        C.LinkGroupText = column.LookupLink != 0 ? QString::number(column.LookupGroup) : QString();
        break;
    case 1:
        C.ReadOnly = true;
        C.Formula = column.Formula;
        C.ResultType = column.ResultType <= 4 ? column.ResultType : -1;
        C.ResultLengthText = C.ResultType == 1 ? QString::number(column.ResultLength) : QString();
        C.CalcName = column.CalcName;
        C.CalcEvent = column.CalcEvent;
        EmptyValidity();
        C.LinkGroupEnabled = false;
        C.LinkGroupText.clear();
        break;
    case 2:
        C.ReadOnly = column.ReadOnly;
        C.HyperlinkToCard = column.HyperlinkToCard;
        C.HyperlinkForm = column.HyperlinkForm;
        C.LookupTable = column.LookupTable;
        C.KeyFields = column.KeyFields;
        C.LookupKeyFields = column.LookupKeyFields;
        C.LookupResultField = column.LookupResultField;
        C.CalcName = column.CalcName;
        C.CalcEvent = column.CalcEvent;
        EmptyValidity();
        break;
    case 3:
        C.FieldName = column.FieldName;
        // For a decoding column this choice is the reverse of the stored ReadOnly flag, while the
        // read-only control itself is forced on. StoreKindSettings turns the choice back into the
        // flag.
        C.AllowedValueChoice = !column.ReadOnly;
        C.ReadOnly = true;
        C.CalcName = column.CalcName;
        EmptyValidity();
        C.LinkGroupEnabled = false;
        C.LinkGroupText.clear();
        break;
    default:
        break;
    }
}

// Goes by column.ColumnKind and not by C.Kind, so the caller settles the kind beforehand:
// SwitchKind calls it before changing the kind, to keep the settings of the old one, and Store
// calls it after setting the new one.
void TTfColumnEditor::StoreKindSettings(TTfColumn& column) const
{
    switch (column.ColumnKind) {
    case 0:
        column.FieldName = C.FieldName;
        column.UniqueCheck = static_cast<uint8_t>(C.Unique == 0 ? 0 : (C.Unique == 1 ? 1 : 2));
        if (!ReadOnlyMode)
            column.ReadOnly = C.ReadOnly;
        break;
    case 1:
        column.Formula = C.Formula;
        column.ResultType = static_cast<uint8_t>(C.ResultType);
        column.ResultLength = TfLeadingNumber(C.ResultLengthText);
        column.CalcName = C.CalcName;
        column.CalcEvent = C.CalcEvent;
        column.ReadOnly = true;
        break;
    case 2:
        column.ReadOnly = C.ReadOnly;
        column.HyperlinkToCard = C.HyperlinkToCard;
        column.HyperlinkForm = C.HyperlinkForm;
        column.LookupTable = C.LookupTable;
        column.KeyFields = C.KeyFields;
        column.LookupKeyFields = C.LookupKeyFields;
        column.LookupResultField = C.LookupResultField;
        break;
    case 3:
        column.FieldName = C.FieldName;
        column.ReadOnly = !C.AllowedValueChoice;
        break;
    default:
        break;
    }
}

void TTfColumnEditor::SwitchKind(TTfColumn& column, int kind)
{
    if (kind < 0 || kind > 3)
        return;
    if (column.ColumnKind != kind) {
        // Must run before ColumnKind changes, otherwise the controls would be saved under the
        // wrong kind. ReadOnly is then set before ShowKind reads it, so a column that becomes a
        // lookup starts as read-only.
        StoreKindSettings(column);
        if (kind == 2)
            column.ReadOnly = true;
        column.ColumnKind = static_cast<uint8_t>(kind);
    }
    ShowKind(column);
}

void TTfColumnEditor::Store(TTfColumn& column) const
{
    column.Caption = C.Name;
    column.ColumnKind = 0;
    // These settings are emptied first because StoreKindSettings fills only those of the current
    // kind. A formula column turned into a table field thus loses its formula here.
    column.FieldName.clear();
    column.Formula.clear();
    column.LookupTable.clear();
    column.KeyFields.clear();
    column.LookupKeyFields.clear();
    column.LookupResultField.clear();
    column.UniqueCheck = 0;
    column.ReadOnly = true;
    column.ResultType = 0;
    column.ResultLength = 0;
    column.ColumnKind = static_cast<uint8_t>(C.Kind >= 1 && C.Kind <= 3 ? C.Kind : 0);
    StoreKindSettings(column);
    // Validity: a check switched off loses its texts now.
    column.RangeCheck = C.RangeCheck;
    column.VerifyCheck = C.VerifyCheck;
    column.RangeFrom.clear();
    column.RangeTo.clear();
    column.RangeMessage.clear();
    column.VerifyExpr.clear();
    column.VerifyMessage.clear();
    column.UniqueMessage.clear();
    column.UniqueCheck = static_cast<uint8_t>(C.Unique == 0 ? 0 : (C.Unique == 1 ? 1 : 2));
    if (C.Unique != 0) {
        column.UniqueMessage = C.UniqueMessage;
        column.UniqueTrim = C.UniqueTrim;
    }
    if (C.RangeCheck) {
        column.RangeFrom = C.RangeFrom;
        column.RangeTo = C.RangeTo;
        column.RangeMessage = C.RangeMessage;
    }
    if (C.VerifyCheck) {
        column.VerifyExpr = C.VerifyExpr;
        column.VerifyMessage = C.VerifyMessage;
    }
    // Look.
    column.Width = TfLeadingNumber(C.WidthText);
    column.Alignment = static_cast<uint8_t>(C.Alignment);
    column.Title = TfTitleFromLines(C.TitleLines);
    column.LookupVisible = C.LookupVisible;
    column.HiddenInEdit = C.HiddenInEdit;
    column.LongTextAsHint = C.LongTextAsHint;
    column.TitleAlignment = static_cast<uint8_t>(C.TitleAlignment == 0 ? 0 : (C.TitleAlignment == 1 ? 1 : 2));
    column.DisplayFormat = C.DisplayFormat;
    column.NullFormat = C.NullFormat;
    column.NegativeFormat = C.NegativeFormat;
    column.EditFormat = C.EditFormat;
    if (C.LinkGroupEnabled)
        column.LookupGroup = TfLeadingNumber(C.LinkGroupText);
    // Special settings.
    column.LookupEvent = C.LookupEvent;
    column.ChangeEvent = C.ChangeEvent;
    column.ValidateEvent = C.ValidateEvent;
    // StoreKindSettings saves CalcEvent and CalcName for formula columns only; this line and the
    // last assignment cover lookup and decoding columns.
    column.CalcEvent = C.CalcEvent;
    column.ProcLookupEvent = C.ProcLookupEvent;
    column.ProcChangeEvent = C.ProcChangeEvent;
    column.ProcValidateEvent = C.ProcValidateEvent;
    column.ProcHyperlinkEvent = C.ProcHyperlinkEvent;
    if (column.ColumnKind != 0)
        column.CalcName = C.CalcName;
}

// Reports the first fault only. An empty field name passes when the field list has no lines, as
// there is nothing to choose from, and a formula may be missing when CalcEvent is set. For lookup
// columns the table and both key lists must pass IsTfCleanName.
TTfEditFault TTfColumnEditor::Check() const
{
    if (!C.On)
        return {};
    if (C.Kind == 0 && C.FieldComboHasLines && C.FieldName.isEmpty())
        return ColumnFault(12013, TTfColumnSubPage::Description, TTfEditFocus::ColumnField);
    if (C.Kind == 1 && !C.CalcEvent && C.Formula.trimmed().isEmpty())
        return ColumnFault(12014, TTfColumnSubPage::Description, TTfEditFocus::ColumnFormula);
    if (C.LinkGroupEnabled && !IsTfGroupNumber(C.LinkGroupText))
        return ColumnFault(12015, TTfColumnSubPage::Link, TTfEditFocus::LinkGroup);
    if (C.Kind != 2)
        return {};
    if (!IsTfCleanName(C.LookupTable))
        return ColumnFault(12016, TTfColumnSubPage::Description, TTfEditFocus::LookupTable);
    if (!IsTfCleanName(C.KeyFields))
        return ColumnFault(12017, TTfColumnSubPage::Description, TTfEditFocus::KeyFields);
    if (C.LookupResultField.isEmpty())
        return ColumnFault(12018, TTfColumnSubPage::Description, TTfEditFocus::LookupResultField);
    if (!IsTfCleanName(C.LookupKeyFields))
        return ColumnFault(12019, TTfColumnSubPage::Description, TTfEditFocus::LookupKeyFields);
    // Counting semicolons compares the numbers of keys: "A;B" with "X;Y" has one in each and
    // passes, while "A;B" with "X" has one against none and fails.
    if (C.KeyFields.count(QLatin1Char(';')) != C.LookupKeyFields.count(QLatin1Char(';')))
        return ColumnFault(12020, TTfColumnSubPage::Description, TTfEditFocus::KeyFields);
    return {};
}

void TTfColumnEditor::NameTyped(const QString& name)
{
    C.Name = name;
    if (!C.TitleByHand)
        C.TitleLines = TfTitleToLines(name);
}

void TTfColumnEditor::TitleTyped(const QStringList& lines)
{
    C.TitleLines = lines;
    C.TitleByHand = true;
}

void TTfColumnEditor::FieldChosen(const TTblField& field, const std::function<bool()>& askTitle)
{
    C.FieldName = field.FieldName;
    NameTyped(field.Caption);
    // NameTyped has already renewed a title that follows the name. One typed by hand is replaced
    // only when askTitle is given and agrees; the title then follows the name again. A field with
    // an empty caption never reaches the question.
    if (!field.Caption.isEmpty() && (!C.TitleByHand || (askTitle && askTitle()))) {
        C.TitleLines = TfTitleToLines(field.Caption);
        C.TitleByHand = false;
    }
    if (field.FieldType == 0 && field.Decimals > 0)
        C.DisplayFormat = TfDisplayFormatForDecimals(field.Decimals);
}

// The column serves as a store while the check is off: code 0 moves the message there, and the
// next other code brings it back. Changing between 1 and 2 keeps the text being edited, because
// UniqueMessageEnabled is then already true.
void TTfColumnEditor::UniqueClicked(TTfColumn& column, int code)
{
    if (!C.On)
        return;
    if (code == 0) {
        column.UniqueMessage = C.UniqueMessage;
        column.UniqueTrim = C.UniqueTrim;
        C.UniqueMessage.clear();
    } else if (!C.UniqueMessageEnabled) {
        C.UniqueMessage = column.UniqueMessage;
        C.UniqueTrim = column.UniqueTrim;
    }
    C.Unique = code;
    C.UniqueMessageEnabled = code != 0;
}

void TTfColumnEditor::RangeClicked(TTfColumn& column, bool on)
{
    if (!C.On)
        return;
    C.RangeCheck = on;
    if (on) {
        C.RangeFrom = column.RangeFrom;
        C.RangeTo = column.RangeTo;
        C.RangeMessage = column.RangeMessage;
    } else {
        // The texts are saved before the clearing below; in the reverse order empty texts would
        // reach the column.
        column.RangeFrom = C.RangeFrom;
        column.RangeTo = C.RangeTo;
        column.RangeMessage = C.RangeMessage;
        C.RangeFrom.clear();
        C.RangeTo.clear();
        C.RangeMessage.clear();
    }
}

void TTfColumnEditor::VerifyClicked(TTfColumn& column, bool on)
{
    if (!C.On)
        return;
    C.VerifyCheck = on;
    if (on) {
        C.VerifyExpr = column.VerifyExpr;
        C.VerifyMessage = column.VerifyMessage;
    } else {
        column.VerifyExpr = C.VerifyExpr;
        column.VerifyMessage = C.VerifyMessage;
        C.VerifyExpr.clear();
        C.VerifyMessage.clear();
    }
}

void TTfColumnEditor::LookupEventClicked(bool procedureBox, bool checked)
{
    if (procedureBox) {
        C.ProcLookupEvent = checked;
        if (checked)
            C.LookupEvent = false;
    } else {
        C.LookupEvent = checked;
        if (checked)
            C.ProcLookupEvent = false;
    }
}

// ---- Opening the editor ------------------------------------------------------

bool TTfMan::EditTfInfo(QObject* owner, const TTfItemPtr& item, bool readOnly, const TTfInfo* info, bool* saved)
{
    ITableFormEditor& window = TService<ITableFormEditor>::Get();
    TTfInfo work;
    // A description passed in wins over the item. A new item without an alias starts empty, while
    // a new one that has an alias is loaded like an existing item. With neither argument the
    // freshly constructed description is edited.
    if (info) {
        work.Assign(*info);
    } else if (item && item->New && item->Alias.isEmpty()) {
        work.Clear();
    } else if (item) {
        LoadTfInfoFromItem(item, work, false, true, false);
    }
    // A copy made for a new item is stored as a new description.
    if (item)
        work.SetNew(item->New);
    work.Item = item;
    bool stored = false;
    // Two results leave separately: the window's acceptance is returned, and whether the form was
    // stored goes to saved, which may be null. Since stored starts as false, saved is false unless
    // the window sets it.
    const bool accepted = window.Edit(*this, owner, work, readOnly, stored);
    if (saved)
        *saved = stored;
    return accepted;
}
