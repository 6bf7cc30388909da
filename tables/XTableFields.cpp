// Fields of a table data set through its description, the keys of its
// records, the checks of an entered value, and finding records again.
#include "tables/XTable.h"
#include "tables/BranchStamp.h"

#include "tables/XLookupFields.h"

#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "database/KeyService.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "tables/MasterDetailFilter.h"
#include "tables/SavePos.h"
#include "tables/TfEventProcedures.h"
#include "tables/XTableChecks.h"
#include "tables/LinkedValues.h"

#include <QRegularExpression>

// ---------------------------------------------------------------- field access

QString TXTable::GetFieldNameByAlias(const QString& alias) const { return FieldByAlias(alias)->FieldName(); }

// Raises for a field the description does not know instead of answering an empty alias; a null
// field is reported with an empty name.
QString TXTable::GetFieldAlias(const TField* field) const
{
    const TTblField* described = GetTblField(field);
    if (!described)
        throw EXTableError::ResFmt(TableName, field ? field->FieldName() : QString(), XTS_NoTableField);
    return described->Alias;
}

QString TXTable::GetFieldAliasByName(const QString& name) const { return GetFieldAlias(FieldByName(name)); }

// A place that is described but whose field is absent from the data set counts as not found. Mode
// 1 then shows the message and answers null, mode 2 raises, and other modes answer null silently.
TField* TXTable::FieldByPlace(const QString& place, int mode) const
{
    const auto* info = static_cast<const TTblInfo*>(GetTblInfo());
    if (const TTblField* described = info->FindFieldByPlace(place))
        if (TField* field = FindField(described->FieldName))
            return field;
    const QString text = FormatTableErrorText(TableName, XTableStringFmt(XTS_NoFieldForPlace, place));
    if (mode == 1)
        ShowTableMessageBox(text, this, QString(), MB_OK | MB_ICONHAND);
    else if (mode == 2)
        throw Exception(text);
    return nullptr;
}

// ---------------------------------------------------------------- re-reading and keys

bool TXTable::Reopen()
{
    if (!Active())
        return false;
    // Pending changes have to be settled before the rows are replaced. If the table is still not
    // browsing afterwards, nothing is re-read.
    CheckBrowseMode();
    if (State() != dsBrowse)
        return false;
    // These locals are destroyed in reverse order, so the position object goes first and the
    // controls are released last.
    TLocal_DisableControls held(this);
    TWaitCursor wait;
    TLocal_SavePos position(this);
    const bool saved = position.Pending();
    // Stopped or refused, the rows read before stay.
    Reread();
    // With a saved position the answer tells whether the record was found again. Without one, only
    // an empty result counts as success, so rows that turn up then give false.
    return saved ? position.Restore() : IsEmpty();
}

void TXTable::Requery()
{
    TLocal_Change_Bool quiet(&QuietReopen, true);
    // The owning table form hears of the changed row through its grid.
    if (!Reopen() && !IsEmpty() && OnFormEvent)
        OnFormEvent(this);
}

// Joins the key values as SQL texts in the order of GetKeyFields, with a comma and no blank
// between them. An empty string also stands for a closed or empty table.
QString TXTable::GetKeyText()
{
    if (!Active() || IsEmpty())
        return QString();
    QStringList values;
    for (const QString& name : GetKeyFields())
        values << VariantToSqlText(FieldByName(name)->Value());
    return values.join(u',');
}

// The key names come from this table even when the values are read from another data set, which
// must then have fields of the same names. On every failure values is left null, which
// LocateKeyValues takes as nothing saved.
bool TXTable::SaveKeyValues(std::unique_ptr<QVariantList>& values, TDataSet* dataSet)
{
    values.reset();
    if (!Active() || IsEmpty())
        return false;
    try {
        const QStringList& keys = GetKeyFields();
        if (keys.isEmpty())
            return false;
        TDataSet* source = dataSet ? dataSet : this;
        // Collected apart and handed over only when complete: if the second of three key fields is
        // missing, the caller does not get a list of one value.
        auto saved = std::make_unique<QVariantList>();
        for (const QString& name : keys) {
            const TField* field = source->FindField(name);
            if (!field)
                return false;
            saved->append(field->Value());
        }
        values = std::move(saved);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Uses the saved values up: they are moved out before the search, so a second call answers false
// until SaveKeyValues has run again.
bool TXTable::LocateKeyValues(std::unique_ptr<QVariantList>& values, TDataSet* dataSet)
{
    if (!values)
        return false;
    const std::unique_ptr<QVariantList> saved = std::move(values);
    // A description without primary index (dBase) saved its key-field list.
    const TTblIndex* primary = GetTblInfo()->Indexes.FindPrimary();
    QStringList names;
    if (primary)
        SplitTrimmedText(&names, primary->KeyFields, QStringLiteral(";"));
    else
        names = GetKeyFields();
    // Names and values are matched by position, so two saved values against three key names cannot
    // be searched for and the answer is false.
    if (names.size() != saved->size())
        return false;
    TDataSet* target = dataSet ? dataSet : this;
    return target->Locate(names.join(u';'), *saved);
}

// ---------------------------------------------------------------- new records

void TXTable::InitNewRecord()
{
    // Defaults go in first. The linking values of the master are written last and so replace a
    // default of the same field.
    for (const auto& described : GetTblInfo()->Fields) {
        TField* field = described->HasDefault ? FindField(described->FieldName) : nullptr;
        if (field)
            ApplyFieldDefault(*described, *field);
    }
    // A table form's new record belongs to the operator's branch.
    if (OwnerForm && GetTblInfo()->FindField(QLatin1String(kBranchField))) {
        if (INewRecordBranch* branch = TService<INewRecordBranch>::Find())
            branch->Call(*this);
    }
    // A new detail record takes the master's linking values.
    if (!HasMasterDetailFilter() || !m_master)
        return;
    // Without a filter, or with a master that has no current record, the new record keeps what the
    // steps above gave it.
    TMasterDetailServFilter* filter = FindMasterDetailFilter(*this);
    if (!filter || !m_master->Active() || m_master->IsEmpty())
        return;
    for (int i = 0; i < filter->GetPairCount(); ++i)
        FieldByAlias(filter->GetDetailAlias(i))->SetValue(m_master->FieldByAlias(filter->GetMasterAlias(i))->Value());
}

// Serves only the first field of type 0 and sub type 17 and returns after it, whether it was
// filled or already had a key.
void TXTable::AllocateNewKey()
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TTblField* described = GetTblField(Fields(i));
        if (!described || described->FieldType != 0 || described->SubType != 17)
            continue;
        TField* field = Fields(i);
        // Both null and 0 mean that no key was given yet; a value such as 25 is kept and no new
        // key is requested.
        if (!field->IsNull() && field->AsString() != QLatin1String("0"))
            return;
        field->SetAsInteger(
            GetNewKey(GetTblInfo()->TableName, GetTblInfo()->DbAlias, described->FieldName, true, 1));
        return;
    }
}

// ---------------------------------------------------------------- field checks

TXColumnSettings TXTable::ColumnSettingsOf(const TTblField& field) const
{
    // Most tables set none: a field's value is set far more often.
    TXColumnSettings settings =
        m_columnSettings.isEmpty() ? TXColumnSettings() : m_columnSettings.value(field.FieldName.toUpper());
    // Kind 0 in the settings means not set, so the described kind shows through: settings 0 with
    // description 2 give 2. Settings therefore cannot turn a described kind back into 0.
    if (settings.ColumnKind == 0)
        settings.ColumnKind = field.ColumnKind;
    return settings;
}

// Stored under the upper-case name, as ColumnSettingsOf looks it up. The check flags are read anew
// at each check, but a change flag first turned on here has no effect until InstallFieldHandlers
// runs again.
void TXTable::SetColumnSettings(const QString& fieldName, const TXColumnSettings& settings)
{
    m_columnSettings.insert(fieldName.toUpper(), settings);
}

void TXTable::InstallFieldHandlers()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        // Both handlers are cleared, not just skipped, so that ones set by an earlier run do not
        // stay on a field that no longer qualifies.
        if (!described || field->Calculated()) {
            field->OnValidate = nullptr;
            field->OnChange = nullptr;
            continue;
        }
        // The handlers capture this table, so the fields must not call them after the table is
        // gone.
        field->OnValidate = [this](TField* f) { ValidateField(f); };
        const TXColumnSettings settings = ColumnSettingsOf(*described);
        // Only fields with a change reaction take the longer way through DoFieldChanged; the
        // others are just marked as changed.
        if (settings.ChangeByProgram || settings.ChangeByProcedure)
            field->OnChange = [this](TField* f) { FieldChanged(f); };
        else
            field->OnChange = [this](TField* f) { MarkFieldChanged(f); };
    }
}

void TXTable::ValidateField(TField* field) { CheckFieldValue(field); }

// Marks first, so the handler and the procedure already find the field marked and the lookup
// fields refreshed.
void TXTable::FieldChanged(TField* field)
{
    MarkFieldChanged(field);
    DoFieldChanged(field);
}

// Records the change only for columns of kind 0 and refreshes the lookup fields that depend on it.
// NoFieldChange suppresses both.
void TXTable::MarkFieldChanged(TField* field)
{
    const TTblField* described = GetTblField(field);
    if (NoFieldChange || !described || ColumnSettingsOf(*described).ColumnKind != 0)
        return;
    // The set holds upper-case names only, so Qty and QTY are one entry. The test spares a
    // conversion when the name is upper case already.
    m_changedFields.insert(described->FieldName.isUpper() ? described->FieldName : described->FieldName.toUpper());
    if (LookupFields)
        LookupFields->RefreshValues(described);
}

bool TXTable::IsFieldMarkedChanged(const QString& fieldName) const
{
    return m_changedFields.contains(fieldName.toUpper());
}

// The program's handler runs before the procedure. The settings are copied beforehand, so a
// handler that alters them does not affect whether the procedure runs for this change.
void TXTable::DoFieldChanged(TField* field)
{
    const TTblField* described = GetTblField(field);
    if (NoFieldChange || !described)
        return;
    const TXColumnSettings settings = ColumnSettingsOf(*described);
    if (settings.ColumnKind != 0)
        return;
    if (settings.ChangeByProgram && OnFieldChange)
        OnFieldChange(field, field->Value());
    if (settings.ChangeByProcedure)
        RunFieldChangeProcedure(field);
}

// Answers 2 when the value is accepted; CheckFieldValue treats every other answer as a refusal.
// The dialog gets the bare message, while the table name is worked into the text only for the
// plain message box.
int TXTable::ReportFieldError(int kind, TField* field, int mode, const QString& message)
{
    if (IFieldLookupChecks* checks = TService<IFieldLookupChecks>::Find())
        return checks->ReportFieldError(*this, kind, *field, mode, message);
    // Without the field error dialog: a plain refusal or warning.
    const QString text = FormatTableErrorText(TableName, message);
    if (mode == 2) {
        ShowTableMessageBox(text, this, QString(), MB_OK | MB_ICONEXCLAMATION);
        return 2;
    }
    ShowTableMessageBox(text, this, QString(), MB_OK | MB_ICONHAND);
    return 1;
}

namespace {

// A refusal comes out as an exception from the service. Without the service, or while the table is
// in its lookup context, the value passes.
void CheckReferenceBook(TXTable& table, TField& field)
{
    if (GetLookupContextFlag(table))
        return;
    if (IFieldLookupChecks* checks = TService<IFieldLookupChecks>::Find())
        checks->CheckValue(table, field);
}

// An open bound is shown as dots: a range from 5 without an upper bound appears as 5 and "...".
QString BoundShown(const QString& bound) { return bound.isEmpty() ? QStringLiteral("...") : bound; }

}  // namespace

// Refuses a value by raising; a normal return means it was accepted. The first failing check ends
// the run, so each later step can rely on the earlier ones having passed.
void TXTable::CheckFieldValue(TField* field)
{
    const TDataSetState state = State();
    // Values set outside editing, during the record check or under NoFieldChange pass without any
    // of the checks below.
    if ((state != dsEdit && state != dsInsert) || InRecordCheck || NoFieldChange)
        return;
    TTblField* described = GetTblField(field);
    if (!described)
        return;
    const TXColumnSettings settings = ColumnSettingsOf(*described);
    // The shown text only where it decides: a date or a number is blank
    // only when it is null or an invalid date, and formatting one for
    // every value set would cost more than the check.
    QString text;
    bool blank = field->IsNull();
    if (!blank) {
        const TFieldType type = field->DataType();
        if (type == ftDate)
            blank = !field->CurrentCell().toDate().isValid();
        else if (type != ftFloat && type != ftBCD && type != ftCurrency)
            blank = (text = field->AsString()).trimmed().isEmpty();
        // A null text means it was not read above. The number 12 gets its text only here, and only
        // when the value list or the uniqueness check needs it.
        if (!blank && text.isNull() && (described->HasValueList || described->UniqueCheck != 0))
            text = field->AsString();
    }
    if (blank) {
        if (described->NotNull)
            throw EXTableError::Res(TableName, XTS_ValueRequired);
        // A blank value goes to the reference book only for columns of kind 2, while a filled one
        // goes there whatever its kind.
        if (settings.ColumnKind == 2)
            CheckReferenceBook(*this, *field);
        // The program's check hears of a blank value only when EmptyFieldValid is set.
        if (settings.CheckByProgram && OnFieldCheck && EmptyFieldValid)
            OnFieldCheck(field, this);
    } else {
        if (described->HasValueList && !IsInValueList(*described, text))
            throw EXTableError::Res(TableName, XTS_NotInValueList);
        if (described->RangeCheck) {
            bool inRange = true;
            try {
                inRange = described->CheckRange(field->Value());
            } catch (const Exception& e) {
                // The range itself could not be evaluated; this is reported as an error of the
                // expression, apart from a value that lies outside the range.
                throw EXTableError::ResFmt(TableName, e.Message(), XTS_BadExpressionType);
            }
            // The description's own message wins; the standard one names both bounds.
            if (!inRange)
                throw Exception(described->RangeMessage.isEmpty()
                                    ? XTableStringArgs(XTS_RangeMessage, {BoundShown(described->RangeFrom),
                                                                          BoundShown(described->RangeTo)})
                                    : described->RangeMessage);
        }
        if (described->UniqueCheck != 0 && described->SubType != 15 && !WorkTableMode) {
            const QString column = m_server->GetColumnReference(described->FieldName, QString(), false, QString());
            const int serverType = GetTblInfo()->ServerType;
            QString condition;
            TKQuery check;
            check.DatabaseName = DatabaseName;
            // Both sides are trimmed and put in upper case, so an entered " ab " collides with a
            // stored "Ab". SQL Server and Oracle get the nested RTRIM and LTRIM, other servers
            // TRIM.
            if (IsTextField(field->DataType()) && described->UniqueTrim) {
                condition = (serverType == stMssql || serverType == stOracle)
                                ? QStringLiteral("UPPER(RTRIM(LTRIM(") + column + QStringLiteral(")))")
                                : QStringLiteral("UPPER(TRIM(") + column + QStringLiteral("))");
                condition += u'=' + FmtSQL(TMValue(text.trimmed().toUpper()));
            } else {
                condition = column + QStringLiteral("=:VALUE");
            }
            check.SetSQL(m_server->MakeSelectSql(column, m_server->GetTableReference(GetTblInfo()->TableName, QString()),
                                                 condition));
            // The trimmed condition carries its value as a literal and names no parameter, hence
            // the test. Otherwise the value is bound with the field's own type.
            if (TParam* param = check.Params().FindParam(QStringLiteral("VALUE")))
                param->SetTyped(field->DataType(), field->Value());
            check.Open();
            const bool duplicate = !check.IsEmpty();
            check.Close();
            if (duplicate) {
                const QString message =
                    described->UniqueMessage.isEmpty() ? XTableString(XTS_DuplicateValue) : described->UniqueMessage;
                // The kind of uniqueness check serves as the mode of the report: with 2 the user
                // is warned and the remaining checks go on. A refusal raises EAbort because the
                // user has already been told.
                if (ReportFieldError(feDuplicate, field, described->UniqueCheck, message) != 2)
                    throw EAbort();
            }
        }
        if (described->VerifyCheck) {
            // A formula that cannot be evaluated proves nothing: the value
            // is refused with the formula named.
            const QString refused = XTableString(XTS_BadTableDescription) +
                                    XTableStringFmt(XTS_BadExpressionType, described->VerifyExpr);
            TFormulaValue result;
            IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
            // Either source will do; the data set's own evaluator is preferred below when both are
            // there.
            if (!formulas && !Evaluator)
                throw EXTableError(TableName, refused);
            try {
                result = Evaluator ? Evaluator->Evaluate(described->VerifyExpr)
                                   : formulas->EvaluateForDataSet(described->VerifyExpr, *this);
            } catch (const EAbort&) {
                // Passed on as it is, since wrapping it as below would turn a silent abort into an
                // error message.
                throw;
            } catch (const std::exception& e) {
                const auto* plain = dynamic_cast<const Exception*>(&e);
                throw EXTableError(TableName,
                                   refused + u'\n' + (plain ? plain->Message() : QString::fromUtf8(e.what())));
            }
            // Only a logical result counts. A formula that yields the number 1 is refused as a
            // fault of the description, not taken as true.
            if (result.Type != 3)
                throw EXTableError(TableName, refused);
            if (!result.Value.toBool())
                throw Exception(described->VerifyMessage.isEmpty() ? QStringLiteral("Неверное значение")
                                                                   : described->VerifyMessage);
        }
        // Comes after the value's own rules, so a value out of range or failing its formula does
        // not reach the reference book.
        CheckReferenceBook(*this, *field);
        if (settings.CheckByProgram && OnFieldCheck)
            OnFieldCheck(field, this);
    }
    // Runs for blank and filled values alike, whatever EmptyFieldValid says, but only when nothing
    // above has raised.
    if (settings.CheckByProcedure)
        RunFieldCheckProcedure(field);
}

// A false answer from the procedure refuses the value with EAbort. A blank procedure name is only
// reported, and the value then stands.
void TXTable::RunFieldCheckProcedure(TField* field)
{
    if (NoFieldChange)
        return;
    const QString alias = GetFieldAlias(field);
    if (FieldCheckProc.trimmed().isEmpty()) {
        ShowErrorMessage(QStringLiteral("Не удалось вызвать бизнес-процедуру проверки поля '") + alias +
                         QStringLiteral("'."));
        return;
    }
    if (!TService<ITfEventProcedures>::Get().RunFieldEventProcedure(FieldCheckProc, FieldCheckEvent, *this, alias))
        throw EAbort();
}

void TXTable::RunFieldChangeProcedure(TField* field)
{
    // A field set by the running procedure can lead back here through its change handler; the flag
    // ends that recursion.
    if (InFieldSetup)
        return;
    InFieldSetup = true;
    const QString alias = GetFieldAlias(field);
    if (FieldChangeProc.trimmed().isEmpty()) {
        // Left set: later changes of the record run no procedure either.
        ShowErrorMessage(QStringLiteral("Не удалось вызвать бизнес-процедуру реакции на изменение поля '") + alias +
                         QStringLiteral("'."));
        return;
    }
    TLocal_Change_Bool setup(&InFieldSetup, false);
    InFieldSetup = true;
    TService<ITfEventProcedures>::Get().RunFieldEventProcedure(FieldChangeProc, FieldChangeEvent, *this, alias);
}

// ---------------------------------------------------------------- location

bool TXTable::LocateByOrder(const QVariantList& values, const QString& fields)
{
    QString names = fields;
    // Fields passed by the caller take precedence over the current order. With neither there is
    // nothing to search by, which raises instead of answering false.
    if (names.isEmpty() && Orders.Current)
        names = Orders.Current->GetOrderText();
    if (names.trimmed().isEmpty())
        throw EXTableError(TableName, QStringLiteral("Не задано условие для поиска !"));
    return Locate(names, values);
}

// Looks for the record by the leading entries of the current order, or by the primary index when
// no order has a text. Answers false when neither gives field names.
bool TXTable::LocateByOrderKeys(const QVariantList& keys)
{
    QString orderText;
    if (Orders.Current && !Orders.Current->GetOrderText().isEmpty()) {
        orderText = Orders.Current->GetOrderText();
    } else {
        const TTblIndex* primary = GetTblInfo()->Indexes.FindPrimary();
        if (!primary || primary->IndexName.trimmed().isEmpty())
            return false;
        orderText = primary->KeyFields;
    }
    QStringList entries;
    SplitTrimmedText(&entries, orderText, QStringLiteral(";"));
    // Fewer keys than entries are allowed: keys 5 and 7 with the order A;B;C search by A;B.
    // Surplus keys are dropped.
    const int count = int(std::min<qsizetype>(keys.size(), entries.size()));
    if (count == 0)
        return false;
    QStringList names;
    // An entry of a descending order carries its direction after a blank;
    // an order from a settings file is checked like one going to ORDER BY.
    for (int i = 0; i < count; ++i) {
        // From "NAME DESC" the search takes NAME, and DESC goes to the direction check, whose
        // result is not used here.
        names << entries[i].section(u' ', 0, 0);
        CheckedDirection(names.last(), entries[i].section(u' ', 1));
    }
    return Locate(names.join(u';'), keys.mid(0, count));
}

// Answers -1, 0 or 1. Null comes before every value, and two nulls are equal. The type of the left
// value decides how the two are compared.
int CompareVariants(const QVariant& a, const QVariant& b, bool asText)
{
    if (a.isNull() || b.isNull()) {
        if (a.isNull())
            return b.isNull() ? 0 : -1;
        return 1;
    }
    const int type = a.metaType().id();
    const bool byValue = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                         type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::Double ||
                         type == QMetaType::Float || type == QMetaType::Bool || type == QMetaType::QDate ||
                         type == QMetaType::QDateTime || type == QMetaType::QTime || type == QMetaType::UChar;
    // With asText even numbers are compared by their texts, so 10 comes before 9.
    if (byValue && !asText) {
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Equivalent)
            return 0;
        if (order != QPartialOrdering::Unordered)
            return order == QPartialOrdering::Greater ? 1 : -1;
        // The types could not be ordered directly, so the right value is converted to the left
        // one's type: 5 against the text "7" is compared as 5 against 7. A failed conversion
        // raises.
        QVariant converted = b;
        if (converted.convert(a.metaType()))
            return CompareVariants(a, converted, false);
        throw Exception(QStringLiteral("Для поля данного типа сравнение не предусмотрено"));
    }
    if (!byValue && type != QMetaType::QString && type != QMetaType::QByteArray)
        throw Exception(QStringLiteral("Для поля данного типа сравнение не предусмотрено"));
    const QString left = a.toString(), right = b.toString();
    // Texts are compared by character code, so case matters and "Z" comes before "a".
    return left == right ? 0 : left > right ? 1 : -1;
}

// Moves to the first row whose value is not less than the wanted one, which is meaningful only
// when the rows are sorted by that field. With 3, 7, 12 and 8 wanted it stops on 12. With 20
// wanted it runs to the end and still answers true, so true does not prove a match.
bool LocateNotLess(TDataSet& dataSet, const QString& fields, const QVariant& value, bool asText)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return false;
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    // Several names may be given, but only the first is compared: "NAME;CODE" searches by NAME.
    const QStringList names = fields.split(separators, Qt::SkipEmptyParts);
    if (names.isEmpty())
        return false;
    const TField* field = dataSet.FieldByName(names.first());
    // Of a list only the first item counts. An empty list gives a null value, which no row is less
    // than, so the search stops on the first row.
    const QVariant wanted = value.metaType().id() == QMetaType::QVariantList ? value.toList().value(0) : value;
    // Numbers and dates by value: as texts 10 would come before 9.
    const bool textual = asText && IsTextField(field->DataType());
    TLocal_DisableControls held(&dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        if (CompareVariants(field->Value(), wanted, textual) >= 0)
            break;
    return true;
}

// Answers true when this call asked for the editing state and false when it was already there, so
// a caller can tell whether the edit is its own to end. An empty data set has no record to edit
// and gets a new one instead.
bool StartEditing(TDataSet& dataSet)
{
    if (dataSet.State() == dsEdit || dataSet.State() == dsInsert)
        return false;
    if (dataSet.IsEmpty())
        dataSet.Insert();
    else
        dataSet.Edit();
    return true;
}
