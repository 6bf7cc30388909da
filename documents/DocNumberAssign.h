#pragma once
// The number of a document typed or stored: checked against the template,
// the register and the last issued number, and the counter advanced; and the
// number a document gives up (released) offered for the next one.
#include "common/NullDate.h"
#include "documents/DocType.h"

#include <QString>

class TDescript;
class TMasOb;

// "cfg_AutoNums" (bit 1: a taken number is replaced without asking) and
// "cfg_NumDocs" (what a stored number that does not fit the template does).
TDescript& AutoNumsDescript();
TDescript& NumDocsDescript();

// 0 refused, 1 accepted, 2 accepted without numbering control or as a
// confirmed duplicate. The number comes back changed in every case; the
// record holds the counter state after the call. While storing, the counter
// row is read locked and written with the type's row in one transaction; a
// conflict with another user's storing runs the assignment again.
int AssignDocNumber(TMasOb& masOb, QString& number, bool isStoring, TReeInfo& info, const QString& prevNumber,
                    bool allowRenumber, const TNullDate* prevDate = nullptr);
int AssignDocNumberOfCopy(TMasOb& masOb, QString& number, bool isStoring, TReeInfo info, const QString& prevNumber,
                          bool allowRenumber, const TNullDate* prevDate = nullptr);
// The type from DOC@TYP_D, then AssignDocNumber; 0 when the type is missing
// or cannot be read.
int ValidateDocNumber(TMasOb& masOb, QString& number, bool isStoring, const QString& prevNumber, bool allowRenumber,
                      const TNullDate* prevDate = nullptr);

// Kinds: 0 the document is deleted, 1 it gets another number, other
// information only. False stops the caller.
bool CheckReleasedDocNumber(const QString& released, TMasOb& masOb, TReeInfo& info, int kind, bool allowRenumber,
                            const TNullDate* prevDate = nullptr);
