#pragma once
// What the chooser "Бизнес-процедуры" shows, without the window: the rows of
// the catalogue (sorted by their text), the group filter, sorting by alias
// or by caption, the count, and the procedure chosen.
#include "procedures/BPMan.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TBPChooser {
public:
    explicit TBPChooser(TBPMan& catalogue) : m_catalogue(catalogue) {}

    struct TRow {
        QString Text;
        std::shared_ptr<TBPInfo> Info;
    };

    // The whole catalogue under full names, the group entries (the empty one,
    // for every group, first) and the first row selected.
    void Fill();
    // Empty: the whole catalogue under full names; otherwise the group's
    // procedures (capitals compared) under the sort column's text.
    void FilterByGroup(const QString& group);
    // Sorts by the alias (0) or the caption (1), keeping the selected
    // procedure selected; false when that is the sort column already.
    bool SortBy(int section);
    // The selected row's procedure becomes the chosen one; false (the window
    // closes as cancelled) when no row is selected.
    bool Choose();

    const std::vector<TRow>& Rows() const { return m_rows; }
    const QStringList& Groups() const { return m_groups; }
    int SortColumn() const { return m_sortColumn; }
    int Selected = -1;
    bool OkEnabled() const { return !m_rows.empty(); }
    // "N шаблон(а,ов)".
    QString StatusText() const;

    std::shared_ptr<TBPInfo> Chosen;
    QString ChosenAlias;

private:
    void SetRows(std::vector<TRow> rows);
    QString ColumnText(const TBPInfo& info, int section) const;

    TBPMan& m_catalogue;
    std::vector<TRow> m_rows;
    QStringList m_groups;
    int m_sortColumn = 0;
};

// The procedure wizard of the component library, lent by its host: one
// procedure edited (the description it hands back, or none), or the
// wizard's own window over the whole catalogue.
class IBPWizardWindow {
public:
    static QString ServiceName() { return QStringLiteral("Мастер бизнес-процедур"); }
    virtual ~IBPWizardWindow() = default;
    virtual std::shared_ptr<TBPInfo> EditBPInWizard(TBPMan& catalogue, const QString& fullAlias) = 0;
    virtual bool OpenBPWizard(TBPMan& catalogue) = 0;
};
