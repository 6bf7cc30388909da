#pragma once
// The data of one table description as the configuration base keeps it: the
// table's properties, its fields, indexes and triggers. The full description
// of the tables subsystem derives from TTblInfoBase.
//
// Stored form, under the parent part, a part named by the alias:
//   "PROPERTY"  the table properties
//   "FIELDS"    one collection per field, named by its alias
//   "INDEXES"   one collection per index, named by its database name
//   "TRIGGERS"  one collection per trigger, named by the trigger
#include "common/Slab.h"
#include "common/SparseText.h"
#include "configbase/CfgRecord.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

class TField; // a data-set field of the data-access layer
class TTblInfoBase;

// One value import of a field or a table-form column.
class TImportedLookup {
public:
    uint16_t GroupNo = 0;
    uint8_t Source = 0;   // 0 table form, 1 document registry, 2 query form
    QString Form;
    QString Field;
    bool UseOwnLink = false;
    uint8_t OnAbsent = 2; // 0..3, see the field editor

    void Assign(const TImportedLookup& other) { *this = other; }
    bool IsEmpty() const { return Form.isEmpty() && Field.isEmpty() && GroupNo == 0; }
};

class TImportedLookups : public TCfgItems<TImportedLookup> {
public:
    // The first entry whose trimmed form, group and trimmed field equal the given one's.
    TImportedLookup* FindEqual(const TImportedLookup& entry) const;
    // Stored as properties 400+i .. 450+i of the owner's collection, which
    // leaves room for ten entries.
    static constexpr int MaxStored = 10;
    // The entries that are stored (the non-empty ones).
    int StoredCount() const;
    // Refuses, before anything is written, more entries than the numbering holds.
    void CheckStorable(const QString& owner) const;
    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
};

class TTfColumn;

class TTblField : public TSlabAllocated {
public:
    // Texts and numbers apart: a catalogue holds a field by the hundred
    // thousand, and flags between texts would each cost a word of padding.
    QString Caption;
    QString Alias;
    QString FieldName;
    QString AccountGroup;
    QString Place;
    QString ValueList;
    QString DefaultValue;
    QString UniqueMessage;
    QString RangeFrom;
    QString RangeTo;
    QString RangeMessage;
    QString VerifyExpr;
    QString VerifyMessage;
    QString LookupForm;
    QString LookupField;
    QString LookupRestrict;
    QString LookupFilter;
    QString LookupMessage;
    QString LookupCaption;
    QString LookupServerFilter;
    TImportedLookups ImportedLookups;
    int32_t Length = 0;
    int32_t Decimals = 0;
    int32_t LookupGroup = 0;
    uint8_t FieldType = 1;
    uint8_t SubType = 0;
    uint8_t UniqueCheck = 0;
    uint8_t LookupSource = 0;
    uint8_t LookupLink = 0;
    bool MemoFlag = false;
    bool NotNull = false;
    bool HasValueList = false;
    bool HasDefault = false;
    bool DefaultOnChange = false;
    bool UniqueTrim = false;
    bool RangeCheck = false;
    bool VerifyCheck = false;
    bool LookupAutoFill = false;
    bool LookupPrefix = false;
    bool LookupRestrictCheck = false;
    bool LookupFilterCheck = false;
    bool LookupServerFilterCheck = false;
    bool LookupHideEdit = false;
    bool NoRename = false;
    bool NoRetype = false;
    bool NoResize = false;
    bool MayBeAbsent = true;
    bool NoHistory = false;

    // Run time, not stored.
    bool Show = true;            // offered by the field choosers
    // Set by a table form over the data set; copied by Assign, never stored.
    uint8_t ColumnKind = 0;      // 0 field, 1 calculated, 2 from another table, 3 decoding
    bool Described = true;       // false for a field added for a form column
    bool CalcByHandler = false;
    bool RefSuspended = false;   // the form's view mode switched the link off
    bool RestrictedKey = false;  // its data-set field is locked by the key restriction
    bool InputFormatFlag = false; // the input format forbids writing the field from outside
    QByteArray RawData;          // the stored collection, when read with keepRaw
    TField* DataField = nullptr; // bound while a data set is open
    TTfColumn* FormColumn = nullptr;
    QString CalcExpression;      // kind 1 formula, kind 2 hidden column name, kind 3 value list
    TSparseText PresetValue;     // a record form's key value given by its caller
    // Set for a form's lookup and decoding columns only: one word each.
    TSparseText LookupTable, LookupOwnKeys, LookupKeys, LookupResult;
    TSparseText DecodedField;
    // Why the field may not be changed now (screen forms show it read-only).
    TSparseText ReadOnlyReason;
    // The input format of the field's edits ("ггггмм" asks for a month).
    TSparseText InputFormat;

    TTblField() = default;
    virtual ~TTblField() = default;
    TTblField(const TTblField&) = delete;
    TTblField& operator=(const TTblField&) = delete;

    void Assign(const TTblField& other);

    bool IsMemo() const;
    void SetMemo(bool value);

    // Whether the bound data-set field's value lies within RangeFrom..RangeTo.
    bool CheckRange() const;
    // The same for a given value (a null value passes).
    bool CheckRange(const QVariant& value) const;

    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
    // The stored collection of a field.
    static const TCfgRecordTable<TTblField>& Props();
};

class TTblFields : public TCfgItems<TTblField> {
public:
    TTblField* FindByName(const QString& name) const;
    int IndexOfName(const QString& name) const;
};

class TTblIndex : public TSlabAllocated {
public:
    QString Caption;
    QString IndexName;
    QString KeyFields;
    QString IndexFile;
    bool Primary = false;
    bool Unique = false;
    bool NoOpenWithout = false;
    QString UniqueMessage;
    bool KeyIsExpression = false;
    bool CaseInsensitive = false;
    // The key's field names with their fields; filled by ResolveFields.
    std::vector<std::pair<QString, TTblField*>> KeyFieldList;
    QByteArray RawData;

    TTblIndex() = default;
    virtual ~TTblIndex() = default;
    TTblIndex(const TTblIndex&) = delete;
    TTblIndex& operator=(const TTblIndex&) = delete;

    void Assign(const TTblIndex& other);
    void ResolveFields(const TTblInfoBase& info);
    QString GetIndexFileName(const QString& defaultName, int serverType) const;

    void Read(TCfgProps& props);
    void Write(TCfgProps& props) const;
    static const TCfgRecordTable<TTblIndex>& Props();
};

class TTblIndexes : public TCfgItems<TTblIndex> {
public:
    TTblIndex* FindByName(const QString& name) const;
    TTblIndex* FindPrimary() const;
};

class TTblTrigger {
public:
    QString TriggerName;
    bool Flag2 = false;
    bool Flag3 = false;
    QByteArray RawData;

    TTblTrigger() = default;
    virtual ~TTblTrigger() = default;
    TTblTrigger(const TTblTrigger&) = delete;
    TTblTrigger& operator=(const TTblTrigger&) = delete;

    void Assign(const TTblTrigger& other);
    static const TCfgRecordTable<TTblTrigger>& Props();
};

class TTblTriggers : public TCfgItems<TTblTrigger> {
public:
    TTblTrigger* FindByName(const QString& name) const;
};

// How a description is read.
struct TTblReadOptions {
    bool PropertiesOnly = false; // skip fields, indexes and triggers
    bool KeepRaw = false;        // keep each item's stored bytes
    QString Owner;               // owner of the logical database: index names get "OWNER." when set
};

class TTblInfoBase {
public:
    uint8_t Modified = 1;
    uint8_t ServerType = 0;
    QString Caption;
    QString Alias;
    QString TableType;
    QString DbAlias;
    QString TableName;
    int32_t IndexCreation = 1;
    bool AutoCreate = true;
    int32_t RefreshAfterSave = 0;
    bool RefreshBeforeEdit = false;
    QString ChangedBy;
    QString ChangedAt;
    QString HistoryAlias;
    QString HistoryKeyFields;
    int32_t HistoryMode = 0;
    QString HistoryDateField;
    TTblFields Fields;
    TTblIndexes Indexes;
    TTblTriggers Triggers;

    TTblInfoBase() = default;
    virtual ~TTblInfoBase() = default;
    TTblInfoBase(const TTblInfoBase&) = delete;
    TTblInfoBase& operator=(const TTblInfoBase&) = delete;

    // The field whose FieldName equals the text (case-sensitive); null for a blank name.
    TTblField* FindField(const QString& name) const;

    // Reads the description stored under the part named by the alias below
    // parentPart; false when that part or its "PROPERTY" is absent.
    bool ReadFromBase(TCustomConfigBase& base, int parentPart, const QString& alias,
                      const TTblReadOptions& options = {});
    // Writes it under the part named by Alias; the item parts are written
    // anew in list order. With an owner, index names lose their "OWNER." prefix.
    void WriteToBase(TCustomConfigBase& base, int parentPart, const QString& owner = QString());
    // The stored "PROPERTY" collection.
    static const TCfgRecordTable<TTblInfoBase>& Props();
};

// The evaluator's value type of a field type and subtype.
int TblFieldTypeToEvType(int fieldType, int subType);
