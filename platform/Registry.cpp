#include "platform/Registry.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QSettings OpenStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvek"));
}

// The store's file, named without reading it: the store reads its file as
// soon as it is made, and a device would never end.
QString StoreFile()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvek~probe"));
    return QFileInfo(probe.fileName()).absolutePath() + QStringLiteral("/Talvek.conf");
}

// Only a plain file is read; anything else keeps no settings.
bool StoreReadable()
{
    const QFileInfo file(StoreFile());
    return !file.exists() || file.isFile();
}

QStringList SplitKeyPath(const QString& keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString FindNoCase(const QStringList& names, const QString& wanted)
{
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

// Walks the key path group by group, taking the stored spelling of each
// existing component. Returns false when a component is missing; with
// create set the missing ones are entered with the given spelling.
bool EnterKey(QSettings& s, const QString& keyPath, bool create)
{
    const QStringList parts = SplitKeyPath(keyPath);
    for (const QString& part : parts) {
        QString stored = FindNoCase(s.childGroups(), part);
        if (stored.isEmpty()) {
            if (!create)
                return false;
            stored = part;
        }
        s.beginGroup(stored);
    }
    return true;
}

QString StoredValueName(QSettings& s, const QString& name)
{
    return FindNoCase(s.childKeys(), name);
}

// A key as the settings file spells it: letters, digits and "_-." as they
// are, "/" as "\\", anything else as %XX or %UXXXX.
QByteArray EscapedKey(const QString& key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar c : key) {
        const char16_t ch = c.unicode();
        if (ch == u'/')
            out += '\\';
        else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
                 ch == u'-' || ch == u'.')
            out += char(ch);
        else if (ch <= 0xFF)
            out += '%' + QByteArray(1, hex[ch >> 4]) + hex[ch & 15];
        else
            out += "%U" + QByteArray(1, hex[ch >> 12]) + hex[(ch >> 8) & 15] + hex[(ch >> 4) & 15] + hex[ch & 15];
    }
    return out;
}

// A string value, quoted so that commas, spaces and "=" stay in it.
QByteArray QuotedValue(const QString& value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = (value.startsWith(u'@') ? QStringLiteral("@") + value : value).toUtf8();
    QByteArray out = "\"";
    bool afterHex = false;
    for (const char c : utf8) {
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // A hex escape takes every hex digit after it: such a digit is escaped too.
        if (uchar(c) < 0x20 || c == 0x7F || (afterHex && hexDigit)) {
            out += "\\x" + QByteArray(1, hex[uchar(c) >> 4]) + hex[uchar(c) & 15];
            afterHex = true;
            continue;
        }
        afterHex = false;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The file with the one value set: the other lines stay as they are.
QByteArray WithValue(const QByteArray& file, const QString& key, const QString& value)
{
    const qsizetype slash = key.indexOf(u'/');
    QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QByteArray header = '[' + (slash >= 0 && section == QLatin1String("General") ? QByteArray("%General")
                                                                                        : EscapedKey(section)) + ']';
    const QByteArray name = EscapedKey(slash < 0 ? key : key.mid(slash + 1));
    const QByteArray line = name + '=' + QuotedValue(value);
    QList<QByteArray> lines = file.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype at = -1;  // after the last line of the section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray text = lines[i].trimmed();
        if (text.startsWith('[')) {
            if (at >= 0)
                break;
            if (text == header)
                at = i + 1;
            continue;
        }
        if (at < 0)
            continue;
        if (text.isEmpty())
            continue;
        if (text.left(text.indexOf('=')).trimmed() == name) {
            lines[i] = line;
            return lines.join('\n') + '\n';
        }
        at = i + 1;
    }
    if (at >= 0) {
        lines.insert(at, line);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << header << line;
    }
    return lines.join('\n') + '\n';
}

// Keeps other writers of the store out for a read, change and write: a lock
// on the folder, which goes with the process (a kill leaves no lock file).
class TStoreLock {
public:
    explicit TStoreLock(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~TStoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

private:
    int m_fd;
};

} // namespace

bool RegKeyExists(const QString& keyPath)
{
    if (!StoreReadable())
        return false;
    QSettings s = OpenStore();
    if (!EnterKey(s, keyPath, false))
        return false;
    return !s.childKeys().isEmpty() || !s.childGroups().isEmpty();
}

bool RegValueExists(const QString& keyPath, const QString& name)
{
    if (!StoreReadable())
        return false;
    QSettings s = OpenStore();
    return EnterKey(s, keyPath, false) && !StoredValueName(s, name).isEmpty();
}

std::optional<QString> RegReadString(const QString& keyPath, const QString& name)
{
    if (!StoreReadable())
        return std::nullopt;
    QSettings s = OpenStore();
    if (!EnterKey(s, keyPath, false))
        return std::nullopt;
    const QString stored = StoredValueName(s, name);
    if (stored.isEmpty())
        return std::nullopt;
    const QVariant v = s.value(stored);
    // A list or other structured value is not a registry string.
    if (!v.canConvert<QString>() || v.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return v.toString();
}

QString RegReadString(const QString& keyPath, const QString& name, const QString& defaultValue)
{
    return RegReadString(keyPath, name).value_or(defaultValue);
}

int RegReadInteger(const QString& keyPath, const QString& name, int defaultValue)
{
    const std::optional<QString> text = RegReadString(keyPath, name);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

void RegWriteString(const QString& keyPath, const QString& name, const QString& value)
{
    // The store's own saving commits a cut file when its last write fails
    // and replaces a device it is linked to: the file is written here whole.
    const QString file = StoreFile();
    // A user's first setting may come before the settings folder exists.
    const QString folder = QFileInfo(file).absolutePath();
    QDir().mkpath(folder);
    CheckPlainFileTarget(file);
    const TStoreLock lock(folder);
    QString key;
    {
        QSettings s = OpenStore();
        EnterKey(s, keyPath, true);
        const QString stored = StoredValueName(s, name);
        key = (s.group().isEmpty() ? QString() : s.group() + u'/') + (stored.isEmpty() ? name : stored);
    }
    QByteArray before;
    QFile old(file);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            throw EFileWrite(file, QStringLiteral("Нет права на чтение этого файла."));
        before = old.readAll();
        old.close();
    }
    WriteFileWhole(file, WithValue(before, key, value));
}

void RegWriteInteger(const QString& keyPath, const QString& name, int value)
{
    RegWriteString(keyPath, name, QString::number(value));
}

bool IsChiefRights()
{
    const std::optional<QString> rights =
        RegReadString(QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security"), QStringLiteral("Rights"));
    return rights && *rights == QLatin1String("Chief");
}
