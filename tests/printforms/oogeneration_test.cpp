// The OpenOffice generator on a real embedded Firebird: a template built in
// the test filled from GOODS by a table read through its description and a
// stored query, document formulas from the user fields, table formulas,
// footer sums, pictures; the template folder, the output file, list mode,
// a cancelled formula box, the office program stubbed or real.
#include "OdtTestUtil.h"
#include "OfficeGenerationFixture.h"
#include "LoggedWarnings.h"
#include "Screenshots.h"

#include "common/ConfigAccess.h"
#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "database/DatFilePath.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "printforms/FOOIntrp.h"
#include "printforms/OOGenerator.h"
#include "printforms/AnyParams.h"
#include "printforms/WizPrinter.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeRunner.h"
#include "printforms/ZipArchive.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "screenforms/MasOb.h"
#include "tables/TblMan.h"
#include "tableforms/InsList.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

namespace oogeneration_test {

const QString Sep(QChar(0x00BB));
// Joins the parts of a marker, so M({"tvsql", "Fml", "", "1+", ""}) gives tvsql»Fml»»1+». An empty
// part still gets its separator, which keeps the parts after it at their positions.
QString M(const QStringList& parts) { return parts.join(Sep); }
QString Ph(const QString& marker) { return OdtPlaceholder(marker); }
QString Row(const QStringList& cells) { return OdtRow(cells); }

// An input field: through a Word document it comes back as a field mark.
QString Input(const QString& marker)
{
    // The marker is escaped because formulas may hold <, & or quotes, which would otherwise break
    // the XML of content.xml.
    return QStringLiteral("<text:text-input text:description=\"\">") + marker.toHtmlEscaped() +
           QStringLiteral("</text:text-input>");
}

// Wraps a formula in a marker. The second argument picks the element that carries it: a
// placeholder by default, or Input for a template that has to survive a trip through a Word
// document.
QString Fml(const QString& formula, QString (*field)(const QString&) = Ph)
{
    return field(M({"tvsql", "Fml", "", formula, ""}));
}

// Document formula ОТВЕТ, a table formula ВСЕГО over QTY, a table of the
// source with the name, twice the quantity, and a footer of the quantity
// sum and the column total; field names after the prefix.
QString TemplateBody(const QString& tableMarker, const QString& prefix, QString (*field)(const QString&) = Ph)
{
    // The table stands right after the paragraph with its marker and has three rows: the heading,
    // the row repeated for each record, and the footer. In the footer the quantity formula gives
    // the sum over the records, and СУМ_КОЛОН gives the sum of the values printed in its own
    // column. With quantities 10, 20 and 30 these are 60 and 120, as the second column prints
    // doubled values.
    return QStringLiteral("<text:p>Ответ: ") + Fml(QStringLiteral("ОТВЕТ"), field) + QStringLiteral("</text:p>") +
           QStringLiteral("<text:p>") + field(M({"tvsql", "FmlTable", "ВСЕГО", prefix + "QTY"})) +
           QStringLiteral("</text:p>") + QStringLiteral("<text:p>") + field(tableMarker) + QStringLiteral("</text:p>") +
           QStringLiteral("<table:table table:name=\"T\">"
                          "<table:table-column table:number-columns-repeated=\"2\"/>") +
           Row({QStringLiteral("Товар"), QStringLiteral("Вдвое")}) + Row({Fml(prefix + "NAME", field), Fml(prefix + "QTY*2", field)}) +
           Row({QStringLiteral("Итого ") + Fml(prefix + "QTY", field), Fml(QStringLiteral("СУМ_КОЛОН"), field)}) +
           QStringLiteral("</table:table><text:p>Всего: ") + Fml(QStringLiteral("ВСЕГО"), field) +
           QStringLiteral("</text:p>");
}

// Puts all document formulas into one user field. The list holds Fml and Name entries paired by
// number: "tvsqlFml1Fml=6*7;tvsqlFml1Name=ОТВЕТ" defines ОТВЕТ as 42.
QString Formulas(const QString& list)
{
    return QStringLiteral("<meta:user-defined meta:name=\"tvsqlFmlAllFormulas\">") + list.toHtmlEscaped() +
           QStringLiteral("</meta:user-defined>");
}

// The paragraphs' and cells' text of the document's content, "|" between.
QString TextOf(const QString& document)
{
    // The text starts at the document body, so styles and declarations ahead of it don't get in.
    // Paragraph ends must become "|" before the tags are stripped, or the borders between cells
    // would be lost. Entities are not decoded: a "<" in the document's text is compared as "&lt;".
    QString xml = QString::fromUtf8(ReadArchiveEntry(document, QStringLiteral("content.xml")));
    xml = xml.mid(xml.indexOf(QLatin1String("<office:text>")));
    xml.replace(QStringLiteral("</text:p>"), QStringLiteral("|"));
    xml.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return xml;
}

class OOGenerationTest : public TOfficeGenerationFixture {
protected:
    // Stores the query GOODS_Q, whose condition drops the record with quantity 10. The tests over
    // it therefore see only товар 2 and товар 3, with 20 and 30, which tells its results from
    // those of the whole table.
    OOGenerationTest()
    {
        WriteQueriesDat(Dir.path(), QStringLiteral("GOODS_Q"), Db.Alias,
                        QStringLiteral("SELECT NAME, QTY FROM GOODS WHERE QTY > 10 ORDER BY ID"));
    }

    // The evaluator and the document scope are the fixture's own, so generations within one test
    // share them, and a name that one generation defines can be found by the next. A test that
    // needs a clean scope has to replace both, as DocumentFormulaCount does.
    TOOSettings Settings(const QString& templateFile)
    {
        TOOSettings s;
        s.TemplateFile = templateFile;
        s.Caption = QStringLiteral("Накладная");
        s.DocScope = Doc;
        s.Evaluator = &Ev;
        return s;
    }

    // Returns the path of the written template, so that a test can pass it to Settings and does
    // not depend on the configured template folder. Loops that use one name again replace the
    // previous case's file.
    QString Template(const QString& name, const QString& body, const QString& fields)
    {
        const QString path = TemplatePath(name);
        WriteOdt(path, body, fields);
        return path;
    }

    // Answers a field's kind straight from its description, for the tables the generator opens.
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } Kinds;
    // Must stay declared after Kinds: members are destroyed in reverse order, so the scope ends
    // while the object it was given still exists.
    TServiceScope<ITblFieldKinds> KindsScope{&Kinds};
};

// Runs the same body over both kinds of source and compares the whole text. The formula names
// differ: a table read by its description needs the "GOODS." prefix, a query's columns go by their
// bare names.
TEST_F(OOGenerationTest, FillsTablesFromBothSources)
{
    const QString formulas = Formulas(QStringLiteral("tvsqlFml1Fml=6*7;tvsqlFml1Name=ОТВЕТ"));
    struct TCase {
        const char* What;
        QString Marker;
        QString Prefix;
        QString Expected;
    };
    // The table gives 10, 20, 30: doubled 20, 40, 60, with the footer 60 and 120. The query gives
    // 20 and 30: doubled 40 and 60, with the footer 50 and 100. ВСЕГО repeats the quantity sum
    // below the table. The double bar after 42 is the paragraph of the FmlTable marker, left
    // empty; the paragraph of the table's own marker is gone from the result.
    const std::vector<TCase> cases = {
        {"table by its description", M({"tvsql", "TableReg", "L", "GOODS", ""}), "GOODS.",
         "Ответ: 42||Товар|Вдвое|товар 1|20|товар 2|40|товар 3|60|Итого 60|120|Всего: 60|"},
        {"stored query", M({"tvsql", "TableSQL", "L", "GOODS_Q", ""}), "",
         "Ответ: 42||Товар|Вдвое|товар 2|40|товар 3|60|Итого 50|100|Всего: 50|"},
    };
    for (const TCase& c : cases) {
        const QString templ = Template(QStringLiteral("t.odt"), TemplateBody(c.Marker, c.Prefix), formulas);
        TOOGeneration g(Settings(templ));
        QStringList statuses;
        // Collects the stages in order; the comparison below is exact, so a stage added, dropped
        // or moved in the generator has to be changed here too. The windows' tests hook in at two
        // of these texts.
        g.Status = [&statuses](const QString& text) { statuses << text; };
        g.RunGeneration();
        // Without printing, a successful generation leaves the flag off so that the window stays
        // open with its document. The tests below see it set after an error and after printing.
        EXPECT_FALSE(g.CloseWhenFinished) << c.What;
        ASSERT_TRUE(QFileInfo::exists(g.TempDocument)) << c.What;
        EXPECT_TRUE(g.TempDocument.startsWith(g.DocumentFolder())) << c.What;
        EXPECT_EQ(QFileInfo(g.TempDocument).fileName(), QStringLiteral("TVSQL.odt"));
        EXPECT_EQ(TextOf(g.TempDocument), c.Expected) << c.What;
        // An OpenDocument package keeps its mimetype entry first, so that programs can tell the
        // file's type from its opening bytes. Repacking has to preserve that order.
        EXPECT_EQ(ArchiveEntryNames(g.TempDocument).value(0), QStringLiteral("mimetype"));
        EXPECT_EQ(statuses, (QStringList{"Копирование шаблона...", "Инициализация таблиц...", "Открытие шаблона...",
                                         "Вычисление формул документа...", "Формирование..."}));
        // A protocol exists only when formulas gave errors or remarks, so callers must expect a
        // null pointer after a clean run.
        EXPECT_EQ(g.Protocol(), nullptr) << c.What;
        g.DeleteTempDocument();
        EXPECT_FALSE(QFileInfo::exists(g.TempDocument));
    }
}

// Two tables of one document, each from its own source; a table form as a
// source; a list table no table type gave.
TEST_F(OOGenerationTest, TablesOfOneDocument)
{
    // Describes a table form over GOODS and loads it as the catalogue, so that a marker can name
    // GOODS_FORM beside its table.
    TTfInfo form;
    form.Alias = QStringLiteral("GOODS_FORM");
    form.TblAlias = QStringLiteral("GOODS");
    LoadTableFormCatalogue(Dir.filePath(QStringLiteral("tf.dat")), {&form});
    // Builds a marker paragraph and its table: a heading, one repeated row with the given cell,
    // and a footer summing that column.
    const auto table = [](const QString& marker, const QString& cell) {
        return QStringLiteral("<text:p>") + Ph(marker) + QStringLiteral("</text:p><table:table table:name=\"T\">") +
               Row({QStringLiteral("Шапка")}) + Row({cell}) + Row({Fml(QStringLiteral("СУМ_КОЛОН"))}) +
               QStringLiteral("</table:table>");
    };
    struct TCase {
        const char* What;
        QString Body;
        QString Expected;  // or the message shown
    };
    // The second table prints QTY+1 for 20 and 30, that is 21 and 31, and its footer is 52, not
    // 50: СУМ_КОЛОН adds up the printed values and not the field. It also starts from nothing,
    // without the first table's 60. The form case gives 30, 60, 90 and their sum 180.
    const std::vector<TCase> cases = {
        {"two tables", table(M({"tvsql", "TableReg", "L", "GOODS", ""}), Fml(QStringLiteral("GOODS.QTY"))) +
                           table(M({"tvsql", "TableSQL", "L", "GOODS_Q", ""}), Fml(QStringLiteral("QTY+1"))),
         "Шапка|10|20|30|60|Шапка|21|31|52|"},
        {"a table form", table(M({"tvsql", "TableReg", "L", "GOODS", "GOODS_FORM"}), Fml(QStringLiteral("GOODS.QTY*3"))),
         "Шапка|30|60|90|180|"},
        {"a list no table type gave", table(M({"tvsql", "Table", "СПИСОК", "СПИСОК", ""}), QStringLiteral("x")),
         "Не обнаружена таблица типа СПИСОК"},
    };
    for (const TCase& c : cases) {
        const QString templ = Template(QStringLiteral("two.odt"), c.Body, QString());
        TOOGeneration g(Settings(templ));
        QStringList shown;
        g.ShowException = [&shown](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
        g.RunGeneration();
        // Both branches compare with the same Expected. A message in a case that should give a
        // document fails against the table text, and a document made where a message is due fails
        // against the message.
        if (shown.isEmpty())
            EXPECT_EQ(TextOf(g.TempDocument), c.Expected) << c.What;
        else
            EXPECT_EQ(shown, QStringList{c.Expected}) << c.What;
        g.DeleteTempDocument();
    }
}

// "tvsqlFmlCount" counts the formulas of their own user fields and wins
// over the field of all formulas, which counts by the numbers in its names.
TEST_F(OOGenerationTest, DocumentFormulaCount)
{
    // Writes one user field of its own, the form in which the count and the separately stored
    // formulas reach the generator.
    const auto field = [](const QString& name, const QString& value) {
        return QStringLiteral("<meta:user-defined meta:name=\"") + name + QStringLiteral("\">") + value.toHtmlEscaped() +
               QStringLiteral("</meta:user-defined>");
    };
    // The only formula here has number 3, with 1 and 2 absent, so a count taken from the number of
    // entries would miss it.
    const QString all = Formulas(QStringLiteral("tvsqlFml3Fml=6*7;tvsqlFml3Name=ОТВЕТ"));
    // no formula named it (the text as the content keeps it)
    const char* const Unknown = "&lt;&lt;ОШИБКА В ФОРМУЛЕ: поз.5 &quot;Неопределенное имя 'ОТВЕТ'&quot;&gt;&gt;|";
    struct TCase {
        const char* What;
        QString Fields;
        const char* Expected;
    };
    // In the second case the count is 1 and formula 1 is 5, so ОТВЕТ is 5 although the common
    // field would make it 42. In the third the count of 2 stops before formula 3, and ОТВЕТ stays
    // undefined. A count of 0 is also a count: it is not treated as an absent field, and the
    // common field is still passed over.
    const std::vector<TCase> cases = {
        {"all formulas, numbered to 3", all, "42|"},
        {"the count first", field("tvsqlFmlCount", "1") + field("tvsqlFml1Fml", "5") +
                                field("tvsqlFml1Name", QStringLiteral("ОТВЕТ")) + all,
         "5|"},
        {"a count below the number", field("tvsqlFmlCount", "2") + field("tvsqlFml3Fml", "5") +
                                         field("tvsqlFml3Name", QStringLiteral("ОТВЕТ")) + all,
         Unknown},
        {"a count of 0", field("tvsqlFmlCount", "0") + all, Unknown},
    };
    for (const TCase& c : cases) {
        const QString templ = Template(QStringLiteral("count.odt"),
                                       QStringLiteral("<text:p>") + Fml(QStringLiteral("ОТВЕТ")) + QStringLiteral("</text:p>"),
                                       c.Fields);
        // An evaluator and a scope for each case: in the shared ones ОТВЕТ from an earlier case
        // would still be found, and the cases that expect an undefined name would pass or fail by
        // their order.
        TEvaluate ev(QString(), 0, false);
        TOOSettings s = Settings(templ);
        s.DocScope = new TEvIdsBF(QStringLiteral("DOC"), QString());
        ev.AddIds(s.DocScope, true, true);
        s.Evaluator = &ev;
        TOOGeneration g(s);
        g.RunGeneration();
        EXPECT_TRUE(TextOf(g.TempDocument).startsWith(QString::fromUtf8(c.Expected)))
            << c.What << ": " << TextOf(g.TempDocument).toStdString();
        g.DeleteTempDocument();
    }
}

// Printing without an output file: a failing office's message says the
// document is kept, and so it is, in the work folder.
TEST_F(OOGenerationTest, PrintFailureKeepsTheDocument)
{
    // The one paragraph "x" is enough to recognise the kept copy by its text.
    const QString templ = Template(QStringLiteral("p.odt"), QStringLiteral("<text:p>x</text:p>"), QString());
    // A relative work folder is taken from the configuration folder, which is why the copies are
    // looked for under Dir.
    Params.Values[QStringLiteral("cfg_p_rab")] = QStringLiteral("work");
    // Runs one failing generation, either printing a single document or going through the rows of
    // GOODS, and returns the messages shown. The table and the places are declared ahead of the
    // generation because it works with pointers to them.
    const auto run = [&](bool byList) {
        TOOSettings s = Settings(templ);
        s.Print = !byList;
        s.ByList = byList;
        TXTable table;
        TMasOb places;
        if (byList) {
            table.LoadTableAlias(QStringLiteral("GOODS"));
            table.Open();
            places.SetDataSet(&table);
            s.Places = &places;
        }
        TOOGeneration g(s);
        QStringList shown;
        g.ShowException = [&shown](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
        g.RunGeneration();
        EXPECT_TRUE(g.CloseWhenFinished);
        // Called before the test looks for the copy, so what is found in the work folder
        // afterwards is a document that this call does not remove.
        g.DeleteTempDocument();
        return shown;
    };
    const QString native = QDir::toNativeSeparators(Dir.filePath(QStringLiteral("work/p.odt")));
    SetOfficeProgramForTest(QStringLiteral(""));
    // No office ran at all here, so the message ends with "сохранён без обработки"; after an
    // office that ran and failed it says just "сохранён".
    QStringList shown = run(false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(":\nдокумент '") + native + QStringLiteral("' сохранён без обработки")))
        << shown[0].toStdString();
    EXPECT_EQ(TextOf(Dir.filePath(QStringLiteral("work/p.odt"))), QStringLiteral("x|"));
    StubOffice(QStringLiteral("exit 3\n"));
    // GOODS has three rows, and the stub fails on the first one. Going on would show three
    // messages, one for each row.
    shown = run(true);
    ASSERT_EQ(shown.size(), 1) << "the list stops at the first failure";
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("LibreOffice завершился с ошибкой (код 3):")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\nДокумент '") +
                                  QDir::toNativeSeparators(Dir.filePath(QStringLiteral("work/p1.odt"))) +
                                  QStringLiteral("' сохранён")))
        << shown[0].toStdString();
    EXPECT_EQ(TextOf(Dir.filePath(QStringLiteral("work/p1.odt"))), QStringLiteral("x|"));
    // a work folder that cannot be made: the message does not claim the copy
    QFile blocker(Dir.filePath(QStringLiteral("blocked")));
    // A plain file stands where the parent folder would have to be, so "blocked/work" cannot be
    // created even by the superuser, whom folder permissions would not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Params.Values[QStringLiteral("cfg_p_rab")] = QStringLiteral("blocked/work");
    shown = run(false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].contains(QStringLiteral("сохранён"))) << shown[0].toStdString();
    // The reason the copy could not be kept is added to the message in place of the claim, so the
    // user learns of both failures.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("\nНе удалось создать папку '") +
                                  QDir::toNativeSeparators(Dir.filePath(QStringLiteral("blocked/work")))))
        << shown[0].toStdString();
}

TEST_F(OOGenerationTest, TemplateFolderAndOutputFile)
{
    // Two templates share one name and differ in their text, so the text of the result tells which
    // folder the bare name was resolved in.
    Template(QStringLiteral("a.odt"), QStringLiteral("<text:p>в шаблонах</text:p>"), QString());
    WriteOdt(Dir.filePath(QStringLiteral("a.odt")), QStringLiteral("<text:p>рядом</text:p>"));
    // without "cfg_p_st" a bare name is the configuration folder's
    {
        TOOGeneration g(Settings(QStringLiteral("a.odt")));
        g.RunGeneration();
        EXPECT_EQ(TextOf(g.TempDocument), QStringLiteral("рядом|"));
    }
    Params.Values[QStringLiteral("cfg_p_st")] = QStringLiteral("templates");
    {
        TOOGeneration g(Settings(QStringLiteral("a.odt")));
        g.RunGeneration();
        EXPECT_EQ(TextOf(g.TempDocument), QStringLiteral("в шаблонах|"));
    }
    // errors are shown once and close the window
    const auto failure = [this](const QString& templateFile) {
        // Each call is a generation of its own. The message is returned as a list, so a second
        // message for the same error would show up in the comparison.
        TOOGeneration g(Settings(templateFile));
        QStringList shown;
        g.ShowException = [&shown](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
        g.RunGeneration();
        EXPECT_TRUE(g.CloseWhenFinished);
        return shown;
    };
    // The message names the full path in the template folder and not the bare name that was asked
    // for, so the user sees where the file was looked for.
    EXPECT_EQ(failure(QStringLiteral("b.odt")),
              QStringList{QStringLiteral("Файл шаблона не найден:\n") +
                          QDir::toNativeSeparators(Dir.filePath(QStringLiteral("templates/b.odt")))});
    // A template folder that does not exist is reported as a wrong setting, ahead of the missing
    // file in it. The path in that message ends with a separator.
    Params.Values[QStringLiteral("cfg_p_st")] = QStringLiteral("нет");
    EXPECT_EQ(failure(QStringLiteral("a.odt")),
              QStringList{QStringLiteral("В конфигурации задан неверный путь к шаблонам документов:\n") +
                          QDir::toNativeSeparators(Dir.filePath(QStringLiteral("нет"))) + QDir::separator()});

    // an output file is written straight and kept
    TOOSettings s = Settings(Dir.filePath(QStringLiteral("a.odt")));
    // The name has a space and Cyrillic letters, which must reach the disk unchanged.
    s.OutputFile = Dir.filePath(QStringLiteral("out/Накладная 1.odt"));
    QDir().mkpath(Dir.filePath(QStringLiteral("out")));
    TOOGeneration g(s);
    g.RunGeneration();
    EXPECT_EQ(g.TempDocument, s.OutputFile);
    // TempDocument holds the same path as OutputFile here, so the deletion has to tell a requested
    // output file from a temporary one. The text is read after this call for that reason.
    g.DeleteTempDocument();
    EXPECT_EQ(TextOf(s.OutputFile), QStringLiteral("рядом|"));
}

TEST_F(OOGenerationTest, CancelInTheFormulaBoxStillRepacks)
{
    // Formula X is broken ("1+") and Y is valid, so what happens to Y shows whether evaluation
    // went on after the error.
    const QString templ =
        Template(QStringLiteral("c.odt"), QStringLiteral("<text:p>") + Fml(QStringLiteral("X")) + QStringLiteral("</text:p>"),
                 Formulas(QStringLiteral("tvsqlFml1Fml=1+;tvsqlFml1Name=X;tvsqlFml2Fml=2;tvsqlFml2Name=Y")));
    TOOGeneration g(Settings(templ));
    QStringList asked;
    // Returning false stands for Cancel, true for OK. Cancel ends the generation with the window
    // set to close, but the copied template must still be packed into a readable archive.
    g.AskFormulaError = [&asked](const QString& caption, const QString&) {
        asked << caption;
        return false;
    };
    g.RunGeneration();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Ошибка в формуле документа X")});
    EXPECT_TRUE(g.CloseWhenFinished);
    // the content stays as the template had it, in a whole document
    EXPECT_EQ(ReadArchiveEntry(g.TempDocument, QStringLiteral("content.xml")), ReadArchiveEntry(templ, QStringLiteral("content.xml")));
    // OK goes on: the second formula is evaluated
    TOOGeneration ok(Settings(templ));
    ok.AskFormulaError = [](const QString&, const QString&) { return true; };
    ok.RunGeneration();
    EXPECT_FALSE(ok.CloseWhenFinished);
    // Y can be found in the document scope only once the second formula has been entered there: a
    // document formula's result becomes a name for the formulas in the text.
    ASSERT_TRUE(Doc->Find(TEvSId(QStringLiteral("Y"))));
}

TEST_F(OOGenerationTest, PicturesEachInTheirOwnRun)
{
    // Puts one picture place, ФОТО in group G, into the set; the template's marker addresses it as
    // G@ФОТО.
    TMasOb places;
    TMesto* picture = places.AddMesto(MakeRef<TMesto>(
        TMName(QStringLiteral("ФОТО"), QStringLiteral("G"), QString(), QStringLiteral("ФОТО"), QString(), QString(),
               QStringLiteral("ФОТО")),
        0));
    // A bitmap of headers alone: 14 bytes of file header and 40 of info header make 54, with no
    // pixels. The width is at offset 18 and the height at 22, both little-endian, giving 96 by 48.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<qint32>(96, bmp.data() + 18);
    qToLittleEndian<qint32>(48, bmp.data() + 22);
    TBlobValue blob;
    blob.SetData(bmp);
    picture->Value = TMValue(blob);
    const QString image = Ph(M({"tvsql", "Image", "0", "G@ФОТО"}));
    const QString templ = Template(QStringLiteral("p.odt"), QStringLiteral("<text:p>") + image + QStringLiteral("</text:p>"),
                                   QString());
    // The second run uses the same template and the same places, so a picture or a manifest line
    // left over from the first would show as a second entry.
    for (int run = 0; run < 2; ++run) {
        TOOSettings s = Settings(templ);
        s.Places = &places;
        TOOGeneration g(s);
        g.RunGeneration();
        ASSERT_FALSE(g.CloseWhenFinished);
        // one picture each time: nothing of an earlier run comes along
        EXPECT_EQ(ArchiveEntryNames(g.TempDocument).filter(QStringLiteral("Pictures/")),
                  QStringList{QStringLiteral("Pictures/TVSQL_BMP.BMP")});
        // The picture is stored byte for byte, not decoded and saved again.
        EXPECT_EQ(ReadArchiveEntry(g.TempDocument, QStringLiteral("Pictures/TVSQL_BMP.BMP")), bmp);
        // A picture has to be in three places at once: as an archive entry, as a line of the
        // manifest, and as a link in the content. With one of them missing the document would not
        // show it properly.
        const QString manifest = QString::fromUtf8(ReadArchiveEntry(g.TempDocument, QStringLiteral("META-INF/manifest.xml")));
        EXPECT_TRUE(manifest.contains(QStringLiteral("manifest:full-path=\"Pictures/TVSQL_BMP.BMP\"")));
        const QString content = QString::fromUtf8(ReadArchiveEntry(g.TempDocument, QStringLiteral("content.xml")));
        EXPECT_TRUE(content.contains(QStringLiteral("xlink:href=\"Pictures/TVSQL_BMP.BMP\""))) << content.toStdString();
    }
}

TEST_F(OOGenerationTest, ListModePrintsEveryRowThroughTheOffice)
{
    // the office keeps a copy of every document it is given to print
    QDir(Dir.path()).mkdir(QStringLiteral("printed"));
    // The loop leaves the last argument, the document, in "last". The copy is named by the number
    // of files already there: 0.odt, 1.odt and so on, so the names record the printing order. It
    // must be taken while the stub runs, since the generator deletes a document once it is
    // printed.
    StubOffice(QStringLiteral("for last; do :; done\nn=$(ls '") + Dir.filePath(QStringLiteral("printed")) +
               QStringLiteral("' | wc -l)\ncp \"$last\" '") + Dir.filePath(QStringLiteral("printed")) +
               QStringLiteral("/'$n.odt\n"));
    const QString templ = Template(QStringLiteral("l.odt"),
                                   QStringLiteral("<text:p>") + Fml(QStringLiteral("ИМЯ")) + QStringLiteral("</text:p>"),
                                   QString());
    TXTable table;
    table.LoadTableAlias(QStringLiteral("GOODS"));
    table.Open();
    TMasOb places;
    places.SetDataSet(&table);
    // The test keeps this pointer to change the value for each row, while the formulas find the
    // constant by its name in the document scope.
    auto* nameId = new TEvIdConst(TEvSId(QStringLiteral("ИМЯ")), TEvSId(QStringLiteral("ИМЯ")), QString(), QString());
    Doc->Add(nameId);
    TInsList marked;
    marked.Attach(table.FieldByName(QStringLiteral("NAME")));
    // Toggling a key that is not in the list marks it. The keys are deliberately out of table
    // order, with one in the middle that no row has.
    for (const char* key : {"товар 3", "нет такого", "товар 1"})
        marked.ToggleKey(QString::fromUtf8(key));
    struct TCase {
        const char* What;
        TInsList* List;
        QStringList Printed;
    };
    // Two copies of each document are asked for. The list gives товар 3 twice and then товар 1
    // twice: its own order, with the missing key skipped and the run not stopped. Without a list
    // the three rows give six documents in table order.
    const std::vector<TCase> cases = {
        {"marked rows, one gone", &marked, {"товар 3|", "товар 3|", "товар 1|", "товар 1|"}},
        {"every row", nullptr, {"товар 1|", "товар 1|", "товар 2|", "товар 2|", "товар 3|", "товар 3|"}},
    };
    for (const TCase& c : cases) {
        QDir printed(Dir.filePath(QStringLiteral("printed")));
        // The folder is emptied for each case, because the stub numbers its copies by what it
        // finds there.
        for (const QString& f : printed.entryList(QDir::Files))
            printed.remove(f);
        TOOSettings s = Settings(templ);
        s.ByList = true;
        s.Copies = 2;
        s.Places = &places;
        s.RowList = c.List;
        // Called for each row, with the table standing on it, before the row's document is filled.
        // Were it called later, the text would carry the previous row's name.
        s.RowEvent = [&](TMasOb* p) {
            nameId->SetValue(Number_Value(p->GetDataSet()->FieldByName(QStringLiteral("NAME"))->AsString()));
        };
        TOOGeneration g(s);
        g.RunGeneration();
        EXPECT_TRUE(g.CloseWhenFinished) << c.What;
        // This is 1 after four printed copies and after six alike, so it tells that printing took
        // place and must not be read as a count of documents.
        EXPECT_EQ(g.Printed, 1) << c.What;
        QStringList texts;
        // Reads the copies by number, in the order they were printed.
        for (int i = 0; i < int(printed.entryList(QDir::Files).size()); ++i)
            texts << TextOf(printed.filePath(QStringLiteral("%1.odt").arg(i)));
        EXPECT_EQ(texts, c.Printed) << c.What;
        // each document goes once printed
        EXPECT_FALSE(QFileInfo::exists(g.TempDocument)) << c.What;
    }
    // printed rows leave the list; the one that could not be found stays
    EXPECT_EQ(marked.Keys(), QStringList{QStringLiteral("нет такого")});
}

TEST_F(OOGenerationTest, OfficeMissingFailingOrSlow)
{
    const QString templ = Template(QStringLiteral("o.odt"), QStringLiteral("<text:p>x</text:p>"), QString());
    // These settings are shared by all runs of the test, as the lambda below holds them by
    // reference: a later change, such as three copies, applies to the runs after it.
    TOOSettings s = Settings(templ);
    s.Print = true;
    // With an output file given, the document lies at a known path after a failure, and the
    // message can name it.
    s.OutputFile = Dir.filePath(QStringLiteral("o-out.odt"));
    // A limit of a minute for a stub that ends at once: only a fault reaches it.
    const auto run = [&s](int limit) {
        TOOGeneration g(s);
        g.Runner = TOfficeRunner(limit);
        QStringList shown;
        g.ShowException = [&shown](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
        g.RunGeneration();
        EXPECT_TRUE(g.CloseWhenFinished);
        return shown.join(QStringLiteral("\n---\n"));
    };
    SetOfficeProgramForTest(QStringLiteral(""));
    // The run after "<<" happens only if the expectation fails, so on success the office is tried
    // once.
    EXPECT_TRUE(run(60).startsWith(QStringLiteral("LibreOffice не установлен на этом компьютере"))) << run(60).toStdString();
    EXPECT_EQ(TextOf(s.OutputFile), QStringLiteral("x|"));  // the document is kept
    // What LibreOffice prints is English: the user reads in Russian what it
    // means, the log keeps its words.
    const QString kept =
        QStringLiteral("\nДокумент '") + QDir::toNativeSeparators(s.OutputFile) + QStringLiteral("' сохранён");
    // Each case pairs what the stub prints and how it ends with the message for the user. The exit
    // code is carried into the message, and the reason is picked from the printed text. In the
    // last case the shell kills itself by a signal, so there is no exit code and the message has
    // none.
    const struct {
        const char* Said;
        QString Shown;
    } failures[] = {
        {"echo 'Error: source file could not be loaded'; exit 1",
         QStringLiteral("LibreOffice завершился с ошибкой (код 1):\nLibreOffice не смог открыть документ")},
        {"echo 'Error: Please verify input parameters... (SfxBaseModel::impl_store <file:///w/o.pdf> failed: "
         "0x507(Error Area:Io Class:Access Code:7))'; exit 1",
         QStringLiteral("LibreOffice завершился с ошибкой (код 1):\nОтказано в доступе")},
        {"echo 'Error Area:Io Class:Space Code:9'; exit 2",
         QStringLiteral("LibreOffice завершился с ошибкой (код 2):\nНет места на диске")},
        {"echo 'failure in print'; exit 3",
         QStringLiteral("LibreOffice завершился с ошибкой (код 3):\nLibreOffice не смог обработать документ")},
        {"echo 'Fatal exception: Signal 11'; kill -SEGV $$", QStringLiteral("LibreOffice завершился аварийно")},
    };
    QStringList logged;
    TLoggedWarnings logging(logged);
    for (const auto& c : failures) {
        SCOPED_TRACE(c.Said);
        logged.clear();
        StubOffice(QString::fromUtf8(c.Said) + u'\n');
        // Takes the text between the first two single quotes of the command, which is what echo
        // prints. For "echo 'failure in print'; exit 3" that is "failure in print".
        const QString said = QString::fromUtf8(c.Said).section(u'\'', 1, 1);
        // Compared whole: none of the office's English words may slip into the message beside the
        // Russian explanation.
        EXPECT_EQ(run(60), c.Shown + kept);
        EXPECT_TRUE(logged.join(u'\n').contains(said)) << logged.join(u'\n').toStdString();
    }
    // Five seconds of sleep against a limit of one: the runner has to give up by itself, and the
    // document must still be there afterwards.
    StubOffice(QStringLiteral("sleep 5\n"));
    EXPECT_TRUE(run(1).startsWith(QStringLiteral("LibreOffice не закончил работу за 1 с")));
    EXPECT_EQ(TextOf(s.OutputFile), QStringLiteral("x|"));
    // printing: one run per copy, the document as an argument of its own
    StubOffice();
    s.Copies = 3;
    // An empty result means that no message was shown.
    EXPECT_EQ(run(60), QString());
    const QStringList log = OfficeLog();
    // the failing and the slow runs noted themselves too
    ASSERT_EQ(log.size(), 3 + int(std::size(failures)) + 1);
    // The office prints a copy of the document in a folder of the run's
    // own, never the user's file, and the copy goes with that folder.
    const QString printed = log.last().section(QStringLiteral(" -p "), 1);
    EXPECT_TRUE(log.last().contains(QStringLiteral("--headless --norestore -p ")) &&
                printed.endsWith(QStringLiteral("/in/") + QFileInfo(s.OutputFile).fileName()) &&
                printed != s.OutputFile)
        << log.last().toStdString();
    // The copy has to be gone by the time the generation returns, while the output file itself
    // stays.
    EXPECT_FALSE(QFileInfo::exists(printed));
}

TEST_F(OOGenerationTest, RealOfficeConvertsDocAndMakesPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) is not installed";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    SetOfficeProgramForTest(QString{});
    // The markers are input fields here: this template is converted to .doc and back, and the
    // generator must still recognise them after that.
    const QString odt = Template(QStringLiteral("r.odt"),
                                 TemplateBody(M({"tvsql", "TableReg", "L", "GOODS", ""}), "GOODS.", Input),
                                 Formulas(QStringLiteral("tvsqlFml1Fml=6*7;tvsqlFml1Name=ОТВЕТ")));
    TOfficeRunner runner(120);
    // a Word template made from it, generated through the conversion
    const QString doc = runner.Convert(odt, QStringLiteral("doc"), Dir.filePath(QStringLiteral("templates")));
    ASSERT_TRUE(doc.endsWith(QStringLiteral(".doc")));
    TOOGeneration g(Settings(doc));
    g.RunGeneration();
    ASSERT_FALSE(g.CloseWhenFinished);
    // A Word template is first converted into TVSQL.odt, which becomes the document. The copy
    // TVSQL.doc it was made from must not remain in the document folder.
    EXPECT_TRUE(g.TempDocument.endsWith(QStringLiteral("TVSQL.odt"))) << g.TempDocument.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(g.DocumentFolder()).filePath(QStringLiteral("TVSQL.doc"))));
    const QString pdf = g.Runner.Convert(g.TempDocument, QStringLiteral("pdf"), Dir.path());
    QProcess text;
    // The dash makes pdftotext write to its standard output, so there is no file to read or
    // remove.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    // Only pieces of text are looked for, as spacing and line breaks in the extracted text depend
    // on the page layout.
    for (const char* expected : {"Ответ: 42", "товар 3", "Итого 60", "120", "Всего: 60"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected << "\n" << words.toStdString();
}

// Pumps events until the condition holds, at most 60 s.
bool WaitFor(const std::function<bool()>& condition)
{
    // The windows do their work from the event loop, so a plain sleep would wait for nothing. The
    // condition is asked once more at the end, so one that came true in the last pass still
    // counts, and a timeout returns false.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST_F(OOGenerationTest, WindowRunsOnceAndOffersTheDocument)
{
    const QString templ = Template(QStringLiteral("w.odt"),
                                   TemplateBody(M({"tvsql", "TableReg", "L", "GOODS", ""}), "GOODS."),
                                   Formulas(QStringLiteral("tvsqlFml1Fml=6*7;tvsqlFml1Name=ОТВЕТ")));
    // Creating the window does not start the generation, which leaves time to wrap Status and set
    // DoneEvent before show.
    TFOOIntrp window(Settings(templ));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Накладная"));
    EXPECT_EQ(window.eFileName->text(), templ);
    EXPECT_FALSE(window.bPrint->isEnabled());
    EXPECT_FALSE(window.bProt->isVisible());
    // a look at the window while it works
    bool seen = false;
    // The window's own handler is kept and called first. Replacing it outright would leave the
    // status label unchanged, and the picture would show the wrong stage.
    auto status = window.Generation().Status;
    window.Generation().Status = [&](const QString& text) {
        status(text);
        if (text == QStringLiteral("Формирование...") && !seen) {
            seen = true;
            SaveScreenshot(&window, QStringLiteral("oo_generation_running"));
        }
    };
    int done = 0;
    window.DoneEvent = [&done](TFOOIntrp*) { ++done; };
    window.show();
    ASSERT_TRUE(WaitFor([&] { return done == 1; }));
    EXPECT_TRUE(seen);
    EXPECT_EQ(window.lStatus->text(), QStringLiteral("Документ сформирован"));
    EXPECT_TRUE(window.lStatus->font().bold());
    EXPECT_EQ(window.bStop->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(window.bEdit->isEnabled());
    // Printing is offered only where an office is found, so the expected state depends on the
    // computer running the test.
    EXPECT_EQ(window.bPrint->isEnabled(), IsOpenOfficeInstalled(false));
    EXPECT_FALSE(window.Timer1->isActive());
    SaveScreenshot(&window, QStringLiteral("oo_generation_done"));
    // The path is taken now, while the document exists, to be checked after closing has removed
    // it.
    const QString document = window.Generation().TempDocument;
    EXPECT_TRUE(TextOf(document).startsWith(QStringLiteral("Ответ: 42|")));
    // a second activation does not generate again
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(done, 1);
    // closing removes the document
    window.bStop->click();
    EXPECT_FALSE(QFileInfo::exists(document));
}

// "Просмотр" and "Правка" hand the document to the office, for viewing or
// for editing; without the office the viewing says so.
TEST_F(OOGenerationTest, WindowPreviewAndEditOpenTheDocument)
{
    const QString templ = Template(QStringLiteral("v.odt"), QStringLiteral("<text:p>x</text:p>"), QString());
    StubOffice();
    TFOOIntrp window(Settings(templ));
    int done = 0;
    window.DoneEvent = [&done](TFOOIntrp*) { ++done; };
    window.show();
    ASSERT_TRUE(WaitFor([&] { return done == 1; }));
    const QString document = window.Generation().TempDocument;
    EXPECT_TRUE(window.bPreview->isEnabled());
    window.bPreview->click();
    // The click does not wait for the office to finish, so the test waits for its log line.
    // Without this the second start could note itself first, and the order compared below would
    // vary.
    ASSERT_TRUE(WaitFor([&] { return OfficeLog().size() == 1; }));
    window.bEdit->click();
    ASSERT_TRUE(WaitFor([&] { return OfficeLog().size() == 2; }));
    // Viewing differs from editing by the --view argument alone. Here the document itself is
    // opened, not a copy as in printing.
    EXPECT_EQ(OfficeLog(), (QStringList{QStringLiteral("--norestore --view ") + document,
                                        QStringLiteral("--norestore ") + document}));
    EXPECT_TRUE(Boxes.empty());
    SetOfficeProgramForTest(QStringLiteral(""));
    window.bPreview->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.startsWith(QStringLiteral("LibreOffice не установлен"))) << Boxes[0].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(document)) << "a failed preview keeps the document";
}

TEST_F(OOGenerationTest, WindowShowsTheProtocolAndAsksBeforeStopping)
{
    // The broken formula is in the text and not among the document formulas, so no question is
    // asked: the generation goes on to the end and the error is put into the protocol.
    const QString templ = Template(QStringLiteral("e.odt"),
                                   QStringLiteral("<text:p>") + Fml(QStringLiteral("1+")) + QStringLiteral("</text:p>"),
                                   QString());
    {
        TFOOIntrp window(Settings(templ));
        int done = 0;
        window.DoneEvent = [&done](TFOOIntrp*) { ++done; };
        window.show();
        ASSERT_TRUE(WaitFor([&] { return done == 1; }));
        EXPECT_EQ(window.lStatus->text(), QStringLiteral("Число ошибок: 1, замечаний: 0"));
        EXPECT_TRUE(window.lStatus->styleSheet().contains(QStringLiteral("red")));
        EXPECT_TRUE(window.bProt->isVisible());
        SaveScreenshot(&window, QStringLiteral("oo_generation_protocol"));
        // "Протокол" shows the formulas' errors in the protocol window
        QString caption;
        QStringList lines;
        quint16 options = 0;
        // Stands in for the protocol window during this block and notes what it was given, so no
        // real window opens and waits for the user.
        THookScope<IProtocolPresenter> viewer{[&](const TProtocolView& view, quint16 o, int) {
            caption = view.Caption;
            lines = *view.Lines;
            options = o;
            return true;
        }};
        window.bProt->click();
        EXPECT_EQ(caption, QStringLiteral("Ошибки и замечания по шаблону"));
        EXPECT_EQ(options, 256);
        // The lines shown are those of the generation's own protocol, neither filtered nor
        // reworded on the way.
        EXPECT_EQ(lines, window.Generation().Protocol()->Lines());
        EXPECT_FALSE(lines.isEmpty());
    }
    // Stop while it runs: the question, then the window closes by itself
    TFOOIntrp window(Settings(templ));
    // The answer must be queued before the window is shown, as the question comes up in the middle
    // of the run and nothing else would answer it.
    Answers = {IDYES};
    auto status = window.Generation().Status;
    window.Generation().Status = [&](const QString& text) {
        status(text);
        if (text == QStringLiteral("Инициализация таблиц...")) {
            SaveScreenshot(&window, QStringLiteral("oo_generation_stop_question"));
            // The click comes from inside the status call, so the generation is certainly still
            // running. A click sent from outside could arrive after the end and simply close the
            // window.
            window.bStop->click();
        }
    };
    window.show();
    // Only the stop makes this window disappear: after a generation that runs to its end it stays
    // visible and waits for the user.
    ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); }));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Прервать формирование?"));
    EXPECT_EQ(Boxes[0].caption, QStringLiteral("Формирование документа"));
    EXPECT_FALSE(window.bStop->isEnabled());
    EXPECT_EQ(window.result(), int(QDialog::Rejected));
}

TEST_F(OOGenerationTest, ReachedByThePrintInterpreter)
{
    // The print interpreter reaches the generator through DocumentFacts, so registration has to
    // come before anything is printed. The release at the end clears those hooks again, so later
    // tests do not inherit them.
    RegisterOpenOfficeGenerator();
    const QString templ = Template(QStringLiteral("i.odt"),
                                   QStringLiteral("<text:p>") + Fml(QStringLiteral("ПАРАМ*2")) + QStringLiteral("</text:p>"),
                                   QString());
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    TPrintInterpr in(nullptr, &Ev, setup);
    in.TemplateFile = templ;
    in.Caption = QStringLiteral("Накладная");
    TAnyParam* param = AddAnyParam(in.Params, QStringLiteral("ПАРАМ"));
    param->SetValueText(QStringLiteral("21"), 0);
    // With asking switched off, the value 21 is used as it stands and no parameter window opens;
    // the template's ПАРАМ*2 then gives 42.
    param->SetAsk(false);
    EXPECT_TRUE(DocumentFacts().IsOpenOfficeDocument(QStringLiteral(".odt")));
    // the file without a window: copied into the work folder
    Params.Values[QStringLiteral("cfg_p_rab")] = QStringLiteral("work");
    const QString made = in.MakeDocumentFile();
    EXPECT_EQ(made, Dir.filePath(QStringLiteral("work/i.odt")));
    EXPECT_EQ(TextOf(made), QStringLiteral("42|"));
    // a second one is numbered
    EXPECT_EQ(in.MakeDocumentFile(), Dir.filePath(QStringLiteral("work/i1.odt")));
    // the window, shown modally, closed once the document is made
    QTimer closer;
    closer.setInterval(20);
    // Run blocks in the window's modal loop, so only a timer can reach the window. It clicks once
    // the button reads "Закрыть": an earlier click on the same button would ask whether to
    // interrupt the generation.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* w = qobject_cast<TFOOIntrp*>(QApplication::activeModalWidget()))
            if (w->bStop->text() == QStringLiteral("Закрыть"))
                w->bStop->click();
    });
    closer.start();
    EXPECT_EQ(in.Run(prShow, false, nullptr, false, nullptr), 1);
    ReleaseOpenOfficeGenerator();
    EXPECT_FALSE(DocumentFacts().Generate);
}

}  // namespace oogeneration_test
