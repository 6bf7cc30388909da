#pragma once
// Scopes and helpers shared by the evaluator's tests.
#include "common/TextUtils.h"
#include "evaluator/Evaluate.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>

// Program-wide scopes made anew for one test, so that what a test registers
// among the built-in functions does not leak into the next.
class TEvalGlobals {
public:
    TEvalGlobals()
    {
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
    }
    ~TEvalGlobals()
    {
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
    }
};

// A constant that counts its living copies.
class TCountedConst : public TEvIdConst {
public:
    TCountedConst(const QString& name, const Number_Value& value) : TEvIdConst(name, QString(), value, QString())
    {
        ++Live;
    }
    ~TCountedConst() override { --Live; }
    static inline int Live = 0;
};

// A scope in the manner of a data set's: it makes an identifier for every
// lookup, which the user releases.
class TTempScope : public TEvIds {
public:
    explicit TTempScope(const QString& name, qint16 priority = 100, const QString& caption = QString())
        : TEvIds(name, caption), m_priority(priority)
    {
    }

    void Set(const QString& name, const Number_Value& value) { m_values[UpperText(name)] = value; }

    void Add(TEvId*) override {}
    bool MakesTempIds() const override { return true; }
    TEvId* First() override { return nullptr; }
    TEvId* Next() override { return nullptr; }
    void Prepare() override { ++Prepared; }
    qint16 GetPriority() const override { return m_priority; }
    TEvId* Find(const TEvSId& name) override
    {
        ++Finds;
        auto it = m_values.find(name.GetText());
        if (it == m_values.end())
            return nullptr;
        auto* id = new TCountedConst(it->first, it->second);
        id->SetOwner(this);
        return id;
    }

    int Finds = 0;
    int Prepared = 0;

private:
    qint16 m_priority;
    std::map<QString, Number_Value> m_values;
};

// A scope of registered identifiers with a few shorthands.
class TTestScope : public TEvIdsBF {
public:
    explicit TTestScope(const QString& name = QStringLiteral("test"), const QString& caption = QString())
        : TEvIdsBF(name, caption)
    {
    }

    TTestScope& Const(const QString& name, const Number_Value& value)
    {
        AddId(new TEvIdConst(name, QString(), value, QString()));
        return *this;
    }
    TEvIdMem* Function(const QString& name, quint8 type, TEvCallback callback)
    {
        auto* id = new TEvIdMem(name, QString(), type, std::move(callback), QString());
        AddId(id);
        return id;
    }
    TEvIdMemFml* Formula(const QString& name, quint8 type, const QString& formula)
    {
        auto* id = new TEvIdMemFml(name, QString(), type, formula, QString());
        AddId(id);
        return id;
    }
};

inline Number_Value Logical(bool value)
{
    Number_Value v;
    v.SetBool(value);
    v.SetType(evLogical);
    return v;
}

inline TNullDate Ymd(int y, int m, int d)
{
    return TNullDate(EncodeDate(y, m, d));
}

// The error and the result of one evaluation.
struct TEvalRun {
    TEvError Error;
    Number_Value Result;
};

inline TEvalRun RunFormula(const QString& text, TEvIds* scope = nullptr, quint32 flags = 0)
{
    TEvaluate ev(QString(), flags, false);
    if (scope)
        ev.AddIds(scope, true, false);
    TEvalRun run;
    run.Error = ev.Evaluate(text);
    run.Result = ev.GetResult();
    return run;
}
