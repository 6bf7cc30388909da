#include "exchange/OfficeConvert.h"

#include "platform/Exception.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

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

QByteArray ConvertWithOffice(const QByteArray& bytes, const QString& fromExtension, const QString& format)
{
    const QString program = SpreadsheetOffice();
    if (program.isEmpty())
        throw Exception(NoSpreadsheetOfficeText(format));
    QTemporaryDir work;
    if (!work.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку:\n") + work.errorString());
    const QString source = work.filePath(QStringLiteral("book.") + fromExtension);
    const QString out = work.filePath(QStringLiteral("out"));
    WriteWorkFile(source, bytes);
    // A profile of its own: a running LibreOffice neither takes the job
    // over nor is disturbed by it.
    const QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                                    QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                                QStringLiteral("--headless"),
                                QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"),
                                format,
                                QStringLiteral("--outdir"),
                                out,
                                source};
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (%1): %2").arg(program, process.errorString()));
    if (!process.waitForFinished(TimeLimitSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        throw Exception(QStringLiteral("LibreOffice не закончил преобразование книги Excel за %1 с").arg(TimeLimitSeconds));
    }
    QFile result(QDir(out).filePath(QStringLiteral("book.") + format));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !result.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("LibreOffice не преобразовал книгу Excel в формат %1 (код %2):\n%3")
                            .arg(format)
                            .arg(process.exitCode())
                            .arg(QString::fromLocal8Bit(process.readAll()).trimmed()));
    const QByteArray converted = result.readAll();
    if (result.error() != QFileDevice::NoError || converted.isEmpty())
        throw Exception(QStringLiteral("LibreOffice не преобразовал книгу Excel в формат %1").arg(format));
    return converted;
}
