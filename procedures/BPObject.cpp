/*
 * Gives objects, members and call arguments of the procedure language their shared behaviour. A
 * member's base GetValue, Execute or SetValue raises an error, so a derived class supports just
 * the uses it overrides. Arguments reach a member as a TValueList, whose elements pass each read
 * or write on to their holder. Objects keep a bare pointer to the procedure that made them, and a
 * set of dead procedures tells the destructor when that pointer must not be followed.
 */
#include "procedures/BPObject.h"

#include "procedures/BPGlobals.h"

#include <unordered_set>

namespace {
// Dead procedures whose place no new object has taken yet.
std::unordered_set<const TClsObject*>& DeadPrograms()
{
    static std::unordered_set<const TClsObject*> programs;
    return programs;
}
}  // namespace

void ProgramDestroyed(const TClsObject* program)
{
    // Stores the address alone and never follows it; the entry stays until a new object is built
    // at the same place.
    DeadPrograms().insert(program);
}

TClsObject::TClsObject()
{
    // Memory of a dead procedure can be reused. With the old entry left in, a procedure built here
    // would count as dead and get no notice of its objects' end.
    if (!DeadPrograms().empty())
        DeadPrograms().erase(this);
}

TClsObject::~TClsObject()
{
    // A procedure may be its own owner, and by now its derived part is gone, so it doesn't notify
    // itself. The set is asked before the pointer is followed.
    if (m_ownerProgram && m_ownerProgram != this && !DeadPrograms().count(m_ownerProgram))
        m_ownerProgram->OwnedObjectDestroyed(this);
    m_methods.Clear();
    m_properties.Clear();
    m_variables.Clear();
}

QString TClsObject::GetClassName() const
{
    return m_classHandle ? m_classHandle->Name() : GetTypeName();
}

void TFunction::GetValue(TValueList&, TClsObject*, xVar&)
{
    throw FuncGetValueError();
}

void TFunction::Execute(TValueList&, TClsObject*)
{
    throw FuncExecuteError();
}

void TFunction::CheckArgCount(const TValueList& args) const
{
    if (m_argCount != -1 && m_argCount != args.Count())
        RaiseParamError();
}

void TFunction::CallGetValue(TValueList& args, TClsObject* target, xVar& result)
{
    CheckArgCount(args);
    GetValue(args, target, result);
}

void TFunction::CallExecute(TValueList& args, TClsObject* target)
{
    CheckArgCount(args);
    Execute(args, target);
}

void TProperty::GetValue(TClsObject*, xVar&)
{
    throw FuncPropReadError();
}

void TProperty::SetValue(TClsObject*, const xVar&)
{
    throw FuncPropWriteError();
}

void TParamValue::SetValue(const xVar&)
{
    throw FuncParamWriteError();
}

void TVariableValue::GetValue(xVar& result) const
{
    // Reading needs an assigned variable, but SetValue doesn't, so a member can fill a variable
    // that has no value yet.
    if (!m_variable->Value.IsAssigned())
        throw FuncVarNotAssigned();
    result.Assign(m_variable->Value);
}

void TValue::Assign(const TValue& other)
{
    if (&other == this)
        return;
    // Cloned before the old holder is deleted: if Clone throws, this element keeps its argument.
    TParamValue* fresh = other.m_holder ? other.m_holder->Clone() : nullptr;
    delete m_holder;
    m_holder = fresh;
}

// An element beyond the list's count holds no argument.
void TValue::GetValue(xVar& result) const
{
    if (!m_holder)
        RaiseParamError();
    m_holder->GetValue(result);
}

void TValue::SetValue(const xVar& value)
{
    if (!m_holder)
        RaiseParamError();
    m_holder->SetValue(value);
}

int TValueList::AddPropertyRef(TProperty* property, TClsObject* object)
{
    return Add(TValue(property, object));
}

int TValueList::AddVariableRef(TVariable* variable)
{
    return Add(TValue(variable));
}

int TValueList::AddConst(const xVar& value)
{
    return Add(TValue(value));
}

int TValueList::Add(const TValue& value)
{
    const int index = Count();
    Append().Assign(value);
    return index;
}

TValue& TValueList::Item(int index)
{
    if (index < 0 || index >= Count())
        throw ListIndexError();
    return At(index);
}

void TValueList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Move assignment swaps holders, so deleting index 0 of a, b, c gives b, c, a. The temporary
    // below then takes a and frees it.
    for (int i = index; i + 1 < Count(); ++i)
        At(i) = std::move(At(i + 1));
    At(Count() - 1) = TValue();
    SetCount(Count() - 1);
}

void SetVariable(TClsObject* object, const QString& name, const xVar& value)
{
    if (TVariable* variable = object->FindVariable(name)) {
        // Overwritten in place, so argument holders that point to this variable stay valid.
        variable->Value.Assign(value);
        return;
    }
    object->Variables().Insert(name, T_HRef<TVariable>(new TVariable(value)));
}

void AddProperty(TClsObject* object, const QString& name, TProperty* property)
{
    const T_HRef<TProperty> ref(property);
    object->Properties().Insert(name, ref);
}

void AddMethod(TClsObject* object, const QString& name, TFunction* function)
{
    const T_HRef<TFunction> ref(function);
    (object ? object->Methods() : BPGlobalTables().Functions).Insert(name, ref);
}

void AddClass(const QString& name, TClsHandle* handle)
{
    const T_HRef<TClsHandle> ref(handle);
    BPGlobalTables().Classes.Insert(name, ref);
}

PBPObject CreateObjectByHandle(TClsHandle* handle, TClsObject* program, TValueList& args)
{
    PBPObject object = handle->CreateObject(program, args);
    // The handle and owner are set after construction, so an object's constructor can't rely on
    // them.
    if (TClsObject* made = object.Get()) {
        made->SetClassHandle(handle);
        made->SetOwnerProgram(program);
    }
    return object;
}
