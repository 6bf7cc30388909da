// Document types on a real embedded Firebird: the reading by code and by
// register, the chooser through its services, the register tables of the
// common query file and the warehouse hint.
#include "NumberingFixture.h"
#include "database/CheckedLogonUsers.h"
#include "database/ConfigDBFixture.h"
#include "tables/TableServices.h"

#include "common/Service.h"
#include "database/ConfigDB.h"
#include "documents/DocType.h"
#include "documents/RegisterPositions.h"
#include "tables/RestrictInfo.h"
#include "tables/XTable.h"

namespace {

// The table-form chooser: what it was given, and the type it stands on.
class TTypeLookup : public IDocTypeLookup {
public:
    // Writes one entry as key=value|condition|caption before anything else, so cancelled calls are
    // recorded too. The chosen type travels back through the cursor of dataSet; the return value
    // says merely whether a row was picked.
    int LookupDocType(TXTable& dataSet, const TPositionParams& position, const TRestrictParam* restriction) override
    {
        const TServFilter* filter = dataSet.ServFilters.Find(QStringLiteral("PartialLookup"));
        Seen << QStringLiteral("%1=%2|%3|%4")
                    .arg(position.KeyField, position.KeyValue.AsString(), filter ? filter->Condition : QString(),
                         restriction ? restriction->Caption : QString());
        // Zero plays a chooser closed without a choice: the data set is not even opened.
        if (Choose == 0)
            return 0;
        dataSet.Open();
        // Locate leaves the cursor on the chosen row, where the caller can read it. A type missing
        // from the opened rows gives 0, the same answer as a cancelled choice.
        return dataSet.Locate(QStringLiteral("TIP"), {Choose}) ? 1 : 0;
    }
    QStringList Seen;
    int Choose = 0;
};

class TTypeSelect : public IDocTypeSelect {
public:
    int SelectDocType(const QStringList& rows, int current) override
    {
        Seen << rows.join(u';') + QStringLiteral(" at ") + QString::number(current);
        return Answer;
    }
    QStringList Seen;
    int Answer = 0;
};

class DocTypes : public RegisterDocDb {
protected:
    DocTypes()
    {
        RegisterTableServices();
        // REETABLES and SKL_OTN have to be added before the insert for type 9, which fills both.
        Db.Exec(QStringLiteral("ALTER TABLE SPR_DOK ADD REETABLES VARCHAR(200)"));
        Db.Exec(QStringLiteral("ALTER TABLE SPR_DOK ADD SKL_OTN INTEGER"));
        AddType(3, QStringLiteral("1"), 1, "", nullptr, "", "2");
        AddType(7, QStringLiteral("1"), 1, "", nullptr, "", "2");
        // The name is stored with two trailing blanks, so messages built from it show whether it
        // gets trimmed. NULL in NAME_R makes 9 the type that is not kept in registers.
        Db.Exec(QStringLiteral("INSERT INTO SPR_DOK (TIP, NAME_D, NAME_R, REETABLES, SKL_OTN) "
                               "VALUES (9, 'Заявка  ', NULL, 'OWN=ID,TIP', 1)"));
        // Type 11 is the single type of register ACTS, the case where no choice is needed.
        Db.Exec(QStringLiteral("INSERT INTO SPR_DOK (TIP, NAME_D, NAME_R) VALUES (11, 'Акт', 'ACTS')"));
    }
    ~DocTypes() override
    {
        // A destructor body runs before the members and the base are destroyed, so the
        // configuration database is cleared while Config, Users and the test database still exist.
        ConfigDB().Clear();
        ReleaseTableServices();
    }
    // The configuration database on the test's Firebird, for the remembered
    // type.
    void OpenConfig()
    {
        // Clearing first drops whatever state is held, so the Open below works with the tables
        // created here.
        ConfigDB().Clear();
        CreateConfigTables(Db);
        // The alias is copied to a local and captured by value: the describing functions are
        // stored in Config.Tables and called later, after this function's locals may be gone.
        const QString db = Db.Alias;
        Config.Tables[QStringLiteral("CFGDB_VAL")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_VAL"), QStringLiteral("X_VALUE"), db,
                                 {{"XAR_OBOZ", 1, 15}, {"COD_OPER", 1, 20}, {"DAT_BEG", 2, 0}, {"DAT_END", 2, 0},
                                  {"XVALUE", 1, 250}, {"FIO_OPER", 1, 25}});
        };
        Config.Tables[QStringLiteral("CFGDB_DSC")] = [db] {
            return DescribeTable(QStringLiteral("CFGDB_DSC"), QStringLiteral("X_DESCR"), db,
                                 {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                                 QStringLiteral("XAR_OBOZ"));
        };
        Config.Tables[QStringLiteral("CFG_BRANCH")] = [db] {
            return DescribeTable(QStringLiteral("CFG_BRANCH"), QStringLiteral("CFG_BRANCH"), db,
                                 {{"COD1", 1, 10}, {"XAR_OBOZ", 1, 15}, {"PR_OPER", 1, 20}, {"XVALUE", 1, 250}});
        };
        // A failed ASSERT leaves just this helper, not the test that called it. The text of
        // ConfigCheckText is printed to tell what the opening disliked.
        ASSERT_TRUE(ConfigDB().Open(false)) << ConfigCheckText().toStdString();
    }
    QString Remembered(const QString& alias) const
    {
        // Reads the stored row by SQL, past the configuration classes, so the test sees what was
        // really written. The key is typ_ and the register's alias, for example typ_ACTS.
        return Db.Scalar(QStringLiteral("SELECT XVALUE FROM X_VALUE WHERE XAR_OBOZ = 'typ_%1'").arg(alias)).toString();
    }
    TTestConfigServices Config;
    TCheckedUsers Users;
    // Declared after Users because it holds its address; members are destroyed in reverse order,
    // so the scope ends before the object it points to.
    TServiceScope<ILogonUsers> UsersScope{&Users};
    TTypeLookup Lookup;
    TTypeSelect Select;
};

TEST_F(DocTypes, ReadByCode)
{
    struct TCase {
        const char* Name;
        int Tip;
        int Flags;
        bool Result;
        const char* Box;
    };
    // Flag 1 silences the box and flag 2 demands that the type be kept in a register; 3 is both.
    // Type 9 therefore passes with 0, fails with a box under 2 and fails silently under 3. A null
    // Box means that no box may appear.
    const TCase cases[] = {
        {"unknown type", 99, 0, false, "48||Неверный тип документа: 99"},
        {"unknown type, quiet", 99, 1, false, nullptr},
        {"not kept in registers, no demand", 9, 0, true, nullptr},
        {"not kept in registers", 9, 2, false, "48||Заявка в реестрах не хранится"},
        {"not kept in registers, quiet", 9, 3, false, nullptr},
        {"kept in registers", 3, 2, true, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        // ReadDocType takes the type by reference, as a choice may write it back, so each case
        // needs its own modifiable copy.
        int tip = c.Tip;
        TReeInfo info;
        EXPECT_EQ(ReadDocType(tip, c.Flags, info), c.Result);
        EXPECT_EQ(Requests, c.Box ? QStringList{QString::fromUtf8(c.Box)} : QStringList());
    }
    // Columns the table lacks keep their cleared values.
    int tip = 9;
    TReeInfo info;
    // Old values are planted to prove that a successful reading clears the structure first: COPIES
    // falls from 5 to 0 and NAME_F becomes empty, while SKL_OTN gets the 1 stored for type 9.
    info.COPIES = 5;
    info.NAME_F = QStringLiteral("old");
    ASSERT_TRUE(ReadDocType(tip, 0, info));
    EXPECT_EQ(info.COPIES, 0);
    EXPECT_EQ(info.NAME_F, QString());
    EXPECT_EQ(info.SKL_OTN, 1);
    EXPECT_EQ(info.TableName, QStringLiteral("SPR_DOK"));

    // Without a description of SPR_DOK even a quiet reading says so.
    const QString empty = Dir.filePath(QStringLiteral("empty.dat"));
    {
        // Builds a catalogue that has a version but no table descriptions. It is closed before the
        // table manager loads it.
        TConfigBase base;
        ASSERT_TRUE(base.Create(empty, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.Close();
    }
    // The global manager is dropped and pointed at the empty catalogue alone, otherwise the
    // description loaded for the fixture would still be found.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{empty, 50}});
    GlobalTblMan().LoadCatalog();
    Requests.clear();
    // Flag 1 hid the unknown type above, but it does not hide a missing table description.
    EXPECT_FALSE(ReadDocType(tip, 1, info));
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_TRUE(Requests.first().startsWith(QStringLiteral("16||"))) << Requests.first().toStdString();
    EXPECT_TRUE(Requests.first().contains(QStringLiteral("SPR_DOK"))) << Requests.first().toStdString();
}

TEST_F(DocTypes, RegisterTablesFromTheCommonQuery)
{
    // The four rows cover the joining rules: a blank table name is skipped, blanks around a name
    // are cut, and the last column is appended as a third part when it is neither 0 nor NULL. Row
    // 3 thus becomes REG_S=ID_S,TIP_S,12 and row 4 ends after TIP_N.
    Db.Exec(QStringLiteral("INSERT INTO SPR_DOK_TAB VALUES (3, 1, 'REG', 'ID', 'TIP', 0)"));
    Db.Exec(QStringLiteral("INSERT INTO SPR_DOK_TAB VALUES (3, 2, '  ', 'X', 'Y', 4)"));
    Db.Exec(QStringLiteral("INSERT INTO SPR_DOK_TAB VALUES (3, 3, ' REG_S ', 'ID_S', 'TIP_S', 12)"));
    Db.Exec(QStringLiteral("INSERT INTO SPR_DOK_TAB VALUES (3, 4, 'REG_N', 'ID_N', 'TIP_N', NULL)"));
    struct TCase {
        int Tip;
        const char* Expected;
    };
    // Rows of SPR_DOK_TAB take the place of the column's text, as type 3 shows; type 11 has
    // neither rows nor text and stays empty.
    const TCase cases[] = {
        {3, "REG=ID,TIP;REG_S=ID_S,TIP_S,12;REG_N=ID_N,TIP_N"},
        {9, "OWN=ID,TIP"},  // no rows: the column's text stays
        {11, ""},
    };
    for (const TCase& c : cases) {
        int tip = c.Tip;
        TReeInfo info;
        ASSERT_TRUE(ReadDocType(tip, 0, info)) << c.Tip;
        EXPECT_EQ(info.REETABLES, QString::fromUtf8(c.Expected)) << c.Tip;
    }
    EXPECT_TRUE(Requests.isEmpty());
}

TEST_F(DocTypes, ChooserOfTypeZero)
{
    // Without the table-form windows the choice fails with the service's word.
    int tip = 0;
    TReeInfo info;
    EXPECT_FALSE(ReadDocType(tip, 0, info));
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_TRUE(Requests.first().contains(IDocTypeLookup::ServiceName()));

    TServiceScope<IDocTypeLookup> scope(&Lookup);
    Requests.clear();
    // Choose is still 0, so the chooser reports no choice and tip must stay 0.
    EXPECT_FALSE(ReadDocType(tip, 0, info)) << "cancelled";
    EXPECT_EQ(tip, 0);
    Lookup.Choose = 9;
    EXPECT_TRUE(ReadDocType(tip, 0, info));
    // The chosen code is written back into tip, and info is filled as if 9 had been asked for
    // directly.
    EXPECT_EQ(tip, 9);
    EXPECT_EQ(info.NAME_D.trimmed(), QStringLiteral("Заявка"));
    // Needed because the choice above left 9 in tip, and a nonzero code is read without the
    // chooser.
    tip = 0;
    EXPECT_FALSE(ReadDocType(tip, 2, info)) << "the register demand holds for a chosen type";
    EXPECT_EQ(Requests, QStringList{QStringLiteral("48||Заявка в реестрах не хранится")});
    // Three calls reached the chooser, each with no value to stand on, no filter and no caption.
    // The very first reading is not among them, as the service was not yet in place.
    EXPECT_EQ(Lookup.Seen, (QStringList{QStringLiteral("TIP=||"), QStringLiteral("TIP=||"), QStringLiteral("TIP=||")}));
}

TEST_F(DocTypes, ChooserWithAllowedTypes)
{
    TServiceScope<IDocTypeLookup> scope(&Lookup);
    Lookup.Choose = 7;
    int tip = 0;
    TReeInfo info;
    const TMValue preselect(3);
    // The text "3, 7" reaches the filter as IN (3,7) with its blank gone, and the preselected 3
    // becomes the key value the chooser starts from.
    EXPECT_EQ(ChooseDocType(tip, info, &preselect, QStringLiteral("3, 7")), 1);
    EXPECT_EQ(tip, 7);
    EXPECT_EQ(Lookup.Seen,
              QStringList{QStringLiteral("TIP=3|MAIN.TIP IN (3,7)|Выбор разрешенных типов документов")});
    // A list that is no list of codes never reaches the filter.
    EXPECT_THROW(ChooseDocType(tip, info, nullptr, QStringLiteral("3) OR (1=1")), Exception);
    // Still one entry, so the bad list was refused before the chooser was called.
    EXPECT_EQ(Lookup.Seen.size(), 1);
}

TEST_F(DocTypes, ReadByRegister)
{
    TServiceScope<IDocTypeSelect> scope(&Select);
    TReeInfo info;
    // Mode 1 says nothing about a register that no type uses, while mode 0 below shows a box.
    EXPECT_FALSE(ReadDocTypeByForm(QStringLiteral("NONE"), info, 1));
    EXPECT_TRUE(Requests.isEmpty());
    // The apostrophe goes through the query as a plain character of the alias and comes back
    // unchanged in the message.
    EXPECT_FALSE(ReadDocTypeByForm(QStringLiteral("O'NONE"), info, 0));
    EXPECT_EQ(Requests, QStringList{QStringLiteral(
                            "48||Табличная форма с псевдонимом O'NONE\nне используется в справочнике типов документов")});
    Requests.clear();
    EXPECT_TRUE(ReadDocTypeByForm(QStringLiteral("REG"), info, 1)) << "mode 1 takes the first row unasked";
    EXPECT_EQ(info.TIP, 3);
    // -1 plays the dialog closed without a choice; mode 2 then fails without a box.
    Select.Answer = -1;
    EXPECT_FALSE(ReadDocTypeByForm(QStringLiteral("REG"), info, 2));
    // A single entry proves that the mode 1 call did not open the dialog.
    EXPECT_EQ(Select.Seen, QStringList{QStringLiteral("3\tСчет;7\tСчет at 0")});
    EXPECT_TRUE(Requests.isEmpty());
}

TEST_F(DocTypes, RegisterChoiceRemembered)
{
    OpenConfig();
    TServiceScope<IDocTypeSelect> scope(&Select);
    TReeInfo info;
    // One type of the register: no dialog, still remembered.
    EXPECT_TRUE(ReadDocTypeByForm(QStringLiteral("ACTS"), info, 2));
    // The expected type is 11 although Select.Answer is 0 and the dialog was never shown.
    EXPECT_EQ(info.TIP, 11);
    EXPECT_EQ(Remembered(QStringLiteral("ACTS")), QStringLiteral("11"));
    // Several: the dialog opens on the remembered one, the choice is kept.
    Select.Answer = 1;
    EXPECT_TRUE(ReadDocTypeByForm(QStringLiteral("REG"), info, 2));
    EXPECT_EQ(info.TIP, 7);
    EXPECT_EQ(Remembered(QStringLiteral("REG")), QStringLiteral("7"));
    EXPECT_TRUE(ReadDocTypeByForm(QStringLiteral("REG"), info, 2));
    // The first dialog starts at row 0 because nothing is stored for REG yet; the second starts at
    // row 1, the place of the remembered 7.
    EXPECT_EQ(Select.Seen, (QStringList{QStringLiteral("3\tСчет;7\tСчет at 0"), QStringLiteral("3\tСчет;7\tСчет at 1")}));
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
}

TEST(WarehouseHint, OnlyForWarehouseTypes)
{
    TReeInfo info;
    // A fresh TReeInfo is not marked as a warehouse type, so the date does not matter and the hint
    // is empty.
    EXPECT_EQ(WarehouseArchiveHint(info, NumDay(2021, 3, 1)), QString());
    info.SKL_OTN = 1;
    const QString hint = QStringLiteral(".\nВозможно, этот складской документ уже в архиве");
    // Once SKL_OTN is 1, a null date still gives the hint.
    EXPECT_EQ(WarehouseArchiveHint(info, TNullDate()), hint);
    // No period start configured: the hint stays.
    EXPECT_EQ(WarehouseArchiveHint(info, NumDay(2021, 3, 1)), hint);
}

}  // namespace
