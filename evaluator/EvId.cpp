#include "evaluator/EvId.h"

#include "common/TextUtils.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"

TEvSId::TEvSId(const QString& text) : m_text(UpperText(text)) {}

TEvSId::TEvSId(const char* text) : TEvSId(QString::fromUtf8(text)) {}

QString TEvId::GetDisplayName() const
{
    const QString local = GetLocalName().GetText();
    return local.isEmpty() ? GetName().GetText() : local;
}

void TEvId::Release(TEvId* id)
{
    if (id && id->m_owner && id->m_owner->MakesTempIds())
        delete id;
}

TEvIdMem::TEvIdMem(const TEvSId& latinName, const TEvSId& localName, quint8 type, TEvCallback callback,
                   const QString& description, TEvGroup group)
    : m_localName(localName),
      m_latinName(latinName),
      m_callback(std::move(callback)),
      m_type(type),
      m_description(description),
      m_group(std::move(group))
{
}

TEvIdMem::TEvIdMem(const TEvIdMem& other)
    : TEvId(),
      m_localName(other.m_localName),
      m_latinName(other.m_latinName),
      m_callback(other.m_callback),
      m_type(other.m_type),
      m_description(other.m_description),
      m_group(other.m_group)
{
}

void TEvIdMem::Calculate(Calc_Value& result, TEvCallArgs& args, int, TEvaluate*)
{
    if (m_callback)
        m_callback(result, args);
    else
        result = Calc_Value(Number_Value(0.0));
}

TEvIdMemFml::TEvIdMemFml(const TEvSId& latinName, const TEvSId& localName, quint8 type, const QString& formula,
                         const QString& description, TEvGroup group)
    : m_localName(localName),
      m_latinName(latinName),
      m_type(type),
      m_description(description),
      m_group(std::move(group)),
      m_formula(formula)
{
}

TEvIdMemFml::TEvIdMemFml(const TEvIdMemFml& other)
    : TEvId(),
      m_localName(other.m_localName),
      m_latinName(other.m_latinName),
      m_type(other.m_type),
      m_description(other.m_description),
      m_group(other.m_group),
      m_formula(other.m_formula)
{
}

void TEvIdMemFml::Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    TEvaluate evaluator(depth);
    if (caller)
        evaluator.CopyIdsExcept(*caller, QStringLiteral("ARGUMS"));
    if (args.Count() > 0) {
        auto* arguments = new TEvIdsBF(QString(), QStringLiteral("ARGUMS"));
        evaluator.AddIds(arguments, true, true);
        for (int i = 0; i < args.Count(); ++i) {
            const QString name = QStringLiteral("@%1").arg(i + 1);
            arguments->AddId(new TEvIdConst(name, name, args.GetArg(i), QString()));
        }
    }
    const TEvError error = evaluator.Evaluate(m_formula);
    if (error.Code != 0)
        throw error;
    result = Calc_Value(evaluator.GetResult());
}

TEvIdConst::TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const Number_Value& value,
                       const QString& description, TEvGroup group)
    : m_localName(localName),
      m_latinName(latinName),
      m_description(description),
      m_group(std::move(group)),
      m_value(value)
{
}

TEvIdConst::TEvIdConst(const TEvSId& latinName, const TEvSId& localName, double value,
                       const QString& description, TEvGroup group)
    : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
{
}

TEvIdConst::TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const QString& value,
                       const QString& description, TEvGroup group)
    : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
{
}

TEvIdConst::TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const TNullDate& value,
                       const QString& description, TEvGroup group)
    : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
{
}

TEvIdConst::TEvIdConst(const TEvIdConst& other)
    : TEvId(),
      m_localName(other.m_localName),
      m_latinName(other.m_latinName),
      m_description(other.m_description),
      m_group(other.m_group),
      m_value(other.m_value)
{
}

void TEvIdConst::Calculate(Calc_Value& result, TEvCallArgs&, int, TEvaluate*)
{
    result = Calc_Value(m_value);
}
