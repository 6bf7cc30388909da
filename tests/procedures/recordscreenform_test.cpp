// The record screen form of a table form over a Firebird table, the form
// interpreter answered by a double: the form shown on the current record,
// a record appended for an empty table and cancelled when its form fails,
// the missing interpreter named; and bringing a second data set to the
// same record.
#include "tables/XTableWriteFixture.h"

#include "configbase/ConfigBase.h"
#include "procedures/BPMan.h"
#include "procedures/RecordScreenForm.h"
#include "tableforms/TfInfo.h"

#include <QTemporaryDir>

namespace {

class TFakeForm : public IScreenFormRun {
public:
    // The log lives outside the form because the form object belongs to the code under test, which
    // may destroy it before the checks read the calls.
    struct TLog {
        QStringList Calls;
        QString FailLoad;  // the alias whose load fails
        // Runs while the form counts as shown and stands in for what the user does in it.
        std::function<void(TFakeForm&)> DuringExecute;
    };
    TFakeForm(TLog& log, TXTable& table) : m_log(log), m_table(table) {}
    void LoadForm(const QString& alias, bool readOnly) override
    {
        m_readOnly = readOnly;
        // Logged before the failure below, so a load that fails still appears among the calls.
        m_log.Calls << QStringLiteral("load %1%2").arg(alias, readOnly ? " ro" : "");
        if (alias == m_log.FailLoad)
            throw Exception("нет формы");
    }
    void Execute(bool inserting, bool) override
    {
        // Captures the state at the moment of showing: whether this form is the one registered for
        // the table, and which record is current. An example is "execute linked=1 id=2".
        m_log.Calls << QStringLiteral("execute%1 linked=%2 id=%3")
                           .arg(inserting ? " new" : "")
                           .arg(ScreenFormShownFor(m_table) == this)
                           .arg(m_table.FieldByName("ID")->AsString());
        if (m_log.DuringExecute)
            m_log.DuringExecute(*this);
    }
    bool IsReadOnly() const override { return m_readOnly; }
    void EndForm() override { m_log.Calls << "end"; }
    void SetViewMode() override { m_log.Calls << "view"; }

private:
    TLog& m_log;
    TXTable& m_table;
    bool m_readOnly = false;
};

class TFakeRunner : public IScreenFormRunner {
public:
    TFakeRunner(TFakeForm::TLog& log, TXTable& table) : m_log(log), m_table(table) {}
    std::unique_ptr<IScreenFormRun> CreateFormRun(TMasOb&) override
    {
        // Each request makes a new form, but all of them write to the same log, so a change of
        // forms reads as one sequence.
        return std::make_unique<TFakeForm>(m_log, m_table);
    }

private:
    TFakeForm::TLog& m_log;
    TXTable& m_table;
};

class RecordScreenForm : public xwrite::TWriteFixture {
protected:
    RecordScreenForm()
    {
        form.Alias = "W_FORM";
        form.ScreenForms = "W_CARD";
    }
    TTfInfo form;
    TFakeForm::TLog log;
};

TEST_F(RecordScreenForm, ShownOnTheCurrentRecord)
{
    TXTable table;
    OpenW(table);
    // Moves off the first record, so that id=2 proves the form follows the table's position.
    table.Next();
    TFakeRunner runner(log, table);
    TServiceScope<IScreenFormRunner> scope(&runner);
    EXPECT_TRUE(ShowRecordScreenForm(table, form, false));
    EXPECT_EQ(log.Calls, QStringList({"load W_CARD", "execute linked=1 id=2"}));
    // The link between table and form lasts only while the form is shown.
    EXPECT_EQ(ScreenFormShownFor(table), nullptr);

    log.Calls.clear();
    EXPECT_TRUE(ShowRecordScreenForm(table, form, true));
    EXPECT_EQ(log.Calls.value(0), "load W_CARD ro");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("/").toStdString();
}

TEST_F(RecordScreenForm, AnEmptyTableGetsANewRecordFirst)
{
    Db.Exec("DELETE FROM W");
    TXTable table;
    OpenW(table);
    TFakeRunner runner(log, table);
    TServiceScope<IScreenFormRunner> scope(&runner);
    // Cancels the appended record from within the form. The expected id is empty because the new
    // record has no ID yet.
    log.DuringExecute = [&table](TFakeForm&) { table.Cancel(); };
    EXPECT_TRUE(ShowRecordScreenForm(table, form, false));
    EXPECT_EQ(log.Calls, QStringList({"load W_CARD", "execute new linked=1 id="}));
}

TEST_F(RecordScreenForm, FailuresBeforeTheFormShows)
{
    struct TCase {
        const char* name;
        // False lends a null interpreter. That row and the one without a form name expect no
        // calls, as both fail before a load is tried.
        bool lender;
        const char* screenForm;
        QStringList calls;
        QString box;
    } cases[] = {
        {"the form does not load", true, "W_CARD", {"load W_CARD"}, "Не могу открыть экранную форму W_CARD"},
        {"no interpreter lent", false, "W_CARD", {}, "Интерпретатор экранных форм"},
        {"no screen form named", true, "", {}, "Не задана экранная форма в описании табличной формы W_FORM"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With the table emptied in every pass, the call has to append a record before it can show
        // a form, which is what the last two checks are about.
        Db.Exec("DELETE FROM W");
        boxes.clear();
        log.Calls.clear();
        // Set for all rows, though only the first gets as far as loading.
        log.FailLoad = "W_CARD";
        form.ScreenForms = c.screenForm;
        TXTable table;
        OpenW(table);
        TFakeRunner runner(log, table);
        TServiceScope<IScreenFormRunner> scope(c.lender ? &runner : nullptr);
        EXPECT_FALSE(ShowRecordScreenForm(table, form, false));
        EXPECT_EQ(log.Calls, c.calls);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(c.box)) << boxes[0].toStdString();
        // The record appended for the form is not left behind.
        EXPECT_EQ(table.State(), dsBrowse);
        EXPECT_EQ(ServerText("SELECT COUNT(*) FROM W"), "0");
    }
}

// Choosers that name the form of the next record: an empty name ends the
// stepping, a refusal of editing switches the open form to view mode, a
// read-only call never re-opens the form for editing.
TEST_F(RecordScreenForm, StepsChosenByAProcedure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bp.dat");
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, "BP");
        base.SetPriority(50);
        // Each procedure changes its first argument: Value is the name of the form for the next
        // record, Apply whether it may be edited.
        const std::pair<const char*, const char*> procs[] = {
            {"NONE", "v = @Arg[1]\nv.Value = \"\""},
            {"SAME", "v = @Arg[1]\nv.Apply = 1"},
            {"LOOK", "v = @Arg[1]\nv.Apply = 0"},
            {"OTHER", "v = @Arg[1]\nv.Value = \"W_OTHER\""},
        };
        for (const auto& [alias, text] : procs) {
            TBPInfo info;
            info.Alias = QString::fromUtf8(alias);
            info.Text = QString::fromUtf8(text);
            info.SaveToBase(base);
        }
        // The base is closed before the manager below is given the same file.
        base.Close();
    }
    // The manager is started anew for this file and shut down again at the end of the test.
    DoneBPMan();
    InitBPMan();
    GlobalBPMan().AddDatFile(path, 50);
    GlobalBPMan().Refresh();

    struct TCase {
        const char* chooser;
        bool viewOnly;
        // When the name changes, the open form is ended before the other one is loaded, and the
        // second execute already stands on record 2. When the name stays the same, no second load
        // or execute follows: the open form carries on, in view mode if Apply is 0.
        QStringList calls;
    } cases[] = {
        {"NONE", false, {"load W_CARD", "execute linked=1 id=1", "end"}},
        {"SAME", true, {"load W_CARD ro", "execute linked=1 id=1"}},
        {"LOOK", false, {"load W_CARD", "execute linked=1 id=1", "view"}},
        {"OTHER", false, {"load W_CARD", "execute linked=1 id=1", "end", "load W_OTHER", "execute linked=1 id=2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chooser);
        log.Calls.clear();
        boxes.clear();
        form.ScreenFormOptions.On = true;
        form.ScreenFormOptions.ChooserAlias = c.chooser;
        TXTable table;
        OpenW(table);
        TFakeRunner runner(log, table);
        TServiceScope<IScreenFormRunner> scope(&runner);
        // The user moves on once, from the first form shown.
        bool stepped = false;
        // The second form runs this hook as well, so without the flag it would step again. The
        // captured variables belong to this pass, which is why the hook is set anew each time.
        // StepRecord is tested first because it may not be set.
        log.DuringExecute = [&stepped, &table](TFakeForm& shown) {
            if (!stepped && shown.StepRecord) {
                stepped = true;
                shown.StepRecord(&table, 1);
            }
        };
        EXPECT_TRUE(ShowRecordScreenForm(table, form, c.viewOnly));
        EXPECT_EQ(log.Calls, c.calls);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("/").toStdString();
    }
    DoneBPMan();
}

TEST_F(RecordScreenForm, LocateSameRecord)
{
    TXTable target, source;
    OpenW(target);
    OpenW(source);
    // The two tables move independently: source goes to record 3 while target stays on its first.
    source.Last();
    EXPECT_TRUE(LocateSameRecord(target, source));
    EXPECT_EQ(target.FieldByName("ID")->AsString(), "3");

    // The target's restriction must hold for the source's record.
    target.First();
    // Limits target to CODE "a", while record 3 has CODE "c". The search must fail and leave
    // target on record 1; with "c" as the key value the same search succeeds.
    target.Restriction.KeyFields[0] = "CODE";
    target.Restriction.NumKeyFields = 1;
    target.Restriction.KeyVals[0] = "a";
    target.Restriction.NumKeyVals = 1;
    EXPECT_FALSE(LocateSameRecord(target, source));
    EXPECT_EQ(target.FieldByName("ID")->AsString(), "1");
    target.Restriction.KeyVals[0] = "c";
    EXPECT_TRUE(LocateSameRecord(target, source));
    // Lifts the restriction again, so that it plays no part in the last check on target.
    target.Restriction.NumKeyVals = 0;
    target.Restriction.NumKeyFields = 0;

    // Without a unique first field the target stays where it is.
    target.First();
    TTblInfo other;
    // Describes the same table with CODE ahead of ID, so the first field no longer identifies a
    // record.
    xwrite::DescribeTable(other, "W", {{"CODE", 1}, {"ID", 0}}, "ID");
    TXTable keyless;
    keyless.SetTblInfo(&other);
    keyless.Open();
    EXPECT_FALSE(LocateSameRecord(keyless, source));
    EXPECT_EQ(keyless.FieldByName("CODE")->AsString(), "a");

    // A source still inserting has no record to find.
    source.Append();
    EXPECT_FALSE(LocateSameRecord(target, source));
    source.Cancel();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("/").toStdString();
}

}  // namespace
