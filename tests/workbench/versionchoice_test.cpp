// The choice behind the version dialog, without a window: where F7 starts,
// what a run remembers, and the switches' rules.
#include "WorkbenchTestSupport.h"

#include "workbench/VersionChoice.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// The tests drive TVersionChoice the way the dialog does: Load for a kind, SetFileType, fill in
// the paths, check, Store. Supervisor mode is switched on for them, since an ordinary user is held
// to type 1 for a kind like Tbl and could not take type 0.
class VersionChoiceTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->IsSupervisor = true;
    }
};

TEST_F(VersionChoiceTest, FileRequestStartsAtTheNearestFolderThatExists)
{
    const QString existing = Touch("a/b/tblman.dat");
    // The rows cover an existing file, a lost file two levels below the last existing folder, a
    // bare folder, and a path of which only the root exists. Where no existing file is named, the
    // kind's default file is proposed.
    const struct {
        bool newEdit;
        QString text;
        QString folder;
        QString name;
        const char* title;
    } cases[] = {
        {true, existing, Path("a/b"), "tblman.dat", "Выберите файл новой версии"},
        // A file that is gone: its nearest folder, and the kind's file proposed.
        {true, Path("a/b/gone/x.dat"), Path("a/b"), "tblman.dat", "Выберите файл новой версии"},
        {false, Path("a"), Path("a"), "tblman.dat", "Выберите файл обновляемой версии"},
        {false, "/no/such/place/x.dat", "/", "tblman.dat", "Выберите файл обновляемой версии"},
    };
    for (const auto& c : cases) {
        TVersionChoice choice;
        choice.Load("tblman.dat", Tbl);
        choice.SetFileType(0);
        // This flag picks the path the request is about, and with it the title; the row's text
        // goes into that same path.
        choice.NewEditActive = c.newEdit;
        (c.newEdit ? choice.NewPathText : choice.InstalledPathText) = c.text;
        const TVersionChoice::TFileRequest r = choice.FileRequest();
        EXPECT_EQ(r.StartFolder, c.folder) << c.text.toStdString();
        EXPECT_EQ(r.Name, c.name) << c.text.toStdString();
        EXPECT_EQ(r.Title, QString::fromUtf8(c.title));
        EXPECT_TRUE(r.Filter.startsWith("dat файлы (*.dat)|*.dat|"));
    }

    // The installed configuration is looked for among cfg files; the menu's
    // admin.dat is never proposed by name.
    TVersionChoice cfg;
    cfg.Load("tblman.dat", Tbl);
    cfg.SetFileType(1);
    cfg.NewEditActive = false;
    EXPECT_EQ(cfg.FileRequest().Filter, "cfg файлы (*.cfg)|*.cfg|все файлы (*.*)|*.*");
    TVersionChoice menu;
    menu.Load("admin.dat", Menu);
    // The same bare folder made the Tbl rows above propose tblman.dat.
    menu.NewPathText = Path("a");
    EXPECT_EQ(menu.FileRequest().Name, "");
}

TEST_F(VersionChoiceTest, ChosenInstalledConfigurationNamesTheMasterFileOfTheNextSwitch)
{
    const QString cfg = Touch("i/system.cfg");
    TVersionChoice choice;
    choice.Load("tblman.dat", Tbl);
    choice.SetFileType(1);
    choice.NewEditActive = false;
    // The chosen path lands in the installed version's text because NewEditActive is false.
    choice.FileChosen(cfg);
    EXPECT_EQ(choice.InstalledPathText, cfg);
    // The name of the chosen configuration replaces tblman.dat as the default while type 1 is set.
    EXPECT_EQ(choice.DefaultFileName(), "system.cfg");
    // Going back to type 0 keeps the folder and changes the name: i/system.cfg becomes
    // i/tblman.dat.
    choice.SetFileType(0);
    EXPECT_EQ(choice.InstalledPathText, Path("i/tblman.dat")) << "a DAT type proposes the kind's file there";
}

TEST_F(VersionChoiceTest, StoreRemembersUnderCrossedKeysAndLoadReadsThemBack)
{
    const QString n = Touch("n/tblman.dat");
    const QString i = Touch("i/tblman.dat");
    {
        TVersionChoice choice;
        choice.Load("tblman.dat", Tbl);
        choice.SetFileType(0);
        choice.NewPathText = n;
        choice.InstalledPathText = i;
        choice.ViewDiff = true;
        choice.SelObj = 1;
        choice.TakeEditedPaths();
        // An empty Text means no objection; the type is checked first, then whether the files
        // exist.
        EXPECT_TRUE(choice.CheckFileType().Text.isEmpty());
        EXPECT_TRUE(choice.CheckFiles().Text.isEmpty());
        EXPECT_TRUE(choice.Store("T"));
    }
    TIniFile ini(SettingsFilePath());
    // The keys are crossed on purpose: CurPath holds the new version and NewPath the installed
    // one. Store and Load have to agree on this; changing one alone would exchange the versions in
    // settings already saved.
    EXPECT_EQ(ini.ReadString("Tbl", "CurPath", ""), n);
    EXPECT_EQ(ini.ReadString("Tbl", "NewPath", ""), i);
    EXPECT_TRUE(UpgradeSettings()->ViewDiff);
    // SelObj 1 stands for the installed version as the source of the object list, 0 for the new
    // one.
    EXPECT_FALSE(UpgradeSettings()->SelFromNew);

    TVersionChoice next;
    next.Load("tblman.dat", Tbl);
    EXPECT_EQ(next.NewPathText, n);
    EXPECT_EQ(next.InstalledPathText, i);
    EXPECT_TRUE(next.ViewDiff);
    EXPECT_EQ(next.SelObj, 1);
}

TEST_F(VersionChoiceTest, NewFileRulesFollowTheFileType)
{
    TVersionChoice choice;
    choice.Load("tblman.dat", Tbl);
    choice.SetFileType(0);
    // SelList is on before the new file is asked for, so the checks below show that a new file
    // disables the list switches even then.
    choice.SelList = true;
    choice.SetNewFile(true);
    EXPECT_TRUE(choice.NewFile);
    EXPECT_EQ(choice.BlockSize(), 128) << "the middle size when none was chosen";
    EXPECT_FALSE(choice.ListSwitchesEnabled());
    EXPECT_FALSE(choice.SelObjEnabled());
    EXPECT_FALSE(choice.CompNoTypeBDEnabled());
    EXPECT_TRUE(choice.CheckFileType().Text.isEmpty()) << "a new file is not checked for its type";

    // Leaving the DAT type cancels the new file, as type 1 means a configuration file.
    choice.SetFileType(1);
    EXPECT_FALSE(choice.NewFile);
    EXPECT_FALSE(choice.NewFileEnabled());
    choice.SetNewFile(true);
    EXPECT_FALSE(choice.NewFile) << "a configuration cannot be made new";
    EXPECT_TRUE(choice.SelObjEnabled());

    // This file was never created, yet the complaint is about its type: CheckFileType goes by the
    // name and leaves existence to CheckFiles.
    choice.InstalledPathText = Path("i/tblman.dat");
    const auto problem = choice.CheckFileType();
    EXPECT_EQ(problem.Text, "Неверный тип файла обновляемой версии " + Path("i/tblman.dat") +
                                ".\nДолжен быть указан cfg-файл.");
    // The field tells the caller which path is to blame.
    EXPECT_EQ(problem.Field, TVersionChoice::TField::InstalledPath);
}

}  // namespace
