/*
 * Writes money amounts as Russian or English text and offers this, with date and month texts, to
 * formulas as functions. AmountInWords spells the integer part in words, while AmountWithCurrency
 * leaves it in digits; both take the amount apart with SplitAmount and get currency nouns through
 * ICurrencyNames by form number. A blank currency code falls back to a configuration parameter and
 * then to a constant. The function table wraps these routines in callbacks that read the
 * arguments, and RegisterWordFunctions turns the table into a scope.
 */
#include "evaluator/AmountInWords.h"

#include "common/ConfigAccess.h"
#include "common/NumUtils.h"
#include "common/TextUtils.h"
#include "evaluator/BuiltinFunctions.h"
#include "evaluator/DateInWords.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"

#include <QStringBuilder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {
const QString kRuble = QStringLiteral("РУБ");

using TWords = std::array<QString, 10>;  // index = digit, 0 unused

// Built once: the words are written for every amount.
TWords MakeWords(std::initializer_list<const char16_t*> words)
{
    TWords result;
    std::size_t i = 1;
    for (const char16_t* w : words)
        result[i++] = QString::fromUtf16(w);
    return result;
}

// The teens are indexed by their last digit, so teens[5] is fifteen, while ten itself is tens[1].
// The Russian one and two are stored in the masculine; AmountInWords replaces them for feminine
// and neuter nouns.
struct TWordTables {
    TWords units = MakeWords({u"один", u"два", u"три", u"четыре", u"пять", u"шесть", u"семь", u"восемь", u"девять"});
    TWords teens = MakeWords({u"одиннадцать", u"двенадцать", u"тринадцать", u"четырнадцать", u"пятнадцать",
                              u"шестнадцать", u"семнадцать", u"восемнадцать", u"девятнадцать"});
    TWords tens = MakeWords({u"десять", u"двадцать", u"тридцать", u"сорок", u"пятьдесят", u"шестьдесят",
                             u"семьдесят", u"восемьдесят", u"девяносто"});
    TWords hundreds = MakeWords({u"сто", u"двести", u"триста", u"четыреста", u"пятьсот", u"шестьсот", u"семьсот",
                                 u"восемьсот", u"девятьсот"});
    TWords unitsEn = MakeWords({u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine"});
    TWords teensEn = MakeWords({u"eleven", u"twelve", u"thirteen", u"fourteen", u"fifteen", u"sixteen", u"seventeen",
                                u"eighteen", u"nineteen"});
    TWords tensEn = MakeWords({u"ten", u"twenty", u"thirty", u"forty", u"fifty", u"sixty", u"seventy", u"eighty",
                               u"ninety"});
    TWords hundredsEn = MakeWords({u"one hundred", u"two hundred", u"three hundred", u"four hundred",
                                   u"five hundred", u"six hundred", u"seven hundred", u"eight hundred",
                                   u"nine hundred"});
};

const TWordTables& Words()
{
    // Built on the first call and kept until the program ends, so views into these strings stay
    // valid.
    static const TWordTables tables;
    return tables;
}

// The forms are for one, for two to four and for the rest, in that order. The gender key picks the
// Russian one or two before the noun: Ж gives the feminine, М keeps the table's word.
struct TGroupWord {
    QString forms[3];
    QString english;
    QString genderKey;  // upper-cased
};
// Thousands, millions, milliards, trillions.
const TGroupWord& GroupWord(int index)
{
    static const TGroupWord groups[] = {
        {{QStringLiteral("тысяча"), QStringLiteral("тысячи"), QStringLiteral("тысяч")}, QStringLiteral("thousand"),
         QStringLiteral("Ж")},
        {{QStringLiteral("миллион"), QStringLiteral("миллиона"), QStringLiteral("миллионов")},
         QStringLiteral("million"), QStringLiteral("М")},
        {{QStringLiteral("миллиард"), QStringLiteral("миллиарда"), QStringLiteral("миллиардов")},
         QStringLiteral("billion"), QStringLiteral("М")},
        {{QStringLiteral("триллион"), QStringLiteral("триллиона"), QStringLiteral("триллионов")},
         QStringLiteral("trillion"), QStringLiteral("М")},
    };
    return groups[index];
}

QString W(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The amount rounded to kopecks and taken apart.
struct TAmountParts {
    bool negative = false;  // the text holds "-"
    QString integer;        // S, with its sign
    QString fraction;       // F, two digits
    int count = 0;          // I: the integer part's magnitude, for noun forms
    int fractionValue = 0;  // f
};

// Works on the stored integer, which counts ten-thousandths, so no floating point is involved. For
// 12.34 the value is 123400: 123400 / 10000 gives 12, and the remaining 3400 / 100 gives 34.
TAmountParts SplitAmount(Currency amount)
{
    // Rounding comes first so that a carry reaches the integer part: 1.999 becomes 2.00 and is not
    // split into 1 and 99.
    const Currency rounded = RoundCurrency(amount, 2);
    const qint64 v = rounded.Val;
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    const quint64 whole = magnitude / 10000;
    int hundredths = int((magnitude % 10000) / 100);
    TAmountParts parts;
    parts.negative = v < 0;
    parts.integer = (parts.negative ? QStringLiteral("-") : QString()) + QString::number(whole);
    // The text of the amount drops trailing zeros; the fraction is padded
    // back on the right, so 0.5 gives "50".
    parts.fraction = QString::number(hundredths).rightJustified(2, u'0');
    parts.fractionValue = hundredths;
    // Only the last digits choose a noun form; keep them within 32 bits.
    parts.count = int(whole % 1000000000ULL);
    return parts;
}

// The currency name forms: main unit and fraction, each for the counts of
// form 1, 2 and 3, Russian and English.
int FormIndex(const std::array<int, 3>& forms, int n)
{
    // The count's form, 1 to 3, becomes the array index 0 to 2, and the array gives the form
    // number ICurrencyNames expects: form 2 of the Russian main unit is number 4.
    return forms[size_t(NounFormOfCount(n) - 1)];
}
constexpr std::array<int, 3> kMainForms{2, 4, 6}, kFractionForms{8, 10, 12};
constexpr std::array<int, 3> kMainFormsEnglish{1, 3, 5}, kFractionFormsEnglish{7, 9, 11};

QString CurrencyName(const QString& code, int form)
{
    return TService<ICurrencyNames>::Get().CurrencyName(code, form);
}

const QString kRubliParameter = QStringLiteral("kfg_rubli");
const QString kEvenParameter = QStringLiteral("kfg_even");

QString ReadParameter(const QString& designation)
{
    QString value;
    if (!ReadConfigString(designation, value))
        return QString();
    return value;
}

QString UpperFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    return UpperText(text.left(1)) + text.mid(1);
}
}  // namespace

QString AmountInWords(Currency amount, const QString& unit, bool capitalise, int mode, const QString& currency,
                      const QString& gender)
{
    QString ruble = ReadParameter(kRubliParameter);
    if (IsEmptyValue(ruble))
        ruble = kRuble;
    const QString even = ReadParameter(kEvenParameter);

    const TAmountParts parts = SplitAmount(amount);
    const bool english = mode & awEnglish;
    // Class 0 writes no unit, 1 keeps the fraction even at zero, -1 leaves out a zero fraction and
    // 2 puts a word in its place. The tests run in order of precedence: a blank unit outweighs the
    // other bits, and awNoZeroFraction outweighs awEvenWord when both are set.
    int cls;
    if (IsEmptyValue(unit) || (mode & awNoUnit))
        cls = 0;
    else if (mode & awNoZeroFraction)
        cls = -1;
    else if (mode & awEvenWord)
        cls = 2;
    else
        cls = 1;
    enum { NoUnit, WithFraction, WithoutFraction } style;
    QString tail;
    if (cls == 0) {
        style = NoUnit;
    } else if (cls == 1 || parts.fractionValue > 0) {
        // The bits for a zero fraction have no effect on one above zero: 5.50 takes this branch
        // under awEvenWord too.
        style = WithFraction;
    } else {
        style = WithoutFraction;
        if (cls == 2)
            tail = english ? u' ' + even.trimmed() : QStringLiteral(" ровно");
    }
    const QString code = IsEmptyValue(currency) ? ruble : currency;
    QString lowestGender = gender;
    // Only the Russian words vary by gender, and only for a noun after the number. The constant
    // code is not asked about, which leaves the masculine words of the table.
    if (IsEmptyValue(lowestGender) && !english && style != NoUnit && code != kRuble)
        lowestGender = CurrencyName(code, 99);
    const QString lowestGenderKey = UpperText(lowestGender).trimmed();

    const QString s = parts.integer.trimmed();
    const int length = int(s.size());
    // The unit words close the text; the number's words come from the
    // lowest digits up and are kept as pieces in that order, then joined
    // back to front once.
    QString unitText;
    // Holds views, not copies, so each piece appended must point to a literal or a static table
    // and not to a temporary string.
    QVarLengthArray<QStringView, 64> pieces;
    const QString* pending = nullptr;  // Q: a group word, written with a blank after it
    bool andText = false;              // H: "and "
    int lastWord = 0;                  // P
    int step = 1;
    const TWordTables& words = Words();
    // o counts positions from the right, starting at 1, and k is the place within a group of
    // three: 1 units, 2 tens, 0 hundreds. For 2015 the loop takes 15 as one word, passes over the
    // zero and then adds the thousands noun and its 2; read back to front this is "две тысячи
    // пятнадцать ".
    for (int o = 1; o <= length; o += step) {
        const int index = length - o;
        // Anything but a digit counts as 0, so a leading minus adds no word.
        const auto digitAt = [&s](int i) {
            const QChar c = s[i];
            return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
        };
        const int d = digitAt(index);
        const int k = o % 3;
        step = 1;
        QStringView word;
        // A 1 in the tens place with a nonzero unit makes one word and uses up both digits. 10 is
        // left to the tens table, since its unit digit is 0.
        if (k == 1 && index > 0 && s[index - 1] == u'1' && d > 0) {
            word = english ? words.teensEn[d] : words.teens[d];
            step = 2;
        } else if (d > 0) {
            if (k == 1)
                word = english ? words.unitsEn[d] : words.units[d];
            else if (k == 2)
                word = english ? words.tensEn[d] : words.tens[d];
            else
                word = english ? words.hundredsEn[d] : words.hundreds[d];
        }
        // Settled once, at the lowest digit. A unit other than blank or "0" is written as it
        // stands, without fraction or tail; otherwise the currency nouns follow the counts and the
        // fraction stays in digits.
        if (k == 1 && o == 1) {
            if (style == NoUnit) {
                unitText.clear();
            } else if (!IsEmptyValue(unit) && unit != QLatin1String("0")) {
                unitText = unit;
            } else {
                const int main = FormIndex(english ? kMainFormsEnglish : kMainForms, parts.count);
                const int part =
                    FormIndex(english ? kFractionFormsEnglish : kFractionForms, parts.fractionValue);
                if (style == WithoutFraction)
                    unitText = CurrencyName(code, main) + tail;
                else
                    unitText = CurrencyName(code, main) % u' ' % parts.fraction % u' ' % CurrencyName(code, part);
            }
        }
        const TGroupWord* group = nullptr;
        // The group noun is only set aside here and is written with the next word found. In 20000
        // the unit digit is 0, so the noun waits for the 2 in the tens place; in 1000000 the
        // thousands have no word, and their noun is replaced by that of the millions.
        if (k == 1 && o > 1) {
            // Positions 4, 7, 10 and 13 give 0 to 3. The clamp covers a minus in front of fifteen
            // digits, which stands at position 16 and would give 4, past the end of the table.
            group = &GroupWord(std::min((o - 4) / 3, 3));
            // English has one form. In Russian 11 to 19 and the unit digits 0 and 5 to 9 take the
            // third form, 1 the first and 2 to 4 the second: 21 тысяча, 22 тысячи, 12 тысяч.
            if (english)
                pending = &group->english;
            else if (step == 2 || d == 0 || d > 4)
                pending = &group->forms[2];
            else if (d == 1)
                pending = &group->forms[0];
            else
                pending = &group->forms[1];
        }
        // Gender changes only a lone 1 or 2, hence the test of step: 11 and 12 are words of their
        // own. Above the lowest group the group noun decides, so 2000 takes "две" whatever the
        // currency. group is set whenever o > 1 here.
        if (k == 1 && !english && step == 1 && (d == 1 || d == 2)) {
            const QString& g = o == 1 ? lowestGenderKey : group->genderKey;
            if (g == QStringLiteral("Ж"))
                word = d == 1 ? u"одна" : u"две";
            else if (g == QStringLiteral("С"))
                word = d == 1 ? u"одно" : u"два";
        }
        // The pieces of one word go in reversed, because the join runs from last to first and
        // reads them as word, noun, "and ". A blank thus follows each word, and the unit text
        // needs none before it.
        if (!word.isEmpty()) {
            if (andText)
                pieces.append(u"and ");
            if (pending) {
                pieces.append(u" ");
                pieces.append(*pending);
            }
            pieces.append(u" ");
            pieces.append(word);
            pending = nullptr;
            andText = false;
            // Remembers the place of a word below the hundreds; a hundred resets it, so 100 gets
            // no "and".
            lastWord = k != 0 ? o : 0;
        }
        if (english) {
            const int next = o + step;
            // Just before the hundreds place "and" is set aside if lower words were written: 105
            // gives "one hundred and five". It waits for the next higher word, so 1005 gives "one
            // thousand and five".
            if (next % 3 == 0 && !andText && lastWord > 0)
                andText = true;
            // Above the lowest group "and" is dropped when no hundred took it: 1005000 gives "one
            // million five thousand".
            if (next % 3 == 1 && lastWord > 3) {
                lastWord = 0;
                andText = false;
            }
        }
    }
    QStringView lead;
    if (pieces.isEmpty())
        lead = english ? u"zero " : u"ноль ";
    else if (parts.negative)
        lead = english ? u"minus " : u"минус ";
    // The copying below has no bounds check, so whatever is put must be counted here first.
    qsizetype size = lead.size() + unitText.size();
    for (const QStringView piece : pieces)
        size += piece.size();
    QString result(size, Qt::Uninitialized);
    QChar* out = result.data();
    const auto put = [&out](QStringView piece) {
        std::copy(piece.begin(), piece.end(), out);
        out += piece.size();
    };
    put(lead);
    for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece)
        put(*piece);
    put(unitText);
    if (capitalise)
        result = UpperFirst(result);
    return result;
}

QString AmountWithCurrency(Currency amount, int mode, const QString& currency)
{
    const TAmountParts parts = SplitAmount(amount);
    if (mode & acDigitsOnly)
        return parts.integer;
    QString code = currency;
    const QString even = ReadParameter(kEvenParameter);
    if (IsEmptyValue(code))
        code = ReadParameter(kRubliParameter);
    if (IsEmptyValue(code))
        code = kRuble;
    const bool english = mode & acEnglish;
    const int main = FormIndex(english ? kMainFormsEnglish : kMainForms, parts.count);
    const int part = FormIndex(english ? kFractionFormsEnglish : kFractionForms, parts.fractionValue);
    const QString evenWord = english ? even.trimmed() : QStringLiteral("ровно");
    QString tail;
    // Dropping the fraction outweighs the even word, which takes the fraction's place only at
    // "00"; 12.05 keeps its digits and noun.
    if (mode & acNoFraction)
        tail.clear();
    else if ((mode & acEvenWord) && parts.fraction == QLatin1String("00"))
        tail = u' ' + evenWord;
    else
        tail = u' ' + parts.fraction + u' ' + CurrencyName(code, part);
    return parts.integer + u' ' + CurrencyName(code, main) + tail;
}

// ---------------------------------------------------------------- functions

namespace {
using A = TEvCallArgs;
using R = Calc_Value;

Currency AmountArg(const A& a)
{
    return Currency::FromDouble(a.GetArg(0).AsFloat());
}

bool ArgGiven(const A& a, int i)
{
    // An argument can be absent from the end of the call or passed as omitted. The count is tested
    // first, so GetArg is not asked for a position beyond it.
    return i < a.Count() && !a.GetArg(i).IsOmitted();
}

QString TextOr(const A& a, int i)
{
    return ArgGiven(a, i) ? a.GetArg(i).AsString() : QString();
}

int IntOr(const A& a, int i, int otherwise)
{
    return ArgGiven(a, i) ? TruncToInt(a.GetArg(i).AsFloat()) : otherwise;
}

R& SetWordsText(R& r, const QString& text)
{
    r = Calc_Value(Number_Value(text));
    return r;
}

struct TWordArg {
    quint8 type;
    const char16_t* defaultText;  // null: required
};

struct TWordFunction {
    const char16_t* latin;
    const char16_t* local;
    std::vector<TWordArg> args;
    const char16_t* description;
    TEvCallback callback;
};

const std::vector<TWordFunction>& WordFunctions()
{
    static const TWordArg Num{evNumber, nullptr};
    static const TWordArg Txt{evText, nullptr};
    static const TWordArg Dat{evDate, nullptr};
    static const std::vector<TWordFunction> list = {
        {u"SUM_PROPIS", u"СУММА_ПРОПИСЬЮ", {Num}, u"Сумма прописью",
         [](R& r, A& a) -> R& { return SetWordsText(r, AmountInWords(AmountArg(a), QStringLiteral("0"), false, 0, {}, {})); }},
        {u"PROPIS", u"ПРОПИСЬ", {Num, {evText, u""}, {evNumber, u"0"}, {evLogical, u"1"}},
         u"Сумма прописью (расширенная)",
         [](R& r, A& a) -> R& {
             // The callback applies the defaults itself when an argument is omitted, so they must
             // agree with the texts in the entry: "1" there is true here, and "0" there is mode 0
             // below.
             const bool capital = ArgGiven(a, 3) ? a.GetArg(3).AsBool() : true;
             return SetWordsText(r, AmountInWords(AmountArg(a), QStringLiteral("0"), capital, IntOr(a, 2, 0), TextOr(a, 1),
                                             {}));
         }},
        {u"RUB_KOP", u"РУБ_КОП", {Num, {evText, u""}, {evNumber, u"0"}}, u"Сумма рублей и копеек (расширенная)",
         [](R& r, A& a) -> R& { return SetWordsText(r, AmountWithCurrency(AmountArg(a), IntOr(a, 2, 0), TextOr(a, 1))); }},
        {u"SUM_RUB_KOP", u"СУММА_РУБ_КОП", {Num}, u"Сумма с обозначением рублей и копеек",
         [](R& r, A& a) -> R& { return SetWordsText(r, AmountWithCurrency(AmountArg(a), 0, {})); }},
        {u"SUM_PROPIS_ENG", u"СУММА_ПРОПИСЬЮ_АНГ", {Num}, u"Сумма прописью (по-английски)",
         [](R& r, A& a) -> R& {
             return SetWordsText(r, AmountInWords(AmountArg(a), QStringLiteral("0"), false, awEnglish, {}, {}));
         }},
        {u"SUM_RUB_KOP_ENG", u"СУММА_РУБ_КОП_АНГ", {Num}, u"Сумма с обозначением рублей и копеек (по-английски)",
         [](R& r, A& a) -> R& { return SetWordsText(r, AmountWithCurrency(AmountArg(a), acEnglish, {})); }},
        {u"FULL_DATE", u"ДАТА_СТРОКОЙ", {Dat}, u"Дата прописью",
         [](R& r, A& a) -> R& { return SetWordsText(r, DateInWords(a.GetArg(0).AsDate(), QString(), 0)); }},
        {u"FULL_MONTH", u"МЕСЯЦ_СТРОКОЙ", {Txt}, u"Месяц прописью",
         [](R& r, A& a) -> R& { return SetWordsText(r, MonthInWords(a.GetArg(0).AsString(), 0)); }},
        {u"FULL_DATE_ENG", u"ДАТА_СТРОКОЙ_АНГ", {Dat}, u"Дата прописью (английский)",
         [](R& r, A& a) -> R& {
             return SetWordsText(r, DateInWords(a.GetArg(0).AsDate(), QString(), dwEnglish | dwNoYearWord));
         }},
        {u"FULL_MONTH_ENG", u"МЕСЯЦ_СТРОКОЙ_АНГ", {Txt}, u"Месяц прописью (английский)",
         [](R& r, A& a) -> R& { return SetWordsText(r, MonthInWords(a.GetArg(0).AsString(), dwEnglish | dwNoYearWord)); }},
        {u"NUM_PROPIS_ENG", u"ЧИСЛО_ПРОПИСЬЮ_АНГ", {Num, Txt}, u"Число прописью (по-английски)",
         [](R& r, A& a) -> R& {
             // The second argument is the unit: a plain text follows the number as it stands,
             // while "0" brings in the currency words.
             return SetWordsText(r, AmountInWords(AmountArg(a), a.GetArg(1).AsString(), false, awEnglish, {}, {}));
         }},
        {u"NUM_PROPIS", u"ЧИСЛО_ПРОПИСЬЮ", {Num, Txt}, u"Число прописью",
         [](R& r, A& a) -> R& {
             return SetWordsText(r, AmountInWords(AmountArg(a), a.GetArg(1).AsString(), false, 0, {}, {}));
         }},
        {u"DAY_PROPIS", u"ДЕНЬ_ПРОПИСЬЮ", {Num, Txt, Txt, Txt}, u"День месяца прописью",
         [](R& r, A& a) -> R& {
             return SetWordsText(r, DayInWords(TruncToInt(a.GetArg(0).AsFloat()), a.GetArg(1).AsString(),
                                          a.GetArg(2).AsString(), a.GetArg(3).AsString()));
         }},
    };
    return list;
}
}  // namespace

void RegisterWordFunctions()
{
    TEvFuncList* list = GetExtraFunctionScopes();
    if (!list)
        return;
    // Each call builds a new scope and adds it, so a second call would offer the functions twice.
    auto* scope = new TEvIdsBF(QString(), QString());
    for (const TWordFunction& f : WordFunctions()) {
        // Each entry returns text, so the result type is fixed here and not kept in the table.
        auto* id = new TEvIdMem(W(f.latin), W(f.local), evText, f.callback, W(f.description), TEvGroup());
        for (const TWordArg& arg : f.args) {
            if (arg.defaultText)
                id->AddArg(TEvCallArg(arg.type, W(arg.defaultText), TEvCallArg::MayOmit));
            else
                id->AddArg(TEvCallArg(arg.type, QString(), 0));
        }
        scope->AddId(id);
    }
    list->Add(new TEvFuncItem(scope));
}
