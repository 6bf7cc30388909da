#pragma once
// The items of a scheme over one field, as a generated or imported scheme
// holds them by the thousand, reduced to one test a row: the order
// operators of one field to their tightest bounds ("больше" 5 and "больше"
// 9 to "больше" 9; the values of one item, joined by OR, to their loosest),
// the ranges to their intersection or to a sorted set of the ranges a value
// may not fall in, and "начинается с", "заканчивается на", "включает в
// себя", "входит в" and "похоже на" to sets of their texts, looked up by
// the parts of the field's text. A row costs a few comparisons and lookups
// whatever the number of items; the test holds for the same rows as the
// items one by one (CondMatch.cpp).
#include "filters/CondGroup.h"

#include <memory>
#include <optional>
#include <vector>

namespace condfamilies {

// Items of one field tested together.
class TFamily {
public:
    virtual ~TFamily() = default;
    // Whether the field's value satisfies every member; none where this
    // value is not one the family can tell (the members are then tested
    // one by one).
    virtual std::optional<bool> Holds(const TField* field) const = 0;

    std::vector<const TCondItem*> Members;
};

// The families the items reduce to: every item is active, names the one
// field alone, and is none the server judges. An item a family takes is
// among its members; the others are left to be tested one by one, and so
// is any item whose value does not convert (it raises where it is tested).
std::vector<std::unique_ptr<TFamily>> Reduce(const TField* field, const std::vector<const TCondItem*>& items);

}  // namespace condfamilies
