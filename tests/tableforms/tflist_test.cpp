// The table-form master's list over real TFMAN.DAT files: the modes,
// keys and sorting, the command states, deletion, new descriptions left
// unsaved, the import and the comparisons, with the editor, the list
// window, the chooser, the file dialog, the protocol window and the
// message boxes answered in code.
#include "../QtPrinters.h"
#include "TfManFixture.h"

#include "common/FileDialogs.h"
#include "configbase/ConfigBaseFile.h"
#include "platform/Registry.h"
#include "tableforms/TblCompare.h"
#include "tableforms/TfList.h"

#include <QFile>

#include <cerrno>
#include <functional>

namespace tflist_test {

// Stands in for the editor window. With Save off it acts like a cancelled dialog; with Save on it
// applies Change and saves through the manager, so OnSaved and the file are exercised for real.
struct TEditorAnswer : ITableFormEditor {
    bool Save = false;
    std::function<void(TTfInfo&)> Change;
    QStringList Calls;
    bool Edit(TTfMan& man, QObject*, TTfInfo& info, bool readOnly, bool& saved) override
    {
        // Logged before Change runs, so the entry shows the alias the editor was opened with. A
        // copy of A reads "A/new" even if it is saved as A2, and a blank description reads "/new".
        Calls << info.Alias + (readOnly ? "/ro" : "") + (info.IsNew() ? "/new" : "");
        saved = false;
        if (!Save)
            return false;
        if (Change)
            Change(info);
        man.SaveTfInfo(info, true);
        // Raised only after SaveTfInfo has returned, so the caller never hears of a save that did
        // not finish.
        saved = true;
        return true;
    }
};

// Answers the master window when it is opened as a dialog. An empty Choose means the user
// cancelled.
struct TMasterAnswer : ITableFormMasterWindow {
    QStringList Choose;
    std::vector<TTfMasterRun> Runs;
    bool Run(TTfMan&, QObject*, TTfMasterRun& run) override
    {
        // Copied before the answer is filled in, so Runs keeps the request as the caller made it.
        Runs.push_back(run);
        run.ChosenAliases = Choose;
        // value(0) gives an empty string for an empty list, where indexing would be out of range.
        run.ChosenAlias = Choose.value(0);
        return !Choose.isEmpty();
    }
};

// Picks by alias from the rows it is offered, so a test cannot choose an item the real chooser
// would not have listed. An alias that is not there counts as a cancel.
struct TChooserAnswer : ITableFormChooser {
    QString Alias;
    TTfChooserRows Last;
    TTfItemPtr Choose(QObject*, const TTfChooserRows& rows) override
    {
        Last = rows;
        for (const TTfItemPtr& item : rows.Items)
            if (item->Alias == Alias)
                return item;
        return nullptr;
    }
};

// Each window the list can open is replaced by a member that records the call and gives a prepared
// answer. Tests set the answers, drive the model, then compare the rows, the file and the recorded
// calls.
class TfList_ : public TfManTest {
protected:
    TfList_()
    {
        // Most tests change the catalogue, and a user without this right gets the master
        // read-only.
        SetSupervisor(true);
        TService<ITableFormEditor>::Register(&editor);
        TService<ITableFormMasterWindow>::Register(&master);
        TService<ITableFormChooser>::Register(&chooser);
    }
    // The services hold plain pointers to members of this object, so they are taken back before
    // those members are destroyed. The right is cleared too, so that it does not carry over into
    // the next test.
    ~TfList_() override
    {
        TService<ITableFormEditor>::Register(nullptr);
        TService<ITableFormMasterWindow>::Register(nullptr);
        TService<ITableFormChooser>::Register(nullptr);
        SetSupervisor(false);
    }
    static void SetSupervisor(bool on)
    {
        RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", on ? "Chief" : "");
    }

    // Builds the catalogue and a filled model over it. The file is loaded before Fill, which would
    // otherwise have no rows to show. The reference returned is good until Open is called again.
    TTfListModel& Open(const QList<QPair<QString, QString>>& forms)
    {
        MakeTables({{QStringLiteral("T_A"), QString(), QString()}});
        man.Tables = &tblMan;
        mine = MakeTfDat(QStringLiteral("TFMAN.DAT"), 50, forms);
        man.AddDatFile(mine, 50);
        man.LoadCatalog();
        model = std::make_unique<TTfListModel>(man);
        // Lets a save made inside the editor update the row's key and texts while the list is
        // open.
        man.OnSaved = [this] { model->RefreshSelectedRow(); }; // as the window does
        model->Fill();
        return *model;
    }
    // Aliases in the order shown, so one comparison checks both which rows there are and how they
    // are sorted.
    QStringList Rows() const
    {
        QStringList list;
        for (int i = 0; i < model->Count(); ++i)
            list << model->Row(i).Item->Alias;
        return list;
    }
    QString CurrentAlias() const
    {
        const TTfItemPtr item = model->CurrentItem();
        return item ? item->Alias : QStringLiteral("<none>");
    }
    // Reads the whole file, so "unchanged" in these tests means byte for byte. A file that cannot
    // be opened reads as empty.
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A second TFMAN.DAT in another folder.
    QString Other(const QList<QPair<QString, QString>>& forms, const QString& folder = QStringLiteral("other"))
    {
        // The folder has to exist before the file is made. A test that needs two such files passes
        // a second folder name.
        QDir(dir.path()).mkpath(folder);
        return MakeTfDat(folder + QStringLiteral("/TFMAN.DAT"), 50, forms);
    }

    TEditorAnswer editor;
    TMasterAnswer master;
    TChooserAnswer chooser;
    QString mine;
    // The file the dialog will return. Empty means the dialog is cancelled.
    QString picked;
    std::unique_ptr<TTfListModel> model;
    std::vector<TComparisonProtocol> protocols;
    int protocolAnswer = IDOK;
    std::vector<TMessageBoxRequest> shown;
    // Called anew for every box, so a test can change the answers halfway through. By default each
    // box is answered OK.
    std::function<int(const TMessageBoxRequest&)> boxAnswer = [](const TMessageBoxRequest&) { return IDOK; };
    // Declared after shown and boxAnswer, which it uses. Members are destroyed in reverse order,
    // so the hook is gone before they are.
    TMessageBoxPresenterScope boxes{[this](const TMessageBoxRequest& r) {
        shown.push_back(r);
        return boxAnswer(r);
    }};
    THookScope<IFileDialogPresenter> dialogs{[this](TFileDialogRequest& r) {
        if (picked.isEmpty())
            return false;
        r.FileName = picked;
        return true;
    }};
    TFunctionHook<IComparisonProtocolWindow> protocolWindow{[this](const TComparisonProtocol& p) {
        protocols.push_back(p);
        return protocolAnswer;
    }};
    // Must follow protocolWindow, whose address it registers, so that the registration ends first.
    TServiceScope<IComparisonProtocolWindow> protocolScope{&protocolWindow};
};

// Without rows the commands that need a current description are off, while creating, importing and
// the table master stay on.
TEST_F(TfList_, AnEmptyMaster)
{
    TTfListModel& m = Open({});
    EXPECT_EQ(m.CountText(), QStringLiteral("0 шаблон(а,ов)"));
    // With no current row there is no file to name, and the closing bracket is left out along with
    // it.
    EXPECT_EQ(m.CaptionText(), QStringLiteral("Шаблоны табличных форм  (Файл: "));
    const TTfListButtons b = m.Buttons();
    EXPECT_TRUE(b.New && b.Import && b.TblMan);
    EXPECT_FALSE(b.Chng || b.Del || b.NewFrom || b.Open || b.Comp || b.CompD || b.CompL);
    EXPECT_FALSE(m.OkEnabled());
    EXPECT_EQ(m.ChngCaption(), QStringLiteral("&Редактировать..."));
}

TEST_F(TfList_, ModesOfTheWindowAndTheAdministrator)
{
    Open({{"A", "Альфа"}});
    // The four flags in the middle say which arguments ExecuteMaster gets; the last three are what
    // the window must then be told. Only a supervisor in the plain master may edit: a chooser is
    // read-only even for him.
    struct TMode {
        const char* Name;
        bool Supervisor;
        bool Out, List, Import, Choose;
        QString Caption;
        bool Chooser, Multi, ReadOnly;
    };
    const QString file = man.CurrentFile();
    const TMode modes[] = {
        {"master", true, false, false, false, false, "Шаблоны табличных форм  (Файл: " + file + ")", false, false,
         false},
        {"master of a user", false, false, false, false, false, "Шаблоны табличных форм  (Файл: " + file + ")",
         false, false, true},
        {"chooser", true, true, false, false, true, "Выбор шаблона табл. формы  (Файл: " + file + ")", true, false,
         true},
        {"import chooser", true, true, true, true, true, "Импорт шаблона табл. формы  (Файл: " + file + ")", true,
         true, true},
    };
    for (const TMode& mode : modes) {
        SCOPED_TRACE(mode.Name);
        // Set before each run, as the right decides whether the window is opened read-only.
        SetSupervisor(mode.Supervisor);
        master.Runs.clear();
        master.Choose = {QStringLiteral("A")};
        QString alias;
        QStringList list;
        // A null pointer means that kind of result is not wanted. Neither given is the plain
        // master, an alias alone makes a single chooser, and a list makes a multiple one.
        EXPECT_TRUE(man.ExecuteMaster(nullptr, mode.Out ? &alias : nullptr, mode.List ? &list : nullptr, mode.Import,
                                      mode.Choose));
        ASSERT_EQ(master.Runs.size(), 1u);
        EXPECT_EQ(master.Runs[0].Caption, mode.Caption);
        EXPECT_EQ(master.Runs[0].Chooser, mode.Chooser);
        EXPECT_EQ(master.Runs[0].MultiSelect, mode.Multi);
        EXPECT_EQ(master.Runs[0].ReadOnly, mode.ReadOnly);
        // The multiple chooser answers through the list and the single one through the alias.
        if (mode.Out)
            EXPECT_EQ(mode.List ? list.value(0) : alias, QStringLiteral("A"));
        // Second pass with nothing chosen: a chooser must report the cancel as false.
        master.Choose.clear();
        if (mode.Out)
            EXPECT_FALSE(man.ExecuteMaster(nullptr, &alias, mode.List ? &list : nullptr, mode.Import, mode.Choose));
    }
}

TEST_F(TfList_, ReadOnlyModeViewsAndDisablesTheCommands)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    m.ReadOnlyMode = true;
    EXPECT_EQ(m.ChngCaption(), QStringLiteral("Просмотр..."));
    const TTfListButtons b = m.Buttons();
    // Of all the commands only this one stays on, and it opens the description for viewing.
    EXPECT_TRUE(b.Chng);
    EXPECT_FALSE(b.New || b.NewFrom || b.Del || b.Import || b.Open || b.TblMan || b.Comp || b.CompD || b.CompL);
    m.EditSelected(nullptr);
    EXPECT_EQ(editor.Calls, QStringList({"A/ro"}));
    m.Choose();
    EXPECT_EQ(m.ChosenAlias, QStringLiteral("A"));
    // From here OK depends on marked rows. The current row, which was enough for Choose above, no
    // longer counts.
    m.MultiSelect = true;
    EXPECT_FALSE(m.OkEnabled());
    m.SetSelected(0, true);
    EXPECT_TRUE(m.OkEnabled());
    EXPECT_EQ(m.CountText(), QStringLiteral("1 шаблон(а,ов)     Выделено: 1"));
}

// Rows are sorted by the text of their key, and the current row is followed by item, not by index.
TEST_F(TfList_, SortingByColumnsAndThePriorityAsText)
{
    TTfListModel& m = Open({{"A", "Гамма"}, {"B", "Альфа"}, {"C", "Бета"}});
    m.Row(0).Item->Priority = 100;
    m.Row(1).Item->Priority = 40;
    m.Row(2).Item->Priority = 7;
    // C moves from index 2 to 1 in the first sort, so an index left as it was would point at A.
    m.Current = 2; // C
    m.SortBy(1);
    EXPECT_EQ(Rows(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(CurrentAlias(), QStringLiteral("C"));
    m.SortBy(1); // the same column: nothing
    EXPECT_EQ(Rows(), QStringList({"B", "C", "A"}));
    m.SortBy(2);
    m.SetThirdColumn(TF_COL_PRIORITY); // re-sorted at once
    EXPECT_EQ(Rows(), QStringList({"A", "B", "C"})); // "100" before "40" before "7"
    EXPECT_EQ(TfThirdColumnTitle(TF_COL_PRIORITY), QStringLiteral("Приоритет"));
    EXPECT_EQ(m.ColumnText(*m.Row(0).Item, 2), QStringLiteral("100"));
    m.SetThirdColumn(TF_COL_SCREEN_FORM);
    // The same row under another heading: only the text of the third column changes, and A is
    // still first because its screen form sorts first too.
    EXPECT_EQ(m.ColumnText(*m.Row(0).Item, 2), QStringLiteral("SF_A"));
}

// Rows of the system's priority or from a read-only file cannot be deleted, and Delete passes over
// them without asking. A row that may go is asked about first.
TEST_F(TfList_, DeletingTheLastAndTheOnlyRowAndProtectedOnes)
{
    TTfListModel& m = Open({{"A", "Альфа"}, {"B", "Бета"}, {"C", "Гамма"}});
    EXPECT_EQ(m.CaptionText(), QStringLiteral("Шаблоны табличных форм  (Файл: ") + mine + QLatin1Char(')'));
    const QByteArray before = Bytes(mine);
    m.Row(0).Item->Priority = 40; // the system's
    m.Row(1).Item->ReadOnlyFile = true;
    for (int i : {0, 1}) {
        m.Current = i;
        m.Delete(nullptr, true);
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Bytes(mine), before);
    m.Current = 2;
    boxAnswer = [](const TMessageBoxRequest&) { return IDNO; };
    m.Delete(nullptr, true);
    // Exactly one box, which also confirms that the two protected rows raised none.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Удалить шаблон?"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Rows(), QStringList({"A", "B", "C"}));
    boxAnswer = [](const TMessageBoxRequest&) { return IDYES; };
    m.Delete(nullptr, true);
    // Row 2 was current and is gone, so the selection falls back to row 1.
    EXPECT_EQ(Rows(), QStringList({"A", "B"}));
    EXPECT_EQ(CurrentAlias(), QStringLiteral("B")); // the new last row
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "B"}));
}

TEST_F(TfList_, DeletingTheOnlyRowDisablesTheSelectionCommands)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    boxAnswer = [](const TMessageBoxRequest&) { return IDYES; };
    m.Delete(nullptr, true);
    EXPECT_EQ(m.Count(), 0);
    // No row takes over the selection here, and every command that works on the current row goes
    // off with it.
    EXPECT_FALSE(m.HasSelection());
    EXPECT_FALSE(m.Buttons().Del || m.Buttons().Chng || m.Buttons().NewFrom);
}

TEST_F(TfList_, ANewDescriptionLeftUnsavedDisappears)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    const QByteArray before = Bytes(mine);
    // The editor is not saving yet, so both commands below end like a cancelled dialog. The item
    // each of them made must leave the list and the catalogue without a message.
    m.New(nullptr);
    m.NewFromCurrent(nullptr);
    EXPECT_EQ(editor.Calls, QStringList({"/new", "A/new"}));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Rows(), QStringList({"A"}));
    EXPECT_EQ(man.GetItems().Count(), 1);
    EXPECT_EQ(Bytes(mine), before);

    editor.Save = true;
    // The copy starts out with alias A, which is taken, so it needs a name of its own before it is
    // saved.
    editor.Change = [](TTfInfo& info) { info.Alias = QStringLiteral("A2"); };
    m.NewFromCurrent(nullptr);
    // The saved row takes its key in place: it moves only at the next sort.
    EXPECT_EQ(Rows(), QStringList({"A2", "A"}));
    EXPECT_EQ(m.Row(0).Key, QStringLiteral("A2"));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "A2"}));
    // The audit names the alias as saved, not the one the copy started with.
    EXPECT_EQ(audit.last(), QStringLiteral("Созданно описание табличной формы A2|"));
}

TEST_F(TfList_, ImportOfNewAndOfExistingAliases)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    // One alias that clashes and one that is new, so that a single import takes both ways.
    picked = Other({{"A", "Другая альфа"}, {"N", "Новая"}});
    master.Choose = {QStringLiteral("A"), QStringLiteral("N")};
    // The file dialog gives the path and the master opens over that file as a multiple chooser.
    // Each chosen alias is then imported in turn, so a cancelled one does not hold up the next.
    m.Import(nullptr);
    ASSERT_EQ(master.Runs.size(), 1u);
    EXPECT_TRUE(master.Runs[0].Importing && master.Runs[0].MultiSelect);
    // A exists: told, then the editor, cancelled: the row goes; N is saved at once.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Псевдоним 'A' уже используется.\nВведите другое имя!"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Сообщение"));
    // N is missing here: with no clash it is saved without the editor.
    EXPECT_EQ(editor.Calls, QStringList({"A/new"}));
    EXPECT_EQ(Rows(), QStringList({"A", "N"}));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "N"}));
    EXPECT_EQ(man.FindItem("A")->Caption, QStringLiteral("Альфа"));
}

TEST_F(TfList_, ImportFaultsAreNamedAndARefusedSaveLeavesTheFileAsItWas)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    // The catalogue's own file is refused.
    picked = mine;
    // Refused before the chooser opens, hence no run of the master.
    m.Import(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Файл '") + mine + QStringLiteral("' уже используется"));
    EXPECT_TRUE(master.Runs.empty());
    shown.clear();

    // A file that is no DAT file is named.
    QDir(dir.path()).mkpath(QStringLiteral("bad"));
    picked = Path(QStringLiteral("bad/TFMAN.DAT"));
    QFile bad(picked);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    m.Import(nullptr);
    // Only the first check counts the boxes. This one asks that there is at least one and that
    // each names the file at fault.
    ASSERT_FALSE(shown.empty());
    for (const TMessageBoxRequest& r : shown)
        EXPECT_TRUE(r.text.contains(QStringLiteral("bad/TFMAN.DAT"))) << r.text.toStdString();
    EXPECT_TRUE(master.Runs.empty());
    shown.clear();

    // A save refused by the disk: TFMAN.DAT unchanged, the row and the item gone.
    picked = Other({{"N", "Новая"}});
    master.Choose = {QStringLiteral("N")};
    const QByteArray before = Bytes(mine);
    {
        // Every write fails with an I/O error while other operations go through. The fault lasts
        // to the end of this block, so the checks after it read normally.
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        m.Import(nullptr);
    }
    EXPECT_EQ(Bytes(mine), before);
    EXPECT_EQ(Rows(), QStringList({"A"}));
    // The description had been added to the catalogue before the save, so a failed save has to
    // take it out again.
    EXPECT_EQ(man.GetItems().Count(), 1);
    EXPECT_FALSE(shown.empty());
}

// With false the current description is compared with the one of the same alias in the picked
// file; with true the chooser names the other one. The protocol's answer then decides whether the
// found description replaces the current one.
TEST_F(TfList_, CompareOneDescriptionAndImportIt)
{
    TTfListModel& m = Open({{"A", "Альфа"}, {"B", "Бета"}});
    const QString other = Other({{"A", "Другая альфа"}, {"X", "Икс"}});
    // Sorted by caption, the row's key is its caption, so the import below has to change the key
    // as well.
    m.SortBy(1);
    picked = other;
    protocolAnswer = IDYES; // "Импорт"
    {
        // A refused save: the file as it was, the item keeps its caption.
        const QByteArray before = Bytes(mine);
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        m.CompareDescriptions(nullptr, false);
        EXPECT_EQ(Bytes(mine), before);
        EXPECT_EQ(man.FindItem("A")->Caption, QStringLiteral("Альфа"));
        EXPECT_FALSE(shown.empty());
        // The refused attempt showed a protocol too. Clearing lets the counts below start with the
        // successful one.
        protocols.clear();
        shown.clear();
    }
    m.CompareDescriptions(nullptr, false);
    ASSERT_EQ(protocols.size(), 1u);
    EXPECT_EQ(protocols[0].Options, CMP_OPT_DIFFERENCES);
    EXPECT_EQ(protocols[0].Lines.value(2), QStringLiteral("       и\t-->  ") + other);
    EXPECT_EQ(man.FindItem("A")->Caption, QStringLiteral("Другая альфа"));
    // The row found under Current already carries the new caption as its key, though the list was
    // not filled again.
    EXPECT_EQ(m.Row(m.Current).Key, QStringLiteral("Другая альфа"));

    // Answered No ("Выход"): nothing changes.
    protocolAnswer = IDOK;
    const QByteArray before = Bytes(mine);
    m.Current = m.IndexOf(man.FindItem("B").get());
    // X exists only in the other file, so the chooser must have been given that file's rows.
    chooser.Alias = QStringLiteral("X");
    m.CompareDescriptions(nullptr, true);
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(protocols[1].Lines.value(0), QStringLiteral("Сравнение описаний табличных форм:"));
    // The chooser is told which description is current, even though its rows come from another
    // file.
    EXPECT_EQ(chooser.Last.CurrentAlias, QStringLiteral("B"));
    EXPECT_EQ(Bytes(mine), before);

    // "Сравнить разные" without a file compares inside the catalogue.
    picked.clear();
    chooser.Alias = QStringLiteral("A");
    m.CompareDescriptions(nullptr, true);
    ASSERT_EQ(protocols.size(), 3u);
    EXPECT_EQ(protocols[2].Lines.value(0), QStringLiteral("Сравнение описаний табличных форм в файле ") + mine
                                                + QLatin1Char(':'));
    // "Сравнить описания" without a file does nothing.
    m.CompareDescriptions(nullptr, false);
    EXPECT_EQ(protocols.size(), 3u);
}

TEST_F(TfList_, CompareTheLists)
{
    TTfListModel& m = Open({{"A", "Альфа"}, {"B", "Бета"}});
    // The same aliases and captions as the catalogue, so the pass must end with its "no
    // differences" box and no protocol.
    picked = Other({{"A", "Альфа"}, {"B", "Бета"}});
    m.CompareLists(nullptr);
    EXPECT_TRUE(protocols.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Различий не выявлено"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Сравнение списков"));
    shown.clear();

    // The other file lacks B and has N: B's error with OK/Cancel, N offered.
    picked = Other({{"A", "Альфа"}, {"N", "Новая"}}, QStringLiteral("other2"));
    // Yes only to the offer of a new form; every other box gets OK, which lets the pass go on.
    boxAnswer = [](const TMessageBoxRequest& r) { return r.text.startsWith(QStringLiteral("Новая форма")) ? IDYES : IDOK; };
    m.CompareLists(nullptr);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Нет описания табличной формы\nс псевдонимом 'B'"));
    // The task-modal bit is masked out, so the test looks only at the buttons, the icon and the
    // default.
    EXPECT_EQ(shown[0].flags & ~MB_TASKMODAL, MB_OKCANCEL | MB_ICONINFORMATION);
    EXPECT_EQ(shown[1].text, QStringLiteral("Новая форма: N\n\"Новая\"\nБудем импортировать?"));
    // The second button is the default, so pressing Enter does not import.
    EXPECT_EQ(shown[1].flags & ~MB_TASKMODAL, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(shown[2].text, QStringLiteral("Просмотр закончен..."));
    EXPECT_EQ(Rows(), QStringList({"A", "B", "N"}));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "B", "N"}));
}

TEST_F(TfList_, CompareTheListsReadsAnUnreadableDescriptionOnItsOwn)
{
    // C lives in a second file that turns unreadable after the catalogue is read.
    TTfListModel& m = Open({{"A", "Альфа"}, {"B", "Бета"}});
    QDir(dir.path()).mkpath(QStringLiteral("second"));
    const QString second = MakeTfDat(QStringLiteral("second/TFMAN.DAT"), 40, {{"C", "Гамма"}});
    man.AddDatFile(second, 40);
    // Loaded and filled again, because the model was filled before the second file was added.
    man.LoadCatalog();
    m.Fill();
    ASSERT_EQ(Rows(), QStringList({"A", "B", "C"}));
    // Overwritten only now, so C is already a row of the list and fails when its description is
    // read for the comparison.
    QFile damaged(second);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a DAT file");
    damaged.close();
    // C is here as well, so what goes wrong with it is the reading and not a missing alias. B's
    // caption differs, to give a protocol.
    picked = Other({{"A", "Альфа"}, {"B", "Другая бета"}, {"C", "Гамма"}});

    // Each answer of the error box: OK goes on past C, Cancel stops the pass.
    for (const int answer : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(answer);
        protocols.clear();
        shown.clear();
        // Captured by value: the function stays in boxAnswer after this pass of the loop has
        // ended.
        boxAnswer = [answer](const TMessageBoxRequest& r) {
            return r.caption == QStringLiteral("Сравнение списков") ? answer : IDOK;
        };
        // Both passes find the same difference in B, because the protocol is answered OK and so
        // imports nothing.
        m.CompareLists(nullptr);
        // A and B read and compared: B differs and its protocol is shown.
        ASSERT_EQ(protocols.size(), 1u);
        QStringList own;
        for (const TMessageBoxRequest& r : shown)
            if (r.caption == QStringLiteral("Сравнение списков"))
                own << r.text;
        // With OK there are two boxes, the error for C and the end of the pass. Cancel ends it
        // after the error, so the closing box does not come.
        ASSERT_EQ(own.size(), answer == IDOK ? 2 : 1) << own.join('|').toStdString();
        EXPECT_TRUE(own[0].contains(second)) << own[0].toStdString();
        if (answer == IDOK)
            EXPECT_EQ(own[1], QStringLiteral("Просмотр закончен..."));
    }
}

TEST_F(TfList_, CompareTheListsAFailedImportIsAskedAboutAndCancelStops)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    picked = Other({{"A", "Альфа"}, {"N", "Новая"}, {"P", "Пси"}});
    const QByteArray before = Bytes(mine);
    // Both passes start from the same state, since no import can succeed in either.
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        shown.clear();
        boxAnswer = [answer](const TMessageBoxRequest& r) {
            return r.text.startsWith(QStringLiteral("Новая форма")) ? IDYES : answer;
        };
        // Made anew in each pass and gone at its end, so the catalogue built by Open above was
        // written without faults.
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        m.CompareLists(nullptr);
        QStringList offered;
        int failures = 0;
        for (const TMessageBoxRequest& r : shown) {
            // The first line names the form, and the caption and the question that follow are cut
            // off.
            if (r.text.startsWith(QStringLiteral("Новая форма")))
                offered << r.text.section('\n', 0, 0);
            else if (r.caption == QStringLiteral("Сравнение списков")
                     && (r.flags & ~MB_TASKMODAL) == (MB_OKCANCEL | MB_ICONINFORMATION))
                ++failures;
        }
        // Cancel on the first failed save stops the pass before P is offered.
        EXPECT_EQ(offered, answer == IDCANCEL ? QStringList({"Новая форма: N"})
                                              : QStringList({"Новая форма: N", "Новая форма: P"}));
        EXPECT_EQ(failures, answer == IDCANCEL ? 1 : 2);
        // Each refused import takes its row back, so even after two failures only A is left.
        EXPECT_EQ(Rows(), QStringList({"A"}));
        EXPECT_EQ(Bytes(mine), before);
    }
}

TEST_F(TfList_, TheImportFolderIsWhereTheDialogEndedEvenWhenCancelled)
{
    TTfListModel& m = Open({{"A", "Альфа"}});
    const QString ended = Path(QStringLiteral("elsewhere"));
    // Takes the place of the fixture's dialog hook for this test. It reports a folder and still
    // returns false, as a user does who browses somewhere and then cancels.
    THookScope<IFileDialogPresenter> cancelled{[&](TFileDialogRequest& r) {
        r.EndFolder = ended;
        return false;
    }};
    // Any command that opens the file dialog would do. Since it is cancelled, nothing is compared
    // and no box appears.
    m.CompareLists(nullptr);
    EXPECT_EQ(man.ImportFolder, ended);
    EXPECT_TRUE(shown.empty());
}

} // namespace tflist_test
