/*
 * Feeds a report's values to the formula evaluator as named constants. TEvConstMan makes its
 * scopes on first use and registers them with the evaluator, so the evaluator has to be set before
 * anything is added. Constants are first added with an initial text, which ConstantValue turns
 * into a typed value, and later overwritten by name. AddTotalLineConstants and
 * SetTotalLineConstants work as such a pair and must build the same names; SetColumnConstants only
 * overwrites constants that already exist.
 */
#include "reports/EvConstMan.h"

#include "common/NullDate.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "common/SysUtils.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "reports/XReport.h"
#include "screenforms/MasOb.h"

namespace {

// A number as the settings write it or with a point.
double ReadReportNumber(const QString& text)
{
    double number = 0;
    const QString t = text.trimmed();
    // The text is tried as it stands, then with each point replaced by the configured separator:
    // where that is a comma, "1.5" is read as "1,5".
    if (TryStrToFloat(t, number) || TryStrToFloat(QString(t).replace(u'.', FormatSettings().DecimalSeparator), number))
        return number;
    throw Exception(QStringLiteral("'%1' не является числом").arg(text));
}

// The initial value by the declared type; a blank text stays a text. A text
// that does not read is shown and kept as text.
Number_Value ConstantValue(int type, const QString& text)
{
    Number_Value value(text);
    // The text type is set before the early return, so an empty initial value stays a text even
    // when a number or date was declared.
    value.SetType(quint8(evText));
    if (text.isEmpty())
        return value;
    try {
        switch (type) {
        case evNumber:
        // Type 8 is read like evNumber and also stored as evNumber.
        case 8:
            value = Number_Value(ReadReportNumber(text));
            value.SetType(quint8(evNumber));
            break;
        case evText:
            break;
        case evDate:
            // Text of blanks alone passes the isEmpty test above, so it is caught here and becomes
            // a null date.
            value = Number_Value(text.trimmed().isEmpty() ? TNullDate() : TNullDate(text));
            value.SetType(quint8(evDate));
            break;
        case evLogical: {
            // "False" and "True" as the editors write them, else a number.
            const QString t = text.trimmed();
            bool flag = false;
            if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
                flag = true;
            else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0)
                flag = StrToInt(t) != 0;
            value.SetBool(flag);
            value.SetType(quint8(evLogical));
            break;
        }
        default:
            value.SetType(quint8(type));
            break;
        }
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowMessageBox(QStringLiteral("Ошибка при обработке параметров отчёта. Сообщение:\n") +
                           (own ? own->Message() : QString::fromUtf8(e.what())),
                       QString(), MB_ICONHAND);
        // Starts again from the raw text, so nothing of a half-finished conversion is left in the
        // value. The caller still gets a constant, only of text type.
        value = Number_Value(text);
        value.SetType(quint8(evText));
    }
    return value;
}

}  // namespace

QString SourceKeyOfName(const QString& sourceName)
{
    const qsizetype dot = sourceName.indexOf(u'.');
    // Only the first point splits: "A.B.C" gives "B.C".
    return dot < 0 ? sourceName : sourceName.mid(dot + 1);
}

TEvConstMan::TEvConstMan(TEvaluate* evaluator, bool ownsScopes) : m_evaluator(evaluator), m_ownsScopes(ownsScopes) {}

TEvConstMan::~TEvConstMan()
{
    // Drop takes a reference to a TEvIds pointer, which the members of derived pointer types
    // cannot bind to, hence the local copies. The members keep their old addresses, which is
    // harmless only because the object is going away.
    TEvIds* constants = m_constants;
    TEvIds* dataSets = m_dataSets;
    TEvIds* places = m_places;
    Drop(constants);
    Drop(dataSets);
    Drop(places);
}

void TEvConstMan::Add(TEvIds* scope)
{
    // The last argument is the opposite of m_ownsScopes, so that just one side frees the scope.
    m_evaluator->AddIds(scope, true, !m_ownsScopes);
}

void TEvConstMan::Drop(TEvIds*& scope)
{
    if (scope && m_ownsScopes) {
        // The scope leaves the evaluator before it is deleted; otherwise the evaluator would keep
        // a pointer to freed memory.
        m_evaluator->RemoveIds(scope, false);
        delete scope;
    }
    scope = nullptr;
}

TEvIdsBF* TEvConstMan::Constants()
{
    if (!m_constants) {
        m_constants = new TEvIdsBF(QString(), QString());
        Add(m_constants);
    }
    return m_constants;
}

bool TEvConstMan::HasConstant(const QString& name) const
{
    if (!m_constants)
        return false;
    TEvId* id = m_constants->FindId(TEvSId(name));
    // A name held by another kind of identifier does not count. The answer is taken before
    // Release, after which id must not be used.
    const bool found = dynamic_cast<TEvIdConst*>(id) != nullptr;
    TEvId::Release(id);
    return found;
}

void TEvConstMan::AddConstants(const TEvConstRecord* records, int count, const QString& groupCaption)
{
    TEvIdsBF* scope = Constants();
    for (int i = 0; i < count; ++i) {
        const TEvConstRecord& r = records[i];
        // The check runs against the scope being filled, so when two records in one array share a
        // name, the first one wins.
        if (HasConstant(r.Name))
            continue;
        scope->AddId(new TEvIdConst(TEvSId(r.Name), TEvSId(r.Name2), ConstantValue(r.ValueType, r.Value),
                                    r.Description, TEvGroup(groupCaption, 4)));
    }
}

void TEvConstMan::AddDataSet(TDataSet* dataSet, const QString& sourceName)
{
    // Tested before the scope is made, so a null data set does not register an empty scope.
    if (!dataSet)
        return;
    if (!m_dataSets) {
        m_dataSets = new TEvIdsDB(QString());
        Add(m_dataSets);
    }
    m_dataSets->AddDataSet(dataSet, TEvSId(SourceKeyOfName(sourceName)), false);
}

bool TEvConstMan::SetValue(const QString& name, const TMValue& value)
{
    if (!m_constants)
        return false;
    TEvId* id = m_constants->FindId(TEvSId(name));
    auto* constant = dynamic_cast<TEvIdConst*>(id);
    if (constant) {
        // The constant keeps its declared type.
        Number_Value v(value);
        // The type is put on the copy before it goes in; this line is what separates SetValue from
        // SetConstValue.
        v.SetType(constant->GetType());
        constant->SetValue(v);
    }
    TEvId::Release(id);
    return constant != nullptr;
}

bool TEvConstMan::SetConstValue(const QString& name, const TMValue& value)
{
    if (!m_constants)
        return false;
    TEvId* id = m_constants->FindId(TEvSId(name));
    auto* constant = dynamic_cast<TEvIdConst*>(id);
    if (constant)
        constant->SetValue(Number_Value(value));
    TEvId::Release(id);
    return constant != nullptr;
}

void TEvConstMan::AddMasOb(TMasOb& places, bool copyValues)
{
    if (m_places) {
        // When the evaluator owns the scope, the flag is true and freeing is left to it; otherwise
        // the scope is only taken out here and deleted below.
        m_evaluator->RemoveIds(m_places, !m_ownsScopes);
        if (m_ownsScopes)
            delete m_places;
        m_places = nullptr;
    }
    m_places = places.CreateEvIds(copyValues);
    Add(m_places);
}

namespace {

// The empty value of a report value type.
TMValue EmptyOfType(int valueType)
{
    switch (valueType) {
    case xvtNumber: return TMValue(0.0);
    case xvtText: return TMValue(QString());
    case xvtDate: return TMValue(TNullDate());
    case xvtLogical: return TMValue(false);
    default: return TMValue();
    }
}

QString TotalInitialText(int valueType)
{
    // These texts are written for ConstantValue, which reads "0" as a number and "False" as a
    // logical. A date total starts as an empty text and gets its date type when
    // SetTotalLineConstants sets it.
    switch (valueType) {
    case xvtNumber: return QStringLiteral("0");
    case xvtLogical: return QStringLiteral("False");
    default: return QString();
    }
}

}  // namespace

int SetColumnConstants(const TXReport& report, TEvConstMan& constants)
{
    const TXRColumns& columns = report.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TXRColumn* column = columns.GetItem(i);
        if (!column->HeaderItem)
            continue;
        TMValue value = column->Cell.Value;
        // A column without a value still gets a typed one, so formulas see 0 or an empty text
        // instead of an unknown.
        if (value.GetType() == vtUnknown)
            value = EmptyOfType(column->ValueType);
        constants.SetConstValue(QStringLiteral("REPCOLS.") + column->HeaderItem->Name, value);
    }
    // Counts the columns passed over for want of a header item as well.
    return columns.Count();
}

void AddTotalLineConstants(const TXRTotalLines& lines, TEvConstMan& constants)
{
    for (const auto& line : lines) {
        for (int i = 0; i < line->Count(); ++i) {
            const TXRTotalItem* item = line->GetItem(i);
            // Such items get no constant; when SetTotalLineConstants later tries to set one,
            // SetConstValue answers false and nothing happens.
            if (item->ValueType > xvtLogical)
                continue;
            const QString name = line->Identifier + u'.' + item->Identifier;
            constants.AddConstant({name, name, item->ValueType, TotalInitialText(item->ValueType), item->Name},
                                  line->Name);
        }
    }
}

void SetTotalLineConstants(const TXRTotalLines& lines, TEvConstMan& constants)
{
    for (const auto& line : lines) {
        for (int i = 0; i < line->Count(); ++i) {
            const TXRTotalItem* item = line->GetItem(i);
            TMValue value;
            // Rounding depends on the item's own Round and Decimals, and serves both the stored
            // numbers and the sums.
            const auto rounded = [item](double number) {
                return TMValue(item->Round ? RoundValue(number, item->Decimals) : number);
            };
            if (item->Method == 1 || item->Method == 4) {
                // A null or empty variant is replaced before the conversions below, which
                // therefore get only filled values.
                if (VarIsNull(item->Value) || VarIsEmpty(item->Value))
                    value = EmptyOfType(item->ValueType);
                else if (item->ValueType == xvtNumber)
                    value = rounded(VarToDouble(item->Value));
                else if (item->ValueType == xvtText)
                    value = TMValue(VarToString(item->Value));
                else if (item->ValueType == xvtDate)
                    value = TMValue(VarToDate(item->Value));
                else if (item->ValueType == xvtLogical)
                    value = TMValue(VarToBool(item->Value));
            } else if (item->Method <= 4) {
                value = rounded(item->Sum);
            }
            constants.SetConstValue(line->Identifier + u'.' + item->Identifier, value);
        }
    }
}
