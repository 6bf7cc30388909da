#pragma once
// The diagnostic report: a registry of section providers that gathers a
// support text about the machine, the engine, the installation and the
// user's operations log, with progress for the window that shows it.
#include "common/Service.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

enum class TEntityLog : quint8 {
    elLogRecords = 0,
    elAllUserSettings = 1,
    elUserActions = 2,
    elBDEVersion = 3,
    elBDESettings = 4,
    elDatFileOptions = 5,
    elExeFileOptions = 6,
    elErpSettings = 7,
    elSQLServerVersion = 8,
    elOSVersion = 9,
    elRAMSize = 10,
    elSwapSize = 11,
    elCPUDescription = 12,
    elNetworkInterfaces = 13,
};

QString EntityLog2Human(int value);
// Kind 0 is the operations log (section 2), kind 1 the settings (3 to 13).
bool IsEntityInReport(TEntityLog section, int kind);

// A provider only appends lines; its result is not used by the report.
using TLogFunc = std::function<bool(QStringList& lines)>;
using TReportProgressEvent = std::function<void(quint16 percent, const QString& text)>;

quint16 ScaleProgress(int lo, int hi, int total, int count);
// Each line with its carriage returns and line feeds removed.
void StripLineBreaks(QStringList& lines, int from);

class TSysReport {
public:
    TSysReport() = default;
    virtual ~TSysReport() = default;

    bool RegisterFunction(TEntityLog section, TLogFunc function, QString& error);
    bool UnregisterFunction(TEntityLog section, QString& error);
    void SetProgressCallback(TReportProgressEvent callback) { m_progress = std::move(callback); }
    // Expires with the report: a window showing it may outlive it.
    std::weak_ptr<const void> Life() const { return m_life; }
    bool GetAllReport(const std::function<bool(TEntityLog)>& filter, QStringList& destination);
    bool GetReport(int kind, QStringList& destination);
    bool GetLogReport(QStringList& destination) { return GetReport(0, destination); }
    bool GetOptionsReport(QStringList& destination) { return GetReport(1, destination); }
    int SectionCount() const { return int(m_functions.size()); }

private:
    std::map<TEntityLog, TLogFunc> m_functions;
    TReportProgressEvent m_progress;
    std::shared_ptr<const void> m_life = std::make_shared<int>(0);
};

// The program's one report: made (and given its providers once) on the
// first call with create set; null before that when create is false.
TSysReport* GetKsReport(bool create);
void RegisterReportProviders(TSysReport* report);
void FreeKsReport();

// The proposed file name of a saved report of that kind at that moment.
QString ReportSaveName(int kind, const QDateTime& at);

// ---- the providers and their helpers

// Runs a provider; its exception becomes one "LogFunc_Example: " line.
bool CallLogFunc(QStringList& lines, const TLogFunc& provider);

class QIODevice;
bool TestDatFile(QIODevice* file, int& blockSize, QStringList& lines);
bool GetDatFileProp(const QString& fileName, quint8& version, QString& typeSign, int& blockSize, QStringList& lines);
int BytesToMegabytes(quint64 bytes);
QString MacAddressText(const quint8* bytes, int count);
// The frequency as the report writes it: four significant digits, two
// decimals, in the locale's decimal separator.
QString CpuSpeedText(double mhz);
// A parameter whose designation or name marks a secret, and a value that
// carries one ("...;Password=...").
bool IsSecretParameter(const QString& designation, const QString& name);
bool HoldsSecret(const QString& value);
// The login as the log query's macro value; refused when it could end the
// text it is put into or open a comment.
QString LogQueryLogin(const QString& login);
// The engine configuration file, copied beside a saved report; empty when
// the engine names none.
QString GetBDEConfigFileName();

bool GetOperationsLogImpl(QStringList& lines);
bool GetBDEVersionImpl(QStringList& lines);
bool GetBDESettingsImpl(QStringList& lines);
bool GetDatFilesOptionsImpl(QStringList& lines);
bool GetExeOptionsImpl(QStringList& lines);
bool GetErpSettingsImpl(QStringList& lines);
bool GetSQLServerVersionImpl(QStringList& lines);
bool GetOSVersionImpl(QStringList& lines);
bool GetRAMSizeImpl(QStringList& lines);
bool GetSwapSizeImpl(QStringList& lines);
bool GetCPUSpeedImpl(QStringList& lines);
bool GetNetworkInterfacesImpl(QStringList& lines);

// The sources the Linux providers read, replaceable for tests: the files of
// /proc and /sys, and the folder of the network interfaces.
struct TSysReportSources {
    QString MemInfo = QStringLiteral("/proc/meminfo");
    QString CpuInfo = QStringLiteral("/proc/cpuinfo");
    QString NetFolder = QStringLiteral("/sys/class/net");
    QString OsRelease = QStringLiteral("/etc/os-release");
};
TSysReportSources& SysReportSources();

// The caption of the program's main window, lent by the window folders.
class IExeBuildText {
public:
    static QString ServiceName() { return QStringLiteral("Заголовок главного окна"); }
    static constexpr bool Optional = true;
    virtual ~IExeBuildText() = default;
    virtual QString ExeBuildText() = 0;
};

// Copies the engine configuration file (when there is one) beside a saved
// report under its own name; a file of that name already there is replaced
// only when askReplace answers yes. The copy made, else an empty text.
QString CopyEngineConfigBeside(const QString& reportPath, const std::function<bool(const QString&)>& askReplace);
