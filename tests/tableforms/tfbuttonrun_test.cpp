// The dispatch of tool buttons a table-form window leaves unhandled: the
// lookup order of the handler keys, the built-in buttons, the standard
// return to the master window and the standard box, and the lines the
// standard-button chooser offers to each editor.
#include "TTypeManFixture.h"

#include "common/RequestTestUtils.h"
#include "tableforms/TfButtonRun.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/ValList.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace {

// A window that counts what the buttons asked of it.
class TFakeWindow : public QObject, public ITfComWindow {
public:
    bool Mdi = true;
    // The answer of CanClose; false plays a window that refuses to close.
    bool Allow = true;
    int Closed = 0;
    int Shown = 0;
    int Asked = 0;
    bool IsMdiChild() const override { return Mdi; }
    void CloseCancelled() override { ++Closed; }
    void ShowInFront() override { ++Shown; }
    bool CanClose() override
    {
        // Counts each question whatever the answer, so a test can tell a window that refused from
        // one that was not asked.
        ++Asked;
        return Allow;
    }
};

// A form "ORDERS" over the table "W" of the type "DOC".
class TfButtonRun : public TTypeManTest {
protected:
    void SetUp() override
    {
        TTypeManTest::SetUp();
        // Type DOC comes with one tool button X; its list of handler entries is filled by the
        // tests.
        man.AddDatFile(MakeTypes("d/types.dat", 50, {{"DOC", "Документ", {"X"}}}), 50);
        table.TableType = "DOC";
        table.Alias = table.TableName = "W";
        dataSet.SetTblInfo(&table);
        form.Alias = "ORDERS";
        form.TblAlias = "W";
        form.Caption = "Заказы";
        // The component only points at the form and the data set, so a test can change form or
        // table afterwards and the next button press sees it.
        com.TfInfo = &form;
        com.Table = &dataSet;
    }
    TTfButList& TypeButtons() { return man.FindItem("DOC")->Info.Buttons; }
    // An entry that writes its key into the runs when it runs.
    void AddEntry(TTfButList& list, const QString& key, bool execute = false)
    {
        // One handler is set per entry, either OnExecute or OnClick, so the line in runs also
        // tells which kind the dispatcher called.
        auto item = std::make_unique<TCustButItem>();
        if (execute)
            item->OnExecute = [this, key](TTfCom* c, TCustButItem*, const QString& id) {
                runs << key + "/" + id + (c == &com ? "/com" : "");
            };
        else
            item->OnClick = [this, key](TCustButItem* entry, const QString& id) {
                // OnClick is not given the component. The "/com" part appears only if the
                // dispatcher has set OwnerCom on the entry before the call.
                runs << key + "/" + id + (entry->OwnerCom == &com ? "/com" : "");
            };
        item->Hint = key + " подсказка";
        // The list takes the entry over; item is empty after this line.
        list.Add(key, std::move(item));
    }

    TTTypeMan man;
    TTblInfo table;
    TXTable dataSet;
    TTfInfo form;
    TTfCom com;
    QStringList runs;
};

TEST_F(TfButtonRun, FormKeyWinsOverTableAndBareKeys)
{
    // The keys are listed from the weakest to the strongest, so the form key wins by its rank and
    // not by standing first in the list.
    const struct {
        const char* name;
        QStringList keys;
        const char* formAlias;
        const char* ran;
    } cases[] = {
        {"form key first", {"SEND", "W:SEND", "ORDERS.SEND"}, "ORDERS", "ORDERS.SEND/SEND/com"},
        {"another form takes the table key", {"SEND", "W:SEND", "ORDERS.SEND"}, "OTHER", "W:SEND/SEND/com"},
        {"the bare key everywhere", {"SEND", "ORDERS.SEND"}, "OTHER", "SEND/SEND/com"},
        {"letter case aside", {"orders.send"}, "ORDERS", "orders.send/SEND/com"},
    };
    for (const auto& c : cases) {
        // The entries belong to the catalogue and outlast a round, so the list is emptied for each
        // case.
        TypeButtons().Clear();
        for (const QString& key : c.keys)
            AddEntry(TypeButtons(), key);
        form.Alias = c.formAlias;
        runs.clear();
        TBoxRecorder boxes;
        EXPECT_TRUE(man.RunToolButton(&com, "SEND")) << c.name;
        // Exactly one line is expected: the weaker keys that also match must not run after the
        // winner.
        EXPECT_EQ(runs, QStringList{c.ran}) << c.name;
        EXPECT_TRUE(boxes.Boxes.empty()) << c.name;
    }
    // OnExecute serves when OnClick is empty.
    TypeButtons().Clear();
    AddEntry(TypeButtons(), "SEND", true);
    runs.clear();
    EXPECT_TRUE(man.RunToolButton(&com, "send"));
    // The handler gets the id as the caller wrote it, "send", although the entry was found under
    // "SEND".
    EXPECT_EQ(runs, QStringList{"SEND/send/com"});
}

TEST_F(TfButtonRun, BuiltInButtonsEndHereWithoutAction)
{
    TBoxRecorder boxes;
    int custom = 0;
    // Must stay at zero: the built-in ids report success before the component is asked. The
    // lower-case "move_to" shows that letter case does not matter for them.
    com.OnCustButtonClick = [&](TTfCom*, const QString&) { ++custom; };
    for (const char* id : {"MOVE_TO", "MEMO", "XFILE", "COND_DRAW", "move_to"})
        EXPECT_TRUE(man.RunToolButton(&com, id)) << id;
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(custom, 0);
}

TEST_F(TfButtonRun, UnknownButtonGoesToTheComponentElseTheStandardBox)
{
    TBoxRecorder boxes;
    QStringList custom;
    com.OnCustButtonClick = [&](TTfCom* c, const QString& id) { custom << id + (c == &com ? "/com" : ""); };
    // The component's handler is called, yet the result is still false; it does not tell whether
    // somebody dealt with the button.
    EXPECT_FALSE(man.RunToolButton(&com, "PRINT_ALL"));
    EXPECT_EQ(custom, QStringList{"PRINT_ALL/com"});
    EXPECT_TRUE(boxes.Boxes.empty());

    // Without a handler the same button ends in the standard box, which names the form's alias in
    // its text and carries the form's caption as its title.
    com.OnCustButtonClick = nullptr;
    EXPECT_FALSE(man.RunToolButton(&com, "PRINT_ALL"));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Для этой кнопки не предусмотрена обработка\nв табличной форме ORDERS задачи " +
                                       QCoreApplication::applicationName());
    EXPECT_EQ(boxes.Boxes[0].caption, "Заказы");
    // The low byte holds the button set and the icon: 64 is the information icon with a single OK
    // button.
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFF, 64);

    // A table of an unknown type is passed over silently.
    table.TableType = "NOPE";
    EXPECT_FALSE(man.RunToolButton(&com, "PRINT_ALL"));
    EXPECT_EQ(boxes.Boxes.size(), 2u);
}

TEST_F(TfButtonRun, GoToMasterReturnsOnlyForTheExactWord)
{
    TXTable masterSet;
    TTfCom masterCom;
    TFakeWindow masterWindow, ownWindow;
    // The chain to the master: the component's data set follows masterSet, whose OwnerForm is the
    // master's component, and that one knows the window to bring forward.
    masterCom.Window = &masterWindow;
    masterSet.OwnerForm = &masterCom;
    dataSet.FollowMaster(&masterSet);
    com.Window = &ownWindow;
    TBoxRecorder boxes;

    // A window of its own (modal) closes; a child of the main window stays
    // and the master comes forward.
    ownWindow.Mdi = false;
    // False is returned even though the return to the master took place and no box is shown.
    EXPECT_FALSE(man.RunToolButton(&com, "GOTOMASTER"));
    EXPECT_EQ(ownWindow.Closed, 1);
    EXPECT_EQ(masterWindow.Shown, 0);
    ownWindow.Mdi = true;
    man.RunToolButton(&com, "GOTOMASTER");
    // Still 1 from the modal round: the child window was not closed a second time.
    EXPECT_EQ(ownWindow.Closed, 1);
    EXPECT_EQ(masterWindow.Shown, 1);
    EXPECT_TRUE(boxes.Boxes.empty());

    // Other letter case: no return, the standard box.
    man.RunToolButton(&com, "GoToMaster");
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    // One close and one show from the two rounds above; the other spelling added neither.
    EXPECT_EQ(ownWindow.Closed + masterWindow.Shown, 2);

    // Without a master: the standard box.
    dataSet.StopFollowingMaster();
    // Also ends the link to masterSet, which is local to this test while dataSet belongs to the
    // fixture.
    man.RunToolButton(&com, "GOTOMASTER");
    EXPECT_EQ(boxes.Boxes.size(), 2u);
}

TEST_F(TfButtonRun, ChooserOffersFormEntriesOnlyToThatFormsEditor)
{
    AddEntry(TypeButtons(), "ORDERS.SEND");
    AddEntry(TypeButtons(), "SEND");
    AddEntry(TypeButtons(), "W:COPY");
    // Keeps the part of a line before the first tab, which is the identifier; the hint comes after
    // it.
    const auto texts = [&](const QString& alias, const QString& type) {
        QStringList out;
        for (const TStdButtonLine& line : StandardButtonLines(man, alias, type))
            out << line.Line.section('\t', 0, 0);
        return out;
    };
    const QStringList builtIn{"MEMO", "XFILE", "MOVE_TO", "COND_DRAW"};
    // SEND appears twice: once from "ORDERS.SEND" with the form's prefix dropped and once from the
    // bare key. The table key keeps its "W:".
    EXPECT_EQ(texts("ORDERS", "DOC"), builtIn + QStringList({"SEND", "SEND", "W:COPY"}));
    EXPECT_EQ(texts("orders", "doc"), builtIn + QStringList({"SEND", "SEND", "W:COPY"}));
    // For another form the prefixed entry is left out altogether, and it is not offered under its
    // full key either.
    EXPECT_EQ(texts("OTHER", "DOC"), builtIn + QStringList({"SEND", "W:COPY"}));
    // The type editor passes no alias.
    EXPECT_EQ(texts("", "DOC"), builtIn + QStringList({"SEND", "W:COPY"}));
    // An unknown type adds nothing, and the built-in lines remain.
    EXPECT_EQ(texts("", "NOPE"), builtIn);
    EXPECT_EQ(StandardButtonLines(man, "", "")[0].Line, "MEMO\tМногострочный текст");
}

// Answers the value list with a fixed line index and keeps the request, so a test can check what
// was offered. An Answer of -1 stands for a cancelled choice.
class TAnsweredValList : public IValListWindow {
public:
    int Choose(const TValListRequest& request) override
    {
        Last = request;
        return Answer;
    }
    int Answer = -1;
    TValListRequest Last;
};

TEST_F(TfButtonRun, ChosenStandardButtonBringsHintAndPicture)
{
    TAnsweredValList window;
    TServiceScope<IValListWindow> scope(&window);
    // An entry whose picture is the type's own button X.
    auto item = std::make_unique<TCustButItem>();
    item->Hint = "Отправить";
    // The picture is named by type and button. The button is called "X", so it must be found
    // regardless of letter case.
    item->BitmapName = "DOC.x";
    TypeButtons().Add("SEND", std::move(item));
    {
        TTTypeInfo info;
        // The picture is set on a separate info object and reaches the catalogue through
        // SaveTTypeInfo.
        man.LoadTTypeInfo("DOC", info);
        info.ToolBar.FindItem("X")->Glyph = QByteArray("BMpicture");
        man.SaveTTypeInfo(info);
    }

    TStdButtonChoice choice;
    choice.Id = "xfile";
    window.Answer = 4;
    ASSERT_TRUE(SelectStandardButton(man, "", "DOC", choice));
    EXPECT_EQ(window.Last.Header.Caption, "Стандартные кнопки");
    EXPECT_EQ(window.Last.Header.ValueTitle, "Идентификатор");
    EXPECT_EQ(window.Last.Header.CommentTitle, "Подсказка");
    EXPECT_EQ(window.Last.WidthHint, 104);
    EXPECT_EQ(window.Last.Selected, -1);  // letter case counts in the preselection
    EXPECT_EQ(choice.Id, "SEND");
    EXPECT_EQ(choice.Hint, "Отправить");
    EXPECT_EQ(choice.Glyph, QByteArray("BMpicture"));

    // Starts from an empty choice, so the glyph of the previous round cannot be taken for a result
    // of this one.
    choice = TStdButtonChoice();
    choice.Id = "XFILE";
    window.Answer = 1;
    ASSERT_TRUE(SelectStandardButton(man, "", "DOC", choice));
    // XFILE is the second built-in line, so it is preselected at index 1 when the spelling
    // matches.
    EXPECT_EQ(window.Last.Selected, 1);
    EXPECT_EQ(choice.Hint, "Файл...");
    EXPECT_TRUE(choice.Glyph.isEmpty());
    // A built-in button brings the name of a picture and no glyph bytes, unlike the entry of the
    // type above.
    EXPECT_EQ(choice.PictureName, "BM_XFILE");

    window.Answer = -1;
    EXPECT_FALSE(SelectStandardButton(man, "", "DOC", choice));
}

}  // namespace

namespace {

TEST(TfButList, ChildWindowsOfOneComponentAndFormEntries)
{
    TTfCom mine, other;
    TFakeWindow a, b, c;
    TTfButList list;
    // All the entries share one list; the owner is what separates the windows of one component
    // from those of another.
    const auto add = [&](const QString& key, TTfCom* owner, QObject* window, const QString& text1) {
        auto item = std::make_unique<TCustButItem>();
        item->OwnerCom = owner;
        item->ChildForm = window;
        item->Text1 = text1;
        list.Add(key, std::move(item));
    };
    add("SEND", &mine, &a, "");
    add("ORDERS.PRINT", &other, &b, "");
    add("ORDERS.SIGN", &mine, &c, "подпись");

    // Starts as false, so the true below must have been written by the call.
    bool canClose = false;
    list.CanCloseChildren(&mine, canClose);
    EXPECT_TRUE(canClose);
    // One question each for a and c, the two windows owned by mine; b belongs to the other
    // component.
    EXPECT_EQ(a.Asked + b.Asked + c.Asked, 2);
    EXPECT_EQ(b.Asked, 0);
    // The first refusal stops the asking.
    a.Allow = false;
    list.CanCloseChildren(&mine, canClose);
    EXPECT_FALSE(canClose);
    // The 1 dates from the first round: a stands before c and its refusal ended the second one.
    EXPECT_EQ(c.Asked, 1);

    // Closing does not depend on the answer of CanClose: a is closed although it still refuses.
    list.CloseChildren(&mine);
    EXPECT_EQ(a.Closed, 1);
    EXPECT_EQ(b.Closed, 0);
    EXPECT_EQ(c.Closed, 1);

    TTfInfo form;
    form.Alias = "ORDERS";
    // Entry 1, "ORDERS.PRINT", has the right prefix but an empty Text1, so the search goes on to
    // entry 2.
    EXPECT_EQ(list.FindFormEntry(form), 2);  // the first with a Text1
    form.Alias = "orders";                   // letter case counts here
    EXPECT_EQ(list.FindFormEntry(form), -1);
}

}  // namespace
