// The formula builder without its widgets: insertions, checks, the lists,
// the tree, the search, help topics and what the caller's evaluator keeps.
#include "EvalTestUtils.h"
#include "evaluator/ExprBuilder.h"

#include <gtest/gtest.h>

namespace {

// Adds an identifier without a callback, which is enough here because the builder needs names,
// types, arguments and groups. The identifier is returned so that the caller can still hide it or
// declare arguments.
TEvIdMem* Fn(TEvIds& scope, const QString& latin, const QString& local, quint8 type, const QString& descr = QString(),
             TEvGroup group = TEvGroup())
{
    auto* id = new TEvIdMem(latin, local, type, TEvCallback(), descr, std::move(group));
    scope.AddId(id);
    return id;
}

// Gives each test a small set of identifiers that differ in one respect each: with and without a
// localised name, a description or a group, one hidden and one with arguments. The scope is a
// member declared before ev, so it outlives the evaluator, and it is added with false as the last
// argument.
class ExprBuilder : public testing::Test {
protected:
    ExprBuilder()
    {
        // The caret memory is static and outlives a test. Without this reset, Enter would start
        // from a position left by an earlier test.
        TFormulaCaretMemory::Position = -1;
        TFormulaCaretMemory::Selection = -1;
        Fn(scope, QStringLiteral("price"), QStringLiteral("цена"), 0, QStringLiteral("цена товара\nв рублях"),
           TEvGroup(QStringLiteral("Товар"), 4, 1));
        Fn(scope, QStringLiteral("amount"), QString(), 0, QString(), TEvGroup(QStringLiteral("Товар"), 4, 1));
        // Type 8 has no name of its own: the builder shows it as unknown, yet accepts it where a
        // number is expected.
        Fn(scope, QStringLiteral("cnt"), QStringLiteral("колво"), 8, QStringLiteral("Количество строк"),
           TEvGroup(QStringLiteral("Документ"), 4, 5));
        Fn(scope, QStringLiteral("title"), QString(), 1, QStringLiteral("Заголовок документа"));
        // Hidden identifiers must stay out of the tree, which TreeGroupsAndOrder checks by listing
        // all its nodes.
        Fn(scope, QStringLiteral("secret"), QString(), 0)->SetHidden(true);
        TEvIdMem* call = Fn(scope, QStringLiteral("calc"), QStringLiteral("расчет"), 0);
        call->AddArg(TEvCallArg(0, 0));
        call->AddArg(TEvCallArg(1, 0));
        // Flag 1 makes the third argument optional, so the inserted call shows it in square
        // brackets.
        call->AddArg(TEvCallArg(0, 1));
        ev.AddIds(&scope, true, false);
    }
    TEvalGlobals globals;
    TTestScope scope;
    TEvaluate ev;
};

}  // namespace

TEST_F(ExprBuilder, ChecksAgainstTheExpectedType)
{
    // Expected type 7 accepts any result, while 0 asks for a number and 1 for a text. A null
    // Message stands for an error inside the formula, whose wording is left open. The empty
    // formula counts as correct but has no message.
    struct TCase {
        qint16 Expected;
        const char* Formula;
        bool Correct;
        const char* Message;
    } cases[] = {
        {7, "title", true, "Ошибок нет"},
        {7, "", true, ""},
        {0, "cnt", true, "Ошибок нет"},
        {1, "price * 2", false, "Тип, возвращаемый формулой, должен быть: Строковый"},
        {0, "cnt +", false, nullptr},
        {0, "nosuchname", false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Formula);
        ev.SetText(QString::fromUtf8(c.Formula));
        TExprBuilderModel model(ev, c.Expected, TFormulaArgTypes(), false);
        EXPECT_EQ(model.IsCorrect(), c.Correct);
        EXPECT_EQ(model.CheckHint(), c.Correct ? QStringLiteral("Ошибок нет") : QStringLiteral("Проверка: есть ошибки"));
        const TExprBuilderModel::TCheckResult check = model.Check();
        if (c.Message) {
            EXPECT_EQ(check.Message, QString::fromUtf8(c.Message));
            // A result of the wrong type belongs to no single place in the text, so it comes with
            // position -1 even though the check failed.
            EXPECT_EQ(check.ErrorPosition, -1);
        } else {
            EXPECT_FALSE(check.Message.isEmpty());
            EXPECT_GE(check.ErrorPosition, 0);
            // Check moves the caret to the error, so the user sees where the formula broke.
            EXPECT_EQ(model.Caret(), check.ErrorPosition);
        }
    }
}

TEST_F(ExprBuilder, InsertsTextsCallsAndPairs)
{
    // Caret and Selection are the state before the action, the last two fields the state after it.
    // The selection counts characters from the caret: in "a-b", caret 1 and selection 1 cover the
    // minus, which the plus then replaces, leaving the caret behind it at 2.
    struct TCase {
        const char* Name;
        const char* Text;
        int Caret, Selection;
        // An inserted call selects its first placeholder, ready to be typed over: "РАСЧЕТ(" has 7
        // characters, so the caret is 7, and "<число1>" gives the selection of 8. Placeholders are
        // numbered per type. A pair around a selection leaves the caret behind the closing sign.
        // Without a selection, "()" also leaves it behind, but "[]" puts it between the two.
        std::function<void(TExprBuilderModel&)> Act;
        const char* Result;
        int NewCaret, NewSelection;
    } cases[] = {
        {"plus replaces the selection", "a-b", 1, 1, [](auto& m) { m.InsertText(QStringLiteral("+")); }, "a+b", 2, 0},
        {"function without arguments", "", 0, 0, [](auto& m) { m.InsertByName(QStringLiteral("title"), false); },
         "TITLE", 5, 0},
        {"call with placeholders", "", 0, 0, [](auto& m) { m.InsertByName(QStringLiteral("calc"), false); },
         "РАСЧЕТ(<число1>,<стр1>,[<число2>])", 7, 8},
        {"unknown name inserts nothing", "x", 1, 0, [](auto& m) { m.InsertByName(QStringLiteral("zz"), false); },
         "x", 1, 0},
        {"parentheses around the selection", "a+b", 0, 3, [](auto& m) { m.InsertPair(u'(', u')'); }, "(a+b)", 5, 0},
        {"parentheses without a selection", "x", 1, 0, [](auto& m) { m.InsertPair(u'(', u')'); }, "x()", 2, 0},
        {"brackets without a selection", "", 0, 0, [](auto& m) { m.InsertPair(u'[', u']'); }, "[]", 1, 0},
        {"quotes around the selection", "ab", 1, 1, [](auto& m) { m.InsertPair(u'"', u'"'); }, "a\"b\"", 4, 0},
        {"MIN selects its first value", "", 0, 0, [](auto& m) { m.InsertMinMax(QStringLiteral("MIN")); },
         "MIN(<знач1>,<знач2>)", 4, 7},
        {"IF localised", "", 0, 0, [](auto& m) { m.InsertIf(); }, "ЕСЛИ(<усл>,<знач1>,<знач2>)", 5, 5},
        {"TRUE localised", "", 0, 0, [](auto& m) { m.InsertBoolean(true); }, "ИСТИНА", 6, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new model per row keeps the text and caret of one case out of the next.
        TExprBuilderModel model(ev, 7, TFormulaArgTypes(), false);
        model.SetEdit(QString::fromUtf8(c.Text), c.Caret, c.Selection);
        c.Act(model);
        EXPECT_EQ(model.Text(), QString::fromUtf8(c.Result));
        EXPECT_EQ(model.Caret(), c.NewCaret);
        EXPECT_EQ(model.Selection(), c.NewSelection);
    }
}

TEST_F(ExprBuilder, LatinNamesWhenTheSettingIsOn)
{
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(), true);
    model.InsertIf();
    EXPECT_EQ(model.Text(), QStringLiteral("IF(<усл>,<знач1>,<знач2>)"));
    // Cutting the text by caret and selection shows that exactly the first placeholder is
    // selected, whatever the length of the function name.
    EXPECT_EQ(model.Text().mid(model.Caret(), model.Selection()), QStringLiteral("<усл>"));
    model.SetEdit(QString(), 0, 0);
    // The setting decides which name is written, not the spelling used to find it: the localised
    // ЦЕНА is looked up and PRICE is inserted.
    model.InsertByName(QStringLiteral("цена"), false);
    EXPECT_EQ(model.Text(), QStringLiteral("PRICE"));
    EXPECT_EQ(model.IdentifierInfo(QStringLiteral("price")).Name, QStringLiteral("PRICE"));
    // The setting can change on a living model, and the next query already follows it.
    model.SetLatin(false);
    EXPECT_EQ(model.IdentifierInfo(QStringLiteral("price")).Name, QStringLiteral("ЦЕНА"));
}

TEST_F(ExprBuilder, CaretMemoryCarriesToTheNextWindow)
{
    ev.SetText(QStringLiteral("price + cnt"));
    {
        // The inner block ends the first model before the second one starts, so the position can
        // travel only through the static memory. Inserting one character at 3 moves the caret to
        // 4, and Leave stores that 4.
        TExprBuilderModel first(ev, 7, TFormulaArgTypes(), false);
        first.Enter();
        EXPECT_EQ(first.Caret(), 11) << "nothing remembered: the end of the text";
        EXPECT_EQ(TFormulaCaretMemory::Selection, 0);
        first.SetEdit(first.Text(), 3, 0);
        first.InsertText(QStringLiteral("x"));
        first.Leave();
    }
    ev.SetText(QStringLiteral("ab"));
    TExprBuilderModel second(ev, 7, TFormulaArgTypes(), false);
    second.Enter();
    EXPECT_EQ(second.Caret(), 2) << "the remembered 4 limited to the text";
}

TEST_F(ExprBuilder, ArgumentsHintsAndHeight)
{
    // Type 7 ends the list of arguments: after 0 and 1 it stops the count at 2, and the zeros
    // behind it are ignored.
    TExprBuilderModel args(ev, 7, TFormulaArgTypes(0, 1, 7, 0, 0), false);
    EXPECT_EQ(args.ArgTypes().Count(), 2);
    EXPECT_EQ(args.ArgHint(1), QStringLiteral("Первый аргумент: Числовой"));
    EXPECT_EQ(args.ArgHint(2), QStringLiteral("Второй аргумент: Строковый"));
    // Arguments are numbered from 1, and a number past the last one gives an empty hint.
    EXPECT_EQ(args.ArgHint(3), QString());
    EXPECT_EQ(args.DialogHeight(), 451);
    // @1 stands for the first argument, here a number, so adding 1 to it passes the check.
    args.SetEdit(QStringLiteral("@1 + 1"), 0, 0);
    EXPECT_TRUE(args.IsCorrect());

    // No identifiers are added to this evaluator, so the builder has no tree and takes its compact
    // form. In that form having an argument adds 25 to the height, from 245 to 270.
    TEvaluate bare;
    struct TCase {
        TFormulaArgTypes Types;
        int Height;
    } cases[] = {{TFormulaArgTypes(), 245}, {TFormulaArgTypes(1, 7, 7, 7, 7), 270}};
    for (const TCase& c : cases) {
        TExprBuilderModel compact(bare, 0, c.Types, false);
        EXPECT_FALSE(compact.HasTree());
        EXPECT_EQ(compact.DialogHeight(), c.Height);
        EXPECT_EQ(compact.Caption(QStringLiteral("Конструктор формул")),
                  QStringLiteral("Конструктор формул. Возвращаемый тип: Числовой"));
    }
}

TEST_F(ExprBuilder, CancelAndOkLeaveTheCallersEvaluatorSound)
{
    ev.SetFlags(TEvaluate::efKeepProgram);
    ev.Calculate(QStringLiteral("1"));
    ev.SetText(QStringLiteral("title"));
    // The state is noted after SetText and before the first model exists. The comparisons below
    // need these values as they are, whatever the earlier calculation left in the result.
    const quint8 typeBefore = ev.GetResult().GetType();
    const quint32 flagsBefore = ev.GetFlags();
    const int scopesBefore = ev.GetIdsList().Count();
    {
        // The inner block matters because the model must be destroyed before the evaluator is
        // compared. Check and Translate both run on the edited text, yet without Commit the text,
        // flags, result type and scopes stay as they were, even though the model had an argument
        // type.
        TExprBuilderModel cancelled(ev, 7, TFormulaArgTypes(0, 7, 7, 7, 7), false);
        cancelled.SetEdit(QStringLiteral("@1 + price"), 0, 0);
        cancelled.Check();
        cancelled.Translate(nullptr);
        EXPECT_EQ(ev.GetText(), QStringLiteral("title"));
    }
    EXPECT_EQ(ev.GetText(), QStringLiteral("title"));
    EXPECT_EQ(ev.GetFlags(), flagsBefore);
    EXPECT_EQ(ev.GetResult().GetType(), typeBefore);
    EXPECT_EQ(ev.GetIdsList().Count(), scopesBefore);
    {
        // Commit stores the text and sets the result type from it: a text argument plus title
        // gives type 1. The argument scope that makes @1 known must still be removed, or the next
        // builder on this evaluator would find one scope more.
        TExprBuilderModel ok(ev, 7, TFormulaArgTypes(1, 7, 7, 7, 7), false);
        ok.SetEdit(QStringLiteral("@1 + title"), 0, 0);
        ok.Commit();
    }
    EXPECT_EQ(ev.GetText(), QStringLiteral("@1 + title"));
    EXPECT_EQ(ev.GetResult().GetType(), 1);
    EXPECT_EQ(ev.GetFlags(), flagsBefore) << "compile only never stays set";
    EXPECT_EQ(ev.GetIdsList().Count(), scopesBefore) << "the argument scope goes with the dialog";
    {
        TExprBuilderModel failing(ev, 7, TFormulaArgTypes(), false);
        failing.SetEdit(QStringLiteral("1 +"), 0, 0);
        // A faulty formula is stored too, and Commit returns without an exception. The flags have
        // to come back on this path as well.
        failing.Commit();
    }
    EXPECT_EQ(ev.GetText(), QStringLiteral("1 +")) << "OK does not check";
    EXPECT_EQ(ev.GetFlags(), flagsBefore);
}

TEST_F(ExprBuilder, TranslatesNames)
{
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(), true);
    model.SetEdit(QStringLiteral("цена * 2 + расчет(1, \"a\")"), 0, 0);
    QStringList remarks;
    // An empty message means success. Names are rewritten in the language of the setting, while
    // numbers, operators and the quoted "a" stay as typed.
    EXPECT_EQ(model.Translate(&remarks).Message, QString());
    EXPECT_EQ(model.Text(), QStringLiteral("PRICE * 2 + CALC(1, \"a\")"));
    model.SetEdit(QStringLiteral("price + (("), 0, 0);
    const TExprBuilderModel::TCheckResult failed = model.Translate(&remarks);
    EXPECT_FALSE(failed.Message.isEmpty());
    EXPECT_EQ(model.Text(), QStringLiteral("price + ((")) << "a failed translation keeps the text";
}

TEST_F(ExprBuilder, StandardListsHoldEachNameOnce)
{
    TEvIdsBF* base = GetBaseFunctions();
    Fn(*base, QStringLiteral("zlen"), QStringLiteral("здлина"), 0, QStringLiteral("Длина"), TEvGroup(QString(), 0));
    // Its localised name repeats that of zlen. The first one added keeps the name, so the list has
    // a single ЗДЛИНА line with the description "Длина", and a help request for it leads to ZLEN.
    Fn(*base, QStringLiteral("ZLEN2"), QStringLiteral("ЗДЛИНА"), 0, QStringLiteral("Копия"), TEvGroup(QString(), 0));
    Fn(*base, QStringLiteral("zabs"), QString(), 0, QStringLiteral("Модуль"), TEvGroup(QString(), 1));
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(), false);
    const QStringList text = model.StandardLines(TExprBuilderModel::lkText);
    EXPECT_EQ(text.filter(QStringLiteral("ЗДЛИНА=")).size(), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("ЗДЛИНА=Длина")));
    // The kind given to the group decides the list: 0 puts a function among the texts and 1 among
    // the numbers. A line has the form NAME=description.
    EXPECT_TRUE(model.StandardLines(TExprBuilderModel::lkNumber).contains(QStringLiteral("ZABS=Модуль")));
    model.SetLatin(true);
    EXPECT_TRUE(model.StandardLines(TExprBuilderModel::lkText).contains(QStringLiteral("ZLEN=Длина")));
    EXPECT_TRUE(model.InsertByName(QStringLiteral("zabs"), true));
    EXPECT_EQ(model.Text(), QStringLiteral("ZABS"));

    // F1 on a list: the list's prefix, the Latin name (else the localised
    // one) in the builder's own help file.
    Fn(*base, QString(), QStringLiteral("здата"), 2, QStringLiteral("Дата"), TEvGroup(QString(), 2));
    // The prefix follows the list that was asked, not the kind of the function: ZABS gives NUM_F_
    // from the number list and BOOL_F_ from the logical one. A name that is empty or not found
    // gives no reference.
    const struct {
        int Kind;
        const char* Name;
        const char* Reference;
    } help[] = {
        {TExprBuilderModel::lkText, "ЗДЛИНА", "STR_F_ZLEN@..\\HELP\\DOZOVE.chm"},
        {TExprBuilderModel::lkNumber, "ZABS", "NUM_F_ZABS@..\\HELP\\DOZOVE.chm"},
        {TExprBuilderModel::lkDate, "здата", "DATE_F_ЗДАТА@..\\HELP\\DOZOVE.chm"},
        {TExprBuilderModel::lkLogical, "ZABS", "BOOL_F_ZABS@..\\HELP\\DOZOVE.chm"},
        {TExprBuilderModel::lkText, "nothing", ""},
        {TExprBuilderModel::lkText, "", ""},
    };
    for (const auto& h : help)
        EXPECT_EQ(model.StandardHelpReference(h.Kind, QString::fromUtf8(h.Name)), QString::fromUtf8(h.Reference))
            << h.Name;
}

TEST_F(ExprBuilder, TreeGroupsAndOrder)
{
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(0, 7, 7, 7, 7), false);
    QStringList shown;
    // Kind 1 is a group and Kind 2 an identifier, so the indent shows the nesting in one flat
    // list.
    for (const TExprBuilderModel::TNode& node : model.Nodes())
        shown << (node.Kind == 1 ? QString() : QStringLiteral("  ")) + node.Text;
    // Groups go by falling weight, 5 before 1, and identifiers without a group are gathered last
    // under "Прочие". A node shows the first line of its description with a capital first letter,
    // or else the name, so "цена товара\nв рублях" becomes "Цена товара". Neither the hidden
    // identifier nor the argument @1 appears.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Документ"), QStringLiteral("  Количество строк"),
                                  QStringLiteral("Товар"), QStringLiteral("  AMOUNT"), QStringLiteral("  Цена товара"),
                                  QStringLiteral("Прочие"), QStringLiteral("  Заголовок документа"),
                                  QStringLiteral("  РАСЧЕТ")}));
    for (const TExprBuilderModel::TNode& node : model.Nodes())
        if (node.Kind == 2)
            EXPECT_EQ(model.Nodes()[std::size_t(node.Parent)].Kind, 1);
}

TEST_F(ExprBuilder, SearchModes)
{
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(), false);
    // Turns the index from Find into a name, with an empty string for -1, so that hits and misses
    // compare alike.
    const auto found = [&](const char* text, int mode, int from = 0) {
        const int at = model.Find(QString::fromUtf8(text), mode, from);
        return at < 0 ? QString() : model.Nodes()[std::size_t(at)].Name;
    };
    EXPECT_EQ(found("количество строк", TExprBuilderModel::fmContains), QStringLiteral("КОЛВО"));
    EXPECT_EQ(found("строк заголовок", TExprBuilderModel::fmContains), QString()) << "both words needed";
    // Contains needs all the words but in no fixed order. Equal and StartsWith are content with
    // one matching word, which is why "zz amount" still finds AMOUNT.
    EXPECT_EQ(found("документа заголовок", TExprBuilderModel::fmContains), QStringLiteral("TITLE"));
    EXPECT_EQ(found("zz amount", TExprBuilderModel::fmEqual), QStringLiteral("AMOUNT"));
    EXPECT_EQ(found("zz цен", TExprBuilderModel::fmStartsWith), QStringLiteral("ЦЕНА"));
    EXPECT_EQ(found("цен", TExprBuilderModel::fmEqual), QString());
    EXPECT_EQ(found("   ", TExprBuilderModel::fmContains), QString()) << "blanks find nothing";
    const int first = model.Find(QStringLiteral("о"), TExprBuilderModel::fmContains, 0);
    // Searching on means starting one node after the last hit. The comparison below also fails
    // when nothing is found, since -1 cannot be greater than the first index.
    const int next = model.Find(QStringLiteral("о"), TExprBuilderModel::fmContains, first + 1);
    EXPECT_GT(next, first);
    EXPECT_EQ(model.Find(QStringLiteral("о"), TExprBuilderModel::fmContains, 0), first) << "restart from the top";
}

TEST_F(ExprBuilder, HelpTopics)
{
    // The identifier's own topic wins and is kept as written. Otherwise the Latin name serves,
    // unless it contains a dot or an @; a localised name alone gives no topic. PARAMRATE has none
    // when its localised name is ПАРАМЕТР_RATE, but keeps it beside another name.
    struct TCase {
        const char* Latin;
        const char* Local;
        const char* Own;
        const char* Topic;
    } cases[] = {
        {"price", "цена", "", "PRICE"},        {"price", "цена", "my_topic", "my_topic"},
        {"a.b", "", "", ""},                    {"a@b", "", "", ""},
        {"", "цена", "", ""},                   {"PARAMRATE", "ПАРАМЕТР_RATE", "", ""},
        {"PARAMRATE", "ПАРАМЕТР_ДРУГОЙ", "", "PARAMRATE"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Latin);
        TEvIdMem id(QString::fromUtf8(c.Latin), QString::fromUtf8(c.Local), 0, TEvCallback(), QString());
        id.SetHelpTopic(QString::fromUtf8(c.Own));
        EXPECT_EQ(TExprBuilderModel::HelpTopic(id), QString::fromUtf8(c.Topic));
    }
    TExprBuilderModel model(ev, 7, TFormulaArgTypes(), false);
    const TExprBuilderModel::TIdInfo info = model.IdentifierInfo(QStringLiteral("cnt"));
    EXPECT_EQ(info.Type, QStringLiteral("Неизвестный"));
    EXPECT_EQ(info.DescriptionLabel, QStringLiteral("Описание (см.справку):"));
    EXPECT_EQ(model.IdentifierInfo(QStringLiteral("price")).Type, QStringLiteral("Числовой"));
    // An unknown name comes back as it was typed, without being turned to upper case.
    EXPECT_EQ(model.IdentifierInfo(QStringLiteral("zz")).Name, QStringLiteral("zz"));

    // References: the program's file added; a topic's own file only inside the help folder.
    const QString program = QStringLiteral("..\\HELP\\TALVEK.chm");
    EXPECT_EQ(model.HelpReference(QStringLiteral("price"), program), QStringLiteral("PRICE@..\\HELP\\TALVEK.chm"));
    EXPECT_EQ(model.HelpReference(QString(), program), QString());
    // A bare file name is kept, and so is one directly in the help folder. A drive path is
    // refused, and so is a path that climbs out by "..", even when it starts with the help folder
    // as in the fourth row.
    const struct {
        const char* Own;
        bool Kept;
    } files[] = {{"t@..\\HELP\\DOZOVE.chm", true}, {"t@OTHER.chm", true},       {"t@..\\..\\secret.chm", false},
                 {"t@..\\help\\..\\x.chm", false}, {"t@C:\\Windows\\x.chm", false}, {"t@..", false}};
    TEvIdMem* own = nullptr;
    // The identifier joins the scope after the model was made, and its topic changes with each
    // row, so HelpReference has to look both up at the time of the call.
    scope.AddId(own = new TEvIdMem(QStringLiteral("withtopic"), QString(), 0, TEvCallback(), QString()));
    for (const auto& f : files) {
        SCOPED_TRACE(f.Own);
        own->SetHelpTopic(QString::fromUtf8(f.Own));
        EXPECT_EQ(model.HelpReference(QStringLiteral("withtopic"), program).isEmpty(), !f.Kept);
    }
}
