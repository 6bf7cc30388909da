// The workbench window over query and procedure files, with the external
// comparer (a small script standing in for it) editing the installed text
// and the edit stored back. With TALVEK_SCREENSHOTS set the pictures are
// saved there.
#include "QryMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "workbench/fmUpgrade.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A comparer that notes the two files it was given and puts its own text
// into the second one, as a user editing the installed side would.
QString WriteComparer(const QDir& dir, const QByteArray& edited)
{
    // The script writes its two arguments to comparer.log beside itself, one to a line, then
    // overwrites the second file. The edited text becomes a printf format inside single quotes, so
    // a backslash followed by n in it comes out as a line break, and it must hold neither an
    // apostrophe nor a percent sign.
    const QString path = dir.filePath(QStringLiteral("comparer.sh"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$2\" >> \"$(dirname \"$0\")/comparer.log\"\n"
            "printf '" + edited + "' > \"$2\"\n");
    f.close();
    // The owner's execute right is added to the rights the file already has; without it the script
    // could not be started as a program by its path.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

QStringList ComparerLog(const QDir& dir)
{
    // A log that does not exist gives an empty list, so a comparer that was never started shows up
    // as a size of 0 in the tests.
    QFile f(dir.filePath(QStringLiteral("comparer.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The log ends in a line break, and skipping empty parts drops the empty string after it. One
    // run of the script therefore gives exactly two entries.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class MasterWindowTest : public MasterTest {
public:
    // The window for the kind over newPath and curPath, both trees loaded.
    void Show(TfmUpgrade& window) { ShowWorkbenchWindow(window, newPath, curPath); }

    // Selects a node and its installed counterpart, as the user does.
    void SelectPair(TWorkbench& bench, const QString& path)
    {
        // Works from the new tree: the node is found by path, its ancestors are expanded from the
        // parent up to the root, and only then is it selected. The installed node comes from the
        // workbench's own matching, not from the same path, so a pair with differing captions can
        // be selected too.
        TUpgradeNode* n = Find(bench.NewTree(), path);
        ASSERT_TRUE(n) << path.toStdString();
        for (TUpgradeNode* p = n->Parent(); p; p = p->Parent())
            bench.NewTree().Expand(p);
        bench.NewTree().Select(n);
        TUpgradeNode* c = bench.FindCorrespondingNode(bench.TreeOf(true), n);
        ASSERT_TRUE(c);
        bench.CurTree().Select(c);
    }

    void UseComparer(const QByteArray& edited)
    {
        // The script and its log lie in the test folder itself, while the comparer's temporary
        // folder is the cmp subfolder. ComparerLog must therefore be given the test folder. The
        // settings are shared through UpgradeSettings(), so this has to run before the compare
        // command.
        const QDir temp(dir.filePath(QStringLiteral("cmp")));
        QDir().mkpath(temp.path());
        UpgradeSettings()->UseExternalComparer = true;
        UpgradeSettings()->ExternalComparerPath = WriteComparer(QDir(dir.path()), edited);
        UpgradeSettings()->ExternalComparerTempDir = temp.path();
    }
};

TEST_F(MasterWindowTest, QueriesWithTheComparersTextStoredBack)
{
    auto n = MakeQuery(QStringLiteral("Склад"), QStringLiteral("..\\ORDERS"));
    n->SQL = QStringLiteral("select KOD, NAME, SUMMA\r\nfrom ORDERS\r\nwhere KOD = :P1");
    n->Columns.GetItem(1)->Caption = QStringLiteral("Итого");
    auto c = MakeQuery(QStringLiteral("Склад"), QStringLiteral("..\\ORDERS"));
    newPath = dir.filePath(QStringLiteral("new/queries.dat"));
    curPath = dir.filePath(QStringLiteral("cur/queries.dat"));
    WriteQueries(newPath, {n, MakeQuery(QStringLiteral("Склад"), QStringLiteral("GOODS")),
                           MakeQuery(QStringLiteral("Касса"), QStringLiteral("NEWQ"))});
    WriteQueries(curPath, {c, MakeQuery(QStringLiteral("Склад"), QStringLiteral("GOODS")),
                           MakeQuery(QStringLiteral("Учет"), QStringLiteral("OLDQ"))});
    UseComparer("select 42 from DUAL");

    TfmUpgrade window(nullptr, Qry);
    Show(window);
    // A fatal assertion inside a helper returns from the helper alone, so the test has to stop
    // itself here before it uses the trees.
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();
    // The node's text is the base name, a dot and the alias. The alias here begins with two dots
    // of its own, which gives three in a row; the part after the slash is the property node.
    const QString sql = QStringLiteral("Склад...\\ORDERS/Текст запроса");
    SelectPair(bench, sql);
    window.Refresh();
    EXPECT_EQ(Find(bench.NewTree(), sql)->State(), nsDiff);
    EXPECT_EQ(Find(bench.NewTree(), QStringLiteral("Касса.NEWQ"))->State(), nsNew);
    // A query found only in the installed file carries nsNew as well: the state means that the
    // other tree has no counterpart, whichever tree the node is in.
    EXPECT_EQ(Find(bench.CurTree(), QStringLiteral("Учет.OLDQ"))->State(), nsNew);
    SaveScreenshot(&window, QStringLiteral("qrymaster_before"));

    // Emptied so that the comparison below sees only what the compare command itself asks.
    boxes.clear();
    bench.ExternalCompareCommand();
    EXPECT_EQ(boxes, std::vector<QString>{"Сохранить введенные изменения?"});
    window.Refresh();
    SaveScreenshot(&window, QStringLiteral("qrymaster_comparer_stored"));
    window.hide();
    bench.ReleaseRun();

    // The files were named after the alias, in a folder of the run's own
    // inside the comparer's folder.
    const QStringList files = ComparerLog(QDir(dir.path()));
    // Two entries mean a single run of the comparer; four would mean it was started twice. The
    // check is fatal because both entries are read by index below.
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) {
        // The outer QFileInfo describes the folder of the file, so its fileName() is the name of
        // the run's folder and its absolutePath() is the folder above, which must be cmp.
        const QFileInfo own(QFileInfo(f).absolutePath());
        EXPECT_EQ(own.absolutePath(), QFileInfo(dir.filePath(QStringLiteral("cmp"))).absoluteFilePath());
        EXPECT_TRUE(own.fileName().startsWith(QStringLiteral(".talvek-compare-"))) << f.toStdString();
        EXPECT_TRUE(f.endsWith(QStringLiteral(".sql"))) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo(files.at(0)).fileName().contains(QStringLiteral("_src")));
    EXPECT_TRUE(QFileInfo(files.at(1)).fileName().contains(QStringLiteral("_dst")));
    const auto q = InstalledQuery(QStringLiteral("Склад...\\ORDERS"));
    ASSERT_TRUE(q);
    // The stored text is neither version's SQL, so it can only have come from the file the script
    // overwrote. ModifySQL must still be the installed one, as the edit concerns a single
    // property.
    EXPECT_EQ(q->SQL, QStringLiteral("select 42 from DUAL"));
    EXPECT_EQ(q->ModifySQL, c->ModifySQL);
}

TEST_F(MasterWindowTest, ProceduresWithTheComparersTextStoredBack)
{
    newPath = dir.filePath(QStringLiteral("new/bp.dat"));
    curPath = dir.filePath(QStringLiteral("cur/bp.dat"));
    // RECALC differs in its text, START is the same in both files, CLOSE is only in the new file
    // and OLDP only in the installed one.
    WriteProcedures(newPath, {MakeProcedure(QStringLiteral("Склад"), QStringLiteral("RECALC"), QStringLiteral("A = 1\r\nB = A * 2")),
                              MakeProcedure(QStringLiteral("Основная"), QStringLiteral("START")),
                              MakeProcedure(QStringLiteral("Касса"), QStringLiteral("CLOSE"))});
    WriteProcedures(curPath, {MakeProcedure(QStringLiteral("Склад"), QStringLiteral("RECALC")),
                              MakeProcedure(QStringLiteral("Основная"), QStringLiteral("START")),
                              MakeProcedure(QStringLiteral("Учет"), QStringLiteral("OLDP"))});
    UseComparer("A = 1\\nB = A * 3");

    TfmUpgrade window(nullptr, BP);
    Show(window);
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();
    const QString text = QStringLiteral("Склад.RECALC/Текст процедуры");
    SelectPair(bench, text);
    window.Refresh();
    EXPECT_EQ(Find(bench.NewTree(), text)->State(), nsDiff);
    SaveScreenshot(&window, QStringLiteral("bpmaster_before"));

    boxes.clear();
    bench.ExternalCompareCommand();
    EXPECT_EQ(boxes, std::vector<QString>{"Сохранить введенные изменения?"});
    window.Refresh();
    SaveScreenshot(&window, QStringLiteral("bpmaster_comparer_stored"));
    window.hide();
    bench.ReleaseRun();

    const QStringList files = ComparerLog(QDir(dir.path()));
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.at(0).endsWith(QStringLiteral(".vb")));
    EXPECT_TRUE(QFileInfo(files.at(0)).fileName().startsWith(QStringLiteral("RECALC_src")));
    const auto p = InstalledProcedure(QStringLiteral("Склад.RECALC"));
    ASSERT_TRUE(p);
    // The script turned the escaped break of the edited text into a bare line feed. It is stored
    // like that, without the carriage return the new version's text has.
    EXPECT_EQ(p->Text, QStringLiteral("A = 1\nB = A * 3"));
}
