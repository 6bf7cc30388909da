#pragma once
// Our own descriptor of an index of a desktop table (Paradox, dBASE,
// FoxPro), filled from an index description for creating or checking it.
#include <QString>

#include <vector>

class TTblField;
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

// xBase tables have no primary index; a local table counts as Paradox.
bool SupportsPrimaryIndex(const TTblInfoBase& info, bool localTable = false);

// An index as the engine reads it from a desktop table.
struct TIndexDefinition {
    QString Name;
    bool Primary = false;
    bool Unique = false;
    bool CaseInsensitive = false;
    bool Expression = false;
    QString FieldList;   // ";"-separated names
    QString KeyExpression;
};
// Whether the engine's index is the described one: options, name (unless a
// primary index stands for it), and the key compared without blanks or
// letter case, an expression against the descriptor's expression.
bool IndexMatches(const TTblInfoBase& info, TTblIndex& index, const TIndexDefinition& def, bool localTable = false,
                  bool msPrimary = false);

// The engine's field types of a desktop table.
enum TEngineFieldType {
    fldZSTRING = 1, fldDATE = 2, fldBLOB = 3, fldBOOL = 4, fldINT16 = 5, fldINT32 = 6, fldFLOAT = 7, fldBCD = 8,
    fldTIMESTAMP = 11, fldUINT16 = 12,
    fldDBCHAR = 513, fldDBNUM = 514, fldDBMEMO = 515, fldDBBOOL = 516, fldDBDATE = 517,
};
enum TEngineFieldSubType { fldstMONEY = 21, fldstMEMO = 22, fldstBINARY = 23, fldstGRAPHIC = 26, fldstAUTOINC = 29 };

// Our own descriptor of a field of a desktop table.
struct TTblFieldDesc {
    QString Name;
    int Type = 0;
    int SubType = 0;
    int Units1 = 0;
    int Units2 = 0;
};
// Fills the descriptor; an xBase name longer than 10 characters is warned
// about ("Слишком длинное имя поля") and the descriptor still filled.
void FillFieldDesc(const TTblInfoBase& info, const TTblField& field, TTblFieldDesc& desc, bool localTable = false);
