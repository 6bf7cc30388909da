/*
 * Builds a print form from its stream and paints it page by page into QPicture records. LoadForm
 * goes through the element tree twice, first to create the elements and then to give them their
 * properties, and leaves them sorted from top to bottom. ProducePage then takes elements in that
 * order, fills the Pass record of the one at hand and calls Print(true) to draw and Print(false)
 * to finish; the height reported through Pass moves the elements below. The element list, its
 * cursor NextElement and the page list are shared by these steps, so a form must be loaded before
 * pages are asked for, and a page number of zero or less restarts the layout. Beside this stand
 * the helpers that choose a document kind and output name by extension, and those that find and
 * call a form's hook function.
 */
#include "printforms/PrintInterpr.h"

#include "common/MessageBox.h"
#include "commonwin/AppContext.h"
#include "platform/DllFunc.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "printforms/PrintGrid.h"
#include "printforms/PrtItem.h"
#include "printforms/PrtMasob.h"
#include "commonwin/RtfText.h"
#include "printforms/WizPrinter.h"
#include "screenforms/WizRW.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtEndian>

#include <QHash>

#include <algorithm>

namespace {

// One set of callbacks serves the whole process. It is created on first use, so it can be reached
// before SetDocumentFacts has run; the helpers below therefore test a callback before calling it.
TDocumentFacts& Facts()
{
    static TDocumentFacts facts;
    return facts;
}

// Lets callers pass "pdf" or ".pdf" alike. Empty text stays empty instead of turning into a lone
// dot.
QString DottedExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

// Takes the text after the last dot, with the dot put back: "act.2.doc" gives ".doc". A name
// without a suffix gives an empty string, which the callers treat as "no extension".
QString ExtensionOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// A supplied predicate replaces the built-in test completely: .doc and .docx are then accepted
// only if it accepts them.
bool IsWordExtension(const QString& extension)
{
    if (Facts().IsWordDocument)
        return Facts().IsWordDocument(extension);
    return extension.compare(QLatin1String(".doc"), Qt::CaseInsensitive) == 0 ||
           extension.compare(QLatin1String(".docx"), Qt::CaseInsensitive) == 0;
}

// There is no built-in list here: without the callback no extension counts as an OpenOffice one.
bool IsOpenOfficeExtension(const QString& extension)
{
    return Facts().IsOpenOfficeDocument && Facts().IsOpenOfficeDocument(extension);
}

// A missing callback reads as "not available", and the Word version as 0, so the choices below
// work with no facts set.
bool WordUsable() { return Facts().WordUsable && Facts().WordUsable(); }
int WordVersion() { return Facts().WordVersion ? Facts().WordVersion() : 0; }
bool OpenOfficeInstalled() { return Facts().OpenOfficeInstalled && Facts().OpenOfficeInstalled(); }

// A colour number of the designer: blue, green, red from the high byte down.
QColor DesignColour(const QString& text)
{
    bool ok = false;
    // The low byte is red: "255" gives pure red, and "16711680", which is 0xFF0000, gives pure
    // blue. Text that is not a decimal number, empty text included, is painted black.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return QColor(Qt::black);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// A colour text is taken only when it is a number; otherwise the element
// keeps what it had and the designer's mistake is shown.
void SetColourText(QString& target, const TPropValue& value, const QString& element)
{
    const QString text = value.Value.toString().trimmed();
    bool ok = false;
    // Only the ok flag matters here. The text itself is stored, trimmed, because DesignColour
    // parses it again when painting and TFICtlEditPrt::Print compares it as text.
    text.toLongLong(&ok);
    if (!ok) {
        ShowErrorMessage(QStringLiteral("Цвет \"") + text + QStringLiteral("\" элемента ") + element +
                         QStringLiteral(" не является числом; оставлен цвет по умолчанию"));
        return;
    }
    target = text;
}

// Pass rectangles are kept in printer pixels. When the pages are made for the screen they are
// converted here at the last moment, and heights measured on the canvas go back through
// FromCanvasY.
int64_t ToCanvasX(const TPrintInterpr& in, int64_t v) { return in.ToPrinter ? v : in.Printer.PrinterToScreenX(v); }
int64_t ToCanvasY(const TPrintInterpr& in, int64_t v) { return in.ToPrinter ? v : in.Printer.PrinterToScreenY(v); }
int64_t FromCanvasY(const TPrintInterpr& in, int64_t v) { return in.ToPrinter ? v : in.Printer.ScreenToPrinterY(int(v)); }

// Lays the text out page by page from the pass's page: a fixed-height
// element fills its rectangle and goes on only when the page cut it; a
// growing one goes on while lines remain.
void RenderRichText(QTextDocument& text, TPrintInterpr& in, TPrintPass& pass)
{
    TWizPrinter& printer = in.Printer;
    const int dpiX = in.ToPrinter ? printer.PrinterDpiX() : TWizPrinter::ScreenDpiX();
    const int dpiY = in.ToPrinter ? printer.PrinterDpiY() : TWizPrinter::ScreenDpiY();
    // The one-pixel image is there for its resolution alone: the layout takes font sizes in pixels
    // from it. 600 dpi divided by 0.0254 gives 23622 dots per metre.
    QImage device(1, 1, QImage::Format_ARGB32);
    device.setDotsPerMeterX(qRound(dpiX / 0.0254));
    device.setDotsPerMeterY(qRound(dpiY / 0.0254));
    text.documentLayout()->setPaintDevice(&device);
    text.setDocumentMargin(0);
    const int64_t left = ToCanvasX(in, pass.Rect[0]);
    const int64_t right = ToCanvasX(in, pass.Rect[2]);
    const int64_t top = ToCanvasY(in, pass.Rect[1]);
    const int64_t bottom = ToCanvasY(in, pass.Rect[3]);
    const int64_t pageHeight = ToCanvasY(in, printer.GetPrintableHeight());
    // The width is kept at 1 or more because a negative text width tells QTextDocument not to wrap
    // at all.
    text.setTextWidth(qreal(std::max<int64_t>(1, right - left)));

    // Bottom edges of the text lines, measured from the top of the document. Pages are broken at
    // these values, so a line is not split between two pages.
    std::vector<qreal> lineEnds;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const qreal y = text.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lineEnds.push_back(y + line.y() + line.height());
        }
    }

    pass.RenderedHeight = 0;
    const int64_t height = bottom - top;
    int64_t printed = 0;
    // The document height already painted; the next page starts its text from here. nextLine is
    // the matching index in lineEnds.
    qreal consumed = 0;
    size_t nextLine = 0;
    bool first = true;
    try {
        for (;;) {
            QPainter* canvas = in.GetPageCanvas(pass.Page);
            int64_t t = 0;
            int64_t b = 0;
            // For a fixed height of 500 at top 800 on a page of 1000, the first part has 200
            // pixels of room. If the last line that fits ends at 180, the next page gets 500 - 180
            // = 320, so the line that was held back still has its place.
            if (pass.FixedHeight) {
                t = first ? top : 0;
                // the line the page cut off goes on with the rest: a row
                // of a table crossing the page is not lost
                b = first ? bottom : height - int64_t(std::floor(consumed));
            } else {
                t = first ? top : 0;
                b = pageHeight;
            }
            bool cut = false;
            if (b > pageHeight) {
                b = pageHeight;
                cut = true;
            }
            // A rectangle that starts below the page end would give a negative room; it counts as
            // none.
            const qreal room = qreal(std::max<int64_t>(0, b - t));
            size_t last = nextLine;
            while (last < lineEnds.size() && lineEnds[last] - consumed <= room)
                ++last;
            // a line taller than a whole page is printed cut rather than never
            if (last == nextLine && nextLine < lineEnds.size() && t == 0 && !pass.FixedHeight)
                ++last;
            // The painted part ends at the bottom of the last line that fits, not at the page
            // edge, so the line after it does not show its upper half here.
            const qreal end = last > nextLine ? lineEnds[last - 1] : consumed;
            if (end > consumed) {
                canvas->save();
                // Moves the document so that the height already consumed falls on the top of this
                // part: with t = 0 and consumed = 180 it is drawn 180 higher. The clip rectangles
                // below are in document coordinates, since they are set after this shift.
                canvas->translate(qreal(left), qreal(t) - consumed);
                canvas->setClipRect(QRectF(0, consumed, qreal(right - left), end - consumed));
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = QRectF(0, consumed, qreal(right - left), end - consumed);
                text.documentLayout()->draw(canvas, context);
                // The canvas is shared with the other elements of the page, so the shift and the
                // clip must not outlive this part.
                canvas->restore();
            }
            // A fixed element uses up its band even where it is blank; a growing one counts its
            // lines alone, rounded up so that a fraction of a pixel does not let the next element
            // touch it.
            const int64_t used = pass.FixedHeight ? b - t : int64_t(std::ceil(end - consumed));
            printed += used;
            // Reported in printer pixels, because ProducePage adds it to page rectangles in that
            // unit. It is updated on each page, so an exception further on leaves the height of
            // what was really drawn.
            pass.RenderedHeight = FromCanvasY(in, printed);
            ++pass.Page;
            const bool progressed = last > nextLine;
            consumed = end;
            nextLine = last;
            first = false;
            const bool more = pass.FixedHeight ? cut && printed < height : nextLine < lineEnds.size();
            if (!more || (!pass.FixedHeight && !progressed))
                break;
        }
    } catch (const std::exception&) {
        // the element keeps what it printed
    }
    // The layout still points to the local image, which is about to go out of scope, so the
    // pointer has to be cleared first.
    text.documentLayout()->setPaintDevice(nullptr);
    // Tells ProducePage to pass over this element when the cursor reaches it later, as happens
    // when it was printed beside a neighbour.
    pass.Done = true;
}

// Hooks built into the program, by function name; FindPrintHook looks here when a form names no
// module.
QHash<QString, TPrintHook>& OwnHooks()
{
    static QHash<QString, TPrintHook> hooks;
    return hooks;
}

// Load errors are told in the interpreter's own words.
class TQuietDllFunc : public TDllFunc {
protected:
    void ReportLoadError(const Exception&) override {}
};

struct TMarker {
    QString Name;
    QString Formula;
    QString Options;
};

// Expects the marker with both of its quotes, which are cut off first. The outermost colons divide
// it, so colons inside the formula survive: «Sum:a:b:F» gives the name Sum, the formula a:b and
// the options F.
TMarker SplitMarker(const QString& marker)
{
    // «name:formula:options»
    const QString inner = marker.mid(1, marker.size() - 2);
    TMarker parts;
    const qsizetype first = inner.indexOf(QLatin1Char(':'));
    const qsizetype last = inner.lastIndexOf(QLatin1Char(':'));
    // Without a colon the whole text is the name, and the formula stays empty.
    if (first < 0) {
        parts.Name = inner;
        return parts;
    }
    parts.Name = inner.left(first);
    if (last > first) {
        parts.Formula = inner.mid(first + 1, last - first - 1);
        parts.Options = inner.mid(last + 1);
    } else {
        parts.Formula = inner.mid(first + 1);
    }
    return parts;
}

}  // namespace

// Edges that merely touch do not overlap: 0 to 100 and 100 to 200 give false, 0 to 101 and 100 to
// 200 give true. A flat line at 150 overlaps a band from 100 to 200, but one lying exactly on the
// band's top does not. Sorting, grouping and shifting all rely on this one test.
bool VerticalOverlap(int64_t top1, int64_t bottom1, int64_t top2, int64_t bottom2)
{
    return (top1 > top2 || bottom1 > top2) && (top1 < bottom2 || bottom1 < bottom2);
}

void SetDocumentFacts(const TDocumentFacts& facts) { Facts() = facts; }
const TDocumentFacts& DocumentFacts() { return Facts(); }

bool IsPdfDocument(const QString& extension, bool report)
{
    const QString dotted = DottedExtension(extension);
    const bool pdf = dotted.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0;
    if (!pdf && report)
        ShowErrorMessage(QStringLiteral("Тип документа ") + extension + QStringLiteral(" не соответствует документу PDF."));
    return pdf;
}

// Goes by the name alone; the file is not opened. dkNone can mean an unknown extension as well as
// a known one for which neither Word nor OpenOffice is available. Word is preferred where both
// could serve.
int GetDocumentKind(const QString& fileName)
{
    const QString extension = ExtensionOf(fileName);
    if (extension.isEmpty())
        return dkNone;
    if (IsWordExtension(extension))
        return WordUsable() ? dkWord : OpenOfficeInstalled() ? dkOpenOffice : dkNone;
    if (IsOpenOfficeExtension(extension))
        return dkOpenOffice;
    if (IsPdfDocument(extension, false))
        return WordUsable() ? dkPdfWord : OpenOfficeInstalled() ? dkPdfOpenOffice : dkNone;
    return dkNone;
}

// Checks the type of the document, not whether a program for it is installed. The message text is
// stored on failure even when it is not shown, and is left untouched on success.
bool CheckDocumentType(const QString& extension, bool report, QString* message)
{
    const QString dotted = DottedExtension(extension);
    if (!dotted.isEmpty() && (IsWordExtension(dotted) || IsOpenOfficeExtension(dotted) || IsPdfDocument(dotted, false)))
        return true;
    const QString text = QStringLiteral("Тип документа ") + extension +
                         QStringLiteral(" не соответствует документу Microsoft Word, OpenOffice или PDF.");
    if (message)
        *message = text;
    if (report)
        ShowErrorMessage(text);
    return false;
}

QString DefaultDocumentExtension()
{
    // Word reads .docx by itself from version 12 on. A version that is not known comes as 0 and
    // therefore gets the older format.
    if (WordUsable())
        return WordVersion() < 12 ? QStringLiteral(".DOC") : QStringLiteral(".docx");
    if (OpenOfficeInstalled())
        return QStringLiteral(".ODT");
    return QString();
}

// A second registration under the same name replaces the first, and a null hook removes the entry.
void RegisterPrintHook(const QString& function, TPrintHook hook)
{
    if (hook)
        OwnHooks().insert(function, hook);
    else
        OwnHooks().remove(function);
}

// True with a null hook means that the form names no function, which is not an error; false means
// that one was named but cannot be had, and the user has been told. Callers must look at both the
// answer and the hook.
bool FindPrintHook(const QString& module, const QString& function, TPrintHook& hook)
{
    hook = nullptr;
    if (function.isEmpty())
        return true;
    if (module.isEmpty()) {
        hook = OwnHooks().value(function);
    } else {
        try {
            FindPluginLibrary(module);  // refuses a folder in the name
        } catch (const Exception&) {
            ShowErrorMessage(QStringLiteral("Не загрузить модуль, необходимый для выполнения операции:\n") + module);
            return false;
        }
        // the library stays loaded for the rest of the process
        static std::vector<std::unique_ptr<TDllFunc>> loaded;
        auto func = std::make_unique<TQuietDllFunc>();
        func->Load(module, function);
        // The address is cast without a check of the signature, so a module's function has to
        // match TPrintHook exactly. The loader object is kept only if the function was found;
        // otherwise it is destroyed at the end of this block.
        hook = reinterpret_cast<TPrintHook>(func->Function);
        if (hook)
            loaded.push_back(std::move(func));
    }
    if (!hook) {
        ShowErrorMessage(QStringLiteral("Не найдена функция\n") + function);
        return false;
    }
    return true;
}

namespace {

// True when the output keeps its own extension beside the template's.
bool KeepsOwnExtension(const QString& outputExt, const QString& templateExt)
{
    // The rule works in one direction: .docx output is accepted for a .doc template, but .doc
    // output for a .docx template is not. No extension counts as accepted too, so callers that
    // need one test for that themselves.
    if (outputExt.isEmpty() || outputExt.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
        return true;
    if (outputExt.compare(QLatin1String(".docx"), Qt::CaseInsensitive) == 0 &&
        templateExt.compare(QLatin1String(".doc"), Qt::CaseInsensitive) == 0)
        return true;
    return outputExt.compare(templateExt, Qt::CaseInsensitive) == 0;
}

QString WithExtension(const QString& file, const QString& extension)
{
    const QString own = ExtensionOf(file);
    return file.left(file.size() - own.size()) + extension;
}

}  // namespace

// Corrects a wrong extension quietly, where CheckOutputFile refuses it. With the template act.doc,
// "out.rtf" and "out" both become "out.doc", while "out.docx" and "out.pdf" stay as they are.
QString AdjustOutputExtension(const QString& outputFile, const QString& templateFile)
{
    if (outputFile.isEmpty())
        return outputFile;
    const QString outputExt = ExtensionOf(outputFile);
    const QString templateExt = ExtensionOf(templateFile);
    if (outputExt.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
        return outputFile;
    if (outputExt.isEmpty() || !KeepsOwnExtension(outputExt, templateExt))
        return WithExtension(outputFile, templateExt);
    return outputFile;
}

QString CheckOutputFile(const QString& outputFile, const QString& templateFile, int kind)
{
    if (outputFile.isEmpty())
        return outputFile;
    const QString outputExt = ExtensionOf(outputFile);
    // A missing extension passes this test and is filled in below from the document kind; the kind
    // has no say when the name already carries an extension.
    if (!KeepsOwnExtension(outputExt, ExtensionOf(templateFile)))
        throw Exception(QStringLiteral("Не совпадают типы файлов шаблона (") + QFileInfo(templateFile).fileName() +
                        QStringLiteral(") и печатной формы (") + QFileInfo(outputFile).fileName() +
                        QStringLiteral(")\nПечать невозможна"));
    if (!outputExt.isEmpty())
        return outputFile;
    switch (kind) {
    case dkWord:
        return outputFile + QStringLiteral(".doc");
    case dkPdfWord:
        return outputFile + QStringLiteral(".pdf");
    case dkOpenOffice:
        return outputFile + QStringLiteral(".odt");
    default:
        return outputFile;
    }
}

// ---- pages

TPrtPage::~TPrtPage() { Canvas.reset(); }

// Destroying the painter ends the recording. ProducePage does this before it copies the picture,
// since a QPicture is complete only after its painter has finished.
void TPrtPage::SetComplete(bool complete)
{
    Complete = complete;
    if (complete)
        Canvas.reset();
}

// One painter stays open for the whole page, because starting again on the same QPicture would
// begin a new recording. It points to Metafile, which is why the destructor releases it first.
QPainter* TPrtPage::OpenCanvas()
{
    if (!Canvas)
        Canvas = std::make_unique<QPainter>(&Metafile);
    return Canvas.get();
}

// ---- elements

TPFICtl::TPFICtl(const QString& name, TPrintInterpr* interpreter) : TCreateCtl(name), Interpreter(interpreter)
{
    Pass.ElementName = name;
}

// The base class knows the position alone and silently ignores other codes, so derived classes can
// pass on whatever they do not handle.
void TPFICtl::ApplyProperty(const TPropValue& value)
{
    if (value.Code != ppPosition)
        return;
    const QByteArray bytes = value.Value.toByteArray();
    // The exact size is what makes the four 8-byte reads below valid. ApplyElementProperties shows
    // the exception and goes on with the element's next property.
    if (bytes.size() != 32)
        throw Exception(QStringLiteral("Неверное положение элемента ") + Name + QStringLiteral(": ожидалось 32 байта, получено ") +
                        QString::number(bytes.size()));
    // Left, top, right and bottom, little-endian, in ten-thousandths of a millimetre: 2100000 is
    // 210 mm. The conversion uses the printer as it is set up now, so the form's page setup must
    // have been applied before.
    for (int i = 0; i < 4; ++i)
        m_designRect[size_t(i)] = qFromLittleEndian<qint64>(bytes.constData() + 8 * i);
    const TWizPrinter& printer = Interpreter->Printer;
    m_pageRect.Left = printer.MmToPrinterX(double(m_designRect[0]) / 10000.0);
    m_pageRect.Top = printer.MmToPrinterY(double(m_designRect[1]) / 10000.0);
    m_pageRect.Right = printer.MmToPrinterX(double(m_designRect[2]) / 10000.0);
    m_pageRect.Bottom = printer.MmToPrinterY(double(m_designRect[3]) / 10000.0);
}

// The bare "true" means that the element has no such property of its own. Read as a flag it makes
// the element fixed in height and framed; read as text by FillPass it becomes an empty string.
TPropValue TPFICtl::GetProperty(int code) const
{
    switch (code) {
    case ppFixedHeight:
    case ppFrame:
    case ppBackColour:
    case ppFrameColour:
    case ppPictureFile:
    case ppTableForm:
        return TPropValue(MakePropCode(quint16(code)), true);
    default:
        return TPropValue();
    }
}

bool TPFICtl::GetFixedHeight() const
{
    const TPropValue value = GetProperty(ppFixedHeight);
    return value.Value.toBool();
}

void TFICtlEditPrt::ApplyProperty(const TPropValue& value)
{
    switch (value.Code) {
    case ppRichText:
        RichText = value.Value.toByteArray();
        break;
    case ppFixedHeight:
        FixedHeight = value.Value.toBool();
        break;
    case ppFrame:
        Frame = value.Value.toBool();
        break;
    case ppBackColour:
        SetColourText(BackColour, value, Name);
        break;
    case ppFrameColour:
        SetColourText(FrameColour, value, Name);
        break;
    default:
        TPFIWinCtl::ApplyProperty(value);
    }
}

// Answers with its own FixedHeight, so an edit can be a growing element, unlike those that leave
// the question to the base class.
TPropValue TFICtlEditPrt::GetProperty(int code) const
{
    const TPropCode c = MakePropCode(quint16(code));
    switch (code) {
    case ppFixedHeight:
        return TPropValue(c, FixedHeight);
    case ppFrame:
        return TPropValue(c, Frame);
    case ppBackColour:
        return TPropValue(c, BackColour);
    case ppFrameColour:
        return TPropValue(c, FrameColour);
    default:
        return TPFIWinCtl::GetProperty(code);
    }
}

bool TFICtlEditPrt::Print(bool draw)
{
    // The whole job is done in the drawing call. False in the second call tells ProducePage that
    // nothing has to be asked again.
    if (!draw)
        return false;
    TPrintInterpr& in = *Interpreter;
    QPainter* canvas = in.GetPageCanvas(Pass.Page);
    QTextDocument text;
    ReadRtf(RichText, text);
    // Formulas are evaluated once. The finished text replaces the template text, and a new layout
    // does not clear Evaluated, so printing after a preview shows the same values without running
    // the formulas again.
    if (!Pass.Evaluated) {
        SubstituteMarkers(text, *in.Evaluator, in.OwnScope, nullptr, true, in.Places);
        RichText = WriteRtf(text);
        Pass.Evaluated = true;
    }
    // QRect takes its last corner as included, hence the -1: 100 to 300 becomes 100 to 299, which
    // is 200 pixels wide.
    const QRect frame(QPoint(int(ToCanvasX(in, Pass.Rect[0])), int(ToCanvasY(in, Pass.Rect[1]))),
                      QPoint(int(ToCanvasX(in, Pass.Rect[2])) - 1, int(ToCanvasY(in, Pass.Rect[3])) - 1));
    // 16777215 is white, 0xFFFFFF. It is not painted, so whatever lies beneath the element shows
    // through.
    if (BackColour != QLatin1String("16777215"))
        canvas->fillRect(frame, DesignColour(BackColour));
    RenderRichText(text, in, Pass);
    // Drawn last so that the text and the fill do not cover it. The canvas is still the one of the
    // first page: RenderRichText may have added pages, but the list holds pointers, so the page
    // and its painter have not moved.
    if (Pass.Frame) {
        canvas->save();
        canvas->setPen(QPen(DesignColour(FrameColour), 0));
        canvas->setBrush(Qt::NoBrush);
        canvas->drawRect(frame);
        canvas->restore();
    }
    return false;
}

void TPFICtlShape::ApplyProperty(const TPropValue& value)
{
    switch (value.Code) {
    case ppFrameColour:
        SetColourText(LineColour, value, Name);
        break;
    case ppPictureFile:
        PictureFile = value.Value.toString();
        break;
    default:
        TPFICtl::ApplyProperty(value);
    }
}

// ppFixedHeight is left to the base class, which answers true: shapes and the lines derived from
// them do not grow or push others down.
TPropValue TPFICtlShape::GetProperty(int code) const
{
    const TPropCode c = MakePropCode(quint16(code));
    switch (code) {
    case ppFrameColour:
        return TPropValue(c, LineColour);
    case ppPictureFile:
        return TPropValue(c, PictureFile);
    default:
        return TPFICtl::GetProperty(code);
    }
}

bool TPFICtlShape::Print(bool draw)
{
    QImage picture;
    // A picture that does not load is left out.
    if (!Pass.PictureFile.isEmpty()) {
        // Both an unreadable file and data that is no known image leave the picture null, and the
        // outline is drawn without it.
        try {
            picture.loadFromData(ReadPlainFileBytes(Pass.PictureFile));
        } catch (const EFileRead&) {
        }
    }
    if (!draw)
        return false;
    TPrintInterpr& in = *Interpreter;
    const int64_t pageHeight = ToCanvasY(in, in.Printer.GetPrintableHeight());
    const int64_t left = ToCanvasX(in, Pass.Rect[0]);
    const int64_t right = ToCanvasX(in, Pass.Rect[2]);
    const int64_t top = ToCanvasY(in, Pass.Rect[1]);
    const int64_t height = ToCanvasY(in, Pass.Rect[3]) - top;
    const QColor colour = DesignColour(LineColour);
    Pass.RenderedHeight = 0;
    int64_t drawn = 0;
    bool first = true;
    try {
        for (;;) {
            QPainter* canvas = in.GetPageCanvas(Pass.Page);
            const int64_t segTop = first ? top : 0;
            // What remains of the height is cut at the page end. With a page of 1000, a top of 900
            // and a height of 300, the first part is 900 to 1000 and the second 0 to 200 on the
            // next page.
            int64_t segBottom = segTop + (height - drawn);
            bool cut = false;
            if (segBottom > pageHeight) {
                segBottom = pageHeight;
                cut = true;
            }
            drawn += segBottom - segTop;
            Pass.RenderedHeight = FromCanvasY(in, drawn);
            canvas->save();
            if (!picture.isNull())
                canvas->drawImage(QRectF(qreal(left), qreal(segTop), qreal(right - left), qreal(segBottom - segTop)),
                                  picture);
            // Width 0 is Qt's cosmetic pen: one device pixel whatever the scale.
            canvas->setPen(QPen(colour, 0, Qt::SolidLine));
            canvas->setBrush(Qt::NoBrush);
            canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
            const auto line = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
                canvas->drawLine(QPointF(qreal(x1), qreal(y1)), QPointF(qreal(x2), qreal(y2)));
            };
            // The sides are drawn on each part, the top edge on the first and the bottom edge once
            // the full height is reached, so a box that crosses pages stays open at the cut. A
            // flat line has no height, and its edges fall together into one stroke.
            line(left, segTop, left, segBottom);
            line(right, segTop, right, segBottom);
            if (first)
                line(left, segTop, right, segTop);
            if (drawn >= height)
                line(left, segBottom, right, segBottom);
            canvas->restore();
            ++Pass.Page;
            first = false;
            // The last condition ends the loop when a part has no height, as when the shape starts
            // below the page end; without it drawn would not advance.
            if ((Pass.FixedHeight && !cut) || drawn >= height || segBottom <= segTop)
                break;
        }
    } catch (const std::exception&) {
        // the element keeps what it drew
    }
    Pass.Done = true;
    return false;
}

void TPFICtlLine::ApplyProperty(const TPropValue& value)
{
    // The base class must convert the position first, since the flattening below works on its
    // result. A box 500 wide and 3 high becomes a horizontal line at its top; equal sides count as
    // vertical.
    TPFICtlShape::ApplyProperty(value);
    if (value.Code != ppPosition)
        return;
    // a line is a pure stroke: flat ones keep their top, others their left
    if (m_pageRect.Bottom - m_pageRect.Top < m_pageRect.Right - m_pageRect.Left)
        m_pageRect.Bottom = m_pageRect.Top;
    else
        m_pageRect.Right = m_pageRect.Left;
}

// ---- factory

template <class T>
T* TPFICtls::Make(const QString& name)
{
    // The element belongs to m_owned from the start, apart from m_list, which holds the order of
    // printing. Table cells are owned here without being in that list.
    auto element = std::make_unique<T>(name, m_interpreter);
    T* raw = element.get();
    m_owned.push_back(std::move(element));
    return raw;
}

TCreateCtl* TPFICtls::GetElement(int index) const { return m_list[size_t(index)]; }
TCreateCtl* TPFICtls::CreateShape(const QString& name) { return Make<TPFICtlShape>(name); }
TCreateCtl* TPFICtls::CreateGrid(const QString& name) { return Make<TPFICtlGrid>(name); }
TCreateCtl* TPFICtls::CreateEditPrt(const QString& name) { return Make<TFICtlEditPrt>(name); }
TCreateCtl* TPFICtls::CreateLinePrt(const QString& name) { return Make<TPFICtlLine>(name); }

int TPFICtls::Add(TPFICtl* element)
{
    m_list.push_back(element);
    return int(m_list.size()) - 1;
}

// An index beyond the end appends and a negative one inserts at the front.
void TPFICtls::Insert(int index, TPFICtl* element)
{
    m_list.insert(m_list.begin() + std::clamp<qsizetype>(index, 0, qsizetype(m_list.size())), element);
}

int TPFICtls::IndexOf(const TPFICtl* element) const
{
    const auto it = std::find(m_list.begin(), m_list.end(), element);
    return it == m_list.end() ? -1 : int(it - m_list.begin());
}

// Takes the element out of the printing order without destroying it, so pointers to it stay valid.
// The index must be one that is in the list.
void TPFICtls::Delete(int index) { m_list.erase(m_list.begin() + index); }

void TPFICtls::SortByPosition()
{
    const auto before = [](const TPFICtl* a, const TPFICtl* b) {
        const TPageRect ra = a->GetPageRect();
        const TPageRect rb = b->GetPageRect();
        // Of two elements side by side the growing one goes first. ProducePage depends on this: it
        // gathers the growing neighbours that follow an element and stops at the first fixed one.
        if (VerticalOverlap(ra.Top, ra.Bottom, rb.Top, rb.Bottom)) {
            const bool fa = a->GetFixedHeight();
            const bool fb = b->GetFixedHeight();
            if (fa != fb)
                return !fa;
        }
        return int32_t(uint32_t(ra.Top)) - int32_t(uint32_t(rb.Top)) < 0;
    };
    // The order is not a strict weak one; insertion keeps it well defined.
    for (size_t i = 1; i < m_list.size(); ++i) {
        TPFICtl* item = m_list[i];
        size_t j = i;
        // An element moves only past those it strictly precedes, so equals keep the order they had
        // in the stream.
        while (j > 0 && before(item, m_list[j - 1])) {
            m_list[j] = m_list[j - 1];
            --j;
        }
        m_list[j] = item;
    }
}

// ---- markers

void SubstituteMarkers(QTextDocument& text, TEvaluate& evaluator, TEvIdsBF* scope, TPrtItogList* totals,
                       bool accumulate, TMasOb* places)
{
    const QChar open(0x00AB);
    const QChar close(0x00BB);
    int position = 0;
    for (;;) {
        // Markers are handled from front to back, and the search resumes behind the last one,
        // whether it was replaced or passed over.
        const QTextCursor found = text.find(QString(open), position);
        if (found.isNull())
            return;
        const int start = found.selectionStart();
        // the format of the character after the caret placed behind «
        QTextCursor caret(&text);
        caret.setPosition(start + 1);
        // Only protected text is a marker; the same quotes typed as ordinary text are left alone.
        if (!IsProtected(caret.charFormat())) {
            position = start + 1;
            continue;
        }
        const QTextCursor end = text.find(QString(close), start);
        // An opening quote without a closing one stays in the text; the search goes on behind it.
        if (end.isNull()) {
            position = start + 1;
            continue;
        }
        QTextCursor marker(&text);
        marker.setPosition(start);
        marker.setPosition(end.selectionEnd(), QTextCursor::KeepAnchor);
        const TMarker parts = SplitMarker(marker.selectedText());
        TPrtItem item(parts.Formula, parts.Name, parts.Options, QString());
        QTextCharFormat format = caret.charFormat();
        // The grey C0C0C0 background shades markers in the template and is turned white for print.
        // Other backgrounds are kept.
        if (format.hasProperty(QTextFormat::BackgroundBrush) &&
            format.background().color().rgb() == QColor(0xC0, 0xC0, 0xC0).rgb()) {
            format.setBackground(Qt::white);
            marker.mergeCharFormat(format);
        }
        int64_t* sum = nullptr;
        // A total is found by the text of its formula. While rows are printed, the value is
        // collected through sum, and the total is made when its formula first occurs. Afterwards,
        // with accumulate false, the formula is replaced by the finished sum, kept in
        // ten-thousandths: 1234500 becomes "123.4500".
        if (totals) {
            TPrtItog* total = totals->FindByName(item.Formula);
            if (accumulate) {
                if (!total)
                    total = totals->Add(new TPrtItog(item.Formula));
                sum = &total->Sum;
            } else if (total) {
                item.Formula = QString::number(double(total->Sum) / 10000.0, 'f', 4);
            }
        }
        bool ok = false;
        const QString& value = EvaluateFormulaText(evaluator, scope, item, ok, places, sum);
        marker.insertText(value, format);
        // Continues behind the inserted value, so a « that came from the data is not taken for
        // another marker.
        position = start + int(value.size());
    }
}

// ---- interpreter

TPrintInterpr::TPrintInterpr(TMasOb* places, TEvaluate* evaluator, TWizPrinter& printer, bool testMode,
                             bool wordOnly)
    : Places(places), Evaluator(evaluator), Printer(printer), TestMode(testMode), WordOnly(wordOnly),
      m_rowLists(std::make_unique<TTovsList>())
{
    RowLists = m_rowLists.get();
    // A form can be printed without places; PlacesScope then stays unset, and the destructor tests
    // it before removing it.
    if (Places) {
        PlacesScope = Places->CreateEvIds(true);
        Evaluator->AddIds(PlacesScope, true, true);
    }
    OwnScope = new TEvIdsBF(QString(), QString());
    Evaluator->AddIds(OwnScope, true, true);
}

// The evaluator is used here to take the scopes out again, so it must outlive the interpreter.
TPrintInterpr::~TPrintInterpr()
{
    Pages.clear();
    Evaluator->RemoveIds(OwnScope, true);
    if (PlacesScope)
        Evaluator->RemoveIds(PlacesScope, true);
}

// Made on first request and then shared, so that whoever steps through the rows and the formulas
// that use its names see the same constant. It starts at 0.
TEvIdConst* TPrintInterpr::RowNumberId()
{
    if (!RowNumber) {
        RowNumber = new TEvIdConst(TEvSId(QStringLiteral("СТРОКА")), TEvSId(QStringLiteral("СТРОК")), 0.0, QString());
        OwnScope->Add(RowNumber);
    }
    return RowNumber;
}

// Hook must be set; StartHook and FinishHook see to that. The context is filled anew for each
// call.
int32_t TPrintInterpr::CallHook(int32_t code, TMasOb* places, void* argument)
{
    TAppContextRec context;
    InitAppContext(context);
    return Hook(&context, code, places, argument);
}

// Call 0 asks the hook whether it wants this form. Zero drops it, so FinishHook later does
// nothing; any other answer is followed by call 2 with the row lists. Call 1 closes the sequence
// in FinishHook.
void TPrintInterpr::StartHook(TPrintHook hook)
{
    Hook = hook;
    if (!Hook)
        return;
    if (CallHook(0, Places, nullptr) == 0) {
        Hook = nullptr;
        return;
    }
    CallHook(2, Places, RowLists);
}

void TPrintInterpr::FinishHook()
{
    if (Hook)
        CallHook(1, Places, RowLists);
}

// Pages are numbered from 1. An element that runs over the page end opens the next pages here,
// before ProducePage reaches them; they stay incomplete and receive their own elements later.
QPainter* TPrintInterpr::GetPageCanvas(int page)
{
    while (PageCount() < page)
        Pages.push_back(std::make_unique<TPrtPage>());
    return PageAt(page - 1)->OpenCanvas();
}

void TPrintInterpr::ReadPageSetup(const QByteArray& block)
{
    // length n, n bytes of the driver's settings, 32 bytes, four margins
    if (block.size() < 2)
        throw Exception(QStringLiteral("Настройки страницы повреждены"));
    // With a length of 220 the block needs at least 2 + 220 + 32 + 16 = 270 bytes. The length is
    // read from the data, so a negative or too large one is refused before anything is read by it.
    const int length = qFromLittleEndian<qint16>(block.constData());
    if (length < 0 || block.size() < 2 + length + 48)
        throw Exception(QStringLiteral("Настройки страницы повреждены: блок короче %1 байт").arg(2 + std::max(length, 0) + 48));
    Printer.ApplyDevMode(block.mid(2, length));
    const char* margins = block.constData() + 2 + length + 32;
    const int left = qFromLittleEndian<qint32>(margins);
    const int top = qFromLittleEndian<qint32>(margins + 4);
    const int right = qFromLittleEndian<qint32>(margins + 8);
    const int bottom = qFromLittleEndian<qint32>(margins + 12);
    // The stream holds left, top, right, bottom, while the printer numbers them 0 top, 1 bottom, 2
    // left, 3 right.
    Printer.SetMargin(2, left);
    Printer.SetMargin(0, top);
    Printer.SetMargin(3, right);
    Printer.SetMargin(1, bottom);
}

bool TPrintInterpr::LoadForm(const QByteArray& stream)
{
    try {
        if (!LoadTableTypeHook())
            return false;
        TFWStreamR reader{QByteArrayView(stream)};
        reader.BeginGroup(true);
        const TPropHeader root = reader.ReadElement();
        Printer.Title = QStringLiteral("Талвек SQL - ") + (Caption.isEmpty() ? root.Name : Caption);
        // Of the form's own properties only the page setup is used. It comes before the elements
        // because their positions are converted to printer pixels as they are read.
        for (TPropValue value = reader.GetObjectReader()->ReadProp(); !value.IsEmpty();
             value = reader.GetObjectReader()->ReadProp())
            if (value.Code == ppPageSetup)
                ReadPageSetup(value.Value.toByteArray());
        reader.GetObjectReader()->SkipProps();
        reader.EndGroup();
        // The element tree starts here and is read twice: once to create the elements, then again
        // from this place to apply their properties.
        const qint64 tree = reader.Stream().GetPos();
        std::vector<TPFICtl*> created;
        if (reader.BeginGroup(false)) {
            std::vector<QString> parents;
            for (TParentProp p = reader.ReadParentProp(); !p.IsEmpty(); p = reader.ReadParentProp())
                parents.push_back(p.Name);
            while (!reader.EndGroup())
                ReadElement(true, reader, parents, nullptr, created);
            reader.Stream().Seek(tree);
            reader.BeginGroup(true);
            // The names of the parent properties were taken in the first pass; here they are read
            // just to get past them.
            while (!reader.ReadParentProp().IsEmpty()) {
            }
            while (!reader.EndGroup())
                ApplyElementProperties(reader, created);
        }
        // Must follow the second pass, since both the positions and the fixed heights that decide
        // the order come from the properties.
        Elements.SortByPosition();
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

void TPrintInterpr::ReadElement(bool topLevel, TFWStreamR& reader, const std::vector<QString>& parentProps,
                                TPFICtl* parent, std::vector<TPFICtl*>& created)
{
    const TPropHeader header = reader.ReadElement();
    // Properties are skipped in this pass; ApplyElementProperties reads them in the next one.
    reader.GetObjectReader()->SkipProps();
    const qint32 parentIndex = reader.GetObjectReader()->ReadInt();
    TCreateCtl* made = Elements.CreateElement(header.ClassName, header.Name);
    auto* element = dynamic_cast<TPFICtl*>(made);
    // Covers both an unknown class, if it yields null, and a control that is not a print element.
    // The exception ends the loading in LoadForm.
    if (!element)
        throw Exception(QStringLiteral("Элемент ") + header.ClassName +
                        QStringLiteral(" не поддерживается в данном мастере форм"));
    // Holds elements of all levels, so the second pass can find nested ones as well, while only
    // the top level enters the printing order.
    created.push_back(element);
    if (topLevel) {
        Elements.Add(element);
    } else {
        element->Pass.ElementName = header.Name;
        // The index comes from the stream, so one outside the list leaves ParentName empty.
        if (parentIndex >= 0 && size_t(parentIndex) < parentProps.size())
            element->Pass.ParentName = parentProps[size_t(parentIndex)];
    }
    if (auto* grid = dynamic_cast<TPFICtlGrid*>(parent))
        grid->Cells.push_back(element);
    element->SetBounds(header.Bounds);
    element->CreateControl(header.Name);
    // The windowless test must come first: such an element has no group of children, and trying to
    // open one would read what follows it.
    if (!element->IsWindowless() && reader.BeginGroup(false)) {
        std::vector<QString> parents;
        for (TParentProp p = reader.ReadParentProp(); !p.IsEmpty(); p = reader.ReadParentProp())
            parents.push_back(p.Name);
        while (!reader.EndGroup())
            ReadElement(false, reader, parents, element, created);
    }
}

void TPrintInterpr::ApplyElementProperties(TFWStreamR& reader, std::vector<TPFICtl*>& created)
{
    const TPropHeader header = reader.ReadElement();
    TPFICtl* element = nullptr;
    // Elements are matched by name, and the first match wins, so names have to be unique within
    // the form.
    for (TPFICtl* c : created)
        if (c->Name == header.Name) {
            element = c;
            break;
        }
    if (element)
        element->BeginProperties();
    for (TPropValue value = reader.GetObjectReader()->ReadProp(); !value.IsEmpty();
         value = reader.GetObjectReader()->ReadProp()) {
        // The value has been read already. Reading goes on without an element so that the reader
        // stays in step with the stream.
        if (!element)
            continue;
        // One bad property is reported and the others are still applied.
        try {
            element->ApplyProperty(value);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    reader.EndGroup();
    // The parent's index again; the first pass has used it, here it is read past.
    reader.GetObjectReader()->ReadInt();
    if (element && !element->IsWindowless() && reader.BeginGroup(false)) {
        while (!reader.ReadParentProp().IsEmpty()) {
        }
        while (!reader.EndGroup())
            ApplyElementProperties(reader, created);
    }
}

// A positive page hands out the element at the cursor if it starts above the end of that page: for
// page 2 and a height of 1000, a top below 2000. Zero or a negative number looks at the element
// with that index, sign dropped, and leaves the cursor alone. Null means that nothing is due.
TPFICtl* TPrintInterpr::NextControlForPage(int page)
{
    if (NextElement >= Elements.GetCount())
        return nullptr;
    if (page > 0) {
        TPFICtl* element = Elements.Item(NextElement);
        if (element->GetPageRect().Top < int64_t(page) * Printer.GetPrintableHeight()) {
            ++NextElement;
            return element;
        }
        return nullptr;
    }
    return -page < Elements.GetCount() ? Elements.Item(-page) : nullptr;
}

// Elements beside the one at index keep their place; those clear of it move. The distance may be
// negative, which pulls them up when less was printed than designed.
void TPrintInterpr::ShiftFollowingControls(int index, int64_t distance)
{
    const TPageRect a = Elements.Item(index)->GetPageRect();
    for (int k = index + 1; k < Elements.GetCount(); ++k) {
        TPFICtl* element = Elements.Item(k);
        TPageRect r = element->GetPageRect();
        if (VerticalOverlap(a.Top, a.Bottom, r.Top, r.Bottom))
            continue;
        r.Top += distance;
        r.Bottom += distance;
        element->SetPageRect(r);
    }
}

// An element that fails is reported, and the page goes on without it. The answer is then not
// written, so the caller has to give it a starting value.
void TPrintInterpr::PrintGuarded(TPFICtl* element, bool draw, bool* answer)
{
    try {
        const bool result = element->Print(draw);
        if (answer)
            *answer = result;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

namespace {

void FillPass(TPFICtl* element)
{
    TPrintPass& pass = element->Pass;
    pass.FixedHeight = element->GetProperty(ppFixedHeight).Value.toBool();
    pass.Frame = element->GetProperty(ppFrame).Value.toBool();
    // A boolean here is the base class's answer for a property the element does not have. Without
    // this test it would turn into the text "true" and be taken for a file name.
    const auto text = [element](int code) {
        const Variant value = element->GetProperty(code).Value;
        return value.typeId() == QMetaType::Bool ? QString() : value.toString();
    };
    pass.BackColour = text(ppBackColour);
    pass.FrameColour = text(ppFrameColour);
    pass.PictureFile = text(ppPictureFile);
    pass.TableFormAlias = text(ppTableForm);
}

}  // namespace

// page is both question and answer: if the document ends earlier, it comes back as the number of
// the last page. Zero or less prepares a new layout, -1 in printer pixels and other values in
// screen pixels.
void TPrintInterpr::ProducePage(int& page, QPicture* picture)
{
    if (page <= 0) {
        ToPrinter = page == -1;
        ClearPages();
        NextElement = 0;
        // a new layout of the same elements: none has printed or been placed
        for (int i = 0; i < Elements.GetCount(); ++i) {
            Elements.Item(i)->Pass.Done = false;
            Elements.Item(i)->Pass.LaidOut = false;
        }
        return;
    }
    const int n = page;
    // a page further ahead is built through the pages before it
    for (int k = PageCount() + 1; k < n; ++k) {
        int asked = k;
        ProducePage(asked, nullptr);
        if (asked != k) {
            page = asked;
            if (picture)
                *picture = PageAt(asked - 1)->Metafile;
            return;
        }
    }
    // A page may exist and still be incomplete, when an element from an earlier page ran over onto
    // it. Its drawing is kept and added to.
    if (n > PageCount() || !PageAt(n - 1)->Complete) {
        bool appended = false;
        if (n > PageCount()) {
            Pages.push_back(std::make_unique<TPrtPage>());
            appended = true;
        }
        const int64_t H = Printer.GetPrintableHeight();
        // Noted before the loop moves the cursor: it tells later whether this page had anything to
        // receive.
        const bool anyLeft = NextElement < Elements.GetCount();
        if (anyLeft) {
            while (TPFICtl* e = NextControlForPage(n)) {
                // Already printed as a neighbour of an earlier element.
                if (e->Pass.Done)
                    continue;
                const TPageRect r = e->GetPageRect();
                if (!e->Pass.LaidOut)
                    e->Pass.Rect = {r.Left, r.Top, r.Right, r.Bottom};
                const int64_t h = r.Bottom - r.Top;
                // Page rectangles run on through the whole document; the pass needs the place on
                // this page. A top of 2300 with pages of 1000 is 300 on page 3.
                const int64_t t = r.Top - int64_t(n - 1) * H;
                FillPass(e);
                e->Pass.Page = n;
                e->Pass.Overflow = false;
                e->Pass.RenderedHeight = 0;
                // Placed before but not finished: it goes on in the rectangle it already has, and
                // nothing is shifted a second time.
                if (e->Pass.LaidOut) {
                    PrintGuarded(e, true);
                    PrintGuarded(e, false);
                    continue;
                }
                e->Pass.Rect[1] = t;
                e->Pass.Rect[3] = t + h;
                std::vector<TPFICtl*> group{e};
                int64_t designedBottom = r.Bottom;
                PrintGuarded(e, true);
                e->Pass.LaidOut = true;
                int64_t renderedBottom = e->Pass.RenderedHeight + r.Top;
                // A fixed element keeps its designed space, so there is nothing to move below it.
                if (e->Pass.FixedHeight) {
                    PrintGuarded(e, false);
                    continue;
                }
                // Growing elements side by side are printed together, because what lies below has
                // to clear the tallest of them. The sort order puts them right behind the first.
                for (int k = NextElement; k < Elements.GetCount(); ++k) {
                    TPFICtl* f = Elements.Item(k);
                    const TPageRect g = f->GetPageRect();
                    f->Pass.FixedHeight = f->GetFixedHeight();
                    if (f->Pass.FixedHeight || !VerticalOverlap(r.Top, r.Bottom, g.Top, g.Bottom))
                        break;
                    designedBottom = std::max(designedBottom, g.Bottom);
                    FillPass(f);
                    // A neighbour can start lower and so on a later page than the first element.
                    f->Pass.Page = Printer.GetPageOfPosition(g.Top);
                    // the pass rectangle is on the element's own page
                    const int64_t pageTop = int64_t(f->Pass.Page - 1) * H;
                    f->Pass.Rect = {g.Left, g.Top - pageTop, g.Right, g.Bottom - pageTop};
                    f->Pass.Overflow = false;
                    f->Pass.RenderedHeight = 0;
                    group.push_back(f);
                    PrintGuarded(f, true);
                    f->Pass.LaidOut = true;
                    renderedBottom = std::max(renderedBottom, f->Pass.RenderedHeight + g.Top);
                }
                // Shifts by the lowest printed bottom against the lowest designed one: designed
                // 500 and 480, printed 620 and 450, gives 620 - 500 = 120 down.
                ShiftFollowingControls(Elements.IndexOf(group.back()), renderedBottom - designedBottom);
                for (size_t i = 0; i < group.size(); ++i) {
                    bool again = false;
                    PrintGuarded(group[i], false, &again);
                    // The first element asks to be called again. The cursor steps back, so
                    // whatever now stands at that place is handed out next.
                    if (i == 0 && again)
                        --NextElement;
                }
            }
        }
        // The page was added on trial and nothing was left for it, so it goes away again. Page 1
        // is kept, which gives an empty form one blank page.
        if (!anyLeft && appended && n > 1) {
            DeleteLastPage();
            page = n - 1;
        }
        // Completing the page closes its painter, which has to happen before the picture is copied
        // out.
        PageAt(page - 1)->SetComplete(true);
        if (picture)
            *picture = PageAt(page - 1)->Metafile;
        return;
    }
    if (picture)
        *picture = PageAt(n - 1)->Metafile;
}

void TPrintInterpr::PageSource(TPrintInterpr* interpreter, TWizPrinter&, int& page, QPicture* picture)
{
    interpreter->ProducePage(page, picture);
}
