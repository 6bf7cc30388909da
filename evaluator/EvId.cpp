/*
 * Computes the values of identifiers while a formula runs, from a callback, a nested formula or a
 * stored constant. A nested formula that fails surfaces as a thrown TEvError. Names are
 * upper-cased when built, so comparing them later is plain equality.
 */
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
    // An identifier that no scope owns is left alone as well.
    if (id && id->m_owner && id->m_owner->MakesTempIds())
        delete id;
}

void TEvIdMem::Calculate(Calc_Value& result, TEvCallArgs& args, int, TEvaluate*)
{
    if (m_callback)
        m_callback(result, args);
    else
        result = Calc_Value(Number_Value(0.0));
}

void TEvIdMemFml::Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    TEvaluate evaluator(depth);
    // Without this exclusion a formula called with no arguments would see the @1 of its caller.
    if (caller)
        evaluator.CopyIdsExcept(*caller, QStringLiteral("ARGUMS"));
    if (args.Count() > 0) {
        auto* arguments = new TEvIdsBF(QString(), QStringLiteral("ARGUMS"));
        evaluator.AddIds(arguments, true, true);
        for (int i = 0; i < args.Count(); ++i) {
            // Names count from 1 while arguments count from 0, so GetArg(0) is published as @1.
            const QString name = QStringLiteral("@%1").arg(i + 1);
            arguments->AddId(new TEvIdConst(name, name, args.GetArg(i), QString()));
        }
    }
    const TEvError error = evaluator.Evaluate(m_formula);
    if (error.Code != 0)
        throw error;
    result = Calc_Value(evaluator.GetResult());
}

void TEvIdConst::Calculate(Calc_Value& result, TEvCallArgs&, int, TEvaluate*)
{
    result = Calc_Value(m_value);
}
