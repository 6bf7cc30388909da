/*
 * Evaluates formulas over the fields of a live data set, and compiles them against a mere table
 * description when only their correctness or type is wanted. BindDataSet puts the table into the
 * evaluator's data-set scope, CalculateSelf then runs the formula, and ResultOf or the caller
 * reads the typed result; binding has to come first so that field names resolve. The free
 * functions and the service object g_formulas share these steps but differ in how they report
 * failure: a message box, an exception, or a returned error.
 */
#include "evaluator/DataSetFormulas.h"

#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "dataset/XTableError.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"
#include "configbase/TblInfoBase.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <map>
#include <memory>

namespace {

// The one data-set scope of an evaluator.
const QString DataSetScopeName = QStringLiteral("$DATASET");

// The integer of a number's text: its sign and leading digits.
int LeadingInteger(const QString& text)
{
    // "12.7" gives 12 and "-3 kg" gives -3. Text without leading digits, or a number outside the
    // int range, gives 0.
    const QString trimmed = text.trimmed();
    qsizetype n = 0;
    if (n < trimmed.size() && (trimmed.at(n) == u'-' || trimmed.at(n) == u'+'))
        ++n;
    while (n < trimmed.size() && trimmed.at(n).isDigit())
        ++n;
    bool ok = false;
    const int value = trimmed.left(n).toInt(&ok);
    return ok ? value : 0;
}

// May be called repeatedly on one evaluator: the scope is looked up by its fixed name and made
// only the first time, and a table already entered is selected instead of added again.
void BindDataSet(TEvaluate& evaluator, TXTable* table, const QString& scopeName)
{
    const QString alias = scopeName.isEmpty() ? table->TableName : scopeName;
    auto* scope = dynamic_cast<TEvIdsDB*>(evaluator.FindIds(DataSetScopeName));
    if (!scope) {
        scope = new TEvIdsDB(DataSetScopeName);
        evaluator.AddIds(scope, true, true);
    }
    // The alias alone is not enough to reuse an entry: it must also point to this very table,
    // since another data set may have been entered under the same name.
    TDSInfo* entry = scope->FindEntry(TEvIdsDB::KeyOfAlias(alias));
    if (entry && entry->DataSet == table)
        scope->SelectDataSet(entry->Name);
    else
        scope->AddDataSet(table, alias, false);
}

// Copies the result out, so that the value no longer depends on the evaluator. The type is set
// even when there is no value: a null date comes back as evDate with an invalid QVariant, any
// other date as its text. A type outside the four cases leaves the value as constructed.
TFormulaValue ResultOf(const TEvaluate& evaluator)
{
    TFormulaValue value;
    const Number_Value& result = evaluator.GetResult();
    value.Type = result.GetType();
    switch (value.Type) {
    case evNumber: value.Value = result.AsFloat(); break;
    case evText: value.Value = result.AsString(); break;
    case evDate: value.Value = result.AsDate().IsNull() ? QVariant() : QVariant(result.AsString()); break;
    case evLogical: value.Value = result.AsBool(); break;
    default: break;
    }
    return value;
}

// One scope over the data set's fields, made once. Every formula keeps its
// compiled program in an evaluator of its own sharing that scope, so that
// calculated columns read row after row compile once.
class TDataSetEvaluator : public IDataSetEvaluator {
public:
    explicit TDataSetEvaluator(TXTable& table) : m_main(QString(), 0x12, true)
    {
        BindDataSet(m_main, &table, QString());
    }

    TFormulaValue Evaluate(const QString& formula) override
    {
        // The key is the exact formula text, so two spellings that differ by a space are compiled
        // separately.
        auto it = m_programs.find(formula);
        if (it == m_programs.end()) {
            // The 65th distinct formula empties the whole map before it is added; formulas still
            // in use are then compiled again at their next call.
            if (m_programs.size() >= MaxPrograms)
                m_programs.clear();
            auto evaluator = std::make_unique<TEvaluate>(formula, 0x12, true);
            m_main.CopyIdsTo(*evaluator);
            it = m_programs.emplace(formula, std::move(evaluator)).first;
        }
        // Runs on each call, found or new, because the current row may have changed; only the
        // evaluator is reused. Errors go through to the caller, and the evaluator stays in the
        // map.
        it->second->CalculateSelf();
        return ResultOf(*it->second);
    }

private:
    static constexpr size_t MaxPrograms = 64;
    // Holds the shared scope and has no formula of its own. Keep it declared before m_programs:
    // members are destroyed in reverse order, so the evaluators sharing the scope go first.
    TEvaluate m_main;
    std::map<QString, std::unique_ptr<TEvaluate>> m_programs;
};

// The totals' evaluators over one source: the translator tables, option
// bits 0x02 and 0x10, and a nameless data-set scope holding the source.
class TTotalsEvaluation : public ITotalsEvaluation {
public:
    // One evaluator is made per formula, in list order, so the index given to Evaluate is the
    // formula's place in the list. The scopes refer to the source itself, which must therefore
    // outlive this object.
    TTotalsEvaluation(const QStringList& formulas, TDataSet& source, const QString& alias)
    {
        for (const QString& formula : formulas) {
            auto evaluator = std::make_unique<TEvaluate>(formula, 0x12, true);
            auto* scope = new TEvIdsDB(QString());
            evaluator->AddIds(scope, true, true);
            scope->AddDataSet(&source, alias, false);
            m_evaluators.push_back(std::move(evaluator));
        }
    }

    double Evaluate(int index) override
    {
        // A bad index, negative ones included, raises std::out_of_range here, outside the try
        // block, and so reaches the caller unwrapped.
        TEvaluate& evaluator = *m_evaluators.at(size_t(index));
        // The order of the handlers matters. Formula errors are reworded with the formula text and
        // position, EAbort passes unchanged so that a cancelled operation is not turned into an
        // error message, and whatever else derives from std::exception gets the general totals
        // text in front.
        try {
            evaluator.CalculateSelf();
        } catch (const EEvExcept& e) {
            throw Exception(QStringLiteral("Формула:  ") + evaluator.GetText() + QStringLiteral("\nПозиция ошибки:  ") +
                            QString::number(e.Position()));
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // The program's own exceptions carry a QString message; others offer only the bytes of
            // what(), read as UTF-8.
            const auto* own = dynamic_cast<const Exception*>(&e);
            throw Exception(XTableString(XTS_TotalsSqlError) + (own ? own->Message() : QString::fromUtf8(e.what())));
        }
        const Number_Value& result = evaluator.GetResult();
        // A total of another type counts as 0 and raises no error.
        return result.GetType() == evNumber ? result.AsFloat() : 0.0;
    }

private:
    std::vector<std::unique_ptr<TEvaluate>> m_evaluators;
};

// The service object handed to the tables. It has no fields: each call works on evaluators of its
// own or on objects it returns to the caller, so one instance serves all.
class TDataSetFormulas : public IDataSetFormulas {
public:
    std::unique_ptr<ITotalsEvaluation> CreateTotalsEvaluation(const QStringList& formulas, TDataSet& source,
                                                              const QString& alias) override
    {
        return std::make_unique<TTotalsEvaluation>(formulas, source, alias);
    }

    TFormulaValue EvaluateForDataSet(const QString& formula, TXTable& dataSet) override
    {
        // The evaluator lives for this one call, so the formula is compiled each time. For many
        // rows use MakeEvaluator, which keeps its evaluators.
        TEvaluate evaluator(formula, 0x12, true);
        BindDataSet(evaluator, &dataSet, QString());
        evaluator.CalculateSelf();
        return ResultOf(evaluator);
    }

    std::unique_ptr<IDataSetEvaluator> MakeEvaluator(TXTable& dataSet) override
    {
        return std::make_unique<TDataSetEvaluator>(dataSet);
    }

    bool EvaluateExpression(TEvaluate* evaluator, TXTable* dataSet) override
    {
        // The leading "::" is needed: inside the class the plain name finds the member function,
        // which takes other arguments.
        return ::EvaluateForDataSet(evaluator, dataSet, QString());
    }

    int EvaluateToInteger(const QString& formula, TXTable& dataSet) override
    {
        return EvaluateFormulaToInteger(formula, &dataSet, QString());
    }

    QString CheckTblExpression(const QString& formula, const TTblInfoBase& info) override
    {
        return CompileTblExpression(formula, info).Message;
    }

    TCompiledExpression CompileTblExpression(const QString& formula, const TTblInfoBase& info) override
    {
        // Nothing is calculated, so a description without any data set is enough. The error is
        // read from the value EvaluateSelf returns, and its code 0 means success.
        TEvaluate evaluator(formula, TEvaluate::efCompileOnly | 0x10, true);
        AddFieldScope(evaluator, info);
        AddQualifiedFieldScope(evaluator, info);
        const TEvError error = evaluator.EvaluateSelf();
        TCompiledExpression result;
        result.Ok = error.Code == 0;
        if (result.Ok) {
            const int type = evaluator.GetResult().GetType();
            // A result type past evLogical becomes -1 while Ok stays true: the formula is correct,
            // but its type is not one of the basic ones.
            result.Type = type <= evLogical ? type : -1;
        } else {
            result.Message = error.GetMessage();
            result.Position = error.Position;
        }
        return result;
    }

    bool EditTblExpression(QString& formula, const TTblInfoBase& info, QObject* owner, int* resultType) override
    {
        return EditTblExpressionOfType(formula, info, owner, resultType, 7);
    }

    bool EditTblExpressionOfType(QString& formula, const TTblInfoBase& info, QObject* owner, int* resultType,
                                 int requiredType) override
    {
        // Without a registered builder, or when it answers false, the caller's formula and result
        // type stay as they were.
        IFormulaBuilder* builder = FindFormulaBuilder();
        if (!builder)
            return false;
        TEvaluate evaluator(formula, TEvaluate::efCompileOnly | 0x10, true);
        AddFieldScope(evaluator, info);
        if (!builder->EditFormulaOfType(evaluator, owner, QString(), requiredType, TFormulaArgTypes()))
            return false;
        formula = evaluator.GetText();
        // The type comes from compiling the edited text anew, with the qualified names known too.
        // If that fails or yields no basic type, *resultType keeps its old value, so the caller
        // should set it beforehand.
        if (resultType) {
            const TCompiledExpression compiled = CompileTblExpression(formula, info);
            if (compiled.Ok && compiled.Type >= 0)
                *resultType = compiled.Type;
        }
        return true;
    }

private:
    // The fields by their names in the table, typed by the description;
    // with a prefix, under "prefix.name".
    static void AddFieldScope(TEvaluate& evaluator, const TTblInfoBase& info, const QString& scopeName = QStringLiteral("$FIELDS"),
                              const QString& prefix = QString())
    {
        auto* scope = new TEvIdsBF(scopeName, QString());
        for (const auto& field : info.Fields) {
            // A field whose type has no counterpart among the formula types is entered as a
            // number, so a formula naming it can still be compiled.
            const int type = TblFieldTypeToEvType(field->FieldType, field->SubType);
            scope->Add(new TEvIdMem(TEvSId(prefix + field->FieldName), TEvSId(),
                                    quint8(type == evNone ? evNumber : type), TEvCallback(), field->Caption));
        }
        evaluator.AddIds(scope, true, true);
    }

    // The same fields under the table's name, as the data set's scope
    // knows them when the formula runs; the formula builder lists only
    // the plain names.
    static void AddQualifiedFieldScope(TEvaluate& evaluator, const TTblInfoBase& info)
    {
        // A table without an alias gets no second scope; its names would otherwise begin with a
        // bare dot.
        const QString table = TEvIdsDB::KeyOfAlias(info.Alias);
        if (!table.isEmpty())
            AddFieldScope(evaluator, info, QStringLiteral("$TABLE"), table + u'.');
    }
};
TDataSetFormulas g_formulas;

}  // namespace

bool EvaluateForDataSet(TEvaluate* evaluator, TDataSet* dataSet, const QString& scopeName)
{
    if (!evaluator || evaluator->GetText().isEmpty())
        return false;
    // Data sets other than TXTable are not bound: the formula then runs with whatever scopes the
    // evaluator already has.
    if (auto* table = dynamic_cast<TXTable*>(dataSet))
        BindDataSet(*evaluator, table, scopeName);
    try {
        evaluator->CalculateSelf();
        // True says that the formula ran, not that its result is true. Only EEvExcept is shown and
        // answered false here; other exceptions go on to the caller.
        return true;
    } catch (const EEvExcept& e) {
        const QString formula = evaluator->GetText().isEmpty() ? QStringLiteral(" ") : evaluator->GetText();
        ShowTableMessageBox(XTableStringArgs(XTS_FormulaError, {formula, e.Message()}), dataSet, QString(),
                            MB_ICONHAND);
        return false;
    }
}

int EvaluateAsInteger(TEvaluate& evaluator, TDataSet* dataSet, const QString& scopeName)
{
    if (!EvaluateForDataSet(&evaluator, dataSet, scopeName))
        return 0;
    // Any result that is not a number gives 1, even a logical false or an empty text.
    if (evaluator.GetResult().GetType() != evNumber)
        return 1;
    return LeadingInteger(evaluator.GetResult().AsString());
}

int EvaluateFormulaToInteger(const QString& formula, TDataSet* dataSet, const QString& scopeName)
{
    if (formula.isEmpty())
        return 0;
    TEvaluate evaluator(formula, 0x12, false);
    evaluator.UseTabTran(true);
    // The evaluation error has already been shown by the call, so no second message follows. A
    // formula whose value is -1 gives the same answer as a failure.
    if (!EvaluateForDataSet(&evaluator, dataSet, scopeName))
        return -1;
    // A wrong type raises no exception, so this case needs its own message.
    if (evaluator.GetResult().GetType() != evNumber) {
        ShowTableMessageBox(XTableString(XTS_BadTableDescription) + XTableStringFmt(XTS_BadExpressionType, formula),
                            nullptr, QString(), MB_ICONHAND);
        return -1;
    }
    return LeadingInteger(evaluator.GetResult().AsString());
}

QString EvalFieldParamText(const QString& formula, int kind, TDataSet* dataSet)
{
    if (formula.isEmpty())
        return QStringLiteral("0");
    TEvaluate evaluator(formula, 0x12, false);
    evaluator.UseTabTran(true);
    if (auto* table = dynamic_cast<TXTable*>(dataSet))
        BindDataSet(evaluator, table, QString());
    try {
        evaluator.CalculateSelf();
    } catch (const std::exception&) {
        // Unlike the integer functions above, this one shows nothing: any failure becomes an
        // EConvertError without text, and telling the user is left to the caller.
        throw EConvertError(QString());
    }
    const Number_Value& result = evaluator.GetResult();
    const quint8 type = result.GetType();
    // Types must match exactly, with no conversion: a date result for a text parameter (kind 1) is
    // refused, although it could be written as text.
    const bool fits = (type == evNumber && (kind == 0 || kind == 4)) || (type == evText && kind == 1) ||
                      (type == evDate && kind == 2) || (type == evLogical && kind == 3);
    if (!fits)
        throw EConvertError(QString());
    // A null date gives an empty text, which differs from the "0" of an empty formula.
    if (type == evDate)
        return result.AsDate().IsNull() ? QString() : NullDateToText(result.AsDate());
    return result.AsString();
}

// The service receives the address of a static object, so it must not delete it.
// ReleaseDataSetFormulas withdraws that same address.
void RegisterDataSetFormulas() { TService<IDataSetFormulas>::Register(&g_formulas); }

void ReleaseDataSetFormulas() { TService<IDataSetFormulas>::Unregister(&g_formulas); }
