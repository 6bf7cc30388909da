#pragma once
// A common place as a formula name: a constant holding a copy of the place's
// value. A value that was never defined is asked of the user when a formula
// first reads it; the place itself is not changed.
#include "evaluator/EvId.h"

class TEvIdMesto : public TEvIdConst {
public:
    using TEvIdConst::TEvIdConst;
    TEvIdMesto(const TEvIdMesto& other) : TEvIdConst(other), m_value(other.m_value), m_asked(other.m_asked) {}

    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;

private:
    // The value given by the user once asked; the constant's own otherwise.
    TMValue m_value;
    bool m_asked = false;
};
