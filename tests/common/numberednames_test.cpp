/*
 * Checks how a free name is formed by adding a number one above the highest already used after the
 * same base. The first test works on lists of names; the second works on real files in a temporary
 * folder, where the files created along the way change the later answers.
 */
#include "common/NumberedNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NumberedNames, NextNumberAfterTheBase)
{
    // Digits at the end of the base are dropped first: "Report12" becomes "Report", the highest
    // number in use is 3, so the result is "Report4". "Reports" counts as taking the base although
    // no number follows. With a suffix, names lacking it are ignored, so "Act9" does not matter. A
    // number too long to hold is capped at 1000000000000 before one is added.
    struct Case {
        QStringList names;
        const char* base;
        bool onlyWhenTaken;
        bool noCase;
        const char* suffix;
        const char* result;
    } cases[] = {
        {{}, "Report", false, false, "", "Report1"},
        {{}, "Report", true, false, "", "Report"},
        {{"Report"}, "Report", true, false, "", "Report1"},
        {{"Report", "Report3", "Other9"}, "Report12", true, false, "", "Report4"},
        {{"Reports"}, "Report", true, false, "", "Report1"},
        {{"REPORT5"}, "Report", true, false, "", "Report"},
        {{"REPORT5"}, "Report", true, true, "", "Report6"},
        {{"Act_v", "Act2_v", "Act9"}, "Act_v", true, false, "_v", "Act3_v"},
        {{"Act7_V"}, "Act_v", true, true, "_v", "Act8_v"},
        {{"Rep99999999999999999999"}, "Rep", true, false, "", "Rep1000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(MakeNumberedName(c.names, QString::fromUtf8(c.base), c.onlyWhenTaken, c.noCase,
                                   QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.result));
    }
    const QStringList names = {QStringLiteral("Копия"), QStringLiteral("Копия2")};
    // This form fetches names by index through a callback, with the count given separately.
    EXPECT_EQ(MakeNumberedName([&](int i) { return names[i]; }, 2, QStringLiteral("Копия"), false),
              QStringLiteral("Копия3"));
}

TEST(NumberedNames, UniqueFileNamesNeverHitAnExistingFile)
{
    QTemporaryDir dir;
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("Act.doc")), folder + QStringLiteral("Act.doc"));
    touch("Act.doc");
    touch("Act3.doc");
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("Act.doc")), folder + QStringLiteral("Act4.doc"));
    // The requested 7 is dropped with the other trailing digits; the highest existing number, 3,
    // decides.
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("Act7.doc")), folder + QStringLiteral("Act4.doc"));
    // File names are compared without regard to case, so this one raises the next number to 6.
    touch("ACT5.DOC");
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("Act.doc")), folder + QStringLiteral("Act6.doc"));
    // Only *.doc files are listed, the path keeps its extension.
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("Act.rtf"), QDir::Files, true),
              folder + QStringLiteral("Act6.rtf"));
    // A file the listing does not look at is still never overwritten.
    touch("Bill.rtf");
    // The listing sees only *.doc files and would offer the name unchanged; the check on disk
    // moves it on to "Bill1.rtf".
    const QString bill = MakeUniqueFileName(folder + QStringLiteral("Bill.rtf"), QDir::Files, true);
    EXPECT_FALSE(QFile::exists(bill));
    EXPECT_EQ(bill, folder + QStringLiteral("Bill1.rtf"));
    // A missing folder holds no names, so the path comes back as given.
    EXPECT_EQ(MakeUniqueFileName(folder + QStringLiteral("none/Act.doc")), folder + QStringLiteral("none/Act.doc"));
}
