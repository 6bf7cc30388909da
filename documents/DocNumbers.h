#pragma once
// Document numbers against the register: whether a number is free, the next
// automatic number of a type and the plain check of a typed number.
#include "documents/DocType.h"

#include <QString>

class TMasOb;
class TMesto;
class TValidInfo;

class TTblInfo;

// The register column bound to a place; raises when none is.
QString RegisterColumn(const TTblInfo& table, const QString& place);

bool IsDocNumberFree(TReeInfo& info, TMesto* numberPlace, TMesto* datePlace, TMesto* typePlace, TMasOb& masOb,
                     QString& message, const QString& number, qint64 numberValue);
void GetGroupCounter(TReeInfo& info, const TNullDate& date, qint64& counter);
// Options: bit 1 quiet; the whole value is also the type reading mode.
bool NextDocNumber(QString& number, TMasOb& masOb, int options, TMesto* changed = nullptr,
                   const TValidInfo* validInfo = nullptr);
QString NextDocNumberOfType(TMasOb& masOb, TReeInfo& info, int options, TMesto* changed = nullptr,
                            const TValidInfo* validInfo = nullptr);
bool CheckDocNumber(TMasOb& masOb, const QString& number);
bool CheckDocNumberOfType(TMasOb& masOb, const QString& number, TReeInfo& info);
