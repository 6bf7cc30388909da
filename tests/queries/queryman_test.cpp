// The query catalogue over several DAT files: the choice among copies by
// priority (the last file of the list is read first), finds and lists, the
// file a save or deletion goes to, and what a file that does not open does.
#include "procedures/CatalogueTestUtil.h"

#include "common/SysUtils.h"
#include "configbase/GroupedParts.h"
#include "queries/QueryMan.h"

#include <QFile>

namespace {

// Builds small DAT files in a scratch folder, points a query catalogue at them and checks what it
// finds, lists, saves, deletes and reports. A test writes its files with MakeQR, hands them to a
// TQueryMan by AddDatFile or MainFile, and the first find, list or Load reads them. Results are
// checked through the catalogue or, for saves and deletions, by CaptionIn, which opens the file
// afresh. Quiet must be applied to a manager before it loads, so that its load report lands in the
// fixture's protocol fields. The last tests need no files: they check static helpers that take SQL
// text apart.
struct TQry {
    QString Group;
    QString Alias;
    QString Caption;
    // Also decides whether MakeQR marks KOD as unique, which the GetUniqueFieldName checks in
    // Lists depend on.
    bool ReferenceBook = false;
};

class QueryManTest : public CatalogueFixture {
protected:
    // The constructor body runs after the members are built, so man can be used here although it
    // is declared at the end of the class.
    QueryManTest() { Quiet(man); }

    // Needed for every further TQueryMan a test makes, not just for man. The lambda keeps a
    // pointer to the fixture, so all managers report into the same two fields; a test that runs
    // several must clear protocol between them. With UseDatabasePaths off, a changed query is
    // saved to the file it came from, whatever its priority.
    void Quiet(TQueryMan& m)
    {
        m.UseDatabasePaths = false;
        m.ShowProtocol = [this](const QStringList& lines, const QString& caption) {
            protocolCaption = caption;
            protocol = lines;
        };
    }

    // Writes a file of kind "QR" and returns its path. All queries get the same two fields: KOD
    // with a description, unique for a reference book, and NAME without a description, which is
    // why a field list later shows "NAME []".
    QString MakeQR(const QString& name, int priority, std::initializer_list<TQry> queries)
    {
        // The callback captures by reference, the query list included, so it has to run before
        // MakeQR returns.
        return MakeDat(name, "QR", priority, [&](TConfigBase& base) {
            for (const TQry& q : queries) {
                TQueryInfo info;
                info.Group = q.Group;
                info.Alias = q.Alias;
                info.Caption = q.Caption;
                info.ReferenceBook = q.ReferenceBook;
                TFieldDesc* f = info.Fields.Add();
                f->Name = "KOD";
                f->Description = "Код";
                f->Unique = q.ReferenceBook;
                info.Fields.Add()->Name = "NAME";
                info.SaveToBase(base);
            }
        });
    }

    // Keeps the order of the list, so comparing the result checks the sorting or reading order as
    // well as the texts.
    static QStringList Texts(const TQueryList& list)
    {
        QStringList out;
        for (const auto& e : list)
            out << e.Text;
        return out;
    }

    // Reads the file itself and asks no catalogue, so it shows what was really written. The two
    // marker texts tell a file that did not open from one that opened but lacks the query.
    static QString CaptionIn(const QString& path, const QString& fullName)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return "<not opened>";
        TQueryInfo info;
        QString missing;
        return info.ReadFromBase(base, fullName, missing, false) ? info.Caption : "<none>";
    }

    TQueryMan man;
    QStringList protocol;
    QString protocolCaption;
};

} // namespace

TEST_F(QueryManTest, CopiesAreChosenByPriorityReadingTheLastFileFirst)
{
    struct Case {
        const char* name;
        int first, second;  // the priorities of the files as listed
        const char* kept;
        bool reported;
    };
    // The system priority is 40 without a configuration.
    const Case cases[] = {
        {"equal priorities: the file nearer the end wins", 50, 50, "из второго", true},
        {"a system copy read first stays", 50, 40, "из второго", false},
        {"a user copy read first stays", 40, 50, "из второго", false},
        {"45 against 50: the 50 one", 50, 45, "из первого", false},
        {"50 against 45: the 50 one", 45, 50, "из второго", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "Цены" stands in the first file alone, so the counts below differ: three descriptions
        // are read, two remain after the copies of "Остатки" are reduced to one.
        const QString first = MakeQR("first.dat", c.first, {{"Склад", "Остатки", "из первого"}, {"", "Цены", ""}});
        const QString second = MakeQR("second.dat", c.second, {{"Склад", "Остатки", "из второго"}});
        // A new manager per case, since added files pile up in DatFiles and the same two file
        // names are written again with other priorities.
        TQueryMan m;
        Quiet(m);
        protocol.clear();
        m.AddDatFile(first, c.first);
        m.AddDatFile(second, c.second);
        EXPECT_EQ(m.FindItem("склад.остатки")->Info->Caption, QString::fromUtf8(c.kept));
        EXPECT_EQ(m.Items().Count(), 2);
        EXPECT_EQ(m.Items().GetReadCount(), 3);
        if (c.reported) {
            // The message names the files in list order, first before second, although second is
            // read first.
            EXPECT_EQ(protocol, QStringList{"Описание 'Склад.Остатки' содержится одновременно в дат-файлах " + first +
                                            " и " + second});
            EXPECT_EQ(protocolCaption, "Протокол загрузки мастера запросов");
        } else {
            EXPECT_TRUE(protocol.isEmpty());
        }
        // The file of the higher priority becomes the main one of the items; at 50 against 50 the
        // comparison is false and the later file is expected.
        EXPECT_EQ(m.Items().MainFile, c.first > c.second ? first : second);
        EXPECT_EQ(m.MainFile, "queries.dat");  // the name the catalogue covers stays
    }
}

// Copies are matched by exact spelling, while finds fold case. Both queries therefore stay in the
// list, and a find returns the one read first, even when the name asked for is spelled exactly
// like the other.
TEST_F(QueryManTest, NamesDifferingInCaseAreNoDuplicatesButFindsIgnoreCase)
{
    man.AddDatFile(MakeQR("a.dat", 50, {{"СКЛАД", "ОСТАТКИ", "второй"}}), 50);
    man.AddDatFile(MakeQR("b.dat", 50, {{"Склад", "Остатки", "первый"}}), 50);
    TQueryList list;
    EXPECT_EQ(man.GetQueryList(list), 2);
    // b.dat was added last and is read first, so its query leads the list.
    EXPECT_EQ(Texts(list), QStringList({"Склад.Остатки", "СКЛАД.ОСТАТКИ"}));
    EXPECT_TRUE(protocol.isEmpty());
    EXPECT_EQ(man.FindItem("СКЛАД.ОСТАТКИ")->Info->Caption, "первый");
    EXPECT_EQ(man.FindQueryInfo("склад.остатки", 0)->Caption, "первый");
}

// No AddDatFile here: with an empty file list the catalogue falls back on MainFile. The test then
// goes through the two ways of asking, LoadQuery, which throws on failure, and FindQueryInfo,
// which returns null and may show a box.
TEST_F(QueryManTest, FindingAndLoading)
{
    const QString file = MakeQR("q.dat", 50, {{"Склад", "Остатки", "ост"}});
    man.MainFile = file;
    {
        // Adds a query without a data set to the file. The block ends the life of this writer
        // before the first LoadQuery makes the catalogue read the file.
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        TQueryInfo noData;
        noData.Alias = "Пересчет";
        noData.ReturnsDataSet = false;
        noData.SaveToBase(base);
    }
    TQueryInfo info;
    EXPECT_TRUE(man.LoadQuery("СКЛАД.Остатки", info));
    EXPECT_EQ(info.Caption, "ост");
    // The loaded copy points back to its catalogue item through a weak pointer, so it does not
    // keep that item alive; lock() gives null once the item is gone.
    EXPECT_EQ(info.Item.lock(), man.FindItem("Склад.Остатки"));
    // A main file taken up this way is listed with priority 0.
    EXPECT_EQ(man.DatFiles, QStringList{file + "=0"});

    const struct {
        const char* name;
        QString message;
    } errors[] = {
        {"", "Имя запроса не указано"},
        {"Склад.Нет", "В файле " + file + " отсутствует описание запроса Склад.Нет"},
    };
    for (const auto& e : errors) {
        try {
            man.LoadQuery(QString::fromUtf8(e.name), info);
            // ADD_FAILURE rather than FAIL: FAIL would return from the test and skip the remaining
            // names.
            ADD_FAILURE() << e.name;
        } catch (const Exception& x) {
            EXPECT_EQ(x.Message(), e.message);
        }
    }

    // QI_NEED_DATA_SET turns down "Пересчет", which was stored with ReturnsDataSet off; without
    // that flag the same name is found. QI_SHOW_REASON changes nothing about the result and just
    // adds the box. An empty name is the exception: it fails without a box even with the flag.
    const struct {
        const char* name;
        int flags;
        bool found;
        QString box;
    } finds[] = {
        {"", QI_SHOW_REASON, false, ""},
        {"Склад.Нет", 0, false, ""},
        {"Склад.Нет", QI_SHOW_REASON, false, "В файле " + file + " отсутствует описание запроса Склад.Нет"},
        {"Пересчет", QI_NEED_DATA_SET, false, ""},
        {"Пересчет", QI_NEED_DATA_SET | QI_SHOW_REASON, false,
         "Ошибка в описании запроса Пересчет, файл " + file},
        {"Пересчет", QI_SHOW_REASON, true, ""},
        {"склад.остатки", QI_NEED_DATA_SET | QI_SHOW_REASON, true, ""},
    };
    for (const auto& f : finds) {
        // The boxes of earlier rows would otherwise still be in the list and spoil the comparison.
        boxes.clear();
        const std::shared_ptr<TQueryInfo> found = man.FindQueryInfo(QString::fromUtf8(f.name), f.flags);
        EXPECT_EQ(found != nullptr, f.found) << f.name << f.flags;
        // An empty box text stands for no box at all, hence the empty list and not a list holding
        // an empty string.
        EXPECT_EQ(boxes, f.box.isEmpty() ? QStringList() : QStringList{f.box}) << f.name << f.flags;
    }
    // Compares pointers: a find hands out the shared description, unlike LoadQuery, which fills
    // the caller's copy. A change made through the found pointer is seen by all later finds.
    EXPECT_EQ(man.FindQueryInfo("Пересчет", 0), man.FindItem("пересчет")->Info);  // the catalogue's own
}

// A large file is read in parts side by side: every query still lands in
// its own description, with its fields and stored image.
TEST_F(QueryManTest, ManyQueriesEachLandInTheirOwnDescription)
{
    // Group, caption and field name all follow from the number in the alias, so a description that
    // got another query's data is noticed. For i = 7 the alias is Q0007, the group "Склад" and the
    // field FQ0007; for i = 8 there is no group.
    const QString path = MakeDat("many.dat", "QR", 50, [&](TConfigBase& base) {
        for (int i = 0; i < 700; ++i) {
            TQueryInfo info;
            info.Group = i % 2 ? QStringLiteral("Склад") : QString();
            info.Alias = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            info.Caption = "Запрос " + info.Alias;
            info.Fields.Add()->Name = "F" + info.Alias;
            info.SaveToBase(base);
        }
    });
    man.AddDatFile(path, 50);
    TQueryList list;
    // The checks below go by the alias inside the description, not by position, so they do not
    // depend on the order of the 700 entries.
    ASSERT_EQ(man.GetQueryList(list, true), 700);
    for (const TQueryListEntry& e : list) {
        ASSERT_TRUE(e.Info);
        const TQueryInfo& info = *e.Info;
        EXPECT_EQ(info.Caption, "Запрос " + info.Alias);
        EXPECT_EQ(info.Group.isEmpty(), info.Alias.right(4).toInt() % 2 == 0) << info.Alias.toStdString();
        // ASSERT, because the next line reads item 0.
        ASSERT_EQ(info.Fields.Count(), 1);
        EXPECT_EQ(info.Fields.GetItem(0)->Name, "F" + info.Alias);
        EXPECT_FALSE(info.RawData.isEmpty());
    }
}

// The queries are chosen so that one table covers group names differing in case, a query without a
// group and one, "Движение", that is no reference book.
TEST_F(QueryManTest, Lists)
{
    man.AddDatFile(MakeQR("q.dat", 50,
                          {{"Склад", "Остатки", "Остатки товаров", true},
                           {"склад", "Движение", "Движение товаров"},
                           {"", "Цены", "Прайс", true}}),
                   50);
    TQueryList list;
    // The first flag adds the caption in brackets, the second keeps reference books alone. The
    // same list object is passed again below, which shows that each call replaces its content.
    man.FillAliasList(list, true, false);
    // The second query's group part is the first's, whatever the case.
    EXPECT_EQ(Texts(list), QStringList({"Склад.Остатки [Остатки товаров]", "Склад.Движение [Движение товаров]",
                                        "Цены [Прайс]"}));
    man.FillAliasList(list, false, true);
    EXPECT_EQ(Texts(list), QStringList({"Склад.Остатки", "Цены"}));
    // This form leaves the group out and puts the alias in capitals.
    man.GetAliasList(list, true);
    EXPECT_EQ(list[0].Text, "ОСТАТКИ - [Остатки товаров]");
    // A query stored without a group reads back without one.
    EXPECT_EQ(man.Groups(), QStringList({"", "Склад"}));
    EXPECT_TRUE(man.GroupExists("СКЛАД"));

    // Mode 0 gives aliases in capitals, 1 captions, 2 both. The group is matched without regard to
    // case, and an empty group means the queries of all groups, not those that have none.
    const struct {
        const char* group;
        int mode;
        QStringList texts;
    } cases[] = {
        {"Склад", 0, {"ОСТАТКИ", "ДВИЖЕНИЕ"}},
        {"СКЛАД", 1, {"Остатки товаров", "Движение товаров"}},
        {"", 2, {"ОСТАТКИ (Остатки товаров)", "ДВИЖЕНИЕ (Движение товаров)", "ЦЕНЫ (Прайс)"}},
    };
    for (const auto& c : cases) {
        TQueryList byGroup{{"уже было", nullptr}};  // appended to, not cleared
        man.FillList(byGroup, QString::fromUtf8(c.group), c.mode);
        // Takes away the entry put in beforehand. Had FillList cleared the list, this would remove
        // a real entry and the comparison would fail.
        byGroup.erase(byGroup.begin());
        EXPECT_EQ(Texts(byGroup), c.texts) << c.group << c.mode;
    }

    // The old entry shows that the list is replaced. For an unknown query it ends up empty and
    // nothing is thrown.
    QStringList fields{"старое"};
    man.GetFieldList("ЦЕНЫ", fields, true);
    EXPECT_EQ(fields, QStringList({"KOD [Код]", "NAME []"}));
    man.GetFieldList("Нет", fields, false);
    EXPECT_TRUE(fields.isEmpty());
    EXPECT_EQ(TQueryMan::GetUniqueFieldName(*man.FindQueryInfo("Цены", 0)), "KOD");
    EXPECT_EQ(TQueryMan::GetUniqueFieldName(*man.FindQueryInfo("Склад.Движение", 0)), "");

    // QueryExists goes by group and alias, both without regard to case; the other fields of the
    // probe stay unset.
    TQueryInfo probe;
    probe.Group = "СКЛАД";
    probe.Alias = "остатки";
    EXPECT_TRUE(man.QueryExists(probe));
    probe.Group = "Касса";
    EXPECT_FALSE(man.QueryExists(probe));
    EXPECT_FALSE(TQueryMan::SameQuery(&probe, nullptr));

    // The reverse of the list texts above: the part before the bracket is the alias, the bracket
    // holds the caption. A text with nothing before the bracket yields the bracket's content as
    // alias and no caption.
    const struct {
        const char* text;
        const char* alias;
        const char* caption;
    } listTexts[] = {{"Склад.Остатки [Остатки товаров]", "Склад.Остатки", "Остатки товаров"},
                     {"Цены", "Цены", ""},
                     {"[Только]", "Только", ""}};
    for (const auto& t : listTexts) {
        EXPECT_EQ(TQueryMan::AliasFromListText(QString::fromUtf8(t.text)), QString::fromUtf8(t.alias));
        EXPECT_EQ(TQueryMan::CaptionFromListText(QString::fromUtf8(t.text)), QString::fromUtf8(t.caption));
    }
}

// The order matters: the change is saved while "Остатки" still lies in sys.dat, MainFile is then
// set for the new query, and the deletions come last, so that each step can be checked in the
// files.
TEST_F(QueryManTest, SavesAndDeletionsGoToTheItemsFile)
{
    const QString sys = MakeQR("sys.dat", 40, {{"Склад", "Остатки", "системный"}});
    const QString user = MakeQR("user.dat", 50, {{"Склад", "Движение", "рабочий"}});
    man.AddDatFile(sys, 40);
    man.AddDatFile(user, 50);
    TQueryInfo info;
    man.LoadQuery("Склад.Остатки", info);
    info.Caption = "изменен";
    man.SaveQuery(info);  // DAT paths not in use: its own file
    EXPECT_EQ(CaptionIn(sys, "Склад.Остатки"), "изменен");
    // The working file must stay without a copy, though its priority is the higher one.
    EXPECT_EQ(CaptionIn(user, "Склад.Остатки"), "<none>");

    // A new query goes to the catalogue's main file.
    man.MainFile = user;
    TQueryInfo fresh;
    fresh.Group = "Касса";
    fresh.Alias = "Выдача";
    fresh.Caption = "новый";
    man.SaveQuery(fresh);
    EXPECT_EQ(CaptionIn(user, "Касса.Выдача"), "новый");

    // Deleting the last query of a group removes the group part.
    man.DeleteQueryItem(info);
    EXPECT_EQ(CaptionIn(sys, "Склад.Остатки"), "<none>");
    EXPECT_EQ(Tree(sys), QStringList());
    // Gone from the catalogue too, with no Load called in between.
    EXPECT_EQ(man.FindItem("Склад.Остатки"), nullptr);
    man.Load();
    // The group is given in capitals although stored as "Склад". "Касса" lies in the same file and
    // has to survive.
    man.DeleteGroup("СКЛАД");
    EXPECT_FALSE(man.GroupExists("Склад"));
    EXPECT_EQ(CaptionIn(user, "Склад.Движение"), "<none>");
    EXPECT_EQ(CaptionIn(user, "Касса.Выдача"), "новый");
    EXPECT_EQ(man.FindItem("Склад.Движение"), nullptr);
}

// The same change as in the test before, but with UseDatabasePaths on. A query of priority 40 is
// then to be saved as an override in the file of priority 50, and no configuration names one, so
// the save throws and the system file keeps its caption.
TEST_F(QueryManTest, BelowTheWorkingPriorityWithoutAConfigurationIsRefused)
{
    const QString sys = MakeQR("sys.dat", 40, {{"Склад", "Остатки", "системный"}});
    man.UseDatabasePaths = true;
    man.AddDatFile(sys, 40);
    TQueryInfo info;
    man.LoadQuery("Склад.Остатки", info);
    info.Caption = "изменен";
    try {
        man.SaveQuery(info);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не задан путь к dat-файлу queries.dat с приоритетом 50");
    }
    EXPECT_EQ(CaptionIn(sys, "Склад.Остатки"), "системный");
}

TEST_F(QueryManTest, FilesThatDoNotOpenAreReportedAndKeepTheCatalogue)
{
    const QString good = MakeQR("good.dat", 50, {{"Склад", "Остатки", "ост"}});
    const QString missing = Path("missing.dat");
    man.AddDatFile(good, 50);
    // Holding the pointer keeps this description alive, so the comparisons below can tell the old
    // object from one read anew.
    const std::shared_ptr<TQueryInfo> before = man.FindQueryInfo("Склад.Остатки", 0);
    ASSERT_NE(before, nullptr);

    // Adding a missing file does not fail yet; the error comes from Load.
    man.AddDatFile(missing, 50);
    // Two rounds, because a failed load must not count as done: the second Load tries again and
    // fails the same way, with Status at -1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            man.Load();
            FAIL() << "no error";
        } catch (const EConfigBase& e) {
            EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями запросов:\n" + missing);
        }
        EXPECT_EQ(man.Status, -1);
    }
    EXPECT_EQ(man.QueryList().size(), 1u);
    // The same object as before, so the failed loads neither emptied the catalogue nor built its
    // descriptions again.
    EXPECT_EQ(man.QueryList()[0].Info, before);
    EXPECT_EQ(man.FindQueryInfo("склад.остатки", 0), before);  // still loaded from before

    // A catalogue that never loaded reports the file on every find.
    TQueryMan only;
    Quiet(only);
    only.AddDatFile(missing, 50);
    // Thrown even with flags 0: a file that cannot be read is an error, not a query that was not
    // found.
    EXPECT_THROW(only.FindQueryInfo("Склад.Остатки", 0), EConfigBase);
    EXPECT_THROW(only.FindItem("Склад.Остатки"), EConfigBase);
    EXPECT_FALSE(only.IsLoaded());
    // Once the file exists, the next find loads it by itself, without Load or a new manager.
    MakeQR("missing.dat", 50, {{"", "Цены", ""}});
    EXPECT_NE(only.FindItem("цены"), nullptr);
    EXPECT_EQ(only.Status, 0);

    // A file of another kind and a damaged one are refused, the store saying why.
    const QString procedures = MakeDat("bp.dat", "BP", 50);
    const QString damaged = Path("damaged.dat");
    {
        // The block destroys the QFile, which flushes and closes it before a catalogue opens the
        // same path.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a dat file at all");
    }
    for (const QString& bad : {procedures, damaged}) {
        TQueryMan m;
        Quiet(m);
        m.AddDatFile(good, 50);
        // Added last and so read first, before the good file.
        m.AddDatFile(bad, 50);
        boxes.clear();
        EXPECT_THROW(m.Load(), EConfigBase);
        EXPECT_EQ(boxes.size(), 1);
    }
    // Nothing is written into a damaged file.
    TQueryInfo info;
    info.Alias = "Новый";
    // A query without an item goes to the main file, which leads this save to the damaged one.
    man.MainFile = damaged;
    EXPECT_THROW(man.SaveQuery(info), EConfigBase);
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a dat file at all"));
}

// While DatFiles has an entry, MainFile is not read, so "Главный" is unknown at first. Reload
// drops the list, and the main file then comes in with priority 0, as in FindingAndLoading.
TEST_F(QueryManTest, ReloadForgetsTheFilesAndReadsTheMainOne)
{
    const QString main = MakeQR("main.dat", 50, {{"", "Главный", ""}});
    const QString other = MakeQR("other.dat", 50, {{"", "Другой", ""}});
    man.MainFile = main;
    man.AddDatFile(other, 50);
    EXPECT_NE(man.FindItem("Другой"), nullptr);
    EXPECT_EQ(man.FindItem("Главный"), nullptr);
    man.Reload();
    EXPECT_EQ(man.DatFiles, QStringList{main + "=0"});
    EXPECT_NE(man.FindItem("Главный"), nullptr);
    EXPECT_EQ(man.FindItem("Другой"), nullptr);
}

TEST_F(QueryManTest, DatFileListAndPaths)
{
    const QString a = MakeQR("a.dat", 40, {});
    // Adding the same path again changes the entry instead of making a second one: after 40, 30
    // and 45 one entry with 45 is left.
    man.AddDatFile(a, 40);
    man.AddDatFile(a, 30);
    man.AddDatFile(a, 45);
    EXPECT_EQ(man.DatFiles, QStringList{a + "=45"});
    EXPECT_EQ(man.MainFile, "queries.dat");
    // The text after "=" must be a number; Load throws on "x".
    man.DatFiles << a + "=x";
    EXPECT_THROW(man.Load(), EConvertError);

    RegisterDatFilePath("reg.dat", Path("elsewhere/REG.DAT"));
    // The closing slash makes the registered path a folder, to which the file name is added.
    RegisterDatFilePath("folder.dat", Path("sub") + "/");
    // A name with a path is used as it is, then a registered path wins over the query folder, then
    // the folder is put in front, with a slash added if it lacks one. A folder of blanks counts as
    // none.
    const struct {
        QString name;
        QString folder;  // QueryDatFolder
        QString path;
    } cases[] = {
        {"/x/q.dat", "", "/x/q.dat"},
        {"reg.dat", "/y/", Path("elsewhere/REG.DAT")},
        {"folder.dat", "/y/", Path("sub") + "/folder.dat"},
        {"bare.dat", "/y/", "/y/bare.dat"},
        {"bare.dat", "/y", "/y/bare.dat"},
        {"bare.dat", " ", "bare.dat"},
    };
    TQueryDatFolder folder;
    // Registers the address of folder, so the loop can change the field without registering again.
    // It is declared after folder and therefore ends before it.
    TServiceScope<TQueryDatFolder> scope(&folder);
    for (const auto& c : cases) {
        folder.QueryDatFolder = c.folder;
        EXPECT_EQ(ResolveQueryDatPath(c.name), c.path) << c.name.toStdString();
    }
}

// Table aliases and quotes of either kind are dropped, and WHERE, GROUP, ORDER or HAVING ends the
// list, also when a line break stands before it. The old entry in tables must vanish even when
// there is no FROM.
TEST(QueryMan, TablesOfTheFromClause)
{
    const struct {
        QString sql;
        QStringList tables;
    } cases[] = {
        {"SELECT * FROM A a, B WHERE a.ID = B.ID", {"A", "B"}},
        {"SELECT * FROM A a, B\r\nWHERE a.ID = B.ID", {"A", "B"}},
        {"select x from \"Счета\" s,\r\n 'B' group by x", {"Счета", "B"}},
        {"SELECT 1 FROM T ORDER BY 1", {"T"}},
        {"SELECT 1 FROM T HAVING 1=1", {"T"}},
        {"SELECT 1 FROM T", {"T"}},
        {"SELECT 1 FROM A, , B", {"A"}},  // stops at the first empty entry
        {"SELECT 1", {}},
    };
    for (const auto& c : cases) {
        QStringList tables{"старое"};
        TQueryMan::GetFromTables(c.sql, tables);
        EXPECT_EQ(tables, c.tables) << c.sql.toStdString();
    }
}

// Without a clause a new line is appended, with a leading blank. An existing clause is found
// whatever its case and spacing and replaced, its DESC included; in that line runs of blanks
// shrink to one.
TEST(QueryMan, OrderBy)
{
    const struct {
        QStringList lines;
        QStringList result;
    } cases[] = {
        {{"SELECT *", "FROM T"}, {"SELECT *", "FROM T", " ORDER BY NAME"}},
        {{"SELECT *", "FROM T", "order   by  KOD"}, {"SELECT *", "FROM T", "ORDER BY NAME"}},
        {{"SELECT  A,   B FROM T ORDER BY A DESC"}, {"SELECT A, B FROM T ORDER BY NAME"}},
    };
    for (const auto& c : cases) {
        // A copy, as AddOrderBy edits the lines in place and the failure text still needs the
        // original.
        QStringList lines = c.lines;
        TQueryMan::AddOrderBy(lines, "NAME");
        EXPECT_EQ(lines, c.result) << c.lines.join("|").toStdString();
    }
}
