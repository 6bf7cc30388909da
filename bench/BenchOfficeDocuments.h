#pragma once
// What the Word and OpenOffice generation benches share: a Firebird table of
// rows read through the stored query "ROWS_Q", the evaluator's function
// lists, the OpenOffice template that fills a table of five formula columns
// and a footer total from it, and the passes that generate that document.
#include "BenchOfficeTemplates.h"
#include "BenchQueryDat.h"
#include "BenchTableDb.h"

#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/OOGenerator.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <array>
#include <utility>
#include <vector>

// The formulas of the table's columns, over the query's fields A, B, C, NAME.
inline constexpr std::array<const char*, 5> OfficeBenchFormulas = {"A * 2", "B + A", "C / 4", "A * B - C", "NAME"};

// A marker's parts as the templates write them.
inline QString OfficeBenchMarker(const QStringList& parts)
{
    return parts.join(QChar(0x00BB));
}

// A package of the given entries; "mimetype" goes stored, as ODF asks.
inline void WriteBenchZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& entries)
{
    int error = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : entries) {
        const zip_int64_t i =
            zip_file_add(z, name, zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0), 0);
        if (QByteArray(name) == "mimetype")
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    zip_close(z);
}

// An .odt of `fields` numbered formula paragraphs, then the query's table:
// a heading row, a row of the formulas and a footer of column totals.
inline void WriteOfficeBenchOdt(const QString& path, int fields)
{
    QString body;
    for (int i = 0; i < fields; ++i)
        body += QStringLiteral("<text:p>Поле %1: ").arg(i) +
                OdfPlaceholder(OfficeBenchMarker({"tvsql", "Fml", "", QStringLiteral("%1 * 3").arg(i), "2"})) +
                QStringLiteral("</text:p>");
    QString row;
    QString footer;
    for (const char* f : OfficeBenchFormulas) {
        row += OdfCell(OdfPlaceholder(OfficeBenchMarker({"tvsql", "Fml", "", QString::fromUtf8(f), "2"})));
        footer += OdfCell(OdfPlaceholder(OfficeBenchMarker({"tvsql", "Fml", "", "СУМ_КОЛОН", "2"})));
    }
    const QByteArray content =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content><office:automatic-styles>"
                        "</office:automatic-styles><office:body><office:text>") +
         body + QStringLiteral("<text:p>") + OdfPlaceholder(OfficeBenchMarker({"tvsql", "TableSQL", "L", "ROWS_Q", ""})) +
         QStringLiteral("</text:p><table:table><table:table-row>") + OdfCell("A") + OdfCell("B") + OdfCell("C") +
         OdfCell("D") + OdfCell("E") + QStringLiteral("</table:table-row><table:table-row>") + row +
         QStringLiteral("</table:table-row><table:table-row>") + footer +
         QStringLiteral("</table:table-row></table:table></office:text></office:body></office:document-content>"))
            .toUtf8();
    WriteBenchZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                         {"content.xml", content},
                         {"meta.xml", "<?xml version=\"1.0\"?><office:document-meta><office:meta></office:meta>"
                                      "</office:document-meta>"}});
}

// The rows table and its stored query in a database of its own; the
// templates go into the same temporary folder.
struct TOfficeBenchDb {
    TOfficeBenchDb(int rows, const QString& fileName) : db(fileName)
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        db.db->Execute(QStringLiteral("CREATE TABLE ROWS_T (ID INTEGER, A DOUBLE PRECISION, B DOUBLE PRECISION, "
                                      "C DOUBLE PRECISION, NAME VARCHAR(20))"));
        for (int i = 0; i < rows; ++i)
            db.db->Execute(QStringLiteral("INSERT INTO ROWS_T VALUES (%1, %2, %3, %4, 'товар %1')")
                               .arg(i)
                               .arg(i % 100)
                               .arg(i % 7)
                               .arg(i * 3));
        WriteOneQueryDat(db.dir.filePath(QStringLiteral("QUERIES.DAT")), QStringLiteral("ROWS_Q"),
                         QStringLiteral("BENCH"), QStringLiteral("SELECT A, B, C, NAME FROM ROWS_T ORDER BY ID"));
        folder.QueryDatFolder = db.dir.path();
    }
    ~TOfficeBenchDb()
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
    TOfficeBenchDb(const TOfficeBenchDb&) = delete;
    TOfficeBenchDb& operator=(const TOfficeBenchDb&) = delete;

    QString FilePath(const QString& name) const { return db.dir.filePath(name); }

    TOfficeBenchServices services;
    TBenchTableDb db;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TDatFolder datFolder{QDir::tempPath() + QLatin1Char('/')};
    TServiceScope<TDatFolder> datFolderScope{&datFolder};
};

// An evaluator with an empty document scope, as a generation is handed.
struct TOfficeBenchScope {
    TEvaluate ev{QString(), 0, false};
    TEvIdsBF* doc = new TEvIdsBF(QStringLiteral("doc"), QString());
    TOfficeBenchScope() { ev.AddIds(doc, true, true); }
};

// Generates the .odt once a pass, its temporary document deleted after.
inline void GenerateOfficeBenchOdt(benchmark::State& state, const QString& templateFile)
{
    TOfficeBenchScope scope;
    for (auto _ : state) {
        TOOSettings s;
        s.TemplateFile = templateFile;
        s.DocScope = scope.doc;
        s.Evaluator = &scope.ev;
        TOOGeneration g(s);
        g.ShowException = [](const std::exception& e) { qFatal("%s", e.what()); };
        g.RunGeneration();
        g.DeleteTempDocument();
    }
}
