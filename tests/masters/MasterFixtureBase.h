#pragma once
// What the tests of every DAT-file master stand on: the tool's settings in a
// scratch folder, the audit lines the saves write, message boxes seen and
// answered by the test, the workbench prepared over a new and an installed
// file as the master's run does it (without the version dialog), and nodes
// found by the texts of their path. TCfgInstallation adds an installed
// configuration read through its DAT paths.
#include "ConfigurationRun.h"
#include "SessionFolders.h"
#include "ShowWorkbenchWindow.h"
#include "TreePaths.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "workbench/fmUpgrade.h"
#include "Screenshots.h"
#include "common/MessageBox.h"
#include "controls/GetDialogInputs.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "database/PrivateDir.h"
#include "platform/CodePage.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TMasterTestBase : public ::testing::Test {
public:
    struct TChanges : IMetaDataChanges {
        QStringList Lines;
        void Write(const QString& m, const QString& m1) override { Lines << m + '|' + m1; }
    } changes;

    explicit TMasterTestBase(MasterKind kind) : m_kind(kind) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        upgrade.File.SettingsFilePath = dir.filePath(QStringLiteral("upgr_cfg.ini"));
        upgrade.MakeSettings();
        UpgradeSettings()->MasterProt = true;
        // Identical objects stay in the trees unless a test asks otherwise.
        UpgradeSettings()->ViewDiff = false;
        TService<IMetaDataChanges>::Register(&changes);
        presenter.emplace([this](const TMessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override
    {
        Close();
        TService<IMetaDataChanges>::Register(nullptr);
        presenter.reset();
        upgrade.FreeSettings();
    }

    // Both versions loaded and compared, as the run does after its dialog.
    void Prepare() { Prepare(m_kind); }
    void Prepare(MasterKind kind)
    {
        Close();
        wb = std::make_unique<TWorkbench>(kind);
        wb->SetVersionPaths(newPath, curPath);
        ASSERT_TRUE(wb->LoadVersions());
        ASSERT_TRUE(wb->PrepareComparison());
    }

    // The master's own run over a configuration as the installed version.
    bool RunOverConfiguration(MasterKind kind, const QString& cfgPath, const QString& masterFile, int priority = -1,
                              int* shown = nullptr)
    {
        Close();
        wb = std::make_unique<TWorkbench>(kind);
        boxes.clear();
        return ::RunOverConfiguration(*wb, newPath, cfgPath, masterFile, priority, shown);
    }

    // Shows the workbench window of the kind over newPath and curPath,
    // selects, runs the command and takes a picture before and after it
    // (with TALVEK_SCREENSHOTS set). beforeComparison runs once both
    // versions are loaded.
    void ShowAround(MasterKind kind, const QString& name, const std::function<void(TWorkbench&)>& select,
                    const std::function<void(TWorkbench&)>& command,
                    const std::function<void(TWorkbench&)>& beforeComparison = {})
    {
        TfmUpgrade window(nullptr, kind);
        ShowWorkbenchWindow(window, newPath, curPath, beforeComparison);
        if (HasFatalFailure())
            return;
        TWorkbench& bench = window.Bench();
        select(bench);
        window.Refresh();
        SaveScreenshot(&window, name + QStringLiteral("_before"));
        command(bench);
        window.Refresh();
        SaveScreenshot(&window, name + QStringLiteral("_after"));
        window.hide();
        bench.ReleaseRun();
    }

    void Close()
    {
        if (wb) {
            wb->ReleaseRun();
            wb.reset();
        }
    }

    static TUpgradeNode* Find(TUpgradeTree& tree, const QString& path) { return FindNodeByPath(tree, path); }
    TUpgradeNode* NewNode(const QString& path) { return Find(wb->NewTree(), path); }
    TUpgradeNode* CurNode(const QString& path) { return Find(wb->CurTree(), path); }

    static QStringList RootTexts(TUpgradeTree& tree) { return RootNodeTexts(tree); }

    QTemporaryDir dir;
    TUpgradeSettingsLender upgrade;
    QString newPath;
    QString curPath;
    std::unique_ptr<TWorkbench> wb;
    std::vector<QString> boxes;
    std::deque<int> answers;
    std::optional<TMessageBoxPresenterScope> presenter;
    // The version dialog on the real input controls.
    TGetDialogInputs inputs;
    TServiceScope<IDialogInputs> inputsScope{&inputs};

private:
    MasterKind m_kind;
};

// An installed configuration under a scratch folder: "inst/cfg/Main.cfg"
// (or the name given) with a system paths file and a user paths file that
// name one DAT file each, and an empty "PRIORITY.DAT" beside it; the DAT-path
// services lent for the time of the test.
class TCfgInstallation {
public:
    TCfgInstallation(QTemporaryDir& dir, const QString& datName, const QString& masterCaption,
                     const QString& cfgName = QStringLiteral("Main.cfg"))
        : m_dir(dir)
    {
        RegisterDatPathServices();
        DatPathLogon() = TDatPathLogon();
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        m_folders.Private.Root = dir.filePath(QStringLiteral("tmp"));
        // Windows paths as the system writes them, letter case unlike the disk.
        WriteText(QStringLiteral("inst/cfg/") + cfgName, "[DATPATH]\r\nDB1=..\\PATHS\\Sys.INI\r\nDB2=User.ini\r\n");
        WriteText(QStringLiteral("inst/paths/sys.ini"), QStringLiteral("[NAME]\r\n%1=%2\r\n[PATH]\r\n%1=..\\SYSDAT\r\n")
                                                            .arg(datName, masterCaption));
        WriteText(QStringLiteral("inst/cfg/user.ini"),
                  QStringLiteral("[NAME]\r\n%1=%2\r\n[PATH]\r\n%1=..\\USER\\%1\r\n").arg(datName, masterCaption));
        SystemPath = dir.filePath(QStringLiteral("inst/sysdat/") + datName.toLower());
        UserPath = dir.filePath(QStringLiteral("inst/user/") + datName.left(1) + datName.mid(1).toLower());
        CfgPath = dir.filePath(QStringLiteral("inst/cfg/") + cfgName);
        QDir().mkpath(dir.filePath(QStringLiteral("inst/sysdat")));
        QDir().mkpath(dir.filePath(QStringLiteral("inst/user")));
        TConfigBase priority;
        EXPECT_TRUE(priority.Create(dir.filePath(QStringLiteral("inst/cfg/PRIORITY.DAT")), 512));
        priority.CloseCollection(priority.OpenCollection(0, QStringLiteral("PRIORITY"), true));
        priority.Close();
    }

    ~TCfgInstallation()
    {
        FreeDatFilePaths();
        ReleasePrivateDir();
        ClearDatFilePaths();
        ReleaseDatPathServices();
        DatPathLogon() = TDatPathLogon();
    }

    void WriteText(const QString& rel, const QString& text)
    {
        QDir().mkpath(QFileInfo(m_dir.filePath(rel)).path());
        QFile f(m_dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToCp1251(text));
    }

    static void SetPriority(const QString& path, int priority)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        base.SetPriority(uint8_t(priority));
        base.Close();
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString SystemPath;
    QString UserPath;
    QString CfgPath;

private:
    QTemporaryDir& m_dir;
    TTestFolders m_folders;
};
