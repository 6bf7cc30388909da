// "UsedObject" over a Firebird table shown by a table-form component: the
// screen form called with and without options, the user filter given back
// when the object goes, column visibility before and after the grid, the
// screen-form members, and members called after the data set is gone.
#include "tables/XTableWriteFixture.h"

#include "procedures/BPError.h"
#include "procedures/BPPrg.h"
#include "procedures/BPUsedObject.h"
#include "procedures/RecordScreenForm.h"
#include "screenforms/MasOb.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"

namespace {

// The screen form: what it was asked to show, and its state as the tests set it.
struct TFormLog {
    QStringList Calls;
    QString FailLoad;
    bool Modified = false;
    bool StillModifiedAfterSave = false;
    std::function<void()> DuringExecute;
    TTfInfo* Info = nullptr;
};

// Each showing of a form creates a new one, so whatever a test sets beforehand or reads afterwards
// lives in the shared log, which must outlive the form.
class TFakeForm : public IScreenFormRun {
public:
    explicit TFakeForm(TFormLog& log) : m_log(log) {}
    void LoadForm(const QString& alias, bool readOnly) override
    {
        m_log.Calls << QStringLiteral("load %1%2").arg(alias, readOnly ? " ro" : "");
        if (alias == m_log.FailLoad)
            throw Exception("нет формы");
    }
    void Execute(bool, bool maximized) override
    {
        m_log.Calls << QStringLiteral("execute%1").arg(maximized ? " max" : "");
        // Read at this moment because the options are on the description only while the form
        // shows; ScreenFormCalls checks that they are gone afterwards.
        if (m_log.Info)
            m_log.Calls << QStringLiteral("options on=%1").arg(m_log.Info->ScreenFormOptions.On);
        if (m_log.DuringExecute)
            m_log.DuringExecute();
    }
    bool IsReadOnly() const override { return false; }
    void EndForm() override {}
    void SetViewMode() override {}
    bool IsModified() const override { return m_log.Modified; }
    bool PlacesModified() const override { return false; }
    // With save true this acts as a real save, which clears Modified unless the test wants it
    // refused; with false it only logs "validate" and leaves Modified alone.
    void SaveData(bool save) override
    {
        m_log.Calls << (save ? QStringLiteral("save") : QStringLiteral("validate"));
        if (save)
            m_log.Modified = m_log.StillModifiedAfterSave;
    }

private:
    TFormLog& m_log;
};

class TFakeRunner : public IScreenFormRunner {
public:
    explicit TFakeRunner(TFormLog& log) : m_log(log) {}
    std::unique_ptr<IScreenFormRun> CreateFormRun(TMasOb&) override { return std::make_unique<TFakeForm>(m_log); }

private:
    TFormLog& m_log;
};

// Links the table, the component that shows it and the form description to one another. The used
// object is handed the data set, not the component, so without OwnerForm it has no form to show,
// as ScreenFormOfOtherDataSets checks.
class UsedObject : public xwrite::TWriteFixture {
protected:
    UsedObject()
    {
        // Make takes the maker from the service registry, so it has to be registered before a test
        // body runs; the destructor releases it again.
        RegisterUsedObjectMaker();
        info.Alias = "W_FORM";
        info.Caption = "Склад";
        info.ScreenForms = "W_CARD";
        for (const char* name : {"ID", "NAME"}) {
            TTfColumn* column = info.Columns.Add();
            column->FieldName = QString::fromLatin1(name);
        }
        log.Info = &info;
        OpenW(table);
        table.OwnerForm = &component;
        component.Table = &table;
        component.TfInfo = &info;
        component.TfAlias = info.Alias;
    }
    ~UsedObject() override
    {
        table.OwnerForm = nullptr;
        ReleaseUsedObjectMaker();
    }

    PBPObject Make() { return TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(&table)); }
    static BP_UsedDataSet& Used(const PBPObject& o) { return dynamic_cast<BP_UsedDataSet&>(*o.Get()); }

    // Calls the member as part of an expression, through CallGetValue; Statement below takes the
    // other route, CallExecute, which yields no result. The name must be one the object knows,
    // because FindMethod's answer is used at once.
    static xVar Value(const PBPObject& o, const char* member, std::initializer_list<xVar> args = {})
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        xVar result;
        o->FindMethod(QString::fromLatin1(member))->CallGetValue(list, o.Get(), result);
        return result;
    }
    static void Statement(const PBPObject& o, const char* member, std::initializer_list<xVar> args = {})
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        o->FindMethod(QString::fromLatin1(member))->CallExecute(list, o.Get());
    }
    static xVar Property(const PBPObject& o, const char* name)
    {
        xVar result;
        o->FindProperty(QString::fromLatin1(name))->GetValue(o.Get(), result);
        return result;
    }

    TTfInfo info;
    TTfCom component;
    TXTable table;
    // Declaration order matters from here: runner refers to log and runnerScope to runner, and
    // destruction in reverse order takes the scope away before the runner and the runner before
    // the log.
    TFormLog log;
    TFakeRunner runner{log};
    TServiceScope<IScreenFormRunner> runnerScope{&runner};
    BPPrg program;
};

TEST_F(UsedObject, ProgramsStartedForADataSetHaveOne)
{
    BPPrg started(QStringLiteral("x = UsedObject.NAME"), static_cast<TDataSet*>(&table), true, nullptr);
    TVariable* variable = started.FindVariable(QStringLiteral("UsedObject"));
    ASSERT_NE(variable, nullptr);
    auto* used = dynamic_cast<BP_UsedDataSet*>(variable->Value.AsObject().Get());
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->DataSet(), &table);
    EXPECT_EQ(used->OwnerProgram(), &started);
    EXPECT_EQ(started.RunProgram(), 0) << boxes.join("/").toStdString();
}

TEST_F(UsedObject, ScreenFormCalls)
{
    // The first argument is a set of letters: in "xRFx" R asks for read-only and F for maximized,
    // x is ignored, and so are lower-case r and f. The second argument replaces the form W_CARD
    // named in the description. A component with a handler gets the call instead of a form, but
    // ShowSFP with arguments raises an error there.
    struct TCase {
        const char* name;
        const char* member;
        std::vector<xVar> args;
        bool handler;
        const char* failLoad;
        QStringList calls;
        QString error;  // part of the error raised; empty: none
        bool result;
    } cases[] = {
        {"ShowSF with a handler calls it", "ShowSF", {}, true, "", {"handler"}, "", true},
        {"ShowSFP with texts on a handled form", "ShowSFP", {xVar("R")}, true, "", {},
         "Метод ShowSFP с параметрами нельзя использовать\nдля табличной формы с псевдонимом W_FORM", false},
        {"ShowSFP R and F with a form and a procedure", "ShowSFP", {xVar("xRFx"), xVar("OTHER"), xVar("NAV")}, false,
         "", {"load OTHER ro", "execute max", "options on=1"}, "", true},
        {"lower-case options mean nothing", "ShowSFP", {xVar("rf")}, false, "",
         {"load W_CARD", "execute", "options on=1"}, "", true},
        {"ShowSF shows the description's own form", "ShowSF", {}, false, "", {"load W_CARD", "execute", "options on=1"},
         "", true},
        {"a failing display", "ShowSFP", {xVar("RF"), xVar("OTHER")}, false, "OTHER", {"load OTHER ro"}, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.Calls.clear();
        log.FailLoad = QString::fromUtf8(c.failLoad);
        boxes.clear();
        // Starts as true although each case wants false at the end, the refused call included, so
        // the flag is shown to be actively cleared and not merely left alone.
        component.NoCloseTable = true;
        bool noCloseDuring = false;
        component.SetOnCallScrForm(c.handler ? std::function<void(QObject*)>([&](QObject* sender) {
            log.Calls << "handler";
            noCloseDuring = component.NoCloseTable;
            EXPECT_EQ(sender, &component);
        })
                                             : nullptr);
        log.DuringExecute = [&] { noCloseDuring = component.NoCloseTable; };
        PBPObject used = Make();
        TValueList args;
        for (const xVar& a : c.args)
            args.AddConst(a);
        xVar result;
        QString error;
        // Only errors of the FuncError family are expected here. A form that fails to load does
        // not raise one: the call just returns false, as the last case shows.
        try {
            used->FindMethod(QString::fromLatin1(c.member))->CallGetValue(args, used.Get(), result);
        } catch (const FuncError& e) {
            error = e.Message();
        }
        EXPECT_EQ(log.Calls, c.calls);
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty())
            EXPECT_EQ(result.AsBool(), c.result);
        if (c.calls.contains("handler") || !c.calls.filter("execute").isEmpty())
            EXPECT_TRUE(noCloseDuring) << "the table stays while the form shows";
        // Nothing of the call stays on the description or the component.
        EXPECT_FALSE(info.ScreenFormOptions.On);
        EXPECT_FALSE(info.ScreenFormOptions.ReadOnly);
        EXPECT_FALSE(info.ScreenFormOptions.Maximized);
        EXPECT_TRUE(info.ScreenFormOptions.Alias.isEmpty());
        EXPECT_TRUE(info.ScreenFormOptions.ChooserAlias.isEmpty());
        EXPECT_FALSE(component.NoCloseTable);
    }
    component.SetOnCallScrForm(nullptr);
}

TEST_F(UsedObject, ScreenFormOfOtherDataSets)
{
    // A closed data set, and a data set no component shows, show nothing.
    PBPObject used = Make();
    table.Close();
    EXPECT_FALSE(Value(used, "ShowSF").AsBool());
    // Reopened, so that the missing component is the only reason left for the second refusal.
    table.Open();
    table.OwnerForm = nullptr;
    PBPObject plain = Make();
    EXPECT_FALSE(Value(plain, "ShowSF").AsBool());
    EXPECT_TRUE(log.Calls.isEmpty());
}

TEST_F(UsedObject, UserFilterSwitchedBackWhenTheObjectGoes)
{
    TServFilter* filter = table.ServFilters.Find(QStringLiteral("ServUserFilter"), true);
    filter->Condition = QStringLiteral("ID > 1");
    filter->Active = true;
    table.Requery();
    ASSERT_EQ(table.RecordCount(), 2);
    // A row the form has not read yet: only a re-read shows it.
    Db.Exec("INSERT INTO W (ID, CODE, NAME, QTY) VALUES (4, 'd', 'четыре', 40)");
    {
        // The object lives only to the closing brace, and its end is what turns the filter back on
        // and re-reads the table. The filtered count then rises from 2 to 3, because row 4 was
        // inserted straight through Db and the table had not seen it.
        PBPObject used = Make();
        EXPECT_TRUE(Property(used, "UserFilterEnabled").AsBool());
        EXPECT_TRUE(Property(used, "UserFilterIsActive").AsBool());
        used->FindProperty(QStringLiteral("UserFilterEnabled"))->SetValue(used.Get(), xVar(0));
        EXPECT_FALSE(Property(used, "UserFilterEnabled").AsBool());
        EXPECT_FALSE(Property(used, "UserFilterIsActive").AsBool());
        EXPECT_THROW(used->FindProperty(QStringLiteral("UserFilterIsActive"))->SetValue(used.Get(), xVar(true)),
                     FuncPropWriteError);
    }
    EXPECT_TRUE(filter->Active);
    EXPECT_EQ(table.RecordCount(), 3) << "re-read once with the filter back";

    Db.Exec("INSERT INTO W (ID, CODE, NAME, QTY) VALUES (5, 'e', 'пять', 50)");
    {
        // This object only reads the switch. Had its end re-read the table, row 5 would have
        // raised the count to 4, so a count of 3 proves that it did not.
        PBPObject used = Make();
        EXPECT_TRUE(Property(used, "UserFilterEnabled").AsBool());
    }
    EXPECT_EQ(table.RecordCount(), 3) << "an unchanged switch re-reads nothing";
}

TEST_F(UsedObject, ColumnVisibilityBeforeAndAfterTheGrid)
{
    PBPObject used = Make();
    // One argument reads, two arguments set. An unknown column reads as not visible, and setting
    // it does nothing and raises no error.
    EXPECT_TRUE(Value(used, "ColumnVisibility", {xVar("NAME")}).AsBool());
    EXPECT_FALSE(Value(used, "ColumnVisibility", {xVar("NONE")}).AsBool());
    // Before the grid exists (the form's initialising procedure).
    Statement(used, "ColumnVisibility", {xVar("NAME"), xVar(false)});
    EXPECT_TRUE(info.FindColumn("NAME")->HiddenInEdit);
    EXPECT_FALSE(Value(used, "ColumnVisibility", {xVar("NAME")}).AsBool());
    Statement(used, "ColumnVisibility", {xVar("NONE"), xVar(false)});
    // With the grid open the call changes nothing.
    QObject grid;
    component.Grid = &grid;
    Statement(used, "ColumnVisibility", {xVar("NAME"), xVar(true)});
    EXPECT_TRUE(info.FindColumn("NAME")->HiddenInEdit);
    component.Grid = nullptr;
}

TEST_F(UsedObject, TableFormMembers)
{
    PBPObject used = Make();
    EXPECT_EQ(Property(used, "TFAlias").AsString(), "W_FORM");
    EXPECT_THROW(used->FindProperty(QStringLiteral("TFAlias"))->SetValue(used.Get(), xVar("X")), FuncPropWriteError);
    used->FindProperty(QStringLiteral("Caption"))->SetValue(used.Get(), xVar("Новый"));
    EXPECT_EQ(component.Caption(), "Новый");
    EXPECT_EQ(Property(used, "Caption").AsString(), "Новый");
    EXPECT_EQ(Value(used, "HasTable", {xVar("*")}).AsString(), "*");
    EXPECT_EQ(Value(used, "HasTable", {xVar("DOC@X")}).AsString(), "");
    EXPECT_THROW(Value(used, "HasTable", {xVar("")}), FuncParamError);
    EXPECT_EQ(Property(used, "TrimStringFieldsResult").AsInt(), 0) << "browsing";
    // Without the table-form windows nothing has a grid.
    try {
        Statement(used, "ShowMemo", {xVar("MEMO")});
        ADD_FAILURE() << "no error";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), "Метод ShowMemo можно вызывать только для открытой табличной формы");
    }
    try {
        Statement(used, "ShowDetail", {xVar("NOBUTTON")});
        ADD_FAILURE() << "no error";
    } catch (const FuncParamError&) {
    }
    EXPECT_THROW(Value(used, "AskDocflowForAction", {xVar(3)}), FuncParamError);
    try {
        Statement(used, "RefreshTree");
        ADD_FAILURE() << "no error";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), "Метод RefreshTree можно вызывать только\nдля открытой табличной формы с деревом");
    }
    try {
        Value(used, "FindFieldByMesto", {xVar("DOC@NONE")});
        ADD_FAILURE() << "no error";
    } catch (const FuncError& e) {
        EXPECT_EQ(e.Message(), "Не найден ЭМОМ 'DOC@NONE'");
    }
}

// The result is a sum: 1 when line breaks were replaced, 2 when the text was cut to 20 characters,
// 3 for both. A run of breaks and blanks becomes one space, and at the end of the text it is
// dropped, so a, b and c on separate lines give "a b c". In the last case the break goes and 22
// letters are cut to 20.
TEST_F(UsedObject, TrimStringFieldsResult)
{
    struct TCase {
        const char* name;
        QString value;
        int result;
        QString after;
    } cases[] = {
        {"clean", "два", 0, "два"},
        {"line breaks", "a\r\nb\nc\r \r\n", 1, "a b c"},
        {"too long", QString(25, u'я'), 2, QString(20, u'я')},
        {"both", QString(22, u'я') + "\n", 3, QString(20, u'я')},
    };
    PBPObject used = Make();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The property does its work during editing (it gives 0 while browsing), and reading it
        // changes the field. Cancel at the end of each turn drops that change, so the next case
        // begins with the stored row.
        table.Edit();
        table.FieldByName("NAME")->SetAsString(c.value);
        EXPECT_EQ(Property(used, "TrimStringFieldsResult").AsInt(), c.result);
        EXPECT_EQ(table.FieldByName("NAME")->AsString(), c.after);
        table.Cancel();
    }
}

TEST_F(UsedObject, SaveAndReloadTheShownScreenForm)
{
    PBPObject used = Make();
    // With no form shown SaveSF answers with a text, but ReloadSF raises an error, as no reload
    // hook is installed yet. Once the hook exists, the same call further down gives "NoSF" too.
    EXPECT_EQ(Value(used, "SaveSF").AsString(), "NoSF");
    EXPECT_THROW(Value(used, "ReloadSF"), FuncMethodImplError);
    // An empty result means success. A changed form is saved, and if it is still modified
    // afterwards the answer is "NotSaved". An unchanged form on a row being inserted gives the
    // same text without a save or a validation; an unchanged form on a stored row only has its
    // places validated.
    struct TCase {
        const char* name;
        bool modified;
        bool stillModified;
        bool inserting;
        QString result;
        QStringList calls;
    } cases[] = {
        {"changed and saved", true, false, false, "", {"save"}},
        {"changed, the save refused", true, true, false, "NotSaved", {"save"}},
        {"unchanged while inserting", false, false, true, "NotSaved", {}},
        {"unchanged: the places validated", false, false, false, "", {"validate"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString result;
        QStringList calls;
        // Runs inside Execute, so SaveSF finds a shown form. The log is cleared first to drop the
        // load and execute entries, and copied right after the call, leaving just what SaveSF
        // asked of the form.
        log.DuringExecute = [&] {
            log.Calls.clear();
            log.Modified = c.modified;
            log.StillModifiedAfterSave = c.stillModified;
            result = Value(used, "SaveSF").AsString();
            calls = log.Calls;
            if (table.State() == dsInsert)
                table.Cancel();
        };
        if (c.inserting)
            table.Append();
        ShowRecordScreenForm(table, info, false);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(calls, c.calls);
    }
    // With the host's reload hook.
    QStringList reloads;
    TMasOb places;
    class TPlacesForm : public TFakeForm {
    public:
        TPlacesForm(TFormLog& log, TMasOb& places) : TFakeForm(log), m_places(places) {}
        TMasOb* FormPlaces() const override { return &m_places; }

    private:
        TMasOb& m_places;
    };
    class TPlacesRunner : public IScreenFormRunner {
    public:
        TPlacesRunner(TFormLog& log, TMasOb& places) : m_log(log), m_places(places) {}
        std::unique_ptr<IScreenFormRun> CreateFormRun(TMasOb&) override
        {
            return std::make_unique<TPlacesForm>(m_log, m_places);
        }

    private:
        TFormLog& m_log;
        TMasOb& m_places;
    } placesRunner(log, places);
    // From here on forms come from this runner, whose forms return places from FormPlaces. The
    // scope is declared after the runner and so ends before it.
    TServiceScope<IScreenFormRunner> scope(&placesRunner);
    THookScope<IScreenFormReload> reload([&](TMasOb& p, IScreenFormRun&) { reloads << (&p == &places ? "places" : "?"); });
    EXPECT_EQ(Value(used, "ReloadSF").AsString(), "NoSF");
    QString inside;
    log.DuringExecute = [&] { inside = Value(used, "ReloadSF").AsString(); };
    ShowRecordScreenForm(table, info, false);
    EXPECT_EQ(inside, "");
    // One entry for two ReloadSF calls: the one made with no form shown did not reach the hook.
    EXPECT_EQ(reloads, QStringList({"places"}));
}

// A procedure may keep its used object where it outlives the form (a global
// storage): once the data set is gone every member says so and touches
// nothing.
TEST_F(UsedObject, MembersAfterTheDataSetIsGone)
{
    // Held by a pointer of its own so that the data set can be destroyed while used is still
    // alive; the fixture's table is not touched.
    auto gone = std::make_unique<TXTable>();
    OpenW(*gone);
    gone->OwnerForm = &component;
    PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(gone.get()));
    EXPECT_EQ(Property(used, "NAME").AsString(), "один");
    gone.reset();
    EXPECT_EQ(Used(used).DataSet(), nullptr);
    EXPECT_EQ(Used(used).Component(), nullptr);
    const QString closed = QStringLiteral("Источник данных закрыт");
    // Returns the error's text, or "no error" when the call came back normally, so a member that
    // stays silent shows up as a plain mismatch.
    auto message = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { Property(used, "NAME"); }), closed);
    EXPECT_EQ(message([&] { Statement(used, "goNext"); }), closed);
    EXPECT_EQ(message([&] { Value(used, "SaveSF"); }), closed);
    EXPECT_EQ(message([&] { Value(used, "ShowSFP", {xVar("R")}); }), closed);
    EXPECT_EQ(message([&] { Value(used, "HasTable", {xVar("*")}); }), closed);
    EXPECT_EQ(message([&] { Statement(used, "ShowMemo", {xVar("MEMO")}); }),
              "Метод ShowMemo можно вызывать только для открытой табличной формы");
    // These three do not raise an error without a data set: they read as false, an empty text and
    // false.
    EXPECT_EQ(Property(used, "UserFilterEnabled").AsBool(), false);
    EXPECT_EQ(Property(used, "Caption").AsString(), "");
    EXPECT_FALSE(Value(used, "ColumnVisibility", {xVar("NAME")}).AsBool());
    // And its end touches nothing either.
    used.Release();
}

}  // namespace
