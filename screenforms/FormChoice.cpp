/*
 * Fills and sorts the list behind a form choice dialog and takes over its result. Load reads the
 * store, filters by table, sorts and then finds the current entry; SortBy reorders the same
 * entries and finds it again. Alias serves as input and output: Finish writes the single choice
 * there, and a multiple one into Selection.
 */
#include "screenforms/FormChoice.h"

#include "common/TextUtils.h"
#include "screenforms/WMan.h"

#include "platform/Exception.h"

#include <algorithm>

TFormChoice::TFormChoice(bool printTemplates, const QString& clearCaption, const QString& tableFilter,
                         QStringList* selection, bool datFileMode, const QString& alias)
    : DatFileMode(datFileMode),
      PrintTemplates(printTemplates),
      TableFilter(tableFilter),
      ClearCaption(clearCaption),
      Alias(alias),
      Selection(selection)
{
}

bool FormTextLess(const QString& a, const QString& b)
{
    // Texts that differ only in case fall back to the exact comparison, so only identical texts
    // count as equal.
    const int c = CompareTextNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

void TFormChoice::Load()
{
    m_items.clear();
    m_current = -1;
    TWMan* store = GetFormStore(PrintTemplates);
    TWMan::TItemList list;
    // The listing needs its own setting, so the store's is kept and put back afterwards, also when
    // LoadList throws an Exception.
    const bool priorities = store->UsePriorities;
    store->UsePriorities = !DatFileMode;
    try {
        store->LoadList(list, DatFileMode ? Alias : QString());
    } catch (const Exception&) {
        // The dialog shows what was listed.
    }
    store->UsePriorities = priorities;
    for (const TWMan::TItemPtr& item : list) {
        // A form with no table of its own passes every filter.
        if (!TableFilter.isEmpty() && !item->TableName.isEmpty() &&
            TableFilter.compare(item->TableName, Qt::CaseInsensitive) != 0)
            continue;
        m_items.push_back({item->Name, item->Caption});
    }
    Sort();
    // In DAT file mode Alias names the file, so there is no current entry.
    if (!DatFileMode)
        m_current = IndexOf(Alias);
}

int TFormChoice::IndexOf(const QString& alias) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].FormAlias == alias)
            return int(i);
    return -1;
}

QString TFormChoice::CountText(int selected) const
{
    QString text = QStringLiteral("Всего форм: ") + QString::number(Count());
    if (MultiSelect())
        text += QStringLiteral(", из них выделено: ") + QString::number(selected);
    return text;
}

void TFormChoice::SortBy(int column)
{
    if (column == SortColumn)
        return;
    // Sorting moves the entries, so the current one is remembered by alias and not by index.
    const QString current = m_current >= 0 ? m_items[std::size_t(m_current)].FormAlias : QString();
    SortColumn = column;
    Sort();
    if (m_current >= 0)
        m_current = IndexOf(current);
}

void TFormChoice::Sort()
{
    const bool byCaption = SortColumn == 1;
    std::stable_sort(m_items.begin(), m_items.end(), [byCaption](const TFormItem& a, const TFormItem& b) {
        return byCaption ? FormTextLess(a.FormCaption, b.FormCaption) : FormTextLess(a.FormAlias, b.FormAlias);
    });
}

void TFormChoice::Finish(bool ok, const QStringList& chosen)
{
    // Clearing wins over OK and takes effect even when ok is false.
    if (Cleared) {
        Alias.clear();
    } else if (ok) {
        // Chosen aliases are added after those already in Selection.
        if (MultiSelect())
            *Selection += chosen;
        else if (!chosen.isEmpty())
            Alias = chosen.first();
    }
}
