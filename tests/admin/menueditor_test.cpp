// The menu editor without its window: stores and their refusals, the layer
// every change moves items into, deletes, moves, rights propagation, action
// parameters, pictures and tool buttons, the clipboard, the save and the
// application titles.
#include "admin/MenuAdminFixture.h"
#include "admin/MenuItemBuilders.h"

#include "admin/AccessEdit.h"
#include "admin/AdmUser.h"
#include "admin/MenuEditor.h"
#include "common/RequestTestUtils.h"
#include "database/DatFilePath.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// A BMP header of the size; enough for the editor, which keeps the data.
QByteArray Bitmap(int width, int height)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header. No pixel data follows, so
    // the bytes describe a size but no image.
    QByteArray data(54, '\0');
    data[0] = 'B';
    data[1] = 'M';
    // Offset 14 holds the info header's own size, 18 the width and 22 the height. BMP stores them
    // little-endian whatever the host, hence the conversion on writing.
    auto* bytes = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<quint32>(40, bytes + 14);
    qToLittleEndian<qint32>(width, bytes + 18);
    qToLittleEndian<qint32>(height, bytes + 22);
    return data;
}

// Shared ground for the tests: two menu files at priorities 40 and 50, a sample menu built in
// memory, and the objects a model needs around it. GoogleTest constructs the fixture anew for each
// test, so records, boxes and field values do not leak from one test into another.
class MenuEditorTest : public MenuAdminTest {
protected:
    void SetUp() override
    {
        MenuAdminTest::SetUp();
        user = MakeMenu("s/user.dat", 50, {});
        low = MakeMenu("s/low.dat", 40, {});
        // The ini must be written before the paths are freed and asked for again, because the
        // priorities read below have to belong to this configuration, where ADMIN.DAT is user.dat.
        WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\s\\user.dat\r\n");
        FreeDatFilePaths();
        working = GetDatFilePaths()->GetUserPriority();
        writable = GetDatFilePaths()->GetWritablePriority();
        // The tests rest on 40 < writable <= working: an item at 40 counts as lower-layer, and a
        // changed item ends at working. A fatal failure here in SetUp keeps the test body from
        // running.
        ASSERT_LT(40, writable);
        ASSERT_GE(working, writable);
    }

    // "Файл": open (a lower-layer item) and a submenu "Отчеты" with two
    // items; "Справка" hidden with one item.
    void Build(TCustMenuItems& items)
    {
        // Priorities are set unevenly on purpose: OPEN gets 40, the three submenus 45, while R1,
        // R2 and ABOUT keep the default 0. Tests that expect 0 or lift an item to 50 depend on
        // this.
        TCustMenuItem* file = AddSubmenu(items, "FILE", "&Файл");
        TCustMenuItem* open = AddMenuItem(*file->SubItems, "OPEN", "Открыть", makTableForm);
        open->TableFormAlias = "ORDERS";
        open->Priority = 40;
        open->FileName = low;
        TCustMenuItem* reports = AddSubmenu(*file->SubItems, "REPS", "Отчеты");
        AddMenuItem(*reports->SubItems, "R1", "Первый", makReport)->ReportAlias = "REP1";
        AddMenuItem(*reports->SubItems, "R2", "Второй", makReport)->ReportAlias = "REP2";
        TCustMenuItem* help = AddSubmenu(items, "HELP", "Справка");
        help->Hidden = true;
        AddMenuItem(*help->SubItems, "ABOUT", "О программе");
        for (TCustMenuItem* item : {file, reports, help})
            item->Priority = 45;
    }

    // The built items are local and gone on return, so tests must reach the menu through the
    // model's WorkItems. The first listed main item is FILE, since HELP is hidden and hidden items
    // are not listed at first.
    std::unique_ptr<TMenuEditModel> Editor()
    {
        TCustMenuItems items;
        Build(items);
        auto model = std::make_unique<TMenuEditModel>(items, &users);
        model->SelectMain(model->ListedMainItems().front());
        return model;
    }

    // Reaches nested items too: R1 lies two levels below the top. Most callers dereference the
    // result at once, so the code asked for has to exist at that moment.
    TCustMenuItem* Find(TMenuEditModel& m, const QString& code) { return m.WorkItems().FindByCode(code); }

    // File names of the two layers: user is the working file at 50, low the one at 40. A changed
    // item is expected to carry user as its FileName.
    QString user;
    QString low;
    // Priorities read in SetUp and not written as constants in the expectations: working is where
    // changes land, writable the lower bound SetUp checks it against.
    int working = 0;
    int writable = 0;
    // The models get a pointer to this object, so a record added here directly is the one
    // AccessRecord returns later, and models made one after another in a test share it.
    TAdmUser users;
    // Answers Yes unless a test sets another answer, which is why the deletes below go through.
    // Recorded boxes pile up, so a test that counts them clears the list first.
    TBoxRecorder boxes{IDYES};
    // What the edits of the main item and of the tree item would hold. Selecting returns them
    // filled, and a store reads them back and may also write to them, as with a generated code.
    TMenuItemFields main;
    TMenuItemFields sub;
    // Set by a refusing store to the control that needs correcting.
    TMenuEditFocus focus = TMenuEditFocus::None;
};

TEST_F(MenuEditorTest, ListingSelectionAndTheFirstShowMarkNothing)
{
    auto m = Editor();
    ASSERT_EQ(m->ListedMainItems().size(), 1u);
    EXPECT_EQ(MenuItemDisplayText(*m->CurrentMain), "Файл");
    EXPECT_FALSE(m->Changed) << "the record made at the first show is no change";
    EXPECT_NE(m->AccessRecord(m->CurrentMain), nullptr);
    // The hidden HELP joins FILE in the list, hence two.
    m->ShowHidden = true;
    EXPECT_EQ(m->ListedMainItems().size(), 2u);

    TCustMenuItem separator;
    separator.Caption = "-";
    EXPECT_EQ(MenuItemDisplayText(separator), "<ЛИНИЯ>");
    // Just the single dash stands for a line; two dashes are an ordinary caption.
    separator.Caption = "--";
    EXPECT_EQ(MenuItemDisplayText(separator), "--");

    // A menu without main items: nothing is current, adding works.
    TCustMenuItems empty;
    // With no main item there is no level to add to, so AddSubItem gives null, while AddMainItem
    // still works and prepares the code, the priority, the rights record and an empty submenu.
    TMenuEditModel none(empty, &users);
    EXPECT_TRUE(none.ListedMainItems().empty());
    EXPECT_EQ(none.AddSubItem(nullptr), nullptr);
    TCustMenuItem* added = none.AddMainItem();
    // 36 characters is the length of a GUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(added->Code.size(), 36);
    EXPECT_EQ(added->MergeState, 1);
    EXPECT_EQ(added->Priority, working);
    EXPECT_NE(none.AccessRecord(added), nullptr);
    EXPECT_NE(added->SubItems, nullptr);
    EXPECT_FALSE(none.Changed) << "adding alone is no change";
}

TEST_F(MenuEditorTest, StoresRefuseWhatTheUserMustCorrect)
{
    struct Case {
        const char* Name;
        QString Code;
        QString Caption;
        QString ShortCut;
        int Answer;
        QString Box;  // empty: stored
        TMenuEditFocus Focus;
        QString StoredShortCut;
    };
    // Blanks around a code or an accelerator do not count, and an item's own code is no duplicate
    // of itself. A blank code, a backslash and a control character lead to the same question,
    // whereas a code of another item gets its own wording. No is answered throughout, so no new
    // code is generated here.
    const Case cases[] = {
        {"own code", "R1", "Первый", "", IDNO, "", TMenuEditFocus::None, ""},
        {"code with blanks", "  R1  ", "Первый", "", IDNO, "", TMenuEditFocus::None, ""},
        {"empty code", "  ", "Первый", "", IDNO, "Не задан код пункта меню.\nСгенерировать новый код?",
         TMenuEditFocus::Code, ""},
        {"code with a backslash", "A\\B", "Первый", "", IDNO, "Не задан код пункта меню.\nСгенерировать новый код?",
         TMenuEditFocus::Code, ""},
        {"code with a control character", "A\tB", "Первый", "", IDNO,
         "Не задан код пункта меню.\nСгенерировать новый код?", TMenuEditFocus::Code, ""},
        {"duplicate code", "OPEN", "Первый", "", IDNO, "Код пункта меню не уникальный.\nСгенерировать новый код?",
         TMenuEditFocus::Code, ""},
        {"empty caption", "R1", "", "", IDNO, "Наименование пункта не может быть пустым", TMenuEditFocus::Caption, ""},
        {"accelerator with blanks", "R1", "Первый", "  Ctrl+R ", IDNO, "", TMenuEditFocus::None, "Ctrl+R"},
        {"invalid accelerator", "R1", "Первый", "Ctrl+Ctrl", IDNO, "Неверный акселератор", TMenuEditFocus::ShortCut,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh model for each case, because a successful store alters the item that the next
        // case starts from.
        auto m = Editor();
        boxes.Boxes.clear();
        boxes.SetAnswer(c.Answer);
        sub = m->SelectSub(Find(*m, "R1"));
        sub.Code = c.Code;
        sub.Caption = c.Caption;
        sub.ShortCut = c.ShortCut;
        focus = TMenuEditFocus::None;
        // The empty Box doubles as the expected result: no message means the store must return
        // true.
        EXPECT_EQ(m->StoreSubItem(sub, focus), c.Box.isEmpty());
        EXPECT_EQ(focus, c.Focus);
        if (c.Box.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
            EXPECT_EQ(Find(*m, "R1")->ShortCut, c.StoredShortCut);
        } else {
            // Fatal on purpose, since the next lines index the first box.
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes[0].text, c.Box);
            EXPECT_EQ(boxes.Boxes[0].caption, "Ошибка");
        }
    }
}

// Answering Yes does not store at once. The refused call puts the generated code into the caller's
// fields and returns false, so the same fields have to be passed again to be stored.
TEST_F(MenuEditorTest, ADuplicateCodeAnsweredYesGetsANewCodeAndTheRepeatSucceeds)
{
    auto m = Editor();
    sub = m->SelectSub(Find(*m, "R2"));
    sub.Code = "R1";
    EXPECT_FALSE(m->StoreSubItem(sub, focus));
    EXPECT_NE(sub.Code, "R1");
    EXPECT_EQ(sub.Code.size(), 36);
    // Already true after the refused call, before anything has been stored.
    EXPECT_TRUE(m->Changed);
    EXPECT_TRUE(m->StoreSubItem(sub, focus));
    EXPECT_EQ(Find(*m, sub.Code)->Caption, "Второй");
    EXPECT_NE(Find(*m, "R1"), nullptr);
    // The record of the item follows the new code.
    EXPECT_NE(m->AccessRecord(Find(*m, sub.Code)), nullptr);
}

// The mark climbs from the selected item to the top: R1, then REPS, then FILE. An ancestor left in
// a lower layer would not be in the working file together with its changed child.
TEST_F(MenuEditorTest, AChangeMovesTheItemItsAncestorsAndItsMainItemIntoTheWorkingLayer)
{
    auto m = Editor();
    TCustMenuItem* r1 = Find(*m, "R1");
    // Starts R1 in the lower layer, so that the rise from 40 to the working priority is visible.
    r1->Priority = 40;
    m->SelectSub(r1);
    m->MarkItemChanged();
    for (const char* code : {"R1", "REPS", "FILE"}) {
        EXPECT_EQ(Find(*m, code)->Priority, working) << code;
        EXPECT_EQ(Find(*m, code)->FileName, user) << code;
        EXPECT_EQ(Find(*m, code)->MergeState, 2) << code;
    }
    EXPECT_EQ(Find(*m, "OPEN")->Priority, 40) << "a sibling stays";
    // 0 is the default that R2 was built with, so the sibling was not touched.
    EXPECT_EQ(Find(*m, "R2")->Priority, 0);

    // Off while the controls are filled.
    auto quiet = Editor();
    // Filling controls raises the same change signals as typing; with Tracking off the mark is
    // ignored and merely showing an item does not count as an edit.
    quiet->Tracking = false;
    quiet->SelectSub(Find(*quiet, "R1"));
    quiet->MarkItemChanged();
    EXPECT_FALSE(quiet->Changed);
}

TEST_F(MenuEditorTest, DeletingRefusesLowerLayersAndUndeletableItems)
{
    auto m = Editor();
    struct Case {
        const char* Code;
        // Passed as the second argument of CanDeleteItem, the state of the no-delete check box. It
        // refuses R1 although the item's own NoDelete is not set.
        bool NoDeleteBox;
        QString Refusal;
    };
    // R1 and R2 go to 50 so that their layer cannot be the reason for a refusal. What remains is
    // the box for R1 and the NoDelete of R2, which also blocks REPS above it and, one level
    // higher, FILE.
    Find(*m, "R2")->NoDelete = true;
    Find(*m, "R1")->Priority = 50;
    Find(*m, "R2")->Priority = 50;
    const Case cases[] = {
        {"OPEN", false, "Удаление пункта на данном слое запрещено.\nИспользуйте 'скрытие'"},
        {"R1", true, "Удаление пункта запрещено."},
        {"REPS", false, "В подменю содержатся пункты,\nудаление которых запрещено."},
        {"FILE", false, "В подменю содержатся пункты,\nудаление которых запрещено."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        boxes.Boxes.clear();
        EXPECT_FALSE(m->CanDeleteItem(*Find(*m, c.Code), c.NoDeleteBox));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.Refusal);
        EXPECT_EQ(boxes.Boxes[0].caption, "Сообщение");
    }
    EXPECT_FALSE(m->Deletable(Find(*m, "OPEN")));

    // Hiding the lower-layer item is stored and moves it into the working layer.
    sub = m->SelectSub(Find(*m, "OPEN"));
    // The flag is changed in the fields first; the mark then lifts OPEN from 40 to the working
    // priority, and the store writes the flag into the item.
    sub.Hidden = true;
    m->MarkItemChanged();
    ASSERT_TRUE(m->StoreSubItem(sub, focus));
    EXPECT_TRUE(Find(*m, "OPEN")->Hidden);
    EXPECT_EQ(Find(*m, "OPEN")->Priority, working);
}

TEST_F(MenuEditorTest, DeletingTheLastItemOfASubmenuTurnsItsOwnerIntoAPlainItem)
{
    auto m = Editor();
    // Lifted to 50 because their built priorities of 0 and 40 lie below the writable layer, where
    // a delete is refused.
    for (TCustMenuItem* item : {Find(*m, "R1"), Find(*m, "R2"), Find(*m, "OPEN")})
        item->Priority = 50;
    users.AddMenuAccessItem("R1");
    Find(*m, "R1")->MergeState = 1;  // of no other layer: its record goes with it
    // Receives the item to show after a delete: the next sibling, else the previous one, else the
    // parent, and null when that parent is the main item itself.
    TCustMenuItem* next = nullptr;
    m->SelectSub(Find(*m, "R1"));
    ASSERT_TRUE(m->DeleteSubItem(false, next));
    // -1 means that no record with this code is left.
    EXPECT_EQ(users.FindMenuAccessItem("R1"), -1);
    EXPECT_EQ(next, Find(*m, "R2")) << "the next sibling";
    // No selection in between: the first delete has already made R2 the current item. The delete
    // of OPEN further down relies on the same.
    ASSERT_TRUE(m->DeleteSubItem(false, next));
    EXPECT_EQ(next, Find(*m, "REPS")) << "the parent";
    EXPECT_EQ(Find(*m, "REPS")->SubItems, nullptr);
    EXPECT_TRUE(m->Changed);

    // The main item's own submenu stays, empty.
    m->SelectSub(Find(*m, "REPS"));
    ASSERT_TRUE(m->DeleteSubItem(false, next));
    EXPECT_EQ(next, Find(*m, "OPEN")) << "the previous sibling";
    ASSERT_TRUE(m->DeleteSubItem(false, next));
    EXPECT_EQ(next, nullptr) << "the root";
    ASSERT_NE(m->CurrentMain->SubItems, nullptr);
    EXPECT_EQ(m->CurrentMain->SubItems->Count(), 0);

    // Answered No: nothing goes.
    boxes.SetAnswer(IDNO);
    // FILE is still current, though now without items. The refused question leaves both main
    // items, FILE and HELP, in place.
    TCustMenuItem* shown = nullptr;
    EXPECT_FALSE(m->DeleteMainItem(false, shown));
    EXPECT_EQ(m->WorkItems().Count(), 2);
}

TEST_F(MenuEditorTest, DeletingAMainItemShowsTheNextAndMarksIt)
{
    TCustMenuItems items;
    for (const char* code : {"A", "B", "C"})
        AddSubmenu(items, code, code)->Priority = 45;
    TMenuEditModel m(items, &users);
    // C is the last one, so there is no next item and the choice falls back to B.
    m.SelectMain(m.WorkItems().FindByCode("C"));
    TCustMenuItem* shown = nullptr;
    ASSERT_TRUE(m.DeleteMainItem(false, shown));
    EXPECT_EQ(shown, m.WorkItems().FindByCode("B")) << "the previous of the last";
    EXPECT_EQ(m.CurrentMain, shown);
    // B was built at 45, so the working priority shows that the delete marked it. A keeps its 45:
    // the mark does not spread over the level.
    EXPECT_EQ(shown->Priority, working);
    EXPECT_EQ(m.WorkItems().FindByCode("A")->Priority, 45);
}

TEST_F(MenuEditorTest, MovesCarryTheSubtreeAndTheRightsAndStopAtTheEnds)
{
    auto m = Editor();
    users.AddMenuAccessItem("REPS")->DefaultParam = "P";
    m->SelectSub(Find(*m, "REPS"));
    // FILE holds OPEN and then REPS, so REPS can go up but not down. Null means that nothing
    // moved.
    EXPECT_EQ(m->MoveSubItem(+1), nullptr) << "the last sibling";
    TCustMenuItem* moved = m->MoveSubItem(-1);
    ASSERT_EQ(moved, Find(*m, "REPS"));
    const TCustMenuItems& level = *m->CurrentMain->SubItems;
    EXPECT_EQ(level.GetItem(0)->Code, "REPS");
    // Position is kept as text and follows the new order, counted from 0.
    EXPECT_EQ(level.GetItem(0)->Position, "0");
    EXPECT_EQ(level.GetItem(1)->Position, "1");
    EXPECT_EQ(level.GetItem(0)->SubItems->Count(), 2);
    EXPECT_EQ(m->AccessRecord(level.GetItem(0))->DefaultParam, "P");
    // The neighbour changes its position too, so OPEN leaves layer 40 for the working one along
    // with the moved item.
    EXPECT_EQ(level.GetItem(1)->Priority, working);
    EXPECT_EQ(m->CurrentSub, moved);
    EXPECT_EQ(m->MoveSubItem(-1), nullptr) << "the first sibling";

    // Main items: the one listed line cannot move; with two it can.
    EXPECT_FALSE(m->MoveMainItem(-1));
    m->ShowHidden = true;
    EXPECT_TRUE(m->MoveMainItem(+1));
    EXPECT_EQ(m->WorkItems().GetItem(1)->Code, "FILE");
}

TEST_F(MenuEditorTest, PropagationSkipsHiddenItemsAndMarksTheChangedOnes)
{
    auto m = Editor();
    // R2 lies inside REPS, which is visible, so this checks that the skip also works below the
    // first level.
    Find(*m, "R2")->Hidden = true;
    TAccessMenuIt source;
    auto entry = std::make_unique<TAcsUser>();
    entry->GUID = QUuid::createUuid();
    source.Users.push_back(std::move(entry));
    // The walk starts at the level of FILE and goes down into REPS. Each item reached gets the one
    // user of the source and rises to the working priority from 40, 45 or 0.
    m->PropagateAccess(m->CurrentMain->SubItems.get(), &source);
    for (const char* code : {"OPEN", "REPS", "R1"}) {
        ASSERT_NE(m->AccessRecord(Find(*m, code)), nullptr) << code;
        EXPECT_EQ(m->AccessRecord(Find(*m, code))->Users.size(), 1u) << code;
        EXPECT_EQ(Find(*m, code)->Priority, working) << code;
    }
    EXPECT_EQ(m->AccessRecord(Find(*m, "R2")), nullptr);
    EXPECT_EQ(Find(*m, "R2")->Priority, 0);
    EXPECT_TRUE(m->Changed);
}

TEST_F(MenuEditorTest, AddingAndCreatingSubmenus)
{
    auto m = Editor();
    // On an item without a submenu the new one becomes its last sibling.
    TCustMenuItem* added = m->AddSubItem(Find(*m, "R1"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Level(), Find(*m, "REPS")->SubItems.get());
    EXPECT_EQ(added->Position, "2");
    EXPECT_EQ(m->CurrentSub, added);
    EXPECT_TRUE(m->Changed);
    // On the root, the main item's level.
    EXPECT_EQ(m->AddSubItem(nullptr)->Level(), m->CurrentMain->SubItems.get());

    // A separator gets no submenu; a plain item does, with a first item.
    Find(*m, "R1")->Caption = "-";
    EXPECT_EQ(m->CreateSubmenu(Find(*m, "R1")), nullptr);
    EXPECT_EQ(m->CreateSubmenu(Find(*m, "REPS")), nullptr) << "already one";
    // The return value is the new first child, not the owner. OPEN stops being a table form, as
    // its kind becomes makSystemProcedure, and the change takes it out of layer 40.
    TCustMenuItem* first = m->CreateSubmenu(Find(*m, "OPEN"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Find(*m, "OPEN")->ActionKind, makSystemProcedure);
    EXPECT_EQ(Find(*m, "OPEN")->Priority, working);
    EXPECT_EQ(first->MergeState, 1);
    EXPECT_NE(m->AccessRecord(first), nullptr);
}

// Switching the kind back and forth must not lose what was entered for another kind. That holds
// until the store, which keeps the parameters of the chosen kind and clears the others.
TEST_F(MenuEditorTest, KindsKeepTheirParametersUntilTheStoreKeepsOnlyTheChosenOne)
{
    auto m = Editor();
    // Stands in for the form catalogue: it turns an alias into a caption, and an empty answer
    // means the alias is unknown.
    m->TableFormCaption = [](const QString& alias) { return alias == "ORDERS" ? QString("Заказы") : QString(); };
    sub = m->SelectSub(Find(*m, "OPEN"));
    EXPECT_EQ(sub.TableFormText, "ORDERS - [Заказы]");
    sub.Kind = makQuery;
    m->ChooseKind(makQuery, sub);
    sub.QueryText = "Q1 [Запрос]";
    m->ChooseKind(makReport, sub);
    sub.ReportAlias = "REP";
    m->ChooseKind(makQuery, sub);
    EXPECT_EQ(sub.QueryText, "Q1 [Запрос]") << "the query chosen before";
    m->ChooseKind(makReport, sub);
    EXPECT_EQ(sub.ReportAlias, "REP");
    ASSERT_TRUE(m->StoreSubItem(sub, focus));
    const TCustMenuItem* open = Find(*m, "OPEN");
    EXPECT_EQ(open->ActionKind, makReport);
    EXPECT_EQ(open->ReportAlias, "REP");
    // The query text came back when its kind was chosen again, yet it is dropped here because the
    // last choice was a report. The alias ORDERS goes for the same reason.
    EXPECT_EQ(open->QueryText, "");
    EXPECT_EQ(open->TableFormAlias, "");

    // A form the catalogue lacks shows "???" and stays.
    m->TableFormCaption = [](const QString&) { return QString(); };
    TCustMenuItem* r1 = Find(*m, "R1");
    r1->ActionKind = makTableForm;
    r1->TableFormAlias = "GONE";
    sub = m->SelectSub(r1);
    // The question marks are display only. Storing takes the alias from before the bracketed part,
    // so a form that cannot be resolved is not lost by an unrelated edit.
    EXPECT_EQ(sub.TableFormText, "GONE - [???]");
    ASSERT_TRUE(m->StoreSubItem(sub, focus));
    EXPECT_EQ(r1->TableFormAlias, "GONE");
}

TEST_F(MenuEditorTest, AddInModulesAndFunctionsFromTheirEdits)
{
    struct Case {
        QString Module;
        QString Function;
        QString StoredModule;
        QString StoredFunction;
    };
    // An unquoted name ends at the first blank, so "my calc.dll" gives "my" and a leading blank
    // gives nothing. Quotes keep blanks inside the name, and blanks before the opening quote are
    // skipped. A quote that is never closed stays part of the name.
    const Case cases[] = {
        {"calc.dll", "Run", "calc.dll", "Run"},
        {"my calc.dll", "Run it", "my", "Run"},
        {"\"my calc.dll\" x", "Run", "my calc.dll", "Run"},
        {"  \"c:\\a b\\m.dll\"", "F", "c:\\a b\\m.dll", "F"},
        {" calc.dll", "F", "", "F"},
        {"\"open", "F", "\"open", "F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddInModuleFromText(c.Module), c.StoredModule) << c.Module.toStdString();
        EXPECT_EQ(AddInFunctionFromText(c.Function), c.StoredFunction) << c.Function.toStdString();
    }
    // Quotes are added for a name with a blank, since reading it back would otherwise cut it at
    // "my".
    EXPECT_EQ(AddInModuleDisplay("my calc.dll"), "\"my calc.dll\"");
    EXPECT_EQ(AddInModuleFromText(AddInModuleDisplay("my calc.dll")), "my calc.dll");
    EXPECT_EQ(AliasFromDisplayText("ORDERS - [Заказы]"), "ORDERS");
    // A bracket without the " - " before it does not yield an alias.
    EXPECT_EQ(AliasFromDisplayText("ORD[x]"), "");
}

TEST_F(MenuEditorTest, PickersFillOnlyAFreeCaption)
{
    auto m = Editor();
    sub = m->SelectSub(Find(*m, "R1"));
    // R1 already has a caption, so a picker must leave it alone and report false. A newly added
    // item has a free caption, which the picker fills.
    EXPECT_TRUE(m->CaptionFixed);
    EXPECT_FALSE(m->PickCaption(sub, "Отчет"));
    EXPECT_EQ(sub.Caption, "Первый");
    TCustMenuItem* added = m->AddSubItem(nullptr);
    sub = m->SelectSub(added);
    EXPECT_FALSE(m->CaptionFixed);
    EXPECT_TRUE(m->PickCaption(sub, "Отчет"));
    EXPECT_EQ(sub.Caption, "Отчет");
}

TEST_F(MenuEditorTest, PicturesLoadWithTheirVariantsAndABadOneKeepsTheOld)
{
    auto m = Editor();
    sub = m->SelectSub(Find(*m, "R1"));
    struct Case {
        QByteArray Data;
        bool Loaded;
        int Variants;
    };
    // The variants come from the ratio of width to height: 64 / 16 gives 4. 8 / 16 would give 0,
    // but the count does not fall below 1. The last entry is no BMP; its 1 is what the picture
    // before it left behind.
    const Case cases[] = {{Bitmap(64, 16), true, 4}, {Bitmap(8, 16), true, 1}, {QByteArray("GIF89a..."), false, 1}};
    // The order of the cases matters: they load into the same fields, so the refused data meets
    // the 8 x 16 picture.
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        EXPECT_EQ(m->LoadPicture(c.Data, sub), c.Loaded);
        EXPECT_EQ(sub.NumGlyphs, c.Variants);
        EXPECT_EQ(boxes.Boxes.size(), c.Loaded ? 0u : 1u);
    }
    EXPECT_EQ(sub.Picture, Bitmap(8, 16)) << "the refused one left the old";
    ASSERT_TRUE(m->StoreSubItem(sub, focus));
    EXPECT_EQ(Find(*m, "R1")->GlyphData, Bitmap(8, 16));
    // An empty picture is a valid value: storing it removes the image, and the variant count drops
    // to 0 with it.
    sub.Picture.clear();
    ASSERT_TRUE(m->StoreSubItem(sub, focus));
    EXPECT_TRUE(Find(*m, "R1")->GlyphData.isEmpty());
    EXPECT_EQ(Find(*m, "R1")->NumGlyphs, 0);
}

TEST_F(MenuEditorTest, ToolButtonsMoveBetweenPanelsWithCompacting)
{
    TCustMenuItems items;
    TCustMenuItem* top = AddSubmenu(items, "M", "Меню");
    // Gaps on purpose, so that closing them shows: after U2 leaves the upper panel, U0 keeps 0 and
    // U1 goes from 3 to 1.
    const int positions[] = {0, 3, 7};
    for (int i = 0; i < 3; ++i)
        AddToolItem(*top->SubItems, QString("U%1").arg(i), QString("Верх %1").arg(i), 0, positions[i])
            ->TableFormAlias = QString("F%1").arg(i);
    AddToolItem(*top->SubItems, "L0", "Низ", 1, 0)->TableFormAlias = "F9";
    TMenuEditModel m(items, &users);
    m.SelectMain(m.WorkItems().GetItem(0));
    sub = m.SelectSub(m.WorkItems().FindByCode("U2"));
    ASSERT_TRUE(sub.ToolButton);
    sub.Panel = 1;
    ASSERT_TRUE(m.StoreSubItem(sub, focus));
    EXPECT_EQ(m.WorkItems().FindByCode("U2")->ToolPanel, 1);
    // The button joins the end of the other panel, behind L0 at position 0.
    EXPECT_EQ(m.WorkItems().FindByCode("U2")->ToolPosition, 1);
    EXPECT_EQ(m.WorkItems().FindByCode("U0")->ToolPosition, 0);
    EXPECT_EQ(m.WorkItems().FindByCode("U1")->ToolPosition, 1) << "3 renumbered";

    sub = m.SelectSub(m.WorkItems().FindByCode("L0"));
    sub.ToolButton = false;
    ASSERT_TRUE(m.StoreSubItem(sub, focus));
    // -1 stands for no panel. The place of L0 is closed up, so U2 moves from 1 to 0.
    EXPECT_EQ(m.WorkItems().FindByCode("L0")->ToolPanel, -1);
    EXPECT_EQ(m.WorkItems().FindByCode("U2")->ToolPosition, 0);

    // A separator carries no button.
    sub = m.SelectSub(m.WorkItems().FindByCode("U0"));
    // ToolButton is still set in the fields; the dash as caption is enough for the store to take
    // the button away.
    sub.Caption = "-";
    ASSERT_TRUE(m.StoreSubItem(sub, focus));
    EXPECT_EQ(m.WorkItems().FindByCode("U0")->ToolPanel, -1);
}

TEST_F(MenuEditorTest, PasteRefusalsKeepTheMode)
{
    struct Case {
        const char* Name;
        const char* Clip;  // null: nothing remembered
        const char* Target;
        // True for a paste into the tree; false pastes on the main list, where the item becomes a
        // main item.
        bool FromTree;
        QString Refusal;
    };
    // R1 already lies in REPS, so pasting it there is refused with the same text as pasting an
    // item into itself. FILE into REPS would hang the item below its own descendant and cut the
    // branch off the menu.
    const Case cases[] = {
        {"nothing cut", nullptr, "REPS", true, "Не удалось вставить пункт меню."},
        {"itself", "REPS", "REPS", true, "Нельзя вставить пункт меню в самого себя."},
        {"its own submenu", "R1", "REPS", true, "Нельзя вставить пункт меню в самого себя."},
        {"below itself", "FILE", "REPS", true, "Нельзя вставить пункт меню в своего потомка в дереве."},
        {"a plain item", "R1", "OPEN", true, "Пункт меню можно вставить только в подменю."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto m = Editor();
        boxes.Boxes.clear();
        // Sets the cut mode even for a null item, which is how the first case reaches a paste with
        // nothing remembered.
        m->SetCut(c.Clip ? Find(*m, c.Clip) : nullptr);
        EXPECT_EQ(m->PasteMenuItem(Find(*m, c.Target), c.FromTree), nullptr);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.Refusal);
        // 0xF0 masks the icon bits of the message box flags, leaving the buttons out of the
        // comparison.
        EXPECT_EQ(boxes.Boxes[0].flags & 0xF0, MB_ICONINFORMATION);
        EXPECT_EQ(m->ClipMode, TMenuEditModel::cmCut);
        EXPECT_FALSE(m->Changed);
    }
}

TEST_F(MenuEditorTest, ACopyGetsNewCodesAndCopiedRightsACutKeepsThem)
{
    auto m = Editor();
    TAccessMenuIt* rights = users.AddMenuAccessItem("REPS");
    rights->ListKind = alkWhite;
    rights->Bans.push_back(std::make_unique<TBanUser>());
    users.AddMenuAccessItem("R1")->DefaultParam = "P1";
    m->CopyMenuItem(nullptr);
    EXPECT_EQ(m->ClipMode, TMenuEditModel::cmNone) << "the public copy of no item does nothing";
    m->CopyMenuItem(Find(*m, "REPS"));
    // HELP is hidden but still a valid target. After the paste the clip mode is back to none.
    TCustMenuItem* copy = m->PasteMenuItem(Find(*m, "HELP"), true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m->ClipMode, TMenuEditModel::cmNone);
    EXPECT_TRUE(m->Changed);
    // Codes must be unique in the menu, so the copy and its children get new ones, and each right
    // is attached under the new code.
    EXPECT_NE(copy->Code, "REPS");
    EXPECT_EQ(copy->MergeState, 1);
    ASSERT_EQ(copy->SubItems->Count(), 2);
    EXPECT_NE(copy->SubItems->GetItem(0)->Code, "R1");
    EXPECT_EQ(m->AccessRecord(copy)->ListKind, alkWhite);
    // The entries are owned through unique_ptr, so the copied record needs its own and cannot
    // share those of REPS.
    EXPECT_EQ(m->AccessRecord(copy)->Bans.size(), 1u);
    EXPECT_EQ(m->AccessRecord(copy)->Code, copy->Code);
    EXPECT_EQ(m->AccessRecord(copy->SubItems->GetItem(0))->DefaultParam, "P1");
    EXPECT_EQ(m->AccessRecord(Find(*m, "R1"))->DefaultParam, "P1") << "the copied items keep theirs";

    // A cut of the current item: it is forgotten, the paste moves it with its code.
    m->SelectMain(Find(*m, "FILE"));
    m->SelectSub(Find(*m, "R1"));
    m->CutMenuItem(Find(*m, "R1"));
    // The same target that would take a child in the tree is just a place on the main list here,
    // because the second argument is false.
    TCustMenuItem* moved = m->PasteMenuItem(Find(*m, "FILE"), false);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Level(), &m->WorkItems()) << "a paste on the main list appends a main item";
    EXPECT_EQ(moved->Code, "R1");
    EXPECT_EQ(m->CurrentSub, nullptr);
    EXPECT_EQ(m->ClipItem, nullptr);
    EXPECT_EQ(Find(*m, "REPS")->SubItems->Count(), 1);
    // These fields have an empty code and would be questioned if an item were current. With none
    // current the store has nothing to do and returns true, so the caller can go on.
    TMenuItemFields none;
    EXPECT_TRUE(m->StoreSubItem(none, focus)) << "nothing left to store into";
}

TEST_F(MenuEditorTest, SaveWritesTheMenuAndReadsBackEqualAndClosingAsks)
{
    // Same files and priorities as in SetUp: low at 40 below user at 50.
    menu.SetMainFile(low, 40);
    menu.SetMainFile(user, 50);
    menu.Load(false);
    {
        TCustMenuItems items;
        Build(items);
        // Every item of the working file, in a stored order.
        std::function<void(TCustMenuItems&)> own = [&](TCustMenuItems& level) {
            for (int i = 0; i < level.Count(); ++i) {
                TCustMenuItem* item = level.GetItem(i);
                // Overrides what Build set, including the 40 and the low file of OPEN, so that the
                // whole menu belongs to the file being saved. Positions are numbered from 0 on
                // each level.
                item->Priority = 50;
                item->FileName = user;
                item->Position = QString::number(i);
                if (item->SubItems)
                    own(*item->SubItems);
            }
        };
        own(items);
        menu.SetItems(items);
    }
    TMenuEditModel m(*menu.GetItems(), &users);
    m.SelectMain(m.ListedMainItems().front());
    main = m.SelectMain(m.CurrentMain);
    main.Caption = "Файл и печать";
    m.MarkItemChanged();
    ASSERT_TRUE(m.SaveMenu(menu, main, sub, focus));
    EXPECT_FALSE(m.Changed);
    // A second object reads the files afresh, so the comparison covers what was written and not
    // what is still in memory.
    TMenuAdmin again;
    again.SetMainFile(low, 40);
    again.SetMainFile(user, 50);
    again.Load(false);
    EXPECT_EQ(Dump(*again.GetItems()), Dump(m.WorkItems()));
    // Checked separately: equal dumps alone would not show that the edited caption got into the
    // menu at all.
    EXPECT_EQ(again.GetItems()->FindByCode("FILE")->Caption, "Файл и печать");

    // A failed write is tested with the audit rows it must keep (EventLogDbTest).
    m.MarkItemChanged();
    EXPECT_TRUE(m.Changed);

    // Closing asks; No closes, Cancel stays.
    boxes.SetAnswer(IDCANCEL);
    // True means that the window may close. Cancel gives false; No gives true without saving.
    EXPECT_FALSE(m.AskSaveChanges(menu, main, sub, focus));
    boxes.SetAnswer(IDNO);
    EXPECT_TRUE(m.AskSaveChanges(menu, main, sub, focus));
    EXPECT_EQ(boxes.Boxes.back().text, "Сохранить изменения?");
}

TEST_F(MenuEditorTest, TitlesAreStoredOnlyWhenChangedAndEmptyWhenDefault)
{
    users.ConfiguredCaption = "Талвек";
    users.ConfiguredTitle = "Талвек";
    // The last two texts are the caption and title as they were taken, the first two the
    // configured defaults. Passing the last two back unchanged must store nothing, so no TITLES
    // collection appears in the file.
    const TTitleTexts taken{"Талвек", "Талвек", "Склад", "Талвек"};
    EXPECT_FALSE(StoreApplicationTitles(taken, "Склад", "Талвек", users)) << "nothing changed";
    EXPECT_EQ(Children(user, ""), QStringList({"MNUADM"}));

    // Both texts differ from the taken ones. The caption now equals its default and is stored
    // empty, while the title differs from its default and is stored as it is.
    ASSERT_TRUE(StoreApplicationTitles(taken, "Талвек", "Склад-2", users));
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, user, false, QString(), 0));
    const int titles = base.OpenCollection(-1, "TITLES", false);
    ASSERT_GE(titles, 0);
    // Starts non-empty, so the empty string expected below must come from the read.
    QString caption = "x";
    QString title;
    base.ReadString(titles, 1, caption);
    base.ReadString(titles, 2, title);
    base.Close();
    EXPECT_EQ(caption, "") << "the default is stored empty";
    EXPECT_EQ(title, "Склад-2");
    EXPECT_EQ(users.ShownTitle, "Склад-2");

    // A menu file that does not open: nothing stored, nothing applied.
    QFile::remove(user);
    EXPECT_NE(ErrorOf([&] { StoreApplicationTitles(taken, "Другой", "Талвек", users); }), "no error");
    // Still the caption applied by the successful store above: the failure comes before the shown
    // texts are changed.
    EXPECT_EQ(users.ShownCaption, "Талвек");
}

}  // namespace
