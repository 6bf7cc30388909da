/*
 * Copies, clears, reads, writes and checks the description of one table form. ReadParts and
 * WriteParts first note how the table catalogue is to be used, then hand over to the base class,
 * whose overridden hooks here handle the properties and the item parts; the orders' owner is found
 * through those notes. After a read, the table type's buttons are merged in and the row colourings
 * are loaded, since both build on what was just read. Writing starts with a check of the order
 * keys.
 */
#include "tableforms/TfInfo.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "configbase/StoredImageKey.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "platform/ShortCut.h"
#include "tableforms/TableTypeButtons.h"
#include "tables/TblMan.h"

#include <utility>

namespace {

const QString kConds = QStringLiteral("CONDS");
const QString kTotals = QStringLiteral("TOTALS");
const QString kOrders = QStringLiteral("ORDERS");
const QString kRowColors = QStringLiteral("ROW_COLORS");

// The text and on-error mode properties of each event.
constexpr std::pair<int, int> kEventProps[TfEventCount] = {
    {75, 121}, {76, 122},  {77, 123},  {78, 124},  {79, 125},  {80, 126},  {81, 127},
    {82, 128}, {83, 129}, {107, 130}, {108, 131}, {109, 132}, {152, 153}, {172, 173},
};

// Events from..to-1; the last is stored after the other settings.
void ReadEvents(TCfgProps& p, TTfInfo& info, int from, int to)
{
    // Both ends are parameters because the last event is read in a separate call, after the
    // settings that follow the trees.
    for (int i = from; i < to; ++i) {
        p.Str(kEventProps[i].first, info.Events[i].Text);
        p.Long(kEventProps[i].second, info.Events[i].Mode);
    }
}

void WriteEvents(TCfgProps& p, const TTfInfo& info, int from, int to)
{
    for (int i = from; i < to; ++i) {
        p.WStr(kEventProps[i].first, info.Events[i].Text);
        p.WLong(kEventProps[i].second, info.Events[i].Mode);
    }
}

// The match is by exact text, letter case included. The bar keeps ownership, so the pointer is
// good only while the button stays in the bar.
TTfToolItem* FindButtonExactly(const TTfToolBar& bar, const QString& id)
{
    for (const auto& item : bar)
        if (item->ButtonId == id)
            return item.get();
    return nullptr;
}

} // namespace

const QStringList& TfEventNames()
{
    // The position in this list is the event's index in Events and in kEventProps, so a new or
    // moved name needs the same change there and in TfEventCount.
    static const QStringList names = {
        QStringLiteral("показ табличной формы"),
        QStringLiteral("добавление записи"),
        QStringLiteral("перед сохранением новой записи"),
        QStringLiteral("после сохранения новой записи"),
        QStringLiteral("перед сохранением старой записи"),
        QStringLiteral("после сохранения старой записи"),
        QStringLiteral("перед удалением записи"),
        QStringLiteral("после удаления записи"),
        QStringLiteral("перед закрытием формы"),
        QStringLiteral("вызов справочника"),
        QStringLiteral("изменение значения поля"),
        QStringLiteral("проверка введенного значения"),
        QStringLiteral("внешнее событие (сканер шк и т.п.)"),
        QStringLiteral("переход по гиперссылке"),
    };
    return names;
}

// ---------------------------------------------------------------------------
// Copies

void TTfInfo::Assign(const TTfInfo& other)
{
    // Without this check a form assigned to itself would be copied from the very members being
    // overwritten.
    if (&other == this)
        return;
    TTfInfoBase::Assign(other);
    Restrict.Assign(other.Restrict);
    Conds.Assign(other.Conds);
    Totals.Assign(other.Totals);
    Orders.Assign(other.Orders);
    AssignEvents(other);
    SavedFixedColumns = other.SavedFixedColumns;
    AssignCondGroups(other);
}

void TTfInfo::AssignEvents(const TTfInfo& other)
{
    Events = other.Events;
}

void TTfInfo::AssignCondGroups(const TTfInfo& other)
{
    // Each colouring is copied into a group of this form's own, so the two forms share none. An
    // empty source slot empties the target slot too, and an existing target group is reused.
    for (int k = 0; k < TfColorSlots; ++k) {
        const auto& source = other.RowColors[k];
        auto& target = RowColors[k];
        if (!source) {
            target.reset();
            continue;
        }
        if (!target)
            target = std::make_unique<TCondGroup>();
        target->AssignWithName(*source);
    }
}

void TTfInfo::Clear()
{
    Caption.clear();
    TblAlias.clear();
    ScreenForms.clear();
    PrintForms.clear();
    HelpId.clear();
    ReportTemplates.clear();
    ChangedBy.clear();
    ChangedAt.clear();
    ExcelAccessList.clear();
    DbfAccessList.clear();
    CsvAccessList.clear();
    CanLookup = 0;
    FixedColumns = 0;
    TotalsByLoop = false;
    FilterAllColumns = false;
    ExcelAccess = DbfAccess = CsvAccess = 0;
    FilterFlags = 0;
    LoadAllFields = true;
    LookupCompat = true;
    Calendar = TCalendarInfo();
    Columns.Clear();
    Conds.Clear();
    Totals.Clear();
    Orders.Clear();
    ToolBar.Clear();
    CurrentTree = nullptr;
    Trees.Clear();
    Events.fill(TTfEvent());
    // A negative value means no override, so GetFixedColumns falls back to FixedColumns.
    SavedFixedColumns = -1;
}

// ---------------------------------------------------------------------------
// The stored form

std::shared_ptr<TTblItem> TTfInfo::TableItem() const
{
    // Null here makes OrdersOwner return an empty owner and lets ReadParts skip the button merge.
    if (!m_withTableType)
        return nullptr;
    TTblMan& tables = m_tables ? *m_tables : GlobalTblMan();
    return tables.FindItem(TblAlias);
}

QString TTfInfo::OrdersOwner() const
{
    const std::shared_ptr<TTblItem> table = TableItem();
    return table ? TblOwnerName(table->TblInfo->DbAlias) : QString();
}

void TTfInfo::ReadProperties(TCustomConfigBase& base, int part, TCfgProps& props, const TTfReadOptions& options)
{
    // The raw copy is taken from the whole collection before its values are read one by one.
    if (options.KeepRaw)
        RawPart = ReadRawCollection(base, props.Handle());
    // The sequence matches WriteProperties step for step: settings, trees, restriction, all events
    // but the last, later settings, last event. A change to one method needs the same change in
    // the other.
    ReadRecord<TTfInfoBase>(PropsBeforeTrees(), props, *this);
    ReadTrees(base, part, props);
    ReadRecord(TRestrictInfo::Props(), props, Restrict);
    ReadEvents(props, *this, 0, TfEventCount - 1);
    ReadRecord<TTfInfoBase>(PropsAfterTrees(), props, *this);
    // The number of key values is reset before the counts are worked out again from the
    // restriction that was just read.
    Restrict.NumKeyVals = 0;
    Restrict.UpdateCounts();
    ReadEvents(props, *this, TfEventCount - 1, TfEventCount);
}

void TTfInfo::WriteProperties(TCustomConfigBase& base, int part, TCfgProps& props)
{
    WriteRecord<TTfInfoBase>(PropsBeforeTrees(), props, *this);
    WriteTrees(base, part, props);
    WriteRecord(TRestrictInfo::Props(), props, Restrict);
    WriteEvents(props, *this, 0, TfEventCount - 1);
    WriteRecord<TTfInfoBase>(PropsAfterTrees(), props, *this);
    Restrict.UpdateCounts();
    WriteEvents(props, *this, TfEventCount - 1, TfEventCount);
}

void TTfInfo::ReadItemParts(TCustomConfigBase& base, int part, const TTfReadOptions& options)
{
    ReadTfColumns(Columns, base, part, options.KeepRaw, QStringLiteral("COLUMNS"), TStoredImageKey::TLetters::FoldLatin);
    TCondGroup::ReadCondItems(Conds, base, part, kConds, options.KeepRaw);
    Totals.ReadFrom(base, part, options.KeepRaw, kTotals);
    // OrdersOwner looks the table up by TblAlias, so the form's settings must be in place before
    // the orders are read.
    Orders.ReadFrom(base, part, options.KeepRaw, OrdersOwner(), kOrders);
    ReadTfToolBar(ToolBar, base, part, options.KeepRaw, QStringLiteral("TOOLBAR"));
}

void TTfInfo::WriteItemParts(TCustomConfigBase& base, int part)
{
    WriteTfColumns(Columns, base, part, QStringLiteral("COLUMNS"));
    TCondGroup::WriteCondItems(Conds, base, part, kConds);
    Totals.WriteTo(base, part, kTotals);
    Orders.WriteTo(base, part, OrdersOwner(), kOrders);
    WriteTfToolBar(ToolBar, base, part, QStringLiteral("TOOLBAR"));

    // The whole part is dropped and made anew, so a colouring removed from the form does not
    // linger in the store.
    base.DeletePart(part, kRowColors);
    TCfgHandle colors(base, base.OpenPart(part, kRowColors, true), false);
    if (!colors.IsValid())
        throw EConfigBase(QStringLiteral("Не удалось создать '") + kRowColors + QLatin1Char('\''));
    for (int k = 0; k < TfColorSlots; ++k) {
        if (!RowColors[k])
            continue;
        // The number comes from the slot: colourings in slots 0 and 3 are saved as 1 and 4.
        // Reading closes the gap and puts them into slots 0 and 1 with numbers 1 and 2, provided
        // they are listed in that order.
        RowColors[k]->Number = k + 1;
        RowColors[k]->SaveToConfig(base, colors.Get(), 0);
    }
}

bool TTfInfo::ReadParts(TCustomConfigBase& base, int parentPart, bool keepRaw, bool withTableType,
                        bool mergeTypeButtons, const QString& alias, TTblMan* tables)
{
    // Both fields are set before the base class reads, because OrdersOwner needs them while the
    // orders are being loaded.
    m_withTableType = withTableType;
    m_tables = tables;
    TTfReadOptions options;
    options.KeepRaw = keepRaw;
    // On failure the method leaves before the merge and the colourings, so the colourings held
    // until now stay as they were.
    if (!ReadFromBase(base, parentPart, alias, options))
        return false;
    // The merge has to follow the read, as it compares the form's stored buttons with those of the
    // type. A table that is not in the catalogue leaves the tool bar as read.
    if (withTableType && mergeTypeButtons)
        if (const std::shared_ptr<TTblItem> table = TableItem())
            MergeTypeToolBar(*table);
    ReadRowColors(base, parentPart, keepRaw);
    if (keepRaw)
        ReadRawTrees(base, parentPart);
    return true;
}

void TTfInfo::WriteParts(TCustomConfigBase& base, int parentPart, bool withTableType, TTblMan* tables)
{
    // The check throws, so it stands before the first write: a refused form leaves its stored copy
    // untouched.
    CheckStorable();
    m_withTableType = withTableType;
    m_tables = tables;
    WriteToBase(base, parentPart);
}

// The colourings are read under the same parent as the rest: a description
// kept below another part finds them where they were written.
void TTfInfo::ReadRowColors(TCustomConfigBase& base, int parentPart, bool keepRaw)
{
    // Slots are emptied before the store is opened, so a form without stored colourings ends up
    // with none instead of keeping earlier ones.
    for (auto& slot : RowColors)
        slot.reset();
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, false), false);
    if (!part.IsValid())
        return;
    TCfgHandle colors(base, base.OpenPart(part.Get(), kRowColors, false), false);
    if (!colors.IsValid())
        return;
    // One working group, started from the form's conditions, is loaded anew for each stored
    // colouring; what goes into a slot is a separate copy. Conds must therefore be read before
    // this.
    TCondGroup working;
    working.Assign(Conds);
    int next = 0;
    for (const QString& name : ListChildren(base, colors.Get(), false)) {
        // Once all 16 slots are taken, further stored colourings are ignored.
        if (next == TfColorSlots)
            break;
        working.LoadFromConfig(base, colors.Get(), name, false, false);
        // A group whose number is 0 after loading is passed over and uses up no slot.
        if (working.Number == 0)
            continue;
        auto group = std::make_unique<TCondGroup>();
        group->AssignWithName(working);
        group->Number = next + 1;
        if (keepRaw) {
            TCfgHandle stored(base, base.OpenPart(colors.Get(), name, false), false);
            for (const auto& item : *group) {
                // If the colouring's own part cannot be opened, -1 stands in for the collection,
                // the handle is invalid and the item's raw copy stays empty.
                TCfgHandle coll(base, stored.IsValid() ? base.OpenCollection(stored.Get(), item->FieldNames, false) : -1,
                                true);
                if (coll.IsValid())
                    item->RawData = ReadRawCollection(base, coll.Get());
            }
        }
        RowColors[next++] = std::move(group);
    }
}

void TTfInfo::ReadRawTrees(TCustomConfigBase& base, int parentPart)
{
    // Old copies go first, so a form without further trees ends with an empty list.
    RawTrees.clear();
    TCfgHandle part(base, base.OpenPart(parentPart, Alias, false), false);
    if (!part.IsValid())
        return;
    TCfgHandle trees(base, base.OpenPart(part.Get(), QStringLiteral("TREES"), false), false);
    if (!trees.IsValid())
        return;
    for (const QString& name : ListChildren(base, trees.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(trees.Get(), name, false), true);
        if (coll.IsValid())
            RawTrees.push_back(ReadRawCollection(base, coll.Get()));
    }
}

// Origin decides what happens to a button: 0 follows the type, 1 is a changed copy, 2 belongs to
// the form. With type buttons A and B, and a form holding A (0), C (0), D (1) and E (2), A is
// refreshed, B is added, C is deleted, D becomes 2 and E stays.
void TTfInfo::MergeTypeToolBar(const TTblItem& table)
{
    TTfToolBar typeButtons;
    const QString typeName = table.TblInfo->TableType;
    // A table without a type leaves the list empty, so buttons with origin 0 are all removed
    // below.
    if (!typeName.isEmpty())
        TService<ITableTypeButtons>::Get().ReadTypeButtons(typeName, typeButtons);
    for (const auto& typeButton : typeButtons) {
        TTfToolItem* own = FindButtonExactly(ToolBar, typeButton->ButtonId);
        if (!own) {
            own = ToolBar.Add();
            own->Assign(*typeButton);
            // Origin is set after Assign, so whatever the type's button holds there, the next
            // merge still sees an inherited button.
            own->Origin = 0;
        } else if (own->Origin == 0) {
            own->Assign(*typeButton);
            own->Origin = 0;
        }
    }
    // The loop runs backwards because a deletion shifts the buttons after it, which have been
    // visited already.
    for (int i = ToolBar.Count() - 1; i >= 0; --i) {
        TTfToolItem* button = ToolBar.GetItem(i);
        if (button->Origin == 2 || FindButtonExactly(typeButtons, button->ButtonId))
            continue;
        if (button->Origin == 1)
            button->Origin = 2;
        else if (button->Origin == 0)
            ToolBar.Delete(i);
    }
}

void TTfInfo::FreeRawCopies()
{
    RawPart.clear();
    for (const auto& column : Columns)
        column->RawData.clear();
    for (const auto& item : Conds)
        item->RawData.clear();
    for (const auto& total : Totals)
        total->RawData.clear();
    for (const auto& order : Orders)
        order->RawData.clear();
    for (const auto& button : ToolBar)
        button->RawData.clear();
    RawTrees.clear();
    // Slots without a colouring are null and must be skipped.
    for (const auto& color : RowColors)
        if (color)
            for (const auto& item : *color)
                item->RawData.clear();
}

// ---------------------------------------------------------------------------

bool TTfInfo::GetScreenFormAlias(QString& result, bool showMessage) const
{
    // The result reads the other way round from usual: false means an alias was found, true means
    // result holds the message. A form set for this call wins over the description, but only when
    // it is switched on and has an alias.
    if (ScreenFormOptions.On && !IsEmptyValue(ScreenFormOptions.Alias)) {
        result = ScreenFormOptions.Alias;
        return false;
    }
    if (IsEmptyValue(ScreenForms)) {
        result = QStringLiteral("Не задана экранная форма в описании табличной формы ") + Alias;
        if (showMessage) {
            // The wait window is taken down first, so that it does not stay up while the message
            // waits for an answer.
            if (IsWaitWindowShown())
                HideWaitWindow();
            ShowMessageBox(result, QString(), MB_ICONINFORMATION);
        }
        return true;
    }
    result = ScreenForms;
    return false;
}

QString TTfInfo::FindMenuButtonAction(const QString& shortCut, QString* hint) const
{
    // Keys are compared as the text ShortCutToText gives, so the caller must pass the same
    // spelling. Buttons without a hot key or an action are skipped even if they come first, and
    // hint is left untouched when nothing matches.
    for (const auto& button : ToolBar) {
        if (!button->LocalMenu || button->HotKey == 0 || button->Action.isEmpty())
            continue;
        if (ShortCutToText(button->HotKey) != shortCut)
            continue;
        if (hint)
            *hint = button->Hint;
        return button->Action;
    }
    return QString();
}

int TTfInfo::GetFixedColumns() const
{
    // An override of 0 counts too: it means no fixed columns, even when the description sets some.
    return SavedFixedColumns >= 0 ? SavedFixedColumns : FixedColumns;
}

namespace {

// The stored key without the owner the reading put before it, with Latin
// letters as the store compares them.
QString StoreKey(const QString& name)
{
    QString key = StripOwnerPrefix(name);
    // Only characters below 128 are folded: "Ord1" and "ORD1" come out alike, while "Цена" and
    // "цена" stay different.
    for (QChar& ch : key)
        if (ch.unicode() < 128)
            ch = QChar(FoldLatin(static_cast<unsigned char>(ch.unicode())));
    return key;
}

} // namespace

QString TfOrderKeyFault(const TOrders& orders, int* first, int* second)
{
    for (int i = 0; i < orders.Count(); ++i) {
        const TOrder* a = orders.GetItem(i);
        // The temporary and user sorts are not examined as orders of their own, so neither is
        // reported for lacking a key.
        if (a->Name == OrderTempSort || a->Name == OrderUserSort)
            continue;
        if (StripOwnerPrefix(a->Name).trimmed().isEmpty()) {
            if (first)
                *first = i;
            if (second)
                *second = -1;
            return QStringLiteral("Сортировка '%1' не связана с индексом и не имеет своего имени: сохранить её нельзя.")
                .arg(a->Caption);
        }
        // Each order is compared with those before it, so first is the earlier of the two. With
        // keys "A", "B", "a" the fault is found at the third order, giving first 0 and second 2.
        for (int j = 0; j < i; ++j) {
            const TOrder* b = orders.GetItem(j);
            if (StoreKey(b->Name) == StoreKey(a->Name)) {
                if (first)
                    *first = j;
                if (second)
                    *second = i;
                return QStringLiteral("Сортировки '%1' и '%2' хранятся под одним именем '%3': сохранить их нельзя.")
                    .arg(b->Caption, a->Caption, StripOwnerPrefix(a->Name));
            }
        }
    }
    return {};
}

void TTfInfo::CheckStorable() const
{
    const QString fault = TfOrderKeyFault(Orders);
    if (!fault.isEmpty())
        throw EConfigBase(fault);
}
