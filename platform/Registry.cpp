#include "platform/Registry.h"

#include "platform/FolderSteps.h"

#include "platform/IniFile.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The store's file, named without reading it: the store reads its file as
// soon as it is made, and a device would never end.
QString StoreFile()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvek~probe"));
    return QFileInfo(probe.fileName()).absolutePath() + QStringLiteral("/Talvek.conf");
}

QStringList SplitKeyPath(const QString& keyPath)
{
    QString p = keyPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool SamePath(const QStringList& a, const QStringList& b, qsizetype count)
{
    if (a.size() < count || b.size() < count)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ------------------------------------------------------------ the file
//
// The file is read line by line, the way the store writes it: a value never
// runs on into the next line, whatever a line of another writer holds (an
// open quote, a backslash at its end), so the store's own lines always read
// back, and the lines it does not own are kept byte for byte.

// A key or section as the file spells it: its parts with "\" between
// them, in each %XX or %UXXXX for one character, other bytes UTF-8.
QStringList UnescapedPath(const QByteArray& text)
{
    QStringList parts;
    QString part;
    QByteArray run;
    auto flush = [&] {
        part += QString::fromUtf8(run);
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            flush();
            if (!part.isEmpty())
                parts << part;
            part.clear();
            continue;
        }
        if (c == '%') {
            const bool wide = i + 1 < text.size() && text[i + 1] == 'U';
            const int digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            int code = 0;
            bool ok = from + digits <= text.size();
            for (int k = 0; ok && k < digits; ++k) {
                const int d = HexDigit(text[from + k]);
                ok = d >= 0;
                code = code * 16 + d;
            }
            if (ok) {
                flush();
                part += QChar(char16_t(code));
                i = from + digits - 1;
                continue;
            }
        }
        run += c;
    }
    flush();
    if (!part.isEmpty())
        parts << part;
    return parts;
}

// One part of a key as the file spells it: letters, digits and "_-." as
// they are, anything else (a "/" or "\" of a name too) as %XX or %UXXXX.
QByteArray EscapedPart(const QString& part)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar c : part) {
        const char16_t ch = c.unicode();
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
            ch == u'-' || ch == u'.')
            out += char(ch);
        else if (ch <= 0xFF)
            out += '%' + QByteArray(1, hex[ch >> 4]) + hex[ch & 15];
        else
            out += "%U" + QByteArray(1, hex[ch >> 12]) + hex[(ch >> 8) & 15] + hex[(ch >> 4) & 15] + hex[ch & 15];
    }
    return out;
}

QByteArray EscapedPath(const QStringList& parts)
{
    QByteArray out;
    for (const QString& part : parts)
        out += (out.isEmpty() ? "" : "\\") + EscapedPart(part);
    return out;
}

// The header of a group's section: "General" holds the keys outside any
// group, so a group of that name (in any letter case) is spelt otherwise.
QByteArray SectionHeader(const QString& group)
{
    if (group.isEmpty())
        return "[General]";
    if (group == QLatin1String("General"))
        return "[%General]";
    if (group.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return "[%" + QByteArray::number(group[0].unicode(), 16).toUpper() + EscapedPart(group.mid(1)) + ']';
    return '[' + EscapedPart(group) + ']';
}

QStringList SectionGroup(const QByteArray& name)
{
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return {QStringLiteral("General")};
    return UnescapedPath(name);
}

// A string value: quoted so that commas, spaces and "=" stay in it, every
// control character escaped, so that it stays on its line.
QByteArray QuotedValue(const QString& value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = (value.startsWith(u'@') ? QStringLiteral("@") + value : value).toUtf8();
    QByteArray out = "\"";
    bool afterHex = false;
    for (const char c : utf8) {
        const bool hexDigit = HexDigit(c) >= 0;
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

// The text of a value's line after "="; nullopt for what is no string (a
// list, a value of another type).
std::optional<QString> ValueText(const QByteArray& raw)
{
    QString out;
    QByteArray run;
    auto flush = [&] {
        out += QString::fromUtf8(run);
        run.clear();
    };
    bool quoted = false;
    qsizetype blanks = 0;  // unquoted blanks at the end, dropped
    qsizetype i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    while (i < raw.size()) {
        const char c = raw[i++];
        if (c == '"') {
            quoted = !quoted;
            blanks = 0;
            continue;
        }
        if (!quoted && c == ';')
            break;  // the rest of the line is a comment
        if (!quoted && c == ',')
            return std::nullopt;  // a list
        if (!quoted && (c == ' ' || c == '\t')) {
            run += c;
            ++blanks;
            continue;
        }
        blanks = 0;
        if (c != '\\') {
            run += c;
            continue;
        }
        if (i == raw.size())
            break;
        const char e = raw[i++];
        switch (e) {
        case 'a': run += '\a'; break;
        case 'b': run += '\b'; break;
        case 'f': run += '\f'; break;
        case 'n': run += '\n'; break;
        case 'r': run += '\r'; break;
        case 't': run += '\t'; break;
        case 'v': run += '\v'; break;
        case '"':
        case '\'':
        case '\\':
        case '?': run += e; break;
        case 'x':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            const bool hex = e == 'x';
            uint code = hex ? 0 : uint(e - '0');
            while (i < raw.size()) {
                const int d = hex ? HexDigit(raw[i]) : (raw[i] >= '0' && raw[i] <= '7' ? raw[i] - '0' : -1);
                if (d < 0)
                    break;
                code = (code * (hex ? 16 : 8) + uint(d)) & 0xFFFF;
                ++i;
            }
            flush();
            out += QChar(char16_t(code));
            break;
        }
        default: break;  // an escape of nothing known stands for nothing
        }
    }
    flush();
    out.chop(blanks);
    if (!out.startsWith(u'@'))
        return out;
    if (out.startsWith(QLatin1String("@@")))
        return out.mid(1);
    if (out.endsWith(u')')) {
        for (const char* kind : {"@ByteArray(", "@String("})
            if (out.startsWith(QLatin1String(kind)))
                return out.mid(qsizetype(std::strlen(kind))).chopped(1);
        for (const char* kind : {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point(", "@Invalid("})
            if (out.startsWith(QLatin1String(kind)))
                return std::nullopt;
    }
    return out;
}

struct TStoreFile {
    struct TEntry {
        QStringList Path;   // the group's parts and the value's name
        qsizetype Line = 0;
        QByteArray Value;   // the text after "="
    };
    struct TSection {
        QStringList Group;
        qsizetype Header = -1;  // -1: the lines before any header
        qsizetype End = 0;      // after its last line that is not blank
        bool HasEntries = false;
    };

    QList<QByteArray> Lines;  // as in the file, without their line feed
    std::vector<TEntry> Entries;
    std::vector<TSection> Sections;

    explicit TStoreFile(const QByteArray& bytes)
    {
        Lines = bytes.split('\n');
        if (!Lines.isEmpty() && Lines.last().isEmpty())
            Lines.removeLast();
        Sections.push_back({});
        for (qsizetype i = 0; i < Lines.size(); ++i) {
            QByteArray text = Lines[i];
            if (i == 0 && text.startsWith("\xEF\xBB\xBF"))
                text.remove(0, 3);
            text = text.trimmed();
            if (text.isEmpty())
                continue;
            if (text.startsWith('[')) {
                const qsizetype close = text.indexOf(']');
                Sections.push_back({SectionGroup((close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed()), i, i + 1});
                continue;
            }
            Sections.back().End = i + 1;
            if (text.startsWith(';'))
                continue;
            const qsizetype eq = text.indexOf('=');
            if (eq <= 0)
                continue;  // no value: nothing the store reads
            const QStringList name = UnescapedPath(text.left(eq).trimmed());
            if (name.isEmpty())
                continue;
            Entries.push_back({Sections.back().Group + name, i, text.mid(eq + 1)});
            Sections.back().HasEntries = true;
        }
    }

    // The value of a path; of several, the last in the file.
    const TEntry* Find(const QStringList& path) const
    {
        for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
            if (it->Path.size() == path.size() && SamePath(it->Path, path, path.size()))
                return &*it;
        return nullptr;
    }

    std::optional<QString> Read(const QStringList& path) const
    {
        const TEntry* e = Find(path);
        return e ? ValueText(e->Value) : std::nullopt;
    }

    bool KeyExists(const QStringList& path) const
    {
        for (const TEntry& e : Entries)
            if (e.Path.size() > path.size() && SamePath(e.Path, path, path.size()))
                return true;
        return false;
    }

    // The path spelt as the file already spells each of its parts.
    QStringList Spelt(QStringList path) const
    {
        for (qsizetype k = 0; k < path.size(); ++k)
            for (const TEntry& e : Entries)
                if ((k + 1 < path.size() ? e.Path.size() > k + 1 : e.Path.size() == path.size())
                    && SamePath(e.Path, path, k + 1)) {
                    path[k] = e.Path[k];
                    break;
                }
        return path;
    }

    // The file with the one value set; every other line stays as it is.
    QByteArray WithValue(const QStringList& path, const QString& value) const
    {
        QList<QByteArray> lines = Lines;
        if (const TEntry* e = Find(path)) {
            QByteArray& line = lines[e->Line];
            const bool cr = line.endsWith('\r');
            line = line.left(line.indexOf('=') + 1) + QuotedValue(value) + (cr ? "\r" : "");
        } else {
            // The group's first part names the section, the rest goes with
            // the value's name.
            const QStringList group = path.mid(0, path.size() > 1 ? 1 : 0);
            const QByteArray line = EscapedPath(path.mid(group.size())) + '=' + QuotedValue(value);
            const TSection* into = nullptr;
            for (const TSection& s : Sections)
                if ((s.Header >= 0 || s.HasEntries) && s.Group.size() == group.size()
                    && SamePath(s.Group, group, group.size()))
                    into = &s;
            if (into) {
                lines.insert(into->End, line);
            } else {
                if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                    lines << QByteArray();
                lines << SectionHeader(group.value(0)) << line;
            }
        }
        return lines.join('\n') + '\n';
    }
};

// The store's bytes; none when there is no file. Only a plain file of a
// settings file's size is read: anything else keeps no settings, and is
// refused to a writer, who would lose what it holds.
QByteArray ReadStore(const QString& file)
{
    if (!QFileInfo::exists(file))
        return QByteArray();
    try {
        return ReadPlainFileBytes(file, SettingsFileBound());
    } catch (const EFileRead& e) {
        if (e.Error() == ENOENT || e.Error() == ENOTDIR)
            return QByteArray();
        throw EFileWrite(file, e.Cause(), e.Error());
    }
}

// What the store holds, for a reader: nothing when the file cannot be read.
TStoreFile Store()
{
    try {
        return TStoreFile(ReadStore(StoreFile()));
    } catch (const EFileWrite&) {
        return TStoreFile(QByteArray());
    }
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
    return Store().KeyExists(SplitKeyPath(keyPath));
}

bool RegValueExists(const QString& keyPath, const QString& name)
{
    return Store().Find(SplitKeyPath(keyPath) << name) != nullptr;
}

std::optional<QString> RegReadString(const QString& keyPath, const QString& name)
{
    return Store().Read(SplitKeyPath(keyPath) << name);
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
    // Written whole by the store itself: a save that is cut or fails keeps
    // the old file, and a device or folder in its place is refused.
    const QString file = StoreFile();
    // A user's first setting may come before the settings folder exists.
    const QString folder = QFileInfo(file).absolutePath();
    MakeFolderPath(folder);
    CheckPlainFileTarget(file);
    const TStoreLock lock(folder);
    const TStoreFile before(ReadStore(file));
    const QStringList path = before.Spelt(SplitKeyPath(keyPath) << name);
    const QByteArray after = before.WithValue(path, value);
    // A save is done only when the value reads back: first from what is to
    // be written, then from the file itself.
    if (TStoreFile(after).Read(path) != value)
        throw EFileWrite(file, QStringLiteral("Значение не читается обратно; файл оставлен без изменений."));
    WriteFileWhole(file, after);
    const QByteArray written = ReadStore(file);
    if (written != after || TStoreFile(written).Read(path) != value)
        throw EFileWrite(file, QStringLiteral("Записанное значение не читается обратно."));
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
