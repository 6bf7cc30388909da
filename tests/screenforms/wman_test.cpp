// The form stores over DAT files of a configuration: listing by priority,
// loading, saving, renaming, copying and deleting forms, the print
// templates' own collections, and the files a configuration hands them.
#include "FormStoreTestUtil.h"

#include "common/PlatformInfo.h"
#include "configbase/CfgRecordIO.h"

#include "screenforms/FormProtocol.h"
#include "screenforms/ScreenFormServices.h"
#include "screenforms/WMan.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Builds small DAT files on disk, runs the form and print template stores over them, and compares
// both the items in memory and the properties on disk with what was expected. The fixture's
// MakeForms writes a file and returns its path; a store then gets its files from Configure,
// AddDatFile or RegisterDatFilePath before anything is loaded. PartsOf and ReadProp reopen a file
// through a separate read-only base, so a saved result is checked without relying on the store
// that wrote it. Error boxes and protocol windows end up in the fixture's messages and shown,
// which the tests also compare.
class WManTest : public FormStoreFixture {
protected:
    // The root parts of a file, in stored order.
    QStringList PartsOf(const QString& file) const
    {
        TConfigBase base;
        // A failed open returns a marker as the only part, so the caller's comparison fails with
        // readable text instead of looking like an empty file.
        if (!base.OpenReadOnly(true, file, false, QString(), 0))
            return {QStringLiteral("<not opened>")};
        QStringList names;
        for (const QString& name : ListChildren(base, -1, false))
            names << name;
        return names;
    }

    // Reads one property as text, whichever way it is stored: the number is tried first, then the
    // string, so a stored 8 comes back as "8". The three markers keep a missing file, a missing
    // collection and a missing property apart from an empty string, which is a valid stored value.
    QString ReadProp(const QString& file, const QString& path, int number) const
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, file, false, QString(), 0))
            return QStringLiteral("<not opened>");
        // The last argument is false so that a missing collection is reported and not created; the
        // tests that build data pass true there.
        const int coll = base.OpenPath(-1, path, true, false);
        if (coll < 0)
            return QStringLiteral("<no collection>");
        int32_t n = 0;
        if (base.ReadLong(coll, number, n))
            return QString::number(n);
        QString text;
        if (base.ReadString(coll, number, text))
            return text;
        return QStringLiteral("<none>");
    }

    // Sorted, so a comparison says which forms are listed but nothing about their order in the
    // list.
    static QStringList Names(const TWMan::TItemList& list)
    {
        QStringList names;
        for (const auto& item : list)
            names << item->Name;
        names.sort();
        return names;
    }
};

} // namespace

// Lists the same two files under different numbers and checks which file's X survives. ONLY1
// exists just in the first file and must stay in each case, which shows that the listing merges
// the files and does not take one of them whole.
TEST_F(WManTest, ListingResolvesFormsByPriority)
{
    struct Case {
        const char* name;
        int first;
        int second;
        const char* kept;
        bool protocol;
    };
    // Files numbered from 45 up count as user files, lower ones as system files. With 45 and 50
    // the second X replaces the first; with 40 and 50 the first stays although 50 is higher,
    // because a system form is not replaced by a listing.
    const Case cases[] = {
        {"a higher user file replaces a lower user file", 45, 50, "из второго", false},
        {"a system file keeps its form", 40, 50, "из первого", false},
        {"equal numbers keep the first and report both", 50, 50, "из первого", true},
        {"a lower file after a higher one loses", 50, 45, "из первого", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = MakeForms("dat1/FORMS.DAT", c.first, {{"X", "из первого"}, {"ONLY1", ""}});
        const QString second = MakeForms("dat2/FORMS.DAT", c.second, {{"X", "из второго"}});
        Configure({"FORMS.DAT=..\\dat1\\FORMS.DAT", "FORMS.DAT=..\\dat2\\FORMS.DAT"});
        // The fixture lives through the whole loop, so a protocol shown for the equal numbers
        // would otherwise still be there when the next case expects none.
        shown.clear();
        TFWMan man;
        TWMan::TItemList list;
        ASSERT_TRUE(man.LoadList(list, QString()));
        EXPECT_EQ(man.DatFiles, (QStringList{first + "=" + QString::number(c.first),
                                             second + "=" + QString::number(c.second)}));
        EXPECT_EQ(Names(list), (QStringList{"ONLY1", "X"}));
        const auto& x = list[size_t(FindItemIndex(list, QStringLiteral("X")))];
        EXPECT_EQ(x->Caption, QString::fromUtf8(c.kept));
        // Wrapping one side in QByteArray makes this a comparison of the text; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(x->DatFile, c.kept == QByteArray("из первого") ? first : second);
        EXPECT_EQ(x->Priority, c.kept == QByteArray("из первого") ? c.first : c.second);
        EXPECT_TRUE(x->BinData.GetSize() == 0);  // a listing reads no streams
        // The current file follows the number alone and not the form that was kept: for 40 and 50
        // it is the second file, though X came from the first. On a tie the first file stays
        // current.
        EXPECT_EQ(man.CurrentFile, c.second > c.first ? second : first);
        if (c.protocol) {
            // The protocol line names the later file first and then the one whose form was kept.
            const QString line = QStringLiteral("Описание 'X' содержится одновременно в дат-файлах ") + second +
                                 QStringLiteral(" и ") + first;
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].first, QStringList{line});
            EXPECT_EQ(shown[0].second, QStringLiteral("Протокол загрузки мастера экранных форм"));
            EXPECT_EQ(man.LoadProtocol(), QStringList{line});
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Checks how stored properties become item fields. The table name, author, save time and extra
// text are not passed to MakeForms here, so the expected values are the ones it writes by itself.
TEST_F(WManTest, ItemsOfAListing)
{
    const QString system = MakeForms("sys/FORMS.DAT", 40,
                                     {{"A", "Первая", "(нет)", "stream"}, {"B", "Вторая", "TF_ALIAS"}});
    // A part without "Form" is no form.
    {
        // The part is added through a separate base that is closed before the store lists the
        // file, so the listing sees a finished file with three root parts and must return two
        // items.
        TConfigBase base;
        ASSERT_TRUE(base.Open(system, false, QString(), 0));
        base.ClosePart(base.OpenPart(-1, QStringLiteral("NOFORM"), true));
        base.Close();
    }
    Configure({"FORMS.DAT=..\\sys\\FORMS.DAT"});
    TFWMan man;
    TWMan::TItemList list;
    ASSERT_TRUE(man.LoadList(list, QString()));
    ASSERT_EQ(Names(list), (QStringList{"A", "B"}));
    const auto& a = list[0];
    EXPECT_EQ(a->Caption, QStringLiteral("Первая"));
    EXPECT_EQ(a->TableName, QStringLiteral("TABLE"));
    EXPECT_EQ(a->Author, QStringLiteral("автор"));
    EXPECT_EQ(a->SaveTime, QStringLiteral("01.02.2024 03:04:05"));
    EXPECT_EQ(a->ExtraText, QStringLiteral("ещё"));
    EXPECT_EQ(a->TableForm, QString());  // "(нет)"
    EXPECT_TRUE(a->ReadOnly);            // priority 40 is below 45
    EXPECT_EQ(list[1]->TableForm, QStringLiteral("TF_ALIAS"));
}

// With no files configured, LoadList falls back to one file and records it in DatFiles with the
// number 0, whatever number the file was made with: 50 here, yet the entry ends in "=0".
TEST_F(WManTest, ListingWithoutConfiguredFilesUsesTheCurrentFile)
{
    const QString file = MakeForms("own/FORMS.DAT", 50, {{"A", "a"}});
    TFWMan man;
    TWMan::TItemList list;
    man.CurrentFile = file;
    ASSERT_TRUE(man.LoadList(list, QString()));
    EXPECT_EQ(man.DatFiles, QStringList{file + "=0"});
    EXPECT_EQ(Names(list), QStringList{"A"});

    // Without a current file the main DAT name is used.
    RegisterDatFilePath(QStringLiteral("FORMS.DAT"), file);
    // A second store is needed because the first one still has its current file, which would be
    // used before the registered path is looked at.
    TFWMan fresh;
    ASSERT_TRUE(fresh.LoadList(list, QString()));
    EXPECT_EQ(fresh.DatFiles, QStringList{file + "=0"});
    EXPECT_EQ(Names(list), QStringList{"A"});
}

// A file that does not open is skipped; the result is that of the last file.
TEST_F(WManTest, AFileThatDoesNotOpenIsSkipped)
{
    const QString first = MakeForms("dat1/FORMS.DAT", 45, {{"A", "a"}});
    const QString last = MakeForms("dat3/FORMS.DAT", 50, {{"C", "c"}});
    Configure({"FORMS.DAT=..\\dat1\\FORMS.DAT", "FORMS.DAT=..\\gone\\FORMS.DAT", "FORMS.DAT=..\\dat3\\FORMS.DAT"});
    TFWMan man;
    // The list starts with an item that is in no file; its absence afterwards shows that LoadList
    // replaces the contents and does not append to them.
    TWMan::TItemList list{man.NewItem()};
    list[0]->Name = QStringLiteral("BEFORE");
    EXPECT_TRUE(man.LoadList(list, QString()));
    EXPECT_EQ(Names(list), (QStringList{"A", "C"}));
    EXPECT_EQ(man.CurrentFile, last);

    // Now the file that does not open comes last, so the result is false even though A was read
    // from the first file and is in the list. A caller must not take false to mean an empty list.
    Configure({"FORMS.DAT=..\\dat1\\FORMS.DAT", "FORMS.DAT=..\\gone\\FORMS.DAT"});
    EXPECT_FALSE(man.LoadList(list, QString()));
    EXPECT_EQ(Names(list), QStringList{"A"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Loads X from files numbered 40, 50 and 60. The working priority is 50, so 60 is passed over and
// 50 wins over 40. The same item is reused throughout, which makes leftovers from an earlier load
// visible.
TEST_F(WManTest, LoadingTakesTheHighestPriorityUpToTheWorkingOne)
{
    const QString a = MakeForms("a/FORMS.DAT", 40, {{"X", "v40", "(нет)", "s40"}});
    const QString b = MakeForms("b/FORMS.DAT", 50, {{"X", "v50", "TF", "s50"}, {"NOSTREAM", "пусто"}});
    const QString c = MakeForms("c/FORMS.DAT", 60, {{"X", "v60"}, {"HIGH", "выше рабочего"}});
    RegisterDatFilePath(QStringLiteral("FORMS.DAT"), b);
    TFWMan man;
    man.AddDatFile(a, 40);
    man.AddDatFile(b, 50);
    man.AddDatFile(c, 60);

    TWMan::TItemPtr item = man.NewItem();
    man.LoadItem(*item, QStringLiteral("X"));
    EXPECT_EQ(item->Caption, QStringLiteral("v50"));
    EXPECT_EQ(item->TableForm, QStringLiteral("TF"));
    EXPECT_EQ(item->DatFile, b);
    EXPECT_EQ(item->Priority, 50);
    EXPECT_EQ(item->BinData.Bytes(), QByteArray("s50"));
    EXPECT_FALSE(item->ReadOnly);
    // The stream is left at its start, so whoever reads the form next need not rewind it first.
    EXPECT_EQ(item->BinData.GetStream()->pos(), 0);

    // A form with no stream clears the one the item had.
    man.LoadItem(*item, QStringLiteral("NOSTREAM"));
    EXPECT_EQ(item->BinData.GetSize(), 0);
    EXPECT_EQ(item->Name, QStringLiteral("NOSTREAM"));

    // Only above the working priority: no error, the item unchanged.
    man.LoadItem(*item, QStringLiteral("HIGH"));
    EXPECT_EQ(item->Name, QStringLiteral("NOSTREAM"));
    try {
        // FAIL returns from the test and throws nothing, so the handler below sees just the
        // store's own exception. A form found in no file is an error, unlike HIGH, which exists
        // but lies above the working priority.
        man.LoadItem(*item, QStringLiteral("NONE"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка загрузки формы NONE"));
    }

    // Without priorities the last file that has the form wins.
    man.UsePriorities = false;
    // The files are now taken in the order they were added, so X comes from the third one with the
    // limit of 50 no longer applied. The item gets priority 0, and the form's lack of a stream
    // empties BinData.
    man.LoadItem(*item, QStringLiteral("X"));
    EXPECT_EQ(item->Caption, QStringLiteral("v60"));
    EXPECT_EQ(item->Priority, 0);
    EXPECT_EQ(item->BinData.GetSize(), 0);

    // A listed file that does not open is skipped.
    man.UsePriorities = true;
    // The missing file has the same number as the working one, so it competes for X on equal terms
    // and must be passed over without an error.
    man.AddDatFile(Path("gone/FORMS.DAT"), 50);
    man.LoadItem(*item, QStringLiteral("X"));
    EXPECT_EQ(item->Caption, QStringLiteral("v50"));
}

// Loading many forms at once gives each form what loading it alone gives:
// the same file by priority, the same stream, the same error.
TEST_F(WManTest, LoadingManyFormsGivesWhatLoadingEachGives)
{
    const QString a = MakeForms("a/FORMS.DAT", 40, {{"X", "v40", "(нет)", "s40"}, {"LOW", "только 40", "(нет)", "l"}});
    const QString b = MakeForms("b/FORMS.DAT", 50, {{"X", "v50", "TF", "s50"}, {"NOSTREAM", "пусто"}});
    const QString c = MakeForms("c/FORMS.DAT", 60, {{"X", "v60"}, {"HIGH", "выше рабочего", "(нет)", "h"}});
    RegisterDatFilePath(QStringLiteral("FORMS.DAT"), b);
    // X is asked for twice and once more as "x", so a batch has to serve repeated names and names
    // differing in letter case just as separate loads do. NONE is in no file, HIGH only in the
    // file numbered 60, LOW only in the one numbered 40.
    const QStringList names{"X", "NONE", "NOSTREAM", "HIGH", "LOW", "X", "x"};

    struct TResult {
        bool Failed = false;
        QString Error, Name, Caption, TableForm, DatFile;
        int Priority = -1;
        QByteArray Bytes;
        // The defaulted comparison covers each field, so a field added to TResult is compared as
        // well without further changes.
        bool operator==(const TResult&) const = default;
    };
    auto resultOf = [](const TWMan::TItem& item, bool failed, const QString& error) {
        return TResult{failed, error, item.Name, item.Caption, item.TableForm, item.DatFile, item.Priority,
                       item.BinData.Bytes()};
    };
    // Each item starts as an earlier read left it: the loads must replace
    // or keep all of it.
    auto fresh = [](TWMan& man) {
        TWMan::TItemPtr item = man.NewItem();
        item->Name = QStringLiteral("BEFORE");
        item->Caption = QStringLiteral("прежний");
        item->BinData.SetBytes("old");
        return item;
    };
    const struct {
        const char* Name;
        bool Priorities;
        QString Extra;  // one more listed file
    } cases[] = {
        {"by priority", true, {}},
        {"the last file wins", false, {}},
        {"a listed file that does not open", true, Path("gone/FORMS.DAT")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.Name);
        // Both ways of loading get a store of their own, built alike, so neither can profit from
        // what the other left behind, and their DatFiles and CurrentFile can be compared at the
        // end.
        auto makeStore = [&] {
            auto man = std::make_unique<TFWMan>();
            man->AddDatFile(a, 40);
            man->AddDatFile(b, 50);
            man->AddDatFile(c, 60);
            if (!t.Extra.isEmpty())
                man->AddDatFile(t.Extra, 50);
            man->UsePriorities = t.Priorities;
            return man;
        };
        std::vector<TResult> alone;
        auto single = makeStore();
        for (const QString& name : names) {
            TWMan::TItemPtr item = fresh(*single);
            QString error;
            try {
                single->LoadItem(*item, name);
            } catch (const Exception& e) {
                error = e.Message();
            }
            // Failure is recognised by a non-empty message. HIGH under priorities therefore counts
            // as a success whose item still holds the "BEFORE" values.
            alone.push_back(resultOf(*item, !error.isEmpty(), error));
        }
        auto batch = makeStore();
        std::vector<TWMan::TItemPtr> items;
        std::vector<TWMan::TLoadRequest> requests;
        for (const QString& name : names) {
            items.push_back(fresh(*batch));
            // A request holds a plain pointer, while items keeps the ownership. Growth of the
            // items vector moves just the shared pointers, so the addresses already stored in
            // requests stay valid.
            requests.push_back({items.back().get(), name});
        }
        batch->LoadItems(requests);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[int(i)].toStdString());
            // LoadItems does not throw for a single form; it leaves the outcome in that request's
            // Failed and Error, which are compared here with the exception caught in the separate
            // load.
            EXPECT_EQ(resultOf(*items[i], requests[i].Failed, requests[i].Error), alone[i]);
            EXPECT_EQ(items[i]->BinData.GetStream()->pos(), 0);
        }
        EXPECT_EQ(batch->DatFiles, single->DatFiles);
        EXPECT_EQ(batch->CurrentFile, single->CurrentFile);
    }
    // The cases are not vacuous: each outcome occurs.
    TFWMan man;
    man.AddDatFile(a, 40);
    man.AddDatFile(b, 50);
    man.AddDatFile(c, 60);
    std::vector<TWMan::TItemPtr> items{fresh(man), fresh(man), fresh(man)};
    std::vector<TWMan::TLoadRequest> requests{
        {items[0].get(), "X"}, {items[1].get(), "NONE"}, {items[2].get(), "HIGH"}};
    man.LoadItems(requests);
    EXPECT_EQ(items[0]->Caption, QStringLiteral("v50"));
    EXPECT_EQ(items[0]->BinData.Bytes(), QByteArray("s50"));
    EXPECT_TRUE(requests[1].Failed);
    EXPECT_EQ(requests[1].Error, QStringLiteral("Ошибка загрузки формы NONE"));
    EXPECT_FALSE(requests[2].Failed);
    EXPECT_EQ(items[2]->Caption, QStringLiteral("прежний"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A file damaged after its listing is refused before any form is taken
// from it: every form fails with the store's message, as each would alone,
// the items keep what they had, and the file is not written.
TEST_F(WManTest, LoadingManyFormsFromADamagedFileTakesNothing)
{
    std::vector<TStoredForm> stored;
    // Each stream is 700 bytes of its own letter, F0 all "a" up to F4 all "e", so the streams make
    // up much of the file and the cut below reaches into form data.
    for (int i = 0; i < 5; ++i)
        stored.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("форма"), QStringLiteral("(нет)"),
                          QByteArray(700, char('a' + i))});
    const QString file = MakeForms("d/FORMS.DAT", 50, stored);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The last block holds part of the last form: its chain now runs past the end.
    bytes.chop(bytes.size() / 5);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    TFWMan man;
    man.UsePriorities = false;
    man.AddDatFile(file, 0);
    QStringList alone;
    for (const TStoredForm& s : stored) {
        TWMan::TItem item;
        try {
            man.LoadItem(item, s.Name);
            alone << QString();
        } catch (const Exception& e) {
            alone << e.Message();
        }
    }
    ASSERT_FALSE(messages.isEmpty());
    const QString shown = messages.first();
    // Cleared so that the later comparison counts what the batch alone reports; the separate loads
    // may have added a message for each form.
    messages.clear();

    std::vector<std::unique_ptr<TWMan::TItem>> items;
    std::vector<TWMan::TLoadRequest> requests;
    for (const TStoredForm& s : stored) {
        // Each item is allocated separately because the requests keep its address; items stored by
        // value would move when the vector grows.
        items.push_back(std::make_unique<TWMan::TItem>());
        items.back()->Caption = QStringLiteral("прежний");
        requests.push_back({items.back().get(), s.Name});
    }
    man.LoadItems(requests);
    QStringList together;
    for (size_t i = 0; i < requests.size(); ++i) {
        // Every request must fail, including those for forms stored wholly before the cut. Since
        // the texts must equal the ones in alone, this also requires each separate load to have
        // failed.
        EXPECT_TRUE(requests[i].Failed);
        EXPECT_EQ(items[i]->Caption, QStringLiteral("прежний"));
        EXPECT_EQ(items[i]->BinData.GetSize(), 0);
        together << requests[i].Error;
    }
    EXPECT_EQ(together, alone);
    // Told once, not once a form.
    EXPECT_EQ(messages, QStringList{shown});
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // Compared with the shortened bytes, so an attempt to repair the file or write anything to it
    // would show.
    EXPECT_EQ(again.readAll(), bytes);
}

// Follows one working file through a new form, a rename, a refused rename and a change of letter
// case. The steps build on each other: part 8 and part NEW are counted again at the end.
TEST_F(WManTest, SavingNamesStampsAndRenames)
{
    const QString work = MakeForms("w/FORMS.DAT", 50, {{"1", "один"}, {"7", "семь"}, {"Main", "главная"}});
    TFWMan man;
    man.AddDatFile(work, 50);

    TWMan::TItemPtr fresh = man.NewItem();
    fresh->Caption = QStringLiteral("Новая");
    fresh->BinData.SetBytes("form stream");
    man.SaveItemNow(wsStream | wsParams, *fresh);
    // An unnamed form gets the highest numeric name plus one: among 1, 7 and Main the highest is
    // 7, giving 8. Gaps such as 2 are not filled, and names that are not numbers do not count.
    EXPECT_EQ(fresh->Name, QStringLiteral("8"));
    EXPECT_EQ(fresh->DatFile, work);
    EXPECT_EQ(fresh->Priority, 50);
    QString user, stamp;
    GetUserAndTimeStamp(user, stamp);
    EXPECT_EQ(fresh->Author, user);
    // Just the shape of the stamp is checked, as in 01.02.2024 03:04:05, because the clock may
    // move on between the save and a second reading of the time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(fresh->SaveTime)
                    .hasMatch());
    EXPECT_EQ(ReadProp(work, "8\\Form", 103), user);
    EXPECT_EQ(ReadProp(work, "8\\TableForm", 0), QString());

    // A rename writes the new part and then removes the old one.
    TWMan::TItemPtr item = man.NewItem();
    man.LoadItem(*item, QStringLiteral("7"));
    item->TableForm = QStringLiteral("TF");
    man.SaveItem(*item, wsStream | wsParams, QStringLiteral("NEW"), QStringLiteral("Кто-то"),
                 QStringLiteral("02.03.2024 10:11:12"));
    EXPECT_EQ(item->Name, QStringLiteral("NEW"));
    // NEW stands after 8 while 7 is gone, so the renamed form was added as a new part at the end
    // and did not take over the old position.
    EXPECT_EQ(PartsOf(work), (QStringList{"1", "Main", "8", "NEW"}));
    EXPECT_EQ(ReadProp(work, "NEW\\Form", 3), QStringLiteral("семь"));
    EXPECT_EQ(ReadProp(work, "NEW\\Form", 103), QStringLiteral("Кто-то"));
    EXPECT_EQ(ReadProp(work, "NEW\\TableForm", 0), QStringLiteral("TF"));

    // A rename onto another form's alias is refused and loses nothing.
    try {
        // The clash is found without regard to letter case, since "main" meets the stored Main.
        // The check has to come before any writing, as both forms must still have their captions
        // afterwards.
        man.SaveItem(*item, wsStream | wsParams, QStringLiteral("main"), QString(), QString());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Форма 'main' уже есть в файле ") + work +
                                   QStringLiteral(".\nФорма 'NEW' не переименована."));
    }
    EXPECT_EQ(item->Name, QStringLiteral("NEW"));
    EXPECT_EQ(ReadProp(work, "Main\\Form", 3), QStringLiteral("главная"));
    EXPECT_EQ(ReadProp(work, "NEW\\Form", 3), QStringLiteral("семь"));

    // Letter case alone names the same part: saved in place.
    man.LoadItem(*item, QStringLiteral("Main"));
    item->Caption = QStringLiteral("главная 2");
    man.SaveItem(*item, wsStream | wsParams, QStringLiteral("MAIN"), QString(), QString());
    // Still four parts: 1, the main form, 8 and NEW. Had the new spelling been taken for another
    // name, there would be a fifth part or a refusal as above.
    EXPECT_EQ(PartsOf(work).size(), 4);
    EXPECT_EQ(ReadProp(work, "MAIN\\Form", 3), QStringLiteral("главная 2"));
}

// A form loaded from a system file is saved to the file with priority 50 and not back to where it
// came from. The item's DatFile and Priority then change to that file, while the system file keeps
// its own copy.
TEST_F(WManTest, SavingMovesAFormIntoTheWorkingFile)
{
    const QString system = MakeForms("sys/FORMS.DAT", 40, {{"X", "системная", "(нет)", "s"}});
    const QString work = MakeForms("w/FORMS.DAT", 50, {});
    TFWMan man;
    man.AddDatFile(system, 40);
    TWMan::TItemPtr item = man.NewItem();
    RegisterDatFilePath(QStringLiteral("FORMS.DAT"), system);
    man.LoadItem(*item, QStringLiteral("X"));
    EXPECT_EQ(item->Priority, 40);
    try {
        // At this point just the file numbered 40 is listed, so there is nowhere to save. The
        // refused item stays usable, and the same object is saved once a file with 50 has been
        // added.
        man.SaveItemNow(wsStream | wsParams, *item);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не задан путь к dat-файлу FORMS.DAT с приоритетом 50"));
    }
    man.AddDatFile(work, 50);
    man.SaveItemNow(wsStream | wsParams, *item);
    EXPECT_EQ(item->DatFile, work);
    EXPECT_EQ(item->Priority, 50);
    EXPECT_EQ(PartsOf(work), QStringList{"X"});
    // A save stamps the current user as author, so the author written by MakeForms shows that this
    // file was not written.
    EXPECT_EQ(ReadProp(system, "X\\Form", 103), QStringLiteral("автор"));  // the system file untouched
    TWMan::TItemPtr again = man.NewItem();
    // X is now in both files; the load picks 50 over 40, so the saved copy hides the system one.
    man.LoadItem(*again, QStringLiteral("X"));
    EXPECT_EQ(again->DatFile, work);
    EXPECT_EQ(again->BinData.Bytes(), QByteArray("s"));
}

TEST_F(WManTest, CopyDeleteAndExistence)
{
    const QString work = MakeForms("w/FORMS.DAT", 50, {{"SRC", "источник", "TF", "stream"}, {"BARE", "без потока"}});
    RegisterDatFilePath(QStringLiteral("FORMS.DAT"), work);
    TFWMan man;
    man.AddDatFile(work, 50);
    man.CopyItem(QStringLiteral("DST"), QStringLiteral("SRC"));
    man.CopyItem(QStringLiteral("DST2"), QStringLiteral("BARE"));
    TWMan::TItemPtr copy = man.NewItem();
    man.LoadItem(*copy, QStringLiteral("DST"));
    EXPECT_EQ(copy->Caption, QStringLiteral("источник"));
    EXPECT_EQ(copy->TableForm, QStringLiteral("TF"));
    EXPECT_EQ(copy->BinData.Bytes(), QByteArray("stream"));
    // The item still holds the stream of DST from the load before, so a size of 0 shows that the
    // copy of BARE has no stream and that loading it cleared the old one.
    man.LoadItem(*copy, QStringLiteral("DST2"));
    EXPECT_EQ(copy->BinData.GetSize(), 0);
    EXPECT_EQ(ReadProp(work, "SRC\\Form", 3), QStringLiteral("источник"));

    EXPECT_TRUE(man.ItemExists(QStringLiteral("DST"), work));
    EXPECT_FALSE(man.ItemExists(QStringLiteral("dst"), work));  // exactly that name
    EXPECT_TRUE(man.DeleteItem(QStringLiteral("DST"), work));
    EXPECT_FALSE(man.ItemExists(QStringLiteral("DST"), work));
    // Deleting a form that is already gone, or one in a file that does not exist, gives false and
    // no exception, so callers need not check with ItemExists first.
    EXPECT_FALSE(man.DeleteItem(QStringLiteral("DST"), work));
    EXPECT_FALSE(man.DeleteItem(QStringLiteral("SRC"), Path("gone/FORMS.DAT")));
    EXPECT_FALSE(man.ItemExists(QStringLiteral("SRC"), Path("gone/FORMS.DAT")));
}

// Adding a file again never lowers its number or duplicates its entry: a stays at 50 after the
// call with 40, and b rises from 30 to 45 in its old place.
TEST_F(WManTest, DatFilesKeepTheHigherNumber)
{
    TFWMan man;
    const QString a = MakeForms("a/FORMS.DAT", 50, {});
    const QString b = MakeForms("b/FORMS.DAT", 45, {});
    man.AddDatFile(a, 50);
    man.AddDatFile(b, 30);
    man.AddDatFile(a, 40);
    EXPECT_EQ(man.CurrentFile, a);
    man.AddDatFile(b, 45);
    EXPECT_EQ(man.DatFiles, (QStringList{a + "=50", b + "=45"}));
    // The current file is the one named in the latest call, even though a has the higher number.
    // Saving goes by GetSaveDatFile instead, which gives a, so the two may differ.
    EXPECT_EQ(man.CurrentFile, b);
    EXPECT_EQ(man.GetSaveDatFile(), a);
    man.UsePriorities = false;
    EXPECT_EQ(man.GetSaveDatFile(), a);
}

TEST_F(WManTest, PrintTemplates)
{
    const QString file = MakeForms("t/TMPLS.DAT", 50, {{"T1", "Счёт"}, {"T2", "Акт"}}, QStringLiteral("PR"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        const int form = base.OpenPath(-1, QStringLiteral("T1\\Form"), true, false);
        base.WriteString(form, 1, QStringLiteral("schet.dot"));
        base.WriteBool(form, 739, true);
        base.CloseCollection(form);
        const int other = base.OpenPath(-1, QStringLiteral("T1\\Other"), true, true);
        base.WriteLong(other, 0, 8);
        base.CloseCollection(other);
        const int params = base.OpenPath(-1, QStringLiteral("T1\\Params"), true, true);
        // Each row is the type, name, value and description of one parameter. The second has an
        // empty name: reading drops it but goes on, so P3 after it is still found.
        const std::tuple<int, const char*, const char*, const char*> stored[] = {
            {1, "P1", "10", "первый"}, {1, "", "x", "без имени"}, {3, "P3", "Да", "третий"}};
        for (int i = 0; i < 3; ++i) {
            // Parameter i takes the four property numbers from 4i: the third row, i = 2, fills 8
            // to 11.
            base.WriteLong(params, 4 * i, std::get<0>(stored[i]));
            base.WriteString(params, 4 * i + 1, QString::fromUtf8(std::get<1>(stored[i])));
            base.WriteString(params, 4 * i + 2, QString::fromUtf8(std::get<2>(stored[i])));
            base.WriteString(params, 4 * i + 3, QString::fromUtf8(std::get<3>(stored[i])));
        }
        // The fourth lacks its description: reading stops there.
        base.WriteLong(params, 12, 1);
        base.WriteString(params, 13, QStringLiteral("P4"));
        base.WriteString(params, 14, QStringLiteral("v"));
        base.WriteLong(params, 16, 1);
        base.WriteString(params, 17, QStringLiteral("P5"));
        base.WriteString(params, 18, QStringLiteral("v"));
        base.WriteString(params, 19, QStringLiteral("d"));
        base.CloseCollection(params);
        // No document name: the Word version stays unset.
        const int other2 = base.OpenPath(-1, QStringLiteral("T2\\Other"), true, true);
        base.WriteLong(other2, 0, 9);
        base.CloseCollection(other2);
        base.Close();
    }
    TPWMan man;
    EXPECT_FALSE(man.UsePriorities);
    TWMan::TItemList list;
    // Unlike the form store, which falls back to the main DAT name, this one just returns false
    // when it is given no file and has no current one.
    EXPECT_FALSE(man.LoadList(list, QString()));  // no file given and none current
    ASSERT_TRUE(man.LoadList(list, file));
    ASSERT_EQ(Names(list), (QStringList{"T1", "T2"}));
    // The cast holds because this store creates its items as TPWItem. The reference points into
    // list, so list must not be loaded again before t1 is copied further down.
    const auto& t1 = static_cast<const TPWMan::TPWItem&>(*list[0]);
    EXPECT_EQ(t1.DocumentName, QStringLiteral("schet.dot"));
    EXPECT_TRUE(t1.GoodsSectionFlag);
    EXPECT_EQ(t1.WordVersion, 8);
    EXPECT_EQ(t1.Params, (TFormParams{{1, "P1", "10", "первый"}, {3, "P3", "Да", "третий"}}));
    const auto& t2 = static_cast<const TPWMan::TPWItem&>(*list[1]);
    // The file holds 9 for T2, but without a document name that value is ignored and the field
    // stays at -1.
    EXPECT_EQ(t2.WordVersion, -1);
    EXPECT_TRUE(t2.Params.empty());

    // Saving writes the Word version always and the parameters under 4i..4i+3.
    auto item = std::static_pointer_cast<TPWMan::TPWItem>(man.NewItem());
    man.AddDatFile(file, 0);
    man.LoadItem(*item, QStringLiteral("T2"));
    EXPECT_EQ(item->DatFile, file);
    // The second parameter has type 0 and an empty description, values that could be mistaken for
    // nothing to store. Both must be written, because a missing property would end the reading of
    // the parameters.
    item->Params = {{2, "ДАТА", "01.01.2024", "дата"}, {0, "N", "5", ""}};
    item->GoodsSectionFlag = true;
    man.SaveItemNow(wsStream | wsParams, *item);
    // The -1 replaces the 9 stored above, so saving a template without a document name also
    // changes the file.
    EXPECT_EQ(ReadProp(file, "T2\\Other", 0), QStringLiteral("-1"));
    EXPECT_EQ(ReadProp(file, "T2\\Params", 4), QStringLiteral("0"));
    EXPECT_EQ(ReadProp(file, "T2\\Params", 1), QStringLiteral("ДАТА"));
    EXPECT_EQ(ReadProp(file, "T2\\Params", 7), QString());
    // Two parameters fill the numbers 0 to 7, so nothing may be stored under 8; a third entry
    // would begin there.
    EXPECT_EQ(ReadProp(file, "T2\\Params", 8), QStringLiteral("<none>"));
    auto back = std::static_pointer_cast<TPWMan::TPWItem>(man.NewItem());
    man.LoadItem(*back, QStringLiteral("T2"));
    EXPECT_EQ(back->Params, item->Params);
    EXPECT_TRUE(back->GoodsSectionFlag);

    // Copying keeps everything of a template; another kind of item is refused.
    auto copy = std::static_pointer_cast<TPWMan::TPWItem>(man.NewItem());
    copy->Assign(t1);
    EXPECT_EQ(copy->Params, t1.Params);
    EXPECT_EQ(copy->WordVersion, 8);
    TWMan::TItem plain;
    plain.Name = QStringLiteral("PLAIN");
    try {
        copy->Assign(plain);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка: TPWItem присваивается не TPWItem"));
    }
    // The common fields are copied before the kind of item is checked, so after the refusal the
    // target already has the new name. A caller that catches the error must not treat the target
    // as unchanged.
    EXPECT_EQ(copy->Name, QStringLiteral("PLAIN"));
}

// A rename writes the new part before it removes the old one. When that writing fails, the
// half-written NEW must be gone, OLD must be complete, and the item must still have its old name.
TEST_F(WManTest, AFailedRenameKeepsTheForm)
{
    const QString file = MakeForms("t/TMPLS.DAT", 50, {{"OLD", "старый", "(нет)", "old stream"}}, QStringLiteral("PR"));
    TPWMan man;
    man.AddDatFile(file, 0);
    auto item = std::static_pointer_cast<TPWMan::TPWItem>(man.NewItem());
    man.LoadItem(*item, QStringLiteral("OLD"));
    // More parameters than property numbers: the store refuses the last ones.
    for (int i = 0; i < 1100; ++i)
        item->Params.push_back({1, QStringLiteral("P%1").arg(i), QString(), QString()});
    // A different stream in the item lets the last check tell the stored form from one that the
    // failed save had overwritten.
    item->BinData.SetBytes("new stream");
    // The file reports its own error and aborts the save.
    EXPECT_THROW(man.SaveItem(*item, wsStream | wsParams, QStringLiteral("NEW"), QString(), QString()), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка при открытии или обработке DAT-файла"))) << messages[0].toStdString();
    EXPECT_EQ(PartsOf(file), QStringList{"OLD"});
    EXPECT_EQ(item->Name, QStringLiteral("OLD"));
    auto again = std::static_pointer_cast<TPWMan::TPWItem>(man.NewItem());
    man.LoadItem(*again, QStringLiteral("OLD"));
    EXPECT_EQ(again->Caption, QStringLiteral("старый"));
    EXPECT_EQ(again->BinData.Bytes(), QByteArray("old stream"));
}

TEST_F(WManTest, AConfigurationHandsBothStoresTheirFiles)
{
    const QString sysForms = MakeForms("sys/FORMS.DAT", 40, {});
    const QString userForms = MakeForms("user/FORMS.DAT", 50, {});
    const QString templates = MakeForms("user/TMPLS.DAT", 50, {}, QStringLiteral("PR"));
    MakeForms("high/FORMS.DAT", 60, {});
    Configure({"FORMS.DAT=..\\sys\\FORMS.DAT", "FORMS.DAT=..\\user\\FORMS.DAT", "TMPLS.DAT=..\\user\\TMPLS.DAT",
               "FORMS.DAT=..\\high\\FORMS.DAT"});
    // The stores are registered before RegisterDatFiles runs, so that they are there to receive
    // the files it goes through.
    RegisterFormStores();
    ASSERT_TRUE(GetDatFilePaths()->RegisterDatFiles());
    EXPECT_EQ(GetFormStore(false), GlobalFormStore());
    EXPECT_EQ(GetFormStore(true), GlobalTemplateStore());
    EXPECT_EQ(GlobalFormStore()->DatFiles, (QStringList{sysForms + "=40", userForms + "=50"}));
    EXPECT_EQ(GlobalFormStore()->CurrentFile, userForms);
    EXPECT_TRUE(GlobalFormStore()->UsePriorities);
    EXPECT_EQ(GlobalTemplateStore()->DatFiles, QStringList{templates + "=50"});
    EXPECT_FALSE(GlobalTemplateStore()->UsePriorities);
    // These stores are global and outlive the fixture's local objects, so the test releases them
    // itself; files left in them could reach a later test.
    ReleaseFormStores();
    EXPECT_FALSE(TService<IDatCatalogue<TFWMan>>::Filled());
    EXPECT_FALSE(TService<IDatCatalogue<TPWMan>>::Filled());
}
