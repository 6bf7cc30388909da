#pragma once
// The print menu of a table form or a query result: what it lists (the row's
// document, the same for marked or filtered rows, the grid's standard
// report, report templates, procedures, the caller's own entries), which
// entry it preselects from the last choice, which dialog asks, and what a
// choice returns. Widget-free: the window part only shows and runs.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One entry of the menu.
struct TPrintMenuEntry {
    enum Kind : int { Standard = 0, Document = 1, Rows = 2, Template = 3, Caller = 4, Procedure = 5 };
    int Kind = Standard;
    QString Caption;
    QString Text;    // alias or code
    int Data = 0;    // a caller's entry's position
    int Marker = 0;  // non-zero: may go to MS Excel; negative: MS Excel only

    bool AllowsExcel() const { return Kind == Standard || ((Kind == Template || Kind == Caller || Kind == Procedure) && Marker != 0); }
    bool AllowsPrinter() const { return Marker >= 0; }
};

// What the owner and its description tell the menu.
struct TPrintMenuFacts {
    bool HasDescription = false;  // a table form's description
    bool QueryData = false;       // a query window's data set
    QString Alias;
    QString Templates;            // ";"-separated aliases, "@name" procedures
    QString EmptyMessage;
    QString Caption;
    bool DescriptionHasPrintForms = false;
    bool TypeHasPrintFunction = false;
    QString TypePrintCaption;  // the table type's caption for document printing
    int MarkedRows = 0;
    bool UserFilter = false;
};

// The report catalogue and the procedures, by alias: found or not.
struct TPrintMenuCatalogue {
    // name, source kind (0 table, 1 query, 2 program) and template kind (3 the engine's)
    std::function<bool(const QString& alias, QString& name, int& sourceKind, int& kind)> FindTemplate;
    // name and text
    std::function<bool(const QString& alias, QString& name, QString& text)> FindProcedure;
};

enum class TPrintOutput { Undecided, Printer, Excel };

class TPrintMenu {
public:
    static QString StandardTitle() { return QStringLiteral("Стандартный отчет по табличной форме"); }

    TPrintMenu(int mode, const QString& items, const TPrintMenuFacts& facts);

    int Mode() const { return m_mode; }
    bool Extended() const { return m_extended; }
    bool Detached() const { return m_detached; }
    const QString& Items() const { return m_items; }

    // The designation of the last-choice parameter for the form.
    static QString LastChoiceDesignation(const QString& alias);
    void Build(const QString& lastChoice, const TPrintMenuCatalogue& catalogue);
    const std::vector<TPrintMenuEntry>& Entries() const { return m_entries; }
    QStringList Captions() const;
    int Preselected() const { return m_preselected; }
    bool HasRowsEntry() const { return m_rowsEntry; }

    // With two or more entries: the print choice dialog (printer or MS
    // Excel), else the plain one.
    bool UsesPrintChoice() const;
    // A caption of 40 characters or more goes into the question under "Печать".
    QString DialogCaption() const;
    QString DialogQuestion() const;

    // The value stored as the last choice after the entry ran.
    QString LastChoiceValue(int index) const;
    // The menu's result for the entry: 0 standard, 1 print form, 2 template
    // or procedure, n + 2 a caller's entry n (+100 with "*" and MS Excel).
    int Result(int index, TPrintOutput output) const;
    // A procedure's REPORTFORMAT: 2 MS Excel, 1 printer, 0 undecided.
    static int ReportFormat(TPrintOutput output);
    // The marker of a procedure's text.
    static int ProcedureMarker(const QString& text);

private:
    TPrintMenuFacts m_facts;
    QString m_items;
    int m_mode = 0;
    bool m_extended = false;
    bool m_detached = false;
    std::vector<TPrintMenuEntry> m_entries;
    int m_preselected = 0;
    bool m_rowsEntry = false;
};
