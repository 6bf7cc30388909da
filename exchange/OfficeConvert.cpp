#include "exchange/OfficeConvert.h"

#include "platform/Exception.h"
#include "platform/OfficeProcess.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"
#include "platform/Zip.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace {

constexpr int TimeLimitSeconds = 180;

}  // namespace

QString SpreadsheetOffice()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("libreoffice")) : found;
}

QString NoSpreadsheetOfficeText(const QString& format)
{
    return QStringLiteral("Для сохранения книги Excel в формате %1 нужна программа LibreOffice, а она на этом "
                          "компьютере не установлена.\nСохраните книгу в формате xlsx.")
        .arg(format);
}

QByteArray ConvertWithOffice(const QByteArray& bytes, const QString& fromExtension, const QString& format,
                             const QString& shown)
{
    const QString program = SpreadsheetOffice();
    if (program.isEmpty())
        throw Exception(NoSpreadsheetOfficeText(format));
    const QString book = shown.isEmpty() ? QStringLiteral("книгу Excel")
                                         : QStringLiteral("книгу Excel \"%1\"").arg(QDir::toNativeSeparators(shown));
    const auto failed = [&](const QString& cause) {
        return Exception(QStringLiteral("Не удалось преобразовать %1 в формат %2:\n%3").arg(book, format, cause));
    };
    TWorkFolder work;
    if (!work.isValid())
        throw failed(QStringLiteral("не удалось создать временную папку: ") + work.FaultText());
    const QString source = work.filePath(QStringLiteral("book.") + fromExtension);
    const QString out = work.filePath(QStringLiteral("out"));
    // LibreOffice writes its result by name into a folder of the run's own,
    // made and held before it starts.
    TNameWalk outFolder;
    if (QString fault; !work.MakeFolder(QStringLiteral("out"), outFolder, fault))
        throw failed(QStringLiteral("не удалось создать временную папку: ") + fault);
    try {
        WriteWorkFile(source, bytes);
    } catch (const EFileWrite& e) {
        throw failed(e.Cause());
    }
    // A profile of its own (see RunOffice): a running LibreOffice neither
    // takes the job over nor is disturbed by it.
    const QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), out, source};
    const TOfficeRun run = RunOffice(program, arguments, work, TimeLimitSeconds);
    if (run.End == TOfficeRun::NotStarted) {
        // The reason is English: it goes to the log.
        qWarning("LibreOffice (%s) did not start: %s", qUtf8Printable(program), qUtf8Printable(run.StartFault));
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (%1): программа не запускается").arg(program));
    }
    // What LibreOffice said of a failure goes to the log, not to the user:
    // it is English, with a stack trace after a crash.
    const auto logged = [&](const QString& cause) {
        qWarning("LibreOffice, %s -> %s: %s\n%s", qUtf8Printable(fromExtension), qUtf8Printable(format),
                 qUtf8Printable(cause), run.Output.constData());
        return failed(cause);
    };
    if (run.End == TOfficeRun::TimedOut)
        throw logged(QStringLiteral("LibreOffice не закончил работу за %1 с.").arg(TimeLimitSeconds));
    if (run.End == TOfficeRun::Crashed)
        throw logged(QStringLiteral("LibreOffice завершился аварийно."));
    if (run.ExitCode != 0)
        throw logged(QStringLiteral("LibreOffice завершился с кодом %1.").arg(run.ExitCode));
    // The very file LibreOffice made there, looked at by its descriptor.
    QByteArray converted;
    const int made = OpenMadeFile(outFolder.Folder(), QFile::encodeName(QStringLiteral("book.") + format.section(u':', 0, 0)));
    if (made < 0)
        throw logged(errno == ENOENT ? QStringLiteral("LibreOffice не создал файл.") : FileReadFaultText(errno));
    try {
        converted = ReadPlainFileBytes(QStringLiteral("/proc/self/fd/%1").arg(made), ZipFileBound());
    } catch (const EFileRead& e) {
        ::close(made);
        throw logged(e.Cause());
    }
    ::close(made);
    if (converted.isEmpty())
        throw logged(QStringLiteral("LibreOffice создал пустой файл."));
    return converted;
}
