#pragma once
// Scopes made from the fields of a record for the formulas of print forms
// and templates: constants holding the current values, or typed names
// without values. Each builder gives a new scope owned by the caller, or
// null when no field qualifies.
#include <memory>

class TDataSet;
class TEvIdsBF;
class TTblInfo;
class TTfInfoBase;
class TXTable;

std::unique_ptr<TEvIdsBF> MakeFieldConstScope(TDataSet& dataSet, const TTblInfo* info, bool numbersOnly);
std::unique_ptr<TEvIdsBF> MakeTableFieldConstScope(TXTable& table, bool numbersOnly, int group);
std::unique_ptr<TEvIdsBF> MakeTableFieldScope(const TTblInfo& info, bool numbersOnly, int group);
std::unique_ptr<TEvIdsBF> MakeTfColumnScope(const TTfInfoBase& form, const TTblInfo& info, bool numbersOnly, int group);
// The value type of a type code of stored-query fields and parameters.
int ValueTypeOfTblFieldType(int typeCode, bool numbersAsNumber);
