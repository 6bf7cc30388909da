// "BP_Period": its properties, the question "Input" asks (answered in code),
// and the flag bound to a configuration parameter of a real Firebird file,
// read with or without the operator and written only after OK.
#include "../database/ConfigDBFixture.h"
#include "BPRunTestUtil.h"

#include "common/PeriodRequest.h"
#include "procedures/BPPeriod.h"

namespace {

using namespace Qt::StringLiterals;

class PeriodTest : public ConfigDBTest {
protected:
    PeriodTest()
    {
        // Both tables are global and outlive a fixture, while GoogleTest builds a new fixture for
        // every test. The checks keep a later test from registering the same names again.
        if (!BPGlobalTables().Classes.Get(u"BP_Period"_s))
            RegisterPeriodClass();
        // The same helpers as the run fixture's, all or none.
        if (!BPGlobalTables().Functions.Get(u"Out"_s)) {
            AddMethod(nullptr, u"Out"_s, new TOutFunction);
            AddMethod(nullptr, u"Echo"_s, new TEchoFunction);
            AddMethod(nullptr, u"Fill"_s, new TFillFunction);
            AddMethod(nullptr, u"Abort"_s, new TAbortFunction);
        }
        // The list is shared between tests, so lines printed by an earlier one would otherwise
        // still be here.
        OutLines().clear();
    }
    // Answers 0 when the text ran to its end and something else after an error. Boxes and printed
    // lines are emptied first, so the checks after a call see this run alone.
    int Run(const QString& text)
    {
        OutLines().clear();
        Boxes.clear();
        BPPrg program(text, nullptr, true, nullptr);
        program.Name = u"T"_s;
        return program.RunProgram();
    }
    // The parameter's rows as "operator=value".
    QStringList Values(const QString& oboz)
    {
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(u"SELECT COD_OPER, XVALUE FROM X_VALUE WHERE XAR_OBOZ = :o ORDER BY COD_OPER, XVALUE"_s);
        q.ParamByName(u"o"_s)->SetTyped(ftString, oboz);
        q.Open();
        QStringList rows;
        // The operator code is trimmed, so a row of OPER1 holding 0 reads "OPER1=0" and a row
        // without an operator reads "=1".
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString().trimmed() + u'=' + q.Fields(1)->AsString();
        return rows;
    }

    // The question as the code under test put it, before the simulated user changes anything.
    TPeriodQuestion asked;
    bool answer = false;
    // Plays the user: it edits the question in place or throws. Left empty, the question goes back
    // as it came.
    std::function<void(TPeriodQuestion&)> user;
    // Declared after the members its lambda uses, so it is built after them and destroyed before
    // them.
    THookScope<IPeriodRequest> hook{[this](TPeriodQuestion& q) {
        asked = q;
        if (user)
            user(q);
        return answer;
    }};
};

// A date that was never set reaches the language as this number and not as a missing value, so Out
// prints it behind "t:".
const QString kEmptyDateText = QString::number(EmptyDateValue);

TEST_F(PeriodTest, ANewObjectAndItsProperties)
{
    ASSERT_EQ(Run(u"p = BP_Period\nOut p.BegDate, p.EndDate, p.flag, p.BegMayBeEmpty, p.EndMayBeEmpty, p.config"_s), 0)
        << Boxes.join(u'\n').toStdString();
    EXPECT_EQ(OutLines(), QStringList({u"t:"_s + kEmptyDateText, u"t:"_s + kEmptyDateText, u"b:0"_s, u"b:0"_s, u"b:0"_s, u"s:"_s}));

    // Assignments convert to the type of the property: the text becomes 5 March 2024 (day first),
    // flag = 1 becomes true and config = 7 becomes the text "7". In the last assignment the second
    // "=" compares, which gives true.
    const QString set = u"p = BP_Period\np.BegDate = \"05.03.2024\"\np.flag = 1\np.config = 7\n"
                        u"p.EndMayBeEmpty = 1 = 1\nOut p.BegDate, p.flag, p.config, p.EndMayBeEmpty"_s;
    ASSERT_EQ(Run(set), 0) << Boxes.join(u'\n').toStdString();
    EXPECT_EQ(OutLines(), QStringList({u"t:"_s + QString::number(EncodeDate(2024, 3, 5).Val), u"b:1"_s, u"s:7"_s,
                                       u"b:1"_s}));
    EXPECT_NE(Run(u"p = BP_Period\np.BegDate = \"не дата\""_s), 0);
}

TEST_F(PeriodTest, TheQuestionAndItsDefaults)
{
    // Input needs neither arguments nor parentheses. The hook answers false here, and that is what
    // Out prints.
    ASSERT_EQ(Run(u"p = BP_Period\nOut p.Input"_s), 0);
    EXPECT_EQ(OutLines(), QStringList({u"b:0"_s}));
    // The caption has a default of its own; the other texts stay empty when they are not given.
    EXPECT_EQ(asked.Caption, u"Ввод периода времени"_s);
    EXPECT_EQ(asked.Description, QString());
    EXPECT_EQ(asked.GroupCaption, QString());
    EXPECT_EQ(asked.OkCaption, QString());
    EXPECT_EQ(asked.FlagCaption, QString());
    EXPECT_EQ(asked.HelpContext, 0);
    EXPECT_TRUE(asked.Begin.IsNull());
    EXPECT_TRUE(asked.End.IsNull());

    // The five arguments are, in order, caption, description, group caption, OK caption and flag
    // caption. The blanks around the third must arrive untrimmed.
    ASSERT_EQ(Run(u"p = BP_Period\np.BegMayBeEmpty = 1\np.Input \"Отчет\", \"Описание\", \"  Даты  \", \"Печать\", "
                  u"\"Все\""_s),
              0);
    EXPECT_EQ(asked.Caption, u"Отчет"_s);
    EXPECT_EQ(asked.Description, u"Описание"_s);
    EXPECT_EQ(asked.GroupCaption, u"  Даты  "_s);
    EXPECT_EQ(asked.OkCaption, u"Печать"_s);
    EXPECT_EQ(asked.FlagCaption, u"Все"_s);
    EXPECT_TRUE(asked.BeginMayBeEmpty);
    EXPECT_FALSE(asked.EndMayBeEmpty);
}

TEST_F(PeriodTest, OkStoresCancelKeeps)
{
    BP_Period period;
    period.BegDate = TNullDate(EncodeDate(2024, 1, 1));
    period.Flag = true;
    // The flag caption is the fifth argument, so four empty texts hold the places before it.
    TValueList flagArgs;
    for (const char* text : {"", "", "", "", "Флаг"})
        flagArgs.AddConst(xVar(text));

    // Both edits differ from what the object holds, so a wrong store after Cancel and a missing
    // store after OK would each show.
    user = [](TPeriodQuestion& q) {
        q.End = TNullDate(EncodeDate(2024, 1, 31));
        q.Flag = false;
    };
    answer = false;
    EXPECT_FALSE(RunPeriodInput(period, flagArgs));
    EXPECT_EQ(period.BegDate.GetValue().Val, EncodeDate(2024, 1, 1).Val);
    EXPECT_TRUE(period.EndDate.IsNull());
    EXPECT_TRUE(period.Flag);
    EXPECT_TRUE(asked.Flag) << "without config the box shows the object's flag";

    answer = true;
    EXPECT_TRUE(RunPeriodInput(period, flagArgs));
    EXPECT_EQ(period.EndDate.GetValue().Val, EncodeDate(2024, 1, 31).Val);
    EXPECT_FALSE(period.Flag);

    // Without a flag caption the box is hidden: the flag comes back false.
    period.Flag = true;
    // The object's flag and the answered flag are both true here, so the false read afterwards can
    // come from neither of them.
    user = [](TPeriodQuestion& q) { q.Flag = true; };
    TValueList none;
    EXPECT_TRUE(RunPeriodInput(period, none));
    EXPECT_FALSE(period.Flag);

    // The system's empty date is no date in the dialog and comes back empty.
    period.BegDate = TNullDate(TDateTime(EmptyDateValue));
    // The answer is still true, so the dates are written back. BegDate goes in as EmptyDateValue
    // and returns as null.
    user = nullptr;
    EXPECT_TRUE(RunPeriodInput(period, none));
    EXPECT_TRUE(asked.Begin.IsNull());
    EXPECT_TRUE(period.BegDate.IsNull());

    // An error on the way is shown, and the answer is false.
    user = [](TPeriodQuestion&) { throw Exception(u"Окно не открылось"_s); };
    // The answer is still true as well, but the exception comes before it. The message box adds a
    // full stop to the exception's text.
    EXPECT_FALSE(RunPeriodInput(period, none));
    EXPECT_EQ(Boxes, QStringList({u"Окно не открылось."_s}));
}

TEST_F(PeriodTest, TheFlagsParameterReadWithOrWithoutTheOperatorWrittenAfterOk)
{
    OpenOrFail();
    // The current operator is OPER1, as the rows written further down show. This row has no
    // operator, and the last two belong to somebody else.
    AddRow(u"kfg_all"_s, u"1"_s, Day(-10), Day(10));
    AddRow(u"usr_mine"_s, u"1"_s, Day(-10), Day(10), u"OPER1"_s);
    AddRow(u"kfg_other"_s, u"1"_s, Day(-10), Day(10), u"OPER2"_s);
    AddRow(u"usr_other"_s, u"1"_s, Day(-10), Day(10), u"OPER2"_s);
    struct TFlagCase {
        const char* name;
        QString config;
        bool shown;
    } cases[] = {
        {"kfg_ read for everyone", u"kfg_all"_s, true},
        {"another read per operator", u"usr_mine"_s, true},
        {"kfg_ takes another operator's value", u"kfg_other"_s, true},
        {"another does not", u"usr_other"_s, false},
        {"no value reads 0", u"usr_none"_s, false},
    };
    for (const TFlagCase& c : cases) {
        // Cancel, so reading the parameter cannot change the rows that later cases depend on.
        answer = false;
        // The object's flag is set to 1 first. A box showing false for usr_none therefore proves
        // that the parameter replaces the object's flag even when no value is found.
        ASSERT_EQ(Run(u"p = BP_Period\np.config = \""_s + c.config + u"\"\np.flag = 1\nOut p.Input(\"\", \"\", \"\", \"\", \"Флаг\")"_s), 0)
            << c.name << Boxes.join(u'\n').toStdString();
        EXPECT_EQ(asked.Flag, c.shown) << c.name;
    }
    const QStringList before = Values(u"usr_mine"_s);
    EXPECT_EQ(Values(u"kfg_all"_s), QStringList({u"=1"_s}));

    // Cancelled: nothing written.
    answer = false;
    // The user clears a flag stored as 1, so a write in spite of Cancel would change the rows.
    user = [](TPeriodQuestion& q) { q.Flag = false; };
    ASSERT_EQ(Run(u"p = BP_Period\np.config = \"usr_mine\"\np.Input \"\", \"\", \"\", \"\", \"Флаг\""_s), 0);
    EXPECT_EQ(Values(u"usr_mine"_s), before);

    // OK: written as 0 or 1, per operator or for everyone.
    answer = true;
    // After OK the object follows the answer too: Out prints its flag as false, next to the 0
    // stored in the database.
    ASSERT_EQ(Run(u"p = BP_Period\np.config = \"usr_mine\"\np.Input \"\", \"\", \"\", \"\", \"Флаг\"\nOut p.flag"_s), 0);
    EXPECT_EQ(OutLines(), QStringList({u"b:0"_s}));
    EXPECT_TRUE(Values(u"usr_mine"_s).contains(u"OPER1=0"_s)) << Values(u"usr_mine"_s).join(u',').toStdString();
    user = [](TPeriodQuestion& q) { q.Flag = true; };
    ASSERT_EQ(Run(u"p = BP_Period\np.config = \"kfg_new\"\np.Input \"\", \"\", \"\", \"\", \"Флаг\""_s), 0);
    // The new row of a kfg_ parameter carries the current operator's code; its operator column is
    // not left empty.
    EXPECT_EQ(Values(u"kfg_new"_s), QStringList({u"OPER1=1"_s}));
    // Per operator, another operator's value stays beside the new one.
    ASSERT_EQ(Run(u"p = BP_Period\np.config = \"usr_other\"\np.Input \"\", \"\", \"\", \"\", \"Флаг\""_s), 0);
    EXPECT_EQ(Values(u"usr_other"_s), QStringList({u"OPER1=1"_s, u"OPER2=1"_s}));

    // OK without a flag caption writes nothing, config or not.
    ASSERT_EQ(Run(u"p = BP_Period\np.config = \"kfg_quiet\"\np.Input"_s), 0);
    // The simulated user still sets the flag and answers OK, so the missing caption alone holds
    // the write back.
    EXPECT_TRUE(Values(u"kfg_quiet"_s).isEmpty());
}

}  // namespace
