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

// A member run by a function: a command (Execute) or a value (GetValue).
template <class F>
class TExec : public TFunction {
public:
    TExec(const QString& caption, int argCount, F run) : TFunction(caption, argCount), m_run(run) {}
    void Execute(TValueList& args, TClsObject* target) override { m_run(args, target); }

private:
    F m_run;
};
template <class F>
void AddExec(TClsObject* object, const char* name, int argCount, F run, const QString& caption = QString())
{
    AddMethod(object, QString::fromLatin1(name), new TExec<F>(caption, argCount, run));
}

template <class F>
class TGet : public TFunction {
public:
    TGet(const QString& caption, int argCount, F run) : TFunction(caption, argCount), m_run(run) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override { m_run(args, target, result); }

private:
    F m_run;
};
template <class F>
void AddGet(TClsObject* object, const char* name, int argCount, F run, const QString& caption = QString())
{
    AddMethod(object, QString::fromLatin1(name), new TGet<F>(caption, argCount, run));
}
