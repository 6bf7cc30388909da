#include "reports/EvConstMan.h"

#include "common/NullDate.h"
#include "common/NumUtils.h"
#include "evaluator/EvIds.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "screenforms/MasOb.h"

namespace {

Number_Value ConstantValue(int type, const QString& text)
{
    Number_Value value;
    switch (type) {
    case evNumber:
        value = Number_Value(TextToFloat(text));
        break;
    case evDate:
        value = Number_Value(text.trimmed().isEmpty() ? TNullDate() : TNullDate(text));
        break;
    case evLogical:
        value.SetBool(Number_Value(text).AsBool());
        break;
    default:
        value = Number_Value(text);
    }
    value.SetType(quint8(type));
    return value;
}

}  // namespace

QString SourceKeyOfName(const QString& sourceName)
{
    const qsizetype dot = sourceName.indexOf(u'.');
    return dot < 0 ? sourceName : sourceName.mid(dot + 1);
}

TEvConstMan::TEvConstMan(TEvaluate* evaluator, bool ownsScopes) : m_evaluator(evaluator), m_ownsScopes(ownsScopes) {}

TEvConstMan::~TEvConstMan()
{
    TEvIds* constants = m_constants;
    TEvIds* dataSets = m_dataSets;
    TEvIds* places = m_places;
    Drop(constants);
    Drop(dataSets);
    Drop(places);
}

void TEvConstMan::Add(TEvIds* scope)
{
    m_evaluator->AddIds(scope, true, !m_ownsScopes);
}

void TEvConstMan::Drop(TEvIds*& scope)
{
    if (scope && m_ownsScopes) {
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
    const bool found = dynamic_cast<TEvIdConst*>(id) != nullptr;
    TEvId::Release(id);
    return found;
}

void TEvConstMan::AddConstants(const TEvConstRecord* records, int count, const QString& groupCaption)
{
    TEvIdsBF* scope = Constants();
    for (int i = 0; i < count; ++i) {
        const TEvConstRecord& r = records[i];
        if (HasConstant(r.Name))
            continue;
        scope->AddId(new TEvIdConst(TEvSId(r.Name), TEvSId(r.Name2), ConstantValue(r.ValueType, r.Value),
                                    r.Description, TEvGroup(groupCaption, 4)));
    }
}

void TEvConstMan::AddDataSet(TDataSet* dataSet, const QString& sourceName)
{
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
        v.SetType(constant->GetType());
        constant->SetValue(v);
    }
    TEvId::Release(id);
    return constant != nullptr;
}

void TEvConstMan::SetMasOb(TMasOb& places)
{
    if (m_places) {
        m_evaluator->RemoveIds(m_places, !m_ownsScopes);
        if (m_ownsScopes)
            delete m_places;
        m_places = nullptr;
    }
    m_places = places.CreateEvIds(false);
    Add(m_places);
}
