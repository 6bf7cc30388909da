/*
 * Writes the parts and collections of a configuration base as indentable, line-based text and
 * reads such text back. Dumping walks the base depth first, turns each property into a "number,
 * TYPE=value" entry and gathers the output in a buffer before it goes to the device. Loading runs
 * in two passes: a reader with one cursor builds a tree of nodes, then a second walk creates the
 * parts and collections and writes their properties. The two directions share the type names, the
 * escapes and the term limits, so a change to one side has to be matched on the other. The
 * outermost functions show errors in a message box and then throw EAbort, which the wrappers let
 * through.
 */
#include "configbase/ConfigBaseText.h"

#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "platform/CodePage.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int kTermLimit = 11;
// FormatCfgDouble keeps to this limit as well, so that a dumped number always fits the term the
// loader is willing to read.
constexpr int kValueLimit = 26;
// Affects the layout only: a full row holds 25 * 2 digits and 24 blanks, 74 characters between the
// apostrophes. The reader accepts rows of other lengths.
constexpr int kBytesPerLine = 25;

// Indexed directly by the property's type code, so the order must follow the codes; the empty
// entry fills index 0, which PropertyLine rejects.
const char* const kTypeNames[] = {"", "WORD", "DWORD", "DOUBLE", "STR", "BINARY", "BYTE", "BOOL"};

// ---------------------------------------------------------------------------
// Dump

void AppendQuoted(QByteArray& out, const QByteArray& text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            // ReadQuoted refuses raw control bytes, so they must go out as exactly two hex digits:
            // byte 127 gives 127 >> 4 = 7 and 127 & 15 = 15, written \x7F. Bytes from 128 up pass
            // unchanged.
            if (c < 32 || c == 127) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Appends a block that begins on a new line, so the entry reads "BINARY=" and the rows follow
// below it. An empty array gives BEGIN directly followed by END.
void AppendByteBlock(QByteArray& out, const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "\r\nBEGIN\r\n";
    for (qsizetype start = 0; start < bytes.size(); start += kBytesPerLine) {
        const qsizetype end = std::min<qsizetype>(start + kBytesPerLine, bytes.size());
        out += "  '";
        for (qsizetype i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (i > start)
                out += ' ';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        out += "'\r\n";
    }
    // No line end here: the caller hands the finished entry to Line, which adds it.
    out += "END";
}

QByteArray ReadRawValue(TCustomConfigBase& base, int collection, const TCfgPropertyRec& rec)
{
    // A negative size counts as zero, and for size zero the base is not asked at all; the result
    // is then an empty array.
    QByteArray bytes(std::max(rec.Size, 0), '\0');
    if (rec.Size > 0 && !base.ReadBinary(collection, rec.Number, bytes.data(), rec.Size))
        throw EConfigBase(QStringLiteral("Не удалось получить значение двоичного свойства ")
                          + QString::number(rec.Number));
    return bytes;
}

[[noreturn]] void RaiseReadFailed(int number)
{
    throw EConfigBase(QStringLiteral("Не удалось получить значение свойства ") + QString::number(number));
}

// Collects output and passes it to the device in larger pieces. The destructor does not flush, so
// the user of the class must call Flush after the last line; an exception drops whatever is still
// buffered.
class TDumpWriter {
public:
    explicit TDumpWriter(QIODevice& out) : m_out(out) {}
    ~TDumpWriter() = default;

    void Line(const QByteArray& text)
    {
        m_buffer += text;
        m_buffer += "\r\n";
        if (m_buffer.size() >= 20000)
            Flush();
    }
    // Adds neither a line end nor a size check; the text waits for a later Line or Flush.
    void Raw(const QByteArray& text) { m_buffer += text; }
    void Flush()
    {
        if (m_buffer.isEmpty())
            return;
        // Cleared first so that an error code left by some earlier call is not reported as the
        // cause of this write's failure.
        errno = 0;
        // A short write counts as a failure too, not only a negative result.
        if (m_out.write(m_buffer) != m_buffer.size())
            throw EConfigBase(DeviceFaultText(m_out, errno, QStringLiteral("Ошибка записи")) + QLatin1Char('.'));
        m_buffer.clear();
    }

private:
    QIODevice& m_out;
    QByteArray m_buffer;
};

// One property line (without its line end).
QByteArray PropertyLine(TCustomConfigBase& base, int collection, const TCfgPropertyRec& rec)
{
    QByteArray line = QByteArray::number(rec.Number);
    line += ", ";
    // Must precede the table lookup below, which has entries for codes 1 to 7 and an empty one for
    // 0.
    if (rec.Type < 1 || rec.Type > 7)
        throw EConfigBase(QStringLiteral("Неизвестный тип свойства ") + QString::number(rec.Number));
    line += kTypeNames[rec.Type];
    line += '=';
    switch (rec.Type) {
    case cptWord: {
        int16_t v = 0;
        if (!base.ReadShort(collection, rec.Number, v))
            RaiseReadFailed(rec.Number);
        // The value is read as signed but printed unsigned: a stored -1 appears as 65535. The
        // loader's cast to int16_t turns it back into -1.
        line += QByteArray::number(static_cast<uint16_t>(v));
        break;
    }
    case cptDword: {
        int32_t v = 0;
        if (!base.ReadInt(collection, rec.Number, v))
            RaiseReadFailed(rec.Number);
        // Unlike WORD, this is printed signed, so a value with the top bit set comes out negative.
        // The loader accepts both notations.
        line += QByteArray::number(v);
        break;
    }
    case cptDouble: {
        double v = 0;
        if (!base.ReadFloat(collection, rec.Number, v))
            RaiseReadFailed(rec.Number);
        line += FormatCfgDouble(v);
        break;
    }
    case cptStr: {
        // The stored bytes as they are: a round trip through a QString could
        // change a byte that code page 1251 leaves undefined.
        QByteArray text = ReadRawValue(base, collection, rec);
        // The text ends at its first zero byte; the terminator must not reach the dump, because
        // the loader refuses a STR value that contains one.
        const qsizetype zero = text.indexOf('\0');
        if (zero >= 0)
            text.truncate(zero);
        AppendQuoted(line, text);
        break;
    }
    case cptBinary:
        AppendByteBlock(line, ReadRawValue(base, collection, rec));
        break;
    case cptByte: {
        uint8_t v = 0;
        if (!base.ReadByte(collection, rec.Number, v))
            RaiseReadFailed(rec.Number);
        line += QByteArray::number(v);
        break;
    }
    case cptBool: {
        bool v = false;
        if (!base.ReadBool(collection, rec.Number, v))
            RaiseReadFailed(rec.Number);
        line += v ? "true" : "false";
        break;
    }
    }
    return line;
}

// Writes everything below one part, calling itself for nested parts while the handle of the
// enclosing part is still in scope. A negative handle means that opening failed and ends the dump
// with an exception.
void DumpChildren(TCustomConfigBase& base, TDumpWriter& out, int part)
{
    QString name;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec)) {
        QByteArray quoted;
        AppendQuoted(quoted, ToCp1251(name));
        // The two flags are tested independently, so an entry carrying both yields a PART block
        // followed by a COLLECT block of the same name.
        if (rec.IsPart) {
            out.Line("PART=" + quoted);
            TCfgHandle sub(base, base.OpenPart(part, name, false), false);
            if (sub.Get() < 0)
                throw EConfigBase(QStringLiteral("Не удалось открыть оглавление '") + name + QLatin1Char('\''));
            DumpChildren(base, out, sub.Get());
            out.Line("ENDPART");
        }
        if (rec.IsCollection) {
            out.Line("COLLECT=" + quoted);
            TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
            if (coll.Get() < 0)
                throw EConfigBase(QStringLiteral("Не удалось открыть коллекцию '") + name + QLatin1Char('\''));
            // A damaged collection still leaves the rest of the base dumpable.
            try {
                TCfgPropertyRec prop;
                for (bool more = base.FirstProperty(coll.Get(), prop); more;
                     more = base.NextProperty(coll.Get(), prop))
                    out.Line(PropertyLine(base, coll.Get(), prop));
            } catch (const Exception&) {
                // Properties already written stay in the text and ENDCOL still follows. The marker
                // is not a valid property number, so loading such a dump stops here with a text
                // error instead of silently accepting a partial collection.
                out.Raw(ToCp1251(QStringLiteral("<Ошибка при чтении свойств>\n")));
            }
            out.Line("ENDCOL");
        }
    }
}

// ---------------------------------------------------------------------------
// Load: the text is read into a tree first, so a faulty text writes nothing.

struct TTextProperty {
    int Number = 0;
    // Selects which of the value fields below is meaningful; the others keep their defaults.
    int8_t Type = 0;
    // Holds WORD, DWORD and BYTE values. It is 64 bits wide so that both -2147483648 and
    // 4294967295 fit before WriteProperties narrows them.
    qint64 Int = 0;
    double Float = 0;
    bool Bool = false;
    QByteArray Bytes; // texts (cp1251, no terminator) and byte blocks
};

// One PART or COLLECT entry of the text. IsPart decides which of the two vectors is filled; the
// other stays empty.
struct TTextNode {
    bool IsPart = false;
    QString Name;
    std::vector<TTextNode> Children;       // parts only
    std::vector<TTextProperty> Properties; // collections only
};

// Recursive-descent reader with a byte position and a line counter. Syntax errors leave it as
// ECfgTextError with the current line, and it never touches the base.
class TTextReader {
public:
    TTextReader(const QByteArray& data, qsizetype start) : m_data(data), m_pos(start) {}

    qsizetype Pos() const { return m_pos; }

    // Reads the children of a part. Returns true when it stopped at "ENDPART".
    bool ReadPart(std::vector<TTextNode>& children)
    {
        for (;;) {
            SkipSpace(true);
            // The end of the text also closes a part; only the outermost caller looks at the
            // result to tell this from ENDPART.
            if (AtEnd())
                return false;
            const QByteArray term = ReadTerm("=", kTermLimit, "Недопустимый начальный терм ");
            if (term == "ENDPART")
                return true;
            if (term != "PART" && term != "COLLECT")
                Fail(QStringLiteral("Не удалось импортировать раздел."));
            // ReadTerm left the '=' unread, and this also allows blanks in front of it.
            SkipTo('=');
            TTextNode node;
            node.IsPart = term == "PART";
            // Names are converted from code page 1251 here, whereas STR values stay raw bytes all
            // the way to the base.
            node.Name = FromCp1251(ReadQuoted());
            if (node.IsPart)
                ReadPart(node.Children);
            else
                ReadProperties(node.Properties);
            children.push_back(std::move(node));
        }
    }

    [[noreturn]] void Fail(const QString& text) const { throw ECfgTextError(text, m_line); }

private:
    bool AtEnd() const { return m_pos >= m_data.size(); }
    // The cast keeps bytes from 128 up positive, so none of them can be mistaken for -1, the mark
    // for the end of the text.
    int Peek() const { return AtEnd() ? -1 : static_cast<unsigned char>(m_data[m_pos]); }
    // Must not be called at the end of the text, since it reads the current byte; callers check
    // Peek first. Only '\n' advances the line count, so a CR LF pair counts as one line.
    void Next()
    {
        if (m_data[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }
    static bool IsBlank(int c) { return c == ' ' || c == '\t'; }
    static bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

    [[noreturn]] void FailChar(const char* message) const
    {
        // Reports the numeric code of the offending byte, not the character itself: an unexpected
        // 'A' shows as "65" and the end of the text as "-1".
        Fail(QString::fromUtf8(message) + QLatin1Char('"') + QString::number(Peek()) + QStringLiteral("\"."));
    }

    void SkipSpace(bool lineEnds)
    {
        while (!AtEnd() && (IsBlank(Peek()) || (lineEnds && IsLineEnd(Peek()))))
            Next();
    }

    // A term ends at a blank, a tab, a line end or one of the stop characters
    // (left unread); the end of the text ends a term only when it holds
    // something.
    QByteArray ReadTerm(const char* stops, int limit, const char* error)
    {
        QByteArray term;
        for (;;) {
            const int c = Peek();
            if (c < 0) {
                if (term.isEmpty())
                    FailChar(error);
                return term;
            }
            // The test for zero is needed because strchr also finds the string's own terminator,
            // which would make a zero byte act as a stop character.
            if (IsBlank(c) || IsLineEnd(c) || (c != 0 && std::strchr(stops, c) != nullptr))
                return term;
            // Checked before appending: a term of exactly the limit passes, and one more character
            // fails.
            if (term.size() >= limit)
                FailChar(error);
            term += static_cast<char>(c);
            Next();
        }
    }

    void SkipTo(char wanted)
    {
        // Line ends are not skipped, so the wanted character has to stand on the same line.
        SkipSpace(false);
        if (Peek() != wanted)
            FailChar("Недопустимый символ ");
        Next();
    }

    // Returns -1 for anything that is not a hex digit, including the -1 that Peek gives at the end
    // of the text.
    static int HexDigit(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }

    QByteArray ReadQuoted()
    {
        SkipSpace(false);
        if (Peek() != '"')
            FailChar("Недопустимый символ ");
        Next();
        QByteArray text;
        for (;;) {
            int c = Peek();
            // Raw control bytes are errors, so a quoted text cannot run over a line end; a missing
            // closing quote is reported on the line where it is missing.
            if (c < 0 || c < 32 || c == 127)
                FailChar("Недопустимый символ ");
            Next();
            if (c == '"')
                return text;
            if (c != '\\') {
                text += static_cast<char>(c);
                continue;
            }
            c = Peek();
            if (c < 0)
                FailChar("Недопустимый символ ");
            Next();
            switch (c) {
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            // Takes exactly two digits: \x41 gives 0 * 16 + 4 = 4, then 4 * 16 + 1 = 65, the
            // letter A. A third digit would be ordinary text.
            case 'x': {
                int value = 0;
                for (int i = 0; i < 2; ++i) {
                    const int d = HexDigit(Peek());
                    if (d < 0)
                        FailChar("Недопустимый символ ");
                    value = value * 16 + d;
                    Next();
                }
                text += static_cast<char>(value);
                break;
            }
            // Covers the escaped quotes and the backslash; any other character after a backslash
            // stands for itself.
            default: text += static_cast<char>(c); break;
            }
        }
    }

    QByteArray ReadByteBlock()
    {
        // Line ends are allowed here because the dump puts BEGIN on the line after "BINARY=".
        SkipSpace(true);
        if (ReadTerm("", kTermLimit, "Недопустимый начальный терм ") != "BEGIN")
            Fail(QStringLiteral("Не найдено начало блока байтов."));
        QByteArray bytes;
        bytes.reserve(5120);
        for (;;) {
            SkipSpace(true);
            // Between rows only another opening apostrophe or the term END is accepted.
            if (Peek() != '\'') {
                if (ReadTerm("", kTermLimit, "Недопустимый завершающий терм ") != "END")
                    Fail(QStringLiteral("Не найдено завершение блока байтов."));
                return bytes;
            }
            Next();
            // The first digit of a pair waits here, -1 meaning none. For "0A" it becomes 0, then
            // the byte 0 * 16 + 10 = 10 is stored and it returns to -1.
            int high = -1;
            for (;;) {
                SkipSpace(true);
                const int c = Peek();
                if (c == '\'') {
                    // A row must hold whole bytes: in '0A F' the F is still waiting at the closing
                    // apostrophe, so the block is refused.
                    if (high >= 0)
                        Fail(QStringLiteral("Нулевой размер блока."));
                    Next();
                    break;
                }
                const int d = HexDigit(c);
                if (d < 0)
                    FailChar("Недопустимый символ ");
                Next();
                if (high < 0) {
                    high = d;
                } else {
                    bytes += static_cast<char>(high * 16 + d);
                    high = -1;
                }
            }
        }
    }

    static bool ParseInteger(const QByteArray& term, qint64& value)
    {
        const char* begin = term.constData();
        const char* end = begin + term.size();
        // std::from_chars does not accept a leading plus sign, so it is stepped over first; a lone
        // "+" is then rejected as empty.
        if (begin != end && *begin == '+')
            ++begin;
        if (begin == end)
            return false;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        // The whole term must be used up: "12x" parses as 12 but leaves the x and fails, as does a
        // number too large for 64 bits.
        return ec == std::errc() && ptr == end;
    }

    void ReadProperties(std::vector<TTextProperty>& properties)
    {
        for (;;) {
            SkipSpace(true);
            if (AtEnd())
                return;
            // ENDCOL stands where a property number would, so one term is read and compared with
            // it before being parsed.
            const QByteArray numberTerm = ReadTerm(",", kTermLimit, "Недопустимый символ ");
            if (numberTerm == "ENDCOL")
                return;
            qint64 number = 0;
            if (!ParseInteger(numberTerm, number) || number < 0 || number > CfgMaxPropertyNumber)
                Fail(QStringLiteral("Неверный номер свойства."));
            SkipTo(',');
            // ReadTerm stops at a blank without skipping it, so in "5, WORD=7" the type name would
            // come back empty without this step.
            SkipSpace(false);
            const QByteArray typeName = ReadTerm("=", kTermLimit, "Недопустимый символ ");
            SkipTo('=');
            TTextProperty prop;
            prop.Number = static_cast<int>(number);
            if (typeName == "STR") {
                prop.Type = cptStr;
                prop.Bytes = ReadQuoted();
                // WriteProperties passes the text on as a bare pointer with no length, so a zero
                // byte written as \x00 would cut the value short.
                if (prop.Bytes.contains('\0'))
                    Fail(QStringLiteral("Неверное значение свойства."));
            } else if (typeName == "BINARY") {
                prop.Type = cptBinary;
                prop.Bytes = ReadByteBlock();
            } else {
                SkipSpace(false);
                const QByteArray value = ReadTerm("", kValueLimit, "Недопустимый символ ");
                ParseValue(typeName, value, prop);
            }
            properties.push_back(std::move(prop));
        }
    }

    void ParseValue(const QByteArray& typeName, const QByteArray& value, TTextProperty& prop)
    {
        const QString badValue = QStringLiteral("Неверное значение свойства.");
        if (typeName == "WORD" || typeName == "DWORD" || typeName == "BYTE") {
            qint64 v = 0;
            const bool ok = ParseInteger(value, v);
            if (typeName == "WORD") {
                prop.Type = cptWord;
                // Signed and unsigned notations are both allowed, from -32768 to 65535; 65535 and
                // -1 end up as the same 16 bits.
                if (!ok || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<uint16_t>::max())
                    Fail(badValue);
            } else if (typeName == "DWORD") {
                prop.Type = cptDword;
                if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
                    Fail(badValue);
            } else {
                prop.Type = cptByte;
                if (!ok || v < 0 || v > std::numeric_limits<uint8_t>::max())
                    Fail(badValue);
            }
            prop.Int = v;
        } else if (typeName == "DOUBLE") {
            prop.Type = cptDouble;
            const char* begin = value.constData();
            const char* end = begin + value.size();
            if (begin != end && *begin == '+')
                ++begin;
            // Independent of the locale, so the decimal separator is a point. Exponents such as
            // "1e-07", which FormatCfgDouble can produce, are read as well.
            const auto [ptr, ec] = std::from_chars(begin, end, prop.Float);
            if (begin == end || ec != std::errc() || ptr != end)
                Fail(badValue);
        } else if (typeName == "BOOL") {
            prop.Type = cptBool;
            // Only the word true, in any letter case, gives true; every other term is stored as
            // false.
            prop.Bool = value.compare("true", Qt::CaseInsensitive) == 0;
        } else {
            Fail(QStringLiteral("Не удалось импортировать коллекцию."));
        }
    }

    // A reference, not a copy: the array must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_pos;
    // Counted from where reading starts, which for a device is its position at the time of the
    // call, not necessarily its first line.
    int m_line = 1;
};

void WriteProperties(TCustomConfigBase& base, int collection, const std::vector<TTextProperty>& properties)
{
    for (const TTextProperty& p : properties) {
        switch (p.Type) {
        case cptWord: base.WriteShort(collection, p.Number, static_cast<int16_t>(p.Int)); break;
        // Goes through uint32_t so that either notation keeps its bit pattern: 4294967295 and -1
        // both become -1.
        case cptDword: base.WriteInt(collection, p.Number, static_cast<int32_t>(static_cast<uint32_t>(p.Int))); break;
        case cptDouble: base.WriteFloat(collection, p.Number, p.Float); break;
        case cptStr: base.WriteText(collection, p.Number, p.Bytes.constData()); break;
        case cptBinary:
            base.WriteBinary(collection, p.Number, p.Bytes.isEmpty() ? "" : p.Bytes.constData(),
                             static_cast<int>(p.Bytes.size()));
            break;
        case cptByte: base.WriteByte(collection, p.Number, static_cast<uint8_t>(p.Int)); break;
        case cptBool: base.WriteBool(collection, p.Number, p.Bool); break;
        }
    }
}

// Opens each node with the create flag set, fills it and goes on to the next. An exception stops
// the walk, and nothing here undoes the nodes written before it.
void WriteChildren(TCustomConfigBase& base, int part, const std::vector<TTextNode>& children)
{
    for (const TTextNode& node : children) {
        if (node.IsPart) {
            TCfgHandle sub(base, base.OpenPart(part, node.Name, true), false);
            if (sub.Get() < 0)
                throw EConfigBase(QStringLiteral("Не удалось создать оглавление '") + node.Name + QLatin1Char('\''));
            WriteChildren(base, sub.Get(), node.Children);
        } else {
            TCfgHandle coll(base, base.OpenCollection(part, node.Name, true), true);
            if (coll.Get() < 0)
                throw EConfigBase(QStringLiteral("Не удалось создать коллекцию '") + node.Name + QLatin1Char('\''));
            WriteProperties(base, coll.Get(), node.Properties);
        }
    }
}

// Reads the children of one part from the text; wholeText demands that the
// text ends with them.
qsizetype LoadChildren(TCustomConfigBase& base, const QByteArray& data, qsizetype start, int part, bool wholeText)
{
    TTextReader reader(data, start);
    std::vector<TTextNode> children;
    // ReadPart stands first in the condition because it must run in either mode. If it stopped at
    // ENDPART, the whole-text mode has no open part to match it, while the other mode takes it as
    // the regular end of the section.
    if (reader.ReadPart(children) && wholeText)
        reader.Fail(QStringLiteral("Лишнее завершение раздела ENDPART."));
    WriteChildren(base, part, children);
    // Lies just behind the ENDPART that closed the section, or at the end of the data.
    return reader.Pos();
}

QString WithLine(const ECfgTextError& e, const QString& textFile)
{
    // Uses the bare text rather than the exception's message, which already carries the line
    // number in brackets.
    QString text = e.Text() + QStringLiteral("\nСтрока ") + QString::number(e.Line());
    if (!textFile.isEmpty())
        text += QStringLiteral(" файла ") + textFile;
    return text;
}

} // namespace

ECfgTextError::ECfgTextError(const QString& text, int line)
    : EConfigBase(text + QStringLiteral(" (строка ") + QString::number(line) + QLatin1Char(')')),
      m_text(text),
      m_line(line)
{
}

QByteArray FormatCfgDouble(double value)
{
    // "%f" of the C locale, whatever the process's locale is.
    char fixed[400];
    // The buffer suffices for any finite value: the largest double has 309 digits before the
    // point, and sign, point and six decimals bring that to 317 characters.
    const auto [end, failed] = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 6);
    const int n = failed == std::errc() ? int(end - fixed) : 0;
    double back = 0;
    // The fixed form is kept only if it is short enough and reads back as the same number. 0.5
    // becomes "0.500000"; 0.0000001 would become "0.000000", which reads back as 0, so the
    // shortest form "1e-07" is used.
    if (n > 0 && n <= kValueLimit && std::isfinite(value) && std::from_chars(fixed, end, back).ec == std::errc() &&
        back == value)
        return QByteArray(fixed, n);
    // Six decimals would lose digits (or not fit a term): the shortest text
    // that reads back as the same double.
    char shortest[64];
    // The shortest form of a double takes at most 24 characters, which stays within kValueLimit.
    const auto [ptr, ec] = std::to_chars(shortest, shortest + sizeof shortest, value);
    return QByteArray(shortest, ec == std::errc() ? ptr - shortest : 0);
}

QString CfgTextFileName(const QString& fileName)
{
    // Only the last path component is examined: "dir.1/base" gets the suffix although its folder
    // has a dot, while "base.cfg" stays as it is.
    if (QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QStringLiteral(".TXT");
}

void DumpPartText(TCustomConfigBase& base, QIODevice& out, int part)
{
    TDumpWriter writer(out);
    DumpChildren(base, writer, part);
    // Sends out the remainder that never reached the writer's threshold; a small dump reaches the
    // device only here.
    writer.Flush();
}

void LoadPartText(TCustomConfigBase& base, QIODevice& in, int part)
{
    // Taken before readAll, which moves the device to its end.
    const qint64 start = in.pos();
    const QByteArray data = in.readAll();
    const qsizetype used = LoadChildren(base, data, 0, part, false);
    // Puts the device just behind the section so the caller can read on: with a start of 100 and
    // 40 bytes used, it goes to 140. A sequential device cannot seek, so its remaining data stays
    // consumed.
    if (!in.isSequential())
        in.seek(start + used);
}

// Never returns normally: once the user has seen the message, EAbort unwinds the callers. Code
// after a call to it can rely on not being reached.
void RaiseCfgFileError(const QString& baseFileName, const QString& text)
{
    ShowMessageBox(QStringLiteral("Ошибка при открытии или обработке DAT-файла\n") + baseFileName
                       + QStringLiteral(":\n") + text,
                   QString(), MB_ICONHAND);
    throw EAbort();
}

void DumpPart(TCustomConfigBase& base, const QString& baseFileName, QIODevice& out, int part)
{
    try {
        DumpPartText(base, out, part);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        RaiseCfgFileError(baseFileName, e.Message());
    }
}

void LoadPart(TCustomConfigBase& base, const QString& baseFileName, QIODevice& in, int part)
{
    try {
        LoadPartText(base, in, part);
    } catch (const ECfgTextError& e) {
        RaiseCfgFileError(baseFileName, WithLine(e, QString()));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        RaiseCfgFileError(baseFileName, e.Message());
    }
}

void DumpToText(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName)
{
    const QString name = CfgTextFileName(fileName);
    // A folder or a device is refused before the dump; the text is made in
    // memory and the file written whole: a failed dump leaves the old file.
    const auto write = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const EFileWrite& e) {
            RaiseCfgFileError(baseFileName, QStringLiteral("Не удалось создать файл ") + name + QStringLiteral(":\n") +
                                                 e.Cause());
        }
    };
    write([&] { CheckPlainFileTarget(name); });
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    // Part -1 addresses the top level of the base; LoadFromText uses the same value.
    DumpPart(base, baseFileName, text, -1);
    write([&] { WriteFileWhole(name, text.data()); });
}

void LoadFromText(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName)
{
    const QString name = CfgTextFileName(fileName);
    // Declared outside the try block because the parsing below needs it; a failed read never gets
    // that far, since the handler throws.
    QByteArray data;
    try {
        data = ReadPlainFileBytes(name);
    } catch (const EFileRead& e) {
        // A file that is not there is named alone; any other, with the cause.
        RaiseCfgFileError(baseFileName, QStringLiteral("Не удалось открыть файл ") + name +
                                            (e.Error() == ENOENT ? QString() : QStringLiteral(":\n") + e.Cause()));
    }
    try {
        // The file must hold the complete text, so a surplus ENDPART at the top level is an error
        // here, unlike in LoadPartText.
        LoadChildren(base, data, 0, -1, true);
    } catch (const ECfgTextError& e) {
        RaiseCfgFileError(baseFileName, WithLine(e, name));
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        RaiseCfgFileError(baseFileName, e.Message());
    }
}
