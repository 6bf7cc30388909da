// The procedure catalogue over several DAT files: the choice among copies by
// priority, finds, the file a save goes to, deletions, and what a file that
// does not open does to the catalogue.
#include "CatalogueTestUtil.h"

#include "procedures/BPGlobals.h"
#include "procedures/BPMan.h"

#include <QFile>

namespace {

// An empty Group makes an ungrouped procedure, whose full name is the alias alone: {"", "Касса"}
// is listed as "Касса", {"Склад", "Приход"} as "Склад.Приход".
struct TProc {
    QString Group;
    QString Alias;
    QString Caption;
};

class BPManTest : public CatalogueFixture {
protected:
    BPManTest() { Quiet(man); }

    // Sends the load report into the fixture's fields in place of a window. Catalogues made inside
    // a test share these fields with man, so a loop has to clear protocol before each case. The
    // handler holds the fixture's this, so the catalogue must not load after the fixture is gone.
    void Quiet(TBPMan& m)
    {
        m.ShowProtocol = [this](const QStringList& lines, const QString& caption) {
            protocolCaption = caption;
            protocol = lines;
        };
    }

    // Writes the descriptions in the order given, which is the order the catalogue is later
    // expected to list them in. Tests that loop call it again under the same name and count on a
    // fresh file each time.
    QString MakeBP(const QString& name, int priority, std::initializer_list<TProc> procs)
    {
        return MakeDat(name, "BP", priority, [&](TConfigBase& base) {
            for (const TProc& p : procs) {
                TBPInfo info;
                info.Group = p.Group;
                info.Alias = p.Alias;
                info.Caption = p.Caption;
                info.SaveToBase(base);
            }
        });
    }

    // The list texts in catalogue order. The tests call this straight after AddDatFile, so GetList
    // has to load the files by itself.
    static QStringList Names(TBPMan& m)
    {
        TBPList list;
        m.GetList(list);
        QStringList out;
        for (const auto& e : list)
            out << e.Text;
        return out;
    }

    // Reads the caption from the file itself, past any catalogue, so a test sees what a save
    // really left on disk. The two marker texts tell a file that did not open from one that lacks
    // the procedure.
    static QString CaptionIn(const QString& path, const QString& fullAlias)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return "<not opened>";
        TBPInfo info;
        try {
            info.LoadFromBase(base, fullAlias);
        } catch (const ECfgBase_NoPart&) {
            return "<none>";
        }
        return info.Caption;
    }

    TBPMan man;
    QStringList protocol;
    QString protocolCaption;
};

} // namespace

TEST_F(BPManTest, CopiesAreChosenByPriority)
{
    // The order column shows how a copy is replaced. At 45 against 50 the first copy is taken out
    // and the new one joins at the end, so "Касса" moves to the front; where the first copy stays,
    // so does its place. Only equal priorities are reported.
    struct Case {
        const char* name;
        int first, second;
        const char* kept;
        QStringList order;
        bool reported;
    };
    // The system priority is 40 without a configuration.
    const Case cases[] = {
        {"equal priorities keep the first read", 50, 50, "из первого", {"Склад.Приход", "Касса"}, true},
        {"a system copy is never replaced", 40, 50, "из первого", {"Склад.Приход", "Касса"}, false},
        {"a higher copy replaces one above the system priority", 45, 50, "из второго", {"Касса", "Склад.Приход"},
         false},
        {"a lower copy read later loses", 50, 45, "из первого", {"Склад.Приход", "Касса"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = MakeBP("first.dat", c.first, {{"Склад", "Приход", "из первого"}, {"", "Касса", ""}});
        const QString second = MakeBP("second.dat", c.second, {{"Склад", "Приход", "из второго"}});
        TBPMan m;
        Quiet(m);
        // The protocol belongs to the fixture, not to m, so the lines of the case before would
        // still be here.
        protocol.clear();
        m.AddDatFile(first, c.first);
        m.AddDatFile(second, c.second);
        EXPECT_EQ(Names(m), c.order);
        EXPECT_EQ(m.FindItem("склад.приход")->Info->Caption, QString::fromUtf8(c.kept));
        // Two names are listed but three descriptions were read, two from the first file and one
        // from the second. The losing copy still counts here.
        EXPECT_EQ(m.Items().GetListCount(), 3);
        if (c.reported) {
            // The report names the later file first and the file whose copy was kept last.
            EXPECT_EQ(protocol, QStringList{"Описание 'Склад.Приход' содержится одновременно в дат-файлах " + second +
                                            " и " + first});
            EXPECT_EQ(protocolCaption, "Протокол загрузки мастера бизнес процедур");
        } else {
            EXPECT_TRUE(protocol.isEmpty());
        }
        // The main file is the first of the highest priority.
        EXPECT_EQ(m.MainFile, c.second > c.first ? second : first);
    }
}

TEST_F(BPManTest, NamesDifferingInCaseAreNoDuplicatesButFindsIgnoreCase)
{
    const QString a = MakeBP("a.dat", 50, {{"Склад", "Приход", "первый"}});
    const QString b = MakeBP("b.dat", 50, {{"СКЛАД", "ПРИХОД", "второй"}});
    man.AddDatFile(a, 50);
    man.AddDatFile(b, 50);
    EXPECT_EQ(Names(man), QStringList({"Склад.Приход", "СКЛАД.ПРИХОД"}));
    EXPECT_TRUE(protocol.isEmpty());
    // The first match in list order wins. "СКЛАД.ПРИХОД" is spelled exactly like the second entry
    // and still finds the first one.
    EXPECT_EQ(man.FindItem("СКЛАД.ПРИХОД")->Info->Caption, "первый");
    man.Refresh();  // FindInfo looks in the catalogue list alone
    ASSERT_NE(man.FindInfo("склад.приход"), nullptr);
    EXPECT_EQ(man.FindInfo("склад.приход")->Caption, "первый");
    EXPECT_EQ(man.FindItem("Склад.Нет"), nullptr);
}

TEST_F(BPManTest, AnEmptyListReadsTheMainFile)
{
    // No AddDatFile here: the main file alone is named, and the first FindItem has to put it on
    // the list of files itself. It enters with priority 0, not with the 60 it was made with.
    man.MainFile = MakeBP("main.dat", 60, {{"", "Расчет", "р"}});
    EXPECT_EQ(man.FindInfo("Расчет"), nullptr);  // never refreshed: the list is empty
    ASSERT_NE(man.FindItem("расчет"), nullptr);
    EXPECT_EQ(man.DatFiles, QStringList{man.MainFile + "=0"});
    EXPECT_EQ(man.FindItem("Расчет")->Priority, 0);
    EXPECT_EQ(man.FindInfo("РАСЧЕТ")->Caption, "р");  // FindItem refreshed

    TBPList list;
    man.FillList(list, true);
    EXPECT_EQ(list[0].Text, "Расчет [р]");
}

TEST_F(BPManTest, ListsAndQuestions)
{
    man.AddDatFile(MakeBP("bp.dat", 50,
                          {{"Склад", "Приход", "Приход товара"}, {"склад", "Расход", "Расход товара"},
                           {"", "Расчет", "Расчет зарплаты"}}),
                   50);
    TBPList list;
    man.FillList(list, true);
    EXPECT_EQ(list[0].Text, "Склад.Приход [Приход товара]");
    // "Склад" and "склад" are one group, shown in the spelling met first. Procedures without a
    // group give the empty name.
    EXPECT_EQ(man.Groups(), QStringList({"", "Склад"}));
    EXPECT_TRUE(man.GroupExists("СКЛАД"));
    EXPECT_FALSE(man.GroupExists("Касса"));

    man.Refresh();
    // The probe is filled by hand and tied to no catalogue entry, so it can be matched by group
    // and alias alone, in any case.
    TBPInfo probe;
    probe.Group = "СКЛАД";
    probe.Alias = "расход";
    EXPECT_TRUE(man.Exists(probe));
    EXPECT_TRUE(man.ExistsInGroup("склад", probe));
    EXPECT_FALSE(man.ExistsInGroup("Касса", probe));

    // The mode picks the text: 0 gives the alias, 1 the caption, 2 the alias with the caption in
    // round brackets. An empty group name stands for all groups, so the last case lists three
    // procedures, not just the ungrouped "Расчет".
    const struct {
        const char* group;
        int mode;
        QStringList texts;
    } cases[] = {
        {"Склад", 0, {"Приход", "Расход"}},
        {"склад", 1, {"Приход товара", "Расход товара"}},
        {"", 2, {"Приход (Приход товара)", "Расход (Расход товара)", "Расчет (Расчет зарплаты)"}},
    };
    for (const auto& c : cases) {
        TBPList byGroup{{"уже было", nullptr}};  // appended to, not cleared
        man.FillListByGroup(byGroup, QString::fromUtf8(c.group), c.mode);
        QStringList texts;
        // Starts at 1 to pass over the entry that was in the list before the call.
        for (size_t i = 1; i < byGroup.size(); ++i)
            texts << byGroup[i].Text;
        EXPECT_EQ(texts, c.texts) << c.group << c.mode;
    }
}

TEST_F(BPManTest, LoadInfoCopiesAndTiesOrRaises)
{
    const QString file = MakeBP("bp.dat", 50, {{"Склад", "Приход", "п"}});
    man.AddDatFile(file, 50);
    TBPInfo info;
    man.LoadInfo("СКЛАД.приход", info);
    EXPECT_EQ(info.Caption, "п");
    // The filled description points back to its catalogue entry, yet is a separate copy. Editing
    // info therefore leaves the catalogue alone until it is saved.
    EXPECT_EQ(info.Item.lock(), man.FindItem("Склад.Приход"));
    EXPECT_NE(man.FindItem("Склад.Приход")->Info.get(), &info);

    const struct {
        const char* alias;
        QString message;
    } cases[] = {
        {"", "Имя процедуры не указано"},
        {"Склад.Нет", "В файле " + file + " отсутствует описание процедуры Склад.Нет"},
    };
    for (const auto& c : cases) {
        try {
            man.LoadInfo(QString::fromUtf8(c.alias), info);
            // Reached when LoadInfo did not raise. ADD_FAILURE records this and lets the remaining
            // cases run.
            ADD_FAILURE() << c.alias;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(BPManTest, SavesGoToTheRightFile)
{
    // The same two files serve each case: "Склад.Приход" in sys.dat at 40, "Расчет" in user.dat at
    // 50. With priorities on, changing the first leaves "системная" in sys.dat and writes a second
    // copy to user.dat. With priorities off, sys.dat itself is changed and user.dat gets nothing.
    struct Case {
        const char* name;
        bool usePriorities;
        QString full;
        QString inUser, inSystem;  // the caption each file holds afterwards
    } cases[] = {
        {"below the working priority: an override in the main file", true, "Склад.Приход", "изменена", "системная"},
        {"priorities off: its own file", false, "Склад.Приход", "<none>", "изменена"},
        {"at the working priority: its own file", true, "Расчет", "изменена", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sys = MakeBP("sys.dat", 40, {{"Склад", "Приход", "системная"}});
        const QString user = MakeBP("user.dat", 50, {{"", "Расчет", "рабочая"}});
        TBPMan m;
        Quiet(m);
        m.UsePriorities = c.usePriorities;
        m.AddDatFile(sys, 40);
        m.AddDatFile(user, 50);
        TBPInfo info;
        // The description must come from LoadInfo and not be filled by hand: the load ties it to
        // its entry, from which the save can tell the file it came from.
        m.LoadInfo(c.full, info);
        info.Caption = "изменена";
        m.SaveInfo(info);
        EXPECT_EQ(CaptionIn(user, c.full), c.inUser);
        EXPECT_EQ(CaptionIn(sys, c.full), c.inSystem);
    }

    // A new procedure goes to the main file.
    const QString sys = MakeBP("sys.dat", 40, {});
    const QString user = MakeBP("user.dat", 50, {});
    man.AddDatFile(user, 50);
    man.AddDatFile(sys, 40);  // the last one added is the main file until a load
    // The load picks the main file anew by priority, user.dat at 50 over sys.dat at 40. Without it
    // the new procedure would go to sys.dat, the last file added.
    man.Refresh();
    TBPInfo fresh;
    fresh.Group = "Касса";
    fresh.Alias = "Выдача";
    fresh.Caption = "новая";
    man.SaveInfo(fresh);
    EXPECT_EQ(CaptionIn(user, "Касса.Выдача"), "новая");
}

TEST_F(BPManTest, AnEntryLetGoByARefreshStillSavesIntoItsFile)
{
    const QString sys = MakeBP("sys.dat", 40, {{"Склад", "Приход", "системная"}});
    const QString user = MakeBP("user.dat", 50, {});
    // With priorities on, a description from the file at 40 would be saved to user.dat anyway, and
    // the test could not tell a remembered file from the main one.
    man.UsePriorities = false;
    man.AddDatFile(sys, 40);
    man.AddDatFile(user, 50);
    TBPInfo info;
    man.LoadInfo("Склад.Приход", info);
    // The refresh replaces the entries, and the description holds its entry weakly. From here on
    // the save has to find sys.dat without the entry, and must not fall back on user.dat, the main
    // file.
    man.Refresh();  // the entry the description was tied to is gone
    EXPECT_TRUE(info.Item.expired());
    info.Caption = "изменена";
    man.SaveInfo(info);
    EXPECT_EQ(CaptionIn(sys, "Склад.Приход"), "изменена");
    EXPECT_EQ(CaptionIn(user, "Склад.Приход"), "<none>");
}

TEST_F(BPManTest, DeletingProceduresAndGroups)
{
    const QString file = MakeBP("bp.dat", 50,
                                {{"Склад", "Приход", ""}, {"Склад", "Расход", ""}, {"", "Расчет", ""}});
    man.AddDatFile(file, 50);
    man.Refresh();
    // Holds a shared reference across the deletion, to check below that removing the entry does
    // not take the description away from its holder.
    const std::shared_ptr<TBPInfo> kept = man.FindInfo("Склад.Приход");

    man.DeleteGroup("СКЛАД");
    // Both procedures of the group are gone from the file as well as from the lists, although the
    // group was named in another case. The ungrouped one keeps its part and its [PROP] part.
    EXPECT_EQ(Tree(file), QStringList({"Расчет", "Расчет/[PROP]"}));
    EXPECT_FALSE(man.GroupExists("Склад"));
    EXPECT_EQ(man.FindItem("Склад.Приход"), nullptr);
    EXPECT_EQ(kept->Alias, "Приход");  // a description handed out stays whole

    TBPInfo info;
    man.LoadInfo("Расчет", info);
    // info is a copy, not the catalogue's own description, and deleting through it still empties
    // both the file and the lists. A null pointer is accepted and changes nothing.
    man.Delete(&info);
    man.Delete(nullptr);
    EXPECT_TRUE(Tree(file).isEmpty());
    EXPECT_EQ(man.Items().Count(), 0);
    EXPECT_EQ(man.Items().GetListCount(), 0);
}

TEST_F(BPManTest, AFileThatDoesNotOpenKeepsTheCatalogue)
{
    const QString good = MakeBP("good.dat", 50, {{"Склад", "Приход", "п"}});
    const QString missing = Path("missing.dat");
    man.AddDatFile(good, 50);
    // The catalogue is loaded once while all its files open, so there is a good state for the
    // failed refresh to keep.
    man.Refresh();
    const std::shared_ptr<TBPInfo> before = man.FindInfo("Склад.Приход");
    const TBPItemPtr item = man.FindItem("Склад.Приход");

    man.AddDatFile(missing, 50);
    try {
        man.Refresh();
        FAIL() << "no error";
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями бизнес-процедур:\n" + missing);
    }
    // Nothing handed out was freed, nothing in the lists names a freed
    // description, and the file stays listed for the next try.
    EXPECT_EQ(man.FindInfo("Склад.Приход"), before);
    EXPECT_EQ(man.Items().GetItem(0), item);
    EXPECT_EQ(man.DatFiles.size(), 2);
    // FindInfo above reads the lists as they stand, but FindItem tries to load again after a
    // failed refresh, and so raises for as long as the file is missing.
    EXPECT_THROW(man.FindItem("Склад.Приход"), EConfigBase);

    // Once the file exists the next find loads it. It need not be added again, because the failed
    // refresh left it on the list.
    MakeBP("missing.dat", 50, {{"", "Касса", "к"}});
    EXPECT_NE(man.FindItem("Касса"), nullptr);
    EXPECT_NE(man.FindInfo("Касса"), nullptr);
}

// A large file is read in parts side by side: every procedure still lands
// in its own entry, in the file's order.
TEST_F(BPManTest, ManyProceduresEachLandInTheirOwnEntry)
{
    const QString path = MakeDat("many.dat", "BP", 50, [&](TConfigBase& base) {
        for (int i = 0; i < 900; ++i) {
            TBPInfo info;
            // Every third procedure has no group and the others go by turns to two groups: P0000
            // stands alone, P0001 is in "Группа1", P0002 in "Группа2", P0003 stands alone again.
            info.Group = i % 3 ? QStringLiteral("Группа%1").arg(i % 3) : QString();
            // Padded to four digits, 7 giving "P0007", so that the check below can read the number
            // back from the end of the alias.
            info.Alias = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
            info.Caption = "Процедура " + info.Alias;
            info.SaveToBase(base);
        }
    });
    man.AddDatFile(path, 50);
    TBPList list;
    ASSERT_EQ(man.GetList(list), 900);
    for (const TBPListEntry& e : list) {
        ASSERT_TRUE(e.Info);
        // The entry's text, its caption and its group are each compared with the alias of the same
        // description. Parts mixed up between two procedures would break at least one of the
        // three.
        EXPECT_EQ(e.Text, e.Info->GetFullAlias());
        EXPECT_EQ(e.Info->Caption, "Процедура " + e.Info->Alias);
        EXPECT_EQ(e.Info->Group.isEmpty(), e.Info->Alias.right(4).toInt() % 3 == 0) << e.Text.toStdString();
    }
    EXPECT_TRUE(protocol.isEmpty());
}

TEST_F(BPManTest, FilesOfAnotherKindOrDamagedAreRefused)
{
    // A sound DAT file of another kind, "QR" where the catalogue expects "BP". It must be refused
    // just like the file that is no DAT file at all.
    const QString queries = MakeDat("queries.dat", "QR", 50);
    const QString damaged = Path("damaged.dat");
    {
        // The inner block closes the file, so that its bytes are on disk before a catalogue opens
        // it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a dat file at all");
    }
    for (const QString& bad : {queries, damaged}) {
        TBPMan m;
        Quiet(m);
        // The good file is listed before the bad one. IsLoaded staying false below shows that one
        // refused file fails the whole load.
        m.AddDatFile(MakeBP("good.dat", 50, {{"", "Расчет", ""}}), 50);
        m.AddDatFile(bad, 50);
        boxes.clear();
        EXPECT_THROW(m.Load(), EConfigBase);
        EXPECT_FALSE(m.IsLoaded());
        EXPECT_EQ(boxes.size(), 1);  // the store says why
    }

    // A save into a damaged file writes nothing.
    man.MainFile = damaged;
    TBPInfo info;
    info.Alias = "Новая";
    EXPECT_THROW(man.SaveInfo(info), EConfigBase);
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a dat file at all"));
}

TEST_F(BPManTest, DatFileList)
{
    const QString a = MakeBP("a.dat", 40, {});
    man.AddDatFile(a, 40);
    man.AddDatFile(a, 30);  // a lower priority leaves the listed one
    man.AddDatFile(MakeBP("b.dat", 50, {}), 50);
    man.AddDatFile(a, 45);
    // 40 is listed first, 30 is ignored, and 45 raises the entry where it stands, so a.dat stays
    // ahead of b.dat.
    EXPECT_EQ(man.DatFiles, QStringList({a + "=45", Path("b.dat") + "=50"}));
    // Nothing has been loaded yet, so the main file is simply the one added last, even though
    // b.dat has the higher priority.
    EXPECT_EQ(man.MainFile, a);
    // The priority is the text after "=" and is turned into a number during the load, so a word
    // there raises at Load and not when it is added.
    man.DatFiles << Path("b.dat") + "=пятьдесят";
    EXPECT_THROW(man.Load(), EConvertError);
}

TEST(BPMan, TheGlobalCatalogueOwnsTheLanguageTables)
{
    InitBPMan();
    EXPECT_EQ(&BPGlobalTables(), &GlobalBPMan().Tables());
    // A lookup other than 0 shows that the language tables are already filled once the global
    // catalogue exists.
    EXPECT_NE(BPGlobalTables().KeyWords.Lookup(QStringLiteral("for")), 0);
    DoneBPMan();
    EXPECT_EQ(&BPGlobalTables(), &GlobalBPMan().Tables());  // made again on use
}
