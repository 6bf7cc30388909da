#pragma once
// The description of one database table as the whole system knows it, read
// from and written to a configuration base (table DAT files, type "TB", or
// the configuration tables of the database).
#include "common/Service.h"
#include "configbase/TblInfoBase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TTblItem;
class TXTable;

// Options of TTblInfo::ReadParts.
enum : int {
    TBL_READ_PROPERTIES = 1,   // only the "PROPERTY" collection
    TBL_READ_NO_TRANSLATE = 2, // index names as stored, without the owner
};

// Lines with the object each one stands for.
template <class T>
struct TObjectLines {
    QStringList Lines;
    std::vector<T> Objects;

    void Clear()
    {
        Lines.clear();
        Objects.clear();
    }
    void Add(const QString& line, T object)
    {
        Lines << line;
        Objects.push_back(std::move(object));
    }
    int Count() const { return static_cast<int>(Lines.size()); }
};
using TFieldLines = TObjectLines<TTblField*>;

class TTblInfo : public TTblInfoBase {
public:
    // The stored "PROPERTY" collection as the base returned it, kept when a
    // read asks for it: two stored descriptions compare byte for byte.
    QByteArray RawPart;
    // The catalogue entry the description belongs to; not owned.
    std::weak_ptr<TTblItem> Item;
    // The data set working on the description; not owned.
    TXTable* DataSet = nullptr;

    TTblInfo() = default;
    ~TTblInfo() override = default;

    // Never read from or written to a base.
    bool IsNew() const { return Modified != 0; }
    void SetNew(bool value) { Modified = value ? 1 : 0; }

    // Reads the part named by the alias under the parent; false when the part
    // or its "PROPERTY" is absent (the description then keeps all but Alias).
    bool ReadParts(TCustomConfigBase& base, int parentPart, const QString& alias, int options, bool keepRaw);
    // Writes the description under the part named by Alias.
    bool WriteParts(TCustomConfigBase& base, int parentPart, bool translateIndexNames);

    // Copies the properties, IsNew and Item; without propertiesOnly also the
    // fields, indexes and triggers. Raw copies and DataSet stay.
    void Assign(const TTblInfo& other, bool propertiesOnly = false);
    // Back to the defaults; IsNew, Item and the raw copy stay.
    void Clear();

    // By field alias, without regard to case; TTblInfoBase::FindField looks
    // up the physical name exactly.
    TTblField* FindField(const QString& alias) const;
    TTblField* FindFieldC(const char* alias) const;
    TTblField* FindFieldByPlace(const QString& place) const;
    // The physical name of the field with the alias; raises when none.
    QString GetFieldName(const QString& alias) const;
    QString GetFieldNameC(const char* alias) const;

    // One line per shown field: FieldName, or with detail
    // "NAME - [N15.2, Caption]".
    void FillFieldList(TFieldLines& list, bool detailed) const;

    // "PARADOX" for Paradox, "DBASE" for the xBase formats, null for servers.
    QString GetDesktopDriverName() const;
    void FreeRawParts();
};

// Forms for callers that hold only a pointer.
bool ReadTblInfoParts(TTblInfo* info, TCustomConfigBase& base, int parentPart, const QString& alias, int options,
                      bool keepRaw);
bool WriteTblInfoParts(TTblInfo* info, TCustomConfigBase& base, int parentPart, bool translateIndexNames);

// The error of GetFieldName for a table and an alias.
[[noreturn]] void RaiseNoFieldAlias(const QString& table, const QString& alias);

// N, C, D, L for 0..3, "*" otherwise.
QString FieldTypeLetter(int fieldType);
// "BDE-Paradox" ... "Oracle SQL"; "Неизвестный тип БД" otherwise.
QString GetServerTypeName(int serverType);

// The owner name that index names of a logical database carry ("OWNER"), or
// empty when the database has none, is unknown or has its owner switched off.
// The alias manager lends it with the logon; without an alias manager no
// logical database has an owner and index names are kept as stored.
class ITblOwnerNames {
public:
    static QString ServiceName() { return QStringLiteral("Владельцы логических баз данных"); }
    virtual ~ITblOwnerNames() = default;
    virtual QString OwnerName(const QString& dbAlias) = 0;
};
QString TblOwnerName(const QString& dbAlias);
