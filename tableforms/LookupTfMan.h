#pragma once
// A table form's fields for choosers and captions: the form's table
// description extended by pseudo fields for its calculated columns and its
// columns computed through another table.
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"

class TTblMan;
class TTfInfo;

class TLookupTfMan {
public:
    // The held description becomes a copy of the given table's, or the
    // form's table from the catalogue when none is given and it is not
    // held already; then the asked kinds of columns join it as fields.
    void Build(const TTfInfo& form, const TTblInfo* table, bool calculated, bool lookups);
    void Build(const TTfInfo& form, const TTblInfo* table, bool calculated, bool lookups, TTblMan& tables);
    void BuildWithCalculated(const TTfInfo& form, const TTblInfo* table) { Build(form, table, true, false); }

    TTblInfo Info;
};

