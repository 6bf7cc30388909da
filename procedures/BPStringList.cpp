#include "procedures/BPStringList.h"

#include "procedures/BPError.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPValueList.h"

namespace {

BP_StringList& ListOf(TClsObject* target)
{
    return MemberTarget<BP_StringList>(target);
}

class BP_ListCount : public TProperty {
public:
    void GetValue(TClsObject* target, xVar& result) override { result.AssignInt(int(ListOf(target).Lines.size())); }
    void SetValue(TClsObject* target, const xVar&) override
    {
        ListOf(target);
        throw FuncPropWriteError();
    }
};

class Exec_ListClear : public TFunction {
public:
    Exec_ListClear() : TFunction(QString(), 0) {}
    void Execute(TValueList&, TClsObject* target) override { ListOf(target).Lines.clear(); }
};

class Exec_ListAdd : public TFunction {
public:
    Exec_ListAdd() : TFunction(QString(), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        BP_StringList& list = ListOf(target);
        if (args.Count() < 1)
            RaiseParamError();
        QStringList added;
        for (int i = 0; i < args.Count(); ++i)
            added << ArgText(args, i);
        list.Lines += added;
    }
};

class Get_ListString : public TFunction {
public:
    Get_ListString() : TFunction(QString(), 1) {}
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override
    {
        BP_StringList& list = ListOf(target);
        const int index = ArgInt(args, 0);
        if (index < 0 || index >= list.Lines.size())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
        result.AssignText(list.Lines.at(index));
    }
};

class H_BP_StringList : public TClsHandle {
public:
    H_BP_StringList() : TClsHandle(QString()) {}
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_StringList); }
};

}  // namespace

BP_StringList::BP_StringList()
{
    AddProperty(this, QStringLiteral("Count"), new BP_ListCount);
    AddMethod(this, QStringLiteral("Clear"), new Exec_ListClear);
    AddMethod(this, QStringLiteral("Add"), new Exec_ListAdd);
    AddMethod(this, QStringLiteral("String"), new Get_ListString);
}

BP_StringList* ListBoxArgument(const xVar& value)
{
    if (!value.IsObject())
        return nullptr;
    auto* list = dynamic_cast<BP_StringList*>(value.AsObject().Get());
    if (!list)
        RaiseParamError();
    return list;
}

void SetListValue(QStringList& lines, const QString& name, const QString& value)
{
    const QString prefix = name + u'=';
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
        if (lines[i].startsWith(prefix, Qt::CaseInsensitive))
            at = i;
    if (value.isEmpty()) {
        if (at >= 0)
            lines.removeAt(at);
    } else if (at >= 0) {
        lines[at] = prefix + value;
    } else {
        lines << prefix + value;
    }
}

void RegisterListBoxClass()
{
    AddClass(QStringLiteral("ListBox"), new H_BP_StringList);
}
