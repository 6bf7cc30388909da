// Formulas of bound edits and buttons, choice values, configured grid
// commands, totals and restrictions of bound grids, without widgets.
#include "screenforms/BoundControls.h"

#include "MasObTestUtil.h"
#include "common/Service.h"
#include "evaluator/Evaluate.h"
#include "screenforms/PlaceActions.h"
#include "tables/RestrictInfo.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Keeps the evaluator's global function tables alive for the length of a test. The destructor
// takes them down in the reverse order of their creation.
class TEvalGlobalsScope {
public:
    TEvalGlobalsScope()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
    }
    ~TEvalGlobalsScope()
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
};

// Group G and name SUM make the place "G@SUM"; an alternative name ИТОГ makes it reachable as
// "G.ИТОГ" too.
TRef<TMesto> Place(const QString& group, const QString& name, const QString& base, const QString& alt = QString())
{
    return MakeRef<TMesto>(TMName(name, group, base, name.toLower(), QString(), QString(), alt), 0);
}

class TestForm;

// An edit as its form sees it: the shown value and the messages it sent.
class TTestEdit : public IMasEditView, public IMestoControl {
public:
    // Logic is the first member, so it is constructed before Shown, Hint and m_form. It may keep
    // the references passed here, but its constructor must not call back into the view.
    TTestEdit(TestForm& form, TMesto* place, TMasOb* masOb) : Logic(*this, this, place, masOb), m_form(form)
    {
        // The place may be null: such an edit shows a computed value and stores it nowhere.
        if (place)
            place->Control = this;
    }
    TMValue ShownValue() const override { return Shown; }
    void ShowValue(const TMValue& value) override
    {
        Shown = value;
        ++Shows;
    }
    void SetHintText(const QString& hint) override { Hint = hint; }
    void ShowError(const std::exception& error) override { Errors << QString::fromUtf8(error.what()); }
    // Defined after TestForm, because the body needs the complete class.
    void Notify(const QString& name) override;
    qintptr RefreshFromPlace() override { return Logic.RefreshFromPlace(); }
    void NotifyPlaceChanged(const QString& fullName) override { Notify(fullName); }

    TMasEditLogic Logic;
    TMValue Shown;
    // Counts the calls, which tells an edit that was not touched from one that was shown the same
    // value again.
    int Shows = 0;
    QString Hint;
    QStringList Errors;
    // Names of the notifications sent, in order; tests read from it whether and how often a result
    // was announced.
    QStringList Sent;

private:
    TestForm& m_form;
};

// Offers every notification to all its edits, as the form's dispatch does.
class TestForm {
public:
    // Plain pointers to edits that live in the test body; the list decides which edits hear a
    // notification.
    std::vector<TTestEdit*> Edits;
    int Depth = 0;
    int MaxDepth = 0;
    void Perform(const QString& name)
    {
        ++Depth;
        MaxDepth = std::max(MaxDepth, Depth);
        // An edit that recomputes calls Notify, which enters Perform again. The limit turns an
        // endless chain into a test failure before the stack overflows.
        ASSERT_LT(Depth, 20) << "the notifications do not stop";
        // The sender is offered its own notification as well, so its logic has to cope with
        // hearing about its own place.
        for (TTestEdit* edit : Edits)
            edit->Logic.PlaceChanged(true, name);
        --Depth;
    }
};

void TTestEdit::Notify(const QString& name)
{
    // Recorded before the dispatch, so the names stand in sending order even when the dispatch
    // causes further ones.
    Sent << name;
    m_form.Perform(name);
}

class TTestButton : public IMasButtonView {
public:
    TTestButton(TMesto* place, TMasOb* masOb) : Logic(*this, place, masOb) {}
    void SetButtonEnabled(bool enabled) override { Enabled = enabled; }
    void SetHintText(const QString& hint) override { Hint = hint; }
    QString DesignHint() const override { return QStringLiteral("подсказка формы"); }
    void ShowError(const std::exception& error) override { Errors << QString::fromUtf8(error.what()); }

    TMasButtonLogic Logic;
    bool Enabled = true;
    // The starting text shows that no hint was set at all, which differs from a hint set to an
    // empty string.
    QString Hint = QStringLiteral("<none>");
    QStringList Errors;
};

class BoundControlsTest : public MasObFixture {
protected:
    // Declared first: the function tables exist before the array and the form are constructed and
    // are destroyed after them.
    TEvalGlobalsScope globals;
    TMasOb array;
    TestForm form;

    TMesto* Add(const QString& name, const QString& base, const TMValue& value, const QString& alt = QString())
    {
        TMesto* place = array.AddMesto(Place(QStringLiteral("G"), name, base, alt));
        // Assigned directly and without a notification, so the starting values set off no formula.
        place->Value = value;
        return place;
    }
    // Plays the part of a change made elsewhere on the form: the value is stored first, then the
    // full name, such as "G@A", is offered to the edits, which compute from the new value.
    void SetValue(TMesto* place, const TMValue& value)
    {
        place->Value = value;
        form.Perform(place->FullName());
    }
};

}  // namespace

TEST_F(BoundControlsTest, DependencyListFindsPlacesByEveryName)
{
    TMesto* sum = Add(QStringLiteral("SUM"), QStringLiteral("PLNUM"), TMValue(1.0), QStringLiteral("ИТОГ"));
    array.AddSecondName(sum, TMName(QStringLiteral("TOTAL"), QStringLiteral("H"), QStringLiteral("PLNUM"),
                                    QString(), QString(), QString(), QString()));
    TMesto* other = Add(QStringLiteral("OTHER"), QStringLiteral("PLNUM"), TMValue(2.0));

    struct Case {
        const char* dependency;
        int sum;    // index for the SUM place
        int other;  // index for OTHER
    };
    // The numbers are indexes in a list of one dependency, so 0 means found and -1 not found. Case
    // does not matter, and the main, alternative and second names lead to the same place; "SUM"
    // without its group matches nothing.
    const Case cases[] = {
        {"g@sum", 0, -1}, {"G.ИТОГ", 0, -1}, {"H@TOTAL", 0, -1}, {"G@OTHER", -1, 0}, {"SUM", -1, -1},
    };
    for (const Case& c : cases) {
        TPlaceFormula formula;
        formula.AddDependency(QString::fromUtf8(c.dependency));
        EXPECT_EQ(formula.IndexOfDependentPlace(sum), c.sum) << c.dependency;
        EXPECT_EQ(formula.IndexOfDependentPlace(other), c.other) << c.dependency;
        // The lookup by text ignores case too: "g@sum" was added and "G@SUM" finds it.
        EXPECT_EQ(formula.FindDependency(QString::fromUtf8(c.dependency).toUpper()), 0);
    }

    TPlaceFormula parsed;
    parsed.Setup(QStringLiteral("G@SUM + g@other * 2"), &array);
    ASSERT_EQ(parsed.DependencyCount(), 2);
    // The test leaves the order of the collected dependencies open and asks just that both places
    // are found.
    EXPECT_GE(parsed.IndexOfDependentPlace(sum), 0);
    EXPECT_GE(parsed.IndexOfDependentPlace(other), 0);
    // SUM is 1 and OTHER is 2, so 1 + 2 * 2 gives 5.
    EXPECT_DOUBLE_EQ(parsed.Evaluate().AsFloat(), 5.0);
    other->Value = TMValue(10.0);
    // A changed place has to be handed to the formula before the next evaluation; with OTHER at 10
    // the result is 1 + 10 * 2 = 21.
    parsed.UpdateScope(*other);
    EXPECT_DOUBLE_EQ(parsed.Evaluate().AsFloat(), 21.0);
}

TEST_F(BoundControlsTest, FormulaEditsRecomputeOnOtherPlacesAndStopCycles)
{
    // Its own place in its formula: a change of it only shows.
    TMesto* a = Add(QStringLiteral("A"), QStringLiteral("PLNUM"), TMValue(1.0), QStringLiteral("AA"));
    TMesto* b = Add(QStringLiteral("B"), QStringLiteral("PLNUM"), TMValue(2.0));
    TTestEdit edit(form, a, &array);
    form.Edits.push_back(&edit);
    // Setting a formula that names places computes nothing yet, so the edit is not shown and A
    // keeps its 1.
    edit.Logic.SetFormula(QStringLiteral("G@A + G@B"));
    EXPECT_EQ(edit.Shows, 0);

    // A takes 5 as entered. Were the formula run here, it would give 5 + 2 = 7 and overwrite the
    // entry.
    SetValue(a, TMValue(5.0));
    EXPECT_DOUBLE_EQ(edit.Shown.AsFloat(), 5.0) << "its own place only shows";
    EXPECT_TRUE(edit.Sent.isEmpty());

    // A change of the other place does recompute: 5 + 10 = 15, which is stored in A and shown.
    SetValue(b, TMValue(10.0));
    EXPECT_DOUBLE_EQ(a->Value.AsFloat(), 15.0);
    // The result is announced under both names of the place, so that formulas using either one
    // hear of it. Both announcements come back to this edit, where they only show the value and
    // start no new round.
    EXPECT_EQ(edit.Sent, QStringList({QStringLiteral("G@A"), QStringLiteral("G.AA")}));
    EXPECT_DOUBLE_EQ(edit.Shown.AsFloat(), 15.0);
    // The result keeps the numeric type of the place.
    EXPECT_EQ(a->Value.GetType(), vtNumber);
}

TEST_F(BoundControlsTest, EditsDependingOnEachOtherStopAfterOneRound)
{
    TMesto* a = Add(QStringLiteral("A"), QStringLiteral("PLNUM"), TMValue(0.0));
    TMesto* b = Add(QStringLiteral("B"), QStringLiteral("PLNUM"), TMValue(0.0));
    TMesto* c = Add(QStringLiteral("C"), QStringLiteral("PLNUM"), TMValue(0.0));
    TTestEdit editA(form, a, &array);
    TTestEdit editB(form, b, &array);
    form.Edits = {&editA, &editB};
    editA.Logic.SetFormula(QStringLiteral("G@B + G@C"));
    editB.Logic.SetFormula(QStringLiteral("G@A * 2"));

    // C = 3 makes A = 0 + 3 = 3; the notice of A makes B = 3 * 2 = 6; the notice of B reaches A
    // again, which is still being recomputed and is left alone. Without that stop A would become 6
    // + 3 = 9 and the two would drive each other on.
    SetValue(c, TMValue(3.0));
    EXPECT_DOUBLE_EQ(a->Value.AsFloat(), 3.0);
    EXPECT_DOUBLE_EQ(b->Value.AsFloat(), 6.0);
    // One notice from each edit shows that the round ran once.
    EXPECT_EQ(editA.Sent.count(QStringLiteral("G@A")), 1);
    EXPECT_EQ(editB.Sent.count(QStringLiteral("G@B")), 1);
    // The list belongs to the array, so the edits on it share one record of what is being
    // recomputed.
    EXPECT_TRUE(array.Recomputing.empty()) << "the list empties after the step";
}

TEST_F(BoundControlsTest, EditWithoutPlaceAndErrors)
{
    TTestEdit constant(form, nullptr, &array);
    // A formula without places has no change to wait for, so it is computed and shown as soon as
    // it is set; the result also becomes the hint.
    constant.Logic.SetFormula(QStringLiteral("2 + 3"));
    EXPECT_EQ(constant.Shows, 1);
    EXPECT_DOUBLE_EQ(constant.Shown.AsFloat(), 5.0);
    EXPECT_EQ(constant.Hint, QStringLiteral("5"));

    TMesto* b = Add(QStringLiteral("B"), QStringLiteral("PLNUM"), TMValue(2.0));
    TTestEdit shown(form, nullptr, &array);
    form.Edits = {&shown};
    shown.Logic.SetFormula(QStringLiteral("G@B * 10"));
    EXPECT_EQ(shown.Shows, 0) << "a formula over places waits for a change";
    SetValue(b, TMValue(4.0));
    EXPECT_DOUBLE_EQ(shown.Shown.AsFloat(), 40.0);

    // An error leaves the edit as it was.
    TMesto* a = Add(QStringLiteral("A"), QStringLiteral("PLNUM"), TMValue(7.0));
    TTestEdit failing(form, a, &array);
    // Replaces the list, so the edit from the step above no longer hears the change of B.
    form.Edits = {&failing};
    failing.Logic.SetFormula(QStringLiteral("G@B + НЕТ_ТАКОЙ_ФУНКЦИИ(1)"));
    // The unknown function makes the evaluation fail. The error reaches ShowError once, A keeps
    // its 7, and no notice goes out, so edits depending on A are not disturbed.
    SetValue(b, TMValue(1.0));
    EXPECT_EQ(failing.Errors.size(), 1);
    EXPECT_DOUBLE_EQ(a->Value.AsFloat(), 7.0);
    EXPECT_TRUE(failing.Sent.isEmpty());
}

TEST_F(BoundControlsTest, ButtonAvailability)
{
    TMesto* n = Add(QStringLiteral("N"), QStringLiteral("PLNUM"), TMValue(0.0));
    TMesto* t = Add(QStringLiteral("T"), QStringLiteral("PLTEXT"), TMValue(QStringLiteral("")));

    // The save button without formula follows the message's flag.
    TTestButton save(nullptr, &array);
    save.Logic.ButtonCommand = bcSave;
    // With no formula set the place name is of no use and stays empty; the first argument alone
    // switches the button.
    save.Logic.PlaceChanged(true, QString());
    EXPECT_TRUE(save.Enabled);
    save.Logic.PlaceChanged(false, QString());
    EXPECT_FALSE(save.Enabled);

    struct Case {
        const char* formula;
        const char* text;  // value of G@T
        bool enabled;
        const char* hint;
    };
    // A text result can carry a prefix: "H1=" enables and "H0=" disables, and the trimmed rest
    // becomes the hint. A rest of "*" brings back the hint designed on the form, and an empty rest
    // clears it. Without a prefix, empty text disables, other text enables, and the hint is left
    // alone. N is 0 throughout, so "G@N > 0" is off and "G@N + 1" is on.
    const Case cases[] = {
        {"G@N > 0", "", false, "<none>"},  // logical: empty
        {"G@N + 1", "", true, "<none>"},
        {"G@T", "", false, "<none>"},
        {"G@T", "есть", true, "<none>"},
        {"G@T", "H1=  можно ", true, "можно"},
        {"G@T", "H0=*", false, "подсказка формы"},
        {"G@T", "H0=", false, ""},
    };
    for (const Case& c : cases) {
        // A new button for each case, so that no state or hint carries over from the one before.
        TTestButton button(nullptr, &array);
        button.Logic.ButtonCommand = bcNone;
        t->Value = TMValue(QString::fromUtf8(c.text));
        button.Logic.SetFormula(QString::fromUtf8(c.formula), false);
        // Both places are announced for each formula, though it uses just one of them; the notice
        // of the other must not spoil the result.
        button.Logic.PlaceChanged(true, QStringLiteral("G@T"));
        button.Logic.PlaceChanged(true, QStringLiteral("G@N"));
        EXPECT_EQ(button.Enabled, c.enabled) << c.formula << " / " << c.text;
        EXPECT_EQ(button.Hint, QString::fromUtf8(c.hint)) << c.formula << " / " << c.text;
        EXPECT_TRUE(button.Errors.isEmpty());
    }

    // A save button with a formula: the formula wins over the flag.
    TTestButton guarded(nullptr, &array);
    guarded.Logic.ButtonCommand = bcSave;
    guarded.Logic.SetFormula(QStringLiteral("G@N"), false);
    // A save button with a formula counts as disabled from the start, although false was passed;
    // it has to wait for the formula's first result.
    EXPECT_TRUE(guarded.Logic.Disabled);
    // The flag says true, but N is 0 and the formula decides: the button stays off until N becomes
    // 1.
    guarded.Logic.PlaceChanged(true, QStringLiteral("G@N"));
    EXPECT_FALSE(guarded.Enabled);
    // Set directly, since the button is not among the form's edits and is notified by hand on the
    // next line.
    n->Value = TMValue(1.0);
    guarded.Logic.PlaceChanged(true, QStringLiteral("G@N"));
    EXPECT_TRUE(guarded.Enabled);

    // Another command created disabled stays off whatever the formula says.
    TTestButton designed(nullptr, &array);
    designed.Logic.ButtonCommand = bcPrint;
    designed.Logic.SetFormula(QStringLiteral("G@N"), true);
    // N is 1 by now, so the formula alone would enable the button; what keeps it off is the true
    // passed to SetFormula.
    designed.Logic.PlaceChanged(true, QStringLiteral("G@N"));
    EXPECT_FALSE(designed.Enabled);
}

namespace {
// Knows a single procedure name. Run is empty, because the test asks about availability and
// executes nothing.
class TKnownProcedures : public IBPActionRunner {
public:
    bool HasProcedure(const QString& alias) override { return alias == QStringLiteral("ЕСТЬ"); }
    void Run(TBPActionCall&) override {}
};
}  // namespace

TEST_F(BoundControlsTest, ProcedureButtonEnabledByItsText)
{
    TKnownProcedures procedures;
    // The service keeps a pointer to a local object, so it has to be unregistered before the test
    // returns. The loop uses EXPECT, not ASSERT, so a failed case cannot skip that step.
    TService<IBPActionRunner>::Register(&procedures);
    struct Case {
        quint16 command;
        const char* text;
        bool enabled;
    };
    // For a procedure button the text is either the name of a known procedure or the procedure's
    // own lines. The stub denies knowing "X=1\r\nRETURN", so that case is enabled by the text
    // itself. Other commands do not depend on the text.
    const Case cases[] = {
        {bcProcedure, "", false},       {bcProcedure, "НЕТ", false}, {bcProcedure, "ЕСТЬ", true},
        {bcProcedure, "X=1\r\nRETURN", true}, {bcSave, "", true},    {bcCancel, "НЕТ", true},
    };
    for (const Case& c : cases) {
        TTestButton button(nullptr, &array);
        button.Logic.ButtonCommand = c.command;
        button.Logic.CommandText = QString::fromUtf8(c.text);
        EXPECT_EQ(button.Logic.ShouldBeEnabled(), c.enabled) << c.command << " " << c.text;
    }
    TService<IBPActionRunner>::Unregister(&procedures);
}

TEST_F(BoundControlsTest, CheckBoxValuesFromTheBindingText)
{
    struct Case {
        const char* binding;
        qint16 type;
        bool changed;
        const char* checked;
        const char* unchecked;
    };
    // After the place come the checked value, its caption, the unchecked value and its caption,
    // separated by semicolons. "G@I;1;Да;0" gives 1 and 0; "G@I;5" leaves out the unchecked value,
    // which becomes 0 for an integer. With no values given, a logical place gets its two states
    // and a text place two empty texts. An unknown type is refused.
    const Case cases[] = {
        {"G@L", vtLogical, true, "Да", "Нет"},
        {"G@T", vtText, true, "", ""},
        {"G@T;Y;Включено;N;Выключено", vtText, true, "Y", "N"},
        {"G@I;1;Да;0", vtInteger, true, "1", "0"},
        {"G@I;5", vtInteger, true, "5", "0"},
        {"G@U;1;a;0;b", vtUnknown, false, "", ""},
    };
    for (const Case& c : cases) {
        // Both start as "x", so a value that the parser failed to set would show up in the
        // comparisons.
        TMValue checked(QStringLiteral("x"));
        TMValue unchecked(QStringLiteral("x"));
        EXPECT_EQ(ParseCheckValues(QString::fromUtf8(c.binding), c.type, checked, unchecked), c.changed)
            << c.binding;
        if (!c.changed)
            continue;
        // The values take the type of the place, not that of the binding text: "5" for an integer
        // place becomes an integer.
        EXPECT_EQ(checked.GetType(), c.type) << c.binding;
        EXPECT_EQ(checked.GetText(), QString::fromUtf8(c.checked)) << c.binding;
        EXPECT_EQ(unchecked.GetText(), QString::fromUtf8(c.unchecked)) << c.binding;
    }
}

TEST_F(BoundControlsTest, ChoiceValuesAndTheirType)
{
    TChoiceValues values;
    values.Add(TMValue(1));
    values.Add(TMValue(2));
    values.Add(TMValue(QStringLiteral("2")));
    // The integer 2 stands at index 1 and the text "2" at index 2; each is found at its own index,
    // although both read the same.
    EXPECT_EQ(values.IndexOf(TMValue(2)), 1);
    EXPECT_EQ(values.IndexOf(TMValue(QStringLiteral("2"))), 2) << "typed equality";
    EXPECT_EQ(values.IndexOf(TMValue(3)), -1);

    TMesto* i = Add(QStringLiteral("I"), QStringLiteral("PLINT"), TMValue(1));
    EXPECT_TRUE(CheckChoiceType(TMValue(5), *i));
    EXPECT_TRUE(boxes.isEmpty());
    // The text "5" is refused for an integer place even though it could be converted, and the user
    // gets a message; the matching type above passes silently.
    EXPECT_FALSE(CheckChoiceType(TMValue(QStringLiteral("5")), *i));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверное значение для места")});
}

TEST(ConfiguredButtons, ReadOnceAndLookedUpByAlias)
{
    TConfiguredButtons config;
    int reads = 0;
    const TConfiguredButtons::TReader reader = [&reads] {
        ++reads;
        // Alias and list are trimmed at the ends, and the empty name between two semicolons is
        // kept, so " A;;b " gives A, an empty name and b. "docs" repeats the first alias in
        // another case and is ignored: the first entry wins.
        return std::vector<std::pair<QString, QString>>{{QStringLiteral(" DOCS "), QStringLiteral(" A;;b ")},
                                                        {QStringLiteral("docs"), QStringLiteral("LATER")},
                                                        {QStringLiteral("EMPTY"), QString()}};
    };
    struct Case {
        const char* alias;
        QStringList names;
    };
    // An alias with an empty list gives no names, not one empty name, and so looks the same as an
    // unknown alias.
    const Case cases[] = {
        {"DOCS", {"A", "", "b"}}, {"Docs", {"A", "", "b"}}, {"EMPTY", {}}, {"NONE", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.ButtonsOf(QString::fromUtf8(c.alias), reader), c.names) << c.alias;
    EXPECT_EQ(reads, 1) << "two grids read the configuration once";

    // A failed read is not repeated.
    TConfiguredButtons failing;
    int attempts = 0;
    const TConfiguredButtons::TReader broken = [&attempts]() -> std::vector<std::pair<QString, QString>> {
        ++attempts;
        throw Exception(QStringLiteral("Запрос CFG_BUTTONS не найден"));
    };
    // The first call passes the error on to its caller. The second gets an empty list without
    // running the reader again, so a broken configuration is reported once and not for each grid.
    EXPECT_THROW(failing.ButtonsOf(QStringLiteral("DOCS"), broken), Exception);
    EXPECT_TRUE(failing.ButtonsOf(QStringLiteral("DOCS"), broken).isEmpty());
    EXPECT_EQ(attempts, 1);
}

TEST(ConfiguredButtons, ToolsTakenForTheMenu)
{
    // The fields are the name, the caption, the procedure text, whether the tool changes data, and
    // the shortcut.
    const std::vector<TConfiguredTool> tools = {
        {"CALC", "Расчёт", "RUN CALC", false, ""},
        {"FILL", "Заполнить", "RUN FILL", true, "Ctrl+F"},
        {"EMPTY", "Пустая", "", false, ""},
        {"PRINT", "Печать", "RUN PRINT", false, "Ctrl+P"},
        {"COPY", "Копия", "RUN COPY", false, "Ctrl+K"},
    };
    struct Case {
        const char* what;
        QStringList names;
        bool readOnly;
        QStringList menuShortcuts;
        QStringList taken;
    };
    // The result follows the order of the requested names, not that of the tools. PRINT is dropped
    // when the menu already uses Ctrl+P, while COPY with Ctrl+K stays.
    const Case cases[] = {
        {"order kept, case ignored", {"print", "Calc"}, false, {}, {"PRINT", "CALC"}},
        {"unknown and procedure-less skipped", {"NONE", "EMPTY", "", "CALC"}, false, {}, {"CALC"}},
        {"data-changing off on read-only", {"FILL", "CALC"}, true, {}, {"CALC"}},
        {"data-changing on when writable", {"FILL"}, false, {}, {"FILL"}},
        {"shortcut already in the menu", {"PRINT", "COPY"}, false, {"Ctrl+P"}, {"COPY"}},
    };
    for (const Case& c : cases) {
        QStringList taken;
        for (const TConfiguredTool* tool : SelectConfiguredTools(c.names, tools, c.readOnly, c.menuShortcuts))
            taken << tool->Name;
        EXPECT_EQ(taken, c.taken) << c.what;
    }
}

TEST(GridTotals, KindsOverRows)
{
    struct Case {
        const char* what;
        int kind;
        std::vector<double> rows;
        double result;
    };
    // Kind 1 adds up, 4 takes the maximum and 5 the minimum; with no rows each of them gives 0.
    // The maximum of -3, -1 and -2 must be -1, which fails if the running value starts at 0
    // instead of at the first row.
    const Case cases[] = {
        {"sum", 1, {1.5, 2, -0.5}, 3},       {"sum of none", 1, {}, 0},
        {"max", 4, {-3, -1, -2}, -1},        {"min of positives", 5, {4, 2, 9}, 2},
        {"min of none", 5, {}, 0},           {"max of none", 4, {}, 0},
    };
    for (const Case& c : cases) {
        TTotalFold fold(c.kind);
        for (double row : c.rows)
            fold.Add(TMValue(row));
        EXPECT_DOUBLE_EQ(fold.Result().AsFloat(), c.result) << c.what;
    }

    const TNullDate d1(TDateTime(45000)), d2(TDateTime(45010)), d3(TDateTime(45005));
    TMValue empty;
    // An empty value that still has the date type, as a row with no date in it would give.
    empty.SetEmpty(vtDate);
    TTotalFold max(4);
    // The empty date does not disturb the maximum: 45000, then 45010, which 45005 cannot replace.
    for (const TMValue& v : {TMValue(d1), empty, TMValue(d2), TMValue(d3)})
        max.Add(v);
    EXPECT_EQ(max.Result().AsDate(), d2);
    // An empty date starts the running minimum anew.
    TTotalFold min(5);
    for (const TMValue& v : {TMValue(d1), empty, TMValue(d2), TMValue(d3)})
        min.Add(v);
    // 45000 is forgotten at the empty row; the minimum then runs over 45010 and 45005 and ends at
    // 45005, not at the smallest date of the rows.
    EXPECT_EQ(min.Result().AsDate(), d3);
}

TEST(GridRestriction, KeptOrRebuiltFromTheFormulaFields)
{
    struct Case {
        const char* what;
        QStringList keys;
        QStringList vals;
        QStringList fields;
        bool fits;
    };
    // A field fits when it is one of the keys and the keys before it have values: LINE fits while
    // DOC is "5" and fails while DOC is empty. One field outside the keys, such as ROW, makes the
    // whole list unfit.
    const Case cases[] = {
        {"the key fields themselves", {"DOC", "LINE"}, {"", ""}, {"DOC"}, true},
        {"a later key with the earlier valued", {"DOC", "LINE"}, {"5", ""}, {"LINE"}, true},
        {"a later key with the earlier empty", {"DOC", "LINE"}, {"", ""}, {"LINE"}, false},
        {"a field that is no key", {"DOC"}, {""}, {"AMOUNT"}, false},
        {"a key beyond the keys in force", {"DOC", "LINE"}, {"", ""}, {"DOC", "ROW"}, false},
    };
    for (const Case& c : cases) {
        TRestrictInfo info;
        for (int i = 0; i < c.keys.size(); ++i) {
            info.KeyFields[size_t(i)] = c.keys.at(i);
            info.KeyVals[size_t(i)] = c.vals.at(i);
        }
        info.NumKeyFields = int(c.keys.size());
        // Set to 1 so that the zero expected after rebuilding shows a real reset.
        info.NumKeyVals = 1;
        EXPECT_EQ(RestrictionFits(info, c.fields), c.fits) << c.what;
        if (c.fits)
            continue;
        // The formula fields replace the old keys in their own order, and the old values are
        // dropped with them.
        RebuildRestriction(info, c.fields);
        EXPECT_EQ(info.NumKeyFields, c.fields.size()) << c.what;
        EXPECT_EQ(info.NumKeyVals, 0) << c.what;
        // Goes over the full array and not just the new keys, so leftovers of a longer key list
        // are caught. Past the end of the fields, value(i) gives an empty string: for AMOUNT
        // alone, slot 0 holds it and the others must be empty.
        for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
            EXPECT_EQ(info.KeyFields[size_t(i)], c.fields.value(i)) << c.what;
            EXPECT_TRUE(info.KeyVals[size_t(i)].isEmpty()) << c.what;
        }
    }
}

TEST(GridColumns, ConditionSegmentsFollowTheValue)
{
    struct Case {
        const char* what;
        const char* condition;
        const char* field;
        const char* old;
        TMValue value;
        const char* after;
        const char* shown;
    };
    // The old value is given without quotes for numbers and texts alike. A text is quoted in the
    // condition with inner quotes doubled, so O'K becomes 'O''K', while the shown text stays
    // plain. An empty text becomes one blank in both places. Without a matching segment the
    // condition stays as it was, but the new value is still shown.
    const Case cases[] = {
        {"number", "A=1 AND KOD=5", "KOD", "5", TMValue(7.0), "A=1 AND KOD=7", "7"},
        {"text quoted", "KOD='X' AND B=2", "KOD", "X", TMValue(QStringLiteral("Y")), "KOD='Y' AND B=2", "Y"},
        {"quote in the value", "KOD='X'", "KOD", "X", TMValue(QStringLiteral("O'K")), "KOD='O''K'", "O'K"},
        {"empty text shows a blank", "KOD='X'", "KOD", "X", TMValue(QStringLiteral("")), "KOD=' '", " "},
        {"segment absent", "B=2", "KOD", "X", TMValue(QStringLiteral("Y")), "B=2", "Y"},
    };
    for (const Case& c : cases) {
        QString condition = QString::fromUtf8(c.condition);
        // The condition is changed in place, so it has to be a variable of its own; the returned
        // text is what the column displays.
        const QString shown = UpdateConditionSegment(condition, QString::fromUtf8(c.field),
                                                     QString::fromUtf8(c.old), c.value);
        EXPECT_EQ(condition, QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.what;
    }
}
