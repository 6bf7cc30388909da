#pragma once
// The check list of the context panel without its window: values with check
// marks and a "Выделить все" box kept in step, and the column chooser of a
// table form built on it.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class TTfColumns;

class TContextSimpleController {
public:
    struct TItem {
        QString Text;
        bool Checked = false;
    };
    // Lines with their checked flags, as the source list.
    std::vector<TItem> Source;
    bool InitialSelectAll = true;
    bool SingleChoice = false;

    // Binds to a select-all box (absent in some uses).
    void Bind(bool hasSelectAll);
    void Fill();
    // A click on an item's check mark.
    void ItemClick(int index);
    // The box was clicked to this state.
    void SelectAllClick(bool checked);

    const std::vector<TItem>& Items() const { return m_items; }
    bool SelectAll() const { return m_selectAll; }
    bool HasSelectAll() const { return m_hasBox; }
    bool Filled() const { return m_filled; }
    int Selected() const { return m_selected; }
    std::vector<TItem> GetCheckedList() const { return m_items; }
    bool AnyChecked() const;

private:
    std::vector<TItem> m_items;
    bool m_hasBox = false;
    bool m_selectAll = true;
    bool m_filled = false;
    int m_selected = -1;
};

// The column chooser's lines: one per column of the form except those
// hidden in table editing (caption beginning with the Latin "c"), checked
// when not hidden at run time.
std::vector<TContextSimpleController::TItem> ColumnChooserLines(const TTfColumns& columns);
// Puts the answer back: a column is hidden at run time exactly when its
// line is unchecked, and a hidden one loses its grid column.
void ApplyColumnChooser(TTfColumns& columns, const std::vector<TContextSimpleController::TItem>& lines);

// A panel of that size at a point, moved left and up so that it ends
// inside the screen.
QPoint KeepPanelOnScreen(QRect panel, const QRect& screen);
