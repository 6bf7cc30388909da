/*
 * An item of a compiled program deletes its sub-program with itself and, when ReleaseId is set,
 * gives its identifier back on destruction.
 */
#include "evaluator/PolList.h"

#include "evaluator/EvId.h"

TPolItem::TPolItem() : Value(0.0) {}

TPolItem::TPolItem(const Number_Value& value) : Value(value) {}

TPolItem::TPolItem(TPolItem&& other) noexcept
    : Value(other.Value),
      Name(other.Name),
      ArgCount(other.ArgCount),
      Kind(other.Kind),
      ReleaseId(false),
      SubProgram(std::move(other.SubProgram)),
      Id(other.Id)
{
}

TPolItem::~TPolItem()
{
    if (ReleaseId)
        TEvId::Release(Id);
}
