#include "masters/ScrInfo.h"

#include <algorithm>

namespace {

// The order of CompareTextNoCase over texts already in lower case.
bool FoldedLess(const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; }

} // namespace

void TScrContainers::Add(const QString& key, const TContains& item)
{
    // In front of the entries of the same key. A container's elements are
    // read one after the other: the key of the entry added last, which
    // stands in front of its equals, gives the place without a search.
    if (m_lastAdded >= 0 && key == m_entries[size_t(m_lastAdded)].Key) {
        const QString folded = m_entries[size_t(m_lastAdded)].Folded;
        m_entries.insert(m_entries.begin() + m_lastAdded, TEntry{key, item, folded});
        return;
    }
    const QString folded = key.toLower();
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), folded,
                                     [](const TEntry& e, const QString& k) { return FoldedLess(e.Folded, k); });
    m_lastAdded = int(at - m_entries.begin());
    m_entries.insert(at, TEntry{key, item, folded});
}

std::vector<const TContains*> TScrContainers::Of(const QString& key) const
{
    std::vector<const TContains*> result;
    const QString folded = key.toLower();
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), folded,
                                        [](const TEntry& e, const QString& k) { return FoldedLess(e.Folded, k); });
    if (first == m_entries.end() || FoldedLess(folded, first->Folded))
        return result;
    const QString exact = first->Key;
    for (auto it = first; it != m_entries.end() && it->Key == exact; ++it)
        result.push_back(&it->Item);
    std::reverse(result.begin(), result.end());
    return result;
}

void TScrNameList::Add(const QString& name)
{
    const QString folded = name.toLower();
    // Names often come in order: one after the last goes to the end.
    if (!m_folded.isEmpty() && FoldedLess(m_folded.last(), folded)) {
        m_folded.append(folded);
        m_names.append(name);
        return;
    }
    const auto at = std::lower_bound(m_folded.begin(), m_folded.end(), folded, FoldedLess);
    if (at != m_folded.end() && !FoldedLess(folded, *at))
        return;
    const qsizetype index = at - m_folded.begin();
    m_folded.insert(index, folded);
    m_names.insert(index, name);
}

bool TScrNameList::Contains(const QString& name) const
{
    return std::binary_search(m_folded.begin(), m_folded.end(), name.toLower(), FoldedLess);
}

TScrInfo::TScrInfo(const TWMan::TItem& item)
{
    m_item.Assign(item);
    m_item.DatFile.clear();
}

void TScrInfo::Assign(const TScrInfo* source, bool withTexts)
{
    if (!source || source == this)
        return;
    if (withTexts) {
        SetDatFile(source->m_item.DatFile);
        SetAlias(source->GetAlias());
        SetCaption(source->GetCaption());
        SetTableName(source->GetTableName());
        SetTableForm(source->GetTableForm());
        SetChangedBy(source->GetChangedBy());
        SetChangedAt(source->GetChangedAt());
    }
    m_item.BinData.SetBytes(source->m_item.BinData.Bytes());
    Centered = source->Centered;
    Bounds = source->Bounds;
    Constraints = source->Constraints;
    ExternalEvent = source->ExternalEvent;
    Edits = source->Edits;
    Labels = source->Labels;
    Buttons = source->Buttons;
    Pages = source->Pages;
    Groups = source->Groups;
    Shapes = source->Shapes;
    Grids = source->Grids;
    CheckBoxes = source->CheckBoxes;
    RadioGroups = source->RadioGroups;
    ComboBoxes = source->ComboBoxes;
    Images = source->Images;
}
