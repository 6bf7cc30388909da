/*
 * Checks the text, token, naming and alignment helpers and the three severity boxes against fixed
 * inputs and expected results. The token checks share one position variable that the calls
 * themselves move on, so their order matters. The box test installs a presenter that records the
 * requests and answers them with IDOK, then compares the records with its table row by row.
 */
#include "common/MiscUtils.h"

#include "common/MessageBox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(MiscUtils, SimilarTexts)
{
    // The caps noted in the rows fit (n - 1) / n with n the length of the shorter text: 8 gives
    // 0.875, 2 gives 0.5, 1 gives 0. "ABXDEXGH" matches 6 of 8 characters, 0.75, so it passes at
    // 0.7 and fails at 0.8. An empty or blank text is not similar to a name.
    struct Case {
        const char* a;
        const char* b;
        double threshold;
        bool similar;
    } cases[] = {
        {"Иванов", "иванов ", 0.7, true},
        {"Иванов", "", 0.7, false},
        {"Иванов", "   ", 0.7, false},
        {"ABCDEFGH", "ABCDXFGH", 0.7, true},
        {"ABCDEFGH", "ABCDXFGH", 0.95, true},  // 7 of 8: the threshold is capped at 0.875
        {"ABCDEFGH", "ABXDEXGH", 0.8, false},
        {"ABCDEFGH", "ABXDEXGH", 0.7, true},
        {"X", "QWERTY", 0.99, true},  // one character: threshold 0
        {"AB", "CD", 0.7, false},
        {"AB", "BA", 0.7, true},      // two characters: threshold at most 0.5
        {"Петров", "Петренко", 0.7, true},
        {"Петров", "Сидоров", 0.7, false},
        {"МОСКВА", "г. Москва", 0.7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(IsSimilarText(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.threshold), c.similar);
        // The answer must not depend on which text comes first, so the pair is tried both ways.
        EXPECT_EQ(IsSimilarText(QString::fromUtf8(c.b), QString::fromUtf8(c.a), c.threshold), c.similar);
    }
}

TEST(MiscUtils, TokensAndTexts)
{
    // Positions count from 1. In "a b;c" the separator is character 4, so the next token starts at
    // 5; after the last token the position becomes -1, and a further call with -1 yields an empty
    // string.
    int pos = 1;
    EXPECT_EQ(NextToken(QStringLiteral("a b;c"), pos, false, u';'), QStringLiteral("ab"));
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(NextToken(QStringLiteral("a b;c"), pos, false, u';'), QStringLiteral("c"));
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(NextToken(QStringLiteral("a b;c"), pos, false, u';'), QString());
    pos = 1;
    // With the flag set the blank inside the token is kept. The closing separator ends the text
    // and does not announce one more empty token.
    EXPECT_EQ(NextToken(QStringLiteral("a b;"), pos, true, u';'), QStringLiteral("a b"));
    EXPECT_EQ(pos, -1);

    QStringList tokens;
    // The limit of 3 cuts off "w", and the tokens are stored without their surrounding blanks.
    EXPECT_EQ(SplitTokens(QStringLiteral(" x ; y;z ;w"), tokens, 3), 3);
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    EXPECT_EQ(SplitTokens(QStringLiteral("  "), tokens, 3), 0);
    EXPECT_EQ(CountEqualTokens(QStringLiteral("a;b;c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")}, 3), 2);
    // The limit also bounds the comparison: "b" would match too, but only one token is looked at.
    EXPECT_EQ(CountEqualTokens(QStringLiteral("a;b;c"), {QStringLiteral("a"), QStringLiteral("b")}, 1), 1);
    // A trailing separator counts as one more token, so the two texts differ here.
    EXPECT_TRUE(TokenCountsDiffer(QStringLiteral("a,b"), QStringLiteral("a,b,"), QStringLiteral(",")));
    EXPECT_FALSE(TokenCountsDiffer(QStringLiteral("a,b"), QStringLiteral("x,y"), QStringLiteral(",")));
    // The empty string is skipped together with its separator, so the result has no leading ", ".
    EXPECT_EQ(JoinStrings({QString(), QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral(", ")), QStringLiteral("a, b"));

    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(ReplaceText(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(ReplaceText(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    // A null QChar as the replacement removes the character.
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b.c"), u'.', QChar()), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceChar(QStringLiteral("a.b.c"), u'.', u'/'), QStringLiteral("a/b/c"));
    EXPECT_EQ(ReplaceCharSet(QStringLiteral("a-b_c"), QStringLiteral("-_"), u' '), QStringLiteral("a b c"));

    struct Id {
        const char* text;
        bool id, ascii;
    } ids[] = {{"Abc_1", true, true}, {"_x", true, true}, {"1a", false, false}, {"", false, false},
               {"Сумма", true, false}, {"a b", false, false}, {"a.b", false, false}};
    // The Cyrillic row is the one that tells the two functions apart: its letters are valid in an
    // identifier but not in an ASCII one.
    for (const Id& c : ids) {
        EXPECT_EQ(IsIdentifier(QString::fromUtf8(c.text)), c.id) << c.text;
        EXPECT_EQ(IsAsciiIdentifier(QString::fromUtf8(c.text)), c.ascii) << c.text;
    }
    EXPECT_EQ(QualifyName(QStringLiteral("TAB"), QStringLiteral("  OWN ")), QStringLiteral("OWN.TAB"));
    EXPECT_EQ(QualifyName(QStringLiteral("OWN.TAB"), QStringLiteral("X")), QStringLiteral("OWN.TAB"));
    EXPECT_EQ(QualifyName(QStringLiteral("TAB"), QStringLiteral("  ")), QStringLiteral("TAB"));
    EXPECT_EQ(QualifyName(QString(), QStringLiteral("X")), QString());
    // Only the part up to the first dot is taken as the owner.
    EXPECT_EQ(StripOwnerPrefix(QStringLiteral("OWN.TAB.X")), QStringLiteral("TAB.X"));
    EXPECT_EQ(StripOwnerPrefix(QStringLiteral("TAB")), QStringLiteral("TAB"));

    EXPECT_EQ(AlignmentToReportCode(Qt::AlignLeft | Qt::AlignVCenter), 1);
    EXPECT_EQ(AlignmentToReportCode(Qt::AlignRight), 2);
    EXPECT_EQ(AlignmentToReportCode(Qt::AlignHCenter), 3);
    // A first argument outside 1 to 3 falls back to the second, which is numbered differently:
    // there 0 is right, 1 is left and 2 is centre, while 2 as a report code is right.
    EXPECT_EQ(AlignmentFromReportCode(2, 1), Qt::AlignRight);
    EXPECT_EQ(AlignmentFromReportCode(0, 0), Qt::AlignRight);
    EXPECT_EQ(AlignmentFromReportCode(9, 2), Qt::AlignHCenter);
    EXPECT_EQ(AlignmentFromReportCode(9, 1), Qt::AlignLeft);
}

TEST(MiscUtils, BoxesBySeverity)
{
    std::vector<TMessageBoxRequest> boxes;
    // Declared after the vector it captures by reference, so the scope ends before the vector is
    // destroyed.
    TMessageBoxPresenterScope scope([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    const QString title = QCoreApplication::applicationName();
    // With an empty title the blank-caption rows could not show that the title was put in.
    ASSERT_FALSE(title.isEmpty());
    // An empty caption is the box's own; a blank one is the application title.
    struct Case {
        void (*show)(const QString& caption);
        QString caption;
        QString shown;
        quint16 icon;
    };
    const Case cases[] = {
        {[](const QString& c) { ShowErrorBox(QStringLiteral("e"), c); }, QString(), QStringLiteral("Ошибка"),
         MB_ICONHAND},
        {[](const QString& c) { ShowErrorBox(QStringLiteral("e"), c); }, QStringLiteral(" "), title, MB_ICONHAND},
        {[](const QString& c) { ShowWarningBox(QStringLiteral("w"), c); }, QString(), QStringLiteral("Предупреждение"),
         MB_ICONEXCLAMATION},
        {[](const QString& c) { ShowWarningBox(QStringLiteral("w"), c); }, QStringLiteral("  "), title,
         MB_ICONEXCLAMATION},
        {[](const QString& c) { ShowInfoBox(QStringLiteral("i"), c); }, QString(), QStringLiteral("Сообщение"),
         MB_ICONINFORMATION},
        {[](const QString& c) { ShowInfoBox(QStringLiteral("i"), c); }, QStringLiteral("\t"), title,
         MB_ICONINFORMATION},
        {[](const QString& c) { ShowInfoBox(QStringLiteral("i"), c); }, QStringLiteral("Своё"), QStringLiteral("Своё"),
         MB_ICONINFORMATION},
    };
    for (const Case& c : cases)
        c.show(c.caption);
    // This must stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].caption, cases[i].shown) << i;
        // The icon sits in the low byte, and an OK button adds nothing to it, so the mask leaves
        // the icon alone and drops the higher flags.
        EXPECT_EQ(boxes[i].flags & 0xFF, cases[i].icon) << i;
        EXPECT_TRUE(boxes[i].arrowCursor) << i;
    }
    EXPECT_FALSE(boxes[0].beep);
}
