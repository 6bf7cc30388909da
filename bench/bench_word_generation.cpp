// A Word template of 50 formula fields and a 1,000-row table of five
// formula columns with a footer, filled from a stored query on Firebird and
// written (copy, document variables, field walk, rows, pack), against the
// OpenOffice generator filling the same content as an .odt. No office
// program is run.
#include "BenchMain.h"
#include "BenchOfficeDocuments.h"

#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/OfficeRunner.h"
#include "printforms/WordGenerator.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 1000;
constexpr int Fields = 50;
// The same formula list sets the table's columns and the item counts of both benchmarks, so a
// change in its length moves them together.
constexpr auto& Formulas = OfficeBenchFormulas;

// ---- the Word template

QString WField(const QString& marker)
{
    // The marker lands inside a quoted attribute as well as in element text, so quotes, ampersands
    // and angle brackets must be escaped or the XML would break.
    const QString m = marker.toHtmlEscaped();
    // The marker is written twice: as the default of the form field and as the visible result
    // between the separate and end marks.
    return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"tvsqlTextField\"/>"
                          "<w:textInput><w:default w:val=\"") + m +
           QStringLiteral("\"/></w:textInput></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT </w:instrText>"
                          "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>") + m +
           QStringLiteral("</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
}

QString WCell(const QString& inner) { return QStringLiteral("<w:tc><w:p>") + inner + QStringLiteral("</w:p></w:tc>"); }

// Builds the body in order: fifty labelled fields, where number 7 holds the formula 7 * 3, then a
// paragraph with the TableSQL marker, then a table of three rows. These are the headings, one row
// of formulas and one footer row.
void WriteDocx(const QString& path)
{
    QString body;
    for (int i = 0; i < Fields; ++i)
        body += QStringLiteral("<w:p><w:r><w:t>Поле %1: </w:t></w:r>").arg(i) +
                WField(OfficeBenchMarker({"tvsql", "Fml", "", QStringLiteral("%1 * 3").arg(i), "2"})) +
                QStringLiteral("</w:p>");
    body += QStringLiteral("<w:p>") + WField(OfficeBenchMarker({"tvsql", "TableSQL", "L", "ROWS_Q", ""})) +
            QStringLiteral("</w:p><w:tbl><w:tr>");
    for (const char* h : {"A", "B", "C", "D", "E"})
        body += WCell(QStringLiteral("<w:r><w:t>") + QString::fromUtf8(h) + QStringLiteral("</w:t></w:r>"));
    body += QStringLiteral("</w:tr><w:tr>");
    // The template holds a single formula row whatever Rows is; Rows sizes the database and the
    // item count, not this file.
    for (const char* f : Formulas)
        body += WCell(WField(OfficeBenchMarker({"tvsql", "Fml", "", QString::fromUtf8(f), "2"})));
    body += QStringLiteral("</w:tr><w:tr>");
    // One footer cell per formula keeps the footer as wide as the row above it.
    for (size_t i = 0; i < Formulas.size(); ++i)
        body += WCell(WField(OfficeBenchMarker({"tvsql", "Fml", "", "СУМ_КОЛОН", "2"})));
    body += QStringLiteral("</w:tr></w:tbl>");
    const QByteArray document =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>") +
         body + QStringLiteral("</w:body></w:document>"))
            .toUtf8();
    // Only two parts are packed. The Default entry gives a content type to every .xml part, so
    // word/document.xml needs no entry of its own.
    WriteBenchZip(path, {{"[Content_Types].xml",
                          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
                         {"word/document.xml", document}});
}

// The base is constructed first, then the two paths through its FilePath, and only then does the
// constructor body run. Both paths are therefore set when the templates are written, although they
// are declared below the constructor.
struct TBench : TOfficeBenchDb {
    TBench() : TOfficeBenchDb(Rows, QStringLiteral("word.fdb"))
    {
        WriteOfficeBenchOdt(Odt, Fields);
        WriteDocx(Docx);
        SetOfficeProgramForTest(QStringLiteral(""));
    }
    QString Odt = FilePath(QStringLiteral("t.odt"));
    QString Docx = FilePath(QStringLiteral("t.docx"));
};

TBench& Bench()
{
    // Built on the first call and shared by both benchmarks, which call it before their timed
    // loops, so creating the database and templates is not measured.
    static TBench bench;
    return bench;
}

// Each pass makes new settings and a new generator, while the document scope and evaluator are
// shared by all passes. An exception reported by the generator or a set Failed flag ends the whole
// process, so no time is reported for a broken document.
void BM_WordDocument(benchmark::State& state)
{
    TBench& b = Bench();
    TOfficeBenchScope scope;
    for (auto _ : state) {
        TWordSettings s;
        s.TemplateFile = b.Docx;
        s.DocScope = scope.doc;
        s.Evaluator = &scope.ev;
        TWordGeneration g(s);
        g.ShowException = [](const std::exception& e) { qFatal("%s", e.what()); };
        g.Generate();
        if (g.Failed)
            qFatal("the Word document failed");
    }
    // An item is one evaluated field: with five formulas a pass counts 1000 * 5 + 50 = 5,050. The
    // OpenOffice benchmark counts the same way, which keeps the two rates comparable.
    state.SetItemsProcessed(state.iterations() * (Rows * int64_t(Formulas.size()) + Fields));
}
BENCHMARK(BM_WordDocument)->Unit(benchmark::kMillisecond);

void BM_OpenOfficeDocument(benchmark::State& state)
{
    GenerateOfficeBenchOdt(state, Bench().Odt);
    state.SetItemsProcessed(state.iterations() * (Rows * int64_t(Formulas.size()) + Fields));
}
BENCHMARK(BM_OpenOfficeDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
