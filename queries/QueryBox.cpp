/*
 * Keeps a snapshot of a catalogue's entries with a case-blind list of their groups; Refresh has to
 * run before FillList, which reads only that snapshot.
 */
#include "queries/QueryBox.h"

#include <algorithm>

void TQueryBox::Refresh()
{
    m_groups.clear();
    m_entries.clear();
    m_catalogue.FillAliasList(m_entries, true, false);
    for (const TQueryListEntry& e : m_entries) {
        const QString& group = e.Info->Group;
        // The first spelling met stands for the group: after "Docs", a later "DOCS" adds nothing.
        const bool known = std::any_of(m_groups.begin(), m_groups.end(), [&](const QString& g) {
            return g.compare(group, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            m_groups << group;
    }
    std::sort(m_groups.begin(), m_groups.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void TQueryBox::FillList(TQueryList& list, const QString& group, int mode) const
{
    for (const TQueryListEntry& e : m_entries) {
        const TQueryInfo& info = *e.Info;
        if (!group.isEmpty() && info.Group.compare(group, Qt::CaseInsensitive) != 0)
            continue;
        // Any mode but 0 and 1 gives the list text.
        const QString text = mode == 0 ? info.Alias : mode == 1 ? info.Caption : info.GetListText();
        list.push_back({text, e.Info});
    }
}
