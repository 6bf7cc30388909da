/*
 * Turns a base name into the store that serves it and forwards every operation to that store. A
 * name is first resolved through a process-wide redirection list, then matched against the disk
 * or, if it begins with a tilde, handed on as a database store name. Create, Open and OpenReadOnly
 * resolve the name, replace the current store with a new one of the fitting kind and open it under
 * the resolved name. The remaining store operations go through Store(), which throws until one of
 * the openings has put a store in place. The refusal table at the end uses the same name
 * resolution for its keys, and the scope guard ties Close to the lifetime of an object.
 */
#include "configbase/ConfigBase.h"

#include "configbase/ConfigBaseFile.h"

#include "platform/Paths.h"

#include <QDir>

namespace {

// Taken once, when the program starts: later changes of the working folder
// must not move the bases.
const QString g_defaultFolder = [] {
    QString folder = QDir::currentPath();
    // ResolveDatFileName appends a bare name directly to this folder, so it must end in a
    // separator. A root folder already has one and gets no second.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}();

// Lines of the form NAME|PATH. RegisterDatFilePath replaces the line of a known name, so a name
// has one line at most, whatever its letter case.
QStringList g_datPaths;

const QString kNoStore = QStringLiteral(
    "Перед началом работы с метаданными необходимо создать новое или открыть существующее хранилище "
    "метаданных");

bool IsDatabaseStoreName(const QString& name)
{
    return name.startsWith(QLatin1Char('~'));
}

// The key of a redirection line: the text before its first "|"; a line that
// starts with "|" has none.
QString LineKey(const QString& line)
{
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    // A bar at 0 (no key) and a missing bar (-1) both give an empty key, which FindLine skips.
    return bar > 0 ? line.left(bar) : QString();
}

qsizetype FindLine(const QString& name)
{
    for (qsizetype i = 0; i < g_datPaths.size(); ++i) {
        const QString key = LineKey(g_datPaths[i]);
        if (!key.isEmpty() && QString::compare(key, name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool HasFolderPart(const QString& name)
{
    // A colon counts too, so a name such as "D:base.dat" is taken as a path and bypasses the
    // redirection list.
    return name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':'));
}

bool NamesFolder(const QString& path)
{
    return path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char(':'));
}

// Paths in the system's settings use backslashes; on disk each folder and the
// file may differ in letter case from how the settings spell them. A file that
// does not exist yet keeps its own name in the folder found on disk.
QString MatchOnDisk(const QString& path)
{
    const QString base = QDir::currentPath();
    const QString existing = FindExistingPath(path, base);
    if (!existing.isEmpty())
        return existing;
    const QString full = ResolveSysPath(path, base);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    // With no folder before the file name, or only the root, there is no folder spelling to look
    // for.
    if (slash <= 0)
        return full;
    const QString folder = FindExistingPath(full.left(slash), base);
    // The tail keeps its leading slash. For "/srv/bases/New.dat" the slash is at 10: "/srv/bases"
    // is looked up, and if the disk has "/srv/Bases", the result is "/srv/Bases/New.dat".
    return folder.isEmpty() ? full : folder + full.mid(slash);
}

} // namespace

// ---------------------------------------------------------------------------
// Redirection

void RegisterDatFilePath(const QString& name, const QString& path)
{
    // A line with an empty name would have no key, so it could be neither found nor removed later.
    if (name.isEmpty())
        return;
    const qsizetype i = FindLine(name);
    if (i < 0) {
        if (!path.isEmpty())
            g_datPaths.append(name + QLatin1Char('|') + path);
    } else if (path.isEmpty()) {
        // Registering an empty path is the way to drop a redirection; for an unknown name it does
        // nothing.
        g_datPaths.removeAt(i);
    } else {
        // Replaced in place: the line keeps its position in the list but takes the new spelling of
        // the name.
        g_datPaths[i] = name + QLatin1Char('|') + path;
    }
}

QString LookupDatFilePath(const QString& name)
{
    const qsizetype i = FindLine(name);
    if (i < 0)
        return QString();
    const QString& line = g_datPaths[i];
    // Cuts at the first bar only, as LineKey does, so "MAIN|/srv/a.dat" has its bar at 4 and
    // yields the text from 5 on.
    return line.mid(line.indexOf(QLatin1Char('|')) + 1);
}

// The order of the tests matters: the database mark and an explicit folder both win over the
// redirection list. A redirection is followed one step only; its target is not looked up in the
// list again.
QString ResolveDatFileName(const QString& name)
{
    if (IsDatabaseStoreName(name))
        return name;
    if (HasFolderPart(name))
        return MatchOnDisk(name);
    const QString redirection = LookupDatFilePath(name);
    if (redirection.isEmpty())
        return MatchOnDisk(g_defaultFolder + name);
    // Returned untouched, since MakeStore recognises a database store by the first character of
    // the resolved name.
    if (IsDatabaseStoreName(redirection))
        return redirection;
    if (NamesFolder(redirection)) {
        QString folder = redirection;
        // A bare drive needs a slash before the name is joined: "D:" and "base.dat" become
        // "D:/base.dat".
        if (folder.endsWith(QLatin1Char(':')))
            folder += QLatin1Char('/');
        return MatchOnDisk(folder + name);
    }
    return MatchOnDisk(redirection);
}

void ClearDatFilePaths()
{
    g_datPaths.clear();
}

QStringList GetDatFileRedirections()
{
    return g_datPaths;
}

QString GetDefaultDatFolder()
{
    return g_defaultFolder;
}


// ---------------------------------------------------------------------------
// TConfigBase

TConfigBase::~TConfigBase()
{
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; the store has reported its error.
    }
}

// Checked at every call, so using the facade before an opening or after Close raises an exception
// instead of reaching a null store.
TCustomConfigBase& TConfigBase::Store()
{
    if (!m_store)
        throw Exception(kNoStore);
    return *m_store;
}

// Expects a name already resolved, because a plain name may be redirected to a database store. The
// old store is closed first, so when this throws no store is left in use.
TCustomConfigBase& TConfigBase::MakeStore(const QString& resolvedName)
{
    Close();
    if (IsDatabaseStoreName(resolvedName)) {
        IConfigBaseDBStores* stores = TService<IConfigBaseDBStores>::Find();
        if (!stores)
            throw EConfigBase(QStringLiteral("Хранилище метаданных в базе данных недоступно: ") + resolvedName);
        m_store = stores->NewStore();
        if (!m_store)
            throw EConfigBase(QStringLiteral("Хранилище метаданных в базе данных недоступно: ") + resolvedName);
    } else {
        m_store = std::make_unique<TConfigBaseFile>();
    }
    return *m_store;
}

bool TConfigBase::Create(const QString& name, int blockSize)
{
    const QString resolved = ResolveDatFileName(name);
    // The store is installed before it is asked to create or open anything. If that fails, it
    // stays in place until Close or the next opening, so GetStore() being non-null does not prove
    // success.
    return MakeStore(resolved).Create(resolved, blockSize);
}

bool TConfigBase::Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold)
{
    const QString resolved = ResolveDatFileName(name);
    return MakeStore(resolved).Open(resolved, create, typeCode, priorityThreshold);
}

bool TConfigBase::OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                               int priorityThreshold)
{
    const QString resolved = ResolveDatFileName(name);
    return MakeStore(resolved).OpenReadOnly(readOnly, resolved, create, typeCode, priorityThreshold);
}

// Unlike Open, the new store is installed only once it has succeeded. The previous store is closed
// in either case, so a false result leaves none.
bool TConfigBase::OpenImageOf(const TConfigBaseFile& first)
{
    Close();
    auto store = std::make_unique<TConfigBaseFile>();
    if (!store->OpenImageOf(first))
        return false;
    m_store = std::move(store);
    return true;
}

void TConfigBase::Close()
{
    // Closing twice does nothing the second time, so an explicit Close may precede the destructor
    // or a TCfgBaseOpen guard.
    if (!m_store)
        return;
    // The store is forgotten even when its Close fails.
    std::unique_ptr<TCustomConfigBase> store = std::move(m_store);
    store->Close();
}

// Handles pass through unchanged, so they have meaning only to the store that issued them and must
// not be kept across a Close or a new opening.
const TCfgDescriptor* TConfigBase::GetHandleInfo(int handle) { return Store().GetHandleInfo(handle); }
bool TConfigBase::IsReadOnly() { return Store().IsReadOnly(); }
bool TConfigBase::FirstProperty(int collection, TCfgPropertyRec& rec) { return Store().FirstProperty(collection, rec); }
bool TConfigBase::NextProperty(int collection, TCfgPropertyRec& rec) { return Store().NextProperty(collection, rec); }

int TConfigBase::OpenPart(int parent, const QString& name, bool create) { return Store().OpenPart(parent, name, create); }
bool TConfigBase::DeletePart(int parent, const QString& name) { return Store().DeletePart(parent, name); }
void TConfigBase::ClosePart(int part) { Store().ClosePart(part); }
int TConfigBase::OpenCollection(int part, const QString& name, bool create)
{
    return Store().OpenCollection(part, name, create);
}
bool TConfigBase::DeleteCollection(int part, const QString& name) { return Store().DeleteCollection(part, name); }
void TConfigBase::CloseCollection(int collection) { Store().CloseCollection(collection); }
bool TConfigBase::FindFirst(int part, QString& name, TCfgSearchRec& rec) { return Store().FindFirst(part, name, rec); }
bool TConfigBase::FindNext(int part, QString& name, TCfgSearchRec& rec) { return Store().FindNext(part, name, rec); }

bool TConfigBase::ReadBool(int c, int n, bool& v) { return Store().ReadBool(c, n, v); }
bool TConfigBase::ReadByte(int c, int n, uint8_t& v) { return Store().ReadByte(c, n, v); }
bool TConfigBase::ReadShort(int c, int n, int16_t& v) { return Store().ReadShort(c, n, v); }
bool TConfigBase::ReadInt(int c, int n, int32_t& v) { return Store().ReadInt(c, n, v); }
bool TConfigBase::ReadLong(int c, int n, int32_t& v) { return Store().ReadLong(c, n, v); }
bool TConfigBase::ReadFloat(int c, int n, double& v) { return Store().ReadFloat(c, n, v); }
bool TConfigBase::ReadString(int c, int n, QString& v) { return Store().ReadString(c, n, v); }
bool TConfigBase::ReadBinary(int c, int n, void* buffer, int size) { return Store().ReadBinary(c, n, buffer, size); }

void TConfigBase::WriteBool(int c, int n, bool v) { Store().WriteBool(c, n, v); }
void TConfigBase::WriteByte(int c, int n, uint8_t v) { Store().WriteByte(c, n, v); }
void TConfigBase::WriteShort(int c, int n, int16_t v) { Store().WriteShort(c, n, v); }
void TConfigBase::WriteInt(int c, int n, int32_t v) { Store().WriteInt(c, n, v); }
void TConfigBase::WriteLong(int c, int n, int32_t v) { Store().WriteLong(c, n, v); }
void TConfigBase::WriteFloat(int c, int n, double v) { Store().WriteFloat(c, n, v); }
void TConfigBase::WriteText(int c, int n, const char* text) { Store().WriteText(c, n, text); }
void TConfigBase::WriteString(int c, int n, const QString& v) { Store().WriteString(c, n, v); }
void TConfigBase::WriteBinary(int c, int n, const void* buffer, int size) { Store().WriteBinary(c, n, buffer, size); }
int TConfigBase::GetBinarySize(int c, int n) { return Store().GetBinarySize(c, n); }

int TConfigBase::OpenPath(int parent, const QString& path, bool lastIsCollection, bool create)
{
    return Store().OpenPath(parent, path, lastIsCollection, create);
}

void TConfigBase::GetVersion(uint8_t& version, QString& typeCode) { Store().GetVersion(version, typeCode); }
void TConfigBase::SetVersion(uint8_t version, const QString& typeCode) { Store().SetVersion(version, typeCode); }
bool TConfigBase::GetPriority(uint8_t& value) { return Store().GetPriority(value); }
QString TConfigBase::PriorityRefusal(int threshold) { return Store().PriorityRefusal(threshold); }

// The base must be open, or Store() throws. The key is the resolved name, so different spellings
// of one file meet in one entry. An empty answer adds nothing and leaves an earlier entry for the
// file as it was.
void TPriorityRefusals::Note(TConfigBase& base, const QString& file, int threshold)
{
    const QString why = base.PriorityRefusal(threshold);
    if (!why.isEmpty())
        m_files.insert(ResolveDatFileName(file), why);
}

QString TPriorityRefusals::Of(const QString& file) const
{
    // Asked at every selection: the name is matched on the disk only when
    // some file was refused.
    return m_files.isEmpty() ? QString() : m_files.value(ResolveDatFileName(file));
}

void TConfigBase::SetPriority(uint8_t value) { Store().SetPriority(value); }

// ---------------------------------------------------------------------------
// TCfgBaseOpen

TCfgBaseOpen::TCfgBaseOpen(TCustomConfigBase& base, const QString& name, bool create, const QString& typeCode)
    : m_base(base)
{
    try {
        // A false result is not an exception: the object is still built, IsOpen() tells the
        // outcome, and the destructor closes the base all the same.
        m_opened = m_base.Open(name, create, typeCode, 0);
    } catch (...) {
        // The destructor will not run: close here, as it would have.
        try {
            // An error from this Close is dropped so that the rethrow below passes on the original
            // opening error.
            m_base.Close();
        } catch (...) {
        }
        throw;
    }
}

// The base is held by reference and must outlive this object.
TCfgBaseOpen::~TCfgBaseOpen()
{
    try {
        m_base.Close();
    } catch (...) {
        // Closing reports its own errors; a destructor must not throw.
    }
}
