/*
 * Decides which table fields may offer suggestions and reads those suggestions through a stored
 * query that takes the typed text as its parameter. Init keeps the names and has CreateQuery build
 * the query; Fetch then runs it for a text and keeps the column's values, from which CompleteText
 * and FillSuggestions answer. Row count, extra condition and description go into the SQL when the
 * query is made, so a later change to them needs another Init. The settings are one object shared
 * by all callers.
 */
#include "queries/AutoComplete.h"

#include "common/TextUtils.h"
#include "database/ConfigDB.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "database/XTableRecord.h"
#include "queries/NamedQueries.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

constexpr int kTextField = 1;
constexpr int kNumericField = 0;

bool IsLongText(const TTblField& field, int minLength)
{
    return field.FieldType == kTextField && field.Length > minLength;
}

}  // namespace

TSuggestSettings& SuggestSettings()
{
    static TSuggestSettings settings;
    return settings;
}

void ReadSuggestSettings()
{
    TSuggestSettings& s = SuggestSettings();
    int value = 0;
    if (ConfigDB().GetInteger(QStringLiteral("kfg_UseSugg"), value))
        s.On = value != 0;
    // A stored count of 0 or less is passed over and the earlier value stays; a parameter that
    // cannot be read likewise leaves its setting as it was.
    if (ConfigDB().GetInteger(QStringLiteral("kfg_SuggCount"), value) && value > 0)
        s.Count = value;
    if (ConfigDB().GetInteger(QStringLiteral("kfg_SuggLength"), value))
        s.MinLength = value;
}

bool CanAutoComplete(const TTblField* field)
{
    if (!field)
        return false;
    const int minLength = SuggestSettings().MinLength;
    const int kind = TblFieldKind(*field);
    // The length test is strict: with MinLength 8 a field of kind 0 and length 8 is refused and
    // one of length 9 passes. Kind 2 skips that test here, but its looked-up column must still
    // meet it below.
    const bool byKind = (kind == 0 && IsLongText(*field, minLength) && field->LookupLink != 0 && field->LookupLink != 4)
        || (kind == 2 && field->LookupLink != 0);
    if (!byKind)
        return false;
    // Only table forms serve; a filter that checks must hold in the list too.
    if (field->LookupSource != 0 || (!field->LookupFilter.isEmpty() && field->LookupFilterCheck))
        return false;
    const TTfItemPtr form = GlobalTfMan().FindItem(field->LookupForm);
    if (!form)
        return false;
    const std::shared_ptr<TTblInfo> table = GlobalTblMan().GetTblInfo(form->TblAlias);
    if (!table)
        return false;
    const TTblField* looked = table->FindField(field->LookupField);
    return looked && TblFieldKind(*looked) == 0 && IsLongText(*looked, minLength);
}

QString ArchiveStatusCondition(const TTblInfoBase& info)
{
    for (const auto& f : info.Fields)
        if (f->Alias.compare(QStringLiteral("STATUS_KOD"), Qt::CaseInsensitive) == 0) {
            // The first field with this alias settles the answer. The condition starts with "
            // and", so it can only follow another condition, in a query that names the table MAIN.
            if (f->FieldType != kNumericField)
                return QString();
            const QString column = QStringLiteral("MAIN.") + SqlColumnName(f->FieldName);
            return QStringLiteral(" and (") + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" = 0)");
        }
    return QString();
}

// ---------------------------------------------------------------- source

TLookupAutoComplete::TLookupAutoComplete() = default;
TLookupAutoComplete::~TLookupAutoComplete() = default;

TLookupAutoComplete::TLookupAutoComplete(const TLookupAutoComplete& other) : IXAutoComplete()
{
    Assign(other);
}

void TLookupAutoComplete::Assign(const TLookupAutoComplete& other)
{
    if (&other == this)
        return;
    // The query has a single owner, so the copy gets one of its own with the same database and
    // SQL.
    if (other.m_query) {
        if (!m_query)
            m_query = std::make_unique<TKQuery>();
        m_query->DatabaseName = other.m_query->DatabaseName;
        m_query->SetSQL(other.m_query->SQL());
    } else {
        m_query.reset();
    }
    TableName = other.TableName;
    FieldName = other.FieldName;
    DatabaseName = other.DatabaseName;
    LastText = other.LastText;
    ExtraCondition = other.ExtraCondition;
    SessionName = other.SessionName;
    TblInfo = other.TblInfo;
    // Copied together with LastText: Fetch relies on the two belonging to each other when it skips
    // a repeated text.
    m_suggestions = other.m_suggestions;
}

TQuery* TLookupAutoComplete::Init(const QString& databaseName, const QString& tableName, const QString& resultField)
{
    m_query.reset();
    DatabaseName = databaseName;
    TableName = tableName;
    FieldName = resultField;
    LastText.clear();
    CreateQuery();
    return m_query.get();
}

void TLookupAutoComplete::CreateQuery()
{
    // Names from descriptions go into the text only as identifiers; the
    // typed text only ever as the parameter.
    const QString archive = TblInfo ? ArchiveStatusCondition(*TblInfo) : QString();
    // Each part brings its own " and ": the condition "KIND = 2" with a status column gives " and
    // KIND = 2 and (MAIN.<column> IS NULL OR MAIN.<column> = 0)".
    const QString tail = ExtraCondition.isEmpty() ? archive : QStringLiteral(" and ") + ExtraCondition + archive;
    const QStringList macros{SqlColumnName(FieldName), SqlIdentifier(TableName),
                             QString::number(SuggestSettings().Count), tail};
    m_query = OpenDatQuery(QStringLiteral("quercomm.dat"), QStringLiteral("AUTO_COMPLETE"), &macros, DatabaseName,
                           TableName);
}

void TLookupAutoComplete::Fetch(const QString& text)
{
    // LastText is empty in a new object, so an empty text returns here without a query.
    if (text == LastText)
        return;
    if (!m_query)
        throw Exception(QStringLiteral("Объект TLookupAutoComplete не инициализирован"));
    m_query->Close();
    m_query->ParamByName(QStringLiteral("txt"))->SetTyped(ftString, text);
    // Values are gathered aside and kept only after the whole read, so a failure leaves the former
    // text and suggestions as a matching pair.
    QStringList fresh;
    try {
        m_query->Open();
        const TField* column = m_query->FieldByName(FieldName);
        for (m_query->First(); !m_query->Eof(); m_query->Next())
            fresh << column->AsString();
    } catch (...) {
        m_query->Close();
        throw;
    }
    m_query->Close();
    m_suggestions = fresh;
    LastText = text;
}

QString TLookupAutoComplete::CompleteText(const QString& text)
{
    Fetch(text);
    if (m_suggestions.isEmpty())
        return QString();
    const QString& first = m_suggestions.first();
    // Typing "mos" with "Moscow" first gives "Moscow", in the case of the stored value.
    return first.startsWith(text, Qt::CaseInsensitive) ? first : QString();
}

void TLookupAutoComplete::FillSuggestions(const QString& text, QStringList& list)
{
    Fetch(text);
    list = m_suggestions;
}
