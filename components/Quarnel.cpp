/*
 * Connects the program to a shared library that is loaded at run time and called through function
 * names. An outgoing call gets the module with GetModule, finds its function with Lookup, casts it
 * to the matching type and passes texts as UTF-8; results are copied into Qt values. When a
 * function is absent, the asynchronous client raises and drops the module, the property store
 * raises and keeps it, and the other services give an empty, false or -1 result. Client events
 * come in through AsyncClientCallback, move to the application's thread and end in the status
 * caption or a host callback. The module handle and last lookup error have no lock, so use one
 * bridge from one thread.
 */
#include "components/Quarnel.h"

#include "components/QuarnelAbi.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/RecordSql.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

// The position is the code: 5 gives "Сканер не готов". Change a text in place only, since an
// insertion shifts every text behind it.
const QStringList ScannerMessages = {
    QStringLiteral("Название устройства не получено"),
    QStringLiteral("Путь файла не задан"),
    QStringLiteral("Название файла не получено"),
    QStringLiteral("Устройство не найдено"),
    QStringLiteral("Не удается подключиться к устройству."),
    QStringLiteral("Сканер не готов"),
    QStringLiteral("Отсутствует документ для сканирования"),
    QStringLiteral("Невозможно получить данные"),
    QStringLiteral("Отмена сохранения изображения"),
    QStringLiteral("Сканер не поддерживает выбранный режим "),
    QStringLiteral("Не найден входной файл в формате BMP"),
    QStringLiteral("Не выполнено преобразование в BMP"),
    QStringLiteral("Не создан выходной файл"),
    QStringLiteral("Не выполнено преобразование в JPEG"),
    QStringLiteral("Не найден входной файл в формате PNG"),
    QStringLiteral("Не удалось декодировать PNG в BMP"),
    QStringLiteral("Не удалось создать файл в формате JPEG"),
    QStringLiteral("Не удалось преобразовать файл PNG в JPEG"),
    QStringLiteral("Не удалось добавить новое изображение в файл PDF"),
    QStringLiteral("Не удалось создать файл в формате PDF"),
    QStringLiteral("Не удалось удалить временные файлы"),
    QStringLiteral("Путь прохождения бумаги закрыт"),
    QStringLiteral("Документ застрял в податчике документов"),
    QStringLiteral("Хранилище заполнено"),
    QStringLiteral("Произошла множественная подача"),
    QStringLiteral("Требуется вмешательство пользователя в сканер"),
    QStringLiteral("У сканера проблема с лампой"),
    QString(),
};

// RaiseDbError indexes this list by the code, so the order is fixed and entries 2 to 6 must exist.
const QStringList DbServerMessages = {
    QStringLiteral("Not Error"),
    QStringLiteral("Идентификатор сессии не найден"),
    QStringLiteral("Не удалось подключиться к базе данных"),
    QStringLiteral("Не удалось подключиться к серверу"),
    QStringLiteral("Не удалось открыть файл json"),
    QStringLiteral("Не удалось загрузить данные из файла json"),
    QStringLiteral("Не удалось сохранить данные в файл json"),
    QStringLiteral("Не удалось почитать данные в формате json"),
    QStringLiteral("Не удалось почитать данные в формате html"),
};

// Adds a single zero at most: "5" becomes "05", an empty text becomes "0", and "-3" stays as it is
// because the sign counts as a character.
QString PadTwoDigits(const QString& text)
{
    return text.size() < 2 ? u'0' + text : text;
}

QString ReplaceTextRepeatedly(const QString& text, const QString& search, const QString& replacement)
{
    // An empty search text would match at every position and the loop would never end.
    if (search.isEmpty())
        return text;
    QString result = text;
    qsizetype from = 0;
    // With two spaces replaced by one, "a", four spaces, "b" shrinks step by step: each round
    // finds a pair at 1, removes one space and resumes at max(0, 1 - 2 + 1) = 0, until one space
    // is left. With "a" replaced by "aa", the search resumes at 0 + 2, so the inserted letters are
    // not matched again.
    for (qsizetype at; (at = result.indexOf(search, from)) >= 0;) {
        result.replace(at, search.size(), replacement);
        // A shorter replacement shrinks the text, so an occurrence it forms
        // with the text around it still counts and the loop ends. One that is
        // not shorter may form the search text again and again (holding it,
        // or rebuilding it with the text before): the search goes on behind it.
        from = replacement.size() < search.size() ? std::max<qsizetype>(0, at - search.size() + 1)
                                                  : at + replacement.size();
    }
    return result;
}

QString QuarnelModulePathFor(const QString& programFile)
{
    // For "/opt/app/bin/prog" the folder is "/opt/app/bin", its parent "/opt/app", and the result
    // "/opt/app/quarnelcore/libquarnelcore.so".
    const QString folder = QFileInfo(programFile).absolutePath();
    QString parent = QFileInfo(folder).absolutePath();
    // A program in "/bin" has the root "/" as parent, which already ends in a slash; adding
    // another would give "//quarnelcore/".
    if (!parent.endsWith(u'/'))
        parent += u'/';
    return parent + QStringLiteral("quarnelcore/") + QuarnelModuleFile;
}

// Linear search; an identifier added twice is stored twice and changes nothing here.
bool TRegisteredIdentifiers::IsRegistered(int id) const
{
    return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
}

TRegisteredIdentifiers& RegisteredIdentifiers()
{
    static TRegisteredIdentifiers ids;
    return ids;
}

// Built on the first call and shared from then on. AsyncClientCallback delivers to this object, so
// events of a client started through another Quarnel object would arrive here too.
Quarnel& TheQuarnel()
{
    static Quarnel bridge;
    return bridge;
}

namespace {
// The returned bytes are a temporary: a constData() pointer taken from them inside a call's
// arguments lasts until that call returns. Code that needs both the size and the pointer keeps the
// array in a variable.
QByteArray Text(const QString& text) { return text.toUtf8(); }
// Copies the text and does not release the module's pointer; null gives a null string.
QString FromModule(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString LoadErrorPrefix() { return QStringLiteral("Не могу загрузить \"%1\".\n").arg(QuarnelModuleFile); }
}  // namespace

QString Quarnel::ModulePath() const
{
    return QuarnelModulePathFor(ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile);
}

// RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call, and
// RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded afterwards.
void* Quarnel::GetModule(bool raise)
{
    // Once a handle is held the path is no longer looked at, so a change of ProgramFile takes
    // effect only after UnloadModule.
    if (m_module)
        return m_module;
    const QString path = ModulePath();
    QString why;
    // Answers the common case of no installed module with a plain system text, without calling the
    // loader. A directory of that name is refused as well.
    if (!QFileInfo(path).isFile()) {
        why = SystemErrorText(ENOENT);
    } else {
        // Only by the absolute path: never a library the loader would find
        // somewhere else under the same name.
        m_module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_module)
            return m_module;
        // dlerror clears its message when read, so it is called once and the pointer kept for both
        // the test and the conversion.
        const char* error = dlerror();
        why = error ? QString::fromLocal8Bit(error) : SystemErrorText(ENOEXEC);
    }
    if (raise)
        throw Exception(LoadErrorPrefix() + why);
    return nullptr;
}

// Every function pointer obtained from Lookup is invalid after this and must be looked up again.
// The next GetModule goes through the loader anew.
void Quarnel::UnloadModule()
{
    if (!m_module)
        return;
    void* module = m_module;
    m_module = nullptr;
    dlclose(module);
}

// Tests for the file alone; a file that is present can still fail to load in GetModule.
bool Quarnel::IsModulePresent() const
{
    return QFileInfo(ModulePath()).isFile();
}

void* Quarnel::Lookup(const char* name)
{
    // Does not load anything itself: callers run GetModule first, and without a handle the lookup
    // counts as a miss.
    if (!m_module) {
        m_lookupError = SystemErrorText(ENOENT);
        return nullptr;
    }
    // Discards an older loader error, so that the one read after dlsym belongs to this name.
    dlerror();
    void* function = dlsym(m_module, name);
    if (!function) {
        const char* error = dlerror();
        // Holds the latest miss only and a later success does not clear it, so the reason has to
        // be read before the next Lookup.
        m_lookupError = error ? QString::fromLocal8Bit(error) : SystemErrorText(ENOENT);
    }
    return function;
}

// Leaves the caller's text untouched when the function exists. The reason is that of the last
// failed Lookup, whichever function is passed in.
bool Quarnel::HasFunction(void* function, QString& why) const
{
    if (function)
        return true;
    why = m_lookupError;
    return false;
}

void Quarnel::RequireFunction(void* function, const QString& message)
{
    // The reason is copied into a local before the module goes. Dropping the handle makes the next
    // attempt load the file again instead of asking the same module for a function it lacks.
    QString why;
    if (HasFunction(function, why))
        return;
    UnloadModule();
    throw Exception(message + QStringLiteral(".\n") + why);
}

// Needs no bridge object because it neither unloads nor gives the loader's reason; Checked applies
// it to each property-store function.
void Quarnel::CheckFunction(void* function, const QString& message)
{
    if (!function)
        throw Exception(message);
}

void Quarnel::RaiseDbError(int code)
{
    // Code 3 raises "Не удалось подключиться к серверу", while 0, 1, 7 and the -1 that the open
    // calls start with pass in silence. The range also keeps the index inside the list.
    if (code >= 2 && code <= 6)
        throw Exception(DbServerMessages.at(code));
}

// True needs a loaded module, an exported function and a result of 0; a failure to load gives
// false, not an exception.
bool Quarnel::CheckIEVersion()
{
    if (!GetModule(false))
        return false;
    auto check = reinterpret_cast<QuarnelCheckIEVersionFn>(Lookup("CheckIEVersion"));
    return check && check() == 0;
}

QString Quarnel::GetVersionText()
{
    if (!GetModule(false))
        return {};
    auto getVersion = reinterpret_cast<QuarnelGetVersionFn>(Lookup("GetVersion"));
    if (!getVersion)
        return {};
    // The first six numbers go into the text and the seventh is a set of flag bits. For 1, 4, 2,
    // 30, 5, 12 and flags 5 the result is "1.4.2ac (30-05-12)".
    int32_t n[7] = {};
    getVersion(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6]);
    // Indexed by bit number, 0 to 7: bit 6 yields "m" and bit 7 "n", not the next letters of the
    // alphabet. Bits above 7 are ignored.
    static const char letters[] = "abcdefmn";
    QString flags;
    for (int bit = 0; bit < 8; ++bit)
        if (n[6] & (1 << bit))
            flags += QLatin1Char(letters[bit]);
    return QStringLiteral("%1.%2.%3%4 (%5-%6-%7)")
        .arg(n[0]).arg(n[1]).arg(n[2]).arg(flags).arg(n[3])
        .arg(PadTwoDigits(QString::number(n[4])), PadTwoDigits(QString::number(n[5])));
}

QString Quarnel::GetServerVersionText(const QString& address)
{
    // The address is tested first, so a server that is not configured does not cause the module to
    // be loaded.
    if (address.isEmpty() || !GetModule(false))
        return {};
    auto getVersion = reinterpret_cast<QuarnelGetServerVersionFn>(Lookup("GetServerVersion"));
    if (!getVersion)
        return {};
    // Zeros are the starting values, so a number the module does not fill in shows as 0, or as 00
    // where it is padded.
    int32_t n[6] = {};
    getVersion(Text(address).constData(), &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]);
    return QStringLiteral("%1.%2.%3 (%4-%5-%6)")
        .arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3])
        .arg(PadTwoDigits(QString::number(n[4])), PadTwoDigits(QString::number(n[5])));
}

// Servers without a version text are left out, and the comma appears only when both are there.
// Unlike GetAcsAddress, this lets an exception from reading the settings pass to the caller.
QString Quarnel::GetServersVersionText()
{
    QString cfs, acs;
    ReadConfigString(QStringLiteral("kfg_CfsAddress"), cfs);
    ReadConfigString(QStringLiteral("kfg_AcsAddress"), acs);
    const QString cfsVersion = GetServerVersionText(cfs);
    const QString acsVersion = GetServerVersionText(acs);
    QString text;
    if (!cfsVersion.isEmpty())
        text = QStringLiteral("ФС ") + cfsVersion;
    if (!acsVersion.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += QStringLiteral("АС ") + acsVersion;
    }
    return text;
}

// ---- the asynchronous client

QString Quarnel::GetAcsAddress(bool silent)
{
    QString address;
    // Without a settings service there is no address to read; this returns empty without a message
    // even when silent is false.
    if (!TService<IConfigParams>::Find())
        return {};
    try {
        ReadConfigString(QStringLiteral("kfg_AcsAddress"), address);
    } catch (const std::exception& error) {
        if (!silent)
            ShowMessageBox(QStringLiteral("Ошибка в адресе асинхронного сервера Талвек.\n") + QString::fromUtf8(error.what()),
                           QString(), 0);
        return {};
    }
    // A single character counts as no address, so a setting such as "-" or "0" turns the
    // asynchronous client off.
    return address.size() < 2 ? QString() : address;
}

void Quarnel::StartAsyncClient()
{
    // The address comes first: with none configured the module is neither loaded nor required.
    // After this point a module that cannot be loaded or lacks the function raises.
    const QString address = GetAcsAddress(false);
    if (address.isEmpty())
        return;
    GetModule(true);
    void* function = Lookup("StartAsyncClient");
    RequireFunction(function, QStringLiteral("Не могу запустить асинхронный клиент"));
    reinterpret_cast<QuarnelStartAsyncClientFn>(function)(Text(address).constData(), Text(CurrentLogin()).constData(),
                                                          &AsyncClientCallback);
}

void Quarnel::StopAsyncClient()
{
    // Asked silently, so a bad address setting shows no message while stopping. Without an address
    // the module is not touched.
    if (GetAcsAddress(true).isEmpty())
        return;
    GetModule(true);
    void* function = Lookup("StopAsyncClient");
    RequireFunction(function, QStringLiteral("Не могу остановить асинхронный клиент"));
    reinterpret_cast<QuarnelStopAsyncClientFn>(function)();
}

void Quarnel::SendAsyncClientMessage(const QString& first, const QString& second)
{
    // Here the module and function are required before the address is read, so an absent module
    // raises even where no asynchronous server is configured; in StartAsyncClient that case
    // returns quietly.
    GetModule(true);
    void* function = Lookup("SendAsyncClientMessage");
    RequireFunction(function, QStringLiteral("Не могу отправить асинхронное сообщение"));
    if (GetAcsAddress(true).isEmpty())
        return;
    reinterpret_cast<QuarnelSendAsyncClientMessageFn>(function)(Text(first).constData(), Text(second).constData());
}

bool Quarnel::NotiMeToMe()
{
    try {
        bool value = false;
        // Both parts must hold: the setting was read and its value is true. Any exception on the
        // way also counts as false.
        return ConfigDB().GetBool(QStringLiteral("kfg_NotiMeToMe"), value, 3) && value;
    } catch (...) {
        return false;
    }
}

void SetAsyncStatusControl(QObject* control)
{
    TheQuarnel().SetStatusControl(control);
}

void SetAsyncStatusCaption(const QString& text)
{
    // The control is held through a QPointer, so one destroyed in the meantime reads as null and
    // the caption is dropped.
    if (QObject* control = TheQuarnel().GetStatusControl())
        control->setProperty("text", text);
}

// Kinds are compared in lower case and unknown ones are ignored. The host hears 0 with an empty
// text for "connected" and for changed tasks or documents, and 1 with the payload for a changed
// file; a lost connection changes the caption alone.
void Quarnel::AsyncClientEvent(const QString& kind, const QString& payload)
{
    const auto caption = [this](const QString& text) {
        if (m_statusControl)
            m_statusControl->setProperty("text", text);
    };
    const QString k = kind.toLower();
    if (k == u"connect") {
        caption(QStringLiteral("Соединение..."));
    } else if (k == u"connected") {
        caption(QStringLiteral("Задачи и документы"));
        NotifyHost(0, QString());
    } else if (k == u"interrupt" || k == u"done") {
        caption(QStringLiteral("Нет соединения"));
    } else if (k == u"tasks_changed" || k == u"docs_changed") {
        NotifyHost(0, QString());
    } else if (k == u"file_changed") {
        NotifyHost(1, payload);
    }
}

extern "C" void AsyncClientCallback(const char* kind, const char* payload)
{
    // The texts are copied before anything else, because the queued call below runs after this
    // function has returned and can no longer count on the module's pointers.
    const QString k = FromModule(kind);
    const QString p = FromModule(payload);
    QCoreApplication* app = QCoreApplication::instance();
    // On the application's thread, or with no application object, the event is handled before the
    // module gets control back. From another thread it waits for the application's event loop, and
    // Qt discards it if the application object is destroyed first.
    if (!app || QThread::currentThread() == app->thread()) {
        TheQuarnel().AsyncClientEvent(k, p);
        return;
    }
    // The client's own thread: windows change only on theirs.
    QMetaObject::invokeMethod(app, [k, p] { TheQuarnel().AsyncClientEvent(k, p); }, Qt::QueuedConnection);
}

// ---- host callbacks

void Quarnel::RegisterHostCallbacks(THostNotify notify, THostAddFile addFile, THostConvertValue convert,
                                    THostGetFile getFile, THostGetFilesList getFilesList)
{
    // Sets all five together, so a later registration replaces the earlier one completely, and a
    // null turns that single callback off.
    m_notify = notify;
    m_addFile = addFile;
    m_convert = convert;
    m_getFile = getFile;
    m_getFilesList = getFilesList;
}

void Quarnel::NotifyHost(int8_t kind, const QString& text)
{
    if (m_notify)
        m_notify(kind, text);
}

void Quarnel::HostAddFile(TXTable* table, const QString& first, const QString& component, const QString& second,
                          int value)
{
    if (m_addFile)
        m_addFile(table, first, component, second, value);
}

// Without a registered callback the result is an empty string, the same as when the host fills in
// nothing.
QString Quarnel::HostGetFile(const QString& first, const QString& second)
{
    QString result;
    if (m_getFile)
        m_getFile(result, first, second);
    return result;
}

void Quarnel::HostGetFilesList(TXTable* table, QStringList& list, const QString& component)
{
    if (m_getFilesList)
        m_getFilesList(table, list, component);
}

// Without a registered callback the value comes back unchanged, so callers need not ask whether a
// host is present.
int64_t Quarnel::HostConvertValue(int64_t value)
{
    return m_convert ? m_convert(value) : value;
}

// ---- the file service

namespace {
// Both the capacity told to the module and the longest reply PostFile accepts; the two must stay
// equal.
constexpr int32_t PostFileCapacity = 150;
constexpr int32_t PathCapacity = 2048;

// The module's buffer is read by its length, never written into.
QString BufferText(const char* buffer, int32_t length)
{
    // The text ends at the first zero byte or at the length, whichever is first: a length of 10
    // over "abc" and a zero byte gives "abc". The buffer therefore needs no terminator within its
    // length.
    if (!buffer || length <= 0)
        return {};
    return QString::fromUtf8(buffer, qstrnlen(buffer, size_t(length)));
}

// A path the module returned: 1 to 2048 bytes, else none; the buffer goes
// back to the module either way.
QString TakePath(char* buffer, int32_t length, QuarnelFreeMallocedInGoFn release)
{
    // The text is copied before the release, which ends the buffer's life. A length of 2048 is
    // still read; 2049 gives an empty path, yet the buffer is released.
    const QString path = length > 0 && length <= PathCapacity ? BufferText(buffer, length) : QString();
    if (buffer)
        release(buffer);
    return path;
}

// The module's transfer settles: a fixed second, the wait box open.
void WaitAfterTransfer()
{
    QThread::msleep(1000);
}

QString CfsAddress()
{
    QString address;
    ReadConfigString(QStringLiteral("kfg_CfsAddress"), address);
    return address;
}
}  // namespace

QString Quarnel::PostFile(const QString& first, const QString& second)
{
    // These are declared outside the inner try so that the buffer can be released after an
    // exception and the code and trace still shown. The trace collects step numbers and appears in
    // the outer catch's message.
    QString trace, result;
    int32_t code = 0;
    char* buffer = nullptr;
    // A length the module leaves alone stays -1 and fails the range test below, so the buffer is
    // not read.
    int32_t length = -1;
    QuarnelFreeMallocedInGoFn release = nullptr;
    try {
        {
            // The inner block ends the wait box before any message box opens.
            TWaitBox wait(QStringLiteral("Отправка файла"));
            try {
                trace += QStringLiteral("1.");
                const QByteArray address = Text(CfsAddress());
                trace += QStringLiteral("2.");
                GetModule(true);
                trace += QStringLiteral("3.");
                auto post = reinterpret_cast<QuarnelPostFileFn>(Lookup("PostFile"));
                trace += QStringLiteral("3.");
                release = reinterpret_cast<QuarnelFreeMallocedInGoFn>(Lookup("FreeMallocedInGo"));
                trace += QStringLiteral("4.");
                const bool found = post && release;
                trace += QStringLiteral("5.");
                if (found) {
                    trace += QStringLiteral("6.");
                    // The sizes passed are UTF-8 bytes, not characters: a Cyrillic letter counts
                    // as two.
                    const QByteArray a = Text(first), b = Text(second);
                    code = post(int32_t(address.size()), address.constData(), int32_t(a.size()), a.constData(),
                                int32_t(b.size()), b.constData(), PostFileCapacity, &buffer, &length);
                    trace += QStringLiteral("8.9.");
                    WaitAfterTransfer();
                    trace += QStringLiteral("10.");
                    if (length >= 0 && length <= PostFileCapacity) {
                        trace += QStringLiteral("11.");
                        // Length 0 still reads the text up to its end, bounded by the capacity.
                        result = BufferText(buffer, length > 0 ? length : (buffer ? PostFileCapacity : 0));
                        trace += QStringLiteral("12.");
                    }
                }
            } catch (...) {
            }
            // Reached on success and after a swallowed exception alike. A module that fails to
            // load therefore shows up below as an empty result with code 0, not in the outer
            // catch.
            trace += QStringLiteral("13.");
            if (buffer && release)
                release(buffer);
            buffer = nullptr;
            trace += QStringLiteral("14.");
        }
        // The code does not decide the outcome: with code 5 and a reply of two or more characters
        // the reply is returned, and the code goes to the error stream alone.
        if (code != 0)
            std::fprintf(stderr, "PostFileFunc err: %d\n", code);
        trace += QStringLiteral("15.");
        // Success is judged by the reply, and a single character counts as failure. It is still
        // returned after the message.
        if (result.size() <= 1) {
            trace += QStringLiteral("16.");
            ShowMessageBox(QStringLiteral("Не удалось отправить файл.\nКод ошибки: ") + QString::number(code),
                           QStringLiteral("Отправка файла"), 16);
        }
        trace += QStringLiteral("17.");
    } catch (const std::exception& error) {
        ShowMessageBox(QStringLiteral("Error (Quarnel::PostFile):") + QString::fromUtf8(error.what()) + u'\n' + trace,
                       QString(), 0);
    }
    return result;
}

TFsDocument FindDocumentByFsUid(const QString& fileId)
{
    TFsDocument document;
    if (fileId.isEmpty())
        return document;
    TKQuery query;
    // If the table is not known, the query keeps its default database.
    if (TTblItemPtr item = GlobalTblMan().FindItem(QStringLiteral("DESCRIPT")))
        query.DatabaseName = item->TblInfo->DbAlias;
    // The identity is bound: an apostrophe in it is part of the value.
    query.SetSQL(QStringLiteral("select k.NAME_D, k.NAME_F, d.NAME_D, d.ID_D, d.ALIS_D, d.TYP_D, d.TBLALIAS, d.N_VER "
                                "from DESCRIPT d join SPR_DOK k ON d.TYP_D=k.TIP where d.FS_UID=:FS_UID "
                                "order by d.ID desc"));
    // Only the first row is read, which is the one with the highest ID. The inner join means a
    // document whose type has no row in SPR_DOK is reported as not found.
    query.ParamByName(QStringLiteral("FS_UID"))->SetValue(fileId);
    query.Open();
    if (!query.Eof()) {
        document.Found = true;
        document.TypeName = query.Fields(0)->AsString();
        // Joins the type's NAME_F and the document's ID_D: "ACT" and 42 give "ACT/42".
        document.FileReference = query.Fields(1)->AsString() + u'/' + QString::number(query.Fields(3)->AsInteger());
        document.DocumentName = query.Fields(2)->AsString();
    }
    return document;
}

// On false both output texts are left as they were; type 0 is refused without a query.
bool FindDocumentTypeNames(int documentType, QString& typeName, QString& fileNamePart)
{
    if (documentType == 0)
        return false;
    TKQuery query;
    if (TTblItemPtr item = GlobalTblMan().FindItem(QStringLiteral("SPR_DOK")))
        query.DatabaseName = item->TblInfo->DbAlias;
    query.SetSQL(QStringLiteral("select NAME_D, NAME_F from SPR_DOK where TIP=:TIP"));
    query.ParamByName(QStringLiteral("TIP"))->SetValue(documentType);
    query.Open();
    if (query.Eof())
        return false;
    typeName = query.Fields(0)->AsString();
    fileNamePart = query.Fields(1)->AsString();
    return true;
}

QString Quarnel::GetFile(const QString& fileId, int& code)
{
    // Stays 0 when the module function is never reached, so an empty path with code 0 can mean an
    // absent function or an exception already shown to the user.
    code = 0;
    try {
        const QByteArray address = Text(CfsAddress());
        // Lives until the function returns, so the box covers the document query, the transfer and
        // the pause after it.
        TWaitBox wait(QStringLiteral("Получение файла"));
        const TFsDocument document = FindDocumentByFsUid(fileId);
        GetModule(true);
        auto get = reinterpret_cast<QuarnelGetFileFn>(Lookup("GetFile"));
        auto release = reinterpret_cast<QuarnelFreeMallocedInGoFn>(Lookup("FreeMallocedInGo"));
        if (!get || !release)
            return {};
        char* buffer = nullptr;
        int32_t length = 0;
        // A file identity without a document row is still requested, with empty texts for the name
        // and reference. The temporary UTF-8 arrays last until the call is over.
        code = get(address.constData(), Text(fileId).constData(), Text(document.DocumentName).constData(),
                   Text(document.FileReference).constData(), &buffer, &length);
        WaitAfterTransfer();
        return TakePath(buffer, length, release);
    } catch (const std::exception& error) {
        ShowMessageBox(QStringLiteral("Error (Quarnel::GetFile):") + QString::fromUtf8(error.what()) + u'\n', QString(), 0);
        return {};
    }
}

QString Quarnel::PrepareFsFilePath(int documentType, const QString& name, int8_t flag, const QString& text)
{
    // Declared outside the try so that the message can show it; it is 0 there if the failure came
    // before the module call. A non-zero code by itself neither shows a message nor discards the
    // path.
    int32_t code = 0;
    try {
        QString fileName = name;
        QString typeName, namePart;
        // A known document type overrides the caller's name with its NAME_F. A type of zero or
        // less, or one without a row, keeps the name given.
        if (documentType > 0 && FindDocumentTypeNames(documentType, typeName, namePart))
            fileName = namePart;
        GetModule(true);
        auto prepare = reinterpret_cast<QuarnelPrepareFsFilePathFn>(Lookup("PrepareFsFilePath"));
        auto release = reinterpret_cast<QuarnelFreeMallocedInGoFn>(Lookup("FreeMallocedInGo"));
        if (!prepare || !release)
            return {};
        char* buffer = nullptr;
        int32_t length = 0;
        code = prepare(int32_t(flag), Text(text).constData(), Text(fileName).constData(), &buffer, &length);
        return TakePath(buffer, length, release);
    } catch (const std::exception& error) {
        ShowMessageBox(QStringLiteral("Error (Quarnel::PrepareFsFilePath):") + QString::fromUtf8(error.what()) +
                           QStringLiteral("\nКод ошибки: ") + QString::number(code),
                       QString(), 0);
        return {};
    }
}

// Every failure ends as false, including a module that cannot be loaded; only a result of 0 from
// the module is success.
bool Quarnel::RenameFile(const QString& first, const QString& second)
{
    try {
        GetModule(true);
        auto moduleRename = reinterpret_cast<QuarnelRenameFileFn>(Lookup("RenameFile"));
        return moduleRename && moduleRename(Text(first).constData(), Text(second).constData()) == 0;
    } catch (...) {
        return false;
    }
}

// A module that cannot be loaded raises here, unlike in RenameFile, while an absent function gives
// false. The array reference admits exactly seven numbers, passed on in their order.
bool Quarnel::SetFileDateTimeInts(const QString& path, const int32_t (&p)[7])
{
    GetModule(true);
    auto set = reinterpret_cast<QuarnelSetFileDateTimeIntsFn>(Lookup("SetFileDateTimeInts"));
    return set && set(Text(path).constData(), p[0], p[1], p[2], p[3], p[4], p[5], p[6]) == 0;
}

bool Quarnel::GetFileDateTimeInts(const QString& path, int32_t (&parts)[7])
{
    GetModule(true);
    auto get = reinterpret_cast<QuarnelGetFileDateTimeIntsFn>(Lookup("GetFileDateTimeInts"));
    if (!get)
        return false;
    int32_t p[7] = {};
    const int32_t code = get(Text(path).constData(), &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]);
    // The numbers are handed over even when the module reports failure, so the return value must
    // be tested before using them. If the function is absent the caller's array is not touched.
    std::copy(std::begin(p), std::end(p), std::begin(parts));
    return code == 0;
}

int Quarnel::ReadJsonInteger(const QString& first, const QString& second)
{
    GetModule(true);
    auto read = reinterpret_cast<QuarnelReadJsonIntegerFn>(Lookup("ReadJsonInteger"));
    // An absent function gives -1, whereas a module that cannot be loaded raises.
    return read ? read(Text(first).constData(), Text(second).constData()) : -1;
}

// ---- the remote property store

namespace {
// "базe": the e is Latin in these five texts.
const QString InBase = QStringLiteral(" в баз") + QLatin1Char('e') + QStringLiteral(" данных");
}  // namespace

int Quarnel::DBServerOpen(const QString& first, const QString& second)
{
    auto openBase = Checked<QuarnelDBOpenFn>("DBServerOpen", QStringLiteral("Не могу открыть базу данных"));
    // Starts at a value RaiseDbError lets through, so a module that does not set the code causes
    // no exception and the handle is returned as it is.
    int32_t code = -1;
    const int handle = openBase(Text(first).constData(), Text(second).constData(), &code);
    RaiseDbError(code);
    return handle;
}

namespace {
// Common path of the three opens below a handle: they differ in function name and message only.
// The handle goes to the module unchecked, and codes 2 to 6 raise before the new one is returned.
int OpenIn(Quarnel& bridge, const char* name, const QString& message, int handle, const QString& text)
{
    auto openIn = bridge.Checked<QuarnelDBOpenInFn>(name, message);
    int32_t code = -1;
    const int result = openIn(handle, text.toUtf8().constData(), &code);
    Quarnel::RaiseDbError(code);
    return result;
}
}  // namespace

int Quarnel::DBServerOpenPath(int handle, const QString& text)
{
    return OpenIn(*this, "DBServerOpenPath", QStringLiteral("Не могу найти блок данных") + InBase, handle, text);
}

int Quarnel::DBServerOpenCollect(int handle, const QString& text)
{
    return OpenIn(*this, "DBServerOpenCollect", QStringLiteral("Не могу найти коллекцию данных") + InBase, handle,
                  text);
}

int Quarnel::DBServerOpenPart(int handle, const QString& text)
{
    return OpenIn(*this, "DBServerOpenPart", QStringLiteral("Не могу найти раздел данных") + InBase, handle, text);
}

// The text is copied from the module's pointer, which is not released here. Null comes back as an
// empty string, so callers cannot tell it from an empty item by isEmpty().
QString Quarnel::DBFirstItemPart(int handle)
{
    return FromModule(Checked<QuarnelDBItemFn>("DBFirstItemPart",
                                               QStringLiteral("Не могу найти первый элемент данных") + InBase)(handle));
}

// Takes the handle alone; no position is kept on this side.
QString Quarnel::DBNextItemPart(int handle)
{
    return FromModule(Checked<QuarnelDBItemFn>(
        "DBNextItemPart", QStringLiteral("Не могу найти следующий элемент данных") + InBase)(handle));
}

// Codes 2 to 6 raise, so a caller that gets a return value sees some other code and must judge it
// itself.
int Quarnel::DBServerSetPropBool(int handle, int property, bool value)
{
    const int code = Checked<QuarnelDBSetBoolFn>(
        "DBServerSetPropBool", QStringLiteral("Не могу установить логическое значение в базу данных"))(
        handle, property, int8_t(value ? 1 : 0));
    RaiseDbError(code);
    return code;
}

int Quarnel::DBServerSetPropInt(int handle, int property, int value)
{
    const int code = Checked<QuarnelDBSetIntFn>(
        "DBServerSetPropInt", QStringLiteral("Не могу установить целочисленное значение в базу данных"))(
        handle, property, value);
    RaiseDbError(code);
    return code;
}

void Quarnel::DBServerSetPropFloat(int handle, int property, float value)
{
    RaiseDbError(Checked<QuarnelDBSetFloatFn>(
        "DBServerSetPropFloat", QStringLiteral("Не могу установить значение с плавающей точкой в базу данных"))(
        handle, property, value));
}

void Quarnel::DBServerSetPropStr(int handle, int property, const QString& value)
{
    RaiseDbError(Checked<QuarnelDBSetStrFn>("DBServerSetPropStr",
                                            QStringLiteral("Не могу установить строковое значение в базу данных"))(
        handle, property, Text(value).constData()));
}

// The module's result is returned without RaiseDbError, so codes 2 to 6 do not raise here and the
// caller has to look at it.
int Quarnel::DBServerSetUrl(const QString& url)
{
    return Checked<QuarnelDBSetUrlFn>("DBServerSetUrl", QStringLiteral("Не могу установить url-адрес в базу данных"))(
        Text(url).constData());
}

// The getters pass on the value alone: there is no code to check, and an exception comes only from
// a module or function that is absent.
bool Quarnel::DBServerGetPropBool(int handle, int property)
{
    return Checked<QuarnelDBGetBoolFn>("DBServerGetPropBool",
                                       QStringLiteral("Не могу получить логическое значение из базы данных"))(
               handle, property) != 0;
}

int Quarnel::DBServerGetPropInt(int handle, int property)
{
    return Checked<QuarnelDBGetIntFn>("DBServerGetPropInt",
                                      QStringLiteral("Не могу получить целочисленное значение из базы данных"))(
        handle, property);
}

double Quarnel::DBServerGetPropFloat(int handle, int property)
{
    return Checked<QuarnelDBGetFloatFn>(
        "DBServerGetPropFloat", QStringLiteral("Не могу получить значение с плавающей точкой из базы данных"))(
        handle, property);
}

// The result is a copy, so it stays valid whatever the module later does with its own text.
QString Quarnel::DBServerGetPropStr(int handle, int property)
{
    return FromModule(Checked<QuarnelDBGetStrFn>("DBServerGetPropStr",
                                                 QStringLiteral("Не могу получить строковое значение из базы данных"))(
        handle, property));
}

// Closing can raise, both for an absent function and for codes 2 to 6, so a destructor that calls
// it has to catch.
void Quarnel::DBServerClosePart(int handle)
{
    RaiseDbError(Checked<QuarnelDBCloseInFn>("DBServerClosePart",
                                             QStringLiteral("Не могу закрыть раздел данных из базы данных"))(handle));
}

void Quarnel::DBServerCloseCollect(int handle)
{
    RaiseDbError(Checked<QuarnelDBCloseInFn>("DBServerCloseCollect",
                                             QStringLiteral("Не могу закрыть коллекцию данных из базы данных"))(handle));
}

// The code arrives through the pointer and may raise; the returned number is the module's separate
// result.
int Quarnel::DBServerClose(int handle)
{
    auto close = Checked<QuarnelDBCloseFn>("DBServerClose", QStringLiteral("Не могу закрыть базу данных"));
    int32_t code = -1;
    const int result = close(handle, &code);
    RaiseDbError(code);
    return result;
}
