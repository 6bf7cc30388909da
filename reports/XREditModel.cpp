/*
 * Holds the working copy of one report template while it is edited and moves it between the editor
 * pages, the catalogue and test reports. Load prepares Info, the page stores write into it, and
 * StoreTemplate runs those stores in a fixed order before Save hands a copy to the catalogue. The
 * changed flag goes up through MarkChanged, which stays silent until Load has finished, and
 * decides whether OK and closing need a store at all. Total lines refer to header elements by
 * name, so the tree operations also adjust those names. Moves and drops just set TreeRestructured;
 * the next StoreHeaderItem that passes brings columns and total lines into line with the tree.
 */
#include "reports/XREditModel.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "queries/QueryInfo.h"
#include "reports/ReportMan.h"
#include "reports/XReport.h"
#include "tables/TblInfo.h"

#include <set>

QString ChosenDisplayText(const QString& alias, const QString& caption, bool known)
{
    if (alias.isEmpty())
        return QString();
    return alias + QStringLiteral(" - [") + (known ? caption : QStringLiteral("???")) + QStringLiteral("]");
}

QString AliasFromDisplayText(const QString& text)
{
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    // The shortest usable text has a one-character alias, which puts the bracket at index 4; below
    // that no alias fits before the three-character separator.
    if (bracket < 4)
        return QString();
    return text.left(bracket - 3);
}

bool SameQueryFile(const QString& first, const QString& second)
{
    static const QString kDefault = QStringLiteral("queries.dat");
    // Blank names turn into the default before the comparison, so an empty name and " Queries.DAT
    // " count as the same file.
    const QString a = first.trimmed().isEmpty() ? kDefault : first.trimmed();
    const QString b = second.trimmed().isEmpty() ? kDefault : second.trimmed();
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.compare(kDefault, Qt::CaseInsensitive) == 0;
}

// Appends to table.Fields without clearing it, so the table must come in empty. The query's field
// name serves as both Alias and FieldName.
void QueryToTblInfo(TTblInfo& table, const TQueryInfo& query, const QString& queryAlias)
{
    const QString alias = queryAlias.isEmpty() ? query.Alias : queryAlias;
    const qsizetype dot = alias.indexOf(QLatin1Char('.'));
    // Cuts at the first dot: "SALES.MONTH" gives "MONTH", and "A.B.C" gives "B.C".
    table.Alias = dot < 0 ? alias : alias.mid(dot + 1);
    table.DbAlias = query.DbAlias;
    table.Caption = query.Caption;
    for (int i = 0; i < query.Fields.Count(); ++i) {
        const TFieldDesc* source = query.Fields.GetItem(i);
        TTblField* field = table.Fields.Add();
        field->Alias = source->Name;
        field->FieldName = source->Name;
        // One caption here: the short one, a heading's line breaks as blanks.
        QString caption = source->Description;
        // A CR LF pair ends up as one blank: "Sum\r\ntotal" becomes "Sum total". A line feed on
        // its own goes without leaving a blank.
        caption.remove(QLatin1Char('\n'));
        caption.replace(QLatin1Char('\r'), QLatin1Char(' '));
        field->Caption = caption;
        const int type = source->Type;
        // Types 1 to 3 pass unchanged, those above 5 become 255, and the rest (4, 5, zero and
        // negatives) become 0.
        field->FieldType = uint8_t(type >= 1 && type <= 3 ? type : type > 5 ? 255 : 0);
        // A negative precision is stored as no decimals.
        field->Decimals = std::max(source->Precision, 0);
    }
}

QString AppendFieldToList(const QString& list, const QString& fieldName)
{
    return list.isEmpty() ? fieldName : list + QLatin1Char(';') + fieldName;
}

// The cross page flag counts on the header page alone; the chart and special pages fall to the
// general topic 37.
int EditorHelpTopic(TXREditPage page, bool crossPageActive)
{
    switch (page) {
    case TXREditPage::General: return 51;
    case TXREditPage::Bands: return 52;
    case TXREditPage::Header: return crossPageActive ? 54 : 53;
    case TXREditPage::Groups: return 55;
    default: return 37;
    }
}

// ---------------------------------------------------------------------------

TXREditModel::TXREditModel(TReportMan* man) : Man(man)
{
    // Printer settings come from the template alone.
    Info.EditorMode = 1;
    // StoreTemplate calls this without testing it, so whatever replaces it must be callable.
    Stamp = [](QString& user, QString& stamp) { GetUserAndTimeStamp(user, stamp); };
}

TXREditModel::~TXREditModel() = default;

// Ignored while Load runs and in view-only mode, so filling the controls does not look like an
// edit and a viewed template never asks to be saved.
void TXREditModel::MarkChanged()
{
    if (LoadingDone && !ViewOnly)
        m_modified = true;
}

// Call it after the template was put into Info. LoadingDone is down for the whole run, and
// m_modified is set last, so nothing done in between can raise the flag.
void TXREditModel::Load()
{
    LoadingDone = false;
    TreeRestructured = false;
    // Repeated from the constructor because Info has been filled since then.
    Info.EditorMode = 1;
    Info.HeaderRoot()->Description = QStringLiteral("[Верхний уровень]");
    // The group is made when there are report-level lines and it does not exist yet, so a second
    // Load does not add another. From here on its lines are the ones edited; StoreTemplate copies
    // them back to Info.TotalLines.
    if (!Info.TotalLines.empty() && !Info.Groups.FindGroup(SpecialGroupID)) {
        TXRGroup* special = Info.Groups.AddGroup();
        special->Identifier = SpecialGroupID;
        special->Name = QStringLiteral("Special Group");
        special->SetIndex(0);
        CopyTotalLines(Info.TotalLines, special->Lines, special);
    }
    TypedMergeCondition = Info.MergeCondition;
    ExpressionEdited = false;
    CaptionFormulaEdited = false;
    LoadingDone = true;
    // A new template counts as changed from the start, so closing it untouched still offers to
    // save it.
    m_modified = Info.IsNew && !ViewOnly;
}

QString TXREditModel::WindowCaption(const QString& shortDescription) const
{
    return QStringLiteral("Описание шаблона отчета:  ") + shortDescription +
           (ViewOnly ? QStringLiteral(" (просмотр)") : QString());
}

// The element is stored before the restructure, so a rename made on its page is already in the
// tree when the total lines are checked. On a refusal TreeRestructured stays set and the work
// waits for the next store that passes.
bool TXREditModel::StoreHeaderItem(bool full)
{
    if (Stores.HeaderItem && !Stores.HeaderItem(full))
        return false;
    if (TreeRestructured)
        ApplyRestructure();
    return true;
}

// Compares the trimmed alias without regard to case, so " sales" clashes with "SALES". Without a
// catalogue just the empty alias is refused.
TXREditFocus TXREditModel::CheckAlias(const QString& alias)
{
    const QString trimmed = alias.trimmed();
    const TXREditFocus refused{false, TXREditPage::General, TXREditControl::Alias};
    if (trimmed.isEmpty()) {
        ShowErrorBox(QStringLiteral("Не задан псевдоним отчета."), QStringLiteral("Ошибка"));
        return refused;
    }
    if (Man) {
        TRepCollect& items = Man->GetItems();
        for (int i = 0; i < items.Count(); ++i) {
            const TXRItemPtr item = items.GetItem(i);
            // The template's own catalogue item is recognised by pointer, so saving under an
            // unchanged alias is no clash. A template not yet in the catalogue has no Info.Item,
            // and then neither this exception nor the priority one applies.
            if (!item || item == Info.Item || item->Alias.compare(trimmed, Qt::CaseInsensitive) != 0)
                continue;
            // A copy at a higher priority stands in for a template of a lower file.
            if (Man->UsePriorities && Info.Item && item->Priority < Info.Item->Priority)
                continue;
            ShowMessageBox(QStringLiteral("Псевдоним '") + trimmed + QStringLiteral("' уже используется.\nВведите другое имя!"),
                           QStringLiteral("Сообщение"), MB_ICONINFORMATION);
            return refused;
        }
    }
    return {};
}

// The alias is checked before anything is written, so a refusal leaves the general settings in
// Info as they were.
TXREditFocus TXREditModel::StoreGeneral(const TXRGeneralInput& general)
{
    const TXREditFocus check = CheckAlias(general.Alias);
    if (!check.Ok)
        return check;
    Info.Alias = general.Alias.trimmed();
    Info.Caption = general.Caption;
    Info.TableFormAlias = AliasFromDisplayText(general.TableFormText);
    Info.ExcelFinalProc = AliasFromDisplayText(general.FinalProcText);
    StoreSource(general);
    return {};
}

// Stops at the first page that refuses and names it, so the editor can go there. Pages stored
// before that stay written in Info; there is no rollback.
TXREditFocus TXREditModel::StoreTemplate(bool save, const TXRGeneralInput& general)
{
    if (!StoreHeaderItem(true))
        return {false, TXREditPage::Header, TXREditControl::None};
    if (Stores.Group && !Stores.Group(true))
        return {false, TXREditPage::Groups, TXREditControl::None};
    const TXREditFocus general_ = StoreGeneral(general);
    if (!general_.Ok)
        return general_;
    if (Stores.Bands && !Stores.Bands())
        return {false, TXREditPage::Bands, TXREditControl::None};
    // Comes after the last step that can refuse, so a refused store leaves the old stamp. A test
    // run passes here too and changes the stamp in Info.
    Stamp(Info.ChangedBy, Info.ChangedAt);
    if (Stores.Chart)
        Stores.Chart();
    // Must follow the group store, which may still change the special group's lines. Save and the
    // test run drop that group, so without this copy edits to the report-level lines would be
    // lost.
    if (const TXRGroup* special = Info.Groups.FindGroup(SpecialGroupID))
        CopyTotalLines(special->Lines, Info.TotalLines, nullptr);
    if (save)
        Save();
    return {};
}

bool TXREditModel::Save()
{
    // The special group is removed from a copy because the open editor goes on working with it in
    // Info. Deleting a null result is harmless when there is no such group.
    TXRInfo copy;
    copy.Assign(Info, false);
    delete copy.Groups.FindGroup(SpecialGroupID);
    if (Man)
        Man->SaveReport(copy);  // an error passes on, the changes stay marked
    // The next save of the same window renames the stored template, not a second one.
    Info.Item = copy.Item;
    Info.IsNew = false;
    m_modified = false;
    return true;
}

// With no changes the window closes without any check. An exception from saving passes to the
// caller here, whereas CloseResult catches it.
int TXREditModel::OkResult(const TXRGeneralInput& general)
{
    if (!m_modified)
        return 1;
    return StoreTemplate(true, general).Ok ? 1 : 0;
}

int TXREditModel::CloseResult(const TXRGeneralInput& general)
{
    if (!m_modified)
        return 1;
    switch (ShowMessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Внимание"),
                           MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        try {
            // A refused store answers 0, so the window stays open on the unsaved changes.
            return StoreTemplate(true, general).Ok ? 1 : 0;
        } catch (const std::exception& e) {
            // Saving failed before the changed flag was cleared, so the window stays and the user
            // can try again or leave without saving.
            ShowExceptionMessage(&e);
            return 0;
        }
    case IDNO: return 2;
    // Cancel, and any other way of leaving the question, keeps the window open.
    default: return 0;
    }
}

// Relies on Info.TotalLines being current, which StoreTemplate sees to just before. The template
// is applied a second time because SetTemplate was given the special group along with the rest;
// left in, its lines would stand beside the same report-level lines.
std::unique_ptr<TXReport> TXREditModel::MakeTestReport(const QString& caption) const
{
    auto report = std::make_unique<TXReport>();
    report->SetTemplate(Info);
    if (TXRGroup* special = report->Template().Groups.FindGroup(SpecialGroupID)) {
        // The report-level lines come from the template's own lines alone.
        delete special;
        report->ApplyTemplate();
    }
    report->Title = caption;
    return report;
}

// The pages are written into Info but not to the catalogue, and the changed flag is left alone, so
// closing still asks about earlier edits.
bool TXREditModel::TestRun(const TXRGeneralInput& general, QWidget* owner, QObject* ownerObject)
{
    if (!StoreTemplate(false, general).Ok)
        return false;
    std::unique_ptr<TXReport> report = MakeTestReport(general.Caption);
    QString sourceAlias = QStringLiteral("0");
    if (!report->BuildReport(nullptr, sourceAlias, nullptr, QString()))
        return false;
    if (Info.SourceKind == 2)
        report->ShowView(owner);
    else
        report->Print(ownerObject, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Data source

bool TXREditModel::SetSourceKind(int kind, const TXRGeneralInput& general)
{
    if (kind == Info.SourceKind)
        return false;
    // Must come before the kind changes: StoreSource picks the fields to keep by the kind in Info,
    // and with the new kind it could skip what was typed for the old one.
    StoreSource(general);
    Info.SourceKind = uint8_t(kind);
    MarkChanged();
    return true;
}

// Kind 0 takes the sort list, filter and merge condition, kind 1 the last two, and higher kinds
// none. Settings that do not belong to the kind keep their earlier value in Info.
void TXREditModel::StoreSource(const TXRGeneralInput& general)
{
    if (Info.SourceKind == 0)
        Info.SortFields = general.SortFields.trimmed();
    if (Info.SourceKind <= 1) {
        Info.RecordFilter = general.RecordFilter.trimmed();
        Info.MergeCondition = general.MergeCondition.trimmed();
    }
}

bool TXREditModel::CheckCondition(const TTblInfo* source, const QString& text, bool logical, QString* errorText)
{
    const QString formula = text.trimmed();
    if (formula.isEmpty())
        return true;
    // CheckFormula gets the expected type through this variable: 3 asks for a logical result, 255
    // is passed for other texts.
    int type = logical ? 3 : 255;
    return Info.CheckFormula(source, formula, &type, errorText, 0, nullptr);
}

// The path is stored even when there was no alias; the result tells just whether an alias was
// dropped, so that the caller can refresh what it shows. During loading the alias must survive,
// hence the early exit.
bool TXREditModel::SetQueryDatFile(const QString& fileName)
{
    if (!LoadingDone)
        return false;
    Info.QueryPath = fileName;
    MarkChanged();
    if (Info.QueryAlias.isEmpty())
        return false;
    // An alias belongs to one DAT file.
    Info.QueryAlias.clear();
    Info.MainQuery.Reset(QString(), fileName);
    return true;
}

void TXREditModel::SetSourceTable(const QString& alias)
{
    Info.TableAlias = alias;
    // The sort list names fields of the previous table.
    Info.SortFields.clear();
    MarkChanged();
}

// ---------------------------------------------------------------------------
// Header tree

void TXREditModel::ForEachLine(const std::function<void(TXRTotalLine&)>& action, bool lastFirst)
{
    const int groups = Info.Groups.Count();
    for (int g = 0; g < groups; ++g) {
        TXRGroup* group = Info.Groups.GetItem(lastFirst ? groups - 1 - g : g);
        const int lines = int(group->Lines.size());
        for (int l = 0; l < lines; ++l)
            action(*group->Lines[std::size_t(lastFirst ? lines - 1 - l : l)]);
    }
}

int TXREditModel::ColumnPosition(const QString& name) const
{
    // The top level is absent when the header has no elements. Positions count from 0 over the
    // leaves alone, so an element with sub-elements gives -1.
    const TXRHeaderLevel* level = Root()->SubLevel.get();
    if (!level || name.isEmpty())
        return -1;
    TXRHeaderItemList leaves;
    level->ListItems(leaves, true);
    for (int i = 0; i < leaves.size(); ++i)
        if (leaves[i].first == name)
            return i;
    return -1;
}

// The open element is stored first, which also applies a pending move; a refusal there adds
// nothing and returns null. The new element goes to the end of its level, not next to the selected
// one.
TXRHeaderItem* TXREditModel::AddItem(TXRHeaderItem* selected)
{
    if (!StoreHeaderItem(true))
        return nullptr;
    TXRHeaderItem* parent = !selected || selected->IsRoot() ? Root() : selected->GetParent();
    const QString name = Info.NewItemName();
    TXRHeaderItem* item = parent->AddSubItem();
    item->Name = name;
    Info.ReorderColumns();
    MarkChanged();
    return item;
}

TXRHeaderItem* TXREditModel::AddToSubLevel(TXRHeaderItem* selected)
{
    if (!selected || selected->IsRoot())
        return AddItem(selected);
    if (!StoreHeaderItem(true))
        return nullptr;
    const QString name = Info.NewItemName();
    TXRHeaderItem* item = selected->AddSubItem();
    item->Name = name;
    // The new first sub-element takes over the column in every total item.
    const QString old = selected->Name;
    // The selected element stops being a column, and FixLineItems clears items that refer to such
    // an element. A total from A to C, with N added under A, becomes N to C. Both ends are tested
    // because a one-column total names the same element twice.
    ForEachLine([&](TXRTotalLine& line) {
        for (int i = 0; i < line.Count(); ++i) {
            TXRTotalItem* total = line.GetItem(i);
            if (total->FirstCellName == old)
                total->FirstCellName = name;
            if (total->LastCellName == old)
                total->LastCellName = name;
        }
    }, false);
    Info.ReorderColumns();
    MarkChanged();
    return item;
}

// Refusals and a "no" hand back the same item with deleted false, so the selection does not move.
// After a deletion the passed pointer is dead and the returned one takes its place.
TXRHeaderItem* TXREditModel::DeleteItem(TXRHeaderItem* item, bool* deleted)
{
    if (deleted)
        *deleted = false;
    if (!item || item->IsRoot())
        return item;
    if (item->NoDelete) {
        ShowMessageBox(QStringLiteral("Удаление данного элемента запрещено!"), QStringLiteral("Сообщение"),
                       MB_ICONINFORMATION);
        return item;
    }
    if (item->SubLevel && !item->SubLevel->AllDeletable()) {
        ShowMessageBox(QStringLiteral("Удаление элемента невозможно!\n\nВ подуровне, связанным с данным элементом,\n"
                                      "содержится элемент, удаление которого запрещено."),
                       QStringLiteral("Сообщение"), MB_ICONINFORMATION);
        return item;
    }
    if (ShowMessageBox(QStringLiteral("Удалить элемент?"), QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return item;

    TXRHeaderItem* select = nullptr;
    if (!item->IsLeaf()) {
        // A whole branch goes at once, so the selection moves to the parent.
        select = item->GetParent();
    } else {
        TXRHeaderItemList leaves;
        // The neighbours come from the leaves of the whole tree, so they may belong to another
        // level or branch than the item.
        Root()->SubLevel->ListItems(leaves, true);
        qsizetype at = -1;
        for (qsizetype i = 0; i < leaves.size(); ++i)
            if (leaves[i].second == item)
                at = i;
        TXRHeaderItem* before = at > 0 ? leaves[at - 1].second : nullptr;
        TXRHeaderItem* after = at >= 0 && at + 1 < leaves.size() ? leaves[at + 1].second : nullptr;
        const QString name = item->Name;
        for (TXRHeaderItem* neighbour : {before, after}) {
            if (!neighbour || select)
                continue;
            const int position = ColumnPosition(neighbour->Name);
            for (int g = Info.Groups.Count() - 1; g >= 0 && !select; --g) {
                TXRGroup* group = Info.Groups.GetItem(g);
                for (int l = int(group->Lines.size()) - 1; l >= 0 && !select; --l) {
                    TXRTotalLine& line = *group->Lines[std::size_t(l)];
                    for (int i = line.Count() - 1; i >= 0 && !select; --i) {
                        TXRTotalItem* total = line.GetItem(i);
                        if (total->FirstCellName != name && total->LastCellName != name)
                            continue;
                        const int first = ColumnPosition(total->FirstCellName);
                        const int last = ColumnPosition(total->LastCellName);
                        // The neighbour must lie inside the total's range, so that the range
                        // shrinks instead of growing. With columns A, B, C and a total from B to
                        // C, deleting B rejects A (0 is outside 1 to 2) and takes C, leaving a
                        // total from C to C.
                        if (position < std::min(first, last) || position > std::max(first, last))
                            continue;
                        (total->FirstCellName == name ? total->FirstCellName : total->LastCellName) = neighbour->Name;
                        select = neighbour;
                    }
                }
            }
        }
        if (!select)
            select = after;
    }

    // Owner and level are read now because the item cannot be asked once it is deleted.
    TXRHeaderItem* owner = item->GetParent();
    TXRHeaderLevel* level = item->Level();
    delete item;
    if (owner && level && level->Count() == 0)
        owner->SubLevel.reset();  // the owner becomes a column
    Info.ReorderColumns();
    if (deleted)
        *deleted = true;
    MarkChanged();
    return select ? select : Root();
}

// The current element is stored, and an earlier move applied, before the position is looked at.
// This move is applied in turn by the next store, so a run of moves settles one step behind until
// then.
bool TXREditModel::MoveUp(TXRHeaderItem* item)
{
    if (!item || item->IsRoot() || !StoreHeaderItem(false))
        return false;
    const int index = item->Index();
    if (index <= 0)
        return false;
    item->SetIndex(index - 1);
    TreeRestructured = true;
    MarkChanged();
    return true;
}

bool TXREditModel::MoveDown(TXRHeaderItem* item)
{
    if (!item || item->IsRoot() || !StoreHeaderItem(false))
        return false;
    const int index = item->Index();
    if (index < 0 || index + 1 >= item->Level()->Count())
        return false;
    item->SetIndex(index + 1);
    TreeRestructured = true;
    MarkChanged();
    return true;
}

bool TXREditModel::Drop(TXRHeaderItem* item, TXRHeaderItem* target)
{
    // MoveInto comes last in the test because it already changes the tree. Unlike MoveUp and
    // MoveDown this does not store the open element first.
    if (!item || item->IsRoot() || ViewOnly || !item->MoveInto(target))
        return false;
    TreeRestructured = true;
    MarkChanged();
    return true;
}

int TXREditModel::ColumnsByAllFields(const TTblInfo& source)
{
    if (!StoreHeaderItem(false))
        return 0;
    if (ShowMessageBox(QStringLiteral("Сейчас для каждого поля таблицы/запроса\nбудет добавлена колонка отчета.\n\n"
                                      "Продолжить?"),
                       QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    int added = 0;
    for (int i = 0; i < source.Fields.Count(); ++i) {
        const TTblField* field = source.Fields.GetItem(i);
        // A field counts as present when some column's alias equals its name. New columns get that
        // same alias below, and skipped fields are not in the returned count.
        if (Info.Columns.FindByAlias(field->FieldName))
            continue;
        const QString name = Info.NewItemName();
        TXRHeaderItem* item = Root()->AddSubItem();
        item->Name = name;
        const QString caption = field->Caption.isEmpty() ? field->FieldName : field->Caption;
        item->Description = caption;
        item->Caption = caption;
        TXRColumn* column = item->GetColumn();
        column->Alias = field->FieldName;
        column->ValueType = field->FieldType;
        column->Decimals = field->Decimals;
        // Kind 1 carries over the field's calculation, kind 2 its lookup description, and any
        // other kind reads the field directly by name.
        switch (field->ColumnKind) {
        case 1:
            column->SourceKind = 1;
            column->Expression = field->CalcExpression;
            break;
        case 2:
            column->SourceKind = 2;
            column->LookupFields = field->LookupOwnKeys.Text();
            column->LookupTable = field->LookupTable.Text();
            column->KeyFields = field->LookupKeys.Text();
            column->ResultField = field->LookupResult.Text();
            break;
        default:
            column->SourceKind = 0;
            column->FieldName = field->FieldName;
            break;
        }
        ++added;
    }
    Info.ReorderColumns();
    MarkChanged();
    return added;
}

// The flag is cleared last, after both the columns and the total lines have followed the tree.
void TXREditModel::ApplyRestructure()
{
    Info.ReorderColumns();
    ForEachLine([this](TXRTotalLine& line) { FixLineItems(line); }, true);
    TreeRestructured = false;
}

// The tree element should already carry the new name: FixLineItems looks names up in the tree and
// passes over an item whose names it cannot find.
void TXREditModel::RenameItem(const QString& oldName, const QString& newName)
{
    if (oldName == newName)
        return;
    ForEachLine([&](TXRTotalLine& line) {
        for (int i = 0; i < line.Count(); ++i) {
            TXRTotalItem* total = line.GetItem(i);
            if (total->FirstCellName == oldName)
                total->FirstCellName = newName;
            if (total->LastCellName == oldName)
                total->LastCellName = newName;
        }
        FixLineItems(line);
    }, false);
}

// Walks the line with next as the first column not yet covered. A range starting at or after next
// is kept, so 0 to 1 sets next to 2 and a following 2 to 3 fits. Items with an empty or unknown
// name are passed over, keeping their place and leaving next alone.
void TXREditModel::FixLineItems(TXRTotalLine& line) const
{
    const auto clear = [](TXRTotalItem* total) {
        total->FirstCellName.clear();
        total->LastCellName.clear();
        if (total->FirstColumn || total->LastColumn)
            total->BindColumns(nullptr, nullptr);
    };
    // Two items that overlap would swap places for ever: an item moved up
    // once that overlaps again loses its references instead.
    std::set<const TXRTotalItem*> moved;
    bool restart = true;
    while (restart) {
        restart = false;
        int next = 0;
        for (int i = 0; i < line.Count(); ++i) {
            TXRTotalItem* total = line.GetItem(i);
            const TXRHeaderItem* first = Info.FindItem(total->FirstCellName);
            const TXRHeaderItem* last = Info.FindItem(total->LastCellName);
            if (total->FirstCellName.isEmpty() || total->LastCellName.isEmpty() || !first || !last)
                continue;
            // A total can end on columns only, and an element that gained sub-elements no longer
            // is one.
            if (!first->IsLeaf() || !last->IsLeaf()) {
                clear(total);
                continue;
            }
            const int a = ColumnPosition(total->FirstCellName);
            const int b = ColumnPosition(total->LastCellName);
            if (b >= a && a >= next) {
                next = b + 1;
            } else if (a >= b) {
                // A move can turn a range round, for example from 3 to 1, and such an item loses
                // both names.
                clear(total);
            } else if (i > 0 && moved.insert(total).second) {
                // Ranges 2-3, 0-1 are put right by one swap. Overlapping 0-2, 1-3 swap twice; on
                // the third pass 1-3 collides again, is already in moved and is cleared, while 0-2
                // stays.
                total->SetIndex(i - 1);
                // The swap changes what lies before each item, so next must be counted again from
                // the start. Each item enters moved once at most, which limits the restarts to the
                // number of items.
                restart = true;
                break;
            } else {
                clear(total);
            }
        }
    }
}
