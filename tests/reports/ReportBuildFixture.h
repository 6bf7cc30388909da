/*
 * Builds reports from a small real database and reads the result back as strings. The fixture
 * creates and fills the tables, describes them in a table catalogue and answers the parameter
 * request in code; a test shapes a template with SalesTemplate and GroupOnGrp, runs Build and
 * compares Lines. TTestFilter adds a filter whose SQL part, client-side part and binding can each
 * be set separately. The catalogue and the logon map are global, so the destructor frees both.
 */
#pragma once
// A report's table on a real embedded Firebird, described in a "TBLMAN.DAT"
// of the test's folder, the report windows answered in code, and the lines
// of a built report read back as texts.
#include "../QtPrinters.h"
#include "../common/WaitWindowModel.h"
#include "../platform/FbTestDatabase.h"
#include "../queries/CatalogueFiles.h"
#include "ReportTestUtil.h"

#include "common/DatabaseConnectSave.h"
#include "common/WaitClick.h"
#include "filters/CodeFilters.h"
#include "filters/CondText.h"
#include "platform/db/DataSet.h"
#include "reports/ReportOutput.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"

#include <functional>
#include <initializer_list>

// A filter of the test: an SQL text it answers, how much of it SQL can say,
// the N it refuses on the client and whether binding fails.
class TTestFilter : public TCodeFilter {
public:
    // The defaults refuse nothing: Refused is -1, while N starts at 1 in the tables made here. The
    // base class is told only whether the ability is nonzero; the exact value comes from
    // SqlAbility.
    TTestFilter(QString sql, int ability, int refused = -1, bool bindFails = false, uint8_t reportUse = 0)
        : TCodeFilter(QStringLiteral("Фильтр"), ability != 0, true, reportUse, false, 1), Sql(std::move(sql)),
          Ability(ability), Refused(refused), BindFails(bindFails)
    {
    }
    QString Sql;
    int Ability;
    int Refused;
    bool BindFails;
    QString AskedAlias;

    int SqlAbility() override { return Ability; }
    QString GetSqlCondition(const QString& alias) override
    {
        // Remembers the alias the report asked with, so a test can check how the condition would
        // be qualified.
        AskedAlias = alias;
        return Sql;
    }
    std::unique_ptr<TCodeFilter> Clone() override
    {
        // The copy takes the settings but neither AskedAlias nor the bound data set; it must be
        // bound itself, and what it is asked does not show in the original.
        return std::make_unique<TTestFilter>(Sql, Ability, Refused, BindFails, ReportUse);
    }
    void Bind(TDataSet* dataSet) override
    {
        // Throws before the data set is stored, so a failed binding leaves the filter as it was.
        if (BindFails)
            throw Exception(QStringLiteral("Нет поля KIND"));
        DataSet = dataSet;
    }
    // Needs a successful Bind first, because it reads N from the current record of that data set.
    void Accept(bool& accepted) override { accepted = DataSet->FieldByName("N")->AsInteger() != Refused; }
};

struct TFieldDef {
    const char* Name;
    uint8_t Type;  // 0 number, 1 text
};

inline void DescribeTable(TTblInfo& info, const QString& alias, const QString& tableName, const QString& dbAlias,
                          int serverType, std::initializer_list<TFieldDef> fields)
{
    info.Alias = alias;
    info.TableName = tableName;
    info.Caption = QStringLiteral("Таблица ") + alias;
    info.DbAlias = dbAlias;
    info.ServerType = uint8_t(serverType);
    for (const TFieldDef& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        // Text fields are all described with length 20, even GRP, which is VARCHAR(5) in the
        // database; other types get 0.
        f->Length = d.Type == 1 ? 20 : 0;
    }
}

class ReportBuildFixture : public ReportFixture {
protected:
    ReportBuildFixture()
    {
        // The logon map is made before the catalogue is loaded and, in the destructor, freed after
        // it.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        Db.Exec("CREATE TABLE SALES (N INTEGER, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, NAME VARCHAR(20), D DATE)");
        // Chosen so that results are easy to tell apart: AMOUNT sums to 30, 70 and 50 for groups
        // A, B and C, 150 in all; two dates are NULL, and one name occurs twice.
        const char* rows[] = {"1, 'A', 10, 'один', '2024-01-05'", "2, 'A', 20, 'два', NULL",
                              "3, 'B', 30, 'три', '2024-02-01'", "4, 'B', 40, 'три', NULL",
                              "5, 'C', 50, 'пять', '2024-03-09'"};
        for (const char* row : rows)
            Db.Exec(QStringLiteral("INSERT INTO SALES VALUES (%1)").arg(QString::fromUtf8(row)));
        Db.Exec("CREATE TABLE BIG (N INTEGER, GRP VARCHAR(5), AMOUNT DOUBLE PRECISION, NAME VARCHAR(20))");
        // The loop runs on the server, so 250 rows need a single statement. One group and an
        // AMOUNT of 1 make the sum equal to the number of rows.
        Db.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 250) DO BEGIN "
                "INSERT INTO BIG VALUES (:I, 'G', 1, 'x'); I = I + 1; END END");

        TTblInfo sales, big, desk, dbase, odd;
        const std::initializer_list<TFieldDef> fields = {{"N", 0}, {"GRP", 1}, {"AMOUNT", 0}, {"NAME", 1}};
        // D, the DATE column, is described here with type 2 and is not among the columns
        // SalesTemplate creates.
        DescribeTable(sales, "SALES", "SALES", Db.Alias, stInterbase, {{"N", 0}, {"GRP", 1}, {"AMOUNT", 0}, {"NAME", 1}, {"D", 2}});
        DescribeTable(big, "BIG", "BIG", Db.Alias, stInterbase, fields);
        // DESK, XBASE and ODD exist in the catalogue only, with no table created for them here.
        // They vary the server type and the names: ODD has a space in its table name and a field
        // in mixed case.
        DescribeTable(desk, "DESK", "goods", Db.Alias, 0, {{"A", 0}, {"B", 1}});
        DescribeTable(dbase, "XBASE", "clients", Db.Alias, 1, {{"A", 0}});
        DescribeTable(odd, "ODD", "Sales 2024", Db.Alias, stInterbase, {{"Id", 0}, {"B", 0}});
        const QString tbl = Path("TBLMAN.DAT");
        LoadTableCatalogue(tbl, {&sales, &big, &desk, &dbase, &odd});
    }
    ~ReportBuildFixture() override
    {
        FreeGlobalTblMan();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // A template over SALES sorted by N: columns GRP, N, AMOUNT (summed
    // for the whole report) and NAME; the set-up changes it.
    static void SalesTemplate(TXRInfo& info, const std::function<void(TXRInfo&)>& setUp = {})
    {
        info.Alias = QStringLiteral("SALES_REP");
        info.SourceKind = 0;
        info.TableAlias = QStringLiteral("SALES");
        info.SortFields = QStringLiteral("N");
        // The order fixes the column numbers: GRP 0, N 1, AMOUNT 2, NAME 3. GroupOnGrp counts on
        // it.
        for (const char* name : {"GRP", "N", "AMOUNT", "NAME"}) {
            TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
            item->Name = QString::fromUtf8(name);
            item->Caption = item->Name;
            TXRColumn* column = item->GetColumn();
            column->FieldName = item->Name;
            if (item->Name == QStringLiteral("AMOUNT"))
                column->SumKind = 0;
        }
        // Runs last, so it can override anything set above and already finds the four columns.
        if (setUp)
            setUp(info);
    }

    // A group on GRP with a footer summing AMOUNT.
    static TXRTotalLine& GroupOnGrp(TXRInfo& info)
    {
        TXRGroup* group = info.Groups.AddGroup();
        group->Identifier = "GROUP1";
        group->Expression = "GRP";
        // The group owns the line through its list, so the reference returned is good as long as
        // the group keeps that line.
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        TXRTotalLine& line = *group->Lines.back();
        line.Identifier = "TLINE1";
        line.BandKind = 1;
        line.TopLine = false;
        // Column 2 is AMOUNT in the order of SalesTemplate, which must therefore have added its
        // columns before this is called.
        TXRTotalItem* sum = line.AddItem(info.Columns.GetItem(2), nullptr);
        sum->Identifier = "TITEM1";
        return line;
    }

    // The store's lines: a data line as its cells joined by "|", a total
    // line as its band's identifier and its items' texts.
    static QStringList Lines(TXReport& report)
    {
        QStringList lines;
        // An empty report has no first record to read, so the loop, which reads before it tests,
        // must not be entered.
        if (report.IsEmpty())
            return lines;
        report.First();
        // MoveBy returns the number of records moved, so anything other than 1 means the end.
        // ReadRecord has to follow each move, since the cell texts and CurrentTotalLine are taken
        // from the record it reads.
        for (bool more = true; more; more = report.MoveBy(1) == 1) {
            report.ReadRecord();
            if (TXRTotalLine* line = report.CurrentTotalLine) {
                // A total line with two items reads as "TLINE1:a|b"; the identifier in front keeps
                // it apart from data lines.
                QString text = line->Identifier + u':';
                for (int i = 0; i < line->Count(); ++i)
                    text += (i ? QStringLiteral("|") : QString()) + line->GetItem(i)->Cell.Text;
                lines << text;
                continue;
            }
            QStringList cells;
            for (int i = 0; i < report.Columns().Count(); ++i)
                cells << report.Columns().GetItem(i)->Cell.Text;
            lines << cells.join(u'|');
        }
        return lines;
    }

    bool Build(TXReport& report, TCodeFilters* filters = nullptr, const QString& condition = QString())
    {
        // BuildReport needs a variable for the alias; what it leaves there is of no use to the
        // tests and is dropped.
        QString alias;
        return report.BuildReport(nullptr, alias, filters, condition);
    }

    TRoundingOff rounding;
    // Each scope is declared after the object it publishes, so on destruction it is withdrawn
    // before that object goes.
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TFbTestDatabase Db;
    bool paramsAnswer = true;
    int paramsAsked = 0;
    // Takes the place of the parameter window: it counts the request and returns paramsAnswer,
    // which a test sets to false to play a refusal.
    TFunctionHook<IReportParamsRequest> params{[this](TXReport&) {
        ++paramsAsked;
        return paramsAnswer;
    }};
    TServiceScope<IReportParamsRequest> paramsScope{&params};
    TWaitClick click;
    TServiceScope<TWaitClick> clickScope{&click};
    TWaitWindowModel wait;
};
