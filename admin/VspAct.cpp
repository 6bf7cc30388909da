/*
 * Keeps ordered lists of actions and moves them between memory and the DAT files. A single record
 * table drives the reading, writing and copying of an action's stored fields. LoadVspActions
 * merges the files by action code and priority and stamps each action with its source file and
 * priority; SaveVspActions uses that priority to send the action back to matching files. A list
 * must therefore be loaded, or copied from a loaded one, before it is saved.
 */
#include "admin/VspAct.h"

#include "common/ProtocolView.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"

namespace {

const QString kVspActTypeCode = QStringLiteral("ME");

QString PartName(const TVspActItems& list)
{
    return list.Preparatory ? QStringLiteral("BEG_ACT") : QStringLiteral("END_ACT");
}

TMenuAdmin& ConfigurationMenu(const TVspActItems& list)
{
    return list.Menu ? *list.Menu : GlobalMenuAdmin();
}

// Index 1 holds the preparatory list and 0 the final one. The slot itself is returned by reference
// so that GlobalVspActions can fill it and FreeGlobalVspActions can empty it.
std::unique_ptr<TVspActItems>& VspActSlot(bool preparatory)
{
    static std::unique_ptr<TVspActItems> lists[2];
    return lists[preparatory ? 1 : 0];
}

} // namespace

// ---------------------------------------------------------------------------
// An action

// The stored action in the order it is written.
const TCfgRecordTable<TVspActItem>& TVspActItem::Props()
{
    using S = TCfgStore;
    using T = TVspActItem;
    using B = TCustMenuItem;
    using Text = QString T::*;
    // The number is the key under which a value is stored, so changing one cuts off the values in
    // existing files. Key 105 is also read directly by LoadVspActions and must stay the same in
    // both places. The casts turn pointers to inherited members into pointers to members of
    // TVspActItem, which the table's type requires.
    static const TCfgRecordTable<T> table{
        {1, S::Str, Text(&B::Caption)},
        {2, S::Short, static_cast<int32_t T::*>(&B::ActionKind)},
        {3, S::Str, Text(&B::TableFormAlias)},
        {4, S::Str, Text(&B::ReportAlias)},
        {5, S::Str, Text(&B::QueryText)},
        {6, S::Str, Text(&B::ProcedureText)},
        {7, S::Str, Text(&B::ActivatorName)},
        {8, S::Str, Text(&B::ActivatorParam)},
        {9, S::Str, Text(&B::AddInModule)},
        {10, S::Str, Text(&B::AddInFunction)},
        {11, S::Long, static_cast<int32_t T::*>(&B::SystemProcedure),
         [](TCfgProps& p, T& t) {
             // A stored number below 0 or above MaxSystemProcedure is replaced by 0 on reading, so
             // later code does not meet a procedure number outside the range.
             if (p.Long(11, t.SystemProcedure) && (t.SystemProcedure < 0 || t.SystemProcedure > MaxSystemProcedure))
                 t.SystemProcedure = 0;
         }},
        {12, S::Bool, &T::RunOnce},
        {13, S::Short, &T::ChangeUserMode},
        {103, S::Str, &T::EditedBy},
        {104, S::Str, &T::EditedAt},
        {105, S::Str, Text(&B::Code),
         [](TCfgProps& p, T& t) {
             // The new code is made after LoadVspActions has looked for duplicates, so an action
             // stored without a code never replaces another one and is never reported as a
             // conflict.
             if (!p.Str(105, t.Code))
                 t.Code = TMenuAdmin::NewItemCode();
         }},
    };
    return table;
}

void TVspActItem::Assign(const TCustMenuItem& other)
{
    if (&other == this)
        return;
    // A plain menu item has no settings of its own for RunOnce or ChangeUserMode, so only the
    // inherited part is copied and this action keeps its own values.
    const auto* action = dynamic_cast<const TVspActItem*>(&other);
    if (!action) {
        TCustMenuItem::Assign(other);
        return;
    }
    AssignRecord(Props(), *this, *action);
    // These fields are outside the record table, so AssignRecord does not carry them. Without
    // Priority, a copied list would not know which files its actions belong to when it is saved.
    HasRun = action->HasRun;
    FileName = action->FileName;
    Priority = action->Priority;
    ReadOnly = action->ReadOnly;
}

void TVspActItem::ReadProperties(TCustomConfigBase& base, int collection)
{
    TCfgProps p(base, collection);
    ReadRecord(Props(), p, *this);
}

void TVspActItem::WriteProperties(TCustomConfigBase& base, int collection) const
{
    TCfgProps p(base, collection);
    WriteRecord(Props(), p, *this);
}

// ---------------------------------------------------------------------------
// A list

TVspActItems::TVspActItems(bool preparatory, const QString& fileName)
    : Preparatory(preparatory), FileName(fileName)
{
    ShowProtocol = [](const QStringList& lines, const QString& caption) {
        TProtocolView view(&lines, caption);
        view.Execute(0);
    };
}

TVspActItem* TVspActItems::GetItem(int index) const
{
    // An index out of range gives null instead of an error; SetItem relies on this to ignore such
    // an index.
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void TVspActItems::SetItem(int index, const TVspActItem& source)
{
    if (TVspActItem* item = GetItem(index))
        item->Assign(source);
}

TVspActItem* TVspActItems::FindByCode(const QString& code) const
{
    for (const TVspActItemPtr& item : m_items)
        if (item->Code == code)
            return item.get();
    return nullptr;
}

TVspActItem* TVspActItems::Add()
{
    // Each action is allocated separately, so the returned pointer stays valid when the vector
    // grows or the order changes, as long as the list still holds the action.
    m_items.push_back(std::make_shared<TVspActItem>());
    return m_items.back().get();
}

void TVspActItems::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

int TVspActItems::IndexOf(const TVspActItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

void TVspActItems::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    TVspActItemPtr item = m_items[static_cast<size_t>(from)];
    m_items.erase(m_items.begin() + from);
    // The target index counts in the list after the removal, so the action ends exactly at "to".
    // With A, B, C, D, moving 0 to 2 leaves B, C, D and then gives B, C, A, D.
    m_items.insert(m_items.begin() + to, std::move(item));
}

TVspActItemPtr TVspActItems::Take(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // This second reference keeps the action alive when the list's own reference is erased.
    TVspActItemPtr item = m_items[static_cast<size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

void TVspActItems::Assign(const TVspActItems& other)
{
    if (&other == this)
        return;
    // The old actions are released and new copies made, so the two lists share no action.
    // Preparatory, FileName, Menu and ShowProtocol stay those of this list.
    Clear();
    for (const TVspActItemPtr& item : other.m_items)
        Add()->Assign(*item);
    Loaded = other.Loaded;
}

void LoadVspActions(TVspActItems& list)
{
    if (list.Loaded)
        return;
    const QStringList lines =
        list.FileName.isEmpty() ? ConfigurationMenu(list).Files : QStringList{DatFileLine(list.FileName, 0)};
    const QString partName = PartName(list);

    // Read aside: the list changes only when every file was read.
    std::vector<TVspActItemPtr> actions;
    // Pairs the file whose action was passed over with the action that was kept. Holding the kept
    // action by shared pointer lets it be looked up by address at the end, even if it was erased
    // from the list meanwhile.
    std::vector<std::pair<QString, TVspActItemPtr>> conflicts;
    for (const QString& line : lines) {
        const QString file = DatLineFile(line);
        const int priority = DatLinePriority(line);
        TConfigBase base;
        OpenDatFile(base, file, {.Kind = kVspActTypeCode});
        TCfgHandle part(base, base.OpenPart(-1, partName, false), false);
        if (!part.IsValid())
            continue;
        const bool readOnly = base.IsReadOnly();
        for (const QString& name : ListChildren(base, part.Get(), true)) {
            TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
            if (!coll.IsValid())
                continue;
            TCfgProps p(base, coll.Get());
            QString code;
            if (p.Str(105, code)) {
                // Equal codes are settled by priority. If the list holds priority 10, a second 10
                // is skipped and noted as a conflict, a 5 is skipped silently, and a 20 removes
                // the held action and is appended at the end, so the replacement also takes a new
                // place in the run order.
                const auto found = std::find_if(actions.begin(), actions.end(),
                                                [&code](const TVspActItemPtr& a) { return a->Code == code; });
                if (found != actions.end()) {
                    if ((*found)->Priority == priority) {
                        conflicts.emplace_back(file, *found);
                        continue;
                    }
                    if ((*found)->Priority > priority)
                        continue;
                    actions.erase(found);
                }
            }
            auto action = std::make_shared<TVspActItem>();
            action->ReadProperties(base, coll.Get());
            action->ReadOnly = readOnly;
            action->FileName = file;
            action->Priority = priority;
            actions.push_back(std::move(action));
        }
    }
    list.m_items = std::move(actions);
    list.Loaded = true;

    QStringList protocol;
    for (const auto& [file, found] : conflicts) {
        if (std::find(list.m_items.begin(), list.m_items.end(), found) == list.m_items.end())
            continue;  // replaced later by a file of higher priority
        protocol << DuplicateDescriptionLine(found->Caption, file, found->FileName);
    }
    // The list is already in place here, so a caller that clears ShowProtocol loses only the
    // report, not the result.
    if (!protocol.isEmpty() && list.ShowProtocol)
        list.ShowProtocol(protocol, QStringLiteral("Протокол загрузки мастера подготовительных/заключительных действий"));
}

void SaveVspActions(TVspActItems& list)
{
    // The actions of a file that was not read would be erased from it.
    if (!list.Loaded)
        throw Exception((list.Preparatory ? QStringLiteral("Подготовительные") : QStringLiteral("Заключительные")) +
                        QStringLiteral(" операции загружены не полностью. Сохранение невозможно."));
    // A list with its own file keeps 0 here. Its line is added to the empty ownLines with priority
    // 0 and so passes the test against the working priority below.
    int working = 0;
    QString target = list.FileName;
    QStringList ownLines;
    QStringList* lines = &ownLines;
    if (list.FileName.isEmpty()) {
        TDatFilePath* paths = GetDatFilePaths();
        working = paths->GetUserPriority();
        target = paths->GetDatFile(QStringLiteral("ADMIN.DAT"), working);
        // This points at the menu's live file list, not a copy, so a line added below stays in the
        // configuration after the save.
        lines = &ConfigurationMenu(list).Files;
    }
    // Case is ignored so that "Admin.dat" and "ADMIN.DAT" count as one file and no second line is
    // added for it.
    const bool listed = std::any_of(lines->begin(), lines->end(), [&target](const QString& line) {
        return DatLineFile(line).compare(target, Qt::CaseInsensitive) == 0;
    });
    if (!listed)
        *lines << DatFileLine(target, working);

    struct TTarget {
        QString File;
        int Priority;
    };
    std::vector<TTarget> targets;
    for (const QString& line : *lines) {
        // With a working priority of 10 and files of priority 5, 10 and 20, the last two become
        // targets and the first is left alone.
        const int priority = DatLinePriority(line);
        if (priority >= working)
            targets.push_back({DatLineFile(line), priority});
    }
    // Every file must open before any is written; one opened read-only is
    // not written.
    const TDatOpenMode mode{.Kind = kVspActTypeCode};
    std::vector<TTarget> writable;
    for (const TTarget& t : targets) {
        TConfigBase base;
        OpenDatFile(base, t.File, mode);
        if (!base.IsReadOnly())
            writable.push_back(t);
        base.Close();
    }
    const QString partName = PartName(list);
    for (const TTarget& t : writable) {
        TConfigBase base;
        OpenDatFile(base, t.File, mode);
        // The part is rebuilt from nothing. If five actions were stored and three remain,
        // overwriting alone would leave collections "4" and "5" behind, and the next load would
        // bring them back.
        base.DeletePart(-1, partName);
        TCfgHandle part(base, base.OpenPart(-1, partName, true), false);
        RequireHandle(part.Get(), QStringLiteral("оглавление"), partName);
        int counter = 0;
        for (int i = 0; i < list.Count(); ++i) {
            TVspActItem* action = list.GetItem(i);
            // An action goes to each writable file of its priority. When two files share a
            // priority both receive it, and its FileName ends as the last one written.
            if (action->Priority != t.Priority)
                continue;
            if (action->Code.isEmpty())
                action->Code = TMenuAdmin::NewItemCode();
            // The names count the actions written to this file, not positions in the list: with
            // priorities 10, 20, 10, the file of priority 10 gets "1" and "2" for the first and
            // third action.
            const QString name = QString::number(++counter);
            TCfgHandle coll(base, base.OpenCollection(part.Get(), name, true), true);
            RequireHandle(coll.Get(), QStringLiteral("коллекцию"), name);
            action->WriteProperties(base, coll.Get());
            action->FileName = t.File;
            action->ReadOnly = false;
        }
        // The part was opened through the base, so it is closed first, not left to the end of the
        // scope.
        part.Close();
        base.Close();
    }
}

// ---------------------------------------------------------------------------

TVspActItems& GlobalVspActions(bool preparatory)
{
    std::unique_ptr<TVspActItems>& slot = VspActSlot(preparatory);
    if (!slot)
        slot = std::make_unique<TVspActItems>(preparatory);
    return *slot;
}

void FreeGlobalVspActions()
{
    // References obtained from GlobalVspActions are invalid after this. A later call there makes a
    // new, empty list that has not been loaded.
    VspActSlot(true).reset();
    VspActSlot(false).reset();
}
