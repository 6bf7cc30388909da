#include "reports/XRParams.h"

#include "configbase/CfgRecordIO.h"
#include "reports/RUtils.h"
#include "reports/XRRecords.h"

namespace {
const QString kParamsPart = QStringLiteral("REP_PARAMS");
}

void TXRParam::Assign(const TXRParam& source)
{
    Name = source.Name;
    Type = source.Type;
    Value = source.Value;
    Description = source.Description;
    Visible = source.Visible;
}

void TXRParam::LoadFromBase(TCustomConfigBase& base, int collection)
{
    TCfgProps p(base, collection);
    p.Str(0, Name);
    int32_t type = 0;
    if (p.Long(1, type))
        Type = static_cast<uint8_t>(type);
    p.Str(2, Value);
    p.Str(3, Description);
    p.Bool(4, Visible);
}

void TXRParam::SaveToBase(TCustomConfigBase& base, int collection) const
{
    TCfgProps p(base, collection);
    p.WStr(0, Name);
    p.WLong(1, Type);
    p.WStr(2, Value);
    p.WStr(3, Description);
    p.WBool(4, Visible);
}

TXRParam* TXRParams::AddParam()
{
    return Append(new TXRParam());
}

void TXRParams::Assign(const TXRParams& source)
{
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        AddParam()->Assign(*source.GetItem(i));
}

TXRParam* TXRParams::FindParam(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return GetItem(i);
    return nullptr;
}

void TXRParams::FreeRawCopies()
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->RawData.clear();
}

void TXRParams::LoadFromBase(TCustomConfigBase& base, int templatePart, bool keepRaw)
{
    Clear();
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, false), false);
    if (!part.IsValid())
        return;
    for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        TXRParam* param = AddParam();
        if (keepRaw)
            param->RawData = ReadRawCollection(base, coll.Get());
        param->LoadFromBase(base, coll.Get());
        coll.Close();
    }
    part.Close();
}

void TXRParams::ReadRecords(TCustomConfigBase& base, int templatePart, TXRRecordSink& out)
{
    TXRRecordSink records;
    int count = 0;
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, false), false);
    if (part.IsValid()) {
        for (const auto& [name, hasPart] : ListChildNames(base, part.Get())) {
            TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
            if (!coll.IsValid())
                continue;
            records.Record(ReadRawCollection(base, coll.Get()));
            ++count;
            coll.Close();
        }
        part.Close();
    }
    out.Count(count);
    out.Bytes.append(records.Bytes);
}

void TXRParams::SaveToBase(TCustomConfigBase& base, int templatePart) const
{
    base.DeletePart(templatePart, kParamsPart);
    TCfgHandle part(base, base.OpenPart(templatePart, kParamsPart, true), false);
    if (!part.IsValid())
        return;
    for (int i = 0; i < Count(); ++i) {
        const TXRParam* param = GetItem(i);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), param->Name.toUpper(), true), true);
        if (!coll.IsValid())
            continue;
        param->SaveToBase(base, coll.Get());
        coll.Close();
    }
    part.Close();
}

int ParamValueType(int type)
{
    switch (type) {
    case 0:
    case 4:
    case 5: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 7;
    }
}

void TRepQueryInfo::Reset(const QString& alias, const QString& path)
{
    Alias = alias;
    Path = path;
}
