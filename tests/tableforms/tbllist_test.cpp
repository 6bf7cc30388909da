// The table master's list over real table DAT files: keys and sorting,
// the third column, the search, the command states and the commands on
// whole descriptions, with the editor, the chooser, the file dialog, the
// protocol window and the message boxes answered in code.
#include "../tables/TblTestUtil.h"

#include "common/FileDialogs.h"
#include "configbase/ConfigBaseFile.h"
#include "tableforms/TblCompare.h"
#include "tableforms/TblList.h"

#include <QFile>

#include <cerrno>
#include <functional>

namespace {

// Stands in for the editor window. By default it refuses, so a command that opens it is cancelled;
// with Save set it runs Change on the working copy, writes it through the catalogue and reports
// success.
struct TEditorAnswer : ITableEditorWindow {
    // Whether the editor saves; change edits the working copy first.
    bool Save = false;
    std::function<void(TTblInfo&)> Change;
    int Calls = 0;
    bool LastReadOnly = false;
    bool Edit(TTblMan& man, QObject*, TTblInfo& info, const QStringList&, bool readOnly) override
    {
        // Counted before the refusal, so a cancelled edit shows up in Calls too.
        ++Calls;
        LastReadOnly = readOnly;
        if (!Save)
            return false;
        if (Change)
            Change(info);
        // The answer does the saving itself, and after Change has run; the other way round the
        // file would receive the alias and caption from before the edit.
        man.SaveTblInfo(info, true);
        return true;
    }
};

struct TMasterAnswer : ITableMasterWindow {
    QStringList Choose;
    TTblMasterRun Last;
    bool Run(TTblMan&, QObject*, TTblMasterRun& run) override
    {
        // Copied before ChosenAliases is filled in, so Last shows the request as the list built it
        // and not this answer.
        Last = run;
        run.ChosenAliases = Choose;
        // An empty Choose stands for a cancelled chooser.
        return !Choose.isEmpty();
    }
};

struct TChooserAnswer : ITableChoosers {
    QString Alias;
    bool SelectTableType(QObject*, QString&) override { return false; }
    TTblItemPtr SelectTable(TTblMan& man, QObject*, const QString&, const QString&) override
    {
        // With no Alias set the choice counts as cancelled; otherwise the entry comes from the
        // catalogue the command passes in, so the alias has to exist there.
        return Alias.isEmpty() ? nullptr : man.FindItem(Alias);
    }
    QString TableTypeCaption(const QString&, bool& known) override
    {
        known = false;
        return QString();
    }
};

class TblList_ : public TblFixture {
protected:
    // The services receive the addresses of this fixture's own members, which are already
    // constructed when the body runs.
    TblList_()
    {
        TService<ITableEditorWindow>::Register(&editor);
        TService<ITableMasterWindow>::Register(&master);
        TService<ITableChoosers>::Register(&chooser);
    }
    // The body runs before the members are destroyed, so the services are emptied while the three
    // answers still exist. Without this a later test would reach a dead object through them.
    ~TblList_() override
    {
        TService<ITableEditorWindow>::Register(nullptr);
        TService<ITableMasterWindow>::Register(nullptr);
        TService<ITableChoosers>::Register(nullptr);
    }

    // The installed catalogue over one file of the working priority.
    TTblListModel& Open(std::initializer_list<TTestTable> tables)
    {
        mine = MakeDat(QStringLiteral("TBLMAN.DAT"), 50, tables);
        man = std::make_unique<TTblMan>();
        man->AddDatFile(mine, 50);
        man->ShowProtocol = nullptr;
        man->LoadCatalog();
        // The model works on *man, so the catalogue has to exist first. As model is also declared
        // after man, it is destroyed before it.
        model = std::make_unique<TTblListModel>(*man);
        // The lambda captures the fixture and reads model when it is called, so model must be set
        // by the time of the first save.
        man->OnSaved = [this] { model->RefreshCurrentItem(); };  // as the window does
        model->Fill();
        return *model;
    }
    QStringList Aliases() const
    {
        // The aliases come in row order, so one comparison checks both which entries are listed
        // and how they are sorted.
        QStringList list;
        for (int i = 0; i < model->Count(); ++i)
            list << model->Row(i).Item->TblInfo->Alias;
        return list;
    }
    QString CurrentAlias() const
    {
        const TTblItemPtr item = model->CurrentItem();
        // A visible marker instead of an empty string keeps "no current entry" apart from an entry
        // whose alias is empty.
        return item ? item->TblInfo->Alias : QStringLiteral("<none>");
    }
    QByteArray Bytes(const QString& path) const
    {
        QFile file(path);
        // A file that cannot be opened gives an empty array and raises no error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file dialog answers this file (empty: cancelled).
    void PickFile(const QString& path) { picked = path; }

    TEditorAnswer editor;
    TMasterAnswer master;
    TChooserAnswer chooser;
    QString mine;
    QString picked;
    std::unique_ptr<TTblMan> man;
    std::unique_ptr<TTblListModel> model;
    std::vector<TComparisonProtocol> protocols;
    // Returned by each protocol window until a test changes it. In the tests below IDYES imports
    // the compared description and IDCANCEL ends the run over the pairs.
    int protocolAnswer = IDOK;
    std::vector<TMessageBoxRequest> shown;
    // One answer serves all the boxes of a command, so a test that needs different answers changes
    // it between two calls.
    int boxAnswer = IDOK;
    // Declared after shown and boxAnswer, which the lambda uses, so they are constructed before
    // the presenter is installed and outlive it.
    TMessageBoxPresenterScope boxes{[this](const TMessageBoxRequest& r) {
        shown.push_back(r);
        return boxAnswer;
    }};
    // The lambda looks at picked when the dialog is opened, so one PickFile call holds for all
    // later commands until the next one.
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
    // Takes the address of protocolWindow and must stay below it: members are destroyed in reverse
    // order, so the registration ends before the hook does.
    TServiceScope<IComparisonProtocolWindow> protocolScope{&protocolWindow};
};

TEST_F(TblList_, AnEmptyCatalogue)
{
    TTblListModel& m = Open({});
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.CountText(), QStringLiteral("0 шаблон(а,ов)"));
    // With no entry there is no file to name, so the brackets stay empty; the next test finds the
    // file's path between them.
    EXPECT_EQ(m.CaptionText(), QStringLiteral("Таблицы баз данных []"));
    const TTblListButtons b = m.Buttons();
    // The flags are joined with "or", so a single enabled command that needs a current entry fails
    // the check.
    EXPECT_FALSE(b.Del || b.Chng || b.NewFrom || b.Comp || b.CompD || b.CompL);
    EXPECT_TRUE(b.New && b.Import && b.AliasPanel);
    EXPECT_FALSE(m.OkEnabled());
    // Buttons() looks at ViewOnly on each call, so the change takes effect without filling the
    // list again.
    m.ViewOnly = true;
    const TTblListButtons v = m.Buttons();
    EXPECT_FALSE(v.New || v.Import || v.AliasPanel);
}

TEST_F(TblList_, DeletingTheLastAndTheOnlyEntry)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}, {"B", "Бета", {}}, {"C", "Гамма", {}}});
    EXPECT_EQ(m.CaptionText(), QStringLiteral("Таблицы баз данных [") + mine + QLatin1Char(']'));
    m.Current = 2;
    // The first round declines the question: the entry must stay and the box must have been shown
    // once.
    boxAnswer = IDNO;
    m.Delete(nullptr, true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Удалить описание?"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(Aliases(), QStringList({"A", "B", "C"}));
    boxAnswer = IDYES;
    m.Delete(nullptr, true);
    EXPECT_EQ(Aliases(), QStringList({"A", "B"}));
    // "C" stood at index 2, the end of the list. After its removal the current entry is the new
    // last one, "B" at index 1, and not nothing.
    EXPECT_EQ(CurrentAlias(), QStringLiteral("B"));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "B"}));
    // Two more confirmed deletions take "B" and then "A", the only one left; the current entry has
    // to move by itself between the calls.
    m.Delete(nullptr, true);
    m.Delete(nullptr, true);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.Buttons().Chng);
    EXPECT_FALSE(m.Buttons().Del);
    // Three confirmed deletions give three records; the declined one left none.
    EXPECT_EQ(audit.size(), 3);
}

TEST_F(TblList_, SystemPriorityAndReadOnlyEntriesAreNotDeleted)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}, {"B", "Бета", {}}});
    const QByteArray before = Bytes(mine);
    // Both marks are set on the loaded items only. The file stays as it was, so the byte
    // comparison at the end shows whether Delete wrote anything.
    m.Row(0).Item->Priority = 40;  // the system's
    m.Row(1).Item->ReadOnly = true;
    for (int i : {0, 1}) {
        m.Current = i;
        m.Delete(nullptr, true);
    }
    // No question may appear: the refusal comes before the confirmation, and boxAnswer plays no
    // part in it.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Aliases(), QStringList({"A", "B"}));
    EXPECT_EQ(Bytes(mine), before);
}

TEST_F(TblList_, NewThenCancelLeavesNothing)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}});
    const QByteArray before = Bytes(mine);
    // The editor still refuses here, so the entry made for the edit has to be taken back.
    m.New(nullptr);
    EXPECT_EQ(editor.Calls, 1);
    EXPECT_EQ(Aliases(), QStringList({"A"}));
    // Checked on the catalogue as well as on the rows, since an entry left behind there would not
    // show in the list.
    EXPECT_EQ(man->GetItems().Count(), 1);
    EXPECT_EQ(Bytes(mine), before);
    m.NewFromCurrent(nullptr);
    EXPECT_EQ(Aliases(), QStringList({"A"}));
    EXPECT_EQ(Bytes(mine), before);

    // Saved under a new alias, the new entry stays.
    editor.Save = true;
    // The copy must leave the editor under an alias of its own, because "A" is still taken by the
    // description it was made from.
    editor.Change = [](TTblInfo& info) {
        info.Alias = QStringLiteral("A2");
        info.Caption = QStringLiteral("Копия");
    };
    m.NewFromCurrent(nullptr);
    // The saved entry is re-keyed where it stands.
    EXPECT_EQ(Aliases(), QStringList({"A2", "A"}));
    // The list is still sorted by its first column, so the key is the new alias.
    EXPECT_EQ(m.Row(0).Key, QStringLiteral("A2"));
    EXPECT_EQ(CurrentAlias(), QStringLiteral("A2"));
    // The file lists "A" first while the list shows "A2" first: the order of the parts in the file
    // does not follow the rows.
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "A2"}));
}

TEST_F(TblList_, SortingTheThirdColumnAndPriorities)
{
    TTblListModel& m = Open({{"A", "Юг", {}}, {"B", "Арбуз", {}}, {"C", "Мост", {}}});
    m.Row(0).Item->Priority = 100;
    m.Row(1).Item->Priority = 40;
    m.Row(2).Item->Priority = 7;
    // Row 2 is "C". The caption sort puts Арбуз, Мост, Юг in the order B, C, A, so "C" moves to
    // row 1, and the current entry must move along with it.
    m.Current = 2;
    m.SortBy(1);
    EXPECT_EQ(Aliases(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(CurrentAlias(), QStringLiteral("C"));
    m.SetThirdColumn(TBL_COL_PRIORITY);
    m.SortBy(2);
    // Keys compare as text: 100 before 40.
    EXPECT_EQ(Aliases(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(m.ColumnText(*m.Row(0).Item, 2), QStringLiteral("100"));

    // The rows stand as A, B, C at this point, so A gets 7, B gets 4 and C gets 3. Sorting by
    // number would give C, B, A; the expected B, C, A shows that the driver's name is the key.
    m.Row(0).Item->TblInfo->ServerType = 7;
    m.Row(1).Item->TblInfo->ServerType = 4;
    m.Row(2).Item->TblInfo->ServerType = 3;
    m.SetThirdColumn(TBL_COL_DBMS);  // "Драйвер БД" re-keys
    EXPECT_EQ(Aliases(), QStringList({"B", "C", "A"}));
    EXPECT_EQ(m.Row(0).Key, QStringLiteral("InterBase SQL"));
    EXPECT_EQ(ThirdColumnLayout(TBL_COL_DBMS).Title, QStringLiteral("СУБД"));
    EXPECT_EQ(ThirdColumnLayout(TBL_COL_DATABASE).CaptionWidth, 220);

    // An import while sorted by the DBMS lands in DBMS-name order.
    TTblInfo oracle;
    // The file is written by hand because ServerType has to be set between describing the table
    // and writing its parts.
    Describe(oracle, {"Z", "Последняя", {}});
    oracle.ServerType = 0;  // "BDE-Paradox"
    const QString theirs = Path(QStringLiteral("OTHER.DAT"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(theirs, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        oracle.WriteParts(base, -1, false);
        // Closed before the import, which opens the same file for itself.
        base.Close();
    }
    PickFile(theirs);
    master.Choose = {QStringLiteral("Z")};
    m.Import(nullptr);
    // "BDE-Paradox" comes before "InterBase SQL", so the imported "Z" goes to the top instead of
    // the end, and it becomes the current entry.
    EXPECT_EQ(Aliases(), QStringList({"Z", "B", "C", "A"}));
    EXPECT_EQ(CurrentAlias(), QStringLiteral("Z"));
}

TEST_F(TblList_, SearchIgnoresCaseAndDoesNotWrap)
{
    TTblListModel& m = Open({{"BANKS", "Банки", {}}, {"GOODS", "Товары", {}}, {"TAXES", "Налоги банков", {}}});
    m.Current = 1;
    // Both captions with "банк" match, at rows 0 and 2. From row 1 the answer is 0, so a changed
    // text is not simply searched downwards from the current row.
    EXPECT_EQ(m.SearchChanged(QStringLiteral("бАНК")), 0);
    // The search calls return an index; the test moves the current row with ShowMatch, and the
    // next search starts from there.
    m.ShowMatch(0);
    EXPECT_EQ(m.SearchNext(QStringLiteral("бАНК")), 2);
    m.ShowMatch(2);
    // Row 2 is the last match. Row 0 matches as well, but the search stops at the end with -1
    // instead of starting again from the top.
    EXPECT_EQ(m.SearchNext(QStringLiteral("бАНК")), -1);
    EXPECT_EQ(m.SearchPrev(QStringLiteral("бАНК")), 0);
    // No caption contains "ax"; it is found in the alias TAXES, so aliases are searched along with
    // captions.
    EXPECT_EQ(m.SearchChanged(QStringLiteral("ax")), 2);  // the caret entry first
    EXPECT_EQ(m.SearchChanged(QStringLiteral("нет такого")), -1);
    EXPECT_EQ(m.SearchChanged(QString()), -1);
    // An index of -1 means no match and must leave the current entry where it was.
    m.ShowMatch(-1);
    EXPECT_EQ(CurrentAlias(), QStringLiteral("TAXES"));
}

TEST_F(TblList_, ImportOfAnAliasThatExistsOpensTheEditor)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}});
    const QString theirs = MakeDat(QStringLiteral("OTHER.DAT"), -1, {{"A", "Другая альфа", {"F1"}}, {"N", "Новая", {}}});
    const QByteArray before = Bytes(mine);
    PickFile(theirs);
    // "A" exists in both files. The import reports the clash and opens the editor for another
    // name; as the editor refuses, neither the list nor the file may change.
    master.Choose = {QStringLiteral("A")};
    m.Import(nullptr);
    EXPECT_TRUE(master.Last.Chooser && master.Last.MultiSelect && master.Last.Importing);
    EXPECT_EQ(master.Last.Caption, QStringLiteral("Импорт описания таблицы  (Файл: ") + theirs + QLatin1Char(')'));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Псевдоним 'A' уже используется.\nВведите другое имя!"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(editor.Calls, 1);
    // The editor must be opened for writing, since the user is expected to type a new alias in it.
    EXPECT_FALSE(editor.LastReadOnly);
    EXPECT_EQ(Aliases(), QStringList({"A"}));
    EXPECT_EQ(Bytes(mine), before);

    // An alias not present is saved at once.
    master.Choose = {QStringLiteral("N")};
    m.Import(nullptr);
    EXPECT_EQ(Aliases(), QStringList({"A", "N"}));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "N"}));
    // After the save the entry no longer counts as new.
    EXPECT_FALSE(man->FindItem(QStringLiteral("N"))->TblInfo->IsNew());
}

TEST_F(TblList_, ARefusedSaveLeavesTheFileAndTakesTheEntryOut)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}});
    const QString theirs = MakeDat(QStringLiteral("OTHER.DAT"), -1, {{"A", "Другая", {"F1"}}, {"N", "Новая", {}}});
    const QByteArray before = Bytes(mine);
    PickFile(theirs);
    master.Choose = {QStringLiteral("N")};
    {
        // Write operations fail with EIO and the other operations go through (0), so the source
        // file can still be read. The fault lasts until the end of this block.
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        m.Import(nullptr);
    }
    // The entry was put into the list for the import; after the failed write it has to be removed
    // again.
    EXPECT_EQ(Aliases(), QStringList({"A"}));
    EXPECT_EQ(Bytes(mine), before);
    EXPECT_FALSE(shown.empty());

    // "Импорт" from a comparison: the caption follows only a save that succeeded.
    protocolAnswer = IDYES;
    m.Current = 0;
    {
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        m.CompareDescriptions(nullptr, false);
    }
    EXPECT_EQ(Bytes(mine), before);
    // The caption in memory must still match the file, or the list would show a description that
    // was not stored.
    EXPECT_EQ(m.Row(0).Item->TblInfo->Caption, QStringLiteral("Альфа"));
    // The same command with the fault gone: now the import succeeds and the caption changes.
    m.CompareDescriptions(nullptr, false);
    EXPECT_EQ(m.Row(0).Item->TblInfo->Caption, QStringLiteral("Другая"));
    TTblInfo stored;
    // Loaded again through the catalogue. The original "A" had no fields, so the count of 1 is the
    // imported F1.
    man->LoadTblInfo(QStringLiteral("A"), stored, 0);
    EXPECT_EQ(stored.Fields.Count(), 1);
}

TEST_F(TblList_, ChosenFilesThatAreRefused)
{
    TTblListModel& m = Open({{"A", "Альфа", {}}});
    PickFile(mine);  // the catalogue's own file
    m.CompareLists(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Файл '%1' уже используется").arg(mine));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Сообщение"));

    // "Сравнить разные" then compares inside this catalogue.
    chooser.Alias = QStringLiteral("A");
    // The picked file is still the catalogue's own. This command accepts it and asks the chooser
    // for the second description, so "A" is compared with itself.
    m.CompareDescriptions(nullptr, true);
    ASSERT_EQ(protocols.size(), 1u);
    EXPECT_TRUE(protocols[0].Lines.at(0).startsWith(QStringLiteral("Сравнение описаний таблицы A")));

    const QString text = Path(QStringLiteral("NOTES.DAT"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a table file");
    notes.close();
    PickFile(text);
    shown.clear();
    m.Import(nullptr);
    // The file's own refusal, then the catalogue's, naming the file.
    ASSERT_FALSE(shown.empty());
    // Only the last box is checked, because the failed opening may show a message of its own
    // before it.
    EXPECT_TRUE(shown.back().text.contains(text)) << shown.back().text.toStdString();
    EXPECT_EQ(master.Last.Caption, QString());  // no chooser was run
}

TEST_F(TblList_, CompareListsOverIdenticalFilesAndAnExtraDescription)
{
    TTblListModel& m = Open({{"A", "Альфа", {"F1"}}, {"B", "Бета", {}}});
    const QString same = MakeDat(QStringLiteral("SAME.DAT"), -1, {{"A", "Альфа", {"F1"}}, {"B", "Бета", {}}});
    PickFile(same);
    m.CompareLists(nullptr);
    // Equal pairs open no protocol window; a run without differences ends in a single message.
    EXPECT_TRUE(protocols.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Различий не выявлено"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Сравнение списков"));

    const QString more = MakeDat(QStringLiteral("MORE.DAT"), -1,
                                 {{"A", "Альфа", {"F1"}}, {"B", "Бета", {}}, {"C", "Гамма", {}}});
    PickFile(more);
    shown.clear();
    // IDYES answers both boxes that follow: the question about "C" and the closing message.
    boxAnswer = IDYES;
    m.CompareLists(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Новое описание: C\n\"Гамма\"\nБудем импортировать?"));
    // The mask keeps just these bits, so the check asks for Yes, No and Cancel with the second
    // button, No, as the default, whatever icon was added.
    EXPECT_EQ(shown[0].flags & (MB_YESNOCANCEL | MB_DEFBUTTON2), MB_YESNOCANCEL | MB_DEFBUTTON2);
    EXPECT_EQ(shown[1].text, QStringLiteral("Просмотр закончен..."));
    EXPECT_EQ(Aliases(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(PartsOf(mine), QStringList({"A", "B", "C"}));
}

TEST_F(TblList_, CompareListsAnswers)
{
    TTblListModel& m = Open({{"A", "Альфа", {"F1"}}, {"B", "Бета", {}}});
    const QString other = MakeDat(QStringLiteral("O.DAT"), -1, {{"A", "Иная", {"F1"}}, {"B", "Иная бета", {}}});
    PickFile(other);
    // Sorted by caption, the keys change with the import, so the rows have to be sorted again
    // after it.
    m.SortBy(1);
    protocolAnswer = IDYES;  // import both
    m.CompareLists(nullptr);
    // Both captions differ, so each pair gets its own protocol window.
    ASSERT_EQ(protocols.size(), 2u);
    EXPECT_EQ(protocols[0].Options, CMP_OPT_MORE | CMP_OPT_DIFFERENCES);
    EXPECT_EQ(Aliases(), QStringList({"A", "B"}));  // re-sorted by the new captions
    // "Иная" is the beginning of "Иная бета" and therefore sorts first, which leaves "B" in row 1.
    EXPECT_EQ(m.Row(1).Key, QStringLiteral("Иная бета"));
    EXPECT_EQ(shown.back().text, QStringLiteral("Просмотр закончен..."));

    // Stopped at the first pair: no message at all.
    const QString third = MakeDat(QStringLiteral("T.DAT"), -1, {{"A", "Третья", {}}, {"B", "Бета", {}}});
    PickFile(third);
    protocols.clear();
    shown.clear();
    // Both descriptions differ from the ones just imported, so a run that went on after the cancel
    // would show a second protocol.
    protocolAnswer = IDCANCEL;
    m.CompareLists(nullptr);
    EXPECT_EQ(protocols.size(), 1u);
    EXPECT_TRUE(shown.empty());
}

TEST_F(TblList_, TheChooserReturnsSelectedAliasesInListOrder)
{
    TTblListModel& m = Open({{"C", "Гамма", {}}, {"A", "Альфа", {}}, {"B", "Бета", {}}});
    m.MultiSelect = true;
    // With MultiSelect, OK depends on selected rows; having entries in the list is not enough.
    EXPECT_FALSE(m.OkEnabled());
    // Selected from the bottom up, C and then A. The result must follow the rows, A and then C,
    // and not the order of selection.
    m.SetSelected(2, true);
    m.SetSelected(0, true);
    EXPECT_TRUE(m.OkEnabled());
    EXPECT_EQ(m.SelectedAliases(), QStringList({"A", "C"}));
    EXPECT_EQ(m.CountText(), QStringLiteral("3 шаблон(а,ов)     Выделено: 2"));
}

} // namespace
