#pragma once
// The compiled form of a formula: a postfix program of items run on a stack
// of values. The branches of a conditional are programs of their own, so
// that only the branch taken is computed.
#include "common/KList.h"
#include "evaluator/NumberValue.h"

#include <memory>

class TEvId;
class TPolList;

// Item kinds besides the operation codes 1-6 and 11-19.
enum TPolItemKind : quint8 {
    pkPush = 0,
    pkCall = 8,
    pkLateCall = 9,  // late-bound call written without parentheses
    pkIifMarker = 20,
    pkEmptyItem = 21,
    pkIifBranch = 22,
    pkMin = 23,
    pkMax = 24,
};

class TPolItem {
public:
    TPolItem();
    explicit TPolItem(const Number_Value& value);
    // Takes over the sub-program of the other item; the copy does not release
    // the identifier, the item it came from still decides that.
    TPolItem(TPolItem&& other) noexcept;
    TPolItem(const TPolItem&) = delete;
    TPolItem& operator=(const TPolItem&) = delete;
    virtual ~TPolItem();

    // Push items: the constant. Calls, conditionals, emptiness, min and max:
    // the name as written with the result type. Operations: 0 with the
    // source position.
    Number_Value Value;
    // The text of Value for named items, read on every run.
    QString Name;
    int ArgCount = 0;
    quint8 Kind = pkPush;
    // Set on every item a program holds: the identifier goes back through
    // TEvId::Release when the item dies.
    bool ReleaseId = false;
    std::unique_ptr<TPolList> SubProgram;
    TEvId* Id = nullptr;
};

class TPolList : public TTList<TPolItem> {
public:
    TPolList() : TTList<TPolItem>(true) {}
};
