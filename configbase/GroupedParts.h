#pragma once
// Descriptions kept by group (stored queries, business procedures): an item
// at the root is a part named by its alias; an item of a group is a part
// named by its alias inside a part named by the group. Callers name an item
// by its full name, the group, "." and the alias, or the alias alone.
//
// The DAT store compares part names folding Latin letters only, while the
// catalogues ignore case in every alphabet: parts are looked up here the
// catalogues' way, so that a name differing from a stored one only in
// Cyrillic case reaches the stored part instead of making a second one.
#include "configbase/CfgRecordIO.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The text before the first "."; empty when there is none.
QString GroupOfFullName(const QString& fullName);
// The text after the first "."; the whole name when there is none.
QString AliasOfFullName(const QString& fullName);

// The stored name of the part (or collection) under the parent that equals
// the name ignoring case; the name itself when there is none.
QString StoredChildName(TCustomConfigBase& base, int parent, const QString& name, bool part);

// The part of one item, open for the life of the object. An empty group
// means the root.
class TGroupedPart {
public:
    explicit TGroupedPart(TCustomConfigBase& base) : m_base(base) {}
    TGroupedPart(const TGroupedPart&) = delete;
    TGroupedPart& operator=(const TGroupedPart&) = delete;

    // Opens a stored item; false with the name of the part that is missing
    // (the group's when the group part is, else the alias).
    bool Open(const QString& group, const QString& alias, QString& missing);
    // Opens the item's part, creating it and its group part as needed;
    // false when the store gives no part.
    bool Create(const QString& group, const QString& alias);
    int Handle() const { return m_item ? m_item->Get() : -1; }

private:
    bool OpenParts(const QString& group, const QString& alias, bool create, QString* missing);

    TCustomConfigBase& m_base;
    std::optional<TCfgHandle> m_group;  // closed after the item
    std::optional<TCfgHandle> m_item;
};

// Deletes an item's part; a group part left without children goes too.
// Nothing happens when the group part is missing.
void DeleteGroupedPart(TCustomConfigBase& base, const QString& group, const QString& alias);

// How a root part that holds a collection after sub-parts is read.
enum class TGroupWalk {
    CollectionEndsGroup,   // the part itself is an item too; what follows is not read
    SubPartsOnly,          // only the sub-parts are items
};
// Where one item lies: its group part (empty for the root) and its part.
struct TGroupedName {
    QString Group;
    QString Alias;
    // The group, "." and the alias, or the alias alone at the root.
    QString FullName() const { return Group.isEmpty() ? Alias : Group + QLatin1Char('.') + Alias; }
};
// Every item of a base in stored order: a root part whose first child is a
// collection is an item at the root; the sub-parts of any other root part
// are the items of that group.
std::vector<TGroupedName> ListGroupedItems(TCustomConfigBase& base, TGroupWalk walk);

// A group list kept sorted, each group once whatever its letter case.
void AddGroupName(QStringList& groups, const QString& group);
bool HasGroupName(const QStringList& groups, const QString& group);
void RemoveGroupName(QStringList& groups, const QString& group);
