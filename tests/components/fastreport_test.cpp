// The report-engine bridge over the project's test engine: the engine's
// template in property 115, parameters both ways, a build that opens the
// program's queries on a real Firebird, the designer's saves, printing, and
// the data sets and evaluator the engine is offered.
#include "../ConfigParamsDouble.h"
#include "platform/FbTestDatabase.h"
#include "procedures/CatalogueTestUtil.h"

#include "common/Service.h"
#include "components/FRServices.h"
#include "components/FastReport.h"
#include "components/FastReportImpl.h"
#include "configbase/ConfigBase.h"
#include "database/KQuery.h"
#include "evaluator/Evaluate.h"
#include "platform/DllFunc.h"
#include "queries/QueryCom.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "reports/ReportMan.h"
#include "tables/TblMan.h"
#include "reports/XRInfo.h"
#include "queries/QueryWindows.h"
#include "reports/XReport.h"

#include <QFile>
#include <dlfcn.h>

using namespace TalvekComponent;

namespace {

// The test engine's own functions, found in the library the bridge loaded.
struct TEngineHooks {
    // Stays null when dlopen fails, so the destructor checks it before calling dlclose.
    void* Handle = nullptr;
    TEngineHooks()
    {
        // The path has to name the very library file the bridge uses. Opening a library that is
        // already loaded gives the same instance with its count raised, so the log read here is
        // the one the bridge's engine writes.
        const QString path = PluginFolder() + QStringLiteral("/libtalvekfr.so");
        Handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    }
    ~TEngineHooks()
    {
        // Gives back this struct's own reference; the library stays loaded while the bridge still
        // holds one.
        if (Handle)
            dlclose(Handle);
    }
    QString Log() const
    {
        // The compiler can't check a symbol found by dlsym, so the signature in this cast must be
        // kept equal to the engine's export by hand. QString::fromUtf8 copies the text, so a log
        // taken earlier survives a later ClearLog.
        auto fn = reinterpret_cast<const char* (*)()>(dlsym(Handle, "TestEngineLog"));
        return QString::fromUtf8(fn());
    }
    void ClearLog() const { reinterpret_cast<void (*)()>(dlsym(Handle, "TestEngineClearLog"))(); }
    int Live() const { return reinterpret_cast<int (*)()>(dlsym(Handle, "TestEngineLiveObjects"))(); }
    void Design(int saves, bool changed, const char* caption) const
    {
        // Scripts the next designer session. With saves 2 and caption "Правка" the tests expect
        // the last save to leave the caption "Правка 2". The changed flag travels as an int
        // because the exported function takes one.
        reinterpret_cast<void (*)(int, int, const char*)>(dlsym(Handle, "TestEngineDesign"))(saves, changed, caption);
    }
};

// Fixture with two small Firebird tables, a query catalogue over them and an installed test
// engine. Each test hands the engine a line-based template and reads back what the engine logged.
// Because the scopes point at members, every scope is declared after the object it offers and is
// therefore destroyed before it.
class FastReportBridge : public CatalogueFixture {
protected:
    FastReportBridge()
    {
        // Empty on purpose: the build test expects POL@COD1 to give 1 in this case. The test with
        // a filled value overwrites the entry itself.
        config.Values["kfg_self"] = "";
        // Order 1 gets one line and order 2 gets two, so the number of rows in LINES shows which
        // order is the current master row.
        Db.Exec("CREATE TABLE ORDERS (ID INTEGER, NAME VARCHAR(20))");
        Db.Exec("CREATE TABLE LINES (ORDER_ID INTEGER, ITEM VARCHAR(20))");
        Db.Exec("INSERT INTO ORDERS VALUES (1, 'первый')");
        Db.Exec("INSERT INTO ORDERS VALUES (2, 'второй')");
        Db.Exec("INSERT INTO LINES VALUES (1, 'a')");
        Db.Exec("INSERT INTO LINES VALUES (2, 'b')");
        Db.Exec("INSERT INTO LINES VALUES (2, 'c')");
        // MakeDat hands the new catalogue to the lambda for filling and returns its path, which
        // the templates then put before "|" in their DATASET lines.
        queries = MakeDat("queries.dat", "QR", 50, [&](TConfigBase& base) {
            auto add = [&](const char* alias, const char* sql) {
                TQueryInfo info;
                info.Alias = alias;
                info.DbAlias = Db.Alias;
                info.SQL = QString::fromUtf8(sql);
                info.SaveToBase(base);
            };
            add("ORDERS", "SELECT ID, NAME FROM ORDERS ORDER BY ID");
            // The parameter is called ID like a field of ORDERS, and that match is what lets
            // ORDERS become its master.
            add("LINES", "SELECT ITEM FROM LINES WHERE ORDER_ID = :ID ORDER BY ITEM");
            // CODE matches no field of ORDERS, so this query serves as the one that refuses that
            // master.
            add("BYCODE", "SELECT NAME FROM ORDERS WHERE NAME = :CODE");
            add("ADD_ROW", "INSERT INTO ORDERS VALUES (:N, 'x')");
            // Names a table that doesn't exist, so the statement fails in the database and gives
            // the tests an error text to read.
            add("BAD_ROW", "INSERT INTO NO_SUCH_TABLE VALUES (:N)");
        });
        // Has to come before a test asks for an engine report: without an engine the bridge throws
        // EFastReportIsOutOfService. The error text is cleared afterwards so that a test sees its
        // own messages.
        InstallFastReportEngine();
        ClearComponentErrorText();
    }
    ~FastReportBridge() override
    {
        // The body runs before the members are destroyed, so the report manager and the wrapper
        // are let go while the configuration, the query folder and the library handle still exist.
        DoneReportMan();
        RecreateFRWrapper();
    }

    // A kind-3 template whose engine template is the text.
    static void EngineTemplate(TXRInfo& info, const QString& text)
    {
        // Kind 3 is what makes the report go to the engine, and the stream must be filled before
        // GetEngineReport or a build uses it.
        info.TemplateKind = 3;
        info.Alias = QStringLiteral("ENGINE_REP");
        info.GetTemplateStream() = text.toUtf8();
    }

    TFbTestDatabase Db;
    TQueryDatFolder queryFolder{dir.path()};
    TServiceScope<TQueryDatFolder> queryFolderScope{&queryFolder};
    TConfigParamsDouble config;
    TServiceScope<IConfigParams> configScope{&config};
    QString queries;
    // As the last member it opens the library before the constructor's body installs the engine,
    // and it is the first member to go, after the destructor's body has recreated the wrapper.
    TEngineHooks engine;
};

}  // namespace

TEST_F(FastReportBridge, ParametersTravelByNameAndComeBackAsText)
{
    TXRInfo info;
    EngineTemplate(info, "NAME=R1\nPARAM=PERIOD|old|Период|1\nPARAM=ENGINE_ONLY|keep|Своё|0\n");
    TXRParam* period = info.Params.AddParam();
    period->Name = "PERIOD";
    period->Value = "2024";
    // Deliberately not 1, so that the check after the pull shows the type really being replaced.
    period->Type = 2;
    TXRParam* stray = info.Params.AddParam();
    stray->Name = "NOT_IN_ENGINE";
    stray->Value = "x";
    // Creating the engine report comes before ClearLog, which keeps whatever that step logs out of
    // the exact comparison below.
    ASSERT_NE(info.GetEngineReport(), nullptr);
    engine.ClearLog();

    // Pushing walks the names both sides know: PERIOD is set from "old" to "2024", while
    // NOT_IN_ENGINE has no counterpart and leaves no trace in the log.
    info.PushEngineParams();
    EXPECT_EQ(engine.Log(), "SETPARAM PERIOD=2024\n") << "engine-only parameters keep their values";

    // Pulling replaces the list with the engine's. NOT_IN_ENGINE disappears and ENGINE_ONLY
    // arrives, so the count is 2 again but with different members.
    info.PullEngineParams();
    ASSERT_EQ(info.Params.Count(), 2);
    EXPECT_EQ(info.Params.GetItem(0)->Name, "PERIOD");
    EXPECT_EQ(info.Params.GetItem(0)->Value, "2024");
    EXPECT_EQ(info.Params.GetItem(0)->Type, 1) << "read back, every parameter is text";
    EXPECT_EQ(info.Params.GetItem(1)->Name, "ENGINE_ONLY");
    EXPECT_EQ(info.Params.GetItem(1)->Value, "keep");
    EXPECT_EQ(info.Params.GetItem(1)->Description, "Своё");
    // The last part of a PARAM line is the visibility: "|0" for ENGINE_ONLY reads back as hidden.
    EXPECT_FALSE(info.Params.GetItem(1)->Visible);

    // A failed search returns false and leaves the holder without an object, so callers can test
    // either.
    TFastReportParameter holder;
    EXPECT_FALSE(info.GetEngineReport()->GetParameters().Find("NOBODY", holder));
    EXPECT_FALSE(holder.Object);
}

TEST_F(FastReportBridge, TheEnginesTemplateIsPropertyOneHundredFifteen)
{
    const QString path = MakeDat("REPMAN.DAT", "RE", 50);
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(false, path, false, QString(), 0));
    // The catalogue is new, so both calls pass true to have the part and its collection created.
    // The number returned by the outer call is what the bridge methods work on.
    const int part = base.OpenCollection(base.OpenPart(-1, "ENGINE_REP", true), "PROPERTIES", true);
    TFastReportImpl bridge;

    // Starts with old content to prove that loading empties the stream instead of leaving it alone
    // when the property is absent.
    QByteArray stream = "stale";
    bridge.LoadTemplate(base, part, stream, nullptr);
    EXPECT_TRUE(stream.isEmpty()) << "no property: an empty template";

    // A null report is accepted here and in the load above; then just the stream and the property
    // are involved.
    bridge.SaveTemplate(base, part, QByteArray(), nullptr);
    EXPECT_LT(base.GetBinarySize(part, 115), 1) << "an empty template is not written";
    const QByteArray text = "NAME=STORED\nCAPTION=Из файла\n";
    bridge.SaveTemplate(base, part, text, nullptr);

    TXRInfo info;
    info.TemplateKind = 3;
    auto report = CreateFastReport(&info);
    engine.ClearLog();
    // With a report given, the same call fills the stream and also loads the text into the engine,
    // which is why name and caption change as well.
    bridge.LoadTemplate(base, part, stream, report.get());
    EXPECT_EQ(stream, text);
    // The size is in bytes, not letters: the Cyrillic caption takes two bytes a letter, so this
    // template counts 36.
    EXPECT_EQ(engine.Log(), QStringLiteral("LOAD %1\n").arg(text.size()));
    EXPECT_EQ(report->GetName(), "STORED");
    EXPECT_EQ(report->GetCaption(), "Из файла");
}

TEST_F(FastReportBridge, ABuildOpensTheProgramsQueriesThroughTheQueryHandler)
{
    TXReport report;
    TXRInfo info;
    EngineTemplate(info, "NAME=R\nDATASET=" + queries + "|ORDERS\nDATASET=" + queries +
                             "|LINES\nFORMULA=2+3\nFORMULA=POL@COD1\n");
    // The template is handed over before the handler is set and the build starts; the report that
    // the build uses is made from this description.
    report.SetTemplate(info);
    QStringList initialised;
    // Called with the query being prepared; collecting the aliases shows that the handler runs
    // once per data set, in template order.
    report.OnQueryInit = [&](TXReport&, TQueryCom& sender) { initialised << sender.QueryAlias(); };
    engine.ClearLog();
    ASSERT_TRUE(FRWrapper().BuildReport(report));
    const QString log = engine.Log();
    EXPECT_TRUE(log.contains("ROWS ORDERS 2 1\n")) << log.toStdString();
    // Nothing in this test gives :ID the number of an order, so no line matches and the count is
    // 0.
    EXPECT_TRUE(log.contains("ROWS LINES 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("FORMULA 2+3 = 5")) << log.toStdString();
    EXPECT_TRUE(log.contains("FORMULA POL@COD1 = 1")) << "kfg_self without a value gives 1: " << log.toStdString();
    EXPECT_TRUE(log.endsWith("FINISH\n"));
    EXPECT_EQ(initialised, QStringList({"ORDERS", "LINES"}));
}

TEST_F(FastReportBridge, ABuildWithoutAQueryHandlerCachesOneDataSetPerFileAndAlias)
{
    TXReport report;
    TXRInfo info;
    // The second data set differs from the first in letter case alone, and the third has no query
    // in the catalogue.
    EngineTemplate(info, "NAME=R\nDATASET=" + queries + "|ORDERS\nDATASET=" + queries + "|orders\nDATASET=" +
                             queries + "|MISSING\n");
    report.SetTemplate(info);
    engine.ClearLog();
    // A data set that can't be found doesn't fail the build: the engine logs it, the component
    // error text explains it, and the result is still true.
    ASSERT_TRUE(FRWrapper().BuildReport(report));
    const QString log = engine.Log();
    EXPECT_TRUE(log.contains("ROWS ORDERS 2 1\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("ROWS orders 2 1\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("GETQUERY FAILED MISSING"));
    EXPECT_TRUE(GetComponentErrorText().contains(
        "Запрос с псевдонимом 'MISSING' в ДАТ-файле '" + queries + "' не найден"));
    // The engine gets its services as bare interface pointers. Each begins with a TObjectHeader
    // whose Owner is the C++ object, so the way back takes these two casts.
    auto* queryMan = static_cast<TFastReportQueryManager*>(
        static_cast<TObjectHeader*>(report.Template().GetEngineReport()->QueryManager())->Owner);
    // ORDERS and orders share the entry, and the failed MISSING leaves none behind.
    EXPECT_EQ(queryMan->CachedCount(), 1) << "one data set for one file and alias in any case";
}

TEST_F(FastReportBridge, ReportVariablesReachTheEngineByExactName)
{
    // The variables are shared by the program and not owned by a report, so the test clears them
    // before and after to keep tests independent.
    TFastReportVar& variables = *FastReportVariables();
    variables.Clear();
    variables.SetValue("Период", "2024");
    variables.SetValue("период", 7);
    variables.SetValue("Период", "2025");
    EXPECT_EQ(variables.Count(), 2) << "names differing in case are two variables";
    EXPECT_FALSE(variables.GetValue("ПЕРИОД").isValid());
    TXReport report;
    TXRInfo info;
    EngineTemplate(info, "NAME=R\n");
    report.SetTemplate(info);
    engine.ClearLog();
    ASSERT_TRUE(FRWrapper().BuildReport(report));
    // The second value for "Период" replaces the first in its old place, so it still comes before
    // "период". The number 7 arrives as text.
    EXPECT_TRUE(engine.Log().contains("VAR Период=2025\nVAR период=7\n")) << engine.Log().toStdString();
    variables.Clear();
}

TEST_F(FastReportBridge, EveryDesignerSaveReachesTheCatalogueFile)
{
    // Collects the change messages so that the test can count them: one save must give exactly
    // one.
    struct TChanges : IMetaDataChanges {
        void Write(const QString& message, const QString&) override { Written << message; }
        QStringList Written;
    } changes;
    TServiceScope<IMetaDataChanges> changesScope{&changes};
    const QString repman = MakeDat("REPMAN.DAT", "RE", 50);
    InitReportMan();
    GetReportMan()->MainFile = repman;
    // The manager must exist before its file can be set; InitReportMan comes first for that
    // reason, and DoneReportMan in the fixture's destructor undoes it.
    GetReportMan()->UsePriorities = false;
    TXRInfo info;
    EngineTemplate(info, "NAME=SAVED\nCAPTION=Отчет\n");
    // The item ties the template to its catalogue entry, alias and file. Both IsNew flags are off,
    // so the designer keeps the alias SAVED.
    info.Item = std::make_shared<TXRItem>();
    info.Item->Alias = "SAVED";
    info.Item->DatFile = repman;
    info.Item->IsNew = false;
    info.IsNew = false;
    engine.Design(1, false, "Сохранен");
    // The result tells whether changes remain when the designer closes, not whether something was
    // saved. Here it is false although one save reached the file.
    EXPECT_FALSE(FRWrapper().DesignReport(info));
    TConfigBase base;
    ASSERT_TRUE(base.OpenReadOnly(true, repman, false, QString(), 0));
    // Opened without creating: a negative number would mean that the save never wrote the part.
    const int part = base.OpenPart(-1, "SAVED", false);
    ASSERT_GE(part, 0) << "the save in the designer wrote the template";
    const int properties = base.OpenCollection(part, "PROPERTIES", false);
    EXPECT_GT(base.GetBinarySize(properties, 115), 0);
    base.Close();
    EXPECT_EQ(info.Caption, "Сохранен 1");
    EXPECT_EQ(changes.Written, QStringList{"Изменен шаблон отчета SAVED"});
}

TEST_F(FastReportBridge, DesigningNamesANewTemplateAndSavesEachTimeTheUserDoes)
{
    TXRInfo info;
    EngineTemplate(info, "NAME=OLD\nCAPTION=Старый\n");
    // A new template loses the name and caption it came with: the engine is shown NewReport and
    // "Новый отчет" in place of OLD and "Старый".
    info.IsNew = true;
    engine.Design(2, true, "Правка");
    engine.ClearLog();
    EXPECT_TRUE(FRWrapper().DesignReport(info));
    EXPECT_TRUE(engine.Log().contains("DESIGN NewReport Новый отчет\n")) << engine.Log().toStdString();
    EXPECT_EQ(info.Alias, "NewReport");
    // Each save numbers the caption, and the description keeps the last one, here the second.
    EXPECT_EQ(info.Caption, "Правка 2");
    EXPECT_TRUE(info.GetTemplateStream().startsWith("NAME=NewReport\nCAPTION=Правка 2\n"));
    EXPECT_FALSE(info.ChangedAt.isEmpty());

    // The opposite case: no save and no change, so the designer reports nothing to keep.
    engine.Design(0, false, "");
    info.IsNew = false;
    EXPECT_FALSE(FRWrapper().DesignReport(info));
}

TEST_F(FastReportBridge, PrintingSendsTheRangeAndTheCopies)
{
    TXReport report;
    TXRInfo info;
    EngineTemplate(info, "NAME=R\nPAGES=7\n");
    report.SetTemplate(info);
    report.GetPrtInfo().Copies = 2;
    std::unique_ptr<TCustomXRPrintout> printout = FRWrapper().CreatePrintout(report);
    int32_t pages = 0, fragments = 0;
    // The page count comes from the engine's PAGES line, while the fragment count is 1.
    printout->Prepare(pages, fragments);
    EXPECT_EQ(pages, 7);
    EXPECT_EQ(fragments, 1);
    // Pages count from 1 and indexes from 0, so page 3 becomes index 2.
    EXPECT_EQ(printout->PageToIndex(3, 1), 2);
    engine.ClearLog();
    // Print takes indexes and the engine wants page numbers, so 1 to 4 becomes 2-5. The copies
    // come from GetPrtInfo, set before the printout was created.
    printout->Print(nullptr, false, 1, 4);
    printout->Print(nullptr, false, 0, 0);
    // With the preview flag set, neither range nor copies reach the log.
    printout->Print(nullptr, true, 0, 6);
    EXPECT_EQ(engine.Log(), "PRINT 2-5 x2\nPRINT 1-1 x2\nPREVIEW\n");
}

TEST_F(FastReportBridge, AfterReleaseTheNullBridgeRefusesAgain)
{
    // Drops the installed engine without putting it back. The fixture's destructor calls this
    // again, so a repeated call has to work.
    RecreateFRWrapper();
    TXRInfo info;
    info.TemplateKind = 3;
    EXPECT_THROW(info.GetEngineReport(), EFastReportIsOutOfService);
    // Giving back nothing must not throw even with no engine, because cleanup can run in that
    // state.
    EXPECT_NO_THROW(FRWrapper().FreeReport(nullptr));
}

// ---- the data sets and the evaluator offered to the engine

namespace {

// Plays the engine's side: it calls the offered objects through their numbered slots, and reaches
// the C++ objects behind them to check the state. A data set from Query carries a reference that
// the test gives back with ReleaseOf.
class OfferedObjects : public FastReportBridge {
protected:
    TalvekObject* Query(const QString& alias)
    {
        bool rows = false;
        return manager->GetQuery(queries, alias, rows);
    }
    static TalvekResult SetParams(TalvekObject* dataSet, bool execute, const QStringList& lines)
    {
        struct TList {
            QStringList Lines;
            // Holds the UTF-8 bytes of the lines, so that a text lent by Get stays valid until
            // SetParams returns.
            std::vector<QByteArray> Kept;
        } list{lines, {}};
        TalvekStringList abi{};
        // The callbacks are plain function pointers and can't capture, so they find their list
        // through Self. The list lives on this stack frame and must not be used after the call.
        abi.Self = &list;
        abi.Count = [](void* self) { return int32_t(static_cast<TList*>(self)->Lines.size()); };
        abi.Get = [](void* self, int32_t i, TalvekText* out) {
            auto* l = static_cast<TList*>(self);
            l->Kept.push_back(l->Lines.at(i).toUtf8());
            *out = LendText(l->Kept.back());
        };
        return CallSlot<TalvekDataSetSetParams>(dataSet, 26, int32_t(execute), &abi);
    }
    static QString ErrorText(TalvekObject* object, int slot)
    {
        TalvekText text{};
        CallSlot<TalvekDataSetGetText>(object, slot, &text);
        return TakeLibraryText(text);
    }

    // Declared before the report because the initializer below writes to it and the report refers
    // to it; the report is also destroyed first.
    TXRInfo owner;
    std::unique_ptr<TFastReport> report = [this] {
        owner.TemplateKind = 3;
        return CreateFastReport(&owner);
    }();
    // Borrowed from the report, as is the evaluator below: both pointers are good just as long as
    // the report lives.
    TFastReportQueryManager* manager = static_cast<TFastReportQueryManager*>(
        static_cast<TObjectHeader*>(report->QueryManager())->Owner);
    TFastReportEvaluate* evaluate =
        static_cast<TFastReportEvaluate*>(static_cast<TObjectHeader*>(report->Evaluator())->Owner);
};

}  // namespace

TEST_F(OfferedObjects, ParameterLinesLoseTheirQuotesAndStatementsReportTheirFailure)
{
    TalvekObject* byCode = Query("BYCODE");
    // The first and last characters of the value are cut without looking at them: '15' in quotes
    // becomes 15.
    ASSERT_EQ(SetParams(byCode, false, {"CODE='15'"}), TALVEK_S_OK);
    auto* query = dynamic_cast<TQuery*>(TFastReportDataSetWrapper::FromInterface(byCode)->DataSet());
    EXPECT_EQ(query->ParamByName("CODE")->Value().toString(), "15");
    // Parameter names match in any case. The value has a single character, so cutting both ends
    // leaves an empty text.
    ASSERT_EQ(SetParams(byCode, false, {"code=7"}), TALVEK_S_OK);
    EXPECT_EQ(query->ParamByName("CODE")->Value().toString(), "") << "a bare 7 loses both ends";
    ReleaseOf(byCode);

    TalvekObject* add = Query("ADD_ROW");
    // The true asks for the statement to be executed after its parameters are set; the count below
    // shows the row arrived with the number 9.
    EXPECT_EQ(SetParams(add, true, {"N='9'"}), TALVEK_S_OK);
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ORDERS WHERE ID = 9").toInt(), 1);
    ReleaseOf(add);

    TalvekObject* bad = Query("BAD_ROW");
    // A failed statement comes back as a result code, not as an exception, and its message waits
    // in the data set's error text.
    EXPECT_EQ(SetParams(bad, true, {"N='1'"}), TALVEK_E_EXISTS_OR_EXEC);
    EXPECT_TRUE(ErrorText(bad, 28).contains("NO_SUCH_TABLE")) << ErrorText(bad, 28).toStdString();
    ReleaseOf(bad);
}

TEST_F(OfferedObjects, AMasterLinksOnlyThroughParametersOfItsFieldNames)
{
    TalvekObject* orders = Query("ORDERS");
    TalvekObject* lines = Query("LINES");
    TalvekObject* byCode = Query("BYCODE");
    auto* linesWrapper = TFastReportDataSetWrapper::FromInterface(lines);

    EXPECT_EQ(CallSlot<TalvekDataSetSetMaster>(byCode, 25, orders), TALVEK_E_FAIL);
    EXPECT_TRUE(ErrorText(byCode, 28).startsWith("Набор данных не может быть установлен в качестве главного"));

    ASSERT_EQ(CallSlot<TalvekDataSetSetMaster>(lines, 25, orders), TALVEK_S_OK);
    // BYCODE returns NAME alone, which doesn't satisfy :ID. A refused master must leave the
    // present link untouched.
    EXPECT_EQ(CallSlot<TalvekDataSetSetMaster>(lines, 25, byCode), TALVEK_E_FAIL);
    EXPECT_EQ(linesWrapper->Master(), TFastReportDataSetWrapper::FromInterface(orders)) << "the link stays";
    ASSERT_EQ(CallSlot<TalvekDataSetAction>(lines, 17), TALVEK_S_OK);
    EXPECT_EQ(linesWrapper->DataSet()->RecordCount(), 1) << "order 1's lines";
    // Moving the master to its second row reruns the detail with :ID = 2, without a call on the
    // detail itself.
    CallSlot<TalvekDataSetAction>(orders, 21);
    EXPECT_EQ(linesWrapper->DataSet()->RecordCount(), 2) << "order 2's lines follow the master";

    // The master held once: unlinking then releasing leaves the engine's
    // own reference.
    EXPECT_EQ(CallSlot<TalvekDataSetSetMaster>(lines, 25, static_cast<TalvekObject*>(nullptr)), TALVEK_S_OK);
    // A count of 0 means that the last reference is gone. Had the unlinking kept its hold on the
    // master, the next release would return 1.
    EXPECT_EQ(ReleaseOf(lines), 0);
    EXPECT_EQ(ReleaseOf(orders), 0);
    ReleaseOf(byCode);
}

TEST_F(OfferedObjects, FieldsOutliveTheirDataSetsReleaseAndAnswerSafely)
{
    TalvekObject* orders = Query("ORDERS");
    ASSERT_EQ(CallSlot<TalvekDataSetAction>(orders, 17), TALVEK_S_OK);
    TalvekObject* none = orders;
    EXPECT_EQ(CallSlot<TalvekQueryInterfaceSlot>(orders, 0, &IID_IUnknown, &none), TALVEK_E_NOTIMPL);
    const QByteArray unknown = "NOPE";
    const TalvekText unknownText = LendText(unknown);
    // Starts out non-null so that the check proves the slot clears it. An unknown field is not an
    // error, so callers must test the pointer and not the result.
    TalvekObject* field = orders;
    EXPECT_EQ(CallSlot<TalvekDataSetFindField>(orders, 16, &unknownText, &field), TALVEK_S_OK);
    EXPECT_EQ(field, nullptr);
    const QByteArray name = "name";
    const TalvekText nameText = LendText(name);
    ASSERT_EQ(CallSlot<TalvekDataSetFindField>(orders, 16, &nameText, &field), TALVEK_S_OK);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ReleaseOf(orders), 1) << "the field keeps its data set";

    TalvekText text{};
    ASSERT_EQ(CallSlot<TalvekFieldGetText>(field, 8, &text), TALVEK_S_OK);
    EXPECT_EQ(TakeLibraryText(text), "первый");
    uint8_t type = 0;
    CallSlot<TalvekFieldGetByte>(field, 3, &type);
    EXPECT_EQ(type, 1);
    int32_t width = 0;
    CallSlot<TalvekFieldGetInt>(field, 13, &width);
    // The width comes from the column's VARCHAR(20), not from the value in the row.
    EXPECT_EQ(width, 20);
    EXPECT_EQ(CallSlot<TalvekFieldSetInt>(field, 11, 5), TALVEK_E_FAIL) << "not being edited";
    CallSlot<TalvekFieldGetText>(field, 15, &text);
    EXPECT_FALSE(TakeLibraryText(text).isEmpty());
    EXPECT_EQ(CallSlot<TalvekFieldGetText>(field, 5, static_cast<TalvekText*>(nullptr)), TALVEK_E_POINTER);
    // The field held the last reference to its data set, so the set can't be used after this.
    EXPECT_EQ(ReleaseOf(field), 0);
}

TEST_F(OfferedObjects, TheEvaluatorFindsDataSetsByTheirLatestNameAndKeepsItsFlags)
{
    TalvekObject* orders = Query("ORDERS");
    ASSERT_EQ(CallSlot<TalvekDataSetAction>(orders, 17), TALVEK_S_OK);
    // Registers the open data set under a name for formulas; its current row supplies the values.
    ASSERT_TRUE(evaluate->AddDataSet(orders, "ORDERS"));
    EXPECT_EQ(evaluate->Calculate("ORDERS.NAME").toString(), "первый");
    evaluate->RenameDataSet("ORDERS", "HEADERS");
    EXPECT_EQ(evaluate->Calculate("HEADERS.NAME").toString(), "первый");
    // Renaming moves the registration instead of adding a second one, so the old name must fail.
    EXPECT_THROW(evaluate->Calculate("ORDERS.NAME"), Exception);
    evaluate->RenameDataSet("NOBODY", "X");  // nothing happens

    TFastReportEvaluate* e = evaluate;
    EXPECT_FALSE(e->AddDataSet(report->Evaluator(), "WRONG")) << "not one of the program's data sets";
    const QByteArray scope = "Своя", constant = "СТАВКА";
    const TalvekText scopeText = LendText(scope), constantText = LendText(constant);
    ASSERT_EQ(CallSlot<TalvekEvaluateScope>(report->Evaluator(), 7, &scopeText), TALVEK_S_OK);
    TalvekVariant value{};
    value.Type = TALVEK_VT_INT;
    value.Int = 20;
    const TalvekText empty{};
    // A constant belongs to a scope that has to exist already: slot 7 added "Своя" just above,
    // while the unknown "НЕТ" is refused below.
    EXPECT_EQ(CallSlot<TalvekEvaluateAddConstant>(report->Evaluator(), 9, &scopeText, &constantText, &value, &empty),
              TALVEK_S_OK);
    EXPECT_EQ(e->Calculate("СТАВКА*2").toInt(), 40);
    const QByteArray gone = "НЕТ";
    const TalvekText goneText = LendText(gone);
    EXPECT_EQ(CallSlot<TalvekEvaluateAddConstant>(report->Evaluator(), 9, &goneText, &constantText, &value, &empty),
              TALVEK_E_FAIL);
    // Slot 8 removes the scope together with its constants, so the formula that could use СТАВКА
    // no longer can.
    CallSlot<TalvekEvaluateScope>(report->Evaluator(), 8, &scopeText);
    EXPECT_THROW(e->Calculate("СТАВКА"), Exception);

    const quint32 flags = e->Evaluator()->GetFlags();
    QString formula = "1+";
    EXPECT_THROW(e->EditFormula(formula), Exception) << "no formula builder here";
    EXPECT_EQ(e->Evaluator()->GetFlags(), flags) << "flags restored after a failure";
    ReleaseOf(orders);
}

namespace {

// Stands in for the user: it accepts the edit and puts the query into the group the test chose.
class TGroupingWizard : public IQueryWizard {
public:
    void ShowQueryWizard(TQueryMan&) override {}
    bool ChooseQuery(TQueryMan&, QString&) override { return false; }
    bool EditQuery(TQueryMan& catalogue, TQueryInfo& info, QStringList*, int) override
    {
        Files << catalogue.MainFile;
        info.Group = Group;
        return true;
    }
    QString Group;
    QStringList Files;
};

}  // namespace

TEST_F(OfferedObjects, ASavedQueryComesBackUnderItsGroup)
{
    TGroupingWizard wizard;
    TServiceScope<IQueryWizard> scope{&wizard};
    // The group "Основная" adds nothing to the alias, whereas another group becomes a prefix with
    // a dot.
    for (const auto& [group, expected] : {std::pair{QString("Основная"), QString("ORDERS")},
                                          std::pair{QString("Отчеты"), QString("Отчеты.ORDERS")}}) {
        wizard.Group = group;
        // Both strings are written by the call, so they are set afresh on each pass.
        QString file = "  ";
        QString alias = "ORDERS";
        ASSERT_TRUE(manager->EditQueryDescription(file, alias));
        EXPECT_EQ(file, "queries.dat") << "a blank file means the query file, and says so";
        EXPECT_EQ(alias, expected);
    }
    QString file = queries;
    QString alias = "NOBODY";
    EXPECT_THROW(manager->EditQueryDescription(file, alias), Exception);
}

TEST_F(OfferedObjects, KfgSelfGoesIntoTheFirstCodePlace)
{
    config.Values["kfg_self"] = "77";
    TXRInfo other;
    // A second report is made after the value changes, because the fixture's own was created while
    // kfg_self was empty.
    auto second = CreateFastReport(&other);
    auto* e = static_cast<TFastReportEvaluate*>(static_cast<TObjectHeader*>(second->Evaluator())->Owner);
    EXPECT_EQ(e->Calculate("POL@COD1").toInt(), 77);
}
