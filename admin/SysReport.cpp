/*
 * Builds a plain-text diagnostic report by running a set of provider functions, one per section,
 * and joining their lines under section headings. GetKsReport makes the shared report object and
 * hands it to RegisterReportProviders, which wraps each provider in CallLogFunc so that an
 * exception costs one section and not the report. GetReport picks the sections of a kind and
 * GetAllReport runs them, indents their lines and reports progress. The providers read the
 * database, the client library, dat-files, the configuration registry and the system files named
 * in SysReportSources. ReportSaveName and CopyEngineConfigBeside serve the saving of the finished
 * text.
 */
#include "admin/SysReport.h"

#include "database/ConfigDB.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/RecordSql.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/FbClientInfo.h"
#include "queries/QueryCom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// ------------------------------------------------------------------ registry

QString EntityLog2Human(int value)
{
    // The numbers mirror TEntityLog, so a new section needs a case here too. The text serves both
    // as the section's heading in the report and as the tail of its progress message; an unknown
    // value yields a diagnostic text instead of an exception.
    switch (value) {
    case 0: return QStringLiteral("Записи журнала");
    case 1: return QStringLiteral("Все пользовательские настройки");
    case 2: return QStringLiteral("Действия пользователя");
    case 3: return QStringLiteral("Версия BDE");
    case 4: return QStringLiteral("Настройки BDE");
    case 5: return QStringLiteral("Опции dat-файлов");
    case 6: return QStringLiteral("Опции exe-файла");
    case 7: return QStringLiteral("Настройки ERP \"Талвек\"");
    case 8: return QStringLiteral("Версия SQL-сервера");
    case 9: return QStringLiteral("Версия операционной системы");
    case 10: return QStringLiteral("Объём оперативной памяти");
    case 11: return QStringLiteral("Размер файла подкачки");
    case 12: return QStringLiteral("Описание процессора");
    case 13: return QStringLiteral("Сетевые интерфейсы");
    default: return QStringLiteral("EntityLog2Human не содержит определения для переданного значения");
    }
}

// Sections 0 and 1 belong to neither kind, and a kind other than 0 or 1 selects nothing, so such a
// report stays empty.
bool IsEntityInReport(TEntityLog section, int kind)
{
    const int s = int(section);
    if (kind == 0)
        return s == 2;
    if (kind == 1)
        return s >= 3 && s <= 13;
    return false;
}

quint16 ScaleProgress(int lo, int hi, int total, int count)
{
    // The fraction is rounded down: 3 of 12 within 0 to 50 gives 12.5, hence 12. The total must
    // not be zero; GetAllReport calls this only while walking a map that has at least one section.
    const float ratio = float(count) / float(total);
    return quint16(lo + int(std::floor(float(hi - lo) * ratio)));
}

// Works in place, starting at the given index; a negative index counts as 0. Breaks are removed
// without a space in their place, so the two halves of a broken line run together.
void StripLineBreaks(QStringList& lines, int from)
{
    for (int i = std::max(from, 0); i < lines.size(); ++i) {
        lines[i].remove(u'\r');
        lines[i].remove(u'\n');
    }
}

bool TSysReport::RegisterFunction(TEntityLog section, TLogFunc function, QString& error)
{
    // A section holds one function. A second registration replaces the first and says so through
    // the error text while the result stays true, so a caller that cares about duplicates has to
    // look at the text.
    if (m_functions.count(section))
        error = QStringLiteral("Обработчик уже содержал функцию");
    m_functions[section] = std::move(function);
    return true;
}

bool TSysReport::UnregisterFunction(TEntityLog section, QString& error)
{
    // The error text is written only when the section had no function; on success it keeps
    // whatever the caller had in it.
    if (m_functions.erase(section) == 0) {
        error = QStringLiteral("Функции, которую хотели разрегистрировать не существовало.");
        return false;
    }
    return true;
}

// Sections come out in the order of their TEntityLog values, because the map is sorted by key; the
// order of registration has no effect. Lines are appended to the destination, which is not cleared
// first.
bool TSysReport::GetAllReport(const std::function<bool(TEntityLog)>& filter, QStringList& destination)
{
    QStringList list;
    bool result = true;
    try {
        const int total = int(m_functions.size());
        int count = 0;
        for (const auto& [section, function] : m_functions) {
            // Skipped sections are counted as well, since the total covers all registered ones.
            // With twelve registered and only the operations log wanted, that section is the first
            // and shows 50 * 1/12, hence 4 percent.
            ++count;
            if (!filter(section))
                continue;
            if (m_progress)
                m_progress(ScaleProgress(0, 50, total, count),
                           QStringLiteral("Собираются сведения ") + EntityLog2Human(int(section)));
            // The heading's index is kept so that the lines after it, and not the heading itself,
            // get the eight-space indent.
            const int header = int(list.size());
            list << EntityLog2Human(int(section));
            (void)function(list);
            for (int i = header + 1; i < list.size(); ++i)
                list[i].prepend(QStringLiteral("        "));
            // Done after the provider has run, so that each list entry becomes exactly one line of
            // the report, whatever breaks the database or a system file put into it.
            StripLineBreaks(list, header);
            destination << list;
            // Emptied after each finished section: whatever is still in the list at the end comes
            // from a section that was cut short.
            list.clear();
        }
        if (m_progress)
            m_progress(100, QStringLiteral("Журналирование завершено успешно"));
    } catch (const Exception& e) {
        // Providers wrapped by CallLogFunc do not throw up to here, so this serves the filter, the
        // progress callback and functions registered without that wrapper. The first such
        // exception ends the loop, and later sections are left out.
        list << e.Message();
        result = false;
    } catch (...) {
        list << QStringLiteral("Неопознанная ошибка в TSysReport::GetAllReport");
        result = false;
    }
    // After a full run the list is empty and this adds nothing. After an exception it delivers the
    // unfinished section's lines followed by the error message.
    destination << list;
    return result;
}

bool TSysReport::GetReport(int kind, QStringList& destination)
{
    return GetAllReport([kind](TEntityLog section) { return IsEntityInReport(section, kind); }, destination);
}

namespace {

// Sole owner of the shared report. The pointers GetKsReport hands out are borrowed and dangle once
// FreeKsReport has run; a holder can watch Life() to learn of that.
std::unique_ptr<TSysReport> g_report;
bool g_providersRegistered = false;

}  // namespace

TSysReport* GetKsReport(bool create)
{
    if (create && !g_report) {
        g_report = std::make_unique<TSysReport>();
        if (!g_providersRegistered) {
            g_providersRegistered = true;
            RegisterReportProviders(g_report.get());
        }
    }
    return g_report.get();
}

void RegisterReportProviders(TSysReport* report)
{
    if (!report)
        throw Exception(QStringLiteral("Отсутствует объект отчета"));
    // The table's order is of no importance to the report, which sorts by section. Sections 0 and
    // 1 have no provider here.
    const std::pair<TEntityLog, bool (*)(QStringList&)> providers[] = {
        {TEntityLog::elBDEVersion, GetBDEVersionImpl},
        {TEntityLog::elBDESettings, GetBDESettingsImpl},
        {TEntityLog::elDatFileOptions, GetDatFilesOptionsImpl},
        {TEntityLog::elExeFileOptions, GetExeOptionsImpl},
        {TEntityLog::elErpSettings, GetErpSettingsImpl},
        {TEntityLog::elSQLServerVersion, GetSQLServerVersionImpl},
        {TEntityLog::elOSVersion, GetOSVersionImpl},
        {TEntityLog::elRAMSize, GetRAMSizeImpl},
        {TEntityLog::elSwapSize, GetSwapSizeImpl},
        {TEntityLog::elCPUDescription, GetCPUSpeedImpl},
        {TEntityLog::elNetworkInterfaces, GetNetworkInterfacesImpl},
        {TEntityLog::elUserActions, GetOperationsLogImpl},
    };
    QString errors;
    for (const auto& [section, provider] : providers) {
        QString error;
        // The lambda copies the plain function pointer, so the stored function does not depend on
        // this local table after the return.
        report->RegisterFunction(
            section, [provider](QStringList& lines) { return CallLogFunc(lines, provider); }, error);
        errors += error;
    }
}

void FreeKsReport() { g_report.reset(); }

QString ReportSaveName(int kind, const QDateTime& at)
{
    // Date and time are packed into decimal numbers: kind 0 on 7 March 2024 at 14:05 gives 2024 *
    // 10000 + 3 * 100 + 7 and 14 * 100 + 5, hence "Log_20240307_1405". Seconds are not part of the
    // name, so two reports of a kind within one minute get the same one.
    const QString prefix = kind == 0   ? QStringLiteral("Log_")
                           : kind == 1 ? QStringLiteral("UserOptions_")
                                       : QStringLiteral("UnassignedData_");
    const QDate d = at.date();
    const QTime t = at.time();
    return prefix + QString::number(d.year() * 10000 + d.month() * 100 + d.day()) + u'_' +
           QString::number(t.hour() * 100 + t.minute());
}

// ----------------------------------------------------------------- providers

TSysReportSources& SysReportSources()
{
    // One mutable instance for the whole program, made on first use. The providers look the paths
    // up on each run, so a path replaced by a test takes effect with the next report.
    static TSysReportSources sources;
    return sources;
}

// The result tells only whether the provider got through without an exception; its own return
// value is dropped. Lines it added before throwing stay, and the error line follows them.
bool CallLogFunc(QStringList& lines, const TLogFunc& provider)
{
    try {
        provider(lines);
        return true;
    } catch (const Exception& e) {
        lines << QStringLiteral("LogFunc_Example: ") + e.Message();
    } catch (...) {
        lines << QStringLiteral("LogFunc_Example: Произошло необработанное исключение");
    }
    return false;
}

// Checks the first ten bytes and, on success, leaves the file positioned right behind them;
// GetDatFileProp relies on that position for its next reads. The block size is written only on
// success, and each failure adds one line with its reason.
bool TestDatFile(QIODevice* file, int& blockSize, QStringList& lines)
{
    if (!file || !file->isOpen()) {
        lines << QStringLiteral("TestDatFile(): Ошибка при открытии файла");
        return false;
    }
    file->seek(0);
    const QByteArray header = file->read(10);
    if (header.size() < 10) {
        lines << QStringLiteral("TestDatFile(): Ошибка: Не могу прочитать заголовок dat-файла");
        return false;
    }
    // Assembles a 16-bit value with the low byte first, independent of the machine's byte order.
    // The bytes 00 10 at offset 4 therefore give a block size of 0x1000, or 4096.
    const auto word = [&header](int at) { return quint16(quint8(header[at]) | (quint8(header[at + 1]) << 8)); };
    if (word(0) != 0x4243) {
        lines << QStringLiteral("TestDatFile(): Ошибка: Файл разрушен или это не dat-файл");
        return false;
    }
    if (word(2) != 2) {
        lines << QStringLiteral("TestDatFile(): Ошибка: Файл имеет старую версию");
        return false;
    }
    blockSize = word(4);
    return true;
}

// The version and the sign are assigned only after both have been read, but the block size may
// already be set when a later read fails. Use the outputs only when the result is true.
bool GetDatFileProp(const QString& fileName, quint8& version, QString& typeSign, int& blockSize, QStringList& lines)
{
    if (fileName.trimmed().isEmpty()) {
        lines << QStringLiteral("GetDatFileProp: не указан путь.");
        return false;
    }
    // Only a plain file is read: a pipe or a device would hold the report.
    QFile file;
    const int fd = OpenPlainFile(QFile::encodeName(fileName), O_RDONLY);
    // errno is read directly after the open, before another call can change it. A failed open
    // without a text here goes on with the file closed, and TestDatFile then reports it.
    if (const QString what = NoPlainFileText(errno); fd == -1 && !what.isEmpty()) {
        lines << QStringLiteral("GetDatFileProp: ") + fileName + QStringLiteral(": ") + what;
        return false;
    }
    // With AutoCloseHandle the QFile owns the descriptor once it has opened it, so the manual
    // close is for a refused open only. The file is then not open and fails in TestDatFile.
    if (fd != -1 && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (!TestDatFile(&file, blockSize, lines)) {
        lines << QStringLiteral("GetDatFileProp: ") + fileName + QStringLiteral(" не прошёл тест валидности.");
        return false;
    }
    // TestDatFile has consumed offsets 0 to 9, so this byte is at offset 10 and the two-byte sign
    // follows at 11 and 12.
    const QByteArray versionByte = file.read(1);
    if (versionByte.size() != 1) {
        lines << QStringLiteral("GetDatFileProp: ошибка при чтении версии dat-файла ") + fileName;
        return false;
    }
    const QByteArray sign = file.read(2);
    if (sign.size() != 2) {
        lines << QStringLiteral("GetDatFileProp: ") + fileName + QStringLiteral(" ошибка при чтении сигнатуры.");
        return false;
    }
    version = quint8(versionByte[0]);
    typeSign = QString::fromLatin1(sign);
    return true;
}

// Units of 1024 * 1024 bytes with the remainder cut off: 1572864 bytes, one and a half, give 1.
int BytesToMegabytes(quint64 bytes) { return int(bytes / 1048576u); }

QString MacAddressText(const quint8* bytes, int count)
{
    // An absent address is shown as six zero bytes. Otherwise the count decides the length, so 0A
    // 1B alone would give "0A-1B".
    if (count <= 0 || !bytes)
        return QStringLiteral("00-00-00-00-00-00");
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QChar(u'0')).toUpper();
    return parts.join(u'-');
}

QString CpuSpeedText(double mhz)
{
    const QLocale locale = QLocale();
    if (std::fabs(mhz) >= 10000.0) {
        // More than four integer digits: the short scientific form.
        const int exponent = int(std::floor(std::log10(std::fabs(mhz))));
        const double mantissa = mhz / std::pow(10.0, exponent);
        QString m = QString::number(mantissa, 'f', 3);
        m.replace(u'.', locale.decimalPoint());
        return m + QStringLiteral("E+%1").arg(exponent, 3, 10, QChar(u'0'));
    }
    double rounded = mhz;
    // Zero is left out because its logarithm is not finite.
    if (mhz != 0.0) {
        // Rounds to four significant digits before printing two decimals: 812.34 has three integer
        // digits, so the scale is 10 and the result 812.3, printed as "812.30"; 2394.56 has four,
        // so the scale is 1 and the text "2395.00".
        const int digits = int(std::floor(std::log10(std::fabs(mhz)))) + 1;
        const double scale = std::pow(10.0, 4 - digits);
        rounded = std::round(mhz * scale) / scale;
    }
    QString text = QString::number(rounded, 'f', 2);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

bool IsSecretParameter(const QString& designation, const QString& name)
{
    // The words match anywhere in the text and in either case, so a name that merely contains
    // "key", such as "KeyField", is masked too.
    static const QRegularExpression secret(QStringLiteral("пароль|password|passw|pwd|key|ключ|secret|token"),
                                           QRegularExpression::CaseInsensitiveOption);
    return designation.contains(secret) || name.contains(secret);
}

bool HoldsSecret(const QString& value)
{
    // A connection string's "Password=..." and the like.
    static const QRegularExpression assignment(
        QStringLiteral("(пароль|password|passwd|pwd|key|ключ|secret|token)\\s*[=:]"),
        QRegularExpression::CaseInsensitiveOption);
    // Here a word counts only when "=" or ":" follows it, with or without blanks between.
    // "Server=x;Password=y" matches, while a value that just mentions a password does not.
    return value.contains(assignment);
}

QString LogQueryLogin(const QString& login)
{
    // The login is refused and not escaped, so a name like O'Neil throws. Within the report
    // CallLogFunc turns that into one line of the operations log section.
    if (login.contains(u'\'') || login.contains(u'"') || login.contains(u';') || login.contains(QLatin1String("--")) ||
        login.contains(QLatin1String("/*")) || login.contains(QLatin1String("*/")))
        throw Exception(QStringLiteral("Имя пользователя \"%1\" не может быть подставлено в запрос журнала операций")
                            .arg(login));
    return login;
}

QString GetBDEConfigFileName() { return FbConfigFileName(); }

bool GetOperationsLogImpl(QStringList& lines)
{
    lines << QStringLiteral("-------------- Журнал операций  -------------");
    {
        TQueryCom com;
        com.SetPath(QStringLiteral("QUERCOMM.DAT"));
        com.SetQueryAlias(QStringLiteral("GET_SYS_LOG"));
        // The login is checked before the data set is made, so a refused one never reaches the
        // query text.
        const QStringList macros{LogQueryLogin(CurrentLogin())};
        std::unique_ptr<TDataSet> data = com.CreateDataSet(&macros);
        data->Open();
        for (data->First(); !data->Eof(); data->Next()) {
            for (int i = 0; i < data->FieldCount(); ++i) {
                // Caught per field: a value that cannot be read costs its own line, and the rest
                // of the record and the following records are still listed.
                try {
                    const TField* field = data->Fields(i);
                    lines << field->FieldName() + QStringLiteral(": ") + field->AsString();
                } catch (const Exception& e) {
                    lines << e.Message();
                }
            }
            lines << QString();
        }
    }
    lines << QStringLiteral("-------------- Конец журнала операций -------------");
    return true;
}

bool GetBDEVersionImpl(QStringList& lines)
{
    QString version;
    try {
        version = FbClientVersionText();
    } catch (...) {
        lines << QStringLiteral("GetBDEVersionImpl: error");
        return true;
    }
    lines << QStringLiteral("BDE Version: ") + version;
    return true;
}

bool GetBDESettingsImpl(QStringList& lines)
{
    const QString library = FbClientLibraryFile();
    // Symbolic links are resolved first, because the short library name usually links to a file
    // that carries the full number: a link to "libfbclient.so.3.0.11" yields "3.0.11".
    const QString resolved = QFileInfo(library).canonicalFilePath();
    // The version the file name carries ("libfbclient.so.3.0.11"), else the
    // library's own.
    static const QRegularExpression numbered(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    const QRegularExpressionMatch m = numbered.match(resolved);
    QString version = m.hasMatch() ? m.captured(1) : QString();
    if (version.isEmpty())
        version = library.isEmpty() ? QStringLiteral("0.0.0.0") : FbClientVersionText();
    lines << (library.isEmpty() ? QStringLiteral("libfbclient.so") : library) + QStringLiteral(" ver.") + version;
    const QString config = GetBDEConfigFileName();
    lines << config + (QFileInfo::exists(config) ? QString() : QStringLiteral(" not found"));
    return true;
}

bool GetDatFilesOptionsImpl(QStringList& lines)
{
    QStringList paths;
    if (TDatFilePath* store = CurrentDatFilePaths())
        store->ListExistingFiles(paths);
    for (const QString& path : paths) {
        quint8 version = 0;
        QString sign;
        int block = 0;
        // GetDatFileProp has already added its reason to the lines, so a bad file still shows in
        // the report and does not stop the others.
        if (!GetDatFileProp(path, version, sign, block, lines))
            continue;
        const int layer = TDatFilePath::ReadFilePriority(path);
        const QDateTime written = QFileInfo(path).lastModified();
        const QString time = written.isValid() ? QLocale().toString(written, QLocale::ShortFormat)
                                               : QStringLiteral("время изменения файла не прочитано");
        lines << path + QStringLiteral(" Версия: ") + QString::number(version) + QStringLiteral(", Тип: ") + sign +
                     QStringLiteral(", Блок: ") + QString::number(block) + QStringLiteral(", Слой: ") +
                     QString::number(layer) + QStringLiteral(", Дата/Время: ") + time;
    }
    return true;
}

bool GetExeOptionsImpl(QStringList& lines)
{
    IExeBuildText* build = TService<IExeBuildText>::Find();
    lines << QStringLiteral("Сборка: ") + (build ? build->ExeBuildText() : QCoreApplication::applicationName());
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    if (exe.exists())
        lines << QStringLiteral("Дата создания исполняемого файла: ") +
                     QLocale().toString(exe.lastModified().date(), QLocale::ShortFormat);
    else
        lines << QStringLiteral("GetExeOptionsImpl: Ошибка при определении версии файла");
    return true;
}

bool GetErpSettingsImpl(QStringList& lines)
{
    // Relies on ListValues giving "Name=value" texts in the same order as Registered. If the two
    // orders parted, the secrecy check would judge a line by another parameter's name.
    TConfigDB& config = ConfigDB();
    QStringList list;
    config.ListValues(list);
    // One line per registered parameter, in the registry's order.
    for (int i = 0; i < list.size(); ++i) {
        if (i < int(config.Registered.size())) {
            const TDescript* d = config.Registered[size_t(i)];
            // Skips the name and the "=" after it: for "Port=3050" and the name "Port" it starts
            // at 5 and gives "3050".
            const QString value = list[i].mid(d->Name.size() + 1);
            // The value is checked as well as the names, since a connection string can hold a
            // password under a harmless parameter name. The line keeps the name, so the reader
            // sees that the parameter exists.
            if (IsSecretParameter(d->Designation, d->Name) || HoldsSecret(value)) {
                lines << d->Name + QStringLiteral("=<скрыто>");
                continue;
            }
        }
        lines << list[i];
    }
    return true;
}

namespace {

// Gives the first column of the first row as text, or an empty text when the query returns no row.
// Errors of the query pass through to CallLogFunc.
QString FirstValue(TDatabase* database, const QString& sql)
{
    TQuery query;
    query.DatabaseName = database->DatabaseName;
    query.SetSQL(sql);
    query.Open();
    const QString value = query.Eof() ? QString() : query.Fields(0)->AsString();
    query.Close();
    return value;
}

}  // namespace

bool GetSQLServerVersionImpl(QStringList& lines)
{
    TDBDop* main = MainConnection();
    TDatabase* database = main ? main->MainDatabase : nullptr;
    QString text;
    // Without a connection, or with a system none of the branches knows, the text stays empty and
    // the section gets one empty line.
    if (database) {
        const QString driver = database->EffectiveDriverName().toUpper();
        if (driver == QLatin1String("MSSQL"))
            text = FirstValue(database, QStringLiteral("SELECT @@Version"));
        else if (driver == QLatin1String("ORACLE"))
            text = QStringLiteral("Oracle ") +
                   FirstValue(database, QStringLiteral("SELECT VALUE FROM NLS_DATABASE_PARAMETERS WHERE PARAMETER = "
                                                       "'NLS_RDBMS_VERSION'"));
        else if (database->Kind() == TDbmsKind::InterBase)
            text = QStringLiteral("Firebird ") +
                   FirstValue(database, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM "
                                                       "RDB$DATABASE"));
    }
    lines << text;
    return true;
}

namespace {

// A small file of the system's (os-release, /proc listings, a battery's
// figures): its first megabyte, for the system makes some as they are read;
// nothing when it cannot be read.
QString ReadWhole(const QString& path)
{
    try {
        // Only a read error becomes an empty text; the callers then show their own fallback, such
        // as 0 Mb or an undefined system version.
        return QString::fromUtf8(ReadPlainFileHead(path, qint64(1) << 20));
    } catch (const EFileRead&) {
        return QString();
    }
}

// The value after "name:" in a /proc listing, trimmed; empty when absent.
QString ProcValue(const QString& text, const QString& name)
{
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        // The name is trimmed because /proc/cpuinfo pads it with tabs before the colon. The first
        // match wins, so a "model name" repeated for each processor is reported once.
        if (colon > 0 && line.left(colon).trimmed() == name)
            return line.mid(colon + 1).trimmed().toString();
    }
    return QString();
}

// A "/proc/meminfo" figure ("123456 kB") in bytes.
quint64 MemInfoBytes(const QString& text, const QString& name)
{
    const QString value = ProcValue(text, name);
    // Takes the number before the blank and turns kB into bytes in 64 bits: "16384000 kB" becomes
    // 16777216000, which BytesToMegabytes shows as 16000. A missing entry gives 0.
    return value.section(u' ', 0, 0).toULongLong() * 1024u;
}

}  // namespace

bool GetOSVersionImpl(QStringList& lines)
{
    QString name;
    const QString release = ReadWhole(SysReportSources().OsRelease);
    for (const QString& line : release.split(u'\n'))
        if (line.startsWith(QLatin1String("PRETTY_NAME=")))
            name = line.mid(12).remove(u'"').trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Версия не определена");
    // The trailing line feed is removed by StripLineBreaks in a report; a direct caller of this
    // provider still sees it.
    lines << name + u' ' + QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion() + u'\n';
    return true;
}

bool GetRAMSizeImpl(QStringList& lines)
{
    const QString info = ReadWhole(SysReportSources().MemInfo);
    lines << QString::number(BytesToMegabytes(MemInfoBytes(info, QStringLiteral("MemTotal")))) +
                 QStringLiteral(" Mb");
    return true;
}

bool GetSwapSizeImpl(QStringList& lines)
{
    const QString info = ReadWhole(SysReportSources().MemInfo);
    lines << QStringLiteral("Всего файл подкачки: ") +
                 QString::number(BytesToMegabytes(MemInfoBytes(info, QStringLiteral("SwapTotal")))) +
                 QStringLiteral(" Mb, доступно: ") +
                 QString::number(BytesToMegabytes(MemInfoBytes(info, QStringLiteral("SwapFree")))) +
                 QStringLiteral(" Mb");
    return true;
}

namespace {

// The time-stamp counter over half a second, at the process's own priority.
double MeasureCPUSpeed()
{
#if defined(__x86_64__) || defined(__i386__)
    QThread::msleep(10);
    const quint64 first = __rdtsc();
    QThread::msleep(500);
    const quint64 second = __rdtsc();
    // Half a second's ticks are doubled to a second's and scaled to MHz: 1200000000 ticks give
    // 2400. The calling thread sleeps for about 510 ms in all. On processors whose counter runs at
    // a constant rate this is that rate, not the momentary clock.
    return double(second - first) * 2 * 1e-6;
#else
    return 0;
#endif
}

}  // namespace

bool GetCPUSpeedImpl(QStringList& lines)
{
    // The model name and the speed have a try block each, so a failure of the first does not lose
    // the second.
    try {
        lines << ProcValue(ReadWhole(SysReportSources().CpuInfo), QStringLiteral("model name"));
    } catch (...) {
        lines << QStringLiteral("GetCPUInfo: Exception catched") << QStringLiteral("GetCPUSpeedImpl: error part 1");
    }
    try {
        lines << QStringLiteral("Real CPU Speed (test): ") + CpuSpeedText(MeasureCPUSpeed()) + QStringLiteral(" Mhz");
    } catch (const Exception& e) {
        lines << e.Message() << QStringLiteral("GetCPUSpeedImpl: error part 2");
    } catch (...) {
        lines << QStringLiteral("GetCPUSpeed: error") << QStringLiteral("GetCPUSpeedImpl: error part 2");
    }
    return true;
}

// Each interface's facts one under another: the report joins the lines of
// one entry, so they are entries of their own.
bool GetNetworkInterfacesImpl(QStringList& lines)
{
    const QDir folder(SysReportSources().NetFolder);
    const qsizetype first = lines.size();
    int number = 0;
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(folder.filePath(name));
        const auto value = [&dir](const char* file) { return ReadWhole(dir.filePath(QLatin1String(file))).trimmed(); };
        QByteArray address;
        // Each part between colons is a hexadecimal byte, so "00:1a:2b" gives three bytes. An
        // unreadable or empty address leaves the array empty, and MacAddressText then shows zeros.
        for (const QString& part : value("address").split(u':', Qt::SkipEmptyParts))
            address.append(char(part.toUInt(nullptr, 16)));
        // The speed is given in Mbit/s; an interface without one reports -1.
        const qint64 speed = std::max<qint64>(value("speed").toLongLong(), 0);
        lines << QString::number(number++) + u'.' + name
              << QStringLiteral("MAC ") +
                     MacAddressText(reinterpret_cast<const quint8*>(address.constData()), int(address.size()))
              << QStringLiteral("Максимальная длина сегмента: ") + QString::number(value("mtu").toLongLong())
              << QStringLiteral("Номинальная скорость интерфейса: ") + QString::number(speed) +
                     QStringLiteral(" Mбит/с");
    }
    // With no interface found, one empty line is added so that the section is not a bare heading.
    if (lines.size() == first)
        lines << QString();
    return true;
}

QString CopyEngineConfigBeside(const QString& path, const std::function<bool(const QString&)>& askReplace)
{
    const QString config = GetBDEConfigFileName();
    if (config.isEmpty() || !QFileInfo::exists(config))
        return QString();
    const QString target = QFileInfo(path).absoluteDir().filePath(QFileInfo(config).fileName());
    // Guards against copying the file onto itself, also through links. A target that does not
    // exist has an empty canonical path and so never equals the existing source.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(config).canonicalFilePath())
        return QString();
    // Without a callback an existing file is kept, just as after a negative answer; the empty
    // result tells the caller that no copy was made.
    if (QFileInfo::exists(target) && !(askReplace && askReplace(target)))
        return QString();
    // The source is read in full before the target is touched, so a read error leaves an existing
    // target as it was. The error is rethrown with the file's name added.
    QByteArray bytes;
    try {
        bytes = ReadPlainFileBytes(config);
    } catch (const EFileRead& e) {
        throw Exception(QStringLiteral("Файл %1 не прочитан: %2").arg(config, e.Cause()));
    }
    WriteFileWhole(target, bytes);
    return target;
}
