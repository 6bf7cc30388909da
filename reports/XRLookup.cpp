/*
 * Finds a column's value in another table by the key values of the current source record. Open
 * runs one SELECT over the whole table and indexes its result field by a text built from the key
 * fields; Lookup builds the same text from the source fields and only searches that index, with no
 * further query. The list items hold the source fields in the order of the key fields, and that
 * order must match on both sides. Lookup gives an invalid value until Open has succeeded and again
 * after Close.
 */
#include "reports/XRLookup.h"

#include "common/DatabaseConnectSave.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "database/KQuery.h"
#include "reports/ReportMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QDate>
#include <QDateTime>

namespace {

// One text per key value, equal exactly when the values are: numbers by
// their value whatever their width, texts case-sensitive.
void AppendKeyPart(QString& key, const QVariant& value)
{
    // Nulls are tested first, because a null number would otherwise convert to 0 and match a real
    // zero key.
    if (value.isNull() || !value.isValid()) {
        key += QStringLiteral("\x01N");
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            // The letter in front keeps types apart: an integer 5 and a double 5.0 both give "n5",
            // while the text "5" gives "s5".
            key += u'n' + QString::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::QDate:
            key += u'd' + value.toDate().toString(Qt::ISODate);
            break;
        case QMetaType::QDateTime:
            key += u'd' + value.toDateTime().toString(Qt::ISODateWithMs);
            break;
        case QMetaType::Bool:
            key += value.toBool() ? QStringLiteral("b1") : QStringLiteral("b0");
            break;
        default:
            key += u's' + value.toString();
        }
    }
    // The closing zero character separates the parts, so the keys "a", "bc" and "ab", "c" do not
    // run together into the same text.
    key += QChar(0);
}

// Must produce the same text as the loop in Lookup, or indexed rows are no longer found.
QString KeyOf(const QVariantList& values)
{
    QString key;
    for (const QVariant& v : values)
        AppendKeyPart(key, v);
    return key;
}

// Names from a template go into the statement only as plain identifiers.
void CheckName(const QString& tableAlias, const QString& name)
{
    if (!IsIdentifier(name))
        throw EXReportError(13017, QStringList{tableAlias, name});
}

}  // namespace

TXRColumnLookup::TXRColumnLookup() = default;

TXRColumnLookup::~TXRColumnLookup()
{
    Close();
}

TXRLookupItem* TXRColumnLookup::AddItem()
{
    return Append(new TXRLookupItem);
}

void TXRColumnLookup::Open(const QString& tableAlias, const QString& sourceFields, uint8_t expectedType,
                           TDataSet* sourceDataSet, const QString& resultField, const QString& keyFields)
{
    // These argument checks come before Close, so a call refused here leaves an earlier lookup
    // open. Errors after Close leave the object closed.
    if (tableAlias.isEmpty())
        throw EXReportError(13022);
    if (sourceFields.isEmpty() || keyFields.isEmpty())
        throw EXReportError(13023);
    if (resultField.isEmpty())
        throw EXReportError(13024);
    Close();

    TTblInfo info;
    if (!GlobalTblMan().FindItem(tableAlias) || !GlobalTblMan().FillTblInfo(tableAlias, info, 0))
        throw EXReportError(13026, tableAlias);
    if (!info.FindField(resultField))
        throw EXReportError(13017, QStringList{tableAlias, resultField});

    try {
        m_query = std::make_unique<TKQuery>();
        DATABASE_CONNECT_SAVE::GetSessionDatabase(info.DbAlias, false);
        m_query->DatabaseName = info.DbAlias;
        const QStringList sources = sourceFields.split(u';');
        const QStringList keys = keyFields.split(u';');
        // Source and key fields pair up by position: "A;B" with "X;Y" matches A to X and B to Y,
        // while "A;B" with "X" is refused.
        if (sources.isEmpty() || keys.isEmpty() || sources.size() != keys.size())
            throw EXReportError(13025);
        m_keyFields = keyFields;
        m_tableAlias = tableAlias;
        for (const QString& name : sources) {
            TXRLookupItem* item = AddItem();
            item->Field = sourceDataSet->FieldByName(name);
        }
        CheckName(tableAlias, resultField);
        for (const QString& key : keys)
            CheckName(tableAlias, key);
        // For result Name and keys "X;Y" the statement reads SELECT Name,X,Y FROM and the table's
        // name. It has no condition, so all rows are fetched.
        m_query->SetSQL(QStringLiteral("SELECT ") + resultField + u',' + keys.join(u',') + QStringLiteral(" FROM ") +
                        info.TableName);
        try {
            m_query->Open();
        } catch (const std::exception&) {
            // The original reason is replaced by an error that names the table.
            throw EXReportError(13016, tableAlias);
        }
        TField* field = m_query->FieldByName(resultField);
        if (FieldTypeToValueType(field->DataType()) != expectedType)
            throw EXReportError(15033, resultField);
        // Set only once the type fits, and before IndexRows, which reads the values through it.
        // Lookup also takes this pointer as the sign that the lookup is open.
        m_resultField = field;
        IndexRows();
    } catch (...) {
        // A failure at any step undoes the partial state, including the items already added, and
        // passes the error on. The field pointer is cleared before its query is destroyed.
        m_resultField = nullptr;
        m_keyFields.clear();
        m_tableAlias.clear();
        m_rows.clear();
        m_query.reset();
        Clear();
        throw;
    }
}

void TXRColumnLookup::IndexRows()
{
    const QStringList keys = m_keyFields.split(u';');
    std::vector<TField*> keyFields;
    // The fields are fetched once; their Value then follows the query's current row through the
    // loop below.
    for (const QString& name : keys)
        keyFields.push_back(m_query->FieldByName(name));
    m_rows.clear();
    m_rows.reserve(m_query->RecordCount());
    QVariantList values;
    for (m_query->First(); !m_query->Eof(); m_query->Next()) {
        values.clear();
        for (TField* f : keyFields)
            values << f->Value();
        const QString key = KeyOf(values);
        if (!m_rows.contains(key))  // the first row of a key counts
            m_rows.insert(key, m_resultField->Value());
    }
}

// A single key field gives its bare value, several give a list in item order.
QVariant TXRColumnLookup::CurrentKey() const
{
    if (Count() == 1)
        return GetItem(0)->Field->Value();
    QVariantList values;
    for (int i = 0; i < Count(); ++i)
        values << GetItem(i)->Field->Value();
    return values;
}

void TXRColumnLookup::Lookup(QVariant& result)
{
    // Cleared first, so a key without a row leaves an invalid value and not the one from the
    // previous call.
    result = QVariant();
    if (!m_resultField)
        return;
    try {
        QString key;
        for (int i = 0; i < Count(); ++i)
            AppendKeyPart(key, GetItem(i)->Field->Value());
        const auto it = m_rows.constFind(key);
        if (it != m_rows.constEnd())
            result = *it;
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text in Message; others are read from what() as
        // UTF-8. Both are raised again as 13027 with the table's alias.
        const auto* own = dynamic_cast<const Exception*>(&e);
        throw EXReportError(13027, QStringList{m_tableAlias, own ? own->Message() : QString::fromUtf8(e.what())});
    }
}

// Drops the field pointer before the query it came from, then the items with their source fields.
// Open calls it before building anew, so items from two calls never mix.
void TXRColumnLookup::Close()
{
    m_resultField = nullptr;
    m_rows.clear();
    m_query.reset();
    Clear();
}
