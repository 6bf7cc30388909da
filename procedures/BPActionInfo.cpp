/*
 * Exposes the context records of form actions to procedures as objects with named properties. Each
 * constructor registers its properties as pairs of plain functions, a getter and an optional
 * setter, which work directly on the record or on the object's own fields. A record comes from the
 * caller or, for the validation and reference book objects, is made by the object when none is
 * given. Values cross between record and procedure types through three conversion functions, and
 * the handle classes let a procedure create such objects itself.
 */
#include "procedures/BPActionInfo.h"

namespace {
[[noreturn]] void RaiseBadPlaceType()
{
    throw Exception(QStringLiteral("Неверный тип данных элемента МОМ"));
}

// The checked cast behind the property calls: a target of another class, or a null one, gives a
// null pointer and raises.
template <class T>
T& Of(TClsObject* target)
{
    auto* object = dynamic_cast<T*>(target);
    if (!object)
        RaiseMethodImplError();
    return *object;
}

// A property read through a getter and, when given, written through a setter.
template <class T>
class TInfoProp : public TProperty {
public:
    using TGet = void (*)(T& object, xVar& result);
    using TSet = void (*)(T& object, const xVar& value);
    // Both are plain function pointers, so the lambdas given to Add cannot capture anything;
    // whatever they need must be reachable from the object.
    TInfoProp(TGet get, TSet set) : m_get(get), m_set(set) {}
    void GetValue(TClsObject* target, xVar& result) override { m_get(Of<T>(target), result); }
    void SetValue(TClsObject* target, const xVar& value) override
    {
        T& object = Of<T>(target);
        // No setter means a read-only property. The target is checked first, so a wrong object is
        // reported before the forbidden write.
        if (!m_set)
            throw FuncPropWriteError();
        m_set(object, value);
    }

private:
    TGet m_get;
    TSet m_set;
};

// Leaving out the last argument makes the property read-only.
template <class T>
void Add(T* object, const char* name, typename TInfoProp<T>::TGet get, typename TInfoProp<T>::TSet set = nullptr)
{
    AddProperty(object, QString::fromLatin1(name), new TInfoProp<T>(get, set));
}

// Letter case counts here: any other text stores 0.
qint16 EditOpenCode(const QString& text)
{
    if (text == QLatin1String("mrOk"))
        return mrOk;
    if (text == QLatin1String("mrYes"))
        return mrYes;
    if (text == QLatin1String("mrNo"))
        return mrNo;
    if (text == QLatin1String("mrCancel"))
        return mrCancel;
    return 0;
}

// The first argument of a constructor call, by its kind; none leaves the
// value unknown.
TMValue FirstArgument(TValueList& args)
{
    if (args.Count() < 1)
        return TMValue();
    xVar value;
    args.Item(0).GetValue(value);
    return VarToMValue(value);
}

// "ValidInfo" and "F7Info": a record of the object's own, its value from
// the first argument.
template <class T>
class H_BP_ValueInfo : public TClsHandle {
public:
    H_BP_ValueInfo() : TClsHandle(QString()) {}
    PBPObject CreateObject(TClsObject*, TValueList& args) override
    {
        auto* object = new T;
        // The reference is taken before the argument is read, so an exception during the reading
        // does not leave the new object without a holder.
        PBPObject ref(object);
        object->Info().Value = FirstArgument(args);
        return ref;
    }
};
using H_BP_ValidInfo = H_BP_ValueInfo<BP_ValidInfo>;
using H_BP_F7Info = H_BP_ValueInfo<BP_F7Info>;

class H_BP_InitInfo : public TClsHandle {
public:
    H_BP_InitInfo() : TClsHandle(QString()) {}
    // Arguments are ignored: the object starts with no record and with ReadOnly false.
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_InitInfo(nullptr, false)); }
};
}  // namespace

// The procedure value's own kind picks the record type, so integer 5 becomes an integer record
// value. VarToPlaceValue goes the other way about and lets the record's type decide.
TMValue VarToMValue(const xVar& value)
{
    if (value.IsInt())
        return TMValue(value.AsInt());
    if (value.IsDouble())
        return TMValue(value.AsDouble());
    if (value.IsBool())
        return TMValue(value.AsBool());
    if (value.IsString())
        return TMValue(value.AsString());
    if (value.IsDate())
        return TMValue(value.AsDate());
    return TMValue();
}

// An unknown value has no case here and raises. Reading "Value" of a ValidInfo created without
// arguments therefore raises too.
void PlaceValueToVar(const TMValue& value, xVar& result)
{
    switch (value.GetType()) {
    case vtNumber: return result.AssignDouble(value.AsFloat());
    case vtText: return result.AssignText(value.AsString());
    case vtDate: return result.AssignDate(value.AsDate().GetValue());
    case vtLogical: return result.AssignBool(value.AsBool());
    case vtInteger: return result.AssignInt(value.AsInteger());
    default: RaiseBadPlaceType();
    }
}

// The type the record value has now selects the conversion, which is how it keeps that type: 5
// given to a number goes in through AsDouble, a text given to an integer through AsInt.
void VarToPlaceValue(const xVar& value, TMValue& result)
{
    switch (result.GetType()) {
    case vtNumber: result = value.AsDouble(); return;
    case vtText: result = value.AsString(); return;
    case vtDate: result = value.AsDate(); return;
    case vtLogical: result = value.AsBool(); return;
    case vtInteger: result = value.AsInt(); return;
    default: RaiseBadPlaceType();
    }
}

// m_info points at the caller's record or at m_own, so the lambdas need not know which. m_own must
// stay declared first, because m_info is initialised from it. A caller's record is not owned and
// has to outlive this object.
BP_ValidInfo::BP_ValidInfo(TValidInfo* info)
    : m_own(info ? nullptr : std::make_unique<TValidInfo>()), m_info(info ? info : m_own.get())
{
    using T = BP_ValidInfo;
    // Assigning goes straight into the record, so the action runner finds the new value there
    // after the run.
    Add<T>(this, "Value", [](T& o, xVar& r) { PlaceValueToVar(o.Info().Value, r); },
           [](T& o, const xVar& v) { VarToPlaceValue(v, o.Info().Value); });
    Add<T>(this, "Apply", [](T& o, xVar& r) { r.AssignBool(o.Info().Apply); },
           [](T& o, const xVar& v) { o.Info().Apply = v.AsBool(); });
    // This property and "OldValue" have no setter: a procedure that assigns to them gets the write
    // error.
    Add<T>(this, "FromLookup", [](T& o, xVar& r) { r.AssignBool(o.Info().FromLookup); });
    Add<T>(this, "OldValue", [](T& o, xVar& r) { PlaceValueToVar(o.Info().OldValue, r); });
    // The record holds a numeric code and the procedure sees a text; an unrecognised text resets
    // the code to 0.
    Add<T>(this, "EditOpen", [](T& o, xVar& r) { r.AssignText(EditOpenText(o.Info().EditOpen)); },
           [](T& o, const xVar& v) { o.Info().EditOpen = EditOpenCode(v.AsString()); });
    Add<T>(this, "Mesto", [](T& o, xVar& r) { r.AssignText(o.Mesto); });
}

// Same ownership as in BP_ValidInfo: the caller's record is borrowed, otherwise one is made and
// owned here.
BP_F7Info::BP_F7Info(TF7Info* info)
    : m_own(info ? nullptr : std::make_unique<TF7Info>()), m_info(info ? info : m_own.get())
{
    using T = BP_F7Info;
    Add<T>(this, "Value", [](T& o, xVar& r) { PlaceValueToVar(o.Info().Value, r); },
           [](T& o, const xVar& v) { VarToPlaceValue(v, o.Info().Value); });
    Add<T>(this, "Apply", [](T& o, xVar& r) { r.AssignBool(o.Info().Apply); },
           [](T& o, const xVar& v) { o.Info().Apply = v.AsBool(); });
    // The four key properties are asked of the record at each read and cannot be assigned.
    Add<T>(this, "F7Only", [](T& o, xVar& r) { r.AssignBool(o.Info().F7Only()); });
    Add<T>(this, "F7Shift", [](T& o, xVar& r) { r.AssignBool(o.Info().F7Shift()); });
    Add<T>(this, "F7Alt", [](T& o, xVar& r) { r.AssignBool(o.Info().F7Alt()); });
    Add<T>(this, "F7Ctrl", [](T& o, xVar& r) { r.AssignBool(o.Info().F7Ctrl()); });
    Add<T>(this, "Mesto", [](T& o, xVar& r) { r.AssignText(o.Mesto); });
}

// ReadOnly lives in this object and not in the record, so whoever made the object must read it
// from here after the run. The record pointer is only stored and may be null.
BP_InitInfo::BP_InitInfo(TValidInfo* info, bool readOnly) : ReadOnly(readOnly), m_info(info)
{
    using T = BP_InitInfo;
    Add<T>(this, "ReadOnly", [](T& o, xVar& r) { r.AssignBool(o.ReadOnly); },
           [](T& o, const xVar& v) { o.ReadOnly = v.AsBool(); });
    Add<T>(this, "Mesto", [](T& o, xVar& r) { r.AssignText(o.Mesto); });
}

// These names have to match what GetTypeName returns for the objects the handles create.
void RegisterFormActionClasses()
{
    AddClass(QStringLiteral("F7Info"), new H_BP_F7Info);
    AddClass(QStringLiteral("ValidInfo"), new H_BP_ValidInfo);
    AddClass(QStringLiteral("InitInfo"), new H_BP_InitInfo);
}
