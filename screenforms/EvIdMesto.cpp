/*
 * Answers a formula's read of the constant: a defined value comes from the base class, while an
 * undefined one is asked of the user and, once given, kept in m_value for later reads.
 */
#include "screenforms/EvIdMesto.h"

#include "common/FieldAccess.h"

void TEvIdMesto::Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller)
{
    if (!m_asked && !GetValue().Holder().Defined) {
        TMValue value = GetValue().GetValue();
        // After Cancel the value stays undefined and is asked again next time.
        if (!InputValue(GetGroup().Name + u'/' + GetDescription(), value, QString()) || !value.Defined)
            return TEvIdConst::Calculate(result, args, depth, caller);
        m_value = value;
        m_asked = true;
    }
    if (m_asked) {
        result = Calc_Value(Number_Value(m_value));
        return;
    }
    TEvIdConst::Calculate(result, args, depth, caller);
}
