/*
 * Gives each test a report catalogue of its own, with configuration, priority and private folders
 * all inside the temporary folder. The constructor writes the small configuration files and points
 * the global path settings at them before a test uses man; the destructor resets those settings,
 * as they would otherwise lead the next test into a deleted folder. Helpers write template files,
 * and others read back what a file or the catalogue holds. Protocols the catalogue wants to show
 * are collected in shown.
 */
#pragma once
// The report catalogue over REPMAN.DAT files of a configuration in a
// temporary folder.
#include "SessionFolders.h"
#include "common/ProtocolView.h"
#include "ReportTestUtil.h"

#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "reports/ReportMan.h"
#include "reports/ReportServices.h"
#include "reports/XRInfo.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// One call of ShowProtocol, kept with its arguments so that a test can compare caption, lines and
// options afterwards.
struct TShownProtocol {
    QString Caption;
    QStringList Lines;
    quint16 Options = 0;
};

class ReportManTest : public ReportFixture {
protected:
    ReportManTest()
    {
        // The logon settings are global, so they are put back to their defaults both here and in
        // the destructor.
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(Path("tmp"));
        folders.Private.Root = Path("tmp");
        // An empty "PRIORITY.DAT": system 40, working 50.
        QDir().mkpath(Path("prog"));
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(Path("prog/PRIORITY.DAT"), 512));
            base.CloseCollection(base.OpenCollection(0, QStringLiteral("PRIORITY"), true));
            // The base is closed before its folder is made known, so a reader finds a finished
            // file.
            base.Close();
        }
        SetPriorityFileFolder(Path("prog"));
        // Two steps lead to the data paths: main.cfg names sys.ini for DB1, and sys.ini holds an
        // empty NAME section for tests to replace.
        WriteText("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\n");
        WriteText("cfg/sys.ini", "[NAME]\r\n");
        SetDatFolder(Path("cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("main.cfg");
        Watch(man);
    }
    ~ReportManTest() override
    {
        FreeDatFilePaths();
        ReleasePrivateDir();
        SetPriorityFileFolder(QString());
        DatPathLogon() = TDatPathLogon();
    }

    void WriteText(const QString& rel, const QString& text) const
    {
        // Creates the parent folders first, so a name such as "cfg/main.cfg" works in an empty
        // folder.
        QDir().mkpath(QFileInfo(Path(rel)).path());
        QFile f(Path(rel));
        // ASSERT_TRUE returns from the function on failure, which is possible only because it
        // returns void; helpers with a result use EXPECT_TRUE.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }

    void Watch(TReportMan& m)
    {
        // The handler keeps a pointer to the fixture, so a manager passed in must not show
        // protocols after the test has ended.
        m.ShowProtocol = [this](const QStringList& lines, const QString& caption, quint16 options) {
            shown.push_back({caption, lines, options});
        };
    }

    // A report DAT file with templates (alias and caption) of kind 1.
    // The main file "r.dat" with the table's template "T" and the program's
    // template "P" (source kind 2).
    void MakeTableAndProgramTemplates()
    {
        const QString file = MakeRepDat("r.dat", 50, {{"T", "таблица"}});
        {
            // Opens the file again to add the second template, as MakeRepDat writes table
            // templates only.
            TConfigBase base;
            ASSERT_TRUE(base.Open(file, false, QString(), 0));
            TXRInfo program;
            program.Alias = QStringLiteral("P");
            program.Caption = QStringLiteral("программный");
            program.SaveToBase(base, -1);  // source kind 2
            base.Close();
        }
        man.SetMainFile(file, 50);
    }

    QString MakeRepDat(const QString& name, int priority, const QList<QPair<QString, QString>>& templates)
    {
        // An existing file is opened again and added to, so several calls can fill one file; the
        // priority counts only when the file is made.
        const QString path = QFile::exists(Path(name)) ? Path(name) : MakeDat(name, QStringLiteral("RE"), priority);
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        for (const auto& [alias, caption] : templates) {
            TXRInfo info;
            info.Alias = alias;
            info.Caption = caption;
            // The table alias is derived from the template's: "T" gets "T_T".
            info.TableAlias = QStringLiteral("T_") + alias;
            info.SourceKind = 0;
            info.SaveToBase(base, -1);
        }
        base.Close();
        return path;
    }

    static QStringList PartsOf(const QString& path)
    {
        TConfigBase base;
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return {QStringLiteral("<not opened>")};
        QStringList names;
        for (const QString& name : ListChildren(base, -1, false))
            names << name;
        base.Close();
        return names;
    }

    QStringList Listed(bool all = true)
    {
        TXRItemList list;
        // Returns the texts in the catalogue's own order, so a test can check sorting as well as
        // content.
        man.ListItems(list, true, all);
        QStringList out;
        for (const auto& entry : list)
            out << entry.Text;
        return out;
    }

    TReportMan man;
    std::vector<TShownProtocol> shown;
    TTestFolders folders;
    // Answers each protocol window with false, so none opens during a test.
    THookScope<IProtocolPresenter> silentProtocols{[](const TProtocolView&, quint16, int) { return false; }};
};

}  // namespace
