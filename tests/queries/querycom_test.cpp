// The query component: which configured file's description it takes, what
// a missing file or another letter case does, loading while read from a
// form and after a failure; the named queries built on it.
#include "procedures/CatalogueTestUtil.h"

#include "platform/FbTestDatabase.h"

#include "database/KQuery.h"
#include "queries/NamedQueries.h"
#include "queries/QueryBox.h"
#include "queries/QueryWindows.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"

#include <tuple>

namespace {

// The folder service is registered for the whole test but starts without a path. Tests that use
// bare names such as "queries.dat" first point QueryDatFolder at dir, where MakeQueries and
// MakeDat write; the test of configured files calls Configure instead.
class QueryComTest : public CatalogueFixture {
protected:
    TQueryDatFolder queryFolder;
    // Must stay declared after queryFolder: members are destroyed in reverse order, so the
    // registration ends before the object it points to is gone.
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};

    // A "queries.dat" in its own folder holding the query with the caption.
    QString MakeQueries(const QString& folder, int priority, const QString& caption, const QString& group = {})
    {
        QDir().mkpath(Path(folder));
        return MakeDat(folder + "/queries.dat", "QR", priority, [&](TConfigBase& base) {
            TQueryInfo info;
            info.Alias = "SALES";
            // Without a group the default of TQueryInfo stays; QueryBoxListsEntriesAndGroups sees
            // such an entry under "Основная".
            if (!group.isEmpty())
                info.Group = group;
            info.Caption = caption;
            info.DbAlias = "TESTDB";
            info.SQL = "SELECT %s FROM RDB$DATABASE";
            // The stored value stands in for %s when the caller gives none, so the text becomes
            // "SELECT 1 FROM RDB$DATABASE".
            info.MacroParams.Add()->Value = "1";
            info.SaveToBase(base);
        });
    }

    // The configuration lists the files, in this order, with these priorities.
    void Configure(std::initializer_list<std::pair<QString, int>> files, int working)
    {
        CreateDatFilePaths(Path("none.cfg"));
        TDatFilePath* paths = GetDatFilePaths();
        paths->SetPriorities(working, working, 40);
        auto list = std::make_unique<TDatFileDescList>();
        for (const auto& [path, priority] : files) {
            TDatFileDesc desc;
            desc.Set("QUERIES.DAT", path, "Мастер запросов");
            desc.Priority = priority;
            list->AddCopy(desc);
        }
        paths->PathFiles.push_back({"test", std::move(list)});
    }

    QString CaptionLoaded(TQueryCom& com)
    {
        com.SetQueryAlias("SALES");
        return com.Description() ? com.Description()->Caption : QString("<none>");
    }
};

}  // namespace

TEST_F(QueryComTest, ConfiguredFilesGiveTheHighestPriorityUpToTheWorkingOne)
{
    const QString p40 = MakeQueries("sys", 40, "системный");
    const QString p50 = MakeQueries("user", 50, "пользователя");
    const QString p50b = MakeQueries("user2", 50, "второй пользователя");

    // Both priorities are within the working one of 50, so the higher file wins. With 45 below,
    // the file of priority 50 drops out and the one of 40 is taken.
    Configure({{p40, 40}, {p50, 50}}, 50);
    TQueryCom com;
    EXPECT_EQ(CaptionLoaded(com), "пользователя");

    Configure({{p40, 40}, {p50, 50}}, 45);
    EXPECT_EQ(CaptionLoaded(com), "системный");

    // p50b was written last but is listed first, so the order in the configuration decides, not
    // the order of creation.
    Configure({{p50b, 50}, {p50, 50}}, 50);
    EXPECT_EQ(CaptionLoaded(com), "второй пользователя") << "the earlier of equal priorities";

    // One configured file missing spoils the load, even with the query elsewhere.
    Configure({{p50, 50}, {Path("gone/queries.dat"), 50}}, 50);
    try {
        com.SetQueryAlias("SALES");
        ADD_FAILURE() << "loaded";
    } catch (const TQueryCom::EQueryComError& e) {
        EXPECT_TRUE(e.Message().startsWith("Невозможно открыть файл ")) << e.Message().toStdString();
    }
    // The description from the previous successful load must not survive the failed one.
    EXPECT_EQ(com.Description(), nullptr);
}

TEST_F(QueryComTest, AliasMustMatchTheStoredSpellingExactly)
{
    MakeQueries(".", 50, "основной");
    MakeQueries("grp", 50, "в группе", "Отчёты");
    queryFolder.QueryDatFolder = dir.path();

    TQueryCom com;
    EXPECT_EQ(CaptionLoaded(com), "основной");
    try {
        com.SetQueryAlias("sales");
        ADD_FAILURE() << "another letter case loaded";
    } catch (const TQueryCom::EQueryComError& e) {
        EXPECT_EQ(e.Message(), "Запрос с псевдонимом sales не найден");
    }
    EXPECT_EQ(com.Description(), nullptr);

    TQueryCom grouped;
    // The path goes first, because setting the alias loads at once from the current path.
    grouped.SetPath(Path("grp/queries.dat"));
    // The group stands before the dot and the alias after it. An unknown group raises
    // ECfgBase_NoPart, whereas an unknown alias raises EQueryComError.
    grouped.SetQueryAlias("Отчёты.SALES");
    ASSERT_NE(grouped.Description(), nullptr);
    EXPECT_EQ(grouped.Description()->Caption, "в группе");
    EXPECT_THROW(grouped.SetQueryAlias("Другая.SALES"), ECfgBase_NoPart);
}

TEST_F(QueryComTest, NoLoadWhileReadNorAfterAFailedOne)
{
    queryFolder.QueryDatFolder = dir.path();
    TQueryCom com;
    com.SetReading(true);
    // No file exists yet, so a load here would throw. For the same reason SetReading(false) must
    // not load by itself.
    com.SetQueryAlias("SALES");
    EXPECT_EQ(com.Description(), nullptr) << "read from its form: nothing loads";
    com.SetReading(false);

    // The file appears only now: the first data-set operation loads.
    MakeQueries(".", 50, "основной");
    std::unique_ptr<TDataSet> ds = com.CreateDataSet();
    ASSERT_NE(com.Description(), nullptr);
    EXPECT_EQ(dynamic_cast<TQuery*>(ds.get())->SQLText(), "SELECT 1 FROM RDB$DATABASE");

    // A setting of Path waits for the next load; a failed load leaves none
    // and the next operation tries again.
    com.SetPath(Path("gone.dat"));
    EXPECT_NE(com.Description(), nullptr);
    // The alias is unchanged, yet setting it again loads, now from the new path.
    EXPECT_THROW(com.SetQueryAlias("SALES"), TQueryCom::EQueryComError);
    EXPECT_EQ(com.Description(), nullptr);
    com.SetPath("queries.dat");
    EXPECT_NE(com.CreateDataSet(), nullptr);
    EXPECT_EQ(TQueryMan::FindQueryComponent("SALES"), &com);
    EXPECT_EQ(TQueryMan::FindQueryComponent("sales"), nullptr);
}

TEST_F(QueryComTest, NamedQueriesOpenRunAndReportTheirFailures)
{
    TFbTestDatabase fb;
    fb.Exec("CREATE TABLE T (ID INTEGER)");
    MakeQueries(".", 50, "основной");
    MakeDat("other.dat", "QR", 50, [](TConfigBase& base) {
        TQueryInfo insert;
        insert.Alias = "ADD_ROW";
        insert.DbAlias = "TESTDB";
        insert.SQL = "INSERT INTO T VALUES (%s)";
        insert.MacroParams.Add();
        insert.SaveToBase(base);
    });
    queryFolder.QueryDatFolder = dir.path();

    // Taken before the calls and compared after the failing ones too, so components that exist for
    // other reasons do not disturb the check.
    const size_t components = TQueryCom::Instances().size();
    const QStringList seven{"7"};
    // The single line replaces %s, giving "INSERT INTO T VALUES (7)"; the SELECT from T below
    // confirms that it ran.
    ExecDatQuery("other.dat", "ADD_ROW", &seven, "", "T");
    // This variant takes the macro value as one text: "SELECT COUNT(*) FROM RDB$DATABASE". That
    // system table has exactly one row, hence 1.
    std::unique_ptr<TQuery> q = RunDatQueryText("queries.dat", "SALES", "COUNT(*)", "", "RDB$DATABASE");
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
    EXPECT_EQ(fb.Scalar("SELECT ID FROM T").toInt(), 7);

    // Opening by name only prepares the query; running it is left to the caller.
    q = OpenDatQuery("queries.dat", "SALES", nullptr, "TESTDB", "RDB$DATABASE");
    EXPECT_TRUE(q->Prepared());
    EXPECT_FALSE(q->Active());

    try {
        // The last argument is the table name that appears in the message; it need not exist for
        // this test.
        OpenDatQuery("queries.dat", "MISSING", nullptr, "", "SPR_CITY");
        ADD_FAILURE();
    } catch (const EDatQueryFailed& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при попытке сделать SQL-запрос по таблице SPR_CITY.\n"
                                           "Псевдоним запроса MISSING, файл queries.dat.\nДиагностика: "))
            << e.Message().toStdString();
    }
    // Here the alias is found and the server rejects "SELECT NO_COLUMN FROM RDB$DATABASE"; callers
    // get the same exception type as for a missing alias.
    const QStringList bad{"NO_COLUMN"};
    EXPECT_THROW(RunDatQuery("queries.dat", "SALES", &bad, "", "RDB$DATABASE"), EDatQueryFailed);
    EXPECT_EQ(TQueryCom::Instances().size(), components) << "no component is left behind";

    // A component alive for the alias serves the named query.
    TQueryCom live;
    live.SetPath("other.dat");
    live.SetQueryAlias("ADD_ROW");
    // queries.dat has no ADD_ROW, so this succeeds only because live is found by its alias, ahead
    // of the file name passed.
    q = OpenDatQuery("queries.dat", "ADD_ROW", &seven, "", "T");
    EXPECT_EQ(q->SQLText(), "INSERT INTO T VALUES (7)");
}

TEST(FillMacroValues, LinesBecomeValuesAnEmptyOneABlank)
{
    EXPECT_FALSE(FillMacroValues(nullptr, nullptr));
    TQueryInfo info;
    for (const char* v : {"a", "b", "c"})
        info.MacroParams.Add()->Value = v;
    info.MacroParams.GetItem(1)->Absent = true;
    EXPECT_TRUE(FillMacroValues(&info, nullptr));
    EXPECT_EQ(info.MacroParams.GetItem(0)->Value, "a");
    const QStringList lines{"", "x", "ignored"};
    EXPECT_TRUE(FillMacroValues(&info, &lines));
    EXPECT_EQ(info.MacroParams.GetItem(0)->Value, " ");
    EXPECT_EQ(info.MacroParams.GetItem(1)->Value, "b");
    EXPECT_EQ(info.MacroParams.GetItem(2)->Value, "x");
}

namespace {

// Stands in for the wizard: it records which catalogue each call received, then cancels, chooses
// or throws as the test has set it. Cancelling leaves alias untouched, which lets the test check
// that "OLD" survives.
class TFakeWizard : public IQueryWizard {
public:
    void ShowQueryWizard(TQueryMan& catalogue) override { Seen.push_back(&catalogue); }
    bool ChooseQuery(TQueryMan& catalogue, QString& alias) override
    {
        Seen.push_back(&catalogue);
        if (Fail)
            throw Exception("Мастер недоступен");
        if (Chosen.isEmpty())
            return false;
        alias = Chosen;
        return true;
    }
    bool EditQuery(TQueryMan& catalogue, TQueryInfo&, QStringList*, int) override
    {
        Seen.push_back(&catalogue);
        return true;
    }
    // Addresses for comparison only; a catalogue made for one call may be gone by the time they
    // are checked, so don't dereference them.
    std::vector<TQueryMan*> Seen;
    QString Chosen;
    bool Fail = false;
};

}  // namespace

TEST_F(QueryComTest, WizardCallsUseTheGlobalCatalogueForItsFileAndShowTheirErrors)
{
    QString alias = "OLD";
    // No wizard is registered yet: the call returns false and shows one box, with no exception
    // reaching the caller.
    EXPECT_FALSE(ChooseQueryInWizard(alias, ""));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("TalvekWIZ.dll")) << boxes[0].toStdString();

    TFakeWizard wizard;
    TServiceScope<IQueryWizard> scope(&wizard);
    EXPECT_FALSE(ChooseQueryInWizard(alias, ""));
    EXPECT_FALSE(ChooseQueryInWizard(alias, "QUERIES.DAT"));
    EXPECT_FALSE(SelectQueryAlias(alias, Path("other.dat")));
    ASSERT_EQ(wizard.Seen.size(), 3u);
    EXPECT_EQ(wizard.Seen[0], &GlobalQueryMan());
    EXPECT_EQ(wizard.Seen[1], &GlobalQueryMan()) << "the letter case of the name does not matter";
    EXPECT_NE(wizard.Seen[2], &GlobalQueryMan()) << "another file, a catalogue of the call's own";
    EXPECT_EQ(alias, "OLD");

    MakeQueries(".", 50, "основной");
    queryFolder.QueryDatFolder = dir.path();
    wizard.Chosen = "SALES";
    TQueryCom com;
    EXPECT_TRUE(com.ChooseQuery());
    EXPECT_EQ(com.QueryAlias(), "SALES");
    EXPECT_NE(com.Description(), nullptr) << "the chosen query is loaded";

    wizard.Fail = true;
    // Drops the box from the first call, so that the count below covers only the wizard's
    // exception.
    boxes.clear();
    EXPECT_FALSE(com.ChooseQuery());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Мастер недоступен"));
    TQueryInfo info;
    // Fail affects only ChooseQuery of the fake, so editing still succeeds and its result is
    // passed on.
    EXPECT_TRUE(EditQueryInWizard(GlobalQueryMan(), info, nullptr, 0));
}

TEST_F(QueryComTest, QueryBoxListsEntriesAndGroups)
{
    // A second file that must stay out of the results: the catalogue below is opened on box.dat
    // with UseDatabasePaths off.
    MakeQueries("a", 50, "первый");
    const QString file = MakeDat("box.dat", "QR", 50, [](TConfigBase& base) {
        for (const auto& [group, alias, caption] : {std::tuple{"Склад", "ПРИХОД", "Приход"}, {"склад", "РАСХОД", "Расход"},
                                                    {"Банк", "ПЛАТЁЖ", "Платёж"}, {"", "ОБЩИЙ", "Общий"}}) {
            TQueryInfo info;
            if (*group)
                info.Group = group;
            info.Alias = alias;
            info.Caption = caption;
            info.SaveToBase(base);
        }
    });
    TQueryMan man(file);
    man.UseDatabasePaths = false;
    TQueryBox box(man);
    box.Refresh();
    // "Склад" and "склад" merge into one group under the first spelling, and the names come out in
    // alphabetical order.
    EXPECT_EQ(box.GetGroups(), QStringList({"Банк", "Основная", "Склад"}));
    TQueryList list;
    // The group is matched without regard to letter case, so both ПРИХОД and РАСХОД are found.
    box.FillList(list, "СКЛАД", 0);
    ASSERT_EQ(list.size(), 2u);
    box.FillList(list, "Банк", 2);
    // Two entries from the previous call plus the one of "Банк"; a caller wanting a fresh list
    // clears it first.
    ASSERT_EQ(list.size(), 3u) << "the list is not cleared";
    EXPECT_EQ(list[2].Text, "ПЛАТЁЖ (Платёж)");
    list.clear();
    box.FillList(list, "", 1);
    EXPECT_EQ(list.size(), 4u);
}
