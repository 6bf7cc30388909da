// A table form's event procedures run through the catalogue: "0" passes, and
// a failure whose error was shown ("ошибка") passes only a tolerant run.
#include "CatalogueTestUtil.h"

#include "common/Service.h"
#include "procedures/BPMan.h"
#include "procedures/TfEventProcedures.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

namespace {

// Runs event texts through ITfEventProcedures and checks whether the operation may go on, which
// message boxes appear and how the window's lock count moves. The base fixture sets up the
// procedure manager and the service and collects the box texts. The derived fixture ties a table
// to a form with a window and adds script functions that set the program's result or write to
// OutLines, which the tests then compare. The manager, the function table, OutLines and the form
// locks are shared by the whole program, so the fixtures reset or check them around each test.
class TfEventProcedures : public CatalogueFixture {
protected:
    TfEventProcedures()
    {
        // Ends a manager that an earlier test may have left, so that the service is registered
        // over a new one.
        DoneBPMan();
        InitBPMan();
        RegisterTfEventProcedures();
    }
    ~TfEventProcedures() override
    {
        // The reverse of the constructor's order: the service goes while the manager still exists.
        ReleaseTfEventProcedures();
        DoneBPMan();
    }
    QStringList boxes;
    // Answers each box with OK, so no run waits for a user. The lambda writes to boxes, which is
    // therefore declared first: it is built before the presenter and destroyed after it.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(TfEventProcedures, AShownFailurePassesOnlyATolerantRun)
{
    struct TCase {
        const char* text;
        bool tolerant;
        bool passes;
        // Tolerance changes only the answer, not the display: the failing text shows one box in
        // both of its rows.
        int shown;
    } cases[] = {
        {"x = 1\n", false, true, 0},
        {"x = 1\n\ny = 2 +", false, false, 1},
        {"x = 1\n\ny = 2 +", true, true, 1},
        {"", false, true, 0},
    };
    TXTable table;
    for (const TCase& c : cases) {
        // The boxes pile up over the rows; without this the third row would count 2 instead of 1.
        boxes.clear();
        const bool passes =
            TService<ITfEventProcedures>::Get().RunTfEventProcedure(QString::fromUtf8(c.text), table, c.tolerant);
        EXPECT_EQ(passes, c.passes) << c.text << " tolerant " << c.tolerant;
        EXPECT_EQ(boxes.size(), c.shown) << c.text;
    }
}

}  // namespace

#include "BPRunTestUtil.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfCom.h"

#include <QObject>

namespace {

// A global because the probe function sits in the global function table and has no access to the
// fixture. Null outside a TfEventRuns test.
QObject* g_probedWindow = nullptr;

// Sets the running program's result text.
class TSetResultFunction : public TFunction {
public:
    TSetResultFunction() : TFunction(QStringLiteral("SetRes"), 1) {}
    void Execute(TValueList& args, TClsObject* self) override
    {
        xVar value;
        args.Item(0).GetValue(value);
        // The result text belongs to the running program, which arrives as self. For another
        // object the cast gives null, and the throw keeps the value from being lost unnoticed.
        if (auto* program = dynamic_cast<BPPrg*>(self))
            program->ResultText = value.AsString();
        else
            throw Exception("no program");
    }
};

// Records the lock level of the probed window and whether places came.
class TProbeFunction : public TFunction {
public:
    TProbeFunction() : TFunction(QStringLiteral("Probe"), 0) {}
    void Execute(TValueList&, TClsObject*) override
    {
        // Read while the script is running, so the run's own lock is included: 1 for a run alone,
        // 2 inside an outer lock.
        OutLines() << QStringLiteral("lock %1").arg(FormLocks().LockCount(g_probedWindow));
    }
};

// Notes its argument.
class TNoteFunction : public TFunction {
public:
    TNoteFunction() : TFunction(QStringLiteral("Note"), 1) {}
    void Execute(TValueList& args, TClsObject*) override
    {
        xVar value;
        args.Item(0).GetValue(value);
        OutLines() << value.AsString();
    }
};

class TfEventRuns : public TfEventProcedures {
protected:
    TfEventRuns()
    {
        // The function table is global and may still hold the name from an earlier test, so each
        // function is added only when it is absent.
        if (!BPGlobalTables().Functions.Get(QStringLiteral("SetRes")))
            AddMethod(nullptr, QStringLiteral("SetRes"), new TSetResultFunction);
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Probe")))
            AddMethod(nullptr, QStringLiteral("Probe"), new TProbeFunction);
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Note")))
            AddMethod(nullptr, QStringLiteral("Note"), new TNoteFunction);

        OutLines().clear();
        com.Window = &window;
        // This is how a run without a control reaches the window it locks: from the table to its
        // form, and from there to Window.
        table.OwnerForm = &com;
        g_probedWindow = &window;
    }
    ~TfEventRuns() override
    {
        table.OwnerForm = nullptr;
        // Done in the destructor's body, while window still exists; the members are destroyed only
        // after it, and no lock may be left on a dead window.
        FormLocks().Clear();
        g_probedWindow = nullptr;
    }
    // True means the operation may go on. A text that cannot be resolved leaves as an exception,
    // not as false.
    bool Run(const char* text, bool tolerant = false, QObject* control = nullptr)
    {
        TTfEventRun run;
        run.Tolerant = tolerant;
        run.Control = control;
        return TService<ITfEventProcedures>::Get().RunTfEventProcedure(QString::fromUtf8(text), &table, run);
    }
    QObject window;
    TTfCom com;
    TXTable table;
};

TEST_F(TfEventRuns, ResultsDecideWhetherTheOperationGoesOn)
{
    // A tolerant run looks at the result text: "ошибка" set by the script itself passes just as
    // the one left by a failure does.
    struct TCase {
        const char* text;
        bool tolerant;
        bool passes;
    } cases[] = {
        {"Probe\n", false, true},                   // no result set: "0"
        {"SetRes(\"0\")\n", false, true},
        {"SetRes(\"1\")\n", false, false},
        {"SetRes(\"\")\n", false, false},           // an empty result stops too
        {"y = 2 +\n", false, false},                // failed: "ошибка"
        {"y = 2 +\n", true, true},
        {"SetRes(\"ошибка\")\n", true, true},
    };
    for (const TCase& c : cases) {
        boxes.clear();
        EXPECT_EQ(Run(c.text, c.tolerant), c.passes) << c.text << " tolerant " << c.tolerant << " " << boxes.join("/").toStdString();
        // Checked after stopped and failed runs too, since a lock that outlived its run would
        // block the window.
        EXPECT_FALSE(FormLocks().IsLocked(&window)) << c.text;
    }
}

TEST_F(TfEventRuns, TheWindowIsLockedForTheRunAndNestsForDataSetEvents)
{
    EXPECT_TRUE(Run("Probe\n"));
    EXPECT_EQ(OutLines(), QStringList{"lock 1"});

    OutLines().clear();
    {
        TLockForm outer(&window, false, false);
        EXPECT_TRUE(Run("Probe\n"));
        // Back from 2 to 1: the run gave up its own level only, and the outer lock holds until the
        // block ends.
        EXPECT_EQ(FormLocks().LockCount(&window), 1);
    }
    EXPECT_EQ(OutLines(), QStringList{"lock 2"});

    // An empty entry runs nothing and locks nothing.
    OutLines().clear();
    EXPECT_TRUE(Run(""));
    EXPECT_TRUE(OutLines().isEmpty());
}

TEST_F(TfEventRuns, AButtonLocksItsWindowAndASecondRunFromItIsRefused)
{
    QObject button(&window);
    // A plain QObject has no such property, so this adds a dynamic one, which can be read by name
    // like a widget's title.
    window.setProperty("windowTitle", "Клиенты");
    // The button's run holds the window, not only the button.
    EXPECT_TRUE(Run("Probe\n", false, &button));
    EXPECT_EQ(OutLines(), QStringList{"lock 1"});

    OutLines().clear();
    TLockForm busy(&window, false, false);
    boxes.clear();
    // The same outer lock that an event without a control nests into makes a run from a button
    // fail: no Probe line, one box, and the count stays at 1.
    EXPECT_FALSE(Run("Probe\n", false, &button));
    EXPECT_TRUE(OutLines().isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].endsWith("вторую запускать нельзя"));
    EXPECT_EQ(FormLocks().LockCount(&window), 1);
}

TEST_F(TfEventRuns, AFieldEventNamesItsFieldAndLocksTheWindowLikeAnyEvent)
{
    ITfEventProcedures& runner = TService<ITfEventProcedures>::Get();
    EXPECT_TRUE(runner.RunFieldEventProcedure("Note(CURFIELD)\nNote(ТЕКПОЛЕ)\nProbe\n", "переход по гиперссылке",
                                              table, "NAME"));
    // Both spellings, CURFIELD and ТЕКПОЛЕ, give the name passed as the last argument; the lines
    // stand in the order of the calls.
    EXPECT_EQ(OutLines(), (QStringList{"NAME", "NAME", "lock 1"}));
    EXPECT_FALSE(FormLocks().IsLocked(&window));
    // An empty entry runs nothing.
    OutLines().clear();
    EXPECT_TRUE(runner.RunFieldEventProcedure("", "переход по гиперссылке", table, "NAME"));
    EXPECT_TRUE(OutLines().isEmpty());
}

TEST_F(TfEventRuns, TextOrAlias)
{
    // One line of code ending in a line break is a text, not an alias.
    EXPECT_TRUE(Run("Probe\n"));
    EXPECT_EQ(OutLines(), QStringList{"lock 1"});
    // Without the break it is an alias that names no procedure.
    EXPECT_THROW(Run("Probe"), Exception);
    EXPECT_FALSE(FormLocks().IsLocked(&window)) << "an error releases the lock";
}

}  // namespace
