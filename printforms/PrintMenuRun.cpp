/*
 * Shows the print menu for a window that is an IGridOwner and carries out the chosen entry.
 * ShowPrintMenu collects the facts, has TPrintMenu build the list, asks when there is more than
 * one entry, stores the choice and hands over to RunEntry, which prints, exports or runs a
 * procedure. The dialog function, the last-choice declaration and the two service hooks are shared
 * by the whole process. RegisterPrintMenu offers the menu to other modules as services, and
 * ReleasePrintMenu withdraws them before freeing the hooks.
 */
#include "printforms/PrintMenuRun.h"

#include "printforms/ReportOverTable.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "database/ConfigDB.h"
#include "dataset/XTableError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "platform/Exception.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "reports/ReportMan.h"
#include "reports/XReport.h"
#include "tableforms/DocumentPrint.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowLogic.h"
#include "tableforms/TfWindowServices.h"
#include "tableforms/TTypeMan.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTable.h"

#include <memory>

namespace {

// While this is empty, ShowPrintMenu asks through AskDefault.
TPrintMenuDialog g_dialog;

// The last choice: one declaration for the process, its designation set
// for each form before it is read.
std::unique_ptr<TDescript> g_lastChoice;

// Returns the one shared object, created on first use. A call with another alias changes what an
// earlier reference points at, so use the result at once and do not keep it.
TDescript& LastChoiceDescript(const QString& alias)
{
    if (!g_lastChoice)
        g_lastChoice = std::make_unique<TDescript>(QString(), QStringLiteral("Псевдоним отчета для табличной формы"),
                                                   cfgText, true, QString(), false, 1, 2);
    const QString designation = TPrintMenu::LastChoiceDesignation(alias);
    if (g_lastChoice->Designation != designation) {
        g_lastChoice->Designation = designation;
        // Another form's value is not this one's: the next read asks the database.
        g_lastChoice->CacheStamp = 0;
    }
    return *g_lastChoice;
}

TPrintMenuCatalogue CatalogueOfProgram()
{
    TPrintMenuCatalogue c;
    c.FindTemplate = [](const QString& alias, QString& name, int& sourceKind, int& kind) {
        TReportMan* man = GetReportMan();
        const TXRItemPtr item = man ? man->FindReport(alias) : nullptr;
        if (!item)
            return false;
        // The alias stands in for an empty description, so the entry does not appear without a
        // caption.
        name = item->Description.isEmpty() ? item->Alias : item->Description;
        sourceKind = item->SourceKind;
        kind = item->Kind;
        return true;
    };
    c.FindProcedure = [](const QString& alias, QString& name, QString& text) {
        const std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(alias);
        if (!info)
            return false;
        name = info->Caption.isEmpty() ? info->Alias : info->Caption;
        text = info->Text;
        return true;
    };
    return c;
}

// The alternatives keep the order of the entries, so the index that comes back can be used on the
// menu directly. The plain dialog leaves the output undecided; the print choice dialog always
// settles on the printer or MS Excel.
int AskDefault(const TPrintMenuAsk& ask, TPrintOutput& output)
{
    const QString alternatives = ask.Alternatives.join(u'\n');
    if (!ask.PrintChoice) {
        output = TPrintOutput::Undecided;
        return AskChoice(ask.Caption, ask.Question, alternatives, ask.Preselected, 0,
                         QStringLiteral(" Что будем печатать? "), QStringLiteral("Печать"));
    }
    QList<TAskPrintItem*> items;
    for (const TPrintMenuEntry& e : ask.Entries)
        items << new TAskPrintItem{quint8(e.Kind), e.Caption, nullptr, e.Marker};
    TPrintChoiceState state;
    InitPrintChoiceState(state, &items);
    bool excel = false;
    const int index = AskPrintChoice(ask.Caption, ask.Question, alternatives, excel, ask.Preselected, QString(),
                                     [&state](QObject* sender) { PrintChoiceClick(state, sender); });
    // The items may go only now: the state was set up from this list, and the click handler uses
    // it while the dialog is open.
    FreePrintItems(items);
    output = excel ? TPrintOutput::Excel : TPrintOutput::Printer;
    return index;
}

void WriteLastChoice(const QString& alias, const QString& value)
{
    ConfigDB().SetDescriptString(LastChoiceDescript(alias), value, 1, EncodeDate(2095, 12, 7), EncodeDate(1900, 1, 1));
}

// The print hooks of the table type the grid's table description names.
const TTTypeMan::TPrintHooks* TypePrintHooks(IGridOwner& owner)
{
    TXTable* table = owner.GridTable();
    const TTblInfoBase* info = table ? table->GetTblInfo() : nullptr;
    // Null when there is no table, no table description or no type name, so the result is checked
    // before each use.
    return info && !info->TableType.isEmpty() ? GlobalTTypeMan().FindPrintHooks(info->TableType) : nullptr;
}

int RunEntry(IGridOwner& owner, QObject* window, const TPrintMenu& menu, int index, TPrintOutput output,
             bool typePrint, const TPrintMenuPrepare& prepare)
{
    const TTTypeMan::TPrintHooks* hooks = TypePrintHooks(owner);
    const TPrintMenuEntry& entry = menu.Entries().at(size_t(index));
    const QString caption = owner.GridCaption();
    switch (entry.Kind) {
    case TPrintMenuEntry::Standard:
    case TPrintMenuEntry::Caller:
        // A numbered entry of the caller runs nothing here; the caller acts on the returned
        // number. The title entry, with Data 0, goes on to the export below.
        if (entry.Kind == TPrintMenuEntry::Caller && entry.Data > 0)
            break;
        if (output == TPrintOutput::Excel) {
            // The menu is one more road to the export: it asks the same right.
            if (!owner.GridMayExport(TfExportKind::Excel)) {
                ShowMessageBox(TfExportRefusal(TfExportKind::Excel), caption, MB_OK | MB_ICONEXCLAMATION);
                return -1;
            }
            // With an extended menu and no MS Excel, neither branch runs: the caller gets 0 and
            // nothing is printed here.
            TService<IGridExcelExport>::Get().Call(owner, caption);
        } else if (!menu.Extended()) {
            owner.PrintStandardReport(caption);
        }
        break;
    case TPrintMenuEntry::Document:
    case TPrintMenuEntry::Rows: {
        TXTable* table = owner.GridTable();
        TTfInfo* info = owner.GridInfo();
        if (!table || !info)
            return -1;
        const int rowScope = entry.Kind == TPrintMenuEntry::Rows ? 2 : 1;
        // The table type's own printing comes before the general one, but only when the caller
        // allowed it with typePrint. It is reached before the check for an empty table below, so
        // the hook can be given a table without rows.
        if (typePrint && hooks && hooks->Print) {
            hooks->Print(*info, table, rowScope);
            break;
        }
        // Both ends at once mean there is no row to print. The error is shown by ShowPrintMenu,
        // which then returns -1.
        if (table->Bof() && table->Eof())
            throw EXTableError::Res(QString(), XTS_NoVisibleRow);
        TService<IDocumentPrint>::Get().PrintDocument(
            *info, table, 1, true, entry.Kind == TPrintMenuEntry::Rows ? dpEachRow : dpCurrentRow);
        break;
    }
    case TPrintMenuEntry::Template: {
        TXReport report(window);
        report.SetRepAlias(entry.Text);
        // These numbers are not those of ReportFormat: here the printer is 0, MS Excel 1 and
        // undecided 2, while there they are 1, 2 and 0.
        report.OutputFormat = output == TPrintOutput::Printer ? 0 : output == TPrintOutput::Excel ? 1 : 2;
        bool goOn = true;
        // A prepare function takes over the title as well, since the grid's caption is set only
        // without one. If it answers false, neither the type's hook nor the printing runs, yet the
        // menu still returns 2.
        if (prepare)
            goOn = prepare(report);
        else
            report.Title = caption;
        // Runs after prepare, so the table type sees the report as the caller left it and has the
        // last word before printing.
        if (goOn && hooks && hooks->PrepareReport)
            hooks->PrepareReport(report, owner.GridDataSet());
        if (goOn) {
            if (owner.GridIsQuery())
                PrintReportOverDataSet(owner.GridDataSet(), &report);
            else
                PrintReportOverTable(owner.GridTable(), report);
        }
        break;
    }
    case TPrintMenuEntry::Procedure: {
        // Declared outside the condition because the run below holds only a plain pointer to it,
        // which must stay valid until the procedure returns. A procedure whose text has no marker
        // gets no scope and so no REPORTFORMAT.
        std::unique_ptr<TEvIdsBF> scope;
        if (entry.Marker != 0) {
            scope = std::make_unique<TEvIdsBF>(QStringLiteral("PARAMS"), QStringLiteral("PARAMS"));
            scope->AddId(new TEvIdConst(QStringLiteral("REPORTFORMAT"), QStringLiteral("REPORTFORMAT"),
                                        double(TPrintMenu::ReportFormat(output)), QString()));
        }
        TTfEventRun run;
        run.Scope = scope.get();
        run.Control = menu.Detached() || owner.GridIsControl() ? nullptr : window;
        TDataSet* data = owner.GridDataSet();
        // Every DisableControls needs its EnableControls, so the error path below repeats it
        // before passing the exception on; otherwise controls bound to the data would stay
        // switched off.
        if (data)
            data->DisableControls();
        try {
            TService<ITfEventProcedures>::Get().RunTfEventProcedure(entry.Text, data, run);
        } catch (...) {
            if (data)
                data->EnableControls();
            throw;
        }
        if (data)
            data->EnableControls();
        break;
    }
    default:
        break;
    }
    return menu.Result(index, output);
}

}  // namespace

// An empty function brings the default dialog back.
void SetPrintMenuDialog(TPrintMenuDialog dialog)
{
    g_dialog = std::move(dialog);
}

QString PrintMenuLastChoice(const QString& alias)
{
    QString value;
    ConfigDB().GetDescriptString(LastChoiceDescript(alias), value);
    return value;
}

int ShowPrintMenu(QObject* window, int mode, const QString& items, bool typePrint, const TPrintMenuPrepare& prepare)
{
    // A null window or one without a grid gives null here, and the menu quietly returns -1.
    auto* owner = dynamic_cast<IGridOwner*>(window);
    if (!owner)
        return -1;
    try {
        TPrintMenuFacts facts;
        facts.Caption = owner->GridCaption();
        facts.Alias = owner->PrintAlias();
        facts.Templates = owner->PrintTemplates();
        facts.EmptyMessage = owner->PrintEmptyMessage();
        if (TTfInfo* info = owner->GridInfo()) {
            facts.HasDescription = true;
            facts.DescriptionHasPrintForms = !info->PrintForms.trimmed().isEmpty();
        }
        facts.QueryData = owner->GridIsQuery() && owner->GridDataSet();
        facts.MarkedRows = owner->MarkedRowCount();
        if (TXTable* table = owner->GridTable())
            facts.UserFilter = table->FilterGroup.HasConditions();
        if (const TTTypeMan::TPrintHooks* hooks = TypePrintHooks(*owner)) {
            facts.TypePrintCaption = hooks->Caption;
            facts.TypeHasPrintFunction = bool(hooks->Print);
        }
        TPrintMenu menu(mode, items, facts);
        std::unique_ptr<TWaitCursor> hourglass = std::make_unique<TWaitCursor>();
        menu.Build(PrintMenuLastChoice(facts.Alias), CatalogueOfProgram());
        // The wait cursor covers the lookups only and must be gone before a message or the dialog
        // appears.
        hourglass.reset();
        if (menu.Entries().empty()) {
            ShowMessageBox(facts.EmptyMessage, facts.Caption, MB_OK | MB_ICONINFORMATION);
            return -1;
        }
        // A single entry runs without a question and with the output undecided, so a procedure
        // with a marker sees REPORTFORMAT 0.
        int index = 0;
        TPrintOutput output = TPrintOutput::Undecided;
        if (menu.Entries().size() > 1) {
            TPrintMenuAsk ask;
            ask.PrintChoice = menu.UsesPrintChoice();
            ask.Caption = menu.DialogCaption();
            ask.Question = menu.DialogQuestion();
            ask.Alternatives = menu.Captions();
            ask.Entries = menu.Entries();
            ask.Preselected = menu.Preselected();
            index = g_dialog ? g_dialog(ask, output) : AskDefault(ask, output);
            if (index < 0)
                return -1;
        }
        // Stored before the entry runs, so a choice whose printing then fails or is refused is
        // remembered all the same.
        WriteLastChoice(facts.Alias, menu.LastChoiceValue(index));
        return RunEntry(*owner, window, menu, index, output, typePrint, prepare);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return -1;
    }
}

namespace {
std::unique_ptr<TFunctionHook<ITfPrintMenu>> g_menu;
std::unique_ptr<TFunctionHook<IGridPrintMenu>> g_gridMenu;
}

void RegisterPrintMenu()
{
    // The hooks are created once and reused by later calls. This one ignores the table and
    // description it is given, since ShowPrintMenu takes both from the window, and it drops the
    // result.
    if (!g_menu)
        g_menu = std::make_unique<TFunctionHook<ITfPrintMenu>>([](QObject* window, TXTable&, TTfInfo&) {
            ShowPrintMenu(window, -1, TPrintMenu::StandardTitle(), true);
        });
    if (!g_gridMenu)
        g_gridMenu = std::make_unique<TFunctionHook<IGridPrintMenu>>(
            [](QObject* window, int mode, const QString& items) { return ShowPrintMenu(window, mode, items, true); });
    TService<ITfPrintMenu>::Register(g_menu.get());
    TService<IGridPrintMenu>::Register(g_gridMenu.get());
}

void ReleasePrintMenu()
{
    // Unregister first, then free: the service was given a plain pointer and would otherwise be
    // left with a dead one.
    TService<IGridPrintMenu>::Unregister(g_gridMenu.get());
    g_gridMenu.reset();
    TService<ITfPrintMenu>::Unregister(g_menu.get());
    g_menu.reset();
    g_lastChoice.reset();
}
