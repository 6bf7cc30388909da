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

// The caption of a field of the item's form: a field of the given table
// description, else of the form's table, else the title of the form's column
// of that name; "???" and false when none has it.
bool GetTfFieldCaption(const TTfItemPtr& item, const QString& fieldName, TTfMan* forms, const TTblInfo* table,
                       QString& caption);
