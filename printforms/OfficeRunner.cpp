#include "printforms/OfficeRunner.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/WorkFolder.h"
#include "printforms/OdfParts.h"
#include "printforms/OfficeUnits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString& ProgramOverride()
{
    static QString program;
    return program;
}

const QString NoOfficeText = QStringLiteral("LibreOffice не установлен на этом компьютере");

}  // namespace

QString OfficeProgram()
{
    if (!ProgramOverride().isNull())
        return ProgramOverride();
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

void SetOfficeProgramForTest(const QString& program) { ProgramOverride() = program; }

bool IsOpenOfficeInstalled(bool showMessage)
{
    if (!OfficeProgram().isEmpty())
        return true;
    if (showMessage)
        ShowErrorMessage(QStringLiteral("OpenOffice Writer не установлен на этом компьютере!\nПечать невозможна."));
    return false;
}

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

QString GetOpenOfficeVersion()
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    // "LibreOffice 7.4.7.2 40(Build:2)"
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)\\.(\\d+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) + QLatin1Char('.') + match.captured(2) : QString();
}

int64_t CompareOpenOfficeVersion(const QString& version)
{
    const QString installed = GetOpenOfficeVersion();
    if (installed.isEmpty())
        return -1;
    return CompareFileVersions(installed + QStringLiteral(".0.0"), version + QStringLiteral(".0.0"));
}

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
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            // an entry without "=" is filed under the empty name
            if (equals < 0)
                fields[QString()] = item;
            else
                fields[item.left(equals)] = item.mid(equals + 1);
        }
        return;
    }
    for (const auto& [name, value] : properties)
        if (name.startsWith(QLatin1String("tvsqlFml")) && !value.isEmpty())
            fields[name] = value;
}

void WriteUserFields(const QString& metaPath, const std::map<QString, QString>& fields)
{
    QStringList entries;
    for (const auto& [name, value] : fields)
        entries << DoubleSeparator(name + QLatin1Char('=') + value, QLatin1Char(';'));
    WriteMetaUserField(metaPath, QLatin1String(AllFormulasField), entries.join(QLatin1Char(';')));
}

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

QStringList TOfficeRunner::OpenArguments(const QString& file, bool preview)
{
    QStringList arguments{QStringLiteral("--norestore")};
    if (preview)
        arguments << QStringLiteral("--view");
    arguments << file;
    return arguments;
}

void TOfficeRunner::RunHeadless(QStringList arguments, const QString& file) const
{
    const QString program = OfficeProgram();
    const QString name = QDir::toNativeSeparators(file);
    if (program.isEmpty())
        throw Exception(NoOfficeText + QStringLiteral(":\nдокумент '") + name + QStringLiteral("' сохранён без обработки"));
    // A profile of its own: a running office window does not take the job
    // over, nor does this run disturb it.
    TWorkFolder profile;
    if (profile.isValid())
        arguments.prepend(QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        // Qt's reason is English: it goes to the log.
        qWarning("LibreOffice (%s) did not start: %s", qUtf8Printable(program), qUtf8Printable(process.errorString()));
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (") + program +
                        QStringLiteral("): программа не запускается\nДокумент '") + name + QStringLiteral("' сохранён"));
    }
    if (!process.waitForFinished(m_timeLimit * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        throw Exception(QStringLiteral("LibreOffice не закончил работу за %1 с\nДокумент '").arg(m_timeLimit) + name +
                        QStringLiteral("' сохранён"));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Exception(QStringLiteral("LibreOffice завершился с ошибкой (код %1):\n").arg(process.exitCode()) +
                        QString::fromLocal8Bit(process.readAll()).trimmed() + QStringLiteral("\nДокумент '") + name +
                        QStringLiteral("' сохранён"));
}

QString TOfficeRunner::Convert(const QString& file, const QString& format, const QString& folder) const
{
    RunHeadless(ConvertArguments(file, format, folder), file);
    const QString result = QDir(folder).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + format);
    if (!QFileInfo::exists(result))
        throw Exception(QStringLiteral("LibreOffice не создал файл '") + QDir::toNativeSeparators(result) +
                        QStringLiteral("'"));
    return result;
}

void TOfficeRunner::Print(const QString& file, int copies) const
{
    for (int i = 0; i < copies; ++i)
        RunHeadless(PrintArguments(file), file);
}

void TOfficeRunner::Open(const QString& file, bool preview) const
{
    const QString program = OfficeProgram();
    if (program.isEmpty())
        throw Exception(NoOfficeText);
    if (!QProcess::startDetached(program, OpenArguments(file, preview)))
        throw Exception(QStringLiteral("Не удалось запустить LibreOffice (") + program + QStringLiteral(")"));
}
