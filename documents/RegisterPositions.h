#pragma once
// A document's position in its register for the choice window, and the
// loading of a found document into the array of common places.
#include "common/MValue.h"
#include "tableforms/PositionParams.h"

#include <QString>

#include <memory>

class TDataSet;
class TMasOb;
class TServFilters;
class TTblInfo;

class TReePos {
public:
    TReePos(const QString& number = QString(), int documentId = 0) : Number(number), DocumentId(documentId) {}
    // From a control's or field's value: its text, untrimmed.
    explicit TReePos(const TMValue& source);

    QString Number;
    QString Types;       // codes separated by commas, used when the type is 0
    int DocumentId = 0;  // 0 or less: none
};

// Null when the position names no document the register can find.
std::unique_ptr<TPositionParams> MakeRegisterPosition(TReePos& position, const QString& tableAlias, int docType);
std::unique_ptr<TPositionParams> MakeRegisterPosition(TReePos& position, const TTblInfo& table, int docType,
                                                      const TServFilters* filters);

// The completion of the standard document places before printing, lent by
// a later part of the documents; without it the places stay as loaded.
class IStandardPlaces {
public:
    static QString ServiceName() { return QStringLiteral("Дополнение стандартных мест документа"); }
    static constexpr bool Optional = true;
    virtual ~IStandardPlaces() = default;
    virtual void CompleteStandardPlaces(TMasOb& masOb, bool refresh, TDataSet* additional) = 0;
};

// Options: bit 8 no completion of the standard places, bit 16 no loading of
// the places, bit 64 the completion refreshes.
bool LoadDocumentPlaces(TDataSet* dataSet, const TTblInfo& table, TMasOb* masOb, QString& number, int options,
                        int* documentId, TDataSet* additional);
