#pragma once
// The catalogue of audit events: 58 standard events fixed here and up to 255
// additional ones an administrator defines; which are enabled, and the
// additional ones themselves, are configuration parameters. Also the event
// classes of the log table and the model of the window "Настройка
// протоколирования".
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A class number is kept as its low byte and read back signed.
inline qint8 EventClassByte(int number)
{
    return static_cast<qint8>(static_cast<quint8>(number & 0xFF));
}

class TDefEvent {
public:
    TDefEvent() = default;
    TDefEvent(const QString& name, int eventClass) : Name(name), EventClass(EventClassByte(eventClass)) {}
    // "name=number".
    static TDefEvent FromText(const QString& text);
    QString Name;
    qint8 EventClass = 0;
};

class TEventInfo {
public:
    // Standard event: number + 1; additional event: its number. The position
    // of the event's character in its enable mask.
    int Id = 0;
    bool IsUser = false;
    bool Modified = false;
    bool IsNew = false;
    qint8 EventClass = 0;
};

struct TEventEntry {
    QString Name;
    std::unique_ptr<TEventInfo> Info;  // none for a plain entry
    bool Checked = false;              // the settings window's mark
};

class TEventCatalogue {
public:
    int Count() const { return int(Entries.size()); }
    bool IsEmpty() const { return Entries.empty(); }
    // The first entry of the name without regard to case; -1 when none.
    int IndexOf(const QString& name) const;
    void Add(const QString& name, std::unique_ptr<TEventInfo> info);
    void Clear() { Entries.clear(); }
    QStringList Names() const;
    std::vector<TEventEntry> Entries;
};

// The standard events in window order, as "name=number".
const QStringList& StandardEventTexts();
// The name of a standard event number; empty when none has it.
QString StandardEventName(int number);

// What the catalogue reads and writes of the parameter store. The program's
// one goes to the configuration parameters; tests put another in its place.
class IEventLogParams {
public:
    virtual ~IEventLogParams() = default;
    // Whether the parameter store is open.
    virtual bool Working() = 0;
    // kfg_SysLogCfg, kfg_SysLogDop and kfg_SysLogCfd in one read.
    virtual void LoadMasks(QString& standard, QString& numbers, QString& additional) = 0;
    // kfg_SysLogCfg read from its table while the store is not open; empty
    // when the table is not described.
    virtual QString ReadStandardMaskDirect() = 0;
    // The value of "kfg_SysLog" + n.
    virtual QString ReadUserEvent(int n) = 0;
    virtual void WriteUserEvent(int n, const QString& text) = 0;
    // The values the three declarations hold (as last loaded or written).
    virtual void HeldMasks(QString& standard, QString& numbers, QString& additional) = 0;
    // Writes the texts that differ from the held ones.
    virtual void WriteMasks(const QString& standard, const QString& numbers, const QString& additional) = 0;
};
IEventLogParams& EventLogParams();
// Null puts the program's one back.
void SetEventLogParams(IEventLogParams* params);

// Refills the target: every event with the all-flag, else the enabled ones;
// additional events go to the second list when one is given. True when the
// parameters came from the open parameter store.
bool LoadEventCatalogue(TEventCatalogue& target, bool all, TEventCatalogue* second);
QString ReadUserEventParam(int n);
void WriteUserEventParam(int n, const QString& text);

// One event class of the log table's description.
struct TDescClass {
    QString Description;
    int Number = 0;
};
// Appends the classes of the field EVENT_CLASS of "CFG_SYSLOG"; an unknown
// table raises the catalogue's error.
void LoadEventClasses(std::vector<TDescClass>& list);
// The lines of a class value list as classes (the part of the above).
void ParseEventClasses(const QString& valueList, std::vector<TDescClass>& list);
void GetEventClassText(const std::vector<TDescClass>& list, int number, QString& text);

// The settings window's lists and their rules; the window shows them.
class TSysLogSettings {
public:
    explicit TSysLogSettings(TEventCatalogue& logCatalogue) : LogCatalogue(logCatalogue) {}
    // Classes, every event with marks of the enabled ones.
    void Load();
    // Adds a new unchecked additional event; its index, or -1 when nothing
    // was added. A duplicate name raises; a full list is refused with a box.
    int Add(const TDefEvent& def);
    // Renames or reclasses the additional event; a duplicate name raises.
    void Change(int index, const TDefEvent& def);
    // Removes the additional event; the index to select afterwards (-1 none).
    int Remove(int index);
    // Stores the marks and the additional events, writes an event per change
    // and reloads the log's catalogue. Errors are shown.
    void Save();
    QString ClassText(int eventClass) const;

    TEventCatalogue& LogCatalogue;
    TEventCatalogue StdEvents;
    TEventCatalogue UserEvents;
    TEventCatalogue DeletedEvents;
    std::vector<TDescClass> ClassList;

private:
    void CheckUnique(const QString& name, int ownIndex) const;
};
