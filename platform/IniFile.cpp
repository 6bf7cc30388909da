/*
 * Reads and edits INI settings as a list of lines, so that comments, blank lines and lines without
 * meaning survive a rewrite. Load decodes and parses the file, the helpers find or change lines by
 * index, and SavedBytes joins them again. TIniFile loads the file anew for each call and saves
 * after each change, while TMemIniFile loads once in its constructor and keeps changes in memory
 * until UpdateFile. Both fit and check a new entry before changing any line.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/MemoryLeft.h"
#include "platform/PlainFile.h"
#include "platform/StandardFault.h"
#include "platform/WholeFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

// One line of the file as read, with what it means.
struct TIniLine {
    // Other covers blank lines, comments and whatever cannot be parsed. Lookups pass over such
    // lines, and saving writes their text back.
    enum Kind { Other, Section, Key } kind = Other;
    QString text; // the line as it stands, without its line break
    QString name; // section or key name, trimmed
    // For a line read from the file this is trimmed and without its outer quotes; text still has
    // them.
    QString value;
};

struct TIniText {
    QList<TIniLine> lines;
    QString eol = QStringLiteral("\r\n");
};

namespace {

QString Unquote(const QString& v)
{
    // Only one matching pair comes off, and a lone quote stays. The caller trims before this, so
    // quotes are how a value keeps outer spaces: " x " in quotes yields the x with both spaces.
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

TIniLine ParseLine(const QString& raw)
{
    TIniLine line;
    line.text = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        // The last bracket closes the name, so "[a]b] tail" names the section "a]b" and the tail
        // is ignored. Without a closing bracket the line stays Other.
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = TIniLine::Section;
            line.name = t.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // The first "=" divides the line: "a=b=c" is the key "a" with the value "b=c". A line that
    // begins with "=" has no key and stays Other.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        const QString key = t.left(eq).trimmed();
        if (!key.isEmpty()) {
            line.kind = TIniLine::Key;
            line.name = key;
            line.value = Unquote(t.mid(eq + 1).trimmed());
        }
    }
    return line;
}

TIniText Parse(const QByteArray& bytes)
{
    TIniText ini;
    // A file of Unix lines keeps its lines; a new or Windows file gets CR LF.
    const qsizetype lf = bytes.indexOf('\n');
    // The first line break decides for the whole file, so a file with mixed breaks is saved with
    // one kind. A file with no break at all keeps the default CR LF.
    if (lf > 0 && bytes.at(lf - 1) != '\r')
        ini.eol = QStringLiteral("\n");
    else if (lf == 0)
        ini.eol = QStringLiteral("\n");
    QString text = FromCp1251(bytes);
    // A NUL byte ends nothing here; it is just an odd character of a skipped line.
    const QStringList raw = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString l = raw[i];
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        // "a\nb\n" splits into "a", "b" and an empty string. Keeping the last would add a blank
        // line on every save, since SavedBytes ends each line with a break.
        if (i == raw.size() - 1 && l.isEmpty())
            break; // the break after the last line
        ini.lines.append(ParseLine(l));
    }
    return ini;
}

TIniText Load(const QString& fileName)
{
    // A file that is not there is an empty one, not a fault to log.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return TIniText();
    QByteArray bytes;
    try {
        bytes = ReadPlainFileBytes(fileName, SettingsFileBound());
    } catch (const EFileRead& e) {
        // No plain file holds no settings (a write refuses it); a file
        // that holds what cannot be read is refused, never taken for empty.
        if (e.Error() == ENOENT || e.Error() == ENOTDIR || !NoPlainFileText(e.Error()).isEmpty())
            return TIniText();
        throw;
    }
    return RefusingStandardFaults([&] { return Parse(bytes); },
                                  [&](const QString& cause) { throw EFileRead(fileName, cause, ENOMEM); });
}

// Throws before WriteFileWhole is called, so a line that cannot be encoded leaves the file on disk
// as it was.
QByteArray SavedBytes(const QString& fileName, const TIniText& ini)
{
    QByteArray bytes;
    for (const TIniLine& l : ini.lines) {
        // Lines read keep their bytes, written ones were fitted: this holds.
        QString missing;
        if (!AppendToCodePage(bytes, l.text, TCodePage::Cp1251, &missing))
            throw Exception(QStringLiteral("Файл \"%1\": %2")
                                .arg(fileName, NotInCodePageText(l.text, missing, CodePageCaption(TCodePage::Cp1251))));
        AppendToCodePage(bytes, ini.eol, TCodePage::Cp1251);
    }
    return bytes;
}

void Save(const QString& fileName, const TIniText& ini)
{
    WriteFileWhole(fileName, SavedBytes(fileName, ini));
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first header of the section, -1 when absent.
qsizetype FindSection(const TIniText& ini, const QString& section)
{
    // When a section appears twice, lookups and key writes see only the first one; RemoveSection
    // takes away all of them.
    for (qsizetype i = 0; i < ini.lines.size(); ++i)
        if (ini.lines[i].kind == TIniLine::Section && SameName(ini.lines[i].name, section))
            return i;
    return -1;
}

// One past the last line of the section that starts at header.
qsizetype SectionEnd(const TIniText& ini, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < ini.lines.size() && ini.lines[i].kind != TIniLine::Section)
        ++i;
    return i;
}

// Returns an index into ini.lines, valid only until a line is inserted or removed. Of duplicate
// keys the first one counts.
qsizetype FindKey(const TIniText& ini, const QString& section, const QString& key)
{
    const qsizetype header = FindSection(ini, section);
    if (header < 0)
        return -1;
    const qsizetype end = SectionEnd(ini, header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (ini.lines[i].kind == TIniLine::Key && SameName(ini.lines[i].name, key))
            return i;
    return -1;
}

bool HasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A name or value as the file's code page holds it: a character it lacks as
// its nearest one, looked at so by the checks below ("＝" is written "=").
// One without refuses the write, naming the text.
QString Fitted(const QString& text, const QString& what)
{
    QString missing;
    QString fitted = FitToCodePage(text, TCodePage::Cp1251, &missing);
    if (!missing.isEmpty())
        throw Exception(what + QStringLiteral(": ") +
                        NotInCodePageText(text, missing, CodePageCaption(TCodePage::Cp1251)));
    return fitted;
}

// The section, key and value as written, each fitted; refused as a whole.
struct TIniEntry {
    QString section, key, value;
};

TIniEntry FittedEntry(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    return {Fitted(section, QStringLiteral("Имя секции \"%1\" в файле \"%2\"").arg(section, fileName)),
            Fitted(key, QStringLiteral("Имя ключа \"%1\" в файле \"%2\"").arg(key, fileName)),
            Fitted(value, QStringLiteral("Значение ключа \"%1\" в файле \"%2\"").arg(key, fileName))};
}

// Expects texts that Fitted has already converted, because the conversion itself can produce a "]"
// or "=".
void CheckWritable(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    // Such names or values would turn into other lines of the file.
    if (section.trimmed().isEmpty() || HasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw Exception(QStringLiteral("Недопустимое имя секции \"%1\" в файле \"%2\"").arg(section, fileName));
    // A key "a=b" with the value "c" would be read back as the key "a" with the value "b=c"; a
    // leading ";" or "[" would make the line a comment or a header.
    if (key.trimmed().isEmpty() || HasLineBreak(key) || key.contains(QLatin1Char('='))
        || key.trimmed().startsWith(QLatin1Char(';')) || key.trimmed().startsWith(QLatin1Char('[')))
        throw Exception(QStringLiteral("Недопустимое имя ключа \"%1\" в файле \"%2\"").arg(key, fileName));
    // An "=" is allowed in a value, since parsing divides the line at the first one only.
    if (HasLineBreak(value))
        throw Exception(QStringLiteral("Значение ключа \"%1\" в файле \"%2\" содержит перевод строки").arg(key, fileName));
}

void SetKey(TIniText& ini, const QString& section, const QString& key, const QString& value)
{
    const qsizetype at = FindKey(ini, section, key);
    if (at >= 0) {
        TIniLine& l = ini.lines[at];
        l.value = value;
        // The key keeps the spelling it has in the file, but the line is rebuilt: "  Key = 1" set
        // to 2 becomes "Key=2".
        l.text = l.name + QLatin1Char('=') + value;
        return;
    }
    TIniLine l;
    l.kind = TIniLine::Key;
    l.name = key.trimmed();
    l.value = value;
    l.text = l.name + QLatin1Char('=') + value;
    qsizetype header = FindSection(ini, section);
    if (header < 0) {
        // A new section goes to the end, apart from the one before it.
        if (!ini.lines.isEmpty() && !ini.lines.back().text.trimmed().isEmpty())
            ini.lines.append(ParseLine(QString()));
        // Going through ParseLine sets the kind and name along with the text, so the next
        // FindSection finds the new header.
        ini.lines.append(ParseLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
        ini.lines.append(l);
    } else {
        // After the section's last non-blank line, so that a blank line
        // between sections stays between them.
        qsizetype pos = SectionEnd(ini, header);
        // For the lines [A], x=1, blank, [B], the section ends at 3 and the position steps back to
        // 2, so the new key goes in before the blank line. The bound keeps it below the header
        // when the section holds only blank lines.
        while (pos > header + 1 && ini.lines[pos - 1].text.trimmed().isEmpty())
            --pos;
        ini.lines.insert(pos, l);
    }
}

bool RemoveSection(TIniText& ini, const QString& section)
{
    bool changed = false;
    // The search starts over after each removal because the indexes have shifted. Each pass
    // removes at least the header, so the loop ends.
    for (qsizetype header = FindSection(ini, section); header >= 0; header = FindSection(ini, section)) {
        // Comments and blank lines up to the next header go with the section.
        ini.lines.remove(header, SectionEnd(ini, header) - header);
        changed = true;
    }
    return changed;
}

QStringList SectionKeys(const TIniText& ini, const QString& section)
{
    QStringList out;
    const qsizetype header = FindSection(ini, section);
    if (header < 0)
        return out;
    const qsizetype end = SectionEnd(ini, header);
    // A repeated key is listed once, in its first spelling, which is also the one FindKey finds.
    for (qsizetype i = header + 1; i < end; ++i)
        if (ini.lines[i].kind == TIniLine::Key && !out.contains(ini.lines[i].name, Qt::CaseInsensitive))
            out.append(ini.lines[i].name);
    return out;
}

QString KeyValue(const TIniText& ini, const QString& section, const QString& key, const QString& defaultValue)
{
    const qsizetype i = FindKey(ini, section, key);
    // The default stands in for a missing key only; a key with nothing after "=" gives an empty
    // string.
    return i < 0 ? defaultValue : ini.lines[i].value;
}

// Accepts an optional sign, then decimal digits or hexadecimal ones after "$" or "0x". It leaves
// out untouched when it returns false.
bool ParseInt(QString t, int& out)
{
    t = t.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // toLongLong would accept a second sign: "--5" would lose one minus here, parse as -5 and be
    // negated to 5.
    if (t.isEmpty() || t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+'))
        return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    // v cannot be negative after the check above, so negating it does not overflow. The range is
    // tested after the sign is applied, which lets "-2147483648" through and refuses "2147483648".
    const qint64 s = neg ? -v : v;
    // Hexadecimal texts may spell the bit pattern of a negative number.
    if (base == 16 && !neg && v > INT32_MAX && v <= UINT32_MAX) {
        // "$FFFFFFFF" is 4294967295 and becomes -1. With a minus sign before it the text skips
        // this branch and fails the range test.
        out = static_cast<int>(static_cast<quint32>(v));
        return true;
    }
    if (s < INT32_MIN || s > INT32_MAX)
        return false;
    out = static_cast<int>(s);
    return true;
}

} // namespace

qint64 SettingsFileBound()
{
    // The smaller of a fixed cap and a share of what is left: 536870912 left gives 33554432, and
    // from 1073741824 upwards the cap of 67108864 holds.
    return std::min(qint64(64) << 20, MemoryLeft() / 16);
}

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return KeyValue(Load(m_fileName), section, key, defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int v = 0;
    // A missing key arrives as an empty string, which ParseInt refuses, so missing, malformed and
    // out-of-range values all give the default.
    return ParseInt(ReadString(section, key, QString()), v) ? v : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any number but 0 is true. Words such as "true" do not parse as numbers and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Fitting and checking come before Load, so a refused entry costs no file access. An accepted
    // one reads and rewrites the whole file, even when the value stays the same.
    const TIniEntry e = FittedEntry(m_fileName, section, key, value);
    CheckWritable(m_fileName, e.section, e.key, e.value);
    TIniText ini = Load(m_fileName);
    SetKey(ini, e.section, e.key, e.value);
    Save(m_fileName, ini);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // ReadBool goes through ReadInteger, so the value is stored as a digit and not as a word.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSections() const
{
    const TIniText ini = Load(m_fileName);
    QStringList out;
    // A section that appears several times is listed once, in its first spelling.
    for (const TIniLine& l : ini.lines)
        if (l.kind == TIniLine::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    return out;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    return SectionKeys(Load(m_fileName), section);
}

bool TIniFile::SectionExists(const QString& section) const
{
    // A header is enough: a section without keys exists.
    return FindSection(Load(m_fileName), section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(Load(m_fileName), section, key) >= 0;
}

void TIniFile::EraseSection(const QString& section)
{
    TIniText ini = Load(m_fileName);
    // The file is rewritten only if something was removed; a missing section leaves it untouched.
    if (RemoveSection(ini, section))
        Save(m_fileName, ini);
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    TIniText ini = Load(m_fileName);
    bool changed = false;
    // All duplicates of the key go, or a later one would come into view as its value. FindKey
    // looks only in the first section of that name, so a second section keeps its own.
    for (qsizetype at = FindKey(ini, section, key); at >= 0; at = FindKey(ini, section, key)) {
        ini.lines.removeAt(at);
        changed = true;
    }
    if (changed)
        Save(m_fileName, ini);
}

// ---------------------------------------------------------------------------

TMemIniFile::TMemIniFile(QString fileName)
    : m_fileName(std::move(fileName)), m_text(std::make_unique<TIniText>(Load(m_fileName)))
{
}

// Defined here because unique_ptr needs the complete TIniText, which is a type of this source
// file.
TMemIniFile::~TMemIniFile() = default;

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    // Reads from memory: it sees changes not yet saved, but nothing written to the file since the
    // constructor.
    return KeyValue(*m_text, section, key, defaultValue);
}

QStringList TMemIniFile::ReadSection(const QString& section) const { return SectionKeys(*m_text, section); }

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindKey(*m_text, section, key) >= 0;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const TIniEntry e = FittedEntry(m_fileName, section, key, value);
    CheckWritable(m_fileName, e.section, e.key, e.value);
    // Changes memory only; the change is lost if UpdateFile is not called, as the destructor does
    // not save.
    SetKey(*m_text, e.section, e.key, e.value);
}

void TMemIniFile::EraseSection(const QString& section) { RemoveSection(*m_text, section); }

// The line break style stays, so a file cleared and filled again keeps the breaks it had.
void TMemIniFile::Clear() { m_text->lines.clear(); }

// Writes even when nothing has changed, and replaces whatever the file holds by then, including
// changes made by others since it was loaded.
void TMemIniFile::UpdateFile() const { Save(m_fileName, *m_text); }

// Gives the bytes UpdateFile would write without touching the disk, and throws in the same way for
// a line the code page cannot hold.
QByteArray TMemIniFile::FileBytes() const { return SavedBytes(m_fileName, *m_text); }
