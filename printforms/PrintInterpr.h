#pragma once
// The print interpreter of internal print forms: the elements of a form
// stream are created through the print-element factory, laid out on one
// continuous strip in printer pixels and cut into page pictures for the
// preview and the printer.
#include "screenforms/WizardInfo.h"
#include "printforms/AnyParams.h"
#include "screenforms/CreateCtls.h"

#include <QByteArray>
#include <QPicture>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
class TEvaluate;
class TEvIdConst;
class TEvIdsBF;
class TInsList;
class TMasOb;
class TPrintInterpr;
class TTovsList;
class TWaitBox;
struct TAppContextRec;
class TPrtItogList;
class TWizPrinter;

// True when the open intervals (top1, bottom1) and (top2, bottom2) meet:
// extents that only touch do not overlap.
bool VerticalOverlap(int64_t top1, int64_t bottom1, int64_t top2, int64_t bottom2);

// What a run asks of a generator window besides what the interpreter holds.
struct TGenerateRequest {
    bool MakeFileOnly = false;
    bool PrintNow = false;
    bool ByList = false;
    TInsList* RowList = nullptr;  // the marked rows of the table-form window
};
// grCannotRun: the window said right after creation that it cannot run.
enum TGenerateResult { grCannotRun, grDone, grFailed };

// What the office generators know of this computer, and their windows;
// given by the generators once they are registered. Without them no
// template file is printable.
struct TDocumentFacts {
    std::function<bool(const QString& extension)> IsWordDocument;
    std::function<bool(const QString& extension)> IsOpenOfficeDocument;
    std::function<bool()> WordUsable;
    std::function<int()> WordVersion;
    std::function<bool()> OpenOfficeInstalled;
    // Kinds 1 and 3 the Word window, 2 the OpenOffice one, shown modally.
    std::function<TGenerateResult(int kind, TPrintInterpr& in, const TGenerateRequest& request)> Generate;
    // The document made from the template without a window; its file name.
    std::function<QString(int kind, TPrintInterpr& in)> GenerateToFile;
    // Some window of the program holds a Word template open for editing.
    std::function<bool()> WordTemplateEditing = [] { return FindWizardOfKind(1) != nullptr; };
};
void SetDocumentFacts(const TDocumentFacts& facts);
const TDocumentFacts& DocumentFacts();

enum TDocumentKind { dkNone = 0, dkWord = 1, dkOpenOffice = 2, dkPdfWord = 3, dkPdfOpenOffice = 4 };
bool IsPdfDocument(const QString& extension, bool report);
int GetDocumentKind(const QString& fileName);
bool CheckDocumentType(const QString& extension, bool report, QString* message = nullptr);
QString DefaultDocumentExtension();

// The output file a template is loaded with: unless it is a PDF, or a
// ".docx" made from a ".doc", it takes the template's extension when the two
// differ (letter case aside).
QString AdjustOutputExtension(const QString& outputFile, const QString& templateFile);
// Before generating: an output whose type differs from the template's raises
// "Не совпадают типы файлов шаблона (...) и печатной формы (...)\nПечать
// невозможна"; an output without extension gets the one of the document kind.
QString CheckOutputFile(const QString& outputFile, const QString& templateFile, int kind);

// One page of an internal form.
class TPrtPage {
public:
    TPrtPage() = default;
    ~TPrtPage();
    TPrtPage(const TPrtPage&) = delete;
    TPrtPage& operator=(const TPrtPage&) = delete;
    // Closing the canvas finishes the picture.
    void SetComplete(bool complete);
    QPainter* OpenCanvas();

    QPicture Metafile;
    std::unique_ptr<QPainter> Canvas;
    bool Complete = false;
};

// The state of one element in the current print run.
struct TPrintPass {
    bool Done = false;
    bool Evaluated = false;
    bool LaidOut = false;
    bool FixedHeight = false;
    bool Frame = false;
    QString BackColour;
    QString FrameColour;
    QString PictureFile;
    QString TableFormAlias;
    int32_t Page = 0;
    std::array<int64_t, 4> Rect{0, 0, 0, 0};  // left, top, right, bottom on the page, printer pixels
    int64_t RenderedHeight = 0;
    bool Overflow = false;
    QString ElementName;
    QString ParentName;
};

struct TPageRect {
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPageRect&) const = default;
};

// Property codes of print elements: number * 16 + kind.
enum TPrtProp : uint16_t {
    ppDataSource = 419,
    ppRichText = 566,
    ppFixedHeight = 580,
    ppPageSetup = 598,
    ppPosition = 614,
    ppFrame = 628,
    ppBackColour = 643,
    ppFrameColour = 659,
    ppPictureFile = 675,
    ppTableForm = 691,
};

class TPFICtl : public TCreateCtl {
public:
    TPFICtl(const QString& name, TPrintInterpr* interpreter);

    bool IsWindowless() const override { return true; }
    void CreateControl(const QString&) override {}
    void SetBounds(const TFWRect&) override {}
    void SetVisible(bool) override {}
    void ApplyProperty(const TPropValue& value) override;

    // true: print onto the page canvases; false: finish. True from a
    // finishing call offers the element again for the next page.
    virtual bool Print(bool draw) = 0;
    virtual void BeginProperties() {}
    virtual TPropValue GetProperty(int code) const;

    TPageRect GetPageRect() const { return m_pageRect; }
    void SetPageRect(const TPageRect& rect) { m_pageRect = rect; }
    // Millimetres times 10000: left, top, right, bottom.
    std::array<int64_t, 4> DesignRect() const { return m_designRect; }
    bool GetFixedHeight() const;

    TPrintInterpr* Interpreter = nullptr;
    TPrintPass Pass;

protected:
    std::array<int64_t, 4> m_designRect{0, 0, 0, 0};
    TPageRect m_pageRect;
};

// An element whose children are read from the stream (text, table).
class TPFIWinCtl : public TPFICtl {
public:
    using TPFICtl::TPFICtl;
    bool IsWindowless() const override { return false; }
};

class TFICtlEditPrt : public TPFIWinCtl {
public:
    using TPFIWinCtl::TPFIWinCtl;
    void ApplyProperty(const TPropValue& value) override;
    TPropValue GetProperty(int code) const override;
    bool Print(bool draw) override;

    bool FixedHeight = true;
    bool Frame = false;
    QString BackColour = QStringLiteral("16777215");
    QString FrameColour = QStringLiteral("0");
    QByteArray RichText;
};

class TPFICtlShape : public TPFICtl {
public:
    using TPFICtl::TPFICtl;
    void ApplyProperty(const TPropValue& value) override;
    TPropValue GetProperty(int code) const override;
    bool Print(bool draw) override;

    QString PictureFile;
    QString LineColour = QStringLiteral("0");
};

class TPFICtlLine : public TPFICtlShape {
public:
    using TPFICtlShape::TPFICtlShape;
    void ApplyProperty(const TPropValue& value) override;
};

// The print-element factory. It owns every element it ever created, once;
// its list (the printable order) only points at them, so that elements can
// move between the list and a table without being freed twice.
class TPFICtls : public TCreateCtls {
public:
    explicit TPFICtls(TPrintInterpr* interpreter) : m_interpreter(interpreter) {}

    void AddElement(TCreateCtl*) override {}
    TCreateCtl* GetElement(int index) const override;
    int GetCount() const override { return int(m_list.size()); }

    TCreateCtl* CreateShape(const QString& name) override;
    TCreateCtl* CreateGrid(const QString& name) override;
    TCreateCtl* CreateEditPrt(const QString& name) override;
    TCreateCtl* CreateLinePrt(const QString& name) override;

    TPFICtl* Item(int index) const { return m_list[size_t(index)]; }
    int Add(TPFICtl* element);
    void Insert(int index, TPFICtl* element);
    int IndexOf(const TPFICtl* element) const;
    void Delete(int index);
    void SortByPosition();

private:
    template <class T>
    T* Make(const QString& name);

    TPrintInterpr* m_interpreter;
    std::vector<std::unique_ptr<TPFICtl>> m_owned;
    std::vector<TPFICtl*> m_list;
};

// The print hook of a table type: context, code (0 start, 2 fill the row
// lists, 1 finish, 4 to 8 the rows of one list), the document's places, and
// the row lists or a list.
using TPrintHook = int32_t (*)(TAppContextRec* context, int32_t code, TMasOb* places, void* argument);

// Hooks the program itself carries, by function name; none in this tool.
void RegisterPrintHook(const QString& function, TPrintHook hook);
// The hook a table type names: from the program's own hooks when the module
// is empty, else from the library of that name in the plug-in folder, never
// by search path. An empty function gives no hook and true; a module that
// cannot be loaded or a function not found is shown and gives false.
bool FindPrintHook(const QString& module, const QString& function, TPrintHook& hook);
// The hook of the table type of the places' bound table, none when it names
// none; false when it cannot be found (shown).
bool FindTableTypeHook(TMasOb* places, TPrintHook& hook);

// Replaces the protected formula markers «name:formula:options» of the text.
void SubstituteMarkers(QTextDocument& text, TEvaluate& evaluator, TEvIdsBF* scope, TPrtItogList* totals,
                       bool accumulate, TMasOb* places);

// The row limit of a table fed by a print hook, configuration parameter
// "kfg_PrnHookRows": a hook that never says its rows are exhausted stops there.
int PrintHookRowLimit();

// Run kinds.
enum TPrintRunKind { prShow = 1, prPrint = 2, prMakeFile = 4 };

class TPrintInterpr {
public:
    TPrintInterpr(TMasOb* places, TEvaluate* evaluator, TWizPrinter& printer, bool testMode = false,
                  bool wordOnly = false);
    ~TPrintInterpr();
    TPrintInterpr(const TPrintInterpr&) = delete;
    TPrintInterpr& operator=(const TPrintInterpr&) = delete;

    // Loads the template of the alias from "TMPLS.DAT": an internal form is
    // read at once, a document template checked. Errors are shown; false then.
    bool LoadTemplate(const QString& alias, const QString& outputFile);
    // 1 done, 2 cancelled or failed (shown), 3 the Word window failed.
    int Run(int kind, bool byList, TInsList* rowList, bool printNow, TWaitBox* waitBox);
    // The document made without a window; empty when it failed (shown).
    QString MakeDocumentFile();
    // "Псевдоним ..." of the audit event.
    QString RunLogText(bool byList) const;
    // The row number "СТРОКА" of the document's own scope, made once.
    TEvIdConst* RowNumberId();
    // The hook of the table type of the bound table; false when the type
    // names one that cannot be found (shown).
    bool LoadTableTypeHook();

    // Reads the form stream: the root's page setup, then the elements in two
    // passes (create, then properties). Errors are shown; false then.
    bool LoadForm(const QByteArray& stream);
    // Page -1 starts a printing run, 0 a preview run; n >= 1 builds up to
    // page n and gives its picture, lowered to the last page when the form
    // ends before n.
    void ProducePage(int& page, QPicture* picture);
    static void PageSource(TPrintInterpr* interpreter, TWizPrinter& setup, int& page, QPicture* picture);

    QPainter* GetPageCanvas(int page);
    int PageCount() const { return int(Pages.size()); }
    TPrtPage* PageAt(int index) const { return Pages[size_t(index)].get(); }
    void ClearPages() { Pages.clear(); }
    void DeleteLastPage() { Pages.pop_back(); }
    void ShiftFollowingControls(int index, int64_t distance);
    // Asks the hook (code 0); a hook that answers nonzero fills the row
    // lists (code 2) and is kept, one that answers 0 is dropped.
    void StartHook(TPrintHook hook);
    // The finishing call, whenever a hook was kept.
    void FinishHook();
    int32_t CallHook(int32_t code, TMasOb* places, void* argument);
    TPFICtl* NextControlForPage(int page);

    std::vector<std::unique_ptr<TPrtPage>> Pages;
    QString Caption;
    QString Alias;
    QString Title;
    // Called by a generator before each row of a print by list.
    std::function<void(TMasOb* places)> RowFiller;
    std::function<void()> AfterGenerate;
    QString AfterProcedure;
    TMasOb* Places = nullptr;
    TEvaluate* Evaluator = nullptr;
    TEvIdsBF* OwnScope = nullptr;
    TEvIdsBF* PlacesScope = nullptr;
    TEvIdConst* RowNumber = nullptr;  // owned by OwnScope
    TWizPrinter& Printer;
    TPFICtls Elements{this};
    bool ToPrinter = false;
    bool PrefixedPlaceNames = false;
    bool UseRunningWord = false;
    int32_t NextElement = 0;
    bool TestMode = false;
    bool WordOnly = false;
    QString OutputFile;
    QString TemplateFile;
    TPrintHook Hook = nullptr;
    TTovsList* RowLists = nullptr;
    int32_t Copies = 1;
    TStringParams Params;

private:
    void ReadPageSetup(const QByteArray& block);
    void ReadElement(bool topLevel, class TFWStreamR& reader, const std::vector<QString>& parentProps,
                     TPFICtl* parent, std::vector<TPFICtl*>& created);
    void ApplyElementProperties(class TFWStreamR& reader, std::vector<TPFICtl*>& created);
    void PrintGuarded(TPFICtl* element, bool draw, bool* answer = nullptr);
    int RunDocument(int kind, bool byList, TInsList* rowList, bool printNow, TWaitBox* waitBox);

    std::unique_ptr<TTovsList> m_rowLists;
};
