/*
 * Writes audit events as rows of CFG_SYSLOG and manages the one log that the program's parts
 * share. An event takes its user, role and machine data when it is built, then goes to whatever
 * log is in the global slot. The database log looks its caption up in the catalogue of enabled
 * events, prepares the INSERT on first need and offers a table repair when the insert fails. A
 * cache log only keeps copies and later replays them through a temporary database log. A shared
 * stamp tells each database log when its catalogue has to be read again.
 */
#include "admin/EventLog.h"

#include "admin/AdmUser.h"
#include "admin/TblInfoSqlDescription.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/Logon.h"
#include "platform/Exception.h"
#include "platform/db/DbError.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QCoreApplication>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Bumped when the configuration database opens: every load before it is stale.
int g_catalogueStamp = 0;

std::unique_ptr<TEventLog>& EventLogSlot()
{
    // Built at the first call, so the slot does not depend on the initialisation order of other
    // static objects. It is refilled rather than emptied, which lets GlobalEventLog dereference it
    // without a check.
    static std::unique_ptr<TEventLog> slot = std::make_unique<TDBEventLog>();
    return slot;
}

const QString kAuditCaption = u"Подсистема аудита"_s;

// The workstation and the program file do not change while it runs.
const QString& WorkstationName()
{
    // The lambda runs once; a failed gethostname therefore leaves the name empty for the rest of
    // the run.
    static const QString name = [] {
        // Zero-filled and passed one byte short, so the text is terminated even if the system cuts
        // a long host name without adding a zero.
        char buffer[256] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0)
            return QString();
        return QString::fromLocal8Bit(buffer).left(255);
    }();
    return name;
}

QString ExeFilePath()
{
    // Unlike the workstation name this is retried while empty: an event built before the
    // application object exists gets an empty path, and later ones get the real one.
    static QString path;
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    return path;
}


// The texts of a row in statement order, with their parameters.
const char* const kTextParams[] = {"CAPTION", "USER_NAME", "MODUL",    "USER_ROLE", "WORKSTATION",
                                   "EXE_FILE", "MESSAGE",  "MESSAGE1", "MESSAGE2"};
// Upper limit for the three message texts, whatever length the table description gives them.
constexpr int kMessageCut = 255;

}  // namespace

// ---------------------------------------------------------------- events

TEvent::TEvent(const QString& caption, const QString& message, const QString& message1, const QString& userName,
               const QString& message2)
    // The moment as such: the local reading costs microseconds, paid only
    // when a row is written.
    : Caption(caption), UserName(userName), EventTime(QDateTime::currentDateTimeUtc()),
      Module(QCoreApplication::applicationName()), Workstation(WorkstationName()), ExeFile(ExeFilePath()),
      Message(message), Message1(message1), Message2(message2)
{
    // The role is the current user's even when the caller passes another user name; only the name
    // can be replaced.
    const TDescUser& current = AdmUser().Current;
    if (UserName.isEmpty())
        UserName = current.Login;
    UserRole = UserTypeText(current.UserType);
}

// The fixed events differ only in the standard number that yields their caption. The caption is
// also the key by which WriteEvent finds the event, so it has to come from StandardEventName and
// not from a text written here.
TEnterEvent::TEnterEvent() : TEvent(StandardEventName(0), QString(), QString()) {}
TExitEvent::TExitEvent() : TEvent(StandardEventName(1), QString(), QString()) {}
TChangePassEvent::TChangePassEvent(const QString& message) : TEvent(StandardEventName(4), message, QString()) {}
TNewUserEvent::TNewUserEvent(const QString& message) : TEvent(StandardEventName(2), message, QString()) {}
TDelUserEvent::TDelUserEvent(const QString& message) : TEvent(StandardEventName(5), message, QString()) {}
TMenuClickEvent::TMenuClickEvent(const QString& message) : TEvent(StandardEventName(6), message, QString()) {}
TChangeUserEvent::TChangeUserEvent(const QString& message, const QString& message1)
    : TEvent(StandardEventName(3), message, message1)
{
}
TChangeMetaDataEvent::TChangeMetaDataEvent(const QString& message, const QString& message1)
    : TEvent(StandardEventName(7), message, message1)
{
}

TNumberedEvent::TNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                               const QString& message2)
    : TEvent(StandardEventName(number), message, message1, userName, message2), Number(number)
{
}

QString NumberedEventCaption(int number)
{
    return StandardEventName(number);
}

// ---------------------------------------------------------------- database log

TDBEventLog::TDBEventLog() = default;
TDBEventLog::~TDBEventLog() = default;

bool TDBEventLog::CatalogueLoaded() const
{
    // A new log starts at -1 and the shared stamp at 0, so its first check fails and leads to a
    // load. After a load at stamp 0, a bump to 1 makes the same check fail again.
    return m_loadedStamp == g_catalogueStamp;
}

void TDBEventLog::EnsureCatalogue()
{
    if (CatalogueLoaded())
        return;
    // A load made while the parameter store is closed is kept as well: it
    // would read the same row again at every write until the store opens.
    LoadEventCatalogue(Catalogue, false, nullptr);
    // Set after the load, so a load that throws leaves the catalogue marked stale and the next
    // write tries again.
    m_loadedStamp = g_catalogueStamp;
}

// Filters the event, then hands it to Insert, with Recover as the single fallback. An event that
// is not enabled is dropped silently.
void TDBEventLog::WriteEvent(const TEvent* event)
{
    // Comes before the null check: an inactive log accepts even a null event without raising.
    if (!m_active)
        return;
    if (!event)
        throw Exception(u"Инициализируйте источник сообщений"_s);
    EnsureCatalogue();
    const int index = Catalogue.IndexOf(event->Caption);
    // The catalogue is loaded with enabled events only, so a caption that is not found means a
    // disabled or unknown event.
    if (index < 0)
        return;
    const TEventInfo* info = Catalogue.Entries[std::size_t(index)].Info.get();
    // Stands outside the try block: an error met while probing the table goes to the caller and
    // does not open the repair dialogue. If the table is missing, m_insert stays null and the
    // event is dropped.
    PrepareInsert();
    if (!m_insert)
        return;
    try {
        Insert(*event, info);
    } catch (const EAbort&) {
        // An abort is passed on as it is and must not start a repair.
        throw;
    } catch (const std::exception&) {
        // An exception thrown inside this handler is not caught by the handlers beside it, so a
        // second failure after the repair reaches the caller instead of looping.
        Recover(*event, info);
    }
}

void TDBEventLog::Insert(const TEvent& event, const TEventInfo* info)
{
    // Index i ties this array to kTextParams and m_widths; a text added or moved in one of them
    // has to be added or moved in all three.
    const QString* texts[] = {&event.Caption,     &event.UserName, &event.Module,   &event.UserRole, &event.Workstation,
                              &event.ExeFile,     &event.Message,  &event.Message1, &event.Message2};
    for (std::size_t i = 0; i < std::size(kTextParams); ++i) {
        int width = m_widths[i];
        // Indexes 6 to 8 are the messages. A described width of 100 cuts them at 100, while 0 or
        // 1000 becomes 255. For the other texts a width of 0 means that nothing is cut.
        if (i >= 6 && (width <= 0 || width > kMessageCut))
            width = kMessageCut;
        const QString& text = *texts[i];
        m_insert->ParamByName(QLatin1String(kTextParams[i]))
            ->SetTyped(ftString, width > 0 && text.size() > width ? text.left(width) : text);
    }
    // An entry without event info is written with class 2.
    m_insert->ParamByName(u"EVENT_CLASS"_s)->SetTyped(ftInteger, info ? int(info->EventClass) : 2);
    // The statement has an SDATE parameter only when the server does not stamp the row. The event
    // keeps its moment in UTC and is converted to local time here.
    if (!m_serverTime)
        m_insert->ParamByName(u"SDATE"_s)->SetTyped(ftDateTime, event.EventTime.toLocalTime());
    m_insert->ExecSQL();
}

// Only an administrator is offered the repair; for other users the program is ended. Declining the
// repair, or a repair that fails, raises an abort, so the action that caused the event stops as
// well.
void TDBEventLog::Recover(const TEvent& event, const TEventInfo* info)
{
    // The program is ending already: its user has been told once.
    if (ApplicationTerminating())
        return;
    if (AdmUser().Current.UserType != utAdministrator) {
        ShowMessageBox(u"Ошибка инициализации аудита.\nОбратитесь к администратору системы"_s, kAuditCaption,
                       MB_ICONINFORMATION);
        TerminateApplication();
        return;
    }
    if (ShowMessageBox(u"Неверная структура таблицы CFG_SYSLOG.\nПровести реструктуризацию таблицы?"_s, kAuditCaption,
                       MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        throw EAbort();
    ITableStructureRepair* repair = TService<ITableStructureRepair>::Find();
    if (!repair)
        throw Exception(u"Проверка и восстановление структуры таблиц в этой программе недоступны.\n"
                        u"Таблица CFG_SYSLOG не восстановлена"_s);
    TXTable table;
    table.SetTableAlias(u"CFG_SYSLOG"_s);
    if (!repair->CheckAndRepair(table))
        throw EAbort();
    repair->EndStructureOperation(table);
    // The statement was prepared against the table as it was.
    m_insert.reset();
    // Prepares against the repaired table and tries the same event once more. The catalogue info
    // is passed along, so the event is not looked up again.
    PrepareInsert();
    if (m_insert)
        Insert(event, info);
}

bool ProbeTable(const TTblInfo& info)
{
    TKQuery probe;
    probe.DatabaseName = info.DbAlias;
    // The condition matches no row, so nothing is fetched, yet the engine still has to resolve the
    // table name.
    probe.SetSQL(QStringList{u"select * from "_s + info.TableName, u"where 1 = 0"_s});
    try {
        probe.Open();
    } catch (const EDatabaseError& e) {
        // Only a missing object counts as "no table"; a lost connection, for example, must not be
        // taken for one.
        if (e.Kind() == TDbErrorKind::ObjectMissing)
            return false;
        throw;
    }
    probe.Close();
    return true;
}

// Builds the INSERT from the description of CFG_SYSLOG, translating field aliases into column
// names, and keeps it for later events. On return m_insert is either a prepared query or null, and
// callers have to test it.
void TDBEventLog::PrepareInsert()
{
    if (m_insert)
        return;
    TTblInfo info;
    GlobalTblMan().FillTblInfo(u"CFG_SYSLOG"_s, info, 0);
    if (!ProbeTable(info))
        return;
    // Server types 3 and 7 stamp the row with their own clock; the others receive the event's time
    // through a parameter.
    const QString time = info.ServerType == 3   ? u"CURRENT_TIMESTAMP"_s
                         : info.ServerType == 7 ? u"SYSDATE"_s
                                                : u":SDATE"_s;
    try {
        const TTblInfoSqlDescription d(info);
        const auto column = [&](const char* alias) { return FieldNameByAlias(d, QLatin1String(alias)); };
        QStringList lines{u"insert into "_s + info.TableName, u" ("_s + column("CAPTION")};
        // TIME_EVENT stands third here and the time expression third among the values; the two
        // lists have to keep the same order.
        for (const char* alias : {"USER_NAME", "TIME_EVENT", "MODUL", "USER_ROLE", "WORKSTATION", "EXE_FILE",
                                  "MESSAGE", "MESSAGE1", "MESSAGE2"})
            lines << u","_s + column(alias);
        lines << u","_s + column("EVENT_CLASS") + u")"_s << u" values (:CAPTION,:USER_NAME,"_s + time
              << u",:MODUL,:USER_ROLE,:WORKSTATION,:EXE_FILE"_s << u",:MESSAGE"_s << u",:MESSAGE1"_s
              << u",:MESSAGE2"_s << u",:EVENT_CLASS)"_s;
        std::vector<int> widths;
        for (const char* alias : kTextParams) {
            const TTblField* f = d.Field(QLatin1String(alias));
            // Only fields of type 1 carry a length to cut by; the others get 0.
            widths.push_back(f->FieldType == 1 ? f->Length : 0);
        }
        // Built in a local and moved into the member after Prepare has succeeded, so a failure on
        // the way leaves m_insert null and not half made.
        auto query = std::make_unique<TKQuery>();
        query->DatabaseName = info.DbAlias;
        query->SetSQL(lines);
        query->Prepare();
        m_insert = std::move(query);
        m_serverTime = time != u":SDATE"_s;
        m_widths = std::move(widths);
    } catch (const std::exception&) {
        if (ApplicationTerminating())
            return;
        ShowMessageBox(u"Ошибка инициализации аудита.\nОбновите описание таблицы CFG_SYSLOG."_s, kAuditCaption,
                       MB_ICONINFORMATION);
        TerminateApplication();
    }
}

void TDBEventLog::WriteMessage(const QString& caption, const QString& message, const QString& message1,
                               const QString& userName, const QString& message2)
{
    const TEvent event(caption, message, message1, userName, message2);
    WriteEvent(&event);
}

// Finds the caption by number among the enabled events and writes under the name held there, so
// the lookup in WriteEvent finds it again. A disabled or unknown number writes nothing.
void TDBEventLog::WriteNumberedEvent(int number, const QString& message, const QString& message1,
                                     const QString& userName, const QString& message2)
{
    if (!m_active)
        return;
    EnsureCatalogue();
    for (const TEventEntry& e : Catalogue.Entries) {
        // Standard ids are number + 1, so event 58 has id 59. Additional events use their plain
        // number as id and could match by chance, hence the IsUser test.
        if (e.Info && !e.Info->IsUser && e.Info->Id == number + 1) {
            const QString caption = e.Name;
            WriteMessage(caption, message, message1, userName, message2);
            return;
        }
    }
}

void TDBEventLog::ShowSettings()
{
    // The window receives the catalogue by reference, so it has to be loaded first.
    EnsureCatalogue();
    TService<IEventLogSettingsWindow>::Get().ShowSettings(Catalogue);
}

// ---------------------------------------------------------------- cache

TDBCacheEventLog::~TDBCacheEventLog() = default;

void TDBCacheEventLog::WriteEvent(const TEvent* event)
{
    if (!event)
        throw Exception(u"Инициализируйте источник сообщений"_s);
    // Copies the base part only: the Number of a TNumberedEvent is lost, but its caption is enough
    // for the later write. Nothing is filtered here; whether the event is enabled is decided in
    // Flush.
    m_events.push_back(std::make_unique<TEvent>(*event));
}

void TDBCacheEventLog::Clear()
{
    m_events.clear();
}

void TDBCacheEventLog::Flush()
{
    {
        TDBEventLog log;
        // The temporary log would start active, so it takes over the switch of the program's log.
        // If that one is off, or is not a database log, the loop writes nothing and the events are
        // still dropped.
        log.SetActive(EventLogWriteSwitch());
        for (const auto& e : m_events)
            log.WriteEvent(e.get());
    }
    // Reached only when no write threw.
    Clear();
}

TDBCacheEventLog& TDBCacheEventLog::Append(const TDBCacheEventLog& other)
{
    const std::size_t count = other.m_events.size();  // appending itself copies each once
    for (std::size_t i = 0; i < count; ++i)
        m_events.push_back(std::make_unique<TEvent>(*other.m_events[i]));
    return *this;
}

TDBCacheEventLog& TDBCacheEventLog::Assign(const TDBCacheEventLog& other)
{
    // Clearing first would empty the source when a log is assigned to itself.
    if (&other != this) {
        Clear();
        Append(other);
    }
    return *this;
}

// ---------------------------------------------------------------- the program's log

TEventLog& GlobalEventLog()
{
    return *EventLogSlot();
}

void SetGlobalEventLog(std::unique_ptr<TEventLog> log)
{
    // The previous log is destroyed here, so references obtained earlier from GlobalEventLog
    // become invalid.
    EventLogSlot() = log ? std::move(log) : std::make_unique<TDBEventLog>();
}

void FreeGlobalEventLog()
{
    SetGlobalEventLog(nullptr);
}

TDBEventLog* GlobalDBEventLog()
{
    return dynamic_cast<TDBEventLog*>(&GlobalEventLog());
}

bool EventLogWriteSwitch()
{
    const TDBEventLog* log = GlobalDBEventLog();
    // False as well when a cache or another kind of log has taken the slot.
    return log && log->Active();
}

void SwitchOffEventLog()
{
    if (TDBEventLog* log = GlobalDBEventLog())
        log->SetActive(false);
}

void MarkEventCatalogueForReload()
{
    // Nothing is read now; each database log notices the new stamp at its next EnsureCatalogue.
    ++g_catalogueStamp;
}

// The database log resolves the number in its own catalogue. Another log receives an event
// captioned with the standard name, whether or not it is enabled.
void WriteNumberedEvent(int number, const QString& message, const QString& message1, const QString& userName,
                        const QString& message2)
{
    if (TDBEventLog* log = GlobalDBEventLog()) {
        log->WriteNumberedEvent(number, message, message1, userName, message2);
        return;
    }
    const TNumberedEvent event(number, message, message1, userName, message2);
    GlobalEventLog().WriteEvent(&event);
}

void WriteAttemptLimitEvent(const QString& userName)
{
    WriteNumberedEvent(58, u"Превышено максимальное количество попыток входа"_s, QString(), userName, QString());
}

// Here the row belongs to the logged-on user, because the user name is left empty, and the name
// that was tried goes into the second message. WriteAttemptLimitEvent instead records the tried
// name as the row's user.
void WriteChangeAttemptLimitEvent(const QString& userName)
{
    WriteNumberedEvent(58, u"Превышено максимальное количество попыток входа при смене пользователя"_s,
                       u"Попытка войти как \""_s + userName + u'"', QString(), QString());
}

namespace {
const int kMetaDataEvent = 7;

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}
}  // namespace

void WriteRoleEnabled(const QString& roleName, bool enabled)
{
    const QString what = enabled ? u"Включена роль "_s : u"Отключена роль "_s;
    WriteNumberedEvent(kMetaDataEvent, what + Quoted(roleName), QString(), QString(), QString());
}

void WriteRoleAdded(const QString& roleName, bool enabled)
{
    WriteNumberedEvent(kMetaDataEvent, u"Добавлена роль "_s + Quoted(roleName), QString(), QString(), QString());
    WriteRoleEnabled(roleName, enabled);
}

// The new values go into the second message on two lines, such as Группа AD="Staff" and
// Описание="Clerks"; together they are subject to the message cut.
void WriteRoleChanged(const QString& roleName, const QString& adGroup, const QString& description,
                      bool enabledChanged, bool enabled)
{
    WriteNumberedEvent(kMetaDataEvent, u"Изменена роль "_s + Quoted(roleName),
                       u"Группа AD="_s + Quoted(adGroup) + u"\nОписание="_s + Quoted(description), QString(),
                       QString());
    if (enabledChanged)
        WriteRoleEnabled(roleName, enabled);
}

void WriteRoleDeleted(const QString& roleName)
{
    WriteNumberedEvent(kMetaDataEvent, u"Удалена роль "_s + Quoted(roleName), QString(), QString(), QString());
}

// ---------------------------------------------------------------- services

namespace {
class TEventLogServices : public IMetaDataChanges, public IEventCatalogueReload {
public:
    void Write(const QString& message, const QString& message1) override
    {
        // Goes through the global slot at the time of the call, so a log put in place later also
        // receives description changes.
        const TChangeMetaDataEvent event(message, message1);
        GlobalEventLog().WriteEvent(&event);
    }
    void MarkForReload() override { MarkEventCatalogueForReload(); }
};
// One static object serves both interfaces. The registry is given its address, and
// ReleaseEventLogServices withdraws that same address.
TEventLogServices g_services;
}  // namespace

void RegisterEventLogServices()
{
    TService<IMetaDataChanges>::Register(&g_services);
    TService<IEventCatalogueReload>::Register(&g_services);
}

void ReleaseEventLogServices()
{
    TService<IMetaDataChanges>::Unregister(&g_services);
    TService<IEventCatalogueReload>::Unregister(&g_services);
}

