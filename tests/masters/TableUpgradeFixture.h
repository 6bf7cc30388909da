/*
 * Sets up two databases with the same tables, describes those tables in a catalogue and runs a
 * table-kept master over them without a window. TestTables is the one source for the tables, their
 * descriptions, the log triggers and the snapshots, so a table added there takes part in all of
 * them. Start binds an upgrade object to a new workbench and runs it. A test then compares
 * Snapshot before and after, or reads Log for the order in which rows were inserted into and
 * deleted from the installed database.
 */
#pragma once
// Ground of the table-kept masters' tests: two Firebird databases under the
// aliases "UPG_NEW" and "UPG_CUR" with the same tables, their descriptions in
// the "TBLMAN.DAT" of an installed configuration named in the settings, an
// alias chooser that confirms the settings' aliases, and a log of every row
// written to the installed database (a trigger per table).
#include "masters/UpgrMirr.h"
#include "masters/UpgrTabTran.h"
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"
#include "TblMasterFixture.h"
#include "../platform/FbTestDatabase.h"

#include "database/TableQuery.h"
#include "masters/UpgradeFromTable.h"
#include "tables/TableServices.h"
#include "workbench/MasterDispatch.h"

#include <optional>

// Name and Place are read as Latin-1 and Caption as UTF-8, so only the caption may hold Cyrillic.
// The pointers are kept as they are, so they must point to literals.
struct TTestColumn {
    const char* Name;
    const char* Caption;
    char Type;  // 'I' integer, 'S' text
    const char* Place = "";
};

struct TTestTable {
    QString Name;
    QString Caption;
    std::vector<TTestColumn> Columns;
    // Must name a single column: the trigger in SetUp puts it directly after "NEW." and "OLD.",
    // which a list of columns would break.
    QString Key;
};

inline std::vector<TTestTable> TestTables()
{
    return {
        {"LST_MIRRORS", "Отражения", {{"ID", "Код", 'I'}, {"MNAME", "Наименование", 'S'}, {"NOTE", "Примечание", 'S'}}, "ID"},
        {"LST_METHODS", "Методы",
         {{"ID", "Код", 'I'}, {"ID_MIRRORS", "Отражение", 'I'}, {"NPP", "Номер", 'S'}, {"MNOTE", "Описание", 'S'}}, "ID"},
        {"LST_MFIELDS", "Поля метода",
         {{"ID", "Код", 'I'}, {"ID_METHODS", "Метод", 'I'}, {"FNAME", "Поле", 'S'}, {"FEXPR", "Выражение", 'S'}}, "ID"},
        {"LST_MLINKS", "Связи метода", {{"ID", "Код", 'I'}, {"ID_METHODS", "Метод", 'I'}, {"KEYFIELDS", "Ключ", 'S'}}, "ID"},
        {"LST_MDATASETS", "Наборы данных",
         {{"ID", "Код", 'I'}, {"ID_MIRRORS", "Отражение", 'I'}, {"DSNAME", "Набор", 'S'}}, "ID"},
        {"TABTRAN", "Транслятор",
         {{"LOCNAME", "Имя", 'S'}, {"LATNAME", "Латинское имя", 'S'}, {"DESCR", "Описание", 'S'}, {"GRP", "Группа", 'S'}},
         "LOCNAME"},
        {"TABGROUP", "Группы функций", {{"GRP", "Группа", 'S'}, {"DESCR", "Описание", 'S'}}, "GRP"},
        // A generic tree named by the markers: Cap1 > Cap2 (named), Caption (unnamed).
        {"T_CAP1", "Cap1", {{"ID", "Код", 'I', "VELMIRT@IDNODE"}, {"NAME", "Имя", 'S', "VELMIRT@NAMENODE"}}, "ID"},
        {"T_CAP2", "Cap2",
         {{"ID", "Код", 'I', "velmirt@idnode"}, {"P_NAME", "Владелец", 'S'}, {"NAME", "Имя", 'S', "VELMIRT@NOMNODE"}},
         "ID"},
        {"T_CAP3", "Caption", {{"ID", "Код", 'I', "VELMIRT@IDNODE"}, {"P_NAME", "Владелец", 'S'}, {"VAL", "Значение", 'S'}},
         "ID"},
    };
}

inline TTablePtr TestDescription(const TTestTable& t)
{
    auto info = std::make_shared<TTblInfo>();
    info->Alias = t.Name;
    info->Caption = t.Caption;
    info->DbAlias = QStringLiteral("TALVEK");
    info->TableName = t.Name;
    info->TableType = QStringLiteral("SPR");
    info->ServerType = 4;
    for (const TTestColumn& c : t.Columns) {
        TTblField* f = info->Fields.Add();
        f->Alias = QString::fromLatin1(c.Name);
        f->FieldName = f->Alias;
        f->Caption = QString::fromUtf8(c.Caption);
        // Any type other than 'I' counts as text, here and in the table creation. The length 60
        // repeats the VARCHAR(60) of SetUp, so the two have to be changed together.
        f->FieldType = c.Type == 'I' ? 0 : 1;
        f->Length = c.Type == 'I' ? 10 : 60;
        f->Place = QString::fromLatin1(c.Place);
    }
    TTblIndex* ix = info->Indexes.Add();
    ix->IndexName = QStringLiteral("PK_") + t.Name;
    ix->KeyFields = t.Key;
    ix->Primary = true;
    ix->Unique = true;
    return info;
}

// Runs the master's versions through without a window.
class TConfirmingChooser : public IAliasChooser {
public:
    bool ChooseAliases(IMasterContext&, const QString& caption) override
    {
        Captions << caption;
        return Answer;
    }
    // Set to false before Start to have the chooser refuse.
    bool Answer = true;
    QStringList Captions;
};

class TableUpgradeTest : public TMasterTestBase {
public:
    TableUpgradeTest() : TMasterTestBase(Mirrors) {}

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterTableServices();
        RegisterTestKinds(MirrorsMasterKinds());
        RegisterTestKinds(TabtranMasterKinds());
        cfg.emplace(dir, QStringLiteral("TBLMAN.DAT"), QStringLiteral("Мастер таблиц"));
        UpgradeSettings()->PathToConfigFile = cfg->CfgPath;
        // These names must be the ones newDb and curDb are created with below.
        UpgradeSettings()->NewBDEAlias = QStringLiteral("UPG_NEW");
        UpgradeSettings()->CurBDEAlias = QStringLiteral("UPG_CUR");
        newDb.emplace(QStringLiteral("UPG_NEW"));
        curDb.emplace(QStringLiteral("UPG_CUR"));
        std::vector<TTablePtr> descriptions;
        for (const TTestTable& t : TestTables()) {
            QString columns;
            for (const TTestColumn& c : t.Columns)
                columns += QString::fromLatin1(c.Name) + (c.Type == 'I' ? " INTEGER, " : " VARCHAR(60), ");
            // Each column ends in a comma, which also parts the last one from the key clause:
            // TABGROUP gives "CREATE TABLE TABGROUP (GRP VARCHAR(60), DESCR VARCHAR(60), PRIMARY
            // KEY (GRP))".
            const QString ddl = "CREATE TABLE " + t.Name + " (" + columns + "PRIMARY KEY (" + t.Key + "))";
            newDb->Exec(ddl);
            curDb->Exec(ddl);
            descriptions.push_back(TestDescription(t));
        }
        // Every row written to the installed database, in order.
        curDb->Exec("CREATE TABLE OPLOG (SEQ INTEGER, OP VARCHAR(80))");
        // Numbers the log rows, because a select without an order promises none.
        curDb->Exec("CREATE SEQUENCE OPLOG_NO");
        for (const TTestTable& t : TestTables()) {
            const QString& key = t.Key;
            // Inserting ID 5 into LST_MIRRORS logs "INS LST_MIRRORS 5". An update leaves no line,
            // since the trigger fires on insert and delete only. COALESCE is needed because
            // joining a null would make the whole text null. OP holds 80 characters: 4 for the
            // operation, 1 for the space and up to 60 for the key leave 15 for a table name, and
            // the longest now has 13.
            curDb->Exec("CREATE TRIGGER " + t.Name + "_LOG FOR " + t.Name +
                        " AFTER INSERT OR DELETE AS BEGIN INSERT INTO OPLOG VALUES (NEXT VALUE FOR OPLOG_NO, "
                        "IIF(INSERTING, 'INS ', 'DEL ') || '" + t.Name + " ' || COALESCE(CAST(IIF(INSERTING, NEW." +
                        key + ", OLD." + key + ") AS VARCHAR(60)), '')); END");
        }
        WriteCatalog(cfg->SystemPath, descriptions);
        // The user's catalogue is there but empty, so the descriptions stand in the system one
        // alone.
        WriteCatalog(cfg->UserPath, {});
        SetPriorityFileFolder(QFileInfo(cfg->CfgPath).path());
        chooser.emplace(&confirming);
    }

    void TearDown() override
    {
        // The workbench and the running upgrade go before the services, the kinds and the
        // databases they were run with. The databases are released last.
        Close();
        RunningTableUpgrade().reset();
        chooser.reset();
        TMasterTestBase::TearDown();
        SetPriorityFileFolder(QString());
        cfg.reset();
        ReleaseTableServices();
        UnregisterTestKinds(TabtranMasterKinds());
        UnregisterTestKinds(MirrorsMasterKinds());
        newDb.reset();
        curDb.reset();
    }

    // The master started over a fresh workbench of its kind; the object
    // becomes the running one and the fixture frees it.
    bool Start(UUpgradeFromTable* upgrade, MasterKind kind = Mirrors)
    {
        Close();
        // The object is owned from here on, before Run is called, so it is freed even when the run
        // is refused. The former workbench is closed first, while the former upgrade object still
        // exists.
        RunningTableUpgrade().reset(upgrade);
        wb = std::make_unique<TWorkbench>(kind);
        return upgrade->Run(*wb);
    }
    // Needs a Start before it, as there is no running object to refer to until then.
    UUpgradeFromTable& Upgrade() { return *RunningTableUpgrade(); }

    // Every row of every table of a database, for before/after checks.
    static QStringList Snapshot(TFbTestDatabase& db)
    {
        // A row reads like "TABGROUP|G1|<null>", which keeps a null apart from an empty text.
        // Sorting by the key makes two snapshots comparable line by line. The log table is not
        // among the test tables and does not appear.
        QStringList rows;
        for (const TTestTable& t : TestTables()) {
            TQuery q;
            q.DatabaseName = db.Alias;
            q.SetSQL("SELECT * FROM " + t.Name + " ORDER BY " + t.Key);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QString line = t.Name;
                for (int i = 0; i < q.FieldCount(); ++i)
                    line += '|' + (q.Fields(i)->IsNull() ? QStringLiteral("<null>") : q.Fields(i)->AsString());
                rows << line;
            }
        }
        return rows;
    }
    QStringList Log()
    {
        QStringList lines;
        TQuery q;
        q.DatabaseName = curDb->Alias;
        q.SetSQL("SELECT OP FROM OPLOG ORDER BY SEQ");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            lines << q.Fields(0)->AsString().trimmed();
        return lines;
    }
    // The sequence is not reset, so later rows still get higher numbers and keep their order.
    void ClearLog() { curDb->Exec("DELETE FROM OPLOG"); }
    int Count(TFbTestDatabase& db, const QString& table, const QString& where = QString())
    {
        // The condition goes into the statement as written, so text values in it must bring their
        // own quotes.
        return db.Scalar("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where)).toInt();
    }
    static QStringList Children(TUpgradeNode* node)
    {
        QStringList texts;
        // A null node gives an empty list.
        for (int i = 0; node && i < node->Count(); ++i)
            texts << node->Child(i)->Text();
        return texts;
    }
    bool NoOpenTransaction() const
    {
        // Looks for this exact text among all boxes recorded so far, so a warning from an earlier
        // step of the test also makes the answer false.
        return std::none_of(boxes.begin(), boxes.end(),
                            [](const QString& b) { return b == QStringLiteral("Нет завершения транзакции."); }) &&
               !newDb->Db->InTransaction() && !curDb->Db->InTransaction();
    }

    std::optional<TCfgInstallation> cfg;
    std::optional<TFbTestDatabase> newDb;
    std::optional<TFbTestDatabase> curDb;
    TConfirmingChooser confirming;
    std::optional<TServiceScope<IAliasChooser>> chooser;
};
