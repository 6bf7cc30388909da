// Marked rows, the memo window, the file command and the column fill in a
// table-form window over a real Firebird table, offscreen. The gestures
// reach the models; the behaviour itself is tested in tables/ and
// tableforms/. Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../tableforms/TfOpenFixture.h"

#include "common/ChoiceRequest.h"
#include "common/ConfigAccess.h"
#include "commonwin/AskChoice.h"
#include "commonwin/WindowPlacement.h"
#include "commonwin/WindowTestUtils.h"
#include "controls/XDBGrid.h"
#include "tableforms/InsList.h"
#include "tableforms/MemoLayout.h"
#include "tableforms/TfWindowCommands.h"
#include "controls/MarkedRows.h"
#include "tableformswin/MemoEditForm.h"
#include "tableformswin/RecordToolWindows.h"
#include "tableformswin/TfWndForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

using namespace tfopen;

// The fixture builds a DOCS table with three rows, writes its description into the catalogue and
// registers the windows; the tests then open forms over it and drive them with keys and commands.
// A modal window holds up the call that opens it, so its hook or answer is set beforehand and the
// checks on it run while the command is still under way. Results are read back from the grid, the
// data set, the stored layout and the database. What a test opens or hooks is undone by the
// fixture's destructor.
class TZeroIntegerParams : public IConfigParams {
public:
    // Returning true reports the setting as found, so an integer parameter reads as a real zero; a
    // string one is reported as absent and its argument stays untouched.
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

// Selects by position the column bound to the field. A name with no column leaves the selection as
// it was, without an error.
void SelectField(TXDBGrid* grid, const QString& name)
{
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns().Items(i)->FieldName() == name)
            grid->SelectIndex(i);
}

class RecordToolsWindow_ : public TfOpenFixture {
protected:
    // The order matters: the table exists before it is described, and the description is written
    // and its file closed before LoadCatalog reads the catalogue. The windows are registered last,
    // before a test opens a form.
    RecordToolsWindow_()
    {
        Db.Exec("CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), BODY VARCHAR(254), "
                "DOC BLOB SUB_TYPE 0)");
        Db.Exec("INSERT INTO DOCS (ID, NAME, BODY) VALUES (1, 'Договор', 'первый текст')");
        Db.Exec("INSERT INTO DOCS (ID, NAME, BODY) VALUES (2, 'Акт', 'второй')");
        Db.Exec("INSERT INTO DOCS (ID, NAME, BODY) VALUES (3, 'Счёт', '')");
        TTblInfo docs;
        tfopen::Describe(docs, "DOCS",
                 {{"ID", 0, nullptr, false, "Номер"}, {"NAME", 1, nullptr, false, "Документ"},
                  {"BODY", 1, nullptr, false, "Текст"}, {"DOC", 4, nullptr, false, "Скан"}});
        // Marks BODY as memo text. The length of 254 matches the VARCHAR(254) column and is the
        // limit the memo window's status bar shows, as in 12 из 254.
        docs.Fields.GetItem(2)->MemoFlag = true;
        docs.Fields.GetItem(2)->Length = 254;
        docs.Fields.GetItem(3)->SubType = 134;
        docs.Fields.GetItem(3)->Place = "DOC@XFILE";
        {
            // The inner scope ends the use of the description file before the catalogue is loaded
            // from it.
            TConfigBase base;
            EXPECT_TRUE(base.Open(Dir.filePath("TBLMAN.DAT"), false, QString(), 0));
            docs.WriteParts(base, -1, false);
            base.Close();
        }
        GlobalTblMan().LoadCatalog();
        RegisterTfWindows();
        RegisterRecordToolWindows();
        RegisterMemoWindows();
    }
    ~RecordToolsWindow_() override
    {
        // The hook goes first, because the lambdas set by the tests capture locals by reference
        // and those are gone by now. The windows are deleted next, while the window services are
        // still registered.
        SetMemoModalHook({});
        for (TTfWndForm* w : opened)
            delete w;
        ReleaseMemoWindows();
        ReleaseRecordToolWindows();
        ReleaseTfWindows();
    }
    // Opens the form and returns its window, or null after a recorded failure, so callers assert
    // the result before using it. The collected message boxes are printed when opening fails.
    TTfWndForm* Open(const TTfItemPtr& item)
    {
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        EXPECT_NE(window, nullptr);
        if (window) {
            // The fixture owns the window and deletes it in its destructor. If closing deleted it
            // too, the pointer kept in opened would dangle and be deleted twice.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->ShowToolPanel(true);
            window->resize(900, 420);
            window->show();
            opened << window;
        }
        return window;
    }
    // Gives a form description one tool button. It has to be there before the form opens, so it is
    // called from the callback passed to Form.
    static void Button(TTfInfo& info, const QString& id)
    {
        TTfToolItem* b = info.ToolBar.Add();
        b->ButtonId = id;
        b->Hint = QStringLiteral("Кнопка ") + id;
    }
    // The modal window that comes up next: pictured, then answered.
    static void AtNextModal(const QString& picture, std::function<void(QWidget*)> answer = {})
    {
        // The picture name and the answer are captured by value, since the lambda runs after this
        // function has returned. With no answer the window is just closed, which counts as
        // cancelling.
        OnModal<QWidget>([picture, answer](QWidget* modal) {
            SaveScreenshot(modal, picture);
            if (answer)
                answer(modal);
            else
                modal->close();
        });
    }

    QList<TTfWndForm*> opened;
    // Declared before paramsScope, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse, so the service outlives its registration. Both are ready before
    // the constructor body runs.
    TZeroIntegerParams noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
};

TEST_F(RecordToolsWindow_, InsMarksRowsAndThePainterColoursThem)
{
    TTfWndForm* plain = Open(Form("D0", "DOCS"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->MarkedRows(), nullptr) << "no marking button, no list";
    EXPECT_FALSE(plain->Action(TfCmd::Mark)->isVisible());

    // The marking button in the form's description is what gives the window a list of marked rows
    // and shows the command; the plain form above has neither.
    TTfWndForm* w = Open(Form("D1", "DOCS", [](TTfInfo& info) { Button(info, "INSBUTTON"); }));
    ASSERT_TRUE(w && w->MarkedRows());
    QAction* mark = w->Action(TfCmd::Mark);
    ASSERT_TRUE(mark && mark->isVisible());
    EXPECT_EQ(mark->text(), "Отметить строку");
    EXPECT_EQ(mark->shortcut(), QKeySequence("Ins"));
    QApplication::setActiveWindow(w);
    w->Grid()->setFocus();
    // Each Ins marks the current row and steps down. Two presses from row 1 mark keys 1 and 2 and
    // leave row 3 current but unmarked.
    QTest::keyClick(w->Grid(), Qt::Key_Insert);
    QTest::keyClick(w->Grid(), Qt::Key_Insert);
    EXPECT_EQ(w->MarkedRows()->Keys(), (QStringList{"1", "2"}));
    EXPECT_EQ(w->DataSet()->RecNo(), 3);
    EXPECT_EQ(w->MarkedRows()->CounterText(), "Отмечено: 2");
    SaveScreenshot(w, "tfwnd_marked_rows");
    // The tool button of the form toggles the current row.
    w->ExecuteToolButton(w->Info()->ToolBar.GetItem(0));
    // Row 3 was current and unmarked, so the toggle takes the count from 2 to 3.
    EXPECT_EQ(w->MarkedRows()->Count(), 3);
    w->Action(TfCmd::UnmarkAll)->trigger();
    EXPECT_EQ(w->MarkedRows()->Count(), 0);
}

TEST_F(RecordToolsWindow_, GetShortCutMenuItemFindsShowsHidesAndAdds)
{
    QMenu menu;
    QAction* own = menu.addAction("Цвета");
    own->setShortcut(QKeySequence("Ctrl+F9"));
    int ownClicks = 0;
    QObject::connect(own, &QAction::triggered, [&] { ++ownClicks; });
    // The lookup goes by shortcut, and the last argument sets the visibility of the action found.
    // The same action comes back each time, hidden or shown.
    EXPECT_EQ(GetShortCutMenuItem(&menu, "Ctrl+F9", false), own);
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(GetShortCutMenuItem(&menu, "Ctrl+F9", true), own);
    EXPECT_TRUE(own->isVisible() && own->isEnabled());
    // With no match and false, the result is null and nothing is added: the menu listed below has
    // no Alt+F1 entry.
    EXPECT_EQ(GetShortCutMenuItem(&menu, "Alt+F1", false), nullptr);
    TInsList list;
    // The menu already has an action on Ctrl+F9. With false it keeps its text and its handler, and
    // the two marking commands are added after it.
    AddMarkCommands(list, &menu, false);
    EXPECT_EQ(own->text(), "Цвета") << "a handled Ctrl+F9 is kept without the colour command";
    own->trigger();
    EXPECT_EQ(ownClicks, 1);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text() + "|" + a->shortcut().toString();
    EXPECT_EQ(texts, (QStringList{"Цвета|Ctrl+F9", "Отметить строку|Ins", "Снять все отметки|Alt+Ins"}));
    // With true the same action is retitled as the colour command.
    AddMarkCommands(list, &menu, true);
    EXPECT_EQ(own->text(), "Настройка цветов");
}

class MemoWindow_ : public RecordToolsWindow_ {
protected:
    // The memo command works on the selected column, so BODY is selected right after opening. A
    // failed opening passes on as null.
    TTfWndForm* OpenDocs()
    {
        TTfWndForm* w = Open(Form("DM", "DOCS"));
        if (w)
            SelectField(w->Grid(), "BODY");
        return w;
    }
};

// The memo window's title is the form's with the field's caption: a long
// one widens the window, read whole.
TEST_F(MemoWindow_, ALongTitleWidensTheMemoWindow)
{
    TTfWndForm* w = Open(Form("DL", "DOCS", [](TTfInfo& info) {
        info.Caption = QStringLiteral("Замечания по индексам TALVEK в описаниях таблиц конфигурации");
    }));
    ASSERT_TRUE(w);
    SelectField(w->Grid(), "BODY");
    bool ran = false;
    SetMemoModalHook([&](TFMemoEdit* memo) {
        ran = true;
        EXPECT_EQ(memo->windowTitle(), w->windowTitle() + ": Текст");
        EXPECT_GE(memo->width(), TitleWidthOnScreen(memo));
        // Nothing was typed, so Esc has no change to undo and closes the window.
        QTest::keyClick(memo->Memo1, Qt::Key_Escape);
    });
    w->RunCommand(TfCmd::Memo);
    EXPECT_TRUE(ran);
    SetMemoModalHook({});
}

TEST_F(MemoWindow_, TypingIntoABrowsedRecordKeepsCharacterAndCaret)
{
    TTfWndForm* w = OpenDocs();
    ASSERT_TRUE(w);
    bool ran = false;
    SetMemoModalHook([&](TFMemoEdit* memo) {
        ran = true;
        EXPECT_EQ(memo->windowTitle(), w->windowTitle() + ": Текст");
        EXPECT_EQ(memo->Memo1->toPlainText(), "первый текст");
        EXPECT_EQ(memo->StatusBar1->currentMessage(), "Количество символов: 12 из 254");
        QTextCursor cursor = memo->Memo1->textCursor();
        // Position 6 is just after the first word. Typing one character there must leave the caret
        // at 7 and raise the count from 12 to 13, even though the keystroke also moves the record
        // from browsing to editing.
        cursor.setPosition(6);
        memo->Memo1->setTextCursor(cursor);
        QTest::keyClicks(memo->Memo1, "!");
        EXPECT_EQ(w->DataSet()->State(), dsEdit);
        EXPECT_EQ(memo->Memo1->toPlainText(), "первый! текст");
        EXPECT_EQ(memo->Memo1->textCursor().position(), 7);
        EXPECT_EQ(w->DataSet()->FieldByName("BODY")->AsString(), "первый! текст");
        EXPECT_EQ(memo->StatusBar1->currentMessage(), "Количество символов: 13 из 254");
        SaveScreenshot(memo, "tfwnd_memo_window");
        // Ctrl+S posts the record, so the moves below start from a browsed one.
        QTest::keyClick(memo->Memo1, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w->DataSet()->State(), dsBrowse);
        // Ctrl+Down follows the records; not past the last one.
        QTest::keyClick(memo->Memo1, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(memo->Memo1->toPlainText(), "второй");
        // From record 2 the first press reaches record 3, whose text is empty, and the second has
        // nowhere to go, so RecNo stays 3.
        QTest::keyClick(memo->Memo1, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(memo->Memo1, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(w->DataSet()->RecNo(), 3);
        EXPECT_EQ(memo->Memo1->toPlainText(), "");
        QTest::keyClick(memo->Memo1, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(memo->Memo1->toPlainText(), "второй");
    });
    // The key is tried first. If it did not bring up the memo window, the command is run directly,
    // so the checks in the hook run either way.
    QTest::keyClick(w->Grid(), Qt::Key_F9, Qt::ShiftModifier);
    if (!ran)
        w->RunCommand(TfCmd::Memo);
    EXPECT_TRUE(ran);
    // Read from the database and not from the data set, this shows that Ctrl+S really stored the
    // text.
    EXPECT_EQ(Db.Scalar("SELECT BODY FROM DOCS WHERE ID = 1").toString(), "первый! текст");
}

TEST_F(MemoWindow_, EscapeUndoesAsksOrCloses)
{
    TTfWndForm* w = OpenDocs();
    ASSERT_TRUE(w);
    QStringList questions;
    int answer = IDOK;
    // Questions are recorded as caption|text and answered with OK, so a test can tell a silent
    // undo from one that asked.
    TMessageBoxPresenterScope asked{[&](const TMessageBoxRequest& r) {
        questions << r.caption + "|" + r.text;
        return answer;
    }};
    SetMemoModalHook([&](TFMemoEdit* memo) {
        // Typed and taken back: the same text, the last edit undone quietly.
        QTest::keyClicks(memo->Memo1, "ab");
        QTest::keyClick(memo->Memo1, Qt::Key_Backspace);
        QTest::keyClick(memo->Memo1, Qt::Key_Backspace);
        ASSERT_EQ(memo->Memo1->toPlainText(), memo->LoadedText());
        QTest::keyClick(memo->Memo1, Qt::Key_Escape);
        // This Esc was spent on ending the edit: no question, and the window is still open.
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(memo->isVisible());
        // A changed text: asked, and OK brings the loaded text back.
        memo->Memo1->selectAll();
        QTest::keyClicks(memo->Memo1, "other");
        QTest::keyClick(memo->Memo1, Qt::Key_Escape);
        EXPECT_EQ(questions, QStringList{"Многосточный текст|Отменить все внесенные изменения?"});
        EXPECT_EQ(memo->Memo1->toPlainText(), "первый текст");
    });
    w->RunCommand(TfCmd::Memo);
    // Drops any edit left over from the first window, so that the next Esc finds nothing to undo.
    w->DataSet()->Cancel();
    // Nothing to undo: Esc closes.
    bool closed = false;
    SetMemoModalHook([&](TFMemoEdit* memo) {
        QTest::keyClick(memo->Memo1, Qt::Key_Escape);
        closed = !memo->isVisible();
    });
    w->RunCommand(TfCmd::Memo);
    EXPECT_TRUE(closed);
}

TEST_F(MemoWindow_, PlaceAndFontPerFormAndFieldOneWindowPerField)
{
    TTfWndForm* w = OpenDocs();
    ASSERT_TRUE(w);
    // Replaces the font dialog with a fixed choice. The chooser is shared by all memo windows, so
    // it is reset once the font checks are done.
    TFMemoEdit::FontChooser() = [](QFont& font) {
        font.setFamily("DejaVu Sans Mono");
        font.setPointSize(15);
        return true;
    };
    SetMemoModalHook([&](TFMemoEdit* memo) {
        memo->setGeometry(40, 50, 500, 300);
        memo->mnFontClick();
    });
    w->RunCommand(TfCmd::Memo);
    // The layout is stored under the form's name, the field and whether the window is a child; the
    // same form and field read with true have no place yet.
    const TMemoLayout stored = LoadMemoLayout("DM", "BODY", false);
    EXPECT_TRUE(stored.HasPlace);
    EXPECT_EQ(stored.Place.size(), QSize(500, 300));
    EXPECT_EQ(stored.FontName, "DejaVu Sans Mono");
    EXPECT_EQ(stored.FontSize, 15);
    EXPECT_FALSE(LoadMemoLayout("DM", "BODY", true).HasPlace) << "the child's place is its own";
    // A new window over the same field must come up with the stored size and font.
    SetMemoModalHook([&](TFMemoEdit* memo) {
        EXPECT_EQ(memo->size(), QSize(500, 300));
        EXPECT_EQ(memo->Memo1->font().pointSize(), 15);
    });
    w->RunCommand(TfCmd::Memo);
    TFMemoEdit::FontChooser() = {};

    // A place beyond the screen is not taken.
    const QRect far(100000, 10, 400, 200);
    SaveMemoLayout("DM", "BODY", false, &far, nullptr, 0);
    QRect place;
    EXPECT_FALSE(MemoPlaceOnScreen(LoadMemoLayout("DM", "BODY", false), false, QSize(1280, 1024), QSize(560, 380), place));

    // Beside a hidden form the window stays open and is found again.
    w->hide();
    // Two calls for one field must end in one window, which is why the list count below is 1.
    w->Grid()->ShowMemoEditor("BODY", 0);
    w->Grid()->ShowMemoEditor("BODY", 0);
    TMemoEditList* list = TMemoEditList::Of(*w->Grid(), false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 1);
    TFMemoEdit* child = list->FindByField("BODY")->Window();
    ASSERT_TRUE(child && child->isVisible());
    EXPECT_TRUE(child->IsChild());
    // Moves the grid from record 1 to record 2; the open child has to reload its text by itself.
    w->DataSet()->Next();
    EXPECT_EQ(child->Memo1->toPlainText(), "второй") << "follows the grid's record";
    child->close();
    QApplication::processEvents();
    // Deferred deletes are not carried out by processEvents here, so they are sent explicitly
    // before the list is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->Count(), 0) << "closing takes the entry out";
}

TEST_F(RecordToolsWindow_, TheFileCommandAndTheColumnFillAsk)
{
    TTfWndForm* w = Open(Form("DF", "DOCS"));
    ASSERT_TRUE(w);
    QAction* file = w->Action(TfCmd::BlobFile);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isVisible()) << "the table has a file field";
    EXPECT_EQ(file->shortcut(), QKeySequence("Ctrl+F8"));
    // Sends the command's question to the real choice window, with the items joined by line
    // breaks, so that there is a modal window to picture and close.
    THookScope<IChoiceRequest> choice{[](const TChoiceQuestion& q) {
        return AskChoice(q.Caption, q.Question, q.Items.join(u'\n'), q.Selected, q.HelpContext, q.GroupCaption,
                         q.OkCaption, 0, true, false, true);
    }};
    AtNextModal("tfwnd_file_command");
    w->RunCommand(TfCmd::BlobFile);

    // Shown as a tool button in its place shows it.
    w->Commands().SetState(TfCmd::FillColumn, TCommandState{true, true, false, QString()});
    // The fill works on the selected column, so NAME is chosen before the command's state is
    // checked.
    SelectField(w->Grid(), "NAME");
    ASSERT_TRUE(w->Action(TfCmd::FillColumn)->isEnabled());
    AtNextModal("tfwnd_fill_column");
    w->RunCommand(TfCmd::FillColumn);
    // Closing the window must write nothing: the name is still found only in the one row inserted
    // with it.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM DOCS WHERE NAME = 'Договор'").toInt(), 1) << "cancelled";
    SaveScreenshot(w, "tfwnd_file_fields_form");
}

}  // namespace
