#pragma once
// The property nodes of the query master's trees, described once per level
// the way the table master's are: for a query and for each kind of its
// elements the list of property nodes in their order, each with its
// caption, the text the workbench shows and compares, and how a replace
// carries it from the new version into the installed query.
#include "masters/TblMasterProps.h"

#include <cstdint>

class TQueryInfo;
class TQueryParam;
class TMacroParam;
class TFieldDesc;
class TTfColumn;
class TTfToolItem;

const TTblNodeProps<TQueryInfo>& QueryNodeProps();        // 30, under a query
const TTblNodeProps<TQueryParam>& QryParamNodeProps();    // 6, under a parameter
const TTblNodeProps<TMacroParam>& QryMacroParamNodeProps(); // 2, under a macro parameter
const TTblNodeProps<TFieldDesc>& QryFieldNodeProps();     // 10, under a field
const TTblNodeProps<TTfColumn>& QryColumnNodeProps();     // 42, under a column
const TTblNodeProps<TTfToolItem>& QryButtonNodeProps();   // 8, under a button

QString QryResultText(bool returnsDataSet);
QString QryValueTypeText(std::int8_t code);
