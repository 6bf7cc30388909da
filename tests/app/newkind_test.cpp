// A kind that no folder of the program knows: registered from here alone, it
// reaches the main menu, the automatic mode, the version dialog, the
// comparison, a replace that saves the installed file, and shut-down.
#include "LandedKinds.h"
#include "workbench/WorkbenchTestMaster.h"
#include "workbench/WorkbenchTestSupport.h"

#include "app/AutoMode.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "common/Version.h"
#include "commonwin/ModalRun.h"
#include "workbench/VersionDialog.h"
#include "workbench/fmUpgrade.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// These tests drive one made-up kind through the program from registration to shut-down. The
// fixture writes a new and an installed catalogue file, and Sample() builds a descriptor whose
// entry leads to Run and whose operations are the fixture's own master. A menu command or the
// automatic mode calls that entry. Run then loads both catalogues into the comparison, while the
// presenter from UserSession plays the user in the windows that open. Results come back through
// the fixture's fields and the installed file, so the presenter must be in place before a run
// starts.
const MasterKind SampleKind = MasterKind(40);

// The sample master: two levels (an object, its two leaves); a replace
// copies the new object into the installed catalogue and saves its file.
class TSampleMaster : public TTestMaster {
public:
    // Works on whole objects: a leaf is first traced to its parent, so replacing one leaf still
    // copies the object's full record. The object must exist in both catalogues, because what Find
    // returns is dereferenced at once.
    std::optional<bool> ReplaceNodeData(IMasterContext& wb, TUpgradeNode* n, TUpgradeNode* c, bool save,
                                        bool whole) override
    {
        TTestMaster::ReplaceNodeData(wb, n, c, save, whole);
        TUpgradeNode* object = n->Level() == 0 ? n : n->Parent();
        *Side(wb, true).Find(object->Text()) = *Side(wb, false).Find(object->Text());
        // The installed file is rewritten from the entire catalogue, untouched objects included,
        // in the same "name|header|text" lines that SetUp writes. Without the save flag the change
        // stays in memory.
        if (save) {
            QStringList lines;
            for (const auto& o : Side(wb, true).Objects)
                lines << o->Name + '|' + o->Header + '|' + o->Text;
            WriteFixtureDat(wb.VersionPath(true), QStringLiteral("SA"), 0, lines);
            ++Saves;
        }
        return true;
    }
    // Counts file writes, so a test can tell one save from none or several.
    int Saves = 0;
};

class NewKindTest : public AppTest {
protected:
    // Declared before the scope that holds its address: members are destroyed in reverse order, so
    // the scope ends while the version still exists.
    TProgramVersion version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> versionScope{&version};

    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        UpgradeSettings()->MasterProt = false;
        newPath = Path("new_sample.dat");
        curPath = Path("cur_sample.dat");
        // The two files differ only in the text of "AAA". The comparison should therefore mark
        // "AAA" as nsDiff and "BBB" as nsNone.
        WriteFixtureDat(newPath, "SA", 0, {"AAA|Шапка|текст новый", "BBB|Б|одинаковый"});
        WriteFixtureDat(curPath, "SA", 0, {"AAA|Шапка|текст старый", "BBB|Б|одинаковый"});
    }

    // The descriptor points back into the fixture through Entry's captured this and through
    // Operations, so a registration made from it must end before the fixture does. The tests keep
    // theirs in local variables for that reason.
    TKindDescriptor Sample()
    {
        TKindDescriptor d;
        d.Id = SampleKind;
        d.Caption = QStringLiteral("Мастер примеров");
        d.MenuName = QStringLiteral("miSample");
        d.MenuGroup = 1;
        d.MenuOrder = 100;
        // Lower case here, while the fixture files carry "SA": the automatic mode has to match the
        // two regardless of case.
        d.AutoTypeCode = QStringLiteral("sa");
        d.DefaultDat = QStringLiteral("sample.dat");
        d.Section = QStringLiteral("Sample");
        d.FileCode = QStringLiteral("Sample");
        d.Traits.ObjectLevel = true;
        d.Traits.ChoosesFileType = false;
        d.Entry = [this](const QString& n, const QString& i) { Run(n, i); };
        d.Operations = &master;
        return d;
    }

    // The master's entry: versions, both catalogues, the window.
    void Run(const QString& n, const QString& i)
    {
        // The names are captured by value and copied again inside, since a captured copy is const
        // here and SelectKindVersions needs variables it can change.
        RunUpgradeMaster(SampleKind, [this, n, i](IMasterRun& run) {
            QString newVersion = n, installed = i;
            if (!run.SelectKindVersions(newVersion, installed))
                return false;
            // Read only after the versions are selected, because the paths come from that choice.
            newCat = ReadFixtureDat(run.VersionPath(false));
            curCat = ReadFixtureDat(run.VersionPath(true));
            // The master and the object lists borrow plain pointers; the fixture's newCat and
            // curCat own the objects and keep them alive after the run returns.
            master.NewCat = newCat.get();
            master.CurCat = curCat.get();
            for (const auto& o : newCat->Objects)
                run.ObjectsOf(false)->Add(o->Name, o.get());
            for (const auto& o : curCat->Objects)
                run.ObjectsOf(true)->Add(o->Name, o.get());
            return run.PrepareComparison();
        });
    }

    // The version dialog takes the paths; the window replaces "AAA" and closes.
    TModalPresenter UserSession()
    {
        // Called with each modal window in place of a user, and chooses its part by the window's
        // type. A window of another type is simply accepted.
        return [this](QDialog& d) {
            if (auto* dialog = qobject_cast<TKGDialog*>(&d)) {
                dialogTitle = dialog->windowTitle();
                {
                    dialog->geNewPath->SetValue(newPath);
                    dialog->geCurPath->SetValue(curPath);
                }
                d.accept();
                return d.result();
            }
            if (auto* window = qobject_cast<TfmUpgrade*>(&d)) {
                TWorkbench& wb = window->Bench();
                windowTitle = window->windowTitle();
                // States are noted before the replace, which could change them.
                for (int r = 0; r < wb.NewTree().RootCount(); ++r)
                    states << wb.NewTree().Root(r)->Text() + ':' + QString::number(wb.NewTree().Root(r)->State());
                TUpgradeNode* aaa = wb.NewTree().Root(0);
                replaced = wb.ReplaceNode(aaa, true, true);
                return int(QDialog::Accepted);
            }
            d.accept();
            return d.result();
        };
    }

    // windowTitle stays empty until an upgrade window is presented, which is how a test sees that
    // no master started.
    QString newPath, curPath, dialogTitle, windowTitle;
    QStringList states;
    bool replaced = false;
    TSampleMaster master;
    std::unique_ptr<TTestCatalogue> newCat, curCat;
};

TEST_F(NewKindTest, MenuCommandRunsTheWholeMasterAndSavesTheReplace)
{
    const TRegistrations mainCommands = MainFormCommands();
    TKindRegistrations landed = RegisterLandedKinds();
    // Registered before the form is built, so its menu can include the command; the form, declared
    // later, is also destroyed first.
    TKindRegistration sample = RegisterKind(Sample());
    TMainForm form;
    QStringList menu;
    // Separators become "-" so that positions in the list also show where a group ends.
    for (QAction* a : form.menuBar()->actions().at(0)->menu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Its command stands last in its group, before the group's separator.
    EXPECT_EQ(menu.indexOf("Мастер примеров"), menu.indexOf("Мастер настроек рабочего места") + 1);
    EXPECT_EQ(menu.at(menu.indexOf("Мастер примеров") + 1), "-");
    // An assertion that stops the test, as the action is dereferenced below.
    ASSERT_TRUE(form.FindAction("master.miSample"));
    EXPECT_EQ(form.FindAction("master.miSample")->text(), "Мастер примеров");

    TModalPresenterScope modal(UserSession());
    form.FindAction("master.miSample")->trigger();
    EXPECT_TRUE(boxes.empty()) << Texts().join(" | ").toStdString();
    EXPECT_EQ(windowTitle, "Обновление - Мастер примеров");
    EXPECT_EQ(states, (QStringList{"AAA:" + QString::number(nsDiff), "BBB:" + QString::number(nsNone)}));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(master.Saves, 1);
    // Read again from disk, so this proves the saved file and not just the catalogue in memory.
    EXPECT_EQ(ReadFixtureDat(curPath)->Find("AAA")->Text, "текст новый");
    // The dialog remembered its paths under the kind's own section.
    QSettings ini(SettingsFilePath(), QSettings::IniFormat);
    EXPECT_FALSE(ini.value("Sample/CurPath").toString().isEmpty());
}

TEST_F(NewKindTest, AutomaticModeStartsItByItsTypeCode)
{
    TKindRegistrations landed = RegisterLandedKinds();
    TKindRegistration sample = RegisterKind(Sample());
    TModalPresenterScope modal(UserSession());
    RunAutomaticMode({"-a", newPath, curPath});
    EXPECT_TRUE(boxes.empty()) << Texts().join(" | ").toStdString();
    EXPECT_EQ(windowTitle, "Обновление - Мастер примеров");
    EXPECT_EQ(ReadFixtureDat(curPath)->Find("AAA")->Text, "текст новый");
}

TEST_F(NewKindTest, ACodeNoKindHoldsKeepsTheMismatchPath)
{
    TKindRegistrations landed = RegisterLandedKinds();
    struct {
        const char* newCode;
        const char* curCode;
        const char* message;
    } const cases[] = {
        {"SA", "TB", "Не соответствуют типы файлов."},
        // The sample kind is not registered: nothing starts, and the run
        // says why (%N: the new file).
        {"SA", "SA", "Для файла %N (тип \"SA\") нет мастера обновления."},
        {"ZZ", "ZZ", "Для файла %N (тип \"ZZ\") нет мастера обновления."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        WriteFixtureDat(newPath, c.newCode, 0, {"AAA|Шапка|текст"});
        WriteFixtureDat(curPath, c.curCode, 0, {"AAA|Шапка|текст"});
        EXPECT_FALSE(RunAutomaticMode({"-a", newPath, curPath}));
        // Comparing the whole list also demands exactly one message per case, which is why boxes
        // is emptied at each turn.
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.message).replace("%N", newPath)}) << c.newCode;
        EXPECT_TRUE(windowTitle.isEmpty());
    }
}

TEST_F(NewKindTest, ATakenByteOrTypeCodeIsRefusedNamingBoth)
{
    TKindRegistrations landed = RegisterLandedKinds();
    TKindDescriptor sameByte = Sample();
    sameByte.Id = Tbl;
    // With its type code cleared, this descriptor can clash only by its kind; the next one keeps
    // kind 40 and clashes only by "TB".
    sameByte.AutoTypeCode.clear();
    TKindDescriptor sameCode = Sample();
    sameCode.AutoTypeCode = QStringLiteral("TB");
    struct {
        TKindDescriptor descriptor;
        const char* message;
    } const cases[] = {
        {sameByte, "Мастер «Мастер примеров» (вид 0) не зарегистрирован: его вид уже занят мастером «Мастер таблиц» "
                   "(вид 0)."},
        {sameCode, "Мастер «Мастер примеров» (вид 40) не зарегистрирован: тип файлов \"TB\" уже запускает мастер "
                   "«Мастер таблиц» (вид 0)."},
    };
    for (const auto& c : cases) {
        try {
            TKindRegistration r = RegisterKind(c.descriptor);
            ADD_FAILURE() << c.message;
        } catch (const EKindConflict& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.message));
        }
        // A refusal must leave the earlier holder in place and add nothing of the refused kind.
        EXPECT_EQ(FindKind(Tbl)->Caption, "Мастер таблиц");
        EXPECT_FALSE(FindKind(SampleKind));
    }
}

// Registering the same master twice at start-up refuses the second and
// leaves none of the batch registered.
TEST_F(NewKindTest, AHalfRegisteredBatchIsTakenBack)
{
    TKindList kinds = MasterKindDescriptors();
    // The duplicate goes last, so the conflict comes only after the kinds before it have had their
    // turn.
    kinds.push_back(kinds.front());
    EXPECT_THROW((void)RegisterKinds(std::move(kinds)), EKindConflict);
    EXPECT_TRUE(RegisteredKinds().empty());
}

// Shut-down takes every kind back, in whatever order the steps run.
TEST_F(NewKindTest, ShutDownLeavesNoKind)
{
    // Start-up registers the workbench's commands itself.
    workbenchCommands.clear();
    InitializeProgram(StartupSteps());
    TKindRegistration sample = RegisterKind(Sample());
    // Start-up's 22 kinds plus the sample.
    EXPECT_EQ(RegisteredKinds().size(), 23u);
    FinalizeProgram(ShutdownSteps());
    // This handle belongs to the test, not to start-up, so it is released after the shut-down
    // steps have already run.
    sample.Release();
    EXPECT_TRUE(RegisteredKinds().empty());
}

} // namespace
