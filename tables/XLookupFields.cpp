/*
 * Turns lookup columns of a table description into SQL texts and keeps their values in step with
 * the edited record. AddLookup puts an item into the collection, checks it against the reference
 * table's description and builds its join, whose alias is LKP plus the item's position. An item
 * whose KeyText equals an earlier one's hangs its column on that item's join and query.
 * RefreshValues fills the query parameters from the current record, writes the results into the
 * record's fields and goes on to the lookups keyed by them.
 */
#include "tables/XLookupFields.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "database/RecordSql.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "dataset/XTableError.h"
#include "filters/CondText.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString UserCodeKey = QStringLiteral("КОД_ПОЛЬЗОВАТЕЛЯ");

// Empty parts are kept, so that own keys and reference keys still pair up by position: "A;;B"
// gives three names, the middle one empty.
QStringList SplitKeys(const QString& keys)
{
    QStringList names;
    for (const QString& name : keys.split(u';'))
        names << name.trimmed();
    return names;
}

// Splits at blanks as well as semicolons and drops empty parts, so the result can differ in length
// from that of SplitKeys and must not be paired by position.
QStringList KeyWords(const QString& keys)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return keys.split(separators, Qt::SkipEmptyParts);
}

// Key and result names go into statement texts partly unquoted (parameter
// names, the bracketed grouping lists of MS SQL Server): plain names only.
bool PlainName(const QString& name) { return IsPlainSqlIdentifier(name) && !name.contains(u'.'); }

QString LookupMessage(int id, const QStringList& arguments) { return XTableStringArgs(id, arguments); }

// The fields of an index, in order.
QStringList IndexFields(const TTblIndex& index)
{
    QStringList fields;
    for (const QString& name : index.KeyFields.split(u';', Qt::SkipEmptyParts))
        fields << name.trimmed();
    return fields;
}

}  // namespace

bool IsUserCodeKey(const QString& name) { return name.compare(UserCodeKey, Qt::CaseInsensitive) == 0; }

// BuildJoin puts this literal straight into the ON clause; the item's own query gets the same
// login as a parameter instead.
QString SubstituteUserCode(const QString& text, bool isPlaceholder)
{
    return isPlaceholder ? FmtSQL(TMValue(CurrentLogin()), true) : text;
}

// The semicolon goes with the name, so "ID;КОД_ПОЛЬЗОВАТЕЛЯ" becomes "ID" and no empty key is left
// in the GROUP BY list.
QString RemoveUserCodeKey(const QString& keys)
{
    return QString(keys).remove(u';' + UserCodeKey);
}

// ---------------------------------------------------------------- item

TXLookupField::TXLookupField(TXLookupFields* collection) : m_collection(collection)
{
    if (collection && collection->Owner)
        LookupQuery.DatabaseName = collection->Owner->GetDatabaseName();
}

int TXLookupField::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

TServerStoredObject* TXLookupField::GetServerObject() const
{
    return m_collection && m_collection->Owner ? m_collection->Owner->Server() : nullptr;
}

// Needs a server object: unlike PrepareQuery, neither this nor Ref tests for null, so the owner
// must have taken its description first.
QString TXLookupField::Quote(const QString& name) const { return GetServerObject()->QuoteIdentifier(name); }

QString TXLookupField::Ref(const QString& name, const QString& alias) const
{
    return GetServerObject()->GetColumnReference(name, QString(), true, alias);
}

// Clears the texts, checks the description, and settles whether a join can be shared before
// BuildJoin runs, which relies on all three.
bool TXLookupField::Setup(TTblField* column, QStringList* messages)
{
    if (!column)
        return false;
    ColumnExpr.clear();
    JoinText.clear();
    // BuildJoin only appends conditions to WhereText, so the keyword has to be put here first.
    WhereText = QStringLiteral(" WHERE ");
    if (column->CalcByHandler) {
        // A column computed by a handler is named after the item's position, X_CALC_2 for the
        // third item, and the description's CalcExpression takes the same name.
        LookupFieldName = QStringLiteral("X_CALC_") + QString::number(Index());
        column->CalcExpression = LookupFieldName;
    } else {
        LookupFieldName = column->FieldName;
    }
    LookupTableName.clear();
    KeyText.clear();
    OwnJoin = false;
    Column = column;
    if (!CheckDescription(messages))
        return false;
    KeyText = column->LookupTable + u'=' + column->LookupOwnKeys + u';' + column->LookupKeys;
    // OwnJoin is still false here, so the search, which meets this item in the collection too,
    // cannot return it as the owner of its own join.
    OwnJoin = !m_collection->FindByKey(KeyText, true);
    BuildJoin();
    return true;
}

// Stops at the first mismatch and adds its message when a list is given. On the way it fills
// LookupTableName and ResultField, which BuildJoin and CreateField read afterwards.
bool TXLookupField::CheckDescription(QStringList* messages)
{
    if (!Column)
        return false;
    auto fail = [&](int id, const QStringList& arguments) {
        if (messages)
            *messages << LookupMessage(id, arguments);
        return false;
    };
    const QString name = Column->FieldName;
    const TTblInfo* reference = m_collection->ReferenceInfo(Column->LookupTable);
    if (!reference)
        return fail(XTS_LookupNoTable, {name, Column->LookupTable});
    LookupTableName = reference->TableName;
    const QStringList own = SplitKeys(Column->LookupOwnKeys);
    const QStringList keys = SplitKeys(Column->LookupKeys);
    if (own.size() != keys.size())
        return fail(XTS_LookupKeyCount, {name});
    const TTblInfoBase& main = m_collection->Owner->WorkingTblInfo();
    for (qsizetype i = 0; i < own.size(); ++i) {
        for (const QString& key : {own[i], keys[i]})
            if (!PlainName(key) && !IsUserCodeKey(key)) {
                if (messages)
                    *messages << QStringLiteral("Ошибка создания Lookup-поля '%1'.\nНедопустимое имя ключевого поля: '%2'")
                                     .arg(name, key);
                return false;
            }
        // The login is not a column of the main table, so there is nothing to compare for this
        // pair.
        if (IsUserCodeKey(own[i]))
            continue;
        const TTblField* mainField = main.FindField(own[i]);
        if (!mainField)
            return fail(XTS_LookupNoMainKey, {name, own[i]});
        const TTblField* refField = reference->TTblInfoBase::FindField(keys[i]);
        if (!refField)
            return fail(XTS_LookupNoRefKey, {name, Column->LookupTable, keys[i]});
        // A key that is itself a lookup column (ColumnKind 2) is exempt from the type comparison,
        // because CreateField overwrites its type from its own reference table.
        if (mainField->ColumnKind != 2 && mainField->FieldType != refField->FieldType)
            return fail(XTS_LookupKeyType, {name, mainField->FieldName, refField->FieldName});
    }
    const TTblField* result = reference->TTblInfoBase::FindField(Column->LookupResult.trimmed());
    if (!result)
        return fail(XTS_LookupNoResult, {name, Column->LookupTable, Column->LookupResult});
    ResultField.Assign(*result);
    return true;
}

// A sharing item adds its column to the owner's query, points ColumnExpr at the owner's alias and
// leaves JoinText empty. Any other item writes its own LEFT JOIN, the ON and WHERE conditions and
// the select list, then prepares its query.
void TXLookupField::BuildJoin()
{
    ColumnExpr.clear();
    JoinText.clear();
    if (!Column)
        return;
    const QString result = Column->LookupResult.trimmed();
    if (!OwnJoin) {
        if (TXLookupField* sharing = m_collection->FindByKey(KeyText, true)) {
            // When AddColumn fails, control falls through and the item takes a join of its own.
            if (sharing->AddColumn(Quote(result) + u' ' + Quote(LookupFieldName))) {
                ColumnExpr = Ref(result, QStringLiteral("LKP") + QString::number(sharing->Index()));
                return;
            }
        }
    }
    OwnJoin = true;
    // For the first item the alias is LKP0, and the inner selects below use ALKP0 and BLKP0.
    const QString L = QStringLiteral("LKP") + QString::number(Index());
    ColumnExpr = Ref(result, L);

    const TTblInfo* reference = m_collection->ReferenceInfo(Column->LookupTable);
    const QStringList keys = SplitKeys(Column->LookupKeys);
    const TTblIndex* keyIndex = nullptr;
    // Looks for the first index that begins with the keys in the same order: keys A;B match an
    // index on A;B;C but not one on B;A.
    for (const auto& index : reference->Indexes) {
        if (IndexFields(*index).mid(0, keys.size()) == keys) {
            keyIndex = index.get();
            break;
        }
    }
    // One reference row per key combination: an index marked unique (or
    // primary) whose fields are all among the keys proves it; one that only
    // begins with the keys does not.
    bool unique = false;
    // With keys A;B a unique index on A alone is enough, while one on A;B;C is not.
    for (const auto& index : reference->Indexes) {
        const QStringList fields = IndexFields(*index);
        if ((index->Unique || index->Primary) && !fields.isEmpty() &&
            std::all_of(fields.begin(), fields.end(), [&](const QString& f) { return keys.contains(f); }))
            unique = true;
    }
    const int serverType = m_collection->Owner->GetTblInfo()->ServerType;
    const QString T = GetServerObject()->GetTableReference(LookupTableName, QString());
    const QString A = u'A' + L;
    const QString B = u'B' + L;
    auto noPrimaryKey = [&] {
        return Exception(QStringLiteral("В описании lookup-таблицы '") + reference->TableName +
                         QStringLiteral("' не определен первичный ключ"));
    };
    // With at most one matching row the reference table can be joined directly. Otherwise a
    // derived table has to narrow it first, or the LEFT JOIN would repeat main rows.
    if (unique) {
        JoinText = QStringLiteral(" LEFT JOIN ") + T + u' ' + L;
        if (serverType == stMssql)
            JoinText += QStringLiteral(" WITH (NOLOCK) ");
    } else if (serverType == stOracle) {
        // ROWID tells Oracle rows apart without a declared key, so the least one of each key group
        // is kept and no index is needed.
        QStringList groups;
        for (const QString& key : keys)
            groups << B + QStringLiteral(".\"") + key + u'"';
        JoinText = QStringLiteral(" LEFT JOIN (SELECT ") + A + QStringLiteral(".* FROM ") + T + u' ' + A +
                   QStringLiteral(" WHERE ") + A + QStringLiteral(".ROWID IN (SELECT Min(") + B +
                   QStringLiteral(".ROWID) FROM ") + T + u' ' + B + QStringLiteral(" GROUP BY ") + groups.join(u',') +
                   QStringLiteral(")) ") + L;
    } else {
        const TTblIndex* rowKey = reference->Indexes.FindPrimary();
        if (!rowKey && serverType == stMssql)
            rowKey = keyIndex;
        if (!rowKey)
            for (const auto& index : reference->Indexes)
                if (index->Unique) {
                    rowKey = index.get();
                    break;
                }
        // Nothing is left to choose a row by, so the build is given up; AddLookup takes the item
        // off again and lets the exception through.
        if (!rowKey)
            throw noPrimaryKey();
        QStringList rowFields = IndexFields(*rowKey);
        // CheckDescription looked at the lookup keys, not at the fields of this index, and these
        // go into a bracketed ORDER BY list without further quoting.
        for (const QString& field : rowFields)
            if (!PlainName(field))
                throw Exception(QStringLiteral("Недопустимое имя '%1' в тексте SQL").arg(field));
        if (serverType == stMssql && rowFields.size() == 1) {
            // Each semicolon becomes a closing bracket, a comma and the next qualified opening
            // bracket: for item 0 the keys "A;B" give "A],BLKP0.[B", which the text below
            // completes to BLKP0.[A],BLKP0.[B].
            const QString G = RemoveUserCodeKey(Column->LookupKeys).replace(u';', QStringLiteral("],") + B + QStringLiteral(".["));
            JoinText = QStringLiteral(" LEFT JOIN (SELECT ") + A + QStringLiteral(".* FROM ") + T + u' ' + A +
                       QStringLiteral(" WITH (NOLOCK) WHERE ") + Ref(rowFields[0], A) + QStringLiteral(" IN (SELECT Min(") +
                       Ref(rowFields[0], B) + QStringLiteral(") FROM ") + T + u' ' + B +
                       QStringLiteral(" WITH (NOLOCK) GROUP BY ") + B + QStringLiteral(".[") + G + QStringLiteral("])) ") + L;
        } else if (serverType == stMssql) {
            rowFields = rowFields.mid(0, 16);
            QStringList conditions;
            // Min takes a single column, so a composite row key needs one correlated TOP 1
            // subquery per field. They all sort by the same field list, so that their values
            // belong together, and each has its own alias, such as A0LKP3 and A1LKP3 for item 3.
            for (qsizetype i = 0; i < rowFields.size(); ++i) {
                const QString M = u'A' + QString::number(i) + L;
                QStringList own;
                for (const QString& key : KeyWords(Column->LookupKeys))
                    own << Ref(key, A) + QStringLiteral(" = ") + Ref(key, M);
                conditions << Ref(rowFields[i], A) + QStringLiteral("=(SELECT TOP 1 ") + Ref(rowFields[i], M) +
                                  QStringLiteral(" FROM ") + T + u' ' + M + QStringLiteral(" WITH (NOLOCK) WHERE ") +
                                  own.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + M +
                                  QStringLiteral(".[") + rowFields.join(QStringLiteral("],") + M + QStringLiteral(".[")) +
                                  QStringLiteral("])");
            }
            JoinText = QStringLiteral(" LEFT JOIN ( SELECT * FROM ") + T + u' ' + A + QStringLiteral(" WITH (NOLOCK) WHERE ") +
                       conditions.join(QStringLiteral(" AND ")) + QStringLiteral(") ") + L;
        } else {
            // Other servers: the reference row with the least row key of its
            // key combination, so that the join never multiplies main rows.
            QStringList same;
            for (const QString& key : keys)
                same << Ref(key, B) + QStringLiteral(" = ") + Ref(key, A);
            QStringList less;
            // Spells out "an earlier row" field by field, each term requiring the fields before it
            // to be equal. A row key P;Q gives (B.P < A.P) OR (B.P = A.P AND B.Q < A.Q); a row is
            // kept when its key group holds no such row.
            for (qsizetype i = 0; i < rowFields.size(); ++i) {
                QStringList terms;
                for (qsizetype j = 0; j < i; ++j)
                    terms << Ref(rowFields[j], B) + QStringLiteral(" = ") + Ref(rowFields[j], A);
                terms << Ref(rowFields[i], B) + QStringLiteral(" < ") + Ref(rowFields[i], A);
                less << u'(' + terms.join(QStringLiteral(" AND ")) + u')';
            }
            JoinText = QStringLiteral(" LEFT JOIN (SELECT ") + A + QStringLiteral(".* FROM ") + T + u' ' + A +
                       QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + T + u' ' + B + QStringLiteral(" WHERE ") +
                       same.join(QStringLiteral(" AND ")) + QStringLiteral(" AND (") + less.join(QStringLiteral(" OR ")) +
                       QStringLiteral("))) ") + L;
        }
    }

    JoinText += QStringLiteral(" ON ");
    const QStringList own = SplitKeys(Column->LookupOwnKeys);
    for (qsizetype i = 0; i < own.size(); ++i) {
        if (i > 0) {
            JoinText += QStringLiteral(" AND ");
            WhereText += QStringLiteral(" AND ");
        }
        JoinText += Ref(keys[i], L) + QStringLiteral(" = ");
        // The right side is the login, the expression of another lookup, or a column of MAIN.
        // Another lookup is found only when its item was added before this one, so the order of
        // columns in the description matters.
        if (IsUserCodeKey(own[i]))
            JoinText += SubstituteUserCode(own[i], true);
        else if (const TXLookupField* chained = m_collection->FindByFieldName(own[i]))
            JoinText += chained->ColumnExpr;
        else
            JoinText += Ref(own[i], QStringLiteral("MAIN"));
        // The parameter bears the own key's name, by which RefreshValues finds its value: own key
        // DEPT against reference key ID gives ID = :DEPT.
        WhereText += keys[i] + QStringLiteral(" = :") + own[i];
    }
    // The result is a column name as the description spells it, quoted like every other.
    SelectList = Quote(result) + u' ' + Quote(LookupFieldName);
    // A failure here does not undo the join, which serves the main SELECT without this query.
    PrepareQuery();
}

// A sharing item has no join named after itself, so it answers with the alias of the join's owner.
QString TXLookupField::GetJoinAlias() const
{
    const TXLookupField* reads = this;
    if (!OwnJoin && m_collection)
        if (TXLookupField* sharing = m_collection->FindByKey(KeyText, true))
            reads = sharing;
    return QStringLiteral("LKP") + QString::number(reads->Index());
}

void TXLookupField::CreateField()
{
    if (!Column)
        return;
    Column->FieldType = ResultField.FieldType;
    Column->SubType = ResultField.SubType;
    Column->Length = ResultField.Length;
    Column->Decimals = ResultField.Decimals;
}

// An exception while the text is set becomes false; through AddColumn this tells BuildJoin not to
// share the join.
bool TXLookupField::PrepareQuery()
{
    if (!m_collection || !GetServerObject())
        return false;
    try {
        LookupQuery.Close();
        LookupQuery.SetSQL(QStringLiteral("SELECT ") + SelectList + QStringLiteral(" FROM ") +
                           GetServerObject()->GetTableReference(LookupTableName, QString()) + WhereText);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXLookupField::AddColumn(const QString& item)
{
    SelectList += QStringLiteral(", ") + item;
    return PrepareQuery();
}

// The comparison is case-sensitive, so the name must be spelt as in the list of own keys.
bool TXLookupField::IsKeyField(const QString& fieldName) const
{
    return Column && KeyWords(Column->LookupOwnKeys).contains(fieldName);
}

// ---------------------------------------------------------------- collection

int TXLookupFields::IndexOf(const TXLookupField* item) const
{
    // Positions are built into join aliases and X_CALC_ names, so items may go only from the end
    // or all at once, as AddLookup and Clear do it.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// Pointers given out by ReferenceInfo end here, including the one FindLinkColumn lends.
void TXLookupFields::Clear()
{
    m_items.clear();
    m_references.clear();
}

// The key is trimmed and upper-case, so " dept" and "DEPT" share an entry. A failed load is stored
// as null, and the catalogue is not asked again until Clear.
const TTblInfo* TXLookupFields::ReferenceInfo(const QString& alias)
{
    const QString key = alias.trimmed().toUpper();
    if (auto it = m_references.constFind(key); it != m_references.cend())
        return it->get();
    auto info = std::make_shared<TTblInfo>();
    std::shared_ptr<TTblInfo> loaded;
    try {
        if (!alias.trimmed().isEmpty() && GlobalTblMan().FillTblInfo(alias.trimmed(), *info, 0))
            loaded = info;
    } catch (const std::exception&) {
    }
    m_references.insert(key, loaded);
    return loaded.get();
}

// The item enters the collection before Setup, which needs its position for the names. When Setup
// refuses or throws, the item is removed, so no half-built one stays behind.
TXLookupField* TXLookupFields::AddLookup(TTblField* column, QStringList* messages)
{
    m_items.push_back(std::make_unique<TXLookupField>(this));
    try {
        if (m_items.back()->Setup(column, messages))
            return m_items.back().get();
    } catch (...) {
        m_items.pop_back();
        throw;
    }
    m_items.pop_back();
    return nullptr;
}

// An item that is not set up yet has an empty KeyText; refusing an empty key keeps it from being
// matched.
TXLookupField* TXLookupFields::FindByKey(const QString& keyText, bool ownJoinOnly) const
{
    if (keyText.isEmpty())
        return nullptr;
    for (const auto& item : m_items)
        if (item->KeyText == keyText && (!ownJoinOnly || item->OwnJoin))
            return item.get();
    return nullptr;
}

TXLookupField* TXLookupFields::FindByColumn(const TTblField* column, bool ownJoinOnly) const
{
    if (!column)
        return nullptr;
    for (const auto& item : m_items)
        if (item->Column == column && (!ownJoinOnly || item->OwnJoin))
            return item.get();
    return nullptr;
}

// For a column that is not a lookup (ColumnKind 2) the answer is null, and BuildJoin then takes
// the key from MAIN.
TXLookupField* TXLookupFields::FindByFieldName(const QString& name) const
{
    const TTblField* field = Owner->WorkingTblInfo().TTblInfoBase::FindField(name);
    if (!field || field->ColumnKind != 2)
        return nullptr;
    return FindByColumn(field, false);
}

void TXLookupFields::RefreshValues(const TTblField* changed) { RefreshValues(changed, 0); }

// Depth starts at 0 and 16 is still served, so a looping chain ends after 17 levels.
void TXLookupFields::RefreshValues(const TTblField* changed, int depth)
{
    // A chain of lookups keyed by lookups ends; a description whose chain
    // loops must not hang the editor.
    if (depth > 16)
        return;
    // Held true while fields are written and put back on both ways out; a nested call puts back
    // the true that its caller set.
    const bool noFieldChange = Owner->NoFieldChange;
    Owner->NoFieldChange = true;
    try {
        for (const auto& item : m_items) {
            // An item without its own join is passed over, because its column is read by the
            // owner's query.
            if (!item->OwnJoin || (changed && !item->IsKeyField(changed->FieldName)))
                continue;
            // The columns read by this query (a shared join reads several):
            // lookups keyed by any of them follow.
            std::vector<const TTblField*> assigned;
            TKQuery& query = item->LookupQuery;
            // A query that fails does not stop the other lookups, and the columns it had already
            // written are still followed.
            try {
                for (int i = 0; i < query.Params().Count(); ++i) {
                    TParam* param = query.Params().Items(i);
                    if (IsUserCodeKey(param->Name()))
                        param->SetTyped(ftString, CurrentLogin());
                    else if (const TField* field = Owner->FindField(param->Name()))
                        param->SetTyped(field->DataType(), field->Value());
                }
                query.Open();
                for (int i = 0; i < query.FieldCount(); ++i) {
                    // The select list names its columns by LookupFieldName, so each result finds
                    // its target field by name.
                    TField* target = Owner->FindField(query.Fields(i)->FieldName());
                    if (!target)
                        continue;
                    const bool readOnly = target->ReadOnly;
                    // A read-only field must still take its looked-up value; the inner catch lets
                    // the flag be put back when SetValue fails.
                    target->ReadOnly = false;
                    try {
                        // No matching reference row clears the field, so the value of the former
                        // key does not linger.
                        target->SetValue(query.IsEmpty() ? QVariant() : query.Fields(i)->Value());
                        if (const TTblField* column = Owner->WorkingTblInfo().TTblInfoBase::FindField(target->FieldName()))
                            assigned.push_back(column);
                    } catch (const std::exception&) {
                    }
                    target->ReadOnly = readOnly;
                }
            } catch (const std::exception&) {
            }
            // Closed before going deeper, since a looping chain can come back to this same query.
            query.Close();
            for (const TTblField* column : assigned)
                RefreshValues(column, depth + 1);
        }
    } catch (...) {
        Owner->NoFieldChange = noFieldChange;
        throw;
    }
    Owner->NoFieldChange = noFieldChange;
}
