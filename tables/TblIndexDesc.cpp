/*
 * Translates index and field descriptions of the catalogue into the descriptors used to create
 * them, and decides whether an existing index still matches its description. The server type
 * steers each translation: a local table counts as type 0, types 1 and 2 follow xBase rules, and
 * types from 3 up lose flags they do not take. IndexMatches reuses FillIndexDesc to rebuild a key
 * expression before comparing it. An index that cannot be expressed raises an error carrying the
 * table's alias.
 */
#include "tables/TblIndexDesc.h"

#include "common/MessageBox.h"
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
    // Blank parts are dropped, so "A; ;B;" yields A and B, and stray semicolons do not count
    // towards the key field limit.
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
    // This changes the caller's index, not just the descriptor. With msPrimary set, types such as
    // 3 and 5 lose the primary flag, while 4 and 7 keep it. It has to happen before the name is
    // chosen below, because an index that is no longer primary needs its name.
    if (type >= 3) {
        if (type != 4 && type != 7 && index.Primary && msPrimary)
            index.Primary = false;
        index.CaseInsensitive = false;
    }
    if (xbase) {
        desc.Name = index.GetIndexFileName(info.TableName, type);
        // The file name may have up to 260 characters, the tag up to 31.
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
    // A ready expression is taken over as written, without looking up the fields in it. 220
    // characters pass, 221 are refused.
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
    // Field numbers serve all non-xBase tables and a single-field xBase key. With firstFieldNo 1,
    // the third field of the table gets number 3.
    if (!xbase || !index.KeyFields.contains(u';')) {
        for (const QString& name : names) {
            const int pos = info.Fields.IndexOfName(name);
            if (pos < 0)
                BadDescription(info);
            desc.KeyFields.push_back(firstFieldNo + pos);
        }
        return;
    }
    // An xBase key over several fields becomes one string expression, so dates and numbers are
    // converted to text. A character field NAME, a date DT and a number SUM of length 10 with 2
    // decimals give NAME+DTOS(DT)+STR(SUM,10,2).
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
        // Logical and special fields have no conversion here and cannot be part of such a key.
        default: BadDescription(info);
        }
    }
    desc.KeyExpression = parts.join(u'+');
    // Measured after the conversion, since the added function calls can push a short field list
    // over the limit.
    if (desc.KeyExpression.size() > kMaxExpression)
        BadDescription(info);
    desc.Expression = true;
}

bool SupportsPrimaryIndex(const TTblInfoBase& info, bool localTable)
{
    return localTable || (info.ServerType != 1 && info.ServerType != 2);
}

namespace {

QString WithoutBlanks(QString text)
{
    text.remove(u' ');
    return text;
}

} // namespace

bool IndexMatches(const TTblInfoBase& info, TTblIndex& index, const TIndexDefinition& def, bool localTable,
                  bool msPrimary)
{
    const bool primaryKnown = SupportsPrimaryIndex(info, localTable);
    if (primaryKnown && info.ServerType != 7 && def.Primary != index.Primary)
        return false;
    // A primary index is described without a name, so its name and uniqueness are not compared as
    // long as the table has a primary index.
    if (!index.Primary || !info.Indexes.FindPrimary()) {
        if (def.Name.compare(index.IndexName, Qt::CaseInsensitive) != 0 || def.Unique != index.Unique)
            return false;
    }
    if (primaryKnown && def.CaseInsensitive != index.CaseInsensitive)
        return false;
    if (def.Expression) {
        TTblIndexDesc desc;
        // May throw instead of answering false when the description is invalid, and may clear
        // flags in index, which is why the flags are compared earlier. The field number 1 has no
        // effect, as only the expression is used.
        FillIndexDesc(info, index, desc, 1, localTable, msPrimary);
        return desc.Expression &&
               WithoutBlanks(desc.KeyExpression).compare(WithoutBlanks(def.KeyExpression), Qt::CaseInsensitive) == 0;
    }
    // Blanks and case do not matter but the order does: "A; B" matches "a;b" and not "b;a".
    if (!index.KeyIsExpression)
        return WithoutBlanks(index.KeyFields).compare(WithoutBlanks(def.FieldList), Qt::CaseInsensitive) == 0;
    return false;
}

void FillFieldDesc(const TTblInfoBase& info, const TTblField& field, TTblFieldDesc& desc, bool localTable)
{
    desc = TTblFieldDesc();
    desc.Name = field.FieldName;
    const int type = localTable ? 0 : info.ServerType;
    if (type == 1 || type == 2) {
        // The message does not stop the work: the descriptor keeps the full name and is filled as
        // usual.
        if (field.FieldName.size() > 10)
            ShowMessageBox(QStringLiteral("Слишком длинное имя поля '%1'").arg(field.FieldName), QString(),
                           MB_ICONEXCLAMATION);
        switch (field.FieldType) {
        case 0: desc.Type = fldDBNUM; desc.Units1 = field.Length; desc.Units2 = field.Decimals; break;
        case 1: desc.Type = fldDBCHAR; desc.Units1 = field.Length; break;
        case 2: desc.Type = fldDBDATE; break;
        case 3: desc.Type = fldDBBOOL; break;
        case 4:
            // A GUID is stored as text here, 36 characters being its form with hyphens and without
            // braces.
            if (field.SubType == 136) {
                desc.Type = fldDBCHAR;
                desc.Units1 = 36;
            } else {
                desc.Type = fldDBMEMO;
            }
            break;
        default: break;
        }
        return;
    }
    switch (field.FieldType) {
    case 0:
        switch (field.SubType) {
        case 11:
        case 17: desc.Type = fldINT32; break;
        case 12: desc.Type = fldINT16; break;
        case 13: desc.Type = fldUINT16; break;
        case 14: desc.Type = fldFLOAT; desc.SubType = fldstMONEY; break;
        case 15: desc.Type = fldINT32; desc.SubType = fldstAUTOINC; break;
        // The field's Length goes into Units2 here, not into Units1 as for character fields.
        case 16: desc.Type = fldBCD; desc.Units1 = 32; desc.Units2 = field.Length; break;
        // Takes the numeric subtypes without a case of their own: 0, 1, 2 and 10.
        default: desc.Type = fldFLOAT; break;
        }
        break;
    case 1: desc.Type = fldZSTRING; desc.Units1 = field.Length; break;
    case 2: desc.Type = fldDATE; break;
    case 3: desc.Type = fldBOOL; break;
    case 4:
        if (field.SubType == 130) {
            desc.Type = fldTIMESTAMP;
        } else {
            desc.Type = fldBLOB;
            // Subtypes not named here, among them 0, 133 and 135, become memo.
            desc.SubType = field.SubType == 129 || field.SubType == 131 || field.SubType == 132 ? fldstBINARY
                         : field.SubType == 134                                                ? fldstGRAPHIC
                                                                                               : fldstMEMO;
        }
        break;
    default: break;
    }
}
