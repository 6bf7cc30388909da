// Preparatory and final actions in the menu files: which action of several
// files is taken, the protocol of equal priorities, saving each priority's
// actions into its files, and files that do not open or may not be written.
#include "AdminTestUtil.h"

#include "admin/VspAct.h"
#include "admin/ActEdit.h"
#include "common/RequestTestUtils.h"

namespace {

// What MakeActions writes for one action. The tests fill it positionally, so {"C1", "первое"} sets
// the code and the caption and leaves Kind at makTableForm; reordering the fields would break
// those initialisers.
struct TActSpec {
    QString Code;  // empty: no property 105
    QString Caption;
    int Kind = makTableForm;
};

// Builds small menu files, registers them in the global menu and compares what a list loads or
// saves. The protocol members collect what a watched list reports.
class VspActTest : public AdminFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the global menu is emptied while
        // the base fixture is still in force.
        AdminFixture::SetUp();
        menuScope = std::make_unique<TMenuRestore>();
    }
    void TearDown() override
    {
        menuScope.reset();
        AdminFixture::TearDown();
    }

    // The global menu's file list is the configuration's; each test starts empty.
    struct TMenuRestore {
        // Freeing on both ends keeps files registered by an earlier test out of this one, and this
        // test's files out of the next.
        TMenuRestore() { FreeGlobalMenuAdmin(); }
        ~TMenuRestore() { FreeGlobalMenuAdmin(); }
    };

    // Makes a menu file of the given priority and returns its full path. Preparatory actions go to
    // the part BEG_ACT and final ones to END_ACT, one collection per action. The file is not
    // registered in the global menu: a test that needs that calls SetMainFile itself.
    QString MakeActions(const QString& rel, int priority, const std::vector<TActSpec>& begin,
                        const std::vector<TActSpec>& end = {})
    {
        MakeDat(rel, "ME", priority);
        TConfigBase base;
        EXPECT_TRUE(base.Open(Path(rel), false, QString(), 0));
        for (const auto& [partName, actions] : {std::pair{"BEG_ACT", &begin}, {"END_ACT", &end}}) {
            // An empty list opens no part, so a file can be made with no actions in it, as the
            // working file of the joining test is.
            if (actions->empty())
                continue;
            const int part = base.OpenPart(-1, partName, true);
            int n = 0;
            for (const TActSpec& a : *actions) {
                // Collections are named by their place from 1, so two actions become "1" and "2".
                // The tests compare these names through Children.
                const int coll = base.OpenCollection(part, QString::number(++n), true);
                base.WriteString(coll, 1, a.Caption);
                base.WriteShort(coll, 2, int16_t(a.Kind));
                // The alias is derived from the caption, so a test can tell that an action's other
                // fields travelled with it: "первое" has to come back with "TF_первое".
                base.WriteString(coll, 3, "TF_" + a.Caption);
                if (!a.Code.isEmpty())
                    base.WriteString(coll, 105, a.Code);
                base.CloseCollection(coll);
            }
            base.ClosePart(part);
        }
        base.Close();
        return Path(rel);
    }

    // Gives each item as caption and priority, such as "свое(50)", so one comparison checks the
    // order, the choice of file and the number of items.
    static QStringList Captions(const TVspActItems& list)
    {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetItem(i)->Caption + "(" + QString::number(list.GetItem(i)->Priority) + ")";
        return out;
    }

    // Collects the load protocol instead of showing it. Call it before LoadVspActions. Lines add
    // up over several loads while the caption is replaced, and the callback holds this fixture, so
    // the list must not outlive it.
    void Watch(TVspActItems& list)
    {
        list.ShowProtocol = [this](const QStringList& lines, const QString& caption) {
            protocolCaption = caption;
            protocol += lines;
        };
    }

    // Held by pointer so that SetUp and TearDown decide when the menu is freed, not the
    // construction and destruction of the fixture.
    std::unique_ptr<TMenuRestore> menuScope;
    QStringList protocol;
    QString protocolCaption;
};

TEST_F(VspActTest, TheHighestPriorityGivesTheActionAndEqualOnesAreReported)
{
    struct Case {
        const char* Name;
        // Pairs of a priority and that file's actions, in the order in which the files are
        // registered.
        std::vector<std::pair<int, std::vector<TActSpec>>> Files;
        QStringList Expected;
        int ProtocolLines;
    };
    // In the first case C1 is in both files: the copy of 50 wins and stands after C2, not in the
    // place of the copy it replaced. In the third case the two files of 45 clash over C1, yet no
    // line is expected, because the file of 50 supplies the action in the end.
    const Case cases[] = {
        {"the working file's copy, at the end",
         {{40, {{"C1", "системное"}, {"C2", "второе"}}}, {50, {{"C1", "свое"}}}},
         {"второе(40)", "свое(50)"},
         0},
        {"equal priorities keep the earlier file's and report both",
         {{50, {{"C1", "первое"}}}, {50, {{"C1", "второе"}}}},
         {"первое(50)"},
         1},
        {"a higher third file replaces it without a report",
         {{45, {{"C1", "первое"}}}, {45, {{"C1", "второе"}}}, {50, {{"C1", "третье"}}}},
         {"третье(50)"},
         0},
        {"a lower later file loses",
         {{50, {{"C1", "свое"}}}, {40, {{"C1", "системное"}}}},
         {"свое(50)"},
         0},
        {"actions without a code are always added",
         {{40, {{"", "без кода"}}}, {50, {{"", "без кода"}}}},
         {"без кода(40)", "без кода(50)"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp runs once for the whole table, so the menu and the collected protocol are emptied
        // by hand before each case.
        FreeGlobalMenuAdmin();
        protocol.clear();
        QStringList files;
        int n = 0;
        for (const auto& [priority, actions] : c.Files) {
            // The numbering restarts with each case, so a later case makes c/1.dat and c/2.dat
            // over again.
            files << MakeActions(QString("c/%1.dat").arg(++n), priority, actions);
            GlobalMenuAdmin().SetMainFile(files.last(), priority);
        }
        TVspActItems list(true);
        Watch(list);
        LoadVspActions(list);
        EXPECT_TRUE(list.Loaded);
        EXPECT_EQ(Captions(list), c.Expected);
        // Fatal on a mismatch, because the first line is read by index just below.
        ASSERT_EQ(protocol.size(), c.ProtocolLines);
        if (c.ProtocolLines) {
            EXPECT_EQ(protocolCaption, "Протокол загрузки мастера подготовительных/заключительных действий");
            // The message names the later file first and the earlier one, whose action is kept,
            // second.
            EXPECT_EQ(protocol[0],
                      "Описание 'первое' содержится одновременно в дат-файлах " + files[1] + " и " + files[0]);
        }
        // This matters for the case without codes: nothing was written as property 105 there, yet
        // each loaded item has a code.
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_FALSE(list.GetItem(i)->Code.isEmpty());
    }
}

TEST_F(VspActTest, SavingWritesEachPriorityIntoItsFiles)
{
    const QString sys = MakeActions("s/sys.dat", 40, {{"S1", "системное"}}, {{"E1", "заключительное"}});
    const QString user = MakeActions("s/user.dat", 50, {{"U1", "первое"}, {"U2", "второе"}});
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\s\\user.dat\r\n");
    GlobalMenuAdmin().SetMainFile(sys, 40);
    GlobalMenuAdmin().SetMainFile(user, 50);
    const QByteArray sysBefore = Bytes(sys);

    TVspActItems list(true);
    LoadVspActions(list);
    EXPECT_EQ(Captions(list), (QStringList{"системное(40)", "первое(50)", "второе(50)"}));
    // A copy saves as well: the operations editor works on one.
    TVspActItems edited(true);
    // The copy takes over Loaded together with the items. Without that mark SaveVspActions would
    // refuse the list.
    edited.Assign(list);
    EXPECT_TRUE(edited.Loaded);
    // The new item goes to index 3, behind the three loaded ones, so the exchange of 1 and 2 below
    // leaves it alone and the pointer can still be read after the save.
    TVspActItem* added = edited.Add();
    added->Caption = "новое";
    added->Priority = 50;
    added->RunOnce = true;
    added->ChangeUserMode = 2;
    added->EditedBy = "ivanov";
    // The exchange needs a separate copy, since the first SetItem overwrites the item at index 1.
    TVspActItem moved;
    moved.Assign(*edited.GetItem(1));
    edited.SetItem(1, *edited.GetItem(2));
    edited.SetItem(2, moved);  // "второе" now runs before "первое"
    SaveVspActions(edited);

    // The one action of priority 40 was not edited, so its file must stay the same byte for byte.
    EXPECT_EQ(Bytes(sys), sysBefore);
    EXPECT_EQ(Children(user, "BEG_ACT"), (QStringList{"1", "2", "3"}));
    // Neither the code nor the file name was set above: the save fills both in on the item of the
    // edited list itself.
    EXPECT_FALSE(added->Code.isEmpty());
    EXPECT_EQ(added->FileName, user);
    TVspActItems again(true);
    LoadVspActions(again);
    EXPECT_EQ(Captions(again), (QStringList{"системное(40)", "второе(50)", "первое(50)", "новое(50)"}));
    // Finding the item by that code in a fresh list shows that the code went into the file and was
    // not just set in memory.
    const TVspActItem* back = again.FindByCode(added->Code);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->RunOnce);
    EXPECT_EQ(back->ChangeUserMode, 2);
    EXPECT_EQ(back->EditedBy, "ivanov");
    EXPECT_EQ(back->ActionKind, 0);
    // U1 was moved but not edited, so its alias has to survive the rewriting of the part.
    EXPECT_EQ(again.FindByCode("U1")->TableFormAlias, "TF_первое");

    // The final list is its own part.
    TVspActItems final(false);
    LoadVspActions(final);
    EXPECT_EQ(Captions(final), QStringList{"заключительное(40)"});
}

TEST_F(VspActTest, TheWorkingFileJoinsTheMenuFilesWhenMissing)
{
    const QString sys = MakeActions("w/sys.dat", 40, {{"S1", "системное"}});
    const QString user = MakeActions("w/user.dat", 50, {});
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\w\\user.dat\r\n");
    // The working file is left unregistered on purpose. The menu knows just the file of 40 when
    // the list is loaded.
    GlobalMenuAdmin().SetMainFile(sys, 40);
    TVspActItems list(true);
    LoadVspActions(list);
    list.Add()->Caption = "свое";
    // Index 1 is the added action, behind the loaded one. At 50 it belongs to a priority for which
    // the menu has no file yet.
    list.GetItem(1)->Priority = 50;
    SaveVspActions(list);
    // The save registers the working file behind the existing entry, with its priority after the
    // equals sign, and then has a place for the new action.
    EXPECT_EQ(GlobalMenuAdmin().Files, (QStringList{sys + "=40", user + "=50"}));
    EXPECT_EQ(Children(user, "BEG_ACT"), QStringList{"1"});
}

TEST_F(VspActTest, OneFileOfItsOwn)
{
    const QString file = MakeActions("f/one.dat", -1, {{"A", "первое"}}, {{"B", "последнее"}});
    // A list given a file of its own reads that file without any SetMainFile call, and its items
    // come out with priority 0.
    TVspActItems list(false, file);
    LoadVspActions(list);
    EXPECT_EQ(Captions(list), QStringList{"последнее(0)"});
    list.GetItem(0)->Caption = "изменено";
    SaveVspActions(list);
    TVspActItems again(false, file);
    LoadVspActions(again);
    EXPECT_EQ(Captions(again), QStringList{"изменено(0)"});
    // Saving the final list must leave the preparatory part of the same file as it was.
    TVspActItems begin(true, file);
    LoadVspActions(begin);
    EXPECT_EQ(Captions(begin), QStringList{"первое(0)"});
}

TEST_F(VspActTest, BadInputChangesNoFile)
{
    const QString user = MakeActions("b/user.dat", 50, {{"U1", "свое"}});
    const QString missing = Path("b/missing.dat");
    GlobalMenuAdmin().SetMainFile(user, 50);
    // The readable file is registered ahead of the missing one, so the empty list checked below
    // shows that a failed load leaves no partial result behind.
    GlobalMenuAdmin().SetMainFile(missing, 50);
    const QByteArray before = Bytes(user);

    TVspActItems list(true);
    try {
        LoadVspActions(list);
        FAIL();
    } catch (const EConfigBase& e) {
        EXPECT_EQ(e.Message(), "Не могу открыть файл с описаниями пунктов меню:\n" + missing);
    }
    EXPECT_FALSE(list.Loaded);
    EXPECT_EQ(list.Count(), 0);
    // Loaded is still false after the failed load, and the save is refused on that ground before
    // any file is touched.
    try {
        SaveVspActions(list);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Подготовительные операции загружены не полностью. Сохранение невозможно.");
    }
    EXPECT_EQ(Bytes(user), before);

    // A list loaded from the readable file cannot be saved past the missing
    // one either: nothing is written.
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\b\\user.dat\r\n");
    FreeDatFilePaths();
    TVspActItems own(true, user);
    LoadVspActions(own);
    TVspActItems all(true);
    // The copy passes the Loaded check, but it saves through the menu files, and missing.dat is
    // among them.
    all.Assign(own);
    // Both registered files have priority 50, so the action has to concern the missing file as
    // well as the readable one.
    all.GetItem(0)->Priority = 50;
    EXPECT_THROW(SaveVspActions(all), EConfigBase);
    EXPECT_EQ(Bytes(user), before);
}

TEST_F(VspActTest, ReadOnlyFilesAreSkipped)
{
    const QString mid = MakeActions("r/mid.dat", 50, {{"M1", "чужое"}});
    const QString user = MakeActions("r/user.dat", 50, {{"U1", "свое"}});
    WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\r\\user.dat\r\n");
    GlobalMenuAdmin().SetMainFile(mid, 50);
    GlobalMenuAdmin().SetMainFile(user, 50);
    TVspActItems list(true);
    LoadVspActions(list);
    const QByteArray before = Bytes(mid);
    TReadOnlyFile readOnly(mid);
    // Some accounts and file systems do not honour the read-only mark. The test would then prove
    // nothing, so it is skipped.
    if (!readOnly.Ok())
        GTEST_SKIP() << "the file cannot be made read-only here";
    SaveVspActions(list);
    EXPECT_EQ(Bytes(mid), before);
    // M1 and U1 both have priority 50, and a file receives all actions of its priority: user.dat
    // grows from one to two, while mid.dat is passed over without an exception.
    EXPECT_EQ(Children(user, "BEG_ACT"), (QStringList{"1", "2"}));
}

// The operations editor over two layers: the lower one (40) read-only to it.
class ActEditTest : public VspActTest {
protected:
    void SetUp() override
    {
        VspActTest::SetUp();
        low = MakeActions("e/low.dat", 40, {{"L1", "нижняя"}}, {{"L2", "нижняя заключительная"}});
        user = MakeActions("e/user.dat", 50, {{"U1", "первая"}, {"U2", "вторая"}});
        WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\e\\user.dat\r\n");
        FreeDatFilePaths();
        GlobalMenuAdmin().SetMainFile(low, 40);
        GlobalMenuAdmin().SetMainFile(user, 50);
        model = std::make_unique<TActEditModel>(GlobalVspActions(true), GlobalVspActions(false));
        model->SelectAction(0, fields);
    }
    int Line(const QString& caption)
    {
        for (int i = 0; i < model->Bound().Count(); ++i)
            if (model->Bound().GetItem(i)->Caption == caption)
                return i;
        return -1;
    }

    QString low;
    QString user;
    std::unique_ptr<TActEditModel> model;
    TActionFields fields;
    // Answers each message box with Yes and records it, until a test sets another answer.
    TBoxRecorder boxes{IDYES};
};

TEST_F(ActEditTest, ALowerLayerOperationIsShownReadOnlyAndAStoreStampsOnlyAnEditedOne)
{
    ASSERT_EQ(Captions(model->Bound()), (QStringList{"нижняя(40)", "первая(50)", "вторая(50)"}));
    EXPECT_TRUE(model->CurrentReadOnly());
    model->MarkActionChanged();
    EXPECT_FALSE(model->Changed) << "a read-only operation takes no edit";

    // Shown, not edited: no stamp.
    model->SelectAction(1, fields, true);
    EXPECT_FALSE(model->CurrentReadOnly());
    EXPECT_TRUE(model->StoreCurrentAction(fields));
    EXPECT_TRUE(model->Current->EditedBy.isEmpty());

    fields.Caption = "первая, измененная";
    fields.ChangeUserMode = 2;
    fields.RunOnce = true;
    // Filling the fields is not enough for a stamp: the store goes by this mark, as the unmarked
    // store above shows.
    model->MarkActionChanged();
    ASSERT_TRUE(model->StoreCurrentAction(fields));
    EXPECT_FALSE(model->Current->EditedBy.isEmpty());
    EXPECT_EQ(model->Current->EditedAt.size(), 19);
    EXPECT_EQ(model->Current->ChangeUserMode, 2);
    EXPECT_FALSE(model->Current->RunOnce) << "a preparatory operation keeps its mark";
}

TEST_F(ActEditTest, AnEmptyNameIsRefusedAndKeepsThePage)
{
    const int line = model->AddAction(fields);
    ASSERT_EQ(line, 3);
    EXPECT_EQ(model->Current->Priority, 50);
    // Changing the page first stores the current operation. The new one has no name yet, so the
    // store fails and page 0 stays bound.
    EXPECT_FALSE(model->BindPage(1, 0, fields));
    EXPECT_EQ(model->BoundPage, 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Наименование операции не может быть пустым");
    EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка");
    // Adding, moving and saving run into the same empty name, so each is refused until the
    // operation is named.
    EXPECT_EQ(model->AddAction(fields), -1);
    EXPECT_EQ(model->MoveAction(-1, fields), -1);
    EXPECT_FALSE(model->SaveActions(fields));

    fields.Caption = "новая";
    ASSERT_TRUE(model->BindPage(1, 0, fields));
    EXPECT_EQ(model->BoundPage, 1);
    EXPECT_EQ(fields.Caption, "нижняя заключительная");
    // A fixed name emptied and left.
    fields.Caption = "  ";
    // A name of blanks is trimmed and counts as empty.
    EXPECT_FALSE(model->LeaveName(fields));
    EXPECT_EQ(fields.Caption, "");
}

TEST_F(ActEditTest, DeletesAndMovesMarkTheirPageAndALowerLayerCannotBeDeleted)
{
    int next = 0;
    EXPECT_FALSE(model->DeleteAction(fields, next));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].text.contains("Удалить ее нельзя")) << boxes.Boxes[0].text.toStdString();
    EXPECT_FALSE(model->Changed);

    // A move of the read-only one takes it into the working layer and counts.
    EXPECT_EQ(model->MoveAction(-1, fields), -1) << "the first line";
    // The return value is the new line: from 0 down to 1. The move also raises the priority from
    // 40 to 50, as the captions below show.
    EXPECT_EQ(model->MoveAction(+1, fields), 1);
    EXPECT_TRUE(model->PageChanged(0));
    EXPECT_FALSE(model->PageChanged(1));
    EXPECT_EQ(Captions(model->Bound()), (QStringList{"первая(50)", "нижняя(50)", "вторая(50)"}));

    // The last line deleted selects the new last; a refusal (No) keeps it.
    model->SelectAction(2, fields);
    boxes.SetAnswer(IDNO);
    EXPECT_FALSE(model->DeleteAction(fields, next));
    boxes.SetAnswer(IDYES);
    ASSERT_TRUE(model->DeleteAction(fields, next));
    EXPECT_EQ(next, 1);
    EXPECT_EQ(boxes.Boxes.back().text, "Удалить операцию?");

    const QByteArray lowBefore = Bytes(low);
    ASSERT_TRUE(model->SaveActions(fields));
    EXPECT_FALSE(model->Changed);
    EXPECT_EQ(Bytes(low), lowBefore);
    TVspActItems again(true);
    LoadVspActions(again);
    // L1 still stands in low.dat at 40, but its copy in user.dat at 50 wins on loading, so it is
    // listed once.
    EXPECT_EQ(Captions(again), (QStringList{"первая(50)", "нижняя(50)"}));
    EXPECT_EQ(Captions(GlobalVspActions(true)), Captions(again));
}

TEST_F(ActEditTest, OnlyAChangedPageIsWritten)
{
    const QByteArray before = Bytes(user);
    ASSERT_TRUE(model->SaveActions(fields));
    EXPECT_EQ(Bytes(user), before) << "nothing changed, nothing written";

    ASSERT_TRUE(model->BindPage(1, 0, fields));
    model->AddAction(fields);
    fields.Caption = "итог";
    model->MarkActionChanged();  // typed
    fields.RunOnce = true;
    fields.Kind = makAddIn;
    // The quotes keep the blank inside the module name and are dropped on storing. The function
    // name has none, so it ends at the first blank: "Run now" becomes "Run".
    fields.ModuleText = "\"my mod.dll\"";
    fields.FunctionText = "Run now";
    ASSERT_TRUE(model->SaveActions(fields));
    EXPECT_EQ(Children(user, "BEG_ACT"), (QStringList{"1", "2"}));
    TVspActItems closing(false);
    LoadVspActions(closing);
    // One final operation comes from low.dat and the new one follows it at index 1.
    ASSERT_EQ(closing.Count(), 2) << Captions(closing).join(",").toStdString();
    EXPECT_EQ(closing.GetItem(1)->Caption, "итог");
    EXPECT_TRUE(closing.GetItem(1)->RunOnce);
    EXPECT_EQ(closing.GetItem(1)->AddInModule, "my mod.dll");
    EXPECT_EQ(closing.GetItem(1)->AddInFunction, "Run");

    // Closing with changes asks; Cancel keeps the window.
    model->AddAction(fields);
    fields.Caption = "еще";
    model->MarkActionChanged();
    boxes.SetAnswer(IDCANCEL);
    EXPECT_FALSE(model->AskSaveActions(fields));
    EXPECT_EQ(boxes.Boxes.back().text, "Сохранить изменения?");
}

} // namespace
