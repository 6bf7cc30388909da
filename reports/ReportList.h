#pragma once
// The report templates and business procedures a table form offers as
// reports: the stored list text (entries joined by ";", a template's alias
// or "@" and a procedure's full alias) split into the assigned entries
// and the catalogue's templates that fit the form but are not assigned.
// The dialog "Шаблоны отчетов" shows and moves these lines.
#include <QString>

#include <functional>
#include <vector>

class TRepCollect;

struct TReportListLine {
    QString Caption; // the alias, or the procedure's full alias
    QString Name;
    int Kind = 0;    // 1 template, 2 business procedure; 0 the placeholder at the end
};

class TReportListModel {
public:
    // A procedure by its full alias: its full alias as the catalogue gives
    // it and its description; false when unknown.
    using TProcedureLookup = std::function<bool(const QString& fullAlias, QString* canonical, QString* description)>;

    std::vector<TReportListLine> Available;
    std::vector<TReportListLine> Assigned; // ends with the placeholder
    int SortColumn = 0;                    // 0 alias, 1 name

    void Fill(const QString& listText, const QString& tableFilter, const QString& formFilter,
              const TRepCollect& catalogue, const TProcedureLookup& procedures);
    // Sorts the available lines by a column, letter case significant.
    void SortAvailable(int column);

    // The selected available lines, in list order, go before the assigned
    // line at position before (-1: at the top); returns where the first went.
    int Add(std::vector<int> available, int before);
    // The selected assigned lines go; templates come back to the available list.
    void Delete(std::vector<int> assigned);
    // Swaps a line with its neighbour; the new position, or -1 when it cannot move.
    int MoveUp(int line);
    int MoveDown(int line);
    bool CanMoveUp(int line) const { return line > 0 && line < static_cast<int>(Assigned.size()); }
    bool CanMoveDown(int line) const { return line >= 0 && line + 2 < static_cast<int>(Assigned.size()); }
    // Inserts a procedure line before the given one; a procedure already
    // listed is refused with the message returned (empty: added).
    QString AddProcedure(const QString& fullAlias, const QString& description, int before);

    // The list text of the assigned lines.
    QString ListText() const;
};
