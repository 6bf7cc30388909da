// "DataAddTable" of the procedures' "ChartOptions" on a real embedded
// Firebird: an "SQL" object over a plain data set writes its fields and rows,
// one over a table form's data set writes the form's columns, and one over a
// described table that no form shows is refused.
#include "components/QuarnelFixture.h"
#include "../ConfigParamsDouble.h"
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "common/ConfigAccess.h"
#include "common/DatabaseConnectSave.h"
#include "componentswin/CoreModuleServices.h"
#include "componentswin/ProcedureCharts.h"
#include "componentswin/WebForm.h"
#include "database/AliasMan.h"
#include "database/KQuery.h"
#include "procedures/BPChartOptions.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPPrg.h"
#include "procedures/BPUsedObject.h"
#include "procedures/BPValueList.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableServices.h"

#include <QCoreApplication>

namespace {

using namespace Qt::StringLiterals;

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

class ChartOptionsDb : public ::testing::Test {
protected:
    ChartOptionsDb()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        Db.Exec("CREATE TABLE SALES (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(40), AMOUNT DOUBLE PRECISION)");
        Db.Exec("INSERT INTO SALES VALUES (1, 'хлеб', 12.5)");
        Db.Exec("INSERT INTO SALES VALUES (2, 'молоко', 3)");
        Sales.Alias = Sales.TableName = u"SALES"_s;
        Sales.DbAlias = Db.Alias;
        Sales.ServerType = uint8_t(stInterbase);
        for (auto [name, type] : {std::pair{"ID", 0}, {"TITLE", 1}, {"AMOUNT", 0}}) {
            TTblField* f = Sales.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
            f->Length = type == 1 ? 40 : 0;
        }
        TTblIndex* index = Sales.Indexes.Add();
        index->IndexName = u"PK_SALES"_s;
        index->KeyFields = u"ID"_s;
        index->Primary = true;
        params.Values = {{"kfg_WebviewType", "3"}};
        RegisterProcedureCharts();
    }
    ~ChartOptionsDb() override
    {
        ReleaseProcedureCharts();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // "DataAddTable" with an object name and the "SQL" object: the module's
    // log, or the message of the error raised.
    QString AddTable(BP_ChartOptions& chart, TDataSet& data)
    {
        BP_DataSet sql;
        sql.SetDataSet(&data);
        TValueList list;
        list.AddConst(xVar(u"продажи"_s));
        list.AddConst(xVar(PBPObject::Borrowed(&sql)));
        try {
            chart.FindMethod(u"DataAddTable"_s)->CallExecute(list, &chart);
        } catch (const Exception& e) {
            return u"! "_s + e.Message();
        }
        return Module.Log();
    }

    // SALES open in a table form of two columns: TITLE "Товар", AMOUNT "Сумма".
    void OpenInForm(TTfInfo& form, TTfCom& com, TXTable& table)
    {
        for (auto [field, caption] : {std::pair{"TITLE", "Товар"}, {"AMOUNT", "Сумма"}}) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = QString::fromUtf8(field);
            column->Caption = QString::fromUtf8(caption);
        }
        com.TfInfo = &form;
        table.SetTblInfo(&Sales);
        table.Open();
        table.OwnerForm = &com;
    }

    TPlainKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{u"CHDB"_s};
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TQuarnelModule Module;
    TTblInfo Sales;
};

TEST_F(ChartOptionsDb, DataAddTableWritesAPlainDataSetOrATableFormsColumns)
{
    BP_ChartOptions chart;
    TValueList none;
    chart.FindMethod(u"Init"_s)->CallExecute(none, &chart);
    ASSERT_TRUE(chart.Initialised());

    // A plain data set: every field, typed as text, then its rows.
    TKQuery query;
    query.DatabaseName = Db.Alias;
    query.SetSQL("select ID, TITLE from SALES order by ID");
    query.Open();
    Module.ClearLog();
    EXPECT_EQ(AddTable(chart, query), u"object продажи\ncell ID\ncell TITLE\nline\ncell STRING\ncell STRING\nline\n"
                                      u"cell 1\ncell хлеб\nline\ncell 2\ncell молоко\nline\n"_s);

    // A table form's data set: the form's columns under their captions.
    TTfInfo form;
    TTfCom com;
    TXTable table;
    OpenInForm(form, com, table);
    Module.ClearLog();
    const QString log = AddTable(chart, table);
    EXPECT_TRUE(log.startsWith(u"object продажи\ncell Товар\ncell Сумма\nline\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"cell хлеб\n"_s)) << log.toStdString();
    EXPECT_TRUE(log.contains(u"cell молоко\n"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"cell ID\n"_s)) << log.toStdString();

    // The same table without a form: refused in the system's words.
    table.OwnerForm = nullptr;
    Module.ClearLog();
    EXPECT_EQ(AddTable(chart, table), u"! Метод DataAddTable можно вызывать только для табличной формы\n"
                                      u" - открытой или созданной с помощью TForm"_s);
    table.Close();
}

// "ShowChart" of a table form's "UsedObject" through the chart lender the
// program registers at start-up: the form's columns and rows go to the
// module's data file, its page opens under the chart's name, and the result
// is the page's code and output joined by a comma.
TEST_F(ChartOptionsDb, UsedObjectShowChartDrawsTheTableFormOnTheModulesPage)
{
    RegisterCoreModuleServices();
    RegisterUsedObjectMaker();
    TTfInfo form;
    form.Caption = u"Продажи"_s;
    TTfCom com;
    TXTable table;
    OpenInForm(form, com, table);
    com.Table = &table;
    BPPrg program;
    {
        PBPObject used = TService<IUsedObjectMaker>::Get().Call(program, static_cast<TDataSet*>(&table));
        TValueList args;
        for (const xVar& a : {xVar(u"sales_chart"_s), xVar(0), xVar(u"Выручка"_s)})
            args.AddConst(a);
        Module.ClearLog();
        xVar result;
        used->FindMethod(u"ShowChart"_s)->CallGetValue(args, used.Get(), result);
        EXPECT_EQ(result.AsString(), u"0,"_s);
        const QString log = Module.Log();
        EXPECT_TRUE(log.startsWith(u"open 3\ncell Товар\ncell Сумма\nline\ncell STRING\ncell NUMBER\nline\n"_s))
            << log.toStdString();
        EXPECT_TRUE(log.contains(u"cell хлеб\n"_s)) << log.toStdString();
        EXPECT_TRUE(log.contains(u"close\nweb sales_chart 0 3\n"_s)) << log.toStdString();
    }
    for (TEmptyForm* window : OpenWebWindows())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    table.OwnerForm = nullptr;
    com.Table = nullptr;
    table.Close();
    ReleaseUsedObjectMaker();
    ReleaseCoreModuleServices();
}

}  // namespace
