#pragma once
// The object model of the procedure language. Every object that procedure
// text can name is a TClsObject with three name tables (variables,
// properties, methods); a class that text can instantiate is a TClsHandle in
// the global class table; a global function is a TFunction in the global
// function table. Objects are shared through PBPObject and die with the last
// reference; members belong to the table entry that holds them.
#include "procedures/Array.h"
#include "procedures/BPVar.h"

#include <QString>

#include <utility>

class TClsHandle;
class TFunction;
class TProperty;
class TValueList;

// One named variable of an object.
class TVariable {
public:
    TVariable() = default;
    explicit TVariable(const xVar& value) : Value(value) {}
    virtual ~TVariable() = default;
    xVar Value;
};

class TClsObject {
public:
    TClsObject();
    virtual ~TClsObject();
    TClsObject(const TClsObject&) = delete;
    TClsObject& operator=(const TClsObject&) = delete;

    virtual QString GetValueText() const { return QString(); }
    virtual QString GetTypeName() const { return QString(); }
    // The name of the class handle the object was made through, else its
    // type name.
    QString GetClassName() const;

    TClsHandle* ClassHandle() const { return m_classHandle; }
    void SetClassHandle(TClsHandle* handle) { m_classHandle = handle; }
    // The running procedure that made this object through its class handle
    // (a procedure is its own owner program); not owned.
    TClsObject* OwnerProgram() const { return m_ownerProgram; }
    void SetOwnerProgram(TClsObject* program) { m_ownerProgram = program; }

    TVariable* FindVariable(const QString& name) const { return m_variables.Get(name); }
    TProperty* FindProperty(const QString& name) const { return m_properties.Get(name); }
    TFunction* FindMethod(const QString& name) const { return m_methods.Get(name); }

    T_StrRefHashTable<TVariable>& Variables() { return m_variables; }
    T_StrRefHashTable<TProperty>& Properties() { return m_properties; }
    T_StrRefHashTable<TFunction>& Methods() { return m_methods; }

protected:
    // Told by each object this program made when it dies; the running
    // procedure forgets it as its current object.
    virtual void OwnedObjectDestroyed(TClsObject* object) { Q_UNUSED(object); }

private:
    TClsHandle* m_classHandle = nullptr;
    TClsObject* m_ownerProgram = nullptr;
    T_StrRefHashTable<TVariable> m_variables;
    T_StrRefHashTable<TProperty> m_properties;
    T_StrRefHashTable<TFunction> m_methods;
};

// A class of the language. Its name is the class name of its objects and
// need not be the name it is registered under.
class TClsHandle {
public:
    explicit TClsHandle(const QString& name) : m_name(name) {}
    virtual ~TClsHandle() = default;
    TClsHandle(const TClsHandle&) = delete;
    TClsHandle& operator=(const TClsHandle&) = delete;

    // A new object of the class; the program is the running procedure.
    virtual PBPObject CreateObject(TClsObject* program, TValueList& args) = 0;
    const QString& Name() const { return m_name; }

private:
    QString m_name;
};

// A method of an object or a global function. A member with a value
// overrides GetValue, a command overrides Execute.
class TFunction {
public:
    // Argument count -1 takes any number of arguments.
    TFunction(const QString& caption, int argCount) : m_caption(caption), m_argCount(argCount) {}
    virtual ~TFunction() = default;
    TFunction(const TFunction&) = delete;
    TFunction& operator=(const TFunction&) = delete;

    virtual void GetValue(TValueList& args, TClsObject* target, xVar& result);
    virtual void Execute(TValueList& args, TClsObject* target);
    // Check the argument count, then call GetValue or Execute.
    virtual void CallGetValue(TValueList& args, TClsObject* target, xVar& result);
    virtual void CallExecute(TValueList& args, TClsObject* target);

    int ArgCount() const { return m_argCount; }
    const QString& Caption() const { return m_caption; }

private:
    void CheckArgCount(const TValueList& args) const;

    QString m_caption;
    int m_argCount;
};

// A property of an object; a read-only one overrides GetValue only.
class TProperty {
public:
    TProperty() = default;
    virtual ~TProperty() = default;
    TProperty(const TProperty&) = delete;
    TProperty& operator=(const TProperty&) = delete;

    virtual void GetValue(TClsObject* target, xVar& result);
    virtual void SetValue(TClsObject* target, const xVar& value);
};

// How a member reads and writes one argument: a value of its own, a
// variable, or a property of an object. None of them owns what it refers to.
class TParamValue {
public:
    TParamValue() = default;
    virtual ~TParamValue() = default;
    TParamValue(const TParamValue&) = delete;
    TParamValue& operator=(const TParamValue&) = delete;

    virtual TParamValue* Clone() const = 0;
    virtual void GetValue(xVar& result) const = 0;
    // An argument given as an expression cannot be written back.
    virtual void SetValue(const xVar& value);
};

class TConstValue : public TParamValue {
public:
    explicit TConstValue(const xVar& value) : m_value(value) {}
    TParamValue* Clone() const override { return new TConstValue(m_value); }
    void GetValue(xVar& result) const override { result.Assign(m_value); }

private:
    xVar m_value;
};

class TVariableValue : public TParamValue {
public:
    explicit TVariableValue(TVariable* variable) : m_variable(variable) {}
    TParamValue* Clone() const override { return new TVariableValue(m_variable); }
    void GetValue(xVar& result) const override;
    void SetValue(const xVar& value) override { m_variable->Value.Assign(value); }

private:
    TVariable* m_variable;
};

class TPropertyValue : public TParamValue {
public:
    TPropertyValue(TProperty* property, TClsObject* object) : m_property(property), m_object(object) {}
    TParamValue* Clone() const override { return new TPropertyValue(m_property, m_object); }
    void GetValue(xVar& result) const override { m_property->GetValue(m_object, result); }
    void SetValue(const xVar& value) override { m_property->SetValue(m_object, value); }

private:
    TProperty* m_property;
    TClsObject* m_object;
};

// The owning handle of at most one argument holder; copies clone it.
class TValue {
public:
    TValue() = default;
    TValue(TProperty* property, TClsObject* object) : m_holder(new TPropertyValue(property, object)) {}
    explicit TValue(TVariable* variable) : m_holder(new TVariableValue(variable)) {}
    explicit TValue(const xVar& value) : m_holder(new TConstValue(value)) {}
    TValue(const TValue& other) : m_holder(other.m_holder ? other.m_holder->Clone() : nullptr) {}
    TValue(TValue&& other) noexcept : m_holder(std::exchange(other.m_holder, nullptr)) {}
    TValue& operator=(const TValue& other)
    {
        Assign(other);
        return *this;
    }
    TValue& operator=(TValue&& other) noexcept
    {
        std::swap(m_holder, other.m_holder);
        return *this;
    }
    ~TValue() { delete m_holder; }

    void Assign(const TValue& other);
    // The argument's current value: a variable or property is read now.
    void GetValue(xVar& result) const;
    void SetValue(const xVar& value);

private:
    TParamValue* m_holder = nullptr;
};

// The arguments of one call, with one separator flag per argument that
// tells an argument followed by ";" from one followed by ",".
class TValueList : public T_List<TValue> {
public:
    TValueList() : T_List<TValue>(4), m_separators(16) {}
    virtual ~TValueList() = default;

    virtual int AddPropertyRef(TProperty* property, TClsObject* object);
    virtual int AddVariableRef(TVariable* variable);
    virtual int AddConst(const xVar& value);
    // Stores a copy in the next free element; returns its index.
    int Add(const TValue& value);

    // Raises ListIndexError outside the list.
    TValue& Item(int index);
    // Moves the later arguments one place down; an index outside the list
    // changes nothing.
    void Delete(int index);

    T_Array<bool>& Separators() { return m_separators; }

private:
    T_Array<bool> m_separators;
};

// Called by a procedure as it dies. An object it made may outlive it (kept
// in an array its creator shares); it then tells the dead procedure nothing.
void ProgramDestroyed(const TClsObject* program);

// Sets the object's variable, making it when the object has none of the name.
void SetVariable(TClsObject* object, const QString& name, const xVar& value);
// Registration takes ownership of the member; an entry of the same name is
// replaced, and its member dies unless a reference to it lives elsewhere.
void AddProperty(TClsObject* object, const QString& name, TProperty* property);
// Without an object the function becomes a global function.
void AddMethod(TClsObject* object, const QString& name, TFunction* function);
void AddClass(const QString& name, TClsHandle* handle);
// A new object of the class, made for the program.
PBPObject CreateObjectByHandle(TClsHandle* handle, TClsObject* program, TValueList& args);
