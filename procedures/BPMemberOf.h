#pragma once
// Helpers of library classes: the target object of a member as its own
// class, and read-only properties read through a function.
#include "procedures/BPError.h"
#include "procedures/BPObject.h"

// The target as the member's class; another object is an implementation error.
template <class T>
T& MemberTarget(TClsObject* target)
{
    auto* object = dynamic_cast<T*>(target);
    if (!object)
        RaiseMethodImplError();
    return *object;
}

template <class T>
class TReadOnlyProp : public TProperty {
public:
    using TRead = void (*)(T& object, xVar& result);
    explicit TReadOnlyProp(TRead read) : m_read(read) {}
    void GetValue(TClsObject* target, xVar& result) override { m_read(MemberTarget<T>(target), result); }
    void SetValue(TClsObject* target, const xVar&) override
    {
        MemberTarget<T>(target);
        throw FuncPropWriteError();
    }

private:
    TRead m_read;
};
