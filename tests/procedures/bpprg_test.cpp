/*
 * Runs short procedure texts through the interpreter and checks what they print, where they stop
 * and which message appears. Tables of cases go through the fixture's Run, with OutLines and boxes
 * emptied before each case so that its results stand alone. Later tests build BPPrg themselves or
 * call GlobalBPMan, to reach arguments, the callers' records, the wait window and a form closed in
 * the middle of a run. RunProgram answers 0 after a full run or a quiet stop, and otherwise the
 * number of the line in error.
 */
#include "BPRunTestUtil.h"

#include "../common/WaitWindowModel.h"
#include "procedures/BPActionInfo.h"
#include "screenforms/MBases.h"

namespace {
// These are the bare messages; ErrorText adds the line number and, where one is given, the
// procedure's name.
const QString Syntax = QStringLiteral("Синтаксическая ошибка");
const QString NoLoopEnd = QStringLiteral("Не найден конец цикла");
const QString NeedThen = QStringLiteral("Необходим оператор THEN или ELSE");
const QString Cast = QStringLiteral("Ошибка преобразования типа");
const QString Empty = QStringLiteral("Значение не присвоено");

struct TCase {
    const char* Name;
    const char* Text;
    // The letter before the colon is the type of the printed value: i integer, d floating point, b
    // boolean, s text, t date, a array. It tells 2 from 2.0 where the digits alone would not.
    QStringList Out;      // what Out recorded
    int Result;           // RunProgram's answer
    // Empty means that no box at all may appear.
    QString Error;        // the message shown for that line, if any
};

// The expected box is built with c.Result as its line, so the number returned and the number shown
// to the user must agree.
void Check(BPRunFixture& fixture, int result, const QStringList& boxes, const TCase& c)
{
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(OutLines(), c.Out);
    EXPECT_EQ(result, c.Result);
    if (c.Error.isEmpty())
        EXPECT_EQ(boxes, QStringList());
    else
        EXPECT_EQ(boxes, QStringList{ErrorText(c.Error, c.Result)});
    Q_UNUSED(fixture);
}
}  // namespace

class BPStatements : public BPRunFixture {};

TEST_F(BPStatements, RunAsTheLanguageSays)
{
    // A loop variable ends one step past its bound: "for i = 1 to 3" leaves 4. Downto takes a
    // positive step, so 10 by 3 gives 10, 7, 4, 1. Skipped code is still matched block by block:
    // in "for skipped" the inner next closes the loop over j, and running resumes after "next i"
    // with 9. A while without wend fails on the last line whether its condition holds or not.
    // Lines printed before an error stay printed, as in "next of another variable".
    const TCase cases[] = {
        {"statement run together", "a = 0\nx = 1 y = 2\nOut 1", {}, 2, Syntax},
        {"for to", "for i = 1 to 3\nOut i\nnext i\nOut i", {"i:1", "i:2", "i:3", "i:4"}, 0, {}},
        {"for skipped", "for i = 3 to 1\nOut i\nfor j = 1 to 2\nnext\nnext i\nOut 9", {"i:9"}, 0, {}},
        {"downto step", "for i = 10 downto 1 step 3\nOut i\nnext", {"i:10", "i:7", "i:4", "i:1"}, 0, {}},
        {"double step", "for i = 1 to 2 step 0.5\nOut i\nnext", {"i:1", "d:1.5", "d:2"}, 0, {}},
        {"next of another variable", "for i = 1 to 2\nOut i\nnext j", {"i:1"}, 3, NoLoopEnd},
        {"for skipped to the end", "for i = 2 to 1\nOut i", {}, 2, NoLoopEnd},
        {"while", "i = 0\nwhile i < 3\ni = i + 1\nwend\nOut i", {"i:3"}, 0, {}},
        {"while true without wend", "i = 0\nwhile i < 3\ni = i + 1", {}, 3, Syntax},
        {"while false without wend", "i = 5\nwhile i < 3\ni = i + 1", {}, 3, Syntax},
        {"do while at the top", "i = 0\ndo while i < 2\ni = i + 1\nloop\nOut i", {"i:2"}, 0, {}},
        {"do until at the bottom runs once", "i = 7\ndo\ni = i + 1\nloop until i > 0\nOut i", {"i:8"}, 0, {}},
        {"loop without condition", "i = 0\ndo\ni = i + 1\nloop\n", {}, 4, Syntax},
        {"bottom loop without loop", "do\ni = 1", {}, 2, NoLoopEnd},
        {"if without then", "a = 1\nif a b = 1 end", {}, 2, NeedThen},
        {"one-line if then", "a = 1 = 1\nif a then b = 1 else b = 2 end if\nOut b", {"i:1"}, 0, {}},
        {"one-line if else", "a = 1 = 2\nif a then b = 1 else b = 2 end if\nOut b", {"i:2"}, 0, {}},
        {"then on the next line", "if 1 = 1\nthen\nOut 1\nend", {"i:1"}, 0, {}},
        {"skipped branch with blocks",
         "if 1 = 2 then\nif 1 = 1 then\nOut 1\nend if\nselect 1\ncase 1\nOut 2\nend select\nelse\nOut 3\nend if\nOut 4",
         {"i:3", "i:4"}, 0, {}},
        {"select case", "x = 1\nselect case x\ncase 1\nOut 1\ncase is > 5\nOut 2\ndefault\nOut 3\nend select", {"i:1"}, 0,
         {}},
        {"select is", "x = 7\nselect x\ncase 1\nOut 1\ncase is > 5\nOut 2\ndefault\nOut 3\nend", {"i:2"}, 0, {}},
        {"select default", "x = 2\nselect x\ncase 1\nOut 1\ncase is > 5\nOut 2\ndefault Out 3\nend", {"i:3"}, 0, {}},
        {"case of two values", "x = 2\nselect x\ncase 1, 2\nOut 1\nend", {}, 3, Syntax},
        {"one-line if in a skipped clause",
         "x = 2\nselect x\ncase 1\nif x = 1 then Out 1 end if\nOut 5\ncase 2\nOut 2\nend select\nOut 9", {"i:2", "i:9"}, 0,
         {}},
        {"keyed store makes an array", "a = 7\na[2] = 5\nOut a, a[2]\nb[1] = 1\nOut b", {"a:1", "i:5", "a:1"}, 0, {}},
        {"use of a text", "t = \"abc\"\nuse t", {}, 2, Cast},
        {"variables unknown before use", "Fill x\nOut x", {"s:filled"}, 0, {}},
    };
    for (const TCase& c : cases) {
        OutLines().clear();
        boxes.clear();
        const int result = Run(QString::fromUtf8(c.Text));
        Check(*this, result, boxes, c);
    }
}

TEST_F(BPStatements, AnEmptyProcedureSaysSoOnce)
{
    // Blank lines and notes after an apostrophe are no statements. The result is still 0, so the
    // box is the one sign that nothing ran.
    EXPECT_EQ(Run(QStringLiteral("\n  ' a note\n\n' another\n")), 0);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("В процедуре отсутствуют операторы")});
}

TEST_F(BPStatements, AnErrorWithArgumentsReachesTheCreator)
{
    const QString text = QStringLiteral("a = 1\n\n\n\n\n\nb = a + \"x\" * 2\n");
    {
        BPPrg program(text, nullptr, true, nullptr);
        program.Name = QStringLiteral("ALIAS");
        // Without "@Arg" the program reports its own error: it shows the box and returns the line.
        EXPECT_EQ(program.RunProgram(), 7);
        EXPECT_EQ(boxes, QStringList{ErrorText(Cast, 7, QStringLiteral("ALIAS"))});
    }
    boxes.clear();
    BPPrg program(text, nullptr, true, nullptr);
    xVar args;
    args.SetItem(xVar(1), xVar(5));
    // Setting "@Arg" before the run marks the program as one called with arguments. The same error
    // is now thrown to the creator and not shown, and the line is left in ErrorLine.
    SetVariable(&program, QStringLiteral("@Arg"), args);
    EXPECT_THROW(program.RunProgram(), FuncCastError);
    EXPECT_EQ(program.ErrorLine, 7);
    EXPECT_EQ(boxes, QStringList());
    EXPECT_EQ(program.Variables().Count(), 0) << "variables are released on every way out";
}

TEST_F(BPStatements, ObjectsAreReleasedAfterTheRun)
{
    {
        // The second line breaks off after v already holds an object, so this checks the release
        // on the error path. Both tables must be empty while the program itself still exists.
        BPPrg program(QStringLiteral("v = ValidInfo(1)\nx = 1 +"), nullptr, true, nullptr);
        EXPECT_EQ(program.RunProgram(), 2);
        EXPECT_EQ(program.Variables().Count(), 0);
        EXPECT_EQ(program.Properties().Count(), 0);
    }
}

class BPExpressions : public BPRunFixture {};

TEST_F(BPExpressions, ComputeAsTheLanguageSays)
{
    // Powers group from the left and give floating point: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Unary minus
    // binds tighter still, so -2 ^ 2 is 4. In the Echo case "and" goes first, true or (false and
    // false), which is true; working left to right would give false. Its three echoed lines show
    // that no operand is skipped. A variable set to Nothing still exists, but using it in a sum is
    // an error.
    const TCase cases[] = {
        {"priorities", "Out 1 + 2 * 3 ^ 2, 2 ^ 3 ^ 2, 10 - 4 - 3", {"d:19", "d:64", "i:3"}, 0, {}},
        {"comparisons do not chain", "x = 1 < 2 < 3", {}, 1, Cast},
        {"every priority once", "Out 1 = 2 or 1 = 1 and 3 < 1 + 2 * 2 ^ 1", {"b:1"}, 0, {}},
        {"and before or, all evaluated", "x = Echo(1 = 1) or Echo(1 = 2) and Echo(1 = 2)\nOut x",
         {"b:1", "b:0", "b:0", "b:1"}, 0, {}},
        {"unary minus takes a primary", "Out -2 ^ 2", {"d:4"}, 0, {}},
        {"not takes a primary", "x = not 1 < 2", {}, 1, Cast},
        {"minus of a text", "x = -\"a\"", {}, 1, Cast},
        {"two minus signs", "x = - -1", {}, 1, Syntax},
        {"exist", "Out exist(y)\nfor i = 1 to 2\nOut exist x\nx = 1\nnext\na[5] = 1\nOut exist a[5], exist(a[6])",
         {"b:0", "b:0", "b:1", "b:1", "b:0"}, 0, {}},
        {"M in a loop", "M.n = 1\nfor i = 1 to 3\nM.n = M.n + 1\nnext\nOut M.n", {"i:4"}, 0, {}},
        {"M never stored", "x = M.k + 1", {}, 1, Empty},
        {"index of an index", "a[1] = 1\nx = a[1][2]", {}, 2, Syntax},
        {"index ending in a blank", "a[1] = 1\nx = a[1 ]", {}, 2, Syntax},
        {"bracket date", "d = [01.02.2005]\nOut d", {"t:" + QString::number(EncodeDate(2005, 2, 1).Val)}, 0, {}},
        {"Nothing cannot change", "x = 1\nNothing = 1", {}, 2,
         QStringLiteral("Значение Nothing не может быть изменено")},
        {"Nothing empties", "x = 1\nx = Nothing\nOut exist x\ny = x + 1", {"b:1"}, 4, Empty},
        {"trailing comma", "Out(1, 2,)", {}, 1, QStringLiteral("Ошибка в параметрах функции")},
        {"empty parentheses of a function without arguments", "Abort(1)", {}, 1,
         QStringLiteral("Ошибка в параметрах функции")},
        {"dotted member of an object", "v = ValidInfo(3)\nfor i = 1 to 2\nv.Value = v.Value + i\nnext\nOut v.Value",
         {"i:6"}, 0, {}},
        {"unknown object", "x = q.Value", {}, 1, QStringLiteral("Неизвестное имя объекта")},
    };
    for (const TCase& c : cases) {
        OutLines().clear();
        boxes.clear();
        const int result = Run(QString::fromUtf8(c.Text));
        Check(*this, result, boxes, c);
    }
}

TEST_F(BPExpressions, FormulaNamesReachTheEvaluatorScopes)
{
    // Declared before the program, so the scope is destroyed after the evaluator that was given
    // its address.
    TEvIdsBF scope(QStringLiteral("doc"), QStringLiteral("Документ"));
    scope.AddId(new TEvIdConst(QStringLiteral("DOC@NOM_D"), QStringLiteral("DOC.NOM"), QStringLiteral("A-17"),
                               QStringLiteral("Номер")));
    // The second spelling in small letters must find the same identifier.
    BPPrg program(QStringLiteral("Out DOC@NOM_D, doc@nom_d"), nullptr, true, nullptr);
    program.Evaluator().AddIds(&scope, true, false);
    EXPECT_EQ(program.RunProgram(), 0);
    EXPECT_EQ(OutLines(), (QStringList{"s:A-17", "s:A-17"}));
    EXPECT_EQ(boxes, QStringList());
}

class BPActionObjects : public BPRunFixture {};

TEST_F(BPActionObjects, ExposeTheirRecords)
{
    const TCase cases[] = {
        {"text value", "v = ValidInfo(\"10\")\nOut v.Value", {"s:10"}, 0, {}},
        {"number value", "v = ValidInfo(10)\nOut v.Value", {"i:10"}, 0, {}},
        {"no value", "v = ValidInfo()\nOut v.Apply, v.EditOpen\nOut v.Value", {"b:1", "s:mrOk"}, 3,
         QStringLiteral("Неверный тип данных элемента МОМ")},
        {"EditOpen case counts", "v = ValidInfo\nv.EditOpen = \"mrcancel\"\nOut v.EditOpen\nv.EditOpen = \"mrCancel\"\nOut v.EditOpen",
         {"s:mrNone", "s:mrCancel"}, 0, {}},
        {"text into an integer value", "v = ValidInfo(1)\nv.Value = \"15\"\nOut v.Value\nv.Value = \"abc\"", {"i:15"}, 4,
         Cast},
        {"read-only member", "v = ValidInfo(1)\nv.FromLookup = 1", {}, 2,
         QStringLiteral("Невозможно установить значение свойства")},
        {"init info", "v = InitInfo\nOut v.ReadOnly, v.Mesto", {"b:0", "s:"}, 0, {}},
    };
    for (const TCase& c : cases) {
        OutLines().clear();
        boxes.clear();
        const int result = Run(QString::fromUtf8(c.Text));
        Check(*this, result, boxes, c);
    }
}

TEST_F(BPActionObjects, ReachTheCallersRecordThroughTheArgument)
{
    TF7Info record;
    // With this setting the procedure reads F7Only as false and F7Alt as true.
    record.Keys = 2;
    BPPrg program(QStringLiteral("f = @Arg[1]\nOut f.F7Only, f.F7Alt, f.Mesto\nf.Value = 5\nf.Apply = 1"), nullptr, true,
                  nullptr);
    // The object works on the caller's record through its address, so the record must outlive the
    // run. What the procedure assigns can be read from the record afterwards.
    auto* info = new BP_F7Info(&record);
    info->Mesto = QStringLiteral("DOC@NOM_D");
    // The record already holds a number, and the integer 5 assigned by the procedure must be
    // stored in that type, as 5.0.
    record.Value = TMValue(1.0);
    xVar args;
    // Arguments are counted from 1, which is why the procedure reads @Arg[1].
    args.SetItem(xVar(1), xVar(PBPObject(info)));
    SetVariable(&program, QStringLiteral("@Arg"), args);
    SetVariable(&program, QStringLiteral("@ArgCount"), xVar(1));
    EXPECT_EQ(program.RunProgram(), 0);
    EXPECT_EQ(OutLines(), (QStringList{"b:0", "b:1", "s:DOC@NOM_D"}));
    EXPECT_EQ(record.Value.GetType(), vtNumber);
    EXPECT_EQ(record.Value.AsFloat(), 5.0);
    EXPECT_TRUE(record.Apply);
}

TEST_F(BPActionObjects, MembersRefuseOtherObjects)
{
    BP_ValidInfo valid;
    BP_F7Info f7;
    xVar value;
    // A property looked up on one class is handed an object of another. It must refuse, since it
    // would otherwise read a record of the wrong kind.
    EXPECT_THROW(valid.FindProperty(QStringLiteral("Apply"))->GetValue(&f7, value), FuncMethodImplError);
    TValidInfo record;
    record.Value = TMValue(TNullDate());
    // The value is an empty date with its type set to vtDate. The member must still hand the
    // language a date, equal to what GetValue answers for the empty one.
    record.Value.Type = vtDate;
    BP_ValidInfo dated(&record);
    dated.FindProperty(QStringLiteral("Value"))->GetValue(&dated, value);
    EXPECT_TRUE(value.IsDate());
    EXPECT_EQ(value.AsDate().Val, record.Value.AsDate().GetValue().Val);
}

class BPRunners : public BPRunFixture {};

TEST_F(BPRunners, AnswerAndShowAsTheCatalogueSays)
{
    TBPMan& man = GlobalBPMan();
    // Starts with a text no run answers with, so the "0" below must have been written by the call.
    QString result = QStringLiteral("x");
    man.ExecuteProcedure(QStringLiteral("x = 1"), nullptr, result, true, QStringLiteral("P"), nullptr, nullptr);
    EXPECT_EQ(result, "0");
    // Abort ends the run before the last line but counts as success: the result is "0", nothing is
    // printed and no box appears.
    man.ExecuteProcedure(QStringLiteral("x = 1\nAbort\nOut 1"), nullptr, result, true, QStringLiteral("P"), nullptr,
                         nullptr);
    EXPECT_EQ(result, "0");
    EXPECT_EQ(OutLines(), QStringList());
    EXPECT_EQ(boxes, QStringList());

    man.ExecuteProcedure(QStringLiteral("x = 1\ny = x + \"a\" * 1"), nullptr, result, true, QStringLiteral("P"), nullptr,
                         nullptr);
    EXPECT_EQ(result, QStringLiteral("ошибка"));
    EXPECT_EQ(boxes, QStringList{ErrorText(Cast, 2, QStringLiteral("P"))});

    boxes.clear();
    // An unclosed text constant is reported like an error met while running: same result, one box,
    // and the line where the constant starts.
    man.ExecuteProcedure(QStringLiteral("x = 1\ny = \"open"), nullptr, result, true, QStringLiteral("P"), nullptr,
                         nullptr);
    EXPECT_EQ(result, QStringLiteral("ошибка"));
    EXPECT_EQ(boxes, QStringList{ErrorText(QStringLiteral("Ошибка в символьной константе"), 2, QStringLiteral("P"))});

    // A procedure that sets "@Arg" itself still never passes its error on.
    boxes.clear();
    man.ExecuteProcedure(QStringLiteral("@Arg = 1\n\nx = -\"a\""), nullptr, result, true, QStringLiteral("P"), nullptr,
                         nullptr);
    EXPECT_EQ(result, QStringLiteral("ошибка"));
    EXPECT_EQ(boxes, QStringList{ErrorText(Cast, 3, QStringLiteral("P"))});
}

TEST_F(BPRunners, AnUnknownAliasIsRefused)
{
    QString result;
    // Caught by hand because the message is checked as well: it must repeat the whole dotted
    // alias.
    try {
        GlobalBPMan().ExecuteByAlias(QStringLiteral("Склад.Нет"), nullptr, result, true, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нет бизнес-процедуры с псевдонимом Склад.Нет"));
    }
}

TEST_F(BPRunners, TextsRunByLines)
{
    TBPMan& man = GlobalBPMan();
    EXPECT_EQ(man.RunText({QStringLiteral("Out 1"), QStringLiteral("x = )")}, QStringLiteral("L")), 2);
    EXPECT_EQ(boxes, QStringList{ErrorText(Syntax, 2, QStringLiteral("L"))});
    boxes.clear();
    // Here 0 does not mean success: the box with the error was shown all the same. OutLines is not
    // emptied between the two calls, so it still holds the 1 printed by the first.
    EXPECT_EQ(man.RunProcedureText(QStringLiteral("x = \"open"), QStringLiteral("L")), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Ошибка в символьной константе"))) << boxes[0].toStdString();
    EXPECT_EQ(OutLines(), QStringList{"i:1"});
}

namespace {
// Opens a level of the wait window, as a library function would.
class TWaitFunction : public TFunction {
public:
    TWaitFunction() : TFunction(QStringLiteral("WaitOn"), 0) {}
    // Nothing here closes the level again, so if the window is gone after a run, the run has
    // closed it.
    void Execute(TValueList&, TClsObject*) override { PushWaitMessage(QStringLiteral("Ждите")); }
};

// Closes the form whose places the procedure runs on.
TMasOb* g_closing = nullptr;
class TCloseFunction : public TFunction {
public:
    TCloseFunction() : TFunction(QStringLiteral("CloseForm"), 0) {}
    // The pointer is cleared before the object is destroyed, so a second call would delete null,
    // which does nothing.
    void Execute(TValueList&, TClsObject*) override { delete std::exchange(g_closing, nullptr); }
};

// Tries to run the program that calls it once more.
class TReenterFunction : public TFunction {
public:
    TReenterFunction() : TFunction(QStringLiteral("Reenter"), 0) {}
    // The cast relies on the target being the calling program, which is how these tests use the
    // function. The inner result is dropped; the test judges by what gets printed.
    void Execute(TValueList&, TClsObject* target) override { static_cast<BPPrg*>(target)->RunProgram(); }
};
}  // namespace

class BPRunGuards : public BPRunFixture {
protected:
    BPRunGuards()
    {
        // The function table is global, so registration happens once. The three names are added
        // together, and finding the first stands for them all.
        if (!BPGlobalTables().Functions.Get(QStringLiteral("WaitOn"))) {
            AddMethod(nullptr, QStringLiteral("WaitOn"), new TWaitFunction);
            AddMethod(nullptr, QStringLiteral("CloseForm"), new TCloseFunction);
            AddMethod(nullptr, QStringLiteral("Reenter"), new TReenterFunction);
        }
    }

    TWaitWindowModel waitWindow;
};

TEST_F(BPRunGuards, AWaitWindowOpenedByTheProcedureIsClosed)
{
    ASSERT_FALSE(IsWaitWindowShown());
    // Two levels are opened and both must be gone, not just the top one.
    EXPECT_EQ(Run(QStringLiteral("WaitOn\nWaitOn")), 0);
    EXPECT_FALSE(IsWaitWindowShown());
    EXPECT_EQ(Run(QStringLiteral("WaitOn\nx = -\"a\"")), 2);
    EXPECT_FALSE(IsWaitWindowShown());
}

TEST_F(BPRunGuards, AWaitWindowShownBeforeStaysAndComesBackAfterAnError)
{
    // Opened outside the procedure, so the run must leave this level alone.
    PushWaitMessage(QStringLiteral("Работаем"));
    ASSERT_TRUE(IsWaitWindowShown());
    EXPECT_EQ(Run(QStringLiteral("x = -\"a\"")), 1);
    EXPECT_TRUE(IsWaitWindowShown());
    // Takes the message down again, so that the window does not stay open after the test.
    WaitMessage(QString(), WAIT_MESSAGE, true);
    EXPECT_FALSE(IsWaitWindowShown());
}

TEST_F(BPRunGuards, AClosedFormEndsItsProcedureQuietly)
{
    g_closing = new TMasOb;
    // The program gets the same places that CloseForm deletes on its second line, so they vanish
    // while it is running.
    BPPrg program(QStringLiteral("Out 1\nCloseForm\nOut 2"), nullptr, true, g_closing);
    // Losing the places is no error: the result is 0, no box appears and "Out 2" is not reached.
    EXPECT_EQ(program.RunProgram(), 0);
    EXPECT_EQ(OutLines(), QStringList{"i:1"});
    EXPECT_EQ(boxes, QStringList());
}

TEST_F(BPRunGuards, ARunningProgramIsNotEnteredAgain)
{
    // The inner call must not start the text again, or 1 would be printed twice. The outer run
    // ends there as well, quietly and with 0, so 2 is missing.
    EXPECT_EQ(Run(QStringLiteral("Out 1\nReenter\nOut 2")), 0);
    EXPECT_EQ(OutLines(), QStringList{"i:1"});
    EXPECT_EQ(boxes, QStringList());
}

// An object the procedure made and left in an array its creator shares
// outlives the procedure; dying later it must not reach the dead program.
TEST_F(BPRunGuards, ObjectsOutlivingTheirProgramLeaveItAlone)
{
    xVar shared;
    // Storing an element makes the variable an array.
    shared.SetItem(xVar(1), xVar(0));
    {
        BPPrg program(QStringLiteral("v = ValidInfo(1)\nuse v\n@Arg[2] = v"), nullptr, true, nullptr);
        // The program works on the same array and not on a separate copy: element 2, stored by the
        // procedure, is read through "shared" below.
        SetVariable(&program, QStringLiteral("@Arg"), shared);
        EXPECT_EQ(program.RunProgram(), 0);
    }
    xVar kept;
    shared.Value().GetItem(xVar(2), kept);
    EXPECT_TRUE(kept.IsObject());
    // Two references to the object are left, this one and the one in the array. Dropping both
    // destroys it when its program is already gone.
    kept = xVar();
    shared = xVar();
    EXPECT_EQ(boxes, QStringList());
}

// The common places of the calling form are read by their names.
TEST_F(BPRunGuards, CommonPlacesAreFormulaNames)
{
    // Created before the places and freed after the inner block, so the places are destroyed while
    // the bases still exist.
    CreateMBases();
    {
        TMasOb places;
        TRef<TMesto> place = MakeRef<TMesto>(
            TMName(QStringLiteral("NOM_D"), QStringLiteral("DOC"), QString(), QString(), QString(), QString(), QString()),
            0);
        place->Value = TMValue(QStringLiteral("A-17"));
        places.AddMesto(place);
        QString result;
        // The places are passed as the last argument; nothing in the text declares the name, so
        // its value "A-17" must come from them.
        GlobalBPMan().ExecuteProcedure(QStringLiteral("Out DOC@NOM_D"), nullptr, result, true, QStringLiteral("P"),
                                       nullptr, &places);
        EXPECT_EQ(result, "0");
    }
    FreeMBases();
    EXPECT_EQ(OutLines(), QStringList{"s:A-17"});
    EXPECT_EQ(boxes, QStringList());
}
