/*
 * Gives a test everything needed to open a table form on real data. The constructor makes the
 * Firebird tables and rows, describes the tables in TBLMAN.DAT, loads the global table catalogue
 * from it and gives Man an empty TFMAN.DAT. A test then calls Form to add a form, shaping it with
 * helpers such as GroupNameColumn or GoodsByGrps. TServices answers what the opening asks and
 * records it. The catalogues, aliases and logon map are process-wide, so the destructor clears
 * them.
 */
#pragma once
// Table forms over a real embedded Firebird: goods with groups and
// branches, notes with author fields, dated events; the table and form
// catalogues in a temporary folder; the services an opening asks for,
// answered in code.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/AliasMan.h"
#include "database/RecordSql.h"
#include "filters/CondText.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tables/TfEventProcedures.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QMap>

#include <functional>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tfopen {

// One object stands behind five services, so a test sets the answers and reads the records in one
// place. Each service is put in force by its own scope in the fixture.
class TServices : public ITblFieldKinds, public ICurrentLogin, public ITableFormAccess, public ITableFormBranches,
                  public ITfEventProcedures {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    QString Login() override { return LoginName; }
    int GetTableFormAccess(const QString& alias) override
    {
        // The alias is recorded as it was asked but looked up in capitals, so a test has to fill
        // Access with capital keys. A form not listed there gets the access 2.
        Asked << alias;
        return Access.value(alias.toUpper(), 2);
    }
    // Only an access of 6 or more answers true; the default 2 answers false.
    bool ShowTableFormRefused(int access, const QString&) override { return access >= 6; }
    bool Enabled() override { return true; }
    QString CurrentBranchCode() override { return Branch; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
    bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool) override
    {
        // The name is recorded first, then OnProcedure runs, and ShowAllowed is read last. A
        // callback can therefore change the answer of the very run it is called from.
        Procedures << procedure;
        if (OnProcedure)
            OnProcedure(dataSet);
        return ShowAllowed;
    }
    using ITfEventProcedures::RunTfEventProcedure;
    // Records the model and then leaves the run to the interface's own implementation. The using
    // declaration above keeps the inherited overloads callable, which these overrides would
    // otherwise hide.
    bool RunTfEventProcedure(const QString& procedure, TDataSet* object, const TTfEventRun& run) override
    {
        Models << run.Model;
        return ITfEventProcedures::RunTfEventProcedure(procedure, object, run);
    }
    bool RunFieldEventProcedure(const QString&, const QString& event, TXTable& dataSet, const QString& field) override
    {
        // Kept as "event|field". The answer is true whatever ShowAllowed says.
        FieldEvents << event + '|' + field;
        if (OnFieldEvent)
            OnFieldEvent(dataSet, field);
        return true;
    }

    // The array of common places each run with a model was given.
    QList<TMasOb*> Models;
    // "event|field" of each field event procedure run.
    QStringList FieldEvents;
    // The same name stands in the author columns of the NOTES rows, so changing it changes which
    // notes are the user's own.
    QString LoginName = QStringLiteral("ivanov");
    QMap<QString, int> Access;
    QStringList Asked;
    QString Branch = QStringLiteral("*");
    QStringList Procedures;
    // Looks at the world while a procedure runs.
    std::function<void(TXTable&)> OnProcedure;
    // Acts as a field's event procedure would, given the field's alias.
    std::function<void(TXTable&, const QString&)> OnFieldEvent;
    // The answer of the event procedures, such as one that may refuse the showing of a form.
    bool ShowAllowed = true;
};

// One field for Describe. Besides the two types noted, 2 is used for date columns. A null Default
// means that the field has none, which is not the same as an empty text.
struct TDef {
    const char* Name;
    uint8_t Type;  // 0 N, 1 C
    const char* Default = nullptr;
    bool OnChange = false;
    const char* Caption = "";
};

// Builds a description whose alias and table name are the same. The first field listed becomes the
// unique primary key, so the list can't be empty and the key has to come first.
inline void Describe(TTblInfo& info, const QString& alias, std::initializer_list<TDef> fields)
{
    info.Alias = info.TableName = alias;
    info.Caption = QStringLiteral("Таблица ") + alias;
    // The alias under which the fixture's Db member is opened; the two have to agree.
    info.DbAlias = QStringLiteral("TFODB");
    info.ServerType = stInterbase;
    for (const TDef& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        f->Caption = QString::fromUtf8(d.Caption);
        // Character fields are described with 30 characters and the others with 0.
        f->Length = d.Type == 1 ? 30 : 0;
        if (d.Default) {
            f->HasDefault = true;
            f->DefaultValue = QString::fromUtf8(d.Default);
            f->DefaultOnChange = d.OnChange;
        }
    }
    TTblIndex* index = info.Indexes.Add();
    index->IndexName = QStringLiteral("PK_") + alias;
    index->KeyFields = info.Fields.GetItem(0)->FieldName;
    index->Primary = true;
    index->Unique = true;
}

// The default of the author fields in NOTES. The tabs around the word are part of the value.
const char* const kAuthor = "\t<пользователь>\t";

class TfOpenFixture : public ::testing::Test {
protected:
    // The database on the server given, else on the embedded engine.
    explicit TfOpenFixture(const TFbServerPlace* server = nullptr) : Db(QStringLiteral("TFODB"), server)
    {
        // The logon map is made and the aliases are emptied before the first statement goes to the
        // database, so those of an earlier test are not met.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        // Saved layouts go to the test's folder, not the working one.
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Dir.path() + '/');
        Db.Exec("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), GRP INTEGER, "
                "X_BRANCH_OFFICE INTEGER)");
        Db.Exec("CREATE TABLE GRPS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))");
        Db.Exec("CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(30), AUTHOR VARCHAR(30), "
                "OWNER2 VARCHAR(30), EDITOR VARCHAR(30))");
        Db.Exec("CREATE TABLE EVENTS (ID INTEGER NOT NULL PRIMARY KEY, D TIMESTAMP)");
        // The dates lie on both sides of a midnight: a filter through 18 December has to take row
        // 2 at 23:30 and leave row 3 at 00:00 of the 19th. Row 4 has no date at all.
        Db.Exec("INSERT INTO EVENTS VALUES (1, '2026-12-14 10:00:00')");
        Db.Exec("INSERT INTO EVENTS VALUES (2, '2026-12-18 23:30:00')");
        Db.Exec("INSERT INTO EVENTS VALUES (3, '2026-12-19 00:00:00')");
        Db.Exec("INSERT INTO EVENTS VALUES (4, NULL)");
        // Group 2 holds the goods 2 and 15, and branch 1 holds 1 and 15, so the two ways of
        // filtering give different rows. GRPS gets only group 1, which leaves goods 2 and 15 with
        // a group that has no row.
        Db.Exec("INSERT INTO GOODS VALUES (1, 'Болт', 1, 1)");
        Db.Exec("INSERT INTO GOODS VALUES (2, 'Гайка', 2, 2)");
        Db.Exec("INSERT INTO GOODS VALUES (15, 'Шайба', 2, 1)");
        Db.Exec("INSERT INTO GRPS VALUES (1, 'Крепёж')");
        // The columns differ on purpose: ivanov is the AUTHOR of 1 and 3, the OWNER2 of 1 alone
        // and the EDITOR of 2 and 3. The apostrophe in O'Neil, doubled here for SQL, shows whether
        // a name is quoted properly in a condition.
        Db.Exec("INSERT INTO NOTES VALUES (1, 'a', 'ivanov', 'ivanov', 'x')");
        Db.Exec("INSERT INTO NOTES VALUES (2, 'b', 'O''Neil', 'O''Neil', 'ivanov')");
        Db.Exec("INSERT INTO NOTES VALUES (3, 'c', 'ivanov', 'petrov', 'ivanov')");

        TTblInfo goods, grps, notes, events;
        Describe(events, "EVENTS", {{"ID", 0, nullptr, false, "Номер"}, {"D", 2, nullptr, false, "Дата события"}});
        Describe(goods, "GOODS",
                 {{"ID", 0, nullptr, false, "Код"}, {"NAME", 1, nullptr, false, "Наименование"},
                  {"GRP", 0, nullptr, false, "Группа"}, {"X_BRANCH_OFFICE", 0, nullptr, false, "Филиал"}});
        Describe(grps, "GRPS", {{"ID", 0}, {"NAME", 1}});
        // All three author columns have the same default, but only EDITOR has it applied on change
        // as well.
        Describe(notes, "NOTES",
                 {{"ID", 0}, {"TXT", 1}, {"AUTHOR", 1, kAuthor}, {"OWNER2", 1, kAuthor}, {"EDITOR", 1, kAuthor, true}});
        const QString tbl = Dir.filePath("TBLMAN.DAT");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(tbl, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            // All four descriptions go into one file, which is closed before the catalogue reads
            // it.
            for (TTblInfo* info : {&goods, &grps, &notes, &events})
                info->WriteParts(base, -1, false);
            base.Close();
        }
        // The old catalogue is dropped first; the new one is then told its file and loaded, in
        // that order.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();

        const QString tf = Dir.filePath("TFMAN.DAT");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(tf, 512));
            base.SetVersion(86, QStringLiteral("TF"));
            base.SetPriority(50);
            base.Close();
        }
        // The form catalogue starts without forms; Form writes them into the same file later.
        Man.AddDatFile(tf, 50);
        Man.Tables = &GlobalTblMan();
    }
    ~TfOpenFixture() override
    {
        // The folder Dir is deleted with the members after this body, so the path into it is
        // withdrawn here.
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString());
        FreeGlobalTblMan();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // A table described in the catalogue besides the fixture's own.
    void AddTable(const TTblInfo& info)
    {
        // The description is added to the existing file, and the catalogue is loaded again after
        // the file is closed; without the reload the running catalogue would not have the new
        // table. The database table itself is the caller's to make.
        TConfigBase base;
        EXPECT_TRUE(base.Open(Dir.filePath("TBLMAN.DAT"), false, QString(), 0));
        const_cast<TTblInfo&>(info).WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().LoadCatalog();
    }
    // ARCH: a reference table with archive codes (row 2 archived).
    void AddArchiveTable()
    {
        // Row 3 has no status: in SQL a plain STATUS_KOD <> 1 is not true for NULL, so such a
        // condition would lose row 3 along with the archived row 2.
        Db.Exec("CREATE TABLE ARCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), STATUS_KOD INTEGER)");
        Db.Exec("INSERT INTO ARCH VALUES (1, 'Действующий', 0)");
        Db.Exec("INSERT INTO ARCH VALUES (2, 'Архивный', 1)");
        Db.Exec("INSERT INTO ARCH VALUES (3, 'Без статуса', NULL)");
        TTblInfo arch;
        Describe(arch, "ARCH", {{"ID", 0, nullptr, false, "Код"}, {"NAME", 1, nullptr, false, "Наименование"},
                                {"STATUS_KOD", 0, nullptr, false, "Статус"}});
        AddTable(arch);
    }

    // A form over the table; the changer may give it a tree, events...
    TTfItemPtr Form(const QString& alias, const QString& tableAlias, const std::function<void(TTfInfo&)>& change = {})
    {
        // Writes the form into TFMAN.DAT and returns it as the catalogue reads it back, so what a
        // test opens has been through the file. The table has to be described before the call.
        TTfInfo info;
        info.Alias = alias;
        info.Caption = QStringLiteral("Форма ") + alias;
        info.TblAlias = tableAlias;
        info.CanLookup = true;
        // A column for every field of the table, as the form editor makes them.
        TTblInfo table;
        // For a table the catalogue doesn't know, the form gets no columns here.
        if (GlobalTblMan().FillTblInfo(tableAlias, table, 0))
            for (const auto& field : table.Fields) {
                TTfColumn* column = info.Columns.Add();
                column->FieldName = field->FieldName;
                column->Caption = field->Caption.isEmpty() ? field->FieldName : field->Caption;
            }
        // Runs after the columns are made and before anything is written, so it can alter them,
        // add others or override the values set above.
        if (change)
            change(info);
        TConfigBase base;
        EXPECT_TRUE(base.Open(Dir.filePath("TFMAN.DAT"), false, QString(), 0));
        info.WriteParts(base, -1, false);
        base.Close();
        // Marks the catalogue as not loaded, so that the search below takes in the form just
        // written.
        Man.SetLoaded(false);
        return Man.FindItem(alias);
    }

    // "GRP_NAME": the group's name computed through GRPS by the goods' GRP,
    // in link mode 1 (clearing it clears GRP).
    static void GroupNameColumn(TTfInfo& info)
    {
        // The goods' GRP is matched with ID in GRPS and NAME is the result: goods 1 with GRP 1
        // gives "Крепёж", while goods 2 and 15 with GRP 2 find no row in the fixture's data.
        TTfColumn* column = info.Columns.Add();
        column->ColumnKind = 2;
        column->Caption = column->Title = QStringLiteral("Название группы");
        column->CalcName = QStringLiteral("GRP_NAME");
        column->LookupTable = QStringLiteral("GRPS");
        column->KeyFields = QStringLiteral("GRP");
        column->LookupKeyFields = QStringLiteral("ID");
        column->LookupResultField = QStringLiteral("NAME");
        column->LookupLink = 1;
    }

    static void Tree(TTfInfo& info, int mode, const QString& groupField, const QString& groupTable)
    {
        TTreeInfoItem* tree = info.Trees.Add();
        tree->Mode = uint8_t(mode);
        tree->TreeName = QStringLiteral("Группы");
        // The same argument goes to different places: mode 1 keeps the field in GroupRefField, any
        // other mode in GroupCodeFields.
        if (mode == 1)
            tree->GroupRefField = groupField;
        else
            tree->GroupCodeFields = groupField;
        tree->GroupTable = groupTable;
        // The tree is made the default both for the normal opening and for the lookup.
        tree->SetDefaultNormal(true);
        tree->SetDefaultLookup(true);
    }
    // GOODS grouped by GRP under the groups kept in GRPS, all from the top.
    static TTreeInfoItem* GoodsByGrps(TTfInfo& info)
    {
        // In mode 2 "GRP" goes into GroupCodeFields, which leaves GroupRefField free to be set to
        // "ID" below.
        Tree(info, 2, "GRP", "GRPS");
        // Tree returns nothing, so the tree just added is taken as the last one.
        TTreeInfoItem* tree = info.Trees.GetItem(info.Trees.Count() - 1);
        tree->CodeField = "ID";
        tree->GroupRefField = "ID";
        tree->NameField = "NAME";
        tree->TopGroupCode = "0";
        tree->StartGroup = 0;
        return tree;
    }
    // ITEMS: groups kept in the table itself, by "GRP", flagged "T":
    // A (A1 in it) and B; rows r1 in A, r2 in A1, r3 in B.
    void AddItems()
    {
        // The groups and the plain rows share one table: a row with the flag 'T' is a group and
        // GRP names the group it is in. So r2 is in A1, which is in A, two levels down. FPATH and
        // KIND stay NULL in each row.
        Db.Exec("CREATE TABLE ITEMS (CODE VARCHAR(10) NOT NULL PRIMARY KEY, GRP VARCHAR(10), NAME VARCHAR(30), "
                "FLAG CHAR(1), FPATH VARCHAR(60), KIND VARCHAR(2))");
        for (const char* row : {"('A', '', 'Материалы', 'T', NULL)", "('A1', 'A', 'Металл', 'T', NULL)",
                                "('B', '', 'Услуги', 'T', NULL)", "('r1', 'A', 'Лист', NULL, NULL)",
                                "('r2', 'A1', 'Пруток', NULL, NULL)", "('r3', 'B', 'Доставка', NULL, NULL)"})
            Db.Exec(QStringLiteral("INSERT INTO ITEMS (CODE, GRP, NAME, FLAG, FPATH) VALUES ") + QString::fromUtf8(row));
        DescribeItems(false);
    }
    // ITEMS described again, with the date column "D" when asked (the
    // column itself is the caller's).
    void DescribeItems(bool withDate)
    {
        // The last field is either "D" or "KIND", never both, so describing the table with the
        // date leaves KIND out though the column is still in the database.
        TTblInfo items;
        Describe(items, "ITEMS",
                 {{"CODE", 1, nullptr, false, "Код"}, {"GRP", 1, nullptr, false, "Группа"},
                  {"NAME", 1, nullptr, false, "Наименование"}, {"FLAG", 1, nullptr, false, "Группа?"},
                  {"FPATH", 1, nullptr, false, "Путь"}});
        // Added after Describe, so the primary key stays on CODE, the first field.
        TTblField* last = items.Fields.Add();
        last->Alias = last->FieldName = withDate ? QStringLiteral("D") : QStringLiteral("KIND");
        last->FieldType = withDate ? 2 : 1;
        last->Caption = withDate ? QStringLiteral("Дата") : QStringLiteral("Вид");
        last->Length = withDate ? 0 : 30;
        AddTable(items);
    }
    // A tree whose groups are rows of the form's own table, by "GRP".
    static TTreeInfoItem* OwnGroupsTree(TTfInfo& info, const QString& code)
    {
        // Mode 1 puts "GRP" into GroupRefField, and the group table is left empty because the
        // groups are in the form's own table. For ITEMS the code would be "CODE": the group A1 has
        // GRP 'A' and so hangs under A.
        Tree(info, 1, "GRP", QString());
        TTreeInfoItem* tree = info.Trees.GetItem(info.Trees.Count() - 1);
        tree->CodeField = code;
        tree->NameField = "NAME";
        tree->GroupFlagField = "FLAG";
        tree->FullPathField = "FPATH";
        tree->StartGroup = 1;
        return tree;
    }

    // Declared before the scopes that point at it. Members are destroyed in reverse order, so each
    // scope ends while the object is still there.
    TServices services;
    TServiceScope<ITblFieldKinds> kindsScope{&services};
    TServiceScope<ICurrentLogin> loginScope{&services};
    TServiceScope<ITableFormAccess> accessScope{&services};
    TServiceScope<ITableFormBranches> branchScope{&services};
    TServiceScope<ITfEventProcedures> procScope{&services};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    QStringList boxes;
    // Message boxes don't stop a test: each is kept as "caption|text" and answered with IDOK. The
    // list is declared before the presenter, which writes into it.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.caption + '|' + r.text;
        return IDOK;
    }};
    TFbTestDatabase Db;
    // Declared before Man and after Db, so the catalogue goes first, then the folder with its
    // files, then the database.
    QTemporaryDir Dir;
    TTfMan Man;
};

}  // namespace tfopen
