/*
 * Holds the two lists of the assignment window and moves rows between them. Fill splits the stored
 * alias text and sorts the catalogue into assigned rows and rows still free; Add, Remove, MoveUp
 * and MoveDown then change the lists, and ResultText turns the assigned ones back into text.
 * Assigned rows keep the user's order, while the free ones are kept sorted. Row numbers passed in
 * are checked against the lists, because the window also shows an empty row past the last assigned
 * one.
 */
#include "printforms/PrintFormAssignment.h"

#include "common/TextUtils.h"
#include "configbase/TfInfoBase.h"
#include "screenforms/WMan.h"

#include "platform/Exception.h"

#include <algorithm>

int AssignedFormImage(const QString& documentName, qint32 wordVersion, const TOfficeFacts& facts)
{
    if (documentName.isEmpty())
        return -1;
    if (documentName.endsWith(QLatin1String(".odt"), Qt::CaseInsensitive))
        return facts.OpenOfficeInstalled ? 2 : 3;
    // An unknown version on either side counts as fitting. With 11 installed and 12 wanted Word
    // does not fit, and the document is usable only if OpenOffice is installed.
    const bool versionFits = facts.WordVersion < 0 || wordVersion < 0 || facts.WordVersion >= wordVersion;
    return (facts.WordPrinting && versionFits) || facts.OpenOfficeInstalled ? 0 : 1;
}

TPrintFormAssignment::TPrintFormAssignment(const QString& list, const TTfInfoBase& info, const TOfficeFacts& facts)
    : m_list(list), m_alias(info.Alias), m_tableAlias(info.TblAlias), m_facts(facts)
{
}

// A template without a group suits every table form; one of group "X" suits the tables "X" and
// "X_TMP".
bool TPrintFormAssignment::Allowed(const QString& group) const
{
    return group.isEmpty() || group == m_tableAlias || group + QLatin1String("_TMP") == m_tableAlias ||
           (group == QLatin1String("PL_TR") && m_alias == QLatin1String("LOOK_BAL"));
}

void TPrintFormAssignment::Fill()
{
    m_forms.clear();
    m_defined.clear();
    QStringList assigned;
    for (const QString& a : m_list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            assigned << a.trimmed();
    TWMan::TItemList catalogue;
    try {
        GlobalTemplateStore()->LoadList(catalogue, QString());
    } catch (const Exception&) {
        // The window opens with what was read.
    }
    auto rowOf = [this](const TWMan::TItem& item) {
        const auto* p = dynamic_cast<const TPWMan::TPWItem*>(&item);
        // Catalogue items that are not of the document-carrying type get the icon of an internal
        // form.
        return TRow{item.Name, item.Caption,
                    p ? AssignedFormImage(p->DocumentName, p->WordVersion, m_facts) : -1};
    };
    // Allowed filters only the free templates; an assigned one is shown below whatever its group.
    for (const TWMan::TItemPtr& item : catalogue)
        if (!assigned.contains(item->Name) && Allowed(item->TableName))
            m_forms.push_back(rowOf(*item));
    for (const QString& a : assigned) {
        // An alias the catalogue does not know gets no row, so ResultText will not name it.
        const int i = FindItemIndex(catalogue, a);
        if (i >= 0)
            m_defined.push_back(rowOf(*catalogue[std::size_t(i)]));
    }
    const int column = m_sortColumn;
    m_sortColumn = -1;
    SortForms(column);
}

// Any column but 1 sorts by alias. The sort is stable, so forms with equal captions keep their
// previous order.
void TPrintFormAssignment::SortForms(int column)
{
    m_sortColumn = column;
    std::stable_sort(m_forms.begin(), m_forms.end(), [column](const TRow& a, const TRow& b) {
        return column == 1 ? CompareTextCase(a.Caption, b.Caption) < 0 : CompareTextCase(a.Alias, b.Alias) < 0;
    });
}

namespace {

// Add and Remove depend on the ascending, duplicate-free result: they erase from its end and take
// its front as the first moved row.
std::vector<int> Normalised(std::vector<int> rows, int count)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }),
               rows.end());
    return rows;
}

} // namespace

// With forms A, B, C, D and assigned X, Y, adding rows {3, 1} before 1 gives X, B, D, Y and leaves
// A, C; the result is 1, the row of C.
int TPrintFormAssignment::Add(std::vector<int> rows, int before)
{
    rows = Normalised(std::move(rows), int(m_forms.size()));
    if (rows.empty())
        return -1;
    int at = before < 0 ? 0 : std::min(before, int(m_defined.size()));
    for (int r : rows)
        m_defined.insert(m_defined.begin() + at++, m_forms[std::size_t(r)]);
    // From the highest row down, so that each erase leaves the remaining indexes valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_forms.erase(m_forms.begin() + *it);
    if (m_forms.empty())
        return -1;
    return std::min(rows.front(), int(m_forms.size()) - 1);
}

int TPrintFormAssignment::Remove(std::vector<int> rows)
{
    rows = Normalised(std::move(rows), int(m_defined.size()));
    if (rows.empty())
        return -1;
    for (int r : rows)
        m_forms.push_back(m_defined[std::size_t(r)]);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_defined.erase(m_defined.begin() + *it);
    const int column = m_sortColumn;
    m_sortColumn = -1;
    SortForms(column);
    // The empty last row when the removed ones were the last.
    return std::min(rows.front(), int(m_defined.size()));
}

int TPrintFormAssignment::MoveUp(int row)
{
    // The top row, the empty last row and numbers outside the list stay where they are, and the
    // caller gets its row back unchanged.
    if (row <= 0 || row >= int(m_defined.size()))
        return row;
    std::swap(m_defined[std::size_t(row)], m_defined[std::size_t(row - 1)]);
    return row - 1;
}

int TPrintFormAssignment::MoveDown(int row)
{
    if (row < 0 || row + 1 >= int(m_defined.size()))
        return row;
    std::swap(m_defined[std::size_t(row)], m_defined[std::size_t(row + 1)]);
    return row + 1;
}

bool TPrintFormAssignment::UpEnabled(const std::vector<int>& selectedDefined) const
{
    return selectedDefined.size() == 1 && selectedDefined[0] > 0 && selectedDefined[0] < int(m_defined.size());
}

bool TPrintFormAssignment::DownEnabled(const std::vector<int>& selectedDefined) const
{
    // The bounds match those of MoveDown, so an enabled button always moves something.
    return selectedDefined.size() == 1 && selectedDefined[0] >= 0 && selectedDefined[0] + 1 < int(m_defined.size());
}

QString TPrintFormAssignment::ResultText() const
{
    QStringList aliases;
    for (const TRow& r : m_defined)
        aliases << r.Alias;
    return aliases.join(QLatin1Char(';'));
}
