/*
 * Validates a key value against its reference table, or lets the user pick a row from it. The
 * named wrappers pass through CheckCode and CheckRefValueC to CheckRefValue, which branches on the
 * mode. A check runs up to three searches over one locate table, going from the exact value to
 * padded forms, while a choice opens a table form. Both ways end in FillParams, so the caller's
 * parameters are filled from the row that was found or chosen.
 */
#include "documents/RefChecks.h"

#include "admin/BranchData.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "documents/LookupSupport.h"
#include "documents/SqlNames.h"
#include "filters/CondText.h"
#include "platform/Exception.h"
#include "tableforms/PositionParams.h"
#include "tableforms/TfMan.h"
#include "tables/QTable.h"
#include "tables/RestrictInfo.h"

#include <memory>

namespace {

// Decides when a check passes without any lookup. A number 0 counts as empty, but the text "0"
// does not and is searched for. Value types not listed here count as empty too, so CheckMode
// accepts them.
bool IsEmptyCode(const TMValue& value)
{
    switch (value.GetType()) {
    case vtNumber: return value.IsEmptyOrNull() || value.AsFloat() == 0;
    case vtInteger: return value.IsEmptyOrNull() || value.AsInteger() == 0;
    case vtText: return value.AsString().trimmed().isEmpty();
    case vtDate: return value.AsDate().IsNull();
    default: return true;
    }
}

// The row's fields into the parameters named by their aliases.
void FillParams(TXTable& table, TParams* params)
{
    if (!params)
        return;
    for (int i = 0; i < params->Count(); ++i) {
        TParam* param = params->Items(i);
        // A parameter whose name matches no field alias keeps the value it had before the call.
        const TField* field = FieldOfAlias(table, param->Name());
        if (field)
            param->SetTyped(field->DataType(), field->Value());
    }
}

// Both forms strip blanks at both ends of the column; the server type decides which functions the
// statement uses.
QString TrimmedColumn(int serverType, const QString& column)
{
    if (serverType == stInterbase)
        return QStringLiteral("TRIM(") + column + u')';
    return QStringLiteral("LTRIM(RTRIM(") + column + QStringLiteral("))");
}

// Runs repeated searches on one table through a single filter. It holds a reference to the table,
// so it must not outlive it; CheckMode declares the table first for that reason.
class TRefLocator {
public:
    TRefLocator(TXTable& table, const QString& column) : m_table(table), m_column(column) {}

    // The first call adds the filter and opens the table, so restrictions have to be set before
    // it. Later calls rewrite the condition and the bound value of the same filter and requery, so
    // conditions from earlier attempts do not pile up. On success the table stands on the row
    // found, which CheckMode then reads.
    bool Find(const QVariant& value, bool trimmed)
    {
        const QString left = trimmed ? TrimmedColumn(m_table.GetTblInfo()->ServerType, m_column) : m_column;
        const QString condition = left + QStringLiteral("=:REF_KEY");
        if (!m_filter) {
            m_filter = AddBoundFilter(m_table.ServFilters, condition, {{QStringLiteral("REF_KEY"), value}});
            m_table.Open();
        } else {
            SetBoundCondition(*m_filter, condition, {{QStringLiteral("REF_KEY"), value}});
            m_table.Requery();
        }
        return !m_table.IsEmpty();
    }

private:
    TXTable& m_table;
    QString m_column;
    // Null until the first Find, which is how Find tells opening from requerying.
    TServFilter* m_filter = nullptr;
};

// A row counts as foreign only if the table has the branch column, branches are enabled and the
// working branch is not the code for all branches. Codes are compared without outer blanks.
bool RowOfOtherBranch(TXTable& table)
{
    if (!table.GetTblInfo()->FindField(QLatin1String(kBranchField)) || !TBranchData::GetInstance().IsEnabled())
        return false;
    const QString branch = GetCurrentBranchCode().trimmed();
    if (branch == QLatin1String(kAllBranchesCode))
        return false;
    const TField* field = table.FindField(QLatin1String(kBranchField));
    return field && field->AsString().trimmed() != branch;
}

bool CheckMode(const QString& tableAlias, const QString& keyAlias, const QString& message, TMValue& value,
               TParams* params, const TRestrictParam* restriction, bool trimmedRetry)
{
    // An empty code is valid: no table is opened, and the parameters keep their old values.
    if (IsEmptyCode(value))
        return true;
    std::unique_ptr<TSLocateTable> table = CreateLocateTable(tableAlias);
    if (!table)
        throw EAbort();
    // The restriction must be in place before the first Find opens the table, so that each search
    // runs inside it.
    if (restriction)
        table->Restriction.TakeParam(restriction);
    const TTblInfo& description = *static_cast<const TTblInfo*>(table->GetTblInfo());
    const TTblField* key = description.FindField(keyAlias);
    // This call is made for the exception it raises on an unknown alias; the lines below rely on
    // key not being null.
    if (!key)
        FieldNameByAlias(TSqlNames(description), keyAlias);
    TRefLocator locator(*table, QStringLiteral("MAIN.") + key->FieldName);

    bool found = locator.Find(value.AsVariant(), false);
    // Only text is retried, since numbers and dates have no padding. With a key length of 5 and
    // the typed code "12", the blank-padded form "   12" is tried first, or "12" against the
    // trimmed column when trimmedRetry is set, and then "00012".
    if (!found && value.GetType() == vtText && !message.isEmpty()) {
        const QString padded = PadTextLeft(value.AsString().trimmed(), key->Length);
        if (trimmedRetry ? locator.Find(padded.trimmed(), true) : locator.Find(padded, false)) {
            found = true;
            // The stored text is read back from the row, because a match on the trimmed column
            // does not tell how the code is padded there.
            value = TMValue(table->FieldByName(key->FieldName)->AsString());
        } else {
            const QString zeros = PadTextLeft(padded.trimmed(), key->Length, u'0');
            if (locator.Find(zeros, false)) {
                found = true;
                value = TMValue(zeros);
            }
        }
    }
    // This comes after the retries, so a row found by a padded form is tested for its branch as
    // well.
    if (found && !message.isEmpty() && RowOfOtherBranch(*table))
        found = false;
    if (!found) {
        if (!message.isEmpty())
            ShowMessageBox(FormatTexts(message, {value.GetText().trimmed()}), QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    FillParams(*table, params);
    return true;
}

// The value and the parameters change only after a row was chosen and its key field found; on a
// false result both are as they were.
bool ChoiceMode(const QString& tableAlias, const QString& keyAlias, TMValue& value, TParams* params,
                const TRestrictParam* restriction, QObject* owner, const TMValue* position)
{
    TPositionParams positioning;
    // The key alias is set only when the position yields a value; otherwise the form gets an empty
    // positioning.
    if (position && positioning.SetValueFrom(*position, false))
        positioning.FieldAlias = keyAlias;
    TXTable table;
    if (!GlobalTfMan().LookupRestricted(table, owner, &positioning, nullptr, restriction, tableAlias))
        return false;
    const TField* key = FieldOfAlias(table, keyAlias);
    if (!key)
        return false;
    value = TMValue(*key);
    FillParams(table, params);
    return true;
}

}  // namespace

bool CheckRefValue(const QString& tableAlias, const QString& keyAlias, const QString& message, TMValue& value,
                   int mode, TParams* params, const TRestrictParam* restriction, bool trimmedRetry, QObject* owner,
                   const TMValue* position)
{
    if (mode == 1)
        return CheckMode(tableAlias, keyAlias, message, value, params, restriction, trimmedRetry);
    return ChoiceMode(tableAlias, keyAlias, value, params, restriction, owner, position);
}

bool CheckRefValueC(const char* tableAlias, const char* keyAlias, const char* message, TMValue& value, int mode,
                    TParams* params, bool trimmedRetry, QObject* owner, const TMValue* position)
{
    return CheckRefValue(QString::fromUtf8(tableAlias), QString::fromUtf8(keyAlias),
                         message ? QString::fromUtf8(message) : QString(), value, mode, params, nullptr, trimmedRetry,
                         owner, position);
}

namespace {

// The code is copied back only on success, so a failed check leaves the caller's text alone even
// if a retry had already replaced the local value. Quiet drops the message, which in a check also
// turns off the padded retries and the branch test.
bool CheckCode(const char* table, const char* key, const char* message, bool trimmed, QString& code, int mode,
               bool quiet, TParams* params, const TMValue* position)
{
    TMValue value(code);
    const bool result = CheckRefValueC(table, key, quiet ? nullptr : message, value, mode, params, trimmed, nullptr,
                                       position);
    if (result)
        code = value.AsString();
    return result;
}

}  // namespace

bool CheckOtdel(QString& code, bool check, bool quiet, TParams* params, const TMValue* position)
{
    return CheckCode("OTDEL", "COD", "Подразделение с кодом %s не найдено в справочнике", false, code, check ? 1 : 0,
                     quiet, params, position);
}

bool CheckCostItem(QString& code, int mode, bool quiet, TParams* params, const TMValue* position)
{
    // Unlike the other two wrappers, this one asks for the trimmed retry, so a cost item is found
    // whichever side its stored blanks are on.
    return CheckCode("KOD_S_S", "S_S", "Статья затрат с кодом %s не найдена в справочнике", true, code, mode, quiet,
                     params, position);
}

bool CheckCostCode(QString& code, int mode, bool quiet, TParams* params, const TMValue* position)
{
    return CheckCode("KOD_SHPZ", "N_DOG_M", "Шифр затрат с кодом %s не найден в справочнике", false, code, mode,
                     quiet, params, position);
}
