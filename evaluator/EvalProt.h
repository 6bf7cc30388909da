#pragma once
// A protocol of errors and remarks that document and report generation keep
// over many evaluations, three lines an entry.
#include <QString>
#include <QStringList>

class TEvaluate;

class TEvalProt {
public:
    TEvalProt() = default;
    virtual ~TEvalProt() = default;

    // Appends "Формула: <formula>", the prefixed message (line feeds made
    // blanks) and an empty line. An error's prefix names its position unless
    // that is 0.
    void Add(const QString& message, bool isError, int position);
    QString GetSummary() const;

    const QStringList& Lines() const { return m_lines; }
    const QString& Formula() const { return m_formula; }
    void SetFormula(const QString& formula) { m_formula = formula; }
    const QString& LastError() const { return m_lastError; }
    int Remarks() const { return m_remarks; }
    int Errors() const { return m_errors; }

private:
    QStringList m_lines;
    QString m_formula;
    QString m_lastError;
    int m_remarks = 0;
    int m_errors = 0;
};

// Runs an evaluator's own formula while functions of that formula may report
// problems into its protocol; the formula fails after it has run completely.
class TEvalProtScope {
public:
    explicit TEvalProtScope(TEvaluate* evaluator) : m_evaluator(evaluator) {}

    // CalculateSelf (its EEvExcept passes through); raises Exception with the
    // last error's message when errors were reported meanwhile.
    void Run();
    // Adds an error entry while a run is active; otherwise does nothing.
    void Report(const QString& message, int position);
    bool IsActive() const { return m_active; }

private:
    TEvaluate* m_evaluator;
    int m_errorsAtStart = 0;
    bool m_active = false;
};
