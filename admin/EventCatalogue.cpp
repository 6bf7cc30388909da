/*
 * Builds the list of events the event log can record, from a built-in table of standard events and
 * from user events kept as configuration parameters. A mask string switches events on or off by
 * position, '+' meaning on, and LoadEventCatalogue turns the masks into catalogue entries. The
 * parameters are reached through EventLogParams(), so another implementation can be put in with
 * SetEventLogParams. TSysLogSettings works on its own lists: Load fills them, Add, Change and
 * Remove alter them in memory, and Save writes the result and rebuilds LogCatalogue. Save starts
 * from the masks held since the last load, so Load has to come first.
 */
#include "admin/EventCatalogue.h"

#include "admin/EventLog.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "platform/Exception.h"
#include "tables/TblMan.h"

using namespace Qt::StringLiterals;

namespace {

// The number inside Text is zero-based, while catalogue ids and mask positions are one-based, so
// event 7 has Id 8 and is switched by the eighth character of the mask.
struct TStandardEvent {
    QString Text;  // name=number
    int Class;
};

// The order of the rows is the order of the catalogue and is free to differ from the numbers, as
// with 58 in second place. The numbers themselves are tied to positions in stored masks:
// renumbering a row would make it take over another event's switch.
const std::vector<TStandardEvent>& StandardEvents()
{
    static const std::vector<TStandardEvent> events = {
    {u"Регистрация в системе=0"_s, 4},
    {u"Неудачная регистрация в системе=58"_s, 4},
    {u"Выход из системы=1"_s, 4},
    {u"Создание нового пользователя=2"_s, 1},
    {u"Изменение прав пользователя=3"_s, 2},
    {u"Смена пароля пользователя=4"_s, 2},
    {u"Удаление пользователя=5"_s, 3},
    {u"Вход в пункт меню=6"_s, 4},
    {u"Изменение метаданных=7"_s, 2},
    {u"Изменения в конфигурации=8"_s, 2},
    {u"Открытие экранной формы=9"_s, 4},
    {u"Выгрузка в Excel=10"_s, 5},
    {u"Выгрузка в DBF=11"_s, 5},
    {u"Печать отчета=12"_s, 6},
    {u"Печать по шаблону=13"_s, 6},
    {u"Синхронизация анкет=14"_s, 2},
    {u"Утверждение штатного расписания=15"_s, 2},
    {u"Перенос параметров назначений=16"_s, 2},
    {u"Массовое изменение параметров=17"_s, 2},
    {u"Расчет коэффиц. индексации=18"_s, 2},
    {u"Просмотр оплаты для неявки=19"_s, 6},
    {u"Фиксация строк норм времени=49"_s, 2},
    {u"Фиксация колонки норм времени=50"_s, 2},
    {u"Снятие фиксации строк норм времени=51"_s, 2},
    {u"Снятие фиксации колонки норм времени=52"_s, 2},
    {u"Формирование табеля=20"_s, 1},
    {u"Дополнение табеля=21"_s, 1},
    {u"Пересчет табеля=22"_s, 2},
    {u"Удаление табеля=23"_s, 3},
    {u"Фиксация строк табеля=45"_s, 2},
    {u"Фиксация колонки табеля=46"_s, 2},
    {u"Снятие фиксации строк табеля=47"_s, 2},
    {u"Снятие фиксации колонки табеля=48"_s, 2},
    {u"Закрытие табеля=53"_s, 4},
    {u"Повторное открытие табеля=54"_s, 4},
    {u"Добавление строки в закрытый табель=55"_s, 1},
    {u"Изменение строки закрытого табеля=56"_s, 2},
    {u"Удаление строки закрытого табеля=57"_s, 3},
    {u"Формирование расчетной ведомости=24"_s, 1},
    {u"Дополнение расчетной ведомости=25"_s, 1},
    {u"Пересчет расчетной ведомости=26"_s, 2},
    {u"Изменение суммы в колонке=27"_s, 2},
    {u"Перенос суммы выплаты в колонку=28"_s, 2},
    {u"Ручное изменение суммы=29"_s, 2},
    {u"Пересчет одной суммы=30"_s, 2},
    {u"Пересчет зависимых видов оплаты=31"_s, 2},
    {u"Включение документа в РВ=32"_s, 2},
    {u"Исключение документа из РВ=33"_s, 2},
    {u"Начисление на лицевые счета=34"_s, 2},
    {u"Снятие с лицевых счетов=35"_s, 2},
    {u"Удаление расчетной ведомости=36"_s, 3},
    {u"Формирование свода=37"_s, 6},
    {u"Закрытие расчетного месяца=39"_s, 2},
    {u"Закрытие периода=40"_s, 2},
    {u"Регламентная чистка документов=41"_s, 3},
    {u"Регламентная чистка кадровой картотеки=42"_s, 3},
    {u"Регламентная чистка журнала неявок=43"_s, 3},
    {u"Регламентная чистка лицевых счетов=44"_s, 3},
    };
    return events;
}

// Parameter holding the '+'/'-' mask of the standard events.
const QString kStdMask = u"kfg_SysLogCfg"_s;
// Parameter listing the numbers of the existing user events, separated by semicolons, such as
// "1;3;7".
const QString kNumbers = u"kfg_SysLogDop"_s;
// Parameter holding the mask of the user events; here the position is the event's number itself,
// with no shift by one.
const QString kUserMask = u"kfg_SysLogCfd"_s;
// Prefix of the parameters that hold one user event each: event 3 is in "kfg_SysLog3".
const QString kUserEvent = u"kfg_SysLog"_s;

// The position counts from 1. With the mask "+-+", position 3 is on and position 4 is off, because
// whatever lies beyond the end of a short or empty mask counts as off.
bool Enabled(const QString& mask, int position)
{
    return position >= 1 && position <= mask.size() && mask[position - 1] == u'+';
}

// Stricter than toInt, which would also take a sign: "-1", "+5" and an empty piece are all
// refused.
bool AllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// "name<TAB>class"; without a tab, or with no number after it, the whole
// value is the name and the class is 99.
TDefEvent UserEventOf(const QString& value)
{
    // "Backup", a tab and "3" give the name "Backup" with class 3. If "x" follows the tab, toInt
    // fails and the whole value, tab included, becomes the name with class 99.
    const qsizetype tab = value.indexOf(u'\t');
    if (tab >= 0) {
        bool ok = false;
        const int number = value.mid(tab + 1).trimmed().toInt(&ok);
        if (ok)
            return TDefEvent(value.left(tab), number);
    }
    return TDefEvent(value, 99);
}

// Dates the value from the first to the last day of the configuration, so that it holds for the
// whole period and not just from the day of the change.
void WriteValidFromFirstDay(TDescript& descript, const QString& text)
{
    ConfigDB().SetDescriptString(descript, text, 1, DateTimeFromQDate(ConfigFirstDay()),
                                 DateTimeFromQDate(ConfigLastDay()));
}

// The description belongs to the holder, so the returned reference is valid only while the holder
// lives and is not filled again.
TDescript& UserEventDescript(int n, std::unique_ptr<TDescript>& holder)
{
    holder = std::make_unique<TDescript>(kUserEvent + QString::number(n), u"Наименование события "_s + QString::number(n),
                                         cfgText, false, QString());
    return *holder;
}

// The configuration parameters of the database.
class TConfigEventLogParams : public IEventLogParams {
public:
    bool Working() override { return ConfigDB().Generation > 0; }
    void LoadMasks(QString& standard, QString& numbers, QString& additional) override
    {
        // The values stay in these three members after loading; HeldMasks and WriteMasks rely on
        // them later.
        TDescript* all[] = {&m_std, &m_numbers, &m_user};
        ConfigDB().LoadValues(all, 3);
        HeldMasks(standard, numbers, additional);
    }
    QString ReadStandardMaskDirect() override
    {
        TTblMan& man = GlobalTblMan();
        // Without a description of the table there is nothing to query, and the empty mask
        // returned leaves every standard event off.
        if (!man.FindItem(u"CFGDB_VAL"_s))
            return QString();
        const std::shared_ptr<TTblInfo> info = man.GetTblInfo(u"CFGDB_VAL"_s);
        TKQuery query;
        query.DatabaseName = info->DbAlias;
        // The newest start date comes first, so the first row fetched is the value that began
        // last.
        query.SetSQL(QStringList{u"SELECT XVALUE, DAT_BEG"_s, u"FROM "_s + info->TableName,
                                 u"WHERE XAR_OBOZ=:XAR_OBOZ"_s, u"ORDER BY DAT_BEG DESC"_s});
        query.ParamByName(u"XAR_OBOZ"_s)->SetTyped(ftString, kStdMask);
        query.Open();
        return query.Eof() ? QString() : query.FieldByName(u"XVALUE"_s)->AsString();
    }
    QString ReadUserEvent(int n) override
    {
        std::unique_ptr<TDescript> holder;
        QString value;
        ConfigDB().GetDescriptString(UserEventDescript(n, holder), value);
        return value;
    }
    void WriteUserEvent(int n, const QString& text) override
    {
        std::unique_ptr<TDescript> holder;
        WriteValidFromFirstDay(UserEventDescript(n, holder), text);
    }
    // Copies what the descriptions hold at the moment, without reading the database.
    void HeldMasks(QString& standard, QString& numbers, QString& additional) override
    {
        standard = m_std.Value.AsString();
        numbers = m_numbers.Value.AsString();
        additional = m_user.Value.AsString();
    }
    void WriteMasks(const QString& standard, const QString& numbers, const QString& additional) override
    {
        const std::pair<TDescript*, const QString*> texts[] = {
            {&m_std, &standard}, {&m_numbers, &numbers}, {&m_user, &additional}};
        // Each text is compared with the held value and written only if it differs, so saving
        // unchanged settings stores no new masks.
        for (const auto& [descript, text] : texts)
            if (descript->Value.AsString() != *text)
                WriteValidFromFirstDay(*descript, *text);
    }

private:
    TDescript m_std{kStdMask, u"Конфигурация протоколирования"_s, cfgText, false, QString()};
    TDescript m_numbers{kNumbers, u"Дополнительное протоколирование"_s, cfgText, false, QString()};
    TDescript m_user{kUserMask, u"Конфигурация дополнительного"_s, cfgText, false, QString()};
};

// Returns a reference to the pointer itself, so that SetEventLogParams can assign through it.
IEventLogParams*& ParamsSlot()
{
    static IEventLogParams* slot = nullptr;
    return slot;
}

}  // namespace

// "Name=6" gives "Name" and 6. Without '=' the position is -1, so the whole text becomes the name
// and is also what gets parsed as the number, giving 0 for ordinary words.
TDefEvent TDefEvent::FromText(const QString& text)
{
    const qsizetype eq = text.indexOf(u'=');
    return TDefEvent(text.left(eq), text.mid(eq + 1).toInt());
}

// Ignores case and returns the first match, or -1. Names are the key by which the catalogues are
// compared with each other.
int TEventCatalogue::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Entries[std::size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Takes over the info, which may be null for an entry that needs just a name, as in Save. The
// entry starts unchecked.
void TEventCatalogue::Add(const QString& name, std::unique_ptr<TEventInfo> info)
{
    Entries.push_back(TEventEntry{name, std::move(info), false});
}

QStringList TEventCatalogue::Names() const
{
    QStringList names;
    for (const TEventEntry& e : Entries)
        names << e.Name;
    return names;
}

const QStringList& StandardEventTexts()
{
    static const QStringList texts = [] {
        QStringList list;
        for (const TStandardEvent& e : StandardEvents())
            list << e.Text;
        return list;
    }();
    return texts;
}

// Returns an empty string for a number outside the table and for a gap in it, such as 38.
QString StandardEventName(int number)
{
    // Every event made looks its caption up here: by number, not by parsing.
    static const std::vector<QString> names = [] {
        std::vector<QString> byNumber;
        for (const TStandardEvent& e : StandardEvents()) {
            const TDefEvent def = TDefEvent::FromText(e.Text);
            const int n = e.Text.mid(e.Text.indexOf(u'=') + 1).toInt();
            // The rows are not sorted by number, so the vector grows as needed: row 0 makes it 1
            // long, the next row, 58, makes it 59, and the later ones fall inside.
            if (n >= int(byNumber.size()))
                byNumber.resize(std::size_t(n) + 1);
            byNumber[std::size_t(n)] = def.Name;
        }
        return byNumber;
    }();
    return number >= 0 && number < int(names.size()) ? names[std::size_t(number)] : QString();
}

IEventLogParams& EventLogParams()
{
    static TConfigEventLogParams program;
    IEventLogParams* set = ParamsSlot();
    return set ? *set : program;
}

// Just the pointer is kept and nothing here frees it, so the object must outlive its use. Null
// brings back the configuration database's parameters.
void SetEventLogParams(IEventLogParams* params)
{
    ParamsSlot() = params;
}

// With `all` the masks are ignored and switched-off events are included too. User events go to
// `second` if given, otherwise to the target after the standard ones. The result is true only when
// the masks came through LoadMasks.
bool LoadEventCatalogue(TEventCatalogue& target, bool all, TEventCatalogue* second)
{
    IEventLogParams& params = EventLogParams();
    QString standard, numbers, additional;
    bool fromStore = false;
    try {
        if (params.Working()) {
            params.LoadMasks(standard, numbers, additional);
            fromStore = true;
        } else {
            // Just the standard mask can be had this way; `numbers` stays empty, so no user events
            // are loaded.
            standard = params.ReadStandardMaskDirect();
        }
    } catch (const std::exception& e) {
        // After a failed read the function carries on with the masks it has; if they are empty,
        // the standard events appear only when `all` is set.
        ShowExceptionMessage(&e);
    }
    target.Clear();
    for (const TStandardEvent& e : StandardEvents()) {
        const qsizetype eq = e.Text.indexOf(u'=');
        const int number = e.Text.mid(eq + 1).toInt();
        // The mask counts from 1: event 58 is switched by position 59.
        if (!all && !Enabled(standard, number + 1))
            continue;
        auto info = std::make_unique<TEventInfo>();
        info->Id = number + 1;
        info->EventClass = EventClassByte(e.Class);
        target.Add(e.Text.left(eq), std::move(info));
    }
    if (!numbers.isEmpty()) {
        TEventCatalogue& users = second ? *second : target;
        // A failure here is shown, and the events added before it stay in the catalogue.
        try {
            for (const QString& piece : numbers.split(u';')) {
                const QString digits = piece.trimmed();
                if (!AllDigits(digits))
                    continue;
                const int n = digits.toInt();
                if (!all && !Enabled(additional, n))
                    continue;
                const QString value = params.ReadUserEvent(n);
                // A number that is listed but has no stored text has no name to show, so it is
                // passed over.
                if (value.isEmpty())
                    continue;
                const TDefEvent def = UserEventOf(value);
                auto info = std::make_unique<TEventInfo>();
                info->Id = n;
                info->IsUser = true;
                info->EventClass = def.EventClass;
                users.Add(def.Name, std::move(info));
            }
        } catch (const std::exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    return fromStore;
}

QString ReadUserEventParam(int n)
{
    return EventLogParams().ReadUserEvent(n);
}

void WriteUserEventParam(int n, const QString& text)
{
    EventLogParams().WriteUserEvent(n, text);
}

// Each line is a number, a tab and a caption; lines without a tab or with a zero or unreadable
// number are skipped. "3", a tab and nothing more gives the caption "событие типа 3". Results are
// appended to the list.
void ParseEventClasses(const QString& valueList, std::vector<TDescClass>& list)
{
    for (const QString& line : valueList.split(u'\n')) {
        // Lines may end in CR LF; the CR left by the split would otherwise become part of the
        // caption.
        const QString l = line.endsWith(u'\r') ? line.chopped(1) : line;
        const qsizetype tab = l.indexOf(u'\t');
        if (tab < 0)
            continue;
        const QString numberText = l.left(tab).trimmed();
        bool ok = false;
        const int number = numberText.toInt(&ok);
        if (numberText.isEmpty() || !ok || number == 0)
            continue;
        const QString text = l.mid(tab + 1);
        list.push_back(TDescClass{text.isEmpty() ? u"событие типа "_s + numberText : text, number});
    }
}

// The captions come from the value list of the EVENT_CLASS field in the table description, not
// from rows of the table. If the field is absent the list stays as it was.
void LoadEventClasses(std::vector<TDescClass>& list)
{
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(u"CFG_SYSLOG"_s);
    for (const auto& f : info->Fields) {
        if (f->Alias == u"EVENT_CLASS"_s) {
            ParseEventClasses(f->ValueList, list);
            return;
        }
    }
}

// Leaves the text untouched when the class is unknown, so the caller's initial value serves as the
// default.
void GetEventClassText(const std::vector<TDescClass>& list, int number, QString& text)
{
    for (const TDescClass& c : list) {
        if (c.Number == number) {
            text = c.Description;
            return;
        }
    }
}

// ---------------------------------------------------------------- settings

void TSysLogSettings::Load()
{
    // The loader appends, so without this a second Load would double the classes.
    ClassList.clear();
    LoadEventClasses(ClassList);
    // Asks for all events, so that switched-off ones can be ticked too; which are on is then
    // decided by whether their names are in LogCatalogue.
    LoadEventCatalogue(StdEvents, true, &UserEvents);
    for (TEventCatalogue* list : {&StdEvents, &UserEvents})
        for (TEventEntry& e : list->Entries)
            e.Checked = LogCatalogue.IndexOf(e.Name) >= 0;
}

QString TSysLogSettings::ClassText(int eventClass) const
{
    QString text;
    GetEventClassText(ClassList, eventClass, text);
    return text;
}

// Raises when the name is taken by a standard event or by a user event other than ownIndex. A new
// event passes -1, which matches no entry.
void TSysLogSettings::CheckUnique(const QString& name, int ownIndex) const
{
    const int user = UserEvents.IndexOf(name);
    if (StdEvents.IndexOf(name) >= 0 || (user >= 0 && user != ownIndex))
        throw Exception(u"В списке уже имеется событие с таким названием:\n"_s + name);
}

// Returns the index of the new entry, or -1 for a blank name or when numbers 1 to 255 are all
// taken; a duplicate name raises. Nothing is stored until Save.
int TSysLogSettings::Add(const TDefEvent& def)
{
    const QString name = def.Name.trimmed();
    if (name.isEmpty())
        return -1;
    CheckUnique(name, -1);
    // Indexed by the number itself, hence 256 places with place 0 idle.
    std::vector<bool> used(256, false);
    for (const TEventEntry& e : UserEvents.Entries)
        if (e.Info && e.Info->IsUser && e.Info->Id >= 1 && e.Info->Id <= 255)
            used[std::size_t(e.Info->Id)] = true;
    int number = 1;
    // Takes the lowest free number: with 1, 2 and 4 in use the new event gets 3. Numbers of
    // removed events become free again.
    while (number <= 255 && used[std::size_t(number)])
        ++number;
    if (number > 255) {
        ShowMessageBox(u"В списке слишком много событий.\nДобавление невозможно"_s, u"Ввод нового события"_s,
                       MB_ICONINFORMATION);
        return -1;
    }
    auto info = std::make_unique<TEventInfo>();
    info->Id = number;
    info->IsUser = info->Modified = info->IsNew = true;
    info->EventClass = def.EventClass;
    UserEvents.Add(name, std::move(info));
    return UserEvents.Count() - 1;
}

void TSysLogSettings::Change(int index, const TDefEvent& def)
{
    if (index < 0 || index >= UserEvents.Count())
        return;
    // Passing its own index lets an event keep its name while its class changes. The check comes
    // before any assignment, so a refused name leaves the entry as it was.
    CheckUnique(def.Name, index);
    TEventEntry& e = UserEvents.Entries[std::size_t(index)];
    e.Name = def.Name;
    e.Info->EventClass = def.EventClass;
    e.Info->Modified = true;
}

// Returns the index to select next: removing the last of three gives 1, removing the only one
// gives -1.
int TSysLogSettings::Remove(int index)
{
    if (index < 0 || index >= UserEvents.Count())
        return -1;
    auto it = UserEvents.Entries.begin() + index;
    // An event added since the last save has nothing stored, so it just disappears; a stored one
    // is kept aside for Save to log its removal.
    if (!it->Info->IsNew)
        DeletedEvents.Entries.push_back(std::move(*it));
    UserEvents.Entries.erase(it);
    return std::min(index, UserEvents.Count() - 1);
}

namespace {
// Id 3 named "Backup" and checked gives kfg_SysLog3 "Backup"=1 for the log.
QString ChangeText(const QString& prefix, int id, const QString& name, bool checked)
{
    return prefix + QString::number(id) + u" \""_s + name + u"\"="_s + (checked ? u'1' : u'0');
}
}  // namespace

void TSysLogSettings::Save()
{
    IEventLogParams& params = EventLogParams();
    QString standard, heldNumbers, additional;
    // Starting from the held masks keeps the characters at positions that belong to no entry in
    // the lists.
    params.HeldMasks(standard, heldNumbers, additional);
    QString numbers;
    try {
        const QString configChange = StandardEventName(8);
        // Puts event 8 into LogCatalogue ahead of the log writes below, even if it is switched
        // off. The entry is temporary: the reload at the end rebuilds the catalogue from the
        // masks.
        if (LogCatalogue.IndexOf(configChange) < 0)
            LogCatalogue.Add(configChange, nullptr);
        for (TEventCatalogue* list : {&StdEvents, &UserEvents}) {
            for (TEventEntry& e : list->Entries) {
                TEventInfo& info = *e.Info;
                QString& mask = info.IsUser ? additional : standard;
                // A mask may be shorter than the id: "+-" with id 5 grows to "+----". Without this
                // the indexing below would run past its end.
                while (mask.size() < info.Id)
                    mask += u'-';
                const QChar mark = e.Checked ? u'+' : u'-';
                // Has to be worked out before the mark is overwritten and before the flags are
                // cleared below.
                const bool changed = info.Modified || mask[info.Id - 1] != mark;
                mask[info.Id - 1] = mark;
                if (info.IsUser) {
                    if (!numbers.isEmpty())
                        numbers += u';';
                    // Unchecked events are listed too. This list decides which user events exist,
                    // and the mask only whether they are on; a removed event vanishes by not being
                    // listed.
                    numbers += QString::number(info.Id);
                    if (info.Modified)
                        WriteUserEventParam(info.Id, e.Name + u'\t' + QString::number(info.EventClass));
                    // From here on the event counts as stored, so the next Save does not rewrite
                    // it and Remove sets it aside for logging.
                    info.Modified = info.IsNew = false;
                }
                if (changed)
                    WriteNumberedEvent(8, ChangeText(info.IsUser ? kUserEvent : u"kfg_SysLogStd"_s, info.Id, e.Name,
                                                     e.Checked),
                                       QString(), QString(), QString());
            }
        }
        for (const TEventEntry& e : DeletedEvents.Entries)
            WriteNumberedEvent(8, ChangeText(kUserEvent, e.Info->Id, e.Name, false), QString(), QString(), QString());
        // Comes after both loops, so an exception in either of them leaves the masks and the
        // number list unwritten.
        params.WriteMasks(standard, numbers, additional);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    // Runs after a failure as well, so that logging follows what can be read back and not the
    // edited lists. With no second catalogue, enabled standard and user events end up together.
    LoadEventCatalogue(LogCatalogue, false, nullptr);
}
