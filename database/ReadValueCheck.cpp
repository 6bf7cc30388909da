#include "database/ReadValueCheck.h"

#include "platform/db/Database.h"

#include <QDateTime>

#include <cmath>
#include <limits>

bool SameFieldValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (ta == QMetaType::Double || tb == QMetaType::Double || ta == QMetaType::Float || tb == QMetaType::Float)
        return a.toDouble() == b.toDouble();
    if (ta == QMetaType::QString || tb == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

namespace {

using TWide = __int128;

constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

TWide Pow10(int n)
{
    TWide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// n * 2^k rounded down (up when ceil), clamped to what 64 bits hold; exact
// tells whether no rounding was needed.
TWide ScaleByPowerOfTwo(TWide n, int k, bool ceil, bool& exact)
{
    exact = true;
    if (k >= 0) {
        for (int i = 0; i < k; ++i) {
            n *= 2;
            if (n > TWide(kInt64Max) * 4)
                return TWide(kInt64Max) * 4;
        }
        return n;
    }
    if (-k >= 120) {
        exact = n == 0;
        return ceil && n > 0 ? 1 : 0;
    }
    const TWide divisor = TWide(1) << -k;
    const TWide q = n / divisor;
    exact = q * divisor == n;
    return !exact && ceil ? q + 1 : q;
}

QString ScaledText(TWide n, int decimals)
{
    const bool negative = n < 0;
    if (negative)
        n = -n;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(n % 10)));
        n /= 10;
    } while (n > 0);
    if (decimals > 0) {
        while (digits.size() <= decimals)
            digits.prepend(u'0');
        digits.insert(digits.size() - decimals, u'.');
    }
    return negative ? u'-' + digits : digits;
}

}  // namespace

bool ScaledRangeOfDouble(double value, int decimals, QString& low, QString& high)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 18)
        return false;
    if (value == 0) {
        low = high = ScaledText(0, decimals);
        return true;
    }
    const bool negative = value < 0;
    const double x = std::fabs(value);
    // x = m * 2^e exactly, m a 53-bit integer (fewer for the smallest).
    int e = 0;
    const double f = std::frexp(x, &e);
    TWide m = TWide(std::ldexp(f, 53));
    e -= 53;
    const bool even = m % 2 == 0;
    // The values that round to x lie between the midpoints to its
    // neighbours; below a power of two the neighbour is half as far.
    const bool powerOfTwo = m == (TWide(1) << 52) && x > std::numeric_limits<double>::min();
    TWide lowN = powerOfTwo ? 4 * m - 1 : 2 * m - 1;
    int lowK = powerOfTwo ? e - 2 : e - 1;
    TWide highN = 2 * m + 1;
    int highK = e - 1;
    const TWide scale = Pow10(decimals);
    bool exactLow = true, exactHigh = true;
    TWide from = ScaleByPowerOfTwo(lowN * scale, lowK, true, exactLow);
    TWide to = ScaleByPowerOfTwo(highN * scale, highK, false, exactHigh);
    // A value right on a midpoint rounds to the even neighbour.
    if (exactLow && !even)
        ++from;
    if (exactHigh && !even)
        --to;
    // An exact number of 64 bits reaches one further below zero than above.
    const TWide largest = TWide(kInt64Max) + (negative ? 1 : 0);
    from = std::min(from, largest);
    to = std::min(to, largest);
    if (from > to)
        return false;
    if (negative) {
        const TWide t = from;
        from = -to;
        to = -t;
    }
    low = ScaledText(from, decimals);
    high = ScaledText(to, decimals);
    return true;
}

QString TReadValueCheck::Param(TFieldType type, const QVariant& value)
{
    const QString name = QStringLiteral("OLD__") + QString::number(m_params.size() + 1);
    m_params.push_back({name, {type, value}});
    return u':' + name;
}

void TReadValueCheck::Add(const QString& column, const TField& field, const QVariant& read)
{
    if (read.isNull()) {
        m_conditions.push_back(column + QStringLiteral(" IS NULL"));
        return;
    }
    const TFieldType type = field.DataType();
    if (type == ftDateTime) {
        // Read to the millisecond; the server may keep a finer part.
        const QDateTime at = read.toDateTime();
        m_conditions.push_back(column + QStringLiteral(" >= ") + Param(type, at) + QStringLiteral(" AND ") + column +
                               QStringLiteral(" < ") + Param(type, at.addMSecs(1)));
        return;
    }
    if (type == ftTime) {
        const QTime at = read.toTime();
        const QTime next = at.addMSecs(1);
        QString text = column + QStringLiteral(" >= ") + Param(type, at);
        if (next > at)
            text += QStringLiteral(" AND ") + column + QStringLiteral(" < ") + Param(type, next);
        m_conditions.push_back(text);
        return;
    }
    QString low, high;
    if (type == ftBCD && field.Precision() > 0 && ScaledRangeOfDouble(read.toDouble(), field.Precision(), low, high)) {
        // An exact number came as the nearest double: every number of its
        // decimals that reads as that double is the value read. Its exact
        // text goes as text: Firebird takes a parameter compared with a
        // column in the column's own type, the other servers by a cast.
        const auto* query = dynamic_cast<const TQuery*>(field.DataSet());
        const TDatabase* database = query ? query->Database() : nullptr;
        const bool typedByColumn = database && database->Kind() == TDbmsKind::InterBase;
        const QString decimal = QStringLiteral(" AS DECIMAL(38,") + QString::number(field.Precision()) + u')';
        auto number = [&](const QString& text) {
            return typedByColumn ? Param(ftString, text) : QStringLiteral("CAST(") + Param(ftString, text) + decimal + u')';
        };
        if (low == high)
            m_conditions.push_back(column + QStringLiteral(" = ") + number(low));
        else
            m_conditions.push_back(column + QStringLiteral(" BETWEEN ") + number(low) + QStringLiteral(" AND ") +
                                   number(high));
        return;
    }
    // A collation blind to case or accents takes another user's change of
    // them for the value read: the column's bytes are compared instead.
    const auto* query = dynamic_cast<const TQuery*>(field.DataSet());
    const QString exact = query ? query->ExactCollation(field) : QString();
    if (!exact.isEmpty()) {
        m_conditions.push_back(column + QStringLiteral(" COLLATE ") + exact + QStringLiteral(" = ") + Param(type, read));
        return;
    }
    m_conditions.push_back(column + QStringLiteral(" = ") + Param(type, read));
}

QString TReadValueCheck::Text() const
{
    QStringList items;
    for (const QString& condition : m_conditions)
        items << u'(' + condition + u')';
    return items.join(QStringLiteral(" AND "));
}

void TReadValueCheck::Bind(TQuery& query) const
{
    for (const auto& [name, value] : m_params)
        if (TParam* param = query.Params().FindParam(name))
            param->SetTyped(value.first, value.second);
}

void TReadValueCheck::Clear()
{
    m_conditions.clear();
    m_params.clear();
}
