// "Конструктор формул" as a window: the full and the compact dialog, the
// argument row, the buttons writing into the edit, and the lent builder
// that the formula editors of other folders reach.
#include "../Screenshots.h"
#include "../common/RequestTestUtils.h"
#include "../database/CheckedLogonUsers.h"
#include "../database/ConfigDBFixture.h"
#include "../evaluator/EvalTestUtils.h"

#include "common/Service.h"
#include "common/TextUtils.h"
#include "controls/GetComboBox.h"
#include "evaluator/FormulaBuilder.h"
#include "evaluatorwin/ExprBuilderForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Fixture with an evaluator that knows two numeric names in one group, a text name without a local
// form, and one extra base function, zlen. The names have empty callbacks, as the dialogs need
// only their types and descriptions. The caret memory is static and outlives a window, so it is
// reset here; otherwise one test's position would show up in the next. The scope is declared
// before ev, which uses it, and so is destroyed after it.
class ExprBuilderWindow : public testing::Test {
protected:
    ExprBuilderWindow()
    {
        TFormulaCaretMemory::Position = -1;
        TFormulaCaretMemory::Selection = -1;
        auto add = [this](const char* latin, const char* local, quint8 type, const char* descr, const char* group) {
            scope.AddId(new TEvIdMem(QString::fromUtf8(latin), QString::fromUtf8(local), type, TEvCallback(),
                                     QString::fromUtf8(descr), TEvGroup(QString::fromUtf8(group), 4)));
        };
        add("price", "цена", 0, "цена товара", "Товар");
        add("qty", "колво", 0, "количество", "Товар");
        add("title", "", 1, "заголовок документа", "");
        GetBaseFunctions()->AddId(new TEvIdMem(QStringLiteral("zlen"), QStringLiteral("здлина"), 0, TEvCallback(),
                                               QStringLiteral("Длина строки"), TEvGroup(QString(), 0)));
        ev.AddIds(&scope, true, false);
    }
    TEvalGlobals globals;
    TTestScope scope;
    TEvaluate ev;
};

}  // namespace

// Type 1 is required, but price is of type 0, so the formula parses and still counts as wrong. The
// check button is enabled only while there is something to report, and a click puts the reason in
// the message line. Once the text is title, of type 1, the button goes grey and accept writes the
// formula back to the evaluator.
TEST_F(ExprBuilderWindow, FullDialogWritesAndChecks)
{
    ev.SetText(QStringLiteral("price"));
    TExprBuilder dialog(ev, 1, TFormulaArgTypes());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Конструктор формул. Возвращаемый тип: Строковый"));
    EXPECT_EQ(dialog.height(), 426);
    EXPECT_TRUE(dialog.CheckButton()->isEnabled()) << "a number where a text is expected";
    EXPECT_EQ(dialog.CheckButton()->toolTip(), QStringLiteral("Проверка: есть ошибки"));
    dialog.CheckButton()->click();
    EXPECT_EQ(dialog.MessageLine()->text(), QStringLiteral("Тип, возвращаемый формулой, должен быть: Строковый"));
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 2);
    dialog.Tree()->setCurrentItem(dialog.Tree()->topLevelItem(0)->child(0));
    SaveScreenshot(&dialog, QStringLiteral("exprbuilder_full"));

    dialog.FormulaEdit()->setText(QStringLiteral("title"));
    // setText does not emit textEdited, which Qt sends only for changes by the user, so the test
    // sends it to make the dialog check the new text.
    emit dialog.FormulaEdit()->textEdited(dialog.FormulaEdit()->text());
    EXPECT_FALSE(dialog.CheckButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(ev.GetText(), QStringLiteral("title"));
    EXPECT_EQ(ev.GetResult().GetType(), 1);
}

// An evaluator without identifiers gets the low window of 245; the argument row makes it 25
// higher, 270. The button writes its argument as @ and the number into the edit only, so after
// reject the evaluator still has an empty text.
TEST_F(ExprBuilderWindow, CompactDialogWithArguments)
{
    TEvaluate bare;
    {
        TExprBuilder compact(bare, 7, TFormulaArgTypes());
        compact.show();
        EXPECT_EQ(compact.height(), 245);
        SaveScreenshot(&compact, QStringLiteral("exprbuilder_compact"));
    }
    // Argument types by position: the second is 1, a text, and the third is 7, which leaves its
    // button disabled.
    TExprBuilder args(bare, 7, TFormulaArgTypes(0, 1, 7, 0, 0));
    args.show();
    EXPECT_EQ(args.height(), 270);
    EXPECT_TRUE(args.ArgButton(2)->isEnabled());
    EXPECT_FALSE(args.ArgButton(3)->isEnabled());
    EXPECT_EQ(args.ArgButton(2)->toolTip(), QStringLiteral("Второй аргумент: Строковый"));
    args.ArgButton(2)->click();
    EXPECT_EQ(args.FormulaEdit()->text(), QStringLiteral("@2"));
    SaveScreenshot(&args, QStringLiteral("exprbuilder_args"));
    args.reject();
    EXPECT_EQ(bare.GetText(), QString()) << "Отмена stores nothing";
    EXPECT_EQ(bare.GetIdsList().Count(), 0);
}

// The builder is reached through the lent interface, as a formula editor elsewhere would reach it.
// Registration is global, so the test releases it at the end.
TEST_F(ExprBuilderWindow, LentToOtherFolders)
{
    RegisterFormulaBuilder();
    ev.SetText(QStringLiteral("qty"));
    // Must be queued before EditFormula, which returns only when its modal dialog closes. The
    // timer fires inside the dialog's own event loop, fills in the formula and accepts; without it
    // the test would wait for a user.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TExprBuilder*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->FormulaEdit()->setText(QStringLiteral("qty * 2"));
        dialog->accept();
    });
    IFormulaBuilder* builder = FindFormulaBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->EditFormula(ev, nullptr, QString()));
    EXPECT_EQ(ev.GetText(), QStringLiteral("qty * 2"));
    ReleaseFormulaBuilder();
}

// The required type and the argument types must pass through the lent interface to the dialog.
// Only the first argument has a type other than 7, so only its button is enabled. The dialog is
// rejected, so the call returns false and the evaluator keeps its formula.
TEST_F(ExprBuilderWindow, LentWithRequiredTypeAndArguments)
{
    RegisterFormulaBuilder();
    ev.SetText(QStringLiteral("qty > 1"));
    QString title;
    // Both start as the opposite of what is expected, so the test fails if the timer's code never
    // runs. They are copied out because the checks come after the dialog has closed.
    bool firstArg = false, secondArg = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TExprBuilder*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        firstArg = dialog->ArgButton(1)->isEnabled();
        secondArg = dialog->ArgButton(2)->isEnabled();
        dialog->reject();
    });
    IFormulaBuilder* builder = FindFormulaBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_FALSE(builder->EditFormulaOfType(ev, nullptr, QString(), 3, TFormulaArgTypes(0, 7, 7, 7, 7)));
    EXPECT_TRUE(title.endsWith(QStringLiteral(". Возвращаемый тип: ") + ValueTypeName(3, 0))) << title.toStdString();
    EXPECT_TRUE(firstArg);
    EXPECT_FALSE(secondArg);
    EXPECT_EQ(ev.GetText(), QStringLiteral("qty > 1"));
    ReleaseFormulaBuilder();
}

// The holder keeps the window between two calls. The second call must show the same object, but
// with the text of the evaluator as it is now and not the one left from the first call.
TEST_F(ExprBuilderWindow, HeldWindowIsReused)
{
    THoldExprBuilder hold;
    TExprBuilder* first = nullptr;
    for (const char* text : {"price", "qty"}) {
        ev.SetText(QString::fromUtf8(text));
        QTimer::singleShot(0, [&first, text] {
            auto* dialog = qobject_cast<TExprBuilder*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (!first)
                first = dialog;
            EXPECT_EQ(dialog, first) << "the held window serves again";
            EXPECT_EQ(dialog->FormulaEdit()->text(), QString::fromUtf8(text));
            dialog->reject();
        });
        // False because the dialog was rejected; the window itself lives on in the holder.
        EXPECT_FALSE(EditFormulaIn(&hold, ev, 7, QString()));
    }
    EXPECT_EQ(hold.Window(), first);
}

// Leaving the edit stores the caret in static memory, and entering the edit of another window
// restores it. The focus events are sent by hand, so no window has to be shown or active.
TEST_F(ExprBuilderWindow, CaretRememberedAcrossWindows)
{
    ev.SetText(QStringLiteral("price + qty"));
    {
        TExprBuilder first(ev, 7, TFormulaArgTypes());
        first.FormulaEdit()->setCursorPosition(5);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(first.FormulaEdit(), &out);
    }
    EXPECT_EQ(TFormulaCaretMemory::Position, 5);
    ev.SetText(QStringLiteral("qty * price"));
    TExprBuilder second(ev, 7, TFormulaArgTypes());
    // Moved away from 5 first, so that the position found below can come only from the memory.
    second.FormulaEdit()->setCursorPosition(0);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(second.FormulaEdit(), &in);
    // Lets work queued by the focus event run before the caret is checked.
    QApplication::processEvents();
    EXPECT_EQ(second.FormulaEdit()->cursorPosition(), 5) << "entering the edit puts the caret back";
}

// The letter к occurs in two node texts, "Заголовок документа" and "Количество"; the second has it
// only as a capital, so the search ignores case. The description of zlen has the letter too, but
// is not among the matches.
TEST_F(ExprBuilderWindow, SearchByEnterAndCtrlEnterWithItsPrompts)
{
    ev.SetText(QString());
    TExprBuilder dialog(ev, 7, TFormulaArgTypes());
    dialog.show();
    QLineEdit* find = dialog.FindEdit();
    find->setFocus();
    find->setText(QStringLiteral("к"));
    EXPECT_TRUE(dialog.FindButton()->isEnabled());
    // Gives an empty string when no node is selected, so a failed search shows as a plain mismatch
    // and not as a null access.
    auto current = [&] { return dialog.Tree()->currentItem() ? dialog.Tree()->currentItem()->text(0) : QString(); };
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(current(), QStringLiteral("Заголовок документа"));
    EXPECT_EQ(find->text(), QStringLiteral("к")) << "the box gets its text back";
    EXPECT_TRUE(dialog.FindNextButton()->isEnabled());
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(current(), QStringLiteral("Количество")) << "Enter goes on from the match";

    // Nothing further: "Не найдено" in red for a second.
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(find->text(), QStringLiteral("Не найдено"));
    EXPECT_EQ(find->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_FALSE(dialog.FindNextButton()->isEnabled());
    SaveScreenshot(&dialog, QStringLiteral("exprbuilder_not_found"));
    // The message replaces the search text for about a second; the long limit is only for slow
    // machines, as the macro goes on as soon as the text is back.
    QTRY_COMPARE_WITH_TIMEOUT(find->text(), QStringLiteral("к"), 30000);
    EXPECT_NE(find->palette().color(QPalette::Text), QColor(Qt::red));

    // Ctrl+Enter starts again from the first node.
    QTest::keyClick(find, Qt::Key_Return);
    // The box must hold the search text again before the next key, or the message itself could be
    // taken for the words to find.
    QTRY_COMPARE_WITH_TIMEOUT(find->text(), QStringLiteral("к"), 30000);
    // With nothing selected, the first Ctrl+Enter has to find the node by itself; the second shows
    // that the selection is not a starting point, since plain Enter would go on to "Количество".
    dialog.Tree()->setCurrentItem(nullptr);
    QTest::keyClick(find, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(current(), QStringLiteral("Заголовок документа"));
    QTest::keyClick(find, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(current(), QStringLiteral("Заголовок документа")) << "again from the first";

    // Two words, every one in the text: only the node holding both.
    find->setText(QStringLiteral("товара цена"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(current(), QStringLiteral("Цена товара"));
    // Blanks find nothing and ask nothing.
    find->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.FindButton()->isEnabled());
}

// Enter presses the default button, so that button must suit the focused control: add in the tree,
// OK in the formula edit. The search box has none, because Enter there starts the search and must
// not close the dialog.
TEST_F(ExprBuilderWindow, DefaultButtonFollowsTheFocus)
{
    TExprBuilder dialog(ev, 7, TFormulaArgTypes());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Focus changes reach the controls only in an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));
    const struct {
        QWidget* focus;
        bool ok, add;
    } cases[] = {
        {dialog.Tree(), false, true},
        {dialog.FindEdit(), false, false},
        {dialog.FindSign(), false, false},
        {dialog.FormulaEdit(), true, false},
    };
    for (const auto& c : cases) {
        c.focus->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(dialog.OkButton()->isDefault(), c.ok) << c.focus->metaObject()->className();
        EXPECT_EQ(dialog.AddButton()->isDefault(), c.add) << c.focus->metaObject()->className();
    }
}

// The same line is chosen twice. The first time F1 is pressed in the open list: help is shown, the
// list is remembered in HelpCombo, and the Return that follows inserts nothing. The second time
// the list is free again and the choice goes into the formula.
TEST_F(ExprBuilderWindow, StandardListInsertsAndF1HoldsItOnce)
{
    TBoxRecorder boxes;
    ev.SetText(QString());
    TExprBuilder dialog(ev, 7, TFormulaArgTypes());
    dialog.show();
    TGetComboBox* list = dialog.List(TExprBuilderModel::lkText);
    // A line reads name=description, with the local name in capitals; only the part before the
    // sign is inserted.
    const int row = list->findText(QStringLiteral("ЗДЛИНА=Длина строки"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->currentIndex(), -1);
    SaveScreenshot(&dialog, QStringLiteral("exprbuilder_lists"));

    // Highlights the line in the open list and confirms it with Return, as a user would, pressing
    // F1 in between when asked.
    auto choose = [&](bool f1) {
        list->showPopup();
        list->view()->setCurrentIndex(list->model()->index(row, 0));
        if (!f1)
            SaveScreenshot(list->view()->window(), QStringLiteral("exprbuilder_list_dropped"));
        if (f1)
            QTest::keyClick(list->view(), Qt::Key_F1);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QApplication::processEvents();
    };
    choose(true);
    EXPECT_EQ(dialog.HelpCombo(), list);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << "no help file beside the test";
    EXPECT_TRUE(boxes.Boxes[0].text.endsWith(QStringLiteral("HELP/DOZOVE.chm"), Qt::CaseInsensitive)) << boxes.Boxes[0].text.toStdString();
    EXPECT_EQ(dialog.FormulaEdit()->text(), QString()) << "the list F1 served inserts nothing";
    EXPECT_EQ(list->currentIndex(), -1);

    choose(false);
    EXPECT_EQ(dialog.HelpCombo(), nullptr) << "dropping down again frees it";
    EXPECT_EQ(dialog.FormulaEdit()->text(), QStringLiteral("ЗДЛИНА"));
    EXPECT_EQ(list->currentIndex(), -1) << "a chosen line is never kept";
}

// Both cases must end at the same help file. The recorded box names it, which shows where F1 led
// without opening a help viewer.
TEST_F(ExprBuilderWindow, F1WithoutATopicOpensTheBuildersPage)
{
    TBoxRecorder boxes;
    TExprBuilder dialog(ev, 7, TFormulaArgTypes());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));
    // No node selected, then a group node: no identifier, so no topic of its own.
    for (QTreeWidgetItem* node : {static_cast<QTreeWidgetItem*>(nullptr), dialog.Tree()->topLevelItem(0)}) {
        dialog.Tree()->setCurrentItem(node);
        // Cleared on each pass, so the single box expected below belongs to the node just
        // selected.
        boxes.Boxes.clear();
        QTest::keyClick(dialog.FormulaEdit(), Qt::Key_F1);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_TRUE(boxes.Boxes[0].text.endsWith(QStringLiteral("HELP/DOZOVE.chm"), Qt::CaseInsensitive))
            << boxes.Boxes[0].text.toStdString();
    }
    // With a modifier F1 is no help key.
    boxes.Boxes.clear();
    QTest::keyClick(dialog.FormulaEdit(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(boxes.Boxes.empty());
}

namespace {

// Fixture for the language setting, which is kept in the configuration database per operator; the
// checked users are lent for as long as a test runs.
class ExprBuilderLanguage : public ConfigDBTest {
protected:
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TEvalGlobals globals;
};

}  // namespace

// A first dialog switches to Latin names and is destroyed; a second one on the same evaluator must
// start with the box checked. The choice can reach it only through the stored row, which ends in
// "=1".
TEST_F(ExprBuilderLanguage, LatinSettingReadAndStoredForTheOperator)
{
    auto registered = RegisterLocal({&TransLangDescript()});
    OpenOrFail();
    TEvaluate evaluator;
    {
        TExprBuilder dialog(evaluator, 7, TFormulaArgTypes());
        EXPECT_FALSE(dialog.EnglishBox()->isChecked()) << "the default: localised names";
        EXPECT_FALSE(dialog.Model().Latin());
        dialog.EnglishBox()->click();
        EXPECT_TRUE(dialog.Model().Latin());
        EXPECT_EQ(dialog.TranslateButton()->toolTip(), QStringLiteral("Перевод имен в формуле на латиницу"));
    }
    ASSERT_EQ(Rows(QStringLiteral("cfg_translang")).size(), 1);
    EXPECT_TRUE(Rows(QStringLiteral("cfg_translang")).value(0).endsWith(QStringLiteral("=1")));
    TExprBuilder again(evaluator, 7, TFormulaArgTypes());
    EXPECT_TRUE(again.EnglishBox()->isChecked());
    EXPECT_EQ(again.TranslateButton()->toolTip(), QStringLiteral("Перевод имен в формуле на латиницу"));
    // The setting also governs inserted text: the conditional is written as IF( and not by its
    // local name.
    again.Model().InsertIf();
    EXPECT_TRUE(again.Model().Text().startsWith(QStringLiteral("IF("))) << again.Model().Text().toStdString();
}
