#pragma once
// The reference books of a table data set's fields: a typed value checked
// against the table form, stored query or register its field is linked
// with, the fields of its group filled from the reference record (or
// cleared when the value is absent), the key fields of a lookup column
// decoded level by level, and the choice of a value (F7) by the field's
// route. The windows (the field error dialog, the calculator and the
// calendar) are asked of the documents' window library.
#include "common/NullDate.h"
#include "common/Service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class TCondItem;
class TDataSet;
class TEvaluate;
class TField;
class TKQuery;
class TMasOb;
class TReePos;
class TQueryInfo;
class TSelVals;
class TTblField;
class TTfColumn;
class TTfInfo;
class TXTable;

// What happens to a field and its group when its value is absent from the
// reference book.
enum : int {
    amKeepValue = 0,       // nothing changes
    amKeepClearGroup = 1,  // the field keeps the value, its group is cleared
    amRestore = 2,         // the field gets its previous value back
    amClearAll = 3,        // the field and its group are cleared
};

// The windows of a check or a choice, lent by the documents' window library.
class IFieldChoiceWindows {
public:
    static QString ServiceName() { return QStringLiteral("Окна проверки и выбора значения поля"); }
    virtual ~IFieldChoiceWindows() = default;
    // The dialog "Ошибка!" over the data set: 2 cancelled, 5 ignored, 9 the
    // reference book asked for, 10 the value to be added.
    virtual int FieldErrorDialog(TXTable& owner, const QString& message, bool ignoreEnabled, bool addEnabled) = 0;
    // The calculator from the value; true with the confirmed value.
    virtual bool Calculator(QObject* anchor, double& value) = 0;
    // The calendar under the control (the owner's current cell, or the main
    // window's middle, without one); true with the chosen date.
    virtual bool Calendar(TXTable* owner, QObject* anchor, bool readOnly, TNullDate& date) = 0;
};

class TXQueryLookup {
public:
    explicit TXQueryLookup(TXTable* owner);
    ~TXQueryLookup();
    TXQueryLookup(const TXQueryLookup&) = delete;
    TXQueryLookup& operator=(const TXQueryLookup&) = delete;

    // ---- checks and fillings
    bool CheckValue(TField* field, bool ask, bool force, const QVariant* previous, int absentMode);
    bool CheckLookupColumn(TField* field, bool ask, const QVariant* previous, int absentMode);
    void FillLinkedFields(TDataSet* reference, bool fill, QStringList* changed, TField* field, bool skipOwn);
    void FillGroupFields(TDataSet* reference, bool fill, bool emptyLists, const QString& referenceForm, int group,
                         QStringList* changed, TField* field, bool skipOwn);
    void ClearGroupFields(TField* field, int absentMode, const QVariant* previous, const QString& referenceForm,
                          int group, QStringList* changed);
    // The key fields of the lookup column from the reference record; the
    // group may change on the way.
    void DecodeLevels(const TTblField* top, const TTblField* column, int& group, TDataSet* reference);
    // True when this call started the owner's editing.
    bool EnsureOwnerEditing();

    // ---- the choice
    // The positioning mode of the register's choice (16 by number, 8 by
    // identifier, 0 none), the position filled from the record.
    int ResolveDocumentPlace(int docType, const TTblField& column, TReePos& position);
    // The other register links of the same type formula take the chosen
    // document's places.
    void FillFromRegister(const QString& formula, TField* field, QStringList* changed, bool skipOwn, bool fill,
                          TMasOb& places);
    bool Choose(TField* field, bool interactive, TCondItem* condition, TSelVals* selection, QStringList* changed);
    bool DoChoose(TField* field, bool interactive, TCondItem* condition, TSelVals* selection, QStringList* changed);

    TXTable* Owner;
    std::unique_ptr<TKQuery> RefQuery;
    QStringList* ChangedFields = nullptr;
    QList<TField*> ClearedFields, FilledFields;
    std::unique_ptr<TEvaluate> RestrictEvaluator, CaptionEvaluator, FilterEvaluator;
    bool Busy = false;
    bool FilterEnabled = true;
    bool LookupOption1 = false;
    bool LookupOption2 = false;
    QString FilterScopeName;
    bool FieldCheckFired = false;
    bool KeepChangedList = false;
    // The data set's field check runs this check (and fires OnFieldCheck itself).
    bool InDataSetCheck = false;
    // Checks and choices running on this lookup; one its data set let go
    // of while they ran is freed by the last.
    int Uses = 0;
    bool Released = false;

private:
    bool CheckTableForm(TField* field, const TTblField& column, bool ask, const QVariant* previous, int absentMode);
    bool CheckQueryForm(TField* field, const TTblField& column, const QString& resultField, bool exactText);
    // Check steps 6 to 8: the dialog, the field-check event, the fill or clear.
    void AfterCheck(TField* field, const TTblField& column, bool found, bool ask, bool fireCheck,
                    const QVariant* previous, int absentMode, TDataSet* reference, bool decode);
    bool ChooseSimple(TField* field, const TTblField& column, bool interactive, TSelVals* selection);
    bool ChooseFromQuery(TField* field, const TTblField& column, TCondItem* condition, TSelVals* selection);
    bool ChooseFromRegister(TField* field, const TTblField& column, bool interactive);
    bool ChooseFromTableForm(TField* field, const TTblField& column, bool interactive, TCondItem* condition,
                             TSelVals* selection, QStringList* changed);
    bool RunReferenceProcedure(TField* field, const TTblField& column);
    // The grid edits the field for a chosen value; when it refuses, the
    // owner's edit this choice started is cancelled.
    bool GridEditsField(TField* field, bool started);
    // While a chosen value is written: no record check, no nested reference
    // check, the changed list started afresh.
    struct TChosenValueWrite;
    void WriteField(TField* field, const QVariant& value);
    void JoinChanged(QStringList* changed, TField* field);
    // The owner's columns in order: the field itself joins the changed list
    // (unless skipped); every other one goes to the writer, read-only lifted
    // meanwhile, and joins the list when written. A failure is told and the
    // next column follows.
    void WriteGroup(TField* field, QStringList* changed, bool skipOwn,
                    const std::function<bool(const TTblField&, TField&)>& write);
    // The reference data set takes the shared connection and the options.
    void PrepareReference(TXTable& reference, const QString& table) const;
};

// The data set's lookup held while one of its checks or choices runs: the
// data set may drop it meanwhile (its fields built again), and then the
// last use frees it. Without a lender of the data set's lookup the use
// makes one of its own.
class TQueryLookupUse {
public:
    explicit TQueryLookupUse(TXTable& owner);
    explicit TQueryLookupUse(TXQueryLookup& lookup);
    ~TQueryLookupUse();
    TQueryLookupUse(const TQueryLookupUse&) = delete;
    TQueryLookupUse& operator=(const TQueryLookupUse&) = delete;
    TXQueryLookup* operator->() const { return m_lookup; }
    TXQueryLookup& operator*() const { return *m_lookup; }

private:
    std::unique_ptr<TXQueryLookup> m_own;
    TXQueryLookup* m_lookup;
};

// The field error dialog of the data set: kind 0 a value not in the
// reference book, kind 1 a duplicate (mode 1 refused, 2 warned, with the
// message). Answers 0 re-enter, 1 chosen, 2 accepted, 3 refused.
int ReportFieldError(TXTable& owner, int kind, TField& field, int uniqueMode, const QString& uniqueMessage);

// The value of the field chosen from its value list, into the selection
// when one is given; false when none was chosen or the field has no list.
bool ChooseFromValueList(TField* field, TSelVals* selection);
// The description of the table form that shows the data set (its component's,
// else its grid's); null without one.
TTfInfo* GetTableTfInfo(const TDataSet* dataSet);
// The stored query of the reference setting loaded into the description
// with the parameter values kept with it; an empty or unknown name raises.
void FillQueryParamsFromField(TQueryInfo& info, const TTblField& field, const TTfColumn* column);

// The server filter of a reference book made of a formula's result: one
// condition in parentheses; a text with ";" or unbalanced quotes is
// refused naming the column.
QString ServerFilterCondition(const QString& text, const QString& columnName);

// The lenders of the reference-book check and the choice to the table data set.
void RegisterQueryLookupServices();
void ReleaseQueryLookupServices();
