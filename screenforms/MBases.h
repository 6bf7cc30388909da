#pragma once
// The base kinds of common places: every place names a base, which fixes its
// value type and carries its actions (validation, reference book, F7
// reference book, initialisation) and, for the form designer, a control
// description. All bases of an installation live in one registry, filled on
// first use from the section "Bases" of "MASOB.DAT".
#include "common/MValue.h"
#include "common/Service.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// Value types of places beyond those of TMValue: the bit 0x8000 marks places
// that hold no data value.
constexpr quint16 vtNoData = 0x8000;
constexpr quint16 vtGridPlace = 0x8001;     // a table shown in a grid
constexpr quint16 vtCommandPlace = 0x8002;  // bound to a button

// The name of the common-places file.
constexpr const char* MasObDatName = "MASOB.DAT";

// A named action: the module that holds it (empty: the program itself) and
// the function name.
struct TMCall {
    TMCall(const QString& function, const QString& module) : Module(module), Function(function) {}
    TMCall(const TMCall&) = default;
    TMCall& operator=(const TMCall&) = default;
    virtual ~TMCall() = default;
    QString Module;
    QString Function;
};

struct TMValid : TMCall {
    TMValid(const QString& function, const QString& module, bool stdCheck)
        : TMCall(function, module), StdCheck(stdCheck)
    {
    }
    bool StdCheck;  // the standard check as well
};

struct TMSpr : TMCall {
    TMSpr(const QString& function, const QString& module, const QString& hint) : TMCall(function, module), Hint(hint) {}
    QString Hint;
};

// The F7 reference-book action with the hints of its Alt, Ctrl and Shift
// variants; its own hint stays empty.
struct TMShiftSpr : TMSpr {
    TMShiftSpr(const QString& function, const QString& module, const QString& altHint, const QString& ctrlHint,
               const QString& shiftHint)
        : TMSpr(function, module, QString()), AltHint(altHint), CtrlHint(ctrlHint), ShiftHint(shiftHint)
    {
    }
    QString AltHint;
    QString CtrlHint;
    QString ShiftHint;
};

struct TMInit : TMCall {
    using TMCall::TMCall;
};

struct TWizCtlItem {
    TWizCtlItem() = default;
    TWizCtlItem(const QString& name, const TMValue& value) : Name(name), Value(value) {}
    QString Name;
    TMValue Value;
};

// The control description of a base: a control class and its entries.
class TWizCtlInfo {
public:
    explicit TWizCtlInfo(const QString& className = QString()) : ClassName(className) {}
    TWizCtlInfo(const TWizCtlInfo& other) { Assign(other); }
    TWizCtlInfo& operator=(const TWizCtlInfo& other)
    {
        Assign(other);
        return *this;
    }

    void Add(std::unique_ptr<TWizCtlItem> item) { m_items.push_back(std::move(item)); }
    int Count() const { return int(m_items.size()); }
    TWizCtlItem* GetItem(int index) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // The class name and copies of every entry.
    void Assign(const TWizCtlInfo& other);

    QString ClassName;

private:
    std::vector<std::unique_ptr<TWizCtlItem>> m_items;
};

class TMBase {
public:
    // The last five are taken over; an empty kind becomes "MSTDOCUMENT".
    TMBase(quint16 valueType, const QString& name, const QString& caption, const QString& description,
           const QString& kind, const QString& tableType, TMValid* valid, TMSpr* spr, TWizCtlInfo* ctlInfo,
           TMShiftSpr* shiftSpr, TMInit* init);
    // Deep copies.
    TMBase(const TMBase& other);
    TMBase& operator=(const TMBase& other);
    virtual ~TMBase() = default;

    QString Name;
    QString Caption;
    QString Description;
    QString TableType;  // empty: any
    QString Kind;       // not stored in the file
    quint16 ValueType = 0;
    std::unique_ptr<TWizCtlInfo> CtlInfo;
    // Places share the actions of their base, so that a place outliving a
    // deleted base still holds whole actions.
    std::shared_ptr<TMValid> Valid;
    std::shared_ptr<TMSpr> Spr;
    std::shared_ptr<TMShiftSpr> ShiftSpr;
    std::shared_ptr<TMInit> Init;
};

// The table types of the global table-type catalogue, which the registry
// tells its component interface about. The table-type catalogue lends it.
class ITableTypeList {
public:
    static QString ServiceName() { return QStringLiteral("Список типов таблиц"); }
    virtual ~ITableTypeList() = default;
    // 0 when the catalogue holds no collection.
    virtual int Count() = 0;
    virtual QString Name(int index) = 0;
    virtual QString Description(int index) = 0;
};

// The registry. Bases are kept by their lower-cased names in byte order.
class TMBases {
public:
    TMBases() = default;
    TMBases(const TMBases&) = delete;
    TMBases& operator=(const TMBases&) = delete;

    void Load() { ReadBases(); }
    // Reads "MASOB.DAT" once; a failed or partial reading is not repeated.
    void ReadBases();

    // Moves the enumeration to the found base (to the end when none).
    TMBase* FindBase(const QString& name);
    void FirstBase();
    // The base at the enumeration position, then the next one; null at the end.
    TMBase* NextBase();

    // Stores the base in "MASOB.DAT" and registers it (taken over; a name
    // already registered keeps its base).
    bool AddBase(TMBase* base);
    // Writes the base (taken over) in place of the stored and registered
    // base of its name in one save of "MASOB.DAT": when the file cannot be
    // written, the stored and registered base stay as they were.
    bool ReplaceBase(TMBase* base);
    // Removes the base from "MASOB.DAT" and from the registry.
    bool DeleteBase(const QString& name);

    int GetTableTypeCount();
    // Empty when the index is not below the count.
    QString GetTableTypeName(int index);
    QString GetTableTypeDescription(int index);

private:
    using TMap = std::map<QByteArray, std::unique_ptr<TMBase>>;
    TMap m_bases;
    TMap::iterator m_pos = m_bases.end();
    bool m_loaded = false;

    static QByteArray Key(const QString& name);
    // Files a base unless its name is taken (the given base then goes).
    void File(std::unique_ptr<TMBase> base);
};

void CreateMBases();
// The global registry; made on first use when start-up did not make it.
TMBases* GetMBases();
void FreeMBases();
