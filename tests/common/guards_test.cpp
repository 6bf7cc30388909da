/*
 * Checks that the scope guards for the decimal separator, the date format and the current
 * directory put the old setting back when an exception leaves the scope. The throw sits inside the
 * try block, so the guards are unwound before the final comparisons run.
 */
#include "common/Guards.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

TEST(Guards, DecimalSeparatorAndDateFormatComeBackAfterAnException)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    const QString fmt = FormatSettings().ShortDateFormat;
    try {
        TLocal_DecimalSeparator dot(u'.');
        TLocal_DateFormat iso(QStringLiteral("yyyy-mm-dd"));
        EXPECT_EQ(NumberToText(12.5, 6, 2).trimmed(), QStringLiteral("12.50"));
        EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
        {
            // Remembers the point set by the outer guard, not the original separator, so leaving
            // this block returns to the point.
            TLocal_DecimalSeparator comma(u',');
            EXPECT_EQ(NumberToText(1.25, 5, 2).trimmed(), QStringLiteral("1,25"));
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, QChar(u'.')) << "nested scopes unwind in order";
        throw Exception(QStringLiteral("сбой форматирования"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, sep);
    EXPECT_EQ(FormatSettings().ShortDateFormat, fmt);
}

TEST(Guards, CurrentDirectoryComesBackAndAMissingFolderIsIgnored)
{
    const QString start = QDir::currentPath();
    // Declared outside the try block: the folder is removed after the guards have moved the
    // process out of it.
    QTemporaryDir tmp;
    try {
        TLocal_CurrentDirectory into(tmp.path());
        EXPECT_EQ(QDir::currentPath(), QDir(tmp.path()).canonicalPath());
        TLocal_CurrentDirectory missing(tmp.path() + QStringLiteral("/нет-такой"));
        EXPECT_EQ(QDir::currentPath(), QDir(tmp.path()).canonicalPath()) << "stays where it was";
        throw Exception(QStringLiteral("x"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(QDir::currentPath(), start);
}
