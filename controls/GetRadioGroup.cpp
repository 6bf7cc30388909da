/*
 * Shows a list of texts as radio buttons and puts a user's click through OnValid before it counts.
 * A button's id in the group is its item's index, so m_items, m_index and the group share one
 * numbering. Clicks and SetItemIndex set m_index and m_saved together, then ShowIndex brings the
 * buttons in line.
 */
#include "controls/GetRadioGroup.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TGetRadioGroup::TGetRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(2);
    // idClicked comes from clicks, not from setChecked, so ShowIndex does not run the validation
    // again.
    connect(m_group, &QButtonGroup::idClicked, this, &TGetRadioGroup::ClickItem);
}

void TGetRadioGroup::SetItems(const QStringList& items)
{
    m_items = items;
    Rebuild();
}

void TGetRadioGroup::SetColumns(int columns)
{
    m_columns = qMax(1, columns);
    Rebuild();
}

void TGetRadioGroup::Rebuild()
{
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    // Rounded up, and items run down the columns: 5 items in 2 columns give 3 rows, so item 3
    // starts column 1.
    const int rows = (Count() + m_columns - 1) / m_columns;
    for (int i = 0; i < Count(); ++i) {
        auto* b = new QRadioButton(m_items.at(i), this);
        m_group->addButton(b, i);
        m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
    if (m_index >= Count())
        m_index = m_saved = -1;
    ShowIndex();
}

void TGetRadioGroup::ShowIndex()
{
    if (QAbstractButton* b = m_group->button(m_index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so the rule is lifted for a
    // moment.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

void TGetRadioGroup::SetItemIndex(int index)
{
    m_index = m_saved = index;
    ShowIndex();
}

void TGetRadioGroup::ClickItem(int index)
{
    int chosen = index;
    if (OnValid) {
        TValidInfo info{TMValue(m_saved)};
        info.Value = TMValue(index);
        bool ok;
        try {
            OnValid(this, info);
            ok = info.Apply;
        } catch (const Exception& e) {
            ShowExceptionMessage(this, &e);
            ok = false;
        }
        if (ok) {
            // The handler may have put another index into info.Value.
            chosen = info.Value.AsInteger();
            Validated = true;
        } else {
            // Qt has already checked the clicked button; ShowIndex moves the mark back.
            chosen = m_saved;
        }
    } else {
        Validated = true;
    }
    m_index = m_saved = chosen;
    ShowIndex();
    emit Clicked(chosen);
}
