#pragma once
// The window parts of the small helpers: coded choices in a combo box,
// moving list entries, setting a check box without its handlers.
#include "common/CodeText.h"

#include <QList>
#include <QtGlobal>

#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;

// A table of coded texts bound to a combo box. The holder owns nothing.
class TCodeTextList {
public:
    TCodeTextList() = default;
    explicit TCodeTextList(const TCodeText* table) : m_table(table) {}
    void SetTable(const TCodeText* table) { m_table = table; }
    const TCodeText* Table() const { return m_table; }

    void FillComboBox(QComboBox* combo) const;
    // No entry with the code leaves nothing selected.
    void SelectCode(QComboBox* combo, qint32 code) const;
    // -1 when nothing is selected.
    qint32 GetSelectedCode(const QComboBox* combo) const;

private:
    const TCodeText* m_table = nullptr;
};

// Exchanges two lines of the list box (with their data) and selects the
// target line; the collection behind it, when given, exchanges its items.
void MoveCollectionItem(const std::function<void(int, int)>& exchangeItems, QListWidget* list, int from, int to);
// The same for an object list: the entries holding the objects of the two
// lines (the lines' Qt::UserRole pointers) are exchanged.
void MoveListItem(QList<void*>* objects, QListWidget* list, int from, int to);

// Sets the state without firing the box's handlers.
void SetCheckedSilently(QCheckBox* box, bool checked);
