/*
 * Pins how paths written the Windows way, with drive letters, backslashes and any letter case, map
 * onto a file system rooted at "/" where case matters. The first and last tests feed made-up paths
 * and compare the outcome as text or a yes/no. The two between them create real files in a
 * temporary folder, since a lookup has to answer with the spelling found on disk.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(Paths, NormalizeAndResolve)
{
    // The base goes through the same clean-up as the path: for "  TBLMAN.DAT  " the outer blanks
    // go, "C:\cfg\" loses its drive and last separator, and the two join as "/cfg/TBLMAN.DAT".
    const struct { QString path; QString base; QString resolved; } cases[] = {
        {"C:\\TALVEK\\DAT\\TBLMAN.DAT", "/srv", "/TALVEK/DAT/TBLMAN.DAT"},
        {"c:/talvek//dat/", "/srv", "/talvek/dat"},
        {"..\\help\\Talvek2.chm", "/opt/talvek/bin", "/opt/talvek/help/Talvek2.chm"},
        {"dat\\.\\x\\..\\tblman.dat", "/opt/t", "/opt/t/dat/tblman.dat"},
        {"  TBLMAN.DAT  ", "C:\\cfg\\", "/cfg/TBLMAN.DAT"},
        {"D:upgr_cfg.ini", "/opt/t", "/opt/t/upgr_cfg.ini"},          // drive-relative: the base
        {"", "/opt/t/", "/opt/t"},
        {"../../../../x", "/a/b", "/x"},                               // never above the root
        {"/abs/file", "/ignored", "/abs/file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveSysPath(c.path, c.base), c.resolved) << c.path.toStdString();

    EXPECT_EQ(NormalizeSysPath("a\\b\\..\\c"), "a/c");
    EXPECT_EQ(NormalizeSysPath("   "), "");
    // A drive letter makes a path absolute only with a separator right after it, so "C:x" still
    // depends on a base.
    EXPECT_TRUE(IsAbsoluteSysPath("C:\\x"));
    EXPECT_TRUE(IsAbsoluteSysPath("\\x"));
    EXPECT_FALSE(IsAbsoluteSysPath("C:x"));
    EXPECT_FALSE(IsAbsoluteSysPath("x\\y"));
    EXPECT_EQ(ResolveSysPath("x", ""), QDir::cleanPath(QDir::currentPath() + "/x"));
}

TEST(Paths, FindsWhateverTheLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Cfg/Dat"));
    QFile f(dir.filePath("Cfg/Dat/tblman.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A Cyrillic name, because matching that folds only ASCII letters would miss this file.
    QFile k(dir.filePath(QStringLiteral("Cfg/Отчёты.dat")));
    ASSERT_TRUE(k.open(QIODevice::WriteOnly));
    k.close();

    const QString spelled = dir.filePath("Cfg/Dat/tblman.dat");
    const struct { QString path; QString found; } cases[] = {
        {"CFG\\DAT\\TBLMAN.DAT", spelled},
        {"cfg/dat/tblman.dat", spelled},
        {"Cfg\\Dat\\..\\DAT\\TblMan.Dat", spelled},
        {"cfg", dir.filePath("Cfg")},
        {QStringLiteral("CFG\\ОТЧЁТЫ.DAT"), dir.filePath(QStringLiteral("Cfg/Отчёты.dat"))},
    };
    for (const auto& c : cases) {
        const TPathLookup r = FindPathNoCase(c.path, dir.path());
        EXPECT_TRUE(r.Found()) << c.path.toStdString();
        EXPECT_EQ(r.Path, c.found) << c.path.toStdString();
        EXPECT_TRUE(r.ErrorText().isEmpty());
    }

    // "CFG" matches "Cfg", then "NODIR" matches nothing, so the result names that first missing
    // part and the folder as spelled on disk, not the file after it.
    const TPathLookup miss = FindPathNoCase("CFG\\NODIR\\TBLMAN.DAT", dir.path());
    EXPECT_FALSE(miss.Found());
    EXPECT_EQ(miss.MissingPart, "NODIR");
    EXPECT_EQ(miss.SearchedFolder, dir.filePath("Cfg"));
    EXPECT_EQ(miss.ErrorText(),
              QStringLiteral("Не найден файл или папка \"NODIR\" в папке \"%1\"").arg(dir.filePath("Cfg")));

    // A file cannot stand for a folder.
    const TPathLookup under = FindPathNoCase("cfg/dat/tblman.dat/x", dir.path());
    EXPECT_EQ(under.MissingPart, "x");
    EXPECT_EQ(FindExistingPath("cfg/dat/fmman.dat", dir.path()), QString());
}

TEST(Paths, ExactSpellingWinsOverOtherCase)
{
    QTemporaryDir dir;
    // Needs a case-sensitive file system; elsewhere both names would open one file.
    for (const char* n : {"TBLMAN.DAT", "tblman.dat"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FindExistingPath("tblman.dat", dir.path()), dir.filePath("tblman.dat"));
    EXPECT_EQ(FindExistingPath("TBLMAN.DAT", dir.path()), dir.filePath("TBLMAN.DAT"));
    EXPECT_EQ(FindExistingPath("TblMan.Dat", dir.path()), dir.filePath("TBLMAN.DAT"));  // sorted: upper case first
}

TEST(Paths, InsideFolder)
{
    // "/institute/x" shares its first letters with "/inst" yet is outside, so a bare prefix test
    // is not enough. "sub\..\x" becomes "/inst/cfg/x" before the comparison.
    const struct { QString path; QString folder; bool inside; } cases[] = {
        {"/inst/cfg/x.dat", "/inst", true},
        {"/inst", "/inst/", true},
        {"C:\\INST\\Sys\\x.dat", "/inst", true},   // letter case aside
        {"/inst/cfg/../../etc/passwd", "/inst", false},
        {"/institute/x", "/inst", false},
        {"/other/x", "/inst", false},
        {"..\\x", "/inst/cfg", false},                  // relative to the base folder
        {"sub\\..\\x", "/inst", true},
        {"/anything", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideFolder(c.path, c.folder, "/inst/cfg"), c.inside) << c.path.toStdString();
}
