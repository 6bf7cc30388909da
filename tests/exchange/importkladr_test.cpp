// The import of the address classifier on a real embedded Firebird: the four
// classifier files written with our DBF module, the stored queries of the
// group in a "quercomm.dat" of the test, the levels loaded all at once or
// region by region in their transactions, the indexes of the unfiltered
// loads, the header bytes, the cancel, the refused region codes and the work
// tables that never stay behind.
#include "../ChildAnswer.h"
#include "KladrFixture.h"

#include "platform/Exception.h"

#include "common/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using ImportKladrTest = TKladrFixture;

}  // namespace

// The blank before the number comes from the message itself: the text after its colon, " 1200", is
// put between "загружено" and " записей". A message without a colon is used whole, so "без
// двоеточия" follows with no blank. A percent of -1 leaves out the percent part, while 0 is still
// shown as "0%".
TEST(KladrProgress, LinesOfTheReports)
{
    struct TCase {
        int Percent;
        const char* Message;
        const char* Line;
    } cases[] = {
        {45, "Записано: 1200", "Улицы РФ\n45%загружено 1200 записей"},
        {-1, "Записано: 7", "Улицы РФ\nзагружено 7 записей"},
        {0, "без двоеточия", "Улицы РФ\n0%загруженобез двоеточия записей"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TImportKladr::ProgressLine("Улицы РФ", c.Percent, QString::fromUtf8(c.Message)),
                  QString::fromUtf8(c.Line));
}

TEST_F(ImportKladrTest, RegionListFromTheMainFile)
{
    auto import = NewImport();
    // Both lists start with an entry of their own, so the exact comparisons below also show that
    // LoadRegions replaces what it is given instead of adding to it.
    QStringList codes{"old"}, items{"old"};
    import->LoadRegions(Kladr, 0, &codes, &items);
    EXPECT_EQ(codes, (QStringList{"50", "77", "78"}));
    EXPECT_EQ(items, (QStringList{"50 Московская обл", "77 Москва г", "78 Санкт-Петербург г"}));
    EXPECT_EQ(WorkTablesLeft(), 0);
    // The count is of records, not of regions. It agrees with the unfiltered load in the next
    // test, where the four levels get 3 + 2 + 1 + 2 = 8 rows.
    EXPECT_TRUE(Statuses.last().startsWith("Регионы РФ\n100%загружено 8 записей")) << Statuses.last().toStdString();
}

// Two empty region lists with both flags true mean a load without a filter. The same lists with
// both flags false load nothing, as EveryRegionExcludedLoadsNothing shows, so an empty list alone
// does not say which of the two is wanted.
TEST_F(ImportKladrTest, NoRegionListLoadsEverythingWithoutIndexesMeanwhile)
{
    // No classifier row has this code, so its absence from KLAD_N at the end can only come from
    // the emptying before the load.
    Db.Exec("INSERT INTO KLAD_N (CODE, NAME) VALUES ('9900000000100', 'stale')");
    std::vector<int> indexesWhileLoading;
    // The hook runs inside the import, and the bare title is the moment to look at the table. The
    // delete, progress and indexing lines carry more text after a line break, so an exact
    // comparison passes over them.
    OnStatus = [&](const QString& line) {
        if (line == "Населенные пункты РФ")
            indexesWhileLoading.push_back(Indexes("KLAD_N"));
        if (line == "Улицы РФ")
            indexesWhileLoading.push_back(Indexes("STREET"));
        if (line == "Дома РФ")
            indexesWhileLoading.push_back(Indexes("DOMA"));
    };
    auto import = NewImport();
    ASSERT_TRUE(ImportAll(*import, {}, {}, true, true));
    EXPECT_EQ(Codes("KLAD_"), (QStringList{"5000000000000", "7700000000000", "7800000000000"}));
    EXPECT_EQ(Codes("KLAD_R"), (QStringList{"5000100000000", "7800100000000"}));
    EXPECT_EQ(Codes("KLAD_G"), (QStringList{"5000000100000"}));
    EXPECT_EQ(Codes("KLAD_N"), (QStringList{"5000100000100", "7700000000100"})) << "emptied first";
    EXPECT_EQ(Codes("STREET").size(), 3);
    EXPECT_EQ(Codes("DOMA").size(), 2);
    EXPECT_EQ(Column("SELECT SOCRNAME FROM SOCR ORDER BY 1"), (QStringList{"Город", "Область"}));
    EXPECT_EQ(Column("SELECT NAME FROM KLAD_ WHERE CODE = '7700000000000'"), QStringList{"Москва"});
    // Three entries mean that each bare title came once, and the zeros that the indexes were gone
    // by then. The checks that follow find one index on each table again.
    EXPECT_EQ(indexesWhileLoading, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Indexes("KLAD_N"), 1);
    EXPECT_EQ(Indexes("STREET"), 1);
    EXPECT_EQ(Indexes("DOMA"), 1);
    EXPECT_TRUE(Statuses.contains("Населенные пункты РФ\nиндексация"));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, LocalitiesOnlyWithAStreetsFileStopsAtTheStreets)
{
    auto import = NewImport();
    // The localities get three region codes and the streets an empty list, with the second flag
    // false. The localities are therefore loaded, and the import ends with a message when it comes
    // to the streets.
    EXPECT_FALSE(ImportAll(*import, {"50", "77", "78"}, {}, true, false));
    EXPECT_EQ(BoxTexts(), QStringList{"Нет данных для загрузки улиц"});
    EXPECT_EQ(Codes("KLAD_").size(), 3);
    EXPECT_TRUE(Codes("STREET").isEmpty());
    EXPECT_TRUE(Codes("DOMA").isEmpty());
    EXPECT_TRUE(Column("SELECT SCNAME FROM SOCR").isEmpty()) << "no step after the streets";

    // Without a streets file the houses load nothing and say nothing.
    Boxes.clear();
    // A second importer runs on the same database, which still holds the localities of the first
    // run. SOCR was empty until now, so its two rows below show that this run went past the
    // streets and houses to the last step.
    auto again = NewImport();
    EXPECT_TRUE(ImportAll(*again, {"50", "77", "78"}, {}, true, false, QStringLiteral("")));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Codes("DOMA").isEmpty());
    EXPECT_EQ(Column("SELECT SCNAME FROM SOCR").size(), 2);
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, OneRegionExcludedTwoChosenRegionByRegion)
{
    // Of the two old rows only the one of region 77 may be replaced. Region 78 is not in the
    // lists, so its row has to keep the old name, which proves that the delete is limited to the
    // chosen region.
    Db.Exec("INSERT INTO KLAD_ (CODE, NAME) VALUES ('7800000000000', 'прежний')");
    Db.Exec("INSERT INTO KLAD_ (CODE, NAME) VALUES ('7700000000000', 'прежний')");
    auto import = NewImport();
    // The first list selects the regions of the four upper levels, the second those of the streets
    // and houses. Region 50 therefore gets its localities but no streets, and region 77 gets both.
    ASSERT_TRUE(ImportAll(*import, {"50", "77"}, {"77"}, false, false));
    EXPECT_EQ(Column("SELECT CODE || ' ' || NAME FROM KLAD_ ORDER BY CODE"),
              (QStringList{"5000000000000 Московская", "7700000000000 Москва", "7800000000000 прежний"}));
    EXPECT_EQ(Codes("KLAD_R"), QStringList{"5000100000000"});
    EXPECT_EQ(Codes("KLAD_N"), (QStringList{"5000100000100", "7700000000100"}));
    EXPECT_EQ(Codes("STREET"), QStringList{"77000000000000100"});
    EXPECT_EQ(Codes("DOMA"), QStringList{"7700000000000010001"});
    EXPECT_FALSE(Statuses.join('|').contains("индексация")) << "per region the indexes stay";
    // Every level of the first region, then of the second.
    QStringList deletes;
    for (const QString& s : Statuses)
        if (s.endsWith("\nудаление"))
            deletes << s.section('\n', 0, 0);
    EXPECT_EQ(deletes, (QStringList{"Регионы РФ", "Районы РФ", "Города РФ", "Населенные пункты РФ", "Регионы РФ",
                                    "Районы РФ", "Города РФ", "Населенные пункты РФ", "Улицы РФ", "Дома РФ",
                                    "Справочник сокращений"}));
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, EveryRegionExcludedLoadsNothing)
{
    auto import = NewImport();
    // The lists are empty as in the unfiltered load, but both flags are false. Nothing is
    // selected, and the import answers false with a message instead of falling back to loading
    // everything.
    EXPECT_FALSE(ImportAll(*import, {}, {}, false, false));
    EXPECT_EQ(BoxTexts(), QStringList{"Нет данных для загрузки регоинов, районов,городов и населенных пунктов"});
    EXPECT_TRUE(Codes("KLAD_").isEmpty());
}

TEST_F(ImportKladrTest, ACancelBetweenTheDistrictsDeleteAndLoadLeavesThemAsTheyWere)
{
    // This row belongs to region 77 and is what the second districts delete removes. It can be
    // there at the end only if that delete was undone.
    Db.Exec("INSERT INTO KLAD_R (CODE, NAME) VALUES ('7700100000000', 'прежний')");
    // The bare districts title comes once for each region, so the second one belongs to region 77,
    // after region 50 has had its districts and cities loaded. The delete line has a suffix and is
    // not counted.
    int districts = 0;
    OnStatus = [&](const QString& line) {
        if (line == "Районы РФ" && ++districts == 2)
            Stop = true;
    };
    auto import = NewImport();
    EXPECT_FALSE(ImportAll(*import, {"50", "77"}, {"50", "77"}, false, true));
    EXPECT_EQ(Codes("KLAD_R"), (QStringList{"5000100000000", "7700100000000"})) << "the delete rolled back";
    // The top row of region 77 stays although its districts were rolled back. The levels are
    // committed one by one, so a cancel loses the level in progress and keeps those finished
    // before it.
    EXPECT_EQ(Codes("KLAD_"), (QStringList{"5000000000000", "7700000000000"}));
    EXPECT_EQ(Codes("KLAD_G"), QStringList{"5000000100000"}) << "nothing after the cancel";
    EXPECT_TRUE(Codes("STREET").isEmpty());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, TheAbbreviationsRunBothQueriesBeforeLookingAtACancel)
{
    // The stop is raised as early as this step allows, on its delete line. A check for the cancel
    // between the two queries would leave SOCR empty or as it was before.
    OnStatus = [&](const QString& line) {
        if (line == "Справочник сокращений\nудаление")
            Stop = true;
    };
    auto import = NewImport();
    // Only the abbreviations have a path here. The result is false because of the cancel, yet both
    // rows are in the table: the answer tells that the import was stopped, not that nothing was
    // written.
    EXPECT_FALSE(import->Import(QString(), 0, QString(), 0, QString(), 0, Socr, 0, {}, {}, true, true));
    EXPECT_EQ(Column("SELECT SOCRNAME FROM SOCR ORDER BY 1"), (QStringList{"Город", "Область"}));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, ATableMissingFromTheCatalogueIsToldWithItsEmptyingQuery)
{
    // This row shows whether the emptying touched the table. The import has to fail before that
    // and leave the row in place.
    Db.Exec("INSERT INTO STREET (CODE, NAME) VALUES ('77000000000000900', 'прежняя')");
    const QString path = Path("EMPTY.DAT");
    {
        // The container gets a version and no tables. The inner scope ends the object before the
        // catalogue below reads the same file.
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
    }
    TTblMan empty;
    empty.SetUsePriorities(false);
    empty.SetDatFiles({{path, 0}});
    empty.LoadCatalog();
    auto import = NewImport();
    import->Catalogue = &empty;
    try {
        import->Import(QString(), 0, Street, 0, QString(), 0, QString(), 0, {}, {}, true, true);
        // ADD_FAILURE lets the test run on, where FAIL would return at once, so the checks of the
        // table and of the work tables are still made after a wrong success.
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        // Only the beginning is compared: the query's full alias and the heading of the diagnosis.
        // The diagnosis itself is left free.
        EXPECT_TRUE(e.Message().startsWith("Ошибка при выполнении запроса Импорт КЛАДР.STREET_TRUNC\nДиагностика: "))
            << e.Message().toStdString();
    }
    EXPECT_EQ(Codes("STREET"), QStringList{"77000000000000900"}) << "the table as it was";
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, ARegionCodeIsTwoDigitsOrRefused)
{
    // Length and characters are both tested: "777" and "7" have the wrong length, while "7'", "7%"
    // and "ab" have two characters that are not both digits. A quote and a percent sign carry
    // meaning in an SQL literal and a LIKE pattern, so a length check alone would not do.
    for (const char* code : {"7'", "777", "7", "7%", "ab"}) {
        SCOPED_TRACE(code);
        auto import = NewImport();
        try {
            ImportAll(*import, {QString::fromUtf8(code)}, {}, false, false);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("Неверный код региона")) << e.Message().toStdString();
        }
    }
    EXPECT_TRUE(Codes("KLAD_").isEmpty());
    EXPECT_EQ(WorkTablesLeft(), 0);
}

TEST_F(ImportKladrTest, HeaderBytesAreRewritten)
{
    // Opening with ReadWrite keeps the content, where WriteOnly alone would cut the file to
    // nothing. The first write moves the position on, so the second byte lands at 29. A failed
    // assertion leaves just the lambda, not the test.
    auto setBytes = [](const QString& path, char b28, char b29) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(28);
        f.write(&b28, 1);
        f.write(&b29, 1);
    };
    auto bytes = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray b = f.readAll();
        // The cast to quint8 comes first because a plain char may be signed, and a byte from 0x80
        // up would then compare as a negative number.
        return std::make_pair(int(quint8(b[28])), int(quint8(b[29])));
    };
    setBytes(Socr, 1, 0x65);
    auto import = NewImport();
    import->PrepareDbfHeader(Socr, 0x57);
    // Starting from 1 and 0x65, byte 28 is cleared and byte 29 takes the code page asked for. The
    // next call shows that a code page of 0 is written like any other value.
    EXPECT_EQ(bytes(Socr), std::make_pair(0, 0x57));
    EXPECT_EQ(ReadDbfCodePage(Socr), 0x57);
    import->PrepareDbfHeader(Socr, 0);
    EXPECT_EQ(bytes(Socr), std::make_pair(0, 0));
    // A file that does not exist reads as 0, the same answer as for a file whose byte is 0. The
    // caller can't tell the two apart by this value.
    EXPECT_EQ(ReadDbfCodePage(Path("none.dbf")), 0);
    // A file that is a link (by a relative name) is replaced by a copy of the
    // file it names, and the copy's header is rewritten: the file named
    // keeps its bytes.
    {
        QTemporaryDir outside;
        const QString named = QDir(outside.path()).filePath("socrbase.dbf");
        // The rename moves the real file out and frees its old path for the link made below.
        ASSERT_TRUE(QFile::rename(Socr, named));
        setBytes(named, 1, 0x65);
        QFile original(named);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        // A relative link is resolved from the folder the link is in, not from the current
        // directory. The name "../folder/socrbase.dbf" therefore works as long as both temporary
        // folders have the same parent.
        const QByteArray relative = "../" + QFile::encodeName(QDir(outside.path()).dirName()) + "/socrbase.dbf";
        ASSERT_EQ(::symlink(relative.constData(), QFile::encodeName(Socr).constData()), 0);
        import->PrepareDbfHeader(Socr, 0x57);
        EXPECT_FALSE(QFileInfo(Socr).isSymLink());
        EXPECT_EQ(bytes(Socr), std::make_pair(0, 0x57));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), before);
    }
    // A file read in code page 1251 when its byte says so.
    setBytes(Socr, 0, 0x26);
    // The 0x57 handed to Import takes the place of the 0x26 on the disk and decides how the text
    // is read. The import itself succeeds without a message; just the names come out different.
    EXPECT_TRUE(import->Import(QString(), 0, QString(), 0, QString(), 0, Socr, 0x57, {}, {}, true, true));
    EXPECT_NE(Column("SELECT SOCRNAME FROM SOCR ORDER BY 1"), (QStringList{"Город", "Область"}))
        << "866 bytes read as 1251";
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ImportKladrTest, MissingAndDamagedFiles)
{
    auto import = NewImport();
    // A missing file is answered with a message box and false, while the damaged file below raises
    // an exception. A caller has to be ready for both.
    EXPECT_FALSE(import->Import(Path("nope.dbf"), 0, QString(), 0, QString(), 0, QString(), 0, {}, {}, true, true));
    EXPECT_EQ(BoxTexts(), QStringList{"Файл " + Path("nope.dbf") + " не найден"});

    QFile damaged(Path("kladr.dbf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate drops the old table, so these 40 bytes are the whole file. The exception has to
    // name the file, as an import may be given four of them.
    damaged.write(QByteArray(40, '\x03'));
    damaged.close();
    auto again = NewImport();
    try {
        again->Import(Kladr, 0, QString(), 0, QString(), 0, QString(), 0, {}, {}, true, true);
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("kladr.dbf")) << e.Message().toStdString();
    }
    EXPECT_EQ(WorkTablesLeft(), 0);

    // A query missing from the container is named with its full alias.
    QFile::remove(QueryFile);
    // The temporary object is gone at the end of this statement, so the empty container is
    // finished before the import looks for its queries in it.
    ASSERT_TRUE(TConfigBase().Create(QueryFile, 512));
    auto third = NewImport();
    try {
        third->Import(QString(), 0, QString(), 0, QString(), 0, Socr, 0, {}, {}, true, true);
        ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Ошибка при выполнении запроса Импорт КЛАДР.SOCR_DEL\nДиагностика: "))
            << e.Message().toStdString();
    }
    EXPECT_EQ(WorkTablesLeft(), 0);
}

// A file nobody may write, or a link to the file in a folder the user may
// not write (the link may not be replaced by a changed copy): the header
// stays, the message names the file and the code page, and the import goes
// on. Run by an unprivileged child, as the superuser writes anything.
TEST(KladrHeader, AReadOnlyFileIsReportedAndLeftAsItIs)
{
    // The rights for group and others matter because the child may run as a different user than
    // the owner of the folders. Without the execute right it could not even reach the file by its
    // path.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther;
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link in a folder the user may not write" : "a read-only file");
        QTemporaryDir dir, outside;
        // QTemporaryDir creates its folders for the owner alone. They are opened for reading here,
        // and the owner keeps the write right until the files are in place.
        for (const QTemporaryDir* d : {&dir, &outside})
            QFile::setPermissions(d->path(), readable | QFile::WriteOwner);
        const QString path = dir.filePath("kladr.dbf");
        // `path` is the name handed to the import and `named` the file that holds the bytes. They
        // differ only in the pass with the link.
        const QString named = link ? outside.filePath("kladr.dbf") : path;
        {
            TDBFTable table;
            table.Folder = QFileInfo(named).path() + u'/';
            table.TableName = QStringLiteral("kladr.dbf");
            // This is a 32-byte DBF field descriptor: the name from byte 0, the type C at byte 11
            // and the width 13 at byte 16. One character field is enough for a table with a valid
            // header.
            QByteArray d(32, '\0');
            d.replace(0, 4, "CODE");
            d[11] = 'C';
            d[16] = char(13);
            table.AddFieldDef(d.constData());
            table.CreateTable();
            table.CloseTable();
        }
        QFile file(named);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(28);
        file.write("\x01\x65", 2);
        file.close();
        const QByteArray before = [&] {
            QFile f(named);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        if (link) {
            ASSERT_TRUE(QFile::link(named, path));
            // Replacing the link would need a new entry in its folder, so taking the write right
            // from the folder is what blocks it. The file it points to keeps its own rights.
            QFile::setPermissions(dir.path(), readable);
        } else {
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }

        const TChildAnswer child = AnswerOfAChild([&] {
            // The group has to go first, since a process that has given up the superuser may no
            // longer change it. If either call fails, the child answers "skip" rather than test
            // with rights that would let the write succeed.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return QByteArray("skip");
            QStringList texts;
            // The presenter collects the message texts and answers IDOK, so no box waits for a
            // user. The texts go back to the parent as the child's answer and are compared there.
            THookScope<IMessageBoxPresenter> presenter{[&texts](const TMessageBoxRequest& r) {
                texts << r.text;
                return IDOK;
            }};
            TImportKladr import(QStringLiteral("NONE"));
            // The file holds 1 and 0x65. The first call asks for 0x57, so both bytes would have to
            // change; the second asks for the 0x65 already there, and just byte 28 is left to
            // change.
            try {
                import.PrepareDbfHeader(path, 0x57);
                import.PrepareDbfHeader(path, 0x65);
            } catch (const Exception& e) {
                texts << e.Message();
            }
            return texts.join(u'|').toUtf8();
        });
        // The write right comes back before anything can leave the loop, because QTemporaryDir
        // could not remove the folder's content without it. GTEST_SKIP below returns from the test
        // at once.
        QFile::setPermissions(dir.path(), readable | QFile::WriteOwner);
        const QByteArray& answer = child.Answer;
        if (answer == "skip")
            GTEST_SKIP() << "no unprivileged user";
        // The code page message replaces the index flag's; with the code page
        // already right only the flag is reported.
        EXPECT_EQ(QString::fromUtf8(answer),
                  "Невозможно поменять кодовую страницу в файле " + path + "\n Файл доступен только для чтения|" +
                      "Невозможно поменять признак использования индексов в файле " + path +
                      "\n Файл доступен только для чтения");
        QFile after(named);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        EXPECT_EQ(QFileInfo(path).isSymLink(), link);
        // The listing includes hidden entries, so a temporary copy left behind by the refused
        // rewrite would show up here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"kladr.dbf"});
    }
}
