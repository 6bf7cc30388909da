/*
 * Tests how a print form is laid out page by page, together with the helpers it relies on:
 * interval overlap, document kinds, output file names, RTF reading and writing, marker replacement
 * and print hooks. A run starts with a page number of 0 or -1, and pages are then asked for from 1
 * on; the producer lowers the number when the page does not exist, which is how the tests count
 * pages. Layout rules are checked with fake elements that log their calls, then with forms written
 * to a stream, printed to PDF and previewed. Printer, message boxes and number format are replaced
 * for each test.
 */
#include "Screenshots.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "printforms/MFPreview.h"
#include "printforms/PageSetupTestUtil.h"
#include "printforms/PrintFormTestData.h"
#include "printforms/PrintPages.h"
#include "printforms/PrintInterpr.h"
#include "printforms/PrtItem.h"
#include "commonwin/RtfText.h"
#include "screenforms/FormTestUtil.h"

#include <QImage>
#include <QProcess>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Element stand-in for the page producer: grows by a set height and can ask
// to be offered again.
class TFakeElement : public TPFICtl {
public:
    // The rectangle is in printer pixels, counted from the top of the first page. grow is added to
    // the designed height on printing, so a rectangle from 100 to 200 with grow 30 ends at 230.
    TFakeElement(TPrintInterpr* in, const QString& name, TPageRect rect, bool fixed, int64_t grow = 0)
        : TPFICtl(name, in), Fixed(fixed), Grow(grow)
    {
        SetPageRect(rect);
    }
    // Called with draw set to print the element and without it to finish it on a page. True asks
    // the producer to offer the element's place in the list again.
    bool Print(bool draw) override
    {
        // Logs, for example, "print:2@10": the call, the page, and the top edge measured on that
        // page.
        Calls << QString("%1:%2@%3").arg(draw ? "print" : "finish").arg(Pass.Page).arg(Pass.Rect[1]);
        if (draw) {
            // The producer reads the rendered height to decide how far the elements below have to
            // move.
            Pass.RenderedHeight = Pass.Rect[3] - Pass.Rect[1] + Grow;
            Interpreter->GetPageCanvas(Pass.Page);
            Pass.Done = true;
            return false;
        }
        if (!HandOver)
            return false;
        // as a table does: its place goes to what it produced
        TPFICtls& list = Interpreter->Elements;
        // The index is taken before the deletion, so the successor lands in exactly the same place
        // and is the next one offered.
        const int index = list.IndexOf(this);
        list.Delete(index);
        list.Insert(index, HandOver);
        // Cleared so that a second finish returns false; otherwise the element would ask to be
        // offered again.
        HandOver = nullptr;
        return true;
    }
    TPropValue GetProperty(int code) const override
    {
        // Answers the question about the fixed height from the test's own flag and leaves other
        // codes to the base class.
        if (code == ppFixedHeight)
            return TPropValue(MakePropCode(quint16(code)), Fixed);
        return TPFICtl::GetProperty(code);
    }
    bool Fixed;
    int64_t Grow;
    // The element that takes over this one's place on finishing, or null for none. Not owned.
    TFakeElement* HandOver = nullptr;
    QStringList Calls;
};

// Base for the tests that need an interpreter: a printer of 600 dpi, the names SUM (1234.5) and
// NAME in the evaluator, and message boxes collected in Boxes and answered with OK.
class PrintInterprTest : public PageSetupTest {
protected:
    PrintInterprTest()
    {
        // The function scopes come first and are destroyed last, so they are there for as long as
        // the interpreter exists.
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        // Set before the printer setup is created, since the pixel values expected in the tests
        // are worked out for 600 dpi.
        printers.Dpi = 600;
        SetAppPrinter(nullptr);
        Values = new TEvIdsBF(QStringLiteral("VALUES"), QString());
        Values->Add(new TEvIdConst("SUM", "СУММА", 1234.5, QString()));
        Values->Add(new TEvIdConst("NAME", "ИМЯ", QStringLiteral("Иванов"), QString()));
        Ev.AddIds(Values, true, true);
        Setup = std::make_unique<TWizPrinter>(QString());
        Setup->LoadPapers(true);
        In = std::make_unique<TPrintInterpr>(nullptr, &Ev, *Setup);
    }
    ~PrintInterprTest() override
    {
        // The interpreter goes before the setup it was built on, and both go before the functions
        // are destroyed.
        In.reset();
        Setup.reset();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
    TServiceScope<IPrinterSystem> scope{&printers};
    // Numbers are expected with a decimal point, such as 1234.5, whatever the machine's settings;
    // the old ones are restored afterwards.
    struct TPointLocale {
        TFormatSettings Saved = FormatSettings();
        TPointLocale() { FormatSettings().DecimalSeparator = u'.'; }
        ~TPointLocale() { FormatSettings() = Saved; }
    } Locale;
    QStringList Boxes;
    // Declared after Boxes, which its lambda fills, so the list exists for as long as messages can
    // arrive.
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        return IDOK;
    }};
    TEvaluate Ev{QString(), 0, false};
    TEvIdsBF* Values = nullptr;
    std::unique_ptr<TWizPrinter> Setup;
    std::unique_ptr<TPrintInterpr> In;

    int64_t H() const { return Setup->GetPrintableHeight(); }

    // Produces pages from 1 until the producer lowers the number.
    int PageTotal()
    {
        // Starting a run places the elements anew, so a test can call this several times on the
        // same elements.
        int start = 0;
        In->ProducePage(start, nullptr);
        for (int n = 1;; ++n) {
            int asked = n;
            QPicture picture;
            In->ProducePage(asked, &picture);
            // For a form of one page, asking for 1 leaves the number alone and asking for 2 brings
            // back 1, which is the total.
            if (asked != n)
                return asked;
        }
    }

    TTestForm Form(std::vector<TTestElement> controls, std::vector<TPropValue> rootProps = {})
    {
        TTestForm form;
        form.Form = TTestElement("TWizFormPrt", "Форма", {0, 0, 100, 100}, std::move(rootProps));
        form.HasTree = true;
        form.Pages = {TParentProp("Main", "Main")};
        // All elements given here belong to the single page Main, whatever page they carried
        // before.
        for (TTestElement& c : controls)
            c.Page = 0;
        form.Controls = std::move(controls);
        return form;
    }
};

TEST(PrintLayout, VerticalOverlapOfOpenIntervals)
{
    struct Case {
        int64_t t1, b1, t2, b2;
        bool overlap;
    };
    // Every row agrees with t1 < b2 and t2 < b1. Touching ranges fail because 100 < 100 is false;
    // a flat line at 5 inside 0 to 10 passes with 5 < 10 and 0 < 5. The third row is the second
    // with the ranges swapped.
    const Case cases[] = {
        {0, 100, 100, 200, false},  // touching
        {0, 101, 100, 200, true},   {100, 200, 0, 101, true}, {0, 50, 60, 80, false},
        {10, 20, 0, 100, true},     // inside
        {0, 100, 10, 20, true},     // around
        {5, 5, 0, 10, true},        // a flat line inside
        {0, 10, 10, 10, false},     // a flat line on the edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerticalOverlap(c.t1, c.b1, c.t2, c.b2), c.overlap) << c.t1 << "-" << c.b1 << " " << c.t2 << "-" << c.b2;
}

TEST(PrintLayout, DocumentKindsFromTheFourFacts)
{
    struct Case {
        const char* file;
        bool word, office;
        int kind;
    };
    // A .doc file goes to Word if it is usable and otherwise to OpenOffice; PDF follows the same
    // preference with kinds of its own. The .odt file keeps its kind even when neither program is
    // there, and the case of the extension does not matter.
    const Case cases[] = {
        {"a.doc", true, false, dkWord},        {"a.DOCX", true, true, dkWord},
        {"a.doc", false, true, dkOpenOffice},  {"a.doc", false, false, dkNone},
        {"a.odt", false, false, dkOpenOffice}, {"a.odt", true, true, dkOpenOffice},
        {"a.pdf", true, false, dkPdfWord},     {"a.PDF", false, true, dkPdfOpenOffice},
        {"a.pdf", false, false, dkNone},       {"a.txt", true, true, dkNone},
        {"a", true, true, dkNone},
    };
    for (const Case& c : cases) {
        TDocumentFacts facts;
        facts.IsOpenOfficeDocument = [](const QString& e) { return e.compare(".odt", Qt::CaseInsensitive) == 0; };
        facts.WordUsable = [&] { return c.word; };
        facts.OpenOfficeInstalled = [&] { return c.office; };
        facts.WordVersion = [] { return 11; };
        SetDocumentFacts(facts);
        EXPECT_EQ(GetDocumentKind(c.file), c.kind) << c.file << c.word << c.office;
    }
    // The facts are global and their lambdas refer to the loop's variables, so they have to be
    // cleared before anything else asks them.
    SetDocumentFacts({});
    EXPECT_EQ(GetDocumentKind("a.pdf"), dkNone) << "no generators: nothing printable";
}

TEST(PrintLayout, OutputFileTakesTheTemplatesType)
{
    struct Case {
        const char* output;
        const char* templ;
        const char* loaded;
    };
    // The output keeps its extension if it is of the template's family or a PDF, with its spelling
    // untouched ("x.DOC"). Otherwise the template's extension replaces it, or is appended when
    // there is none. An empty name stays empty, so it does not turn into ".doc".
    const Case cases[] = {
        {"/out/x.txt", "t.doc", "/out/x.doc"}, {"x.docx", "t.doc", "x.docx"}, {"x.pdf", "t.doc", "x.pdf"},
        {"x", "t.doc", "x.doc"},               {"x.DOC", "t.doc", "x.DOC"},   {"x.doc", "t.odt", "x.odt"},
        {"x.PDF", "t.odt", "x.PDF"},           {"", "t.doc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustOutputExtension(c.output, c.templ), c.loaded) << c.output << " " << c.templ;
    // Here a missing extension is filled in from the template, and a .docx is accepted for a .doc
    // template because both are Word files.
    EXPECT_EQ(CheckOutputFile("x", "t.doc", dkWord), "x.doc");
    EXPECT_EQ(CheckOutputFile("x", "t.pdf", dkPdfWord), "x.pdf");
    EXPECT_EQ(CheckOutputFile("x", "t.odt", dkOpenOffice), "x.odt");
    EXPECT_EQ(CheckOutputFile("x.docx", "t.doc", dkWord), "x.docx");
    // Caught by hand because the text matters too: it names both files without their folders.
    try {
        CheckOutputFile("/a/x.odt", "/b/t.doc", dkWord);
        ADD_FAILURE() << "differing types accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не совпадают типы файлов шаблона (t.doc) и печатной формы (x.odt)\nПечать невозможна");
    }
}

TEST(PrintLayout, OtherKindFunctions)
{
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    // The extension is recognised with or without its dot and in either case.
    EXPECT_TRUE(IsPdfDocument("pdf", true));
    EXPECT_TRUE(IsPdfDocument(".PdF", true));
    EXPECT_FALSE(IsPdfDocument("", false));
    EXPECT_FALSE(IsPdfDocument(".", false));
    EXPECT_FALSE(IsPdfDocument(".doc", true));
    // One message in all: of the five calls, only the refusal of .doc with the flag set reports
    // anything.
    EXPECT_EQ(boxes, QStringList{"Тип документа .doc не соответствует документу PDF."});

    TDocumentFacts facts;
    // The lambdas below read these variables by reference, so changing one takes effect without
    // setting the facts again.
    int version = 11;
    bool word = true;
    bool office = true;
    facts.WordUsable = [&] { return word; };
    facts.WordVersion = [&] { return version; };
    facts.OpenOfficeInstalled = [&] { return office; };
    SetDocumentFacts(facts);
    // Version 11 gives .DOC and 12 gives .docx. Without Word the choice falls to OpenOffice's
    // .ODT, and without both there is no default.
    EXPECT_EQ(DefaultDocumentExtension(), ".DOC");
    version = 12;
    EXPECT_EQ(DefaultDocumentExtension(), ".docx");
    word = false;
    EXPECT_EQ(DefaultDocumentExtension(), ".ODT");
    office = false;
    EXPECT_EQ(DefaultDocumentExtension(), "");

    QString message;
    // With the flag off, the reason for a refusal comes back through the pointer.
    EXPECT_TRUE(CheckDocumentType(".docx", false, &message));
    EXPECT_FALSE(CheckDocumentType(".xls", false, &message));
    EXPECT_EQ(message, "Тип документа .xls не соответствует документу Microsoft Word, OpenOffice или PDF.");
    // Has to happen before the local variables that the lambdas refer to go out of scope.
    SetDocumentFacts({});
}

TEST(RtfText, SubsetSurvivesARoundTrip)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("DejaVu Serif")});
    bold.setFontPointSize(14);
    QTextCharFormat coloured;
    coloured.setForeground(QColor(200, 10, 20));
    coloured.setBackground(QColor(192, 192, 192));
    coloured.setFontItalic(true);
    coloured.setFontUnderline(true);
    // Marks the text as protected, the property by which marker text is later told from ordinary
    // text.
    coloured.setProperty(RtfProtectedProperty, true);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    // Braces and the backslash are control characters in RTF and survive only if the writer
    // escapes them; the Cyrillic letters and the number sign test the characters outside ASCII.
    cursor.insertText(QStringLiteral("Счёт {№} 1\\2"), bold);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    cursor.insertText(QStringLiteral("«С:СУММА:»"), coloured);
    cursor.insertText(QStringLiteral(" конец"), QTextCharFormat());

    QTextDocument back;
    ReadRtf(WriteRtf(doc), back);
    // Stops the test if a paragraph is missing, because the checks below go straight to the first
    // and second block.
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    const QTextBlock first = back.firstBlock();
    // The mask leaves out the vertical bits of the alignment, which are not under test.
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat f1 = first.begin().fragment().charFormat();
    EXPECT_EQ(f1.fontWeight(), QFont::Bold);
    EXPECT_EQ(f1.fontPointSize(), 14);
    EXPECT_EQ(f1.fontFamilies().toStringList().value(0), "DejaVu Serif");
    const QTextBlock second = first.next();
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    const QTextFragment marker = second.begin().fragment();
    EXPECT_EQ(marker.text(), "«С:СУММА:»");
    const QTextCharFormat f2 = marker.charFormat();
    EXPECT_TRUE(IsProtected(f2));
    EXPECT_TRUE(f2.fontItalic());
    EXPECT_TRUE(f2.fontUnderline());
    EXPECT_EQ(f2.foreground().color(), QColor(200, 10, 20));
    EXPECT_EQ(f2.background().color(), QColor(192, 192, 192));
    // Steps to the second fragment, the plain text after the marker: protection must end where the
    // marker ends.
    EXPECT_FALSE(IsProtected((++second.begin()).fragment().charFormat()));

    // alignment set inside a group stays with its paragraph
    QTextDocument centred2;
    ReadRtf("{\\rtf1{\\pard\\qc{\\b Title}}}", centred2);
    EXPECT_EQ(centred2.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(RtfText, ReadsWhatTheDesignerWrites)
{
    struct Case {
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain \\'d1\\'f7\\'e5\\'f2\\par }",
         QStringLiteral("Счет\n")},
        {"{\\rtf1{\\*\\generator Msftedit;}{\\stylesheet{Normal;}}\\uc1\\u1040?\\u1041?x\\tab y}",
         QStringLiteral("АБx\ty")},
        {"{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        {"просто текст", QStringLiteral("просто текст")},
        {"{\\rtf1 unclosed {\\b bold", QStringLiteral("unclosed bold")},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ReadRtf(c.rtf, doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.rtf.constData();
    }
}

TEST_F(PrintInterprTest, MarkersSplitAtFirstAndLastColonAndOnlyWhenProtected)
{
    struct Case {
        QByteArray rtf;
        QString expected;
    };
    // The expression lies between the first and the last colon, so the quoted "a:b" keeps its own
    // colon. In the third case the marker is not protected and stays as ordinary text.
    const Case cases[] = {
        {RtfWithMarker("Итого ", "«С:SUM:»"), QStringLiteral("Итого 1234.5")},
        {RtfWithMarker("", "«N:\"a:b\":»"), QStringLiteral("a:b")},
        {RtfWithMarker("x ", "«С:SUM:»", false), QStringLiteral("x «С:SUM:»")},
        {RtfWithMarker("", "«L:NAME:»"), QStringLiteral("Иванов")},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ReadRtf(c.rtf, doc);
        SubstituteMarkers(doc, Ev, In->OwnScope, nullptr, true, nullptr);
        EXPECT_EQ(doc.toPlainText(), c.expected) << c.rtf.constData();
    }
    // the silver of a marker turns white
    QTextDocument doc;
    ReadRtf(RtfWithMarker("", "«L:NAME:»"), doc);
    SubstituteMarkers(doc, Ev, In->OwnScope, nullptr, true, nullptr);
    EXPECT_EQ(doc.firstBlock().begin().fragment().charFormat().background().color(), QColor(Qt::white));
}

TEST_F(PrintInterprTest, TotalsAccumulateAndReplace)
{
    TPrtItogList totals;
    // Replacing a marker changes the document, so each round reads a fresh one, as each printed
    // row would. With the flag set, the value is both inserted and added to the totals.
    for (int i = 0; i < 3; ++i) {
        QTextDocument row;
        ReadRtf(RtfWithMarker("", "«:SUM:»"), row);
        SubstituteMarkers(row, Ev, In->OwnScope, &totals, true, nullptr);
    }
    QTextDocument total;
    ReadRtf(RtfWithMarker("", "«:SUM:»"), total);
    // With the flag off, the same expression takes the collected sum and not its current value: 3
    // * 1234.5 = 3703.5.
    SubstituteMarkers(total, Ev, In->OwnScope, &totals, false, nullptr);
    EXPECT_EQ(total.toPlainText(), "3703.5");
}

TEST_F(PrintInterprTest, NoElementsGiveOneEmptyPage)
{
    // Page 0 starts the run and yields no page; the first real request follows with 1.
    int page = 0;
    In->ProducePage(page, nullptr);
    page = 1;
    QPicture picture;
    In->ProducePage(page, &picture);
    EXPECT_EQ(page, 1);
    ASSERT_EQ(In->PageCount(), 1);
    EXPECT_TRUE(In->PageAt(0)->Complete);
    page = 2;
    In->ProducePage(page, &picture);
    EXPECT_EQ(page, 1) << "the page after the last";
    EXPECT_EQ(In->PageCount(), 1);
}

TEST_F(PrintInterprTest, SideBySideGrowthMovesOnlyWhatDoesNotOverlap)
{
    // left and right overlap between 150 and 200 and so form a group whose designed bottom is the
    // lower of the two, 260. Growth counts only beyond that bottom.
    TFakeElement left(In.get(), "left", {0, 100, 500, 200}, false, 30);
    TFakeElement right(In.get(), "right", {600, 150, 900, 260}, false, 0);
    TFakeElement beside(In.get(), "beside", {1000, 250, 1200, 300}, true);  // overlaps the right one
    TFakeElement below(In.get(), "below", {0, 400, 500, 450}, true);
    TFakeElement touching(In.get(), "touching", {0, 260, 500, 280}, true);  // touches the right one
    // Added in the order of their top edges: 100, 150, 250, 260 and 400.
    for (TFakeElement* e : {&left, &right, &beside, &touching, &below})
        In->Elements.Add(e);
    EXPECT_EQ(PageTotal(), 1);
    // the left one rendered to 230 against the group's designed bottom 260: nothing moves
    EXPECT_EQ(below.GetPageRect().Top, 400);
    // 100 + 100 + 200 = 400, which is 140 past 260. The elements that start at 260 and 400
    // therefore move to 400 and 540.
    left.Grow = 200;  // renders to 400, 140 below the group's bottom
    EXPECT_EQ(PageTotal(), 1);
    EXPECT_EQ(beside.GetPageRect().Top, 250) << "overlaps the last of the group: stays";
    EXPECT_EQ(touching.GetPageRect().Top, 400);
    EXPECT_EQ(below.GetPageRect().Top, 540);
    EXPECT_EQ(right.Calls.filter("print").size(), 2) << "one print per run";
}

TEST_F(PrintInterprTest, GrowingElementOfferedAgainAndPagesAhead)
{
    TFakeElement first(In.get(), "first", {0, 0, 100, 50}, false);
    // Ten pixels below the end of the first page, so it is logged at position 10 of page 2.
    TFakeElement next(In.get(), "next", {0, H() + 10, 100, H() + 60}, true);
    TFakeElement produced(In.get(), "produced", {0, 70, 100, 90}, true);
    In->Elements.Add(&first);
    In->Elements.Add(&next);
    // On finishing, the first element is replaced by the produced one, which must then be printed
    // on the same page, before the next element.
    first.HandOver = &produced;
    int page = 0;
    In->ProducePage(page, nullptr);
    // Page 2 is asked for without page 1, so the producer has to build page 1 on the way. The call
    // logs below show that no element was printed twice.
    page = 2;  // two pages ahead of none
    QPicture picture;
    In->ProducePage(page, &picture);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(In->PageCount(), 2);
    EXPECT_TRUE(In->PageAt(0)->Complete);
    EXPECT_EQ(first.Calls, QStringList({"print:1@0", "finish:1@0"}));
    EXPECT_EQ(produced.Calls, QStringList({"print:1@70", "finish:1@70"})) << "offered in the place of the first";
    EXPECT_EQ(next.Calls, QStringList({"print:2@10", "finish:2@10"}));
    // Asking past the end lowers the number to the last page and must not disturb the pages
    // already built.
    page = 3;
    In->ProducePage(page, &picture);
    EXPECT_EQ(page, 2);
}

TEST_F(PrintInterprTest, ElementsFromTheFormStream)
{
    const QByteArray text = RtfWithMarker("Сумма: ", "«С:SUM:»");
    // Two properties are bad on purpose: a colour that is a word and a position of 31 bytes. Each
    // gives one message, and the form still loads.
    TTestForm form = Form({
        TTestElement("TWizCtlEditPrt", "Текст", {0, 0, 10, 10},
                     {Prop(ppPosition, Position(10, 20, 60, 30)), Prop(ppRichText, text),
                      Prop(ppBackColour, QStringLiteral("красный")), Prop(ppFrame, true)}),
        TTestElement("TWizCtlLinePrt", "Горизонталь", {0, 0, 10, 10}, {Prop(ppPosition, Position(0, 40, 50, 42))}),
        TTestElement("TWizCtlLinePrt", "Вертикаль", {0, 0, 10, 10}, {Prop(ppPosition, Position(0, 50, 2, 52))}),
        TTestElement("TWizCtlShapePrt", "Рамка", {0, 0, 10, 10},
                     {Prop(ppPosition, QByteArray(31, '\0')), Prop(ppFrameColour, QStringLiteral("255"))}),
    });
    ASSERT_TRUE(In->LoadForm(WriteForm(form)));
    ASSERT_EQ(In->Elements.GetCount(), 4);
    // The static_cast checks nothing, so the classes assumed below must match those in the form
    // above.
    const auto find = [&](const QString& name) { return static_cast<TPFICtl*>(In->Elements.FindElement(name)); };
    // 600 dpi: 10 mm = 236.2, 20 mm = 472.4, 60 mm = 1417.3
    EXPECT_EQ(find("Текст")->GetPageRect(), (TPageRect{236, 472, 1417, 709}));
    // A line keeps one dimension of its box. The wider box, 50 by 2 mm, becomes horizontal along
    // its top edge; the square one, 2 by 2 mm, becomes vertical along its left edge.
    EXPECT_EQ(find("Горизонталь")->GetPageRect(), (TPageRect{0, 945, 1181, 945}));
    EXPECT_EQ(find("Вертикаль")->GetPageRect(), (TPageRect{0, 1181, 0, 1228}));
    auto* text0 = static_cast<TFICtlEditPrt*>(find("Текст"));
    EXPECT_EQ(text0->BackColour, "16777215") << "a colour that is no number keeps the default";
    EXPECT_TRUE(text0->Frame);
    auto* shape = static_cast<TPFICtlShape*>(find("Рамка"));
    EXPECT_EQ(shape->GetPageRect(), TPageRect{}) << "a position not of 32 bytes is refused";
    EXPECT_EQ(shape->LineColour, "255");
    // The messages come in the order of the elements, the colour before the position.
    ASSERT_EQ(Boxes.size(), 2);
    EXPECT_TRUE(Boxes[0].contains("красный"));
    EXPECT_TRUE(Boxes[1].contains("32 байта"));
    EXPECT_EQ(PageTotal(), 1);
    EXPECT_TRUE(text0->Pass.Evaluated);
    QTextDocument printed;
    // Printing writes the replaced text back into RichText, so the element itself no longer holds
    // the marker.
    ReadRtf(text0->RichText, printed);
    EXPECT_EQ(printed.toPlainText(), "Сумма: 1234.5");
    // printing after the preview lays the same elements out again, markers
    // already replaced and nothing left placed from the first run
    EXPECT_EQ(PageTotal(), 1);
    ReadRtf(text0->RichText, printed);
    EXPECT_EQ(printed.toPlainText(), "Сумма: 1234.5");
    EXPECT_EQ(text0->Pass.Rect[1], 472) << "placed from its page rectangle again";
}

TEST_F(PrintInterprTest, RefusedClassesAndDamagedPageSetup)
{
    struct Case {
        TTestForm form;
        QString message;
    };
    // The second form's page setup ends 47 bytes after offset 52 and is refused; the form loaded
    // at the end of the test has 48 and passes, so the two fix the limit. The third has a negative
    // offset.
    std::vector<Case> cases;
    cases.push_back({Form({TTestElement("TWizCtlButton", "Кнопка", {0, 0, 1, 1})}),
                     "Элемент TWizCtlButton не поддерживается в данном мастере форм."});
    cases.push_back({Form({}, {Prop(ppPageSetup, PageSetupBlock(52, 52 + 47, {1, 2, 3, 4}))}), "блок короче 102 байт"});
    cases.push_back({Form({}, {Prop(ppPageSetup, PageSetupBlock(-5, 60, {1, 2, 3, 4}))}), "Настройки страницы повреждены"});
    for (Case& c : cases) {
        Boxes.clear();
        // A new interpreter for each form, so that a refused load leaves nothing behind for the
        // next.
        TPrintInterpr in(nullptr, &Ev, *Setup);
        EXPECT_FALSE(in.LoadForm(WriteForm(c.form)));
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes[0].contains(c.message)) << Boxes[0].toStdString();
    }
    TPrintInterpr in(nullptr, &Ev, *Setup);
    EXPECT_TRUE(in.LoadForm(WriteForm(Form({}, {Prop(ppPageSetup, PageSetupBlock(52, 52 + 48, {150, 160, 170, 180}))}))));
    // The block's four values arrive in the order 2, 0, 3, 1 of the margin numbers. They differ
    // from each other, so a mix-up would show.
    EXPECT_EQ(Setup->GetMargin(2), 150);
    EXPECT_EQ(Setup->GetMargin(0), 160);
    EXPECT_EQ(Setup->GetMargin(3), 170);
    EXPECT_EQ(Setup->GetMargin(1), 180);
}

TEST_F(PrintInterprTest, ShapeOverTwoPagesDrawsEachEdgeOnce)
{
    const double pageMm = Setup->PrinterToMmY(H());
    // The frame begins 20 mm above the end of the first page and ends 30 mm into the second.
    TTestForm form = Form({TTestElement("TWizCtlShapePrt", "Рамка", {0, 0, 1, 1},
                                        {Prop(ppPosition, Position(10, pageMm - 20, 50, pageMm + 30))})});
    ASSERT_TRUE(In->LoadForm(WriteForm(form)));
    int page = -1;
    In->ProducePage(page, nullptr);  // to the printer: printer pixels
    QPicture first;
    QPicture second;
    page = 1;
    In->ProducePage(page, &first);
    page = 2;
    In->ProducePage(page, &second);
    ASSERT_EQ(page, 2);
    // Draws a recorded page onto a white image of the printable size, so that single pixels can be
    // tested for ink.
    const auto image = [&](const QPicture& p) {
        QImage img(Setup->GetPrintableWidth(), int(H()), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.drawPicture(0, 0, p);
        return img;
    };
    const QImage a = image(first);
    const QImage b = image(second);
    const int left = Setup->MmToPrinterX(10);
    // Halfway between the sides at 10 and 50 mm, so ink found here belongs to a top or bottom
    // edge.
    const int mid = Setup->MmToPrinterX(30);
    const int top1 = int(Setup->MmToPrinterY(pageMm - 20));
    EXPECT_NE(a.pixel(mid, top1), qRgb(255, 255, 255)) << "top edge on the first page";
    // Just above the page's end, where the side must still be drawn.
    EXPECT_NE(a.pixel(left, int(H()) - 5), qRgb(255, 255, 255)) << "side on the first page";
    EXPECT_NE(b.pixel(left, 5), qRgb(255, 255, 255)) << "side on the second page";
    const TPFICtl* shape = In->Elements.Item(0);
    // The rectangle runs on through all pages; taking off one page height gives the position on
    // the second.
    const int64_t bottom2 = shape->GetPageRect().Bottom - H();
    EXPECT_NE(b.pixel(mid, int(bottom2)), qRgb(255, 255, 255)) << "bottom edge on the last page";
    EXPECT_EQ(b.pixel(mid, 0), qRgb(255, 255, 255)) << "no top edge on the second page";
}

TEST_F(PrintInterprTest, FixedAndGrowingTextAcrossPages)
{
    QByteArray lines = "{\\rtf1\\ansi\\pard\\plain\\fs24 ";
    for (int i = 1; i <= 150; ++i)
        lines += "Строка " + QByteArray::number(i) + "\\par ";
    lines += "}";
    QTextDocument check;
    ReadRtf(lines, check);
    // Each of the 150 \\par marks opens a new paragraph, which leaves an empty one at the end.
    ASSERT_EQ(check.blockCount(), 151);
    struct Case {
        bool fixed;
        double topMm, bottomMm;
        int pages;
    };
    const double pageMm = Setup->PrinterToMmY(H());
    // The text is the same in all three cases and far longer than the boxes. With a fixed height
    // only the box counts: the second one is 30 mm high and crosses the page end after 10 mm,
    // giving two pages.
    const Case cases[] = {
        {true, 10, 40, 1},                    // fixed, inside the page
        {true, pageMm - 10, pageMm + 20, 2},  // fixed, below the printable bottom
        {false, 10, 20, 3},                   // growing: 150 lines run on
    };
    for (const Case& c : cases) {
        TPrintInterpr in(nullptr, &Ev, *Setup);
        TTestForm form = Form({TTestElement("TWizCtlEditPrt", "Текст", {0, 0, 1, 1},
                                            {Prop(ppPosition, Position(10, c.topMm, 100, c.bottomMm)),
                                             Prop(ppRichText, lines), Prop(ppFixedHeight, c.fixed)})});
        ASSERT_TRUE(in.LoadForm(WriteForm(form)));
        int page = -1;
        in.ProducePage(page, nullptr);
        int n = 1;
        // Ends at the first number the producer lowers, so n is one past the last page.
        for (;; ++n) {
            int asked = n;
            in.ProducePage(asked, nullptr);
            if (asked != n)
                break;
        }
        EXPECT_EQ(n - 1, c.pages) << c.fixed << " " << c.topMm;
    }
}

TEST_F(PrintInterprTest, FormOfTextFrameLineAndRowsToPdfAndPreview)
{
    // The header announces code page 1251, so the row texts are added in that encoding. The
    // three-digit numbers keep "Строка 001" from matching inside another row.
    QByteArray rows = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0\\fs20 ";
    for (int i = 1; i <= 120; ++i)
        rows += Cp1251(QStringLiteral("Строка %1 ").arg(i, 3, 10, QLatin1Char('0'))) + "\\par ";
    rows += "}";
    const QByteArray title = RtfWithMarker("\\qc\\b\\fs32 " + QStringLiteral("Ведомость для "), "«:NAME:»");
    // The rows are designed only 5 mm high, from 25 to 30 mm, and the footer starts at 32. With
    // 120 lines the rows grow over several pages and have to push the footer along.
    TTestForm form = Form({
        TTestElement("TWizCtlEditPrt", "Заголовок", {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 5, 150, 15)), Prop(ppRichText, title), Prop(ppFrame, true),
                      Prop(ppBackColour, QStringLiteral("14737632"))}),
        TTestElement("TWizCtlShapePrt", "Рамка", {0, 0, 1, 1},
                     {Prop(ppPosition, Position(5, 2, 155, 18)), Prop(ppFrameColour, QStringLiteral("255"))}),
        TTestElement("TWizCtlLinePrt", "Черта", {0, 0, 1, 1}, {Prop(ppPosition, Position(10, 20, 150, 21))}),
        TTestElement("TWizCtlEditPrt", "Строки", {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 25, 150, 30)), Prop(ppRichText, rows),
                      Prop(ppFixedHeight, false)}),
        TTestElement("TWizCtlEditPrt", "Подвал", {0, 0, 1, 1},
                     {Prop(ppPosition, Position(10, 32, 150, 40)),
                      Prop(ppRichText, RtfWithMarker(QStringLiteral("Конец ведомости"), ""))}),
    });
    ASSERT_TRUE(In->LoadForm(WriteForm(form)));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('|').toStdString();
    ASSERT_TRUE(PrintPages(&TPrintInterpr::PageSource, In.get(), *Setup));
    QString pages;
    // The count is what follows the six characters of "Pages:".
    for (const QString& line : RunPdfTool("pdfinfo", {printers.File}).split('\n'))
        if (line.startsWith("Pages:"))
            pages = line.mid(6).trimmed();
    EXPECT_EQ(pages, "3");
    const QString text = RunPdfTool("pdftotext", {"-layout", printers.File, "-"});
    qsizetype at = text.indexOf("Ведомость для Иванов");
    EXPECT_GE(at, 0) << text.left(400).toStdString();
    // Searching on from the last hit proves that the rows come after the title and in order, with
    // none lost at a page break.
    for (int i = 1; i <= 120; ++i) {
        const qsizetype next = text.indexOf(QStringLiteral("Строка %1").arg(i, 3, 10, QLatin1Char('0')), at);
        ASSERT_GT(next, at) << i;
        at = next;
    }
    EXPECT_GT(text.indexOf("Конец ведомости"), at) << "the footer moved below the grown rows";

    // Runs on the interpreter that has just printed, without loading the form again.
    TMFPreview preview(&TPrintInterpr::PageSource, In.get(), *Setup);
    preview.resize(900, 1000);
    preview.show();
    SaveScreenshot(&preview, QStringLiteral("print-form-page1"));
    preview.GoToPage(2);
    EXPECT_EQ(preview.GetPage(), 2);
    SaveScreenshot(&preview, QStringLiteral("print-form-page2"));
    // The preview settles on the page number the producer lowers to, here the third and last.
    preview.GoToPage(5);
    EXPECT_EQ(preview.GetPage(), 3) << "no page after the last";
}

// Static because hooks are plain functions without a place for a test's state; each case clears
// it.
std::vector<int32_t>& HookCodes()
{
    static std::vector<int32_t> codes;
    return codes;
}

int32_t DecliningHook(TAppContextRec* context, int32_t code, TMasOb*, void*)
{
    // Without a context, -100 is logged in place of the code, which makes the comparison of codes
    // fail.
    HookCodes().push_back(context ? code : -100);
    // Returning 0 declines: after the starting code 0 this hook gets neither code 2 nor the
    // finishing code 1.
    return 0;
}

int32_t WillingHook(TAppContextRec* context, int32_t code, TMasOb*, void*)
{
    HookCodes().push_back(context ? code : -100);
    return 1;
}

TEST_F(PrintInterprTest, HooksComeOnlyFromTheProgramOrThePluginFolder)
{
    RegisterPrintHook("Willing", &WillingHook);
    RegisterPrintHook("Declining", &DecliningHook);
    struct Case {
        const char* module;
        const char* function;
        bool found;
        QString box;
        std::vector<int32_t> codes;  // after start and finish
    };
    // An empty function name counts as found but gives no hook, so no codes follow. An unknown
    // name without a module reports the function; a full path, a path with "..", and a name that
    // does not exist report the module.
    const Case cases[] = {
        {"", "", true, "", {}},
        {"", "Willing", true, "", {0, 2, 1}},
        {"", "Declining", true, "", {0}},
        {"", "Missing", false, "Не найдена функция\nMissing", {}},
        {"/usr/lib/libc.so.6", "printf", false, "Не загрузить модуль, необходимый для выполнения операции:\n/usr/lib/libc.so.6", {}},
        {"../hooks.dll", "Hook", false, "Не загрузить модуль, необходимый для выполнения операции:\n../hooks.dll", {}},
        {"NOSUCH.DLL", "Hook", false, "Не загрузить модуль, необходимый для выполнения операции:\nNOSUCH.DLL", {}},
    };
    for (const Case& c : cases) {
        Boxes.clear();
        HookCodes().clear();
        // Starts as null, so after a failed search StartHook and FinishHook have nothing to call
        // and the list of codes stays empty.
        TPrintHook hook = nullptr;
        EXPECT_EQ(FindPrintHook(c.module, c.function, hook), c.found) << c.module << c.function;
        EXPECT_EQ(Boxes.join('|'), c.box);
        TPrintInterpr in(nullptr, &Ev, *Setup);
        in.StartHook(hook);
        in.FinishHook();
        EXPECT_EQ(HookCodes(), c.codes) << c.function;
    }
    // The registry is global, so both names are taken out again for the tests that follow.
    RegisterPrintHook("Willing", nullptr);
    RegisterPrintHook("Declining", nullptr);
}

}  // namespace
