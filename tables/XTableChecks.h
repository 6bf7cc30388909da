#pragma once
// What the field checks of a table data set ask of later folders: the value
// of a check formula over the data set, and the reference-book check with
// its field error dialog. Both are optional: without a formula service a
// check formula cannot be evaluated (the value is refused), without the
// reference-book service the check passes and a duplicate is refused or
// warned about in a plain message box.
#include "common/Service.h"

#include "platform/Exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QObject;
class TCondItem;
class TDataSet;
class TEvaluate;
class TField;
class TSelVals;
class TTblInfoBase;
class TXQueryLookup;
class TXTable;

// The value of a formula and its evaluator type: 0 number, 1 text, 2 date,
// 3 logical.
struct TFormulaValue {
    int Type = -1;
    QVariant Value;
};

// The evaluator of one data set: its fields as one scope, made once and
// kept while the data set's fields live; calculated columns and check
// formulas run through it.
class IDataSetEvaluator {
public:
    virtual ~IDataSetEvaluator() = default;
    // The formula over the current record; raises with the evaluator's
    // words when it cannot be evaluated.
    virtual TFormulaValue Evaluate(const QString& formula) = 0;
};

// The formulas of the column totals, each compiled once and evaluated over
// the current record of its source again and again.
class ITotalsEvaluation {
public:
    virtual ~ITotalsEvaluation() = default;
    // The number of formula i, 0 for an empty value. A failure raises
    // "Формула:  ...\nПозиция ошибки:  ..." for a formula error, else the
    // totals' message followed by the error's.
    virtual double Evaluate(int index) = 0;
};

class IDataSetFormulas {
public:
    static QString ServiceName() { return QStringLiteral("Формулы над набором данных"); }
    virtual ~IDataSetFormulas() = default;
    // The formula over the current record of the data set, its fields known
    // by the table alias; raises (with the evaluator's words) when it cannot
    // be evaluated.
    virtual TFormulaValue EvaluateForDataSet(const QString& formula, TXTable& dataSet) = 0;
    // Compiles the formula of a calculated column against the fields of
    // the description; the compiler's message, or empty when it compiles.
    virtual QString CheckTblExpression(const QString& formula, const TTblInfoBase& info) = 0;
    // The formula compiled against the description's fields: its result
    // type (0 number, 1 text, 2 date, 3 logical, -1 another) or the
    // compiler's message and 1-based position.
    struct TCompiledExpression {
        bool Ok = false;
        int Type = -1;
        QString Message;
        int Position = 0;
    };
    virtual TCompiledExpression CompileTblExpression(const QString& formula, const TTblInfoBase& info)
    {
        TCompiledExpression result;
        result.Message = CheckTblExpression(formula, info);
        result.Ok = result.Message.isEmpty();
        return result;
    }
    // The formula builder over the description's fields, opened on the
    // formula; true when the user accepted it, the formula then being the
    // builder's text and resultType (when given) its type as
    // CompileTblExpression gives it. Without a builder, false.
    virtual bool EditTblExpression(QString& formula, const TTblInfoBase& info, QObject* owner, int* resultType)
    {
        (void)formula;
        (void)info;
        (void)owner;
        (void)resultType;
        return false;
    }
    // The same demanding a result type of the builder (7 any type).
    virtual bool EditTblExpressionOfType(QString& formula, const TTblInfoBase& info, QObject* owner, int* resultType,
                                         int requiredType)
    {
        (void)requiredType;
        return EditTblExpression(formula, info, owner, resultType);
    }
    // The data set's own evaluator; null where none can be made.
    virtual std::unique_ptr<IDataSetEvaluator> MakeEvaluator(TXTable& dataSet)
    {
        (void)dataSet;
        return nullptr;
    }
    // The evaluator's own formula, with the data set's fields when one is
    // given; an evaluation error is shown and answered false.
    virtual bool EvaluateExpression(TEvaluate* evaluator, TXTable* dataSet)
    {
        (void)evaluator;
        (void)dataSet;
        return false;
    }
    // The formula's value as an integer over the data set; -1 when it
    // fails or is no number (told in a message box).
    virtual int EvaluateToInteger(const QString& formula, TXTable& dataSet)
    {
        (void)formula;
        (void)dataSet;
        return -1;
    }
    // One evaluator per formula over the source, its fields known under
    // the table alias as a table form names them.
    virtual std::unique_ptr<ITotalsEvaluation> CreateTotalsEvaluation(const QStringList& formulas, TDataSet& source,
                                                                       const QString& alias)
    {
        (void)formulas, (void)source, (void)alias;
        throw Exception(QStringLiteral("Итоги не могут быть вычислены: формулы не подключены."));
    }
};

// Kinds of field errors.
constexpr int feNotInReferenceBook = 0;
constexpr int feDuplicate = 1;

class IFieldLookupChecks {
public:
    static QString ServiceName() { return QStringLiteral("Проверка по справочнику"); }
    static constexpr bool Optional = true;
    virtual ~IFieldLookupChecks() = default;
    // The value of the field against its reference book; raises to refuse.
    virtual void CheckValue(TXTable& dataSet, TField& field) = 0;
    // The field error dialog of a refused value: mode 1 refuses, mode 2
    // warns; answers 2 when the value is accepted.
    virtual int ReportFieldError(TXTable& dataSet, int kind, TField& field, int mode, const QString& message) = 0;
    // Fills the linked fields of the field's group from the current record
    // of the reference data set; it makes no choice itself.
    virtual void FillGroupFields(TXTable& dataSet, TDataSet* reference, bool fill, const QString& referenceForm,
                                 int group, QStringList* changed, TField* field, bool skipOwn)
    {
        (void)dataSet, (void)reference, (void)fill, (void)referenceForm, (void)group, (void)changed, (void)field,
            (void)skipOwn;
    }
};

// The reference-book resolver of a data set: made on the data set's first
// need, run for its choices and freed by the folder that knows it. Without
// a lender a data set has no resolver and chooses nothing.
class IQueryLookups {
public:
    static QString ServiceName() { return QStringLiteral("Справочники полей набора данных"); }
    static constexpr bool Optional = true;
    virtual ~IQueryLookups() = default;
    // A new resolver of the data set, with the data set's two options.
    virtual TXQueryLookup* Create(TXTable& owner) = 0;
    // Frees the resolver; one still running a check or a choice is freed
    // when that ends.
    virtual void Release(TXQueryLookup* lookup) = 0;
    virtual void SetOptions(TXQueryLookup& lookup, bool option1, bool option2) = 0;
    // The busy mark: while set, value checks are skipped unless forced.
    virtual bool Busy(const TXQueryLookup& lookup) const = 0;
    virtual void SetBusy(TXQueryLookup& lookup, bool on) = 0;
    // The list of the fields the running check or choice changed; may be none.
    virtual QStringList* ChangedList(TXQueryLookup& lookup) = 0;
    // The reference-book choice for the field; true when a value was chosen.
    virtual bool Choose(TXQueryLookup& lookup, TField* field, bool interactive, TCondItem* condition,
                        TSelVals* selection, QStringList* changed) = 0;
};
