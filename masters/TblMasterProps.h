#pragma once
// The property nodes of the table master's trees, described once: for each
// element kind the list of its property nodes in their order, each with its
// caption, the text the workbench shows and compares, and how a replace
// carries the property from the new version into the installed element.
// The node building, the texts and the changes all read these lists.
#include <QString>
#include <QStringList>

#include <vector>

class TUpgradeNode;
class TTblInfo;
class TTblField;
class TTblIndex;
class TTblTrigger;
class TImportedLookup;

template <class R>
struct TTblNodeProp {
    QString Caption;
    // The node's value text; the node is passed for the texts that depend on
    // the tree (the preceding field).
    QString (*Text)(const R& record, const TUpgradeNode* node) = nullptr;
    // Carries the property over; null where a replace of the property is
    // done by the master itself or is not possible.
    void (*Apply)(R& cur, const R& src) = nullptr;
};

template <class R>
using TTblNodeProps = std::vector<TTblNodeProp<R>>;

const TTblNodeProps<TTblInfo>& TableNodeProps();           // 18, under a table
const TTblNodeProps<TTblField>& FieldNodeProps();          // 25, under a field
const TTblNodeProps<TTblField>& LookupNodeProps();         // 19, under "Связь со справочником"
const TTblNodeProps<TImportedLookup>& ExtraLookupNodeProps(); // 6, under an additional link
const TTblNodeProps<TTblIndex>& IndexNodeProps();          // 10, under an index
const TTblNodeProps<TTblTrigger>& TriggerNodeProps();      // 3, under a trigger

template <class R>
QStringList CaptionsOf(const TTblNodeProps<R>& props)
{
    QStringList captions;
    captions.reserve(qsizetype(props.size()));
    for (const auto& p : props)
        captions << p.Caption;
    return captions;
}

// The text of the property at a position; empty outside the list.
template <class R>
QString PropertyText(const TTblNodeProps<R>& props, const R& record, const TUpgradeNode* node, int position)
{
    if (position < 0 || position >= int(props.size()) || !props[std::size_t(position)].Text)
        return QString();
    return props[std::size_t(position)].Text(record, node);
}

// Carries the property at a position over; false when the list has no rule
// for it (the caller then says "Нет свойства …").
template <class R>
bool ApplyProperty(const TTblNodeProps<R>& props, R& cur, const R& src, int position)
{
    if (position < 0 || position >= int(props.size()) || !props[std::size_t(position)].Apply)
        return false;
    props[std::size_t(position)].Apply(cur, src);
    return true;
}
