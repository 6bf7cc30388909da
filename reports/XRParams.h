#pragma once
// Report parameters: named, typed values the user is asked for before a
// report is built and that the template's formulas read as constants; and
// the query sources a template names.
//
// Stored form: part "REP_PARAMS" of the template part, one collection per
// parameter named by its name in upper case (0 name, 1 type, 2 value,
// 3 description, 4 visible).
#include "reports/XRCollection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TCustomConfigBase;
class TXRRecordSink;

class TXRParam : public TXRCollectionItem {
public:
    QString Name;
    // 0 "Числовой", 1 "Символьный", 2 "Дата", 3 "Логический", 4 "Целый".
    uint8_t Type = 0;
    QString Value;
    QString Description;
    bool Visible = true;  // false: "Скрытый параметр"
    QByteArray RawData;

    void Assign(const TXRParam& source);
    void LoadFromBase(TCustomConfigBase& base, int collection);
    void SaveToBase(TCustomConfigBase& base, int collection) const;
};

class TXRParams : public TXRCollection<TXRParam> {
public:
    TXRParam* AddParam();
    void Assign(const TXRParams& source);
    // The first parameter of the name, compared without regard to case.
    TXRParam* FindParam(const QString& name) const;
    void FreeRawCopies();

    void LoadFromBase(TCustomConfigBase& base, int templatePart, bool keepRaw);
    // The records a load with records kept reads, without the parameters.
    static void ReadRecords(TCustomConfigBase& base, int templatePart, TXRRecordSink& out);
    void SaveToBase(TCustomConfigBase& base, int templatePart) const;
};

// The evaluator's value type of a parameter type: 0, 4 and 5 a number,
// 1 text, 2 date, 3 logical, any other 7 (unknown).
int ParamValueType(int type);

// A query a template names: its alias and the DAT file it is read from
// (empty: the query catalogue).
class TRepQueryInfo {
public:
    QString Alias;
    QString Path;

    void Reset(const QString& alias, const QString& path);
};
