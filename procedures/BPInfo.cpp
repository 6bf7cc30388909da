/*
 * Moves procedure descriptions between memory and a procedure base. One property table drives
 * copying, reading and writing, so the three agree on the fields. Names are split into group and
 * alias, the default group is mapped to the root, and the box reads all procedures of a base
 * through the same loading path as a single one.
 */
#include "procedures/BPInfo.h"

#include "configbase/GroupedParts.h"

#include <algorithm>

namespace {

const QString kProp = QStringLiteral("PROP");

// Only characters up to the blank.
bool IsBlank(const QString& text)
{
    // An empty text counts as blank too, since all_of holds for an empty range.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

} // namespace

const QString& BPDefaultGroup()
{
    static const QString group = QStringLiteral("Основная");
    return group;
}

bool IsBPDefaultGroup(const QString& group)
{
    return group.compare(BPDefaultGroup(), Qt::CaseInsensitive) == 0;
}

QString ExtractBPGroup(const QString& fullAlias)
{
    return GroupOfFullName(fullAlias);
}

QString ExtractBPAlias(const QString& fullAlias)
{
    return AliasOfFullName(fullAlias);
}

// ---------------------------------------------------------------------------

const TCfgRecordTable<TBPInfoBase>& TBPInfoBase::Props()
{
    using S = TCfgStore;
    using B = TBPInfoBase;
    // Each row ties a stored property number to a field. Changing a number would lose touch with
    // values already stored under it.
    static const TCfgRecordTable<B> table{
        {0, S::Str, &B::Alias},      {1, S::Str, &B::Caption},      {2, S::Str, &B::Text},
        {3, S::Str, &B::Group},      {103, S::Str, &B::ChangedBy},  {104, S::Str, &B::ChangedAt},
    };
    return table;
}

void TBPInfoBase::Assign(const TBPInfoBase& other)
{
    if (&other == this)
        return;
    AssignRecord(Props(), *this, other);
    // Extra has no row in the table, so the record copy does not cover it.
    Extra = other.Extra;
}

QString TBPInfoBase::GetFullAlias() const
{
    // Group "Основная" with alias "A" gives "A"; group "G" gives "G.A".
    if (IsBlank(Group) || IsBPDefaultGroup(Group))
        return Alias;
    return Group + QLatin1Char('.') + Alias;
}

QString TBPInfoBase::GetListText() const
{
    return Alias + QStringLiteral(" (") + Caption + QLatin1Char(')');
}

QString TBPInfoBase::GetFullName() const
{
    return Group + QLatin1Char('.') + Alias;
}

// ---------------------------------------------------------------------------

QString TBPInfo::StoredGroup() const
{
    // The default group in any letter case becomes an empty name, so saving and deleting address
    // the same root part.
    return Group.isEmpty() || IsBPDefaultGroup(Group) ? QString() : Group;
}

void TBPInfo::LoadFromBase(TCustomConfigBase& base, const QString& fullAlias)
{
    LoadFromParts(base, ExtractBPGroup(fullAlias), ExtractBPAlias(fullAlias));
}

void TBPInfo::LoadFromParts(TCustomConfigBase& base, const QString& group, const QString& alias)
{
    TGroupedPart part(base);
    QString missing;
    // On failure Open has put the name of the part it did not find into missing, which the
    // exception carries.
    if (!part.Open(group, alias, missing))
        throw ECfgBase_NoPart(missing);
    TCfgHandle coll(base, base.OpenCollection(part.Handle(), kProp, false), true);
    if (!coll.IsValid())
        return;
    TCfgProps p(base, coll.Get());
    ReadRecord<TBPInfoBase>(Props(), p, *this);
}

void TBPInfo::SaveToBase(TCustomConfigBase& base) const
{
    TGroupedPart part(base);
    if (!part.Create(StoredGroup(), Alias))
        return;
    // Unlike loading, saving asks for the collection with true, so that a new procedure gets its
    // "PROP".
    TCfgHandle coll(base, base.OpenCollection(part.Handle(), kProp, true), true);
    if (!coll.IsValid())
        return;
    TCfgProps p(base, coll.Get());
    WriteRecord<TBPInfoBase>(Props(), p, *this);
}

void TBPInfo::DeleteFromBase(TCustomConfigBase& base) const
{
    DeleteGroupedPart(base, StoredGroup(), Alias);
}

// ---------------------------------------------------------------------------

void TBPBox::Load()
{
    m_items.clear();
    m_groups.clear();
    // Read aside: a read that fails leaves the box empty, not half filled.
    std::vector<TEntry> items;
    QStringList groups;
    // Each description is read by the group and alias parts as listed, without joining and
    // splitting a full name.
    for (const TGroupedName& name : ListGroupedItems(m_base, TGroupWalk::CollectionEndsGroup)) {
        auto info = std::make_unique<TBPInfo>();
        info->LoadFromParts(m_base, name.Group, name.Alias);
        AddGroupName(groups, info->Group);
        QString text = info->GetListText();
        items.push_back({std::move(text), std::move(info)});
    }
    // Reached only when every read succeeded; both lists are then replaced together.
    m_items = std::move(items);
    m_groups = std::move(groups);
}

// The pointers handed out stay owned by the box and are dead after the next Load or the box's end.
void TBPBox::FillList(std::vector<std::pair<QString, TBPInfo*>>& list, const QString& group) const
{
    for (const TEntry& entry : m_items)
        if (group.isEmpty() || entry.Info->Group.compare(group, Qt::CaseInsensitive) == 0)
            list.emplace_back(entry.Text, entry.Info.get());
}
