#pragma once
// A record restriction limits a table form to the records whose key fields
// have given values (the lines of one document, the entries under one code
// prefix). It becomes an SQL condition and tells the data set which fields
// it fixes, so that their columns are made read-only or hidden.
#include "configbase/CfgRecord.h"

#include <QString>

#include <array>

class TField;
class TTblInfo;

// What a caller that opens a reference book passes: up to four key values,
// how many are given, the prefix check and a caption.
class TRestrictParam {
public:
    virtual ~TRestrictParam() = default;
    std::array<QString, 4> KeyVals;
    int32_t NumKeyVals = 0;
    bool CheckPrefix = false;
    QString Caption;
};

class TRestrictInfo {
public:
    static constexpr int MaxKeys = 4;

    std::array<QString, MaxKeys> KeyFields;
    int32_t NumKeyFields = 0;
    bool HideKeyColumns = true;
    std::array<QString, MaxKeys> KeyVals;
    int32_t NumKeyVals = 0; // never more than NumKeyFields once recounted
    bool CheckPrefix = false; // the last value in force is a prefix
    // Run time: the data set interprets the flags and binds the fields.
    std::array<uint8_t, MaxKeys> ValueFlags{};
    std::array<TField*, MaxKeys> Fields{};
    QString Caption; // a lookup window's caption

    TRestrictInfo() = default;
    virtual ~TRestrictInfo() = default;
    TRestrictInfo(const TRestrictInfo&) = delete;
    TRestrictInfo& operator=(const TRestrictInfo&) = delete;

    void Assign(const TRestrictInfo& other);
    // Lays another restriction over this one (none: nothing changes).
    void MergeFrom(const TRestrictInfo* other);
    // NumKeyFields: the leading non-empty key fields; NumKeyVals, when 0:
    // the leading non-empty values among them.
    void UpdateCounts();
    bool HasKeyValues();
    void ClearKeyValues();
    // Whether the name is, exactly, one of the keys in force.
    bool IsKeyField(const QString& fieldName) const;
    // The condition, "(T.NUM_D=15 AND T.KOD LIKE 'AB%')", or empty. The kind
    // of each value comes from the table description when one is given, else
    // from the bound field. A number that is not one is refused.
    QString BuildWhere(const QString& prefix, const TTblInfo* tblInfo) const;
    void TakeParam(const TRestrictParam* param);

    // Properties 5 to 12, 15 and 16 of a table-form description.
    static const TCfgRecordTable<TRestrictInfo>& Props();
};
