// Place actions: where an action's function is found, how a procedure's
// result decides, and the document date rule.
#include "MasObTestUtil.h"

#include "common/NumUtils.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"

#include <QDir>
#include <QFile>

namespace {

// The procedure catalogue: each alias answers with its result text, or
// fails, or aborts.
class TRunnerDouble : public IBPActionRunner {
public:
    // An alias counts as known once a test has put an entry into Results, even an empty one, so
    // leaving an alias out is how a missing procedure is played.
    bool HasProcedure(const QString& alias) override { return Results.contains(alias); }
    void Run(TBPActionCall& call) override
    {
        // The call is noted before any result is looked at, so a procedure that fails leaves its
        // trace in Calls too. Mesto is noted as the caller passed it, which lets a test check the
        // form of the name.
        Calls << call.Alias + u'/' + call.Mesto;
        const QString result = Results.value(call.Alias);
        if (result == QLatin1String("<error>"))
            throw EBPActionError(QStringLiteral("Ошибка в строке 3 процедуры ") + call.Alias);
        if (result == QLatin1String("<abort>"))
            throw EAbort();
        call.MentionsArg = false;
        call.Result = result;
        call.ReadOnly = SetReadOnly;
    }
    QMap<QString, QString> Results;
    QStringList Calls;
    bool SetReadOnly = false;
};

// A form that changes nothing on screen: it keeps messages as text and remembers that view mode
// was asked for. ReadOnly starts false, so to the code under test the form is editable unless a
// test says otherwise.
class TActionsForm : public IPlaceForm {
public:
    void PerformMessage(quint32 message, qintptr wParam, const QString& lParam) override
    {
        // The text argument is put in last, so a percent sign inside it can't be taken for a
        // placeholder.
        Messages << QStringLiteral("%1/%2/%3").arg(message).arg(wParam).arg(lParam);
    }
    bool IsReadOnly() const override { return ReadOnly; }
    void SetViewMode(const QString&) override { ViewMode = true; }
    QStringList Messages;
    bool ReadOnly = false;
    bool ViewMode = false;
};

// Answers with the same Rate for whatever currency and date it is asked about, and reports success
// each time, so a test controls the comparison through Rate alone.
class TRates : public IDocumentServices {
public:
    bool CurrencyRate(const QString&, const TMValue&, double& rate) override
    {
        rate = Rate;
        return true;
    }
    double Rate = 0;
};

// Global because a registered action is a plain function with nowhere to keep state. It outlives a
// single test, so SetUp empties it.
QStringList g_programCalls;
void ProgramAction(TAppContextRec*, void* context, TMesto* place, TMasOb*)
{
    g_programCalls << place->FullName();
    // The context arrives untyped. The cast holds because the test runs this function through
    // RunValidAction, which is given a TValidInfo. Clearing Apply leaves a mark the test can see
    // in its own info.
    static_cast<TValidInfo*>(context)->Apply = false;
}

class PlaceActions : public MasObFixture {
protected:
    void SetUp() override
    {
        MasObFixture::SetUp();
        g_programCalls.clear();
        // The registration lies outside the fixture object, so it would last into later tests if
        // TearDown did not take it back under the same name.
        RegisterPlaceAction(QStringLiteral("ProgramAction"), ProgramAction);
    }
    void TearDown() override
    {
        UnregisterPlaceAction(QStringLiteral("ProgramAction"));
        MasObFixture::TearDown();
    }
    TMesto& AddText(const QString& group, const QString& name, const QString& value = QString())
    {
        // The array takes the new place, and the reference handed back is good as long as the
        // place stays alive there. The name carries no field, so these places live without a data
        // set.
        TMesto* place = masOb.AddMesto(MakeRef<TMesto>(TMName(name, group, QString(), name, QString(), QString(),
                                                              QString()),
                                                       0));
        place->Value = TMValue(value);
        return *place;
    }

    TMasOb masOb;
    TRunnerDouble runner;
    // Declared after runner, so it is destroyed first and the service is withdrawn while the
    // runner still exists.
    TServiceScope<IBPActionRunner> runnerScope{&runner};
};

TEST_F(PlaceActions, TheProgramIsAskedFirstAndLibrariesOnlyInThePluginFolder)
{
    TMesto& place = AddText(QStringLiteral("DOC"), QStringLiteral("X"));
    TValidInfo info;
    // The program's own function, though a library is named.
    RunValidAction(TMValid(QStringLiteral("ProgramAction"), QStringLiteral("REE.DLL"), false), info, place, masOb);
    // The name registered by the fixture is enough: REE.DLL is named but no load error comes up,
    // and the function sees the place under its full name, group and name joined by @.
    EXPECT_EQ(g_programCalls, QStringList{QStringLiteral("DOC@X")});
    EXPECT_FALSE(info.Apply);

    const QString missingModule = QStringLiteral("Не загрузить модуль, необходимый для выполнения операции:\n");
    struct Case {
        const char* module;
        QString message;
    };
    // "m" is the maths library on the search path: it is not looked for there.
    const Case cases[] = {
        {"m", missingModule + "m"},
        {"../lib/m", missingModule + "../lib/m"},
        {"/usr/lib/x86_64-linux-gnu/libm.so.6", missingModule + "/usr/lib/x86_64-linux-gnu/libm.so.6"},
        {"NOSUCH.DLL", missingModule + "NOSUCH.DLL"},
        {"", QStringLiteral("Эта операция в данном модуле не предусмотрена")},
    };
    // A lookup that returns instead of throwing reaches ADD_FAILURE, which notes the failure and
    // lets the remaining cases run. The module text is expected in the message exactly as it was
    // given, path included; with no module named the message is a different one.
    for (const Case& c : cases) {
        try {
            GetActionProc(TMCall(QStringLiteral("cos"), QString::fromUtf8(c.module)));
            ADD_FAILURE() << c.module;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message) << c.module;
        }
    }
    // An empty function name means there is no action: null comes back without an error, even
    // though the module named here is one that was refused above.
    EXPECT_EQ(GetActionProc(TMCall(QString(), QStringLiteral("m"))), nullptr);
}

TEST_F(PlaceActions, AProcedureResultDecidesAValidation)
{
    TMesto& place = AddText(QStringLiteral("DOC"), QStringLiteral("X"));
    // With an alternative name set, the procedure is told DOC.ИКС and not DOC@X, which the check
    // of the first call below relies on.
    place.Name.AltName = QStringLiteral("ИКС");
    struct Case {
        const char* result;
        bool apply;
    };
    // The result is read as a number: -1 refuses, 0 and 12 accept. Text that is no number, and an
    // empty result, refuse as well, so a procedure that returns nothing blocks the value.
    const Case cases[] = {{"-1", false}, {"0", true}, {"12", true}, {"abc", false}, {"", false}};
    for (const Case& c : cases) {
        // The same alias is given a new result for every case. The module is written <bp.dat> here
        // and <BP.DAT> further down, and both must lead to the procedure runner.
        runner.Results[QStringLiteral("CHECK")] = QString::fromUtf8(c.result);
        TValidInfo info;
        RunValidAction(TMValid(QStringLiteral("CHECK"), QStringLiteral("<bp.dat>"), false), info, place, masOb);
        EXPECT_EQ(info.Apply, c.apply) << c.result;
    }
    EXPECT_EQ(runner.Calls.first(), QStringLiteral("CHECK/DOC.ИКС")) << "the procedure sees the dotted name";

    TValidInfo info;
    try {
        // NONE has no entry in Results, so HasProcedure denies it and the error must name the
        // alias instead of the value being quietly accepted.
        RunValidAction(TMValid(QStringLiteral("NONE"), QStringLiteral("<BP.DAT>"), false), info, place, masOb);
        ADD_FAILURE();
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Нет бизнес-процедуры с псевдонимом NONE"));
    }
    runner.Results[QStringLiteral("BAD")] = QStringLiteral("<error>");
    // A failing procedure passes its own error type on to the caller of a validation.
    // Initialisation treats the same failure differently: it shows the text and goes on.
    EXPECT_THROW(RunValidAction(TMValid(QStringLiteral("BAD"), QStringLiteral("<BP.DAT>"), false), info, place, masOb),
                 EBPActionError);
}

TEST_F(PlaceActions, AReferenceProcedureAnswersWithItsResult)
{
    TMesto& place = AddText(QStringLiteral("DOC"), QStringLiteral("X"));
    struct Case {
        const char* result;
        bool apply;
    };
    // The word cancel, in either spelling of case, means no choice was made. Everything else here
    // is the chosen value, and so is an empty result, which a validation would have refused.
    for (const Case& c : {Case{"cancel", false}, Case{"CANCEL", false}, Case{"42", true}, Case{"", true}}) {
        runner.Results[QStringLiteral("PICK")] = QString::fromUtf8(c.result);
        TF7Info info;
        RunSprAction(TMCall(QStringLiteral("PICK"), QStringLiteral("<Bp.Dat>")), info, place, masOb);
        EXPECT_EQ(info.Apply, c.apply) << c.result;
        if (c.apply)
            EXPECT_EQ(info.Value.AsString(), QString::fromUtf8(c.result));
    }
}

TEST_F(PlaceActions, InitialisationStopsOnCancelAndGoesOnAfterAnError)
{
    TMesto& place = AddText(QStringLiteral("DOC"), QStringLiteral("X"));
    TActionsForm form;
    masOb.OwnerForm = &form;
    TValidInfo info;
    runner.Results[QStringLiteral("INIT")] = QStringLiteral("Cancel");
    // Cancel leaves as EAbort and opens no message box, so the user sees the opening stop without
    // an error text.
    EXPECT_THROW(RunInitAction(TMCall(QStringLiteral("INIT"), QStringLiteral("<BP.DAT>")), info, place, masOb), EAbort);
    EXPECT_TRUE(boxes.isEmpty());

    runner.Results[QStringLiteral("INIT")] = QStringLiteral("<error>");
    EXPECT_NO_THROW(RunInitAction(TMCall(QStringLiteral("INIT"), QStringLiteral("<BP.DAT>")), info, place, masOb));
    // The failure text is shown once and not thrown, so initialisation can go on with what
    // follows.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка в строке 3 процедуры INIT")});

    // A procedure that sets ReadOnly puts an editable form into view mode.
    runner.Results[QStringLiteral("INIT")] = QStringLiteral("0");
    runner.SetReadOnly = true;
    RunInitAction(TMCall(QStringLiteral("INIT"), QStringLiteral("<BP.DAT>")), info, place, masOb);
    EXPECT_TRUE(form.ViewMode);
    // The form is a local while masOb belongs to the fixture and outlives it, so the pointer must
    // be cleared before the test returns.
    masOb.OwnerForm = nullptr;
}

TEST_F(PlaceActions, ARefusedValueLeavesThePlaceAlone)
{
    TMesto& place = AddText(QStringLiteral("DOC"), QStringLiteral("X"), QStringLiteral("old"));
    runner.Results[QStringLiteral("NO")] = QStringLiteral("-1");
    // A refusal has to hold whether or not the standard check is asked for: the place must still
    // read old in both rounds.
    for (bool stdCheck : {false, true}) {
        // The info starts from the place's present value and gets the proposed one afterwards, so
        // both the old and the new value are known to the validation.
        TValidInfo info(place.Value);
        info.Value = TMValue(QStringLiteral("new"));
        const TMValid action(QStringLiteral("NO"), QStringLiteral("<BP.DAT>"), stdCheck);
        ValidateMesto(&action, info, place, masOb);
        EXPECT_FALSE(info.Apply) << stdCheck;
        EXPECT_EQ(place.AsText(), QStringLiteral("old")) << stdCheck;
    }
}

TEST_F(PlaceActions, ANewRegisterDateAsksForTheRateOnlyBeyondItsPrecision)
{
    TTblInfo info;
    info.TableType = QStringLiteral("REE");
    info.TableName = QStringLiteral("DOCS");
    masOb.SetTable(info);
    TMesto& date = AddText(QStringLiteral("DOC"), QStringLiteral("DATA_D"));
    // The stored date and the one proposed in the loop differ by one, so every round is a real
    // change of date.
    date.Value = TMValue(TNullDate(TDateTime(46357.0)));
    AddText(QStringLiteral("VAL"), QStringLiteral("VALCOD"), QStringLiteral("USD"));
    TMesto& rate = AddText(QStringLiteral("VAL"), QStringLiteral("VALCURS"));
    TRates rates;
    TServiceScope<IDocumentServices> ratesScope(&rates);
    // The rate is written as the program writes numbers: the logon lends the
    // rounding switch their rounding reads.
    struct TRounding : IRoundingSwitch {
        bool UseRoundN() override { return false; }
    } rounding;
    TServiceScope<IRoundingSwitch> roundingScope(&rounding);
    struct Case {
        double rate;
        bool asked;
        const char* shown;  // in the program's decimal separator
    };
    // The place holds 90. A rate of 90.00004 is off by 0.00004 and passes without a question,
    // while 90.0001 and 89.9999 are off by 0.0001 and are asked about, so the direction does not
    // matter. In the question the rate has four decimals: 1234.56789 is shown as 1234,5679.
    for (const Case& c : {Case{90.00004, false, ""}, Case{90.0001, true, "90,0001"}, Case{89.9999, true, "89,9999"},
                          Case{1234.56789, true, "1234,5679"}}) {
        // Set back every round, so that an answer to the previous question can't change what the
        // next rate is compared with.
        rate.Value = TMValue(90.0);
        boxes.clear();
        rates.Rate = c.rate;
        TValidInfo check(date.Value);
        check.Value = TMValue(TNullDate(TDateTime(46358.0)));
        // No action is passed, so the question about the rate comes from the validation's own rule
        // for this place.
        ValidateMesto(nullptr, check, date, masOb);
        EXPECT_TRUE(check.Apply);
        EXPECT_EQ(boxes.size(), c.asked ? 1 : 0) << c.rate;
        if (c.asked)
            EXPECT_EQ(boxes.first(), QStringLiteral("Для новой даты курс должен быть ") +
                                         QString::fromUtf8(c.shown) + QStringLiteral(" руб. Изменить?"));
    }
}

}  // namespace
