/*
 * Turns key fields and their values into the SQL condition that limits a table, and combines such
 * restrictions. Field, value, flag and bound field of one key share an index in parallel arrays,
 * and two counters say how much of the arrays is in force. BuildWhere takes NumKeyVals as it
 * stands, so values written straight into the array need UpdateCounts, HasKeyValues or a counter
 * set by the caller first. MergeFrom and TakeParam set the counter themselves.
 */
#include "tables/RestrictInfo.h"

#include "common/PCBComm.h"
#include "common/NullDate.h"
#include "dataset/XTableError.h"
#include "platform/db/DataSet.h"
#include "tables/TblInfo.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

enum class TKeyKind { Text, Date, Number };

constexpr int kGuidSubType = 136;

QString TrimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    return text.left(n);
}

// Doubles each apostrophe, so that a value stays inside its SQL literal: A'B becomes A''B.
QString Quoted(const QString& text)
{
    return QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Takes a sign, a decimal point and an exponent, as in -1.5e3, but no decimal comma. The pattern
// covers the whole text, so 15 OR 1=1 fails.
bool IsNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    return number.match(text).hasMatch();
}

template <int I>
void ReadKey(TCfgProps& p, TRestrictInfo& r)
{
    p.Str(5 + I, r.KeyFields[I]);
    p.Str(9 + I, r.KeyVals[I]);
}

template <int I>
void WriteKey(TCfgProps& p, const TRestrictInfo& r)
{
    p.WStr(5 + I, r.KeyFields[I]);
    p.WStr(9 + I, r.KeyVals[I]);
}

} // namespace

void TRestrictInfo::Assign(const TRestrictInfo& other)
{
    if (&other == this)
        return;
    KeyFields = other.KeyFields;
    NumKeyFields = other.NumKeyFields;
    HideKeyColumns = other.HideKeyColumns;
    KeyVals = other.KeyVals;
    NumKeyVals = other.NumKeyVals;
    CheckPrefix = other.CheckPrefix;
    ValueFlags = other.ValueFlags;
    Fields = other.Fields;
    Caption = other.Caption;
}

void TRestrictInfo::MergeFrom(const TRestrictInfo* other)
{
    if (!other)
        return;
    if (other->NumKeyFields > 0) {
        NumKeyFields = std::min(other->NumKeyFields, MaxKeys);
        HideKeyColumns = other->HideKeyColumns;
        for (int i = 0; i < MaxKeys; ++i)
            KeyFields[i] = i < NumKeyFields ? other->KeyFields[i] : QString();
    }
    // New key fields without values also clear the old values here, since those belonged to the
    // replaced fields.
    if (other->NumKeyVals > 0 || other->NumKeyFields > 0) {
        NumKeyVals = std::clamp(other->NumKeyVals, 0, MaxKeys);
        CheckPrefix = other->CheckPrefix;
        for (int i = 0; i < MaxKeys; ++i) {
            KeyVals[i] = i < NumKeyVals ? other->KeyVals[i] : QString();
            if (i < NumKeyVals)
                ValueFlags[i] = other->ValueFlags[i];
        }
    }
    if (!other->Caption.isEmpty())
        Caption = other->Caption;
}

void TRestrictInfo::UpdateCounts()
{
    NumKeyFields = 0;
    while (NumKeyFields < MaxKeys && !KeyFields[NumKeyFields].isEmpty())
        ++NumKeyFields;
    // A count already set is left alone, so blank values that the caller counted stay in force; a
    // zero count is worked out from the values.
    if (NumKeyVals != 0)
        return;
    while (NumKeyVals < NumKeyFields && !KeyVals[NumKeyVals].isEmpty())
        ++NumKeyVals;
}

bool TRestrictInfo::HasKeyValues()
{
    UpdateCounts();
    return NumKeyVals > 0;
}

void TRestrictInfo::ClearKeyValues()
{
    KeyVals.fill(QString());
    NumKeyVals = 0;
}

// Goes by the number of values and not of fields: with three key fields and one value, only the
// first field answers true.
bool TRestrictInfo::IsKeyField(const QString& fieldName) const
{
    for (int i = 0; i < std::min(NumKeyVals, MaxKeys); ++i)
        if (KeyFields[i] == fieldName)
            return true;
    return false;
}

QString TRestrictInfo::BuildWhere(const QString& prefix, const TTblInfo* tblInfo) const
{
    const QString pre = prefix.isEmpty() || prefix.endsWith(QLatin1Char('.')) ? prefix : prefix + QLatin1Char('.');
    const QString table = tblInfo ? tblInfo->Alias : QString();
    const int inForce = std::clamp(NumKeyVals, 0, MaxKeys);
    // With CheckPrefix the last value in force is kept out of the equalities and becomes the LIKE
    // test below: three values give two equalities and one prefix.
    const int equalities = CheckPrefix ? std::max(inForce - 1, 0) : inForce;
    QString where;
    int clauses = 0;
    bool grouped = false; // the one clause so far is already in parentheses
    for (int i = 0; i < equalities; ++i) {
        const QString field = pre + KeyFields[i].trimmed();
        bool guid = false;
        TKeyKind kind = TKeyKind::Number;
        if (tblInfo) {
            const TTblField* f = tblInfo->FindField(KeyFields[i]);
            if (!f)
                throw EXTableError::ResFmt(table, KeyFields[i], XTS_NoTableField);
            guid = f->FieldType == 4 && f->SubType == kGuidSubType;
            if (f->FieldType == 1 || guid)
                kind = TKeyKind::Text;
            else if (f->FieldType == 2)
                kind = TKeyKind::Date;
        } else if (const TField* bound = Fields[i]) {
            const TFieldType type = bound->DataType();
            if (type == ftString)
                kind = TKeyKind::Text;
            else if (type == ftDate || type == ftDateTime)
                kind = TKeyKind::Date;
        }
        const QString value = TrimRight(KeyVals[i]);
        // A blank number adds no condition, so the restriction does not narrow by this key; a
        // blank text or date value does go into the condition.
        if (kind == TKeyKind::Number && value.trimmed().isEmpty())
            continue;
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        ++clauses;
        grouped = false;
        switch (kind) {
        case TKeyKind::Text:
            // An empty text value looks for empty fields. One blank on T.KOD gives (T.KOD IS NULL
            // OR T.KOD=' '); a value of two or more blanks is added as a further alternative in
            // its full length. A guid field gets no comparison with the single blank.
            if (!value.isEmpty()) {
                where += field + QStringLiteral("='") + Quoted(value) + QLatin1Char('\'');
            } else {
                grouped = true;
                where += QLatin1Char('(') + field + QStringLiteral(" IS NULL");
                if (!guid)
                    where += QStringLiteral(" OR ") + field + QStringLiteral("=' '");
                if (KeyVals[i].size() >= 2)
                    where += QStringLiteral(" OR ") + field + QStringLiteral("='") + Quoted(KeyVals[i])
                             + QStringLiteral("')");
                else
                    where += QLatin1Char(')');
            }
            break;
        case TKeyKind::Date:
            where += field + QStringLiteral("='") + DateToSqlText(TNullDate(value)) + QLatin1Char('\'');
            break;
        case TKeyKind::Number:
            // The value goes into the text as it stands: only a number may.
            if (!IsNumberText(value))
                throw EXTableError(table, QStringLiteral("Значение '") + value + QStringLiteral("' ключевого поля '")
                                              + KeyFields[i].trimmed() + QStringLiteral("' не является числом"));
            where += field + QLatin1Char('=') + value;
            break;
        }
    }
    if (CheckPrefix) {
        const int last = inForce > 0 ? inForce - 1 : 0;
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        ++clauses;
        grouped = false;
        // "_" and "%" of the typed prefix are letters like the others.
        QString prefix = TrimRight(KeyVals[last]);
        // The backslash is doubled first, else it would double the ones put before _ and %. For
        // A_1 the test becomes LIKE 'A\_1%' ESCAPE '\'; a prefix without these characters gets no
        // ESCAPE clause.
        const bool escaped = prefix.contains(u'_') || prefix.contains(u'%') || prefix.contains(u'\\');
        if (escaped)
            prefix.replace(u'\\', QStringLiteral("\\\\")).replace(u'_', QStringLiteral("\\_")).replace(u'%', QStringLiteral("\\%"));
        where += pre + KeyFields[last].trimmed() + QStringLiteral(" LIKE '") + Quoted(prefix) + QStringLiteral("%'")
                 + (escaped ? QStringLiteral(" ESCAPE '\\'") : QString());
    }
    if (where.trimmed().isEmpty())
        return QString();
    // A single clause that has its own parentheses is not wrapped again; anything else is, so that
    // a caller can join the text with AND or OR.
    return clauses == 1 && grouped ? where : QLatin1Char('(') + where + QLatin1Char(')');
}

void TRestrictInfo::TakeParam(const TRestrictParam* param)
{
    if (!param)
        return;
    // A parameter without values leaves the present keys alone; otherwise the places beyond the
    // given values are emptied, so that no earlier value remains.
    if (param->NumKeyVals > 0) {
        // Four keys at the most: further values are dropped.
        const int given = std::min(param->NumKeyVals, MaxKeys);
        for (int i = 0; i < MaxKeys; ++i)
            KeyVals[i] = i < given ? param->KeyVals[i] : QString();
        NumKeyVals = given;
        CheckPrefix = param->CheckPrefix;
    }
    if (!param->Caption.isEmpty())
        Caption = param->Caption;
}

const TCfgRecordTable<TRestrictInfo>& TRestrictInfo::Props()
{
    using S = TCfgStore;
    using R = TRestrictInfo;
    // Each key's field and then its value.
    static const TCfgRecordTable<R> table{
        {5, S::Str, {}, ReadKey<0>, WriteKey<0>},
        {6, S::Str, {}, ReadKey<1>, WriteKey<1>},
        {7, S::Str, {}, ReadKey<2>, WriteKey<2>},
        {8, S::Str, {}, ReadKey<3>, WriteKey<3>},
        {15, S::Short, &R::HideKeyColumns},
        {16, S::Short, &R::CheckPrefix},
    };
    return table;
}
