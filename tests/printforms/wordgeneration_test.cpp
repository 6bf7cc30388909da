// The Word generator over Word documents built in the test, filled from a
// real embedded Firebird: document formulas in document variables and the
// cancel formula, form fields, pictures, tables grown from their template
// row or only summed, formula tables, column sums, stored queries with
// macros; the template folder, PDF output, a ".doc" template, printing by
// list; what a failed run leaves behind.
#include "DocxTestUtil.h"
#include "OfficeGenerationFixture.h"
#include "Screenshots.h"
#include "../common/RequestTestUtils.h"
#include "commonwin/WindowTestUtils.h"

#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"
#include "documents/DocumentFiles.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "controls/GetRadioGroup.h"
#include "platform/Registry.h"
#include "printforms/FWordIntrp.h"
#include "printforms/OfficeRunner.h"
#include "printforms/AnyParams.h"
#include "printforms/PrintInterpr.h"
#include "printforms/WizPrinter.h"
#include "printforms/WordPrintSettings.h"
#include "printforms/WordGenerator.h"
#include "printforms/WordServer.h"
#include "printforms/ZipArchive.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "screenforms/MasOb.h"
#include "tableforms/InsList.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QProcess>
#include <QStandardPaths>

namespace wordgeneration_test {

using namespace docx;

// The parts of a marker are joined by one character, 0x00BB, and empty parts still hold their
// place: M({"tvsql", "Fml", "", "6*7", ""}) gives five parts with the formula in the fourth and a
// separator at the very end. Dropping an empty part would shift the ones after it.
const QString Sep(QChar(0x00BB));
QString M(const QStringList& parts) { return parts.join(Sep); }
// A formula marker in a form field: the formula goes into the fourth part, the third and the fifth
// stay empty. The formula is written as it is, so its own quotes have to be doubled up in the C++
// literal with backslashes, as in Fml("\"\"").
QString Fml(const QString& formula) { return Field(M({"tvsql", "Fml", "", formula, ""})); }

// Tests here write a template with Template, adjust what Settings returns and hand it to Run, or
// drive a TWordGeneration themselves when they need the generator while it lives. Run reads Answer
// and fills LastVars, so Answer has to be set before the call and LastVars holds the variables of
// the latest run.
class WordGenerationTest : public TOfficeGenerationFixture {
protected:
    // One macro: the lowest quantity left out.
    WordGenerationTest()
    {
        // The stored queries go into QUERIES.DAT in the test's own folder, which is the file a
        // "TableSQL" marker uses when it names none in brackets. The base is closed before a test
        // starts, so the generator finds a finished file.
        TConfigBase base;
        EXPECT_TRUE(base.Create(Dir.path() + QStringLiteral("/QUERIES.DAT"), 512));
        base.SetVersion(86, QStringLiteral("QR"));
        TQueryInfo query;
        query.Alias = QStringLiteral("GOODS_Q");
        query.DbAlias = Db.Alias;
        // The %s takes the macro's value and so decides how many rows come: 0 keeps the quantities
        // 10, 20 and 30, 10 keeps 20 and 30, 100 keeps none. The value 0 stored below holds when
        // the marker leaves its macro part empty.
        query.SQL = QStringLiteral("SELECT NAME, QTY FROM GOODS WHERE QTY > %s ORDER BY ID");
        query.MacroParams.Add()->Value = QStringLiteral("0");
        query.SaveToBase(base);
        base.Close();
    }

    // Common settings for a run, returned by value so a test can change its own copy. The scope
    // and the evaluator go in as pointers to the fixture's objects; a test that wants separate
    // names has to replace both of them together.
    TWordSettings Settings(const QString& templateFile)
    {
        TWordSettings s;
        s.TemplateFile = templateFile;
        s.Caption = QStringLiteral("Накладная");
        s.DocScope = Doc;
        s.Evaluator = &Ev;
        s.OpenOnError = false;
        return s;
    }

    // Writes the template and returns its full path, which goes straight into Settings. The
    // variables become document variables, the place where the document formulas are read from.
    // Loops over cases reuse one name, so each call has to replace the former file.
    QString Template(const QString& name, const QString& body, const std::vector<std::pair<QString, QString>>& vars = {})
    {
        const QString path = TemplatePath(name);
        WriteDocx(path, body, vars);
        return path;
    }

    // One run of the template: the document's text, the boxes and errors shown.
    struct TResult {
        QString Text;
        QStringList Boxes;
        QStringList Errors;
        QStringList Statuses;
        bool Failed = false;
        QString Work;      // a copy of the document made
        QString WorkName;  // its own name
    };
    // Runs the generator once and gathers what it showed. The generator is a local object and its
    // folder goes with it on return, so the text, the copy of the document and the settings part
    // are read before the end of this method. After a failure without a document, Text and Work
    // stay empty.
    TResult Run(TWordSettings s)
    {
        TResult r;
        // Boxes are answered here instead of being shown, for as long as this scope lives. The
        // answer is taken from the fixture when a box comes up, so one value serves every box of
        // the run.
        TMessageBoxPresenterScope boxes{[&r, this](const TMessageBoxRequest& q) {
            r.Boxes << q.caption + QStringLiteral(": ") + q.text;
            return Answer;
        }};
        TWordGeneration g(s);
        g.Status = [&r](const QString& text) { r.Statuses << text; };
        // Errors are collected as texts rather than shown. A cancelled document sets Failed
        // without coming through here, which is why the tests check Failed and Errors separately.
        g.ShowException = [&r](const std::exception& e) { r.Errors << QString::fromUtf8(e.what()); };
        g.Generate();
        r.Failed = g.Failed;
        r.WorkName = QFileInfo(g.WorkFile).fileName();
        if (!g.WorkFile.isEmpty() && QFileInfo::exists(g.WorkFile)) {
            // the generation's folder goes with it: a copy stays for the checks
            r.Work = Dir.filePath(QStringLiteral("made.docx"));
            // QFile::copy does not overwrite. Without this removal a second run in the same test
            // would leave the first run's made.docx in place, and the checks would read the wrong
            // document.
            QFile::remove(r.Work);
            QFile::copy(g.WorkFile, r.Work);
            r.Text = TextOf(g.WorkFile);
        }
        // Emptied first, so a run that made no document does not leave the variables of the run
        // before it to be checked.
        LastVars.clear();
        if (!g.WorkFile.isEmpty() && QFileInfo::exists(g.WorkFile))
            LastVars = QString::fromUtf8(ReadArchiveEntry(g.WorkFile, QStringLiteral("word/settings.xml")));
        return r;
    }

    // Adds a place under the group "G" and returns it, so the caller can set its value or leave it
    // without one. A picture marker then addresses it as G@ and the name, for example G@ФОТО.
    TMesto* AddPlace(TMasOb& places, const QString& name)
    {
        return places.AddMesto(
            MakeRef<TMesto>(TMName(name, QStringLiteral("G"), QString(), name, QString(), QString(), name), 0));
    }

    int Answer = IDOK;
    QString LastVars;
};

// The smallest bitmap that tells its size: 54 zero bytes for the file header and the info header,
// the letters BM, then width at offset 18 and height at 22 in little-endian order. There are no
// pixels and the other header fields stay zero, so it serves for reading the size and comparing
// bytes, not for drawing.
QByteArray Bmp(int width, int height)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    qToLittleEndian<qint32>(height, bmp.data() + 22);
    return bmp;
}

// The first document formula stays the same in all cases, 6*7 under the name ОТВЕТ, and the second
// one varies: an ordinary name, a cancel formula or a broken expression. The body uses ОТВЕТ, so
// its text also shows that document formulas are computed before the fields.
TEST_F(WordGenerationTest, DocumentFormulasAndFields)
{
    // Variables for two numbered formulas, tvsqlFml1... and tvsqlFml2..., next to the count that
    // says how many to read. The second has no description, which must not hinder it.
    const auto vars = [](const QString& name, const QString& formula, const QString& count) {
        return std::vector<std::pair<QString, QString>>{{"tvsqlFmlCount", count},
                                                        {"tvsqlFml1Fml", "6*7"},
                                                        {"tvsqlFml1Name", "ОТВЕТ"},
                                                        {"tvsqlFml1Descr", "ответ"},
                                                        {"tvsqlFml2Fml", formula},
                                                        {"tvsqlFml2Name", name}};
    };
    // With ОТВЕТ at 42 the first two paragraphs give 42 and 43. An empty result has to leave x and
    // y side by side, and the last paragraph puts markup characters both into plain text and into
    // a formula's value: they must come back unchanged, not as tags.
    const QString body = P(R("а=") + Fml("ОТВЕТ") + R(";")) + P(R("б=") + Fml("ОТВЕТ+1") + R(";")) +
                         P(R("x") + Fml("\"\"") + R("y")) + P(R("<&>") + Fml("\"a<b>&'c\"") + R("!"));
    struct TCase {
        const char* What;
        QString Name;
        QString Formula;
        int Answer;
        bool Failed;
        QString Text;   // empty: the document failed
        QString Box;    // the box shown, if any
        QString Count = QStringLiteral("2 формулы");  // read as its leading number
    };
    // In the text read back, a bar closes each paragraph. The third one is xy because the field
    // with the empty string vanishes without a trace.
    const QString filled = QStringLiteral("а=42;|б=43;|xy|<&>a<b>&'c!|");
    // A cancel formula with ABORT fails the run silently, with another text it fails and shows
    // that text, and with an empty string the document is made. The name with one more letter,
    // CANCEL_PRINTX, cancels as well. For a broken formula the answer to the box decides: Cancel
    // fails the run, OK goes on and the fields are filled as usual.
    const std::vector<TCase> cases = {
        {"two named formulas", "ДВА", "ОТВЕТ+1", IDOK, false, filled, ""},
        {"cancel with ABORT", "CANCEL_PRINT", "\"ABORT\"", IDOK, true, "", ""},
        {"cancel with a text", "CANCEL_PRINTX", "\"Нет данных\"", IDOK, true, "",
         "Печать документа отменена: Нет данных"},
        {"cancel with nothing", "CANCEL_PRINT", "\"\"", IDOK, false, filled, ""},
        {"a failing formula, Cancel", "ПЛОХО", "1+", IDCANCEL, true, "", "Ошибка в формуле документа ПЛОХО"},
        {"a failing formula, OK", "ПЛОХО", "1+", IDOK, false, filled, "Ошибка в формуле документа ПЛОХО"},
        {"a count with letters after it", "ДВА", "ОТВЕТ+1", IDOK, false, filled, "", QStringLiteral("2abc")},
    };
    for (const TCase& c : cases) {
        // A fresh evaluator and scope for each case. Document formulas leave their names in the
        // scope, so with a shared one a ДВА or ПЛОХО from an earlier case could still be found
        // later. The scope in the settings must be the one added to this evaluator, or the fields
        // would not see ОТВЕТ.
        TEvaluate ev(QString(), 0, false);
        TWordSettings s = Settings(Template(QStringLiteral("f.docx"), body, vars(c.Name, c.Formula, c.Count)));
        s.DocScope = new TEvIdsBF(QStringLiteral("DOC"), QString());
        ev.AddIds(s.DocScope, true, true);
        s.Evaluator = &ev;
        Answer = c.Answer;
        const TResult r = Run(s);
        EXPECT_EQ(r.Failed, c.Failed) << c.What;
        // The text and the variables are compared for finished documents only; a cancelled case
        // has no document to read, and its empty Text in the table is not checked.
        if (!c.Failed) {
            EXPECT_EQ(r.Text, c.Text) << c.What;
            // the formulas' variables are emptied, the count stays
            EXPECT_FALSE(LastVars.contains(QStringLiteral("tvsqlFml1Fml"))) << c.What;
            EXPECT_FALSE(LastVars.contains(QStringLiteral("tvsqlFml2Name"))) << c.What;
            EXPECT_TRUE(LastVars.contains(QStringLiteral("tvsqlFmlCount"))) << c.What;
        }
        // Holds for the failing cases too: cancelling and a refused formula are reported by Failed
        // and the box, not as an exception.
        EXPECT_TRUE(r.Errors.isEmpty()) << c.What << r.Errors.join(QLatin1Char(',')).toStdString();
        if (c.Box.isEmpty())
            EXPECT_TRUE(r.Boxes.isEmpty()) << c.What << r.Boxes.join(QLatin1Char(',')).toStdString();
        else
            EXPECT_TRUE(!r.Boxes.isEmpty() && r.Boxes[0].startsWith(c.Box)) << c.What << r.Boxes.join(QLatin1Char(',')).toStdString();
        // Expected even in cancelled cases, since the step announces itself before it computes the
        // first formula.
        EXPECT_TRUE(r.Statuses.contains(QStringLiteral("Вычисление формул документа..."))) << c.What;
    }
    // no count: no formula step
    const TResult r = Run(Settings(Template(QStringLiteral("n.docx"), P(Fml("2*2")))));
    // A field's formula needs no document formulas: without the count variable 2*2 is still
    // computed, and the step's status does not appear.
    EXPECT_EQ(r.Text, QStringLiteral("4|"));
    EXPECT_FALSE(r.Statuses.contains(QStringLiteral("Вычисление формул документа...")));
    EXPECT_EQ(r.Statuses.first(), QStringLiteral("Запуск MS Word"));
}

// A place with a picture, a place without a value and a table marker that has no table after it.
// The picture is followed through the finished archive: the media entry, its relationship, the
// size in the document and the content type.
TEST_F(WordGenerationTest, PicturesAndTheLastTableMarker)
{
    TMasOb places;
    TBlobValue blob;
    // 96 by 48 pixels, so that at 96 dots per inch the picture is exactly one inch by half an
    // inch, which makes the size checked below easy to follow.
    blob.SetData(Bmp(96, 48));
    AddPlace(places, QStringLiteral("ФОТО"))->Value = TMValue(blob);
    // No value is set here: its field has to disappear and leave вг, with no picture and no media
    // entry.
    AddPlace(places, QStringLiteral("ПУСТО"));
    const QString body = P(R("а") + Field(M({"tvsql", "Image", "0", "G@ФОТО"})) + R("б")) +
                         P(R("в") + Field(M({"tvsql", "Image", "0", "G@ПУСТО"})) + R("г")) +
                         P(Field(M({"tvsql", "TableReg", "L", "GOODS", ""})));
    TWordSettings s = Settings(Template(QStringLiteral("p.docx"), body));
    s.Places = &places;
    const TResult r = Run(s);
    ASSERT_FALSE(r.Failed) << r.Errors.join(QLatin1Char(',')).toStdString();
    // the last field a table marker: it goes with its paragraph
    EXPECT_EQ(r.Text, QStringLiteral("а[рис]б|вг|"));
    const QStringList media = ArchiveEntryNames(r.Work).filter(QStringLiteral("word/media/"));
    // One entry for two image markers: the empty place takes neither a file nor a number. The
    // bytes are compared next, because the bitmap goes in as it is, without conversion.
    ASSERT_EQ(media, QStringList{QStringLiteral("word/media/tvsql1.bmp")});
    EXPECT_EQ(ReadArchiveEntry(r.Work, media[0]), Bmp(96, 48));
    // The target in the relationships is relative to the word folder, so it reads media/tvsql1.bmp
    // while the archive entry is word/media/tvsql1.bmp. If the two did not agree, Word would find
    // no picture.
    const QString rels = QString::fromUtf8(ReadArchiveEntry(r.Work, QStringLiteral("word/_rels/document.xml.rels")));
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"media/tvsql1.bmp\""))) << rels.toStdString();
    const QString xml = QString::fromUtf8(ReadArchiveEntry(r.Work, QStringLiteral("word/document.xml")));
    // Sizes in the drawing are in EMU, 914400 to an inch: 96 pixels give 914400 and 48 give
    // 457200.
    EXPECT_TRUE(xml.contains(QStringLiteral("<wp:extent cx=\"914400\" cy=\"457200\"/>"))) << xml.toStdString();
    // The package has to declare the bmp extension as well; a part whose type is not declared
    // makes the document invalid for Word.
    EXPECT_TRUE(ReadArchiveEntry(r.Work, QStringLiteral("[Content_Types].xml")).contains("Extension=\"bmp\""));
}

// Detail rows, totals rows, formula tables and column sums over GOODS.
TEST_F(WordGenerationTest, TablesGrowOrSum)
{
    // One layout for the three cases: the table marker, two formula tables, then a table with a
    // header, a template row and a totals row, and a paragraph that uses ДВА after the table. The
    // prefix is there because fields of a registered table are written GOODS.QTY and those of a
    // stored query just QTY. The formula ПЛОХО names something that does not exist, so it fails on
    // the rows.
    const auto body = [](const QString& marker, const QString& p, bool headerField) {
        const QString header = headerField ? Fml(p + "QTY") : R("Шапка");
        return P(Field(marker)) + P(Field(M({"tvsql", "FmlTable", "ДВА", p + "QTY*2"}))) +
               P(Field(M({"tvsql", "FmlTable", "ПЛОХО", "НЕТ_ТАКОГО+1"}))) +
               Table({{header, R("б")}, {Fml("СТРОКА"), Fml(p + "QTY*2")}, {R("Итого ") + Fml(p + "QTY"), Fml("СУМ_КОЛОН")}}) +
               P(R("Всего ") + Fml("ДВА"));
    };
    struct TCase {
        const char* What;
        QString Marker;
        QString Prefix;
        bool HeaderField;
        QString Text;
        int Warnings;
    };
    // Quantities 10, 20 and 30 give the rows 20, 40 and 60; QTY in the totals row is their source
    // sum 60, СУМ_КОЛОН adds the column above it to 120, and ДВА sums QTY*2 to 120 as well. With
    // no rows the template row goes and the sums are 0. With a field in the header row nothing
    // grows: the header shows 60, the template row shows the row count 3 and the sum 120, and
    // СУМ_КОЛОН is 0. The two leading bars are the emptied paragraphs of the formula tables.
    const std::vector<TCase> cases = {
        {"three rows from the template row", M({"tvsql", "TableReg", "L", "GOODS", ""}), "GOODS.", false,
         "||Шапка|б|1|20|2|40|3|60|Итого 60|120|Всего 120|", 1},
        {"no rows", M({"tvsql", "TableSQL", "L", "GOODS_Q", "100"}), "", false, "||Шапка|б|Итого 0|0|Всего 0|", 0},
        {"a header-row field: sums only", M({"tvsql", "TableReg", "L", "GOODS", ""}), "GOODS.", true,
         "||60|б|3|120|Итого 60|0|Всего 120|", 1},
    };
    for (const TCase& c : cases) {
        QStringList warnings;
        TMessageBoxPresenterScope boxes{[&warnings](const TMessageBoxRequest& q) {
            warnings << q.text;
            return IDOK;
        }};
        TWordSettings s = Settings(Template(QStringLiteral("t.docx"), body(c.Marker, c.Prefix, c.HeaderField)));
        // The generator is driven directly rather than through Run, so that box texts come without
        // captions. It has to live until the text is read, because the working file goes with it.
        TWordGeneration g(s);
        QStringList errors;
        g.ShowException = [&errors](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        g.Generate();
        ASSERT_FALSE(g.Failed) << c.What << errors.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(TextOf(g.WorkFile), c.Text) << c.What;
        // The broken formula warns once for the three rows, not once per row, and not at all when
        // the query gives no rows, as it is then not computed.
        EXPECT_EQ(warnings.size(), c.Warnings) << c.What << warnings.join(QLatin1Char(',')).toStdString();
        if (c.Warnings)
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Ошибка при вычислении функции таблицы:\n<<ОШИБКА")))
                << warnings[0].toStdString();
        // Even the failing formula table leaves its name in the document's scope, as a constant
        // with the value 0, so a later formula that uses ПЛОХО gets a number instead of an unknown
        // name.
        const auto* bad = dynamic_cast<TEvIdConst*>(Doc->Find(TEvSId(QStringLiteral("ПЛОХО"))));
        ASSERT_NE(bad, nullptr);
        EXPECT_DOUBLE_EQ(bad->GetValue().GetValue().AsFloat(), 0.0) << c.What;
    }
}

// Rows made from the template row keep its text, the look of each field's
// shown text and any field that holds no marker.
TEST_F(WordGenerationTest, DetailRowsKeepTheTemplateRowsMarkup)
{
    // It begins with tvsql like a marker, but its second part is no kind the generator knows. Such
    // a field must be copied into each made row with its text unchanged, next to the field that is
    // filled.
    const QString other = Field(M({"tvsql", "Чужое"}));
    const QString body = P(Field(M({"tvsql", "TableReg", "L", "GOODS", ""}))) +
                         Table({{R("Имя"), R("Прочее")}, {R("№") + Fml("СТРОКА"), Fml("GOODS.NAME") + other + R("!")}});
    const TResult r = Run(Settings(Template(QStringLiteral("rows.docx"), body)));
    ASSERT_FALSE(r.Failed) << r.Errors.join(QLatin1Char(',')).toStdString();
    const QString kept = M({"tvsql", "Чужое"});
    // QString::arg puts the kept text into all three places marked %1 at once, so the rows differ
    // by number and name alone.
    EXPECT_EQ(r.Text, QStringLiteral("Имя|Прочее|№1|товар 1%1!|№2|товар 2%1!|№3|товар 3%1!|").arg(kept));
    const QString xml = QString::fromUtf8(ReadArchiveEntry(r.Work, QStringLiteral("word/document.xml")));
    // The header row and three made rows. Four also shows that the template row does not stay
    // behind as a fifth.
    EXPECT_EQ(xml.count(QStringLiteral("<w:tr>")), 4) << xml.toStdString();
    // The value sits in an italic run of its own: the look of the field's shown text passes to the
    // value that replaces it, here checked on the second made row.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">товар 2</w:t></w:r>")))
        << xml.toStdString();
    // the field that is no marker stays a field in every row
    EXPECT_EQ(xml.count(QStringLiteral(" FORMTEXT ")), 3);
}

// The same small table under different markers. A marker that works is judged by the document's
// text, one that does not by the single error it raises; the paragraph after the table shows that
// the rest of the document is untouched.
TEST_F(WordGenerationTest, StoredQueryMacrosAndUnknownKinds)
{
    const auto body = [](const QString& marker) {
        return P(Field(marker)) + Table({{R("Имя"), R("Кол")}, {Fml("NAME"), Fml("QTY")}}) + P(R("конец"));
    };
    struct TCase {
        const char* What;
        QString Marker;
        QString Expected;  // the text, or the error shown
    };
    // The macro part is a formula: 5*2 becomes 10, so QTY > 10 leaves the second and third goods.
    // A broken one is quoted in the error with the position. The kind of table is compared with
    // regard to letter case, so tablereg is not TableReg. The expected text "!" means that some
    // error must come, whose wording is left open.
    const std::vector<TCase> cases = {
        {"macro from a formula, file by default", M({"tvsql", "TableSQL", "L", "GOODS_Q", "5*2"}),
         "Имя|Кол|товар 2|20|товар 3|30|конец|"},
        {"a macro with a syntax error", M({"tvsql", "TableSQL", "L", "GOODS_Q", "5*"}),
         "Ошибка в формуле для макропараметра:\n5*\nПозиция ошибки"},
        {"a query file that is not there", M({"tvsql", "TableSQL(НЕТ.DAT)", "L", "GOODS_Q", "1"}), "!"},
        {"tablereg in other letters", M({"tvsql", "tablereg", "L", "GOODS", ""}), "Не удалось определить тип таблицы"},
        {"a list no table type gave", M({"tvsql", "Table", "СПИСОК", "СПИСОК", ""}), "Не обнаружена таблица типа СПИСОК"},
    };
    for (const TCase& c : cases) {
        const TResult r = Run(Settings(Template(QStringLiteral("q.docx"), body(c.Marker))));
        // The start of the expected text tells the two kinds of case apart: a document begins with
        // the header cell Имя. An error text that began with that word would be taken for a
        // document.
        if (c.Expected.startsWith(QStringLiteral("Имя"))) {
            EXPECT_FALSE(r.Failed) << c.What << r.Errors.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(r.Text, c.Expected) << c.What;
        } else {
            EXPECT_TRUE(r.Failed) << c.What;
            ASSERT_EQ(r.Errors.size(), 1) << c.What;
            if (c.Expected != QLatin1String("!"))
                EXPECT_TRUE(r.Errors[0].startsWith(c.Expected)) << c.What << r.Errors[0].toStdString();
        }
    }
    // an empty macro part stays empty: the query's own value then holds
    const TResult empty = Run(Settings(Template(QStringLiteral("e.docx"), body(M({"tvsql", "TableSQL", "L", "GOODS_Q", ""})))));
    EXPECT_FALSE(empty.Failed) << empty.Errors.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(empty.Text, QStringLiteral("Имя|Кол|товар 1|10|товар 2|20|товар 3|30|конец|"));
}

// First how a template name without a folder is resolved, then what an output file gets from good
// and failed runs, and last the PDF export without an office program. The settings in Params and
// the office program are changed on the way, so the order of the steps matters.
TEST_F(WordGenerationTest, TemplateFolderOutputAndFailures)
{
    const QString body = P(Fml("6*7"));
    // no folder and no "cfg_p_st": the configuration's folder
    WriteDocx(Dir.filePath(QStringLiteral("bare.docx")), body);
    TResult r = Run(Settings(QStringLiteral("bare.docx")));
    EXPECT_FALSE(r.Failed) << r.Errors.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(r.Text, QStringLiteral("42|"));
    // The working document has a name of its own beginning with TVSQL; it does not take the name
    // of the template.
    EXPECT_TRUE(r.WorkName.startsWith(QStringLiteral("TVSQL"))) << r.WorkName.toStdString();
    // A folder that does not exist must be reported as a wrong path in the configuration, not as a
    // missing template.
    Params.Values[QStringLiteral("cfg_p_st")] = QStringLiteral("нет");
    r = Run(Settings(QStringLiteral("bare.docx")));
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("В конфигурации задан неверный путь к шаблонам документов:\n")));
    // Has to go before the next run, which would otherwise stop at the wrong folder again and not
    // reach the check for the missing template file.
    Params.Values.remove(QStringLiteral("cfg_p_st"));
    r = Run(Settings(QStringLiteral("нет.docx")));
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("Файл шаблона не найден:\n")));

    // an output file gets the document whole, and only a finished one
    const QString templ = Template(QStringLiteral("o.docx"), body);
    TWordSettings s = Settings(templ);
    s.OutputFile = Dir.filePath(QStringLiteral("out.docx"));
    r = Run(s);
    EXPECT_EQ(TextOf(s.OutputFile), QStringLiteral("42|"));
    // The marker's kind is misspelt in its letters, which fails the run at the table step; the
    // table after it gives the marker something to apply to.
    const QString failing = Template(QStringLiteral("bad.docx"), P(Field(M({"tvsql", "tablereg", "L", "GOODS", ""}))) +
                                                                     Table({{R("a")}, {Fml("1")}}));
    s = Settings(failing);
    // Both an output file and printing are asked for, so that one failed run shows that neither is
    // carried out.
    s.OutputFile = Dir.filePath(QStringLiteral("out2.docx"));
    s.Print = true;
    // Put in place before the run: the log can only prove that nothing was printed if a print
    // would have been written to it.
    StubOffice();
    r = Run(s);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Errors, QStringList{QStringLiteral("Не удалось определить тип таблицы")});
    EXPECT_FALSE(QFileInfo::exists(s.OutputFile));
    EXPECT_TRUE(OfficeLog().isEmpty()) << "a failed document is not printed";

    // x.PDF without LibreOffice: the export fails and says so
    SetOfficeProgramForTest(QStringLiteral(""));
    s = Settings(templ);
    // The extension in capitals still selects the PDF export. The template is the one that has
    // just made out.docx, so the failure comes from the export and not from the filling.
    s.OutputFile = Dir.filePath(QStringLiteral("x.PDF"));
    r = Run(s);
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("LibreOffice не установлен на этом компьютере")));
    EXPECT_FALSE(QFileInfo::exists(s.OutputFile));
}

// With LibreOffice on the machine: x.PDF made and read back, and a ".doc"
// template converted for a ".docx" output.
TEST_F(WordGenerationTest, RealOfficeMakesPdfAndReadsDoc)
{
    // Two programs are needed, one to make the PDF and one to read it back. The test is skipped,
    // not failed, where either is absent.
    if (OfficeProgram().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext missing";
    const QString templ = Template(QStringLiteral("o.docx"), P(R("Итог ") + Fml("6*7")));
    TWordSettings s = Settings(templ);
    s.OutputFile = Dir.filePath(QStringLiteral("x.PDF"));
    TResult r = Run(s);
    ASSERT_FALSE(r.Failed) << r.Errors.join(QLatin1Char(',')).toStdString();
    QProcess pdf;
    // The dash as output name sends the text to standard output, where it is read below. Only a
    // part of it is compared, because pdftotext adds line and page breaks of its own.
    pdf.start(QStringLiteral("pdftotext"), {s.OutputFile, QStringLiteral("-")});
    ASSERT_TRUE(pdf.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(pdf.readAllStandardOutput()).contains(QStringLiteral("Итог 42")));

    // The ".doc" template is made from the ".docx" one by the same office program, so no binary
    // file has to be kept with the tests. Its marker must survive two conversions, to ".doc" here
    // and back when the generator opens it.
    const QString doc = TOfficeRunner().Convert(templ, QStringLiteral("doc"), Dir.filePath(QStringLiteral("templates")));
    s = Settings(doc);
    s.OutputFile = Dir.filePath(QStringLiteral("from-doc.docx"));
    r = Run(s);
    ASSERT_FALSE(r.Failed) << r.Errors.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(TextOf(s.OutputFile).contains(QStringLiteral("Итог 42"))) << TextOf(s.OutputFile).toStdString();
}

// One template printed once per table row. The program that replaces the office copies each
// document it is given into a folder under a running number, so the test can check the texts as
// well as the order of printing.
TEST_F(WordGenerationTest, ByListPrintsEveryRow)
{
    QDir(Dir.path()).mkdir(QStringLiteral("printed"));
    // The loop leaves the last argument in "last", which is the document to print. The files
    // already in the folder are counted for the name: the first document becomes 0.docx, the next
    // 1.docx. Copying is needed because the working document does not outlive the run.
    StubOffice(QStringLiteral("for last; do :; done\nn=$(ls '") + Dir.filePath(QStringLiteral("printed")) +
               QStringLiteral("' | wc -l)\ncp \"$last\" '") + Dir.filePath(QStringLiteral("printed")) +
               QStringLiteral("/'$n.docx\n"));
    const QString templ = Template(QStringLiteral("l.docx"), P(Fml(QStringLiteral("ИМЯ"))));
    TXTable table;
    table.LoadTableAlias(QStringLiteral("GOODS"));
    table.Open();
    TMasOb places;
    places.SetDataSet(&table);
    // The template's formula ИМЯ reads this constant. It is added to the scope once, and the row
    // event below gives it a new value for each row.
    auto* nameId = new TEvIdConst(TEvSId(QStringLiteral("ИМЯ")), TEvSId(QStringLiteral("ИМЯ")), QString(), QString());
    Doc->Add(nameId);
    TInsList marked;
    marked.Attach(table.FieldByName(QStringLiteral("NAME")));
    // The marking order, товар 3 before товар 1, is not the table's order, so the result shows
    // which of the two is followed. The key in the middle matches no row and must be passed over
    // without an error.
    for (const char* key : {"товар 3", "нет такого", "товар 1"})
        marked.ToggleKey(QString::fromUtf8(key));
    struct TCase {
        const char* What;
        TInsList* List;
        QStringList Printed;
    };
    const std::vector<TCase> cases = {
        {"marked rows, one missing", &marked, {"товар 3|", "товар 1|"}},
        {"every row", nullptr, {"товар 1|", "товар 2|", "товар 3|"}},
    };
    for (const TCase& c : cases) {
        QDir printed(Dir.filePath(QStringLiteral("printed")));
        // Emptied between the cases: the names are numbered by counting the files present, so
        // leftovers would shift the numbers and mix the two lists.
        for (const QString& f : printed.entryList(QDir::Files))
            printed.remove(f);
        TWordSettings s = Settings(templ);
        s.ByList = true;
        s.Places = &places;
        s.RowList = c.List;
        // Called with the data set standing on the row to be printed, before the fields are
        // filled; that is why the name can be read here and used by the formula in the same
        // document.
        s.RowEvent = [&](TMasOb* p) {
            nameId->SetValue(Number_Value(p->GetDataSet()->FieldByName(QStringLiteral("NAME"))->AsString()));
        };
        const TResult r = Run(s);
        EXPECT_FALSE(r.Failed) << c.What << r.Errors.join(QLatin1Char(',')).toStdString();
        QStringList texts;
        // Read by number and not in the folder's listing order, so the texts line up with the
        // order in which the documents were printed.
        for (int i = 0; i < int(printed.entryList(QDir::Files).size()); ++i)
            texts << TextOf(printed.filePath(QStringLiteral("%1.docx").arg(i)));
        EXPECT_EQ(texts, c.Printed) << c.What;
    }
    // The list is changed by the run: a printed row loses its mark, while the key that matched no
    // row stays marked.
    EXPECT_EQ(marked.Keys(), QStringList{QStringLiteral("нет такого")});
}

// Stopped just as printing starts: nothing goes to the printer, the status
// says so and the run counts as failed.
TEST_F(WordGenerationTest, StopAtPrintingPrintsNothing)
{
    StubOffice();
    TWordSettings s = Settings(Template(QStringLiteral("p.docx"), P(R("a"))));
    s.Print = true;
    TWordGeneration g(s);
    QStringList statuses;
    // The stop comes from inside the status call, while Generate is still running, at the last
    // moment before the document would go to the printer. This fixes the place of the stop without
    // threads or timing.
    g.Status = [&](const QString& text) {
        statuses << text;
        if (text == QStringLiteral("Печать..."))
            g.Stop();
    };
    QStringList errors;
    g.ShowException = [&errors](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    g.Generate();
    EXPECT_TRUE(g.Failed);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char(',')).toStdString();
    // Needed before the next check, which takes the last two statuses and would start at a
    // negative position if there were fewer.
    ASSERT_GE(statuses.size(), 2);
    EXPECT_EQ(statuses.mid(statuses.size() - 2),
              (QStringList{QStringLiteral("Печать..."), QStringLiteral("Печать отменена")}));
    EXPECT_TRUE(OfficeLog().isEmpty()) << OfficeLog().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(g.Printed);
}

// The document server on its own, without a generator: what it refuses to open, then document
// variables over a save and a reopening, and what it answers when a document has no bookmark and
// no field.
TEST_F(WordGenerationTest, ServerRefusesWhatIsNoWordDocument)
{
    const QString path = Dir.filePath(QStringLiteral("evil.docx"));
    // The XML is well formed, but it brings a DOCTYPE with an entity of its own; the server
    // refuses the document instead of expanding it.
    WriteZip(path, {{QStringLiteral("word/document.xml"),
                     "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\">]><w:document "
                     "xmlns:w=\"x\"><w:body>&a;</w:body></w:document>"}});
    WordCtl::TWordServer server;
    EXPECT_THROW(server.OpenDocument(path), Exception);
    // A proper zip archive without word/document.xml. The same server object opens a good document
    // afterwards, so a refusal must leave it usable.
    WriteZip(path, {{QStringLiteral("other.xml"), "<a/>"}});
    EXPECT_THROW(server.OpenDocument(path), Exception);
    // variables: set, read, emptied
    WriteDocx(path, P(R("a")));
    server.OpenDocument(path);
    server.SetDocumentVar(QStringLiteral("v"), QStringLiteral("<значение>"));
    EXPECT_EQ(server.GetDocumentVar(QStringLiteral("v")), QStringLiteral("<значение>"));
    // Closing with 1 writes the document back, as the variable is still there after reopening. The
    // value with angle brackets shows that it is escaped on the way out and restored on the way
    // in.
    server.CloseDocument(1);
    server.OpenDocument(path);
    EXPECT_EQ(server.GetDocumentVar(QStringLiteral("v")), QStringLiteral("<значение>"));
    // An empty value clears the variable; reading it then gives an empty string and not an error,
    // the same as for a variable that is not set.
    server.SetDocumentVar(QStringLiteral("v"), QString());
    EXPECT_EQ(server.GetDocumentVar(QStringLiteral("v")), QString());
    EXPECT_FALSE(server.ExistingBookmark(QStringLiteral("b")));
    EXPECT_EQ(server.NextField(), 0);
}


// Waits for up to a minute while keeping the event loop going, since the windows do their work
// from events and would stand still if the test just slept. The condition is asked once more at
// the end, so a change made in the last pass still counts.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The stored switch for Word printing, the test for Word file types and the table of Word
// versions, checked through the plain functions without a window.
TEST(WordPrintSettings, SwitchVersionsAndTypes)
{
    TTempUserSettings settings;
    QStringList shown;
    TMessageBoxPresenterScope boxes{[&shown](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    }};
    struct TEngine {
        const char* What;
        int Value;  // -99: absent
        int Read;
        bool Usable;
    } engines[] = {{"absent", -99, 0, true}, {"0", 0, 0, true}, {"-1", -1, -1, false}, {"2", 2, 2, true}};
    // An absent setting reads as 0 and counts as usable, just like 0 and 2; of the values tried,
    // -1 alone turns printing off. The second argument -1 asks for no particular version, and the
    // first one, true, allows the message to be shown.
    for (const TEngine& c : engines) {
        if (c.Value == -99)
            QSettings().clear();
        else
            RegWriteInteger(WordPrintKey, QStringLiteral("EngineVersion"), c.Value);
        shown.clear();
        EXPECT_EQ(ReadWordEngineVersion(), c.Read) << c.What;
        EXPECT_EQ(CheckWordPrinting(true, -1), c.Usable) << c.What;
        EXPECT_EQ(shown, c.Usable ? QStringList()
                                  : QStringList{QStringLiteral("Не установлена поддержка печати через Microsoft Word.\n"
                                                               "Формирование или печать документа невозможна.")})
            << c.What;
    }
    RegWriteInteger(WordPrintKey, QStringLiteral("EngineVersion"), 0);
    shown.clear();
    // The setting itself allows printing, but 17 is above the version 16 that GetWordVersion
    // reports, so the answer is no. With false as the first argument the refusal stays silent.
    EXPECT_FALSE(CheckWordPrinting(false, 17));
    EXPECT_TRUE(shown.isEmpty());
    // The flag is stored as a number: true writes -1, which CheckWordPrinting refuses, and false
    // writes 2, which it accepts.
    WriteWordEngineVersion(true);
    EXPECT_EQ(ReadWordEngineVersion(), -1);
    WriteWordEngineVersion(false);
    EXPECT_EQ(ReadWordEngineVersion(), 2);
    EXPECT_TRUE(ReadWordShowDialog());
    WriteWordShowDialog(false);
    EXPECT_FALSE(ReadWordShowDialog());

    // The leading dot is optional and letter case is ignored. A lone dot, a blank and other office
    // formats are not Word types. The second argument decides whether a refusal is also shown in a
    // box.
    const std::pair<const char*, bool> types[] = {{"doc", true}, {".DOCX", true}, {".dOc", true}, {"odt", false},
                                                  {".", false},  {" ", false},    {".rtf", false}};
    for (const auto& [ext, word] : types)
        EXPECT_EQ(IsWordDocumentType(QString::fromUtf8(ext), false), word) << ext;
    shown.clear();
    IsWordDocumentType(QStringLiteral("odt"), true);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Тип документа odt не соответствует документу Microsoft Word.")});

    // The version is the number after the last dot of the identifier; without a number, or with an
    // empty identifier, it is 0.
    const std::pair<const char*, int> progIds[] = {{"Word.Application.11", 11}, {"Word.Application.8", 8},
                                                   {"Word.Application.16", 16}, {"Word.Application", 0}, {"", 0}};
    for (const auto& [id, version] : progIds)
        EXPECT_EQ(WordVersionOfProgId(QString::fromUtf8(id)), version) << id;
    EXPECT_EQ(GetWordVersion(), 16);
    QString text;
    EXPECT_EQ(GetWordVersionText(text), 16);
    EXPECT_EQ(text, QStringLiteral("2016 (16.0)"));
    // 13 is not in the list of versions, so its text is just the number, without a year.
    EXPECT_EQ(WordVersionText(13), QStringLiteral("13"));
    TWordVersionList list;
    FillWordVersionList(list);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(WordVersionDisplayText(*list[0]), QStringLiteral("Microsoft Word 7.0 (Office 95)"));
    EXPECT_EQ(WordVersionDisplayText(*list[8]), QStringLiteral("Microsoft Word 2016 (Office 2016)"));
    // Index and version must lead back to each other for each of the nine entries. The numbers
    // have a gap at 13, so an index cannot be worked out from the version by subtraction.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(WordVersionOfIndex(WordVersionIndex(list[size_t(i)]->Version)), list[size_t(i)]->Version);
}

// The version choice as a modal window, then the settings window. Version 16 stands at index 8 and
// 12 at index 5; 13 is not in the list, so nothing is selected, and that case also takes the
// Cancel button, which returns -1.
TEST(WordPrintSettings, VersionChoiceAndSettingsWindow)
{
    TTempUserSettings settings;
    struct TCase {
        int Current;
        int Preselected;
        bool Ok;
        int Result;
    } cases[] = {{16, 8, true, 16}, {13, -1, false, -1}, {12, 5, true, 12}};
    for (const TCase& c : cases) {
        // Starts at -2, a value the combo box does not give, so a window that never opened is not
        // mistaken for one with nothing selected, which is -1.
        int seen = -2;
        // Has to be set up before ChooseWordVersion, which does not return until the window is
        // closed; the handler is what presses the button.
        OnModal<TFWordVersion>([&](TFWordVersion* w) {
            seen = w->gcbVersions->ItemIndex();
            if (c.Current == 16)
                SaveScreenshot(w, QStringLiteral("word_version"));
            if (c.Ok)
                w->gbOk->click();
            else
                w->GetButton2->click();
        });
        EXPECT_EQ(ChooseWordVersion(c.Current), c.Result) << c.Current;
        EXPECT_EQ(seen, c.Preselected) << c.Current;
    }
    // the switch and the flag are written the moment they change
    TSetWordPrt window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Поддержка печати через Microsoft Word 2016 (16.0)."));
    EXPECT_EQ(window.rbPrtSupport->ItemIndex(), 0);
    EXPECT_TRUE(window.cbShowDialog->Checked());
    // The second item is clicked first because the first one is already selected, so both clicks
    // are real changes. The first item stands for -1 and for an absent setting, the second for 2.
    window.rbPrtSupport->ClickItem(1);
    EXPECT_EQ(ReadWordEngineVersion(), 2);
    window.rbPrtSupport->ClickItem(0);
    EXPECT_EQ(ReadWordEngineVersion(), -1);
    window.cbShowDialog->Toggle();
    EXPECT_FALSE(ReadWordShowDialog());
    window.show();
    SaveScreenshot(&window, QStringLiteral("word_print_settings"));
    // A new window takes its state from the stored setting when it is made: the first item for the
    // -1 written above, the second after 2 has been stored. The window made earlier plays no part
    // in this.
    TSetWordPrt on;
    EXPECT_EQ(on.rbPrtSupport->ItemIndex(), 0);
    WriteWordEngineVersion(false);
    TSetWordPrt again;
    EXPECT_EQ(again.rbPrtSupport->ItemIndex(), 1);
}

// The window starts its run by itself once it is shown. Its buttons for the document are off until
// the run ends, then Стоп turns into Закрыть and the same button closes the window, taking the
// working document with it.
TEST_F(WordGenerationTest, WindowRunsOnceAndOffersTheDocument)
{
    TTempUserSettings settings;
    const QString templ = Template(QStringLiteral("w.docx"), P(R("Ответ: ") + Fml("6*7")));
    TFWordIntrp window(Settings(templ));
    ASSERT_FALSE(window.WordUnavailable);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Накладная"));
    EXPECT_EQ(window.eFileName->text(), templ);
    EXPECT_FALSE(window.bPrint->isEnabled());
    EXPECT_FALSE(window.bPDF->isEnabled());
    bool seen = false;
    // The window sets its own status handler to update its label. It is kept and called first;
    // replacing it outright would leave the label at its old text and the check of lStatus would
    // fail.
    auto status = window.Generation().Status;
    window.Generation().Status = [&](const QString& text) {
        status(text);
        if (text == QStringLiteral("Формирование...") && !seen) {
            seen = true;
            SaveScreenshot(&window, QStringLiteral("word_generation_running"));
        }
    };
    int done = 0;
    // Set before the window is shown, because the run begins after that and its end is reported
    // through this call.
    window.AfterGenerate = [&done](TFWordIntrp*) { ++done; };
    window.show();
    ASSERT_TRUE(WaitFor([&] { return done == 1; }));
    EXPECT_TRUE(seen);
    EXPECT_EQ(window.lStatus->text(), QStringLiteral("Документ сформирован"));
    EXPECT_EQ(window.bStop->text(), QStringLiteral("Закрыть"));
    EXPECT_TRUE(window.bPDF->isEnabled());
    EXPECT_TRUE(window.bEdit->isEnabled());
    SaveScreenshot(&window, QStringLiteral("word_generation_done"));
    // The path is copied while the window still has its document; the check after closing needs it
    // to see that the file is gone.
    const QString document = window.Generation().WorkFile;
    EXPECT_EQ(TextOf(document), QStringLiteral("Ответ: 42|"));
    EXPECT_TRUE(window.ProposedPdfName().endsWith(QStringLiteral("w.pdf")));
    window.bStop->click();
    EXPECT_FALSE(QFileInfo::exists(document));
}

// "Стоп" (or Esc) while the document is made asks first: Yes stops the run
// and the window closes by itself with nothing kept; No lets the run end
// and the window stays with its document.
TEST_F(WordGenerationTest, WindowAsksBeforeStopping)
{
    TTempUserSettings settings;
    const QString templ = Template(QStringLiteral("s.docx"), P(R("Ответ: ") + Fml("6*7")));
    struct TCase {
        const char* What;
        int Answer;
        bool Esc;
    };
    for (const TCase& c : {TCase{"Yes on Стоп", IDYES, false}, TCase{"No on Стоп", IDNO, false},
                           TCase{"Yes on Esc", IDYES, true}, TCase{"No on Esc", IDNO, true}}) {
        TBoxRecorder boxes(c.Answer);
        TFWordIntrp window(Settings(templ));
        // The question is to be raised once per run. The flag is set before the click, so the same
        // status coming again after a No does not press the button a second time.
        bool asked = false;
        auto status = window.Generation().Status;
        window.Generation().Status = [&](const QString& text) {
            status(text);
            if (text == QStringLiteral("Формирование...") && !asked) {
                asked = true;
                // In a Qt dialog the Esc key ends up in reject(), so calling it directly covers
                // the key without sending key events.
                if (c.Esc)
                    window.reject();
                else
                    window.bStop->click();
            }
        };
        int done = 0;
        window.AfterGenerate = [&done](TFWordIntrp*) { ++done; };
        window.show();
        ASSERT_TRUE(WaitFor([&] { return done == 1; })) << c.What;
        ASSERT_EQ(boxes.Boxes.size(), 1u) << c.What;
        EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Прервать формирование?")) << c.What;
        EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Формирование документа")) << c.What;
        // The mask keeps the bits for buttons, icon and default button and drops the other flags.
        // MB_DEFBUTTON1 is 0, so a box whose default is the second button, 0x100, would not match.
        EXPECT_EQ(boxes.Boxes[0].flags & 0x3FF, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) << c.What;
        const QString document = window.Generation().WorkFile;
        if (c.Answer == IDYES) {
            EXPECT_TRUE(window.Generation().Failed) << c.What;
            EXPECT_FALSE(window.bStop->isEnabled()) << c.What;
            ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); })) << c.What;
            EXPECT_FALSE(!document.isEmpty() && QFileInfo::exists(document)) << c.What;
        } else {
            EXPECT_FALSE(window.Generation().Failed) << c.What;
            // One more pass of events, so that a window about to close by itself would have done
            // so before the next check.
            QApplication::processEvents();
            EXPECT_TRUE(window.isVisible()) << c.What;
            EXPECT_EQ(window.lStatus->text(), QStringLiteral("Документ сформирован")) << c.What;
            EXPECT_EQ(TextOf(document), QStringLiteral("Ответ: 42|")) << c.What;
        }
        // Counted again at the end: neither the automatic closing after Yes nor the rest of the
        // run after No may bring a second question.
        EXPECT_EQ(boxes.Boxes.size(), 1u) << c.What;
    }
}

// Closing the window after the document was edited asks whether to save it
// into the output file; no question without an output file, without an
// edit or after a failed run.
TEST_F(WordGenerationTest, WindowAsksToSaveAnEditedDocument)
{
    TTempUserSettings settings;
    const QString good = Template(QStringLiteral("c.docx"), P(R("Ответ: ") + Fml("6*7")));
    // This template fails by the cancel formula ABORT, which shows no box. That matters here, as a
    // box from the failure would be counted as a question about saving.
    const QString cancelled = Template(QStringLiteral("x.docx"), P(R("a")),
                                       {{"tvsqlFmlCount", "1"}, {"tvsqlFml1Fml", "\"ABORT\""},
                                        {"tvsqlFml1Name", "CANCEL_PRINT"}});
    const QString output = Dir.filePath(QStringLiteral("out.docx"));
    const QString edited = Dir.filePath(QStringLiteral("edited.docx"));
    WriteDocx(edited, P(R("исправлено")));
    struct TCase {
        const char* What;
        QString Template;
        bool Output;
        bool Edit;
        int Answer;
        bool Asked;
        QString Saved;  // the output's text afterwards; "-" none
    };
    // The output file is written when the document is made, so No leaves Ответ: 42 in it and Yes
    // replaces that with the edited text. Without an output file there is nowhere to save to, and
    // after a failed run there is nothing to save; both close without a question.
    const std::vector<TCase> cases = {
        {"edited, Yes", good, true, true, IDYES, true, "исправлено|"},
        {"edited, No", good, true, true, IDNO, true, "Ответ: 42|"},
        {"not edited", good, true, false, IDYES, false, "Ответ: 42|"},
        {"no output file", good, false, true, IDYES, false, "-"},
        {"a failed run", cancelled, true, true, IDYES, false, "-"},
    };
    for (const TCase& c : cases) {
        // An output left by the case before would otherwise be read as the result of a run that
        // wrote none.
        QFile::remove(output);
        TBoxRecorder boxes(c.Answer);
        TWordSettings s = Settings(c.Template);
        if (c.Output)
            s.OutputFile = output;
        TFWordIntrp window(s);
        int done = 0;
        window.AfterGenerate = [&done](TFWordIntrp*) { ++done; };
        window.show();
        ASSERT_TRUE(WaitFor([&] { return done == 1; })) << c.What;
        TWordGeneration& g = window.Generation();
        const QString document = g.WorkFile;
        if (c.Edit && QFileInfo::exists(document)) {
            // the editor saved the document a moment later
            QFile::remove(document);
            QFile::copy(edited, document);
            QFile file(document);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // An edit is recognised by the file's time being later than the time the document was
            // made. Five seconds are added because the copy is made right after the run, and the
            // two times could be too close to tell apart. Qt sets the time on an open file only,
            // hence the opening above.
            file.setFileTime(g.MadeAt.addSecs(5), QFileDevice::FileModificationTime);
        }
        // The window of the failed run may have closed by itself already, so the button is pressed
        // only while it is still open.
        if (window.isVisible())
            window.bStop->click();
        ASSERT_TRUE(WaitFor([&] { return !window.isVisible(); })) << c.What;
        ASSERT_EQ(boxes.Boxes.size(), c.Asked ? 1u : 0u) << c.What;
        if (c.Asked) {
            EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Сохранить изменения в документе?")) << c.What;
            EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Накладная")) << c.What;
            EXPECT_EQ(boxes.Boxes[0].flags & 0x3FF, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) << c.What;
        }
        EXPECT_EQ(QFileInfo::exists(output) ? TextOf(output) : QStringLiteral("-"), c.Saved) << c.What;
        // without an output file the working copy goes with the window
        if (!c.Output)
            EXPECT_FALSE(QFileInfo::exists(document)) << c.What;
    }
}

// The Word editor of "cfg_editor" 2: the office program opens the document;
// a document it cannot read is reported and the editing ends normally; no
// office program to start is an error.
TEST_F(WordGenerationTest, WordEditorOpensTheDocument)
{
    // Makes the editor service available for the calls below; the release at the end of the test
    // takes it back, so later tests do not find it registered.
    RegisterWordGenerator();
    const QString document = Template(QStringLiteral("e.docx"), P(R("a")));
    struct TCase {
        const char* What;
        QString Path;
        bool Office;
        QStringList Boxes;  // box texts, the first line of each
        bool Raises;
        int Opened;
    };
    // A missing document gives two boxes, the reason and then the failed opening, and no
    // exception. Without an office program there is one box with the reason and an exception after
    // it that says Word cannot be started.
    const std::vector<TCase> cases = {
        {"a document", document, true, {}, false, 1},
        {"no such document", Dir.filePath(QStringLiteral("нет.docx")), true,
         {"Не удалось прочитать файл '" + QDir::toNativeSeparators(Dir.filePath(QStringLiteral("нет.docx"))) + "':",
          "Ошибка при открытии документа."},
         false, 0},
        {"no office program", document, false, {"LibreOffice не установлен"}, true, 0},
    };
    for (const TCase& c : cases) {
        // The log is kept in a file that lasts from case to case, so it is removed to count the
        // openings of this case alone.
        QFile::remove(Dir.filePath(QStringLiteral("office.log")));
        if (c.Office)
            StubOffice();
        else
            SetOfficeProgramForTest(QStringLiteral(""));
        TBoxRecorder boxes;
        bool raised = false;
        try {
            TService<IWordDocumentEditor>::Get().Call(c.Path);
        } catch (const Exception& e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("Не удается запустить Microsoft Word")) << c.What;
        }
        EXPECT_EQ(raised, c.Raises) << c.What;
        QStringList texts;
        for (const TMessageBoxRequest& box : boxes.Boxes)
            texts << box.text.section(QLatin1Char('\n'), 0, 0).left(c.Office ? 1000 : 25);
        EXPECT_EQ(texts, c.Boxes) << c.What;
        // The office program runs as a separate process and writes its log a little later, hence
        // the waiting. The count is taken again after another pass of events, to notice a document
        // opened twice.
        if (c.Office)
            EXPECT_TRUE(WaitFor([&] { return int(OfficeLog().size()) == c.Opened; })) << c.What;
        QApplication::processEvents();
        EXPECT_EQ(int(OfficeLog().size()), c.Opened) << c.What;
    }
    ReleaseWordGenerator();
}

// The way from the print interpreter to the Word generator through the registered services: first
// a file made without a window, then the window shown modally. After the release the services must
// be gone again.
TEST_F(WordGenerationTest, ReachedByThePrintInterpreter)
{
    TTempUserSettings settings;
    RegisterWordGenerator();
    EXPECT_TRUE(DocumentFacts().IsWordDocument(QStringLiteral(".docx")));
    EXPECT_TRUE(DocumentFacts().WordUsable());
    EXPECT_EQ(DocumentFacts().WordVersion(), 16);
    const QString templ = Template(QStringLiteral("i.docx"), P(Fml(QStringLiteral("ПАРАМ*2"))));
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    TPrintInterpr in(nullptr, &Ev, setup);
    in.TemplateFile = templ;
    in.Caption = QStringLiteral("Накладная");
    // The formula ПАРАМ*2 takes this parameter, so 21 gives the 42 expected below. Asking is
    // turned off, because a question to the user would hold up the test.
    TAnyParam* param = AddAnyParam(in.Params, QStringLiteral("ПАРАМ"));
    param->SetValueText(QStringLiteral("21"), 0);
    param->SetAsk(false);
    // the file without a window, in the work folder; "..\" is the folder above the configuration's
    QDir(Dir.path()).mkdir(QStringLiteral("conf"));
    // The work folder is given relative to this one: from conf/ the path "..\work" leads to work
    // next to it. It is written with a backslash, which has to be understood on other platforms as
    // well.
    DatFolderOf.DatFolder = Dir.filePath(QStringLiteral("conf")) + QLatin1Char('/');
    Params.Values[QStringLiteral("cfg_p_rab")] = QStringLiteral("..\\work");
    const QString made = in.MakeDocumentFile();
    EXPECT_EQ(made, Dir.filePath(QStringLiteral("work/i.docx")));
    EXPECT_EQ(TextOf(made), QStringLiteral("42|"));
    // The made file takes its name from the template. A second one does not overwrite the first
    // but gets a number, so i.docx is followed by i1.docx.
    EXPECT_EQ(in.MakeDocumentFile(), Dir.filePath(QStringLiteral("work/i1.docx")));
    // Run does not return while its window is open, so a timer, which keeps firing inside the
    // modal loop, has to close it. It waits for the button to read Закрыть: pressed earlier, the
    // same button would stop the run and bring up a question.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* w = qobject_cast<TFWordIntrp*>(QApplication::activeModalWidget()))
            if (w->bStop->text() == QStringLiteral("Закрыть"))
                w->bStop->click();
    });
    closer.start();
    EXPECT_EQ(in.Run(prShow, false, nullptr, false, nullptr), 1);
    ReleaseWordGenerator();
    EXPECT_FALSE(DocumentFacts().Generate);
}

}  // namespace wordgeneration_test
