/*
 * Fills an OpenDocument template with evaluated data and leaves a finished document to be opened,
 * printed or kept in the work folder. TOOGeneration holds the settings and the outcome; its
 * RunGeneration puts a TOOIntrpThread on the stack, whose Run makes one document, or one per list
 * row. RunDocument copies the template, unpacks it, evaluates the formulas in meta.xml, sends
 * content.xml through handlers that replace markers with text, and packs the result back. The
 * table handlers share the scopes for row values, column sums and table data, which they lend to
 * the settings' evaluator and must take back before the data behind them is freed. Compiled
 * formulas depend on those scopes, so they are dropped before a scope is removed.
 */
#include "printforms/OOGenerator.h"

#include "common/ConfigAccess.h"
#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/NumberedNames.h"
#include "common/TextUtils.h"
#include "commonwin/AppContext.h"
#include "database/DatFilePath.h"
#include "database/KQuery.h"
#include "evaluator/EvError.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "evaluator/RecordScopes.h"
#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "printforms/AnyParams.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeUnits.h"
#include "printforms/PrintMarkers.h"
#include "printforms/PrtMasob.h"
#include "printforms/ZipArchive.h"
#include "queries/NamedQueries.h"
#include "screenforms/MasOb.h"
#include "tableforms/InsList.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <typeinfo>

namespace {

const QString ContentPart = QStringLiteral("content.xml");
const QString MetaPart = QStringLiteral("meta.xml");
const QString ManifestPart = QStringLiteral("META-INF/manifest.xml");
const QString RowDataScopeName = QStringLiteral("Данные таблицы документа");


// A configuration parameter's text; false when it is not declared or has no value.
bool ConfigText(const QString& designation, QString& value)
{
    // With no configuration service the value is left untouched, so a caller that ignores the
    // result works with whatever it put there before the call.
    IConfigParams* params = TService<IConfigParams>::Find();
    if (!params)
        return false;
    try {
        return params->GetString(designation, value);
    } catch (const Exception&) {
        return false;
    }
}

// Gives a number that can be added without further checks: a null pointer, an identifier that is
// not a constant and a constant holding Null all count as 0.
double NumberOf(const TEvId* id)
{
    const auto* constant = dynamic_cast<const TEvIdConst*>(id);
    if (!constant)
        return 0;
    const TMValue value = constant->GetValue().GetValue();
    return value.Null ? 0 : value.AsFloat();
}

// Either slash or a colon counts, so "forms\act.odt" and "C:act.odt" have a folder part and
// "act.odt" has none. FindTemplate looks in the configured template folder only for names without
// one.
bool HasFolderPart(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'));
}

// Pictures the content refers to must be listed in the manifest, or the
// office program calls the document damaged.
void ListInManifest(const QString& manifest, const QStringList& pictures)
{
    QByteArray xml = ReadDocumentFile(manifest);
    // The new entries go right before the last closing tag, so they end up inside the root
    // element. A manifest without that tag gives no place to insert them and is reported as
    // damaged.
    const qsizetype end = xml.lastIndexOf("</manifest:manifest>");
    if (end < 0)
        throw Exception(QStringLiteral("Повреждён файл '") + QDir::toNativeSeparators(manifest) + QLatin1Char('\''));
    QByteArray entries;
    for (const QString& picture : pictures) {
        const QByteArray path = EscapeXmlUtf8(picture);
        // The name is compared in its escaped form, as it stands in the attribute. Only the
        // manifest as it was read is searched, not the entries gathered here, so the list must not
        // name a picture twice; WritePicture sees to that by giving each file a unique name.
        if (xml.contains("manifest:full-path=\"" + path + '"'))
            continue;
        entries += "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"image/bmp\"/>";
    }
    xml.insert(end, entries);
    WriteWorkFile(manifest, xml);
}

}  // namespace

// Gathers what a generation needs from the print interpreter and the request. Params and
// PlacesScope go in as addresses inside the interpreter, so it has to outlive the settings made
// here.
TOOSettings OOSettingsOf(TPrintInterpr& in, const TGenerateRequest& request)
{
    TOOSettings s;
    s.Copies = in.Copies;
    s.CloseWhenFinished = request.MakeFileOnly;
    s.Params = &in.Params;
    s.Print = request.PrintNow;
    if (in.RowFiller)
        s.RowEvent = in.RowFiller;
    // Passed by address because PrepareListRow replaces the scope for each row of a list, and the
    // interpreter's own pointer has to follow to the new one.
    s.PlacesScope = &in.PlacesScope;
    s.RowList = request.RowList;
    s.ByList = request.ByList;
    s.PrefixedPlaceNames = in.PrefixedPlaceNames;
    s.OutputFile = in.OutputFile;
    s.TemplateFile = in.TemplateFile;
    s.Caption = in.Caption;
    s.DocScope = in.OwnScope;
    s.Evaluator = in.Evaluator;
    s.Places = in.Places;
    in.RowNumberId();
    return s;
}

// ---------------------------------------------------------------- generation

TOOGeneration::TOOGeneration(const TOOSettings& settings) : Settings(settings)
{
    // The document scope is completed before the run starts, so that formulas in the template can
    // use the row number and the parameters by name.
    CloseWhenFinished = settings.CloseWhenFinished;
    ShowException = [](const std::exception& e) { ShowExceptionMessage(&e); };
    if (Settings.DocScope) {
        // Added only when the scope has no identifier of that name yet, so a scope that already
        // carries a row number keeps its own.
        if (!Settings.DocScope->Find(TEvSId(QStringLiteral("СТРОКА")))) {
            m_rowNumber =
                new TEvIdConst(TEvSId(QStringLiteral("СТРОКА")), TEvSId(QStringLiteral("СТРОК")), 0.0, QString());
            Settings.DocScope->Add(m_rowNumber);
        }
        if (Settings.Params)
            for (int i = 0; i < Settings.Params->Count(); ++i) {
                const TAnyParam* param = Settings.Params->GetItem(i);
                // Both names of the constant are the parameter's name, so a formula finds it by
                // either.
                Settings.DocScope->Add(new TEvIdConst(TEvSId(param->GetName()), TEvSId(param->GetName()),
                                                      Number_Value(param->GetValue()), QString()));
            }
    }
    // A protocol of the generation's own is set up only when the result stays open for the user:
    // not when just a file is made, not for a list and not for direct printing. An evaluator that
    // already has a protocol keeps it.
    if (!(CloseWhenFinished || Settings.ByList || Settings.Print) && Settings.Evaluator &&
        !Settings.Evaluator->GetProtocol()) {
        m_ownProtocol = std::make_unique<TEvalProt>();
        Settings.Evaluator->SetProtocol(m_ownProtocol.get());
    }
}

// The evaluator may have been given another protocol since the constructor ran. Only the
// generation's own is taken out, before m_ownProtocol frees it, so that no pointer to it stays
// behind in the evaluator.
TOOGeneration::~TOOGeneration()
{
    if (m_ownProtocol && Settings.Evaluator && Settings.Evaluator->GetProtocol() == m_ownProtocol.get())
        Settings.Evaluator->SetProtocol(nullptr);
}

// Failures end here: an EAbort closes without a message, another Exception is shown first, and
// neither reaches the caller. Whether a document came out has to be read from TempDocument, as
// GenerateToWorkFolder does.
void TOOGeneration::RunGeneration()
{
    TOOIntrpThread run(*this);
    // Lets Stop reach the run, which lives on this function's stack; the pointer is cleared again
    // before the function returns.
    m_run = &run;
    try {
        run.Run();
    } catch (const EAbort&) {
        CloseWhenFinished = true;
    } catch (const Exception& e) {
        CloseWhenFinished = true;
        ShowException(e);
    }
    m_run = nullptr;
    if (Settings.ByList || Settings.Print)
        CloseWhenFinished = true;
}

// Only asks the run to stop. The run looks at the request between its steps, and once the template
// is unpacked it still packs the document, so control comes back some time after this call.
void TOOGeneration::Stop()
{
    if (m_run)
        m_run->Stop();
    CloseWhenFinished = true;
}

// Null when there is nothing to show, so a caller can test the pointer alone. The protocol
// returned may be m_ownProtocol, which lives no longer than this generation.
const TEvalProt* TOOGeneration::Protocol() const
{
    const TEvalProt* protocol = Settings.Evaluator ? Settings.Evaluator->GetProtocol() : nullptr;
    return protocol && (protocol->Errors() > 0 || protocol->Remarks() > 0) ? protocol : nullptr;
}

// With an output file given, TempDocument names the file the user asked for, so it is left alone.
void TOOGeneration::DeleteTempDocument()
{
    if (!TempDocument.isEmpty() && Settings.OutputFile.isEmpty())
        RemoveFileNamed(TempDocument);
}

// Printed is 2 while the document is being sent and 1 once that succeeded; an exception from the
// runner passes to the caller and leaves it at 2.
void TOOGeneration::PrintDocument()
{
    Printed = 2;
    Runner.Print(TempDocument, Settings.Copies);
    Printed = 1;
}

void TOOGeneration::OpenInOffice(bool preview) { Runner.Open(TempDocument, preview); }

// An empty result means that nothing was made or that the copy failed; errors have been shown by
// then. The temporary document is deleted only after the copy exists, so a failed copy does not
// lose it. With ByList or Print set, a printed temporary document is already gone and the
// existence check gives the empty result.
QString TOOGeneration::GenerateToWorkFolder(const QString& templateFile)
{
    Settings.TemplateFile = templateFile;
    RunGeneration();
    if (TempDocument.isEmpty() || !QFileInfo::exists(TempDocument))
        return QString();
    try {
        const QString target = KeepInWorkFolder();
        DeleteTempDocument();
        return target;
    } catch (const Exception& e) {
        ShowException(e);
        return QString();
    }
}

QString TOOGeneration::KeepInWorkFolder() const
{
    const QString& templateFile = Settings.TemplateFile;
    QString work;
    // The result is not checked: without the setting, work stays empty and the empty path is what
    // gets resolved against the configuration's folder.
    ConfigText(QStringLiteral("cfg_p_rab"), work);
    // the work folder as the configuration gives it, relative ones against
    // the configuration's folder; only the template's file name is taken,
    // so the copy stays in that folder
    const QString folder = ResolveSysPath(work, DatFolder());
    if (MakeFolderPath(folder) != 0)
        throw Exception(QStringLiteral("Не удалось создать папку '") + QDir::toNativeSeparators(folder) +
                        QLatin1Char('\''));
    // The copy is named after the template but takes the extension of the document actually made.
    // A template "act.doc" converted to "TVSQL.odt" is kept as "act.odt", and "act.v2.ott" stays
    // "act.v2.ott". The name is then made unique, so earlier copies in the folder remain.
    const QString target = MakeUniqueFileName(
        QDir(folder).filePath(QFileInfo(TempDocument).fileName() == QFileInfo(templateFile).fileName()
                                  ? QFileInfo(templateFile).fileName()
                                  : QFileInfo(templateFile).completeBaseName() + QLatin1Char('.') +
                                        QFileInfo(TempDocument).suffix()));
    try {
        // A name chosen free a moment ago: whatever stands there now was put
        // there meanwhile, and is replaced, never written through.
        TWholeFile file(target, target);
        file.Write(ReadDocumentFile(TempDocument));
        file.Commit();
    } catch (const Exception& e) {
        // What was in the way, and whose it is, told with it.
        const auto* write = dynamic_cast<const EFileWrite*>(&e);
        throw Exception(QStringLiteral("Не удалось скопировать файл '") + QDir::toNativeSeparators(TempDocument) +
                        QStringLiteral("' в '") + QDir::toNativeSeparators(target) + QLatin1Char('\'') +
                        (write ? QStringLiteral(":\n") + write->Cause() : QString()));
    }
    return target;
}

// ---------------------------------------------------------------- run

TOOIntrpThread::TOOIntrpThread(TOOGeneration& generation)
    : m_g(generation), m_tovs(std::make_unique<TTovsList>())
{
}

// A run that ended by an exception may still have scopes lent to the evaluator, which goes on
// living without it, so they are taken back here. Nothing may escape a destructor, as that would
// end the program, hence the empty handler.
TOOIntrpThread::~TOOIntrpThread()
{
    try {
        ReleaseTable();
    } catch (...) {
    }
}

void TOOIntrpThread::Status(const QString& text)
{
    if (m_g.Status)
        m_g.Status(text);
}

// Calls the table type's hook with a context filled anew for each call. m_hook must be set, which
// the callers check. Code 0 asks whether the hook takes part, 2 hands it the table lists, 4 comes
// for a list whose data is not open, 5 to 8 are the row steps described by TableDataOp, and 1 ends
// a document.
int32_t TOOIntrpThread::CallHook(int32_t code, TMasOb* places, void* extra)
{
    TAppContextRec context;
    InitAppContext(context);
    return m_hook(&context, code, places, extra);
}

// Makes one document, or in list mode one for each row, printing and deleting each before the next
// begins. Whether a key list is used is settled before the loop: printed keys leave it, and asking
// again once it had run empty would switch to going through the whole table.
void TOOIntrpThread::Run()
{
    TOOSettings& s = m_g.Settings;
    TXTable* rows = s.ByList && s.Places ? s.Places->GetDataSet() : nullptr;
    // a row list empty at the start counts as none
    const bool useList = s.RowList && s.RowList->Count() > 0;
    // Counts only the keys passed over because the table has no such row. With keys 10, 20, 30 and
    // no row for 20, document 10 is printed and leaves the list at index 0; 20 is then passed,
    // index becomes 1 and 30 is printed. The list is left with 20, and index 1 is past its end, so
    // the loop stops.
    int index = 0;
    bool first = true;
    for (;;) {
        if (s.ByList) {
            if (!PrepareListRow(rows, useList, index, first))
                return;
            first = false;
        }
        try {
            RunDocument();
        } catch (const EAbort&) {
            // A failed or aborted document does not leave the function here, so FinishDocument
            // still takes the scopes back, tells the hook and removes the unpacked parts.
            m_g.CloseWhenFinished = true;
        } catch (const Exception& e) {
            m_g.CloseWhenFinished = true;
            m_g.ShowException(e);
        }
        // Set only by a stop right after the template was copied, before this document opened
        // tables or unpacked anything.
        if (m_endedAtOnce)
            return;
        FinishDocument();
        if (!(s.ByList || s.Print))
            return;
        if (s.ByList)
            m_nextRow = true;
        Status(QStringLiteral("Печать..."));
        PrintKeepingOnFailure();
        Status(QStringLiteral("Документ напечатан"));
        m_g.Printed = 1;
        m_g.DeleteTempDocument();
        if (!s.ByList || m_stop)
            return;
        ListRowPrinted(rows, useList, index);
    }
}

// Moves to the next row to print and makes the evaluator see it; false means there is none and
// ends the run. The order matters: first the table is positioned, then compiled formulas are
// dropped, then the row's event runs, and only then is the places scope built, from the places as
// the event left them.
bool TOOIntrpThread::PrepareListRow(TXTable* rows, bool useList, int& index, bool first)
{
    TOOSettings& s = m_g.Settings;
    if (!rows)
        return false;
    if (useList) {
        const QStringList keys = s.RowList->Keys();
        for (;; ++index) {
            if (index >= keys.size())
                return false;
            // A key whose row is no longer in the table is passed over and stays in the list.
            if (rows->Locate(s.RowList->KeyFieldName(), {keys[index]}))
                break;
        }
    } else {
        // Later rows are reached by the Next in ListRowPrinted, so the table is rewound only once.
        // An empty table is at its end right away and gives no document.
        if (first)
            rows->First();
        if (rows->Eof())
            return false;
    }
    // the row's event and the new places scope may change any scope
    DropCompiled();
    if (s.RowEvent)
        s.RowEvent(s.Places);
    if (s.PlacesScope && s.Evaluator) {
        // The old scope is taken out before its replacement is created and stored, so the
        // evaluator never holds the two of them with the same names.
        if (*s.PlacesScope)
            s.Evaluator->RemoveIds(*s.PlacesScope, true);
        *s.PlacesScope = s.Places->CreateEvIds(true, 0, false, s.PrefixedPlaceNames, false, false);
        s.Evaluator->AddIds(*s.PlacesScope, true, true);
    }
    return true;
}

// Reached only after the row's document was printed. A failed print leaves Run by an exception
// before this, so its key stays in the list.
void TOOIntrpThread::ListRowPrinted(TXTable* rows, bool useList, int index)
{
    // a printed key leaves the list: the same index is the next key
    if (useList)
        m_g.Settings.RowList->ToggleKey(m_g.Settings.RowList->Keys().value(index));
    else
        rows->Next();
}

// The table is released before the hook hears that the document has ended, because the row and
// data scopes may still refer to a list in m_tovs that the hook works with. Resetting m_work
// removes the unpacked parts, so the document must have been packed by now.
void TOOIntrpThread::FinishDocument()
{
    ReleaseTable();
    if (m_hook)
        CallHook(1, m_g.Settings.Places, m_tovs.get());
    m_work.reset();
    m_unpackFolder.clear();
}

// A bare name is looked for in the configured template folder, a name with a folder part is not:
// with "forms" configured, "act.odt" is read as forms/act.odt and "old/act.odt" as old/act.odt,
// both under the configuration's folder. A configured folder that does not exist is an error;
// there is no falling back to another place.
QString TOOIntrpThread::FindTemplate() const
{
    const TOOSettings& s = m_g.Settings;
    // relative names are read against the configuration's folder
    const QString base = DatFolder();
    QString name = s.TemplateFile;
    if (!HasFolderPart(name)) {
        QString folder;
        if (ConfigText(QStringLiteral("cfg_p_st"), folder) && !folder.isEmpty()) {
            folder = ResolveSysPath(folder, base);
            if (!QFileInfo(folder).isDir())
                throw Exception(QStringLiteral("В конфигурации задан неверный путь к шаблонам документов:\n") +
                                QDir::toNativeSeparators(folder) + QDir::separator());
            name = QDir(folder).filePath(name);
        }
    }
    const QString path = ResolveSysPath(name, base);
    const QString found = FindExistingPath(path, base);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        throw Exception(QStringLiteral("Файл шаблона не найден:\n") + QDir::toNativeSeparators(path));
    return found;
}

// Done once for the whole run, and marked as done before anything can fail, so later documents of
// a list do not try again. A failed lookup aborts without a message, while a successful one that
// yields no hook, or a hook that answers 0 to code 0, leaves m_hook null and Table lists without
// rows. A hook that takes part gets m_tovs, where OnTableOpen later looks up tables by name.
void TOOIntrpThread::PrepareHook()
{
    if (m_hookPrepared)
        return;
    m_hookPrepared = true;
    TPrintHook hook = nullptr;
    if (!FindTableTypeHook(m_g.Settings.Places, hook))
        throw EAbort();
    m_hook = hook;
    if (!m_hook)
        return;
    if (CallHook(0, m_g.Settings.Places, nullptr) == 0) {
        m_hook = nullptr;
        return;
    }
    CallHook(2, m_g.Settings.Places, m_tovs.get());
}

// Makes one document from template to packed file. m_stop is looked at between the steps, and what
// a stop leaves to be done depends on how far the document has come.
void TOOIntrpThread::RunDocument()
{
    TOOSettings& s = m_g.Settings;
    // The previous document of a list must leave nothing here: its pictures would be entered in
    // this document's manifest, and its table formulas would be summed again. The formulas'
    // constants themselves stay in the document scope, where OnTableFormula finds them.
    m_picturesWritten = false;
    m_pictures.clear();
    m_formulas.clear();
    // 2. template
    Status(QStringLiteral("Копирование шаблона..."));
    const QString templ = FindTemplate();
    // 3. working copy, in the generation's own folder unless an output file is given
    const QString extension = QFileInfo(templ).suffix();
    // A template "act.ott" gives "TVSQL.ott", made unique within the folder; a template without an
    // extension gives a name without a trailing dot.
    if (s.OutputFile.isEmpty())
        m_g.TempDocument = MakeUniqueFileName(QDir(m_g.DocumentFolder())
                                                  .filePath(QStringLiteral("TVSQL") +
                                                            (extension.isEmpty() ? QString() : QLatin1Char('.') + extension)));
    else
        m_g.TempDocument = s.OutputFile;
    // An empty walk, whose Folder() is below 0, tells the later steps that the document is in the
    // generation's own folder. A walk left from the previous document would send them to the wrong
    // place.
    m_output = TNameWalk();
    m_outputId = TFileId();
    try {
        // the copy in the generation's own folder is a work file; an output
        // file the user keeps is written whole, its folder walked once and
        // held for every later step of the document
        const QByteArray copy = ReadDocumentFile(templ);
        if (s.OutputFile.isEmpty()) {
            WriteWorkFile(m_g.TempDocument, copy);
        } else {
            m_output = WalkToWrite(m_g.TempDocument);
            TWholeFile file(m_output, m_g.TempDocument, true);
            file.Write(copy);
            file.Commit();
            // Remembers which file was written, not just its name, so that PrepareTemplate can
            // remove exactly this copy after converting it.
            m_outputId = file.Id();
        }
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Не удалось скопировать шаблон во временную директорию\n") + e.Message());
    }
    // 4. stopped meanwhile: nothing to finish
    if (m_stop) {
        m_endedAtOnce = true;
        return;
    }
    // 5. table data
    Status(QStringLiteral("Инициализация таблиц..."));
    // From here on the hook may have been called. A stop noticed now is therefore thrown as EAbort
    // and does not set m_endedAtOnce: Run goes on to FinishDocument, which gives the hook its
    // closing call.
    PrepareHook();
    if (m_stop)
        throw EAbort();
    // 6, 7.
    Status(QStringLiteral("Открытие шаблона..."));
    // PrepareTemplate changes the path when it converts a .doc, and TempDocument has to follow,
    // because packing, printing and deleting go by that name.
    QString document = m_g.TempDocument;
    const QString folder = PrepareTemplate(document);
    if (document != m_g.TempDocument)
        m_g.TempDocument = document;
    // 8, 9.
    EvaluateDocumentFormulas(folder);
    // 10.
    if (!m_stop) {
        Status(QStringLiteral("Формирование..."));
        FillContent(folder);
    }
    // 11. also after a stop: the document is whole in whatever state it reached
    RepackDocument(folder, m_g.TempDocument);
    m_output = TNameWalk();
    // 12.
    if (m_stop)
        m_g.CloseWhenFinished = true;
}

// Evaluates the formulas kept in the document's metadata, before the content is filled. They come
// either as numbered fields with a count or packed into one field. A document without meta.xml, or
// with a count below 1, has none.
void TOOIntrpThread::EvaluateDocumentFormulas(const QString& folder)
{
    const TOOSettings& s = m_g.Settings;
    const QString metaPath = QDir(folder).filePath(MetaPart);
    if (!QFileInfo::exists(metaPath))
        return;
    std::map<QString, QString> fields;
    TODFMeta(fields).Load(metaPath);
    int count = fields[QStringLiteral("tvsqlFmlCount")].trimmed().toInt();
    const QString all = fields[QString::fromLatin1(AllFormulasField)];
    // The packed form is used only when there is no count field. It is split into the same
    // numbered names, so the loop below serves both forms. For "tvsqlFml1Fml=A;tvsqlFml12Fml=B"
    // the count becomes 12, and the numbers between, having no formula, are passed over.
    if (fields[QStringLiteral("tvsqlFmlCount")].isEmpty() && !all.isEmpty()) {
        fields.clear();
        QStringList entries;
        SplitBySeparator(all, entries, QLatin1Char(';'));
        count = 0;
        // Entries come out of the split with their ";" single already.
        for (const QString& item : entries) {
            // Only the first equals sign separates name from value, so a formula may contain
            // further ones. An entry without any goes under the empty name, which adds nothing to
            // the count.
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString name = equals < 0 ? QString() : item.left(equals);
            fields[name] = equals < 0 ? item : item.mid(equals + 1);
            // "tvsqlFml<n>Fml", "tvsqlFml<n>Name"
            qsizetype digits = 0;
            // The prefix "tvsqlFml" is 8 characters long, so the tail of "tvsqlFml12Name" is
            // "12Name" and its leading digits give 12. A name without digits there gives 0 and
            // leaves the count as it is.
            const QString tail = name.mid(8, 10);
            while (digits < tail.size() && tail[digits].isDigit())
                ++digits;
            count = std::max(count, tail.left(digits).toInt());
        }
    }
    if (count < 1)
        return;
    Status(QStringLiteral("Вычисление формул документа..."));
    for (int n = 1; n <= count && !m_stop; ++n) {
        const QString key = QStringLiteral("tvsqlFml") + QString::number(n);
        const QString formula = fields[key + QStringLiteral("Fml")];
        if (formula.isEmpty())
            continue;
        const QString name = fields[key + QStringLiteral("Name")];
        TPrintFmlItem item(formula, name, QString(), QString());
        bool ok = true;
        // The text is not put into the document; it serves as the message when the formula failed.
        const QString text = EvaluateFormulaText(*s.Evaluator, s.DocScope, item, ok, s.Places);
        // A refusal to go on sets m_stop, which ends this loop and skips filling the content,
        // though the document is still packed. Without a question handler the failed formula is
        // passed over.
        if (!ok && m_g.AskFormulaError &&
            !m_g.AskFormulaError(QStringLiteral("Ошибка в формуле документа ") + name, text))
            m_stop = true;
    }
}

// Only a .doc, in any letter case, is converted; other files are unpacked as they are. After a
// conversion the caller's path names the .odt.
QString TOOIntrpThread::PrepareTemplate(QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) != 0)
        return UnpackParts(path);
    if (m_output.Folder() < 0) {
        // In the generation's own folder.
        const QString converted = m_g.Runner.Convert(path, QStringLiteral("odt"), QFileInfo(path).absolutePath());
        RemoveFileNamed(path);
        path = converted;
        return UnpackParts(path);
    }
    // Beside the output file, in the folder its walk holds: the result goes
    // in place there through the door, and the copy converted, the very
    // file written, goes from there.
    const QFileInfo info(QFile::decodeName(m_output.Entry()));
    const QString converted = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".odt"));
    // A link under its name judged as for any write: another user's is never
    // followed nor replaced.
    const TNameWalk result =
        WalkToWriteFrom(m_output, QFile::encodeName(info.completeBaseName() + QStringLiteral(".odt")), converted);
    m_g.Runner.Convert(path, QStringLiteral("odt"), result, converted, &m_output);
    // Only device and inode are filled in, from the identity noted when the copy was committed.
    // They tell that copy from a file that has since taken its name.
    struct stat written {};
    written.st_dev = dev_t(m_outputId.Device);
    written.st_ino = ino_t(m_outputId.Inode);
    RemoveAt(m_output.Folder(), m_output.Entry(), TRemove::File, &written);
    // From here m_output has to stand for the .odt, because unpacking and the later packing go
    // through it and not through the path.
    if (!m_output.Beside(result, result.Entry()))
        throw EFileWrite(converted, FileWriteFaultText(errno), errno);
    path = converted;
    return UnpackParts(path);
}

// Takes out just the parts that are read or changed here. Only content.xml is required:
// EvaluateDocumentFormulas does without the metadata and RepackDocument without the manifest.
QString TOOIntrpThread::UnpackParts(const QString& path)
{
    // the parts and pictures of each run in a folder of its own, removed at
    // the end: nothing of one document reaches the next
    m_work = std::make_unique<TWorkFolder>();
    if (!m_work->isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку: ") + m_work->FaultText());
    m_unpackFolder = m_work->filePath(QStringLiteral("unzip"));
    if (m_output.Folder() >= 0)
        UnpackArchive(m_output, path, {ContentPart, MetaPart, ManifestPart}, m_unpackFolder);
    else
        UnpackArchive(path, {ContentPart, MetaPart, ManifestPart}, m_unpackFolder);
    if (!QFileInfo::exists(QDir(m_unpackFolder).filePath(ContentPart)))
        throw Exception(QStringLiteral("В документе '") + QDir::toNativeSeparators(path) +
                        QStringLiteral("' нет части content.xml"));
    return m_unpackFolder;
}

// Connects the parser to this run. Handlers that take the marker by reference replace it with the
// text to be written, and OnRowFetch ends a table's rows by returning true. The result goes to
// 1.xml beside the source, so content.xml stays whole until RepackDocument swaps the two.
void TOOIntrpThread::FillContent(const QString& folder)
{
    TODFHandlers h;
    h.OnField = [this](QString& m) { OnField(m); };
    h.OnTableOpen = [this](const QString& m) { OnTableOpen(m); };
    h.OnTableFormula = [this](const QString& m) { OnTableFormula(m); };
    h.OnRowsDone = [this](const QString& m) { OnRowsDone(m); };
    h.OnRowFetch = [this] { return OnRowFetch(); };
    h.OnRowNext = [this] { OnRowNext(); };
    h.OnRowField = [this](QString& m, int cell) { OnRowField(m, cell); };
    h.OnFooterStart = [this] { OnFooterStart(); };
    h.OnTableClose = [this] { OnTableClose(); };
    h.OnFooterField = [this](QString& m, int cell) { OnFooterField(m, cell); };
    const QDir dir(folder);
    TODFContent(h).Process(dir.filePath(ContentPart), dir.filePath(QStringLiteral("1.xml")));
}

void TOOIntrpThread::RepackDocument(const QString& folder, const QString& document)
{
    const QDir dir(folder);
    const QString content = dir.filePath(ContentPart);
    const QString rewritten = dir.filePath(QStringLiteral("1.xml"));
    // without a rewritten part (stopped before it) the content goes back as it was
    if (QFileInfo::exists(rewritten)) {
        // The old part is removed first to free its name for the rewritten one. A result other
        // than 0 from either step means failure.
        if (RemoveFileNamed(content) != 0)
            throw Exception(QStringLiteral("Не удалось удалить файл '") + QDir::toNativeSeparators(content) +
                            QLatin1Char('\''));
        if (RenameFileNamed(rewritten, content) != 0)
            throw Exception(QStringLiteral("Не удалось перенести файл '") + QDir::toNativeSeparators(rewritten) +
                            QStringLiteral("' в '") + QDir::toNativeSeparators(content) + QLatin1Char('\''));
    }
    // meta.xml is only read, so it is not packed again. The manifest goes back only when pictures
    // were added, since nothing else changes it.
    QStringList names{ContentPart};
    if (m_picturesWritten) {
        names << QStringLiteral("Pictures/*.*");
        if (QFileInfo::exists(dir.filePath(ManifestPart))) {
            ListInManifest(dir.filePath(ManifestPart), m_pictures);
            names << ManifestPart;
        }
    }
    if (m_output.Folder() >= 0)
        PackArchive(folder, names, m_output, document);
    else
        PackArchive(folder, names, document);
}

// Prints the finished document and makes sure that a failure leaves the user a copy. The exception
// goes on out of Run, so in list mode a failed print ends the whole list.
void TOOIntrpThread::PrintKeepingOnFailure()
{
    const TOOSettings& s = m_g.Settings;
    try {
        m_g.Runner.Print(m_g.TempDocument, s.Copies);
    } catch (const Exception& e) {
        // The message says the document is kept: without an output file it
        // would go with the generation's folder, so it moves to the work
        // folder first and the message names the copy.
        if (!s.OutputFile.isEmpty())
            throw;
        const QString made = QDir::toNativeSeparators(m_g.TempDocument);
        QString text = e.Message();
        try {
            text.replace(made, QDir::toNativeSeparators(m_g.KeepInWorkFolder()));
        } catch (const Exception& copy) {
            // The copy could not be kept either, so the last line of the print message gives way
            // to the copy's own error: "A\nB" becomes "A" and then the new message. A message of a
            // single line is kept whole.
            const qsizetype named = text.lastIndexOf(u'\n');
            throw Exception((named > 0 ? text.left(named) : text) + u'\n' + copy.Message());
        }
        throw Exception(text);
    }
}

// ---------------------------------------------------------------- handlers

bool TOOIntrpThread::RefreshRowScope(TEvIdsBF& fresh)
{
    // Plain constants of the same names and types only: a place's own
    // identifier keeps more than its value.
    const auto plain = [](TEvId* id) {
        // The exact type is compared, so a class derived from TEvIdConst is refused too; a
        // dynamic_cast would let it through.
        return id && typeid(*id) == typeid(TEvIdConst) ? static_cast<TEvIdConst*>(id) : nullptr;
    };
    // Pairs are collected first and values set only when all of them match, so a mismatch leaves
    // the old scope as it was and OnRowFetch replaces it. Keeping the same scope object from row
    // to row is what lets CompiledFor go on using its compiled formulas. If one scope is longer,
    // the other yields null and the match fails.
    std::vector<std::pair<TEvIdConst*, TEvIdConst*>> pairs;
    m_rowScope->FirstId();
    fresh.FirstId();
    for (;;) {
        TEvId* kept = m_rowScope->NextId();
        TEvId* given = fresh.NextId();
        if (!kept && !given)
            break;
        TEvIdConst* to = plain(kept);
        TEvIdConst* from = plain(given);
        if (!to || !from || to->GetName().GetText() != from->GetName().GetText() ||
            to->GetLocalName().GetText() != from->GetLocalName().GetText() ||
            to->GetValue().GetType() != from->GetValue().GetType())
            return false;
        pairs.emplace_back(to, from);
    }
    for (const auto& [to, from] : pairs)
        to->SetValue(from->GetValue());
    return true;
}

void TOOIntrpThread::BindRowFields()
{
    // A query's constants are named after its fields and described by the
    // field's own name: bound once, they take each row's values directly.
    m_rowFields.clear();
    // Rows of a Table list or of a form are not bound, because their values come from places or
    // another kind of scope. With m_rowFields empty, OnRowFetch builds a new scope for each of
    // their rows.
    if (!m_rowScope || !m_tableData || (m_kind != TKind::Query && m_kind != TKind::Stored))
        return;
    m_rowScope->FirstId();
    while (TEvId* id = m_rowScope->NextId()) {
        TField* field = m_tableData->FindField(id->GetDescription());
        if (!field || typeid(*id) != typeid(TEvIdConst)) {
            // Binding is all or nothing: were one identifier left out, it would keep the value of
            // an earlier row.
            m_rowFields.clear();
            return;
        }
        m_rowFields.emplace_back(static_cast<TEvIdConst*>(id), field);
    }
}

// Reads the new row straight into the bound constants. All values are read and their types
// compared before the first is set, so a false result leaves the constants unchanged and the
// caller takes the longer way. The bound pointers are good only while the row scope and the query
// live; RemoveRowScope clears them before either goes.
bool TOOIntrpThread::RefreshRowFromFields()
{
    if (m_rowFields.empty())
        return false;
    std::vector<Number_Value> values;
    values.reserve(m_rowFields.size());
    for (const auto& [constant, field] : m_rowFields) {
        values.emplace_back(TMValue(*field));
        if (values.back().GetType() != constant->GetValue().GetType())
            return false;
    }
    for (size_t i = 0; i < values.size(); ++i)
        m_rowFields[i].first->SetValue(values[i]);
    return true;
}

// Gives an evaluator of the formula's own that keeps its compiled program, so a formula repeated
// on each row is compiled once. The reference holds only until the next call or DropCompiled,
// either of which may free it, so it is to be used at once.
TEvaluate& TOOIntrpThread::CompiledFor(const QString& formula)
{
    TEvaluate& main = *m_g.Settings.Evaluator;
    // The programs fit only the scopes they were built on, so the list is compared by address and
    // enabled flag. An address alone cannot tell a new scope from a freed one that stood at the
    // same place, which is why code that removes a scope must call DropCompiled itself.
    const TEvaluate::TIdsList& ids = main.GetIdsList();
    bool same = qsizetype(m_compiledScopes.size()) == ids.Count();
    for (int i = 0; same && i < ids.Count(); ++i)
        same = m_compiledScopes[size_t(i)] == std::pair{ids.Items(i)->Ids, ids.Items(i)->Enabled};
    if (!same) {
        // scopes only added since: every removal drops the programs first
        DropCompiled();
        for (int i = 0; i < ids.Count(); ++i)
            m_compiledScopes.emplace_back(ids.Items(i)->Ids, ids.Items(i)->Enabled);
    }
    auto found = m_compiled.find(formula);
    if (found == m_compiled.end()) {
        // A bound on memory: at 256 formulas the whole store is emptied and fills again as they
        // are needed.
        if (m_compiled.size() >= 256)
            m_compiled.clear();
        // Takes over the document evaluator's flags but clears the two that would stop the formula
        // from running or from having a program, and adds the one that keeps the program for the
        // next row.
        const quint32 flags = (main.GetFlags() & ~(TEvaluate::efCompileOnly | TEvaluate::efNoProgram)) |
                              TEvaluate::efKeepProgram;
        auto own = std::make_unique<TEvaluate>(formula, flags, false);
        // exactly the document evaluator's scopes, none of its own
        while (own->GetIdsList().Count() > 0)
            own->RemoveIds(own->GetIdsList().Items(0)->Ids, false);
        for (int i = 0; i < ids.Count(); ++i)
            own->AddIds(ids.Items(i)->Ids, ids.Items(i)->Enabled, false);
        own->UseSharedDatabase = main.UseSharedDatabase;
        found = m_compiled.emplace(formula, std::move(own)).first;
    }
    // Set on each call, since the document evaluator's protocol may have changed after the formula
    // was stored.
    found->second->SetProtocol(main.GetProtocol());
    return *found->second;
}

// Must come before a scope is removed, while what the programs refer to still exists. The noted
// scopes go too, so that the next CompiledFor records the current ones.
void TOOIntrpThread::DropCompiled()
{
    m_compiled.clear();
    m_compiledScopes.clear();
}

// Parses each marker text once; a table's row markers come back for every row. A marker that is
// not a formula is stored as null, so it is not parsed as one again.
const TPrintFmlItem* TOOIntrpThread::FmlItem(const QString& marker)
{
    auto found = m_fmlItems.find(marker);
    if (found == m_fmlItems.end()) {
        auto item = std::make_unique<TPrintFmlItem>(QString(), QString(), QString(), QString());
        if (!item->ParseMarker(marker))
            item.reset();
        found = m_fmlItems.emplace(marker, std::move(item)).first;
    }
    return found->second.get();
}

// Replaces a marker with its text: first tried as a formula, then as a picture. One that is
// neither stays in the document unchanged. The ok flag is not looked at, so a failed formula puts
// whatever text the evaluation gave in the marker's place.
void TOOIntrpThread::OnField(QString& marker)
{
    const TOOSettings& s = m_g.Settings;
    if (const TPrintFmlItem* item = FmlItem(marker)) {
        bool ok = true;
        marker = EvaluateFormulaText(CompiledFor(item->Formula), s.DocScope, *item, ok, s.Places);
        return;
    }
    TPrintImageItem image(QString(), false);
    if (image.ParseMarker(marker))
        marker = WritePicture(image);
}

// As OnField, but the formula's value is also added to the total of its cell, kept under the
// cell's number. OnFooterField later reads the total under the same number. ReleaseTable clears
// the totals, so each table starts from nothing.
void TOOIntrpThread::OnRowField(QString& marker, int cell)
{
    const QString key = QString::number(cell);
    TPrtItog* total = m_columnTotals.FindByName(key);
    if (!total)
        total = m_columnTotals.Add(new TPrtItog(key));
    const TOOSettings& s = m_g.Settings;
    if (const TPrintFmlItem* item = FmlItem(marker)) {
        bool ok = true;
        marker = EvaluateFormulaText(CompiledFor(item->Formula), s.DocScope, *item, ok, s.Places, &total->Sum);
        return;
    }
    OnField(marker);
}

void TOOIntrpThread::OnFooterField(QString& marker, int cell)
{
    if (m_columnSum) {
        const TPrtItog* total = m_columnTotals.FindByName(QString::number(cell));
        // The sum is kept in ten-thousandths, so 1502500 becomes 150.25. A footer cell whose
        // number had no row cell gets 0. It is set before each field because the one constant
        // serves all columns in turn.
        m_columnSum->SetValue(Number_Value(total ? double(total->Sum) / 10000.0 : 0.0));
    }
    OnField(marker);
}

// Registers a named table total, which starts at 0 and grows by the formula's result on each row
// in OnRowFetch. It lives in the document scope, so later formulas can use it by name.
void TOOIntrpThread::OnTableFormula(const QString& marker)
{
    TPrintFmlTableItem item{QString(), QString()};
    if (!item.ParseMarker(marker))
        return;
    TEvIdsBF* scope = m_g.Settings.DocScope;
    // a document of a list registers the same names again: the constant is reused
    auto* constant = dynamic_cast<TEvIdConst*>(scope->Find(TEvSId(item.Name)));
    if (constant) {
        // Without this the total of the previous document would be carried into the new one.
        constant->SetValue(Number_Value(0.0));
    } else {
        constant = new TEvIdConst(TEvSId(item.Name), TEvSId(item.Name), 0.0, QString());
        scope->Add(constant);
    }
    m_formulas.push_back({constant, false, item.Formula});
}

// Returns everything a table has lent or opened, and does no harm when there is nothing, so it
// also serves at the start of a table and in the destructor. Scopes leave the evaluator before the
// data they read is freed. The data scope was handed over with new and is removed with true; the
// sums scope belongs to m_fieldScope and is removed with false, then freed by the reset.
void TOOIntrpThread::ReleaseTable()
{
    DropCompiled();
    TEvaluate* ev = m_g.Settings.Evaluator;
    RemoveRowScope();
    if (m_totalsLent && m_fieldScope) {
        ev->RemoveIds(m_fieldScope.get(), false);
        m_totalsLent = false;
    }
    m_fieldScope.reset();
    m_columnSum = nullptr;
    if (m_dataScope) {
        ev->RemoveIds(m_dataScope, true);
        m_dataScope = nullptr;
    }
    m_tableData.reset();
    m_ownedPlaces.reset();
    m_tablePlaces = nullptr;
    m_tableInfo.reset();
    m_kind = TKind::None;
    m_columnTotals.Clear();
}

void TOOIntrpThread::RemoveRowScope()
{
    // These entries point into the row scope, so they go before it does.
    m_rowFields.clear();
    if (m_rowScope) {
        DropCompiled();
        m_g.Settings.Evaluator->RemoveIds(m_rowScope, true);
        m_rowScope = nullptr;
    }
}

// Opens the data for a table marker. "Table" takes a list by name from m_tovs; "TableReg" without
// a form text runs a query on a registered table, with one it opens that form's table; "TableSQL"
// runs a stored query. Only the first 8 letters count for the last three. Another kind opens
// nothing and so has no rows. Each branch prepares the sums scope and the data scope.
void TOOIntrpThread::OnTableOpen(const QString& marker)
{
    const TOOSettings& s = m_g.Settings;
    TEvaluate& ev = *s.Evaluator;
    ReleaseTable();
    m_table = std::make_unique<TPrintTableItem>(QString(), QString(), QString(), 2, QString());
    if (!m_table->ParseMarker(marker))
        return;  // nothing opened: the rows end at once
    const QString kind = m_table->Kind;
    if (kind == QLatin1String("Table")) {
        TPrtMasob* places = m_tovs->FindByName(m_table->ListName);
        if (!places)
            throw Exception(QStringLiteral("Не обнаружена таблица типа ") + m_table->ListName);
        m_kind = TKind::List;
        m_tablePlaces = places;
        places->TfAlias = m_table->FormText;
        // A list whose data is not open yet gives the hook a chance to open it; the data set is
        // therefore looked at again below.
        if ((!places->GetDataSet() || !places->GetDataSet()->Active()) && m_hook)
            CallHook(4, s.Places, places);
        m_fieldScope.reset(places->CreateEvIdsOfTypes({0, 8}, true, s.PrefixedPlaceNames, false));
        if (places->GetDataSet()) {
            m_dataScope = new TEvIdsDB(RowDataScopeName);
            m_dataScope->AddTable(places->GetDataSet());
        }
    } else if (kind.left(8) == QLatin1String("TableReg") && m_table->FormText.isEmpty()) {
        m_kind = TKind::Query;
        TCheckTable check(m_table->SourceName, true);
        check.Check();
        m_tableInfo = std::make_unique<TTblInfo>();
        m_tableInfo->Assign(check.Info());
        auto query = std::make_unique<TKQuery>();
        query->DatabaseName = m_tableInfo->DbAlias;
        query->SetSQL(m_table->ConditionSelect(*m_tableInfo, ev));
        query->Open();
        m_tableData = std::move(query);
        m_fieldScope = MakeFieldConstScope(*m_tableData, m_tableInfo.get(), true);
        m_dataScope = new TEvIdsDB(RowDataScopeName);
        m_dataScope->AddDataSet(m_tableData.get(), TEvSId(m_table->SourceName), false);
    } else if (kind.left(8) == QLatin1String("TableReg")) {
        m_kind = TKind::Form;
        m_ownedPlaces = std::make_unique<TPrtMasob>();
        m_ownedPlaces->Name = m_table->FormText;
        m_ownedPlaces->TfAlias = m_table->FormText;
        m_ownedPlaces->OpenDataSet(true);
        TXTable* table = m_ownedPlaces->GetDataSet();
        m_ownedPlaces->TableAlias = table->GetTblInfo()->Alias;
        m_ownedPlaces->LoadSmart(table, 8);
        m_tablePlaces = m_ownedPlaces.get();
        m_fieldScope = MakeTableFieldConstScope(*table, true, 0);
        // Applied before the closing step moves to the first row, so the table is read within the
        // restriction from the start.
        m_table->ApplyKeyRestriction(*table, ev);
        m_dataScope = new TEvIdsDB(RowDataScopeName);
        m_dataScope->AddTable(table);
    } else if (kind.left(8) == QLatin1String("TableSQL")) {
        m_kind = TKind::Stored;
        // The marker's option names the query file; without one QUERIES.DAT is read.
        const QString dat = m_table->Option.isEmpty() ? QStringLiteral("QUERIES.DAT") : m_table->Option;
        std::unique_ptr<TQuery> query = OpenDatQuery(dat, m_table->SourceName, m_macroValues, QString(), QString());
        // The parameters have to be in place before the query is opened, as it runs with them.
        m_table->ApplyQueryParams(query->Params(), ev);
        query->Open();
        m_tableData = std::move(query);
        m_fieldScope = MakeFieldConstScope(*m_tableData, nullptr, true);
        m_dataScope = new TEvIdsDB(RowDataScopeName);
        m_dataScope->AddDataSet(m_tableData.get(), TEvSId(m_table->SourceName), false);
    }
    if (!m_fieldScope)
        m_fieldScope = std::make_unique<TEvIdsBF>(QString(), QString());
    // The sums must start at 0 whatever values the constants were created with. Identifiers that
    // are not constants are not summed and are left alone.
    m_fieldScope->FirstId();
    while (TEvId* id = m_fieldScope->NextId())
        if (auto* constant = dynamic_cast<TEvIdConst*>(id))
            constant->SetValue(Number_Value(0.0));
    if (m_dataScope)
        ev.AddIds(m_dataScope, true, true);
    TableDataOp(5, m_tablePlaces, nullptr);
}

void TOOIntrpThread::OnRowsDone(const QString&) {}

// One set of row steps for all kinds of table: 5 goes to the first row, 6 to the next, 7 asks for
// the end and 8 loads the current row. Forms use their own places, queries their data set, and
// Table lists pass the step to the hook. Queries need no step 8, as their scope is read from the
// data set's current row.
int32_t TOOIntrpThread::TableDataOp(int32_t code, TMasOb* places, void* extra)
{
    if (m_ownedPlaces) {
        TXTable* table = m_ownedPlaces->GetDataSet();
        switch (code) {
        case 5:
            table->First();
            return 1;
        case 6:
            table->Next();
            return 1;
        case 7:
            return table->Eof() ? 1 : 0;
        case 8:
            m_ownedPlaces->LoadSmart(table, 0);
            return 1;
        default:
            return 0;
        }
    }
    if (!m_tableData) {
        // a list without a hook, or a marker that did not parse, has no rows
        if (m_kind != TKind::List || !m_hook)
            return code == 7 ? 1 : 0;
        return CallHook(code, places, extra);
    }
    switch (code) {
    case 5:
        m_tableData->First();
        return 1;
    case 6:
        m_tableData->Next();
        return 1;
    case 7:
        return m_tableData->Eof() ? 1 : 0;
    default:
        return 0;
    }
}

// Prepares the current row for the fields that follow; true means the rows have ended. The
// quickest way to the row's values is tried first: bound fields, then copying values into the
// existing scope, then a new scope. After that the column sums and table formulas take the row in,
// so on the last row they are complete.
bool TOOIntrpThread::OnRowFetch()
{
    if (TableDataOp(7, m_tablePlaces, nullptr) != 0) {
        // the footer sees the sums, not the last row
        RemoveRowScope();
        return true;
    }
    TableDataOp(8, m_tablePlaces, nullptr);
    const TOOSettings& s = m_g.Settings;
    TEvaluate& ev = *s.Evaluator;
    if (!RefreshRowFromFields()) {
        std::unique_ptr<TEvIdsBF> row;
        switch (m_kind) {
        case TKind::List:
            row.reset(m_tablePlaces->CreateEvIds(true, 0, false, s.PrefixedPlaceNames, false, false));
            break;
        case TKind::Query:
            row = MakeFieldConstScope(*m_tableData, m_tableInfo.get(), false);
            break;
        case TKind::Form:
            row = MakeTableFieldConstScope(*m_ownedPlaces->GetDataSet(), false, 0);
            break;
        case TKind::Stored:
            row = MakeFieldConstScope(*m_tableData, nullptr, false);
            break;
        case TKind::None:
            break;
        }
        if (!row) {
            RemoveRowScope();
        } else if (!m_rowScope || !RefreshRowScope(*row)) {
            RemoveRowScope();
            m_rowScope = row.release();
            ev.AddIds(m_rowScope, true, true);
            BindRowFields();
        }
    }
    try {
        // field sums over the data rows
        if (m_rowScope) {
            // Sum and row constants are matched by name, so one without a name is left out. A Null
            // counts as 0: values of 10, Null and 5 add up to 15.
            m_fieldScope->FirstId();
            while (TEvId* id = m_fieldScope->NextId()) {
                auto* constant = dynamic_cast<TEvIdConst*>(id);
                if (!constant || constant->GetName().GetText().isEmpty())
                    continue;
                if (const TEvId* value = m_rowScope->Find(constant->GetName()))
                    constant->SetValue(Number_Value(NumberOf(constant) + NumberOf(value)));
            }
        }
        for (TFormulaItem& item : m_formulas) {
            // A formula that failed is not tried on later rows, so the user is warned once and not
            // on every row. Its total keeps what the rows before the failure gave.
            if (item.Failed)
                continue;
            try {
                TEvaluate& compiled = CompiledFor(item.Formula);
                TEvalProtScope(&compiled).Run();
                // The result is added to the running total: quantity times price over rows of 2 by
                // 10 and 3 by 5 gives 20, then 35.
                item.Constant->SetValue(
                    Number_Value(NumberOf(item.Constant) + compiled.GetResult().GetValue().AsFloat()));
            } catch (const EEvExcept& e) {
                TableFormulaFailed(item.Formula, &e, e);
                item.Failed = true;
            } catch (const Exception& e) {
                TableFormulaFailed(item.Formula, nullptr, e);
                item.Failed = true;
            }
        }
    } catch (...) {
        // Other errors end the table, and the row's scope must not stay in the evaluator with a
        // row that is no longer being printed.
        RemoveRowScope();
        throw;
    }
    return false;
}

// Warns the user and notes the error in the protocol if there is one. It does not throw, so the
// row and the other formulas go on. A position is known only for evaluator errors; others are
// noted with 0.
void TOOIntrpThread::TableFormulaFailed(const QString& formula, const EEvExcept* evaluatorError,
                                        const Exception& error)
{
    const QString text = evaluatorError
                             ? QStringLiteral("<<ОШИБКА В ФОРМУЛЕ '") + formula + QStringLiteral("': поз.") +
                                   QString::number(evaluatorError->Position()) + QStringLiteral(" \"") +
                                   error.Message() + QStringLiteral("\">>")
                             : QStringLiteral("<<ОШИБКА: ") + error.Message() + QStringLiteral(">>");
    ShowWarningMessage(QStringLiteral("Ошибка при вычислении функции таблицы:\n") + text);
    if (TEvalProt* protocol = m_g.Settings.Evaluator->GetProtocol())
        protocol->Add(error.Message(), true, evaluatorError ? evaluatorError->Position() : 0);
}

// Only moves the data on. The row scope keeps the old values until the next OnRowFetch refreshes
// or removes it.
void TOOIntrpThread::OnRowNext()
{
    TableDataOp(6, m_tablePlaces, nullptr);
}

void TOOIntrpThread::OnFooterStart()
{
    // A table whose marker did not parse has no sums scope, but its footer still needs one to hold
    // the column sum.
    if (!m_fieldScope)
        m_fieldScope = std::make_unique<TEvIdsBF>(QString(), QString());
    m_columnSum = new TEvIdConst(TEvSId(), TEvSId(QStringLiteral("СУМ_КОЛОН")), 0.0,
                                 QStringLiteral("Сумма по колонке"), TEvGroup(QString(), 4));
    m_fieldScope->Add(m_columnSum);
    // The sums are lent only now: during the rows the same names stood for the row's own values,
    // and OnRowFetch removed that scope at the end. The false leaves ownership with m_fieldScope,
    // so the scope has to be taken back before it is reset.
    m_g.Settings.Evaluator->AddIds(m_fieldScope.get(), true, false);
    m_totalsLent = true;
}

// Ends the footer only: the sums scope goes, and with it the column constant that m_columnSum
// points to. The data and its scope stay until ReleaseTable, at the next table or the end of the
// document.
void TOOIntrpThread::OnTableClose()
{
    DropCompiled();
    if (m_totalsLent && m_fieldScope) {
        m_g.Settings.Evaluator->RemoveIds(m_fieldScope.get(), false);
        m_totalsLent = false;
    }
    m_fieldScope.reset();
    m_columnSum = nullptr;
}

// Saves a picture from a place or field as a file among the unpacked parts and returns its path
// for the marker. Inside a table the source depends on the table's kind, otherwise it is the
// document's places. With no data the result is empty, so the marker vanishes and no file is made.
QString TOOIntrpThread::WritePicture(const TPrintImageItem& item)
{
    QByteArray data;
    if (item.InTable) {
        switch (m_kind) {
        case TKind::List:
            if (TMesto* place = m_tablePlaces ? m_tablePlaces->FindMesto(item.PlaceName) : nullptr)
                data = place->Value.AsBlob().Data();
            break;
        case TKind::Query:
        case TKind::Stored:
            data = FieldByNameAsBlob(m_tableData.get(), item.PlaceName).Data();
            break;
        case TKind::Form:
            data = AliasFieldAsBlob(m_ownedPlaces->GetDataSet(), item.PlaceName).Data();
            break;
        case TKind::None:
            break;
        }
    } else if (m_g.Settings.Places) {
        data = m_g.Settings.Places->GetMesto(item.PlaceName)->Value.AsBlob().Data();
    }
    if (data.isEmpty())
        return QString();
    const QString pictures = QDir(m_unpackFolder).filePath(QStringLiteral("Pictures"));
    if (MakeFolderPath(pictures) != 0)
        throw Exception(QStringLiteral("Не удалось создать папку '") + QDir::toNativeSeparators(pictures) +
                        QLatin1Char('\''));
    const QString file = MakeUniqueFileName(QDir(pictures).filePath(QStringLiteral("TVSQL_BMP.BMP")));
    WriteWorkFile(file, data);
    m_picturesWritten = true;
    // Noted relative to the archive, as the manifest lists it, while the handler gets the file's
    // full path. m_picturesWritten tells RepackDocument to pack the pictures and the manifest.
    m_pictures << QStringLiteral("Pictures/") + QFileInfo(file).fileName();
    return file;
}
