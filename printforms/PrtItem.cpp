/*
 * Turns an item's formula into document text: EvaluateFormulaText runs the evaluator, picks a
 * writer by the type of the result, lets Finish alter the text and lets Publish store the value
 * under the item's label for later formulas. Items keep parsed options, the label's name and
 * constant, and the output buffer in mutable members, so even calls on a const item write to it,
 * and two threads must not evaluate one item together. These caches are checked by shared text
 * buffers first and by characters after that, which relies on the cached copy keeping its buffer
 * alive. The same streamed form of an item serves storage and the clipboard. Timers stand apart:
 * each object holds a number that finds its QTimer in one shared list.
 */
#include "printforms/PrtItem.h"

#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "common/Variant.h"
#include "evaluator/AmountInWords.h"
#include "evaluator/DateInWords.h"
#include "evaluator/EvError.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "platform/CodePage.h"
#include "screenforms/MasOb.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <typeinfo>

namespace {

// QString copies share one buffer until one of them is changed, so equal pointer and size prove
// equal text without reading it. False proves nothing: equal texts may lie in two buffers, and
// callers then compare the characters.
bool SameTextObject(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// A text value added as AsString gives it, read where the value holds it.
void AppendValueText(QString& text, const TMValue& value)
{
    // A held QString is appended straight from the variant, without a temporary copy; a null one
    // adds nothing. Other types go through AsString.
    if (value.Value.typeId() == QMetaType::QString) {
        if (!HoldsNullValue(value.Value))
            text += *static_cast<const QString*>(value.Value.constData());
        return;
    }
    text += value.AsString();
}

void AppendText(QByteArray& out, const QString& text)
{
    QByteArray bytes = ToCp1251(text);
    // A zero inside would end the text early on reading.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Each field ends with exactly one zero, an empty one being the zero alone. ReadText counts on
    // this to keep the following fields in step.
    out.append(bytes);
    out.append('\0');
}

// The text up to the next zero byte or the end of the data.
QString ReadText(const QByteArray& in, qsizetype& pos)
{
    // After a last field without a zero, pos stands one past the size, hence the comparison with
    // >=. Fields missing from a short stream are read as empty.
    if (pos >= in.size())
        return QString();
    qsizetype end = in.indexOf('\0', pos);
    if (end < 0)
        end = in.size();
    const QString text = FromCp1251(QByteArrayView(in).sliced(pos, end - pos));
    pos = end + 1;
    return text;
}

// The C library's reading of a whole number: leading blanks and sign, then
// digits; 0 when none.
int LeadingInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // Clamped while still a long, as strtol may return more than an int holds. "12abc" gives 12,
    // "abc" gives 0 and "999999" gives 100000.
    const long n = std::strtol(bytes.constData(), nullptr, 10);
    return n > 100000 ? 100000 : (n < -100000 ? -100000 : int(n));
}

void AppendDateText(QString& text, const TNullDate& date, const TFmlOpts& o)
{
    const bool dayOnly = o.Find(u'O') >= 0;
    const bool monthFirst = o.Find(u'L') >= 0;
    const bool noYear = o.Find(u'D') >= 0;
    if (o.Find(u'R') >= 0) {
        // Each of the twelve masks is made once: a document writes dates by
        // the hundred thousand.
        static const std::array<QString, 12> masks = [] {
            // The index is built from bits that must match the sum made below: 1 puts the month
            // first, 2 takes the day without a leading zero, 4 to 7 have a two-digit year and from
            // 8 on there is no year.
            std::array<QString, 12> all;
            for (int i = 0; i < 12; ++i) {
                const bool first = i & 1, only = i & 2;
                QString mask = first ? (only ? QStringLiteral("mmmm d, ") : QStringLiteral("mmmm dd, "))
                                     : (only ? QStringLiteral("d mmmm ") : QStringLiteral("dd mmmm "));
                if (i >= 8)
                    mask = mask.left(first ? 6 : 7);
                else
                    mask += i >= 4 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                all[std::size_t(i)] = mask;
            }
            return all;
        }();
        // "D" outranks "Y". With "Y" and "L" but no "O" the index is 4 + 0 + 1 = 5, whose mask is
        // "mmmm dd, yy".
        const int year = noYear ? 8 : (o.Find(u'Y') >= 0 ? 4 : 0);
        const QString& mask = masks[std::size_t(year + (dayOnly ? 2 : 0) + (monthFirst ? 1 : 0))];
        int flags = 0;
        if (o.Find(u'N') >= 0)
            flags |= 1;
        if (o.Find(u'G') >= 0)
            flags |= 2;
        if (monthFirst)
            flags |= 4;
        AppendDateInWords(text, date, mask, flags);
        return;
    }
    if (noYear)
        text += FormatDateTime(dayOnly ? QStringLiteral("d.mm") : QStringLiteral("dd.mm"), date.AsDateTime());
    else if (o.Find(u'Y') >= 0)
        text += FormatDateTime(dayOnly ? QStringLiteral("d.mm") : QStringLiteral("dd.mm.yyyy"), date.AsDateTime());
    else
        text += NullDateToDisplayText(date);
}

// |x| times 10^decimals rounded to a whole number as the exact decimal
// expansion of x rounds, halves to even or away from zero; false outside
// the range where the product and its error are exact doubles (the callers
// then take the general routines).
bool ScaledWhole(double a, int decimals, bool halvesAway, std::uint64_t& whole)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
    // Written as !(a >= 0) so that NaN is refused along with negative values; callers pass the
    // absolute value and keep the sign themselves.
    if (decimals < 0 || decimals > 5 || !(a >= 0))
        return false;
    const double m = powers[decimals];
    const double p = a * m;
    // Below 4e15, which is under 2^52, a double still has room for halves, so taking the whole
    // part off p loses nothing. Infinity fails here too.
    if (!(p < 4e15))
        return false;
    whole = std::uint64_t(p);
    const double beyondHalf = (p - double(whole)) - 0.5;
    // The product's rounding error is below this: only a fraction this
    // near a half needs the exact product, p plus err.
    const double margin = p * 0x1p-52;
    if (beyondHalf > margin) {
        ++whole;
    } else if (beyondHalf >= -margin) {
        // fma gives the part of a * m that rounding dropped, so the exact fraction is over a half
        // when beyondHalf + err > 0. For 0.125 with 2 decimals p is 12.5 and both terms are 0, a
        // true half: whole stays at the even 12, or becomes 13 when halves go away from zero.
        const double err = std::fma(a, m, -p);
        if (beyondHalf > -err || (beyondHalf == -err && (halvesAway || (whole & 1))))
            ++whole;
    }
    return true;
}

// Writes sign, the whole part of whole / 10^decimals with a separator every
// three digits when one is given, and the decimals.
void AppendScaled(QString& text, bool negative, std::uint64_t whole, int decimals, QChar thousands, QChar separator)
{
    // Split by constants, one case each: a division by a divisor read at run
    // time costs more than writing the whole number.
    std::uint64_t head = whole;
    std::uint64_t fraction = 0;
    const auto split = [&]<std::uint64_t Scale>() {
        head = whole / Scale;
        fraction = whole % Scale;
    };
    switch (decimals) {
    case 1: split.operator()<10>(); break;
    case 2: split.operator()<100>(); break;
    case 3: split.operator()<1000>(); break;
    case 4: split.operator()<10000>(); break;
    case 5: split.operator()<100000>(); break;
    default: break;
    }
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, head).ptr;
    const int count = int(end - digits);
    // Room for the longest case: a sign, 20 digits, 6 separators, the decimal separator and 5
    // decimals make 33 characters.
    char16_t out[48];
    int length = 0;
    if (negative)
        out[length++] = u'-';
    for (int i = 0; i < count; ++i) {
        // A separator goes where the digits still to come are a multiple of three: 1234567 has 7
        // digits, so one stands before index 1 and one before index 4. A null thousands character
        // turns grouping off.
        if (!thousands.isNull() && i > 0 && (count - i) % 3 == 0)
            out[length++] = thousands.unicode();
        out[length++] = char16_t(digits[i]);
    }
    if (decimals > 0) {
        out[length] = separator.unicode();
        // Filled from the right so that leading zeros of the fraction survive: whole 1205 with 2
        // decimals splits into 12 and 5, and the 5 is written as "05".
        for (int i = decimals; i > 0; --i) {
            out[length + i] = char16_t(u'0' + fraction % 10);
            fraction /= 10;
        }
        length += decimals + 1;
    }
    text.append(reinterpret_cast<const QChar*>(out), length);
}

// What the number format "#,##0" with d zeros after "." writes, without
// parsing the format for every value of a document.
void AppendGroupedNumber(QString& text, double x, int decimals)
{
    const TFormatSettings& fs = FormatSettings();
    std::uint64_t whole = 0;
    // The sign depends on the rounded number: -0.001 with 2 decimals has whole 0 and is written
    // without a minus. The long way below keeps the same rule through nonZero.
    if (ScaledWhole(std::fabs(x), decimals, false, whole)) {
        AppendScaled(text, x < 0 && whole != 0, whole, decimals, fs.ThousandSeparator, fs.DecimalSeparator);
        return;
    }
    // The largest double has 309 digits before the point, so 400 characters leave room for the
    // decimals. Should they not fit, to_chars reports an error and FormatFloat takes over.
    char buf[400];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) {
        text += FormatFloat(QStringLiteral("#,##0") + (decimals > 0 ? u'.' + QString(decimals, u'0') : QString()), x);
        return;
    }
    const char* end = r.ptr;
    const char* begin = buf;
    const char* dot = std::find(begin, end, '.');
    bool nonZero = false;
    for (const char* p = buf; p < end; ++p)
        nonZero = nonZero || (*p >= '1' && *p <= '9');
    // Written into a buffer and added at once.
    char16_t out[sizeof buf * 2];
    int length = 0;
    if (x < 0 && nonZero)
        out[length++] = u'-';
    const int intDigits = int(dot - buf);
    for (int i = 0; i < intDigits; ++i) {
        if (i > 0 && (intDigits - i) % 3 == 0)
            out[length++] = fs.ThousandSeparator.unicode();
        out[length++] = char16_t(buf[i]);
    }
    if (dot < end) {
        out[length++] = fs.DecimalSeparator.unicode();
        for (const char* p = dot + 1; p < end; ++p)
            out[length++] = char16_t(*p);
    }
    text.append(reinterpret_cast<const QChar*>(out), length);
}

// QString::number(x, 'f', decimals) with the decimal separator of the
// settings: halves away from zero, as the users' documents always had them.
void AppendFixedNumber(QString& text, double x, int decimals)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    std::uint64_t whole = 0;
    // Unlike AppendGroupedNumber, the sign follows x itself, so -0.001 with 2 decimals keeps its
    // minus although the digits are all zero.
    if (ScaledWhole(std::fabs(x), decimals, true, whole)) {
        AppendScaled(text, x < 0, whole, decimals, QChar(), sep);
        return;
    }
    QString number = QString::number(x, 'f', decimals);
    if (sep != u'.')
        number.replace(u'.', sep);
    text += number;
}

// Whole means no hundredths after rounding, not an exact integer: 12.004 and 11.996 both pass,
// since each rounds to 12 either way, while 12.01 does not.
bool IsWholeAmount(double x)
{
    const Currency c(ToFixed4(x));
    return RoundCurrency(c, 0) == RoundCurrency(c, 2);
}

void AppendNumberText(QString& text, const Number_Value& result, const TFmlOpts& o, TMasOb* places, int64_t* total)
{
    double x = result.AsFloat();
    // Added before any option is applied, so the total sums the values at four decimals, even
    // where "D" rounds the written number or "Z" replaces it.
    if (total)
        AddFixed4(*total, ToFixed4(x));
    // Tested at four decimals, so 0.00004 counts as zero as well. The other number options are
    // skipped then, but the caller still runs Finish on this text.
    if (const TFmlOpt* zero = o.Get(u'Z'); zero && ToFixed4(x) == 0) {
        text += zero->Value;
        return;
    }

    // "V" wins when both word options are given; "P" is looked up only without it.
    const TFmlOpt* words = o.Get(u'V');
    const bool withCurrency = words != nullptr;
    if (!words)
        words = o.Get(u'P');
    const bool noDecimals = o.Find(u'D') >= 0;
    // Rounded before the "E" test and before the words are made, so both see the rounded amount.
    if (noDecimals)
        x = RoundValue(x, 0);
    const bool evenAmounts = o.Find(u'E') >= 0;
    if (words) {
        int flags = 0;
        if (noDecimals || (evenAmounts && IsWholeAmount(x)))
            flags |= 1;
        if (o.Find(u'A') >= 0)
            flags |= 2;
        if (words->Value == QLatin1String("-"))
            flags |= 8;
        if (words->Value == QLatin1String("E"))
            flags |= 4;
        // Looked up only for "V" and only when places are given; otherwise the currency is passed
        // on empty.
        QString currency;
        if (withCurrency && places)
            currency = places->GetValue(QStringLiteral("VAL@VALCOD"), TMValue()).AsString();
        text += AmountInWords(Currency(ToFixed4(x)), QStringLiteral("0"), true, flags, currency, QString());
        return;
    }

    const bool thousands = o.Find(u',') >= 0;
    const int decimals = o.FindDecimals();
    // FindDecimals gives the option's index, not a number of decimals. Without that option grouped
    // numbers get 2 decimals and the others the form AppendFloatText chooses.
    if (decimals < 0) {
        if (thousands)
            AppendGroupedNumber(text, x, 2);
        else
            AppendFloatText(text, x, FormatSettings().DecimalSeparator);
    } else {
        const int d = o.DecimalCount();
        if (thousands)
            AppendGroupedNumber(text, x, d);
        else
            AppendFixedNumber(text, x, d);
    }
    // With "." as decimal separator "1250.00" becomes "1250="; a number without decimals just
    // gains the "=". Searching the whole text is right only because the buffer was emptied before
    // this number was written.
    if (evenAmounts && IsWholeAmount(x)) {
        const qsizetype sep = text.lastIndexOf(FormatSettings().DecimalSeparator);
        if (sep >= 0)
            text.truncate(sep);
        text += u'=';
    }
}

void Finish(QString& text, const TFmlOpts& o)
{
    // Every option handled below must also be listed where TFmlOpts sets m_finishes, or this
    // return skips it.
    if (!o.Finishes())
        return;
    if (o.Find(u'U') >= 0 && !text.isEmpty()) {
        // A character outside the basic plane takes two UTF-16 units, which have to be converted
        // together. Otherwise the text is written to only when the letter changes, which spares a
        // needless detach.
        const QChar first = text.at(0);
        if (first.isLowSurrogate() || first.isHighSurrogate())
            text = UpperText(text.left(2)) + text.mid(2);
        else if (const QChar upper = first.toUpper(); upper != first)
            text[0] = upper;
    }
    // The order of the last three steps matters: "." replaces every decimal separator in the text,
    // then "_" fills an empty text, then "X" closes it. So the closing point is not replaced, and
    // "_5;X" turns an empty text into five underscores and a point.
    if (const TFmlOpt* sep = o.Get(u'.'))
        text.replace(FormatSettings().DecimalSeparator, sep->Value);
    // The clamp makes a bare "_" give one underscore and "_300" give 255.
    if (const TFmlOpt* blank = o.Get(u'_'); blank && IsEmptyValue(text))
        text = QString(std::clamp(LeadingInt(blank->Value), 1, 255), u'_');
    if (o.Find(u'X') >= 0 && !text.endsWith(u'.'))
        text += u'.';
}

void Publish(TEvIdsBF* scope, const TPrtItem& item, const Number_Value& value)
{
    if (!scope || item.Label.isEmpty())
        return;
    // Must come before KnownLabelConstant: LabelId drops the remembered scope when the label's
    // text has changed, and without that the value would go to the old label's constant.
    const TEvSId& label = item.LabelId();
    // Found once per document, not for every record; kept only for a label
    // that names something.
    if (TEvIdConst* known = item.KnownLabelConstant(*scope)) {
        known->SetValue(value);
        return;
    }
    if (IsEmptyValue(label.GetText()))
        return;
    TEvId* id = scope->FindId(label);
    if (!id) {
        // A constant added here is not remembered yet; the next publishing finds it through FindId
        // and keeps it then.
        scope->AddId(new TEvIdConst(label, label, value, QString()));
        return;
    }
    // An identifier of another kind that already bears the name is left as it is, and the value is
    // not published.
    if (auto* constant = dynamic_cast<TEvIdConst*>(id)) {
        constant->SetValue(value);
        item.KeepLabelConstant(*scope, constant);
    }
    // Gives back what FindId returned. The pointer kept in the item counts as no reference, so it
    // may be used only while the scope and its generation still match.
    TEvId::Release(id);
}

}  // namespace

TPrtItem::TPrtItem() = default;

TPrtItem::TPrtItem(const QString& formula, const QString& label, const QString& options,
                   const QString& description)
    : Invalid(false), Formula(formula), Label(label), Options(options), Description(description)
{
}

// The caches are not taken over: the copy parses its options and looks up its label at first use.
TPrtItem::TPrtItem(const TPrtItem& other)
    : Invalid(other.Invalid), Formula(other.Formula), Label(other.Label), Options(other.Options), Index(other.Index)
{
}

// The target's caches may stay, since ParsedOptions and LabelId compare their kept texts with the
// new ones at the next call. The target's own description stays too.
void TPrtItem::Assign(const TPrtItem& source)
{
    if (&source == this)
        return;
    Formula = source.Formula;
    Label = source.Label;
    Options = source.Options;
    Invalid = source.Invalid;
    Index = source.Index;
}

bool TPrtItem::WriteToStream(QByteArray& stream) const
{
    stream.append(char(Invalid ? 1 : 0));
    AppendText(stream, Formula);
    AppendText(stream, Label);
    AppendText(stream, Options);
    AppendText(stream, Description);
    // Made unsigned so that the shifts are well defined for -1, which is written as four bytes of
    // 0xFF; 258 gives 2, 1, 0, 0.
    const quint32 index = quint32(Index);
    for (int shift = 0; shift < 32; shift += 8)
        stream.append(char((index >> shift) & 0xFF));
    return true;
}

bool TPrtItem::ReadFromStream(const QByteArray& stream)
{
    // Only an empty stream is refused. A stream cut short still gives true, with the missing texts
    // empty, and Index keeps the value it had.
    if (stream.isEmpty())
        return false;
    Invalid = stream.at(0) != 0;
    qsizetype pos = 1;
    Formula = ReadText(stream, pos);
    Label = ReadText(stream, pos);
    Options = ReadText(stream, pos);
    Description = ReadText(stream, pos);
    return true;
}

QString TPrtItem::Describe() const
{
    return QStringLiteral("«") + Label + u':' + Formula + u':' + Options + QStringLiteral("»");
}

QString TPrtItem::NextOption(int& position) const
{
    // The last piece leaves position one past the size, and this test then ends the walk. "A;;2"
    // gives "A", an empty piece and "2" with position going 0, 2, 3, 5, so a loop should watch
    // position: an empty piece does not mean the end.
    if (position < 0 || position > Options.size())
        return QString();
    qsizetype end = Options.indexOf(u';', position);
    if (end < 0)
        end = Options.size();
    const QString piece = Options.mid(position, end - position);
    position = int(end) + 1;
    return piece;
}

TFmlOpts::TFmlOpts(const QString& options)
{
    m_first.fill(-1);
    // Empty pieces become options as well, so an option's index equals its place in the text.
    for (const QString& piece : options.split(u';')) {
        auto* opt = Add(new TFmlOpt);
        opt->Code = piece.left(1);
        opt->Value = piece.mid(1);
        if (opt->Code.isEmpty())
            continue;
        const char16_t c = opt->Code.at(0).unicode();
        // Only the first option of a code is entered, so of "A1;A2" Find and Get see the first.
        if (c < 128 && m_first[c] < 0)
            m_first[c] = qint16(std::min(Count() - 1, 0x7FFF));
        // The whole piece is read, since its first digit lies in Code: "2" gives 2, "-3" gives 3,
        // "-" alone gives 0 and "12" is cut to 5.
        if (m_firstDecimals < 0 && (c == u'-' || (c >= u'0' && c <= u'9'))) {
            m_firstDecimals = Count() - 1;
            m_decimalCount = std::min(std::abs(LeadingInt(piece)), 5);
        }
    }
    // Find reads the table filled by the loop, so this has to follow it.
    m_finishes = Find(u'U') >= 0 || Find(u'.') >= 0 || Find(u'_') >= 0 || Find(u'X') >= 0;
}

int TFmlOpts::FindOther(QChar code) const
{
    // Codes from 128 up have no place in the table and are searched one by one. An option with an
    // empty code matches nothing.
    for (int i = 0; i < Count(); ++i) {
        const QString& c = Items(i)->Code;
        if (c.size() == 1 && c.at(0) == code)
            return i;
    }
    return -1;
}

int TFmlOpts::FindDecimals() const
{
    return m_firstDecimals;
}

const TEvSId& TPrtItem::LabelId() const
{
    // An equal text of another object is shared: compared once.
    if (!SameTextObject(m_labelIdText, Label)) {
        // The remembered constant is dropped only when the characters differ. Taking the label's
        // buffer afterwards makes the next check a pointer comparison, and because that buffer is
        // then shared, a later change of Label moves it to another one and is noticed.
        if (m_labelIdText != Label) {
            m_labelId = TEvSId(Label);
            m_labelScope = nullptr;
        }
        m_labelIdText = Label;
    }
    return m_labelId;
}

// Answers for the label last seen by LabelId, so call that first. A new generation means the scope
// has changed and the stored pointer may no longer be the right one.
TEvIdConst* TPrtItem::KnownLabelConstant(const TEvIdsBF& scope) const
{
    return m_labelScope == &scope && m_labelScopeGeneration == scope.Generation() ? m_labelConstant : nullptr;
}

void TPrtItem::KeepLabelConstant(const TEvIdsBF& scope, TEvIdConst* constant) const
{
    // A scope of another class may find names its own way.
    if (typeid(scope) != typeid(TEvIdsBF))
        return;
    m_labelScope = &scope;
    m_labelScopeGeneration = scope.Generation();
    m_labelConstant = constant;
}

void TPrtItem::RenewTextBuffer() const
{
    // Lets go of the shared buffer, leaving it to whoever holds the copy. The reserve gives the
    // item storage of its own, which later records empty and fill again.
    m_text = QString();
    m_text.reserve(32);
}

// The reference holds until the options text changes and this is called again, as the old parsed
// object is then replaced.
const TFmlOpts& TPrtItem::ParsedOptions() const
{
    if (!m_parsed || !SameTextObject(m_parsedText, Options)) {
        if (!m_parsed || m_parsedText != Options)
            m_parsed = std::make_shared<const TFmlOpts>(Options);
        m_parsedText = Options;
    }
    return *m_parsed;
}


// 12.5 becomes 125000, the scale that Fixed4EqualsInt expects.
int64_t ToFixed4(double value)
{
    return Currency::FromDouble(value).Val;
}

TPrtItog* TPrtItogList::FindByName(const QString& name) const
{
    // Totals made with a key have an empty name, so searching for an empty name finds the first of
    // those.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name)
            return Items(i);
    return nullptr;
}

TPrtItog* TPrtItogList::FindByKey(const void* key) const
{
    // In the same way a null key finds the first total made with a name.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Key == key)
            return Items(i);
    return nullptr;
}

const QString& EvaluateFormulaText(TEvaluate& evaluator, TEvIdsBF* scope, const TPrtItem& item, bool& ok,
                                   TMasOb* places, int64_t* total)
{
    ok = true;
    TEvalProt* protocol = evaluator.GetProtocol();
    try {
        const TFmlOpts& o = item.ParsedOptions();
        // Given the item's own text, which the evaluator then compares by
        // its characters once and by the pointer afterwards.
        if (!SameTextObject(evaluator.GetText(), item.Formula))
            evaluator.SetText(item.Formula);
        TEvalProtScope(&evaluator).Run();
        const Number_Value& result = evaluator.GetResult();
        // Written into the item's own buffer: a document writes its items
        // for every record.
        QString& text = item.EmptyTextBuffer();
        // Numbers finish, publish and return inside their own case because the published value may
        // differ from the evaluated one; the other types share the steps after the switch.
        switch (result.GetType()) {
        case evLogical:
            text += result.AsBool() ? QStringLiteral("<Да>") : QStringLiteral("<Нет>");
            break;
        case evText:
            if (o.Find(u'R') >= 0)
                text += MonthInWords(result.AsString(), 0);
            else
                AppendValueText(text, result.Holder());
            break;
        case evDate:
            AppendDateText(text, result.AsDate(), o);
            break;
        case evNumber: {
            AppendNumberText(text, result, o, places, total);
            Finish(text, o);
            // "D" rounds the value that the label publishes too.
            if (scope && !item.Label.isEmpty() && o.Find(u'D') >= 0) {
                // A copy is rounded, so the evaluator's own result stays unchanged.
                Number_Value rounded = result;
                rounded.SetFloat(RoundValue(result.AsFloat(), 0));
                Publish(scope, item, rounded);
            } else {
                Publish(scope, item, result);
            }
            return text;
        }
        default:
            text += QStringLiteral("<>");
        }
        Finish(text, o);
        Publish(scope, item, result);
        return text;
    } catch (const EEvExcept& e) {
        // Handled apart because these errors carry a position in the formula; the handler below
        // records position 0. In both, EmptyTextBuffer discards whatever was written before the
        // error, and the message bypasses Finish, so no option alters it.
        ok = false;
        if (protocol)
            protocol->Add(e.Message(), true, e.Position());
        return item.EmptyTextBuffer() = QStringLiteral("<<ОШИБКА В ФОРМУЛЕ: поз.") + QString::number(e.Position()) +
                                        QStringLiteral(" \"") + e.Message() + QStringLiteral("\">>");
    } catch (const std::exception& e) {
        ok = false;
        const auto* own = dynamic_cast<const Exception*>(&e);
        const QString message = own ? own->Message() : QString::fromUtf8(e.what());
        if (protocol)
            protocol->Add(message, true, 0);
        return item.EmptyTextBuffer() = QStringLiteral("<<ОШИБКА: ") + message + QStringLiteral(">>");
    }
}

std::unique_ptr<TEvIdsBF> MakeDocumentFormulaScope(const TTList<TPrtItem>& items, int count, TEvIds* further)
{
    if (count == 0 || items.Count() == 0)
        return nullptr;
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    TEvaluate evaluator(QString(), TEvaluate::efCompileOnly, true);
    evaluator.AddIds(scope.get(), true, false);
    if (further)
        evaluator.AddIds(further, true, false);
    const int n = count < 0 ? items.Count() : std::min(count, items.Count());
    // The order of the items counts: each formula is compiled while the scope holds only the
    // labels before it, so it can use earlier labels but not its own or later ones.
    for (int i = 0; i < n; ++i) {
        const TPrtItem* item = items.Items(i);
        evaluator.SetText(item->Formula);
        evaluator.CalculateSelf();
        const quint8 type = evaluator.GetResult().GetType();
        // The label of such an item is not added, so later formulas cannot find it through this
        // scope either. The loop goes on with the next item.
        if (type == evNone) {
            ShowMessageBox(QStringLiteral("Ошибка в формуле документа с меткой '") + item->Label +
                               QStringLiteral("':\nНеизвестный тип результата"),
                           QString(), MB_ICONEXCLAMATION);
            continue;
        }
        // Editing only parses: the value is the empty one of the type.
        auto callback = [type](Calc_Value& result, TEvCallArgs&) -> Calc_Value& {
            result = Calc_Value();
            result.SetType(type);
            return result;
        };
        scope->AddId(new TEvIdMem(TEvSId(item->Label), TEvSId(item->Label), type, callback, item->Description,
                                  TEvGroup(QStringLiteral("Формулы документа"), 4, 5)));
    }
    return scope;
}

// Copying, checking and pasting all take the name from here, so a change reaches them together;
// data put on the clipboard under the old name is then no longer recognised.
QString DocFmlClipboardFormat()
{
    return QStringLiteral("application/x-talvek-docfml;name=\"Talvek+SQL DocFml\"");
}

bool HasDocFmlOnClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(DocFmlClipboardFormat());
}

void CopyDocFmlToClipboard(const TPrtItem& item)
{
    QByteArray bytes;
    if (!item.WriteToStream(bytes) || bytes.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(DocFmlClipboardFormat(), bytes);
    // The clipboard takes ownership of data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

bool PasteDocFmlFromClipboard(TPrtItem& item)
{
    // Without the format the item is left untouched. With it, the texts and Invalid are
    // overwritten, while Index stays that of the receiving item.
    if (!HasDocFmlOnClipboard())
        return false;
    return item.ReadFromStream(QApplication::clipboard()->mimeData()->data(DocFmlClipboardFormat()));
}

namespace {

// The program's one timer list, made at the first use.
struct TTimerList {
    std::map<int, std::unique_ptr<QTimer>> Events;
    // The last number given out. It is raised before use, so the first timer gets 1 and the number
    // of a destroyed timer is not given out again.
    int Next = 0;
};

TTimerList& Timers()
{
    static TTimerList list;
    return list;
}

}  // namespace

TGetTimer::TGetTimer(std::function<void()> handler)
{
    TTimerList& list = Timers();
    m_event = ++list.Next;
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(1000);
    timer->setSingleShot(false);
    // The timer is its own context object, so the connection and the handler go when the timer is
    // deleted. Ticks arrive only while the thread that made it runs an event loop.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(handler));
    timer->start();
    list.Events.emplace(m_event, std::move(timer));
}

TGetTimer::~TGetTimer()
{
    // Erasing the entry deletes the QTimer, which stops it.
    Timers().Events.erase(m_event);
}

bool TGetTimer::IsEnabled() const
{
    const auto it = Timers().Events.find(m_event);
    return it != Timers().Events.end() && it->second->isActive();
}

void TGetTimer::SetEnabled(bool enabled)
{
    const auto it = Timers().Events.find(m_event);
    if (it == Timers().Events.end())
        return;
    // Starting a timer that already runs begins its 1000 ms anew, so enabling it repeatedly puts
    // off the next tick.
    if (enabled)
        it->second->start();
    else
        it->second->stop();
}
