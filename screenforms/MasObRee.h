#pragma once
// The standard places of register tables (document type, number and date,
// sums, payer and receiver with their bank details, comments, the goods
// section), completed by every group and place "MASOB.DAT" defines.
#include "screenforms/MasOb.h"

class TMasObRee : public TMasOb {
public:
    explicit TMasObRee(bool showErrors = true);
};
