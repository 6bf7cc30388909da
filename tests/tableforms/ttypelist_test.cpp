// The table-type list without its window: sorting, counts, new types left
// unsaved, deletion, the import's steps, and the administrator mode that
// alone may change types. The editor and the list window are answered in
// code.
#include "TTypeManFixture.h"

#include "common/RequestTestUtils.h"
#include "platform/Registry.h"
#include "tableforms/TTypeList.h"

#include <gtest/gtest.h>

namespace {

// The editor answered in code: what it was given, and a change it saves.
class TAnsweredEditor : public ITTypeEditWindow {
public:
    // Stands for a user who cancels while SaveAs is empty or the editor is read-only, and who
    // otherwise renames the type to SaveAs and saves it.
    bool Edit(TTTypeMan& man, QObject*, TTTypeInfo& info, bool readOnly) override
    {
        // The call is noted before the answer is chosen, so cancelled calls are listed too, under
        // the name the editor was given. A new type without a name appears as /new.
        Calls << info.Name + (readOnly ? "/ro" : "") + (info.IsNew ? "/new" : "");
        if (SaveAs.isEmpty() || readOnly)
            return false;
        info.Name = SaveAs;
        man.SaveTTypeInfo(info);
        return true;
    }
    QString SaveAs;
    QStringList Calls;
};

// The list window answered in code: the runs it got, the names it chooses.
class TAnsweredList : public ITTypeListWindow {
public:
    // Fills a real list model from the catalogue it is handed, then answers with Choose. An empty
    // Choose means the user cancelled.
    bool Run(TTTypeMan& man, QObject*, TTTypeListRun& run) override
    {
        // Copied before the choice is written into run, so Runs keeps what the caller asked for.
        Runs.push_back(run);
        TTTypeListModel model(man);
        model.Fill();
        Listed = model.Count();
        run.ChosenNames = Choose;
        // value(0) gives an empty string for an empty list, where an index would be out of range.
        run.ChosenName = Choose.value(0);
        return !Choose.isEmpty();
    }
    std::vector<TTTypeListRun> Runs;
    QStringList Choose;
    // -1 tells a window that never ran from one that listed nothing.
    int Listed = -1;
};

// Every test begins in administrator mode with four types: P at priority 40 and X, Y and Z at 50.
// The editor and list scopes route window requests to the two answering objects.
class TTypeList : public TTypeManTest {
protected:
    void SetUp() override
    {
        TTypeManTest::SetUp();
        SetSupervisor(true);
        low = MakeTypes("d/low.dat", 40, {{"P", "Персик", {}}});
        main = MakeTypes("d/main.dat", 50, {{"X", "Яблоко", {"B1"}}, {"Y", "Арбуз", {}}, {"Z", "Банан", {}}});
        man.AddDatFile(low, 40);
        man.AddDatFile(main, 50);
    }
    void SetSupervisor(bool on)
    {
        // man is constructed before SetUp runs, and one test switches the mode while using it, so
        // the rights have to be read when they are needed.
        RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", on ? "Chief" : "");
    }
    QStringList Names(const TTTypeListModel& model) const
    {
        QStringList names;
        for (int i = 0; i < model.Count(); ++i)
            names << model.Row(i).Item->Info.Name;
        return names;
    }

    // Members are destroyed in reverse order, so each scope ends before the window it points to,
    // and the temporary settings go after all of them.
    TTempUserSettings settings;
    TAnsweredEditor editor;
    TServiceScope<ITTypeEditWindow> editorScope{&editor};
    TAnsweredList listWindow;
    TServiceScope<ITTypeListWindow> listScope{&listWindow};
    TTTypeMan man;
    QString low, main;
};

TEST_F(TTypeList, SortingByEachColumnKeepsTheSelection)
{
    TTTypeListModel model(man);
    model.MultiSelect = true;
    model.Fill();
    ASSERT_EQ(Names(model), QStringList({"P", "X", "Y", "Z"}));
    model.SetSelected(1, true);  // X
    model.SetSelected(3, true);  // Z
    model.Current = 3;
    // The sorts run one after another on the same model. Sorting by priority starts from Y, Z, P,
    // X, moves P to the front and must leave Y, Z, X in that order.
    const struct {
        int column;
        QStringList order;
    } cases[] = {
        {1, {"Y", "Z", "P", "X"}},  // Арбуз, Банан, Персик, Яблоко
        {2, {"P", "Y", "Z", "X"}},  // 40 first; equal priorities keep their order
        {0, {"P", "X", "Y", "Z"}},
    };
    for (const auto& c : cases) {
        model.SortBy(c.column);
        EXPECT_EQ(Names(model), c.order) << c.column;
        EXPECT_EQ(model.CurrentItem()->Info.Name, "Z") << c.column;
        // The names come in line order, for example Z before X after sorting by description, so
        // they are sorted before the comparison.
        QStringList selected = model.SelectedNames();
        selected.sort();
        EXPECT_EQ(selected, QStringList({"X", "Z"})) << c.column;
    }
}

TEST_F(TTypeList, CountsWithMultipleSelection)
{
    TTTypeListModel model(man);
    model.Fill();
    EXPECT_EQ(model.CountText(), "4 шаблон(а,ов)");
    // Without multiple selection the current line is choice enough for OK.
    EXPECT_TRUE(model.Buttons().Ok);

    model.MultiSelect = true;
    // Switching the mode changes the text and the buttons at once, without filling the list again.
    EXPECT_EQ(model.CountText(), "4 шаблон(а,ов)     Выделено: 0");
    EXPECT_FALSE(model.Buttons().Ok);
    model.SetSelected(0, true);
    model.SetSelected(2, true);
    EXPECT_EQ(model.CountText(), "4 шаблон(а,ов)     Выделено: 2");
    EXPECT_TRUE(model.Buttons().Ok);
    EXPECT_EQ(model.SelectedNames(), QStringList({"P", "Y"}));
}

TEST_F(TTypeList, NewTypeLeftUnsavedLeavesNothing)
{
    TTTypeListModel model(man);
    model.Fill();
    const QByteArray before = Bytes(main);
    // AllCount also covers entries that the list does not show, so an entry left behind by a
    // cancelled editor would be noticed here even if Count stayed at 4.
    const int all = man.GetItems().AllCount();
    // SaveAs is still empty, so the editor cancels.
    model.New(nullptr);
    EXPECT_EQ(editor.Calls, QStringList{"/new"});
    EXPECT_EQ(model.Count(), 4);
    EXPECT_EQ(man.GetItems().Count(), 4);
    EXPECT_EQ(man.GetItems().AllCount(), all);
    EXPECT_EQ(Bytes(main), before);

    // From the current one: the editor starts from its stored description.
    model.Current = 1;  // X
    // The editor gets the name X together with the new mark, so it works on a copy and X itself
    // stays in the list.
    model.NewFromCurrent(nullptr);
    EXPECT_EQ(editor.Calls.last(), "X/new");
    EXPECT_EQ(model.Count(), 4);

    // Saved, it stays: in the main file with the working priority.
    editor.SaveAs = "NEW";
    // The saved type takes its place by name, ahead of P, and becomes the current line.
    model.New(nullptr);
    EXPECT_EQ(Names(model), QStringList({"NEW", "P", "X", "Y", "Z"}));
    EXPECT_EQ(model.CurrentItem()->Info.Name, "NEW");
    EXPECT_EQ(model.CurrentItem()->Priority, 50);
    EXPECT_TRUE(Stored(main).contains("NEW"));
}

TEST_F(TTypeList, DeletionAsksAndSparesReadOnlyTypes)
{
    TTTypeListModel model(man);
    model.Fill();
    // Yes is the prepared answer, so a question asked about the read-only type would lead to its
    // deletion. The empty box list proves that none was asked.
    TBoxRecorder boxes(IDYES);
    model.Current = 0;  // P, from a file that opened read-only
    // Set by hand, because the file itself opens writable here.
    model.CurrentItem()->ReadOnly = true;
    model.Delete(nullptr, true);
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(model.Count(), 4);
    EXPECT_TRUE(Stored(low).contains("P"));

    model.Current = 3;  // Z
    boxes.SetAnswer(IDNO);
    model.Delete(nullptr, true);
    EXPECT_EQ(model.Count(), 4);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удалить таблицу?");
    EXPECT_EQ(boxes.Boxes[0].caption, "Внимание");
    // 36 is MB_YESNO (4) plus MB_ICONQUESTION (32). The mask drops the higher bits, such as the
    // choice of default button.
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFF, 36);

    boxes.SetAnswer(IDYES);
    model.Delete(nullptr, true);
    EXPECT_EQ(Names(model), QStringList({"P", "X", "Y"}));
    EXPECT_EQ(model.CurrentItem()->Info.Name, "Y");  // the last line was deleted
    EXPECT_FALSE(Stored(main).contains("Z"));
}

TEST_F(TTypeList, OnlyTheAdministratorChangesTypes)
{
    SetSupervisor(false);
    // The result is true although the window answered false: outside chooser mode, closing the
    // list without a choice is no failure.
    EXPECT_TRUE(man.ExecuteMaster(nullptr, nullptr, nullptr, false));
    ASSERT_EQ(listWindow.Runs.size(), 1u);
    EXPECT_TRUE(listWindow.Runs[0].ReadOnly);
    EXPECT_FALSE(listWindow.Runs[0].Chooser);
    EXPECT_EQ(listWindow.Runs[0].Caption, "Типы таблиц  (Файл: " + main + ")");

    // Read-only, the list offers no change, and even Insert saves nothing.
    TTTypeListModel model(man);
    model.ReadOnly = true;
    model.Fill();
    const TTTypeListButtons b = model.Buttons();
    EXPECT_FALSE(b.New || b.NewFrom || b.Del || b.Import);
    // The button stays available because it also opens the editor for viewing, which its caption
    // then says.
    EXPECT_TRUE(b.Chng);
    EXPECT_EQ(b.ChngCaption, "Просмотр...");
    // With a name to save under, only the read-only flag keeps the answering editor from storing
    // the type.
    editor.SaveAs = "NEW";
    model.New(nullptr);
    EXPECT_EQ(editor.Calls.last(), "/ro/new");
    EXPECT_EQ(model.Count(), 4);
    EXPECT_FALSE(Stored(main).contains("NEW"));

    // The editor opens read-only for anyone else, whatever the caller asks.
    SetSupervisor(false);
    EXPECT_FALSE(man.EditTTypeInfo(nullptr, man.FindItem("X"), false));
    EXPECT_EQ(editor.Calls.last(), "X/ro");
    SetSupervisor(true);
    // SaveAs is still NEW, so this call does rename X. The noted call shows X because it is
    // recorded before the rename.
    EXPECT_TRUE(man.EditTTypeInfo(nullptr, man.FindItem("X"), false));
    EXPECT_EQ(editor.Calls.last(), "X");
}

TEST_F(TTypeList, ImportRefusesTheOwnFileAndFilesThatAreNoTypeStore)
{
    TTTypeListModel model(man);
    model.Fill();
    TBoxRecorder boxes;
    const QByteArray before = Bytes(main);
    // The file's own path is refused before anything is read or listed.
    model.ImportFile(nullptr, main);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Файл '" + main + "' уже используется");
    EXPECT_EQ(boxes.Boxes[0].caption, "Сообщение");

    WriteText("d/junk.dat", "не хранилище");
    // This file exists but cannot be opened as a store. The error ends in a box naming it, and the
    // list window is never run.
    model.ImportFile(nullptr, Path("d/junk.dat"));
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_TRUE(boxes.Boxes[1].text.contains("junk.dat")) << boxes.Boxes[1].text.toStdString();
    EXPECT_TRUE(listWindow.Runs.empty());
    EXPECT_EQ(model.Count(), 4);
    EXPECT_EQ(Bytes(main), before);
}

TEST_F(TTypeList, ImportedNamePresentOpensTheEditorAndCancelLeavesNothing)
{
    // X clashes with a type already present and Q does not, so one file serves both paths of the
    // import.
    const QString other = MakeTypes("e/other.dat", 0, {{"X", "Чужое яблоко", {"B9"}}, {"Q", "Новый", {"Q1"}}});
    TTTypeListModel model(man);
    model.Fill();
    TBoxRecorder boxes;
    const int all = man.GetItems().AllCount();

    listWindow.Choose = {"X"};
    model.ImportFile(nullptr, other);
    ASSERT_EQ(listWindow.Runs.size(), 1u);
    const TTTypeListRun& run = listWindow.Runs[0];
    EXPECT_TRUE(run.Chooser && run.MultiSelect && run.ReadOnly);
    EXPECT_EQ(run.Caption, "Импорт описания типа таблицы  (Файл: " + other + ")");
    // The two types of the other file: the window is given a catalogue of its own, not the one
    // with the four types.
    EXPECT_EQ(listWindow.Listed, 2);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Имя 'X' уже используется.\nВведите другое имя!");
    EXPECT_EQ(editor.Calls, QStringList{"X/new"});
    EXPECT_EQ(Names(model), QStringList({"P", "X", "Y", "Z"}));
    // The entry prepared for the imported type must be gone from the hidden ones too.
    EXPECT_EQ(man.GetItems().AllCount(), all);

    // Renamed in the editor, it is stored with its buttons.
    editor.SaveAs = "X2";
    // The same clash opens the editor again, which now saves under a free name.
    model.ImportFile(nullptr, other);
    EXPECT_EQ(Names(model), QStringList({"P", "X", "X2", "Y", "Z"}));
    TTTypeInfo x2;
    man.LoadTTypeInfo("X2", x2);
    EXPECT_EQ(x2.Description, "Чужое яблоко");
    ASSERT_EQ(x2.ToolBar.Count(), 1);
    EXPECT_EQ(x2.ToolBar.GetItem(0)->ButtonId, "B9");

    // A new name is stored at once, without the editor.
    listWindow.Choose = {"Q"};
    const int calls = int(editor.Calls.size());
    // SaveAs is still X2, so an editor opened by mistake would store the type under that name and
    // not as Q.
    model.ImportFile(nullptr, other);
    EXPECT_EQ(int(editor.Calls.size()), calls);
    EXPECT_TRUE(Stored(main).contains("Q"));
    EXPECT_EQ(model.CurrentItem()->Info.Name, "Q");
}

}  // namespace
