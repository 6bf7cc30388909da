#include "masters/ScrInfo.h"

#include "common/TextUtils.h"

#include <algorithm>

void TScrContainers::Add(const QString& key, const TContains& item)
{
    // In front of the entries of the same key.
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, [](const TEntry& e, const QString& k) {
        return CompareTextNoCase(e.Key, k) < 0;
    });
    m_entries.insert(at, TEntry{key, item});
}

std::vector<const TContains*> TScrContainers::Of(const QString& key) const
{
    std::vector<const TContains*> result;
    auto first = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const TEntry& e) { return CompareTextNoCase(e.Key, key) == 0; });
    if (first == m_entries.end())
        return result;
    const QString exact = first->Key;
    for (auto it = first; it != m_entries.end() && it->Key == exact; ++it)
        result.push_back(&it->Item);
    std::reverse(result.begin(), result.end());
    return result;
}

void TScrNameList::Add(const QString& name)
{
    const auto at = std::lower_bound(m_names.begin(), m_names.end(), name,
                                     [](const QString& a, const QString& b) { return CompareTextNoCase(a, b) < 0; });
    if (at != m_names.end() && CompareTextNoCase(*at, name) == 0)
        return;
    m_names.insert(at, name);
}

bool TScrNameList::Contains(const QString& name) const
{
    return std::binary_search(m_names.begin(), m_names.end(), name,
                              [](const QString& a, const QString& b) { return CompareTextNoCase(a, b) < 0; });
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
