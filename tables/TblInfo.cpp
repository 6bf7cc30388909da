/*
 * Reads, writes, copies and searches the description of one table. ReadParts goes to the base
 * twice: first to the "PROPERTY" collection, to see that it exists and to learn the database
 * alias, then through ReadFromBase for the full read with the owner found for that alias.
 * WriteParts looks the owner up again, this time from DbAlias. The searches walk Fields from the
 * start and return pointers that the description still owns, so these must not outlive a Clear or
 * a new Assign.
 */
#include "tables/TblInfo.h"

#include "dataset/XTableError.h"

namespace {

bool SameTextNoCase(const QString& a, const QString& b)
{
    return a.toLower() == b.toLower();
}

} // namespace

// Without a registered service, or with an empty alias, the owner is empty. The result is trimmed,
// so a name made only of blanks also counts as no owner.
QString TblOwnerName(const QString& dbAlias)
{
    ITblOwnerNames* owners = TService<ITblOwnerNames>::Find();
    return owners && !dbAlias.isEmpty() ? owners->OwnerName(dbAlias).trimmed() : QString();
}

bool TTblInfo::ReadParts(TCustomConfigBase& base, int parentPart, const QString& alias, int options, bool keepRaw)
{
    Alias = alias;
    QString dbAlias = DbAlias;
    {
        // Both handles live only in this block, so they are gone before ReadFromBase goes to the
        // same part again.
        TCfgHandle part(base, base.OpenPart(parentPart, alias, false), false);
        if (!part.IsValid())
            return false;
        TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTY"), false), true);
        if (!coll.IsValid())
            return false;
        if (keepRaw)
            RawPart = ReadRawCollection(base, coll.Get());
        // The index names depend on the database the description names.
        base.ReadString(coll.Get(), 2, dbAlias);
    }
    TTblReadOptions read;
    read.PropertiesOnly = (options & TBL_READ_PROPERTIES) != 0;
    read.KeepRaw = keepRaw;
    // The owner matters only when indexes are read and translated: with options 0 it is looked up,
    // while with 1, 2 or 3 read.Owner stays empty and the alias service is not asked.
    if (!read.PropertiesOnly && !(options & TBL_READ_NO_TRANSLATE))
        read.Owner = TblOwnerName(dbAlias);
    return ReadFromBase(base, parentPart, alias, read);
}

bool TTblInfo::WriteParts(TCustomConfigBase& base, int parentPart, bool translateIndexNames)
{
    // The owner comes from the DbAlias held now, so a description moved to another database is
    // written with that database's owner.
    WriteToBase(base, parentPart, translateIndexNames ? TblOwnerName(DbAlias) : QString());
    return true;
}

bool ReadTblInfoParts(TTblInfo* info, TCustomConfigBase& base, int parentPart, const QString& alias, int options,
                      bool keepRaw)
{
    return info->ReadParts(base, parentPart, alias, options, keepRaw);
}

bool WriteTblInfoParts(TTblInfo* info, TCustomConfigBase& base, int parentPart, bool translateIndexNames)
{
    return info->WriteParts(base, parentPart, translateIndexNames);
}

void TTblInfo::Assign(const TTblInfo& other, bool propertiesOnly)
{
    // With itself as the source there is nothing to copy, and the lists below are never handed
    // themselves as their own source.
    if (&other == this)
        return;
    Modified = other.Modified;
    Item = other.Item;
    Alias = other.Alias;
    AssignRecord<TTblInfoBase>(TTblInfoBase::Props(), *this, other);
    if (propertiesOnly)
        return;
    Fields.Assign(other.Fields);
    Indexes.Assign(other.Indexes);
    Triggers.Assign(other.Triggers);
}

// Two defaults are not empty or zero: IndexCreation goes to 1 and AutoCreate to true. ServerType 0
// means that a cleared description counts as Paradox.
void TTblInfo::Clear()
{
    Caption.clear();
    Alias.clear();
    TableType.clear();
    DbAlias.clear();
    TableName.clear();
    ChangedBy.clear();
    ChangedAt.clear();
    HistoryAlias.clear();
    HistoryKeyFields.clear();
    HistoryDateField.clear();
    IndexCreation = 1;
    AutoCreate = true;
    RefreshAfterSave = 0;
    RefreshBeforeEdit = false;
    ServerType = 0;
    HistoryMode = 0;
    Fields.Clear();
    Indexes.Clear();
    Triggers.Clear();
}

// A linear search: with duplicate aliases the first field in the list wins, and no match gives
// null, which the caller has to check.
TTblField* TTblInfo::FindField(const QString& alias) const
{
    for (const auto& field : Fields)
        if (SameTextNoCase(field->Alias, alias))
            return field.get();
    return nullptr;
}

// The bytes are taken as UTF-8. A null pointer is searched for as the empty alias instead of being
// dereferenced.
TTblField* TTblInfo::FindFieldC(const char* alias) const
{
    return FindField(QString::fromUtf8(alias ? alias : ""));
}

TTblField* TTblInfo::FindFieldByPlace(const QString& place) const
{
    for (const auto& field : Fields)
        if (SameTextNoCase(field->Place, place))
            return field.get();
    return nullptr;
}

QString TTblInfo::GetFieldName(const QString& alias) const
{
    const TTblField* field = FindField(alias);
    if (!field)
        RaiseNoFieldAlias(Alias, alias);
    return field->FieldName;
}

QString TTblInfo::GetFieldNameC(const char* alias) const
{
    return GetFieldName(QString::fromUtf8(alias ? alias : ""));
}

void RaiseNoFieldAlias(const QString& table, const QString& alias)
{
    throw Exception(XTableStringFmt(XTS_TableHeading, table) + XTableStringFmt(XTS_NoFieldAlias, alias));
}

QString FieldTypeLetter(int fieldType)
{
    switch (fieldType) {
    case 0: return QStringLiteral("N");
    case 1: return QStringLiteral("C");
    case 2: return QStringLiteral("D");
    case 3: return QStringLiteral("L");
    default: return QStringLiteral("*");
    }
}

void TTblInfo::FillFieldList(TFieldLines& list, bool detailed) const
{
    list.Clear();
    for (const auto& holder : Fields) {
        TTblField* field = holder.get();
        // Hidden fields get no line, so a line number is not an index into Fields; the object
        // added with the line is the way back to the field.
        if (!field->Show)
            continue;
        if (!detailed) {
            list.Add(field->FieldName, field);
            continue;
        }
        QString type = FieldTypeLetter(field->FieldType);
        // Length is shown only for types 0 and 1, and only when above zero: type 1 with length 20
        // gives "C20", type 0 with length 8 and no decimals gives "N8", and a date stays "D"
        // whatever its length.
        if (field->FieldType == 1 && field->Length > 0) {
            type += QString::number(field->Length);
        } else if (field->FieldType == 0 && field->Length > 0) {
            type += QString::number(field->Length);
            if (field->Decimals > 0)
                type += QLatin1Char('.') + QString::number(field->Decimals);
        }
        if (!field->Caption.isEmpty())
            type += QStringLiteral(", ") + field->Caption;
        list.Add(field->FieldName + QStringLiteral(" - [") + type + QLatin1Char(']'), field);
    }
}

QString GetServerTypeName(int serverType)
{
    switch (serverType) {
    case 0: return QStringLiteral("BDE-Paradox");
    case 1: return QStringLiteral("BDE-dBASE");
    case 2: return QStringLiteral("BDE-FoxPro");
    case 3: return QStringLiteral("Microsoft SQL");
    case 4: return QStringLiteral("InterBase SQL");
    case 5: return QStringLiteral("SyBase SQL");
    case 6: return QStringLiteral("BDE SQL");
    case 7: return QStringLiteral("Oracle SQL");
    default: return QStringLiteral("Неизвестный тип БД");
    }
}

QString TTblInfo::GetDesktopDriverName() const
{
    switch (ServerType) {
    case 0: return QStringLiteral("PARADOX");
    case 1:
    case 2: return QStringLiteral("DBASE");
    default: return QString();
    }
}

void TTblInfo::FreeRawParts()
{
    // Assigning a fresh QByteArray drops this holder's share of the data; the memory itself goes
    // when no other copy refers to it.
    RawPart = QByteArray();
    for (const auto& field : Fields)
        field->RawData = QByteArray();
    for (const auto& index : Indexes)
        index->RawData = QByteArray();
    for (const auto& trigger : Triggers)
        trigger->RawData = QByteArray();
}
