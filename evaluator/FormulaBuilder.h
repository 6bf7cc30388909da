#pragma once
// The formula builder ("Конструктор формул") that the report template
// editors and the table descriptions open over a prepared evaluator; a
// later folder lends it.
#include <QString>

#include <QtGlobal>

class QObject;
class TEvaluate;

// Value types of the formula arguments @1 to @5; 7 means none and the first
// 7 ends the list.
struct TFormulaArgTypes {
    TFormulaArgTypes() = default;
    TFormulaArgTypes(qint16 t1, qint16 t2, qint16 t3, qint16 t4, qint16 t5) : Types{t1, t2, t3, t4, t5} {}
    int Count() const;

    qint16 Types[5] = {7, 7, 7, 7, 7};
};

class IFormulaBuilder {
public:
    static QString ServiceName() { return QStringLiteral("Конструктор формул"); }
    static constexpr bool Optional = true;
    virtual ~IFormulaBuilder() = default;
    // True when the user confirmed; the edited text is left in the evaluator.
    virtual bool EditFormula(TEvaluate& evaluator, QObject* owner, const QString& caption) = 0;
    // The same for a required result type (7 any; another is named in the
    // caption and demanded by the check) and the types of the arguments
    // @1 to @5 the formula may use. A builder that knows neither edits as
    // above.
    virtual bool EditFormulaOfType(TEvaluate& evaluator, QObject* owner, const QString& caption, int expectedType,
                                   const TFormulaArgTypes& argTypes)
    {
        (void)expectedType;
        (void)argTypes;
        return EditFormula(evaluator, owner, caption);
    }
};

// The builder lent; null, after telling the user so, when none is.
IFormulaBuilder* FindFormulaBuilder();
