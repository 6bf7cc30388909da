// Print templates loaded from "TMPLS.DAT" and run: the loading cases (an
// unknown alias, Word only, the output's extension, the required Word
// version, the table type's hook), the audit text, the internal form to
// PDF, and the document kinds handed to a generator double.
#include "../screenforms/FormStoreTestUtil.h"

#include "admin/EventLog.h"
#include "common/SysUtils.h"
#include "evaluator/Evaluate.h"
#include "printforms/PageSetupTestUtil.h"
#include "printforms/PrintFormTestData.h"
#include "printforms/PrintFormsTestUtil.h"
#include "printforms/PrintInterpr.h"
#include "screenforms/FormTestUtil.h"
#include "screenforms/MasOb.h"
#include "screenforms/WMan.h"
#include "tableforms/TTypeMan.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace {

// Loads print templates from catalogue files written for the test and runs them, comparing return
// values, messages, logged events and the requests that reach a generator double.
// PrintRunTest::SetUp writes one file of templates and one of table types, then installs the
// hooks, the log and the facts about Word and OpenOffice. The usual path is to bind a table type
// to Places, build a TPrintInterpr over the shared evaluator and printer setup, call LoadTemplate
// and then Run. The hooks append the codes they are called with to the static list returned here,
// which carries over from one test to the next.
std::vector<int32_t>& RunHookCodes()
{
    // The hooks are registered as plain function pointers and can't capture a list, so it lives in
    // a static that both can reach.
    static std::vector<int32_t> codes;
    return codes;
}

// The 0 returned to the first call makes the interpreter drop the hook: the list then holds a
// single 0, and Hook stays null after the load.
int32_t DecliningRunHook(TAppContextRec*, int32_t code, TMasOb*, void*)
{
    RunHookCodes().push_back(code);
    return 0;
}

// Returning 1 to code 0 keeps the hook in play. It is called with 2 before the load ends and with
// 1 by the time an internal form has been run, so a whole print leaves 0, 2, 1.
int32_t WillingRunHook(TAppContextRec*, int32_t code, TMasOb*, void*)
{
    RunHookCodes().push_back(code);
    return 1;
}

// Joins caption and message with "|", so that a test compares both in one string.
class TRecordingLog : public TEventLog {
public:
    void WriteEvent(const TEvent* event) override { Events << event->Caption + QStringLiteral("|") + event->Message; }
    QStringList Events;
};

// What Describe adds to a template's part of the file. A WordVersion of -1 writes no version,
// which keeps "no requirement" apart from a required number.
struct TTemplate {
    QString Alias;
    QString Document;  // empty: an internal form
    int WordVersion = -1;
    bool AskedParam = false;
};

// SetUp installs state shared by the whole process (resolution, printer, function scopes, stores,
// types, hooks, log, facts), and TearDown resets it, so a new global set in one needs its
// counterpart in the other.
class PrintRunTest : public FormStoreFixture {
protected:
    void SetUp() override
    {
        FormStoreFixture::SetUp();
        // A set resolution makes the page layout independent of the screen the tests run on.
        TWizPrinter::SetScreenResolution(96, 96);
        SetAppPrinter(nullptr);
        // The test printer writes its job to this file, which the print test reads back with
        // pdftotext and pdfinfo.
        printers.File = Path(QStringLiteral("out.pdf"));
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        TTestForm form;
        form.Form = TTestElement(QStringLiteral("TWizFormPrt"), QStringLiteral("Форма"), {0, 0, 100, 100});
        form.HasTree = true;
        form.Pages = {TParentProp(QStringLiteral("Main"), QStringLiteral("Main"))};
        // The marker in the rich text is a formula: DOC.NUM reads the place NUM of DOC that the
        // print test adds, so a value of 17 prints as "Акт сверки № 17".
        TTestElement text(QStringLiteral("TWizCtlEditPrt"), QStringLiteral("Текст"), {0, 0, 1, 1},
                          {Prop(ppPosition, Position(10, 10, 150, 20)),
                           Prop(ppRichText, RtfWithMarker(QStringLiteral("Акт сверки № "), QStringLiteral("«:DOC.NUM:»")))});
        // Index into form.Pages, whose single entry is "Main".
        text.Page = 0;
        form.Controls = {text};
        // Only FORM carries the bytes of a form. The other rows have none and get a document path
        // from Describe. The third column of FORM comes back as Places.TfAlias after a load.
        const QString file = MakeForms(QStringLiteral("dat/TMPLS.DAT"), 50,
                                       {{"FORM", "Акт", "GOODS_FORM", WriteForm(form)},
                                        {"WORD", "Письмо", "(нет)", {}},
                                        {"WORD11", "Письмо 2003", "(нет)", {}},
                                        {"ASKS", "С вопросом", "(нет)", {}},
                                        {"ODT", "Бланк", "(нет)", {}},
                                        {"PDF", "Выписка", "(нет)", {}},
                                        {"TXT", "Текст", "(нет)", {}}},
                                       QStringLiteral("PR"));
        // What counts in these paths is the extension: it decides which generator is asked and
        // which extension the output gets. The descriptions are written before the store is given
        // the file.
        for (const TTemplate& t : {TTemplate{"WORD", "C:/T/t.doc"}, TTemplate{"WORD11", "C:/T/t.doc", 11},
                                   TTemplate{"ASKS", "C:/T/t.doc", -1, true}, TTemplate{"ODT", "C:/T/t.odt"},
                                   TTemplate{"PDF", "C:/T/t.pdf"}, TTemplate{"TXT", "C:/T/t.txt"}})
            Describe(file, t);
        GlobalTemplateStore()->AddDatFile(file, 0);
        MakeDat(QStringLiteral("dat/TBLTYPES.DAT"), QStringLiteral("TT"), 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(Path(QStringLiteral("dat/TBLTYPES.DAT")), false, QString(), 0));
            const int part = base.OpenPart(-1, QStringLiteral("TblTypes"), true);
            // Four ways a type can name its hook: a function nobody registered, one that answers
            // 0, one that answers 1, and no name at all. T_UNKNOWN, used in the loading cases, is
            // in none of these rows.
            for (const auto& [name, function] : std::vector<std::pair<QString, QString>>{
                     {"T_MISSING", "Missing"}, {"T_DECLINE", "Declining"}, {"T_WILLING", "Willing"}, {"T_NONE", ""}}) {
                TTTypeInfo type;
                type.Name = name;
                type.TmplFunc = function;
                type.Write(base, part);
            }
            base.ClosePart(part);
            base.Close();
        }
        // Emptied first, so that the catalogue holds the types of this file and none from an
        // earlier test.
        FreeGlobalTTypeMan();
        GlobalTTypeMan().AddDatFile(Path(QStringLiteral("dat/TBLTYPES.DAT")), 50);
        RegisterPrintHook(QStringLiteral("Willing"), &WillingRunHook);
        RegisterPrintHook(QStringLiteral("Declining"), &DecliningRunHook);
        // Ownership moves to the global log; Log is a borrowed pointer, valid until TearDown sets
        // the log to null.
        auto log = std::make_unique<TRecordingLog>();
        Log = log.get();
        SetGlobalEventLog(std::move(log));
        // The starting facts are a usable Word 12 and an installed OpenOffice. A test that needs
        // others calls SetFacts again, which replaces the whole set.
        SetFacts(true, 12, true);
        // Held in an optional so that it is built here, after the resolution and the printer file
        // are set, and ended at a chosen point in TearDown.
        Setup.emplace(QString());
        Setup->LoadPapers(true);
    }
    void TearDown() override
    {
        // The printer setup goes first, while the printer system and the resolution it was built
        // with are still in place.
        Setup.reset();
        SetDocumentFacts(TDocumentFacts());
        SetGlobalEventLog(nullptr);
        RegisterPrintHook(QStringLiteral("Willing"), nullptr);
        RegisterPrintHook(QStringLiteral("Declining"), nullptr);
        FreeGlobalTTypeMan();
        FreeFormStores();
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        SetAppPrinter(nullptr);
        TWizPrinter::SetScreenResolution(0, 0);
        FormStoreFixture::TearDown();
    }

    void Describe(const QString& file, const TTemplate& t)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        const int part = base.OpenPart(-1, t.Alias, false);
        const int formColl = base.OpenCollection(part, QStringLiteral("Form"), false);
        base.WriteString(formColl, 1, t.Document);
        base.CloseCollection(formColl);
        if (t.WordVersion >= 0) {
            const int other = base.OpenCollection(part, QStringLiteral("Other"), true);
            base.WriteLong(other, 0, t.WordVersion);
            base.CloseCollection(other);
        }
        if (t.AskedParam) {
            // LoadingCases reads this back as one parameter, named "КОМУ" with the value
            // "Иванову"; its presence is what makes Run ask a question first.
            const int params = base.OpenCollection(part, QStringLiteral("Params"), true);
            base.WriteLong(params, 0, 1);
            base.WriteString(params, 1, QStringLiteral("КОМУ"));
            base.WriteString(params, 2, QStringLiteral("Иванову"));
            base.WriteString(params, 3, QStringLiteral("Получатель"));
            base.CloseCollection(params);
        }
        // Part and file are closed on each call, because the next template opens the same file
        // again.
        base.ClosePart(part);
        base.Close();
    }

    // The facts a generator would give, and a generator window double.
    void SetFacts(bool wordUsable, int wordVersion, bool openOffice, TGenerateResult result = grDone)
    {
        // The interpreter puts its questions to these functions, so the results don't depend on
        // what is installed on the machine.
        TDocumentFacts facts;
        facts.IsOpenOfficeDocument = [](const QString& ext) {
            return ext.compare(QStringLiteral(".odt"), Qt::CaseInsensitive) == 0;
        };
        facts.WordUsable = [wordUsable] { return wordUsable; };
        facts.WordVersion = [wordVersion] { return wordVersion; };
        facts.OpenOfficeInstalled = [openOffice] { return openOffice; };
        // Writes a call down as kind, output and three flags as 0 or 1. Kind 1 without an output
        // and with just ByList set reads "1  001"; the two blanks are there because the output
        // between them is empty.
        facts.Generate = [this, result](int kind, TPrintInterpr& in, const TGenerateRequest& request) {
            Generated << QStringLiteral("%1 %2 %3%4%5").arg(kind).arg(in.OutputFile).arg(request.MakeFileOnly).arg(
                             request.PrintNow).arg(request.ByList);
            return result;
        };
        // Joins the kind and the template's suffix without a dot: kind 1 and t.doc give
        // "/tmp/doc1doc".
        facts.GenerateToFile = [](int kind, TPrintInterpr& in) {
            return QStringLiteral("/tmp/doc%1").arg(kind) + QFileInfo(in.TemplateFile).suffix();
        };
        SetDocumentFacts(facts);
    }

    // An array bound to a table data set whose description names the type.
    void BindType(const QString& type)
    {
        TTblInfo info;
        info.Alias = QStringLiteral("DOCS");
        info.TableType = type;
        Table.SetTblInfo(&info);
        Places.SetDataSet(&Table);
    }

    TTestPrinters printers;
    TPageSetupRounding rounding;
    // This scope and the next refer to rounding and printers, so both stand after them and end
    // before them.
    TServiceScope<IRoundingSwitch> roundingScope{&rounding};
    TServiceScope<IPrinterSystem> printersScope{&printers};
    TRecordingLog* Log = nullptr;
    QStringList Generated;
    TEvaluate Ev{QString(), 0, false};
    std::optional<TWizPrinter> Setup;
    TXTable Table;
    // Declared after Table, which BindType sets as its data set, and therefore destroyed before
    // it.
    TMasOb Places;
};

// One row is one load. Messages, hook codes, facts and the bound type are set anew for each, so
// the rows can be reordered or extended freely.
TEST_F(PrintRunTest, LoadingCases)
{
    struct TCase {
        const char* Name;
        QString Alias;
        QString Output;
        bool WordOnly;
        int WordVersion;  // installed; 0: no Word
        QString Type;     // the bound table's type
        bool Loaded;
        QString Message;
        QString OutputAfter;
        // The codes the hook received during the load, in order.
        std::vector<int32_t> Codes;
    };
    // Expected when the installed Word is older than the template asks for: 9 under 11 is refused,
    // 12 passes. With no Word at all the load succeeds, and it is left to Run to find that nothing
    // can make the document.
    const QString versionText = QStringLiteral(
        "Версия WinWord, на которую рассчитан данный шаблон документа,\nне соответствует версии WinWord, установленной "
        "на компьютере!\nФормирование и печать документа невозможны.");
    // The output's extension follows the template unless the output already names a type that a
    // .doc can become: "/out/x.txt" turns into "/out/x.doc", "/out/x" gains ".doc", while ".docx"
    // and ".PDF" stay, the latter in its own case. A hook name without a function stops the load
    // with a message; a type without a hook name, or one missing from the catalogue, doesn't.
    const std::vector<TCase> cases = {
        {"unknown alias", "NOPE", "", false, 12, "", false, "Ошибка загрузки формы NOPE.", "", {}},
        {"Word only refuses a form", "FORM", "", true, 12, "", false,
         "Здесь допустима печать только документов Microsoft Word.", "", {}},
        {"Word only takes a Word template", "WORD", "", true, 12, "", true, "", "", {}},
        {"output takes the template's type", "WORD", "/out/x.txt", false, 12, "", true, "", "/out/x.doc", {}},
        {"docx from a doc stays", "WORD", "/out/x.docx", false, 12, "", true, "", "/out/x.docx", {}},
        {"pdf stays", "WORD", "/out/x.PDF", false, 12, "", true, "", "/out/x.PDF", {}},
        {"no extension gets the template's", "WORD", "/out/x", false, 12, "", true, "", "/out/x.doc", {}},
        {"Word 9 under a template for 11", "WORD11", "", false, 9, "", false, versionText, "", {}},
        {"Word 12 under a template for 11", "WORD11", "", false, 12, "", true, "", "", {}},
        {"no Word at all", "WORD11", "", false, 0, "", true, "", "", {}},
        {"a hook the program lacks", "FORM", "", false, 12, "T_MISSING", false, "Не найдена функция\nMissing", "", {}},
        {"a hook answering 0 to code 0", "FORM", "", false, 12, "T_DECLINE", true, "", "", {0}},
        {"a hook that takes part", "FORM", "", false, 12, "T_WILLING", true, "", "", {0, 2}},
        {"a type without hook", "FORM", "", false, 12, "T_NONE", true, "", "", {}},
        {"a type the catalogue lacks", "FORM", "", false, 12, "T_UNKNOWN", true, "", "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        RunHookCodes().clear();
        SetFacts(c.WordVersion > 0, c.WordVersion, true);
        BindType(c.Type);
        TPrintInterpr in(&Places, &Ev, *Setup, false, c.WordOnly);
        EXPECT_EQ(in.LoadTemplate(c.Alias, c.Output), c.Loaded);
        // Joined into one string, so that an unexpected second message fails the row as well.
        EXPECT_EQ(messages.join(QStringLiteral("|")), c.Message);
        EXPECT_EQ(in.OutputFile, c.OutputAfter);
        EXPECT_EQ(RunHookCodes(), c.Codes);
        // Hook is set exactly in the row with two codes; a 0 from the first call, or no call,
        // leaves it null.
        EXPECT_EQ(in.Hook != nullptr, c.Codes.size() == 2);
    }
    // A load checked in detail. Places is still bound to the last row's T_UNKNOWN, so no hook
    // takes part.
    TPrintInterpr in(&Places, &Ev, *Setup);
    ASSERT_TRUE(in.LoadTemplate(QStringLiteral("FORM"), QString()));
    EXPECT_EQ(in.Caption, QStringLiteral("Акт"));
    EXPECT_EQ(in.Title, QStringLiteral("Акт"));
    EXPECT_EQ(in.AfterProcedure, QStringLiteral("ещё"));
    EXPECT_EQ(Places.TfAlias, QStringLiteral("GOODS_FORM"));
    EXPECT_EQ(in.Elements.GetCount(), 1);
    // Loading also titles the printer setup it was given, with the program's name in front of the
    // template's caption.
    EXPECT_EQ(Setup->Title, QStringLiteral("Талвек SQL - Акт"));
    TPrintInterpr asks(&Places, &Ev, *Setup);
    ASSERT_TRUE(asks.LoadTemplate(QStringLiteral("ASKS"), QString()));
    ASSERT_EQ(asks.Params.Count(), 1);
    EXPECT_EQ(asks.Params.GetItem(0)->GetName(), QStringLiteral("КОМУ"));
    EXPECT_EQ(asks.Params.GetItem(0)->GetValueText(), QStringLiteral("Иванову"));
}

// RunLogText builds its text from the interpreter's fields, so these are set by hand and no
// template is loaded.
TEST_F(PrintRunTest, AuditTexts)
{
    struct TCase {
        QString Alias;
        QString Template;
        bool TestMode;
        bool ByList;
        QString Text;
    };
    // Alias, template, test mark and list mark are joined in this order. The last row is in test
    // mode too, yet with a document template the text doesn't mention the test.
    const std::vector<TCase> cases = {
        {"", "", false, false, "Псевдоним неизвестен"},
        {"FORM", "", true, false, "Псевдоним FORM, тест формы"},
        {"WORD", "C:/T/t.doc", true, true, "Псевдоним WORD, шаблон C:/T/t.doc, по списку"},
    };
    for (const TCase& c : cases) {
        TPrintInterpr in(nullptr, &Ev, *Setup, c.TestMode);
        in.Alias = c.Alias;
        in.TemplateFile = c.Template;
        EXPECT_EQ(in.RunLogText(c.ByList), c.Text);
    }
}

TEST_F(PrintRunTest, InternalFormPrintsAndFinishesTheHook)
{
    BindType(QStringLiteral("T_WILLING"));
    // the places reach the formulas through the places scope
    Places.AddMesto(MakeRef<TMesto>(TMName(QStringLiteral("NUM"), QStringLiteral("DOC"), QString(), QStringLiteral("NUM"),
                                           QString(), QString(), QStringLiteral("NUM")),
                                    0))
        ->Value = TMValue(QStringLiteral("17"));
    // The last argument turns test mode on, which is why the logged event ends in "тест формы".
    TPrintInterpr in(&Places, &Ev, *Setup, true);
    ASSERT_TRUE(in.LoadTemplate(QStringLiteral("FORM"), QString()));
    EXPECT_EQ(in.Run(prPrint, false, nullptr, false, nullptr), 1);
    EXPECT_EQ(Log->Events, QStringList{QStringLiteral("Печать по шаблону|Псевдоним FORM, тест формы")});
    // 0 and 2 date from the load, 1 was added by Run.
    EXPECT_EQ(RunHookCodes(), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_NE(in.RowNumber, nullptr);
    EXPECT_TRUE(RunPdfTool(QStringLiteral("pdftotext"), {printers.File, QStringLiteral("-")}).contains("Акт сверки № 17"));
    // Takes the number after "Pages:" in what pdfinfo prints, six characters in: "Pages:   2"
    // gives 2. Without such a line the result is -1, and the ASSERT_GE below stops the test.
    const auto pagesOf = [](const QString& pdf) {
        for (const QString& line : RunPdfTool(QStringLiteral("pdfinfo"), {pdf}).split(u'\n'))
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        return -1;
    };
    const int single = pagesOf(printers.File);
    ASSERT_GE(single, 1);
    // The copies asked ("PrintForm -n", the copies question) reach the job:
    // a PDF printer makes none itself, so the pages come that often.
    for (int copies : {2, 3}) {
        // A new interpreter for each count, printing to the same file. If one copy has 1 page, 3
        // copies have to give 3.
        TPrintInterpr again(&Places, &Ev, *Setup, true);
        ASSERT_TRUE(again.LoadTemplate(QStringLiteral("FORM"), QString()));
        again.Copies = copies;
        EXPECT_EQ(again.Run(prPrint, false, nullptr, false, nullptr), 1);
        EXPECT_EQ(pagesOf(printers.File), single * copies) << copies;
        const QString text = RunPdfTool(QStringLiteral("pdftotext"), {printers.File, QStringLiteral("-")});
        // The page count alone would accept blank pages; counting the text shows that the form
        // itself was repeated.
        EXPECT_EQ(text.count(QStringLiteral("Акт сверки № 17")), copies) << text.toStdString();
    }
    // The printing runs above logged events of their own; emptied, the size of 1 below belongs to
    // the preview.
    Log->Events.clear();

    // shown: the preview of the same form, closed by the user
    TPrintInterpr shown(&Places, &Ev, *Setup);
    ASSERT_TRUE(shown.LoadTemplate(QStringLiteral("FORM"), QString()));
    // Runs inside the preview's modal loop, when the first page has already been asked for.
    // Closing the widget lets Run return, and its result is 1 as for a printed form.
    QTimer::singleShot(0, [&shown] {
        EXPECT_FALSE(shown.ToPrinter);
        EXPECT_GE(shown.PageCount(), 1) << "the preview asked for its first page";
        if (QWidget* preview = QApplication::activeModalWidget())
            preview->close();
    });
    EXPECT_EQ(shown.Run(prShow, false, nullptr, false, nullptr), 1);
    EXPECT_EQ(Log->Events.size(), 1);
}

// The template's extension and the facts select the generator: 1 for Word, 2 for OpenOffice, 3 for
// a PDF made through Word. A .doc goes to OpenOffice when Word isn't usable, a .pdf has no such
// second way.
TEST_F(PrintRunTest, DocumentTemplatesGoToTheirGenerator)
{
    struct TCase {
        const char* Name;
        QString Alias;
        bool WordUsable;
        bool OpenOffice;
        // Set after the load, so that Run meets an output LoadTemplate hasn't adjusted: "/out/y"
        // becomes "/out/y.doc" for t.doc, and "/out/y.odt" is refused because the types differ.
        QString OutputLater;  // the output as Run finds it
        TGenerateResult Generator;
        int Result;
        QString Generated;
        QString Message;
    };
    // Result 2 means refused before a generator was called, so Generated is empty and a message
    // says why. A grFailed from Word gives 3, from OpenOffice 1, and Word's grCannotRun gives 1 as
    // well.
    const std::vector<TCase> cases = {
        {"Word", "WORD", true, true, "", grDone, 1, "1  001", ""},
        {"Word failed", "WORD", true, false, "", grFailed, 3, "1  001", ""},
        {"Word that cannot run", "WORD", true, false, "", grCannotRun, 1, "1  001", ""},
        {"a doc through OpenOffice", "WORD", false, true, "", grDone, 1, "2  001", ""},
        {"OpenOffice", "ODT", false, true, "/out/y", grFailed, 1, "2 /out/y.odt 001", ""},
        {"lost extension", "WORD", true, false, "/out/y", grDone, 1, "1 /out/y.doc 001", ""},
        {"PDF through Word", "PDF", true, false, "/out/y", grDone, 1, "3 /out/y.pdf 001", ""},
        {"PDF without Word", "PDF", false, true, "", grDone, 2, "", "Экспорт в pdf невозможен."},
        {"a doc with neither", "WORD", false, false, "", grDone, 2, "", "Печать невозможна."},
        {"other file", "TXT", true, true, "", grDone, 2, "", "Печать невозможна."},
        {"types differ", "WORD", true, true, "/out/y.odt", grDone, 2, "",
         "Не совпадают типы файлов шаблона (t.doc) и печатной формы (y.odt)\nПечать невозможна."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        messages.clear();
        Generated.clear();
        Log->Events.clear();
        // The version is 0 whenever Word isn't usable, so that the two facts agree.
        SetFacts(c.WordUsable, c.WordUsable ? 12 : 0, c.OpenOffice, c.Generator);
        TPrintInterpr in(nullptr, &Ev, *Setup);
        ASSERT_TRUE(in.LoadTemplate(c.Alias, QString()));
        in.OutputFile = c.OutputLater;
        // The second argument is passed on as ByList and makes the last digit of "001".
        EXPECT_EQ(in.Run(prShow, true, nullptr, false, nullptr), c.Result);
        EXPECT_EQ(Generated.join(QStringLiteral("|")), c.Generated);
        EXPECT_EQ(messages.join(QStringLiteral("|")), c.Message);
        // One event per run, refused ones included: the audit doesn't depend on a document being
        // made.
        EXPECT_EQ(Log->Events.size(), 1);
    }
    // a made file only, and the file made without a window
    SetFacts(true, 12, true);
    Generated.clear();
    TPrintInterpr file(nullptr, &Ev, *Setup);
    ASSERT_TRUE(file.LoadTemplate(QStringLiteral("WORD"), QString()));
    // prMakeFile sets the first flag and the fourth argument the second, while ByList is off:
    // "110".
    EXPECT_EQ(file.Run(prMakeFile, false, nullptr, true, nullptr), 1);
    EXPECT_EQ(Generated, QStringList{QStringLiteral("1  110")});
    EXPECT_EQ(file.MakeDocumentFile(), QStringLiteral("/tmp/doc1doc"));
    TPrintInterpr pdf(nullptr, &Ev, *Setup);
    // OpenOffice alone can't make the PDF here, so MakeDocumentFile returns an empty name and
    // reports it. Its message is the general one, not the text about PDF export that Run gives.
    SetFacts(false, 0, true);
    ASSERT_TRUE(pdf.LoadTemplate(QStringLiteral("PDF"), QString()));
    messages.clear();
    EXPECT_EQ(pdf.MakeDocumentFile(), QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Печать невозможна.")});
}

TEST_F(PrintRunTest, CancelledParametersRunNothing)
{
    THistoryStore history;  // the dialog keeps its answers
    TPrintInterpr in(nullptr, &Ev, *Setup);
    ASSERT_TRUE(in.LoadTemplate(QStringLiteral("ASKS"), QString()));
    // ASKS has a parameter, so Run opens its dialog before anything else; closing the dialog is
    // the cancel.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    // The result is 2, as for a refused document, but nothing is logged and no message appears:
    // the parameters are asked for before the event is written.
    EXPECT_EQ(in.Run(prShow, false, nullptr, false, nullptr), 2);
    EXPECT_TRUE(Generated.isEmpty());
    EXPECT_TRUE(Log->Events.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

}  // namespace
