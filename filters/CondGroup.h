#pragma once
// The one model of a user condition on the rows of a data set: a named group
// of items, each naming up to 15 fields, an operator, a negation and values.
// Data sets keep their filter, search and colouring groups in it; table
// forms keep their prepared conditions in it ("CONDS").
//
// Stored form 1, a named setting (filter scheme, row colouring): a part
// named by the group under the caller's part, with "__PROP_GROUP" and one
// collection per item named by its field names (by its number in the older
// form). Stored form 2, the prepared conditions of a table form: one
// collection per item named by its number, holding its lookup settings.
#include "configbase/CfgRecord.h"
#include "configbase/TfLayout.h"
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ILookupService;
class QObject;

// Operators of an item.
enum : uint8_t {
    coEqual = 0,        // "равно"
    coLiteralEqual = 1, // "буквально равно"
    coNotEqual = 2,     // "не равно": in memory only, stored as "равно" with negation
    coGreater = 3,
    coLess = 4,
    coGreaterEqual = 5,
    coLessEqual = 6,
    coIn = 7,           // the field's text occurs in the value
    coContains = 8,     // the value occurs in the field's text
    coBeginsWith = 9,
    coEndsWith = 10,
    coLike = 11,        // similar to the value
    coRange = 12,       // between the value and the range end
    coNone = 13,        // "нет условий": the item is switched off
};

// Kinds of an item's values, taken from its first field.
enum : uint8_t { vkText = 0, vkNumber = 1, vkDate = 2 };

// The operator's name as item descriptions print it.
QString CondOperatorName(int op);

class TValueItem {
public:
    // Text holders with a null state: a value set from an empty text is absent.
    TParam Value{QString()};
    TParam RangeEnd{QString()};

    TValueItem();
    virtual ~TValueItem();
    TValueItem(const TValueItem&) = delete;
    TValueItem& operator=(const TValueItem&) = delete;

    void Assign(const TValueItem& other);
    // An empty text makes the holder absent; an absent one reads empty.
    static void SetText(TParam& holder, const QString& text);
    static QString Text(const TParam& holder);
};

// Moves on whenever a condition value is made, set or destroyed anywhere,
// and whenever an item is assigned, bound or switched off: what was read
// from items and their values holds while it stays the same.
uint64_t ConditionValuesEdition();

class TCondItem;

class TValues : public TCfgItems<TValueItem> {
public:
    explicit TValues(TCondItem* owner = nullptr) : Owner(owner) {}
    TCondItem* Owner;

    void SetItem(int index, const TValueItem& source);
    // One piece per non-empty line: a value each, or with asValues false the
    // range ends of the items in order (a first item when there is none).
    void SetFromText(const QString& text, bool asValues);
    // Ranges read back line by line: the n-th value and the n-th range end
    // make one item, whichever of them is empty.
    void SetRangesFromText(const QString& values, const QString& rangeEnds);
    // The texts joined by line feeds, as stored.
    QString ValuesText() const;
    QString RangeEndsText() const;
};

class TCondItem {
public:
    static constexpr int MaxFields = 15;

    int32_t Id = 0;
    QString Caption;
    QString FieldNames; // separated by ";"
    uint8_t Operator = coNone;
    bool Negated = false;
    bool ClientOnly = false; // cannot go into server text
    uint8_t ValueKind = vkText;
    TValues Values{this};
    int32_t FieldCount = 0;
    std::array<TField*, MaxFields> Fields{}; // borrowed from the data set last bound
    // The table form's lookup settings of a prepared condition ("CONDS" only).
    bool LookupLink = false;       // "связь со справочником"
    uint8_t LookupSource = 0;      // 0 table form, 2 query form
    QString LookupForm;
    QString LookupField;
    QString LookupRestriction;
    bool RestrictByPrefix = false; // "проверка по префиксу"
    QString LookupFilter;
    QString LookupCaption;
    bool LookupEvent = false;      // "реакция на вызов справочника"
    bool Flag12 = false;
    QByteArray RawData;            // the stored collection, when read with raw copies

    TCondItem() = default;
    virtual ~TCondItem();
    TCondItem(const TCondItem&) = delete;
    TCondItem& operator=(const TCondItem&) = delete;

    // Everything but the raw copy; "не равно" arrives as "равно" with negation.
    void Assign(const TCondItem& other);
    bool IsActive() const { return Operator != coNone; }
    void SwitchOff();
    // The field names without blanks, at most MaxFields.
    QStringList FieldNameList() const;
    // Binds the named fields of the data set (a name it lacks leaves a null
    // place), then PrepareForField(false, false).
    void BindFields(const TDataSet* dataSet);
    // Fits the value kind to the first bound field; true when the item had
    // to be switched off (no field, a blob, a memo or a field the server does
    // not compute where only server conditions will do).
    bool PrepareForField(bool serverOnly, bool noMemo);

    // One item of stored form 1: operator ("не равно" as negated "равно"),
    // negation, values and range ends.
    void ReadStored(TCfgProps& p);
    void WriteStored(TCfgProps& p) const;

    // The twelve properties of stored form 2.
    static const TCfgRecordTable<TCondItem>& Props();
};

class TCondGroup : public TCfgItems<TCondItem>, public TLayoutCondGroup {
public:
    int32_t RecordCounter = 0; // records tested since the last yield
    QString Name;
    int32_t CurrentItem = 0;   // the item the condition dialog shows first
    bool DefaultScheme = false;
    bool Interrupted = false;  // a client-side run was stopped: no conditions meanwhile
    int32_t CallbackInterval = 0;
    uint32_t Options = 0;      // bit 0: applied as the user's server filter
    int32_t FilterMode = 0;    // 0 not set, 1 also on the client, 2 only when selecting
    uint32_t Color = 0xFFFFFF; // red in the low byte
    bool TextColor = true;     // colours the characters, not the background
    int32_t Number = 0;        // 1 to 16 for a colouring setting
    bool Active = true;        // "Настройка активна"

    explicit TCondGroup(const QString& name = QString(), uint32_t color = 0xFFFFFF, bool textColor = true,
                        int32_t number = 0, bool active = true, bool defaultScheme = false);
    ~TCondGroup() override = default;

    // The items, CurrentItem, FilterMode and the colouring settings; the name
    // only when this group has none.
    void Assign(const TCondGroup& other);
    void AssignWithName(const TCondGroup& other);
    void SetItem(int index, const TCondItem& source);

    bool HasConditions() const;
    bool UsesField(const QString& fieldName) const;
    // Whether the server gets the group's condition, for the grid's count,
    // the totals and the search alike (else the client's rows decide them).
    bool CanBuildSql() const;
    // Why the client keeps it, in the program's words naming the condition;
    // empty when the server gets it.
    QString ClientReason() const;
    void BindFields(const TDataSet* dataSet);
    void PrepareItems(bool serverOnly, bool noMemo);

    // Stored form 1. Loading switches every item off first and leaves the
    // group so when the setting is absent; with existingOnly a stored item
    // the group lacks is skipped, else it is added as a removed condition.
    void LoadFromConfig(TCustomConfigBase& base, int parentPart, const QString& name, bool filterProps,
                        bool existingOnly);
    // propsMode: 0 colouring, 1 filter, 2 no group properties (search).
    void SaveToConfig(TCustomConfigBase& base, int parentPart, int propsMode) const;

    // "R, G, B" of the colour.
    static QString ColorToText(const TCondGroup& group);

    // Stored form 2: the sub-part collectionName of the part.
    static void ReadCondItems(TCondGroup& list, TCustomConfigBase& base, int part, const QString& collectionName,
                              bool withRaw);
    static void WriteCondItems(const TCondGroup& list, TCustomConfigBase& base, int part,
                               const QString& collectionName);

    // ---- the condition dialogs (CondDialogs.h)
    // True when the dialog was confirmed.
    bool Edit(const QString& fileName, const QString& section, bool noTextOps, bool isFilter, TDataSet* dataSet,
              ILookupService* lookupService);
    // 1 confirmed, 2 cancelled or failed, 7 an interrupted filtering run.
    int ExecuteDialog(const QString& fileName, const QString& section, TDataSet* dataSet,
                      std::function<void(bool)> onApply, bool noTextOps, bool isFilter,
                      std::function<int(TCondGroup&)> onCheck, bool* onlyForSelect, ILookupService* lookupService);
    // The scheme without a dialog; an empty name switches every condition
    // off. A value the conditions cannot compare (RefusedValueText) raises
    // in the program's words and leaves the group as it was.
    void ApplyScheme(const QString& schemeName, const QString& fileName, const QString& section);
    // This group is the template of the items; places are the data set's
    // colouring groups (formGroups: a table form's, changed in memory only).
    bool EditColorSettings(const QString& fileName, const QString& section,
                           std::array<std::unique_ptr<TCondGroup>, 16>& userGroups,
                           std::array<std::unique_ptr<TCondGroup>, 16>* formGroups, TDataSet* dataSet,
                           const TCondGroup* newItemsSource, bool* userColoringActive);

    // As the table-form layout uses a group.
    bool GetActive() const override { return Active; }
    int GetColorNumber() const override { return Number; }
    void LoadFromConfig(TCustomConfigBase& base, int part, bool filterMode, const QString& name) override;
    void Assign(const TLayoutCondGroup& other) override;
};

// What the condition dialog and the filter panels hand the data set's value
// chooser: the values' text and the edit they belong to (not owned).
class TSelVals {
public:
    explicit TSelVals(QObject* editControl = nullptr) : EditControl(editControl) {}
    virtual ~TSelVals() = default;
    QString Text;
    QObject* EditControl;
};
