#pragma once
// Partners ("PL_TR") and their settlement accounts ("DOP_ACC"): a partner
// code checked or chosen fills the places of its group (PLAT, POL, GROTPR,
// GRPOL), the paired group when asked, and reconciles the document's
// account with the partner's accounts.
#include "common/MValue.h"
#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>

class TMasOb;

// One empty in/out parameter per field of the "PL_TR" description, named by
// the field's alias, in the description's order.
class TCod1Info : public TParams {
public:
    TCod1Info();
    // Raises when no parameter has the name.
    TMValue GetValue(const QString& name) const;
};

// Checks (choose 0) or chooses (choose 1) the code and fills the group's
// places (an empty group is PLAT) or the parameters. Modes above 5 switch
// the account reconciliation on (7 then acts as -1, the others as 2); 0
// offers to correct the reference book, 1 and -1 warn, 3 fills only places
// without a value and reconciles the account, 4 and 5 refuse a choice,
// negative modes also write the code into the bound field. The position
// source places the chooser (else the group's COD1 place does).
bool CheckPartnerCode(int& code, int choose, TMasOb* places, const QString& group, qint16 mode, TParams* params,
                      const TMValue* position);

// The document's account among the partner's accounts: its bank details
// fill the group's places; an unknown account keeps the document's own
// details out of the filling (the skip list). False when unknown.
bool CheckPartnerAccount(int code, const QString& account, TMasOb& places, const QString& group, int mode,
                         QStringList* skip);
// An account taken over from a basis or sample that is not the partner's
// main one: whether to keep it (true) or take the reference book's.
bool CheckBorrowedAccount(int code, const QString& group, const QString& account, TMasOb& places, int mode);

// Lends the branch service the enterprise's name from the partner reference.
void RegisterBranchPartnerName();
void ReleaseBranchPartnerName();
