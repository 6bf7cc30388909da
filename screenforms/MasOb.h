#pragma once
// The array of common places: typed values named GROUP@NAME in captioned
// groups, each of a base kind, shared by screen-form controls, actions,
// formulas, procedures, print forms and reports. Places and groups are
// reference-counted and may be shared by several arrays.
//
// Keys are the lower-cased names in code page 1251, compared byte by byte,
// so that the places of one group lie side by side and groups come in the
// order the stored files know.
#include "common/MValue.h"
#include "common/RefCounted.h"
#include "platform/Exception.h"
#include "screenforms/MBases.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TDataSet;
class TEvIdsBF;
class TField;
class TTblInfo;
class TTblInfoBase;
class TXTable;
class TMasOb;
class IPlaceForm;

// A counted reference to a TBaseRefCnt object.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(std::nullptr_t) {}
    // Takes over a reference the caller holds (a new object's first one).
    static TRef Adopt(T* object)
    {
        TRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own.
    static TRef Share(T* object)
    {
        if (object)
            object->Retain();
        return Adopt(object);
    }
    TRef(const TRef& other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->Retain();
    }
    TRef(TRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~TRef() { Reset(); }
    TRef& operator=(TRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void Reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }

private:
    T* m_object = nullptr;
};

template <class T, class... Args>
TRef<T> MakeRef(Args&&... args)
{
    return TRef<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The name record of a place.
class TMName {
public:
    TMName() = default;
    // Name and group are upper-cased.
    TMName(const QString& name, const QString& group, const QString& baseName, const QString& caption,
           const QString& fieldName, const QString& tableType, const QString& altName);

    QString Name;
    QString Group;
    QString BaseName;
    QString Caption;
    QString FieldName;  // the data-set field the place is bound to
    QString TableType;  // empty: any
    QString AltName;    // for the dotted form GROUP.ALTNAME

    // group + separator + name, or the name alone without a group.
    static QString JoinName(const QString& group, const QString& name, const QString& separator);
    // GROUP@NAME.
    QString GetFullName() const;
    // GROUP.ALTNAME, or the full name without an alternative name.
    QString GetDotName() const;
    // The full name, GROUP.NAME and the dotted name, empty ones left out.
    void AddNames(QStringList& list) const;
    // Whether a written name GROUP@X or GROUP.X names this record by its
    // name or alternative name, letter case ignored.
    bool Matches(const QString& written) const;
};

// The parts of GROUP@NAME; a text without "@" is both.
QString GroupOfPlaceName(const QString& fullName);
QString NameOfPlaceName(const QString& fullName);

// Form messages between places, controls and their form.
constexpr quint32 DialogCommandMessage = 1424;
constexpr quint32 PlaceChangedMessage = 1438;
constexpr quint32 RefreshMessage = 1442;

// What a place asks of the control bound to it; the bound controls
// implement it when they bind themselves to a place.
class IMestoControl {
public:
    virtual ~IMestoControl() = default;
    // RefreshMessage: the control reloads its value from the place; non-zero
    // when it answered.
    virtual qintptr RefreshFromPlace() = 0;
    // PlaceChangedMessage with 1 and the place's full name to the input form
    // that holds the control; nothing when it sits on none.
    virtual void NotifyPlaceChanged(const QString& fullName) = 0;
    // The text of a bound edit; false for other controls.
    virtual bool GetEditText(QString&) { return false; }
    // Puts a text into a bound edit without its change event; false for
    // other controls.
    virtual bool SetEditText(const QString&) { return false; }
    // Whether the user may change the control now.
    virtual bool IsControlEnabled() const { return true; }
};

// Flag word bits of a place.
constexpr quint32 mfNoFillEmpty = 0x1;    // TMasOb::FillEmptyFrom leaves it alone
constexpr quint32 mfViewModeButton = 0x2; // a command place's button stays usable in view mode

class TMestoBase : public TBaseRefCnt {
public:
    TMValue Value;
    TMName Name;
    // A second name the place is also found under; none when its Name is empty.
    TMName SecondName;
    quint32 Flags = 0;
    // The actions of the place's base.
    std::shared_ptr<const TMValid> Valid;
    std::shared_ptr<const TMSpr> Spr;
    std::shared_ptr<const TMShiftSpr> ShiftSpr;
    std::shared_ptr<const TMInit> Init;
};

class TMesto : public TMestoBase {
public:
    // Takes the value type and actions of the named base; a base that is not
    // registered leaves the value unknown and, while an array loads
    // "MASOB.DAT", goes into that load's error list.
    TMesto(const TMName& name, quint32 flags, const QByteArray& rawData = QByteArray());
    // The value, both names, flags, actions, a copy of the control
    // description and the bound control; no owner, no stored bytes.
    TMesto(const TMesto& other);
    TMesto& operator=(const TMesto&) = delete;
    ~TMesto() override = default;

    QString FullName() const { return Name.GetFullName(); }
    void SetOwner(TMasOb* owner) { Owner = owner; }
    // Assigns a different value, then tells the bound control and its form.
    void SetValue(const TMValue& value);
    void AddNames(QStringList& list) const;

    // Typed access; an unset or empty value gives the empty text, 0, false
    // or the current date and time.
    QString AsText() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBool() const;
    TDateTime AsDate() const;
    // Typed assignment, without notification; the place keeps its type.
    void SetAsText(const QString& text);
    void SetAsInteger(int value);
    void SetAsFloat(double value);
    void SetAsBool(bool value);
    void SetAsDate(const TNullDate& value);
    // The text of a bound edit, else AsText.
    QString GetText() const;
    // Into a bound edit without its change event, then SetAsText.
    void SetText(const QString& text);
    void FreeData() { RawData.clear(); }

    // Moving the value between the place and a data set's current record.
    // From the field bound to the place; a place without one gets the empty
    // value of unknown type. No control is told.
    void LoadFromField(TDataSet* dataSet);
    // From the field of the description bound to the place; a place without
    // one keeps its value.
    void LoadFromDataSet(const TTblInfoBase& info, TDataSet* dataSet);
    // Into the bound field when it may be written; a grid place runs its
    // validation action instead. With an array its Modified flag is carried
    // through the owner's.
    void WriteToDataSet(TDataSet* dataSet, TMasOb* masOb, QStringList* errors);
    // With an error list, a text longer than the text field is cut to it and
    // the cut is reported.
    void CheckTextLength(const TField* field, QStringList* errors);

    std::unique_ptr<TWizCtlInfo> CtlInfo;
    TMasOb* Owner = nullptr;          // the array it was added to
    IMestoControl* Control = nullptr; // the bound control
    // The bytes of the place's stored collection, when read with them.
    QByteArray RawData;
    // Where the bound field last stood in a description's field list; a
    // hint checked by name before use.
    int FieldHint = -1;

private:
    void SetKeepingType(const TMValue& value);
};

bool IsEmptyMesto(const TMesto* place);

class TMGroupBase : public TBaseRefCnt {
public:
    TMGroupBase(const QString& name, const QString& caption) : Name(name), Caption(caption) {}
    QString Name;
    QString Caption;
};

class TMGroup : public TMGroupBase {
public:
    using TMGroupBase::TMGroupBase;
};

class EMasOb : public Exception {
public:
    using Exception::Exception;
};

class EMesto : public EMasOb {
public:
    EMesto(const QString& message, const QString& placeName) : EMasOb(message), PlaceName(placeName) {}
    QString PlaceName;
};

using TPlaceMap = std::map<QByteArray, TRef<TMesto>>;
using TGroupMap = std::map<QByteArray, TRef<TMGroup>>;

// The enumeration position: an entry of the place map or of the second map.
struct TMasObPos {
    const TPlaceMap* Map = nullptr;
    TPlaceMap::const_iterator It;
};

// Masks of TMasOb::Assign.
constexpr quint32 MasObShareAll = 0x805B;  // shares every place and group

class TMasOb {
public:
    TMasOb();
    // Built from the description of the named table.
    explicit TMasOb(const QString& tableName);
    // Shares every group and place of the other array.
    TMasOb(const TMasOb& other);
    TMasOb& operator=(const TMasOb&) = delete;
    virtual ~TMasOb();

    // The places of the source whose value types are in the mask, as copies;
    // MasObShareAll shares them all. The Modified flag and the data set come
    // along.
    virtual void Assign(const TMasOb& source, quint32 typeMask);
    void ReleaseAllPlaces();

    // Groups.
    // Files the group unless its name is taken (the given reference then goes).
    void AddGroup(TRef<TMGroup> group);
    // Adds the group and stores it in "MASOB.DAT" unless its name is taken.
    void SaveGroup(TRef<TMGroup> group);
    TMGroup* FindGroup(const QString& name);
    void RemoveGroup(const QString& name);
    void DeleteGroupDef(const QString& name);
    // The first group without moving past it; then NextGroup until null.
    TMGroup* FirstGroup();
    TMGroup* NextGroup();
    int GroupCount() const { return int(m_groups.size()); }

    // Places.
    // Files the place under its full name unless that is taken, then under
    // its second name; returns the place filed under the full name.
    TMesto* AddMesto(TRef<TMesto> place);
    // Adds the place when its full name is free, then stores its definition.
    TMesto* SaveMesto(const TRef<TMesto>& place);
    // GROUP@NAME in any case; a dotted name exactly as GetDotName gives it;
    // with second names, also those. A name with neither "@" nor "." finds
    // nothing and leaves the enumeration alone.
    TMesto* FindMesto(const QString& name, bool withSecondNames = true);
    // Raises EMesto when absent.
    TMesto* GetMesto(const QString& name);
    TMValue GetValue(const QString& name, const TMValue& defaultValue);
    bool SetValue(const QString& name, const TMValue& value);
    bool SetValueNotify(const QString& name, const TMValue& value);
    // Takes the place out of the array (both maps) and hands it to the
    // caller; null when absent.
    TRef<TMesto> DeleteMesto(const QString& name);
    TRef<TMesto> DeleteMestoAndDef(const QString& name);
    bool DeleteMestoDef(const QString& name);
    int PlaceCount() const { return int(m_places.size()); }

    // Enumeration: one position, shared with FindMesto.
    TMasObPos StartEnum(const QString& filter);
    TMasObPos SeekGroup(const QString& filter);
    // The place at the position when it matches the filter (empty: all;
    // "GROUP" or "GROUP@": that group; "GROUP@NAME": that place), then the
    // next; null at the end or at the first place that does not match.
    TMesto* NextMesto(const QString& filter);
    TMasObPos SavePos() const { return m_pos; }
    void RestorePos(const TMasObPos& pos) { m_pos = pos; }
    TMesto* FindMestoByField(const QString& fieldName);

    // Sharing and merging.
    void CopyGroupsTo(TMasOb& other) const;
    void CopyPlacesTo(TMasOb& other) const;
    void MergeFrom(TMasOb& other);
    void FillEmptyFrom(TMasOb& other);
    void CopyValuesFrom(TMasOb& other);

    // Building.
    void BuildPlaces(const TTblInfo& info, bool commandsOff);
    void BuildPlacesOfTable(const QString& tableName, bool commandsOff);
    void AddReePlaces(const QString& tableType);
    void SetTable(const TTblInfo& info);
    // Reads the places' definitions of "MASOB.DAT"; the errors go to a
    // protocol unless ShowErrors is off.
    void LoadFromFile();
    bool ShowErrors = true;
    // The bound table data set's description; else the kept one while the
    // array has places and it names a table; else none.
    const TTblInfo* GetTblInfo() const;

    // Formula names for the places: each place under its GROUP@NAME and
    // dotted spellings (and its second names unless told not to), holding a
    // copy of its value or the empty value of its type. With useMask only
    // the value types whose bits are in typeMask (number 1, text 2, date 8,
    // logical 16, integer 64). The caller owns the scope.
    TEvIdsBF* CreateEvIds(bool copyValues, quint32 typeMask = 0, bool useMask = false, bool noSecondNames = false);

    // Tells every bound control but the excepted place's to reload.
    void NotifyControls(const TMesto* except);

    // The places and the bound data set's current record.
    // Binds the data set when it is a table data set other than the bound
    // one, then loads every place from its field.
    void LoadValuesFrom(TDataSet* dataSet);
    void LoadValues();
    void Bind(const TTblInfoBase& info, TXTable* dataSet);
    // Builds the places of the description (commands included) and loads
    // them from the data set, which is not bound.
    void BindTable(const TTblInfo& info, TDataSet* dataSet);
    // Writes the places into the bound data set and posts it, saving the
    // bound grids detail first; texts cut to their fields go to the list.
    void Save(QStringList* errors);
    void SaveWithDataSet(TXTable* dataSet, QStringList* errors);
    // After a post: the key place takes the posted key.
    void SyncKeyPlace(TXTable* table);
    void RefreshGrids();
    void RefreshGridsOfTable(const QString& tableName, const class IMasGridControl* except);

    // Places built from a table description; options are bits: 1 data places
    // of the register set instead of its commands, 2 no commands, 4 no
    // columns of the table form, 8 (LoadSmart) no values.
    void BuildFromTblInfo(const TTblInfo& info, int options);
    void BuildSmart(const QString& tableAlias, int options);
    void LoadSmart(TDataSet* dataSet, int options);
    bool HasPlaces() const { return !m_groups.empty() || !m_places.empty(); }
    void Clear(bool freeDataSet);
    void ClearValues();
    void AddSecondName(TMesto* place, const TMName& name);
    // The record in the data set's current state against its record filter,
    // key restriction and filter expression; raises when it fails one.
    void CheckBeforePost(TDataSet* dataSet);
    // Names as CreateEvIds; with usePrefix and a print prefix, "_PREFIX@FIELD"
    // ("PREFIX@FIELD" with noUnderscore).
    TEvIdsBF* CreateEvIds(bool copyValues, quint32 typeMask, bool useMask, bool usePrefix, bool noUnderscore,
                          bool noSecondNames);
    // The mask from type codes (0, 1, 2, 3, 8 and the place kinds).
    TEvIdsBF* CreateEvIdsOfTypes(const QList<int>& types, bool copyValues, bool usePrefix, bool noUnderscore);
    // The table prefix of a print-form array; empty for others.
    virtual QString PrintPrefix() const { return QString(); }

    bool Modified = false;
    TXTable* DataSet = nullptr;
    // The place holding the record's key, set by SyncKeyPlace.
    TMesto* KeyPlace = nullptr;
    bool KeyChanged = false;
    // The screen form that shows the array, when one does.
    IPlaceForm* OwnerForm = nullptr;
    void SetDataSet(TXTable* dataSet) { DataSet = dataSet; }
    TXTable* GetDataSet() const { return DataSet; }
    // The table form whose columns BuildFromTblInfo adds and whose rows a
    // print run's array reads; "(нет)" for none.
    QString TfAlias;

    // The formula edits being recomputed now, by place name and edit.
    std::vector<std::pair<QString, const void*>> Recomputing;

    // Expires with the array: a procedure running on it learns that its form
    // was closed meanwhile.
    std::weak_ptr<const void> LifeToken() const { return m_life; }

private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
    TPlaceMap m_places;
    TPlaceMap m_second;
    // The places in the map's order, for the walk at every record; made
    // again after the map changed.
    std::vector<TMesto*> m_placeList;
    bool m_placeListValid = false;
    const std::vector<TMesto*>& PlaceList();
    void PlacesChanged() { m_placeListValid = false; }
    TMasObPos m_pos;
    TGroupMap m_groups;
    TGroupMap::const_iterator m_groupPos;
    std::unique_ptr<TTblInfo> m_tblInfo;
    // The before-post check is in place for a post of this array.
    bool m_postCheckInstalled = false;

    // The place a field or column names, for BuildFromTblInfo: from the
    // register set, else "MASOB.DAT"; null after the message box.
    TRef<TMesto> FindNamedPlace(const TMasOb& standard, const QString& fieldName, const QString& placeName);
    // Binds an existing copy of the place to the field, or adds one.
    TMesto* TakeNamedPlace(const TRef<TMesto>& def, const QString& fieldName, const QString& caption);
    void AddFieldsGroup();

    void KeepTblInfo(const TTblInfo& info);
    void Erase(TPlaceMap& map, const TMesto* place);
    void SetEnd() { m_pos = {&m_places, m_places.end()}; }
};

// A group or place stored in "MASOB.DAT", null when there is none.
TRef<TMGroup> LoadGroupDef(const QString& name);
TRef<TMesto> LoadMestoDef(const QString& fullName, bool withRawData);

// A value a lookup set: written into the bound field as well when write is
// on and the field may be written.
void StoreMestoValue(TMasOb* masOb, TMesto* place, bool write, const TMValue& value);
