/*
 * Holds the array of places of a form: named, typed values filed in groups, each of which may have
 * a control. Places come from the standard set, from the fields of a table or from the definitions
 * file, and AddMesto files them under a normalised key. A place bound to a table field can also be
 * found under a second name. Lookups and enumeration share one position, so a search in the middle
 * of a walk moves the walk. Arrays can share place objects or copy them, and CreateEvIds offers
 * the values to formulas.
 */
#include "screenforms/MasOb.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "evaluator/EvIds.h"
#include "platform/CodePage.h"
#include "screenforms/EvIdMesto.h"
#include "screenforms/FormProtocol.h"
#include "screenforms/MasObRee.h"
#include "tables/TblMan.h"

#include <algorithm>


namespace {

const QString GroupsPart = QStringLiteral("Groups");
const QString MestaPart = QStringLiteral("Mesta");
const QString FieldsGroup = QStringLiteral("_FIELDS");

// Every map key must be made here, or lookups miss. Lower-casing makes names equal regardless of
// case, and the byte order of the result is what SeekGroup relies on to find a group's places side
// by side.
QByteArray Key(const QString& name)
{
    return ToCp1251(LowerText(name));
}

bool SameText(const QString& a, const QString& b)
{
    return CompareTextNoCase(a, b) == 0;
}

// The places whose base is not registered, while an array loads
// "MASOB.DAT": full name = base name, one line per full name.
class TMasObErrors {
public:
    void Set(const QString& name, const QString& value)
    {
        // A name reported twice keeps one line with the later base.
        for (auto& line : m_lines)
            if (SameText(line.first, name)) {
                line.second = value;
                return;
            }
        m_lines.emplace_back(name, value);
    }
    QStringList Lines() const
    {
        QStringList lines;
        // The equals sign is replaced by the message text, so "DOC@NUM=BASE1" reads "DOC@NUM не
        // найден базовый элемент BASE1". The replacement covers every equals sign in the line.
        for (const auto& [name, value] : m_lines)
            lines << QString(name + u'=' + value).replace(u'=', QStringLiteral(" не найден базовый элемент "));
        std::sort(lines.begin(), lines.end(),
                  [](const QString& a, const QString& b) { return CompareTextNoCase(a, b) < 0; });
        return lines;
    }
    bool IsEmpty() const { return m_lines.empty(); }

private:
    std::vector<std::pair<QString, QString>> m_lines;
};

// Null except during a load. The constructor of TMesto reports through it, which spares passing a
// list through every creation.
TMasObErrors* g_errors = nullptr;

// The list lives for one loading of the file, also when an error passes.
class TMasObErrorsScope {
public:
    TMasObErrorsScope() { g_errors = &m_errors; }
    // The pointer goes back to null and not to an outer list, so these scopes must not be nested.
    ~TMasObErrorsScope() { g_errors = nullptr; }
    TMasObErrors& Errors() { return m_errors; }

private:
    TMasObErrors m_errors;
};

quint16 TypeOf(const TMesto* place)
{
    return quint16(place->Value.GetType());
}

quint32 TypeBit(quint16 type)
{
    // The bits combine into the masks Assign takes: 3 selects numbers and texts. The three types
    // without data use their own type value as the bit, and whatever is left shares 32.
    switch (type) {
    case vtNumber:
        return 1;
    case vtText:
        return 2;
    case vtDate:
        return 8;
    case vtLogical:
        return 16;
    case vtInteger:
        return 64;
    case vtNoData:
    case vtGridPlace:
    case vtCommandPlace:
        return type;
    default:
        return 32;
    }
}

// An unset value, or an empty one; a logical value is never empty here.
bool Blank(const TMValue& value)
{
    // The null checks come first so that the type's own emptiness test only meets a real value. A
    // logical false therefore counts as filled in.
    if (value.Null || VarIsEmpty(value.Value) || VarIsNull(value.Value))
        return true;
    return value.GetType() != vtLogical && value.IsEmpty();
}

TMValue EmptyOf(quint16 type)
{
    TMValue value;
    value.SetEmpty(qint16(type));
    return value;
}

void TakeBase(TMesto& place, const TMBase& base)
{
    // The value is left alone, so a caller that changes the base must also reset the value to the
    // new type.
    place.Valid = base.Valid;
    place.Spr = base.Spr;
    place.ShiftSpr = base.ShiftSpr;
    place.Init = base.Init;
}

// A place's stored definition.
struct TMestoDef {
    QString BaseName;
    QString FullName;
    QString FieldName;
    QString Caption;
    QString AltName;
    QString TableType;
    qint32 Flags = 0;

    void Read(TConfigBase& base, int coll)
    {
        // The slot numbers are the file's layout and must agree with those SaveMesto writes; slot
        // 4 is the alternative name and slot 5 the table type.
        base.ReadString(coll, 0, BaseName);
        base.ReadString(coll, 1, FullName);
        base.ReadString(coll, 2, FieldName);
        base.ReadString(coll, 3, Caption);
        base.ReadString(coll, 5, TableType);
        base.ReadString(coll, 4, AltName);
        base.ReadLong(coll, 6, Flags);
    }
    TRef<TMesto> MakePlace(const QByteArray& rawData) const
    {
        // The group is not stored by itself but cut from the full name, so "DOC@NUM" gives group
        // DOC and name NUM.
        return MakeRef<TMesto>(TMName(NameOfPlaceName(FullName), GroupOfPlaceName(FullName), BaseName, Caption,
                                      FieldName, TableType, AltName),
                               quint32(Flags), rawData);
    }
};

// "MASOB.DAT" opened for one operation.
bool OpenMasOb(TConfigBase& base, bool create)
{
    return base.Open(QLatin1String(MasObDatName), create, QString(), 0);
}

} // namespace

// --- names --------------------------------------------------------------------

TMName::TMName(const QString& name, const QString& group, const QString& baseName, const QString& caption,
               const QString& fieldName, const QString& tableType, const QString& altName)
    : Name(UpperText(name)),
      Group(UpperText(group)),
      BaseName(baseName),
      Caption(caption),
      FieldName(fieldName),
      TableType(tableType),
      AltName(altName)
{
}

QString TMName::JoinName(const QString& group, const QString& name, const QString& separator)
{
    // Group DOC and name NUM with "@" give "DOC@NUM"; without a group the bare name is returned
    // with no separator.
    return group.isEmpty() ? name : group + separator + name;
}

QString TMName::GetFullName() const
{
    return JoinName(Group, Name, QStringLiteral("@"));
}

QString TMName::GetDotName() const
{
    // Only an alternative name produces the dotted form: group DOC with alternative name Number
    // gives "DOC.Number". Without one the result is the full name with "@".
    return AltName.isEmpty() ? GetFullName() : JoinName(Group, AltName, QStringLiteral("."));
}

void TMName::AddNames(QStringList& list) const
{
    // Repeats are not filtered out: when the alternative name equals the name, the dotted form is
    // listed twice.
    for (const QString& name : {GetFullName(), JoinName(Group, Name, QStringLiteral(".")), GetDotName()})
        if (!name.isEmpty())
            list << name;
}

bool TMName::Matches(const QString& written) const
{
    // The "@" is looked for first, so a dot inside a name written with "@" does not split it. With
    // neither sign the whole text serves as both group and name, and "X" matches only a place X in
    // group X.
    qsizetype at = written.indexOf(u'@');
    if (at < 0)
        at = written.indexOf(u'.');
    const QString prefix = at < 0 ? written : written.left(at);
    const QString suffix = at < 0 ? written : written.mid(at + 1);
    return SameText(prefix, Group) && (SameText(suffix, Name) || SameText(suffix, AltName));
}

QString GroupOfPlaceName(const QString& fullName)
{
    // Text without "@" is returned whole, here and in NameOfPlaceName, so "X" yields group X and
    // name X.
    const qsizetype at = fullName.indexOf(u'@');
    return at < 0 ? fullName : fullName.left(at);
}

QString NameOfPlaceName(const QString& fullName)
{
    const qsizetype at = fullName.indexOf(u'@');
    return at < 0 ? fullName : fullName.mid(at + 1);
}

// --- places -------------------------------------------------------------------

TMesto::TMesto(const TMName& name, quint32 flags, const QByteArray& rawData) : RawData(rawData)
{
    Name = name;
    Flags = flags;
    // The registered base supplies the value type and the actions. With an unknown base the place
    // is still created, but its value gets no type; the name is noted only while a load has a list
    // open.
    if (const TMBase* base = GetMBases()->FindBase(Name.BaseName)) {
        Value.SetEmpty(qint16(base->ValueType));
        TakeBase(*this, *base);
    } else if (g_errors) {
        g_errors->Set(Name.GetFullName(), Name.BaseName);
    }
}

TMesto::TMesto(const TMesto& other) : TMestoBase(), Control(other.Control)
{
    // The copy points to the same control, while the wizard information is duplicated because each
    // place owns its own. RawData is not carried over.
    Value = other.Value;
    Name = other.Name;
    SecondName = other.SecondName;
    Flags = other.Flags;
    Valid = other.Valid;
    Spr = other.Spr;
    ShiftSpr = other.ShiftSpr;
    Init = other.Init;
    if (other.CtlInfo)
        CtlInfo = std::make_unique<TWizCtlInfo>(*other.CtlInfo);
}

void TMesto::SetValue(const TMValue& value)
{
    if (value != Value)
        Value = value;
    // The control is refreshed and its listeners told even when the value was equal, so setting
    // the same value again still sends the message. The refresh comes first, so listeners find the
    // control up to date.
    if (Control) {
        Control->RefreshFromPlace();
        Control->NotifyPlaceChanged(FullName());
    }
}

void TMesto::AddNames(QStringList& list) const
{
    Name.AddNames(list);
    SecondName.AddNames(list);
}

QString TMesto::AsText() const
{
    return Blank(Value) ? QString() : Value.AsString();
}

int TMesto::AsInteger() const
{
    return Blank(Value) ? 0 : Value.AsInteger();
}

double TMesto::AsFloat() const
{
    return Blank(Value) ? 0.0 : Value.AsFloat();
}

bool TMesto::AsBool() const
{
    return Blank(Value) ? false : Value.AsBool();
}

TDateTime TMesto::AsDate() const
{
    // A blank date reads as the current moment, unlike blank numbers, which read as 0; test for
    // emptiness first where the difference matters.
    return Blank(Value) ? Now() : Value.AsDate().AsDateTime();
}

void TMesto::SetKeepingType(const TMValue& value)
{
    // A typed place converts what it receives to its own type, so a number written to a text place
    // becomes text. Only a place of unknown type takes over the type of the value.
    const qint16 type = Value.GetType();
    Value = type == vtUnknown ? value : TMValue(value, type);
}

void TMesto::SetAsText(const QString& text)
{
    // The text is parsed into a copy, so the place keeps its old value if the parsing throws.
    // Places of unknown type or without data have nothing to parse into and take the text as a
    // value.
    TMValue value = Value;
    if (value.GetType() == vtUnknown || (value.GetType() & vtNoData)) {
        SetKeepingType(TMValue(text));
        return;
    }
    value.SetAsText(text, true);
    Value = value;
}

void TMesto::SetAsInteger(int value)
{
    SetKeepingType(TMValue(value));
}

void TMesto::SetAsFloat(double value)
{
    SetKeepingType(TMValue(value));
}

void TMesto::SetAsBool(bool value)
{
    SetKeepingType(TMValue(value));
}

void TMesto::SetAsDate(const TNullDate& value)
{
    SetKeepingType(TMValue(value));
}

QString TMesto::GetText() const
{
    QString text;
    // What stands in the edit control wins over the stored value, so text being typed can be read
    // before it reaches the place. The stored value serves when the control offers no text.
    if (Control && Control->GetEditText(text))
        return text;
    return AsText();
}

void TMesto::SetText(const QString& text)
{
    // The control receives the text as written, and the place its parsed form. No change message
    // is sent from here, unlike SetValue.
    if (Control)
        Control->SetEditText(text);
    SetAsText(text);
}

bool IsEmptyMesto(const TMesto* place)
{
    return !place || place->Value.IsEmpty();
}

// --- stored definitions -----------------------------------------------------------

TRef<TMGroup> LoadGroupDef(const QString& name)
{
    TConfigBase base;
    if (!OpenMasOb(base, false))
        return nullptr;
    // Null covers a missing file, a missing part and an unknown group alike; AddMesto answers it
    // with a placeholder caption.
    const int groups = base.OpenPart(-1, GroupsPart, false);
    if (groups < 0)
        return nullptr;
    const int coll = base.OpenCollection(groups, name, false);
    if (coll < 0)
        return nullptr;
    QString groupName, caption;
    base.ReadString(coll, 1, groupName);
    base.ReadString(coll, 3, caption);
    return MakeRef<TMGroup>(groupName, caption);
}

TRef<TMesto> LoadMestoDef(const QString& fullName, bool withRawData)
{
    TConfigBase base;
    if (!OpenMasOb(base, false))
        return nullptr;
    const int mesta = base.OpenPart(-1, MestaPart, false);
    if (mesta < 0)
        return nullptr;
    const int coll = base.OpenCollection(mesta, fullName, false);
    if (coll < 0)
        return nullptr;
    // The raw bytes are read only on request; otherwise the place carries an empty RawData.
    const QByteArray raw = withRawData ? ReadRawCollection(base, coll) : QByteArray();
    TMestoDef def;
    def.Read(base, coll);
    return def.MakePlace(raw);
}

// --- the array ------------------------------------------------------------------------

TMasOb::TMasOb()
{
    // The other constructors delegate here, because both positions must point into the maps before
    // they are compared with an end.
    SetEnd();
    m_groupPos = m_groups.end();
}

TMasOb::TMasOb(const QString& tableName) : TMasOb()
{
    BuildPlacesOfTable(tableName, false);
}

TMasOb::TMasOb(const TMasOb& other) : TMasOb()
{
    // The copy shares the place objects with the source, so a value set through one array is seen
    // in the other.
    Assign(other, MasObShareAll);
}

TMasOb::~TMasOb()
{
    ReleaseAllPlaces();
}

void TMasOb::ReleaseAllPlaces()
{
    m_second.clear();
    m_places.clear();
    PlacesChanged();
    m_groups.clear();
    // Clearing the maps invalidates every iterator into them, so both positions are reset.
    SetEnd();
    m_groupPos = m_groups.end();
}

void TMasOb::Assign(const TMasOb& source, quint32 typeMask)
{
    Modified = source.Modified;
    DataSet = source.DataSet;
    if (&source == this)
        return;
    ReleaseAllPlaces();
    // Sharing everything passes on the same objects, while any narrower mask makes separate copies
    // whose values then go their own way.
    if (typeMask == MasObShareAll) {
        source.CopyGroupsTo(*this);
        source.CopyPlacesTo(*this);
        return;
    }
    for (const auto& [key, place] : source.m_places) {
        if (!(TypeBit(TypeOf(place.get())) & typeMask))
            continue;
        // The group is copied with the source's caption before its place is added; otherwise
        // AddMesto would look for the group in the definitions file.
        const QByteArray groupKey = Key(place->Name.Group);
        if (!m_groups.contains(groupKey)) {
            const auto group = source.m_groups.find(groupKey);
            if (group != source.m_groups.end())
                AddGroup(MakeRef<TMGroup>(group->second->Name, group->second->Caption));
        }
        AddMesto(MakeRef<TMesto>(*place));
    }
}

void TMasOb::KeepTblInfo(const TTblInfo& info)
{
    // When the caller passes the very description kept here, replacing it would destroy the
    // argument, so nothing is done. Otherwise the copy is finished before the old one goes.
    if (&info == m_tblInfo.get())
        return;
    auto copy = std::make_unique<TTblInfo>();
    copy->Assign(info);
    m_tblInfo = std::move(copy);
}

// --- groups ---------------------------------------------------------------------------

void TMasOb::AddGroup(TRef<TMGroup> group)
{
    // The first group filed under a name stays, and a later one of the same name is dropped.
    if (group)
        m_groups.try_emplace(Key(group->Name), std::move(group));
}

void TMasOb::SaveGroup(TRef<TMGroup> group)
{
    if (!group || m_groups.contains(Key(group->Name)))
        return;
    // The texts are copied because the group reference is moved away on the next step, yet the
    // file is written after it. A group already in the array never gets this far and is not
    // written again.
    const QString name = group->Name;
    const QString caption = group->Caption;
    AddGroup(std::move(group));
    TConfigBase base;
    if (!OpenMasOb(base, true))
        return;
    const int groups = base.OpenPart(-1, GroupsPart, true);
    const int coll = base.OpenCollection(groups, name, true);
    base.WriteString(coll, 1, name);
    base.WriteString(coll, 3, caption);
    base.CloseCollection(coll);
    base.ClosePart(groups);
    base.Close();
}

TMGroup* TMasOb::FindGroup(const QString& name)
{
    // The search also places the group position, so NextGroup goes on from the group found and
    // returns that one first. A miss leaves the position at the end.
    m_groupPos = m_groups.find(Key(name));
    return m_groupPos == m_groups.end() ? nullptr : m_groupPos->second.get();
}

void TMasOb::RemoveGroup(const QString& name)
{
    const auto it = m_groups.find(Key(name));
    if (it == m_groups.end())
        return;
    // Erasing invalidates the iterator to the erased group, so a position standing on it is moved
    // to the next one beforehand.
    if (m_groupPos == it)
        ++m_groupPos;
    m_groups.erase(it);
}

void TMasOb::DeleteGroupDef(const QString& name)
{
    TConfigBase base;
    if (!OpenMasOb(base, false))
        return;
    const int groups = base.OpenPart(-1, GroupsPart, false);
    if (groups < 0)
        return;
    base.DeleteCollection(groups, name);
    base.ClosePart(groups);
    base.Close();
}

TMGroup* TMasOb::FirstGroup()
{
    // The position stays on the group returned, so the next call of NextGroup returns the same
    // group again. A plain loop over NextGroup alone therefore sees each group once after this
    // reset.
    m_groupPos = m_groups.begin();
    return m_groupPos == m_groups.end() ? nullptr : m_groupPos->second.get();
}

TMGroup* TMasOb::NextGroup()
{
    if (m_groupPos == m_groups.end())
        return nullptr;
    TMGroup* group = m_groupPos->second.get();
    ++m_groupPos;
    return group;
}

// --- places ---------------------------------------------------------------------------

TMesto* TMasOb::AddMesto(TRef<TMesto> place)
{
    if (!place)
        return nullptr;
    // Every place added here must have its group in the array. An unknown one is read from the
    // definitions file, and failing that a placeholder is made, so adding never fails for want of
    // a group.
    if (!m_groups.contains(Key(place->Name.Group))) {
        TRef<TMGroup> group = LoadGroupDef(place->Name.Group);
        AddGroup(group ? std::move(group) : MakeRef<TMGroup>(place->Name.Group, QStringLiteral("<нет названия>")));
    }
    place->SetOwner(this);
    // An existing place of the same full name wins, and the pointer returned is then to that one
    // and not to the argument. Callers must go on with the returned pointer.
    const auto [it, filed] = m_places.try_emplace(Key(place->FullName()), place);
    if (filed)
        PlacesChanged();
    // Only a place the array keeps is found under its second name.
    if (filed && !place->SecondName.Name.isEmpty())
        m_second.try_emplace(Key(place->SecondName.GetFullName()), place);
    return it->second.get();
}

TMesto* TMasOb::SaveMesto(const TRef<TMesto>& place)
{
    if (!place)
        return nullptr;
    // A place already in the array under this name is not replaced, but the file always receives
    // the definition passed in.
    if (!m_places.contains(Key(place->FullName())))
        AddMesto(place);
    TConfigBase base;
    if (OpenMasOb(base, true)) {
        const int mesta = base.OpenPart(-1, MestaPart, true);
        const int coll = base.OpenCollection(mesta, place->FullName(), true);
        const TMName& n = place->Name;
        base.WriteString(coll, 0, n.BaseName);
        base.WriteString(coll, 1, n.GetFullName());
        base.WriteString(coll, 2, n.FieldName);
        base.WriteString(coll, 3, n.Caption);
        base.WriteString(coll, 5, n.TableType);
        base.WriteString(coll, 4, n.AltName);
        base.WriteLong(coll, 6, qint32(place->Flags));
        base.CloseCollection(coll);
        base.ClosePart(mesta);
        base.Close();
    }
    return place.get();
}

TMesto* TMasOb::FindMesto(const QString& name, bool withSecondNames)
{
    // A dotted name has no key in the maps, so the places are walked one by one. The first names
    // must match exactly, including case, whereas the second names are compared without regard to
    // it.
    if (name.contains(u'.')) {
        for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
            if (it->second->Name.GetDotName() == name) {
                m_pos = {&m_places, it};
                return it->second.get();
            }
        if (withSecondNames)
            for (auto it = m_second.cbegin(); it != m_second.cend(); ++it)
                if (it->second->SecondName.Matches(name)) {
                    m_pos = {&m_second, it};
                    return it->second.get();
                }
        SetEnd();
        return nullptr;
    }
    // A name with neither sign cannot be a full name. This is the one exit that leaves the
    // enumeration position where it was; a hit moves it to the place found, and a miss to the end.
    if (!name.contains(u'@'))
        return nullptr;
    const QByteArray key = Key(name);
    // The first names are tried before the second ones, so a place filed under its own name hides
    // another that merely has it as second name.
    if (const auto it = m_places.find(key); it != m_places.end()) {
        m_pos = {&m_places, it};
        return it->second.get();
    }
    if (withSecondNames)
        if (const auto it = m_second.find(key); it != m_second.end()) {
            m_pos = {&m_second, it};
            return it->second.get();
        }
    SetEnd();
    return nullptr;
}

TMesto* TMasOb::GetMesto(const QString& name)
{
    if (TMesto* place = FindMesto(name, true))
        return place;
    throw EMesto(QStringLiteral("В массиве общих мест отсутствует элемент: \"") + name + u'"', name);
}

TMValue TMasOb::GetValue(const QString& name, const TMValue& defaultValue)
{
    const TMesto* place = FindMesto(name, true);
    return place ? place->Value : defaultValue;
}

bool TMasOb::SetValue(const QString& name, const TMValue& value)
{
    TMesto* place = FindMesto(name, true);
    if (!place)
        return false;
    // The value is written directly, so its type may change and no control is told; SetValueNotify
    // is the variant that refreshes the control and sends the message.
    place->Value = value;
    return true;
}

bool TMasOb::SetValueNotify(const QString& name, const TMValue& value)
{
    TMesto* place = FindMesto(name, true);
    if (!place)
        return false;
    place->SetValue(value);
    return true;
}

void TMasOb::Erase(TPlaceMap& map, const TMesto* place)
{
    // The whole map is searched by object and not by key, since one place bound to several table
    // fields sits in the second map under several names.
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.get() != place) {
            ++it;
            continue;
        }
        // The shared position is moved on before the erase, which would otherwise leave it on a
        // removed element.
        if (m_pos.Map == &map && m_pos.It == it)
            ++m_pos.It;
        it = map.erase(it);
        PlacesChanged();
    }
}

const std::vector<TMesto*>& TMasOb::PlaceList()
{
    // The list is rebuilt only after its flag was dropped. Its pointers are borrowed from the map,
    // so they must not be used once a place has been deleted.
    if (!m_placeListValid) {
        m_placeList.clear();
        m_placeList.reserve(m_places.size());
        for (const auto& [key, place] : m_places)
            m_placeList.push_back(place.get());
        m_placeListValid = true;
    }
    return m_placeList;
}

TRef<TMesto> TMasOb::DeleteMesto(const QString& name)
{
    TMesto* place = FindMesto(name, true);
    if (!place)
        return nullptr;
    // This extra reference keeps the place alive when the maps drop theirs, and the caller
    // receives it.
    TRef<TMesto> held = TRef<TMesto>::Share(place);
    Erase(m_places, place);
    Erase(m_second, place);
    return held;
}

TRef<TMesto> TMasOb::DeleteMestoAndDef(const QString& name)
{
    TRef<TMesto> place = DeleteMesto(name);
    DeleteMestoDef(name);
    return place;
}

bool TMasOb::DeleteMestoDef(const QString& name)
{
    TConfigBase base;
    // A missing file counts as success, since there is then no definition to delete.
    if (!OpenMasOb(base, false))
        return true;
    const int mesta = base.OpenPart(-1, MestaPart, false);
    if (mesta >= 0) {
        base.DeleteCollection(mesta, name);
        base.ClosePart(mesta);
    }
    base.Close();
    return true;
}

// --- enumeration --------------------------------------------------------------------

TMasObPos TMasOb::StartEnum(const QString& filter)
{
    if (filter.isEmpty()) {
        // The full walk covers the first names only, so a place with a second name is met once.
        m_pos = {&m_places, m_places.cbegin()};
        return m_pos;
    }
    return SeekGroup(filter);
}

TMasObPos TMasOb::SeekGroup(const QString& filter)
{
    // The first key of the group: every key of it starts with "group@" and
    // sorts at or after that text.
    const QByteArray prefix = Key(GroupOfPlaceName(filter)) + '@';
    const auto it = m_places.lower_bound(prefix);
    // The lower bound may already belong to another group: searching "doc@" with no such place can
    // land on "docs@num". The prefix test turns that into the end, so an empty group yields no
    // places.
    m_pos = {&m_places, it != m_places.end() && it->first.startsWith(prefix) ? it : m_places.cend()};
    return m_pos;
}

TMesto* TMasOb::NextMesto(const QString& filter)
{
    if (!m_pos.Map || m_pos.It == m_pos.Map->end())
        return nullptr;
    TMesto* place = m_pos.It->second.get();
    bool matches = filter.isEmpty();
    if (!matches) {
        // Three forms are accepted: "DOC" and "DOC@" match by group, and "DOC@NUM" matches one
        // place. The comparison respects case, and names are kept in upper case, so the filter has
        // to be in upper case too.
        const qsizetype at = filter.indexOf(u'@');
        if (at < 0)
            matches = place->Name.Group == filter;
        else if (at == filter.size() - 1)
            matches = place->Name.Group == filter.left(at);
        else
            matches = place->FullName() == filter;
    }
    // The walk ends at the first place that does not match, which is enough because a group's keys
    // lie together. The position is not moved, so repeating the call gives null again.
    if (!matches)
        return nullptr;
    ++m_pos.It;
    return place;
}

TMesto* TMasOb::FindMestoByField(const QString& fieldName)
{
    TMesto* first = nullptr;
    for (const auto& [key, place] : m_places) {
        if (place->Name.FieldName != fieldName || (TypeOf(place.get()) & vtNoData))
            continue;
        // Several places may carry the same field name. One with a defined value is preferred;
        // otherwise the first in key order is returned, and null when there is none.
        if (place->Value.Defined)
            return place.get();
        if (!first)
            first = place.get();
    }
    return first;
}

// --- sharing and merging -------------------------------------------------------------------

void TMasOb::CopyGroupsTo(TMasOb& other) const
{
    // Only references are copied, so both arrays hold the same group objects, and a group already
    // present in the target stays.
    for (const auto& [key, group] : m_groups)
        other.m_groups.try_emplace(Key(group->Name), group);
}

void TMasOb::CopyPlacesTo(TMasOb& other) const
{
    for (const auto& [key, place] : m_places)
        other.m_places.try_emplace(Key(place->FullName()), place);
    other.PlacesChanged();
    for (const auto& [key, place] : m_second)
        other.m_second.try_emplace(Key(place->SecondName.GetFullName()), place);
}

void TMasOb::MergeFrom(TMasOb& other)
{
    if (&other == this)
        return;
    for (const auto& [key, group] : other.m_groups)
        if (!m_groups.contains(Key(group->Name)))
            AddGroup(MakeRef<TMGroup>(group->Name, group->Caption));
    for (const auto& [key, place] : other.m_places) {
        // Empty places bring nothing to a merge. The others are added as copies when missing here,
        // and fill a place here only when it is empty, so existing values survive.
        if (place->Value.IsEmpty())
            continue;
        TMesto* here = FindMesto(place->FullName(), true);
        if (!here)
            AddMesto(MakeRef<TMesto>(*place));
        else if (here->Value.IsEmpty())
            here->Value = place->Value;
    }
}

void TMasOb::FillEmptyFrom(TMasOb& other)
{
    static const QStringList kept{QStringLiteral("ID"), QStringLiteral("TYP_D"), QStringLiteral("SKL_OTN"),
                                  QStringLiteral("IS_CALC"), QStringLiteral("IS_DONE")};
    for (const auto& [key, place] : m_places) {
        // A place takes a value only when it is empty, its field is not on the list above and its
        // flag does not forbid filling. No place is added.
        if (!place->Value.IsEmpty() || kept.contains(place->Name.FieldName) || (place->Flags & mfNoFillEmpty))
            continue;
        const TMesto* there = other.FindMesto(place->FullName(), true);
        if (there && !there->Value.IsEmpty())
            place->Value = there->Value;
    }
}

void TMasOb::CopyValuesFrom(TMasOb& other)
{
    if (&other == this)
        return;
    // Here an empty value is copied too and overwrites a filled one; places the other array lacks
    // keep what they have.
    for (const auto& [key, place] : m_places)
        if (const TMesto* there = other.FindMesto(place->FullName(), true))
            place->Value = there->Value;
}

// --- building ------------------------------------------------------------------------------

void TMasOb::AddReePlaces(const QString& tableType)
{
    TMasObRee standard;
    standard.CopyGroupsTo(*this);
    // Only places that carry data are taken, and of those the ones with no table type or with the
    // given one. Copies are added, so the standard set keeps its own objects.
    for (const auto& [key, place] : standard.m_places)
        if (!(TypeOf(place.get()) & vtNoData) &&
            (place->Name.TableType.isEmpty() || place->Name.TableType == tableType))
            AddMesto(MakeRef<TMesto>(*place));
}

void TMasOb::SetTable(const TTblInfo& info)
{
    AddReePlaces(info.TableType);
    KeepTblInfo(info);
}

void TMasOb::BuildPlacesOfTable(const QString& tableName, bool commandsOff)
{
    TTblInfo info;
    GlobalTblMan().FillTblInfo(tableName, info, 0);
    BuildPlaces(info, commandsOff);
}

void TMasOb::BuildPlaces(const TTblInfo& info, bool commandsOff)
{
    TMasObRee standard;
    standard.CopyGroupsTo(*this);
    // Places without data are the commands, and they come in only when commands are wanted. The
    // fields are handled afterwards and can then find such a place already in the array.
    if (!commandsOff)
        for (const auto& [key, place] : standard.m_places)
            if ((TypeOf(place.get()) & vtNoData) &&
                (place->Name.TableType.isEmpty() || place->Name.TableType == info.TableType) &&
                !m_places.contains(Key(place->FullName())))
                AddMesto(MakeRef<TMesto>(*place));

    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField& field = *info.Fields.GetItem(i);
        // The group is added once, ahead of the places that use it, so AddMesto need not search
        // the definitions file for it.
        if (i == 0)
            AddGroup(MakeRef<TMGroup>(FieldsGroup, QStringLiteral("Свободные поля таблицы")));

        TMesto* bound = nullptr;
        if (!field.Place.isEmpty()) {
            // The standard set is asked first, and the definitions file only when it does not know
            // the place.
            TRef<TMesto> def = TRef<TMesto>::Share(standard.FindMesto(field.Place, false));
            if (!def)
                def = LoadMestoDef(field.Place, false);
            if (!def) {
                // A wrong place name is reported but does not stop the build; the field goes on
                // unbound and receives a free place below.
                ShowMessageBox(QStringLiteral("Для поля \"") + field.FieldName +
                                   QStringLiteral("\" неверное наименование места в массиве: \"") + field.Place +
                                   u'"',
                               QString(), MB_OK);
            } else if (!(commandsOff && (TypeOf(def.get()) & vtNoData))) {
                const auto here = m_places.find(Key(def->FullName()));
                if (here != m_places.end()) {
                    // If the place is already in the array it is tied to this field as it stands,
                    // keeping its value. When two fields name the same place, the later one
                    // therefore sets its field name and caption.
                    bound = here->second.get();
                    bound->Name.FieldName = field.FieldName;
                    bound->Name.Caption = field.Caption;
                    bound->Flags = def->Flags;
                } else {
                    def->Name.FieldName = field.FieldName;
                    def->Name.Caption = field.Caption;
                    bound = AddMesto(MakeRef<TMesto>(*def));
                }
            }
        }

        QString baseName;
        switch (field.FieldType) {
        case 0:
            baseName = QStringLiteral("PLNUM");
            break;
        case 1:
            baseName = QStringLiteral("PLTEXT");
            break;
        case 2:
            baseName = QStringLiteral("PLDATE");
            break;
        case 3:
            baseName = QStringLiteral("PLBOOL");
            break;
        case 4:
            if (field.SubType == 133)
                baseName = QStringLiteral("PLTEXT");
            break;
        default:
            break;
        }
        // The field name serves as name, field name and alternative name, so a field SUM becomes
        // "_FIELDS@SUM" and is also reachable as "_FIELDS.SUM". An empty caption is replaced by
        // the field name.
        const TMName free(field.FieldName, FieldsGroup, baseName,
                          field.Caption.isEmpty() ? field.FieldName : field.Caption, field.FieldName, QString(),
                          field.FieldName);
        if (bound) {
            bound->SecondName = free;
            // A field SUM bound to "DOC@TOTAL" can be found under both "DOC@TOTAL" and
            // "_FIELDS@SUM" while holding one value. Assigning instead of only inserting lets the
            // latest binding of a field win.
            m_second.insert_or_assign(Key(free.GetFullName()), TRef<TMesto>::Share(bound));
        } else {
            AddMesto(MakeRef<TMesto>(free, 0));
        }
    }
    KeepTblInfo(info);
}

void TMasOb::LoadFromFile()
{
    TConfigBase base;
    if (!OpenMasOb(base, false))
        return;

    // Groups are loaded ahead of the places, because AddMesto would otherwise open the file again
    // for each group it does not know.
    if (const int groups = base.OpenPart(-1, GroupsPart, false); groups >= 0) {
        for (const QString& collName : ListChildren(base, groups, true)) {
            const int coll = base.OpenCollection(groups, collName, false);
            if (coll < 0)
                continue;
            QString name, caption;
            base.ReadString(coll, 1, name);
            base.ReadString(coll, 3, caption);
            base.CloseCollection(coll);
            if (!m_groups.contains(Key(name)))
                AddGroup(MakeRef<TMGroup>(name, caption));
        }
        base.ClosePart(groups);
    }

    const int mesta = base.OpenPart(-1, MestaPart, false);
    if (mesta < 0)
        return;
    // The list has to exist before the first place is made, since the constructor reports unknown
    // bases through it.
    TMasObErrorsScope errors;
    for (const QString& collName : ListChildren(base, mesta, true)) {
        const int coll = base.OpenCollection(mesta, collName, false);
        if (coll < 0)
            continue;
        TMestoDef def;
        def.Read(base, coll);
        base.CloseCollection(coll);

        TMesto* place = FindMesto(collName, true);
        if (!place) {
            AddMesto(def.MakePlace(QByteArray()));
            continue;
        }
        // A place already present is updated and not replaced, so pointers to it held by others
        // stay valid.
        place->Name.Caption = def.Caption;
        place->Flags = quint32(def.Flags);
        place->Name.TableType = def.TableType;
        if (place->Name.BaseName != def.BaseName) {
            if (const TMBase* b = GetMBases()->FindBase(def.BaseName)) {
                // A new base may mean another value type, so the old value is given up for an
                // empty one of the new type. With an unknown base the place keeps its former base,
                // value and actions, and the name is reported.
                place->Value = EmptyOf(b->ValueType);
                TakeBase(*place, *b);
                place->Name.BaseName = def.BaseName;
            } else {
                errors.Errors().Set(collName, def.BaseName);
            }
        }
        place->Name.FieldName = def.FieldName;
        place->Name.AltName = def.AltName;
    }
    base.ClosePart(mesta);
    base.Close();
    if (!errors.Errors().IsEmpty() && ShowErrors)
        ShowFormProtocol(errors.Errors().Lines(), QStringLiteral("Ошибки в массиве общих мест"), 0x100, -1);
}

void TMasOb::NotifyControls(const TMesto* except)
{
    // Refreshing or telling a control may run code that looks up places, so the position is saved
    // and given back for a walk in progress.
    const TMasObPos saved = m_pos;
    for (const auto& [key, place] : m_places) {
        if (!place->Control || place.get() == except)
            continue;
        // The message is sent only when the refresh reports a nonzero result, whereas
        // TMesto::SetValue sends it regardless.
        if (place->Control->RefreshFromPlace() != 0)
            place->Control->NotifyPlaceChanged(place->FullName());
    }
    m_pos = saved;
}

namespace {
// The mask bit of a value type that may become a formula name; 0 for none.
quint32 EvIdTypeBit(qint16 type)
{
    // The bits agree with TypeBit, but types left over give 0 instead of 32, so they stay out of
    // formulas whatever the mask.
    switch (type) {
    case vtNumber: return 1;
    case vtText: return 2;
    case vtDate: return 8;
    case vtLogical: return 16;
    case vtInteger: return 64;
    default: return 0;
    }
}
}  // namespace

TEvIdsBF* TMasOb::CreateEvIds(bool copyValues, quint32 typeMask, bool useMask, bool noSecondNames)
{
    auto scope = std::make_unique<TEvIdsBF>(QString(), QString());
    for (const auto& [key, ref] : m_places) {
        const TMesto& place = *ref;
        const quint32 bit = EvIdTypeBit(place.Value.GetType());
        // With the mask in use, 3 lets only numbers and texts through; without it, every type that
        // has a bit is offered.
        if (!bit || (useMask && !(typeMask & bit)))
            continue;
        const auto group = m_groups.find(Key(place.Name.Group));
        const TEvGroup evGroup(group == m_groups.end() ? QString() : group->second->Caption, 4);
        TMValue value = place.Value;
        if (!copyValues) {
            // Undefined: a formula asks the user for it.
            value.SetEmpty(value.GetType());
            value.Defined = false;
        }
        const Number_Value number(value);
        scope->AddId(new TEvIdMesto(place.Name.GetFullName().toUpper(), place.Name.GetDotName().toUpper(), number,
                                    place.Name.Caption, evGroup));
        const QString second = place.SecondName.GetFullName();
        if (!noSecondNames && !place.SecondName.Name.isEmpty() && !second.isEmpty())
            scope->AddId(new TEvIdMesto(second.toUpper(), place.SecondName.GetDotName().toUpper(), number,
                                        place.SecondName.Caption, evGroup));
    }
    // Until here the pointer frees the scope if anything throws; from here on the caller owns it.
    return scope.release();
}
