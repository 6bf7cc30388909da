/*
 * Gathers what the batch window works on, passes the chosen operations to RunBatchOperations,
 * writes index remarks into their table and edits the settings of a run. Prepare fills the lists
 * and picks the first database before anything else can use them. TRestrRegModel works on a copy
 * of the settings: Show takes the copy and builds the lists for the current database, the editing
 * methods change it and Store writes it back. Its entries refer to the pack's lists by position,
 * so the pack must not be prepared anew between Show and Store.
 */
#include "queries/BatchPack.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "database/Transaction.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QSet>

#include <algorithm>

// One bit for each operation: Create 1, Restruct 2, Reindex 4, Load 8, Proc 16. Create with Load
// gives 9, and 0 means that nothing is chosen, which is what CanRun tests.
std::uint8_t TAliasItem::Operations() const
{
    return std::uint8_t(Create | Restruct << 1 | Reindex << 2 | Load << 3 | Proc << 4);
}

// ---------------------------------------------------------------- the window

void TPackModel::Prepare(TTblMan& man, TQueryMan* procs, bool restructEnabled, TCallRestrCond& settings)
{
    Tables.clear();
    Objects.clear();
    ObjectCaptions.clear();
    Aliases.clear();
    Selected = -1;
    TTblCollect& items = man.GetItems();
    // Counts the configuration tables passed over; after two of them the names are no longer
    // compared.
    int configTables = 0;
    for (int i = 0; i < items.Count(); ++i) {
        const TTblItemPtr item = items.GetItem(i);
        const TTblInfo& info = *item->TblInfo;
        const QString upper = info.Alias.toUpper();
        // The configuration parameters are no table of the batch.
        if (configTables < 2 && (upper == QStringLiteral("CFGDB_DSC") || upper == QStringLiteral("CFGDB_VAL"))) {
            ++configTables;
            continue;
        }
        Tables.push_back({info.Alias + QStringLiteral(" - [") + info.Caption + u']', item});
    }
    if (procs) {
        TQueryList list;
        procs->GetQueryList(list);
        for (const TQueryListEntry& entry : list) {
            if (!entry.Info)
                continue;
            Objects.push_back({entry.Text, entry.Info->DbAlias, entry.Info->SQL});
            // Runs parallel to Objects: Show takes the caption by the object's index, so both
            // lists must grow together.
            ObjectCaptions.push_back(entry.Info->Caption);
        }
    }
    QSet<QString> seen;  // lower case, listed or failed
    for (const TBatchTable& table : Tables) {
        const QString alias = table.Item->TblInfo->DbAlias.trimmed();
        if (alias.isEmpty() || seen.contains(alias.toLower()))
            continue;
        // Noted before the kind is asked for, so an unknown alias is reported once and not again
        // for each table that uses it. "Main " and "MAIN" count as one alias.
        seen.insert(alias.toLower());
        QString kind;
        try {
            kind = GetAliasDbmsName(alias, true);
        } catch (const std::exception&) {
            // A failed request is treated like an unknown alias: the message below is shown and
            // the loop goes on with the next table.
            kind.clear();
        }
        // An alias the engine does not know has no kind.
        if (kind.isEmpty()) {
            ShowMessageBox(QStringLiteral("В настройках BDE отсутствует псевдоним ") + alias +
                               QStringLiteral(",\nиспользующийся в описании таблицы ") + table.Item->TblInfo->Alias,
                           QStringLiteral("Менеджер таблиц"), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // The BDE gives this kind to its local file tables. Such a database gets no row, though
        // its tables stay in Tables.
        if (kind == QStringLiteral("STANDARD"))
            continue;
        Aliases.push_back({alias + QStringLiteral(" (") + kind + u')', TAliasItem(alias)});
    }
    if (!Aliases.empty())
        Selected = 0;
    RestructEnabled = restructEnabled;
    settings.SelectedTables.clear();
}

// The pointer leads into Aliases, so it holds only until the next Prepare. It is null when no
// database is selected.
TAliasItem* TPackModel::Current()
{
    return Selected >= 0 && Selected < int(Aliases.size()) ? &Aliases[size_t(Selected)].Item : nullptr;
}

QString TPackModel::CurrentAlias() const
{
    return Selected >= 0 && Selected < int(Aliases.size()) ? Aliases[size_t(Selected)].Item.Alias : QString();
}

bool TPackModel::CanRun()
{
    const TAliasItem* item = Current();
    return item && item->Operations() != 0;
}

QString TPackModel::RegimText(const TCallRestrCond& settings)
{
    static const char* const words[] = {"ручной,", "автомат.,", "полуавтомат.,"};
    // The mode is used as an index, so it must be 0, 1 or 2. Mode 2 with Result set gives
    // "полуавтомат., с итогами,".
    return QString::fromUtf8(words[settings.GetCallMode()]) +
           (settings.Result ? QStringLiteral(" с итогами,") : QStringLiteral(" без итогов,"));
}

QString TPackModel::MsgText(const TCallRestrCond& settings)
{
    return (settings.Message ? QStringLiteral("с подтверждением") : QStringLiteral("без подтверждения")) +
           (settings.All ? QStringLiteral(", все") : QString());
}

int TPackModel::Run(TXTable& table, TCallRestrCond& settings, const QString& versionText, TTblMan* man)
{
    const TAliasItem* item = Current();
    if (!item)
        return 0;
    TBatchRequest request;
    request.Table = &table;
    request.Operations = item->Operations();
    request.Alias = item->Alias;
    // Tables and objects of all databases are handed over; the chosen alias and the selection in
    // the settings go along with them.
    request.Tables = Tables;
    request.Objects = Objects;
    request.Options = &settings;
    request.Catalogue = man;
    request.VersionText = versionText;
    return RunBatchOperations(request);
}

// ---------------------------------------------------------------- TBLINDEX

bool WriteIndexRemarks(TTblMan& man, const std::vector<TIndexRemark>& rows)
{
    TTblInfo info;
    man.LoadTblInfo(QStringLiteral("TBLINDEX"), info, 0);
    std::unique_ptr<TServerStoredObject> server = CreateStoredObject(&info, false);
    if (!server)
        throw Exception(QStringLiteral("Таблица TBLINDEX должна храниться на сервере баз данных"));
    server->SetInitModes(0x422);
    // What the engine refuses is told with the step and the table.
    const auto refused = [&info](const QString& step, const EDatabaseError& e) {
        return EServerError(EngineFailureText(step + info.TableName, e), QString(), -1, &e);
    };
    if (server->TableExists()) {
        // Only a table with rows needs the user's consent; an empty one is dropped without a
        // question. A refusal leaves the old table as it is.
        const int count = server->GetRecordCount();
        if (count != 0 &&
            ShowMessageBox(QStringLiteral("Таблица ") + info.TableName + QStringLiteral(" содержит записей: ") +
                               QString::number(count) + QStringLiteral(".\nУдалить ее и создать заново?"),
                           QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        try {
            server->DropTable(false);
        } catch (const EDatabaseError& e) {
            throw refused(QStringLiteral("Ошибка при удалении таблицы "), e);
        }
    }
    try {
        // The table is made anew from the description just loaded, not merely emptied. The
        // transaction further down covers the inserts only, not this step or the drop.
        server->CreateTable(true, true, true, 1);
    } catch (const EDatabaseError& e) {
        throw refused(QStringLiteral("Ошибка при создании таблицы "), e);
    }
    // The order must match the values bound for each row below, because columns and parameters are
    // paired by position alone.
    static const char* const columns[] = {"NOM",      "DESCRIPTION", "INDEXNAME", "INDEXKEY",
                                          "ISPRIMARY", "ISUNIQUE",    "ISCASEINS", "UNIQVIOLMSG"};
    QStringList names;
    QStringList params;
    for (const char* c : columns) {
        const TTblField* field = info.Fields.FindByName(QString::fromUtf8(c));
        // The description may give the column another physical name; a column it does not have
        // keeps the name from the list.
        names << server->QuoteIdentifier(field ? field->FieldName : QString::fromUtf8(c));
        // The size is taken before the new item is added, so the names run from ":P0" to ":P7",
        // the ones looked up after Prepare.
        params << QStringLiteral(":P") + QString::number(params.size());
    }
    TQuery insert;
    insert.DatabaseName = info.DbAlias.trimmed();
    insert.SetSQL(QStringLiteral("INSERT INTO ") + server->QuoteIdentifier(info.TableName) + QStringLiteral(" (") +
                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                  params.join(QStringLiteral(", ")) + u')');
    try {
        // Prepared once, with the parameters looked up once; each row then only sets eight values
        // and executes.
        insert.Prepare();
        TParam* bound[8];
        for (int i = 0; i < 8; ++i)
            bound[i] = insert.ParamByName(QStringLiteral("P") + QString::number(i));
        // One transaction for all rows: a commit per row costs a write of the
        // engine's pages each (and a wait for the disk with forced writes),
        // and a refused row leaves no part of the rows behind.
        TLocXTransaction transaction(insert.Database());
        for (const TIndexRemark& row : rows) {
            const QVariant values[] = {row.Nom,      row.Description, row.IndexName, row.IndexKey,
                                       row.IsPrimary, row.IsUnique,   row.IsCaseIns, row.UniqViolMsg};
            for (int i = 0; i < 8; ++i)
                bound[i]->SetValue(values[i]);
            insert.ExecSQL();
        }
        transaction.Commit();
    } catch (const EDatabaseError& e) {
        throw refused(QStringLiteral("Ошибка при заполнении таблицы "), e);
    }
    // True means that the table was remade, even when there were no remarks to write. False comes
    // only from the user's refusal, and failures leave as exceptions.
    return true;
}

// ---------------------------------------------------------------- the settings dialog

void TRestrRegModel::Show(TCallRestrCond& settings, const TPackModel& pack)
{
    Edit = settings;
    Regim = Edit.GetCallMode();
    const QString alias = pack.CurrentAlias();
    // The switches and marks belong to the database they were chosen for. With another one current
    // both switches go off, and so every entry below starts unmarked.
    if (settings.SelAlias != alias)
        Edit.Select = Edit.SelectProc = false;
    settings.SelAlias = alias;
    Edit.SelAlias = alias;
    Tables.clear();
    Procs.clear();
    // Names are matched here with their exact case, whereas the database aliases below are
    // compared without regard to it.
    const QSet<QString> tables(settings.SelectedTables.begin(), settings.SelectedTables.end());
    const QSet<QString> procs(settings.SelectedObjects.begin(), settings.SelectedObjects.end());
    for (size_t i = 0; i < pack.Tables.size(); ++i) {
        const TTblInfo& info = *pack.Tables[i].Item->TblInfo;
        if (info.DbAlias.trimmed().compare(alias, Qt::CaseInsensitive) != 0 || !info.AutoCreate)
            continue;
        // Keeps the table's index in the pack, not its place in this list. If only tables 1 and 3
        // of the pack belong to the database, the entries carry 1 and 3, and still do after
        // sorting.
        Tables.push_back({info.Alias, info.Caption, TChekedItem(int(i), Edit.Select && tables.contains(info.Alias))});
    }
    for (size_t i = 0; i < pack.Objects.size(); ++i) {
        const TBatchObject& object = pack.Objects[i];
        if (object.DbAlias.trimmed().compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        Procs.push_back({object.Name, i < pack.ObjectCaptions.size() ? pack.ObjectCaptions[i] : QString(),
                         TChekedItem(int(i), Edit.SelectProc && procs.contains(object.Name))});
    }
    // The value matches no column, so SortBy(0) does not take the new lists for sorted and return
    // at once.
    SortColumn = -1;
    SortBy(0);
}

void TRestrRegModel::RegimClicked(int regim)
{
    Regim = regim;
    // Mode 2 leaves the six flags as they are; mode 0 sets them all and mode 1 clears them all.
    if (regim == 2)
        return;
    const bool on = regim == 0;
    Edit.TypeFld = Edit.LenFld = Edit.DecFld = Edit.NoFld = Edit.DelFld = Edit.NotNull = on;
}

void TRestrRegModel::SetChecked(bool procs, int index, bool checked)
{
    std::vector<TEntry>& list = procs ? Procs : Tables;
    if (index < 0 || index >= int(list.size()))
        return;
    list[size_t(index)].Item.Checked = checked;
    // The switch is worked out from the whole list, not from this one mark: clearing one of two
    // marks leaves it on, clearing the last turns it off.
    const bool any = std::any_of(list.begin(), list.end(), [](const TEntry& e) { return e.Item.Checked; });
    (procs ? Edit.SelectProc : Edit.Select) = any;
}

void TRestrRegModel::SetAll(bool procs, bool checked)
{
    for (TEntry& e : procs ? Procs : Tables)
        e.Item.Checked = checked;
    (procs ? Edit.SelectProc : Edit.Select) = checked;
}

void TRestrRegModel::SetSelect(bool procs, bool on)
{
    (procs ? Edit.SelectProc : Edit.Select) = on;
    // Turning the switch on marks nothing. Turning it off must clear the marks, or the next
    // SetChecked would find the old ones and turn it on again.
    if (!on)
        for (TEntry& e : procs ? Procs : Tables)
            e.Item.Checked = false;
}

// With two of five entries marked the text is "Выбрано 2 из 5".
QString TRestrRegModel::Counter(bool procs) const
{
    const std::vector<TEntry>& list = procs ? Procs : Tables;
    const auto checked = std::count_if(list.begin(), list.end(), [](const TEntry& e) { return e.Item.Checked; });
    return QStringLiteral("Выбрано ") + QString::number(checked) + QStringLiteral(" из ") +
           QString::number(list.size());
}

void TRestrRegModel::SortBy(int column)
{
    // Choosing the same column again changes nothing; the order is never reversed.
    if (column == SortColumn)
        return;
    // The marks travel with their entries.
    auto order = [column](const TEntry& a, const TEntry& b) {
        const QString& x = column == 0 ? a.Name : a.Caption;
        const QString& y = column == 0 ? b.Name : b.Caption;
        return CompareTextCase(x, y) < 0;
    };
    // Both lists are sorted, whichever is on view, since they share SortColumn. The stable sort
    // keeps the former order among equals: after name and then caption, entries with the same
    // caption stay in order of name.
    std::stable_sort(Tables.begin(), Tables.end(), order);
    std::stable_sort(Procs.begin(), Procs.end(), order);
    SortColumn = column;
}

void TRestrRegModel::Store(TCallRestrCond& settings, const TPackModel& pack) const
{
    settings = Edit;
    // The copy still holds the names selected when Show took it, so they are dropped and collected
    // again from the marks. A list whose switch is off stays empty.
    settings.SelectedTables.clear();
    settings.SelectedObjects.clear();
    settings.TmpTblExist = Edit.TmpTblExist;
    if (settings.Select)
        for (const TEntry& e : Tables)
            if (e.Item.Checked)
                settings.SelectedTables << pack.Tables[size_t(e.Item.Data)].Item->TblInfo->Alias;
    if (settings.SelectProc)
        for (const TEntry& e : Procs)
            if (e.Item.Checked)
                settings.SelectedObjects << pack.Objects[size_t(e.Item.Data)].Name;
}
