// Formulas over a table data set on a real embedded Firebird: its fields by
// name and under the table's name, one data-set scope however often an
// evaluator is asked, and the lent service that the field checks call.
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "database/AliasMan.h"
#include "database/XTableRecord.h"
#include "configbase/ConfigBase.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "tables/TblDescOps.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QTemporaryDir>

namespace {

// Answers a field's kind from the ColumnKind stored in the description, so the tests need no other
// source of field kinds.
class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Member order matters. Both service scopes are set up before Db and taken down after it, and each
// is declared after the object it lends. The table comes last because it holds the address of
// info, so it is destroyed before info.
class FormulasOverTable_ : public ::testing::Test {
protected:
    FormulasOverTable_()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        // The single row (1, 21) is the source of the numbers expected below, such as 42 for SUMMA
        // * 2.
        Db.Exec("CREATE TABLE DOC (ID INTEGER NOT NULL PRIMARY KEY, SUMMA INTEGER)");
        Db.Exec("INSERT INTO DOC VALUES (1, 21)");
        info.Alias = info.TableName = "DOC";
        // Must equal the name given to Db below, since the table finds its database by this alias.
        info.DbAlias = "FDB";
        info.ServerType = 4;
        for (const char* name : {"ID", "SUMMA"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = 0;
        }
        // The description names the same primary key as the CREATE TABLE above.
        TTblIndex* key = info.Indexes.Add();
        key->KeyFields = "ID";
        key->Primary = true;
        // The table is handed a pointer, so info has to be filled before Open and stay alive as
        // long as the table.
        table.SetTblInfo(&info);
        table.Open();
    }
    // The body runs before the members are destroyed, so the table closes while its database,
    // description and services still exist.
    ~FormulasOverTable_() override
    {
        table.Close();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("FDB")};
    TTblInfo info;
    TXTable table;
};

TEST_F(FormulasOverTable_, OneScopePerEvaluator)
{
    TEvaluate ev(QStringLiteral("SUMMA * 2"), 0x12, false);
    ASSERT_TRUE(EvaluateForDataSet(&ev, &table, QString()));
    EXPECT_EQ(ev.GetResult().AsFloat(), 42.0);
    // Counted after the first evaluation, so a scope added by that call is already included and
    // later calls must add nothing.
    const int scopes = ev.GetIdsList().Count();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(EvaluateForDataSet(&ev, &table, QString()));
    EXPECT_EQ(ev.GetIdsList().Count(), scopes) << "asked again, the evaluator keeps its one scope";
    // A new text on the same evaluator, now with the table's name in front: 21 + 1 gives 22.
    ev.SetText(QStringLiteral("DOC.SUMMA + 1"));
    ASSERT_TRUE(EvaluateForDataSet(&ev, &table, QString()));
    EXPECT_EQ(ev.GetResult().AsFloat(), 22.0);
    // 21 / 2 is 10.5, and the integer answer drops the fraction.
    EXPECT_EQ(EvaluateFormulaToInteger("SUMMA / 2", &table, QString()), 10);
    EXPECT_EQ(EvalFieldParamText("SUMMA + 1", 0, &table), "22");
}

TEST_F(FormulasOverTable_, TheLentServiceAnswersTheFieldChecks)
{
    // The service has to be registered before Get can hand it out; the release at the end leaves
    // none behind for the next test.
    RegisterDataSetFormulas();
    IDataSetFormulas& formulas = TService<IDataSetFormulas>::Get();
    const TFormulaValue positive = formulas.EvaluateForDataSet("SUMMA > 20", table);
    // Type 3 is the logical result, which is why the value is read as a bool; 21 > 20 makes it
    // true.
    EXPECT_EQ(positive.Type, 3);
    EXPECT_TRUE(positive.Value.toBool());
    // An unknown name raises an exception here, while the checks below report it as text or as
    // false.
    EXPECT_THROW(formulas.EvaluateForDataSet("NOPE > 1", table), Exception);
    // Fields plain or under the table's name, as the data set's scope knows them.
    for (const auto& [formula, compiles] : {std::pair{"SUMMA * 2", true}, std::pair{"SUMMA * NOPE", false},
                                            std::pair{"DOC.SUMMA * 2", true}, std::pair{"doc.summa > 1", true},
                                            std::pair{"DOC.NOPE * 2", false}, std::pair{"OTHER.SUMMA * 2", false}})
        EXPECT_EQ(formulas.CheckTblExpression(formula, info).isEmpty(), compiles) << formula;
    // The table editor's check of a verify formula: its type, or the
    // message with the error's position.
    int type = -1;
    QString error;
    EXPECT_TRUE(CheckTblExpression(info, "SUMMA > 2", &type, &error));
    EXPECT_EQ(type, 3);
    EXPECT_TRUE(CheckTblExpression(info, "SUMMA * 2", &type, &error));
    EXPECT_EQ(type, 0);
    // SUMMA * NOPE is 12 characters long and NOPE fills places 9 to 12, so the reported position
    // 13 is just past the unknown name.
    EXPECT_FALSE(CheckTblExpression(info, "SUMMA * NOPE", &type, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Сообщение:  "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("\nПозиция ошибки:  13"))) << error.toStdString();
    ReleaseDataSetFormulas();
}

// The scope told: the own table's fields only when asked for, a second
// table's fields when one is given.
TEST_F(FormulasOverTable_, TheOwnTableIsInScopeOnlyWhenAsked)
{
    RegisterDataSetFormulas();
    TTblInfo other;
    // The second table shares no field name with DOC, so each formula below shows which of the two
    // tables was in scope.
    other.Alias = other.TableName = "GOODS";
    TTblField* name = other.Fields.Add();
    name->Alias = name->FieldName = "NAME";
    name->FieldType = 1;
    name->Length = 20;
    // One row per combination: second may be null for no second table, and own asks for DOC's
    // fields. SUMMA * 2 compiles or fails by own alone, while 'A' + 'B' names no field and
    // compiles with neither table.
    struct Case {
        const char* formula;
        const TTblInfo* second;
        bool own;
        bool compiles;
    } const cases[] = {
        {"SUMMA * 2", nullptr, true, true},
        {"SUMMA * 2", nullptr, false, false},
        {"'A' + 'B'", nullptr, false, true},
        {"NAME = 'x'", &other, false, true},
        {"GOODS.NAME = 'x'", &other, false, true},
        {"SUMMA > 1", &other, false, false},
        {"SUMMA > 1", &other, true, true},
        {"NAME = 'x'", &other, true, true},
    };
    for (const Case& c : cases) {
        QString error;
        // The result type is not wanted here, so null is passed for it.
        EXPECT_EQ(CheckTblExpression(info, c.formula, nullptr, &error, c.second, c.own), c.compiles)
            << c.formula << " own " << c.own << " second " << (c.second != nullptr);
    }
    ReleaseDataSetFormulas();
}

// A table known by its alias only: described from the catalogue when a
// name is looked up, opened when its value is asked.
TEST_F(FormulasOverTable_, AnAliasEntryOpensItsTableWhenAValueIsAsked)
{
    QTemporaryDir dir;
    const QString dat = dir.filePath("tbl.dat");
    {
        // The inner block ends the life of base, after its Close, before the catalogue reads the
        // same file.
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        // Stores the fixture's description of DOC, which is what the alias is later resolved from.
        info.WriteParts(base, -1, false);
        base.Close();
    }
    // Drops any manager already in place, so the catalogue is loaded only with the settings made
    // here. The files must be named before LoadCatalog.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();

    TEvaluate ev(QString(), 0x12, false);
    // Allocated here but never deleted by the test, which goes on using the pointer after AddIds,
    // while ev is alive.
    auto* scope = new TEvIdsDB(QStringLiteral("DS"));
    ev.AddIds(scope, true, true);
    scope->AddAlias("DOC");
    TDSInfo* entry = scope->FindEntry("DOC");
    ASSERT_NE(entry, nullptr);
    ev.Calculate("DOC.SUMMA * 2");
    EXPECT_EQ(ev.GetResult().AsFloat(), 42.0);
    EXPECT_NE(entry->Table, nullptr) << "opened on the first value";
    // A plain name finds its field through the same alias entry; the only row has ID 1.
    ev.Calculate("ID");
    EXPECT_EQ(ev.GetResult().AsFloat(), 1.0);

    // Adding an alias that the catalogue lacks passes quietly; the error comes when a name under
    // it is calculated.
    scope->AddAlias("NOPE");
    EXPECT_THROW(ev.Calculate("NOPE.X"), Exception) << "the catalogue's error reaches the caller";
    FreeGlobalTblMan();
}

}  // namespace
