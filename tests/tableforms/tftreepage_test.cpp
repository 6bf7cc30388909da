// The trees page without its widgets: showing and storing a tree, the
// default marks, the start group, the mode switches, the list commands,
// copying a tree from another TFMAN.DAT and the check before leaving.
#include "../QtPrinters.h"
#include "TfManFixture.h"

#include "common/FileDialogs.h"
#include "tableforms/TfList.h"
#include "tableforms/TfTreePage.h"

#include <gtest/gtest.h>

namespace tftreepage_test {

// The fixture drives a TTfTreeEditor through its view V, with no widgets: Show loads one tree of
// info into V, a test edits V or calls a command, and Store writes V back to the tree. The
// constructor writes a table catalogue with GOODS, the form's own table, and GROUPS, a table for
// groups, then registers master as the answer to the form choice. A test has to call Editor first,
// because that creates the editor it works on.
class TfTreePage_ : public TfManTest {
protected:
    TfTreePage_()
    {
        // The form's table and the group table, in the table catalogue.
        const QString path = MakeDat("TBLMAN.DAT", "TB", 50);
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        for (const auto& [alias, fields] : std::vector<std::pair<QString, QStringList>>{
                 {"GOODS", {"A", "B", "CODE", "NAME"}}, {"GROUPS", {"ID", "PARENT", "TITLE", "KIND"}}}) {
            TTblInfo info;
            info.Alias = info.TableName = alias;
            for (const QString& f : fields) {
                TTblField* field = info.Fields.Add();
                field->Alias = field->FieldName = f;
            }
            info.WriteParts(base, -1, false);
        }
        // The base is closed before the table manager is pointed at the same file, so that it
        // reads what WriteParts has written.
        base.Close();
        tblMan.SetDatFiles({{path, 50}});
        tblMan.LoadTblInfo("GOODS", table, 0);
        man.Tables = &tblMan;
        TService<ITableFormMasterWindow>::Register(&master);
    }
    // The service keeps a pointer to the member master, so it must be unregistered here or it
    // would outlive the object it points to.
    ~TfTreePage_() override { TService<ITableFormMasterWindow>::Register(nullptr); }

    // Adds trees named T1, T2 and so on and shows the first one; with 0 trees it shows index -1,
    // meaning nothing is selected. The name and copy tests rely on these names for their clashes.
    TTfTreeEditor& Editor(int trees)
    {
        for (int i = 0; i < trees; ++i)
            info.Trees.Add()->TreeName = QStringLiteral("T%1").arg(i + 1);
        editor = std::make_unique<TTfTreeEditor>(info, man, tblMan);
        editor->Table = &table;
        editor->Show(trees ? 0 : -1);
        return *editor;
    }

    // Answers the form choice in place of a window. Run hands back the alias set in Choose, and an
    // empty Choose counts as a cancelled choice.
    struct TMaster : ITableFormMasterWindow {
        QString Choose;
        bool Run(TTfMan&, QObject*, TTfMasterRun& run) override
        {
            run.ChosenAlias = Choose;
            return !Choose.isEmpty();
        }
    } master;
    TTfInfo info;
    TTblInfo table;
    // Declared after info and table, so it is destroyed before the objects it works on.
    std::unique_ptr<TTfTreeEditor> editor;
};

// A default mark belongs to one tree at a time: storing it on the second tree takes it from the
// first, and duplicating the marked tree passes it to the copy.
TEST_F(TfTreePage_, DefaultMarksMoveAndSwitchingOffClearsThem)
{
    TTfTreeEditor& e = Editor(2);
    e.V.DefaultNormal = true;
    e.Store();
    e.Show(1);
    e.V.DefaultNormal = true;
    e.Store();
    EXPECT_FALSE(info.Trees.GetItem(0)->GetDefaultNormal());
    EXPECT_TRUE(info.Trees.GetItem(1)->GetDefaultNormal());
    e.Duplicate(); // the mark moves to the copy
    EXPECT_EQ(info.Trees.Count(), 3);
    EXPECT_FALSE(info.Trees.GetItem(1)->GetDefaultNormal());
    EXPECT_TRUE(info.Trees.GetItem(2)->GetDefaultNormal());
    EXPECT_EQ(e.Current, 2);
    // The copy is appended as index 2 and selected, but its name is left blank, so the user has to
    // give one before the name check passes.
    EXPECT_EQ(e.V.Name, QString());
    e.V.DefaultLookup = true;
    e.OffChanged(true);
    EXPECT_FALSE(e.V.DefaultNormal || e.V.DefaultLookup);
}

// One stored number carries both the start group and the sort type. Sort type 1 stores the group
// as it is, and sort type 0 stores its bitwise complement: 5 becomes ~5 = -6. The complement,
// unlike a minus sign, also keeps group 0 apart, since ~0 is -1.
TEST_F(TfTreePage_, StartGroupAndSortType)
{
    TTfTreeEditor& e = Editor(1);
    struct TCase {
        QString Text;
        // An empty text stores 0, and in "12ab" only the leading digits count, so sort type 0
        // gives ~12 = -13.
        int Sort;
        int Stored;
    } cases[] = {{"5", 0, -6}, {"5", 1, 5}, {"", 1, 0}, {"12ab", 0, -13}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        e.V.StartGroup = c.Text;
        e.V.SortType = c.Sort;
        e.Store();
        EXPECT_EQ(info.Trees.GetItem(0)->StartGroup, c.Stored);
        e.Show(0);
        EXPECT_EQ(e.V.SortType, c.Sort);
        // Reading back undoes the complement for negative values, so the text returns in
        // normalised form: "12ab" comes back as "12" and an empty text as "0".
        EXPECT_EQ(e.V.StartGroup, QString::number(c.Stored < 0 ? ~c.Stored : c.Stored));
    }
}

// ModeIndex counts from 0 while the stored Mode counts from 1. The boxes of the mode not in use
// are shown ticked, and they take effect once the user switches to that mode and stores.
TEST_F(TfTreePage_, ModeSwitchesShowTheOtherModesBoxes)
{
    TTfTreeEditor& e = Editor(1);
    EXPECT_EQ(e.V.ModeIndex, 0);
    EXPECT_TRUE(e.V.BanAddEdit && e.V.BanMove); // a mode-1 tree shows both bans ticked
    e.ModeChanged(1);
    e.Store();
    EXPECT_EQ(info.Trees.GetItem(0)->Mode, 2);
    // The view holds bans and the tree holds permissions, so the ticked BanAddEdit and BanMove are
    // stored as false here.
    EXPECT_FALSE(info.Trees.GetItem(0)->AllowAddEdit);
    EXPECT_FALSE(info.Trees.GetItem(0)->AllowMove);
    e.Show(0);
    EXPECT_TRUE(e.V.UpdatePath); // a mode-2 tree shows the update-paths box ticked
    e.ModeChanged(0);
    e.Store();
    EXPECT_TRUE(info.Trees.GetItem(0)->UpdatePath);
    EXPECT_TRUE(info.Trees.GetItem(0)->AllowMove); // reset outside mode 2
}

TEST_F(TfTreePage_, TheRestrictionByKeyClearsTheFilterByte)
{
    TTfTreeEditor& e = Editor(1);
    // These values are set on the tree behind the editor's back, so the Show below is needed to
    // bring them into V.
    info.Trees.GetItem(0)->FilterMode = 3;
    info.Trees.GetItem(0)->Mode = 2;
    e.Show(0);
    EXPECT_EQ(e.V.FilterMode, 1);
    EXPECT_TRUE(e.V.CanSetupSelection);
    e.MechanismChanged(1);
    // There is no Store before this line: MechanismChanged writes the cleared filter to the tree
    // at once, and V shows it as -1, no choice.
    EXPECT_EQ(info.Trees.GetItem(0)->FilterMode, 0);
    EXPECT_EQ(e.V.FilterMode, -1);
    EXPECT_FALSE(e.V.FilterControlsEnabled || e.V.CanSetupSelection || e.V.CodeFilter);
    e.GroupTableChanged(QStringLiteral("GROUPS"));
    e.V.CodeSpec = e.V.GroupRef = e.V.NameSpec = e.V.TopSpec = e.V.Kind = QStringLiteral("X");
    e.GroupTableChanged(QString());
    // The joined string is empty only if all five fields were cleared, so one comparison covers
    // them all. They name fields of the group table and mean nothing once that table is gone.
    EXPECT_EQ(e.V.CodeSpec + e.V.GroupRef + e.V.NameSpec + e.V.TopSpec + e.V.Kind, QString());
}

// Buttons returns all its flags at once and each comparison checks the whole set, so a new flag in
// TTfTreeButtons affects the expectations here.
TEST_F(TfTreePage_, ListCommandsAndButtons)
{
    TTfTreeEditor& e = Editor(0);
    EXPECT_EQ(e.Buttons(), (TTfTreeButtons{true, false, false, false, false, false, true}));
    EXPECT_FALSE(e.V.CommonEnabled);
    e.New();
    e.V.Name = QStringLiteral("Один");
    // New stores the tree being edited before it adds another. No Store was called after the first
    // name was typed, yet that name appears in Lines below.
    e.New();
    e.V.Name = QStringLiteral("Два");
    e.Store();
    EXPECT_EQ(e.Lines(), QStringList({"Один", "Два"}));
    EXPECT_EQ(e.Buttons(), (TTfTreeButtons{true, true, true, true, false, true, true}));
    EXPECT_TRUE(e.Move(-1));
    EXPECT_EQ(e.Lines(), QStringList({"Два", "Один"}));
    // Delete returns the index selected afterwards, or -1 when the list has become empty.
    EXPECT_EQ(e.Delete(), 0); // the line at the same position
    EXPECT_EQ(e.Delete(), -1); // the only one: nothing selected, the page disabled
    EXPECT_FALSE(e.V.CommonEnabled);
    e.ReadOnly = true;
    EXPECT_EQ(e.Buttons(), TTfTreeButtons{});
}

// The name is trimmed before it is checked, so two spaces count as empty, and it is compared
// without regard to case, so " t2 " clashes with T2. A name that passes is written back to V
// trimmed.
TEST_F(TfTreePage_, NameChecks)
{
    TTfTreeEditor& e = Editor(2);
    e.V.Name = QStringLiteral("  ");
    TTfEditFault f = e.Check(true);
    EXPECT_EQ(f.Text, QStringLiteral("Наименование дерева должно быть задано."));
    EXPECT_EQ(f.Caption, QStringLiteral("Предупреждение"));
    EXPECT_TRUE(e.Warning);
    EXPECT_EQ(e.Focus, TTfTreeFocus::Name);
    e.V.Name = QStringLiteral(" t2 ");
    EXPECT_EQ(e.Check(true).Text, QStringLiteral("Дерево с таким именем уже существует."));
    e.V.Name = QStringLiteral(" Новое ");
    EXPECT_FALSE(e.Check(true));
    EXPECT_EQ(e.V.Name, QStringLiteral("Новое"));
    e.ReadOnly = true;
    e.V.Name.clear();
    // A read-only page passes even with an empty name, so the user can leave a page that he cannot
    // correct.
    EXPECT_FALSE(e.Check(false));
}

// The two modes word the duplicate alias message in a different order, "быть не должно" in mode 1
// and "не должно быть" in mode 2, so the expected text also shows which mode's check ran.
TEST_F(TfTreePage_, FieldChecksOfBothModes)
{
    struct TCase {
        const char* Name;
        std::function<void(TTfTreeView&)> Set;
        QString Text; // empty: passes
    };
    // An unknown field is reported as two messages joined together, the first naming the table and
    // the second the field.
    const QString table11030 = TfEditMessage(11030).replace("%s", "GOODS");
    const std::vector<TCase> cases = {
        {"mode 1: own code and name alike without a group flag",
         [](TTfTreeView& v) { v.CodeSelf = v.NameSelf = "CODE", v.GroupCodeSelf = "A"; }, ""},
        {"mode 1: alike with a group flag",
         [](TTfTreeView& v) { v.CodeSelf = v.NameSelf = "CODE", v.GroupCodeSelf = "A", v.GroupFlag = "B"; },
         "Полей с одинаковыми псевдонимами быть не должно"},
        {"mode 1: an empty own code", [](TTfTreeView& v) { v.GroupCodeSelf = "A", v.NameSelf = "NAME"; },
         "Псевдоним поля должен быть указан"},
        {"mode 1: an unknown field",
         [](TTfTreeView& v) { v.CodeSelf = "CODE", v.GroupCodeSelf = "ZZ", v.NameSelf = "NAME"; },
         table11030 + TfEditMessage(10022).replace("%s", "ZZ")},
        {"mode 2: reference and own code both empty",
         [](TTfTreeView& v) { v.ModeIndex = 1, v.GroupCodeSpec = "A", v.GroupTable = "GROUPS", v.NameSpec = "TITLE"; },
         "Полей с одинаковыми псевдонимами не должно быть"},
        {"mode 2: A;B=1 passes",
         [](TTfTreeView& v) {
             // The key list is split at semicolons and the part from "=" on is dropped, so A and B
             // are looked up in GOODS. The other aliases are looked up in GROUPS. Kind is left
             // empty here, which is allowed.
             v.ModeIndex = 1, v.GroupCodeSpec = "A;B=1", v.GroupTable = "GROUPS", v.NameSpec = "TITLE",
             v.CodeSpec = "ID", v.GroupRef = "PARENT";
         },
         ""},
        {"mode 2: A;B=1;a fails on the third piece",
         [](TTfTreeView& v) {
             // The third piece repeats the first, because aliases are compared without regard to
             // case. The check stops there, so the missing NameSpec is not reported.
             v.ModeIndex = 1, v.GroupCodeSpec = "A;B=1;a", v.GroupTable = "GROUPS", v.CodeSpec = "ID",
             v.GroupRef = "PARENT";
         },
         "Полей с одинаковыми псевдонимами не должно быть"},
        {"mode 2: a piece beginning with = is checked unchanged",
         [](TTfTreeView& v) { v.ModeIndex = 1, v.GroupCodeSpec = "=A", v.GroupTable = "GROUPS"; },
         table11030 + TfEditMessage(10022).replace("%s", "=A")},
        {"mode 2: a blank piece", [](TTfTreeView& v) { v.ModeIndex = 1, v.GroupCodeSpec = "A; ;B"; },
         "Неверный список ключевых полей"},
        {"mode 2: an unknown group table", [](TTfTreeView& v) { v.ModeIndex = 1, v.GroupCodeSpec = "A"; },
         "Неверно задана таблица."},
        {"mode 2: a field not in the group table",
         [](TTfTreeView& v) { v.ModeIndex = 1, v.GroupCodeSpec = "A", v.GroupTable = "GROUPS", v.NameSpec = "A"; },
         TfEditMessage(11030).replace("%s", "GROUPS") + TfEditMessage(10022).replace("%s", "A")},
        {"mode 2: the kind like the name",
         [](TTfTreeView& v) {
             v.ModeIndex = 1, v.GroupCodeSpec = "A", v.GroupTable = "GROUPS", v.NameSpec = "TITLE",
             v.CodeSpec = "ID", v.GroupRef = "PARENT", v.Kind = "TITLE";
         },
         "Полей с одинаковыми псевдонимами не должно быть"},
    };
    TTfTreeEditor& e = Editor(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        e.Show(0);
        // The own-field aliases are blanked after each Show, so a case starts with only the fields
        // it sets itself.
        e.V.CodeSelf = e.V.GroupCodeSelf = e.V.NameSelf = QString();
        c.Set(e.V);
        const TTfEditFault f = e.Check(false);
        EXPECT_EQ(f.Text, c.Text);
        EXPECT_EQ(bool(f), !c.Text.isEmpty());
        if (f)
            EXPECT_EQ(f.Caption, QStringLiteral("Ошибка"));
        EXPECT_FALSE(e.Check(true)); // leaving "Общие сведения" checks the name only
    }
}

TEST_F(TfTreePage_, CopyingFromFilesWithNoneOneAndTwoTrees)
{
    // The three forms cover the possible numbers of trees to copy from. NONE is left as MakeTfDat
    // wrote it, while ONE and TWO are written again below with their trees.
    const QString other = MakeTfDat("other.dat", 0, {{"NONE", "Без деревьев"}, {"ONE", "Одно"}, {"TWO", "Два"}});
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(other, false, QString(), 0));
        for (const auto& [alias, names] :
             std::vector<std::pair<QString, QStringList>>{{"ONE", {"T1"}}, {"TWO", {"Первое", "Второе"}}}) {
            TTfInfo form;
            form.Alias = alias;
            for (const QString& n : names) {
                TTreeInfoItem* t = form.Trees.Add();
                t->TreeName = n;
                t->CodeField = "CODE_" + n;
            }
            form.WriteParts(base, -1, false);
        }
        base.Close();
    }
    QString picked = other;
    // Replaces the file dialog for the rest of the test. It reads picked by reference, so clearing
    // picked later acts as a cancelled dialog.
    THookScope<IFileDialogPresenter> dialogs{[&](TFileDialogRequest& r) {
        r.FileName = picked;
        return !picked.isEmpty();
    }};
    TTfTreeEditor& e = Editor(1);
    QStringList offered;
    int answer = 1;
    // Records the names offered together with the prompt and returns answer, a zero-based index: 1
    // takes the second tree and -1 takes none.
    e.ChooseTree = [&](const QStringList& names, const QString& prompt) {
        offered = names;
        offered << prompt;
        return answer;
    };

    master.Choose = "NONE";
    // Boxes recorded earlier are dropped, so that the comparison below sees just the one from this
    // copy.
    boxes.clear();
    EXPECT_FALSE(e.CopyFrom(nullptr));
    EXPECT_EQ(boxes, QStringList({"Предупреждение|Данная табличная форма не содержит деревьев."}));

    master.Choose = "ONE"; // taken without a question, name kept: the check reports the clash
    EXPECT_TRUE(e.CopyFrom(nullptr));
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(e.Lines(), QStringList({"T1", "T1"}));
    EXPECT_EQ(e.Current, 1);
    EXPECT_EQ(e.V.CodeSelf, QStringLiteral("CODE_T1"));
    EXPECT_EQ(e.Check(true).Text, QStringLiteral("Дерево с таким именем уже существует."));

    master.Choose = "TWO";
    EXPECT_TRUE(e.CopyFrom(nullptr));
    EXPECT_EQ(offered, QStringList({"Первое", "Второе", "Выберите дерево для копирования"}));
    EXPECT_EQ(e.Lines().last(), QStringLiteral("Второе"));
    answer = -1;
    EXPECT_FALSE(e.CopyFrom(nullptr));
    // T1, its namesake from ONE and the second tree of TWO; the refused choice added nothing.
    EXPECT_EQ(info.Trees.Count(), 3);

    picked.clear(); // the dialog cancelled
    EXPECT_FALSE(e.CopyFrom(nullptr));
    // The folder of the last file picked is remembered, and the cancelled dialog does not clear
    // it.
    EXPECT_EQ(man.ImportFolder, QFileInfo(other).absolutePath());
}

} // namespace tftreepage_test
