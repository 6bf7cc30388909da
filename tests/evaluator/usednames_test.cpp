// The names a formula uses, and translating a formula between Latin and
// localised names.
#include "EvalTestUtils.h"

#include <gtest/gtest.h>

namespace {
// Checks three ways of looking at the names in a formula. Counting gives one entry per distinct
// name, recording keeps each name's spelling and place, and translation rewrites the text with the
// names of the other language. The evaluators share one scope of constants, which the fixture
// fills and the tests only read. Names that lack one of the two spellings show what happens when
// there is nothing to translate to.
class UsedNames : public testing::Test {
protected:
    UsedNames()
    {
        // One constant has both names, the next only a Latin one and the last only a localised
        // one.
        scope.AddId(new TEvIdConst(QStringLiteral("price"), QStringLiteral("цена"), 2.0, QString()));
        scope.AddId(new TEvIdConst(QStringLiteral("qty"), QString(), 3.0, QString()));
        scope.AddId(new TEvIdConst(QString(), QStringLiteral("итог"), 4.0, QString()));
    }
    QString Translate(const QString& text, bool toLatin, QStringList* messages = nullptr, int* code = nullptr)
    {
        // Starts with no flags set, so a recording flag found afterwards could only have been left
        // behind by the translation.
        TEvaluate ev(text, 0, false);
        ev.AddIds(&scope, true, false);
        const TEvError error = ev.TranslateNames(toLatin, messages);
        if (code)
            *code = error.Code;
        EXPECT_EQ(ev.GetFlags() & TEvaluate::efRecordNames, 0u) << "flags put back";
        return ev.GetText();
    }
    TEvalGlobals globals;
    TTestScope scope;
};
}  // namespace

TEST_F(UsedNames, CountsEachNameIgnoringCase)
{
    TEvaluate ev(QString(), TEvaluate::efCountNames, false);
    ev.AddIds(&scope, true, false);
    // Two distinct names, each used twice; iif and true are not counted. They are listed in order
    // of first use, and letter case does not make a new entry.
    ASSERT_EQ(ev.Evaluate(QStringLiteral("price * QTY + Price + iif(true, qty, 1)")).Code, 0);
    TEvUsedList& used = ev.GetUsedNames();
    ASSERT_EQ(used.Count(), 2);
    EXPECT_EQ(used.Current().Name, QStringLiteral("price"));
    EXPECT_EQ(used.Current().Count, 2);
    used.Next();
    EXPECT_EQ(used.Current().Name, QStringLiteral("qty"));
    EXPECT_EQ(used.Current().Count, 2);
    used.Next();
    EXPECT_TRUE(used.AtEnd());

    // The same evaluator is used again, so an empty list also shows that each evaluation starts
    // its count afresh.
    ASSERT_EQ(ev.Evaluate(QStringLiteral("1 + 2 = 3 & true")).Code, 0);
    EXPECT_EQ(ev.GetUsedNames().Count(), 0) << "keywords and constants are no names";

    // Compile only, lenient: unknown names are listed too.
    TEvaluate lenient(QString(), 0x25, false);
    ASSERT_EQ(lenient.Evaluate(QStringLiteral("aa + AA + bb")).Code, 0);
    // The two are aa, counted once for both spellings, and bb.
    EXPECT_EQ(lenient.GetUsedNames().Count(), 2);
}

TEST_F(UsedNames, RecordsSpellingsAndPositions)
{
    TEvaluate ev(QString(), TEvaluate::efCompileOnly | TEvaluate::efRecordNames, false);
    ev.AddIds(&scope, true, false);
    ASSERT_EQ(ev.Evaluate(QStringLiteral("ЕСЛИ(Да, [цена], min(1, 2))")).Code, 0);
    const TEvUsedList2& names = ev.GetUsedNames2();
    // Unlike the counted list, this one takes in functions and keywords as well.
    ASSERT_EQ(names.Count(), 4);
    // Start and end count characters from 1, both inclusive and without the brackets: the bracket
    // stands at 10, so the name inside takes 11 to 14. Written is in lower case whatever the
    // formula had, and Local is empty where a name has no localised form.
    const struct {
        const char* written;
        const char* latin;
        const char* local;
        int start, end;
    } expected[] = {
        {"если", "iif", "если", 1, 4},
        {"да", "yes", "да", 6, 7},
        {"цена", "price", "цена", 11, 14},
        {"min", "min", "", 18, 20},
    };
    for (int i = 0; i < 4; ++i) {
        const TEvUsedId2* n = names.Items(i);
        EXPECT_EQ(n->Written, QString::fromUtf8(expected[i].written)) << i;
        EXPECT_EQ(n->Latin, QString::fromUtf8(expected[i].latin)) << i;
        EXPECT_EQ(n->Local, QString::fromUtf8(expected[i].local)) << i;
        EXPECT_EQ(n->Start, expected[i].start) << i;
        EXPECT_EQ(n->End, expected[i].end) << i;
    }
}

TEST_F(UsedNames, Translation)
{
    // The short spelling "if" becomes the function's main Latin name, which is why the way back
    // gives ЕСЛИ.
    const QString latin = Translate(QStringLiteral("if(истина, 1, 2)"), true);
    EXPECT_EQ(latin, QStringLiteral("IIF(TRUE, 1, 2)"));
    EXPECT_EQ(Translate(latin, false), QStringLiteral("ЕСЛИ(ИСТИНА, 1, 2)"));
    EXPECT_EQ(Translate(QStringLiteral("if(истина, 1, 2)"), false), QStringLiteral("ЕСЛИ(истина, 1, 2)"))
        << "a name already spelled as its target stays";
    // Only the name inside the brackets is replaced. The name qty is already Latin and keeps its
    // lower case.
    EXPECT_EQ(Translate(QStringLiteral("[цена] * qty + PRICE"), true), QStringLiteral("[PRICE] * qty + PRICE"));
    EXPECT_EQ(Translate(QStringLiteral("left(\"a\", год([05.01.2024]))"), true),
              QStringLiteral("left(\"a\", YEAR([05.01.2024]))"));

    QStringList messages;
    EXPECT_EQ(Translate(QStringLiteral("min(price, 2)"), false, &messages), QStringLiteral("min(ЦЕНА, 2)"));
    // The function min has no localised name, so it is kept and reported, while price beside it is
    // still translated.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Для имени min нет "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" эквивалента. Это имя оставлено без перевода.")));

    messages.clear();
    EXPECT_EQ(Translate(QStringLiteral("итог + квартал([05.01.2024]) + qty"), true, &messages),
              QStringLiteral("итог + квартал([05.01.2024]) + qty"));
    // Only итог is reported; квартал is left as written too, but without a message.
    EXPECT_EQ(messages, QStringList({QStringLiteral("Для имени итог нет латинского эквивалента. Это имя "
                                                    "оставлено без перевода.")}));

    int code = 0;
    // An unknown name stops the whole translation: even если and истина, which have Latin names,
    // stay as they were.
    EXPECT_EQ(Translate(QStringLiteral("если(истина, nosuch, 2)"), true, nullptr, &code),
              QStringLiteral("если(истина, nosuch, 2)"));
    EXPECT_EQ(code, 1013);
}
