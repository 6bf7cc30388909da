/*
 * Checks how objects of procedure programs hold named methods, properties and variables, and how
 * calls on them behave. The sample class registers its members in its constructor; a caller finds
 * one by name and goes through CallGetValue or CallExecute, which test the number of arguments
 * before the body runs. Arguments travel in a list and may stand for a constant, a variable or a
 * property, which decides whether a body can write back. Global counters follow lifetimes and are
 * zeroed before each test, so sample objects must not outlive their test. What goes into the
 * global tables has to be removed again.
 */
#include "procedures/BPGlobals.h"
#include "procedures/BPObject.h"

#include <gtest/gtest.h>

namespace {
int g_objectsAlive = 0;
// Counts Get_Sum and Exec_SetValue objects only, so one TPoint adds 2 although it registers three
// methods.
int g_methodsAlive = 0;
// Raised only inside the body of Get_Sum, which lets a test prove that a refused call never got
// that far.
int g_bodyRuns = 0;

// A built-in class in the usual pattern: members registered by the
// constructor, each refusing objects of another class.
class TPoint : public TClsObject {
public:
    TPoint();
    ~TPoint() override { --g_objectsAlive; }
    QString GetTypeName() const override { return QStringLiteral("Point"); }
    int x = 0;
};

// Members receive a plain TClsObject, so each one has to make sure of the class first. A null
// target fails the cast as well and raises the same error.
TPoint& PointOf(TClsObject* target)
{
    auto* point = dynamic_cast<TPoint*>(target);
    if (!point)
        RaiseMethodImplError();
    return *point;
}

// Value only: the sum of its two arguments plus x.
class Get_Sum : public TFunction {
public:
    Get_Sum() : TFunction(QStringLiteral("Сумма"), 2) { ++g_methodsAlive; }
    ~Get_Sum() override { --g_methodsAlive; }
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        ++g_bodyRuns;
        xVar a, b;
        args.Item(0).GetValue(a);
        args.Item(1).GetValue(b);
        result.AssignInt(PointOf(target).x + a.AsInt() + b.AsInt());
    }
};

// Command only: sets x and writes the old value back into its argument.
class Exec_SetValue : public TFunction {
public:
    Exec_SetValue() : TFunction(QStringLiteral("Изменение значения"), 1) { ++g_methodsAlive; }
    ~Exec_SetValue() override { --g_methodsAlive; }
    // x changes before the old value is written back. If the argument cannot be written, the call
    // raises but x keeps the new value.
    void Execute(TValueList& args, TClsObject* target) override
    {
        TPoint& point = PointOf(target);
        xVar v;
        args.Item(0).GetValue(v);
        const int old = point.x;
        point.x = v.AsInt();
        args.Item(0).SetValue(xVar(old));
    }
};

// Any number of arguments: their count.
class Get_Count : public TFunction {
public:
    // An argument count of -1 switches the count check off, so this body must cope with an empty
    // list.
    Get_Count() : TFunction(QString(), -1) {}
    void GetValue(TValueList& args, TClsObject*, xVar& result) override { result.AssignInt(args.Count()); }
};

class Prop_X : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override { result.AssignInt(PointOf(target).x); }
    void SetValue(TClsObject* target, const xVar& value) override { PointOf(target).x = value.AsInt(); }
};

// Overrides reading alone, so a write reaches the base class, which raises.
class Prop_ReadOnly : public TProperty {
public:
    void GetValue(TClsObject*, xVar& result) override { result.AssignText("только чтение"); }
};

TPoint::TPoint()
{
    ++g_objectsAlive;
    AddMethod(this, QStringLiteral("Sum"), new Get_Sum);
    AddMethod(this, QStringLiteral("SetValue"), new Exec_SetValue);
    AddMethod(this, QStringLiteral("Количество"), new Get_Count);
    AddProperty(this, QStringLiteral("X"), new Prop_X);
    AddProperty(this, QStringLiteral("Имя"), new Prop_ReadOnly);
    // The bare base property can be neither read nor written, which makes both default errors
    // testable.
    AddProperty(this, QStringLiteral("Пусто"), new TProperty);
    SetVariable(this, QStringLiteral("Tag"), xVar("начало"));
}

class H_Point : public TClsHandle {
public:
    H_Point() : TClsHandle(QStringLiteral("PointClass")) {}
    PBPObject CreateObject(TClsObject*, TValueList& args) override
    {
        auto* point = new TPoint;
        // The reference takes the new point before the argument is read. If that read raises, the
        // point is freed and not leaked.
        PBPObject ref(point);
        if (args.Count() > 0) {
            xVar x;
            args.Item(0).GetValue(x);
            point->x = x.AsInt();
        }
        return ref;
    }
};

// A running procedure that remembers which of its objects died.
class TProgram : public TClsObject {
public:
    TClsObject* current = nullptr;

protected:
    // Compares addresses without looking into the object, which is already being destroyed at this
    // moment.
    void OwnedObjectDestroyed(TClsObject* object) override
    {
        if (object == current)
            current = nullptr;
    }
};

// An empty result means that no FuncError came. Exceptions of other kinds pass through and fail
// the test.
QString ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FuncError& e) {
        return e.Message();
    }
    return QString();
}

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_objectsAlive = g_methodsAlive = g_bodyRuns = 0;
    }
};
}  // namespace

TEST_F(ObjectModel, MembersAreFoundInAnyCase)
{
    TPoint point;
    for (const char* name : {"SetValue", "setvalue", "SETVALUE", "sEtVaLuE"})
        EXPECT_NE(point.FindMethod(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_NE(point.FindMethod(u"КОЛИЧЕСТВО"_qs), nullptr);
    EXPECT_NE(point.FindProperty(u"имя"_qs), nullptr);
    EXPECT_EQ(point.FindMethod(u"Setvalues"_qs), nullptr);
    EXPECT_EQ(point.FindVariable(u"TAG"_qs)->Value.AsString(), u"начало"_qs);
    // Another spelling reaches the same variable: its value is replaced and the count stays 1.
    SetVariable(&point, u"tag"_qs, 5);
    EXPECT_EQ(point.Variables().Count(), 1);
    EXPECT_EQ(point.FindVariable(u"Tag"_qs)->Value.AsInt(), 5);
    EXPECT_EQ(point.FindMethod(u"SetValue"_qs)->Caption(), u"Изменение значения"_qs);
}

TEST_F(ObjectModel, ReplacingAMethodDestroysTheOldOne)
{
    TPoint point;
    EXPECT_EQ(g_methodsAlive, 2);
    // Names are compared without case, so "SUM" takes the place of "Sum". One method is made and
    // one destroyed, which leaves 2 alive, and the argument count is now that of the new one.
    AddMethod(&point, u"SUM"_qs, new Exec_SetValue);
    EXPECT_EQ(g_methodsAlive, 2);
    EXPECT_EQ(point.Methods().Count(), 3);
    EXPECT_EQ(point.FindMethod(u"sum"_qs)->ArgCount(), 1);
}

TEST_F(ObjectModel, CallsCheckArgumentCountsAndKinds)
{
    TPoint point;
    point.x = 100;
    TFunction* sum = point.FindMethod(u"Sum"_qs);
    TFunction* setValue = point.FindMethod(u"SetValue"_qs);
    TFunction* count = point.FindMethod(u"Количество"_qs);
    xVar result;

    TValueList one;
    one.AddConst(1);
    TValueList two;
    two.AddConst(1);
    two.AddConst(2);
    TValueList three;
    for (int i = 0; i < 3; ++i)
        three.AddConst(i);
    TValueList none;

    EXPECT_EQ(ErrorOf([&] { sum->CallGetValue(one, &point, result); }), u"Ошибка в параметрах функции"_qs);
    EXPECT_EQ(ErrorOf([&] { sum->CallGetValue(three, &point, result); }), u"Ошибка в параметрах функции"_qs);
    EXPECT_EQ(g_bodyRuns, 0);
    sum->CallGetValue(two, &point, result);
    // 100 from x plus the arguments 1 and 2.
    EXPECT_EQ(result.AsInt(), 103);
    // Two arguments are the right number for Sum, so the error here is about the kind of call and
    // not about the count.
    EXPECT_EQ(ErrorOf([&] { sum->CallExecute(two, &point); }), u"Функция не может быть исполняемой"_qs);
    EXPECT_EQ(ErrorOf([&] { setValue->CallGetValue(one, &point, result); }), u"Функция не возвращает значений"_qs);
    for (TValueList* list : {&none, &one, &three}) {
        count->CallGetValue(*list, &point, result);
        EXPECT_EQ(result.AsInt(), list->Count());
    }

    // The count is right but the object is of another class, so this error comes from inside the
    // body, by way of PointOf.
    TClsObject stranger;
    EXPECT_EQ(ErrorOf([&] { sum->CallGetValue(two, &stranger, result); }),
              u"Внутренняя ошибка: неверная реализация метода"_qs);
}

TEST_F(ObjectModel, ArgumentsReadAndWriteTheirSource)
{
    TPoint point;
    TVariable variable;
    TValueList args;
    args.AddVariableRef(&variable);
    TFunction* setValue = point.FindMethod(u"SetValue"_qs);
    EXPECT_EQ(ErrorOf([&] { setValue->CallExecute(args, &point); }), u"Не задано значение переменной"_qs);
    variable.Value = 42;  // read when the member reads it
    point.x = 7;
    setValue->CallExecute(args, &point);
    EXPECT_EQ(point.x, 42);
    // The two values changed places: x took 42 and the variable got the old 7.
    EXPECT_EQ(variable.Value.AsInt(), 7);

    TValueList byValue;
    byValue.AddConst(9);
    EXPECT_EQ(ErrorOf([&] { setValue->CallExecute(byValue, &point); }),
              u"Функция не может изменить значение параметра"_qs);
    // The constant could not take the old value back, yet x had been set before the error.
    EXPECT_EQ(point.x, 9);

    TPoint other;
    TValueList byProperty;
    byProperty.AddPropertyRef(other.FindProperty(u"x"_qs), &other);
    // Set after the reference was added, to show that the property is read during the call. x then
    // goes from 9 to 3 and the old 9 lands in other.x.
    other.x = 3;
    setValue->CallExecute(byProperty, &point);
    EXPECT_EQ(point.x, 3);
    EXPECT_EQ(other.x, 9);

    xVar v;
    EXPECT_EQ(ErrorOf([&] { point.FindProperty(u"Пусто"_qs)->GetValue(&point, v); }),
              u"Невозможно прочитать значение свойства"_qs);
    EXPECT_EQ(ErrorOf([&] { point.FindProperty(u"Имя"_qs)->SetValue(&point, v); }),
              u"Невозможно установить значение свойства"_qs);
}

TEST_F(ObjectModel, ArgumentListsIndexAndDelete)
{
    TValueList args;
    for (int i = 0; i < 7; ++i)  // beyond the initial capacity of 4
        EXPECT_EQ(args.AddConst(i * 10), i);
    EXPECT_EQ(ErrorOf([&] { args.Item(7); }), u"Выход за границы списка"_qs);
    EXPECT_EQ(ErrorOf([&] { args.Item(-1); }), u"Выход за границы списка"_qs);
    // Later items move up, so index 0 now holds 10 and index 5 holds 60. Deleting at 20, past the
    // end, does nothing, which leaves 6 of the 7 items.
    args.Delete(0);
    args.Delete(20);
    EXPECT_EQ(args.Count(), 6);
    xVar v;
    args.Item(0).GetValue(v);
    EXPECT_EQ(v.AsInt(), 10);
    args.Item(5).GetValue(v);
    EXPECT_EQ(v.AsInt(), 60);
    // Index 20 lies far beyond the six arguments: the flags grow on access, and those not set read
    // as false.
    args.Separators().At(20) = true;
    EXPECT_TRUE(args.Separators().At(20));
    EXPECT_FALSE(args.Separators().At(3));
}

TEST_F(ObjectModel, SharedObjectDiesWithItsLastReference)
{
    {
        xVar first(new TPoint);
        EXPECT_EQ(g_objectsAlive, 1);
        xVar second;
        second = first;
        EXPECT_TRUE(first.Equal(second));
        first = xVar();
        EXPECT_EQ(g_objectsAlive, 1);
        PBPObject ref = second.AsObject();
        // Assigning a reference to itself must not drop the object on the way. The next line then
        // takes away the other holder, and ref alone keeps the point alive.
        ref = ref;
        second.AssignInt(0);
        EXPECT_EQ(g_objectsAlive, 1);
        EXPECT_EQ(ref.Get()->GetClassName(), u"Point"_qs);
    }
    EXPECT_EQ(g_objectsAlive, 0);
    PBPObject empty;
    empty.Release();
    EXPECT_EQ(empty.Get(), nullptr);
}

TEST_F(ObjectModel, ClassHandlesMakeObjectsForTheProgram)
{
    AddClass(u"Точка"_qs, new H_Point);
    TClsHandle* handle = BPGlobalTables().Classes.Get(u"ТОЧКА"_qs);
    ASSERT_NE(handle, nullptr);
    TProgram program;
    TValueList args;
    args.AddConst(5);
    {
        PBPObject made = CreateObjectByHandle(handle, &program, args);
        // The name comes from the handle here. The same class made directly gives "Point", as in
        // the test above.
        EXPECT_EQ(made->GetClassName(), u"PointClass"_qs);
        EXPECT_EQ(made->ClassHandle(), handle);
        // H_Point sets neither the handle nor the owner, so CreateObjectByHandle has to add both
        // after the object is made.
        EXPECT_EQ(made->OwnerProgram(), &program);
        EXPECT_EQ(static_cast<TPoint*>(made.Get())->x, 5);
        program.current = made.Get();
    }
    // The owner was told when the last reference went, so it holds no pointer to a dead object.
    // This needs the program to outlive what it made.
    EXPECT_EQ(program.current, nullptr);
    EXPECT_EQ(g_objectsAlive, 0);
    BPGlobalTables().Classes.Remove(u"Точка"_qs);

    AddMethod(nullptr, u"ГлобальнаяСумма"_qs, new Get_Sum);
    EXPECT_NE(BPGlobalTables().Functions.Get(u"глобальнаясумма"_qs), nullptr);
    BPGlobalTables().Functions.Remove(u"ГлобальнаяСумма"_qs);
    // Reaches zero only if removal destroys the function and the point created earlier took its
    // own methods with it.
    EXPECT_EQ(g_methodsAlive, 0);
}
