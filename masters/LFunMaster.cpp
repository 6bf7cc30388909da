/*
 * Carries function rows from the new version's table into the installed one. PrepareLFun has
 * PrepareTableList read both sides through LoadFunctionList, and LoadTree then turns each list
 * into row nodes with property nodes beneath. Lists and nodes hold bare pointers to rows owned by
 * m_funs, so those rows must outlive both. Adding, replacing and deleting go to the database first
 * through SaveFunctionRow or DeleteFunctionRow, and memory changes only when that succeeds. A row
 * is found by its place (table alias, field and number), while its key must not already belong to
 * another row.
 */
#include "masters/LFunMaster.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "commonwin/Progress.h"
#include "commonwin/WaitBox.h"
#include "masters/MasterRegistration.h"
#include "platform/Exception.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/MasterRun.h"

#include <QApplication>

namespace {

// The order is a contract: a property node's index is the position given to PropertyValue and
// CopyProperty. Moving a caption means moving the matching case in both switches.
const char* const PropertyCaptions[] = {"Псевдоним таблицы", "Имя поля", "Порядковый номер",
                                        "Ключ",              "Функция",  "Комментарий"};

QString PropertyValue(const TLFun& f, int position)
{
    switch (position) {
    case 0: return f.TableAlias;
    case 1: return f.Field;
    case 2: return QString::number(f.Number);
    case 3: return f.Key;
    case 4: return f.Function;
    case 5: return f.Comment;
    default: return QString();
    }
}

// Changes one field and leaves the rest; a position outside 0 to 5 leaves the row as it was.
void CopyProperty(TLFun& to, const TLFun& from, int position)
{
    switch (position) {
    case 0: to.TableAlias = from.TableAlias; break;
    case 1: to.Field = from.Field; break;
    case 2: to.Number = from.Number; break;
    case 3: to.Key = from.Key; break;
    case 4: to.Function = from.Function; break;
    case 5: to.Comment = from.Comment; break;
    default: break;
    }
}

// LoadFunctionList reads these columns by number, and SaveFunctionRow passes 0 as the key column,
// so the order here must match both.
const QString FunColumns = QStringLiteral("SELECT FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS FROM ");

// Select and delete share this condition, so the row that was checked is the row that goes. For
// field NAME, number 2 and alias MOVIES it selects on FIELD_N = 'NAME', NPP = 2 and
// TBLALIAS='MOVIES'.
QString FunPlaceCondition(const TLFun& f)
{
    return QStringLiteral(" WHERE FIELD_N = ") + SqlText(f.Field) + QStringLiteral(" AND NPP = ") +
           QString::number(f.Number) + QStringLiteral(" AND TBLALIAS=") + SqlText(f.TableAlias);
}

}  // namespace

QString TLFun::EntryText() const
{
    return TableAlias + QStringLiteral(". Поле ") + Field + QStringLiteral(". Номер ") + QString::number(Number);
}

// The result is false in every case, so a check can show its message and fail in one return
// statement.
bool DataConflict(const QString& text)
{
    ShowMessageBox(text, QString(), MB_OK);
    return false;
}

// An insert needs an empty place, a replacement exactly one row there. The rows are counted to the
// end because none, one and several lead to different outcomes.
bool CheckRowPlace(TInstalledWork& w, const QString& placeSql, int keyColumn, const QString& key,
                   const QString& keySql, bool insert, const QString& placeTaken)
{
    TKQuery& q = w.Open(placeSql);
    int rows = 0;
    bool sameKey = false;
    for (; !q.Eof(); q.Next()) {
        // Only the first row's key is compared; with more rows a replacement is refused below
        // anyway.
        if (rows++ == 0)
            sameKey = q.Fields(keyColumn)->AsString() == key;
    }
    if (insert && rows > 0)
        return DataConflict(placeTaken);
    if (!insert && rows == 0)
        return DataConflict(QStringLiteral("Ошибка в данных. Строка для замены отсутствует."));
    if (!insert && rows > 1)
        return DataConflict(QStringLiteral("Ошибка в данных. Строк для замены больше одной."));
    // A replacement that keeps its key skips this lookup, since it would find the very row being
    // replaced. If the key goes from 7 to 9, a row already holding 9 stops the write.
    if ((insert || !sameKey) && !w.Open(keySql).Eof())
        return DataConflict(QStringLiteral("Ошибка в данных. Строка с таким ключом уже имеется."));
    return true;
}

// The row count only chooses a message: the result is true even when nothing was deleted, and
// failure can come only as an exception from the calls.
bool DeleteRows(TInstalledWork& w, const QString& sql, bool several)
{
    const int rows = w.Exec(sql);
    // The commit comes before the messages, so they report a deletion that already stands.
    w.Commit();
    if (rows == 0)
        ShowMessageBox(QStringLiteral("Ошибка в данных. Отсутствует удаляемая строка."), QString(), MB_OK);
    else if (rows > 1 && !several)
        ShowMessageBox(QStringLiteral("Ошибка в данных. Удалено больше одной строки."), QString(), MB_OK);
    return true;
}

// Returns false when the version choice is refused or either load fails or is stopped; the
// comparison is then not started.
bool PrepareTableList(IMasterRun& wb, const QString& title, const std::function<bool(bool isNew)>& load)
{
    // A stop left over from an earlier run would end the first load at its first row.
    WaitClick().Stopped = false;
    QString newText, curText;
    if (!wb.SelectVersions(title, QStringLiteral("TblMan.dat"), newText, curText))
        return false;
    {
        // The inner block ends the wait box's life before the comparison is prepared.
        TWaitBox wait(QStringLiteral("Подготовка к обновлению..."), QStringLiteral("Инициализация"), {},
                      QApplication::activeWindow());
        if (!load(true))
            return false;
        wb.ObjectsOf(false)->SetSorted(true);
        if (!load(false))
            return false;
        wb.ObjectsOf(true)->SetSorted(true);
    }
    return wb.PrepareComparison();
}

// ---- statements ---------------------------------------------------------------

QString TLFunMaster::NullAliasSql(const QString& table)
{
    // In SQL a NULL alias never equals 'MOVIES', so without this update a row listed under MOVIES
    // could not be found by its place for replacing or deleting.
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TBLALIAS='MOVIES' WHERE TBLALIAS IS NULL");
}

QString TLFunMaster::LoadSql(const QString& table)
{
    return FunColumns + table + QStringLiteral(" ORDER BY TBLALIAS, FIELD_N, NPP");
}

QString TLFunMaster::SelectPlaceSql(const QString& table, const TLFun& fun)
{
    return FunColumns + table + FunPlaceCondition(fun);
}

QString TLFunMaster::SelectKeySql(const QString& table, const QString& key)
{
    return FunColumns + table + QStringLiteral(" WHERE FUNC_NO = ") + SqlText(key);
}

QString TLFunMaster::DeletePlaceSql(const QString& table, const TLFun& fun)
{
    return QStringLiteral("DELETE FROM ") + table + FunPlaceCondition(fun);
}

QString TLFunMaster::InsertSql(const QString& table, const TLFun& f)
{
    return QStringLiteral("INSERT INTO ") + table +
           QStringLiteral(" (FUNC_NO, FIELD_N, NPP, FUNC, COMMNT, TBLALIAS) VALUES (") + SqlText(f.Key) +
           QStringLiteral(", ") + SqlText(f.Field) + QStringLiteral(", ") + QString::number(f.Number) +
           QStringLiteral(", ") + SqlText(f.Function) + QStringLiteral(", ") + SqlText(f.Comment) +
           QStringLiteral(", ") + SqlText(f.TableAlias) + QLatin1Char(')');
}

// ---- the run ------------------------------------------------------------------

bool TLFunMaster::PrepareLFun(IMasterRun& wb)
{
    return PrepareTableList(wb, Title(), [&](bool isNew) { return LoadFunctionList(wb, isNew); });
}

// ObjectsOf takes the installed flag, the reverse of isNew. The list is cleared only after the
// query has opened, so a failure before that leaves the old entries in place.
bool TLFunMaster::LoadFunctionList(IMasterContext& wb, bool isNew)
{
    TObjectList& list = isNew ? *wb.ObjectsOf(false) : *wb.ObjectsOf(true);
    std::unique_ptr<TKQuery> q;
    try {
        const TVersionTables t = VersionTables(LFun, !isNew);
        // Rows without a table alias belong to MOVIES; only the installed
        // database is written, the new version's is read as it is.
        if (!isNew) {
            TInstalledWork w(t.Alias);
            w.Exec(NullAliasSql(t.Chosen));
            // Committed before the query below opens, so that it reads the filled aliases.
            w.Commit();
        }
        q = AliasQuery(t.Alias);
        q->SetSQL(LoadSql(t.Chosen));
        q->Open();
        QCoreApplication::processEvents();
        list.Clear();
        while (!q->Eof()) {
            if (WaitClick().Stopped)
                return false;
            // Gives the new version's NULL aliases in memory the value that the installed table
            // gets by update, so equal rows get equal captions on both sides.
            const QString alias = q->Fields(5)->IsNull() ? QStringLiteral("MOVIES") : q->Fields(5)->AsString();
            TLFun* fun = Keep(TLFun(q->Fields(0)->AsString(), q->Fields(1)->AsString(), q->Fields(2)->AsInteger(),
                                    q->Fields(3)->AsString(), q->Fields(4)->AsString(), alias));
            list.Add(fun->EntryText(), fun);
            q->Next();
        }
        q.reset();
        QCoreApplication::processEvents();
        return !WaitClick().Stopped;
    } catch (const std::exception& e) {
        // The query is released before the message box, so it does not stay open while the user
        // reads.
        q.reset();
        ShowErrorBox(ErrorText(e), Title(), true);
        return false;
    }
}

// Each row has its own allocation, so the returned pointer stays valid as the deque grows. It
// holds until DeleteObj clears m_funs.
TLFun* TLFunMaster::Keep(const TLFun& fun)
{
    m_funs.push_back(std::make_unique<TLFun>(fun));
    return m_funs.back().get();
}

// ---- tree and texts -----------------------------------------------------------

void TLFunMaster::AddPropertyNodes(TUpgradeTree& tree, TUpgradeNode* node)
{
    for (const char* caption : PropertyCaptions)
        tree.AddChild(node, QString::fromUtf8(caption));
}

// Row nodes carry the list's object as data. Property nodes carry none and take their values from
// the parent's row.
std::optional<bool> TLFunMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    tree.BeginUpdate();
    for (int i = 0; i < objects.Count(); ++i) {
        TUpgradeNode* node = tree.AddChild(nullptr, objects.Text(i), objects.Object(i));
        if (installed)
            node->SetState(nsNew);
        AddPropertyNodes(tree, node);
    }
    tree.EndUpdate();
    return true;
}

// A property node shows its row's text, so both levels of MOVIES, NAME, 2 give "Таблица - MOVIES.
// Поле NAME. Номер 2.".
std::optional<QString> TLFunMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node || node->Level() > 1)
        return QString();
    const TUpgradeNode* top = node->Level() == 0 ? node : node->Parent();
    return QStringLiteral("Таблица - ") + top->Text() + QLatin1Char('.');
}

std::optional<QString> TLFunMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    if (node->Level() == 0)
        return QStringLiteral("Функция - ") + node->DataAs<TLFun>()->Function + QLatin1Char('\n');
    // The index picks the property: the third child, index 2, of a row with number 5 gives "5".
    if (node->Level() == 1)
        return PropertyValue(*node->Parent()->DataAs<TLFun>(), node->Index());
    return QString();
}

// Captions suffice at both levels. Equal row captions mean equal alias, field and number, so a
// changed key, function or comment still leaves the rows paired.
std::optional<bool> TLFunMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return node->Text() == other->Text();
}

// ---- changes ------------------------------------------------------------------

std::optional<bool> TLFunMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    // Property nodes are reported as done without a write, because the row's insert carries all
    // its properties.
    if (node->Level() != 0)
        return true;
    const auto* source = node->DataAs<const TLFun>();
    if (!SaveFunctionRow(*source, true))
        return false;
    // The installed side keeps a copy of its own.
    TLFun* copy = Keep(*source);
    // The check keeps a second entry with the same caption out of the installed list.
    if (!wb.ObjectsOf(true)->Contains(node->Text()))
        wb.ObjectsOf(true)->Add(node->Text(), copy);
    // From here the node points to the installed copy, so later edits of it leave the new
    // version's row alone.
    node->SetData(copy);
    AddPropertyNodes(*node->Tree(), node);
    return true;
}

std::optional<bool> TLFunMaster::ReplaceNodeData(IMasterContext&, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool)
{
    if (!newNode || !curNode)
        return false;
    if (curNode->Level() == 0) {
        auto* target = curNode->DataAs<TLFun>();
        const auto* source = newNode->DataAs<const TLFun>();
        if (!SaveFunctionRow(*source, false))
            return false;
        // The object is overwritten in place, so the list entry and the node keep pointing to it.
        target->Assign(*source);
        TUpgradeTree& tree = *curNode->Tree();
        tree.DeleteChildren(curNode);
        AddPropertyNodes(tree, curNode);
        return true;
    }
    if (curNode->Level() == 1) {
        auto* target = curNode->Parent()->DataAs<TLFun>();
        // A single property is also saved as a whole row: the copy takes one field from the new
        // side and keeps the other five.
        TLFun changed = *target;
        CopyProperty(changed, *newNode->Parent()->DataAs<const TLFun>(), curNode->Index());
        // Memory follows only what the database took.
        if (!SaveFunctionRow(changed, false))
            return false;
        target->Assign(changed);
        return true;
    }
    return true;
}

std::optional<bool> TLFunMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    // A property cannot be deleted alone; only a whole row can.
    if (node->Level() != 0)
        return false;
    if (!DeleteFunctionRow(*node->DataAs<const TLFun>()))
        return false;
    // The entry is looked up by object, not by text. It also goes when the table had no such row,
    // as DeleteRows returns true then.
    wb.ObjectsOf(true)->Delete(wb.ObjectsOf(true)->IndexOfObject(node->Data()));
    return true;
}

bool TLFunMaster::DeleteObj(IMasterContext& wb)
{
    // The lists are emptied before the rows they point to are destroyed.
    wb.ObjectsOf(false)->Clear();
    wb.ObjectsOf(true)->Clear();
    m_funs.clear();
    return true;
}

bool TLFunMaster::SaveFunctionRow(const TLFun& fun, bool insert)
{
    return WriteInstalled(LFun, [&](TInstalledWork& w, const TVersionTables& t) {
        if (!CheckRowPlace(w, SelectPlaceSql(t.Chosen, fun), 0, fun.Key, SelectKeySql(t.Chosen, fun.Key), insert,
                           QStringLiteral("Ошибка в данных. Функция для данной таблицы и поля с данным номером уже "
                                          "имеется.")))
            return false;
        // A replacement is a delete and an insert under one commit. The check above has made sure
        // that exactly one row stands at this place.
        if (!insert)
            w.Exec(DeletePlaceSql(t.Chosen, fun));
        w.Exec(InsertSql(t.Chosen, fun));
        w.Commit();
        return true;
    });
}

bool TLFunMaster::DeleteFunctionRow(const TLFun& fun)
{
    return WriteInstalled(LFun, [&](TInstalledWork& w, const TVersionTables& t) {
        return DeleteRows(w, DeletePlaceSql(t.Chosen, fun), false);
    });
}

// ---- registration and entry -----------------------------------------------------

TLFunMaster& LFunMaster()
{
    // Created at first use and kept until the program ends, so the pointer in the kind's
    // descriptor stays valid.
    static TLFunMaster master;
    return master;
}

void UpgradeLFun()
{
    RunUpgradeMaster(LFun, [](IMasterRun& wb) { return LFunMaster().PrepareLFun(wb); });
}

TKindList LFunMasterKinds()
{
    return {TKindDescriptor{.Id = LFun, .Caption = QStringLiteral("Мастер списка функций"), .MenuName = QStringLiteral("miLFun"), .MenuGroup = 2, .MenuOrder = 0, .Traits = {.ObjectLevel = true, .TableKept = true, .TrustsReplace = true, .KeepsChildrenOnReplace = true, .ProtocolOnShow = true}, .Entry = [](const QString&, const QString&) { UpgradeLFun(); }, .Operations = &LFunMaster()}};
}
