#pragma once
// The formula builder ("Конструктор формул") that the report template
// editors and the table descriptions open over a prepared evaluator; a
// later folder lends it.
#include <QString>

class QObject;
class TEvaluate;

class IFormulaBuilder {
public:
    static QString ServiceName() { return QStringLiteral("Конструктор формул"); }
    static constexpr bool Optional = true;
    virtual ~IFormulaBuilder() = default;
    // True when the user confirmed; the edited text is left in the evaluator.
    virtual bool EditFormula(TEvaluate& evaluator, QObject* owner, const QString& caption) = 0;
};

// The builder lent; null, after telling the user so, when none is.
IFormulaBuilder* FindFormulaBuilder();
