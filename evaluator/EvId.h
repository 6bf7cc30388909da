#pragma once
// Identifiers: every name a formula can use (a function, a constant, a field,
// a place) is a TEvId that tells its names, description, group and declared
// arguments and computes its value when the formula runs.
#include "evaluator/NumberValue.h"

#include <QString>

#include <concepts>
#include <functional>
#include <vector>

class TEvaluate;
class TEvIds;
class TEvId;

// A name as the evaluator compares names: stored upper-cased, so that both
// alphabets are matched without regard to case.
class TEvSId {
public:
    TEvSId() = default;
    TEvSId(const QString& text);
    TEvSId(const char* text);
    TEvSId(const TEvSId& other) = default;
    TEvSId& operator=(const TEvSId& other) = default;
    virtual ~TEvSId() = default;

    const QString& GetText() const { return m_text; }
    void Assign(const TEvSId& other) { m_text = other.m_text; }
    bool operator==(const TEvSId& other) const { return m_text == other.m_text; }
    bool operator!=(const TEvSId& other) const { return m_text != other.m_text; }

private:
    QString m_text;
};

// The group under which the formula builder lists an identifier. Kinds:
// 0 text, 1 numeric, 2 date, 3 logical functions, 4 other.
class TEvGroup {
public:
    TEvGroup() = default;
    TEvGroup(const QString& name, quint8 kind) : Name(name), Kind(kind) {}
    TEvGroup(const QString& name, quint8 kind, int weight) : Name(name), Kind(kind), Weight(weight) {}
    TEvGroup(const TEvGroup& other) = default;
    TEvGroup& operator=(const TEvGroup& other) = default;
    virtual ~TEvGroup() = default;

    QString Name;
    quint8 Kind = 4;
    // Higher weights are listed first.
    int Weight = 0;
};

// One declared argument. Flag 1: may be left out (it then arrives flagged as
// omitted); flag 2: accepts "*" for all values.
class TEvCallArg {
public:
    static constexpr int MayOmit = 1;
    static constexpr int AcceptsStar = 2;

    TEvCallArg() = default;
    TEvCallArg(quint8 type, const QString& defaultText, int flags)
        : m_type(type), m_defaultText(defaultText), m_flags(flags)
    {
    }
    TEvCallArg(quint8 type, int flags) : m_type(type), m_flags(flags) {}

    quint8 GetType() const { return m_type; }
    const QString& GetDefaultText() const { return m_defaultText; }
    int GetFlags() const { return m_flags; }

private:
    quint8 m_type = evNone;
    QString m_defaultText;
    int m_flags = 0;
};

// The argument block of one call: the actual values, first argument first.
class TEvCallArgs {
public:
    TEvCallArgs(int count, TEvId* id, TEvaluate* evaluator)
        : Values(std::size_t(count > 0 ? count : 0)), Id(id), Evaluator(evaluator)
    {
    }

    int Count() const { return int(Values.size()); }
    const Calc_Value& GetArg(int index) const { return Values.at(std::size_t(index)); }
    void SetArg(int index, const Calc_Value& value) { Values.at(std::size_t(index)) = value; }
    void Add(const Calc_Value& value) { Values.push_back(value); }
    void Resize(int count)
    {
        Values.clear();
        Values.resize(std::size_t(count > 0 ? count : 0));
    }

    std::vector<Calc_Value> Values;
    TEvId* Id;
    TEvaluate* Evaluator;
};

class TEvId {
public:
    TEvId() = default;
    TEvId(const TEvId&) = delete;
    TEvId& operator=(const TEvId&) = delete;

    virtual TEvSId GetLocalName() const = 0;
    virtual TEvSId GetName() const = 0;
    virtual QString GetDescription() const = 0;
    virtual TEvGroup GetGroup() const = 0;
    virtual int GetArgCount() const = 0;
    virtual void AddArg(const TEvCallArg& arg) = 0;
    virtual TEvCallArg GetArg(int index) const = 0;
    // Computes the value into result. depth is the nesting depth for nested
    // evaluations, caller the evaluator that calls. Failures are thrown as
    // TEvError or as any Exception.
    virtual void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) = 0;
    virtual quint8 GetType() const = 0;
    virtual bool IsHidden() const { return false; }
    virtual ~TEvId() = default;

    // The localised name, or the Latin one when there is none.
    QString GetDisplayName() const;
    const QString& GetHelpTopic() const { return m_helpTopic; }
    void SetHelpTopic(const QString& topic)
    {
        if (topic != m_helpTopic)
            m_helpTopic = topic;
    }
    TEvIds* GetOwner() const { return m_owner; }
    void SetOwner(TEvIds* owner) { m_owner = owner; }

    // Frees an identifier its scope made for one lookup; leaves the others.
    static void Release(TEvId* id);

private:
    QString m_helpTopic;
    TEvIds* m_owner = nullptr;
};

// Fills the result from the argument block and returns it.
using TEvCallback = std::function<Calc_Value&(Calc_Value& result, TEvCallArgs& args)>;

// Names, description and group, as every identifier kind here keeps them.
class TEvIdNamed : public TEvId {
public:
    TEvSId GetLocalName() const override { return m_localName; }
    TEvSId GetName() const override { return m_latinName; }
    QString GetDescription() const override { return m_description; }
    TEvGroup GetGroup() const override { return m_group; }

protected:
    TEvIdNamed(const TEvSId& latinName, const TEvSId& localName, const QString& description, TEvGroup group)
        : m_localName(localName), m_latinName(latinName), m_description(description), m_group(std::move(group))
    {
    }
    TEvIdNamed(const TEvIdNamed& other)
        : TEvId(),
          m_localName(other.m_localName),
          m_latinName(other.m_latinName),
          m_description(other.m_description),
          m_group(other.m_group)
    {
    }

private:
    TEvSId m_localName;
    TEvSId m_latinName;
    QString m_description;
    TEvGroup m_group;
};

// A function: declared arguments and a result type. A copy starts without
// declared arguments.
class TEvIdFunction : public TEvIdNamed {
public:
    int GetArgCount() const override { return int(m_args.size()); }
    void AddArg(const TEvCallArg& arg) override { m_args.push_back(arg); }
    TEvCallArg GetArg(int index) const override { return m_args.at(std::size_t(index)); }
    quint8 GetType() const override { return m_type; }

protected:
    TEvIdFunction(const TEvSId& latinName, const TEvSId& localName, quint8 type, const QString& description,
                  TEvGroup group)
        : TEvIdNamed(latinName, localName, description, std::move(group)), m_type(type)
    {
    }
    TEvIdFunction(const TEvIdFunction& other) : TEvIdNamed(other), m_type(other.m_type) {}

private:
    std::vector<TEvCallArg> m_args;
    quint8 m_type;
};

// A function or variable computed by a callback.
class TEvIdMem : public TEvIdFunction {
public:
    TEvIdMem(const TEvSId& latinName, const TEvSId& localName, quint8 type, TEvCallback callback,
             const QString& description, TEvGroup group = TEvGroup())
        : TEvIdFunction(latinName, localName, type, description, std::move(group)), m_callback(std::move(callback))
    {
    }
    // Names, callback, type, description and group; no declared arguments.
    TEvIdMem(const TEvIdMem& other) : TEvIdFunction(other), m_callback(other.m_callback) {}

    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }

private:
    TEvCallback m_callback;
    bool m_hidden = false;
};

// A function whose value is a formula over its arguments @1, @2, ...
class TEvIdMemFml : public TEvIdFunction {
public:
    TEvIdMemFml(const TEvSId& latinName, const TEvSId& localName, quint8 type, const QString& formula,
                const QString& description, TEvGroup group = TEvGroup())
        : TEvIdFunction(latinName, localName, type, description, std::move(group)), m_formula(formula)
    {
    }
    // Everything but the declared arguments.
    TEvIdMemFml(const TEvIdMemFml& other) : TEvIdFunction(other), m_formula(other.m_formula) {}

    // Runs the formula in a private evaluator one level deeper, which sees
    // the caller's scopes except its "ARGUMS" and the arguments as @1, @2...
    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    const QString& GetFormula() const { return m_formula; }

private:
    QString m_formula;
};

// A named constant.
class TEvIdConst : public TEvIdNamed {
public:
    TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const Number_Value& value,
               const QString& description, TEvGroup group = TEvGroup())
        : TEvIdNamed(latinName, localName, description, std::move(group)), m_value(value)
    {
    }
    TEvIdConst(const TEvSId& latinName, const TEvSId& localName, double value, const QString& description,
               TEvGroup group = TEvGroup())
        : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
    {
    }
    TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const QString& value,
               const QString& description, TEvGroup group = TEvGroup())
        : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
    {
    }
    TEvIdConst(const TEvSId& latinName, const TEvSId& localName, const TNullDate& value,
               const QString& description, TEvGroup group = TEvGroup())
        : TEvIdConst(latinName, localName, Number_Value(value), description, std::move(group))
    {
    }
    // A logical is kept as the number 1 or 0. Only a real bool selects this
    // form, so that a text literal never lands here.
    template <std::same_as<bool> B>
    TEvIdConst(const TEvSId& latinName, const TEvSId& localName, B value, const QString& description,
               TEvGroup group = TEvGroup())
        : TEvIdConst(latinName, localName, value ? 1.0 : 0.0, description, std::move(group))
    {
    }
    TEvIdConst(const TEvIdConst& other) : TEvIdNamed(other), m_value(other.m_value) {}

    int GetArgCount() const override { return 0; }
    void AddArg(const TEvCallArg&) override {}
    TEvCallArg GetArg(int) const override { return TEvCallArg(); }
    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    quint8 GetType() const override { return m_value.GetType(); }
    const Number_Value& GetValue() const { return m_value; }
    // Document formulas and report constants publish values under a name.
    void SetValue(const Number_Value& value) { m_value = value; }

private:
    Number_Value m_value;
};
