/*
 * Prints documents from templates for one row, for many rows or for a procedure. PrintDocument
 * gets an alias from ChoosePrintTemplate, fills a TMasOb with the values to print and hands both
 * to a TPrintInterpr. TPrintTemplateChoice holds the logic of the question: its constructor
 * decodes the key, Fill builds the rows, and Accept returns the alias and stores it in
 * "CONFIG.DAT" unless the key forbids that. RefreshRowBeforePrint stops a print whose row has
 * changed place or gone. The lender objects offer these functions as services between
 * RegisterPrintLaunch and ReleasePrintLaunch.
 */
#include "printforms/PrintLaunch.h"
#include "common/TextUtils.h"
#include "procedures/BPFormServices.h"
#include "evaluator/EvalProt.h"
#include "printforms/FTfReportForm.h"
#include "printforms/PrintMenuRun.h"
#include "tableforms/InsList.h"
#include "tableforms/MarkedRowFunctions.h"

#include "common/ConfigAccess.h"
#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "configbase/ConfigBase.h"
#include "controls/InpAll.h"
#include "database/ConfigDB.h"
#include "dataset/XTableError.h"
#include "documents/RegisterPositions.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "printforms/FormChoosers.h"
#include "printforms/PrintInterpr.h"
#include "printforms/PrintPages.h"
#include "printforms/WizPrinter.h"
#include "queries/DataLibrary.h"
#include "screenforms/MasOb.h"
#include "screenforms/WMan.h"
#include "tableforms/DocumentPrint.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfWindowServices.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

const QString PrintCaption = QStringLiteral("Печать документа");
const QString LastChoicePart = QStringLiteral("LAST_PF");

// The suffix goes to the hook with its dot, ".odt" for "act.odt", or as an empty string when the
// name has none. Without a hook just "odt", in upper or lower case, counts as OpenOffice.
bool IsOpenOfficeFile(const QString& documentName)
{
    const TDocumentFacts& facts = DocumentFacts();
    const QString suffix = QFileInfo(documentName).suffix();
    if (facts.IsOpenOfficeDocument)
        return facts.IsOpenOfficeDocument(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return suffix.compare(QLatin1String("odt"), Qt::CaseInsensitive) == 0;
}

// The operator's own enterprise, "kfg_self"; 1 when it has no value or is
// declared nowhere.
int SelfCode()
{
    int code = 1;
    try {
        if (IConfigParams* params = TService<IConfigParams>::Find())
            if (!params->GetInteger(QStringLiteral("kfg_self"), code))
                code = 1;
    } catch (const Exception&) {
        // GetInteger writes through a reference, so the value is set back to 1 whatever the failed
        // call left in it.
        code = 1;
    }
    return code;
}

// Without a registered IStandardPlaces service the places stay as they were loaded, and the print
// goes on.
void CompleteStandardPlaces(TMasOb& places)
{
    if (IStandardPlaces* standard = TService<IStandardPlaces>::Find())
        standard->CompleteStandardPlaces(places, false, nullptr);
}

bool IsTable(const TTfInfo& info, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&info](const char* name) { return info.TblAlias == QLatin1String(name); });
}

// The number of copies of a document template, asked with the number last
// given for the template proposed; false when the question was cancelled.
bool AskCopies(const QString& alias, int proposed, bool byList, int& copies)
{
    // The name takes the last 11 characters of the alias, so it has at most 15 with "kol_" in
    // front. Aliases that end in the same 11 characters share one stored number.
    TDescript descript(QStringLiteral("kol_") + alias.right(11), QStringLiteral("Число экземпляров"), cfgInteger,
                       false, QString::number(proposed));
    int stored = proposed;
    ConfigDB().GetDescriptInteger(descript, stored);
    TMValue value(stored);
    // Both prompts share an ending that starts inside a word: "С" + "колько" for one document, "По
    // с" + "колько" for a list.
    const QString prompt = (byList ? QStringLiteral("По с") : QStringLiteral("С")) +
                           QStringLiteral("колько копий документа печатать?");
    if (AskValue(PrintCaption, prompt, value, false, nullptr, QStringLiteral("Число экземпляров"),
                 QStringLiteral("Печать")) != mrOk)
        return false;
    // A cancelled question has returned by now, so it neither changes the caller's copies nor
    // stores a number.
    copies = value.AsInteger();
    ConfigDB().SetDescriptInteger(descript, copies, 1, EncodeDate(1900, 1, 1), EncodeDate(2095, 12, 7));
    return true;
}

}  // namespace

// A hook that is not set counts as "not there". Versions of 0 and below become -1, which
// ChooserImage takes as unknown and does not hold against a template.
TOfficeFacts CurrentOfficeFacts()
{
    const TDocumentFacts& facts = DocumentFacts();
    TOfficeFacts office;
    office.WordVersion = facts.WordVersion ? facts.WordVersion() : -1;
    if (office.WordVersion <= 0)
        office.WordVersion = -1;
    office.WordPrinting = facts.WordUsable && facts.WordUsable();
    office.OpenOfficeInstalled = facts.OpenOfficeInstalled && facts.OpenOfficeInstalled();
    return office;
}

// An OpenOffice file gets its icon whatever is installed. A Word document is usable when Word can
// print and its version fits, or when OpenOffice is installed. With Word 8 here and 9 wanted by
// the template the version does not fit, so the result is ciWordStop, or ciWord if OpenOffice is
// there. A negative version on either side passes the version test.
int ChooserImage(const QString& documentName, qint32 wordVersion, const TOfficeFacts& facts)
{
    if (documentName.isEmpty())
        return ciNone;
    if (IsOpenOfficeFile(documentName))
        return ciOpenOffice;
    const bool versionFits = facts.WordVersion < 0 || wordVersion < 0 || facts.WordVersion >= wordVersion;
    return (facts.WordPrinting && versionFits) || facts.OpenOfficeInstalled ? ciWord : ciWordStop;
}

// ---------------------------------------------------------------- last choices

namespace {

// Works on the collection of the key in part "LAST_PF" of "CONFIG.DAT";
// with create the store, the part and the collection are made when missing.
template <class F>
void OnLastChoice(const QString& key, bool create, F use)
{
    // Store, part and collection are opened in this order and closed in reverse. When one of them
    // cannot be opened, use is not called and the levels already open are closed, without a
    // message.
    TConfigBase base;
    if (!base.Open(QStringLiteral("CONFIG.DAT"), create, QString(), 0))
        return;
    const int part = base.OpenPart(-1, LastChoicePart, create);
    if (part >= 0) {
        const int collection = base.OpenCollection(part, key, create);
        if (collection >= 0) {
            use(base, collection);
            base.CloseCollection(collection);
        }
        base.ClosePart(part);
    }
    base.Close();
}

}  // namespace

// Opens with create off, so asking for a key that has no choice yet adds nothing to the store. A
// failing store gives the same empty answer as a missing choice.
QString LastPrintTemplate(const QString& key)
{
    QString alias;
    if (key.isEmpty())
        return alias;
    try {
        OnLastChoice(key, false, [&alias](TConfigBase& base, int collection) { base.ReadString(collection, 0, alias); });
    } catch (const Exception&) {
        // No store, no last choice.
        return QString();
    }
    return alias;
}

// Writes to the position 0 that LastPrintTemplate reads, so a key holds one choice. An empty alias
// is not written and cannot wipe an earlier one. Exceptions are not caught here and reach the
// caller.
void RememberPrintTemplate(const QString& key, const QString& alias)
{
    if (key.isEmpty() || alias.isEmpty())
        return;
    OnLastChoice(key, true, [&alias](TConfigBase& base, int collection) { base.WriteString(collection, 0, alias); });
}

// ---------------------------------------------------------------- the chooser

TPrintTemplateChoice::TPrintTemplateChoice(const QString& list, const QString& key, const QString& caption,
                                           const TOfficeFacts& facts)
    : m_list(list), m_key(key), m_caption(caption), m_facts(facts)
{
    // The "+" has to come off before the "*" is looked for. "+*ACT" gives mail mode, the
    // preselected alias "ACT" and no remembering, while "*+ACT" would preselect an alias called
    // "+ACT".
    if (m_key.startsWith(QLatin1Char('+'))) {
        m_mail = true;
        m_key.remove(0, 1);
    }
    if (m_key.startsWith(QLatin1Char('*'))) {
        m_preselect = m_key.mid(1);
        m_remember = false;
    }
}

// The semicolon alone decides, so "A;" is not single. An empty list is, and SingleAlias then
// returns an empty alias.
bool TPrintTemplateChoice::IsSingle() const
{
    return !m_list.contains(QLatin1Char(';')) && !m_list.startsWith(QLatin1Char('*'));
}

QString TPrintTemplateChoice::SingleAlias() const
{
    return m_list.trimmed();
}

// The caller's caption wins over the others, and "LOOK_BAL" wins over mail mode, because the key
// is compared after its "+" has been taken off.
QString TPrintTemplateChoice::WindowCaption() const
{
    if (!m_caption.isEmpty())
        return m_caption;
    if (m_key == QLatin1String("LOOK_BAL"))
        return QStringLiteral("Печать дополнительных форм к балансу");
    return m_mail ? QStringLiteral("Отправка по электронной почте") : PrintCaption;
}

QString TPrintTemplateChoice::Prompt() const
{
    return m_mail ? QStringLiteral("&Выберите шаблон документа для отправки по почте:")
                  : QStringLiteral("&Выберите шаблон для печати:");
}

// Must run before CanAccept, SortRows or Accept, which work on the rows built here. With
// remembering on, m_preselect is replaced by the stored alias; a "*alias" key keeps the one set by
// the constructor.
void TPrintTemplateChoice::Fill()
{
    m_rows.clear();
    m_preselected = -1;
    if (m_remember)
        m_preselect = LastPrintTemplate(m_key);
    TWMan::TItemList catalogue;
    GlobalTemplateStore()->LoadList(catalogue, QString());
    // An item that is no TPWItem has no document name to judge and is shown as an internal form.
    // "(нет)" becomes an empty table form, otherwise Accept would remember a choice under that
    // text as if it were a key.
    auto rowOf = [this](const TWMan::TItem& item) {
        const auto* p = dynamic_cast<const TPWMan::TPWItem*>(&item);
        const QString tableForm = item.TableForm == QLatin1String("(нет)") ? QString() : item.TableForm;
        return TRow{item.Name, item.Caption, p ? ChooserImage(p->DocumentName, p->WordVersion, m_facts) : ciNone,
                    tableForm};
    };
    // Rows of a group keep the order of the catalogue, rows of a named list the order of the list.
    if (m_list.startsWith(QLatin1Char('*'))) {
        const QString group = m_list.mid(1);
        for (const TWMan::TItemPtr& item : catalogue)
            if (group.isEmpty() || item->TableName.compare(group, Qt::CaseInsensitive) == 0)
                m_rows.push_back(rowOf(*item));
    } else {
        // Blank parts are skipped, so "A;;B" gives two rows. An alias the store lacks still gets a
        // row, so the user sees that it is missing, and CanAccept refuses it.
        for (const QString& part : m_list.split(QLatin1Char(';'))) {
            const QString alias = part.trimmed();
            if (alias.isEmpty())
                continue;
            const int i = FindItemIndex(catalogue, alias);
            if (i >= 0)
                m_rows.push_back(rowOf(*catalogue[size_t(i)]));
            else
                m_rows.push_back(TRow{alias, QStringLiteral("<шаблон отсутствует>"), ciMissing, QString()});
        }
    }
    // The loop does not stop at the first match, so an alias listed twice is preselected at its
    // last row. Letter case counts here.
    if (!m_preselect.isEmpty())
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].Alias == m_preselect)
                m_preselected = int(i);
}

// The range is tested first, so -1 for "no row" is refused before m_rows is indexed.
bool TPrintTemplateChoice::CanAccept(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[size_t(row)].Image != ciMissing;
}

// Sorts old indexes and then copies the rows in that order, which lets the row at keep and the
// preselected row be followed to their new places. Aliases C, A, B give the order 1, 2, 0, so keep
// 0 returns 2. A keep outside the rows returns -1, and a column other than 0 sorts by caption.
int TPrintTemplateChoice::SortRows(int column, int keep)
{
    std::vector<int> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The sort is stable: after sorting by alias and then by caption, rows with equal captions are
    // still in alias order.
    std::stable_sort(order.begin(), order.end(), [this, column](int a, int b) {
        const TRow& x = m_rows[size_t(a)];
        const TRow& y = m_rows[size_t(b)];
        return column == 0 ? CompareTextCase(x.Alias, y.Alias) < 0 : CompareTextCase(x.Caption, y.Caption) < 0;
    });
    std::vector<TRow> sorted;
    int kept = -1;
    int preselected = -1;
    for (size_t at = 0; at < order.size(); ++at) {
        const int i = order[at];
        if (i == keep)
            kept = int(at);
        if (i == m_preselected)
            preselected = int(at);
        sorted.push_back(m_rows[size_t(i)]);
    }
    m_preselected = preselected;
    m_rows = std::move(sorted);
    return kept;
}

QString TPrintTemplateChoice::Accept(int row)
{
    if (!CanAccept(row))
        return QString();
    const TRow& chosen = m_rows[size_t(row)];
    const TDocumentFacts& facts = DocumentFacts();
    // The check concerns rows with a document behind them, OpenOffice ones included; internal
    // forms and lists that start with "*" pass without it. It comes before the remembering, so a
    // refused choice is not stored.
    if (chosen.Image != ciNone && !m_list.startsWith(QLatin1Char('*')) && facts.WordTemplateEditing &&
        facts.WordTemplateEditing()) {
        ShowMessageBox(QStringLiteral("Перед печатью надо закрыть шаблон WinWord,\n"
                                      "открытый в задаче для редактирования"),
                       PrintCaption, MB_ICONINFORMATION);
        return QString();
    }
    // The choice is also stored under the template's own table form, so a later question with that
    // form as its key starts from this template. If the form is the key itself, a second write
    // would only repeat the first.
    if (m_remember) {
        RememberPrintTemplate(m_key, chosen.Alias);
        if (!chosen.TableForm.isEmpty() && chosen.TableForm != m_key)
            RememberPrintTemplate(chosen.TableForm, chosen.Alias);
    }
    return chosen.Alias;
}

// ---------------------------------------------------------------- the row on the server

void RefreshRowBeforePrint(TXTable& table, bool forced)
{
    // forced skips just this setting; the tests for a work table and a running screen form below
    // hold in either case. A setting that cannot be read counts as on.
    if (!forced) {
        int on = 1;
        if (!ReadConfigInteger(QStringLiteral("kfg_PFRefresh"), on))
            on = 1;
        if (on == 0)
            return;
    }
    if (table.WorkTableMode && table.SavedTblInfo)
        return;
    if (table.TableGrid && table.TableGrid->ScreenFormRunning())
        return;
    // The key values are taken before the server check so that a move to another row can be
    // noticed. Key 15 before and 16 after raises XTS_RowNotVisible instead of letting the
    // neighbouring row be printed.
    const QStringList keys = table.GetKeyFields();
    QVariantList before;
    for (const QString& key : keys)
        before << table.FieldValues(key);
    const QString name = table.GetTblInfo()->TableName;
    if (!table.CheckRecordOnServer(true))
        throw EXTableError::Res(name, XTS_RecordGone);
    // A table that is empty after the check fails at once. Without key fields this test alone
    // decides, as the loop has nothing to compare.
    bool same = !(table.Bof() && table.Eof());
    for (qsizetype i = 0; same && i < keys.size(); ++i)
        same = table.FieldValues(keys[i]) == before[i];
    if (!same)
        throw EXTableError::Res(name, XTS_RowNotVisible);
}

// PrintDocument sets this function as the interpreter's RowFiller. The old values are cleared
// first, so a place the new row does not fill cannot keep the value of the row before. A row that
// is gone raises an exception before its values are loaded.
void FillPrintPlacesForRow(TMasOb* places)
{
    places->ClearValues();
    if (TXTable* table = places->GetDataSet())
        RefreshRowBeforePrint(*table, table->GetTblInfo()->RefreshBeforeEdit);
    places->LoadSmart(nullptr, 0);
    if (const TTblInfoBase* info = places->DataSet ? places->DataSet->GetTblInfo() : nullptr)
        if (info->Alias == QLatin1String("KADRY"))
            places->SetValue(QStringLiteral("PLAT@COD1"), TMValue(SelfCode()));
    CompleteStandardPlaces(*places);
}

// ---------------------------------------------------------------- printing a document

bool PrintDocument(TTfInfo& info, TXTable* dataSet, int copies, bool refresh, int kind)
{
    // A null data set is allowed and leads to the branch without a row below. An empty table, or a
    // row still being inserted, ends the call without a message.
    if (dataSet && ((dataSet->Bof() && dataSet->Eof()) || dataSet->State() == dsInsert))
        return false;
    if (info.PrintForms.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("В описании табличной формы ") + info.Alias +
                           QStringLiteral("\nне указано ни одной печатной формы"),
                       PrintCaption, MB_ICONINFORMATION);
        return false;
    }
    // Declared outside the try block so that it outlives places, which is bound to it in the
    // "PL_TR" case.
    std::unique_ptr<TXTable> ownTable;
    try {
        const QString alias = ChoosePrintTemplate(info.PrintForms, info.Alias, QString());
        if (alias.isEmpty())
            return false;
        // dpEachRow prints by list without a question, dpAsk asks when rows are marked or the
        // filter has conditions, and other kinds print the current row.
        bool byList = kind == dpEachRow;
        // The marked rows of the window that shows the data set.
        TInsList* marked = dataSet && kind != dpCurrentRow && kind != dpPrintNow ? GetMarkedRowList(dataSet) : nullptr;
        const bool rowsMarked = marked && marked->Count() > 0;
        if (dataSet && kind == dpAsk && (rowsMarked || dataSet->FilterGroup.HasConditions())) {
            const int answer = AskChoice(PrintCaption, QString(),
                                         QStringLiteral("Напечатать один документ из текущей строки\n"
                                                        "Напечатать все ") +
                                             (rowsMarked ? QStringLiteral("отмеченные") : QStringLiteral("отфильтрованные")) +
                                             QStringLiteral(" документы"),
                                         1);
            if (answer < 0)
                return false;
            // Answers count from 0, so 1 is the second line, all documents. A negative answer has
            // been taken as a cancel above.
            byList = answer == 1;
        }

        TWaitBox wait(QStringLiteral("Открытие печатной формы..."));
        TMasOb places;
        std::unique_ptr<TSaveAreas> savedState;
        if (dataSet) {
            // For a print by list the check is left to FillPrintPlacesForRow, which makes it row
            // by row.
            if (refresh && !byList && !dataSet->GetTblInfo()->RefreshBeforeEdit)
                RefreshRowBeforePrint(*dataSet, false);
            places.SetDataSet(dataSet);
            places.LoadSmart(dataSet, 0);
            // By list the places are not completed here, since the row filler clears and refills
            // them. The state of the table is saved because such a print moves through its rows.
            if (byList) {
                savedState = std::make_unique<TSaveAreas>(dataSet, saGoBack);
            } else {
                if (IsTable(info, {"KADRY", "SHTRAS"}))
                    places.SetValue(QStringLiteral("PLAT@COD1"), TMValue(SelfCode()));
                CompleteStandardPlaces(places);
            }
        } else {
            // Without a data set the values start from the operator's own enterprise. "PL_TR"
            // opens its table and looks for the row with that code; if there is none, the places
            // are built from the table's description with no row behind them. Other forms get the
            // "REE" places and the code in "POL@COD1".
            const int self = SelfCode();
            if (info.Alias == QLatin1String("PL_TR")) {
                ownTable = std::make_unique<TXTable>();
                ownTable->SetTableAlias(QStringLiteral("PL_TR"));
                ownTable->Open();
                if (ownTable->Locate(QStringLiteral("COD1"), {self})) {
                    places.SetDataSet(ownTable.get());
                    places.LoadSmart(ownTable.get(), 0);
                } else if (const auto* table = dynamic_cast<const TTblInfo*>(ownTable->GetTblInfo())) {
                    places.BuildFromTblInfo(*table, 0);
                }
            } else {
                places.AddReePlaces(QStringLiteral("REE"));
                places.SetValue(QStringLiteral("POL@COD1"), TMValue(self));
                CompleteStandardPlaces(places);
            }
        }

        TEvaluate evaluator(QString(), 0, true);
        TWizPrinter printer{QString()};
        bool done = false;
        {
            // The block ends the interpreter before savedState is released, so the table's state
            // is restored when the interpreter no longer uses it.
            TPrintInterpr interpreter(&places, &evaluator, printer, false, false);
            if (byList)
                interpreter.RowFiller = &FillPrintPlacesForRow;
            const bool loaded = interpreter.LoadTemplate(alias, QString());
            // The wait window has to go before the messages and the copies question that may
            // follow.
            wait.PopAll();
            if (!loaded) {
                ShowMessageBox(QStringLiteral("Не могу открыть печатную форму ") + alias, PrintCaption, MB_ICONHAND);
                return false;
            }
            // An empty TemplateFile marks an internal form, which cannot be printed by list.
            if (byList && interpreter.TemplateFile.isEmpty()) {
                ShowMessageBox(QStringLiteral("Массовая печать предусмотрена\n"
                                              "только для шаблонов Microsoft Word и OpenOffice."),
                               PrintCaption, MB_ICONINFORMATION);
                return false;
            }
            interpreter.Copies = copies;
            // Negative copies mean "ask, and propose this number": -2 proposes 2, and the answer
            // replaces interpreter.Copies. Only templates with a file lead to the question.
            if (!interpreter.TemplateFile.isEmpty() && copies < 0 &&
                !AskCopies(alias, -copies, byList, interpreter.Copies))
                return false;
            interpreter.Run(prShow, byList, marked, kind == dpPrintNow, nullptr);
            // The result says that Run came back without an exception, not that pages were
            // printed.
            done = true;
        }
        savedState.reset();
        return done;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// PrintDocument shows its own exceptions, so this try block serves the loading of the form
// description. refresh is passed as false, so a single row is printed without the server check.
bool PrintDocumentForTableForm(const QString& tableForm, TXTable* dataSet, int copies, int kind)
{
    try {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(tableForm, info, false, false, false);
        return PrintDocument(info, dataSet, copies, false, kind);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// ---------------------------------------------------------------- lending

namespace {

class TDocumentPrintLender : public IDocumentPrint {
public:
    bool PrintDocument(TTfInfo& info, TXTable* dataSet, int copies, bool refresh, int kind) override
    {
        // The leading :: is needed, because the method hides the free function of the same name
        // and a plain call would recurse without end.
        return ::PrintDocument(info, dataSet, copies, refresh, kind);
    }
};

class TTemplateChooserLender : public IPrintTemplateChooser {
public:
    QString Call(const QString& list, const QString& key, const QString& caption) override
    {
        return ChoosePrintTemplate(list, key, caption);
    }
};

// These objects are registered by address and named again at release, so they have to live as long
// as the services are in use.
TDocumentPrintLender g_documentPrint;
TTemplateChooserLender g_templateChooser;
// The table-form editor's choosers of a screen form and of print forms.
TFunctionHook<ITfScreenFormChooser> g_screenFormChooser([](QString& name) { return ChooseScreenForm(name); });
TFunctionHook<ITfPrintFormsChooser> g_printFormsChooser(
    [](QString& list, const TTfInfoBase& info, const QString& caption) { return AssignPrintForms(list, info, caption); });

}  // namespace


// ---------------------------------------------------------------- procedures

namespace {

// An internal form made into a file: its pages as a PDF document.
void WriteFormToPdf(TPrintInterpr& interpreter, TWizPrinter& printer, const QString& path)
{
    // The settings are made before WritePagesToPdf, which gets its pages through PageSource with
    // the interpreter as context.
    printer.LoadPapers(false);
    interpreter.RowNumberId();
    interpreter.ToPrinter = true;
    WritePagesToPdf(&TPrintInterpr::PageSource, &interpreter, printer, path);
}

// "PrintForm" and "MakeForm" of procedures: the print form over the data
// set's current record.
class TProcedurePrintLender : public IProcedurePrintRun {
public:
    bool CheckDocumentType(const QString& extension, QString& message) override
    {
        // The extension arrives without its dot, and the check is given one: "odt" becomes ".odt".
        return ::CheckDocumentType(QLatin1Char('.') + extension, false, &message);
    }

    // Errors of the row check and of loading the form go up to the caller. Errors while a file is
    // being made are shown and end here, and the file name and protocol are still handed back.
    void Run(TProcedurePrint& print) override
    {
        TMasOb places;
        if (auto* table = dynamic_cast<TXTable*>(print.DataSet)) {
            // Mode "0" skips the check and "1" forces it. Any other text forces it if the table
            // wants a refresh before editing, and otherwise leaves the decision to
            // "kfg_PFRefresh".
            if (print.RefreshMode != QLatin1String("0"))
                RefreshRowBeforePrint(*table, print.RefreshMode == QLatin1String("1") ||
                                                  (table->GetTblInfo() && table->GetTblInfo()->RefreshBeforeEdit));
            places.SetDataSet(table);
            places.LoadSmart(table, 1);
            const TTblInfoBase* info = table->GetTblInfo();
            if (info && (info->Alias == QLatin1String("KADRY") || info->Alias == QLatin1String("SHTRAS")))
                places.SetValue(QStringLiteral("PLAT@COD1"), TMValue(SelfCode()));
            CompleteStandardPlaces(places);
        } else {
            // A data set that is no TXTable gets neither the server check nor the standard places,
            // just its own values.
            places.LoadValuesFrom(print.DataSet);
        }
        TEvaluate evaluator(QString(), 0, true);
        TWizPrinter printer{QString()};
        TPrintInterpr interpreter(&places, &evaluator, printer, false, false);
        if (!interpreter.LoadTemplate(print.Alias, print.MakeFile ? print.OutputFile : QString()))
            throw Exception(QStringLiteral("Не могу открыть печатную форму ") + print.Alias);
        if (print.Params)
            for (int i = 0; i < interpreter.Params.Count(); ++i) {
                TAnyParam* param = interpreter.Params.GetItem(i);
                // A line is cut at its first "=", so "Period=a=b" sets "a=b". Lines without a name
                // are skipped, and of two lines with the same name the later one wins.
                for (const QString& line : *print.Params) {
                    const qsizetype at = line.indexOf(u'=');
                    if (at > 0 && line.left(at).compare(param->GetName(), Qt::CaseInsensitive) == 0)
                        SetAnyParamValueText(*param, line.mid(at + 1));
                }
            }
        if (!print.MakeFile) {
            const bool waitShown = IsWaitWindowShown();
            if (waitShown)
                HideWaitWindow();
            // The destructor brings the wait window back on every way out of the block, an
            // exception from Run included, but only if it was shown before.
            struct TShowAgain {
                bool On;
                ~TShowAgain()
                {
                    if (On)
                        ShowWaitWindow(true);
                }
            } again{waitShown};
            // The sign picks the mode here, unlike in PrintDocument: 2 runs prShow with two
            // copies, -2 runs prPrint with two copies.
            interpreter.Copies = print.Copies >= 0 ? print.Copies : -print.Copies;
            interpreter.Run(print.Copies >= 0 ? prShow : prPrint, false, nullptr, false, nullptr);
            return;
        }
        std::unique_ptr<TEvalProt> protocol = print.Protocol ? std::make_unique<TEvalProt>() : nullptr;
        // The protocol is declared after the evaluator and so is destroyed before it. The pointer
        // is therefore taken back after the run, whether or not the run failed.
        evaluator.SetProtocol(protocol.get());
        try {
            // An internal form has no document file to fill, so its pages are written as a PDF;
            // other templates are made into a file by the interpreter.
            if (interpreter.TemplateFile.isEmpty())
                WriteFormToPdf(interpreter, printer, interpreter.OutputFile);
            else
                interpreter.Run(prMakeFile, false, nullptr, false, nullptr);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
        evaluator.SetProtocol(nullptr);
        print.OutputFile = interpreter.OutputFile;
        if (protocol && !protocol->Lines().isEmpty()) {
            *print.Protocol << protocol->Lines();
            *print.Protocol << protocol->GetSummary();
        }
    }
};
TProcedurePrintLender g_procedurePrint;

}  // namespace

// A service added here also needs its Unregister line, with the same object, in
// ReleasePrintLaunch.
void RegisterPrintLaunch()
{
    TService<ITfScreenFormChooser>::Register(&g_screenFormChooser);
    TService<ITfPrintFormsChooser>::Register(&g_printFormsChooser);
    TService<IDocumentPrint>::Register(&g_documentPrint);
    TService<IPrintTemplateChooser>::Register(&g_templateChooser);
    TService<IProcedurePrintRun>::Register(&g_procedurePrint);
    RegisterPrintMenu();
    RegisterGridReport();
}

// The grid report and the menu are released in the reverse order of their registration.
void ReleasePrintLaunch()
{
    TService<ITfScreenFormChooser>::Unregister(&g_screenFormChooser);
    TService<ITfPrintFormsChooser>::Unregister(&g_printFormsChooser);
    TService<IDocumentPrint>::Unregister(&g_documentPrint);
    TService<IPrintTemplateChooser>::Unregister(&g_templateChooser);
    TService<IProcedurePrintRun>::Unregister(&g_procedurePrint);
    ReleaseGridReport();
    ReleasePrintMenu();
}
