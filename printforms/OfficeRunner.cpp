/*
 * Finds the LibreOffice program, runs it to convert, print or open Writer documents, and keeps a
 * template's formulas in the document's properties. Convert and Print check that the program
 * exists, make a work folder, copy the document into it and run the program on that copy through
 * RunHeadless, which turns each failed outcome into an exception in the user's words. Convert then
 * picks the made file out of the work folder and puts it at its place. Open differs: it starts the
 * program on the user's own file and does not wait. The formulas travel as one text of
 * "name=value" entries joined by ";", so the separator functions, ReadUserFields and
 * WriteUserFields must agree on the doubling of ";".
 */
#include "printforms/OfficeRunner.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/OfficeProcess.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/Zip.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeUnits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace {

// One string shared by the whole process, handed out by reference so that SetOfficeProgramForTest
// can assign to it. Null means no override; an empty string that is not null is an override too,
// and makes OfficeProgram answer that there is no office.
QString& ProgramOverride()
{
    static QString program;
    return program;
}

const QString NoOfficeText = QStringLiteral("LibreOffice не установлен на этом компьютере");

// The user's words for what a failed LibreOffice run printed: its input and
// output faults name their class ("Error Area:Io Class:Access Code:7"),
// told as the system's errors are; anything else as a document not done.
QString OfficeFaultText(const QByteArray& said)
{
    static const struct {
        const char* Class;
        int Error;
    } ioClasses[] = {{"Class:Access", EACCES},   {"Class:Space", ENOSPC},  {"Class:NotExists", ENOENT},
                     {"Class:AlreadyExists", EEXIST}, {"Class:Locking", EBUSY}, {"Class:Read", EIO},
                     {"Class:Write", EIO}};
    // The first class found in the output decides, and the text is then the system's own for that
    // errno: "Class:Space" reads as ENOSPC does. Only output with none of the classes falls
    // through to the wider texts below.
    for (const auto& c : ioClasses)
        if (said.contains(c.Class))
            return SystemErrorText(c.Error);
    if (said.contains("source file could not be loaded"))
        return QStringLiteral("LibreOffice не смог открыть документ");
    return QStringLiteral("LibreOffice не смог обработать документ");
}

}  // namespace

// The override wins over the search; otherwise "soffice" is looked for in PATH before
// "libreoffice". Nothing is remembered between calls, so a program installed meanwhile is found.
// An empty result means there is none, and callers test for that.
QString OfficeProgram()
{
    if (!ProgramOverride().isNull())
        return ProgramOverride();
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

// A null string brings the search in PATH back; an empty one that is not null stands for a
// computer without an office.
void SetOfficeProgramForTest(const QString& program) { ProgramOverride() = program; }

bool IsOpenOfficeInstalled(bool showMessage)
{
    if (!OfficeProgram().isEmpty())
        return true;
    if (showMessage)
        ShowErrorMessage(QStringLiteral("OpenOffice Writer не установлен на этом компьютере!\nПечать невозможна."));
    return false;
}

// Takes the extension with or without its dot and in any case: "odt", ".odt" and "ODT" all fit. An
// empty or blank text and a lone "." never do.
bool IsOpenOfficeDocumentType(const QString& extension, bool showMessage)
{
    bool fits = false;
    if (!extension.trimmed().isEmpty() && extension != QLatin1String(".")) {
        const QString dotted = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
        fits = dotted.compare(QLatin1String(".odt"), Qt::CaseInsensitive) == 0;
    }
    if (!fits && showMessage)
        ShowErrorMessage(QStringLiteral("Тип документа ") + extension +
                         QStringLiteral(" не соответствует документу OpenOffice Writer!"));
    return fits;
}

// Major and minor number only, "7.4" for the output shown below. The program is really run for
// this, with a limit of 30 seconds, so a call may be slow; every failure on the way gives an empty
// string, not an exception.
QString GetOpenOfficeVersion()
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return QString();
    const TWorkFolder work;
    if (!work.isValid())
        return QString();
    const TOfficeRun run = RunOffice(program, {QStringLiteral("--version")}, work, 30);
    if (run.End != TOfficeRun::Exited)
        return QString();
    // "LibreOffice 7.4.7.2 40(Build:2)"
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)")).match(QString::fromUtf8(run.Output));
    return match.hasMatch() ? match.captured(1) + QLatin1Char('.') + match.captured(2) : QString();
}

int64_t CompareOpenOfficeVersion(const QString& version)
{
    const QString installed = GetOpenOfficeVersion();
    if (installed.isEmpty())
        return -1;
    return CompareFileVersions(installed + QStringLiteral(".0.0"), version + QStringLiteral(".0.0"));
}

// With ";" as the separator "a;b" becomes "a;;b", which SplitBySeparator reads back as one piece
// holding a single ";".
QString DoubleSeparator(const QString& text, QChar separator)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        out += c;
        if (c == separator)
            out += c;
    }
    return out;
}

// Each pair becomes one separator, taken from the left: ";;" gives ";" and ";;;" gives ";;". A
// separator standing alone is kept.
QString UndoubleSeparator(const QString& text, QChar separator)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;
    }
    return out;
}

// Pieces are added to what the list already holds. "a;;b;c" gives "a;b" and "c", and in "a;;;b"
// the first two make a literal ";" and the third splits, giving "a;" and "b". An empty last piece
// is dropped, so "a;" gives just "a".
void SplitBySeparator(const QString& text, QStringList& list, QChar separator)
{
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != separator) {
            piece += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == separator) {
            piece += separator;
            ++i;
        } else {
            list << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        list << piece;
}

// The one property holding all formulas goes first; separate properties are read only when it is
// missing or empty. The map is cleared before the file is loaded, so it does not keep its old
// entries when the load raises an exception.
void ReadUserFields(const QString& metaPath, std::map<QString, QString>& fields)
{
    fields.clear();
    std::map<QString, QString> properties;
    TODFMeta(properties).Load(metaPath);
    const auto all = properties.find(QLatin1String(AllFormulasField));
    if (all != properties.end() && !all->second.isEmpty()) {
        QStringList entries;
        SplitBySeparator(all->second, entries, QLatin1Char(';'));
        // The split has already made each doubled ";" single: undoubling the
        // entry again would turn a ";;" of a value into ";".
        for (const QString& item : entries) {
            // Only the first "=" divides, so a value may hold more of them: "x=a=b" is the name
            // "x" with the value "a=b". A name met twice keeps its last value.
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            // an entry without "=" is filed under the empty name
            if (equals < 0)
                fields[QString()] = item;
            else
                fields[item.left(equals)] = item.mid(equals + 1);
        }
        return;
    }
    // Here the key is the whole property name, prefix included, and the value is taken as it
    // stands, with no splitting or undoubling.
    for (const auto& [name, value] : properties)
        if (name.startsWith(QLatin1String("tvsqlFml")) && !value.isEmpty())
            fields[name] = value;
}

// The entry is doubled as a whole, name and value, before the single ";" is put between entries: a
// = "1;2" and b = "3" are stored as "a=1;;2;b=3". The map's order makes equal fields give equal
// text.
void WriteUserFields(const QString& metaPath, const std::map<QString, QString>& fields)
{
    QStringList entries;
    for (const auto& [name, value] : fields)
        entries << DoubleSeparator(name + QLatin1Char('=') + value, QLatin1Char(';'));
    WriteMetaUserField(metaPath, QLatin1String(AllFormulasField), entries.join(QLatin1Char(';')));
}

// The format serves both as the extension of the made file and as the key to the export filter,
// named outright for the four known formats; any other is passed on unchanged. It must come
// without a dot, since Convert builds the file name from it.
QStringList TOfficeRunner::ConvertArguments(const QString& file, const QString& format, const QString& folder)
{
    QString filter = format;
    if (format == QLatin1String("pdf"))
        filter = QStringLiteral("pdf:writer_pdf_Export");
    else if (format == QLatin1String("odt"))
        filter = QStringLiteral("odt:writer8");
    else if (format == QLatin1String("doc"))
        filter = QStringLiteral("doc:MS Word 97");
    else if (format == QLatin1String("docx"))
        filter = QStringLiteral("docx:MS Word 2007 XML");
    return {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
            QStringLiteral("--outdir"), folder, file};
}

QStringList TOfficeRunner::PrintArguments(const QString& file)
{
    return {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("-p"), file};
}

// There is no "--headless" here, unlike the other two argument lists, because the user is to see
// the window.
QStringList TOfficeRunner::OpenArguments(const QString& file, bool preview)
{
    QStringList arguments{QStringLiteral("--norestore")};
    if (preview)
        arguments << QStringLiteral("--view");
    arguments << file;
    return arguments;
}

namespace {

// The user's file named in a message that says it stays.
QString KeptText(const QString& file)
{
    return QStringLiteral("\nДокумент '") + QDir::toNativeSeparators(file) + QStringLiteral("' сохранён");
}

// The office program, or the message that there is none.
QString RequiredOffice(const QString& file)
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        throw Exception(NoOfficeText + QStringLiteral(":\nдокумент '") + QDir::toNativeSeparators(file) +
                        QStringLiteral("' сохранён без обработки"));
    return program;
}

}  // namespace

QString TOfficeRunner::PrivateCopy(const QString& file, const TWorkFolder& work, const TNameWalk* source) const
{
    // LibreOffice reads and writes by name, following every link: it is
    // given a copy in a folder of the run's own, never the user's file.
    TNameWalk in;
    QString fault;
    if (!work.MakeFolder(QStringLiteral("in"), in, fault))
        throw Exception(QStringLiteral("Не удалось создать временную папку для LibreOffice: ") + fault + KeptText(file));
    const QString copy = QDir(work.filePath(QStringLiteral("in"))).filePath(QFileInfo(file).fileName());
    try {
        // With a source the document is read through the folder already held, and the path serves
        // only for messages; otherwise it is read by path. The copy keeps the document's file
        // name, on which the name of the converted file depends.
        WriteWorkFile(copy,
                      source ? ReadPlainFileBytesAt(source->Folder(), source->Entry(), file, ZipFileBound())
                             : ReadPlainFileBytes(file, ZipFileBound()),
                      0600);
    } catch (const EFileRead& e) {
        throw Exception(e.Message());
    } catch (const EFileWrite& e) {
        throw Exception(QStringLiteral("Не удалось подготовить документ для LibreOffice:\n") + e.Cause() +
                        KeptText(file));
    }
    return copy;
}

// Returns only when the program ended by itself with code 0; every other end raises an exception.
// The file is the user's and is named only in messages, while the arguments carry the path of the
// private copy.
void TOfficeRunner::RunHeadless(QStringList arguments, const QString& file, const TWorkFolder& work) const
{
    const QString program = RequiredOffice(file);
    const QString kept = KeptText(file);
    // A profile of its own: a running office window does not take the job
    // over, nor does this run disturb it.
    const TOfficeRun run = RunOffice(program, arguments, work, m_timeLimit);
    // What LibreOffice said is English, with a stack trace after a crash:
    // it goes to the log, the user reads what it means.
    if (run.End == TOfficeRun::NotStarted) {
        qWarning("LibreOffice (%s) did not start: %s", qUtf8Printable(program), qUtf8Printable(run.StartFault));
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (") + program +
                        QStringLiteral("): программа не запускается") + kept);
    }
    if (run.End == TOfficeRun::Exited && run.ExitCode == 0)
        return;
    qWarning("LibreOffice, %s: %s", qUtf8Printable(arguments.join(u' ')), run.Output.constData());
    if (run.End == TOfficeRun::TimedOut)
        throw Exception(QStringLiteral("LibreOffice не закончил работу за %1 с").arg(m_timeLimit) + kept);
    if (run.End == TOfficeRun::Crashed)
        throw Exception(QStringLiteral("LibreOffice завершился аварийно") + kept);
    throw Exception(QStringLiteral("LibreOffice завершился с ошибкой (код %1):\n").arg(run.ExitCode) +
                    OfficeFaultText(run.Output) + kept);
}

// The result takes the document's name up to its last dot: "act.v2.odt" becomes "act.v2.pdf". The
// target folder is walked before the conversion, so a folder that cannot be reached is reported
// without starting LibreOffice.
QString TOfficeRunner::Convert(const QString& file, const QString& format, const QString& folder) const
{
    const QString result = QDir(folder).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    TNameWalk place;
    if (!place.Walk(QFile::encodeName(result), false, TWalkUse::Write))
        throw EFileWrite(result, FileWriteFaultText(errno), errno);
    Convert(file, format, place, result);
    return result;
}

void TOfficeRunner::Convert(const QString& file, const QString& format, const TNameWalk& place,
                            const QString& result, const TNameWalk* source) const
{
    // Called for its exception alone: a missing office is told before any folder or copy is made.
    RequiredOffice(file);
    const TWorkFolder work;
    if (!work.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку для LibreOffice: ") + work.errorString() +
                        KeptText(file));
    const QString copy = PrivateCopy(file, work, source);
    // The result goes to a folder of the run's own, looked at in the folder
    // held, never by its name walked anew.
    TNameWalk out;
    QString fault;
    if (!work.MakeFolder(QStringLiteral("out"), out, fault))
        throw Exception(QStringLiteral("Не удалось создать временную папку для LibreOffice: ") + fault + KeptText(file));
    RunHeadless(ConvertArguments(copy, format, work.filePath(QStringLiteral("out"))), file, work);
    // LibreOffice chooses the output name itself from its input, so the name is rebuilt from the
    // copy; the result asked for may be called something else.
    const QByteArray made = QFile::encodeName(QFileInfo(copy).completeBaseName() + QLatin1Char('.') + format);
    const int fd = OpenMadeFile(out.Folder(), made);
    if (fd < 0) {
        const QString shown = QDir::toNativeSeparators(result);
        // An exit code of 0 does not prove that a file was made, so its absence is told apart from
        // something there that is no plain file.
        if (errno == ENOENT)
            throw Exception(QStringLiteral("LibreOffice не создал файл '") + shown + QStringLiteral("'"));
        throw Exception(QStringLiteral("LibreOffice создал вместо файла '") + shown + QStringLiteral("' ") +
                        (NoPlainFileText(errno).isEmpty() ? QStringLiteral("чужой файл") : NoPlainFileText(errno)));
    }
    // The descriptor is closed also when placing the file raises an exception.
    const auto closeMade = qScopeGuard([fd] { ::close(fd); });
    PlaceMadeFile(fd, place, result);
}

void TOfficeRunner::Print(const QString& file, int copies) const
{
    if (copies < 1)
        return;
    RequiredOffice(file);
    const TWorkFolder work;
    if (!work.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку для LibreOffice: ") + work.errorString() +
                        KeptText(file));
    // What LibreOffice leaves beside the document it prints stays in the
    // run's folder.
    const QString copy = PrivateCopy(file, work);
    // One run for each copy, one after another, all from the same private copy. A failed run ends
    // the loop with its exception, so the copies after it are not printed.
    for (int i = 0; i < copies; ++i)
        RunHeadless(PrintArguments(copy), file, work);
}

// Success means only that the program was started: what happens to the document afterwards is not
// seen here. The user's own file is passed, so what is saved in the window goes to it.
void TOfficeRunner::Open(const QString& file, bool preview) const
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        throw Exception(NoOfficeText);
    if (!QProcess::startDetached(program, OpenArguments(file, preview)))
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (") + program + QStringLiteral(")"));
}
