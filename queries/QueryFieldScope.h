#pragma once
// The result fields of a stored query as typed names for the formulas that
// use the query (without values: for compiling and choosing names).
#include <memory>

class TEvIdsBF;
class TQueryInfoBase;

// Null when no field qualifies. With numbersOnly only numeric, integer and
// untyped fields; binary fields never.
std::unique_ptr<TEvIdsBF> MakeQueryFieldScope(const TQueryInfoBase& query, bool numbersOnly, int group);
