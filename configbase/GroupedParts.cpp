/*
 * Finds, creates, deletes and lists parts kept one or two levels deep in a configuration store,
 * and keeps sorted lists of group names. Opening and deleting try the store's own lookup first and
 * scan the parent's children only when it fails. The group is resolved before the item, because
 * its handle is the item's parent; -1 as the parent stands for the root.
 */
#include "configbase/GroupedParts.h"

#include <algorithm>

// Only the first dot splits: "Sales.Month.1" gives the group "Sales" and the alias "Month.1". A
// leading dot gives an empty group, the same as no dot.
QString GroupOfFullName(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fullName.left(dot);
}

QString AliasOfFullName(const QString& fullName)
{
    const qsizetype dot = fullName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fullName : fullName.mid(dot + 1);
}

QString StoredChildName(TCustomConfigBase& base, int parent, const QString& name, bool part)
{
    QString child;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(parent, child, rec); found; found = base.FindNext(parent, child, rec))
        if ((part ? rec.IsPart : rec.IsCollection) && child.compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return name;
}

namespace {

// The part of the name under the parent: the one the store finds, else one
// that equals the name ignoring case, else (when asked) a new one.
int OpenChildPart(TCustomConfigBase& base, int parent, const QString& name, bool create)
{
    const int handle = base.OpenPart(parent, name, false);
    if (handle >= 0)
        return handle;
    const QString stored = StoredChildName(base, parent, name, true);
    // An unchanged name means the scan found no other spelling, and only then may a part be
    // created. Another spelling is opened as stored, and a failure there makes no new part even
    // with create set.
    if (stored != name)
        return base.OpenPart(parent, stored, false);
    return create ? base.OpenPart(parent, name, true) : -1;
}

// The stored name of an existing part of the name; the name itself when none.
QString ExistingPartName(TCustomConfigBase& base, int parent, const QString& name)
{
    const int handle = base.OpenPart(parent, name, false);
    if (handle < 0)
        return StoredChildName(base, parent, name, true);
    // The handle was only a probe: it is closed before the caller deletes the part by the returned
    // name.
    base.ClosePart(handle);
    return name;
}

} // namespace

bool TGroupedPart::Open(const QString& group, const QString& alias, QString& missing)
{
    return OpenParts(group, alias, false, &missing);
}

bool TGroupedPart::Create(const QString& group, const QString& alias)
{
    return OpenParts(group, alias, true, nullptr);
}

bool TGroupedPart::OpenParts(const QString& group, const QString& alias, bool create, QString* missing)
{
    int parent = -1;
    if (!group.isEmpty()) {
        m_group.emplace(m_base, OpenChildPart(m_base, -1, group, create), false);
        if (!m_group->IsValid()) {
            if (missing)
                *missing = group;
            return false;
        }
        parent = m_group->Get();
    }
    m_item.emplace(m_base, OpenChildPart(m_base, parent, alias, create), false);
    if (!m_item->IsValid()) {
        if (missing)
            *missing = alias;
        return false;
    }
    return true;
}

void DeleteGroupedPart(TCustomConfigBase& base, const QString& group, const QString& alias)
{
    if (group.isEmpty()) {
        base.DeletePart(-1, ExistingPartName(base, -1, alias));
        return;
    }
    const QString groupName = ExistingPartName(base, -1, group);
    bool empty = false;
    {
        // This scope closes the group's handle before the group itself is deleted; the flag
        // carries the answer out.
        TCfgHandle part(base, base.OpenPart(-1, groupName, false), false);
        if (!part.IsValid())
            return;
        base.DeletePart(part.Get(), ExistingPartName(base, part.Get(), alias));
        QString child;
        TCfgSearchRec rec;
        // A child of either kind counts, so a group that still holds a collection stays.
        empty = !base.FindFirst(part.Get(), child, rec);
    }
    if (empty)
        base.DeletePart(-1, groupName);
}

std::vector<TGroupedName> ListGroupedItems(TCustomConfigBase& base, TGroupWalk walk)
{
    std::vector<TGroupedName> names;
    for (const QString& root : ListChildren(base, -1, false)) {
        TCfgHandle part(base, base.OpenPart(-1, root, false), false);
        if (!part.IsValid())
            continue;
        QString child;
        TCfgSearchRec rec;
        // Cleared by the loop step after one child. For a root part R holding sub-part a,
        // collection c and sub-part b, CollectionEndsGroup gives R.a and R, SubPartsOnly gives R.a
        // and R.b. With c first, both give R alone; a childless R gives nothing.
        bool first = true;
        for (bool found = base.FindFirst(part.Get(), child, rec); found;
             found = base.FindNext(part.Get(), child, rec), first = false) {
            if (rec.IsPart) {
                names.push_back({root, child});
            } else if (rec.IsCollection && (first || walk == TGroupWalk::CollectionEndsGroup)) {
                names.push_back({QString(), root});
                break;
            }
        }
    }
    return names;
}

namespace {
// The searches below need a list sorted by this same comparison; one in another order could hide
// names it holds.
bool LessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
} // namespace

void AddGroupName(QStringList& groups, const QString& group)
{
    const auto at = std::lower_bound(groups.begin(), groups.end(), group, LessNoCase);
    // An entry equal but for case keeps its spelling; otherwise inserting at the lower bound
    // preserves the order.
    if (at == groups.end() || at->compare(group, Qt::CaseInsensitive) != 0)
        groups.insert(at, group);
}

bool HasGroupName(const QStringList& groups, const QString& group)
{
    return std::binary_search(groups.begin(), groups.end(), group, LessNoCase);
}

void RemoveGroupName(QStringList& groups, const QString& group)
{
    const auto at = std::lower_bound(groups.begin(), groups.end(), group, LessNoCase);
    if (at != groups.end() && at->compare(group, Qt::CaseInsensitive) == 0)
        groups.erase(at);
}
