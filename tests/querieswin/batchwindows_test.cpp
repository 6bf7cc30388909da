// "Массовые операции" and "Настройки массовых операций" offscreen over a
// table catalogue and a "proc.dat" of one Firebird database: what they
// offer, what the switches do, what OK stores, and the way in through the
// database service after the administrator check.
#include "platform/FbTestDatabase.h"
#include "Screenshots.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "configbase/ConfigBase.h"
#include "database/CallRestrCond.h"
#include "database/ConfigDB.h"
#include "database/DatabaseServices.h"
#include "database/XTableRecord.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "querieswin/BatchWindows.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

namespace {

// An operator whose administrator right is a plain field, so a test can switch it while the same
// object stays lent as the service. The remaining methods return fixed answers and record nothing.
class TAdmin : public IConfigOperator {
public:
    QString OperatorCode() override { return QStringLiteral("admin"); }
    QString OperatorName() override { return QStringLiteral("Администратор"); }
    bool IsAdministrator() override { return Admin; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
    bool Admin = true;
};

// Writes a table catalogue and a procedure file into a temporary folder for each test. The
// managers and the batch settings are global, so they are set up before and cleared after each
// test; otherwise marked tables or file paths would reach the next one.
class BatchWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearDatFilePaths();
        const QString tables = dir.filePath(QStringLiteral("TBLMAN.DAT"));
        {
            TConfigBase base;
            ASSERT_TRUE(base.Create(tables, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            // CLIENTS spells its database in lower case and must still count as a table of BWDB.
            // CFGDB_VAL is there to be left out, so the window should find two tables of the
            // three.
            const char* const described[][3] = {{"GOODS", "Товары", "BWDB"}, {"CLIENTS", "Клиенты", "bwdb"},
                                                {"CFGDB_VAL", "Значения", "BWDB"}};
            for (const auto& d : described) {
                TTblInfo info;
                info.Alias = info.TableName = QString::fromUtf8(d[0]);
                info.Caption = QString::fromUtf8(d[1]);
                info.DbAlias = QString::fromUtf8(d[2]);
                info.ServerType = 4;
                TTblField* f = info.Fields.Add();
                f->Alias = f->FieldName = QStringLiteral("ID");
                info.WriteParts(base, -1, false);
            }
            base.Close();
        }
        // The catalogue is loaded only after the file has been written and closed above.
        GlobalTblMan().SetDatFiles({{tables, 50}});
        GlobalTblMan().LoadCatalog();
        const QString procs = dir.filePath(QStringLiteral("proc.dat"));
        {
            TConfigBase base;
            ASSERT_TRUE(base.Create(procs, 512));
            base.SetVersion(86, QStringLiteral("QR"));
            // Two procedures of the same database, which the window counts as its objects apart
            // from the tables.
            for (const char* name : {"P_SALES", "P_STOCK"}) {
                TQueryInfo info;
                info.Alias = QString::fromUtf8(name);
                info.DbAlias = QStringLiteral("BWDB");
                info.Caption = QStringLiteral("Процедура ") + info.Alias;
                info.SQL = QStringLiteral("CREATE PROCEDURE ") + info.Alias + QStringLiteral(" AS BEGIN END");
                info.SaveToBase(base);
            }
            base.Close();
        }
        ProcQueryMan().UseDatabasePaths = false;
        ProcQueryMan().DatFiles = QStringList{procs + QStringLiteral("=0")};
        CallRestrCond() = TCallRestrCond();
    }
    void TearDown() override
    {
        FreeGlobalTblMan();
        ProcQueryMan().DatFiles.clear();
        ClearDatFilePaths();
        CallRestrCond() = TCallRestrCond();
    }

    QTemporaryDir dir;
    TFbTestDatabase Db{QStringLiteral("BWDB")};
    std::vector<TMessageBoxRequest> boxes;
    // Keeps each message box and answers No, so no test waits for a user. It is declared after the
    // list it fills, so on destruction the hook goes first and cannot write to a list that is
    // gone.
    THookScope<IMessageBoxPresenter> presenter{[this](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return IDNO;
    }};
};

TEST_F(BatchWindows, TheWindowOffersTheDatabaseAndItsSwitches)
{
    TfmPack window;
    // Prepare fills the window from the global managers, so it has to come after SetUp has loaded
    // them.
    window.Prepare();
    window.show();
    SaveScreenshot(&window, "batch_pack");
    EXPECT_EQ(window.windowTitle(), "Массовые операции");
    ASSERT_EQ(window.lbAliases->model()->rowCount(), 1);
    EXPECT_EQ(window.lbAliases->model()->index(0, 0).data().toString(), "BWDB (INTERBASE)");
    EXPECT_EQ(window.lbAliases->currentIndex().row(), 0);
    EXPECT_EQ(window.Model().Tables.size(), 2u) << "CFGDB_VAL is no table of the batch";
    EXPECT_EQ(window.Model().Objects.size(), 2u);
    EXPECT_TRUE(window.cbCreate->isChecked() && window.cbRestruct->isChecked() && window.cbProc->isChecked());
    EXPECT_FALSE(window.cbIndex->isChecked() || window.cbLoad->isChecked());
    EXPECT_TRUE(window.cbRestruct->isEnabled()) << "the tool offers restructuring";
    EXPECT_FALSE(window.btnScript->isVisible());
    EXPECT_EQ(window.laRegim->text(), "ручной, с итогами,");
    EXPECT_EQ(window.laMsg->text(), "с подтверждением");
    EXPECT_TRUE(window.buOK->isEnabled());
    // These are the three switches found on above, so one click on each leaves no operation
    // chosen.
    for (QCheckBox* box : {window.cbCreate, window.cbRestruct, window.cbProc})
        box->click();
    EXPECT_FALSE(window.buOK->isEnabled()) << "nothing chosen, nothing to run";
    window.cbLoad->click();
    EXPECT_TRUE(window.buOK->isEnabled());
    // Operations is a bit mask with one bit for each operation. Equality with the single load bit
    // shows that the three switched off have left it.
    EXPECT_EQ(window.Model().Current()->Operations(), 1 << boLoad);
}

TEST_F(BatchWindows, TheSettingsDialogStoresOnOkOnly)
{
    TfmPack window;
    window.Prepare();
    // The same steps run twice, first without OK. Had the first pass stored anything, the second
    // would not start in the first mode, and the space key would unmark the table instead of
    // marking it.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Отмена");
        TfmRestrReg dialog(window.Model());
        dialog.FormShow(CallRestrCond());
        dialog.show();
        EXPECT_TRUE(dialog.rgRegims[0]->isChecked());
        // Ticking a condition selects the conditional mode by itself, with no click on the radio
        // button.
        dialog.cbCond[0]->click();
        EXPECT_TRUE(dialog.rgRegims[2]->isChecked()) << "вызывать при условии";
        dialog.PageControl1->setCurrentIndex(1);
        QAbstractItemModel* tables = dialog.rclbSelObj->model();
        ASSERT_EQ(tables->rowCount(), 2);
        // The space key on the current row marks it, as the list's delegate takes it.
        dialog.rclbSelObj->setCurrentIndex(tables->index(0, 0));
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // The key is sent straight to the list, so the test does not depend on which window has
        // the focus.
        QApplication::sendEvent(dialog.rclbSelObj, &space);
        EXPECT_EQ(tables->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(dialog.sbSelect->text(), "Выбрано 1 из 2");
        EXPECT_TRUE(dialog.cbSelect->isChecked());
        if (ok) {
            SaveScreenshot(&dialog, "batch_settings_tables");
            dialog.PageControl1->setCurrentIndex(0);
            SaveScreenshot(&dialog, "batch_settings");
            // The handler writes the dialog's state into the global settings. The batch window
            // does not follow by itself, so ShowSettings is called to refresh its label.
            dialog.buOKClick(CallRestrCond());
            window.ShowSettings();
        }
    }
    EXPECT_EQ(CallRestrCond().GetCallMode(), 2);
    // The marked row 0 is CLIENTS although GOODS was written first, so rows must not be matched to
    // tables by their order in the file.
    EXPECT_EQ(CallRestrCond().SelectedTables, QStringList{"CLIENTS"});
    EXPECT_EQ(window.laRegim->text(), "полуавтомат., с итогами,");
}

TEST_F(BatchWindows, TheServiceOpensTheWindowForAnAdministratorOnly)
{
    // Both registrations are needed: the call goes through the database service, and the window
    // behind it is registered separately. They are released in reverse order.
    RegisterDatabaseServices();
    RegisterBatchWindows();
    TAdmin op;
    TServiceScope<IConfigOperator> scope(&op);
    int opened = 0;
    // Takes the place of the modal loop: it looks at the dialog and returns at once. Only the
    // batch window is counted, so another dialog would not pass for it.
    TModalPresenterScope modal([&opened](QDialog& dialog) {
        if (auto* pack = dynamic_cast<TfmPack*>(&dialog)) {
            ++opened;
            EXPECT_EQ(pack->lbAliases->model()->rowCount(), 1);
            SaveScreenshot(pack, "batch_pack_service");
        }
        return int(QDialog::Rejected);
    });
    // Without the right the call must throw an error with a text, and with it there must be none.
    // The single opening counted below therefore belongs to the second pass.
    for (bool admin : {false, true}) {
        op.Admin = admin;
        QString error;
        try {
            TService<IDatabaseServices>::Get().ShowBatchOperations();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error.isEmpty(), admin) << error.toStdString();
    }
    EXPECT_EQ(opened, 1);
    ReleaseBatchWindows();
    ReleaseDatabaseServices();
}

}  // namespace
