/*
 * Ties a field of a table to its reference book: checks an entered value there, lets the user
 * choose one, and copies linked columns of the found record into the owner's row. CheckValue takes
 * its route from the column's description and ends in AfterCheck, which fills or clears the
 * column's group. DoChoose picks the kind of choice, writes the value and then fills the group.
 * Busy and the owner's InRecordCheck keep these writes from starting checks anew, while
 * FilledFields and ClearedFields keep a column from being treated twice. TQueryLookupUse keeps the
 * lookup alive during a call.
 */
#include "documents/QueryLookup.h"

#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "dataset/XTableError.h"
#include "documents/DocSearch.h"
#include "documents/PlaceEditActions.h"
#include "documents/RegisterPositions.h"
#include "screenforms/MasOb.h"
#include "evaluator/DataSetFormulas.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/ExprFilter.h"
#include "filters/CondGroup.h"
#include "queries/QueryInfo.h"
#include "platform/db/AttachmentPool.h"
#include "queries/QueryMan.h"
#include "queries/QueryParamFormulas.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/ValList.h"
#include "tables/BranchStamp.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "tables/TfEventProcedures.h"
#include "tableforms/PositionParams.h"
#include "queries/QueryWindows.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"
#include "tables/XTableGrid.h"

#include <map>
#include <optional>

namespace {

const QString ChoiceCaption = QStringLiteral("Выбор из справочника");
const QString LinkErrorText = QStringLiteral("Ошибка настройки связи со справочником.\nСообщение:\n%1");
const QString NoFormText = QStringLiteral("Нет описания табличной формы справочника\nсвязанного с полем '%1'");
const QString WriteErrorText = QStringLiteral("Ошибка при записи в поле.\n");
const QString NoChoiceText = QStringLiteral("Здесь справочник не предусмотрен!");

QString ExceptionText(const std::exception& e)
{
    // The program's own exceptions carry their text as a QString; for others what() is read as
    // UTF-8.
    if (const auto* plain = dynamic_cast<const Exception*>(&e))
        return plain->Message();
    return QString::fromUtf8(e.what());
}

QString BadTypeText(const QString& formula)
{
    return XTableString(XTS_BadTableDescription) + XTableStringFmt(XTS_BadExpressionType, formula);
}

// The column of the owner's description a data-set field belongs to.
TTblField* ColumnOf(TXTable& owner, const TField* field)
{
    return field ? owner.GetTblField(field) : nullptr;
}

// A name that goes into a statement: a plain identifier, else refused.
QString CheckedName(const QString& name, const TTblField& column)
{
    // The trimmed name is both what is tested and what is returned, so the statement gets exactly
    // the tested text.
    const QString trimmed = name.trimmed();
    if (!IsPlainSqlIdentifier(trimmed))
        throw Exception(QStringLiteral("Недопустимое имя поля '%1' в связи со справочником поля '%2'")
                            .arg(trimmed, column.Alias));
    return trimmed;
}

// "= literal" of the field's value, or " IS NULL".
QString ValueCondition(const TField& field)
{
    // In SQL a comparison with NULL by "=" matches no row, so an empty field needs its own form of
    // condition.
    if (field.IsNull())
        return QStringLiteral(" IS NULL");
    const QVariant value = field.Value();
    if (IsTextField(field.DataType()))
        return QStringLiteral(" = ") + FmtSQL(TMValue(value.toString()));
    return QStringLiteral(" = ") + VariantToSqlText(value);
}

// Import entry of the column for the group and form, or null.
const TImportedLookup* MatchingImport(const TTblField& column, int group, const QString& form)
{
    // The group must be equal and the form equal regardless of case; the first such entry wins.
    for (int i = 0; i < column.ImportedLookups.Count(); ++i) {
        const TImportedLookup* entry = column.ImportedLookups.GetItem(i);
        if (entry->GroupNo == group && entry->Form.compare(form, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

// What a column of the group takes from the reference record.
struct TGroupLink {
    bool Linked = false;
    // The field of the reference record to read; it is set even for a column that is not linked,
    // so Linked must be looked at first.
    QString Field;
    // Whether the column's own lookup is run after it got its value, which carries the fill on to
    // a further group.
    bool Check = false;
    // What that further lookup does when the value is missing from its book.
    int Mode = amRestore;
};
TGroupLink GroupLinkOf(const TTblField& column, int group, const QString& form)
{
    TGroupLink link;
    // An import entry goes before the column's own link, and it alone can ask for a further check.
    // A column linked by its own description keeps Check false and the mode amRestore.
    if (const TImportedLookup* entry = MatchingImport(column, group, form)) {
        link.Linked = true;
        link.Field = entry->Field;
        link.Check = entry->UseOwnLink;
        link.Mode = entry->OnAbsent;
        return link;
    }
    link.Field = column.LookupField;
    link.Linked = column.LookupGroup == group && column.LookupLink != 0 &&
                  column.LookupForm.compare(form, Qt::CaseInsensitive) == 0;
    return link;
}

// The reference field of the record by its name, else by the description's alias.
TField* ReferenceField(TDataSet& reference, const QString& name)
{
    // The name is tried as a field of the data set first. If that fails, the description is asked,
    // which may know the name as an alias of another field.
    if (TField* f = reference.FindField(name))
        return f;
    if (auto* table = dynamic_cast<TXTable*>(&reference))
        if (const TTblInfoBase* info = table->GetTblInfo())
            if (const TTblField* described = info->FindField(name))
                return reference.FindField(described->FieldName);
    return nullptr;
}

// Read-only cleared for a write and put back after it.
struct TWritable {
    explicit TWritable(TField* f) : Field(f), Was(f->ReadOnly) { f->ReadOnly = false; }
    ~TWritable() { Field->ReadOnly = Was; }
    TField* Field;
    bool Was;
};

// EAbort stops an operation silently, so handlers ask this before they show a message.
bool IsAbort(const std::exception& e) { return dynamic_cast<const EAbort*>(&e) != nullptr; }

void ShowLinkError(TXTable& owner, const std::exception& e)
{
    if (!IsAbort(e))
        ShowTableMessageBox(LinkErrorText.arg(ExceptionText(e)), &owner, QString(), MB_OK | MB_ICONHAND);
}

// A formula over the owner's record; false when it failed (shown).
bool EvaluateOver(TEvaluate& evaluator, TXTable& owner, const QString& formula)
{
    evaluator.SetText(formula);
    return EvaluateForDataSet(&evaluator, &owner, QString());
}

// The text result of a formula; false with the type message when another
// type came, or when the evaluation failed.
bool TextResult(TEvaluate& evaluator, TXTable& owner, const QString& formula, QString& text)
{
    if (!EvaluateOver(evaluator, owner, formula))
        return false;
    // The type is tested before the text is read, since a number or a logical result here means a
    // wrongly set up formula and would make a senseless condition.
    if (evaluator.GetResult().GetType() != evText) {
        ShowTableMessageBox(BadTypeText(formula), &owner, QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    text = evaluator.GetResult().AsString();
    return true;
}

// The record filter of a check over the owner's and the reference
// record; taken off when the check ends.
class TCheckFilter {
public:
    TCheckFilter(TXTable& owner, TXTable& reference, const QString& formula) : m_reference(reference)
    {
        // The formula sees two records at once: the owner's fields under its table name and the
        // reference's under its own. The reference scope is told when both tables have the same
        // name.
        auto* evaluator = new TEvaluate(formula, 0, true);
        evaluator->AddIds(new TEvIdsDB(&owner, owner.TableName, false), true, true);
        evaluator->AddIds(new TEvIdsDB(&reference, reference.TableName, reference.TableName == owner.TableName),
                          true, true);
        m_filter = std::make_unique<TExprFilter>(evaluator);
        m_filter->TableName = owner.TableName;
        // The handler holds a bare pointer to m_filter, so the destructor takes the handler off
        // before the filter goes. An object of this class must also end before its reference table
        // does.
        reference.SetFilterHandler([filter = m_filter.get()](TDataSet* ds) {
            bool accept = true;
            filter->FilterRecord(ds, accept);
            return accept;
        });
        reference.SetFiltered(true);
    }
    ~TCheckFilter()
    {
        m_reference.SetFiltered(false);
        m_reference.SetFilterHandler(nullptr);
    }
    TCheckFilter(const TCheckFilter&) = delete;
    TCheckFilter& operator=(const TCheckFilter&) = delete;

private:
    TXTable& m_reference;
    std::unique_ptr<TExprFilter> m_filter;
};

// The query of a check or choice closed, its record filter off, on any path.
struct TCloseQuery {
    TKQuery& Query;
    ~TCloseQuery()
    {
        // RefQuery belongs to the lookup and is used again by the next check or choice, which must
        // find it closed and without the old filter.
        Query.SetFiltered(false);
        Query.SetFilterHandler(nullptr);
        Query.Close();
    }
};

QString QueryCatalogueFile()
{
    const QString main = GlobalQueryMan().MainFile;
    return main.isEmpty() ? QStringLiteral("QUERCOMM.DAT") : main;
}

}  // namespace

// ---------------------------------------------------------------- the object

TXQueryLookup::TXQueryLookup(TXTable* owner) : Owner(owner), RefQuery(std::make_unique<TKQuery>())
{
    // The three evaluators get the owner's fields once, here, and later calls just change the text
    // of the formula. A lookup without an owner has no fields to offer.
    for (auto* evaluator : {&RestrictEvaluator, &CaptionEvaluator, &FilterEvaluator}) {
        *evaluator = std::make_unique<TEvaluate>(QString(), 0, true);
        if (owner)
            (*evaluator)->AddIds(new TEvIdsDB(owner, owner->TableName, false), true, true);
    }
    if (owner) {
        RefQuery->DatabaseName = owner->GetDatabaseName();
        LookupOption1 = owner->LookupOption1;
        LookupOption2 = owner->LookupOption2;
    }
}

TXQueryLookup::~TXQueryLookup() = default;

TQueryLookupUse::TQueryLookupUse(TXTable& owner) : m_lookup(owner.GetQueryLookup())
{
    // An owner without a lookup of its own gets one for the length of this use, held by m_own and
    // gone with it.
    if (!m_lookup) {
        m_own = std::make_unique<TXQueryLookup>(&owner);
        m_lookup = m_own.get();
    }
    ++m_lookup->Uses;
}

TQueryLookupUse::TQueryLookupUse(TXQueryLookup& lookup) : m_lookup(&lookup) { ++m_lookup->Uses; }

TQueryLookupUse::~TQueryLookupUse()
{
    // The last use deletes a lookup that was released while in use. A temporary one is left to
    // m_own, otherwise it would be deleted twice.
    if (--m_lookup->Uses == 0 && m_lookup->Released && !m_own)
        delete m_lookup;
}

void TXQueryLookup::PrepareReference(TXTable& reference, const QString& table) const
{
    reference.SetUseSharedDatabase(LookupOption1);
    reference.LookupOption1 = LookupOption1;
    reference.NoOpenChecks = LookupOption2;
    reference.LookupOption2 = LookupOption2;
    // ChooseFromTableForm passes an empty name, because there the table form decides on the table.
    if (!table.isEmpty()) {
        // A check's reference book is read for a moment, often: its own
        // connection is taken from the ones kept.
        FbAttachmentPool::TReuseScope reuse;
        reference.SetTableAlias(table);
    }
}

void TXQueryLookup::JoinChanged(QStringList* changed, TField* field)
{
    // The list may be null when the caller does not want the names, and a name already in it, in
    // whatever case, is not added again.
    if (changed && field && !changed->contains(field->FieldName(), Qt::CaseInsensitive))
        changed->append(field->FieldName());
}

void TXQueryLookup::WriteField(TField* field, const QVariant& value)
{
    if (value.isNull())
        field->Clear();
    else
        field->SetValue(value);
}

bool TXQueryLookup::EnsureOwnerEditing()
{
    TXTable& owner = *Owner;
    // An open table without rows has nothing to edit, so a row is appended. The answer true means
    // that editing began here, and callers use it to cancel what they started when the choice
    // comes to nothing.
    if (owner.Active() && owner.IsEmpty() && owner.State() != dsInsert) {
        owner.Append();
        return true;
    }
    return StartEditing(owner);
}

// ---------------------------------------------------------------- checks

bool TXQueryLookup::CheckValue(TField* field, bool ask, bool force, const QVariant* previous, int absentMode)
{
    const TTblField* column = ColumnOf(*Owner, field);
    // While this object writes a field, Busy makes the checks raised by that write pass at once.
    // The chained check in FillGroupFields passes force to get through all the same.
    if (!column || (Busy && !force))
        return true;
    if (column->ColumnKind == 2)
        return CheckLookupColumn(field, ask, previous, absentMode);
    // Links 2 and 3 are the ones that check a value; 3 is the strict kind in ReportFieldError.
    if (column->LookupLink != 2 && column->LookupLink != 3)
        return true;
    // An asked check begins a new run and forgets the columns treated before. A chained check
    // comes with ask false and goes on with the same lists, so one run fills or clears a column
    // once.
    if (ask) {
        ClearedFields.clear();
        FilledFields.clear();
    }
    switch (column->LookupSource) {
    case 2: {
        TCloseQuery closeQuery{*RefQuery};
        // The outcome goes to AfterCheck, which raises or clears the group, so on this route the
        // method itself answers true even for a value that was not found.
        const bool found = CheckQueryForm(field, *column, column->LookupField, true);
        if (!RefQuery->Active())
            return true;  // the stored query has no text: told, and passed
        AfterCheck(field, *column, found, ask, true, previous, absentMode, RefQuery.get(), false);
        return true;
    }
    // A register column is not checked against anything.
    case 1:
        return true;
    default:
        CheckTableForm(field, *column, ask, previous, absentMode);
        return true;
    }
}

// The stored query run with its parameters over the owner and located on
// the value; the query stays closed when its description is empty.
bool TXQueryLookup::CheckQueryForm(TField* field, const TTblField& column, const QString& resultField,
                                   bool exactText)
{
    RefQuery->Close();
    TQueryInfo info;
    FillQueryParamsFromField(info, column, nullptr);
    if (info.Alias.trimmed().isEmpty() || info.SQL.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("В файле ") + QueryCatalogueFile() +
                           QStringLiteral(" отсутствует описание запроса ") + column.LookupForm,
                       ChoiceCaption, MB_OK | MB_ICONEXCLAMATION);
        // True with the query still closed means that there was nothing to check by; the callers
        // tell this from a hit by looking at Active().
        return true;
    }
    EvalQueryParams(info, Owner);
    TQueryMan::PrepareDataSet(RefQuery.get(), info);
    try {
        RefQuery->Open();
    } catch (...) {
        RefQuery->Close();
        throw;
    }
    const QString name = resultField.trimmed();
    // A query without the expected column counts as a miss.
    if (!RefQuery->FindField(name))
        return false;
    if (!RefQuery->Locate(name, {field->Value()}))
        return false;
    if (!exactText)
        return true;
    // Trailing blanks of the query's column are cut before comparing, so "12" matches a stored "12
    // ". The field's own text is taken as it stands.
    QString located = RefQuery->FieldByName(name)->AsString();
    while (located.endsWith(u' '))
        located.chop(1);
    return field->AsString() == located;
}

bool TXQueryLookup::CheckTableForm(TField* field, const TTblField& column, bool ask, const QVariant* previous,
                                   int absentMode)
{
    // The book is narrowed on the server by the value, the restriction, the server filter and the
    // branch before it opens; the record filter and the walk over branches work on the rows that
    // came. AfterCheck must run while the reference is still open, since the fill reads its
    // current row.
    TXTable& owner = *Owner;
    TTfInfo tf;
    GlobalTfMan().LoadTfInfo(column.LookupForm, tf, false, true, false);
    // Only the columns the fill will read are built into the reference set.
    try {
        QStringList needed;
        const TTblInfoBase* info = owner.GetTblInfo();
        for (int i = 0; info && i < info->Fields.Count(); ++i) {
            const TTblField* other = info->Fields.GetItem(i);
            if (!other->DataField || other->DataField->Calculated() || other->ColumnKind == 2)
                continue;
            // Without a group just the checked column itself counts, so no other column adds a
            // field.
            if (other != &column && column.LookupGroup < 1)
                continue;
            const TImportedLookup* entry = MatchingImport(*other, column.LookupGroup, column.LookupForm);
            const QString ref = entry ? entry->Field : other->LookupField;
            if (entry || (other->LookupGroup == column.LookupGroup && other->LookupLink != 0 &&
                          other->LookupForm.compare(column.LookupForm, Qt::CaseInsensitive) == 0))
                if (!needed.contains(ref, Qt::CaseInsensitive))
                    needed << ref;
        }
        // The walk goes backwards because deleting a column moves the later ones down. Columns of
        // kind 0 stay whether needed or not.
        for (int i = tf.Columns.Count() - 1; i >= 0; --i) {
            const TTfColumn* c = tf.Columns.GetItem(i);
            if (c->ColumnKind != 0 && !needed.contains(c->CalcName, Qt::CaseInsensitive) &&
                !needed.contains(c->FieldName, Qt::CaseInsensitive))
                tf.Columns.Delete(i);
        }
    } catch (const std::exception& e) {
        // The error is shown and the check goes on with the columns that are left at that point.
        ShowExceptionMessage(&e);
    }
    QString table = QString(column.LookupTable).trimmed();
    if (table.isEmpty())
        table = tf.TblAlias;

    TXTable reference;
    PrepareReference(reference, table);

    std::unique_ptr<TEvaluate> evaluator;
    // One evaluator is made at the first need and serves both formulas below.
    auto fresh = [&]() -> TEvaluate& {
        if (!evaluator)
            evaluator = std::make_unique<TEvaluate>(QString(), 0, true);
        return *evaluator;
    };
    if (column.LookupRestrictCheck && !column.LookupRestrict.isEmpty() && tf.Restrict.NumKeyFields > 0 &&
        !tf.Restrict.KeyFields[0].trimmed().isEmpty()) {
        TEvaluate& e = fresh();
        e.SetText(column.LookupRestrict);
        if (owner.PrepareExpression(&e, true)) {
            const QString value = e.GetResult().AsString().trimmed();
            // A blank result sets no restriction instead of searching for an empty key.
            if (!value.isEmpty()) {
                tf.Restrict.KeyVals[0] = value;
                tf.Restrict.NumKeyVals = 1;
                tf.Restrict.CheckPrefix = column.LookupPrefix;
            }
        }
    }
    if (column.LookupServerFilterCheck && !column.LookupServerFilter.isEmpty()) {
        TEvaluate& e = fresh();
        e.SetText(column.LookupServerFilter);
        if (owner.PrepareExpression(&e, true)) {
            const QString text = e.GetResult().AsString();
            if (!text.trimmed().isEmpty())
                reference.ServFilters.Add(ServerFilterCondition(text, column.Alias));
        }
    }
    const QString refField = CheckedName(column.LookupField, column);
    reference.SetLookupCheckFilter(QStringLiteral("MAIN.") + SqlColumnName(refField) + ValueCondition(*field));
    SetTfInfo(reference, &tf);
    if (tf.Restrict.NumKeyVals > 0) {
        const QString where = tf.Restrict.BuildWhere(QStringLiteral("MAIN"), static_cast<const TTblInfo*>(reference.GetTblInfo()));
        if (!where.isEmpty())
            reference.ServFilters.Add(where);
    }
    // The other branches' rows stay on the server.
    TTfMan::SetBranchFilter(reference);
    // The owner's form event gets the reference when all conditions are set and the table is not
    // yet open.
    if (owner.OnFormEvent)
        owner.OnFormEvent(&reference);
    reference.Open();

    // The flag is set to the value it has so that it is put back on leaving: further down it may
    // be switched off for the error dialog.
    TLocal_Change_Bool autoFill(&const_cast<TTblField&>(column).LookupAutoFill, column.LookupAutoFill);
    std::optional<TCheckFilter> filter;
    if (column.LookupFilterCheck && !column.LookupFilter.isEmpty())
        filter.emplace(owner, reference, column.LookupFilter);
    // This is asked after the record filter is on, so a value the filter hides counts as missing.
    bool found = !reference.IsEmpty();
    // Rows of another branch never count, whatever filter is in force.
    ITableFormBranches* branches = TService<ITableFormBranches>::Find();
    if (branches && branches->Enabled() && reference.GetTblInfo()->FindField(QLatin1String(kBranchField))) {
        const QString code = branches->CurrentBranchCode();
        if (code != QLatin1String("*")) {
            TField* branch = ReferenceField(reference, QLatin1String(kBranchField));
            found = false;
            // The walk stops on the first row of the current branch and leaves the table there, so
            // the fill takes its values from that row and not from another branch's.
            for (reference.First(); branch && !reference.Eof(); reference.Next())
                if (branch->AsString() == code) {
                    found = true;
                    break;
                }
            if (!found) {
                if (reference.Active())
                    reference.First();
                // With this off, ReportFieldError does not offer to add the value to the book.
                if (ask)
                    const_cast<TTblField&>(column).LookupAutoFill = false;
            }
        }
    }
    AfterCheck(field, column, found, ask, true, previous, absentMode, &reference, false);
    return found;
}

void TXQueryLookup::AfterCheck(TField* field, const TTblField& column, bool found, bool ask, bool fireCheck,
                               const QVariant* previous, int absentMode, TDataSet* reference, bool decode)
{
    TXTable& owner = *Owner;
    // Answer 2 lets the value stand. After 0 the user is back in the field, and after 1 Choose has
    // already written another value and filled its group, so EAbort keeps the steps below from
    // working on the rejected one.
    if (!found && ask) {
        if (ReportFieldError(owner, feNotInReferenceBook, *field, 0, QString()) != 2)
            throw EAbort();
    }
    // The data set's own check fires the event after this one; fired here
    // as well it would run twice for one value.
    if (found && fireCheck && !InDataSetCheck && owner.ColumnSettingsOf(column).CheckByProgram &&
        owner.OnFieldCheck) {
        owner.OnFieldCheck(field, &owner);
        FieldCheckFired = true;
    }
    // The fields written now are not checked one by one.
    TLocal_Change_Bool inCheck(&owner.InRecordCheck, true);
    // A running reference procedure collects names over several lookups, and KeepChangedList then
    // protects the list from being emptied.
    if (ask && !KeepChangedList && ChangedFields)
        ChangedFields->clear();
    StartEditing(owner);
    int group = column.LookupGroup;
    if (decode)
        DecodeLevels(&column, &column, group, reference);
    // On a hit the checked field itself is not reported as changed, as its value came from the
    // user. On a miss absentMode decides what becomes of the field and its group.
    if (found)
        FillLinkedFields(reference, true, ChangedFields, field, true);
    else
        ClearGroupFields(field, absentMode, previous, column.LookupForm, column.LookupGroup, ChangedFields);
}

bool TXQueryLookup::CheckLookupColumn(TField* field, bool ask, const QVariant* previous, int absentMode)
{
    // A column of this kind is searched by LookupResult and not by LookupField, and on the table
    // route AfterCheck also decodes the found row into the key fields. Busy ends the check at once
    // here; there is no force.
    const TTblField* column = ColumnOf(*Owner, field);
    if (!column || Busy)
        return true;
    if (ask) {
        ClearedFields.clear();
        FilledFields.clear();
    }
    TXTable& owner = *Owner;
    if (column->LookupSource == 2) {
        TCloseQuery closeQuery{*RefQuery};
        const bool found = CheckQueryForm(field, *column, QString(column->LookupResult), false);
        if (!RefQuery->Active())
            return true;
        AfterCheck(field, *column, found, ask, false, previous, absentMode, RefQuery.get(), false);
        return found;
    }
    if (column->LookupSource != 0)
        return true;
    QString table = QString(column->LookupTable).trimmed();
    // A column that names no table takes the one its form is based on, and without such a form it
    // cannot be checked at all, which raises.
    if (table.isEmpty()) {
        TTfItemPtr item = GlobalTfMan().FindItem(column->LookupForm);
        if (!item)
            throw EXTableError(owner.TableName, NoFormText.arg(column->Alias));
        table = item->TblAlias;
    }
    TTblInfo described;
    // A table whose description cannot be had lets the value pass, while EAbort still goes up to
    // the caller.
    try {
        if (!GlobalTblMan().FillTblInfo(table, described, 0))
            return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        return true;
    }
    TXTable reference;
    PrepareReference(reference, table);

    QString restriction;
    std::unique_ptr<TEvaluate> evaluator;
    if (column->LookupRestrictCheck && !column->LookupRestrict.isEmpty() && !column->LookupForm.isEmpty()) {
        TTfInfo tf;
        GlobalTfMan().LoadTfInfo(column->LookupForm, tf, false, false, false);
        if (tf.Restrict.NumKeyFields > 0 && !tf.Restrict.KeyFields[0].trimmed().isEmpty()) {
            evaluator = std::make_unique<TEvaluate>(column->LookupRestrict, 0, true);
            if (owner.PrepareExpression(evaluator.get(), true)) {
                const QString value = evaluator->GetResult().AsString().trimmed();
                if (!value.isEmpty()) {
                    tf.Restrict.KeyVals[0] = value;
                    tf.Restrict.NumKeyVals = 1;
                    tf.Restrict.CheckPrefix = column->LookupPrefix;
                    // The restriction is built without a table prefix, to match the condition it
                    // is joined to below.
                    restriction = tf.Restrict.BuildWhere(QString(), &described);
                }
            }
        }
    }
    if (column->LookupServerFilterCheck && !column->LookupServerFilter.isEmpty()) {
        TEvaluate e(column->LookupServerFilter, 0, true);
        if (owner.PrepareExpression(&e, true)) {
            const QString text = e.GetResult().AsString();
            if (!text.trimmed().isEmpty())
                reference.ServFilters.Add(ServerFilterCondition(text, column->Alias));
        }
    }
    // The value and the restriction go into one condition, so that just a row meeting both counts
    // as found.
    QString condition = CheckedName(column->LookupResult, *column) + ValueCondition(*field);
    if (!restriction.isEmpty())
        condition += QStringLiteral(" and ") + restriction;
    reference.SetLookupCheckFilter(condition);
    TTfMan::SetBranchFilter(reference);
    reference.Open();
    std::optional<TCheckFilter> filter;
    if (column->LookupFilterCheck && !column->LookupFilter.isEmpty())
        filter.emplace(owner, reference, column->LookupFilter);
    const bool found = !reference.IsEmpty();
    // With fireCheck false the owner's OnFieldCheck is not called from here.
    AfterCheck(field, *column, found, ask, false, previous, absentMode, &reference, true);
    return found;
}

// ---------------------------------------------------------------- filling

void TXQueryLookup::FillLinkedFields(TDataSet* reference, bool fill, QStringList* changed, TField* field,
                                     bool skipOwn)
{
    const TTblField* column = ColumnOf(*Owner, field);
    if (!column)
        return;
    // The lists of treated columns are not emptied, because this goes on with the run its check
    // belongs to.
    FillGroupFields(reference, fill, false, column->LookupForm, column->LookupGroup, changed, field, skipOwn);
}

void TXQueryLookup::WriteGroup(TField* field, QStringList* changed, bool skipOwn,
                               const std::function<bool(const TTblField&, TField&)>& write)
{
    // Goes over the columns of the owner's description and lets the callback decide on each; its
    // true puts the name into the changed list. The column the values come from is not passed to
    // the callback, merely reported unless skipOwn is set.
    TWaitCursor wait;
    const TTblInfoBase* info = Owner->GetTblInfo();
    for (int i = 0; info && i < info->Fields.Count(); ++i) {
        const TTblField* column = info->Fields.GetItem(i);
        TField* f2 = column->DataField;
        if (f2 && f2 == field) {
            if (!skipOwn)
                JoinChanged(changed, f2);
            continue;
        }
        if (!f2)
            continue;
        try {
            TWritable writable(f2);
            if (write(*column, *f2))
                JoinChanged(changed, f2);
        } catch (const std::exception& e) {
            // A failing column is reported and the walk goes on with the next, so one wrong link
            // does not stop the others from being filled.
            ShowLinkError(*Owner, e);
        }
    }
}

void TXQueryLookup::FillGroupFields(TDataSet* reference, bool fill, bool emptyLists, const QString& referenceForm,
                                    int group, QStringList* changed, TField* field, bool skipOwn)
{
    TXTable& owner = *Owner;
    // A choice starts a new run with empty lists, while the fill after a check goes on with those
    // of the check.
    if (emptyLists) {
        ClearedFields.clear();
        FilledFields.clear();
    }
    WriteGroup(field, changed, skipOwn, [&](const TTblField& column, TField& f2) {
        // When fill is false or the group is not above zero, no linked column is written, yet
        // WriteGroup still reports the field itself.
        if (!fill || f2.Calculated() || column.ColumnKind == 2 || group <= 0 || !reference)
            return false;
        const TGroupLink link = GroupLinkOf(column, group, referenceForm);
        // A column already filled in this run is passed over. This also ends the chain when
        // columns' links lead back to one another.
        if (!link.Linked || FilledFields.contains(&f2))
            return false;
        StartEditing(owner);
        // The old value is needed by the chained check, whose mode may ask to put it back when the
        // new one is not in its book.
        const QVariant previous = f2.Value();
        TField* source = ReferenceField(*reference, link.Field);
        if (!source)
            throw Exception(QStringLiteral("Поле с именем '") + link.Field +
                            QStringLiteral("' отсутствует в справочнике, указанном для поля с псевдонимом '") +
                            column.Alias + u'\'');
        {
            // Busy covers just the write, so the check that the write raises passes at once and
            // the deliberate one below is the only lookup.
            TLocal_Change_Bool busy(&Busy, true);
            WriteField(&f2, source->Value());
        }
        // Noted before the chained check, which may come round to this column again.
        FilledFields << &f2;
        // The chained check asks nothing of the user: ask is false, so a missing value is settled
        // by link.Mode alone.
        if (link.Check)
            CheckValue(&f2, false, true, &previous, link.Mode);
        return true;
    });
}

void TXQueryLookup::ClearGroupFields(TField* field, int absentMode, const QVariant* previous,
                                     const QString& referenceForm, int group, QStringList* changed)
{
    TXTable& owner = *Owner;
    // Keeping and restoring leave the linked columns alone, and restoring needs a previous value
    // or does nothing. amClearAll empties the field and goes on to the linked columns; the
    // remaining modes empty the linked columns and keep the field.
    switch (absentMode) {
    case amKeepValue:
        return;
    case amRestore:
        if (previous && field) {
            TLocal_Change_Bool busy(&Busy, true);
            WriteField(field, *previous);
        }
        return;
    case amClearAll:
        if (field) {
            TLocal_Change_Bool busy(&Busy, true);
            field->Clear();
        }
        break;
    default:
        break;
    }
    const TTblInfoBase* info = owner.GetTblInfo();
    for (int i = 0; info && i < info->Fields.Count(); ++i) {
        const TTblField* column = info->Fields.GetItem(i);
        TField* f2 = column->DataField;
        // ClearedFields does for clearing what FilledFields does for filling: no column is emptied
        // twice, and links that run in a circle come to an end.
        if (!f2 || f2 == field || f2->Calculated() || ClearedFields.contains(f2))
            continue;
        const TGroupLink link = GroupLinkOf(*column, group, referenceForm);
        if (!link.Linked)
            continue;
        try {
            TWritable writable(f2);
            StartEditing(owner);
            const QVariant before = f2->Value();
            {
                TLocal_Change_Bool busy(&Busy, true);
                f2->Clear();
            }
            ClearedFields << f2;
            JoinChanged(changed, f2);
            // The column's own group hangs on the value just emptied, so it is treated by the
            // entry's mode. With amRestore the old value goes back into this column and its group
            // stays untouched.
            if (link.Check)
                ClearGroupFields(f2, link.Mode, &before, column->LookupForm, column->LookupGroup, changed);
        } catch (const std::exception& e) {
            ShowLinkError(owner, e);
        }
    }
}

void TXQueryLookup::DecodeLevels(const TTblField* top, const TTblField* column, int& group, TDataSet* reference)
{
    TXTable& owner = *Owner;
    const TTblInfoBase* info = owner.GetTblInfo();
    // Own keys and reference keys are paired by position: "A;B" against "X;Y" fills A from X and B
    // from Y.
    QStringList ownKeys, refKeys;
    SplitTrimmedText(&ownKeys, column->LookupOwnKeys, QStringLiteral(";"));
    SplitTrimmedText(&refKeys, column->LookupKeys, QStringLiteral(";"));
    // Each key field's text before this run, to be put back on a failure.
    QList<std::pair<TField*, QString>> kept;
    const QString refTable = dynamic_cast<TXTable*>(reference) ? static_cast<TXTable*>(reference)->TableName
                                                                : QString();
    for (qsizetype i = 0; i < ownKeys.size(); ++i) {
        if (ownKeys[i].isEmpty())
            continue;
        // Record checks are let through while a key is written, and Busy keeps this lookup from
        // starting another search because of it. Both go back to their former state after each
        // key.
        TLocal_Change_Bool inCheck(&owner.InRecordCheck, false);
        TLocal_Change_Bool busy(&Busy, true);
        const TTblField* key = info ? info->FindField(ownKeys[i]) : nullptr;
        if (!key)
            continue;
        // A key that is itself a lookup column has no value to write, so its own keys are decoded
        // one level deeper; top stays the same for the wording of errors.
        if (key->ColumnKind == 2) {
            DecodeLevels(top, key, group, reference);
            continue;
        }
        QString refName = i < refKeys.size() ? refKeys[i] : QString();
        if (column != top) {
            // Below the first level the key's own link names the reference field. That holds just
            // when its form is based on the table the record came from, which is tested here.
            TTfItemPtr item = key->LookupForm.isEmpty() ? nullptr : GlobalTfMan().FindItem(key->LookupForm);
            if (!item || item->TblAlias.compare(refTable, Qt::CaseInsensitive) != 0)
                throw Exception(QStringLiteral("При многоуровневой расшифровке по справочным таблицам у ключевого поля '") +
                                key->Alias +
                                QStringLiteral("' должна быть описана связь со справочной ТФ на основе таблицы '") +
                                refTable + u'\'');
            refName = key->LookupField;
        }
        // A column without a group takes over the group of its key, and a choice then fills that
        // group's columns.
        if (column->LookupGroup == 0)
            group = key->LookupGroup;
        try {
            TField* source = ReferenceField(*reference, refName);
            if (!source)
                throw Exception(QStringLiteral("Поле с именем '") + refName +
                                QStringLiteral("' отсутствует в справочнике, указанном для поля с псевдонимом '") +
                                top->Alias + u'\'');
            TField* target = key->DataField;
            if (!target)
                continue;
            // The old text is noted before the write, so the key whose write fails is put back
            // too.
            kept.append({target, target->AsString()});
            TWritable writable(target);
            // An empty reference clears the key instead of reading a row that is not there.
            WriteField(target, reference->IsEmpty() ? QVariant() : source->Value());
        } catch (...) {
            // The keys written so far get their old texts back with record checks off, since a
            // half-restored set of keys need not pass them. A key that refuses is passed over so
            // that the others are still restored, and the first error then goes on to the caller.
            owner.InRecordCheck = true;
            for (const auto& [target, text] : kept) {
                try {
                    TWritable writable(target);
                    if (text.isEmpty())
                        target->Clear();
                    else
                        target->SetValue(text);
                } catch (...) {
                }
            }
            throw;
        }
    }
}

// ---------------------------------------------------------------- server filters

QString ServerFilterCondition(const QString& text, const QString& columnName)
{
    // The condition is joined to others, so it must stay whole within the added parentheses: "A=1
    // or B=2" becomes "(A=1 or B=2)", and the "or" cannot reach beyond it. An open quote or an
    // uneven parenthesis would break out of them and is refused. A blank text would give "()", so
    // the callers test for that first.
    const QString condition = text.trimmed();
    // Signs within quotes are just text and do not count. A doubled quote inside a literal
    // switches the state twice and so changes nothing.
    bool inSingle = false, inDouble = false;
    bool refused = false;
    int depth = 0;
    for (const QChar c : condition) {
        if (c == u'\'' && !inDouble)
            inSingle = !inSingle;
        else if (c == u'"' && !inSingle)
            inDouble = !inDouble;
        else if (!inSingle && !inDouble) {
            // A semicolon would end the statement. A closing parenthesis without an opening one is
            // refused on the spot, as in ") or (", whose count would come out even at the end.
            if (c == u';')
                refused = true;
            else if (c == u'(')
                ++depth;
            else if (c == u')' && --depth < 0)
                refused = true;
        }
    }
    if (refused || inSingle || inDouble || depth != 0)
        throw Exception(QStringLiteral("Недопустимое условие серверного фильтра справочника поля '%1':\n%2")
                            .arg(columnName, condition));
    return u'(' + condition + u')';
}

// ---------------------------------------------------------------- the error dialog

int ReportFieldError(TXTable& owner, int kind, TField& field, int uniqueMode, const QString& uniqueMessage)
{
    // The answer steers the caller: 0 is back to the field, 1 another value chosen, 2 carry on,
    // and 3 a duplicate that was told in mode 1.
    const bool empty = field.IsNull() || field.AsString().trimmed().isEmpty();
    QString text = field.Text();
    // A value that shows no display text is quoted by its raw text, and by a single blank if that
    // is empty as well.
    if (!empty && text.isEmpty())
        text = field.AsString().isEmpty() ? QStringLiteral(" ") : field.AsString();
    const TTblField* column = owner.GetTblField(&field);
    // A duplicate does not go through the dialog. Mode 1 tells and answers 3; mode 2 asks, with OK
    // ending the grid's editing, and answers 2 either way; another mode answers 2 without a
    // message.
    if (kind == feDuplicate) {
        const QString message = !uniqueMessage.isEmpty()
                                    ? uniqueMessage
                                    : u'\'' + field.Text() + QStringLiteral("'\n") + XTableString(XTS_DuplicateValue);
        if (uniqueMode == 1) {
            ShowTableMessageBox(message, &owner, QString(), MB_OK | MB_ICONHAND);
            return 3;
        }
        if (uniqueMode == 2) {
            if (ShowTableMessageBox(message, &owner, QString(), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
                owner.SetGridEditing(false, &field);
            return 2;
        }
        return 2;
    }
    const QString message = empty ? QStringLiteral("Пустое значение поля")
                                  : QStringLiteral("Значение '%1' в справочнике не найдено").arg(text);
    const bool strict = column && column->LookupLink == 3;
    bool addable = false;
    // Adding is offered for a filled value in a column that allows it, if the right to the form is
    // below 6 and has no bit 4. Without the rights service 2 is taken, which passes; a right of 5
    // does not, as 5 & 4 is 4.
    if (column && column->LookupAutoFill && !empty) {
        ITableFormAccess* rights = TService<ITableFormAccess>::Find();
        const int access = rights ? rights->GetTableFormAccess(column->LookupForm) : 2;
        addable = access < 6 && (access & 4) == 0;
    }
    const int result = TService<IFieldChoiceWindows>::Get().FieldErrorDialog(owner, message, !strict, addable);
    switch (result) {
    case 2:
        owner.SetGridEditing(true, &field);
        return 0;
    case 5:
        owner.SetGridEditing(false, &field);
        return 2;
    case 9: {
        // This stays the answer when the choice itself throws; a finished choice gives 1, a
        // cancelled one 0.
        int answer = 2;
        try {
            TQueryLookupUse lookup(owner);
            // The list of the lookup in use is passed on, so a value chosen from the dialog
            // reports its changed fields to the same caller.
            answer = lookup->Choose(&field, true, nullptr, nullptr, lookup->ChangedFields) ? 1 : 0;
            owner.SetGridEditing(true, &field);
        } catch (const std::exception& e) {
            if (!IsAbort(e))
                ShowTableMessageBox(ExceptionText(e), &owner, QString(), MB_OK | MB_ICONHAND);
        }
        return answer;
    }
    case 10: {
        try {
            TXTable added;
            if (column && !column->LookupRestrict.isEmpty()) {
                TEvaluate e(column->LookupRestrict, 0, true);
                if (owner.PrepareExpression(&e, true)) {
                    if (e.GetResult().GetType() == evText) {
                        // The form's first key field and the formula's text form the restriction
                        // of the new table; it has to be in place before the table opens and a row
                        // is appended.
                        TTfInfo tf;
                        if (GlobalTfMan().FindItem(column->LookupForm)) {
                            GlobalTfMan().LoadTfInfo(column->LookupForm, tf, false, false, false);
                            if (tf.Restrict.NumKeyFields > 0) {
                                added.Restriction.KeyFields[0] = tf.Restrict.KeyFields[0];
                                added.Restriction.NumKeyFields = 1;
                                added.Restriction.KeyVals[0] = e.GetResult().AsString();
                                added.Restriction.NumKeyVals = 1;
                                added.Restriction.CheckPrefix = column->LookupPrefix;
                            }
                        }
                    } else {
                        owner.ShowTableMessage(BadTypeText(column->LookupRestrict));
                    }
                }
            }
            QString table = column ? QString(column->LookupTable).trimmed() : QString();
            if (table.isEmpty() && column)
                if (TTfItemPtr item = GlobalTfMan().FindItem(column->LookupForm))
                    table = item->TblAlias;
            added.SetTableAlias(table);
            added.Open();
            added.Append();
            TField* target = ReferenceField(added, column ? column->LookupField : QString());
            if (!target)
                throw EXTableError::ResFmt(added.TableName, column ? column->LookupField : QString(),
                                           XTS_NoTableField);
            target->SetValue(field.Value());
            added.Post();
            added.Close();
        } catch (const std::exception& e) {
            if (!IsAbort(e))
                ShowTableMessageBox(ExceptionText(e), &owner, QString(), MB_OK | MB_ICONHAND);
        }
        owner.SetGridEditing(false, &field);
        return 2;
    }
    default:
        return 2;
    }
}

// ---------------------------------------------------------------- small services

bool ChooseFromValueList(TField* field, TSelVals* selection)
{
    // Works for fields of a table data set whose description has a list of values; anything else
    // gives false without a message.
    auto* table = field ? dynamic_cast<TXTable*>(field->DataSet()) : nullptr;
    const TTblField* described = table ? table->GetTblField(field) : nullptr;
    if (!described || !HasValueList(described))
        return false;
    try {
        return SelectFieldValueFromList(*described, field, selection);
    } catch (const std::exception& e) {
        if (!IsAbort(e))
            ShowTableMessageBox(WriteErrorText + ExceptionText(e), table, QString(), MB_OK | MB_ICONHAND);
        return false;
    }
}

TTfInfo* GetTableTfInfo(const TDataSet* dataSet)
{
    const auto* table = dynamic_cast<const TXTable*>(dataSet);
    if (!table)
        return nullptr;
    if (table->OwnerForm && table->OwnerForm->TfInfo)
        return table->OwnerForm->TfInfo;
    // A table-form control without a component of its own knows its form
    // through its grid.
    return table->TableGrid ? table->TableGrid->GridDescription() : nullptr;
}

void FillQueryParamsFromField(TQueryInfo& info, const TTblField& field, const TTfColumn* column)
{
    // The texts of the form's column go before those of the field's description.
    if (column)
        FillQueryParamsFromTexts(info, column->LookupForm, column->LookupRestrict, column->LookupFilter);
    else
        FillQueryParamsFromTexts(info, field.LookupForm, field.LookupRestrict, field.LookupFilter);
}

// ---------------------------------------------------------------- the choice

bool TXQueryLookup::Choose(TField* field, bool interactive, TCondItem* condition, TSelVals* selection,
                           QStringList* changed)
{
    TXTable& owner = *Owner;
    const bool busy = Busy;
    const bool inCheck = owner.InRecordCheck;
    QStringList* list = ChangedFields;
    // DoChoose and what it calls change these three freely and leave by many paths, some by
    // exception. The destructor puts them back on each, so a choice started within another does
    // not disturb it.
    struct TRestore {
        TXQueryLookup& Lookup;
        bool Busy, InCheck;
        QStringList* List;
        ~TRestore()
        {
            Lookup.Busy = Busy;
            Lookup.Owner->InRecordCheck = InCheck;
            Lookup.ChangedFields = List;
        }
    } restore{*this, busy, inCheck, list};
    return DoChoose(field, interactive, condition, selection, changed);
}

bool TXQueryLookup::DoChoose(TField* field, bool interactive, TCondItem* condition, TSelVals* selection,
                             QStringList* changed)
{
    // Cleared for each choice, so that a check event fired during an earlier one does not suppress
    // this one's.
    FieldCheckFired = false;
    TXTable& owner = *Owner;
    const TTblField* column = ColumnOf(owner, field);
    if (!column)
        return false;
    if (interactive && changed)
        ChangedFields = changed;
    const TTfColumn* formColumn = column->FormColumn;
    if (column->ColumnKind == 3 && !selection) {
        // The value goes into another field, the decoded one, and with both flags off that write
        // is checked like a typed one. Choose puts the flags back.
        owner.InRecordCheck = false;
        Busy = false;
        return ChooseFromValueList(owner.FindField(QString(column->DecodedField)), nullptr);
    }
    const bool formLookupCall = formColumn && formColumn->LookupEvent;
    // The program's own event takes the place of the whole choice, but not for a selection, which
    // has no field to write. It writes the owner's row itself, so the row must be in editing
    // before the call.
    if (!selection && formLookupCall &&
        ((column->ColumnKind == 0 && owner.OnCallLookup) || (column->ColumnKind == 2 && owner.OnCalcCallLookup))) {
        ChangedFields = changed;
        bool answer = true;
        try {
            EnsureOwnerEditing();
            if (column->ColumnKind == 0)
                owner.OnCallLookup(&owner);
            else
                owner.OnCalcCallLookup(&owner);
        } catch (const std::exception& e) {
            answer = false;
            if (!IsAbort(e))
                ShowTableMessageBox(WriteErrorText + ExceptionText(e), &owner, QString(), MB_OK | MB_ICONHAND);
        }
        ChangedFields = nullptr;
        return answer;
    }
    if (condition && condition->LookupEvent && owner.OnDopCallLookup) {
        try {
            return owner.OnDopCallLookup(selection, condition);
        } catch (const std::exception& e) {
            if (!IsAbort(e))
                ShowTableMessageBox(WriteErrorText + ExceptionText(e), &owner, QString(), MB_OK | MB_ICONHAND);
            return false;
        }
    }
    if (!selection && formColumn && formColumn->ProcLookupEvent)
        return RunReferenceProcedure(field, *column);
    const QString ownPrefix = owner.TableName + u'.';
    // These cases need no reference book: a calculator, a calendar or a list will do. For a
    // selection, a register and a query whose formulas name the owner's own table are handled this
    // way as well, for instance a restriction with "T." in table T.
    const bool simple =
        !condition &&
        (column->LookupLink == 4 || (column->LookupLink == 0 && (!selection || !column->RefSuspended)) ||
         (selection && (column->LookupSource == 1 ||
                        (column->LookupSource == 2 && (column->LookupRestrict.contains(ownPrefix, Qt::CaseInsensitive) ||
                                                       column->LookupFilter.contains(ownPrefix, Qt::CaseInsensitive))))));
    if (simple)
        return ChooseSimple(field, *column, interactive, selection);
    // A condition brings its own source, and the column's is then not asked.
    if ((condition && condition->LookupSource == 2) || (!condition && column->LookupSource == 2))
        return ChooseFromQuery(field, *column, condition, selection);
    if (column->LookupSource == 1)
        return ChooseFromRegister(field, *column, interactive);
    return ChooseFromTableForm(field, *column, interactive, condition, selection, changed);
}

bool TXQueryLookup::ChooseSimple(TField* field, const TTblField& column, bool interactive, TSelVals* selection)
{
    TXTable& owner = *Owner;
    if (HasValueList(&column))
        return ChooseFromValueList(field, selection);
    // For SubType 0 the decimals decide: with 2 the calculator opens, with 0 it does not.
    const bool fractional = (column.SubType == 10 && column.FieldType == 0) || column.SubType == 2 ||
                            column.SubType == 14 || (column.SubType == 0 && column.Decimals != 0);
    const bool columnReadOnly = column.FormColumn && column.FormColumn->ReadOnly;
    IFieldChoiceWindows& windows = TService<IFieldChoiceWindows>::Get();
    QObject* anchor = selection ? selection->EditControl : nullptr;
    // The chosen value into the field: through the grid's editing of it.
    auto writeValue = [&](const QVariant& value) {
        // False leaves the row as it was. If the grid refuses the field, GridEditsField also
        // cancels an edit or an appended row that began for this value.
        if (columnReadOnly || field->ReadOnly)
            return false;
        if (!GridEditsField(field, EnsureOwnerEditing()))
            return false;
        WriteField(field, value);
        owner.SetGridEditing(false, field);
        return true;
    };
    if (fractional) {
        try {
            double value = selection ? selection->Text.trimmed().toDouble() : field->AsFloat();
            // With nobody to ask and no selection to fill, the field keeps its value and the
            // choice counts as done.
            if (!selection && !interactive)
                return true;
            if (!windows.Calculator(anchor, value))
                return false;
            if (selection) {
                // Fifteen significant digits are what a double carries through to text and back.
                selection->Text = QString::number(value, 'g', 15);
                return true;
            }
            return writeValue(value);
        } catch (const std::exception& e) {
            if (!IsAbort(e))
                ShowTableMessageBox(QStringLiteral("Ошибка при использовании калькулятора.\n") + ExceptionText(e),
                                    &owner, QString(), MB_OK | MB_ICONHAND);
            return false;
        }
    }
    if (column.FieldType == 2) {
        try {
            TNullDate date;
            if (selection) {
                // A text that is no valid date in this form opens the calendar without a date.
                const QDate typed = QDate::fromString(selection->Text.trimmed(), QStringLiteral("dd.MM.yyyy"));
                if (typed.isValid())
                    date = TNullDate(DateTimeFromQDate(typed));
            } else if (!field->IsNull()) {
                date = TNullDate(DateTimeFromQDate(field->AsDateTime().date()));
            }
            if (!windows.Calendar(&owner, anchor, columnReadOnly || field->ReadOnly, date))
                return false;
            if (selection) {
                selection->Text = date.IsNull() ? QString() : DateTimeToQDateTime(date.GetValue()).date().toString(QStringLiteral("dd.MM.yyyy"));
                return true;
            }
            // A date emptied in the calendar becomes a null value, which clears the field.
            return writeValue(date.IsNull() ? QVariant() : QVariant(DateTimeToQDateTime(date.GetValue()).date()));
        } catch (const std::exception& e) {
            if (!IsAbort(e))
                ShowTableMessageBox(QStringLiteral("Ошибка при использовании календаря.\n") + ExceptionText(e),
                                    &owner, QString(), MB_OK | MB_ICONHAND);
            return false;
        }
    }
    ShowTableMessageBox(NoChoiceText, &owner, QString(), MB_OK | MB_ICONHAND);
    return false;
}

bool TXQueryLookup::GridEditsField(TField* field, bool started)
{
    if (Owner->SetGridEditing(true, field))
        return true;
    // A row appended or put into editing just for this choice is given up again, while an edit the
    // user had begun before stays.
    if (started)
        Owner->Cancel();
    return false;
}

struct TXQueryLookup::TChosenValueWrite {
    // Record checks are let through, so the chosen value is tested like a typed one, and Busy
    // keeps that test from searching the book again. The changed list is emptied before the write,
    // so that it holds the names of this choice.
    explicit TChosenValueWrite(TXQueryLookup& lookup)
        : InCheck(&lookup.Owner->InRecordCheck, false), Busy(&lookup.Busy, true)
    {
        if (lookup.ChangedFields && !lookup.KeepChangedList)
            lookup.ChangedFields->clear();
    }
    TLocal_Change_Bool InCheck, Busy;
};

bool TXQueryLookup::ChooseFromQuery(TField* field, const TTblField& column, TCondItem* condition,
                                    TSelVals* selection)
{
    TXTable& owner = *Owner;
    RefQuery->Close();
    TQueryInfo info;
    if (condition)
        FillQueryParamsFromTexts(info, condition->LookupForm, QString(), QString());
    else
        FillQueryParamsFromField(info, column, nullptr);
    const QString form = condition ? condition->LookupForm : column.LookupForm;
    if (info.Alias.trimmed().isEmpty() || info.SQL.trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("В файле ") + QueryCatalogueFile() +
                           QStringLiteral(" отсутствует описание запроса ") + form,
                       ChoiceCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    TCloseQuery closeQuery{*RefQuery};
    // The query's parameters may read the owner's record, so a row must be there before they are
    // worked out. A selection leaves the owner's row alone.
    if (info.Params.Count() > 0 && !selection)
        EnsureOwnerEditing();
    EvalQueryParams(info, &owner);
    TQueryMan::PrepareDataSet(RefQuery.get(), info);
    RefQuery->Open();
    if (!RefQuery->Active())
        return false;
    const QString linkField = (condition ? condition->LookupField : QString(column.LookupField)).trimmed();
    // The key puts the window on the present value: for a column of FieldType 0 the selection's
    // text is turned into a number, otherwise it is used as text. An empty value gives no key.
    TLookupKey key;
    key.KeyField = linkField;
    if (selection)
        key.KeyValue = column.FieldType == 0 ? QVariant(selection->Text.trimmed().toDouble())
                                             : QVariant(selection->Text);
    else if (field->DataSet() == &owner)
        key.KeyValue = field->Value();
    const bool keyed = !key.KeyValue.isNull() && !key.KeyValue.toString().isEmpty();
    IQueryLookup* lookup = TService<IQueryLookup>::Find();
    if (!lookup || !lookup->Call(form, *RefQuery, QString(), keyed ? &key : nullptr))
        return false;
    TField* chosen = RefQuery->FindField(linkField);
    if (!chosen)
        throw EXTableError::ResFmt(owner.TableName, linkField, XTS_NoTableField);
    if (selection) {
        selection->Text = chosen->AsString();
        return true;
    }
    if (!GridEditsField(field, EnsureOwnerEditing()))
        return false;
    {
        // The inner block ends the loose checking before the group is filled, which runs with
        // record checks off.
        TChosenValueWrite writing(*this);
        WriteField(field, chosen->Value());
        owner.SetGridEditing(false, field);
    }
    TLocal_Change_Bool inCheck(&owner.InRecordCheck, true);
    // The query is still open on the chosen row here; closeQuery closes it on return, after the
    // linked columns were read.
    FillGroupFields(RefQuery.get(), true, true, column.LookupForm, column.LookupGroup, ChangedFields, field, false);
    return true;
}

bool TXQueryLookup::ChooseFromRegister(TField* field, const TTblField& column, bool interactive)
{
    TXTable& owner = *Owner;
    TMasOb places;
    TReePos position{QString()};
    if (column.LookupRestrict.isEmpty()) {
        ShowMessageBox(QStringLiteral("В настройках не задана формула \nдля вычисления типа документа"), ChoiceCaption,
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool started = EnsureOwnerEditing();
    RestrictEvaluator->SetText(column.LookupRestrict);
    const int type = EvaluateAsInteger(*RestrictEvaluator, &owner, QString());
    // For -1 the choice ends without a message from here; 0 means that the formula ran but named
    // no type, which is told.
    if (type == -1)
        return false;
    if (type == 0) {
        ShowMessageBox(QStringLiteral("Не задан тип документа"), ChoiceCaption, MB_OK | MB_ICONEXCLAMATION);
        if (started)
            owner.Cancel();
        return false;
    }
    // The formula is run for its effect, as its result is not read.
    if (!column.LookupFilter.isEmpty()) {
        RestrictEvaluator->SetText(column.LookupFilter);
        EvaluateForDataSet(RestrictEvaluator.get(), &owner, QString());
    }
    const int mode = ResolveDocumentPlace(type, column, position);
    QString number = position.Number;
    if (!SelectDocument(type, number, &position, mode, &places, 0, nullptr))
        return false;
    if (!GridEditsField(field, started))
        return false;
    {
        TChosenValueWrite writing(*this);
        const QString place = QString(column.LookupField).trimmed();
        // The number comes straight from the selection; other places are looked up among the
        // chosen document's places, and an unknown one clears the field.
        if (place.compare(QLatin1String("DOC@NOM_D"), Qt::CaseInsensitive) == 0) {
            field->SetValue(number);
        } else if (TMesto* chosen = places.FindMesto(place)) {
            field->SetValue(chosen->AsText());
        } else {
            field->Clear();
        }
    }
    // The restriction's text marks the columns that belong to the same document, so it is passed
    // on to find them.
    FillFromRegister(column.LookupRestrict, field, ChangedFields, false, interactive, places);
    owner.SetGridEditing(false, field);
    return true;
}

// Gathers the position to open the register at and tells how much of the document is needed. It is
// 16 when each linked column of this type takes DOC@NOM_D or DOC@ID, 8 when the others at least
// lie in the DOC group, and 0 otherwise. So number and ID give 16, a further DOC place lowers it
// to 8, and POL@FIO to 0.
int TXQueryLookup::ResolveDocumentPlace(int docType, const TTblField& column, TReePos& position)
{
    TXTable& owner = *Owner;
    bool first = true, second = true;
    int filled = 0;
    auto fillFrom = [&](const TTblField& c) {
        const QString place = QString(c.LookupField).trimmed().toUpper();
        if (!c.DataField)
            return false;
        if (place == QLatin1String("DOC@NOM_D")) {
            position.Number = c.DataField->AsString();
            ++filled;
            return true;
        }
        if (place == QLatin1String("DOC@ID")) {
            position.DocumentId = c.DataField->AsInteger();
            ++filled;
            return true;
        }
        return false;
    };
    // The field's own place counts as the others do: a register asked for
    // the number alone would leave any other place empty.
    if (!fillFrom(column)) {
        first = false;
        if (!QString(column.LookupField).contains(QLatin1String("DOC@"), Qt::CaseInsensitive))
            second = false;
    }
    const TTblInfoBase* info = owner.GetTblInfo();
    for (int i = 0; info && i < info->Fields.Count(); ++i) {
        const TTblField* other = info->Fields.GetItem(i);
        if (other == &column || other->LookupSource != 1 || other->LookupLink == 0)
            continue;
        // Columns may point to different document types, so each one's formula is worked out and
        // just those of the chosen type count.
        if (owner.EvaluateInteger(other->LookupRestrict) != docType)
            continue;
        if (!fillFrom(*other)) {
            first = false;
            if (!QString(other->LookupField).contains(QLatin1String("DOC@"), Qt::CaseInsensitive))
                second = false;
        }
        // Once the result is down to 0 and two position values are found, further columns are not
        // looked at.
        if (!first && !second && filled > 1)
            break;
    }
    return first ? 16 : second ? 8 : 0;
}

// Fills the columns whose restriction formula has exactly the same text, taking this as the sign
// that they describe the same document. A place that is missing or empty clears its column, so
// nothing stays from a document chosen before.
void TXQueryLookup::FillFromRegister(const QString& formula, TField* field, QStringList* changed, bool skipOwn,
                                     bool fill, TMasOb& places)
{
    WriteGroup(field, changed, skipOwn, [&](const TTblField& column, TField& f2) {
        if (!fill || column.LookupSource != 1 || column.ColumnKind != 0 || column.LookupLink == 0 ||
            column.LookupRestrict != formula)
            return false;
        StartEditing(*Owner);
        TLocal_Change_Bool busy(&Busy, true);
        TMesto* place = places.FindMesto(QString(column.LookupField).trimmed());
        const QString text = place ? place->AsText() : QString();
        if (text.isEmpty())
            f2.Clear();
        else
            f2.SetValue(text);
        return true;
    });
}

bool TXQueryLookup::ChooseFromTableForm(TField* field, const TTblField& column, bool interactive,
                                        TCondItem* condition, TSelVals* selection, QStringList* changed)
{
    TXTable& owner = *Owner;
    const QString form = condition ? condition->LookupForm : column.LookupForm;
    if (!GlobalTfMan().FindItem(form)) {
        ShowTableMessageBox(NoFormText.arg(condition ? condition->Caption : column.Alias), &owner, QString(),
                            MB_OK | MB_ICONHAND);
        return false;
    }
    // A condition belongs to no group, and with group 0 the fill at the end writes no linked
    // columns.
    int group = condition ? 0 : column.LookupGroup;
    TRestrictParam restriction;
    TXTable reference;
    // Closes the reference on each way out, including exceptions.
    struct TCloseReference {
        TXTable& Reference;
        ~TCloseReference() { Reference.Close(); }
    } closeReference{reference};
    const QString ownPrefix = owner.TableName + u'.';
    // The condition's formula goes before the column's. For a selection a column formula that
    // names the owner's table is dropped, and the choice then runs without it.
    auto ownFormula = [&](const QString& conditionFormula, const QString& own) {
        if (condition)
            return conditionFormula;
        if (own.isEmpty() || (selection && own.contains(ownPrefix, Qt::CaseInsensitive)))
            return QString();
        return own;
    };
    bool started = false;
    const QString restrictFormula = ownFormula(condition ? condition->LookupRestriction : QString(), column.LookupRestrict);
    if (!restrictFormula.isEmpty()) {
        // The formula is worked out over the owner's row, which therefore has to exist first;
        // started notes whether it must be cancelled later.
        if (!selection)
            started = EnsureOwnerEditing() || started;
        QString text;
        if (!TextResult(*RestrictEvaluator, owner, restrictFormula, text))
            return false;
        restriction.KeyVals[0] = text.trimmed();
        restriction.NumKeyVals = 1;
        restriction.CheckPrefix = condition ? condition->RestrictByPrefix : column.LookupPrefix;
    }
    if (!condition && !column.LookupServerFilter.isEmpty()) {
        QString text;
        if (!TextResult(*RestrictEvaluator, owner, column.LookupServerFilter, text))
            return false;
        if (!text.trimmed().isEmpty()) {
            TServFilter* filter = reference.ServFilters.Find(
                column.LookupHideEdit ? QStringLiteral("PartialLookup") : QStringLiteral("LookupFilter"), true);
            filter->Condition = ServerFilterCondition(text, column.Alias);
            filter->Active = true;
        }
    }
    PrepareReference(reference, QString());
    const QString filterFormula = ownFormula(condition ? condition->LookupFilter : QString(), column.LookupFilter);
    if (!filterFormula.isEmpty()) {
        FilterEvaluator->SetText(filterFormula);
        reference.SearchText = column.LookupMessage;
        reference.SetRecordFilterCallback([this, filterFormula](TXTable* ds) {
            if (!FilterEnabled)
                return true;
            // If the evaluator no longer knows the scope, the name is dropped so that the next
            // lines add it again.
            if (!FilterScopeName.isEmpty() && FilterEvaluator->FindIds(FilterScopeName) == nullptr)
                FilterScopeName.clear();
            // The reference's fields join the formula at the first row, when the data set to be
            // filtered is at hand.
            if (FilterScopeName.isEmpty()) {
                FilterScopeName = QStringLiteral("$LOOKUP");
                FilterEvaluator->AddIds(new TEvIdsDB(ds, FilterScopeName, ds->TableName == Owner->TableName), true,
                                        true);
            }
            const TEvError error = FilterEvaluator->EvaluateSelf();
            if (error.Code != 0) {
                // Switched off before raising, so the rows that follow pass and the same error
                // does not come up for each of them.
                FilterEnabled = false;
                throw EXTableError(Owner->TableName, XTableStringArgs(XTS_FormulaError, {filterFormula, error.GetMessage()}));
            }
            if (FilterEvaluator->GetResult().GetType() != evLogical)
                throw EXTableError(Owner->TableName, BadTypeText(filterFormula));
            return FilterEvaluator->GetResult().AsBool();
        });
        FilterEnabled = true;
    }
    // The scope points to the reference table of this call, while the evaluator outlives it. It
    // must therefore go before the table does, which the order of declaration sees to.
    struct TDropScope {
        TXQueryLookup& Lookup;
        ~TDropScope()
        {
            if (!Lookup.FilterScopeName.isEmpty())
                Lookup.FilterEvaluator->RemoveIdsByName(Lookup.FilterScopeName, true);
            Lookup.FilterScopeName.clear();
        }
    } dropScope{*this};
    const QString captionFormula = ownFormula(condition ? condition->LookupCaption : QString(), column.LookupCaption);
    if (!captionFormula.isEmpty()) {
        // A formula that fails ends the choice; one that gives another type is told, and the
        // choice goes on without a caption.
        if (!EvaluateOver(*CaptionEvaluator, owner, captionFormula))
            return false;
        if (CaptionEvaluator->GetResult().GetType() == evText)
            restriction.Caption = CaptionEvaluator->GetResult().AsString();
        else
            ShowTableMessageBox(BadTypeText(captionFormula), &owner, QString(), MB_OK | MB_ICONHAND);
    }
    const QString linkField = (condition ? condition->LookupField : QString(column.LookupField)).trimmed();
    std::unique_ptr<TPositionParams> position;
    if (selection && !selection->Text.isEmpty())
        position = std::make_unique<TPositionParams>(linkField, linkField, TMValue(selection->Text));
    else if (!selection && field->DataSet() == &owner && !field->IsNull())
        position = std::make_unique<TPositionParams>(linkField, linkField, TMValue(field->AsString()));
    // The restriction is handed over just when it holds a key value or a caption; otherwise the
    // form opens without one.
    const bool chosen = GlobalTfMan().LookupRestricted(reference, nullptr, position.get(), nullptr,
                                                       restriction.NumKeyVals > 0 || !restriction.Caption.isEmpty()
                                                           ? &restriction
                                                           : nullptr,
                                                       form);
    if (!chosen) {
        // Without a chosen row the owner goes back to its former state, unless it was in editing
        // before.
        if (started)
            owner.Cancel();
        return false;
    }
    TField* source = ReferenceField(reference, linkField);
    // A selection takes the text and ends here; the owner's row and its linked columns are not
    // touched.
    if (selection) {
        selection->Text = source ? source->AsString() : QString();
        return true;
    }
    // Editing may have begun already for the restriction formula, and the earlier answer must not
    // be lost.
    started = EnsureOwnerEditing() || started;
    if (column.ColumnKind != 2 && !GridEditsField(field, started))
        return false;
    bool answer = true;
    // The text to put back if decoding the keys fails after the field was written.
    const QString kept = field->AsString();
    // The data set's own field check may fire the event while the value is
    // written; the choice then does not fire it again.
    auto ownCheck = owner.OnFieldCheck;
    struct TRestoreCheck {
        TXTable& Owner;
        std::function<void(TField*, TXTable*)> Saved;
        ~TRestoreCheck() { Owner.OnFieldCheck = Saved; }
    } restoreCheck{owner, ownCheck};
    if (ownCheck)
        owner.OnFieldCheck = [this, ownCheck](TField* f, TXTable* t) {
            FieldCheckFired = true;
            ownCheck(f, t);
        };
    // These are set without a guard of their own, as Choose puts both back on the way out.
    owner.InRecordCheck = false;
    Busy = true;
    if (ChangedFields)
        ChangedFields->clear();
    try {
        {
            TWritable writable(field);
            if (!source)
                throw EXTableError::ResFmt(reference.TableName, linkField, XTS_NoTableField);
            WriteField(field, source->Value());
        }
        if (column.ColumnKind == 2) {
            try {
                DecodeLevels(&column, &column, group, &reference);
            } catch (...) {
                // The keys were put back by DecodeLevels; here the shown value follows, so that it
                // does not disagree with them. The failure is passed on as a false answer.
                owner.InRecordCheck = true;
                try {
                    TWritable writable(field);
                    field->SetValue(kept);
                } catch (...) {
                }
                answer = false;
            }
        } else {
            owner.SetGridEditing(false, field);
        }
    } catch (const EXTableInternal&) {
        // Busy is cleared before the dialog, since a value chosen from there may come through this
        // same object.
        Busy = false;
        ReportFieldError(owner, feNotInReferenceBook, *field, 0, QString());
        throw EAbort();
    } catch (const EXTableError& e) {
        ShowTableMessageBox(e.Message(), &owner, QString(), MB_OK | MB_ICONHAND);
        answer = false;
    } catch (const std::exception& e) {
        ShowLinkError(owner, e);
        answer = false;
    }
    Busy = false;
    // The caller's handler is back before it is called directly below; through the wrapper the
    // call would set FieldCheckFired again. On an exception restoreCheck does the same.
    owner.OnFieldCheck = ownCheck;
    if (answer) {
        if (!FieldCheckFired && owner.ColumnSettingsOf(column).CheckByProgram && ownCheck)
            ownCheck(field, &owner);
        owner.InRecordCheck = true;
        // The group may have been set by DecodeLevels, so the local one is used and not the
        // column's. Without interactive just the field itself is reported as changed.
        FillGroupFields(&reference, interactive, true, form, group, changed ? changed : ChangedFields, field, false);
    }
    return answer;
}

bool TXQueryLookup::RunReferenceProcedure(TField* field, const TTblField& column)
{
    TXTable& owner = *Owner;
    const bool started = EnsureOwnerEditing();
    if (!GridEditsField(field, started))
        return false;
    TTfInfo* tf = GetTableTfInfo(&owner);
    // The position of the event's name is also the index of its text in the form's Events.
    const qsizetype event = TfEventNames().indexOf(QStringLiteral("вызов справочника"));
    if (!tf || event < 0) {
        ShowErrorMessage(QStringLiteral("Не удалось вызвать бизнес-процедуру вызова справочника для поля '") +
                         column.Alias + QStringLiteral("'."));
        owner.SetGridEditing(false, field);
        if (started)
            owner.Cancel();
        return false;
    }
    const bool keep = KeepChangedList;
    struct TRestoreKeep {
        TXQueryLookup& Lookup;
        bool Keep;
        ~TRestoreKeep() { Lookup.KeepChangedList = Keep; }
    } restoreKeep{*this, keep};
    // The list is emptied once here and then kept, so that TChosenValueWrite and AfterCheck add to
    // it when the procedure runs lookups of its own.
    if (ChangedFields) {
        ChangedFields->clear();
        KeepChangedList = true;
    }
    try {
        const bool result = TService<ITfEventProcedures>::Get().RunFieldEventProcedure(
            tf->Events[size_t(event)].Text, QStringLiteral("вызов справочника"), owner, column.Alias);
        owner.SetGridEditing(false, field);
        // A procedure that answers false gives up the edit begun for it; an edit from before stays
        // with the user.
        if (!result && started)
            owner.Cancel();
        return result;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        owner.SetGridEditing(false, field);
        if (started)
            owner.Cancel();
        return false;
    }
}

// ---------------------------------------------------------------- lenders

namespace {

// Lends the checks and choices under three interfaces from one object without state. What must
// last between calls lies in the owner's TXQueryLookup, and calls that work through it hold a
// TQueryLookupUse meanwhile.
class TFieldLookupChecks : public IFieldLookupChecks, public IFieldChoice, public IQueryLookups {
public:
    void CheckValue(TXTable& dataSet, TField& field) override
    {
        TQueryLookupUse lookup(dataSet);
        // Tells AfterCheck to leave out the check event, which the data set fires itself.
        TLocal_Change_Bool inCheck(&lookup->InDataSetCheck, true);
        // There is no previous value to restore, so a missing value that the user lets stand
        // leaves the group as it is.
        lookup->CheckValue(&field, true, false, nullptr, amRestore);
    }
    int ReportFieldError(TXTable& dataSet, int kind, TField& field, int mode, const QString& message) override
    {
        // The data set words a duplicate itself when the column has no
        // message; the dialog shows the value with it.
        const TTblField* described = dataSet.GetTblField(&field);
        return ::ReportFieldError(dataSet, kind, field, mode,
                                  kind == feDuplicate && described ? described->UniqueMessage : message);
    }
    void FillGroupFields(TXTable& dataSet, TDataSet* reference, bool fill, const QString& referenceForm, int group,
                         QStringList* changed, TField* field, bool skipOwn) override
    {
        TQueryLookupUse lookup(dataSet);
        lookup->FillGroupFields(reference, fill, true, referenceForm, group, changed, field, skipOwn);
    }
    bool HasFieldChoice(TXTable& table, const TTblField& field) override
    {
        // Links 0 and 4 have no reference book, so for them the edit button in the table decides.
        if (field.LookupLink != 0 && field.LookupLink != 4)
            return true;
        return field.DataField && table.HasEditButton(field.DataField);
    }
    bool HasValueList(const TTblField& field) override { return ::HasValueList(&field); }
    bool LookupFieldValue(TXTable& table, TField* field, QStringList* changed) override
    {
        return table.LookupFieldValue(field, true, nullptr, nullptr, changed);
    }

    TXQueryLookup* Create(TXTable& owner) override { return new TXQueryLookup(&owner); }
    void Release(TXQueryLookup* lookup) override
    {
        // A release may come from within a running check or choice. Deleting at once would pull
        // the object from under it, so the last TQueryLookupUse does it.
        if (lookup->Uses > 0)
            lookup->Released = true;
        else
            delete lookup;
    }
    void SetOptions(TXQueryLookup& lookup, bool option1, bool option2) override
    {
        lookup.LookupOption1 = option1;
        lookup.LookupOption2 = option2;
    }
    bool Busy(const TXQueryLookup& lookup) const override { return lookup.Busy; }
    void SetBusy(TXQueryLookup& lookup, bool on) override { lookup.Busy = on; }
    QStringList* ChangedList(TXQueryLookup& lookup) override { return lookup.ChangedFields; }
    bool Choose(TXQueryLookup& lookup, TField* field, bool interactive, TCondItem* condition, TSelVals* selection,
                QStringList* changed) override
    {
        // Counted as a use, so an event that releases the lookup during the choice does not delete
        // it too early.
        TQueryLookupUse use(lookup);
        return use->Choose(field, interactive, condition, selection, changed);
    }
};

// Static, so the pointer lent to the services stays valid from registration to release.
TFieldLookupChecks g_checks;

}  // namespace

// The three services share one object, and the release below must name the same pointer for each.
void RegisterQueryLookupServices()
{
    TService<IFieldLookupChecks>::Register(&g_checks);
    TService<IFieldChoice>::Register(&g_checks);
    TService<IQueryLookups>::Register(&g_checks);
}

void ReleaseQueryLookupServices()
{
    TService<IFieldLookupChecks>::Unregister(&g_checks);
    TService<IFieldChoice>::Unregister(&g_checks);
    TService<IQueryLookups>::Unregister(&g_checks);
}
