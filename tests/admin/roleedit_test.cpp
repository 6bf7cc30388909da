// The role editor and the role list without windows, over a catalogue file;
// the windows' place is taken by a double that answers the editor.
#include "RoleManFixture.h"
#include "UsersFixture.h"

#include "admin/RoleEdit.h"
#include "tables/TblMan.h"

#include <functional>

namespace {

// The editor's window: the test's action on the editor, then closes.
class TRoleWindowsDouble : public IRoleWindows {
public:
    // Answers for the modal editor. The result is the model's Saved flag read after OnEdit has
    // run, so a Save() or Ok() made by the test reaches the caller.
    bool EditRole(TRoleEditModel& model) override
    {
        // The controls are filled before OnEdit runs: the handlers read Entries and write into
        // them, and a later fill would undo their values.
        model.FillControls();
        // Noted before the test's action, so the entry shows the designation as the editor was
        // opened with it: "BUH+" is role BUH with an editable designation, and an "r" at the end
        // marks a read-only editor.
        Opened << model.Info.RoleName + (model.NameEditable() ? "+" : "") + (model.ReadOnly ? "r" : "");
        // Calling an empty std::function throws, and a test may leave OnEdit unset.
        if (OnEdit)
            OnEdit(model);
        return model.Saved;
    }
    // Shows the list, picks the lines in Pick and presses OK. A cancelled list goes through the
    // same steps, and CancelList changes just the result, so the caller has to go by the returned
    // bool and not by the selection.
    bool ShowRoleList(TRoleListModel& model) override
    {
        model.Show();
        // Recorded after Show() and before the pick. The mode marks are added in a fixed order, so
        // a view-only list with several picks ends in "|view|multi".
        Lists << model.Caption + (model.ViewOnly ? "|view" : "") + (model.MultiSelect ? "|multi" : "");
        model.SelectedLines = Pick;
        model.Ok();
        return !CancelList;
    }
    TRoleItemPtr ChooseRole(TRoleMan&) override { return nullptr; }
    std::function<void(TRoleEditModel&)> OnEdit;
    QStringList Opened;
    QStringList Lists;       // caption and mode of each list shown
    // Indexes count the lines as the list shows them, after sorting, and not in the order of the
    // role file.
    std::vector<int> Pick;   // the lines picked in a list
    bool CancelList = false;
};

// The catalogue, the window double, the message boxes and the log are set up anew for each test.
// Man is loaded before the test body starts, so a test can open a list over it at once.
class RoleEditTest : public RoleManTest {
protected:
    void SetUp() override
    {
        RoleManTest::SetUp();
        // The file order BUH, ADM, KAS is not the sorted one, which lets a test tell a sorted list
        // from the raw file.
        Man.FileName = MakeRoles("r/ROLES.DAT", {{"BUH", "Бухгалтер"}, {"ADM", "Администратор"}, {"KAS", "Кассир"}});
        Man.Load();
    }
    TRoleMan Man;
    TRoleWindowsDouble Windows;
    // Declared after Windows: members are destroyed in reverse order, so the scope ends while the
    // double it points to still exists.
    TServiceScope<IRoleWindows> m_windows{&Windows};
    // Questions are answered No until a test calls SetAnswer(). The tests that give up an edit
    // rely on it.
    TBoxRecorder Boxes{IDNO};
    TLogScope Log;
};

} // namespace

TEST_F(RoleEditTest, ListShowsSortsAndKeepsTheCurrentRole)
{
    TRoleListModel list(Man);
    list.Show();
    EXPECT_EQ(list.CountText(), "3 шаблон(а,ов)");
    ASSERT_EQ(list.Lines.size(), 3u);
    // The file starts with BUH, so ADM on the first line comes from the sort: ADM, BUH, KAS.
    EXPECT_EQ(list.Lines[0]->Info.RoleName, "ADM");
    list.Current = 2;  // KAS
    // The current role is compared by its designation and not by its index, because a sort may
    // move it to another line.
    list.Sort(1);
    EXPECT_EQ(list.Lines[0]->Info.RoleDesc, "Администратор");
    EXPECT_EQ(list.CurrentItem()->Info.RoleName, "KAS");
    list.Sort(0);
    EXPECT_EQ(list.CurrentItem()->Info.RoleName, "KAS");
    EXPECT_TRUE(list.DelEnabled && list.ChngEnabled && list.NewFromEnabled && list.OkEnabled);

    // A view-only list keeps New, Import, Delete and Copy off.
    TRoleListModel view(Man);
    // The mode is set before Show(), and the enabled flags are read after it.
    view.ViewOnly = true;
    view.Show();
    EXPECT_FALSE(view.NewEnabled || view.ImportEnabled || view.DelEnabled || view.NewFromEnabled);
    EXPECT_TRUE(view.ChngEnabled);

    // An empty catalogue.
    TRoleMan empty;
    empty.FileName = MakeRoles("r/EMPTY.DAT", {});
    empty.Load();
    TRoleListModel none(empty);
    none.Show();
    EXPECT_EQ(none.CountText(), "0 шаблон(а,ов)");
    // With no line to work on, every command that needs a current role is off, and so is OK.
    EXPECT_FALSE(none.DelEnabled || none.ChngEnabled || none.NewFromEnabled || none.OkEnabled);

    // Several lines to pick: the count of picked ones, OK only with one
    // picked, the picked roles kept across a sort.
    TRoleListModel pick(Man);
    pick.ViewOnly = pick.MultiSelect = true;
    pick.Show();
    EXPECT_EQ(pick.CountText(), "3 шаблон(а,ов)     Выделено: 0");
    // A list with several picks starts with none picked, whatever its current line is, so OK is
    // off.
    EXPECT_FALSE(pick.OkEnabled);
    struct Step {
        std::vector<int> lines;
        const char* count;
        bool ok;
    };
    // The steps run on one list, and each Select() replaces the selection before it: after {0, 2}
    // the pick {1} counts 1, not 3. Two picked lines allow OK as well as one does; the empty
    // selection turns it off.
    for (const Step& step : {Step{{0, 2}, "3 шаблон(а,ов)     Выделено: 2", true},
                             Step{{1}, "3 шаблон(а,ов)     Выделено: 1", true},
                             Step{{}, "3 шаблон(а,ов)     Выделено: 0", false}}) {
        pick.Select(step.lines);
        EXPECT_EQ(pick.CountText(), step.count);
        EXPECT_EQ(pick.OkEnabled, step.ok) << step.count;
    }
    pick.Select({0});  // ADM
    pick.Sort(1);
    ASSERT_EQ(pick.SelectedLines.size(), 1u);
    // SelectedLines holds indexes, so the sort has to carry them over to the new positions. The
    // check goes through the index to the role.
    EXPECT_EQ(pick.Lines[pick.SelectedLines[0]]->Info.RoleName, "ADM");
    EXPECT_EQ(pick.CountText(), "3 шаблон(а,ов)     Выделено: 1");
}

TEST_F(RoleEditTest, NewRoleCancelledIsDroppedSavedIsWritten)
{
    TRoleListModel list(Man);
    list.Show();
    // Cancel asks "Сохранить описание роли?"; No closes and the line goes.
    Windows.OnEdit = [](TRoleEditModel& m) {
        EXPECT_TRUE(m.SaveEnabled) << "a new role can be saved at once";
        // AskSave() answers whether the editor may close. The fixture's No closes it without
        // storing the role.
        EXPECT_TRUE(m.AskSave());
    };
    list.New(false);
    EXPECT_EQ(list.Lines.size(), 3u);
    // The dropped role has to leave the catalogue as well as the list, or a later list would show
    // it again.
    EXPECT_EQ(Man.GetItems().Count(), 3);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Сохранить описание роли?");

    Windows.OnEdit = [](TRoleEditModel& m) {
        // The blanks around the designation are trimmed: the role is found as "skl" and logged as
        // "SKL".
        m.Entries.Name = "  SKL ";
        m.Entries.Desc = "Кладовщик";
        // Entries are written directly here, so Changed() tells the model what a control's change
        // would; the caption is checked after it.
        m.Changed();
        EXPECT_EQ(m.Caption(), "Роль:  Кладовщик");
        EXPECT_TRUE(m.Ok());
    };
    list.New(false);
    EXPECT_EQ(list.Lines.size(), 4u);
    // A second catalogue over the same file shows what was written, where Man could answer from
    // memory.
    TRoleMan reread;
    reread.FileName = Man.FileName;
    reread.Load();
    ASSERT_NE(reread.FindRole("skl"), nullptr);
    EXPECT_EQ(reread.FindRole("skl")->Info.RoleDesc, "Кладовщик");
    // A new role that is switched on logs two events, the adding and then the switching on.
    EXPECT_EQ(Log.Log->Lines, (QStringList{"7|Добавлена роль \"SKL\"||", "7|Включена роль \"SKL\"||"}));
}

TEST_F(RoleEditTest, EditorChecksAndEvents)
{
    TRoleListModel list(Man);
    list.Show();
    // The list is sorted, so index 1 is BUH although BUH comes first in the file.
    list.Current = 1;  // BUH
    struct Case {
        const char* Name;
        std::function<void(TRoleEditModel&)> Edit;
        bool Saved;
        QStringList Boxes;
        QStringList Events;
    };
    // The cases run in order on the same stored role and build on each other. "Главбух" is saved
    // first, the next case puts "Бухгалтер" back and switches the role off, and the last switches
    // it on again. Events are logged for what differs from the stored role, so another order needs
    // other expected events.
    const Case cases[] = {
        {"an empty designation", [](TRoleEditModel& m) { m.Entries.Name = " "; }, false, {"Не задано имя роли"}, {}},
        {"a designation in use", [](TRoleEditModel& m) { m.Entries.Name = "adm"; }, false,
         {"Имя 'adm' уже используется.\nВведите другое имя!"}, {}},
        {"too long, not confirmed",
         [](TRoleEditModel& m) {
             // "BUH" has 3 characters, one over this limit of 2. The question is answered No, so
             // nothing is saved.
             m.NameLimit = 2;
         },
         false,
         {"Длина имени роли превышает 2 символов. Вы не сможете назначить эту роль пользователю.\nВсе равно "
          "сохранить описание роли?"},
         {}},
        {"the description alone: one event", [](TRoleEditModel& m) { m.Entries.Desc = "Главбух"; }, true, {},
         {"7|Изменена роль \"BUH\"|Группа AD=\"AD_BUH\"\nОписание=\"Главбух\"|"}},
        {"the description and the switch: two events",
         [](TRoleEditModel& m) {
             m.Entries.Desc = "Бухгалтер";
             m.Entries.Enabled = false;
         },
         true, {},
         {"7|Изменена роль \"BUH\"|Группа AD=\"AD_BUH\"\nОписание=\"Бухгалтер\"|", "7|Отключена роль \"BUH\"||"}},
        {"the switch alone", [](TRoleEditModel& m) { m.Entries.Enabled = true; }, true, {},
         {"7|Включена роль \"BUH\"||"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Boxes.clear();
        Log.Log->Lines.clear();
        bool saved = false;
        Windows.OnEdit = [&](TRoleEditModel& m) {
            // The first two cases write Entries.Name all the same, past the locked control: Save()
            // checks the entries whether or not the window would let them change.
            EXPECT_FALSE(m.NameEditable()) << "a stored role keeps its designation";
            c.Edit(m);
            m.Changed();
            saved = m.Save();
        };
        list.EditCurrent();
        EXPECT_EQ(saved, c.Saved);
        QStringList texts;
        for (const auto& b : Boxes.Boxes)
            texts << b.text;
        EXPECT_EQ(texts, c.Boxes);
        EXPECT_EQ(Log.Log->Lines, c.Events);
    }
}

// The editor's limit is the length of the users' role column as the table
// catalogue describes it; without that description its own 255.
TEST_F(RoleEditTest, NameLimitIsTheUsersRoleColumn)
{
    MakeDat("t/TBLMAN.DAT", "TB", 50);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(Path("t/TBLMAN.DAT"), false, QString(), 0));
        TTblInfo roles;
        roles.Alias = roles.TableName = QStringLiteral("CFG_ROLELIST");
        // Two columns of different length show which one sets the limit: it has to be the 4 of
        // ROLE, not the 30 of LOGIN.
        for (auto [name, length] : {std::pair{"LOGIN", 30}, std::pair{"ROLE", 4}}) {
            TTblField* f = roles.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(name);
            f->FieldType = 1;
            f->Length = length;
        }
        roles.WriteParts(base, -1, false);
        base.Close();
    }
    struct Case {
        bool described;
        int limit;
        QStringList boxes;
    };
    const Case cases[] = {
        {true, 4,
         {"Длина имени роли превышает 4 символов. Вы не сможете назначить эту роль пользователю.\nВсе равно "
          "сохранить описание роли?"}},
        {false, 255, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // The global catalogue is dropped before each case, otherwise the second one would still
        // find the description of the first and its limit of 4.
        FreeGlobalTblMan();
        if (c.described) {
            GlobalTblMan().SetUsePriorities(false);
            GlobalTblMan().SetDatFiles({{Path("t/TBLMAN.DAT"), 0}});
        }
        Boxes.Boxes.clear();
        TRoleListModel list(Man);
        list.Show();
        int limit = 0;
        bool saved = false;
        Windows.OnEdit = [&](TRoleEditModel& m) {
            limit = m.NameLimit;
            // "SKLAD" has 5 characters: over the described limit of 4, well within 255.
            m.Entries.Name = "SKLAD";
            m.Entries.Desc = "Склад";
            m.Changed();
            saved = m.Save();
        };
        list.New(false);
        EXPECT_EQ(limit, c.limit);
        // Saved exactly when no question came up, because the fixture answers the question with
        // No.
        EXPECT_EQ(saved, c.boxes.isEmpty());
        QStringList texts;
        for (const auto& b : Boxes.Boxes)
            texts << b.text;
        EXPECT_EQ(texts, c.boxes);
        // The role saved under the 255 limit is removed again; in the refused case there is none
        // to find.
        if (const auto added = Man.FindRole("SKLAD"))
            Man.DeleteRole(added);
    }
    FreeGlobalTblMan();
}

TEST_F(RoleEditTest, CopyNeedsAnotherDesignationAndDeleteAsks)
{
    TRoleListModel list(Man);
    list.Show();
    list.Current = 0;  // ADM
    Windows.OnEdit = [](TRoleEditModel& m) {
        EXPECT_EQ(m.Entries.Desc, "Администратор") << "the copy starts with the stored values";
        EXPECT_TRUE(m.NameEditable());
        // The copy still carries the designation ADM, so the first Save() is refused with the box
        // checked below. The editor stays usable, and the second Save() passes under the new
        // designation.
        EXPECT_FALSE(m.Save());
        m.Entries.Name = "ADM2";
        EXPECT_TRUE(m.Save());
    };
    list.New(true);
    ASSERT_NE(Man.FindRole("ADM2"), nullptr);
    EXPECT_EQ(Man.FindRole("ADM2")->Info.ADGroup, "AD_ADM");
    EXPECT_EQ(Boxes.Boxes[0].text, "Имя 'ADM' уже используется.\nВведите другое имя!");

    Boxes.SetAnswer(IDNO);
    EXPECT_FALSE(list.Delete(true));
    Boxes.SetAnswer(IDYES);
    // Three roles from the file and the copy make 4, and 3 remain. The log shows that the copy
    // ADM2 was the current role and went.
    const int before = Man.GetItems().Count();
    EXPECT_TRUE(list.Delete(true));
    EXPECT_EQ(Man.GetItems().Count(), before - 1);
    EXPECT_EQ(Log.Log->Lines.last(), "7|Удалена роль \"ADM2\"||");

    // The master in selection mode answers the current designation.
    QString chosen;
    EXPECT_TRUE(Man.ExecuteMaster(&chosen));
    EXPECT_EQ(chosen, "ADM");
}

// Roles taken from another role file: a new designation is written at once,
// one already here goes through the editor, the program's own file is refused.
TEST_F(RoleEditTest, ImportFromAnotherFile)
{
    // BUH clashes with a stored role, SKL is new and switched off, and OPS is left unpicked to
    // show that it stays out.
    const QString other =
        MakeRoles("imp/OTHER.DAT", {{"BUH", "Бухгалтер филиала"}, {"SKL", "Кладовщик", false}, {"OPS", "Операционист"}});
    TRoleListModel list(Man);
    list.Show();

    // The chooser cancelled.
    Windows.CancelList = true;
    list.Import(other);
    EXPECT_EQ(Man.GetItems().Count(), 3);
    Windows.CancelList = false;

    // Lines 2 and 0 of the chooser (sorted: BUH, OPS, SKL), taken in list order.
    Windows.Pick = {2, 0};
    Windows.Opened.clear();
    Windows.OnEdit = [](TRoleEditModel& m) {
        EXPECT_EQ(m.Entries.Desc, "Бухгалтер филиала") << "the editor shows the imported values";
        EXPECT_TRUE(m.AskSave());  // Cancel, then No
    };
    list.Import(other);
    EXPECT_EQ(Windows.Lists.last(), "Импорт описания роли  (Файл: " + other + ")|view|multi");
    // SKL did not open the editor. BUH opens as a new entry, so its designation may be changed.
    EXPECT_EQ(Windows.Opened, QStringList{"BUH+"});
    ASSERT_GE(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Имя 'BUH' уже используется.\nВведите другое имя!");
    EXPECT_EQ(list.Lines.size(), 4u) << "the unsaved BUH line went";
    TRoleMan reread;
    reread.FileName = Man.FileName;
    reread.Load();
    EXPECT_EQ(reread.GetItems().Count(), 4);
    ASSERT_NE(reread.FindRole("SKL"), nullptr);
    EXPECT_EQ(reread.FindRole("SKL")->Info.RoleDesc, "Кладовщик");
    // The stored BUH keeps its own description, not the "Бухгалтер филиала" of the other file.
    EXPECT_EQ(reread.FindRole("BUH")->Info.RoleDesc, "Бухгалтер");
    EXPECT_EQ(reread.FindRole("OPS"), nullptr);
    EXPECT_EQ(Log.Log->Lines, (QStringList{"7|Добавлена роль \"SKL\"||", "7|Отключена роль \"SKL\"||"}));

    // The program's own catalogue file.
    Boxes.Boxes.clear();
    // The upper-case path shows that the two file names are compared without regard to case.
    GlobalRoleMan().FileName = Man.FileName.toUpper();
    Windows.Lists.clear();
    list.Import(Man.FileName);
    // Freed before the checks, so that a failing ASSERT cannot leave the global catalogue to the
    // next test.
    FreeGlobalRoleMan();
    EXPECT_TRUE(Windows.Lists.isEmpty());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Файл '" + Man.FileName + "' уже используется");
}
