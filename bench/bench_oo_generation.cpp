// An OpenOffice template with a 2,000-row table of five formula columns and
// a footer total, generated end to end (copy, unpack, formulas, rewrite,
// pack) from a stored query on Firebird, against the same 10,000
// evaluations through EvaluateFormulaText alone.
#include "BenchOfficeTemplates.h"
#include "BenchTableDb.h"

#include "common/ConfigAccess.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/OOGenerator.h"
#include "printforms/PrtItem.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <array>

namespace {

constexpr int Rows = 2000;
const QString Sep(QChar(0x00BB));
constexpr std::array<const char*, 5> Formulas = {"A * 2", "B + A", "C / 4", "A * B - C", "NAME"};

QString Ph(const QString& marker) { return OdfPlaceholder(marker); }
QString Cell(const QString& text) { return OdfCell(text); }

void WriteTemplate(const QString& path)
{
    QString row;
    QString footer;
    for (const char* f : Formulas) {
        row += Cell(Ph(QStringList{"tvsql", "Fml", "", QString::fromUtf8(f), "2"}.join(Sep)));
        footer += Cell(Ph(QStringList{"tvsql", "Fml", "", "СУМ_КОЛОН", "2"}.join(Sep)));
    }
    const QByteArray content =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:automatic-styles>"
                        "</office:automatic-styles><office:body><office:text><text:p>") +
         Ph(QStringList{"tvsql", "TableSQL", "L", "ROWS_Q", ""}.join(Sep)) +
         QStringLiteral("</text:p><table:table><table:table-row>") + Cell("A") + Cell("B") + Cell("C") + Cell("D") +
         Cell("E") + QStringLiteral("</table:table-row><table:table-row>") + row +
         QStringLiteral("</table:table-row><table:table-row>") + footer +
         QStringLiteral("</table:table-row></table:table></office:text></office:body></office:document-content>"))
            .toUtf8();
    const QByteArray meta = "<?xml version=\"1.0\"?><office:document-meta><office:meta></office:meta></office:document-meta>";
    const QByteArray mime = "application/vnd.oasis.opendocument.text";
    int error = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(z, "mimetype", zip_source_buffer(z, mime.constData(), zip_uint64_t(mime.size()), 0), 0);
    zip_set_file_compression(z, 0, ZIP_CM_STORE, 0);
    zip_file_add(z, "content.xml", zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0), 0);
    zip_file_add(z, "meta.xml", zip_source_buffer(z, meta.constData(), zip_uint64_t(meta.size()), 0), 0);
    zip_close(z);
}

struct TBench {
    TBench()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        db.db->Execute(QStringLiteral("CREATE TABLE ROWS_T (ID INTEGER, A DOUBLE PRECISION, B DOUBLE PRECISION, "
                                      "C DOUBLE PRECISION, NAME VARCHAR(20))"));
        for (int i = 0; i < Rows; ++i)
            db.db->Execute(QStringLiteral("INSERT INTO ROWS_T VALUES (%1, %2, %3, %4, 'товар %1')")
                               .arg(i)
                               .arg(i % 100)
                               .arg(i % 7)
                               .arg(i * 3));
        TConfigBase base;
        base.Create(db.dir.filePath(QStringLiteral("QUERIES.DAT")), 512);
        base.SetVersion(86, QStringLiteral("QR"));
        TQueryInfo query;
        query.Alias = QStringLiteral("ROWS_Q");
        query.DbAlias = QStringLiteral("BENCH");
        query.SQL = QStringLiteral("SELECT A, B, C, NAME FROM ROWS_T ORDER BY ID");
        query.SaveToBase(base);
        base.Close();
        folder.QueryDatFolder = db.dir.path();
        Template = db.dir.filePath(QStringLiteral("t.odt"));
        WriteTemplate(Template);
    }
    ~TBench()
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }

    TOfficeBenchServices services;
    TBenchTableDb db{QStringLiteral("oo.fdb")};
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TDatFolder datFolder{QDir::tempPath() + QLatin1Char('/')};
    TServiceScope<TDatFolder> datFolderScope{&datFolder};
    QString Template;
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void BM_EvaluateFormulaText10k(benchmark::State& state)
{
    Bench();
    TEvaluate ev(QString(), 0, false);
    auto* doc = new TEvIdsBF(QStringLiteral("doc"), QString());
    ev.AddIds(doc, true, true);
    std::vector<TPrtItem> items;
    for (const char* f : Formulas)
        items.emplace_back(QString::fromUtf8(f), QString(), QStringLiteral("2"), QString());
    for (auto _ : state) {
        int64_t total = 0;
        for (int i = 0; i < Rows; ++i) {
            auto* row = new TEvIdsBF(QStringLiteral("row"), QString());
            row->Add(new TEvIdConst("A", "", double(i % 100), QString()));
            row->Add(new TEvIdConst("B", "", double(i % 7), QString()));
            row->Add(new TEvIdConst("C", "", double(i * 3), QString()));
            row->Add(new TEvIdConst("NAME", "", QStringLiteral("товар %1").arg(i), QString()));
            ev.AddIds(row, true, true);
            for (const TPrtItem& item : items) {
                bool ok = true;
                benchmark::DoNotOptimize(EvaluateFormulaText(ev, doc, item, ok, nullptr, &total).size());
            }
            ev.RemoveIds(row, true);
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows * int64_t(Formulas.size()));
}
BENCHMARK(BM_EvaluateFormulaText10k)->Unit(benchmark::kMillisecond);

void BM_GenerateDocument(benchmark::State& state)
{
    TBench& b = Bench();
    TEvaluate ev(QString(), 0, false);
    auto* doc = new TEvIdsBF(QStringLiteral("doc"), QString());
    ev.AddIds(doc, true, true);
    for (auto _ : state) {
        TOOSettings s;
        s.TemplateFile = b.Template;
        s.DocScope = doc;
        s.Evaluator = &ev;
        TOOGeneration g(s);
        g.ShowException = [](const std::exception& e) { qFatal("%s", e.what()); };
        g.RunGeneration();
        g.DeleteTempDocument();
    }
    state.SetItemsProcessed(state.iterations() * Rows * int64_t(Formulas.size()));
}
BENCHMARK(BM_GenerateDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
