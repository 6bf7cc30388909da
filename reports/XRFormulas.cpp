/*
 * Checks, edits and evaluates the formulas of a report. PrepareEvaluator is the common step: it
 * gives an evaluator the names a formula may use, from report parameters and source fields to
 * report columns or group totals. Checks and editing work on compile-only evaluators and on table
 * descriptions without rows, held together by TFormulaContext or TCaptionContext. A check
 * calculates the formula once and turns a failure into text; editing passes the evaluator to the
 * formula builder and reads the text back. Only EvaluateCaptionFormula works with a real data set,
 * and it writes its result into a heading.
 */
#include "reports/EvConstMan.h"
#include "evaluator/FormulaBuilder.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "reports/XREditModel.h"

#include "common/MValue.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/Service.h"
#include "evaluator/EvError.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "platform/db/DataSet.h"
#include "queries/QueryInfo.h"
#include "screenforms/MasOb.h"
#include "tables/TblInfo.h"

#include <memory>
#include <vector>

namespace {

// The program's own exceptions carry their message as a QString; for others what() is read as
// UTF-8.
QString MessageOf(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

QString InitialText(int valueType)
{
    switch (valueType) {
    case xvtNumber: return QStringLiteral("0");
    case xvtLogical: return QStringLiteral("False");
    default: return QString();
    }
}

// Works as a range test, so it relies on the xvt constants from xvtNumber to xvtLogical having
// consecutive values.
bool KnownValueType(int valueType)
{
    return valueType >= xvtNumber && valueType <= xvtLogical;
}

// The described fields of a table, with no rows: what a formula over the
// source records may name, typed as the description says.
class TDescribedFields : public TDataSet {
public:
    // Keeps a reference and no copy: the description has to live as long as this data set.
    explicit TDescribedFields(const TTblInfo& info) : m_info(info) {}

protected:
    void InternalOpen() override
    {
        std::vector<TFieldDef> defs;
        for (const auto& field : m_info.Fields) {
            TFieldDef def;
            def.Name = field->FieldName;
            def.Size = field->Length;
            def.Precision = field->Decimals;
            // Any code not listed here, 1 included, becomes a string field.
            switch (field->FieldType) {
            case 0: def.Type = ftFloat; break;
            case 2: def.Type = ftDate; break;
            case 3: def.Type = ftBoolean; break;
            case 4: def.Type = ftBlob; break;
            default: def.Type = ftString;
            }
            defs.push_back(def);
        }
        DefineFields(defs);
    }

private:
    const TTblInfo& m_info;
};

// A formula's context as the checks and the builder see it: the evaluator
// in check-only mode, the constants, the standard register places and the
// described fields of the table.
class TFormulaContext {
public:
    // Collects what the formula may name and registers it through PrepareEvaluator. No data set to
    // open is passed and query parameter values are switched off, so a check works from
    // descriptions alone.
    TFormulaContext(TXRInfo& info, const TTblInfo* tableDescription, const QString& formula, int formulaKind,
                    const TXRGroup* groupContext)
        : Evaluator(formula, TEvaluate::efCompileOnly | TEvaluate::efDotInNames, false), Constants(&Evaluator, false)
    {
        Places.AddReePlaces(QString());
        Constants.AddMasOb(Places);
        TRepQueryInfo* querySource = nullptr;
        QString sourceRef;
        if (tableDescription) {
            // Kinds 3 and 4 are formulas over report columns and group totals, so the fields of
            // the source are not offered to them.
            if (formulaKind != 3 && formulaKind != 4) {
                Table = std::make_unique<TDescribedFields>(*tableDescription);
                Table->Open();
            }
            // A query source is named by its alias, which PrepareEvaluator takes from querySource;
            // any other source goes by its table name.
            if (info.SourceKind == 1) {
                querySource = &info.MainQuery;
                querySource->GetQueryInfo(info.QueryAlias, info.QueryPath);
            } else {
                sourceRef = tableDescription->TableName;
            }
        }
        info.PrepareEvaluator(Constants, false, Table.get(), sourceRef, querySource, nullptr, formulaKind,
                              groupContext);
    }

    // Freed in reverse: places, constants, data set, evaluator.
    TEvaluate Evaluator;
    std::unique_ptr<TDataSet> Table;
    TEvConstMan Constants;
    TMasOb Places;
};

}  // namespace

void AddGroupTotalConstants(const TXRGroup& group, TEvConstMan& constants)
{
    AddTotalLineConstants(group.Lines, constants);
}

// The source comes in one of two ways: dataSetObject gives fields to name, while dataSet is opened
// if needed and is ignored when dataSetObject is given. Kind 3 adds the report's columns and kind
// 4 the totals of groupContext; other kinds add neither.
void TXRInfo::PrepareEvaluator(TEvConstMan& constants, bool withQueryParams, TDataSet* dataSetObject,
                               const QString& sourceRef, TRepQueryInfo* querySource, TDataSet* dataSet,
                               int formulaKind, const TXRGroup* groupContext)
{
    TEvaluate& evaluator = *constants.Evaluator();
    evaluator.UseTabTran(true);
    AddParamConstants(constants, Params);
    const QString sourceName = querySource ? querySource->Alias : sourceRef;

    TQuery* sourceQuery = nullptr;
    if (dataSetObject) {
        auto* scope = new TEvIdsDB(QString());
        evaluator.AddIds(scope, true, true);
        scope->AddDataSet(dataSetObject, TEvSId(SourceKeyOfName(sourceName)), false);
        // Described fields are not a TQuery, so the cast gives null for them and no parameter
        // values are copied below.
        sourceQuery = dynamic_cast<TQuery*>(dataSetObject);
    } else if (dataSet) {
        // A source that can't be opened is reported and the preparation goes on without it.
        // Parameters and columns stay usable, but a formula that names a source field won't find
        // it.
        try {
            if (!dataSet->Active())
                dataSet->Open();
            constants.AddDataSet(dataSet, sourceName);
            // The data set of a query source is where its parameters' values are.
            sourceQuery = dynamic_cast<TQuery*>(dataSet);
        } catch (const std::exception& e) {
            ShowMessageBox(QStringLiteral("Ошибка при выполнении запроса ") + sourceName +
                               QStringLiteral(".\nСообщение:  ") + MessageOf(e),
                           QStringLiteral("Ошибка"), MB_ICONEXCLAMATION);
        }
    }

    if (querySource) {
        // First the parameters are declared as constants, then the values of the actual query are
        // set over them, so the order matters.
        querySource->AddParamConstants(constants);
        if (withQueryParams && sourceQuery) {
            TParams& params = sourceQuery->Params();
            for (int i = 0; i < params.Count(); ++i)
                constants.SetValue(params.Items(i)->Name(), TMValue(*params.Items(i)));
        }
    }

    if (formulaKind == 3) {
        for (int i = 0; i < Columns.Count(); ++i) {
            const TXRColumn* column = Columns.GetItem(i);
            // A column without a heading has no name to offer, and one without a known type can't
            // be checked; both are left out.
            if (!column->HeaderItem || !KnownValueType(column->ValueType))
                continue;
            const QString name = QStringLiteral("REPCOLS.") + column->HeaderItem->Name;
            // Each column can be named in two ways: heading "K1" with alias "SUM" answers to
            // REPCOLS.K1 and REPCOLS.SUM. Without an alias both names are the same.
            const QString second = column->Alias.isEmpty() ? name : QStringLiteral("REPCOLS.") + column->Alias;
            constants.AddConstant({name, second, column->ValueType, InitialText(column->ValueType),
                                   column->HeaderItem->Description},
                                  QStringLiteral("Колонки отчета"));
        }
    } else if (formulaKind == 4 && groupContext) {
        AddGroupTotalConstants(*groupContext, constants);
    }
}

// True when the formula is in order. On entry resultType holds the expected type, on return the
// type found, if that is a known one. With errorText the outcome is handed back silently, without
// it a message box shows it.
bool TXRInfo::CheckFormula(const TTblInfo* tableDescription, const QString& formula, int* resultType,
                           QString* errorText, int formulaKind, const TXRGroup* groupContext)
{
    TFormulaContext context(*this, tableDescription, formula, formulaKind, groupContext);
    QString error;
    try {
        context.Evaluator.CalculateSelf();
        const int type = context.Evaluator.GetResult().GetType();
        if (resultType) {
            // Saved first, because the next step may overwrite it. Only a logical expectation is
            // enforced: a numeric formula where a condition is expected gives error 15034, while
            // any other mismatch is left for the caller to see in resultType.
            const int expected = *resultType;
            if (KnownValueType(type))
                *resultType = type;
            if (expected == xvtLogical && type != xvtLogical)
                error = EXReportError(15034, formula).Message();
        }
    } catch (const EEvExcept& e) {
        error = QStringLiteral("Сообщение:  ") + e.Message() + QStringLiteral("\nПозиция ошибки:  ") +
                QString::number(e.Position());
    } catch (const std::exception& e) {
        error = QStringLiteral("Сообщение:  ") + MessageOf(e);
    }
    return FormulaCheckOutcome(error, errorText);
}

// On success errorText is not touched, so the caller should go by the return value and not by an
// old text in it.
bool FormulaCheckOutcome(const QString& error, QString* errorText)
{
    if (error.isEmpty()) {
        if (!errorText)
            ShowMessageBox(QStringLiteral("Ошибок нет"), QStringLiteral("Проверка формулы"), MB_ICONINFORMATION);
        return true;
    }
    if (errorText)
        *errorText = error;
    else
        ShowMessageBox(error, QStringLiteral("Ошибка в формуле"), MB_ICONEXCLAMATION);
    return false;
}

// The evaluator of a column caption formula: the report constants and, for
// a cross column, the fields of its query.
struct TXRInfo::TCaptionContext {
    TCaptionContext(const QString& formula)
        : Evaluator(formula, TEvaluate::efCompileOnly | TEvaluate::efDotInNames, false), Constants(&Evaluator, false)
    {
    }
    // False when the cross query is not found (the lookup has told).
    bool Prepare(TXRInfo& info, const QString& crossAlias, const QString& crossPath)
    {
        // Without a cross query the formula gets the report's constants only; Table stays null,
        // and no query source is passed on.
        if (!crossAlias.isEmpty()) {
            const TQueryInfo* query = QuerySource.GetQueryInfo(crossAlias, crossPath);
            if (!query)
                return false;
            // Description is a member because the data set made from it keeps a reference to it.
            QueryToTblInfo(Description, *query, crossAlias);
            Table = std::make_unique<TDescribedFields>(Description);
            Table->Open();
        }
        info.PrepareEvaluator(Constants, false, Table.get(), QString(), Table ? &QuerySource : nullptr, nullptr, 0,
                              nullptr);
        return true;
    }

    TEvaluate Evaluator;
    TEvConstMan Constants;
    TRepQueryInfo QuerySource;
    TTblInfo Description;
    std::unique_ptr<TDataSet> Table;
};

// False means only that the cross query was not found. A faulty formula returns true with the
// reason in error, so callers have to look at both.
bool TXRInfo::CheckTextFormula(const QString& formula, const QString& crossAlias, const QString& crossPath,
                               QString& error)
{
    error.clear();
    TCaptionContext context(formula);
    if (!context.Prepare(*this, crossAlias, crossPath))
        return false;
    TEvaluate& evaluator = context.Evaluator;
    try {
        evaluator.CalculateSelf();
        if (evaluator.GetResult().GetType() != xvtText)
            error = QStringLiteral("Значение выражение должно быть символьным");
    } catch (const EEvExcept& e) {
        error = QStringLiteral("Сообщение:  ") + e.Message() + QStringLiteral("\nПозиция ошибки:  ") +
                QString::number(e.Position());
    } catch (const std::exception& e) {
        error = QStringLiteral("Сообщение:  ") + MessageOf(e);
    }
    return true;
}

// The formula changes only when the builder confirms. Without a builder, or when editing is given
// up, it keeps its old text and the result is false. Exceptions from the preparation go on to the
// caller.
bool TXRInfo::EditFormula(const TTblInfo* tableDescription, QString& formula, QObject* owner, int formulaKind,
                          const TXRGroup* groupContext)
{
    TFormulaContext context(*this, tableDescription, formula, formulaKind, groupContext);
    IFormulaBuilder* builder = FindFormulaBuilder();
    if (!builder)
        return false;
    if (!builder->EditFormula(context.Evaluator, owner, QString()))
        return false;
    formula = context.Evaluator.GetText();
    return true;
}

bool TXRInfo::EditTextFormula(QString& formula, const QString& crossAlias, const QString& crossPath, QObject* owner)
{
    // Unlike in EditFormula, the preparation is inside the try block, so a failure there is shown
    // to the user and counts as "not edited".
    try {
        TCaptionContext context(formula);
        if (!context.Prepare(*this, crossAlias, crossPath))
            return false;
        context.Evaluator.SetText(formula);
        IFormulaBuilder* builder = FindFormulaBuilder();
        if (!builder || !builder->EditFormula(context.Evaluator, owner, QString()))
            return false;
        formula = context.Evaluator.GetText();
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("Ошибка при инициализации конструктора формул.\nСообщение:  ") + MessageOf(e),
                     QStringLiteral("Ошибка!"));
        return false;
    }
}

// Computes the caption of a heading from live data: the data set is opened if needed and the
// query's parameter values are passed in. An error is shown and the old caption stays.
void TXRInfo::EvaluateCaptionFormula(TXRHeaderItem& item, TRepQueryInfo* querySource, TDataSet* dataSet)
{
    if (item.CaptionFormula.isEmpty())
        return;
    try {
        TEvaluate evaluator;
        TEvConstMan constants(&evaluator, false);
        PrepareEvaluator(constants, true, nullptr, QString(), querySource, dataSet, 0, nullptr);
        const TEvError error = evaluator.Evaluate(item.CaptionFormula);
        if (error.Code != 0) {
            ShowMessageBox(QStringLiteral("Ошибка при расчете заголовка колонки отчета.\nФормула: ") +
                               item.CaptionFormula + QStringLiteral("\nОшибка: ") + error.GetMessage(),
                           QString(), MB_ICONEXCLAMATION);
            return;
        }
        const TMValue value = evaluator.GetResult().GetValue();
        // An empty result replaces the caption only when the data set is at its end, which means
        // there was no record to take it from; otherwise the old caption stays.
        if (!value.IsEmpty())
            item.Caption = evaluator.GetResult().AsString();
        else if (dataSet && dataSet->Eof())
            item.Caption = QStringLiteral("(нет)");
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}
