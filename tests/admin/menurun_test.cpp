// The running main menu without a window: what an item runs on a menu
// launch and as an action, the system procedures, the menu model of lines
// and tool-button slots, the tool-button positions and the activators.
#include "MenuItemBuilders.h"
#include "UsersFixture.h"

#include "admin/Activator.h"
#include "admin/BranchData.h"
#include "admin/MenuAdmin.h"
#include "admin/MenuServices.h"
#include "admin/Session.h"
#include "admin/SystemProcedures.h"
#include "admin/ToolPositions.h"
#include "common/Commands.h"
#include "common/ProgramExports.h"
#include "common/WindowOpeners.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "platform/ShortCut.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <map>

namespace {

using namespace Qt::StringLiterals;

// A main window as the menu sees it: what it was last shown, and children
// that may refuse to close.
class TViewDouble : public IMainMenuView {
public:
    // Panel 0 has two tool buttons and panel 1 has one; for another panel number ToolButtonCount
    // answers 0 without reading the array.
    int Buttons[2] = {2, 1};
    int Children = 0;
    bool ChildrenClose = true;
    int Shown = 0;
    TMainMenuModel Last;
    QStringList Calls;
    bool HasMainMenu() const override { return true; }
    int ToolButtonCount(int panel) const override { return panel == 0 || panel == 1 ? Buttons[panel] : 0; }
    void ShowMainMenu(const TMainMenuModel& model) override
    {
        ++Shown;
        Last = model;
    }
    int ChildWindowCount() const override { return Children; }
    void ArrangeChildWindows(TChildArrangement how) override { Calls << u"arrange "_s + QString::number(int(how)); }
    // The call is noted even when nothing closes. With ChildrenClose false the count stays as it
    // was, which is how a test plays a window that refuses to close: the caller finds out by
    // asking ChildWindowCount again.
    void CloseAllChildWindows() override
    {
        Calls << u"close all"_s;
        if (ChildrenClose)
            Children = 0;
    }
    void CloseMainWindow() override { Calls << u"close main"_s; }
};

// Gives each test a fresh global menu whose rights come from the levels map, with the event log
// and the message boxes captured. A test adds items, runs them through RunItem (a menu line) or
// RunAction, then compares Texts and the log lines with what it expects. The derived fixtures add
// a catalogue file and a window opener on top of this.
class MenuRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreeGlobalMenuAdmin();
        // The rights are worked out anew at each call, so a test can change levels between two
        // runs of the same item. The access is reset first, since otherwise a level set for one
        // item could stay for the next. An item without an entry in levels keeps the default
        // level; the item "ACT" gets the parameter "ДОСТУП-ACT", and the code "AUTH" alone turns
        // on RecordAuth.
        menu().ItemAccess = [this](const TCustMenuItem& item, TAcsUser& access) {
            access = TAcsUser();
            const auto it = levels.find(item.Code);
            if (it != levels.end())
                access.Level = int8_t(it->second);
            access.AccessParam = u"ДОСТУП-"_s + item.Code;
            access.RecordAuth = item.Code == u"AUTH"_s;
        };
        // The tests start as a user who is not the administrator (type 1 below) and with the
        // rescue switch off, so the menu's rights apply in full unless a test changes them.
        AdmUser().Current.UserType = 2;
        SessionSwitches().MAAccess = false;
    }
    // All of this is global state that would leak into the next test. The menu also has to go
    // before the fixture does, because its ItemAccess handler keeps a pointer to the fixture.
    void TearDown() override
    {
        SessionSwitches() = TSessionSwitches();
        FreeAdmUser();
        FreeGlobalMenuAdmin();
        TBranchData::Reset();
    }
    static TMenuAdmin& menu() { return GlobalMenuAdmin(); }
    TCustMenuItems& items() { return *menu().GetItems(); }

    // Access level by item code. In these tests 1 makes a table form read only and 2 makes a menu
    // line unavailable.
    std::map<QString, int> levels;
    TLogScope log;
    TBoxRecorder boxes;

    // Joins each box as "caption|text" in the order shown. A caption equal to the application's
    // name is written as empty, so the expected lines do not depend on how the test program is
    // called: the add-in message becomes "|Надстройки больше не поддерживаются.".
    QStringList Texts() const
    {
        QStringList out;
        // A blank caption shows the application's name.
        for (const TMessageBoxRequest& b : boxes.Boxes)
            out << (b.caption == QCoreApplication::applicationName() ? QString() : b.caption) + u"|"_s + b.text;
        return out;
    }
};

// ---------------------------------------------------------------- running an item

struct TRunCase {
    // One row of the table: setup changes a newly added plain item, and action chooses RunAction
    // instead of RunItem. An empty boxes list means that the run must stay silent.
    const char* name;
    std::function<void(TCustMenuItem&)> setup;
    bool action;
    QStringList boxes;  // "caption|text"
};

// Whatever the item lacks, the run ends with the listed boxes, an empty result and exactly one log
// line. The system procedures 0, 31 and 32 and the unknown kind 9 show nothing at all, yet they
// are logged like the rest.
TEST_F(MenuRunTest, EachKindRefusesWhatIsMissingAndWritesOneEvent)
{
    const std::vector<TRunCase> cases = {
        {"table form without alias", [](TCustMenuItem& i) { i.ActionKind = makTableForm; }, false,
         {u"Ошибка|В настройке пункта меню не задан псевдоним табличной формы"_s}},
        {"activator without name", [](TCustMenuItem& i) { i.ActionKind = makActivator; }, false,
         {u"Ошибка|В настройке пункта меню не задано имя активатора"_s}},
        {"activator not registered",
         [](TCustMenuItem& i) {
             i.ActionKind = makActivator;
             // No activator of this name is registered, so the search fails and the message names
             // it after two blanks. The case above it has no name at all and gets a different
             // message.
             i.ActivatorName = u"actNone"_s;
         },
         true, {u"Ошибка|Не найден активатор с именем:  actNone"_s}},
        {"report without alias", [](TCustMenuItem& i) { i.ActionKind = makReport; }, false,
         {u"Ошибка|В настройке пункта меню не задан псевдоним отчета"_s}},
        {"query without text", [](TCustMenuItem& i) { i.ActionKind = makQuery; }, true,
         {u"Ошибка|В настройке пункта меню не задан псевдоним запроса"_s}},
        {"procedure without text", [](TCustMenuItem& i) { i.ActionKind = makProcedure; }, false,
         {u"Ошибка|В настройке пункта меню не задан псевдоним процедуры"_s}},
        {"procedure not in the catalogue",
         [](TCustMenuItem& i) {
             i.ActionKind = makProcedure;
             // The text holds the alias followed by a caption in square brackets. The message
             // repeats the whole text, not just the alias.
             i.ProcedureText = u"BP_NONE [Нет такой]"_s;
         },
         false, {u"Ошибка|Нет бизнес-процедуры с псевдонимом BP_NONE [Нет такой]"_s}},
        {"add-in", [](TCustMenuItem& i) { i.ActionKind = makAddIn; }, false,
         {u"|Надстройки больше не поддерживаются."_s}},
        {"system procedure 0", [](TCustMenuItem& i) { i.SystemProcedure = 0; }, false, {}},
        {"system procedure 31", [](TCustMenuItem& i) { i.SystemProcedure = 31; }, false, {}},
        {"system procedure 32 as an action", [](TCustMenuItem& i) { i.SystemProcedure = 32; }, true, {}},
        {"an unknown kind", [](TCustMenuItem& i) { i.ActionKind = 9; }, false, {}},
        {"a system procedure not in this build", [](TCustMenuItem& i) { i.SystemProcedure = 29; }, false,
         {u"|«Смена БД» в этой сборке программы недоступен."_s}},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied for each case, so the comparisons below count the boxes and log
        // lines of this run alone.
        boxes.Boxes.clear();
        log.Log->Lines.clear();
        TCustMenuItem* item = AddMenuItem(items(), u"I1"_s, u"Пункт"_s);
        c.setup(*item);
        // RunItem returns nothing that is checked here, so the comma operator follows it with an
        // empty string. That gives both branches a QString and lets one comparison serve both ways
        // of running.
        const QString result = c.action ? menu().RunAction(*item) : (menu().RunItem(*item), QString());
        EXPECT_EQ(Texts(), c.boxes);
        EXPECT_EQ(result, QString());
        EXPECT_EQ(log.Log->Lines, QStringList{u"Вход в пункт меню|Пункт"_s});
        items().Clear();
    }
}

TEST_F(MenuRunTest, ErrorBoxBeeps)
{
    TCustMenuItem* item = AddMenuItem(items(), u"I1"_s, u"Пункт"_s, makReport);
    menu().RunItem(*item);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // The flags are a bit mask that may carry other bits, so the icon is tested with & and not by
    // equality.
    EXPECT_TRUE(boxes.Boxes[0].flags & MB_ICONHAND);
}

// The line was built while the item was usable; the rights changed since.
TEST_F(MenuRunTest, AnItemUnavailableNowRunsNothing)
{
    int runs = 0;
    // The registration lasts as long as this object. It has to be kept in a variable, and its
    // handler may refer to runs because runs is declared earlier and so outlives it.
    TRegistration procedure = RegisterSystemProcedure(20, [&runs] { ++runs; });
    TCustMenuItem* item = AddMenuItem(items(), u"I1"_s, u"Календарь"_s);
    item->SystemProcedure = 20;
    menu().RunItem(*item);
    EXPECT_EQ(runs, 1);
    // The item itself is unchanged; only the answer of ItemAccess differs. The second run is
    // refused because the rights are asked for at the moment of running, and the counter stays at
    // 1.
    levels[u"I1"_s] = 2;
    menu().RunItem(*item);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Texts(), QStringList{u"Ошибка|Пункт меню «Календарь» вам недоступен"_s});
    // An action is no menu line: the rights of the menu do not stop it.
    boxes.Boxes.clear();
    // The same item at the same level 2 now runs and brings the counter to 2, with no box.
    menu().RunAction(*item);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(boxes.Boxes.empty());
}

// "kfg_MAAccess": the administrator's line to the menu editor is not refused
// by the menu's rights when clicked; anyone else's is.
TEST_F(MenuRunTest, TheAdministratorsRescueLineRunsDespiteTheRights)
{
    int runs = 0;
    TRegistration editor = RegisterSystemProcedure(1, [&runs] { ++runs; });
    TCustMenuItem* item = AddMenuItem(items(), u"I1"_s, u"Меню"_s);
    item->SystemProcedure = 1;
    levels[u"I1"_s] = 2;
    // The line runs at level 2 with the switch on, system procedure 1 and user type 1 together.
    // Only the user type changes before the second run, so the refusal there is due to it alone.
    SessionSwitches().MAAccess = true;
    AdmUser().Current.UserType = 1;
    menu().RunItem(*item);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.Boxes.empty());
    AdmUser().Current.UserType = 2;
    menu().RunItem(*item);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Texts(), QStringList{u"Ошибка|Пункт меню «Меню» вам недоступен"_s});
}

// A menu launch hands the handler the item's parameter and the user's access parameter, while an
// action hands it an empty access. The two calls therefore end in "НОВЫЕ|ДОСТУП-ACT" and "НОВЫЕ|".
TEST_F(MenuRunTest, ActivatorsTakeTheParameterAndTheUsersAccess)
{
    TActivator withHandler;
    withHandler.setObjectName(u"actOrders"_s);
    QStringList calls;
    withHandler.OnActivate = [&calls](TActivator* a, const QString& param, const QString& access) {
        calls << a->objectName() + u"|"_s + param + u"|"_s + access;
    };
    // Loaded is what enters the activator in the menu's registry, so the object name, by which
    // items find it, is set before this call.
    withHandler.Loaded();
    TActivator silent;
    silent.setObjectName(u"actSilent"_s);
    silent.Loaded();

    TCustMenuItem* item = AddMenuItem(items(), u"ACT"_s, u"Заказы"_s, makActivator);
    item->ActivatorName = u"actOrders"_s;
    item->ActivatorParam = u"НОВЫЕ"_s;
    // An activator's rights are its access parameter alone: level 2 runs it.
    levels[u"ACT"_s] = 2;
    menu().RunItem(*item);
    menu().RunAction(*item);
    EXPECT_EQ(calls, (QStringList{u"actOrders|НОВЫЕ|ДОСТУП-ACT"_s, u"actOrders|НОВЫЕ|"_s}));

    // An activator that is registered but has no OnActivate handler is not an error: the run finds
    // it, does nothing and shows no box.
    item->ActivatorName = u"actSilent"_s;
    menu().RunItem(*item);
    EXPECT_TRUE(boxes.Boxes.empty());

    // Its error is shown and ends the run.
    withHandler.OnActivate = [](TActivator*, const QString&, const QString&) {
        // The exception must not leave RunItem. It is caught on the way and turned into a single
        // message box, which is what the count below checks.
        throw Exception(u"Нет данных"_s);
    };
    item->ActivatorName = u"actOrders"_s;
    menu().RunItem(*item);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
}

// An activator can be found from Loaded until its destructor, and the list keeps the order of
// loading, not of creation.
TEST_F(MenuRunTest, ActivatorRegistryFollowsLoadingAndDestruction)
{
    auto made = std::make_unique<TActivator>();
    made->setObjectName(u"actMade"_s);
    made->Description = u"Сделан в коде"_s;
    EXPECT_EQ(menu().FindActivator(u"actMade"_s), nullptr);
    made->Loaded();
    auto second = std::make_unique<TActivator>();
    second->setObjectName(u"actSecond"_s);
    second->Loaded();
    EXPECT_EQ(menu().FindActivator(u"actMade"_s), made.get());
    // The search by name respects letter case, unlike the search for a table form's alias further
    // down.
    EXPECT_EQ(menu().FindActivator(u"ACTMADE"_s), nullptr);
    QStringList lines;
    std::vector<TActivator*> objects;
    menu().FillActivatorList(lines, &objects);
    EXPECT_EQ(lines, (QStringList{u"actMade - [Сделан в коде]"_s, u"actSecond - []"_s}));
    // The objects are filled in parallel with the lines, so the same index gives an activator and
    // its text "name - [description]". An empty description still leaves the brackets.
    EXPECT_EQ(objects, (std::vector<TActivator*>{made.get(), second.get()}));
    // Destroying the activator takes it out of the registry by itself. The pointer to it in
    // objects is dangling from here on, so the next call fills the lines only; they are replaced,
    // not appended to.
    made.reset();
    EXPECT_EQ(menu().FindActivator(u"actMade"_s), nullptr);
    menu().FillActivatorList(lines);
    EXPECT_EQ(lines, QStringList{u"actSecond - []"_s});
    // Unregistering one that is not there does nothing.
    menu().UnregisterActivator(nullptr);
    EXPECT_EQ(menu().Activators().size(), 1u);
}

// ---------------------------------------------------------------- table forms

class MenuRunFormTest : public MenuRunTest {
protected:
    // Writes a catalogue with the single form ORDERS, closes the file and only then lets the
    // manager load it. The opener registered last records each request for a table form window
    // instead of showing one.
    void SetUp() override
    {
        MenuRunTest::SetUp();
        FreeGlobalTfMan();
        const QString path = dir.filePath(u"TFMAN.DAT"_s);
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, u"TF"_s);
        base.SetPriority(50);
        TTfInfo info;
        info.Alias = u"ORDERS"_s;
        info.Caption = u"Заказы"_s;
        info.TblAlias = u"T_ORDERS"_s;
        info.WriteParts(base, -1, false);
        base.Close();
        GlobalTfMan().AddDatFile(path, 50);
        GlobalTfMan().LoadCatalog();
        // The marks are read from the catalogue's form while the request is being handled, so the
        // menu must have set them before asking for the window. The form is looked up by the name
        // in the request, "orders", though it was saved as "ORDERS": the lookup ignores letter
        // case.
        opener = RegisterOpener(TWindowKind::TableForm, [this](const TOpenRequest& r, TOpenScope& scope) {
            const TTfItemPtr form = GlobalTfMan().FindItem(r.Name);
            // The parts are the name, mode, rights check, writability, reason and record scope. A
            // writable form has an empty reason, which gives the double bar in
            // "orders|window|checked|writable||all records".
            opened << QStringList{r.Name, r.Mode == TOpenMode::Modal ? u"modal"_s : u"window"_s,
                                  r.RightsChecked ? u"checked"_s : u"unchecked"_s,
                                  form->ReadOnlyRequest ? u"read-only"_s : u"writable"_s, form->ReadOnlyReason,
                                  form->AuthorizationRequest ? u"own records"_s : u"all records"_s}
                          .join(u"|"_s);
            // Refused ends the request without a window, so these tests need no form on screen.
            return scope.Refused();
        });
    }
    void TearDown() override
    {
        // The opener uses the form manager, so it is withdrawn before the manager is freed. The
        // base fixture is taken down last, in the reverse order of SetUp.
        opener.Release();
        FreeGlobalTfMan();
        MenuRunTest::TearDown();
    }
    QTemporaryDir dir;
    TRegistration opener;
    QStringList opened;
};

// Level 1 and access to all branches both make a form read only, and when both hold the reason
// given is that of the menu rights. An action passes over both marks and over the own-records
// mark: with "AUTH", level 1 and all branches it still opens writable with all records, but modal.
TEST_F(MenuRunFormTest, MarksOfTheMenuRightsAndTheBranchMode)
{
    struct TCase {
        const char* name;
        QString code;
        int level;
        bool allBranches;
        bool action;
        QString expected;
    };
    const std::vector<TCase> cases = {
        {"full access", u"F1"_s, 0, false, false, u"orders|window|checked|writable||all records"_s},
        {"read only by the menu rights", u"F1"_s, 1, false, false,
         u"orders|window|checked|read-only|в соответствии с настройкой прав доступа в главном меню|all records"_s},
        {"all branches", u"F1"_s, 0, true, false,
         u"orders|window|checked|read-only|доступ ко всем филиалам|all records"_s},
        {"read only wins over all branches", u"F1"_s, 1, true, false,
         u"orders|window|checked|read-only|в соответствии с настройкой прав доступа в главном меню|all records"_s},
        {"own records", u"AUTH"_s, 0, false, false, u"orders|window|checked|writable||own records"_s},
        {"an action opens modal and writable", u"AUTH"_s, 1, true, true,
         u"orders|modal|checked|writable||all records"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The branch mode is set anew for each case, in both directions, since the cases share one
        // process-wide state. The code "*" goes with access to all branches, "1" with a single
        // one.
        TBranchData::Install(c.allBranches);
        SetCurrentBranchCode(c.allBranches ? u"*"_s : u"1"_s);
        // Each case overwrites the level of its code, so the level 1 of an earlier "F1" case does
        // not reach the next.
        levels[c.code] = c.level;
        TCustMenuItem* item = AddMenuItem(items(), c.code, u"Заказы"_s, makTableForm);
        item->TableFormAlias = u"orders"_s;
        if (c.action)
            menu().RunAction(*item);
        else
            menu().RunItem(*item);
        EXPECT_EQ(opened, QStringList{c.expected});
        items().Clear();
    }
    // The last case leaves "*" as the current branch, so the code is cleared for the tests that
    // follow.
    SetCurrentBranchCode(QString());
}

TEST_F(MenuRunFormTest, AFormNotDescribedIsNamedAfterTwoBlanks)
{
    TCustMenuItem* item = AddMenuItem(items(), u"F1"_s, u"Заказы"_s, makTableForm);
    // The catalogue holds ORDERS alone. The run stops at the missing description, and the opener
    // is not reached.
    item->TableFormAlias = u"GOODS"_s;
    menu().RunItem(*item);
    EXPECT_EQ(Texts(), QStringList{u"Ошибка|Нет описания табличной формы:  GOODS"_s});
    EXPECT_TRUE(opened.isEmpty());
}

// ---------------------------------------------------------------- queries

class MenuRunQueryTest : public MenuRunTest {
protected:
    void SetUp() override
    {
        MenuRunTest::SetUp();
        // The folder is joined to the file name as plain text, so it must end with a slash. The
        // service scope already points at this object, and filling it here, before the reload, is
        // enough for the query manager to find the file.
        folder.QueryDatFolder = dir.path() + u'/';
        TConfigBaseFile base;
        ASSERT_TRUE(base.Create(folder.QueryDatFolder + DefaultQueryDatName, 256));
        // Makes one query that returns rows and one that modifies data. The ReturnsDataSet flag is
        // saved with each and goes together with its SQL.
        for (const auto& [alias, rows] : {std::pair{u"PRICES"_s, true}, std::pair{u"UPD_PRICES"_s, false}}) {
            TQueryInfo query;
            query.Alias = alias;
            query.ReturnsDataSet = rows;
            query.SQL = rows ? u"SELECT 1 FROM RDB$DATABASE"_s : u"UPDATE PRICES SET PRICE = PRICE"_s;
            query.SaveToBase(base);
        }
        base.SetVersion(86, u"QR"_s);
        base.Close();
        // The manager is global and may hold an earlier catalogue, so it reads the folder again
        // once the new file is complete and closed.
        GlobalQueryMan().Reload();
        opener = RegisterOpener(TWindowKind::Query, [this](const TOpenRequest& r, TOpenScope& scope) {
            // The name noted is the bare alias: an item with the text "PRICES [Цены]" asks for the
            // window "PRICES".
            opened << r.Name + (r.Mode == TOpenMode::Modal ? u"|modal"_s : u"|window"_s);
            return scope.Refused();
        });
    }
    void TearDown() override
    {
        opener.Release();
        MenuRunTest::TearDown();
        GlobalQueryMan().Reload();
    }
    QTemporaryDir dir;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TRegistration opener;
    QStringList opened;
};

// Under access to all branches a query returning rows still opens, modal for an action and as a
// window for a menu line. The modifying query is stopped with a message, and an unknown one with
// another, alike for both ways of running.
TEST_F(MenuRunQueryTest, RowsOpenTheirWindowAndAModifyingOneIsRefusedForAllBranches)
{
    TBranchData::Install(true);
    SetCurrentBranchCode(u"*"_s);
    TCustMenuItem* item = AddMenuItem(items(), u"Q"_s, u"Цены"_s, makQuery);
    for (bool action : {false, true}) {
        SCOPED_TRACE(action ? "action" : "menu");
        boxes.Boxes.clear();
        opened.clear();
        item->QueryText = u"PRICES [Цены]"_s;
        // The two branches of a conditional expression must agree in type. RunAction returns a
        // string, so it is cast to void to match RunItem.
        action ? (void)menu().RunAction(*item) : menu().RunItem(*item);
        EXPECT_EQ(opened, QStringList{action ? u"PRICES|modal"_s : u"PRICES|window"_s});
        item->QueryText = u"UPD_PRICES [Пересчет]"_s;
        action ? (void)menu().RunAction(*item) : menu().RunItem(*item);
        // The boxes were last cleared before the query PRICES ran, so a list of exactly one
        // message also shows that PRICES itself raised none.
        EXPECT_EQ(Texts(), QStringList{u"|Запрос UPD_PRICES [Пересчет] модифицирует данные.\n"_s
                                       u"Такой запрос нельзя выполнять при доступе ко всем филиалам"_s});
        item->QueryText = u"NO_SUCH [Нет]"_s;
        boxes.Boxes.clear();
        action ? (void)menu().RunAction(*item) : menu().RunItem(*item);
        EXPECT_EQ(Texts(), QStringList{u"Ошибка|Нет описания запроса:  NO_SUCH [Нет]"_s});
    }
    SetCurrentBranchCode(QString());
}

// ---------------------------------------------------------------- procedures

// An action hands on what the procedure's run answers ("0" for a clean run,
// "ошибка" after an error it showed); a menu line keeps nothing.
TEST_F(MenuRunTest, AProceduresAnswerIsTheResultOfAnActionOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bp.dat"_s);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(86, u"BP"_s);
        base.SetPriority(50);
        // "x = 1 +" breaks off after the operator, so this procedure ends in an error, while "x =
        // 1" runs through.
        for (const auto& [alias, text] : {std::pair{u"PLAIN"_s, u"x = 1"_s}, std::pair{u"BROKEN"_s, u"x = 1 +"_s}}) {
            TBPInfo info;
            info.Alias = alias;
            info.Text = text;
            info.SaveToBase(base);
        }
        base.Close();
    }
    // The manager is ended and started again so that it knows no procedures but those of the file
    // added next. Refresh then reads that file, which the block above has already closed.
    DoneBPMan();
    InitBPMan();
    GlobalBPMan().AddDatFile(path, 50);
    GlobalBPMan().Refresh();
    TCustMenuItem* item = AddMenuItem(items(), u"P"_s, u"Шаг"_s, makProcedure);
    item->ProcedureText = u"PLAIN [Простая]"_s;
    EXPECT_EQ(menu().RunAction(*item), u"0"_s);
    EXPECT_TRUE(boxes.Boxes.empty()) << Texts().join(u"; "_s).toStdString();
    item->ProcedureText = u"BROKEN [С ошибкой]"_s;
    EXPECT_EQ(menu().RunAction(*item), u"ошибка"_s);
    // The error box comes from the procedure's own run, and the action adds none of its own.
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    // The boxes are not cleared in between, so the menu launch brings the count from 1 to 2: it
    // shows the error too and merely drops the answer.
    menu().RunItem(*item);
    EXPECT_EQ(boxes.Boxes.size(), 2u);
    DoneBPMan();
}

// ---------------------------------------------------------------- system procedures

TEST_F(MenuRunTest, SystemProceduresRunTheirOperationOrSayTheyAreMissing)
{
    TViewDouble view;
    // The menu keeps a plain pointer to the view, which is local to this test. It is set back to
    // null at the end, because the menu is freed only in TearDown, when the view no longer exists.
    menu().MainForm = &view;
    // The procedures stay registered while this list holds them. Emptying it further down removes
    // the commands again.
    TRegistrations procedures = AdminSystemProcedures();
    struct TCase {
        int number;
        int children;
        bool childrenClose;
        QStringList calls;
        QStringList boxes;
    };
    // Procedures 5, 6 and 7 arrange the windows in the ways numbered 0, 1 and 2. For 36 one child
    // refuses to close, so the closing is tried and then the message appears; for 29 both children
    // close and nothing is said.
    const std::vector<TCase> cases = {
        {5, 0, true, {u"arrange 0"_s}, {}},
        {6, 0, true, {u"arrange 1"_s}, {}},
        {7, 0, true, {u"arrange 2"_s}, {}},
        {8, 2, true, {u"close all"_s}, {}},
        {9, 0, true, {u"close main"_s}, {}},
        {12, 0, true, {}, {u"|В данном модуле вызов мастера экранных форм не предусмотрен."_s}},
        {13, 0, true, {}, {u"|В данном модуле вызов мастера печатных форм не предусмотрен."_s}},
        {19, 0, true, {}, {u"|Надстройки больше не поддерживаются."_s}},
        {36, 1, false, {u"close all"_s}, {u"|Перед сменой филиала надо закрыть все окна"_s}},
        // No database to switch to: the windows are closed all the same.
        {29, 2, true, {u"close all"_s}, {}},
        {1, 0, true, {}, {u"|«Администратор меню» в этой сборке программы недоступен."_s}},
        {37, 0, true, {}, {u"|«Окружение ERP-ТАЛВЕК» в этой сборке программы недоступен."_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        boxes.Boxes.clear();
        view.Calls.clear();
        view.Children = c.children;
        // Set for each case along with the count, since a closing in an earlier case has already
        // changed Children.
        view.ChildrenClose = c.childrenClose;
        // Called directly and not through a menu item, so neither the item's rights nor its log
        // line play a part here.
        RunSystemProcedure(c.number);
        EXPECT_EQ(view.Calls, c.calls);
        EXPECT_EQ(Texts(), c.boxes);
    }
    // A number taken twice is refused.
    EXPECT_THROW((void)RegisterSystemProcedure(5, [] {}), ECommandConflict);
    EXPECT_THROW((void)RegisterSystemProcedure(31, [] {}), ECommandConflict);
    // Releasing the registrations frees their commands: number 5, refused a moment ago as taken,
    // can no longer be found.
    procedures.clear();
    EXPECT_EQ(ProgramCommands().Find(SystemProcedureCommandId(5)), nullptr);
    menu().MainForm = nullptr;
}

// Procedure 26 gives the primary indexes named like their table the "PK_"
// prefix across the table catalogue.
TEST_F(MenuRunTest, TheCheckOfPrimaryIndexesRenamesThemInTheCatalogue)
{
    QTemporaryDir dir;
    const QString dat = dir.filePath(u"tbl.dat"_s);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, u"TB"_s);
        TTblInfo info;
        info.Alias = u"A"_s;
        // The index "Orders" counts as named like the table "dbo.ORDERS": neither the schema in
        // front nor the letter case matters. The new name keeps the spelling of the index, so it
        // becomes "PK_Orders" and not "PK_ORDERS".
        info.TableName = u"dbo.ORDERS"_s;
        info.ServerType = 3;
        TTblField* field = info.Fields.Add();
        field->Alias = field->FieldName = u"ID"_s;
        field->Length = 10;
        TTblIndex* index = info.Indexes.Add();
        index->IndexName = u"Orders"_s;
        index->KeyFields = u"ID"_s;
        index->Primary = true;
        info.WriteParts(base, -1, false);
        base.Close();
    }
    // A fresh manager is pointed at the new file, so nothing from a table catalogue loaded earlier
    // takes part in the check.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    TRegistrations procedures = AdminSystemProcedures();
    RunSystemProcedure(26);
    EXPECT_TRUE(boxes.Boxes.empty());
    // The manager is dropped and the catalogue loaded again, so the name compared below comes from
    // the file. A rename made only in memory would fail here.
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{dat, 50}});
    GlobalTblMan().LoadCatalog();
    // ASSERT ends the test when the table is not found; the next line would otherwise go through a
    // null pointer.
    ASSERT_NE(GlobalTblMan().GetTblInfo(u"A"_s), nullptr);
    EXPECT_EQ((*GlobalTblMan().GetTblInfo(u"A"_s)->Indexes.begin())->IndexName, u"PK_Orders"_s);
    FreeGlobalTblMan();
}

// The session runs its preparatory and final actions through the menu; a
// procedure's text would be the action's result.
TEST_F(MenuRunTest, PreparatoryActionsRunThroughTheMenu)
{
    int runs = 0;
    TRegistration procedure = RegisterSystemProcedure(20, [&runs] { ++runs; });
    // Publishes the menu as the service that runs actions. Until ReleaseMenuServices withdraws it,
    // other code can find it through TService without knowing the menu.
    RegisterMenuServices();
    IMenuActionRunner* runner = TService<IMenuActionRunner>::Find();
    ASSERT_NE(runner, nullptr);
    // The action is a free-standing item that belongs to no menu list, and it runs all the same.
    // Its caption is what the log line shows.
    TCustMenuItem action;
    action.Caption = u"Календарь"_s;
    action.SystemProcedure = 20;
    // A system procedure gives back no text, so the result is empty although the handler has run.
    EXPECT_EQ(runner->Call(action), QString());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.Log->Lines, QStringList{u"Вход в пункт меню|Календарь"_s});
    ReleaseMenuServices();
    EXPECT_EQ(TService<IMenuActionRunner>::Find(), nullptr);
}

}  // namespace
