#pragma once
// The property nodes of the table-form master's trees, described once: for
// each element kind the list of its property nodes in their order, each with
// its caption, the text the workbench shows and compares, and how a replace
// carries the property from the new version into the installed element.
// Positions without a carrying rule are moved or rebuilt by the master, or
// refused with the element's "Нет свойства …".
#include "masters/TblMasterProps.h"

class TTfInfo;
class TTreeInfoItem;
class TTfColumn;
class TCondItem;
class TXTotal;
class TOrder;
class TTfToolItem;
class TCondGroup;

const TTblNodeProps<TTfInfo>& TfFormNodeProps();              // 26, level 1
const TTblNodeProps<TTreeInfoItem>& TfTreeNodeProps();        // 26
const TTblNodeProps<TTfColumn>& TfColumnNodeProps();          // 37
const TTblNodeProps<TTfColumn>& TfColumnLookupNodeProps();    // 19
const TTblNodeProps<TCondItem>& TfCondNodeProps();            // 5
const TTblNodeProps<TCondItem>& TfCondLookupNodeProps();      // 9
const TTblNodeProps<TXTotal>& TfTotalNodeProps();             // 6
const TTblNodeProps<TOrder>& TfOrderNodeProps();              // 5
const TTblNodeProps<TTfToolItem>& TfButtonNodeProps();        // 16
const TTblNodeProps<TCondGroup>& TfColorNodeProps();          // 5

// Texts shared by the level-0 and level-1 nodes.
QString TfServerFilterText(int flags);
QString TfRestrictText(const TTfInfo& info);
