/*
 * Keeps the sorted rows behind a procedure chooser and passes procedures to a wizard window. Fill
 * and FilterByGroup read the catalogue, build rows and hand them to SetRows, which sorts them and
 * selects the first. SortBy rewrites the row texts and goes through SetRows again, and Choose
 * copies the selected row's procedure to Chosen and ChosenAlias. The TBPMan methods call the
 * wizard service and refresh the catalogue afterwards.
 */
#include "procedures/BPChooser.h"

#include "common/MessageBox.h"

#include <algorithm>

void TBPChooser::SetRows(std::vector<TRow> rows)
{
    // The list sorts itself by text, as a sorted list box does.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
        return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
    m_rows = std::move(rows);
    // An empty list gets -1, which Choose answers with false.
    Selected = m_rows.empty() ? -1 : 0;
}

QString TBPChooser::ColumnText(const TBPInfo& info, int section) const
{
    return section == 0 ? info.Alias : info.Caption;
}

void TBPChooser::Fill()
{
    TBPList list;
    m_catalogue.GetList(list);
    std::vector<TRow> rows;
    rows.reserve(list.size());
    for (TBPListEntry& entry : list)
        rows.push_back({entry.Text, entry.Info});
    SetRows(std::move(rows));
    // A group is listed once, in the spelling of the first sorted row that carries it: "Stock"
    // followed by "STOCK" gives one entry. Blank groups are covered by the empty entry.
    m_groups = {QString()};
    for (const TRow& row : m_rows) {
        const QString& group = row.Info->Group;
        if (!group.trimmed().isEmpty() && !m_groups.contains(group, Qt::CaseInsensitive))
            m_groups << group;
    }
}

void TBPChooser::FilterByGroup(const QString& group)
{
    m_rows.clear();
    Selected = -1;
    TBPList list;
    std::vector<TRow> rows;
    if (group.isEmpty()) {
        m_catalogue.GetList(list);
        for (TBPListEntry& entry : list)
            rows.push_back({entry.Text, entry.Info});
    } else {
        // An error is shown and goes no further here, so the chooser ends with no rows; in the
        // branch above it reaches the caller.
        try {
            m_catalogue.GetList(list);
            const QString wanted = group.toUpper();
            for (TBPListEntry& entry : list)
                if (entry.Info->Group.toUpper() == wanted)
                    rows.push_back({ColumnText(*entry.Info, m_sortColumn), entry.Info});
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    }
    SetRows(std::move(rows));
}

bool TBPChooser::SortBy(int section)
{
    if (section == m_sortColumn)
        return false;
    QString key;
    const bool selected = Selected >= 0 && Selected < int(m_rows.size());
    // Taken in the new column's text, because the rows are rewritten and reordered before the
    // search for it.
    if (selected)
        key = ColumnText(*m_rows[size_t(Selected)].Info, section);
    std::vector<TRow> rows = std::move(m_rows);
    for (TRow& row : rows)
        row.Text = ColumnText(*row.Info, section);
    SetRows(std::move(rows));
    Selected = -1;
    if (selected)
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (m_rows[size_t(i)].Text == key)
                Selected = i;
    m_sortColumn = section;
    return true;
}

bool TBPChooser::Choose()
{
    if (Selected < 0 || Selected >= int(m_rows.size()))
        return false;
    Chosen = m_rows[size_t(Selected)].Info;
    ChosenAlias = Chosen->GetFullAlias();
    return true;
}

QString TBPChooser::StatusText() const
{
    return QStringLiteral("%1 шаблон(а,ов)").arg(m_rows.size());
}

std::shared_ptr<TBPInfo> TBPMan::EditInWizard(const QString& fullAlias)
{
    try {
        std::shared_ptr<TBPInfo> edited = TService<IBPWizardWindow>::Get().EditBPInWizard(*this, fullAlias);
        if (!edited)
            return nullptr;
        // Remembered before Refresh, so that the description returned is the refreshed catalogue's
        // own entry.
        const QString alias = edited->GetFullAlias();
        Refresh();
        return FindInfo(alias);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return nullptr;
    }
}

bool TBPMan::RunWizard()
{
    bool answer = false;
    try {
        answer = TService<IBPWizardWindow>::Get().OpenBPWizard(*this);
        // Runs whatever the wizard answered; if it fails, the answer already received is still
        // returned.
        Refresh();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    return answer;
}
