// The role editor and the role list without windows, over a catalogue file;
// the windows' place is taken by a double that answers the editor.
#include "RoleManFixture.h"
#include "UsersFixture.h"

#include "admin/RoleEdit.h"

#include <functional>

namespace {

// The editor's window: the test's action on the editor, then closes.
class TRoleWindowsDouble : public IRoleWindows {
public:
    bool EditRole(TRoleEditModel& model) override
    {
        model.FillControls();
        Opened << model.Info.RoleName + (model.NameEditable() ? "+" : "") + (model.ReadOnly ? "r" : "");
        if (OnEdit)
            OnEdit(model);
        return model.Saved;
    }
    bool ShowRoleList(TRoleListModel& model) override
    {
        model.Show();
        Lists << model.Caption + (model.ViewOnly ? "|view" : "") + (model.MultiSelect ? "|multi" : "");
        model.SelectedLines = Pick;
        model.Ok();
        return !CancelList;
    }
    TRoleItemPtr ChooseRole(TRoleMan&) override { return nullptr; }
    std::function<void(TRoleEditModel&)> OnEdit;
    QStringList Opened;
    QStringList Lists;       // caption and mode of each list shown
    std::vector<int> Pick;   // the lines picked in a list
    bool CancelList = false;
};

class RoleEditTest : public RoleManTest {
protected:
    void SetUp() override
    {
        RoleManTest::SetUp();
        Man.FileName = MakeRoles("r/ROLES.DAT", {{"BUH", "Бухгалтер"}, {"ADM", "Администратор"}, {"KAS", "Кассир"}});
        Man.Load();
    }
    TRoleMan Man;
    TRoleWindowsDouble Windows;
    TServiceScope<IRoleWindows> m_windows{&Windows};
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
    EXPECT_EQ(list.Lines[0]->Info.RoleName, "ADM");
    list.Current = 2;  // KAS
    list.Sort(1);
    EXPECT_EQ(list.Lines[0]->Info.RoleDesc, "Администратор");
    EXPECT_EQ(list.CurrentItem()->Info.RoleName, "KAS");
    list.Sort(0);
    EXPECT_EQ(list.CurrentItem()->Info.RoleName, "KAS");
    EXPECT_TRUE(list.DelEnabled && list.ChngEnabled && list.NewFromEnabled && list.OkEnabled);

    // A view-only list keeps New, Import, Delete and Copy off.
    TRoleListModel view(Man);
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
    EXPECT_FALSE(none.DelEnabled || none.ChngEnabled || none.NewFromEnabled || none.OkEnabled);
}

TEST_F(RoleEditTest, NewRoleCancelledIsDroppedSavedIsWritten)
{
    TRoleListModel list(Man);
    list.Show();
    // Cancel asks "Сохранить описание роли?"; No closes and the line goes.
    Windows.OnEdit = [](TRoleEditModel& m) {
        EXPECT_TRUE(m.SaveEnabled) << "a new role can be saved at once";
        EXPECT_TRUE(m.AskSave());
    };
    list.New(false);
    EXPECT_EQ(list.Lines.size(), 3u);
    EXPECT_EQ(Man.GetItems().Count(), 3);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Сохранить описание роли?");

    Windows.OnEdit = [](TRoleEditModel& m) {
        m.Entries.Name = "  SKL ";
        m.Entries.Desc = "Кладовщик";
        m.Changed();
        EXPECT_EQ(m.Caption(), "Роль:  Кладовщик");
        EXPECT_TRUE(m.Ok());
    };
    list.New(false);
    EXPECT_EQ(list.Lines.size(), 4u);
    TRoleMan reread;
    reread.FileName = Man.FileName;
    reread.Load();
    ASSERT_NE(reread.FindRole("skl"), nullptr);
    EXPECT_EQ(reread.FindRole("skl")->Info.RoleDesc, "Кладовщик");
    EXPECT_EQ(Log.Log->Lines, (QStringList{"7|Добавлена роль \"SKL\"||", "7|Включена роль \"SKL\"||"}));
}

TEST_F(RoleEditTest, EditorChecksAndEvents)
{
    TRoleListModel list(Man);
    list.Show();
    list.Current = 1;  // BUH
    struct Case {
        const char* Name;
        std::function<void(TRoleEditModel&)> Edit;
        bool Saved;
        QStringList Boxes;
        QStringList Events;
    };
    const Case cases[] = {
        {"an empty designation", [](TRoleEditModel& m) { m.Entries.Name = " "; }, false, {"Не задано имя роли"}, {}},
        {"a designation in use", [](TRoleEditModel& m) { m.Entries.Name = "adm"; }, false,
         {"Имя 'adm' уже используется.\nВведите другое имя!"}, {}},
        {"too long, not confirmed",
         [](TRoleEditModel& m) {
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

TEST_F(RoleEditTest, CopyNeedsAnotherDesignationAndDeleteAsks)
{
    TRoleListModel list(Man);
    list.Show();
    list.Current = 0;  // ADM
    Windows.OnEdit = [](TRoleEditModel& m) {
        EXPECT_EQ(m.Entries.Desc, "Администратор") << "the copy starts with the stored values";
        EXPECT_TRUE(m.NameEditable());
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
    EXPECT_EQ(reread.FindRole("BUH")->Info.RoleDesc, "Бухгалтер");
    EXPECT_EQ(reread.FindRole("OPS"), nullptr);
    EXPECT_EQ(Log.Log->Lines, (QStringList{"7|Добавлена роль \"SKL\"||", "7|Отключена роль \"SKL\"||"}));

    // The program's own catalogue file.
    Boxes.Boxes.clear();
    GlobalRoleMan().FileName = Man.FileName.toUpper();
    Windows.Lists.clear();
    list.Import(Man.FileName);
    FreeGlobalRoleMan();
    EXPECT_TRUE(Windows.Lists.isEmpty());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Файл '" + Man.FileName + "' уже используется");
}
