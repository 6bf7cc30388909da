// The table catalogue over several DAT files: merging by priority, lookups,
// saving into the right file, deleting, and what a file that does not open
// does to the catalogue.
#include "database/DatFilePath.h"
#include "TblTestUtil.h"

#include "dataset/XTableError.h"

#include <QFile>

namespace {

// Small DAT files are written, their paths and priorities go to a TTblMan, and the tests check
// what the merged catalogue answers. Loading happens on LoadCatalog or on the first lookup. An
// entry first carries properties; GetTblInfo reads the fields, and GetItemTblInfo fills a caller's
// description to edit, which SaveTblInfo writes to a file, leaving the entry stale. Entries and
// descriptions are shared pointers, so what a caller holds survives reloads. The fixture keeps the
// load protocol in its own fields.
class TblManTest : public TblFixture {
protected:
    TblManTest()
    {
        man.ShowProtocol = [this](const QStringList& lines, const QString& caption) {
            protocolCaption = caption;
            shownProtocol = lines;
        };
    }

    // Callers need no LoadCatalog before this, since FillList loads a catalogue that is not loaded
    // yet. With false the texts come out as bare aliases, without the bracketed caption that
    // FullLoadKeepsRawCopiesForComparison gets.
    static QStringList Aliases(TTblMan& m)
    {
        QStringList out;
        TTblList list;
        m.FillList(list, false);
        for (const auto& entry : list)
            out << entry.Text;
        return out;
    }

    TTblMan man;
    QStringList shownProtocol;
    QString protocolCaption;
};

TEST_F(TblManTest, MergeByPriority)
{
    struct Case {
        const char* name;
        int firstPriority;
        int secondPriority;
        QString keptCaption;
        bool protocol;
    };
    // The system priority is 40 by default.
    const Case cases[] = {
        {"equal priorities keep the first and report both", 50, 50, "из первого", true},
        {"a system file before a user file keeps the system one", 40, 50, "из первого", false},
        {"a user file before a system file keeps the user one", 50, 40, "из первого", false},
        {"a higher user file replaces a lower user file", 45, 50, "из второго", false},
        {"a lower file after a higher one loses", 50, 45, "из первого", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = MakeDat("first.dat", c.firstPriority, {{"ORDERS", "из первого", {"A"}}, {"ONLY1", "", {}}});
        const QString second = MakeDat("second.dat", c.secondPriority, {{"ORDERS", "из второго", {"B"}}});
        // A new manager for each case, because the files are rewritten under the same two names
        // and no entries may carry over. It needs its own hook, as the fixture's is set on man.
        TTblMan m;
        m.ShowProtocol = [&](const QStringList& lines, const QString&) { shownProtocol = lines; };
        shownProtocol.clear();
        m.SetDatFiles({{first, c.firstPriority}, {second, c.secondPriority}});
        m.LoadCatalog();
        // In the 45/50 case the description comes from second.dat, yet ORDERS still stands before
        // ONLY1: the replacement takes over the loser's position instead of going to the end.
        EXPECT_EQ(Aliases(m), (QStringList{"ORDERS", "ONLY1"}));  // the winner keeps the place
        EXPECT_EQ(m.FindItem("orders")->TblInfo->Caption, c.keptCaption);
        // Three entries against two listed aliases: the ORDERS that lost the merge stays in
        // AllItems, next to the winner and ONLY1.
        EXPECT_EQ(m.GetItems().AllItems().size(), 3u);
        if (c.protocol)
            EXPECT_EQ(shownProtocol, QStringList{"Описание 'ORDERS' содержится одновременно в дат-файлах " + second
                                                 + " и " + first});
        else
            EXPECT_TRUE(shownProtocol.isEmpty());
        // The default file follows priority alone, with ties going to the first. For 40/50 it is
        // second.dat, although the ORDERS kept by the merge comes from first.dat, so saves can go
        // to a file other than the one read.
        const QString defaultFile = c.secondPriority > c.firstPriority ? second : first;
        EXPECT_EQ(m.CurrentFile(), defaultFile);
        EXPECT_EQ(m.GetItems().DefaultFile(), defaultFile);
    }
}

// A large file is read in parts side by side when the reading needs no
// database: every table still lands in its own description, in file order.
TEST_F(TblManTest, ManyTablesEachLandInTheirOwnDescription)
{
    const QString path = Path("many.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (int i = 0; i < 800; ++i) {
            TTblInfo info;
            // Padding to four digits gives T0000 to T0799, so the expected alias can be rebuilt
            // from an entry's position in the check below.
            const QString alias = QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
            Describe(info, {alias, "Таблица " + alias, {"F" + alias}});
            info.WriteParts(base, -1, false);
        }
        base.Close();
    }
    // Both ways of reading are checked for order and ownership, but the fields are compared just
    // for TBL_READ_NO_TRANSLATE.
    for (int options : {int(TBL_READ_NO_TRANSLATE), int(TBL_READ_PROPERTIES)}) {
        TTblMan m;
        m.SetDatFiles({{path, 50}});
        m.LoadCatalog(options, true);
        const auto& items = m.GetItems().AllItems();
        // An assertion that stops the test, because the loop below trusts the size when it turns
        // positions into aliases.
        ASSERT_EQ(items.size(), 800u);
        for (size_t i = 0; i < items.size(); ++i) {
            const TTblInfo& info = *items[i]->TblInfo;
            const QString alias = QStringLiteral("T%1").arg(int(i), 4, 10, QLatin1Char('0'));
            ASSERT_EQ(info.Alias, alias);
            EXPECT_EQ(info.Caption, "Таблица " + alias);
            // The description points back to its entry through a weak pointer. A mix-up between
            // parts read side by side would show here as a link to a neighbour's entry.
            EXPECT_EQ(info.Item.lock(), items[i]);
            EXPECT_FALSE(info.RawPart.isEmpty());
            if (options == TBL_READ_NO_TRANSLATE) {
                ASSERT_EQ(info.Fields.Count(), 1);
                EXPECT_EQ(info.Fields.GetItem(0)->Alias, "F" + alias);
            }
        }
    }
}

TEST_F(TblManTest, ProtocolWindowCaption)
{
    const QString a = MakeDat("a.dat", 50, {{"T", "", {}}});
    const QString b = MakeDat("b.dat", 50, {{"T", "", {}}});
    man.SetDatFiles({{a, 50}, {b, 50}});
    man.LoadCatalog();
    EXPECT_EQ(protocolCaption, "Протокол загрузки мастера таблиц");
    // One duplicated alias gives one protocol line, and the lines stay readable from the manager
    // after the hook has shown them.
    EXPECT_EQ(man.LoadProtocol().size(), 1);
}

TEST_F(TblManTest, LookupIgnoresCaseAndAnswersTheFirstInOrder)
{
    // The merge compares exactly: both spellings stay in the catalogue.
    // (One file cannot hold both: its part names ignore the case of Latin letters.)
    const QString a = MakeDat("a.dat", 50, {{"Orders", "первый", {}}});
    const QString b = MakeDat("b.dat", 50, {{"ORDERS", "второй", {}}, {"Счета", "", {}}});
    man.SetDatFiles({{a, 50}, {b, 50}});
    // This call also does the first load; no LoadCatalog came before it. Orders and ORDERS have
    // equal priorities but count as different aliases, so neither displaces the other.
    EXPECT_EQ(Aliases(man), (QStringList{"Orders", "ORDERS", "Счета"}));
    EXPECT_EQ(man.FindItem("orders")->TblInfo->Caption, "первый");
    EXPECT_EQ(man.FindItem("СЧЕТА")->TblInfo->Alias, "Счета");
    EXPECT_EQ(man.FindItem("nothing"), nullptr);

    // After the first leaves, the second answers; a new entry is found at once.
    man.DeleteTblInfo(man.FindItem("Orders"), false);
    // The deletion ran without a rebuild, so the answer comes from the entries already loaded. A
    // lookup index that still pointed at the deleted entry would fail here.
    EXPECT_EQ(man.FindItem("orders")->TblInfo->Caption, "второй");
    TTblItemPtr added = man.GetItems().AddItem(QString());
    // The alias is set after the entry was added with an empty description, so an index filled at
    // the moment of adding would miss it.
    added->TblInfo->Alias = "NEWT";
    EXPECT_EQ(man.FindItem("newt"), added);
    // A description renamed behind the catalogue's back is still found.
    added->TblInfo->Alias = "RENAMED";
    // The lookup must check the alias it finds against the live description: the old name has to
    // stop answering as soon as the new one starts.
    EXPECT_EQ(man.FindItem("newt"), nullptr);
    EXPECT_EQ(man.FindItem("renamed"), added);
}

TEST_F(TblManTest, FileThatDoesNotOpenIsReportedAndKeepsTheCatalogue)
{
    const QString good = MakeDat("good.dat", 50, {{"ORDERS", "", {}}});
    const QString missing = Path("missing.dat");

    // A first load that fails leaves the catalogue unloaded: the next use tries again.
    man.SetDatFiles({{good, 50}, {missing, 50}});
    try {
        man.LoadCatalog();
        FAIL() << "no error";
    } catch (const EConfigBase& e) {
        EXPECT_TRUE(e.Message().contains(missing));
    }
    EXPECT_FALSE(man.IsLoaded());
    // GetItems gives the entries as they are and does not start a load; otherwise this line would
    // throw like FindItem below. Zero entries show that the tables of good.dat, though readable,
    // were not left behind half loaded.
    EXPECT_EQ(man.GetItems().Count(), 0);
    EXPECT_THROW(man.FindItem("ORDERS"), EConfigBase);
    EXPECT_EQ(man.DatFiles().size(), 2u);  // the file stays listed

    // Once the file is there the catalogue loads.
    MakeDat("missing.dat", 50, {{"CLIENTS", "", {}}});
    // No new SetDatFiles is needed: the failed load kept both paths, and this lookup repeats the
    // load with them.
    EXPECT_NE(man.FindItem("clients"), nullptr);
    const TTblItemPtr orders = man.FindItem("ORDERS");
    ASSERT_NE(orders, nullptr);

    // A later failing load keeps what was loaded.
    QFile::remove(missing);
    EXPECT_THROW(man.LoadCatalog(), EConfigBase);
    EXPECT_TRUE(man.IsLoaded());
    // The same pointer, not just the same alias, so a failed reload must leave the current entries
    // in place and swap in new ones after all files have been read.
    EXPECT_EQ(man.FindItem("ORDERS"), orders);
    EXPECT_NE(man.FindItem("CLIENTS"), nullptr);
}

TEST_F(TblManTest, FileOfAnotherKindIsRefused)
{
    const QString other = Path("tfman.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(other, 512));
        // The number 86 is the one used for table catalogues as well, so the kind "TF" instead of
        // "TB" is what has to get the file refused.
        base.SetVersion(86, "TF");
    }
    const QString good = MakeDat("good.dat", 50, {{"ORDERS", "", {}}});
    man.SetDatFiles({{good, 50}, {other, 50}});
    EXPECT_ANY_THROW(man.LoadCatalog());
    // The good file is listed first, and still one refused file makes the whole load fail.
    EXPECT_FALSE(man.IsLoaded());
}

TEST_F(TblManTest, ErrorsOfUnknownAndEmptyAliases)
{
    man.SetDatFiles({{MakeDat("a.dat", 50, {{"ORDERS", "", {}}}), 50}});
    TTblInfo info;
    try {
        man.LoadTblInfo("", info, 0);
        FAIL();
    } catch (const EXTableError& e) {
        // With no alias there is nothing to name, so the message lacks the table heading that the
        // calls below expect.
        EXPECT_EQ(e.Message(), "Не задан псевдоним таблицы");
    }
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and without it the braced list could not deduce one element type for the loop.
    for (auto call : {+[](TTblMan& m, TTblInfo& i) { m.LoadTblInfo("NOPE", i, 0); },
                      +[](TTblMan& m, TTblInfo&) { m.GetTblInfo("NOPE"); }}) {
        try {
            call(man, info);
            FAIL();
        } catch (const EXTableError& e) {
            EXPECT_EQ(e.Message(), "Таблица:  NOPE\nНет описания таблицы 'NOPE'");
        }
    }
}

TEST_F(TblManTest, LoadReadsPropertiesOnlyAndGetTblInfoTheRest)
{
    const QString a = MakeDat("a.dat", 50, {{"ORDERS", "Заказы", {"ID", "SUMMA"}}});
    man.SetDatFiles({{a, 50}});
    const TTblItemPtr item = man.FindItem("ORDERS");
    ASSERT_NE(item, nullptr);
    // Stale here means that the fields are not read yet: the entry has its properties and a field
    // count of 0 until GetTblInfo reads the rest and clears the flag.
    EXPECT_TRUE(item->Stale);
    EXPECT_EQ(item->TblInfo->Fields.Count(), 0);
    EXPECT_EQ(item->TblInfo->Item.lock(), item);

    const std::shared_ptr<TTblInfo> info = man.GetTblInfo("orders");
    EXPECT_FALSE(item->Stale);
    EXPECT_EQ(info->Fields.Count(), 2);
    EXPECT_EQ(info->Caption, "Заказы");
    EXPECT_EQ(man.GetTblInfo("ORDERS"), info);  // fresh: the same object

    // FillTblInfo fills the caller's own object instead of handing out the shared one, yet the
    // copy is linked to the same entry, which is how a later save can find it.
    TTblInfo copy;
    EXPECT_TRUE(man.FillTblInfo("Orders", copy, 0));
    EXPECT_EQ(copy.Fields.Count(), 2);
    EXPECT_EQ(copy.Item.lock(), item);
}

TEST_F(TblManTest, FullLoadKeepsRawCopiesForComparison)
{
    const QString a = MakeDat("a.dat", 50, {{"ORDERS", "Заказы", {"ID"}}});
    const QString b = MakeDat("b.dat", 50, {{"ORDERS", "Заказы", {"ID"}}});
    const QString c = MakeDat("c.dat", 50, {{"ORDERS", "Заказы!", {"ID"}}});
    // Returns the manager and not the entry, so that it stays alive while the test holds
    // references into its descriptions. EXPECT is used inside because ASSERT returns without a
    // value, which does not compile in a lambda that returns one.
    auto load = [](const QString& path) {
        auto m = std::make_unique<TTblMan>();
        m->SetUsePriorities(false);
        m->SetDatFiles({{path, 0}});
        TTblList list;
        m->LoadCatalogAndFill(list, true, TBL_READ_NO_TRANSLATE, true);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Text, "ORDERS - [Заказы" + QString(path.endsWith("c.dat") ? "!" : "") + "]");
        return m;
    };
    auto ma = load(a), mb = load(b), mc = load(c);
    const TTblInfo& ia = *ma->FindItem("ORDERS")->TblInfo;
    const TTblInfo& ib = *mb->FindItem("ORDERS")->TblInfo;
    const TTblInfo& ic = *mc->FindItem("ORDERS")->TblInfo;
    EXPECT_EQ(ia.Fields.Count(), 1);
    EXPECT_FALSE(ia.RawPart.isEmpty());
    EXPECT_EQ(ia.RawPart, ib.RawPart);
    // The files differ by the "!" in the caption. That changes the raw part of the table but not
    // the raw data of its field, so a comparison can tell which of the two was edited.
    EXPECT_NE(ia.RawPart, ic.RawPart);
    EXPECT_EQ(ia.Fields.GetItem(0)->RawData, ic.Fields.GetItem(0)->RawData);
}

TEST_F(TblManTest, SaveMovesFromALowerFileIntoTheCurrentOne)
{
    const QString system = MakeDat("system.dat", 40, {{"ORDERS", "Заказы", {"ID"}}});
    const QString user = MakeDat("user.dat", 50, {});
    man.SetDatFiles({{system, 40}, {user, 50}});
    const TTblItemPtr item = man.FindItem("ORDERS");
    ASSERT_EQ(item->DatFile, system);
    EXPECT_TRUE(TblIsReadOnlyByPriority(true, false, item->Priority));

    TTblInfo info;
    // A separate description is edited, so the catalogue's entry keeps its old caption until
    // SaveTblInfo.
    man.GetItemTblInfo(item, info);
    info.Caption = "Заказы клиентов";
    info.Fields.Add()->Alias = "SUMMA";
    man.SaveTblInfo(info, false);

    // The save goes to the default file, user.dat with priority 50, and the entry is moved there
    // with it. It is left stale, so the GetTblInfo below has to read the fields back from the new
    // file: ID plus SUMMA makes 2.
    EXPECT_EQ(item->DatFile, user);
    EXPECT_EQ(item->Priority, 50);
    EXPECT_TRUE(item->Stale);
    EXPECT_EQ(PartsOf(user), QStringList{"ORDERS"});
    EXPECT_EQ(PartsOf(system), QStringList{"ORDERS"});  // the system file is left alone
    EXPECT_EQ(audit, QStringList{"Изменено описание таблицы ORDERS|"});

    const std::shared_ptr<TTblInfo> read = man.GetTblInfo("ORDERS");
    EXPECT_EQ(read->Caption, "Заказы клиентов");
    EXPECT_EQ(read->Fields.Count(), 2);
}

TEST_F(TblManTest, SaveWithoutPrioritiesStaysInItsFile)
{
    const QString only = MakeDat("only.dat", -1, {{"ORDERS", "", {"ID"}}});
    man.SetUsePriorities(false);
    man.SetDatFiles({{only, 0}});
    const TTblItemPtr item = man.FindItem("ORDERS");
    TTblInfo info;
    man.GetItemTblInfo(item, info);
    info.Caption = "Изменено";
    man.SaveTblInfo(info, false);
    EXPECT_EQ(item->DatFile, only);
    // With priorities off the entry keeps the 0 given in the list, whatever is stored in the file,
    // and the save returns to the file it was read from.
    EXPECT_EQ(item->Priority, 0);
    EXPECT_EQ(man.GetTblInfo("ORDERS")->Caption, "Изменено");
}

TEST_F(TblManTest, RenameRemovesTheOldPartAndNewEntriesAreCreated)
{
    const QString user = MakeDat("user.dat", 50, {{"OLD", "", {"ID"}}, {"OTHER", "", {}}});
    man.SetDatFiles({{user, 50}});

    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("OLD"), info);
    info.Alias = "NEW";
    man.SaveTblInfo(info, false);
    // The renamed table is written as a new part after OTHER and the part OLD is removed, which is
    // why the order changes from OLD, OTHER to OTHER, NEW.
    EXPECT_EQ(PartsOf(user), (QStringList{"OTHER", "NEW"}));
    EXPECT_EQ(man.FindItem("OLD"), nullptr);
    EXPECT_NE(man.FindItem("new"), nullptr);

    // A new entry: an empty description on the main database, saved into the default file.
    const TTblItemPtr added = man.GetItems().AddItem(QString());
    TTblInfo fresh;
    man.GetItemTblInfo(added, fresh);
    EXPECT_TRUE(fresh.IsNew());
    EXPECT_EQ(fresh.DbAlias, "TALVEK");
    EXPECT_EQ(fresh.Item.lock(), added);
    fresh.Alias = "ADDED";
    man.SaveTblInfo(fresh, false);
    EXPECT_FALSE(fresh.IsNew());
    EXPECT_EQ(added->DatFile, user);
    EXPECT_EQ(PartsOf(user), (QStringList{"OTHER", "NEW", "ADDED"}));
    // A rename is logged as a change under the new alias. Creation is logged for the entry whose
    // description was new before the save, so the state must be looked at before the save clears
    // it.
    EXPECT_EQ(audit, (QStringList{"Изменено описание таблицы NEW|", "Создано описание таблицы ADDED|"}));
}

TEST_F(TblManTest, SaveRefreshesTheListWindow)
{
    man.SetDatFiles({{MakeDat("user.dat", 50, {{"T", "", {}}}), 50}});
    int refreshed = 0;
    man.OnSaved = [&] { ++refreshed; };
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("T"), info);
    man.SaveTblInfo(info, false);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(TblManTest, FailedSaveWritesNoAuditEvent)
{
    const QString user = MakeDat("user.dat", 50, {{"T", "", {}}});
    man.SetDatFiles({{user, 50}});
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("T"), info);
    // The description is already in memory, so the failure comes from the save itself. The audit
    // event must therefore be written after the file, not before it.
    QFile::remove(user);
    EXPECT_ANY_THROW(man.SaveTblInfo(info, false));
    EXPECT_TRUE(audit.isEmpty());
}

TEST_F(TblManTest, DeleteWithRebuildBringsTheDuplicateForward)
{
    const QString a = MakeDat("a.dat", 50, {{"T", "из a", {}}});
    const QString b = MakeDat("b.dat", 50, {{"T", "из b", {}}});
    man.SetDatFiles({{a, 50}, {b, 50}});
    const TTblItemPtr first = man.FindItem("T");
    ASSERT_EQ(first->DatFile, a);
    man.DeleteTblInfo(first, true);
    EXPECT_EQ(PartsOf(a), QStringList{});
    EXPECT_EQ(audit, QStringList{"Удалено описание таблицы T|"});
    // The rebuild works from entries already in memory and leaves the catalogue marked as not
    // loaded. The checks below go through GetItems for that reason: FindItem would load the files
    // again and hide what the rebuild did.
    EXPECT_FALSE(man.IsLoaded());
    EXPECT_EQ(man.GetItems().Count(), 1);
    EXPECT_EQ(man.GetItems().GetItem(0)->TblInfo->Caption, "из b");
    // The deleted entry lives on for its holder.
    EXPECT_EQ(first->TblInfo->Caption, "из a");
}

TEST_F(TblManTest, EntriesAndDescriptionsInUseOutliveReloadsAndDeletions)
{
    const QString a = MakeDat("a.dat", 50, {{"ORDERS", "Заказы", {"ID", "SUMMA"}}, {"CLIENTS", "", {"ID"}}});
    man.SetDatFiles({{a, 50}});
    TTblItemPtr item = man.FindItem("ORDERS");
    std::shared_ptr<TTblInfo> info = man.GetTblInfo("ORDERS");
    // A plain pointer into the fields owned by info. It stays valid as long as info is held and
    // nobody changes that object's field list.
    TTblField* field = info->Fields.GetItem(1);
    TTblItemPtr clients = man.FindItem("CLIENTS");

    man.LoadCatalog();                         // every entry made anew
    man.DeleteTblInfo(man.FindItem("CLIENTS"), true);
    EXPECT_NE(man.FindItem("ORDERS"), item);

    // What was handed out is whole.
    EXPECT_EQ(item->TblInfo->Alias, "ORDERS");
    EXPECT_EQ(info->Caption, "Заказы");
    EXPECT_EQ(field->Alias, "SUMMA");
    EXPECT_EQ(clients->TblInfo->Alias, "CLIENTS");

    // A save re-reads into a new object: the old one's fields stay.
    info->Caption = "Заказы 2";
    // The entry info was read from was replaced by the reload, so the save has to find the current
    // one by alias. It must not refill info itself, or field would be left dangling.
    man.SaveTblInfo(*info, false);  // its entry left the catalogue: the current one takes it
    EXPECT_EQ(field->Alias, "SUMMA");
    const std::shared_ptr<TTblInfo> reread = man.GetTblInfo("ORDERS");
    EXPECT_NE(reread, info);
    EXPECT_EQ(reread->Caption, "Заказы 2");
    EXPECT_EQ(man.GetItems().Count(), 1);
    EXPECT_EQ(PartsOf(a), QStringList{"ORDERS"});

    // A description whose table left every catalogue entry is refused.
    TTblInfo lost;
    lost.Alias = "LOST";
    // Without this the description might count as new, and a new one may be saved without an
    // entry. Marked as existing, it must match an entry by alias, and LOST matches none.
    lost.SetNew(false);
    EXPECT_THROW(man.SaveTblInfo(lost, false), EXTableError);
}

TEST_F(TblManTest, DatFileList)
{
    const QString a = Path("a.dat");
    man.AddDatFile(a, 50);
    man.AddDatFile(a, 40);  // a lower priority keeps the higher
    const QString b = Path("b.dat");
    man.AddDatFile(b, 30);
    man.AddDatFile(b, 45);
    ASSERT_EQ(man.DatFiles().size(), 2u);
    EXPECT_EQ(man.DatFiles()[0].Priority, 50);
    EXPECT_EQ(man.DatFiles()[1].Priority, 45);
    // The current file is b.dat, the one added last, although a.dat has the higher priority of 50.
    // No load has run here to choose a file by priority.
    EXPECT_EQ(man.CurrentFile(), b);
}

TEST_F(TblManTest, EmptyListLoadsTheCurrentFile)
{
    const QString cur = MakeDat("TBLMAN.DAT", -1, {{"T", "", {}}});
    man.SetCurrentFile(cur);
    EXPECT_NE(man.FindItem("T"), nullptr);
    ASSERT_EQ(man.DatFiles().size(), 1u);
    EXPECT_EQ(man.DatFiles()[0].Path, cur);
    // The file named by SetCurrentFile is put into the empty list with priority 0, so later loads
    // find it there.
    EXPECT_EQ(man.DatFiles()[0].Priority, 0);
}

TEST_F(TblManTest, PriorityRules)
{
    CreateDatFilePaths(Path("priorities.cfg"));
    ASSERT_NE(GetDatFilePaths(), nullptr);
    GetDatFilePaths()->SetPriorities(45, 50, 40);
    struct Case {
        bool use;
        bool flag;
        int priority;
        bool readOnly;
    };
    // Without priorities the flag alone decides: 10 with false can be written, 60 with true
    // cannot. With priorities and no flag the limit is the system priority, so 40 is read-only and
    // 41 is not. With the flag set the limit is 45 and works the other way: 45 can be written and
    // 50 cannot.
    const Case cases[] = {
        {false, false, 10, false}, {false, true, 60, true}, {true, false, 40, true}, {true, false, 41, false},
        {true, false, 50, false},  {true, true, 50, true},  {true, true, 45, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TblIsReadOnlyByPriority(c.use, c.flag, c.priority), c.readOnly) << c.priority;
    EXPECT_EQ(TblReadOnlyThreshold(true), 45);
    EXPECT_EQ(TblReadOnlyThreshold(false), 0);
}

TEST(TableMessages, Heading)
{
    EXPECT_EQ(FormatTableMessage("", "Ошибка"), "Ошибка");
    EXPECT_EQ(FormatTableMessage("T", "Ошибка"), "Таблица:  T\nОшибка");
    // A text that already starts with the heading gets no second one, and the comparison ignores
    // case: the small letters of the original stay as they are.
    EXPECT_EQ(FormatTableMessage("T", "таблица:  t\nОшибка"), "таблица:  t\nОшибка");

    QStringList captions;
    TMessageBoxPresenterScope scope([&](const TMessageBoxRequest& r) {
        captions << r.caption + '|' + r.text;
        return IDOK;
    });
    ShowTableError(nullptr, "T", "Ошибка");
    EXPECT_EQ(captions, QStringList{"Менеджер таблиц|Таблица:  T\nОшибка"});
}

} // namespace
