#pragma once
// Our own descriptor of an index of a desktop table (Paradox, dBASE,
// FoxPro), filled from an index description for creating or checking it.
#include <QString>

#include <vector>

class TTblIndex;
class TTblInfoBase;

struct TTblIndexDesc {
    QString Name;        // Paradox: the index name (empty for the primary); xBase: the index file
    QString TagName;     // xBase: the tag
    bool Primary = false;
    bool Unique = false;
    bool Maintained = false;
    bool CaseInsensitive = false;
    bool Expression = false;
    QString KeyExpression;
    std::vector<int> KeyFields;  // field numbers from the first field number on
};

// Fills the descriptor for the description's server type (Paradox when
// localTable is set). An SQL type adjusts the index itself first: its case
// flag is cleared, and with msPrimary (the "kfg_MSPrimary" setting) a
// primary index of a type other than InterBase and Oracle stops being
// primary. Raises the description error for anything that cannot be filled.
void FillIndexDesc(const TTblInfoBase& info, TTblIndex& index, TTblIndexDesc& desc, int firstFieldNo,
                   bool localTable = false, bool msPrimary = false);
