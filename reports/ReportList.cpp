/*
 * Turns a stored list text into two editable vectors of lines and back into text. Fill rebuilds
 * both vectors from the text and the catalogue, the other methods move lines within or between
 * them by index, and ListText joins what is assigned. After Fill the last assigned line is a blank
 * one of Kind 0, and every edit works above it. Indexes held by a caller go stale after an edit.
 */
#include "reports/ReportList.h"

#include "common/TextUtils.h"
#include "reports/ReportMan.h"

#include <QStringList>

#include <algorithm>

namespace {

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Equals the number of real assigned lines; -1 while Assigned is empty, before the first Fill.
int Placeholder(const std::vector<TReportListLine>& lines)
{
    return static_cast<int>(lines.size()) - 1;
}

} // namespace

void TReportListModel::Fill(const QString& listText, const QString& tableFilter, const QString& formFilter,
                            const TRepCollect& catalogue, const TProcedureLookup& procedures)
{
    Available.clear();
    Assigned.clear();
    QStringList entries;
    SplitText(listText, entries, QStringLiteral(";"));
    // One slot per text entry lets the catalogue be walked in its own order while Assigned keeps
    // the order of the text.
    std::vector<TXRItemPtr> attached(static_cast<size_t>(entries.size()));

    for (int i = 0; i < catalogue.Count(); ++i) {
        TXRItemPtr item = catalogue.GetItem(i);
        if (!item || !(item->SourceKind == 0 || item->SourceKind == 1 || item->Kind == 3))
            continue;
        bool fits = true;
        if (!tableFilter.trimmed().isEmpty() && item->SourceKind == 0)
            fits = SameText(item->SourceTable, tableFilter);
        // For a template bound to a form this result replaces the table one, so the form alone
        // decides.
        if (!formFilter.trimmed().isEmpty() && !item->TableForm.isEmpty())
            fits = SameText(item->TableForm, formFilter);
        int assigned = -1;
        for (int e = 0; e < entries.size() && assigned < 0; ++e)
            if (SameText(entries.at(e), item->Alias))
                assigned = e;
        // The filters do not apply here: a template already in the text stays assigned even when
        // it does not fit.
        if (assigned >= 0) {
            // every entry of the alias shows the template
            for (int e = 0; e < entries.size(); ++e)
                if (SameText(entries.at(e), item->Alias) && !attached[static_cast<size_t>(e)])
                    attached[static_cast<size_t>(e)] = item;
        } else if (fits) {
            Available.push_back({item->Alias, item->Description, 1});
        }
    }

    for (int e = 0; e < entries.size(); ++e) {
        const QString& entry = entries.at(e);
        if (const TXRItemPtr& item = attached[static_cast<size_t>(e)]) {
            Assigned.push_back({item->Alias, item->Description, 1});
        } else if (entry.startsWith(QLatin1Char('@')) && procedures) {
            QString canonical, description;
            if (procedures(entry.mid(1), &canonical, &description))
                Assigned.push_back({canonical, description, 2});
        }
    }
    Assigned.push_back({});
    SortAvailable(SortColumn);
}

void TReportListModel::SortAvailable(int column)
{
    SortColumn = column;
    // A stable sort keeps lines with equal keys in their previous order.
    std::stable_sort(Available.begin(), Available.end(), [column](const TReportListLine& a, const TReportListLine& b) {
        return column == 1 ? a.Name < b.Name : a.Caption < b.Caption;
    });
}

// With Available A, B, C, a selection {2, 0, 2} and before 1, the selection becomes {0, 2}, A
// lands at 1, C at 2, B stays available and 1 is returned.
int TReportListModel::Add(std::vector<int> available, int before)
{
    std::sort(available.begin(), available.end());
    available.erase(std::unique(available.begin(), available.end()), available.end());
    int at = before < 0 || before > Placeholder(Assigned) ? 0 : before;
    const int first = at;
    for (int i : available) {
        if (i < 0 || i >= static_cast<int>(Available.size()))
            continue;
        Assigned.insert(Assigned.begin() + at, Available[static_cast<size_t>(i)]);
        ++at;
    }
    // Erasing from the back keeps the smaller indexes valid; the copies were made above, while
    // Available was still unchanged.
    for (auto it = available.rbegin(); it != available.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(Available.size()))
            Available.erase(Available.begin() + *it);
    return first;
}

void TReportListModel::Delete(std::vector<int> assigned)
{
    std::sort(assigned.begin(), assigned.end());
    assigned.erase(std::unique(assigned.begin(), assigned.end()), assigned.end());
    for (auto it = assigned.rbegin(); it != assigned.rend(); ++it) {
        if (*it < 0 || *it >= Placeholder(Assigned))
            continue;
        const TReportListLine line = Assigned[static_cast<size_t>(*it)];
        // Only templates return to the available list; a removed procedure line is gone.
        if (line.Kind == 1)
            Available.push_back(line);
        Assigned.erase(Assigned.begin() + *it);
    }
    SortAvailable(SortColumn);
}

int TReportListModel::MoveUp(int line)
{
    // CanMoveUp lets the placeholder through, so it is excluded here.
    if (!CanMoveUp(line) || line >= Placeholder(Assigned))
        return -1;
    std::swap(Assigned[static_cast<size_t>(line)], Assigned[static_cast<size_t>(line - 1)]);
    return line - 1;
}

int TReportListModel::MoveDown(int line)
{
    if (!CanMoveDown(line))
        return -1;
    std::swap(Assigned[static_cast<size_t>(line)], Assigned[static_cast<size_t>(line + 1)]);
    return line + 1;
}

QString TReportListModel::AddProcedure(const QString& fullAlias, const QString& description, int before)
{
    for (const TReportListLine& line : Assigned)
        if (line.Kind == 2 && SameText(line.Caption, fullAlias))
            return QStringLiteral("Процедура с псевдонимом ") + fullAlias + QStringLiteral(" уже есть в списке");
    const int at = before < 0 || before > Placeholder(Assigned) ? 0 : before;
    Assigned.insert(Assigned.begin() + at, {fullAlias, description, 2});
    return QString();
}

QString TReportListModel::ListText() const
{
    QStringList out;
    for (const TReportListLine& line : Assigned) {
        if (line.Kind == 0 || line.Caption.trimmed().isEmpty())
            continue;
        // The mark is what Fill strips again: template A and procedure P give "A;@P".
        out << (line.Kind == 2 ? QStringLiteral("@") + line.Caption : line.Caption);
    }
    return out.join(QLatin1Char(';'));
}
