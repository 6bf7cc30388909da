#pragma once
// The report template list "Мастер отчетов" without its widgets: the rows
// (one per catalogue entry, each with its sort key), sorting by a column,
// the rules of the buttons, new entries of the four kinds, deleting by the
// priority rule, the caption and count texts, and the import of templates
// from another report DAT file.
#include "reports/ReportMan.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

struct TXRListRow {
    QString Text;  // the sort key
    TXRItemPtr Item;
};

// The kinds of "Новый отчет": the dialog's ReportType.
enum TXRNewKind : int { nkSimple = 0, nkFromCurrent = 2, nkFromTableForm = 3, nkFreeReport = 4 };

class TXRListModel {
public:
    explicit TXRListModel(TReportMan& man);

    TReportMan& Man;
    bool ViewOnly = false;
    bool ImportMode = false;
    bool Multiple = false;
    int SortColumn = 0;  // 0 alias, 1 description, 2 priority
    std::vector<TXRListRow> Rows;

    // The value of a column for an entry: alias, description, or priority
    // formatted "#0".
    static QString ColumnText(const TXRItem& item, int column);
    // Refills from the catalogue, ordered by the current sort column.
    void Fill();
    // Orders the rows by a column; false when it is the column sorted by.
    bool SortBy(int column);
    // The row's key rewritten for the current column; its new place.
    int RefreshRow(int row);
    int IndexOf(const TXRItem* item) const;
    // A row for an entry, with the current column's text; its place.
    int AddRow(const TXRItemPtr& item, bool sorted = true);

    // "%s шаблон(а,ов)", followed by "     Выделено: n" when selected is given.
    QString CountText(int selected = -1) const;
    // "Шаблоны отчетов  (Файл: ...)" or the import caption.
    QString Caption(const TXRItem* selected) const;

    int SystemPriority() const;
    int WorkingPriority() const;
    // The priority rule of "Удалить шаблон".
    bool CanDelete(const TXRItem& item) const;
    // "Редактировать..." edits a copy of a template of a system DAT file.
    bool EditsCopy(const TXRItem& item) const;
    bool OpensReadOnly(const TXRItem& item) const;

    // A new entry at the working priority: kind nkSimple or nkFreeReport,
    // or a copy of current (nkFromCurrent), or over a template made from a
    // table form (nkFromTableForm).
    TXRItemPtr NewEntry(int kind, const TXRItem* current, const TXRInfo* fromForm);
    // The entry deleted when the priorities allow it; the row to select
    // afterwards (-1 when none), or -2 when nothing was deleted.
    int Delete(const TXRItemPtr& item);

    // The import of templates from a report DAT file, step by step.
    enum TImportCheck { icOk, icOwnFile, icOtherType };
    TImportCheck CheckImportFile(const QString& fileName) const;
    // Imports the chosen aliases from the file; each new entry gets a row
    // (added, the row handed to rowAdded). An alias already in use opens
    // the editor on the imported template; otherwise it is stored at once.
    // A failure names the template and what was imported before it.
    QStringList Import(const QString& fileName, QObject* owner, const std::function<void(int row)>& rowAdded);

private:
    void Sort();
};
