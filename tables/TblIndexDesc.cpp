#include "tables/TblIndexDesc.h"

#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "dataset/XTableError.h"

namespace {

constexpr int kMaxKeyFields = 16;
constexpr int kMaxExpression = 220;

[[noreturn]] void BadDescription(const TTblInfoBase& info)
{
    throw EXTableError::ResFmtPlain(XTS_BadTableInfo, info.Alias);
}

QStringList KeyNames(const QString& keys)
{
    QStringList names;
    for (const QString& part : keys.split(u';'))
        if (!TrimText(part).isEmpty())
            names << TrimText(part);
    return names;
}

} // namespace

void FillIndexDesc(const TTblInfoBase& info, TTblIndex& index, TTblIndexDesc& desc, int firstFieldNo,
                   bool localTable, bool msPrimary)
{
    desc = TTblIndexDesc();
    const int type = localTable ? 0 : info.ServerType;
    const bool xbase = type == 1 || type == 2;
    if (type >= 3) {
        if (type != 4 && type != 7 && index.Primary && msPrimary)
            index.Primary = false;
        index.CaseInsensitive = false;
    }
    if (xbase) {
        desc.Name = index.GetIndexFileName(info.TableName, type);
        if (desc.Name.size() > 260 || index.IndexName.size() >= 32)
            BadDescription(info);
        desc.TagName = index.IndexName;
        desc.Maintained = true;
    } else {
        if (!index.Primary)
            desc.Name = index.IndexName;
        desc.Maintained = true;
        desc.CaseInsensitive = index.CaseInsensitive;
    }
    // xBase tables have no primary index.
    desc.Primary = !xbase && index.Primary;
    desc.Unique = index.Unique;
    if (index.KeyIsExpression) {
        if (index.KeyFields.size() > kMaxExpression)
            BadDescription(info);
        desc.Expression = true;
        desc.KeyExpression = index.KeyFields;
        return;
    }
    const QStringList names = KeyNames(index.KeyFields);
    if (names.size() > kMaxKeyFields)
        BadDescription(info);
    if (!xbase || !index.KeyFields.contains(u';')) {
        for (const QString& name : names) {
            const int pos = info.Fields.IndexOfName(name);
            if (pos < 0)
                BadDescription(info);
            desc.KeyFields.push_back(firstFieldNo + pos);
        }
        return;
    }
    QStringList parts;
    for (const QString& name : names) {
        const TTblField* field = info.Fields.FindByName(name);
        if (!field)
            BadDescription(info);
        switch (field->FieldType) {
        case 1: parts << field->FieldName; break;
        case 2: parts << QStringLiteral("DTOS(") + field->FieldName + u')'; break;
        case 0: {
            QString part = QStringLiteral("STR(") + field->FieldName + u',' + QString::number(field->Length);
            if (field->Decimals > 0)
                part += u',' + QString::number(field->Decimals);
            parts << part + u')';
            break;
        }
        default: BadDescription(info);
        }
    }
    desc.KeyExpression = parts.join(u'+');
    if (desc.KeyExpression.size() > kMaxExpression)
        BadDescription(info);
    desc.Expression = true;
}
