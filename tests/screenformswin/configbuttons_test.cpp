// The commands "CFG_BUTTONS" gives screen-form grids, read through the
// stored query of "quercomm.dat" from a real table on Firebird.
#include "../ConfigParamsDouble.h"
#include "../database/CheckedLogonUsers.h"
#include "procedures/CatalogueTestUtil.h"

#include "platform/FbTestDatabase.h"

#include "common/DatabaseConnectSave.h"
#include "common/Service.h"
#include "configbase/TfInfoBase.h"
#include "database/AliasMan.h"
#include "platform/ShortCut.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "screenforms/BoundControls.h"
#include "screenformswin/ConfiguredButtons.h"
#include "screenformswin/MasGrid.h"
#include "tableforms/TfInfo.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <QAction>
#include <QMenu>

namespace {

// Both table-form overloads log the procedure name to the same list and report success, so a test
// need not know which one a menu command uses. Field events succeed without being logged.
class TRecordedProcedures : public ITfEventProcedures {
public:
    bool RunTfEventProcedure(const QString& procedure, TXTable&, bool) override
    {
        Runs << procedure;
        return true;
    }
    bool RunTfEventProcedure(const QString& procedure, TDataSet*, const TTfEventRun&) override
    {
        Runs << procedure;
        return true;
    }
    bool RunFieldEventProcedure(const QString&, const QString&, TXTable&, const QString&) override { return true; }
    QStringList Runs;
};

// The service scopes register pointers to the members declared just above them, so each pair has
// to stay in this order. The constructor body runs when the services and the database are already
// in place.
class ConfiguredButtonsTest : public CatalogueFixture {
protected:
    ConfiguredButtonsTest()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        fb.Exec("CREATE TABLE CFG_BUTTONS (TF_ALIAS VARCHAR(20), BUTTON_LIST VARCHAR(100))");
        // The rows are untidy on purpose of the checks below: blanks and lower case in the form
        // alias and in "print", an unknown id, an empty entry, and DEL named again by the second
        // row. The menu must still offer DEL once.
        fb.Exec("INSERT INTO CFG_BUTTONS VALUES (' DOCS_F ', ' print;NONE;NOPROC;DEL;HOT;; ')");
        fb.Exec("INSERT INTO CFG_BUTTONS VALUES ('docs_f', 'DEL')");
        cfg.Alias = cfg.TableName = QStringLiteral("CFG_BUTTONS");
        cfg.DbAlias = fb.Alias;
        for (const char* name : {"TF_ALIAS", "BUTTON_LIST"}) {
            TTblField* field = cfg.Fields.Add();
            field->Alias = field->FieldName = QString::fromLatin1(name);
            field->FieldType = 1;
            field->Length = 100;
        }
        // Clears the catalogue files that another test may have left in the shared table manager.
        // The new file has to be added before LoadCatalog, which makes CFG_BUTTONS known as a
        // table.
        GlobalTblMan().SetDatFiles({});
        GlobalTblMan().AddDatFile(
            MakeDat("tblman.dat", "TB", -1, [&](TConfigBase& base) { cfg.WriteParts(base, -1, false); }), 0);
        GlobalTblMan().LoadCatalog();
        MakeDat("quercomm.dat", "QR", 50, [&](TConfigBase& base) {
            TQueryInfo info;
            info.Alias = QStringLiteral("CFG_BUTTONS");
            info.DbAlias = fb.Alias;
            info.SQL = QStringLiteral("SELECT TF_ALIAS, BUTTON_LIST FROM CFG_BUTTONS ORDER BY TF_ALIAS");
            info.SaveToBase(base);
        });
        // Points the query lookup at the test folder, where quercomm.dat was written just above.
        // The stored query is found there under the alias CFG_BUTTONS.
        queryFolder.QueryDatFolder = dir.path();
        // Each tool stands for one rule: PRINT is plain, NOPROC has no procedure and must not be
        // offered, DEL changes data and disappears when read-only, HOT carries Ctrl+K. The id NONE
        // from the table has no tool at all.
        Tool("PRINT", "Печать списка", "PRINTPROC", false, 0);
        Tool("NOPROC", "Без процедуры", "", false, 0);
        Tool("DEL", "Удалить отмеченные", "DELPROC", true, 0);
        Tool("HOT", "Пересчитать", "CALCPROC", false, quint16(scCtrl | 'K'));
        GlobalConfiguredButtons().Reset();
    }
    // The body runs before the members are destroyed, so the shared managers drop their test data
    // while the database and the services still exist.
    ~ConfiguredButtonsTest() override
    {
        GlobalConfiguredButtons().Reset();
        GlobalTblMan().SetDatFiles({});
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    void Tool(const char* id, const char* caption, const char* procedure, bool changesData, quint16 hotKey)
    {
        Tool(toolBar, id, caption, procedure, changesData, hotKey);
    }
    // Fills any bar, so the grid test can equip the tool bar inside its own table-form info; the
    // overload above is for the fixture's bar.
    static void Tool(TTfToolBar& bar, const char* id, const char* caption, const char* procedure, bool changesData,
                     quint16 hotKey)
    {
        TTfToolItem* item = bar.Add();
        item->ButtonId = QString::fromUtf8(id);
        item->Hint = QString::fromUtf8(caption);
        item->Action = QString::fromUtf8(procedure);
        item->HideWhenReadOnly = changesData;
        item->HotKey = hotKey;
    }
    static QStringList Captions(const QMenu& menu)
    {
        QStringList captions;
        for (const QAction* action : menu.actions())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }

    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase fb{QStringLiteral("CFGDB")};
    TQueryDatFolder queryFolder;
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TRecordedProcedures procedures;
    TServiceScope<ITfEventProcedures> proceduresScope{&procedures};
    TTblInfo cfg;
    TTfToolBar toolBar;
};

}  // namespace

TEST_F(ConfiguredButtonsTest, TwoGridsOfOneFormReadTheConfigurationOnce)
{
    struct Case {
        bool readOnly;
        bool menuHasShortcut;
        QStringList captions;
    };
    const Case cases[] = {
        {false, false, {"Обновить", "-", "Печать списка", "Удалить отмеченные", "Пересчитать"}},
        {true, false, {"Обновить", "-", "Печать списка", "Пересчитать"}},  // data-changing buttons not offered
        {false, true, {"Обновить", "-", "Печать списка", "Удалить отмеченные"}},  // the shortcut is there already
    };
    for (const Case& c : cases) {
        QMenu menu;
        QAction* refresh = menu.addAction(QStringLiteral("Обновить"));
        // The entry already in the menu takes Ctrl+K, so HOT with the same key is left out and the
        // list ends with DEL.
        if (c.menuHasShortcut)
            refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
        AddConfiguredButtons(menu, QStringLiteral("DOCS_F"), toolBar, nullptr, nullptr, c.readOnly);
        EXPECT_EQ(Captions(menu), c.captions) << c.readOnly << c.menuHasShortcut;
    }
    // Three menus were filled, editable and read-only, and the table was queried for the first one
    // alone.
    EXPECT_EQ(GlobalConfiguredButtons().Reads(), 1) << "read once per run";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // A command runs its button's procedure over the grid's data set.
    TXTable table;
    QMenu menu;
    AddConfiguredButtons(menu, QStringLiteral("DOCS_F"), toolBar, &table, nullptr, false);
    // This menu started empty, so index 0 is the separator and index 1 is the print command. The
    // table is not opened, as the recording double does not touch it.
    menu.actions().at(1)->trigger();
    EXPECT_EQ(procedures.Runs, QStringList{"PRINTPROC"});
}

TEST_F(ConfiguredButtonsTest, TheGridOffersThemInItsLocalMenu)
{
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + u'/');
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TMasGrid grid(nullptr, nullptr);
    auto info = std::make_unique<TTfInfo>();
    info->Alias = QStringLiteral("DOCS_F");
    // The tools must be added before SetTfInfo takes the info over. This bar has no HOT, so the
    // configured id finds nothing and the menu ends with PRINT and DEL.
    Tool(info->ToolBar, "PRINT", "Печать списка", "PRINTPROC", false, 0);
    Tool(info->ToolBar, "DEL", "Удалить отмеченные", "DELPROC", true, 0);
    grid.SetTfInfo(std::move(info));
    grid.AddConfiguredCommands();
    // After the table-form control's own items (the grid is that control).
    const QStringList captions = Captions(*grid.LocalMenu());
    ASSERT_GE(captions.size(), 4);
    EXPECT_EQ(captions.first(), "Фиксация колонки");
    EXPECT_EQ(captions.mid(captions.size() - 3), (QStringList{"-", "Печать списка", "Удалить отмеченные"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}
