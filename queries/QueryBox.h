#pragma once
// The queries of a catalogue as the field-lookup choosers show them: one
// entry per query ("full name [caption]") and the sorted list of groups.
#include "queries/QueryMan.h"

class TQueryBox {
public:
    explicit TQueryBox(TQueryMan& catalogue) : m_catalogue(catalogue) {}
    virtual ~TQueryBox() = default;
    TQueryBox(const TQueryBox&) = delete;
    TQueryBox& operator=(const TQueryBox&) = delete;

    // Reads the entries and the groups again from the catalogue.
    void Refresh();
    // Appends the queries of the group (empty: all), whatever its case: the
    // alias (mode 0), the caption (mode 1) or the list text.
    void FillList(TQueryList& list, const QString& group, int mode) const;
    // Sorted, each group once whatever its case.
    const QStringList& GetGroups() const { return m_groups; }
    const TQueryList& Entries() const { return m_entries; }

private:
    TQueryMan& m_catalogue;
    QStringList m_groups;
    TQueryList m_entries;
};
