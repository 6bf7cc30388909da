// An internal print form laid out and printed: 200 text, frame and line
// elements with a 2,000-line growing text, or with a table of 2,000 rows
// from a print hook's row list, paginated and printed to PDF (aim: under
// 3 s), and a produced page asked again (aim: under 30 ms).
#include "BenchOffscreenMain.h"
#include "BenchPdfPrinters.h"
#include "common/NumUtils.h"
#include "evaluator/Evaluate.h"
#include "printforms/PrintInterpr.h"
#include "printforms/PrintPages.h"
#include "printforms/PrtMasob.h"
#include "printforms/WizPrinter.h"
#include "reports/PrtInfo.h"
#include "screenforms/MasOb.h"
#include "screenforms/WizRW.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// Builds a print form as bytes in memory, hands it to a TPrintInterpr and times either layout with
// printing or the production of a single page. TElement objects carry the class, name and
// properties that TFWStreamW writes, Form strings them into one buffer, and RowsHook supplies rows
// when the form holds a grid. The two printing benchmarks load the form and pass the interpreter
// to PrintPages inside the timed loop, while BM_PageShownAgain loads it once beforehand. A TScope
// has to be alive first, since it installs the rounding switch and the printer system.
struct TElement : TWizBaseProp {
    QString Class, Name;
    std::vector<TPropValue> Props;
    void GetClassName(QString& c) const override { c = Class; }
    void GetName(QString& n) const override { n = Name; }
    // A fixed 1 by 1 box; the elements that Form places carry their real position in the
    // ppPosition property.
    void GetBounds(TFWRect& b) const override { b = TFWRect{0, 0, 1, 1}; }
    // An index at or past the end yields an empty TPropValue, so a caller may ask beyond the last
    // property without knowing the count. The index must not be negative.
    TPropValue GetProperty(int i) const override { return i < int(Props.size()) ? Props[size_t(i)] : TPropValue(); }
    TParentProp GetPage() const override { return TParentProp(); }
};

// Packs the four sides as little-endian 64-bit integers in units of 1/10,000 mm, with left, top,
// right and bottom at byte offsets 0, 8, 16 and 24: a left side of 10 mm is stored as 100000. The
// cast cuts off fractions, which loses nothing for the whole millimetres passed here.
QByteArray Position(double l, double t, double r, double b)
{
    QByteArray bytes(32, '\0');
    const double mm[4] = {l, t, r, b};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint64>(qint64(mm[i] * 10000), bytes.data() + 8 * i);
    return bytes;
}

TPropValue Prop(int code, const QVariant& v) { return TPropValue(MakePropCode(quint16(code)), v); }

// The row list "ROWS": 2,000 rows of a number and an amount.
int32_t RowsHook(TAppContextRec*, int32_t code, TMasOb* places, void* argument)
{
    // The hook is a plain function, so its state between calls lives in statics. Code 8 writes
    // through the two pointers, so code 2 must have come first, and one row list at a time can be
    // served.
    static int at = 0;
    static TMesto* number = nullptr;
    static TMesto* amount = nullptr;
    // The codes drive a cursor: 5 rewinds it, 6 steps on, 7 reports the end and 8 fills the cells
    // from the current row. The position counts from 0, so 7 answers 1 once rows 0 to 1999 have
    // gone by.
    switch (code) {
    case 2: {
        auto* list = new TPrtMasob();
        list->Name = QStringLiteral("ROWS");
        const auto place = [list](const QString& name) {
            TMesto* p = list->AddMesto(
                MakeRef<TMesto>(TMName(name, QStringLiteral("ROW"), QString(), name, QString(), QString(), name), 0));
            p->Value = TMValue(0.0);
            return p;
        };
        number = place(QStringLiteral("N"));
        amount = place(QStringLiteral("AMOUNT"));
        // The argument is cast without a check, so code 2 must be called with a TTovsList.
        static_cast<TTovsList*>(argument)->Add(list);
        return 1;
    }
    case 5:
        at = 0;
        return 1;
    case 6:
        ++at;
        return 1;
    case 7:
        return at >= 2000 ? 1 : 0;
    case 8:
        // The first row, at = 0, gives N 1 and AMOUNT 0; the last, at = 1999, gives N 2000 and
        // AMOUNT 2498.75.
        number->Value = TMValue(double(at + 1));
        amount->Value = TMValue(at * 1.25);
        (void)places;
        return 1;
    default:
        return 1;
    }
}

// Puts the formula in a protected RTF group between « and », written as the hex escapes ab and bb
// of code page 1251. ROW.N comes out as «:ROW.N».
QByteArray MarkerRtf(const char* formula)
{
    return QByteArray("{\\rtf1\\ansi\\ansicpg1251\\pard\\plain\\fs20 {\\protect \\'ab:") + formula + "\\'bb}\\par}";
}

// Writes the root element in a group of its own, then a second group with the parent property Main
// and the 200 elements. An integer follows each element: 0 at the top level, the band number for
// the cells of a grid.
QByteArray Form(bool withTable = false)
{
    QByteArray lines = "{\\rtf1\\ansi\\pard\\plain\\fs20 ";
    for (int i = 1; i <= 2000; ++i)
        lines += "Row " + QByteArray::number(i) + " of the statement, amount and sum\\par ";
    lines += "}";
    std::vector<TElement> elements;
    for (int i = 0; i < 200; ++i) {
        TElement e;
        e.Name = QStringLiteral("E%1").arg(i);
        // Elements come in blocks of twenty, 12 mm apart within a block and 250 mm from block to
        // block. Element 45 has i % 20 = 5 and i / 20 = 2, so its top is 5 + 60 + 500 = 565 mm.
        const double top = 5 + (i % 20) * 12;
        const int kind = i % 3;
        e.Class = kind == 0 ? QStringLiteral("TWizCtlEditPrt") : kind == 1 ? QStringLiteral("TWizCtlShapePrt") : QStringLiteral("TWizCtlLinePrt");
        e.Props.push_back(Prop(ppPosition, Position(10, top + (i / 20) * 250, 150, top + 10 + (i / 20) * 250)));
        // Element 0 is the growing text: it gets the 2,000 lines and a ppFixedHeight of false,
        // while the other texts keep one short line and a fixed height. With a table it gets no
        // text here, because it turns into the grid below.
        if (kind == 0 && !(withTable && i == 0)) {
            e.Props.push_back(Prop(ppRichText, i == 0 ? lines : QByteArray("{\\rtf1 Text element\\par}")));
            e.Props.push_back(Prop(ppFixedHeight, i != 0));
        }
        if (withTable && i == 0) {
            // Replaces the class and the whole property list set above. ROWS has to stay the name
            // that RowsHook gives its list.
            e.Class = QStringLiteral("TWizCtlGridPrt");
            e.Props = {Prop(ppPosition, Position(10, top, 190, top + 20)), Prop(ppDataSource, QStringLiteral("ROWS"))};
        }
        elements.push_back(e);
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TFWStreamW writer(&buffer);
    writer.BeginGroup();
    TElement root;
    root.Class = QStringLiteral("TWizFormPrt");
    root.Name = QStringLiteral("Form");
    writer.WriteElement(root);
    writer.EndGroup();
    writer.BeginGroup();
    writer.WriteParentProp(TParentProp(QStringLiteral("Main"), QStringLiteral("Main")));
    for (const TElement& e : elements) {
        writer.WriteElement(e);
        writer.GetObjectWriter()->WriteInt(0);
        if (e.Class != QStringLiteral("TWizCtlGridPrt"))
            continue;
        // header, two detail cells and a total, each 6 mm high
        writer.BeginGroup();
        // The cells refer to the bands by position, so this order matters: 0 is Header, 1 is
        // Details and 2 is Itogi.
        for (const char* band : {"Header", "Details", "Itogi"})
            writer.WriteParentProp(TParentProp(QString::fromLatin1(band), QString::fromLatin1(band)));
        const struct {
            int Band;
            double Left;
            const char* Formula;
        } cells[] = {{0, 0, "ROW.N"}, {1, 0, "ROW.N"}, {1, 60, "ROW.AMOUNT"}, {2, 60, "ROW.AMOUNT"}};
        int n = 0;
        for (const auto& c : cells) {
            TElement cell;
            cell.Class = QStringLiteral("TWizCtlEditPrt");
            cell.Name = QStringLiteral("C%1").arg(++n);
            // A cell is 50 mm wide, so the one at 60 spans 60 to 110 and stays clear of the one at
            // 0 to 50.
            cell.Props = {Prop(ppPosition, Position(c.Left, 0, c.Left + 50, 6)), Prop(ppRichText, MarkerRtf(c.Formula))};
            writer.WriteElement(cell);
            writer.GetObjectWriter()->WriteInt(c.Band);
        }
        writer.EndGroup();
    }
    writer.EndGroup();
    return buffer.data();
}

// Member order matters. Members are destroyed in reverse, so each service scope ends before the
// object it was given, and the temporary folder outlives the printers object whose File lies in
// it.
struct TScope {
    TBenchNoRounding rounding;
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    QTemporaryDir dir;
    TBenchPdfPrinters printers;
    TServiceScope<IPrinterSystem> printerScope{&printers};
    TScope()
    {
        printers.File = dir.filePath(QStringLiteral("bench.pdf"));
        SetAppPrinter(nullptr);
    }
};

void BM_PaginateAndPrint(benchmark::State& state)
{
    TScope scope;
    const QByteArray form = Form();
    for (auto _ : state) {
        // Setup, evaluator and interpreter are made anew in each pass, so loading the papers and
        // the form counts in the time along with pagination and printing.
        TWizPrinter setup{QString()};
        setup.LoadPapers(true);
        TEvaluate ev{QString(), 0, false};
        TPrintInterpr in(nullptr, &ev, setup);
        if (!in.LoadForm(form) || !PrintPages(&TPrintInterpr::PageSource, &in, setup))
            state.SkipWithError("not printed");
    }
}
BENCHMARK(BM_PaginateAndPrint)->Unit(benchmark::kMillisecond);

void BM_TableOf2000RowsToPdf(benchmark::State& state)
{
    TScope scope;
    RegisterPrintHook(QStringLiteral("BenchRows"), &RowsHook);
    const QByteArray form = Form(true);
    for (auto _ : state) {
        TWizPrinter setup{QString()};
        setup.LoadPapers(true);
        TEvaluate ev{QString(), 0, false};
        TPrintInterpr in(nullptr, &ev, setup);
        TPrintHook hook = nullptr;
        FindPrintHook(QString(), QStringLiteral("BenchRows"), hook);
        // The hook is started ahead of LoadForm because the grid in the form names the row list
        // that the hook makes.
        in.StartHook(hook);
        if (!in.LoadForm(form) || !PrintPages(&TPrintInterpr::PageSource, &in, setup))
            state.SkipWithError("not printed");
        // Two detail cells for each of 2,000 rows make at least 4,000 elements. The form itself
        // has 200 elements and four cells, so this tells an expanded table from a print that
        // merely succeeded.
        if (in.Elements.GetCount() < 2000 * 2)
            state.SkipWithError("the table did not expand");
    }
    // Puts null under the name, so that the hook does not stay registered for whatever runs next
    // in the process.
    RegisterPrintHook(QStringLiteral("BenchRows"), nullptr);
}
BENCHMARK(BM_TableOf2000RowsToPdf)->Unit(benchmark::kMillisecond);

void BM_PageShownAgain(benchmark::State& state)
{
    TScope scope;
    TWizPrinter setup{QString()};
    setup.LoadPapers(true);
    TEvaluate ev{QString(), 0, false};
    TPrintInterpr in(nullptr, &ev, setup);
    in.LoadForm(Form());
    int page = 0;
    // Pages 0 to 5 are asked in order before the loop and without a picture, so page 3 has already
    // been produced when the timing starts.
    in.ProducePage(page, nullptr);
    for (int n = 1; n <= 5; ++n) {
        page = n;
        in.ProducePage(page, nullptr);
    }
    for (auto _ : state) {
        // Set afresh in each pass, so that a change ProducePage might make to its argument does
        // not carry over.
        page = 3;
        QPicture picture;
        in.ProducePage(page, &picture);
        benchmark::DoNotOptimize(picture.size());
    }
}
BENCHMARK(BM_PageShownAgain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
