// "Конструктор формул" as a window: the full and the compact dialog, the
// argument row, the buttons writing into the edit, and the lent builder
// that the formula editors of other folders reach.
#include "../Screenshots.h"
#include "../evaluator/EvalTestUtils.h"

#include "common/Service.h"
#include "evaluator/FormulaBuilder.h"
#include "evaluatorwin/ExprBuilderForm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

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
    emit dialog.FormulaEdit()->textEdited(dialog.FormulaEdit()->text());
    EXPECT_FALSE(dialog.CheckButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(ev.GetText(), QStringLiteral("title"));
    EXPECT_EQ(ev.GetResult().GetType(), 1);
}

TEST_F(ExprBuilderWindow, CompactDialogWithArguments)
{
    TEvaluate bare;
    {
        TExprBuilder compact(bare, 7, TFormulaArgTypes());
        compact.show();
        EXPECT_EQ(compact.height(), 245);
        SaveScreenshot(&compact, QStringLiteral("exprbuilder_compact"));
    }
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

TEST_F(ExprBuilderWindow, LentToOtherFolders)
{
    RegisterFormulaBuilder();
    ev.SetText(QStringLiteral("qty"));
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
        EXPECT_FALSE(EditFormulaIn(&hold, ev, 7, QString()));
    }
    EXPECT_EQ(hold.Window(), first);
}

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
    second.FormulaEdit()->setCursorPosition(0);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(second.FormulaEdit(), &in);
    QApplication::processEvents();
    EXPECT_EQ(second.FormulaEdit()->cursorPosition(), 5) << "entering the edit puts the caret back";
}
