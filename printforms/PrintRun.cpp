// Loading a print template from the template store and running it: an
// internal form to the preview or the printer, a document template to the
// office generator of its kind.
#include "printforms/PrintInterpr.h"

#include "admin/EventLog.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "evaluator/EvId.h"
#include "platform/Exception.h"
#include "printforms/MFPreview.h"
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"
#include "screenforms/MasOb.h"
#include "screenforms/WMan.h"
#include "tableforms/TTypeMan.h"
#include "tables/XTable.h"

#include <QFileInfo>

namespace {

const QString WordVersionText = QStringLiteral(
    "Версия WinWord, на которую рассчитан данный шаблон документа,\n"
    "не соответствует версии WinWord, установленной на компьютере!\n"
    "Формирование и печать документа невозможны.");

// The template's stored parameters as the run's free parameters.
void ReadTemplateParams(const TFormParams& stored, TAnyParams& params)
{
    // The parameters are gathered in a local list and copied at the end, so an error in the loop
    // leaves params untouched. Stored entries without a name are dropped.
    TStringParams copies;
    for (const TFormParam& p : stored) {
        if (p.Name.isEmpty())
            continue;
        TAnyParam* param = AddAnyParam(copies, p.Name);
        param->SetValueText(p.Value, p.Type);
        param->SetDescription(p.Description);
    }
    CopyAnyParamList(params, copies);
}

// False for an empty list, so a template without parameters opens no dialog.
bool AnyAsked(const TAnyParams& params)
{
    for (int i = 0; i < params.Count(); ++i)
        if (params.GetItem(i)->GetAsk())
            return true;
    return false;
}

}  // namespace

// True with a null hook means there is nothing to hook: no places, no table, no description or no
// table type. Only FindPrintHook can make the answer false.
bool FindTableTypeHook(TMasOb* places, TPrintHook& hook)
{
    hook = nullptr;
    TXTable* table = places ? places->GetDataSet() : nullptr;
    if (!table || !table->GetTblInfo())
        return true;
    const QString type = table->GetTblInfo()->TableType;
    if (type.isEmpty())
        return true;
    // A type that is not registered leaves both names empty, and FindPrintHook decides what that
    // means.
    QString module;
    QString function;
    if (const TTTypeItemPtr item = GlobalTTypeMan().FindItem(type)) {
        module = item->Info.TmplModule;
        function = item->Info.TmplFunc;
    }
    return FindPrintHook(module, function, hook);
}

bool TPrintInterpr::LoadTableTypeHook()
{
    // without a table type a hook started otherwise stays
    const TXTable* table = Places ? Places->GetDataSet() : nullptr;
    // Repeats the tests of FindTableTypeHook on purpose: that one answers true with a null hook
    // here, and passing it to StartHook would touch the hook already running.
    if (!table || !table->GetTblInfo() || table->GetTblInfo()->TableType.isEmpty())
        return true;
    TPrintHook hook = nullptr;
    // On failure StartHook is not reached, so the current hook stays as it was.
    if (!FindTableTypeHook(Places, hook))
        return false;
    StartHook(hook);
    return true;
}

// Fills the interpreter from the stored template and answers whether it can be run. An empty
// document name means an internal form, and LoadForm gives the answer; otherwise the document
// template only has its Word version checked. Errors are shown here and become false, with Alias
// and OutputFile already set.
bool TPrintInterpr::LoadTemplate(const QString& alias, const QString& outputFile)
{
    OutputFile = outputFile;
    Alias = alias;
    try {
        TPWMan::TPWItem item;
        GlobalTemplateStore()->LoadItem(item, alias);
        Caption = item.Caption;
        Title = item.Caption;
        // The text "(нет)" in the store stands for no table form and must not get through as an
        // alias.
        if (Places)
            Places->TfAlias = item.TableForm == QStringLiteral("(нет)") ? QString() : item.TableForm;
        AfterProcedure = item.ExtraText;
        TemplateFile = item.DocumentName;
        if (WordOnly && TemplateFile.isEmpty())
            throw Exception(QStringLiteral("Здесь допустима печать только документов Microsoft Word"));
        if (!OutputFile.isEmpty())
            OutputFile = AdjustOutputExtension(OutputFile, TemplateFile);
        PrefixedPlaceNames = item.GoodsSectionFlag;
        ReadTemplateParams(item.Params, Params);
        if (TemplateFile.isEmpty())
            return LoadForm(item.BinData.Bytes());
        const TDocumentFacts& facts = DocumentFacts();
        // suffix() comes without the dot: "act.v2.docx" gives ".docx", and a name without an
        // extension gives an empty text, not a lone dot.
        const QString extension = QFileInfo(TemplateFile).suffix().isEmpty()
                                      ? QString()
                                      : QLatin1Char('.') + QFileInfo(TemplateFile).suffix();
        // The two extensions are the fallback for when no office part has supplied its own test.
        const bool word = facts.IsWordDocument
                              ? facts.IsWordDocument(extension)
                              : extension.compare(QLatin1String(".doc"), Qt::CaseInsensitive) == 0 ||
                                    extension.compare(QLatin1String(".docx"), Qt::CaseInsensitive) == 0;
        const int installed = facts.WordVersion ? facts.WordVersion() : 0;
        // The check is skipped when the template stores a negative version or the installed one is
        // unknown (0). A template for 12 is refused with 11 installed and accepted with 12 or
        // later.
        if (word && item.WordVersion >= 0 && installed > 0 && installed < item.WordVersion) {
            // The wait window is taken down for the warning and comes back only if it was up
            // before.
            const bool shown = IsWaitWindowShown();
            if (shown)
                ShowWaitWindow(false);
            ShowWarningMessage(WordVersionText);
            if (shown)
                ShowWaitWindow(true);
            return false;
        }
        return true;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    } catch (...) {
        ShowMessageBox(QStringLiteral("Ошибка открытия шаблона"), QString(), MB_OK);
        return false;
    }
}

// For alias ORD, file act.docx and a list run the text is "Псевдоним ORD, шаблон act.docx, по
// списку". The test mark is added for internal forms only.
QString TPrintInterpr::RunLogText(bool byList) const
{
    QString text = QStringLiteral("Псевдоним ") + (Alias.isEmpty() ? QStringLiteral("неизвестен") : Alias);
    if (TemplateFile.isEmpty()) {
        if (TestMode)
            text += QStringLiteral(", тест формы");
    } else {
        text += QStringLiteral(", шаблон ") + TemplateFile;
    }
    if (byList)
        text += QStringLiteral(", по списку");
    return text;
}

// Returns 1 after a run, 2 when the parameters were not given or an Exception was shown, and 3
// when the document generator failed. Document templates go to RunDocument; internal forms go page
// by page through PageSource.
int TPrintInterpr::Run(int kind, bool byList, TInsList* rowList, bool printNow, TWaitBox* waitBox)
{
    int result = 1;
    try {
        if (!TemplateFile.isEmpty()) {
            result = RunDocument(kind, byList, rowList, printNow, waitBox);
            if (result == 2)
                return 2;  // the parameters were not given: nothing ran
        } else {
            // Written before any page is made, so a run that fails later is in the log too.
            const TEvent event(QStringLiteral("Печать по шаблону"), RunLogText(byList), QString(), QString(), QString());
            GlobalEventLog().WriteEvent(&event);
            RowNumberId();
            Printer.LoadPapers(false);
            // Set before the first page is asked for. Only prShow leads to the preview; any other
            // kind prints.
            ToPrinter = kind != prShow;
            if (kind == prShow)
                ShowPreview(&TPrintInterpr::PageSource, this, Printer);
            else
                PrintPages(&TPrintInterpr::PageSource, this, Printer);
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        FinishHook();
        return 2;
    }
    FinishHook();
    return result;
}

int TPrintInterpr::RunDocument(int kind, bool byList, TInsList* rowList, bool printNow, TWaitBox* waitBox)
{
    // Asked before the log entry, so a cancelled dialog leaves no trace of a run. Without a
    // parameter marked for asking, no dialog opens.
    if (AnyAsked(Params) && !AskAnyParams(Params, TemplateFile))
        return 2;
    const TEvent event(QStringLiteral("Печать по шаблону"), RunLogText(byList), QString(), QString(), QString());
    GlobalEventLog().WriteEvent(&event);
    // The kind must be known first, since CheckOutputFile takes it to settle the file name.
    // Exceptions thrown from here on are shown by Run, which returns 2.
    const int documentKind = GetDocumentKind(TemplateFile);
    OutputFile = CheckOutputFile(OutputFile, TemplateFile, documentKind);
    if (documentKind == dkPdfOpenOffice)
        throw Exception(QStringLiteral("Экспорт в pdf невозможен"));
    const TDocumentFacts& facts = DocumentFacts();
    // An empty Generate means no office generator is connected, so even a known kind cannot be
    // printed.
    if (documentKind == dkNone || !facts.Generate)
        throw Exception(QStringLiteral("Печать невозможна"));
    TGenerateRequest request;
    request.MakeFileOnly = kind == prMakeFile;
    request.PrintNow = printNow;
    request.ByList = byList;
    request.RowList = rowList;
    const TGenerateResult generated = facts.Generate(documentKind, *this, request);
    int result = 1;
    // For dkOpenOffice the result stays 1 whatever Generate answered, and the wait box is left
    // alone.
    if (documentKind != dkOpenOffice) {
        if (generated == grFailed)
            result = 3;
        if (waitBox) {
            waitBox->SetVisible(true);
            waitBox->SetStatus(QStringLiteral("Завершение операции..."));
        }
    }
    return result;
}

// Returns the name of the generated file, or an empty text after an error has been shown. Unlike
// Run, it neither asks for parameters nor writes to the event log itself.
QString TPrintInterpr::MakeDocumentFile()
{
    QString file;
    try {
        const int kind = GetDocumentKind(TemplateFile);
        const TDocumentFacts& facts = DocumentFacts();
        // dkPdfOpenOffice is missing from the accepted kinds, matching the refusal in RunDocument.
        if ((kind != dkWord && kind != dkOpenOffice && kind != dkPdfWord) || !facts.GenerateToFile)
            throw Exception(QStringLiteral("Печать невозможна"));
        file = facts.GenerateToFile(kind, *this);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        file.clear();
    }
    // Stands after the try block so that the hook is finished both after success and after a shown
    // error.
    FinishHook();
    return file;
}
