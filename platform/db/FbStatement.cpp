// A Firebird statement: its preparation, its parameters put into the
// engine's message, its run and its rows read back as the data set's cells.
// Each call to the engine goes through the connection's lane.
#include "platform/db/FbStatement.h"

#include "platform/db/AttachmentPool.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

using namespace Firebird;

namespace {

// Character set ids as the engine's metadata reports them. Every choice between converting a text
// and passing its bytes on unchanged compares against these three.
constexpr unsigned kUtf8 = 4;
constexpr unsigned kOctets = 1;
constexpr unsigned kNone = 0;
// The largest length in bytes a VARCHAR slot is given. It also keeps a text's length within the
// two-byte prefix that Put writes.
constexpr unsigned kMaxVarchar = 32765;
// Blobs are written and read in pieces of at most this many bytes, so WriteBlob and ReadBlob make
// one engine call for each piece.
constexpr unsigned kSegment = 32768;
// Julian day of the engine's day 0 (17 November 1858).
constexpr qint64 kDateBase = 2400001;

// Message fields are read by copying their bytes: the buffer is a plain byte array, and a cast to
// T* would break the aliasing rules and could misalign.
template <typename T>
T Load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The counterpart of Load. T is named at each call because its size decides how many bytes are
// written: Store<short> for a null indicator writes two, whatever the type of the literal.
template <typename T>
void Store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Powers of ten by their exponent, up to 10^18, the largest that fits a qint64. An index must
// therefore lie in 0..18, which callers check or clamp.
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

// A scaled integer as the nearest double: exact integers up to 2^53 divided
// once, larger ones through their exact decimal text.
double ScaledToDouble(qint64 v, int decimals)
{
    // No decimals means a plain integer, so nothing is divided.
    if (decimals <= 0)
        return double(v);
    // Every power in the table is exact as a double, and so is v below 2^53. The one division is
    // then the only rounding, which gives the nearest double: 1235 with 2 decimals is 12.35.
    if (std::llabs(v) < (1LL << 53) && decimals < int(std::size(kPow10)))
        return double(v) / double(kPow10[decimals]);
    // Beyond 2^53 the conversion of v would round once and the division again. The text, such as
    // "9007199254740993e-2", is rounded a single time by from_chars.
    const std::string text = std::to_string(v) + "e-" + std::to_string(decimals);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Null stands for a blank text, which Put binds as NULL. Invalid and Overflow are kept apart
// because they end in different messages, BadValue and OutOfRange.
enum class TParse { Ok, Null, Invalid, Overflow };

// A decimal number in text ("-12.345", "1,5", "2.5e-3") as an integer
// scaled by 10^decimals, rounded half away from zero; digit by digit, so
// that nothing passes through a double.
template <typename Text>
TParse ParseScaled(Text text, int decimals, qint64& out)
{
    // Both tests compare plain characters, so the one template serves the char16_t text of a
    // QString and the char text of to_chars, with no locale involved.
    auto isDigit = [](auto c) { return c >= '0' && c <= '9'; };
    auto isBlank = [](auto c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.empty())
        return TParse::Null;
    size_t i = 0;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') {
        negative = text[i] == '-';
        ++i;
    }
    // The significant digits without sign, point or leading zeros. A 65th one ends the parse as
    // Overflow.
    char digits[64];
    size_t count = 0;
    int fraction = 0;
    bool point = false, any = false;
    // Collects digits up to the first character that is neither a digit nor the first point or
    // comma. "-12.345" leaves the digits 12345 and fraction 3; "0.004" leaves the single digit 4
    // and fraction 3.
    for (; i < text.size(); ++i) {
        const auto c = text[i];
        if (isDigit(c)) {
            any = true;
            if (point)
                ++fraction;
            // Leading zeros are no digits of the number (after the point
            // they count as places only).
            if (count || c != '0') {
                if (count == sizeof digits)
                    return TParse::Overflow;
                digits[count++] = char(c);
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            break;
        }
    }
    // At least one digit must stand on either side of the point: ".5" and "5." pass, while "." and
    // "-" do not. A zero sets this flag too, although it is not stored.
    if (!any)
        return TParse::Invalid;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            expNegative = text[i] == '-';
            ++i;
        }
        const size_t start = i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            // Growth stops once the exponent reaches 10000, so a long run of exponent digits
            // cannot overflow the int. The digits are still consumed, and the result is Overflow
            // or zero anyway unless the number itself is zero.
            if (exponent < 10000)
                exponent = exponent * 10 + int(text[i] - '0');
        }
        if (i == start)
            return TParse::Invalid;
        if (expNegative)
            exponent = -exponent;
    }
    // Anything left over makes the whole text invalid, so "1.2.3" and "12 kg" are refused rather
    // than read up to the odd character.
    if (i != text.size())
        return TParse::Invalid;
    // value = digits * 10^(exponent - fraction); wanted: value * 10^decimals.
    const int shift = exponent - fraction + decimals;
    // The count of leading digits that belong to the result. "-12.345" with 2 decimals has shift 0
    // - 3 + 2 = -1 and keeps 4 of its 5 digits: 1234, then the dropped 5 rounds it to 1235 and the
    // sign makes it -1235.
    const qsizetype keep = qsizetype(count) + std::min(shift, 0);
    __int128 n = 0;
    // The magnitude may be one larger for a negative number, since the smallest qint64 is -2^63.
    // Checking after each digit keeps n below ten times the limit, far inside the 128 bits.
    const __int128 limit = __int128(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    for (qsizetype k = 0; k < keep; ++k) {
        n = n * 10 + (digits[k] - '0');
        if (n > limit)
            return TParse::Overflow;
    }
    // Missing places are filled with zeros: "1,5" with 2 decimals has shift 1 and goes from 15 to
    // 150. When digits are dropped instead, the first of them alone decides the rounding. A
    // negative keep means the value is under a tenth of a unit, so it stays 0.
    if (shift > 0) {
        for (int k = 0; k < shift; ++k) {
            n *= 10;
            if (n > limit)
                return TParse::Overflow;
        }
    } else if (keep >= 0 && keep < qsizetype(count) && digits[keep] >= '5') {
        if (++n > limit)
            return TParse::Overflow;
    }
    out = qint64(negative ? -n : n);
    return TParse::Ok;
}

TParse ParseScaled(const QString& text, int decimals, qint64& out)
{
    // A view over the string's own UTF-16 data, so no copy is made. It is used only during this
    // call, while the string is alive.
    return ParseScaled(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())),
                       decimals, out);
}

// A double as the scaled integer of its shortest decimal text, the one that
// reads back as the same double: 0.29 is 29 hundredths, not 28.999...
TParse ScaledOfDouble(double v, int decimals, qint64& out)
{
    // Infinity and NaN have no decimal digits to scale, so they are refused before being written
    // as text.
    if (!std::isfinite(v))
        return TParse::Invalid;
    char buf[64];
    // to_chars without a precision writes the shortest form that reads back, which fits the buffer
    // easily. It may use an exponent, as in "1e+21", which ParseScaled reads including the plus
    // sign.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return ParseScaled(std::string_view(buf, size_t(r.ptr - buf)), decimals, out);
}

// The shortest text that reads back as the same double.
QString ShortestText(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QDate DateOfText(const QString& s)
{
    const QString t = s.trimmed();
    // The formats are tried in order, day first. "5.3.2024" fails the two-digit form and is read
    // by the second as 5 March. An invalid date is returned when none fits, and the caller turns
    // that into an error.
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime DateTimeOfText(const QString& s)
{
    const QString t = s.trimmed();
    // Dotted forms come first, then ISO with optional milliseconds, and last a date alone, which
    // counts as midnight. The seconds, or the whole time, may thus be left out.
    for (const char* f : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy hh:mm:ss.zzz"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (d.isValid())
        return d;
    const QDate date = DateOfText(t);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QTime TimeOfText(const QString& s)
{
    const QString t = s.trimmed();
    // Two-digit hours are tried before single-digit ones, so "09:05" is taken by "hh:mm" and
    // "9:05" falls through to "h:mm".
    for (const char* f : {"hh:mm:ss", "hh:mm", "hh:mm:ss.zzz", "h:mm:ss", "h:mm"}) {
        const QTime d = QTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

bool IsBlank(const QVariant& v)
{
    // Only a QString can be blank here. A byte array of blanks is not caught, and for exact
    // numbers it is ParseScaled that reports it as Null.
    return v.metaType() == QMetaType::fromType<QString>() && v.toString().trimmed().isEmpty();
}

// The first word of a statement, past blanks and comments.
QString LeadingWord(const QString& sql)
{
    static const QRegularExpression lead(
        QStringLiteral("^(?:\\s+|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*([A-Za-z]+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = lead.match(sql);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Declared as not returning, which is why the cases of a switch in Put may end in a call to it or
// to OutOfRange without a break.
[[noreturn]] void BadValue(const QVariant& value, const QString& name)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid value for parameter '%2'").arg(value.toString(), name));
}

[[noreturn]] void OutOfRange(const QVariant& value, const QString& name)
{
    throw EDatabaseError(QStringLiteral("'%1' is out of range for parameter '%2'").arg(value.toString(), name));
}

}  // namespace

bool IsWritingStatement(const QString& sql)
{
    // Judged by the first word alone, before the engine has seen the statement. EXECUTE counts as
    // writing whatever it runs, since the verb does not tell what happens inside.
    static const QStringList writers = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                        QStringLiteral("MERGE"),  QStringLiteral("EXECUTE"), QStringLiteral("CREATE"),
                                        QStringLiteral("ALTER"),  QStringLiteral("DROP"),    QStringLiteral("RECREATE")};
    return writers.contains(LeadingWord(sql));
}

// Prepares the statement, lays out its parameters and describes its columns, so that a run only
// has to fill and read buffers. A constructor that throws gets no destructor call, so both
// handlers let go of what has been obtained so far.
TFbStatement::TFbStatement(TFbConnection& connection, ITransaction* transaction, const QString& sql)
    : m_connection(connection), m_lane(connection.Lane()), m_serial(connection.Serial()),
      m_live(connection.LiveStatements()), m_sql(sql)
{
    const QByteArray text = connection.Encode(sql, QStringLiteral("The statement"));
    ThrowStatusWrapper& st = connection.Status();
    try {
        // What a statement that is not even prepared leaves undone, by its verb.
        const ServerLane::TCallKind kind = IsWritingStatement(sql) ? ServerLane::TCallKind::Write : ServerLane::TCallKind::Read;
        // The encoded text and the pointers are captured by value, so the call does not depend on
        // this constructor's locals while it runs on the lane.
        m_statement = connection.Ask(kind, [attachment = connection.Attachment(), transaction, text](ThrowStatusWrapper& st) {
            return attachment->prepare(&st, transaction, unsigned(text.size()), text.constData(), SQL_DIALECT_V6,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        });
        // The prepare asked for the metadata to be fetched along with it, so the type, flags and
        // descriptions below are read from the client library directly and not through the lane.
        m_type = m_statement->getType(&st);
        // A plain change gives no row: neither its cursor nor its output
        // message is asked for.
        const bool plainChange = m_type == isc_info_sql_stmt_insert || m_type == isc_info_sql_stmt_update
            || m_type == isc_info_sql_stmt_delete;
        m_cursor = !plainChange && (m_statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR);
        m_changesRows = plainChange;
        // The engine can report a change with RETURNING under the same type as a procedure call.
        // The verb tells them apart, and Open needs that: a change that touched no row gives no
        // row, while a procedure's output row counts in any case.
        if (m_type == isc_info_sql_stmt_exec_procedure) {
            const QString verb = LeadingWord(sql);
            m_changesRows = verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE" || verb == u"MERGE";
        }

        // Parameters: texts of the connection's character set travel as
        // they are, others as UTF-8, and the engine converts them to the
        // column's character set, so that a character it cannot store is the
        // engine's error, not a silent "?". Every text has room for four
        // bytes a character, so that a text too long for its column is the
        // engine's error too. Exact numbers travel in the parameter's own
        // width and scale, their range checked here.
        m_described = m_statement->getInputMetadata(&st);
        // True when some text slot uses the connection's own character set. Only then can a text
        // fail to fit, and Bind may need the second layout in UTF-8. On a UTF-8 connection all
        // texts are UTF-8 from the start, so it is false.
        m_utf8Wanted = BuildInput(m_in, connection.CharSetId() == kUtf8);

        if (!plainChange)
            m_outMeta = m_statement->getOutputMetadata(&st);
        const unsigned outCount = m_outMeta ? m_outMeta->getCount(&st) : 0;
        // One row's message, laid out by the output metadata. The offsets in m_outs refer to this
        // buffer, so a row has to be placed here before Get can read it.
        m_outBuffer.assign(m_outMeta ? m_outMeta->getMessageLength(&st) : 0, 0);
        for (unsigned i = 0; i < outCount; ++i) {
            TOutSlot s;
            static_cast<TSlot&>(s) = SlotOf(st, m_outMeta, i);
            TColumn c;
            const char* alias = m_outMeta->getAlias(&st, i);
            // A column is named by its alias, and by its field name only when the alias is missing
            // or empty.
            c.Name = connection.Decode(QByteArrayView(alias && *alias ? alias : m_outMeta->getField(&st, i)));
            switch (s.Type) {
            case SQL_TEXT:
            case SQL_VARYING:
                // OCTETS marks bytes rather than text. Such a column becomes a blob field with its
                // size in bytes, and Get hands its content on undecoded.
                if (s.CharSet == kOctets) {
                    c.Type = ftBlob;
                    c.Size = int(s.Length);
                } else {
                    c.Type = ftString;
                    // The metadata gives a length in bytes, the column wants characters: 80 bytes
                    // at 4 bytes a character make a size of 20.
                    c.Size = int(s.Length) / TFbConnection::BytesPerChar(s.CharSet);
                }
                break;
            // The engine stores exact decimals as integers with a negative scale, so the scale and
            // not the width decides between a decimal and an integer field. A LONG of scale -2
            // becomes ftBCD with Precision 2, which here is the number of decimals.
            case SQL_SHORT: c.Type = s.Scale < 0 ? ftBCD : ftSmallint; break;
            case SQL_LONG: c.Type = s.Scale < 0 ? ftBCD : ftInteger; break;
            case SQL_INT64:
            case SQL_QUAD: c.Type = s.Scale < 0 ? ftBCD : ftLargeint; break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: c.Type = ftFloat; break;
            case SQL_TYPE_DATE: c.Type = ftDate; break;
            case SQL_TYPE_TIME: c.Type = ftTime; break;
            case SQL_TIMESTAMP: c.Type = ftDateTime; break;
            case SQL_BLOB: c.Type = s.SubType == 1 ? ftMemo : ftBlob; break;
            case SQL_BOOLEAN: c.Type = ftBoolean; break;
            default: c.Type = ftUnknown; break;
            }
            if (c.Type == ftBCD)
                c.Precision = -s.Scale;
            // The origin is looked up for text columns only. A computed column has no relation,
            // and then the origin column is left empty too.
            if (c.Type == ftString || c.Type == ftMemo) {
                c.OriginTable = connection.Decode(QByteArrayView(m_outMeta->getRelation(&st, i)));
                if (!c.OriginTable.isEmpty())
                    c.OriginColumn = connection.Decode(QByteArrayView(m_outMeta->getField(&st, i)));
            }
            s.FieldType = c.Type;
            s.Chars = c.Type == ftString ? c.Size : int(s.Length);
            // A null that still carries the column's type, made once here and returned by Get for
            // each null cell.
            s.Null = QVariant(MetaTypeOfField(c.Type));
            m_outs.push_back(s);
            m_columns.push_back(std::move(c));
        }
    } catch (const FbException& e) {
        EDatabaseError err = connection.Error(e, sql, connection.TransactionMode().Snapshot);
        Release();
        throw err;
    } catch (const EDatabaseError&) {
        Release();
        throw;
    }
    m_live->ref();  // counted once made: a failed one holds nothing
}

namespace {

// Input layouts of a connection by the description they were laid out
// from: a statement prepared again for every run (a table's posts) lays
// its parameters out once.
struct TInputLayouts : TFbConnection::TStatementMemo {
    struct TLayout {
        // Exact copy of everything the layout was derived from. Equal keys mean the layout can be
        // reused without asking the builder.
        std::vector<unsigned> Key;
        // The memo holds one reference of its own for each entry, apart from those of the
        // statements using it. It is given back on eviction or in the destructor.
        IMessageMetadata* Meta = nullptr;
        // The slots as raw bytes, copied in and out with memcpy. That is allowed only while TSlot
        // stays trivially copyable, which BuildInput asserts: a QString member in TSlot, say,
        // would break it.
        std::vector<unsigned char> SlotBytes;
        // The answer LayOutInput gave for this layout, repeated to the caller on a hit.
        bool SameCharSet = false;
    };
    static constexpr size_t Kept = 16;
    std::vector<TLayout> Layouts;  // the latest first

    ~TInputLayouts() override
    {
        for (TLayout& l : Layouts)
            l.Meta->release();
    }
};

}  // namespace

// Fills the input from the connection's memo, or lays it out and remembers the result. Returns
// whether a text slot uses the connection's own character set. The buffer is made anew for each
// statement, while the metadata behind it may be shared.
bool TFbStatement::BuildInput(TInput& input, bool allUtf8)
{
    ThrowStatusWrapper& st = m_connection.Status();
    IMessageMetadata* described = m_described;
    const unsigned inCount = described->getCount(&st);
    static_assert(std::is_trivially_copyable_v<TSlot>);
    // Everything the layout depends on.
    std::vector<unsigned> key{unsigned(allUtf8), m_connection.CharSetId(), inCount};
    // Three general values and five for each parameter, so two parameters make a key of 13
    // numbers. Whatever else LayOutInput may come to depend on has to be added to the key, or a
    // wrong layout would be reused.
    key.reserve(3 + size_t(inCount) * 5);
    for (unsigned i = 0; i < inCount; ++i) {
        key.push_back(described->getType(&st, i));
        key.push_back(unsigned(described->getSubType(&st, i)));
        key.push_back(described->getLength(&st, i));
        key.push_back(unsigned(described->getScale(&st, i)));
        key.push_back(described->getCharSet(&st, i));
    }
    std::unique_ptr<TFbConnection::TStatementMemo>& memo = m_connection.StatementMemo();
    if (!memo)
        memo = std::make_unique<TInputLayouts>();
    auto& layouts = static_cast<TInputLayouts&>(*memo).Layouts;
    for (size_t k = 0; k < layouts.size(); ++k) {
        if (layouts[k].Key != key)
            continue;
        // Moves the hit to the front and keeps the order of the others: a hit on C in A, B, C
        // gives C, A, B. The last entry is thus the one unused for longest, and it is the one
        // evicted.
        std::rotate(layouts.begin(), layouts.begin() + qsizetype(k), layouts.begin() + qsizetype(k) + 1);
        const TInputLayouts::TLayout& l = layouts.front();
        // The statement takes its own reference, which Release gives back. Without it the memo's
        // eviction could free metadata a statement still uses.
        l.Meta->addRef();
        input.Meta = l.Meta;
        input.Slots.resize(l.SlotBytes.size() / sizeof(TSlot));
        if (!l.SlotBytes.empty())  // a statement without parameters has no slots to copy
            std::memcpy(static_cast<void*>(input.Slots.data()), l.SlotBytes.data(), l.SlotBytes.size());
        input.Buffer.assign(input.Meta->getMessageLength(&st), 0);
        return l.SameCharSet;
    }
    const bool sameCharSet = LayOutInput(input, allUtf8);
    TInputLayouts::TLayout l;
    l.Key = std::move(key);
    l.Meta = input.Meta;
    // From here on two owners hold the metadata, the input and the memo, and each releases it
    // once.
    l.Meta->addRef();
    l.SlotBytes.resize(input.Slots.size() * sizeof(TSlot));
    if (!l.SlotBytes.empty())
        std::memcpy(l.SlotBytes.data(), static_cast<const void*>(input.Slots.data()), l.SlotBytes.size());
    l.SameCharSet = sameCharSet;
    if (layouts.size() == TInputLayouts::Kept) {
        // Only the memo's reference goes. A statement still using this layout keeps the metadata
        // alive through its own.
        layouts.back().Meta->release();
        layouts.pop_back();
    }
    layouts.insert(layouts.begin(), std::move(l));
    return sameCharSet;
}

// Derives the message the parameters are sent in from the one the engine described, changing
// types, character sets and lengths but not the number or order of parameters. It appends to the
// slots, so the input must be empty.
bool TFbStatement::LayOutInput(TInput& input, bool allUtf8)
{
    ThrowStatusWrapper& st = m_connection.Status();
    IMessageMetadata* described = m_described;
    const unsigned inCount = described->getCount(&st);
    bool sameCharSet = false;
    IMetadataBuilder* builder = described->getBuilder(&st);
    try {
        for (unsigned i = 0; i < inCount; ++i) {
            // The lowest bit of an engine type says that it is nullable. It is cleared for
            // comparing here and set again below for every parameter, so that each can be sent as
            // NULL.
            const unsigned type = described->getType(&st, i) & ~1u;
            const unsigned cs = described->getCharSet(&st, i);
            if (type == SQL_TEXT || type == SQL_VARYING) {
                // A CHAR parameter is sent as VARYING as well, so its text goes with its real
                // length and needs no padding. Put therefore has no case for SQL_TEXT.
                builder->setType(&st, i, SQL_VARYING + 1);
                // OCTETS and NONE keep the described set and length, because their bytes are not
                // to be converted by the engine.
                if (cs != kOctets && cs != kNone) {
                    // The described length is in bytes, so it is first turned into characters and
                    // then given four bytes for each. Ten characters get 40 bytes whether the
                    // column was described with 10 bytes in a single-byte set or 40 in UTF-8.
                    const unsigned chars = described->getLength(&st, i) / unsigned(TFbConnection::BytesPerChar(cs));
                    const bool same = !allUtf8 && cs == m_connection.CharSetId();
                    sameCharSet = sameCharSet || same;
                    builder->setCharSet(&st, i, same ? cs : kUtf8);
                    builder->setLength(&st, i, std::min(kMaxVarchar, chars * 4));
                }
            } else {
                builder->setType(&st, i, type | 1);
            }
        }
        input.Meta = builder->getMetadata(&st);
    } catch (...) {
        builder->release();
        throw;
    }
    builder->release();
    input.Buffer.assign(input.Meta->getMessageLength(&st), 0);
    // The slots are read from the built metadata and not the described one: the changed types and
    // lengths move the offsets.
    for (unsigned i = 0; i < inCount; ++i)
        input.Slots.push_back(SlotOf(st, input.Meta, i));
    return sameCharSet;
}

// Copies what Put and Get need for one field out of the metadata, so that no metadata call is made
// for each value or row. The type is kept without its nullable bit, which lets the switches
// compare plain type codes.
TFbStatement::TSlot TFbStatement::SlotOf(ThrowStatusWrapper& st, IMessageMetadata* meta, unsigned i)
{
    TSlot s;
    s.Type = meta->getType(&st, i) & ~1u;
    s.SubType = meta->getSubType(&st, i);
    s.Scale = meta->getScale(&st, i);
    s.Offset = meta->getOffset(&st, i);
    s.NullOffset = meta->getNullOffset(&st, i);
    s.Length = meta->getLength(&st, i);
    s.CharSet = meta->getCharSet(&st, i);
    return s;
}

TFbStatement::~TFbStatement()
{
    Release();
    // Pairs with the ref at the end of the constructor, so the connection's count covers only
    // statements that were made completely.
    m_live->deref();
}

void TFbStatement::Release()
{
    // Only the client library's objects are let go here: the connection
    // may be gone already, and the library keeps them valid till released.
    // A server's statement goes after what runs on its lane (a call given
    // up on may still use it: then it is kept).
    auto release = [statement = m_statement, metas = std::vector<IMessageMetadata*>{m_outMeta, m_in.Meta, m_utf8.Meta,
                                                                                      m_described}] {
        for (IMessageMetadata* meta : metas)
            if (meta)
                meta->release();
        if (statement)
            statement->release();
    };
    // The pointers now live only in the lambda's copies. Clearing them here means that a second
    // Release finds nothing left to free.
    m_outMeta = m_in.Meta = m_utf8.Meta = nullptr;
    m_described = nullptr;
    m_statement = nullptr;
    if (!m_lane)
        release();
    else if (!m_lane->Abandoned())
        m_lane->Post(release);
}

ServerLane::TCallKind TFbStatement::RunKind() const
{
    // Every procedure call and change of metadata counts as a write, not only the verbs behind
    // m_changesRows, because a procedure may change data without its call showing it.
    return m_changesRows || m_type == isc_info_sql_stmt_ddl || m_type == isc_info_sql_stmt_exec_procedure
        ? ServerLane::TCallKind::Write
        : ServerLane::TCallKind::Read;
}

void TFbStatement::Fail(const FbException& e, const TFbWork& work)
{
    // Always throws, and Open and WriteBlob rely on that: their handlers end with this call and
    // return no value after it.
    throw m_connection.Error(e, m_sql, work.Snapshot());
}

qint64 TFbStatement::RowsAffected()
{
    // Only these types have a count to ask for. Others answer -1, which keeps "no count" apart
    // from "no row changed".
    switch (m_type) {
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure: break;
    default: return -1;
    }
    // The statement has run, but the attachment may have been cancelled or
    // ended since: the count is then the engine's error like any other.
    try {
        return m_connection.Ask(ServerLane::TCallKind::Read, [statement = m_statement](ThrowStatusWrapper& st) {
            return qint64(statement->getAffectedRecords(&st));
        });
    } catch (const FbException& e) {
        throw m_connection.Error(e, m_sql, m_connection.TransactionMode().Snapshot);
    }
}

// Called by Execute and Open before anything is bound or run. The order matters for a change of
// metadata: the idle attachments have to be gone before the engine needs the tables to be free.
void TFbStatement::NoteKind()
{
    if (m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd)
        return;
    m_connection.NoteChange();
    // An idle kept attachment still holds the tables it has used: a change
    // of metadata without waiting (a procedure's included) would find them
    // in use.
    if (m_type == isc_info_sql_stmt_ddl || m_type == isc_info_sql_stmt_exec_procedure)
        FbAttachmentPool::Drain();
}

std::vector<unsigned char> TFbStatement::Run(const TFbWork& work, const TInput& in, bool cursor)
{
    // The messages travel with the call, which may outlive this statement.
    return m_connection.Ask(RunKind(), [statement = m_statement, transaction = work.Transaction(), inMeta = in.Meta,
                                        input = in.Buffer, outMeta = m_outMeta, cursor,
                                        outLength = m_outs.empty() ? size_t(0) : m_outBuffer.size()](
                                           ThrowStatusWrapper& st) mutable {
        // The output is made inside the call and returned by value, so a call that outlives the
        // statement never writes into m_outBuffer.
        std::vector<unsigned char> output(outLength, 0);
        if (cursor) {
            // A query run for its effect only: the cursor is opened and closed without fetching a
            // row. A close that succeeds also releases the result set, so release is called only
            // when it throws.
            IResultSet* rs = statement->openCursor(&st, transaction, inMeta, input.data(), outMeta, 0);
            try {
                rs->close(&st);
            } catch (...) {
                rs->release();  // a cursor whose close failed is let go all the same
                throw;
            }
            return output;
        }
        statement->execute(&st, transaction, inMeta, input.data(), outMeta, outLength ? output.data() : nullptr);
        return output;
    });
}

void TFbStatement::Execute(const TFbWork& work, const std::vector<TValue>& values)
{
    NoteKind();
    const TInput& in = Bind(work, values);
    try {
        // A single output row, as from a procedure, is kept in m_outBuffer. With a cursor the
        // returned buffer holds only zeros and is dropped.
        std::vector<unsigned char> output = Run(work, in, m_cursor);
        if (!m_cursor && !m_outs.empty())
            m_outBuffer = std::move(output);
    } catch (const FbException& e) {
        Fail(e, work);
    }
}

// Runs the statement and hands each row to the caller: newRow gives room for one value per column,
// which is filled at once. Returns the affected count for a statement without a cursor, and -1
// after a cursor has been read to its end.
qint64 TFbStatement::Open(const TFbWork& work, const std::vector<TValue>& values, const TRowSink& newRow)
{
    NoteKind();
    const TInput& in = Bind(work, values);
    ThrowStatusWrapper& st = m_connection.Status();
    const size_t n = m_outs.size();
    IResultSet* rs = nullptr;
    try {
        if (!m_cursor) {
            std::vector<unsigned char> output = Run(work, in, false);
            if (n)
                m_outBuffer = std::move(output);
            const qint64 affected = RowsAffected();
            // A change with RETURNING that touched no row gives no row.
            if (n && !(m_changesRows && affected == 0)) {
                // An UPDATE with RETURNING that matched nothing has output columns and a count of
                // 0, so it is skipped. A procedure has m_changesRows false and hands over its row
                // even when the count is 0.
                QVariant* cells = newRow();
                for (size_t i = 0; i < n; ++i)
                    cells[i] = Get(work, m_outs[i]);
            }
            return affected;
        }
        rs = m_connection.Ask(RunKind(), [statement = m_statement, transaction = work.Transaction(), inMeta = in.Meta,
                                          input = in.Buffer, outMeta = m_outMeta](ThrowStatusWrapper& st) mutable {
            return statement->openCursor(&st, transaction, inMeta, input.data(), outMeta, 0);
        });
        // Get reads from m_outBuffer alone, so both ways of fetching below end with the current
        // row in this buffer before takeRow is called.
        unsigned char* buf = m_outBuffer.data();
        auto takeRow = [&] {
            QVariant* cells = newRow();
            for (size_t i = 0; i < n; ++i)
                cells[i] = Get(work, m_outs[i]);
        };
        if (!m_connection.Remote()) {
            while (rs->fetchNext(&st, buf) == IStatus::RESULT_OK)
                takeRow();
        } else {
            // A server's rows come in batches from the lane; only the
            // client library's calls run there, the cells are made here.
            constexpr size_t kBatch = 256;
            // Rows are packed one after another at this fixed length, so row r of a batch starts
            // at r * length.
            const size_t length = m_outBuffer.size();
            struct TBatch {
                std::vector<unsigned char> Rows;
                size_t Count = 0;
                bool More = true;
            };
            for (bool more = true; more;) {
                // One call brings up to 256 rows: 600 rows come as 256, 256 and 88, the last with
                // More false. When the count is an exact multiple, one more call returns an empty
                // batch and ends the loop.
                const TBatch batch = m_connection.Ask(ServerLane::TCallKind::Read, [rs, length](ThrowStatusWrapper& st) {
                    TBatch b;
                    std::vector<unsigned char> row(length, 0);
                    while (b.Count < kBatch) {
                        if (rs->fetchNext(&st, row.data()) != IStatus::RESULT_OK) {
                            b.More = false;
                            break;
                        }
                        b.Rows.insert(b.Rows.end(), row.begin(), row.end());
                        ++b.Count;
                    }
                    return b;
                });
                more = batch.More;
                for (size_t r = 0; r < batch.Count; ++r) {
                    // The cells are made outside the batch call, as Get may itself ask the lane
                    // for a blob's content.
                    std::memcpy(buf, batch.Rows.data() + r * length, length);
                    takeRow();
                }
            }
        }
        // A successful close also releases the result set. If it fails, the handlers below release
        // it instead, so it is let go exactly once.
        m_connection.Ask(ServerLane::TCallKind::Read, [rs](ThrowStatusWrapper& st) { rs->close(&st); });
        return -1;
    } catch (const FbException& e) {
        if (rs)
            m_connection.Let([rs] { rs->release(); });
        Fail(e, work);
    } catch (const EDatabaseError&) {
        if (rs)
            m_connection.Let([rs] { rs->release(); });
        throw;
    }
}

// Fills a message with the values and returns it. The first try uses the connection's character
// set, the second, where one is wanted, sends the texts as UTF-8. The reference points into this
// statement and its content lasts until the next Bind.
TFbStatement::TInput& TFbStatement::Bind(const TFbWork& work, const std::vector<TValue>& values)
{
    // Values are matched to slots by position, so the counts must agree before values[i] is used
    // below.
    if (values.size() != m_in.Slots.size())
        throw EDatabaseError(QStringLiteral("The statement takes %1 parameters, %2 given")
                                 .arg(m_in.Slots.size())
                                 .arg(values.size()));
    static const QString unnamed;
    for (TInput* input : {&m_in, &m_utf8}) {
        if (input == &m_utf8 && !m_utf8.Meta && m_utf8Wanted) {
            // Made the first time a text does not fit the connection's
            // character set: most statements never need it.
            try {
                BuildInput(m_utf8, true);
            } catch (const FbException& e) {
                Fail(e, work);
            }
        }
        // Without a second layout there is nothing more to try, and the error after the loop is
        // thrown.
        if (!input->Meta)
            break;
        bool complete = true;
        // Stops at the first text that does not fit. The half-filled message is not sent: the next
        // round puts all values again, from the first, into the other one.
        for (size_t i = 0; i < input->Slots.size() && complete; ++i)
            complete = Put(work, *input, input->Slots[i], *values[i].Value, values[i].Name ? *values[i].Name : unnamed);
        if (complete)
            return *input;
    }
    throw EDatabaseError(QStringLiteral("A text does not fit the connection's character set %1").arg(m_connection.CharSetName()));
}

// Writes one value and its null indicator into the message. False means only that a text does not
// fit the connection's character set, so Bind can try UTF-8. Every other refusal is thrown, since
// another layout would not help.
bool TFbStatement::Put(const TFbWork& work, TInput& input, const TSlot& slot, const QVariant& value, const QString& name)
{
    unsigned char* buf = input.Buffer.data();
    // A blank text counts as NULL for numbers, dates, times and booleans, where it can mean
    // nothing else. In a text or blob slot it stays a text, so an empty string and NULL remain
    // different there.
    if (value.isNull() || (slot.Type != SQL_VARYING && slot.Type != SQL_BLOB && IsBlank(value))) {
        // The indicator beside each value is -1 for NULL and 0 for a value. It has to be written
        // both ways, as the buffer still holds the previous run's content.
        Store<short>(buf + slot.NullOffset, -1);
        return true;
    }
    Store<short>(buf + slot.NullOffset, 0);
    unsigned char* p = buf + slot.Offset;
    const int typeId = value.metaType().id();
    switch (slot.Type) {
    case SQL_VARYING: {
        // How the bytes are made depends on the slot's set. UTF-8 slots need no conversion that
        // could fail, and slots in the connection's set go through Encode and may report a misfit.
        // For OCTETS and NONE, byte arrays otherwise pass unchanged, and strings become UTF-8 for
        // OCTETS and the connection's set for NONE.
        QByteArray bytes;
        if (slot.CharSet == kUtf8)
            bytes = typeId == QMetaType::Double ? ShortestText(value.toDouble()).toUtf8()
                : typeId == QMetaType::QByteArray ? value.toByteArray()
                                                  : value.toString().toUtf8();
        else if (typeId == QMetaType::QByteArray && slot.CharSet == m_connection.CharSetId()) {
            // A text's bytes are UTF-8 throughout the layer.
            bool complete = true;
            bytes = m_connection.Encode(QString::fromUtf8(value.toByteArray()), &complete);
            if (!complete)
                return false;
        } else if (typeId == QMetaType::QByteArray)
            bytes = value.toByteArray();
        else if (slot.CharSet == kOctets)
            bytes = value.toString().toUtf8();
        else if (slot.CharSet == kNone)
            bytes = m_connection.Encode(value.toString(), QStringLiteral("Parameter '%1'").arg(name));
        else {
            bool complete = true;
            bytes = m_connection.Encode(typeId == QMetaType::Double ? ShortestText(value.toDouble()) : value.toString(),
                                        &complete);
            if (!complete)
                return false;
        }
        // The check guards the copy below, which would otherwise run past the slot. It counts
        // bytes: a ten-character column has 40, so 12 plain letters pass here and are left for the
        // engine to refuse, while 41 bytes stop at this point.
        if (unsigned(bytes.size()) > slot.Length)
            throw EDatabaseError(
                QStringLiteral("String right truncation: the text of parameter '%1' is longer than its column").arg(name),
                TDbErrorKind::ValueTooLong);
        // A VARYING field is a two-byte length followed by the bytes, with no terminator.
        Store<ISC_USHORT>(p, ISC_USHORT(bytes.size()));
        std::memcpy(p + sizeof(ISC_USHORT), bytes.constData(), size_t(bytes.size()));
        return true;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // The scale is the negative number of decimals: a slot of scale -2 takes 12.35 as the
        // integer 1235.
        const int decimals = -slot.Scale;
        qint64 n = 0;
        switch (typeId) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::Bool: {
            // The product of a 64-bit value and at most 10^18 fits 128 bits, so the range can be
            // checked after multiplying. An integer 5 for two decimals becomes 500.
            const __int128 v = __int128(value.toLongLong()) * kPow10[std::clamp(decimals, 0, 18)];
            if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
                OutOfRange(value, name);
            n = qint64(v);
            break;
        }
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::ULong: {
            // Unsigned values are read as unsigned: one above 2^63 - 1 would turn negative through
            // toLongLong and pass as a wrong number instead of being out of range.
            const __int128 v = __int128(value.toULongLong()) * kPow10[std::clamp(decimals, 0, 18)];
            if (v > std::numeric_limits<qint64>::max())
                OutOfRange(value, name);
            n = qint64(v);
            break;
        }
        default: {
            // Doubles go through their shortest text, so 0.29 with two decimals is 29. All
            // remaining types are parsed from what toString gives.
            const TParse parsed = typeId == QMetaType::Double || typeId == QMetaType::Float
                ? ScaledOfDouble(value.toDouble(), decimals, n)
                : ParseScaled(value.toString(), decimals, n);
            switch (parsed) {
            case TParse::Ok: break;
            // The indicator was set to 0 above and is now put back to NULL. A byte array of blanks
            // gets here, since IsBlank looks at strings only.
            case TParse::Null: Store<short>(buf + slot.NullOffset, -1); return true;
            case TParse::Overflow: OutOfRange(value, name);
            case TParse::Invalid: BadValue(value, name);
            }
        }
        }
        // Sent in the column's own width, so the range is checked here.
        if (slot.Type == SQL_LONG) {
            // The limit applies to the scaled integer: with two decimals 21474836.47 still fits,
            // and 21474836.48 is 2147483648, one too many.
            if (n > std::numeric_limits<ISC_LONG>::max() || n < std::numeric_limits<ISC_LONG>::min())
                OutOfRange(value, name);
            Store<ISC_LONG>(p, ISC_LONG(n));
        } else if (slot.Type == SQL_SHORT) {
            if (n > std::numeric_limits<ISC_SHORT>::max() || n < std::numeric_limits<ISC_SHORT>::min())
                OutOfRange(value, name);
            Store<ISC_SHORT>(p, ISC_SHORT(n));
        } else {
            Store<ISC_INT64>(p, n);
        }
        return true;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d = 0;
        if (typeId == QMetaType::QString) {
            QString t = value.toString().trimmed();
            t.replace(u',', u'.');
            bool ok = false;
            d = t.toDouble(&ok);
            if (!ok)
                BadValue(value, name);
        } else {
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                BadValue(value, name);
        }
        if (slot.Type == SQL_FLOAT)
            Store<float>(p, float(d));
        else
            Store<double>(p, d);
        return true;
    }
    case SQL_TYPE_DATE: {
        // A date with time loses its time here. A value of any type other than these three gives
        // an invalid date and so a BadValue, with no guess at what a number might mean.
        QDate d = typeId == QMetaType::QDate ? value.toDate()
            : typeId == QMetaType::QDateTime ? value.toDateTime().date()
            : typeId == QMetaType::QString   ? DateOfText(value.toString())
                                             : QDate();
        if (!d.isValid())
            BadValue(value, name);
        // The engine counts days from its own day 0: 1 January 2000 is Julian day 2451545 and is
        // stored as 51544.
        Store<ISC_DATE>(p, ISC_DATE(d.toJulianDay() - kDateBase));
        return true;
    }
    case SQL_TYPE_TIME: {
        QTime t = typeId == QMetaType::QTime ? value.toTime()
            : typeId == QMetaType::QDateTime ? value.toDateTime().time()
            : typeId == QMetaType::QString   ? TimeOfText(value.toString())
                                             : QTime();
        if (!t.isValid())
            BadValue(value, name);
        // The engine's time unit is a tenth of a millisecond, hence the factor: noon is 43,200,000
        // ms and is stored as 432,000,000.
        Store<ISC_TIME>(p, ISC_TIME(t.msecsSinceStartOfDay()) * 10);
        return true;
    }
    case SQL_TIMESTAMP: {
        // A date alone is taken as midnight of that day, the same as DateTimeOfText does for a
        // text without a time.
        QDateTime dt = typeId == QMetaType::QDateTime ? value.toDateTime()
            : typeId == QMetaType::QDate              ? QDateTime(value.toDate(), QTime(0, 0))
            : typeId == QMetaType::QString            ? DateTimeOfText(value.toString())
                                                      : QDateTime();
        if (!dt.isValid())
            BadValue(value, name);
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kDateBase);
        ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
        Store<ISC_TIMESTAMP>(p, ts);
        return true;
    }
    case SQL_BOOLEAN: {
        bool b = false;
        if (typeId == QMetaType::QString) {
            // Only these four spellings are accepted, the words in any case. Other texts are an
            // error and not false.
            const QString t = value.toString().trimmed();
            if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1")
                b = true;
            else if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
                b = false;
            else
                BadValue(value, name);
        } else {
            b = value.toBool();
        }
        Store<FB_BOOLEAN>(p, b ? FB_TRUE : FB_FALSE);
        return true;
    }
    case SQL_BLOB: {
        // Subtype 1 is the engine's text blob. Anything else is stored as bytes and never
        // converted.
        const bool text = slot.SubType == 1;
        QByteArray bytes;
        bool utf8 = false;
        if (typeId == QMetaType::QByteArray) {
            bytes = value.toByteArray();
            utf8 = text;  // a text's bytes are UTF-8 throughout the layer
        } else if (text && slot.CharSet == kNone) {
            bytes = m_connection.Encode(value.toString(), QStringLiteral("Parameter '%1'").arg(name));
        } else {
            bytes = value.toString().toUtf8();
            utf8 = text;
        }
        // The message carries only the blob's id, so the content is written first, in the same
        // transaction as the run. Conversion is asked for when the bytes are UTF-8 and the slot is
        // neither UTF-8 nor OCTETS. A string for a NONE slot was already encoded above.
        Store<ISC_QUAD>(p, WriteBlob(work, bytes, utf8 && slot.CharSet != kUtf8 && slot.CharSet != kOctets));
        return true;
    }
    case SQL_NULL:  // "? IS NULL": only whether there is a value counts
        return true;
    default:
        throw EDatabaseError(QStringLiteral("Parameter '%1' is of a type the layer cannot bind").arg(name));
    }
}

ISC_QUAD TFbStatement::WriteBlob(const TFbWork& work, const QByteArray& bytes, bool fromUtf8)
{
    // A text from UTF-8: the engine's filter converts it to the connection's
    // character set and refuses what that cannot carry.
    const unsigned char target = static_cast<unsigned char>(m_connection.CharSetId());
    // Each entry is a tag, the length of its value and the value: from a text in UTF-8 to a text
    // in the connection's character set. It is passed only when fromUtf8 is set; otherwise the
    // bytes are stored as they are.
    const unsigned char bpb[] = {isc_bpb_version1,      isc_bpb_source_type, 1, 1, isc_bpb_source_interp, 1, kUtf8,
                                 isc_bpb_target_type,   1,                   1, isc_bpb_target_interp, 1, target};
    try {
        return m_connection.Ask(ServerLane::TCallKind::Write, [attachment = m_connection.Attachment(),
                                                               transaction = work.Transaction(), bytes, bpb,
                                                               fromUtf8](ThrowStatusWrapper& st) {
            ISC_QUAD id{};
            IBlob* blob = attachment->createBlob(&st, transaction, &id, fromUtf8 ? sizeof bpb : 0, fromUtf8 ? bpb : nullptr);
            try {
                // 70,000 bytes go as 32,768, 32,768 and 4,464. Empty content writes no segment but
                // still makes a blob, so the value is empty and not NULL.
                for (qsizetype at = 0; at < bytes.size(); at += kSegment) {
                    const unsigned len = unsigned(std::min<qsizetype>(kSegment, bytes.size() - at));
                    blob->putSegment(&st, len, bytes.constData() + at);
                }
                // Closing completes the blob and, when it succeeds, releases the object as well.
                // The handler therefore releases it only after a failure.
                blob->close(&st);
            } catch (...) {
                blob->release();
                throw;
            }
            return id;
        });
    } catch (const FbException& e) {
        Fail(e, work);
    }
}

QByteArray TFbStatement::ReadBlob(const TFbWork& work, const ISC_QUAD& id) const
{
    return m_connection.Ask(ServerLane::TCallKind::Read, [attachment = m_connection.Attachment(),
                                                          transaction = work.Transaction(), id](ThrowStatusWrapper& st) {
        QByteArray out;
        // A copy that can be changed, since openBlob takes a pointer to a non-const id.
        ISC_QUAD blobId = id;
        IBlob* blob = attachment->openBlob(&st, transaction, &blobId, 0, nullptr);
        try {
            std::vector<char> buf(kSegment);
            for (;;) {
                unsigned got = 0;
                const int r = blob->getSegment(&st, unsigned(buf.size()), buf.data(), &got);
                // RESULT_SEGMENT means the buffer was filled before the segment ended and the rest
                // comes with the next call, so its bytes are kept like those of RESULT_OK. Any
                // other result ends the reading.
                if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
                    break;
                out.append(buf.data(), qsizetype(got));
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return out;
    });
}

// Turns one field of the row now in m_outBuffer into a cell, undoing the scales, day numbers and
// time units that Put applies.
QVariant TFbStatement::Get(const TFbWork& work, const TOutSlot& slot) const
{
    const unsigned char* buf = m_outBuffer.data();
    if (Load<short>(buf + slot.NullOffset))
        return slot.Null;
    const unsigned char* p = buf + slot.Offset;
    switch (slot.Type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        QByteArrayView bytes;
        // A VARYING field says how long its text is, while a CHAR always fills its whole length
        // and comes with its padding.
        if (slot.Type == SQL_VARYING)
            bytes = QByteArrayView(p + sizeof(ISC_USHORT), Load<ISC_USHORT>(p));
        else
            bytes = QByteArrayView(p, slot.Length);
        if (slot.FieldType == ftBlob)
            return QVariant(bytes.toByteArray());
        QString text = m_connection.Decode(bytes);
        // The engine pads a CHAR to its length in bytes; in a character set
        // of several bytes a character, that is more blanks than the column
        // has characters.
        if (slot.Type == SQL_TEXT && slot.Chars < text.size()) {
            // A CHAR(3) in a set of four bytes a character arrives as 12 bytes, so "abc" has 9
            // blanks too many and is cut to 3. The loop stops at the column's width, so "a" keeps
            // its two padding blanks, and it never removes anything but blanks.
            qsizetype n = text.size();
            while (n > slot.Chars && text[n - 1] == u' ')
                --n;
            text.truncate(n);
        }
        return QVariant(text);
    }
    case SQL_SHORT:
        // A scaled integer becomes a double with its decimals restored: 1235 of scale -2 gives
        // 12.35. Unscaled ones stay integers.
        if (slot.Scale < 0)
            return QVariant(ScaledToDouble(Load<ISC_SHORT>(p), -slot.Scale));
        return QVariant(int(Load<ISC_SHORT>(p)));
    case SQL_LONG:
        if (slot.Scale < 0)
            return QVariant(ScaledToDouble(Load<ISC_LONG>(p), -slot.Scale));
        return QVariant(int(Load<ISC_LONG>(p)));
    case SQL_INT64:
    case SQL_QUAD:
        if (slot.Scale < 0)
            return QVariant(ScaledToDouble(Load<ISC_INT64>(p), -slot.Scale));
        return QVariant(qlonglong(Load<ISC_INT64>(p)));
    case SQL_FLOAT: return QVariant(double(Load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return QVariant(Load<double>(p));
    case SQL_TYPE_DATE: return QVariant(QDate::fromJulianDay(Load<ISC_DATE>(p) + kDateBase));
    // Tenths of a millisecond are cut to whole milliseconds, the finest a QTime holds.
    case SQL_TYPE_TIME: return QVariant(QTime::fromMSecsSinceStartOfDay(int(Load<ISC_TIME>(p) / 10)));
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = Load<ISC_TIMESTAMP>(p);
        return QVariant(QDateTime(QDate::fromJulianDay(ts.timestamp_date + kDateBase),
                                  QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
    }
    case SQL_BOOLEAN: return QVariant(Load<FB_BOOLEAN>(p) != FB_FALSE);
    case SQL_BLOB: {
        // The row holds only the blob's id, so each blob cell that is not null costs a call of its
        // own to read the content, in the transaction the row came from.
        const QByteArray bytes = ReadBlob(work, Load<ISC_QUAD>(p));
        if (slot.FieldType == ftMemo)
            return QVariant(m_connection.Decode(bytes));
        return QVariant(bytes);
    }
    default: return slot.Null;
    }
}
