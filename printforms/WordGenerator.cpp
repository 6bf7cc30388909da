/*
 * Makes a Word document from a template and delivers it to a file, a PDF or the printer.
 * TWordGeneration holds the result and its flags, while Generate runs a TWIntrpThread that does
 * the work. Run makes a working .docx copy, calls Fill on it and prints afterwards, repeating this
 * per row in list mode. Fill evaluates the document formulas before it walks the fields, because
 * those formulas can cancel the document. Both classes share WorkFile, Failed and
 * CloseWhenFinished; m_stop ends the work early, either tested directly or turned into EAbort by
 * CheckStop.
 */
#include "printforms/WordGenerator.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/NumberedNames.h"
#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "printforms/OfficeUnits.h"
#include "printforms/PrintMarkers.h"
#include "printforms/PrtMasob.h"
#include "procedures/BPMan.h"
#include "reports/RUtils.h"
#include "screenforms/MasOb.h"
#include "tableforms/InsList.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using WordCtl::TWordServer;
using WordCtl::TXmlNode;

namespace {

// Divides the text of a TableSQL marker into separate formulas, so "A¦B" yields two macro values.
const QChar MacroSeparator(0x00A6);  // "¦"

// Only the part after the last dot counts, in either case: "bill.PDF" is a PDF, "bill.pdf.docx" is
// not.
bool IsPdf(const QString& file)
{
    return QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// A stored value is on only when it is exactly "T"; any other stored text means off. The fallback
// applies when nothing could be read or reading raised an Exception.
bool ConfigSwitch(const QString& designation, bool fallback)
{
    try {
        QString value;
        if (ReadConfigString(designation, value))
            return value == QLatin1String("T");
    } catch (const Exception&) {
    }
    return fallback;
}

QByteArray ReadFileBytes(const QString& path)
{
    return ReadDocumentFile(path);
}

}  // namespace

TWordSettings WordSettingsOf(TPrintInterpr& in, const TGenerateRequest& request)
{
    TWordSettings s;
    // The assignment through the base reference fills just the inherited settings; the Word fields
    // are set after it.
    static_cast<TOOSettings&>(s) = OOSettingsOf(in, request);
    s.Alias = in.Alias;
    s.AfterProcedure = in.AfterProcedure;
    s.Caption = in.Title.isEmpty() ? in.Caption : in.Title;
    s.AutoPreview = ConfigSwitch(QStringLiteral("kfg_WordAView"), false);
    s.OpenOnError = ConfigSwitch(QStringLiteral("kfg_WordOnErr"), true);
    return s;
}

// ---------------------------------------------------------------- generation

TWordGeneration::TWordGeneration(const TWordSettings& settings) : TOOGeneration(settings), Word(settings) {}

TWordGeneration::~TWordGeneration() = default;

// Exceptions derived from Exception end here and become Failed, so callers test the flag instead
// of catching. EAbort means a deliberate stop and shows no message. Errors that Fill handles are
// shown there and do not arrive here.
void TWordGeneration::Generate()
{
    TWIntrpThread run(*this);
    // The pointer refers to a local object, so it has to be cleared again before this method
    // returns.
    m_run = &run;
    try {
        run.Run();
    } catch (const EAbort&) {
        Failed = CloseWhenFinished = true;
    } catch (const Exception& e) {
        Failed = CloseWhenFinished = true;
        // The half-made document is opened before the message appears. An error while opening it
        // is swallowed, so that the original error is still the one reported.
        if (Word.OpenOnError && ShowDocument && !WorkFile.isEmpty() && QFileInfo::exists(WorkFile)) {
            try {
                ShowDocument();
            } catch (const Exception&) {
            }
        }
        ShowException(e);
    }
    m_run = nullptr;
    // After a list or print run there is nothing left to look at, so closing is requested on
    // success as well.
    if (Settings.ByList || Settings.Print)
        CloseWhenFinished = true;
}

QString TWordGeneration::GenerateToFile()
{
    CloseWhenFinished = true;
    Generate();
    // a document that failed is no document to keep
    if (Failed || WorkFile.isEmpty() || !QFileInfo::exists(WorkFile))
        return QString();
    try {
        // KeepInWorkFolder takes no argument, so TempDocument must name the finished file before
        // the call. WorkFile is deleted only after that call has returned; if it raises, the file
        // stays and the result is empty.
        TempDocument = WorkFile;
        const QString target = KeepInWorkFolder();
        RemoveFileNamed(WorkFile);
        return target;
    } catch (const Exception& e) {
        ShowException(e);
        return QString();
    }
}

// The converted file is read whole into memory and removed before the target is written, so a
// failed conversion or read leaves an existing target file untouched.
void TWordGeneration::ExportToPdf(const QString& file)
{
    const QString made = Runner.Convert(WorkFile, QStringLiteral("pdf"), DocumentFolder());
    const QByteArray bytes = ReadFileBytes(made);
    RemoveFileNamed(made);
    WriteFileWhole(file, bytes);
}

// Compares the file's time with the one noted at the last save. Any difference counts, even an
// earlier time; before the first save MadeAt is invalid and the answer is false.
bool TWordGeneration::IsDocumentDirty() const
{
    return !WorkFile.isEmpty() && MadeAt.isValid() && QFileInfo(WorkFile).lastModified() != MadeAt;
}

void TWordGeneration::SaveToOutput()
{
    // A PDF output is written by ExportToPdf, so it is left alone here.
    if (Settings.OutputFile.isEmpty() || IsPdf(Settings.OutputFile))
        return;
    QString source = WorkFile;
    const bool toDoc =
        QFileInfo(Settings.OutputFile).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0;
    // The working file is a .docx, so a ".doc" output needs a conversion first; the intermediate
    // file is deleted once copied. Other extensions receive the working file's bytes unchanged.
    if (toDoc)
        source = Runner.Convert(WorkFile, QStringLiteral("doc"), DocumentFolder());
    WriteFileWhole(Settings.OutputFile, ReadFileBytes(source));
    if (toDoc)
        RemoveFileNamed(source);
    // Takes the current time as the new reference, so IsDocumentDirty answers false until the next
    // edit.
    MadeAt = QFileInfo(WorkFile).lastModified();
}

// ---------------------------------------------------------------- run

TWIntrpThread::TWIntrpThread(TWordGeneration& generation) : TOOIntrpThread(generation), m_w(generation)
{
    // The cast gives null when the scope has no such entry or holds one of another type.
    // SetRowNumber then does nothing and RowNumberValue returns 0.
    if (TEvIdsBF* scope = generation.Settings.DocScope)
        m_rowNumber = dynamic_cast<TEvIdConst*>(scope->Find(TEvSId(QStringLiteral("СТРОКА"))));
}

TWIntrpThread::~TWIntrpThread() = default;

// Turns the stop flag into an exception, which unwinds nested table and row loops in one step up
// to the handler in Fill.
void TWIntrpThread::CheckStop()
{
    if (m_stop)
        throw EAbort();
}

void TWIntrpThread::SetRowNumber(double value)
{
    if (m_rowNumber)
        m_rowNumber->SetValue(Number_Value(value));
}

double TWIntrpThread::RowNumberValue() const
{
    if (!m_rowNumber)
        return 0;
    const TMValue value = m_rowNumber->GetValue().GetValue();
    return value.Null ? 0 : value.AsFloat();
}

// Without list mode the loop body runs once and leaves through one of the returns. In list mode
// each pass makes, fills and prints one document, until PrepareListRow returns false or a document
// fails or is stopped.
void TWIntrpThread::Run()
{
    TOOSettings& s = m_g.Settings;
    Status(QStringLiteral("Запуск MS Word"));
    const int version = m_w.Version;
    TXTable* rows = s.ByList && s.Places ? s.Places->GetDataSet() : nullptr;
    const bool useList = s.RowList && s.RowList->Count() > 0;
    int index = 0;
    for (;;) {
        if (s.ByList && !PrepareListRow(rows, useList, index, !PrintedOnce))
            return;
        Status(QStringLiteral("Копирование шаблона..."));
        MakeWorkingFile(FindTemplate());
        if (!m_stop)
            Fill(version, m_g.DocumentFolder());
        if (m_stop || m_w.Failed) {
            // nothing half made goes to the printer
            m_w.Failed = m_g.CloseWhenFinished = true;
            return;
        }
        if (!(s.ByList || s.Print))
            return;
        if (s.ByList)
            PrintedOnce = true;
        Status(QStringLiteral("Печать..."));
        if (m_stop) {
            // stopped at the last moment: nothing goes to the printer
            Status(QStringLiteral("Печать отменена"));
            m_w.Failed = m_g.CloseWhenFinished = true;
            if (s.OutputFile.isEmpty()) {
                RemoveFileNamed(m_w.WorkFile);
                m_w.WorkFile.clear();
            }
            return;
        }
        m_g.Runner.Print(m_w.WorkFile, s.Copies);
        Status(QStringLiteral("Документ напечатан"));
        m_w.PrintedDocument = true;
        m_g.Printed = 1;
        // Fill has already written the output file if one was asked for. Without one the working
        // copy is dropped after printing, and the empty WorkFile tells GenerateToFile and
        // IsDocumentDirty that no document is left.
        if (s.OutputFile.isEmpty()) {
            RemoveFileNamed(m_w.WorkFile);
            m_w.WorkFile.clear();
        }
        if (!s.ByList)
            return;
        // Reached only after printing, so a row whose document failed or was stopped is not
        // reported as printed.
        ListRowPrinted(rows, useList, index);
    }
}

void TWIntrpThread::MakeWorkingFile(const QString& templ)
{
    const TOOSettings& s = m_g.Settings;
    // the document is made in the generation's own folder and reaches the
    // output file only whole and only when it succeeded
    const QString extension = QFileInfo(templ).suffix().toLower();
    // Whatever is not .docx goes through the converter, not just .doc. The lower-cased suffix is
    // kept for the copy, so "Bill.DOC" is converted from "TVSQL.doc".
    const bool convert = extension != QLatin1String("docx");
    m_w.WorkFile = MakeUniqueFileName(QDir(m_g.DocumentFolder()).filePath(QStringLiteral("TVSQL.docx")));
    m_g.TempDocument = m_w.WorkFile;
    (void)s;
    if (convert) {
        // a ".doc" is read by LibreOffice into a ".docx" of the same content
        TWorkFolder scratch;
        if (!scratch.isValid())
            throw Exception(QStringLiteral("Не удалось создать временную папку: ") + scratch.FaultText());
        // The converter gets a copy in a scratch folder, never the template itself, and its result
        // is then written under the working name.
        const QString copy = QDir(scratch.path()).filePath(QStringLiteral("TVSQL.") + extension);
        WriteWorkFile(copy, ReadFileBytes(templ));
        const QString made = m_g.Runner.Convert(copy, QStringLiteral("docx"), scratch.path());
        WriteWorkFile(m_w.WorkFile, ReadFileBytes(made));
        return;
    }
    try {
        WriteWorkFile(m_w.WorkFile, ReadFileBytes(templ));
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Не удалось скопировать шаблон во временную директорию"));
    }
}

// MakeWorkingFile must have set WorkFile before this call.
void TWIntrpThread::OpenTemplate()
{
    if (!PrintedOnce)
        Status(QStringLiteral("Инициализация WinWord..."));
    CheckStop();
    Status(QStringLiteral("Открытие шаблона..."));
    Server.OpenDocument(m_w.WorkFile);
    // the pictures of this document are written beside it and removed with it
    m_unpackFolder = m_g.DocumentFolder();
}

// Runs one document from hook to close. Stops and errors raised in the try block are caught and
// recorded in Failed, which Run reads before printing, and the closing steps after the handlers
// follow in those cases too.
void TWIntrpThread::Fill(int version, const QString& folder)
{
    (void)version;
    (void)folder;
    TOOSettings& s = m_g.Settings;
    try {
        Status(QStringLiteral("Инициализация таблиц..."));
        // the hook is asked for every document: it fills the row lists anew
        if (!m_hookPrepared) {
            // Set before the lookup, so the hook is searched for once per run even when several
            // documents are made.
            m_hookPrepared = true;
            TPrintHook hook = nullptr;
            if (!FindTableTypeHook(s.Places, hook))
                throw EAbort();
            m_hook = hook;
        }
        if (m_hook) {
            // A hook that answers 0 to the first call is dropped: it gets neither call 2 nor the
            // closing call 1, and is not asked again for later documents of the run.
            if (CallHook(0, s.Places, nullptr) == 0)
                m_hook = nullptr;
            else
                CallHook(2, s.Places, m_tovs.get());
        }
        CheckStop();
        OpenTemplate();
        CheckStop();
        EvaluateDocumentFormulas();
        if (!m_stop) {
            Status(QStringLiteral("Формирование..."));
            while (Server.NextField() == 1) {
                CheckStop();
                QString marker;
                Server.ReadSelectionText(marker);
                TPrintFmlItem formula{QString(), QString(), QString(), QString()};
                TPrintTableItem table(QString(), QString(), QString(), 2, QStringLiteral("Table"));
                TPrintImageItem image(QString(), false);
                // The marker is tried as a formula, then as a table, then as a picture. Text that
                // fits none of them stays in the document as it is.
                if (formula.ParseMarker(marker)) {
                    InsertFormula(formula, nullptr);
                } else if (table.ParseMarker(marker)) {
                    QStringList list;
                    // Consumes the table formulas that follow the table marker, leaving the
                    // selection on the first field that is not one; FillTable starts from there.
                    CollectFmlTableItems(list);
                    if (Server.HasSelection()) {
                        // Counting restarts for each table; FillTable adds one before each fetch,
                        // so the first row is number 1.
                        SetRowNumber(0);
                        FillTable(table, marker, list);
                    }
                } else if (image.ParseMarker(marker)) {
                    image.InTable = false;
                    InsertPicture(image);
                }
            }
        }
        // EvaluateDocumentFormulas sets m_stop without raising, so the flag has to be tested here
        // before anything is saved or exported.
        if (m_stop) {
            m_w.Failed = m_g.CloseWhenFinished = true;
        } else {
            FinishFilledDocument();
            RunAfterProcedure();
        }
    } catch (const EAbort&) {
        m_w.Failed = m_g.CloseWhenFinished = true;
    } catch (const Exception& e) {
        m_w.Failed = m_g.CloseWhenFinished = true;
        m_g.ShowException(e);
    }
    // The table is released before the hook's closing call, and the document is closed last.
    ReleaseTable();
    if (m_hook)
        CallHook(1, s.Places, m_tovs.get());
    Server.CloseDocument(2);
}

void TWIntrpThread::FinishFilledDocument()
{
    const TOOSettings& s = m_g.Settings;
    Server.StartOfDocument();
    // saved also before printing: the printer reads the file
    Server.SaveDocument();
    // Must follow the save directly: IsDocumentDirty takes any later change of the file time for
    // an edit.
    m_w.MadeAt = QFileInfo(m_w.WorkFile).lastModified();
    if (IsPdf(s.OutputFile))
        m_w.ExportToPdf(s.OutputFile);
    else if (!s.OutputFile.isEmpty())
        m_w.SaveToOutput();
}

// Called after FinishFilledDocument, since the output file must exist before its name is passed
// on. A failure sets Failed, which keeps Run from printing, though an output file is already
// written by then.
void TWIntrpThread::RunAfterProcedure()
{
    if (m_w.Word.AfterProcedure.isEmpty())
        return;
    // the document just made: the output file when one was asked for
    const QString& output = m_g.Settings.OutputFile;
    // With output "bill.doc" the procedure receives that name; with "bill.pdf" or no output it
    // receives the working .docx.
    const QString made = output.isEmpty() || IsPdf(output) ? m_w.WorkFile : output;
    TEvIdsBF scope(QStringLiteral("PARAMS"), QString());
    scope.Add(new TEvIdConst(TEvSId(QStringLiteral("PF_FILE")), TEvSId(QStringLiteral("ФАЙЛ_ПФ")),
                             Number_Value(made), QString()));
    scope.Add(new TEvIdConst(TEvSId(QStringLiteral("PF_NAME")), TEvSId(QStringLiteral("ИМЯ_ПФ")),
                             Number_Value(m_w.Word.Alias), QString()));
    try {
        QString result;
        GlobalBPMan().ExecuteByAlias(m_w.Word.AfterProcedure, nullptr, result, false, &scope, m_g.Settings.Places);
    } catch (const Exception& e) {
        m_w.Failed = m_g.CloseWhenFinished = true;
        m_g.ShowException(e);
    }
}

// Formulas are numbered from 1 in the variable names: a count of 2 reads tvsqlFml1Fml,
// tvsqlFml1Name and tvsqlFml1Descr, then the same for tvsqlFml2. A count of zero or less means
// there are none.
void TWIntrpThread::EvaluateDocumentFormulas()
{
    const TOOSettings& s = m_g.Settings;
    const int count = ReadLeadingNumber(Server.GetDocumentVar(QStringLiteral("tvsqlFmlCount")));
    if (count <= 0)
        return;
    Status(QStringLiteral("Вычисление формул документа..."));
    for (int i = 1; i <= count && !m_stop; ++i) {
        const QString key = QStringLiteral("tvsqlFml") + QString::number(i);
        const QString formula = Server.GetDocumentVar(key + QStringLiteral("Fml"));
        const QString name = Server.GetDocumentVar(key + QStringLiteral("Name"));
        const QString description = Server.GetDocumentVar(key + QStringLiteral("Descr"));
        TPrintFmlItem item(formula, name, QString(), description);
        bool evaluated = true;
        const QString text = EvaluateFormulaText(*s.Evaluator, s.DocScope, item, evaluated, s.Places);
        // On failure the returned text is the error message. OK goes on with the next formula,
        // Cancel stops the document.
        if (!evaluated) {
            // Stopping only sets the flag, so the variables of this formula are still blanked
            // below before the loop ends.
            if (ShowMessageBox(text, QStringLiteral("Ошибка в формуле документа ") + name,
                               MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
                m_stop = true;
        } else if (name.left(12) == QLatin1String("CANCEL_PRINT") && !text.isEmpty()) {
            // The name is matched by its first 12 characters, so "CANCEL_PRINT_2" cancels too. A
            // non-empty result is the reason shown to the user, while "ABORT" cancels silently.
            if (text != QLatin1String("ABORT"))
                ShowMessageBox(text, QStringLiteral("Печать документа отменена"), MB_OK | MB_ICONINFORMATION);
            m_stop = true;
        }
        // Blanks the formula texts so that the saved document does not carry them; the template is
        // unaffected because this is the working copy.
        for (const char* part : {"Fml", "Name", "Descr"})
            Server.SetDocumentVar(key + QLatin1String(part), QString());
    }
}

// The success flag is not passed on: whatever text the evaluation returns, an error text included,
// goes into the document. A non-null total is handed to the evaluation for summing.
QString TWIntrpThread::FormulaText(const TPrintFmlItem& item, int64_t* total)
{
    const TOOSettings& s = m_g.Settings;
    bool ok = true;
    return EvaluateFormulaText(CompiledFor(item.Formula), s.DocScope, item, ok, s.Places, total);
}

void TWIntrpThread::InsertFormula(const TPrintFmlItem& item, int64_t* total)
{
    const QString text = FormulaText(item, total);
    if (text.isEmpty())
        Server.EditClear();
    else
        Server.InsertText(text);
}

// Returns empty markup when there is no picture. The temporary picture file is removed on success
// and on error alike.
QByteArray TWIntrpThread::PictureMarkup(const TPrintImageItem& item)
{
    const QString file = WritePicture(item);
    if (file.isEmpty())
        return QByteArray();
    try {
        const QByteArray markup = Server.PictureRun(file);
        RemoveFileNamed(file);
        return markup;
    } catch (...) {
        RemoveFileNamed(file);
        throw;
    }
}

void TWIntrpThread::InsertPicture(const TPrintImageItem& item)
{
    // The marker is cleared first, so a missing picture leaves no marker text behind.
    Server.EditClear();
    const QByteArray markup = PictureMarkup(item);
    if (!markup.isEmpty())
        Server.InsertMarkup(markup);
}

void TWIntrpThread::CollectFmlTableItems(QStringList& list)
{
    // Remembered before the marker is cleared, because the selection moves on while the following
    // fields are read.
    TXmlNode* paragraph = Server.SelectedParagraph();
    Server.EditClear();
    for (;;) {
        if (Server.NextField() != 1)
            break;
        TPrintFmlTableItem item{QString(), QString()};
        if (!Server.ReadFmlTableItem(item))
            break;
        // FillTable splits this at the first "=", so a formula may contain more of them: "Sum=A=B"
        // gives the name "Sum" and the formula "A=B".
        list << item.Name + QLatin1Char('=') + item.Formula;
        Server.ClearSelectionLine();
    }
    // the marker's paragraph goes too, unless something else stands in it
    Server.RemoveParagraphIfEmpty(paragraph);
}

void TWIntrpThread::FillTable(const TPrintTableItem& item, const QString& marker, QStringList& list)
{
    TOOSettings& s = m_g.Settings;
    TEvaluate& ev = *s.Evaluator;
    if (Server.SelInfo(12) != -1)
        return;
    // Drops the state of the previous table, so its formulas cannot leak into this one.
    ReleaseTable();
    m_formulas.clear();
    const QString kind = item.Kind;
    const bool known = kind == QLatin1String("Table") || kind.left(8) == QLatin1String("TableReg") ||
                       kind.left(8) == QLatin1String("TableSQL");
    if (!known)
        throw Exception(QStringLiteral("Не удалось определить тип таблицы"));
    QStringList macros;
    if (kind.left(8) == QLatin1String("TableSQL")) {
        for (const QString& part : item.FormText.split(MacroSeparator)) {
            if (part.isEmpty()) {
                // An empty part keeps its place, so later values do not shift: "A¦¦B" gives three
                // values with an empty one in the middle.
                macros << part;
                continue;
            }
            ev.SetText(part);
            try {
                ev.CalculateSelf();
            } catch (const EEvExcept& e) {
                throw Exception(QStringLiteral("Ошибка в формуле для макропараметра:\n") + part +
                                QStringLiteral("\nПозиция ошибки ") + QString::number(e.Position()) + u'\n' +
                                e.Message());
            }
            macros << ev.GetResult().GetValue().AsString();
        }
        // Splitting an empty text still yields one empty part; clearing it makes this "no macros"
        // instead of one empty macro.
        if (item.FormText.isEmpty())
            macros.clear();
    }
    // Points to a local list, so it is reset on both the normal and the error path.
    m_macroValues = macros.isEmpty() ? nullptr : &macros;
    try {
        OnTableOpen(marker);
    } catch (...) {
        m_macroValues = nullptr;
        throw;
    }
    m_macroValues = nullptr;
    for (const QString& line : list) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        TPrintFmlTableItem formula(line.left(equals), line.mid(equals + 1));
        OnTableFormula(formula.MarkerText());
    }
    list.clear();

    TXmlNode* table = Server.SelectionTable();
    const int templateRow = item.TemplateRow > 0 ? item.TemplateRow : 2;
    // Rows are generated only if the selected field stands in the template row, counted from 1;
    // row 2 is therefore index 1 in Rows.
    if (Server.SelInfo(13) == templateRow) {
        TXmlNode* templ = TWordServer::Rows(table)[size_t(templateRow - 1)];
        // the rows are made as text from the template row: a table of
        // thousands of rows builds no node tree for them
        const WordCtl::TRowTemplate pattern = Server.RowTemplate(templ);
        std::vector<TPrtItog*> totals;
        QByteArray rows;
        for (;;) {
            // Raised before the fetch, so that the row is already numbered while it is read. With
            // three rows the fourth fetch returns true for the end, and the number goes back from
            // 4 to 3, which the footer then sees.
            SetRowNumber(RowNumberValue() + 1);
            if (OnRowFetch()) {
                SetRowNumber(RowNumberValue() - 1);
                break;
            }
            FillDetailRow(pattern, rows, totals);
            OnRowNext();
            CheckStop();
        }
        // The new rows take the template row's place; with no data the template row simply
        // disappears.
        Server.InsertRowsBefore(templ, std::move(rows));
        Server.DeleteRow(templ);
    } else {
        // the rows only summed: the selected field is the first of the rest
        Server.CollapseToStart();
        for (;;) {
            SetRowNumber(RowNumberValue() + 1);
            if (OnRowFetch()) {
                SetRowNumber(RowNumberValue() - 1);
                break;
            }
            OnRowNext();
            CheckStop();
        }
    }
    if (m_dataScope) {
        // Compiled formulas are dropped before the identifiers of the row scope are removed, so
        // none outlives the scope it was compiled with.
        DropCompiled();
        ev.RemoveIds(m_dataScope, true);
        m_dataScope = nullptr;
    }
    OnFooterStart();
    while (Server.NextFieldIn(table)) {
        CheckStop();
        const int column = Server.SelInfo(16);
        if (m_columnSum) {
            // Sum is kept in ten-thousandths: 1234500 becomes 123.45. A column without a total
            // gives 0.
            const TPrtItog* total = m_columnTotals.FindByName(QString::number(column));
            m_columnSum->SetValue(Number_Value(total ? double(total->Sum) / 10000.0 : 0.0));
        }
        TPrintFmlItem formula{QString(), QString(), QString(), QString()};
        TPrintImageItem image(QString(), false);
        if (Server.ReadFmlItem(formula)) {
            // No total is passed, so footer values are not added to the column sums they may show.
            InsertFormula(formula, nullptr);
        } else if (Server.ReadImageItem(image)) {
            image.InTable = false;
            InsertPicture(image);
        }
    }
    OnTableClose();
    // The field walk in Fill continues from the caret position left here.
    Server.PlaceCaret(table, true);
    ReleaseTable();
}

// Copies the template text in slices and puts each field's value between them. With fields at 40
// and 70 in a text of 100 bytes, it writes 0 to 40, the first value, 40 to 70, the second value,
// then 70 to 100. The fields must therefore be ordered by At.
void TWIntrpThread::FillDetailRow(const WordCtl::TRowTemplate& row, QByteArray& rows,
                                  std::vector<TPrtItog*>& totals)
{
    // New slots are null and are filled on the first row; later rows have the same size and keep
    // the pointers.
    totals.resize(row.Fields.size(), nullptr);
    qsizetype from = 0;
    for (size_t i = 0; i < row.Fields.size(); ++i) {
        const WordCtl::TRowTemplate::TField& field = row.Fields[i];
        rows.append(row.Text.constData() + from, field.At - from);
        from = field.At;
        CheckStop();
        // the column's total looked up once a table, not once a cell
        TPrtItog*& total = totals[i];
        if (!total) {
            const QString key = QString::number(field.Column);
            // Totals are keyed by column number, so two fields in one column add to the same
            // total.
            total = m_columnTotals.FindByName(key);
            if (!total)
                total = m_columnTotals.Add(new TPrtItog(key));
        }
        // the marker parsed once a run, as the OpenOffice rows do
        if (const TPrintFmlItem* formula = FmlItem(field.Marker)) {
            const QString text = FormulaText(*formula, &total->Sum);
            if (!text.isEmpty())
                TWordServer::AppendTextRun(rows, text, field.Format);
            continue;
        }
        TPrintImageItem image(QString(), false);
        // InTable stays as the marker set it, unlike in the body and footer, where it is forced to
        // false.
        if (image.ParseMarker(field.Marker))
            rows += PictureMarkup(image);
        else
            rows += field.Markup;
    }
    rows.append(row.Text.constData() + from, row.Text.size() - from);
    CheckStop();
}

// Shows a warning and returns, so the filling goes on after a failed table formula. The position
// is added only for an evaluator error without a protocol.
void TWIntrpThread::TableFormulaFailed(const QString& formula, const EEvExcept* evaluatorError,
                                       const Exception& error)
{
    (void)formula;
    const TEvaluate& ev = *m_g.Settings.Evaluator;
    // with a protocol the evaluator has entered the error and reports its text
    const QString text = evaluatorError && !ev.GetProtocol()
                             ? QStringLiteral("<<ОШИБКА В ФОРМУЛЕ: поз.") +
                                   QString::number(evaluatorError->Position()) + QStringLiteral(" \"") +
                                   error.Message() + QStringLiteral("\">>")
                             : QStringLiteral("<<ОШИБКА: ") + error.Message() + QStringLiteral(">>");
    ShowWarningMessage(QStringLiteral("Ошибка при вычислении функции таблицы:\n") + text);
}
