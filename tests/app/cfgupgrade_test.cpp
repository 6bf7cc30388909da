/*
 * Checks how the program's settings are read from the INI file and the registry, and how the
 * dialog over them changes and stores them. A test first prepares what is to be read (a file, the
 * Rights value, or nothing) and then calls MakeSettings, directly or through Open, since the
 * object returned by UpgradeSettings is examined after that call. The dialog tests compare three
 * places: the form's controls, the live settings object and the file as Key reads it. The later
 * ones work with keys, clicks and a replaced folder chooser, where the order of focus, input and
 * waiting matters.
 */
#include "workbench/WorkbenchTestSupport.h"
#include "Screenshots.h"
#include "UserKeys.h"

#include "app/CfgUpgradeForm.h"
#include "common/FileDialogs.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetEdit.h"
#include <QPushButton>
#include <QTest>

namespace {

// The expected default of the temporary folder. QDir::tempPath gives forward slashes and normally
// no separator at the end, so /tmp becomes /tmp/ here.
QString SystemTemp()
{
    return QDir::toNativeSeparators(QDir::tempPath()) + QDir::separator();
}

// Nothing writes a file before MakeSettings, and the last check confirms that there was none, so
// the values compared here are the built-in fallbacks.
TEST_F(AppTest, SettingsDefaultsWithoutAFile)
{
    MakeSettings();
    const TCfgUpgrade& s = *UpgradeSettings();
    EXPECT_FALSE(s.MasterProt);
    EXPECT_TRUE(s.IsInheritingButton);
    EXPECT_FALSE(s.IsSpecProps);
    EXPECT_FALSE(s.UseExternalComparer);
    EXPECT_EQ(s.ExternalComparerParams, "%1 %2");
    EXPECT_EQ(s.ExternalComparerTempDir, SystemTemp());
    EXPECT_TRUE(s.PathToConfigFile.isEmpty());
    EXPECT_TRUE(s.ViewDiff);
    EXPECT_FALSE(s.IsSupervisor);
    EXPECT_FALSE(QFile::exists(SettingsFilePath())) << "reading must not create the file";
}

// The file is written as raw bytes, which fixes its line ends, letter case and encoding. The
// section and mprot stand in lower case here, while the dialog stores Common and MPROT, so the
// lookup has to ignore case.
TEST_F(AppTest, SettingsReadFromCommon)
{
    QFile f(SettingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // MPROT=0 under [Tbl] is a decoy: reading it in place of mprot=2 would give false. The values
    // 2 and -1 show that a number other than 1 also switches a setting on. The text ends at
    // "PathToConfigFile=" without a line break, so the bytes of the next write become that key's
    // value.
    f.write("[Tbl]\r\nMPROT=0\r\n[common]\r\nmprot=2\r\nIsInheritingButton=0\r\nIsSpecProps=1\r\n"
            "UseExternalComparer=-1\r\nExternalComparerPath=C:\\kdiff\\kdiff3.exe\r\n"
            "ExternalComparerParams=-d \"%1\" \"%2\"\r\nPathToConfigFile=");
    // The file speaks code page 1251: "Талвек".
    f.write(QByteArray("D:\\") + QByteArray::fromHex("d2e0ebe2e5ea") + "\\inst.cfg\r\nExternalComparerTempDir=/tmp/cmp/\r\n");
    // QFile buffers what is written; closing it puts the whole text on disk before the settings
    // are read.
    f.close();
    MakeSettings();
    const TCfgUpgrade& s = *UpgradeSettings();
    EXPECT_TRUE(s.MasterProt);
    EXPECT_FALSE(s.IsInheritingButton);
    EXPECT_TRUE(s.IsSpecProps);
    EXPECT_TRUE(s.UseExternalComparer);
    EXPECT_EQ(s.ExternalComparerPath, "C:\\kdiff\\kdiff3.exe");
    EXPECT_EQ(s.ExternalComparerParams, "-d \"%1\" \"%2\"");
    EXPECT_EQ(s.PathToConfigFile, QStringLiteral("D:\\Талвек\\inst.cfg"));
    EXPECT_EQ(s.ExternalComparerTempDir, "/tmp/cmp/");
}

// The comparison is exact: another case, a trailing space and an empty value each leave the mode
// off. The missing key must be checked before the loop, because the loop leaves a value in the
// registry.
TEST_F(AppTest, AdministratorModeOnlyForChiefExactly)
{
    const QString key = QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security");
    struct {
        const char* value;
        bool supervisor;
    } const cases[] = {{"Chief", true}, {"chief", false}, {"Chief ", false}, {"", false}};
    MakeSettings();
    EXPECT_FALSE(UpgradeSettings()->IsSupervisor) << "no key";
    // The passes overwrite one registry value. Since "Chief" comes first, the later passes also
    // show that the mode does not stick once MakeSettings has run again.
    for (const auto& c : cases) {
        RegWriteString(key, QStringLiteral("Rights"), QString::fromLatin1(c.value));
        MakeSettings();
        EXPECT_EQ(UpgradeSettings()->IsSupervisor, c.supervisor) << c.value;
    }
}

// Holds one dialog for a test. A file or registry value that the dialog is to show must be in
// place before Open, which is why nothing is opened in a SetUp here.
class SettingsDialogTest : public AppTest {
protected:
    // May be called several times in a test. Assigning to form destroys a previous dialog only
    // after the new one is built, so the loops below reset it themselves at the end of a pass.
    void Open()
    {
        MakeSettings();
        form = std::make_unique<TfmCfgUpgrade>();
        form->show();
    }
    // The dialog goes first, while whatever the base class releases is still there.
    void TearDown() override
    {
        form.reset();
        AppTest::TearDown();
    }
    QString Key(const QString& key) const { return TIniFile(SettingsFilePath()).ReadString("Common", key, "<none>"); }
    std::unique_ptr<TfmCfgUpgrade> form;
};

// One dialog goes through opening, changing, applying and cancelling, and later checks count on
// the state earlier steps left.
TEST_F(SettingsDialogTest, ShowsTheObjectAndAppliesEveryKey)
{
    Open();
    EXPECT_EQ(form->windowTitle(), "Конфигурация");
    EXPECT_EQ(form->pcCfg->tabText(0), "Общие настройки");
    EXPECT_FALSE(form->cbMasterProt->isChecked());
    EXPECT_TRUE(form->cbInheritingButton->isChecked());
    // No Rights value is written in this test, so the mode is off and the switch hidden. The check
    // means something only because Open has already shown the form.
    EXPECT_FALSE(form->cbSpecProps->isVisible());
    EXPECT_EQ(form->geExternalComparerParams->Value().AsString(), "%1 %2");
    EXPECT_EQ(form->geExternalComparerTempDir->Value().AsString(), SystemTemp());
    EXPECT_FALSE(form->buApply->isEnabled());
    // The comparer group follows its switch.
    EXPECT_FALSE(form->geExternalComparerPath->isEnabled());

    // Every switch the user changes enables "Применить", by the keyboard as
    // by the mouse; the comparer switch also opens its group.
    form->activateWindow();
    // Keyboard focus needs an active window. The number is a limit in milliseconds, not a fixed
    // delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 30000));
    // The second Space puts the switch back, so both boxes leave the loop as they entered it, and
    // the file contents expected below depend only on the later clicks.
    for (TGetCheckBox* box : {form->cbMasterProt, form->cbInheritingButton}) {
        SCOPED_TRACE(box->text().toStdString());
        // Puts the apply button back to disabled, so that what enables it next is this pass's key
        // and not a change left from the previous switch.
        form->FormShow();
        ASSERT_FALSE(form->buApply->isEnabled());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(form->buApply->isEnabled());
        QTest::keyClick(box, Qt::Key_Space);
    }
    form->FormShow();
    form->cbMasterProt->click();
    EXPECT_TRUE(form->buApply->isEnabled());
    SaveScreenshot(form.get(), "configuration-apply-after-a-switch");
    form->cbUseExternalComparer->click();
    EXPECT_TRUE(form->buApply->isEnabled());
    EXPECT_TRUE(form->geExternalComparerPath->isEnabled());

    form->geExternalComparerPath->SetValue(TMValue(QString("/usr/bin/meld")));
    form->gePathToConfigFile->SetValue(TMValue(Path("inst.cfg")));
    // click() does nothing on a disabled button, so this step relies on the changes above having
    // enabled it.
    form->buApply->click();
    EXPECT_FALSE(form->buApply->isEnabled());

    EXPECT_TRUE(UpgradeSettings()->MasterProt);
    EXPECT_TRUE(UpgradeSettings()->UseExternalComparer);
    EXPECT_EQ(UpgradeSettings()->PathToConfigFile, Path("inst.cfg"));
    EXPECT_EQ(Key("MPROT"), "1");
    // Untouched settings are written too: this one and the parameters were never changed, yet the
    // first apply stores their defaults.
    EXPECT_EQ(Key("IsInheritingButton"), "1");
    EXPECT_EQ(Key("UseExternalComparer"), "1");
    EXPECT_EQ(Key("ExternalComparerPath"), "/usr/bin/meld");
    EXPECT_EQ(Key("ExternalComparerParams"), "%1 %2");
    EXPECT_EQ(Key("ExternalComparerTempDir"), SystemTemp());
    EXPECT_EQ(Key("PathToConfigFile"), Path("inst.cfg"));
    // Outside administrator mode the special-cases switch is never written.
    EXPECT_EQ(Key("IsSpecProps"), "<none>");
    // Comparing the whole list fixes the set of keys, their spelling and their order; an extra key
    // would fail here.
    EXPECT_EQ(TIniFile(SettingsFilePath()).ReadSection("Common"),
              (QStringList{"MPROT", "IsInheritingButton", "UseExternalComparer", "ExternalComparerPath",
                           "ExternalComparerParams", "ExternalComparerTempDir", "PathToConfigFile"}));

    // Applied values stay after "Отмена"; what was not applied is dropped.
    form->cbInheritingButton->click();
    form->buCancel->click();
    EXPECT_EQ(form->result(), mrCancel) << "the input form closes with the cancel result";
    EXPECT_TRUE(UpgradeSettings()->IsInheritingButton);
    EXPECT_EQ(Key("MPROT"), "1");

    // A new settings object reads back what was written.
    MakeSettings();
    EXPECT_TRUE(UpgradeSettings()->MasterProt);
    EXPECT_EQ(UpgradeSettings()->ExternalComparerPath, "/usr/bin/meld");
}

// Saves through the OK button without touching apply. Rights is written before Open because the
// settings are made there.
TEST_F(SettingsDialogTest, AdministratorSeesAndWritesTheSpecialCases)
{
    RegWriteString(QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security"), QStringLiteral("Rights"), QStringLiteral("Chief"));
    Open();
    EXPECT_TRUE(form->cbSpecProps->isVisible());
    form->cbSpecProps->click();
    form->buOK->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(UpgradeSettings()->IsSpecProps);
    EXPECT_EQ(Key("IsSpecProps"), "1");
}

// The edited text is compared with the stored value when the edit ends. Ending an edit with "%1
// %2" again is therefore no change, while "-x %1 %2" is.
TEST_F(SettingsDialogTest, EditedTextEnablesApply)
{
    Open();
    TGetEdit* edit = form->geExternalComparerParams;
    edit->setFocus();
    ASSERT_TRUE(edit->SetEditMode(true));
    edit->setText("%1 %2");
    edit->EndEdit();
    EXPECT_FALSE(form->buApply->isEnabled()) << "the same value is no change";
    ASSERT_TRUE(edit->SetEditMode(true));
    edit->setText("-x %1 %2");
    edit->EndEdit();
    EXPECT_FALSE(edit->InEditMode());
    EXPECT_TRUE(form->buApply->isEnabled());
    EXPECT_EQ(edit->Value().AsString(), "-x %1 %2");
}

// One Esc closes the settings from whatever control has the keyboard (the
// fields with a "..." button took two), with nothing saved. Under a window
// manager (the CTest entry "test_app/wm") the key goes through the X server.
TEST_F(SettingsDialogTest, UnderAWindowManagerOneEscapeClosesTheSettingsFromAnyControl)
{
    // The rows hold pointers to members because no form exists yet and each pass makes its own.
    // Exactly one of Edit and Box is set in a row, and the loop chooses by testing Edit.
    const struct {
        const char* Name;
        TGetEdit* TfmCfgUpgrade::*Edit;
        TGetCheckBox* TfmCfgUpgrade::*Box;
    } controls[] = {
        {"the program's path, with \"...\"", &TfmCfgUpgrade::geExternalComparerPath, nullptr},
        {"the parameters", &TfmCfgUpgrade::geExternalComparerParams, nullptr},
        {"the temporary folder, with \"...\"", &TfmCfgUpgrade::geExternalComparerTempDir, nullptr},
        {"the configuration file, with \"...\"", &TfmCfgUpgrade::gePathToConfigFile, nullptr},
        {"a switch", nullptr, &TfmCfgUpgrade::cbMasterProt},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.Name);
        Open();
        // The comparer's fields open with their switch, which is not saved.
        form->cbUseExternalComparer->click();
        // The cast gives both branches the common type QWidget*; the two control types do not
        // convert to each other.
        QWidget* control = c.Edit ? static_cast<QWidget*>(form.get()->*c.Edit) : form.get()->*c.Box;
        ASSERT_TRUE(control->isEnabled());
        form->activateWindow();
        ASSERT_TRUE(WaitUntilSettled(form.get()));
        control->setFocus();
        // Without the focus on this control the key would test some other one.
        ASSERT_EQ(QApplication::focusWidget(), control);
        PressUserKey(Qt::Key_Escape);
        // The key may come through the X server, so the closing is waited for instead of being
        // checked at once.
        EXPECT_TRUE(TurnUntil([&] { return !form->isVisible(); })) << "one Esc closes it";
        EXPECT_EQ(form->result(), mrCancel);
        EXPECT_FALSE(UpgradeSettings()->UseExternalComparer);
        EXPECT_EQ(Key("UseExternalComparer"), "<none>") << "nothing saved";
        form.reset();
    }
}

// A field the mouse gave the keyboard to is in its edit already (a click
// into a field edits it); one Esc drops the edit and closes the settings.
TEST_F(SettingsDialogTest, UnderAWindowManagerOneEscapeClosesTheSettingsFromAClickedField)
{
    // The row with two clicks covers a second click into a field whose edit the first one has
    // already begun.
    const struct {
        const char* Name;
        TGetEdit* TfmCfgUpgrade::*Edit;
        int Clicks;
    } fields[] = {
        {"the configuration file, clicked once", &TfmCfgUpgrade::gePathToConfigFile, 1},
        {"the parameters, clicked once", &TfmCfgUpgrade::geExternalComparerParams, 1},
        {"the parameters, clicked again once it has the keyboard", &TfmCfgUpgrade::geExternalComparerParams, 2},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.Name);
        Open();
        form->cbUseExternalComparer->click();
        TGetEdit* edit = form.get()->*f.Edit;
        form->activateWindow();
        ASSERT_TRUE(WaitUntilSettled(form.get()));
        // Taken before the first click, so that the comparison at the end shows the edit left no
        // trace.
        const QString before = edit->Value().AsString();
        for (int i = 0; i < f.Clicks; ++i)
            ClickUser(edit, QPoint(8, edit->height() / 2));
        // Here the focus comes from the click itself. Sent any earlier, Escape could reach another
        // control.
        ASSERT_TRUE(TurnUntil([&] { return QApplication::focusWidget() == edit; }));
        PressUserKey(Qt::Key_Escape);
        EXPECT_TRUE(TurnUntil([&] { return !form->isVisible(); }, 1000)) << "one Esc closes it";
        EXPECT_EQ(form->result(), mrCancel);
        // The closed form is only hidden and lives until the reset below, so the field can still
        // be read.
        EXPECT_EQ(edit->Value().AsString(), before);
        EXPECT_EQ(Key("UseExternalComparer"), "<none>") << "nothing saved";
        form.reset();
    }
}

// The separator is taken off for the chooser and put back on its answer: "X/" opens the chooser at
// "X", and the chosen "X/sub" is stored as "X/sub/" or "X/sub\".
TEST_F(SettingsDialogTest, FolderChooserStoresOneTrailingSeparator)
{
    Open();
    form->geExternalComparerTempDir->SetValue(TMValue(dir.path() + "/"));
    QString startedAt;
    {
        // Stands in for the system dialog until the block ends. It notes where the chooser would
        // start and answers true with a folder that has no separator at its end.
        THookScope<IFileDialogPresenter> dialog([&](TFileDialogRequest& r) {
            // The starting folder may arrive in either field of the request; a filled FileName is
            // taken first.
            startedAt = r.FileName.isEmpty() ? r.InitialDir : r.FileName;
            r.FileName = dir.path() + "/sub";
            return true;
        });
        form->geExternalComparerTempDirF7();
    }
    EXPECT_EQ(startedAt, dir.path());
    // Either kind of separator will do, but exactly one: "/sub" and "/sub//" both fail.
    EXPECT_TRUE(form->geExternalComparerTempDir->Value().AsString() == dir.path() + "/sub/" ||
                form->geExternalComparerTempDir->Value().AsString() == dir.path() + "/sub\\")
        << form->geExternalComparerTempDir->Value().AsString().toStdString();
    EXPECT_TRUE(form->buApply->isEnabled());
}

} // namespace
