// A Word template of 50 formula fields and a 1,000-row table of five
// formula columns with a footer, filled from a stored query on Firebird and
// written (copy, document variables, field walk, rows, pack), against the
// OpenOffice generator filling the same content as an .odt. No office
// program is run.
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
#include "printforms/OfficeRunner.h"
#include "printforms/WordGenerator.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <array>
#include <utility>
#include <vector>

namespace {

constexpr int Rows = 1000;
constexpr int Fields = 50;
const QString Sep(QChar(0x00BB));
constexpr std::array<const char*, 5> Formulas = {"A * 2", "B + A", "C / 4", "A * B - C", "NAME"};

QString Marker(const QStringList& parts) { return parts.join(Sep); }

void WriteZipFile(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : entries) {
        const zip_int64_t i = zip_file_add(z, name, zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0), 0);
        if (QByteArray(name) == "mimetype")
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    zip_close(z);
}

// ---- the Word template

QString WField(const QString& marker)
{
    const QString m = marker.toHtmlEscaped();
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"tvsqlTextField\"/>"
                          "<w:textInput><w:default w:val=\"") + m +
           QStringLiteral("\"/></w:textInput></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText>"
                          "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>") + m +
           QStringLiteral("</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
}

QString WCell(const QString& inner) { return QStringLiteral("<w:tc><w:p>") + inner + QStringLiteral("</w:p></w:tc>"); }

void WriteDocx(const QString& path)
{
    QString body;
    for (int i = 0; i < Fields; ++i)
        body += QStringLiteral("<w:p><w:r><w:t>Поле %1: </w:t></w:r>").arg(i) +
                WField(Marker({"tvsql", "Fml", "", QStringLiteral("%1 * 3").arg(i), "2"})) + QStringLiteral("</w:p>");
    body += QStringLiteral("<w:p>") + WField(Marker({"tvsql", "TableSQL", "L", "ROWS_Q", ""})) + QStringLiteral("</w:p><w:tbl><w:tr>");
    for (const char* h : {"A", "B", "C", "D", "E"})
        body += WCell(QStringLiteral("<w:r><w:t>") + QString::fromUtf8(h) + QStringLiteral("</w:t></w:r>"));
    body += QStringLiteral("</w:tr><w:tr>");
    for (const char* f : Formulas)
        body += WCell(WField(Marker({"tvsql", "Fml", "", QString::fromUtf8(f), "2"})));
    body += QStringLiteral("</w:tr><w:tr>");
    for (size_t i = 0; i < Formulas.size(); ++i)
        body += WCell(WField(Marker({"tvsql", "Fml", "", "СУМ_КОЛОН", "2"})));
    body += QStringLiteral("</w:tr></w:tbl>");
    const QByteArray document =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>") +
         body + QStringLiteral("</w:body></w:document>"))
            .toUtf8();
    WriteZipFile(path, {{"[Content_Types].xml",
                         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
                        {"word/document.xml", document}});
}

// ---- the same content as an OpenOffice template

QString Ph(const QString& marker) { return OdfPlaceholder(marker); }
QString Cell(const QString& text) { return OdfCell(text); }

void WriteOdt(const QString& path)
{
    QString body;
    for (int i = 0; i < Fields; ++i)
        body += QStringLiteral("<text:p>Поле %1: ").arg(i) + Ph(Marker({"tvsql", "Fml", "", QStringLiteral("%1 * 3").arg(i), "2"})) +
                QStringLiteral("</text:p>");
    QString row;
    QString footer;
    for (const char* f : Formulas) {
        row += Cell(Ph(Marker({"tvsql", "Fml", "", QString::fromUtf8(f), "2"})));
        footer += Cell(Ph(Marker({"tvsql", "Fml", "", "СУМ_КОЛОН", "2"})));
    }
    const QByteArray content =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:automatic-styles>"
                        "</office:automatic-styles><office:body><office:text>") + body + QStringLiteral("<text:p>") +
         Ph(Marker({"tvsql", "TableSQL", "L", "ROWS_Q", ""})) +
         QStringLiteral("</text:p><table:table><table:table-row>") + Cell("A") + Cell("B") + Cell("C") + Cell("D") +
         Cell("E") + QStringLiteral("</table:table-row><table:table-row>") + row +
         QStringLiteral("</table:table-row><table:table-row>") + footer +
         QStringLiteral("</table:table-row></table:table></office:text></office:body></office:document-content>"))
            .toUtf8();
    WriteZipFile(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                        {"content.xml", content},
                        {"meta.xml", "<?xml version=\"1.0\"?><office:document-meta><office:meta></office:meta></office:document-meta>"}});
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
        Odt = db.dir.filePath(QStringLiteral("t.odt"));
        WriteOdt(Odt);
        Docx = db.dir.filePath(QStringLiteral("t.docx"));
        WriteDocx(Docx);
        SetOfficeProgramForTest(QStringLiteral(""));
    }
    ~TBench()
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }

    TOfficeBenchServices services;
    TBenchTableDb db{QStringLiteral("word.fdb")};
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TDatFolder datFolder{QDir::tempPath() + QLatin1Char('/')};
    TServiceScope<TDatFolder> datFolderScope{&datFolder};
    QString Odt;
    QString Docx;
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void BM_WordDocument(benchmark::State& state)
{
    TBench& b = Bench();
    TEvaluate ev(QString(), 0, false);
    auto* doc = new TEvIdsBF(QStringLiteral("doc"), QString());
    ev.AddIds(doc, true, true);
    for (auto _ : state) {
        TWordSettings s;
        s.TemplateFile = b.Docx;
        s.DocScope = doc;
        s.Evaluator = &ev;
        TWordGeneration g(s);
        g.ShowException = [](const std::exception& e) { qFatal("%s", e.what()); };
        g.Generate();
        if (g.Failed)
            qFatal("the Word document failed");
    }
    state.SetItemsProcessed(state.iterations() * (Rows * int64_t(Formulas.size()) + Fields));
}
BENCHMARK(BM_WordDocument)->Unit(benchmark::kMillisecond);

void BM_OpenOfficeDocument(benchmark::State& state)
{
    TBench& b = Bench();
    TEvaluate ev(QString(), 0, false);
    auto* doc = new TEvIdsBF(QStringLiteral("doc"), QString());
    ev.AddIds(doc, true, true);
    for (auto _ : state) {
        TOOSettings s;
        s.TemplateFile = b.Odt;
        s.DocScope = doc;
        s.Evaluator = &ev;
        TOOGeneration g(s);
        g.ShowException = [](const std::exception& e) { qFatal("%s", e.what()); };
        g.RunGeneration();
        g.DeleteTempDocument();
    }
    state.SetItemsProcessed(state.iterations() * (Rows * int64_t(Formulas.size()) + Fields));
}
BENCHMARK(BM_OpenOfficeDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
