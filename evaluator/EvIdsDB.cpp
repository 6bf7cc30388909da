/*
 * Turns the fields of registered data sets into formula identifiers. Registration puts a TDSInfo
 * into m_owned, indexes it by a key made from the alias and makes it the default; Find then splits
 * a name at its first point, picks the entry and returns a new TEvIdDB that reads the field when
 * the formula runs. Alias entries are lazy in two steps: a lookup loads the description, the first
 * Calculate opens the table. Identifiers keep raw pointers to entry and scope, so the scope must
 * outlive them.
 */
#include "evaluator/EvIdsDB.h"

#include "common/FieldAccess.h"
#include "common/TextUtils.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaNames.h"
#include "platform/db/DataSet.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

// The cursor starts at the end, so Next called before First yields null instead of reading an
// unset iterator.
TEvIdsDB::TEvIdsDB(const QString& name) : TEvIds(name, QString()) { m_cursor = m_entries.cend(); }

TEvIdsDB::TEvIdsDB(TDataSet* dataSet, const QString& alias, const QString& name, bool lookup) : TEvIdsDB(name)
{
    AddDataSet(dataSet, alias, lookup);
}

TEvIdsDB::TEvIdsDB(TXTable* table, const QString& name, bool lookup) : TEvIdsDB(name)
{
    AddDataSet(table, table->GetTblInfo()->Alias, lookup);
}

QString TEvIdsDB::KeyOfAlias(const QString& alias)
{
    // Both searches give -1 when nothing is found, so an alias without a path is taken whole. For
    // C:\Data\Clients.dbf the last separator is at 7, the rest is Clients.dbf, and the key becomes
    // CLIENTS.
    const qsizetype slash = std::max(alias.lastIndexOf(u'\\'), alias.lastIndexOf(u':'));
    QString name = alias.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.left(dot);
    return UpperText(name);
}

// A bare name that is a keyword or is already known to a fresh evaluator would not reach the
// field, so it gets its key in front: field MIN of Clients.dbf becomes CLIENTS.MIN. With an empty
// key the field stays bare.
QString FieldInFormula(const QString& alias, const QString& field)
{
    bool taken = IsFormulaKeyword(field);
    if (!taken) {
        TEvaluate probe;
        TEvId* id = probe.FindId(field);
        taken = id != nullptr;
        TEvId::Release(id);
    }
    const QString key = TEvIdsDB::KeyOfAlias(alias);
    return taken && !key.isEmpty() ? key + u'.' + field : field;
}

void TEvIdsDB::AddDataSet(TDataSet* dataSet, const TEvSId& alias, bool lookup)
{
    auto entry = std::make_unique<TDSInfo>();
    entry->DataSet = dataSet;
    entry->Table = dynamic_cast<TXTable*>(dataSet);
    entry->Lookup = lookup ? 1 : 0;
    entry->Name = alias.GetText();
    const QString key = (lookup ? QStringLiteral("L_") : QString()) + KeyOfAlias(alias.GetText());
    // emplace leaves a taken key alone; the new entry is then reachable only as the default, which
    // is set regardless.
    m_entries.emplace(key, entry.get());
    m_default = entry.get();
    m_owned.push_back(std::move(entry));
    m_cursor = m_entries.cend();
}

TEvIdsDB::~TEvIdsDB() = default;

bool TEvIdsDB::RekeyEntry(const QString& oldKey, const QString& newKey)
{
    auto node = m_entries.extract(oldKey);
    if (node.empty())
        return false;
    TDSInfo* entry = node.mapped();
    // An entry already under the new key drops out of the index but lives on in m_owned, so
    // identifiers pointing to it stay valid.
    m_entries.erase(newKey);
    m_entries.emplace(newKey, entry);
    m_cursor = m_entries.cend();
    return true;
}

void TEvIdsDB::AddAlias(const QString& alias)
{
    auto entry = std::make_unique<TDSInfo>();
    entry->Name = alias;
    m_entries.emplace(KeyOfAlias(alias), entry.get());
    m_default = entry.get();
    m_owned.push_back(std::move(entry));
    m_cursor = m_entries.cend();
}

void TEvIdsDB::LoadDescription(TDSInfo& entry)
{
    if (entry.DataSet || entry.TblInfo)
        return;
    // Attached to the entry only after loading succeeds; if the load throws, TblInfo stays null
    // and the next lookup tries again.
    auto info = std::make_shared<TTblInfo>();
    GlobalTblMan().LoadTblInfo(entry.Name, *info, 0);
    entry.TblInfo = std::move(info);
}

void TEvIdsDB::AddTable(TXTable* table)
{
    AddDataSet(table, table->GetTblInfo()->Alias, false);
}

TDSInfo* TEvIdsDB::FindEntry(const QString& key) const
{
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second;
}

void TEvIdsDB::SelectDataSet(const QString& alias)
{
    if (m_default && m_default->Name == alias)
        return;
    // An alias that is not filed leaves the default null, and names without a key are then not
    // found.
    m_default = FindEntry(KeyOfAlias(alias));
}

QString TEvIdsDB::KeyOfDataSet(const TDataSet* dataSet) const
{
    for (const auto& [key, entry] : m_entries)
        if (entry->DataSet == dataSet)
            return key;
    return QString();
}

TEvId* TEvIdsDB::Find(const TEvSId& name)
{
    const QString text = name.GetText();
    const qsizetype dot = text.indexOf(u'.');
    // Only the first point separates: A.B.C asks for field B.C under key A. The key must match as
    // filed, since case is not folded here.
    TDSInfo* entry = dot >= 0 ? FindEntry(text.left(dot)) : m_default;
    const QString fieldName = dot >= 0 ? text.mid(dot + 1) : text;
    if (!entry)
        return nullptr;
    LoadDescription(*entry);
    if (entry->DataSet) {
        TField* field = entry->DataSet->FindField(fieldName);
        return field ? new TEvIdDB(field, entry, this) : nullptr;
    }
    for (const auto& field : entry->TblInfo->Fields)
        if (field->FieldName == fieldName)
            return new TEvIdDB(field.get(), entry, this);
    return nullptr;
}

// Gives the field at the current position without moving past it. When the index is beyond an
// entry's last field, the search goes on with field 0 of the next entry, which also skips entries
// without fields.
TEvId* TEvIdsDB::AtCursor()
{
    while (m_cursor != m_entries.cend()) {
        TDSInfo* entry = m_cursor->second;
        LoadDescription(*entry);
        TDataSet* dataSet = entry->DataSet;
        if (dataSet && m_fieldIndex < dataSet->FieldCount())
            return new TEvIdDB(dataSet->Fields(m_fieldIndex), entry, this);
        if (!dataSet && m_fieldIndex < entry->TblInfo->Fields.Count())
            return new TEvIdDB(entry->TblInfo->Fields.GetItem(m_fieldIndex), entry, this);
        m_fieldIndex = 0;
        ++m_cursor;
    }
    return nullptr;
}

TEvId* TEvIdsDB::First()
{
    m_cursor = m_entries.cbegin();
    m_fieldIndex = 0;
    return AtCursor();
}

TEvId* TEvIdsDB::Next()
{
    TEvId* id = AtCursor();
    ++m_fieldIndex;
    return id;
}

// ---------------------------------------------------------------- field

TEvIdDB::TEvIdDB(TField* field, TDSInfo* entry, TEvIdsDB* scope) : Field(field), Lookup(entry->Lookup), Entry(entry)
{
    SetOwner(scope);
    if (entry->Table)
        FieldDesc = entry->Table->GetTblField(field);
}

TEvIdDB::TEvIdDB(const TTblField* description, TDSInfo* entry, TEvIdsDB* scope)
    : Field(nullptr), FieldDesc(description), Lookup(entry->Lookup), Entry(entry)
{
    SetOwner(scope);
}

QString TEvIdDB::QualifiedName() const
{
    if (!Field) {
        const QString prefix = (Lookup ? QStringLiteral("L_") : QString()) + Entry->Name;
        return prefix.isEmpty() ? FieldDesc->FieldName : prefix + u'.' + FieldDesc->FieldName;
    }
    const auto* scope = static_cast<const TEvIdsDB*>(GetOwner());
    // A data set missing from the index, for example because its key was taken, gives an empty
    // prefix and so a bare field name.
    const QString prefix = scope ? scope->KeyOfDataSet(Field->DataSet()) : QString();
    return prefix.isEmpty() ? Field->FieldName() : prefix + u'.' + Field->FieldName();
}

namespace {
bool StartsLatin(const QString& name)
{
    const QChar c = name.isEmpty() ? QChar() : name.at(0);
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
}  // namespace

// Of GetLocalName and GetName one is filled and the other empty, chosen by the first letter of the
// field name, not of the prefix: КОД in CLIENTS has the local name CLIENTS.КОД.
TEvSId TEvIdDB::GetLocalName() const
{
    return StartsLatin(Field ? Field->FieldName() : FieldDesc->FieldName) ? TEvSId() : TEvSId(QualifiedName());
}

TEvSId TEvIdDB::GetName() const
{
    return StartsLatin(Field ? Field->FieldName() : FieldDesc->FieldName) ? TEvSId(QualifiedName()) : TEvSId();
}

QString TEvIdDB::GetDescription() const
{
    if (!FieldDesc)
        return Field->FieldName();
    return (Lookup ? QStringLiteral("(спр)") : QString()) + FieldDesc->Caption;
}

TEvGroup TEvIdDB::GetGroup() const
{
    if (!Field)
        return TEvGroup(Entry->TblInfo ? Entry->TblInfo->Caption : QString(), 4, 1);
    if (Entry->Table && !Entry->Table->GetTblInfo()->Caption.isEmpty())
        return TEvGroup((Lookup ? QStringLiteral("(спр)") : QString()) + Entry->Table->GetTblInfo()->Caption, 4, 1);
    const auto* scope = static_cast<const TEvIdsDB*>(GetOwner());
    return TEvGroup(scope ? scope->KeyOfDataSet(Field->DataSet()) : QString(), 4, 0);
}

quint8 TEvIdDB::GetType() const
{
    if (!Field)
        return quint8(TblFieldTypeToEvType(FieldDesc->FieldType, FieldDesc->SubType));
    return quint8(FieldTypeToValueType(Field->DataType()));
}

void TEvIdDB::Calculate(Calc_Value& result, TEvCallArgs&, int, TEvaluate*)
{
    if (!Field) {
        // The table of an alias entry opens on the first value asked of it
        // and stays on its first record for the life of the scope.
        if (!Entry->DataSet) {
            TEvIdsDB::LoadDescription(*Entry);
            // The entry's pointers are set only after Open succeeds, so a failed opening can be
            // tried again. Afterwards the other identifiers of the entry share this table.
            auto table = std::make_shared<TXTable>();
            table->SetTblInfo(Entry->TblInfo.get());
            table->Open();
            Entry->OwnTable = table;
            Entry->DataSet = Entry->Table = table.get();
        }
        // Field stays bound, so later calls skip the search, and GetType now answers by the real
        // field instead of the description.
        Field = Entry->DataSet->FindField(FieldDesc->FieldName);
        if (!Field)
            throw Exception(QStringLiteral("В таблице '%1' нет поля '%2'").arg(Entry->Name, FieldDesc->FieldName));
    }
    const bool empty = IsEmptyValue(*Field);
    switch (GetType()) {
    case evNumber: result.SetFloat(empty ? 0.0 : FieldAsFloat(Field)); break;
    case evText: {
        QString text = empty ? QString() : FieldAsText(Field);
        // Trailing blanks are cut and leading ones stay; for AB followed by two blanks n goes from
        // 4 to 2.
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1) == u' ')
            --n;
        result.SetString(text.left(n));
        break;
    }
    case evDate: result.SetDate(empty ? TNullDate() : FieldAsDate(Field)); break;
    case evLogical: result.SetBool(!empty && FieldAsBool(Field)); break;
    default: result.SetValue(TMValue()); break;
    }
    result.SetType(GetType());
}
