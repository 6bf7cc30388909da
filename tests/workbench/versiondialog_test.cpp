// The version dialog: what it remembers in "upgr_cfg.ini" and where, and
// how its switches depend on each other.
#include "WorkbenchTestSupport.h"
#include "Screenshots.h"

#include "workbench/VersionDialog.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>

#include <sys/stat.h>

namespace {

// The tests fill in the dialog's controls, call accept and then read the result, the collected
// message boxes, the in-memory settings and the ini file. Setup loads what was remembered, so a
// second dialog in the same test shows whether an earlier accept was stored. IsSupervisor is left
// to the tests, because one of them varies it.
class VersionDialogTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
    }
};

TEST_F(VersionDialogTest, OkRemembersPathsUnderTheirHistoricKeysAndSections)
{
    // Some kinds share the section of another one for their paths: BMOM uses that of EMOM, BegAct
    // that of Menu. The switches still go to the kind's own section, so both sections are checked.
    const struct {
        MasterKind kind;
        const char* pathSection;
        const char* switchSection;
    } cases[] = {{Tbl, "Tbl", "Tbl"}, {BMOM, "EMOM", "BMOM"}, {BegAct, "Menu", "BegAct"}};
    for (const auto& c : cases) {
        UpgradeSettings()->IsSupervisor = true;
        const QString n = Touch("N/TBLMAN.DAT");
        const QString i = Touch("I/TBLMAN.DAT");
        TKGDialog d;
        d.Setup("tblman.dat", c.kind);
        // The type is set before the paths because a switch to type 0 can itself rewrite the
        // installed path, as RememberedFolderGetsTheDefaultFileOnTypeSwitch shows.
        d.SetFileType(0);
        d.geNewPath->SetValue(n);
        d.geCurPath->SetValue(i);
        d.gcbSelList->setChecked(true);
        d.accept();
        // accept leaves the result alone when a check fails, so the text of the message boxes is
        // printed as the reason.
        ASSERT_EQ(d.result(), QDialog::Accepted) << Texts().join("|").toStdString();
        TIniFile ini(SettingsFilePath());
        EXPECT_EQ(ini.ReadString(c.pathSection, "CurPath", ""), n) << "the new version under CurPath";
        EXPECT_EQ(ini.ReadString(c.pathSection, "NewPath", ""), i) << "the installed version under NewPath";
        EXPECT_EQ(ini.ReadString(c.switchSection, "SelList", ""), "1") << c.switchSection;
        EXPECT_TRUE(UpgradeSettings()->SelList);

        // The next dialog of the kind starts from what was remembered.
        TKGDialog next;
        next.Setup("tblman.dat", c.kind);
        EXPECT_EQ(next.geNewPath->Text(), n);
        EXPECT_EQ(next.gcbSelList->isChecked(), true);
    }
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadString("Tbl", "FileType", ""), "0") << "admin mode keeps the type";
}

// A file rewritten by QSaveFile gets a new inode; one left alone keeps it.
ino_t Inode(const QString& path)
{
    // The keyword struct is needed because the function stat hides the type of the same name. A
    // failed call gives 0, which the caller rules out before comparing.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(VersionDialogTest, OkWithNothingChangedLeavesTheFileAlone)
{
    UpgradeSettings()->IsSupervisor = true;
    const QString n = Touch("N/TBLMAN.DAT");
    const QString i = Touch("I/TBLMAN.DAT");
    // Each call builds a new dialog, so what carries over between calls is only what the settings
    // hold.
    const auto ok = [&](bool selList) {
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(0);
        d.geNewPath->SetValue(n);
        d.geCurPath->SetValue(i);
        d.gcbSelList->setChecked(selList);
        d.accept();
        return d.result() == QDialog::Accepted;
    };
    ASSERT_TRUE(ok(false));
    const ino_t first = Inode(SettingsFilePath());
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(ok(false));
    EXPECT_EQ(Inode(SettingsFilePath()), first) << "the same answers again: no rewrite";
    ASSERT_TRUE(ok(true));
    // QSaveFile writes a temporary file beside the old one and renames it over, so both exist for
    // a moment and their inode numbers must differ.
    EXPECT_NE(Inode(SettingsFilePath()), first);
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadString("Tbl", "SelList", ""), "1");
}

TEST_F(VersionDialogTest, WithoutSavingOnlyTheMenuRightsPathIsWritten)
{
    // From here on an accepted dialog must not store its paths and switches.
    SetSaveDialogSettings(false);
    const QString n = Touch("n/menu.dat");
    const QString i = Touch("i/menu.dat");
    UpgradeSettings()->IsSupervisor = true;
    TKGDialogMnu d;
    d.Setup("admin.dat", Menu);
    d.SetFileType(0);
    d.geNewPath->SetValue(n);
    d.geCurPath->SetValue(i);
    d.geUseraccsPath->SetValue("/r/useraccs.dat");
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    TIniFile ini(SettingsFilePath());
    // A single section proves the point: had the version paths or a switch been written, a Menu
    // section would appear as well.
    EXPECT_EQ(ini.ReadSections(), QStringList({"UA"}));
    EXPECT_EQ(ini.ReadString("UA", "UseraccsPath", ""), "/r/useraccs.dat");
}

TEST_F(VersionDialogTest, FileTypeFollowsKindAndMode)
{
    // Kinds that do not choose a file type hide the panel and stay at type 0. The others start at
    // type 1, and only a supervisor may change it: Tbl without admin has the group disabled, Rep
    // with admin has it enabled.
    const struct {
        MasterKind kind;
        bool admin;
        bool panelShown;
        int type;
        bool groupEnabled;
    } cases[] = {
        {Conf, false, false, 0, true}, {Tt, true, false, 0, true}, {Tbl, false, true, 1, false},
        {Rep, true, true, 1, true},
    };
    for (const auto& c : cases) {
        UpgradeSettings()->IsSupervisor = c.admin;
        TKGDialog d;
        d.Setup(MasterDefaultDatFile(c.kind), c.kind);
        // isHidden is asked because the dialog is never shown, and isVisible would be false for
        // its children whatever their own setting.
        EXPECT_EQ(!d.paFileType->isHidden(), c.panelShown) << int(c.kind);
        EXPECT_EQ(d.GetFileType(), c.type) << int(c.kind);
        // With the panel hidden the state of the group inside it does not matter, so groupEnabled
        // is not checked for Conf and Tt.
        if (c.panelShown)
            EXPECT_EQ(d.grgFileType->Widget()->isEnabled(), c.groupEnabled) << int(c.kind);
        EXPECT_EQ(d.Panel2->isHidden(), c.kind != Tbl);
    }
}

TEST_F(VersionDialogTest, NewFileSwitchesAndTypeChanges)
{
    UpgradeSettings()->IsSupervisor = true;
    TKGDialog d;
    d.Setup("tblman.dat", Tbl);
    d.SetFileType(0);
    // The block size makes sense for a new file only, so its box appears and disappears with the
    // check mark.
    EXPECT_TRUE(d.gcbBlkSize->isHidden());
    d.gcbNewFile->setChecked(true);
    EXPECT_FALSE(d.gcbBlkSize->isHidden());
    EXPECT_EQ(d.gcbBlkSize->currentText(), "128");
    d.show();
    SaveScreenshot(&d, "versiondialog_newfile");
    EXPECT_FALSE(d.gcbSelList->isEnabled());
    d.gcbNewFile->setChecked(false);
    EXPECT_TRUE(d.gcbBlkSize->isHidden());
    EXPECT_TRUE(d.gcbSelList->isEnabled());
    // Checked once more so that the switch to type 1 has something to undo: it must clear the mark
    // and also disable the box.
    d.gcbNewFile->setChecked(true);
    d.SetFileType(1);
    EXPECT_FALSE(d.gcbNewFile->isChecked());
    EXPECT_FALSE(d.gcbNewFile->isEnabled());
    EXPECT_TRUE(d.geMasterFromCfg->Widget()->isEnabled());
}

TEST_F(VersionDialogTest, RememberedFolderGetsTheDefaultFileOnTypeSwitch)
{
    UpgradeSettings()->IsSupervisor = true;
    // The closing slash makes this a folder without a file name.
    const QString folder = Path("I") + "/";
    // The key is NewPath because the installed version is stored under the crossed name. It has to
    // be written before Setup, which reads it.
    TIniFile(SettingsFilePath()).WriteString("Tbl", "NewPath", folder);
    TKGDialog d;
    d.Setup("tblman.dat", Tbl);
    d.SetFileType(1);
    // Type 1 leaves the bare folder as it is; only type 0 completes it with the kind's file.
    EXPECT_EQ(d.geCurPath->Text(), folder);
    d.SetFileType(0);
    EXPECT_EQ(d.geCurPath->Text(), folder + "tblman.dat");
}

TEST_F(VersionDialogTest, WrongOrMissingFilesKeepTheDialogOpen)
{
    UpgradeSettings()->IsSupervisor = true;
    const QString n = Touch("n/tblman.dat");
    const QString cfg = Touch("i/system.cfg");
    // The second row's installed file does not exist either, yet the type message is expected: the
    // type is checked before existence, and one message ends the attempt.
    const struct {
        int type;
        QString newPath, curPath;
        const char* message;
    } cases[] = {
        {0, n, cfg, "Неверный тип файла обновляемой версии %1.\nДолжен быть указан dat-файл."},
        {1, n, Path("i/tblman.dat"), "Неверный тип файла обновляемой версии %1.\nДолжен быть указан cfg-файл."},
        {1, Path("n/none.dat"), cfg, "Не найден файл новой версии."},
        {0, n, Path("i/none.dat"), "Не найден файл обновляемой версии."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(c.type);
        d.geNewPath->SetValue(c.newPath);
        d.geCurPath->SetValue(c.curPath);
        // -1 is neither Accepted nor Rejected, so finding it again shows that accept did not close
        // the dialog in either way.
        d.setResult(-1);
        d.accept();
        EXPECT_EQ(d.result(), -1) << c.message;
        QString expected = QString::fromUtf8(c.message);
        // Only the two type messages contain %1; the others pass through unchanged.
        expected.replace(QStringLiteral("%1"), c.curPath);
        EXPECT_EQ(Texts(), QStringList({expected}));
    }
}

TEST_F(VersionDialogTest, ChangingTheListSourceForgetsTheChosenObjects)
{
    UpgradeSettings()->IsSupervisor = true;
    const QString n = Touch("n/tblman.dat");
    const QString i = Touch("i/tblman.dat");
    for (int source : {0, 1}) {
        // Seeded in every pass, as the pass before has emptied it.
        UpgradeSettings()->SelObjLists[Tbl] = QStringList({"A;;;x"});
        TKGDialog d;
        d.Setup("tblman.dat", Tbl);
        d.SetFileType(0);
        d.geNewPath->SetValue(n);
        d.geCurPath->SetValue(i);
        d.grgSelObj->SetItemIndex(source);
        d.accept();
        ASSERT_EQ(d.result(), QDialog::Accepted);
        // First run: the path changed from nothing; second: same paths, other source.
        EXPECT_TRUE(UpgradeSettings()->SelObjLists[Tbl].isEmpty()) << source;
    }
    UpgradeSettings()->SelObjLists[Tbl] = QStringList({"A;;;x"});
    // Setup brings back the remembered paths, type and source, and accept sees no change against
    // them. The files touched above still exist, so the checks pass.
    TKGDialog same;
    same.Setup("tblman.dat", Tbl);
    same.accept();
    ASSERT_EQ(same.result(), QDialog::Accepted);
    EXPECT_EQ(UpgradeSettings()->SelObjLists[Tbl], QStringList({"A;;;x"})) << "nothing changed: the choice stays";
}

}  // namespace
