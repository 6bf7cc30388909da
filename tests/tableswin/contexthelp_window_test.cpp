// The context help on Firebird: off answers false, the first save makes the
// entry, Cancel after an edit asks, a hostile alias is only a value.
#include "../Screenshots.h"
#include "../tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"
#include "tables/ContextHelp.h"
#include "tables/TblMan.h"
#include "tableswin/ContextHelpWindow.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

// Gives the context help a real table and a catalogue entry that describes it, then opens the help
// window directly or through ShowContextHelp. What was saved is read back with plain queries on
// the table, not through the window. The catalogue is the program's global one, so the fixture
// frees it before filling it and again at the end.
class ContextHelpTest : public xwrite::TWriteFixture {
protected:
    ContextHelpTest()
    {
        Db.Exec("CREATE TABLE CNTX_HELP (OBJ_TYPE INTEGER, OBJ_ALIAS VARCHAR(40), TXT BLOB SUB_TYPE 0)");
        TTblInfo info;
        xwrite::DescribeTable(info, "CONTEXT_HELP", {{"OBJECT_TYPE", 0}, {"TF_ALIAS", 1}, {"HELP_TEXT", 4, 134}},
                              "OBJECT_TYPE;TF_ALIAS");
        // DescribeTable was given names other than those in the CREATE TABLE above. These lines
        // point the description at the real table and columns, so the help works only if it goes
        // through the description.
        info.TableName = "CNTX_HELP";
        info.Fields.GetItem(0)->FieldName = "OBJ_TYPE";
        info.Fields.GetItem(1)->FieldName = "OBJ_ALIAS";
        info.Fields.GetItem(2)->FieldName = "TXT";
        const QString tbl = m_dir.filePath("TBLMAN.DAT");
        {
            // Written and closed within the block, before the global catalogue is told to load the
            // same file.
            TConfigBase base;
            EXPECT_TRUE(base.Create(tbl, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            info.WriteParts(base, -1, false);
            base.Close();
        }
        // Drops whatever catalogue an earlier test left. The file list then has to be set before
        // LoadCatalog reads it.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();
        RegisterContextHelpWindow();
    }
    ~ContextHelpTest() override
    {
        // Undoes both global registrations, as the catalogue file disappears together with m_dir.
        ReleaseContextHelpWindow();
        FreeGlobalTblMan();
    }
    // Typed as a user types: the editor counts it as a change.
    static void Type(TFContextHelp& window, const QString& text)
    {
        // Replacing the selection goes through the cursor and marks the document as modified,
        // whereas setPlainText would reset that mark and leave nothing to save.
        window.memText->selectAll();
        window.memText->insertPlainText(text);
    }
    int Rows() const { return Db.Scalar("select count(*) from CNTX_HELP").toInt(); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(ContextHelpTest, OffAnswersFalseAndShowsNothing)
{
    EXPECT_FALSE(ContextHelpEnabled());
    EXPECT_FALSE(ShowContextHelp(kHelpTableForm, "ORDERS", false, false));
    EXPECT_EQ(Rows(), 0);
}

// Switched on ("kfg_cntx_help" true, here its default while no configuration
// database is open), the help opens without being forced.
TEST_F(ContextHelpTest, OnOpensTheWindowUnforced)
{
    EXPECT_FALSE(ContextHelpEnabled());
    // The declaration the help reads: the module's own list.
    TDescript* on = ConfigDB().ModuleDescripts(QStringLiteral("context help"), [](TDescriptList&) {})[0];
    // Makes sure the first declaration is the switch before its default is overwritten below.
    ASSERT_EQ(on->Designation, QStringLiteral("kfg_cntx_help"));
    // The declaration is shared beyond this test, so its default is kept here and put back at the
    // end, with the stamp zeroed again so that the restored value is read.
    const QString before = on->DefaultText;
    on->DefaultText = QStringLiteral("True");
    on->CacheStamp = 0;  // the value read before is not this one
    ASSERT_TRUE(ContextHelpEnabled());
    bool opened = false;
    // ShowContextHelp does not return until its window is closed. The timer keeps looking every 10
    // ms, so it does not matter if the window is not up at the first tick.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TFContextHelp*>(w); window && window->isVisible()) {
                opened = true;
                window->btnOk->click();
            }
    });
    closer.start(10);
    EXPECT_TRUE(ShowContextHelp(kHelpTableForm, "ORDERS", false, false));
    EXPECT_TRUE(opened);
    on->DefaultText = before;
    on->CacheStamp = 0;
    EXPECT_FALSE(ContextHelpEnabled());
}

TEST_F(ContextHelpTest, TheFirstSaveMakesTheEntryAndLaterSavesChangeIt)
{
    TFContextHelp window;
    // The quote would end a string literal if the alias were pasted into a statement. Reading back
    // the same text shows it was passed as a value.
    const QString alias = "O'Neil; DROP TABLE CNTX_HELP";
    ASSERT_TRUE(window.LoadHelp(kHelpStoredQuery, alias));
    window.show();
    EXPECT_EQ(window.windowTitle(), "Контекстная справка");
    EXPECT_TRUE(window.memText->toPlainText().isEmpty());
    EXPECT_FALSE(window.btnSave->isEnabled());
    Type(window, "Справка по запросу");
    EXPECT_TRUE(window.btnSave->isEnabled());
    SaveScreenshot(&window, "context_help");
    window.btnSave->click();
    EXPECT_FALSE(window.btnSave->isEnabled());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Db.Scalar("select OBJ_TYPE from CNTX_HELP").toInt(), 2);
    EXPECT_EQ(Db.Scalar("select OBJ_ALIAS from CNTX_HELP").toString(), alias);

    Type(window, "Вторая редакция");
    // OK saves as well. The row count stays at 1 because the entry for this type and alias is
    // changed, not added again.
    window.btnOk->click();
    EXPECT_EQ(Rows(), 1);

    TFContextHelp again;
    again.LoadHelp(kHelpStoredQuery, alias);
    EXPECT_EQ(again.memText->toPlainText(), "Вторая редакция");
    // An entry is found by type and alias together, so the same alias under another type is still
    // empty.
    TFContextHelp other;
    other.LoadHelp(kHelpTableForm, alias);
    EXPECT_TRUE(other.memText->toPlainText().isEmpty());
}

TEST_F(ContextHelpTest, CancelAfterAnEditAsks)
{
    // The order matters because both passes share one table: No has to leave it empty before Yes
    // adds the row.
    const struct {
        int Answer;
        int RowsAfter;
    } cases[] = {{IDNO, 0}, {IDYES, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        QStringList asked;
        TMessageBoxPresenterScope answer{[&](const TMessageBoxRequest& r) {
            asked << r.caption + "|" + r.text;
            return c.Answer;
        }};
        TFContextHelp window;
        window.LoadHelp(kHelpTableForm, "ORDERS");
        window.show();
        Type(window, "Текст");
        window.btnCancel->click();
        EXPECT_EQ(asked, QStringList({"Сохранение|Сохранить изменения?"}));
        // The window closes as cancelled even when the answer was to save the text first.
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_EQ(Rows(), c.RowsAfter);
    }
    // Without an edit nothing is asked.
    QStringList asked;
    TMessageBoxPresenterScope answer{[&](const TMessageBoxRequest& r) {
        asked << r.text;
        return IDYES;
    }};
    // The Yes pass has left an entry for ORDERS, so this window opens with text in it and must
    // still close without a question.
    TFContextHelp window;
    window.LoadHelp(kHelpTableForm, "ORDERS");
    window.show();
    window.btnCancel->click();
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(ContextHelpTest, ForcedHelpOpensTheWindowThroughItsLender)
{
    // Closed as soon as it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TFContextHelp*>(w); window && window->isVisible())
                window->btnOk->click();
    });
    closer.start(10);
    EXPECT_TRUE(ShowContextHelp(kHelpTableForm, "ORDERS", false, true));
    // Closing with OK and no text typed makes no entry.
    EXPECT_EQ(Rows(), 0);
}
