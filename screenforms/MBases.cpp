/*
 * Keeps the bases of common places in memory and carries changes over to the "Bases" part of
 * "MASOB.DAT". Lookups, enumeration and changes call Load first, so the file is read on first use;
 * after that, finding and walking work on the map alone. ReadBases and WriteBase are two halves of
 * one format and must agree on every field number. A change goes to the file first and to the map
 * afterwards, so a file that cannot be opened leaves the map as it was. FindBase and the
 * enumeration share one position, m_pos.
 */
#include "screenforms/MBases.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "platform/CodePage.h"

namespace {

std::unique_ptr<TMBases> g_bases;

const QString BasesPart = QStringLiteral("Bases");
// Names both the sub-part that WriteBase makes for a control description and the collection inside
// it that holds the class name.
const QString CtlInfoName = QStringLiteral("WIZCI");

QString EntryCollection(int index)
{
    return QStringLiteral("WIZ") + QString::number(index);
}

// Clones the object instead of sharing it; a null source gives a null copy.
template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& source)
{
    return source ? std::make_unique<T>(*source) : nullptr;
}
// The shared variant also makes a new object, so a copied base can be edited without changing the
// actions of its source.
template <class T>
std::shared_ptr<T> CopyOf(const std::shared_ptr<T>& source)
{
    return source ? std::make_shared<T>(*source) : nullptr;
}

// The outcome of the read is not passed on: when ReadString leaves the value untouched, the caller
// gets an empty text.
QString ReadText(TConfigBase& base, int coll, int number)
{
    QString value;
    base.ReadString(coll, number, value);
    return value;
}

qint32 ReadInt(TConfigBase& base, int coll, int number)
{
    qint32 value = 0;
    base.ReadLong(coll, number, value);
    return value;
}

// One entry of a control description: its type, name and the value stored
// by that type.
std::unique_ptr<TWizCtlItem> ReadEntry(TConfigBase& base, int coll)
{
    // Field 1 holds the type, 2 the name and 3 the value. The type has to be read first, because
    // it decides which reader field 3 needs.
    auto item = std::make_unique<TWizCtlItem>();
    const quint16 type = quint16(ReadInt(base, coll, 1));
    item->Name = ReadText(base, coll, 2);
    switch (type) {
    case vtNumber: {
        double d = 0;
        base.ReadFloat(coll, 3, d);
        item->Value = d;
        break;
    }
    case vtDate: {
        double d = 0;
        base.ReadFloat(coll, 3, d);
        item->Value = TDateTime(d);
        break;
    }
    case vtText:
    case vtGridPlace:
    case vtCommandPlace:
        // The type goes in beside the text, since the text alone would not tell these three kinds
        // apart. A grid place, 0x8001, becomes -32767 as qint16; WriteEntry casts it back to
        // quint16 and gets 0x8001 again.
        item->Value = TMValue(TMValue(ReadText(base, coll, 3)), qint16(type));
        break;
    case vtLogical: {
        bool b = false;
        base.ReadBool(coll, 3, b);
        item->Value = b;
        break;
    }
    case vtInteger:
        item->Value = int(ReadInt(base, coll, 3));
        break;
    // An unknown type still yields an entry, with its name and an empty text, so the numbering of
    // the entries after it is not disturbed.
    default:
        ShowMessageBox(QStringLiteral("Неверный тип значения."), QString(), MB_OK);
        item->Value = QString();
        break;
    }
    return item;
}

void WriteEntry(TConfigBase& base, int coll, const TWizCtlItem& item)
{
    // The cast to quint16 is needed for the place types: as a negative number, 0x8001 would match
    // none of the cases below.
    const quint16 type = quint16(item.Value.GetType());
    base.WriteLong(coll, 1, type);
    switch (type) {
    case vtNumber:
        base.WriteFloat(coll, 3, item.Value.AsFloat());
        break;
    // A date is stored as its floating-point day value, which ReadEntry turns back into a
    // TDateTime.
    case vtDate:
        base.WriteFloat(coll, 3, item.Value.AsDate().AsDateTime().Val);
        break;
    case vtText:
    case vtGridPlace:
    case vtCommandPlace:
        base.WriteString(coll, 3, item.Value.AsString());
        break;
    case vtLogical:
        base.WriteBool(coll, 3, item.Value.AsBool());
        break;
    case vtInteger:
        base.WriteLong(coll, 3, item.Value.AsInteger());
        break;
    default:
        ShowMessageBox(QStringLiteral("Неверный тип значения!"), QString(), MB_OK);
        break;
    }
    base.WriteString(coll, 2, item.Name);
}

// The entries of a control-description part, appended to the description;
// its class name replaces the description's.
void ReadCtlInfo(TConfigBase& base, int part, TWizCtlInfo& info)
{
    const int head = base.OpenCollection(part, CtlInfoName, false);
    if (head >= 0) {
        info.ClassName = ReadText(base, head, 0);
        base.CloseCollection(head);
    }
    // Entries are numbered from 0 without gaps, and the first missing number ends the list: with
    // WIZ0, WIZ1 and WIZ3 present, only the first two are read.
    for (int i = 0;; ++i) {
        const int coll = base.OpenCollection(part, EntryCollection(i), false);
        if (coll < 0)
            break;
        info.Add(ReadEntry(base, coll));
        base.CloseCollection(coll);
    }
}

} // namespace

// --- control descriptions ---------------------------------------------------

TWizCtlItem* TWizCtlInfo::GetItem(int index) const
{
    // Null for an index out of range. The entry stays owned by the description, so the pointer is
    // good only until that entry is deleted or the list is cleared or reassigned.
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

// Later entries move down by one, so a loop that deletes while counting upwards has to stay on the
// same index. An index out of range is ignored.
void TWizCtlInfo::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

void TWizCtlInfo::Assign(const TWizCtlInfo& other)
{
    // Without this test, clearing the list below would also empty the source.
    if (&other == this)
        return;
    ClassName = other.ClassName;
    m_items.clear();
    for (const auto& item : other.m_items)
        m_items.push_back(std::make_unique<TWizCtlItem>(*item));
}

// --- bases ------------------------------------------------------------------

TMBase::TMBase(quint16 valueType, const QString& name, const QString& caption, const QString& description,
               const QString& kind, const QString& tableType, TMValid* valid, TMSpr* spr, TWizCtlInfo* ctlInfo,
               TMShiftSpr* shiftSpr, TMInit* init)
    : Name(name),
      Caption(caption),
      Description(description),
      TableType(tableType),
      Kind(kind.isEmpty() ? QStringLiteral("MSTDOCUMENT") : kind),
      ValueType(valueType),
      CtlInfo(ctlInfo),
      Valid(valid),
      Spr(spr),
      ShiftSpr(shiftSpr),
      Init(init)
{
}

// The copy gets its own control description and actions, so the two bases share nothing that can
// be edited through either of them.
TMBase::TMBase(const TMBase& other)
    : Name(other.Name),
      Caption(other.Caption),
      Description(other.Description),
      TableType(other.TableType),
      Kind(other.Kind),
      ValueType(other.ValueType),
      CtlInfo(CopyOf(other.CtlInfo)),
      Valid(CopyOf(other.Valid)),
      Spr(CopyOf(other.Spr)),
      ShiftSpr(CopyOf(other.ShiftSpr)),
      Init(CopyOf(other.Init))
{
}

TMBase& TMBase::operator=(const TMBase& other)
{
    // Assigning a base to itself would otherwise replace its description and actions with fresh
    // copies and leave plain pointers to the old description dangling.
    if (&other == this)
        return *this;
    Name = other.Name;
    Caption = other.Caption;
    Description = other.Description;
    TableType = other.TableType;
    Kind = other.Kind;
    ValueType = other.ValueType;
    CtlInfo = CopyOf(other.CtlInfo);
    // The pointer is replaced and the old action is not written to, so a place that still shares
    // the old action keeps it unchanged.
    Valid = CopyOf(other.Valid);
    Spr = CopyOf(other.Spr);
    ShiftSpr = CopyOf(other.ShiftSpr);
    Init = CopyOf(other.Init);
    return *this;
}

// --- the registry -------------------------------------------------------------

QByteArray TMBases::Key(const QString& name)
{
    // Names that differ only in case give the same key, so "Sum" and "SUM" are one base. Every
    // access to the map by name must go through here.
    return ToCp1251(LowerText(name));
}

void TMBases::File(std::unique_ptr<TMBase> base)
{
    const QByteArray key = Key(base->Name);
    // Tested before the move, so a base whose name is taken stays in the parameter and is
    // destroyed on return.
    if (!m_bases.contains(key))
        m_bases.emplace(key, std::move(base));
}

void TMBases::ReadBases()
{
    if (m_loaded)
        return;
    // Set before the file is opened, so that the early returns below count as loaded too and leave
    // the registry empty.
    m_loaded = true;

    TConfigBase base;
    if (!base.Open(QLatin1String(MasObDatName), false, QStringLiteral("EM"), 0))
        return;
    const int bases = base.OpenPart(-1, BasesPart, false);
    if (bases < 0)
        return;
    QString childName;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(bases, childName, rec); found; found = base.FindNext(bases, childName, rec)) {
        // Saves reading a sub-part whose name is already registered. File tests again, by the name
        // stored in field 1, which is the one that becomes the key.
        if (!rec.IsPart || m_bases.contains(Key(childName)))
            continue;
        const int part = base.OpenPart(bases, childName, false);
        if (part < 0)
            continue;
        // The index is the field number in the collection, hence 15 places for fields 1 to 14;
        // place 0 stays empty because field 0 is the numeric value type.
        QString texts[15];
        QString initModule, initFunction;
        qint32 valueType = 0, stdCheck = 0;
        auto ctlInfo = std::make_unique<TWizCtlInfo>();
        QString name;
        TCfgSearchRec inner;
        for (bool more = base.FindFirst(part, name, inner); more; more = base.FindNext(part, name, inner)) {
            // The child's name is not checked. If there are several collections the last one read
            // wins, while the entries of several sub-parts add up in one description. The two
            // tests are separate, so a name marked as both collection and part is read as both.
            if (inner.IsCollection) {
                const int coll = base.OpenCollection(part, name, false);
                if (coll >= 0) {
                    valueType = ReadInt(base, coll, 0);
                    for (int i = 1; i <= 14; ++i)
                        texts[i] = ReadText(base, coll, i);
                    initModule = ReadText(base, coll, 103);
                    initFunction = ReadText(base, coll, 104);
                    stdCheck = ReadInt(base, coll, 105);
                    base.CloseCollection(coll);
                }
            }
            if (inner.IsPart) {
                const int sub = base.OpenPart(part, name, false);
                if (sub >= 0) {
                    ReadCtlInfo(base, sub, *ctlInfo);
                    base.ClosePart(sub);
                }
            }
        }
        base.ClosePart(part);

        // The function name alone decides whether an action exists; a module without a function
        // makes none. The file keeps the module before the function (4, then 5), but the
        // constructors take the function first.
        auto* valid = texts[5].isEmpty() ? nullptr : new TMValid(texts[5], texts[4], stdCheck != 0);
        auto* spr = texts[7].isEmpty() ? nullptr : new TMSpr(texts[7], texts[6], texts[8]);
        auto* shiftSpr =
            texts[11].isEmpty() ? nullptr : new TMShiftSpr(texts[11], texts[10], texts[12], texts[13], texts[14]);
        auto* init = initFunction.isEmpty() ? nullptr : new TMInit(initFunction, initModule);
        // A description without entries counts as none, even if a class name was read; WriteBase
        // likewise writes it only when it has entries.
        if (ctlInfo->Count() == 0)
            ctlInfo.reset();
        // From here the new base owns the raw pointers. After the reset above, release simply
        // hands over null.
        File(std::make_unique<TMBase>(quint16(valueType), texts[1], texts[2], texts[3], QString(), texts[9], valid,
                                      spr, ctlInfo.release(), shiftSpr, init));
    }
    base.ClosePart(bases);
    base.Close();
}

TMBase* TMBases::FindBase(const QString& name)
{
    Load();
    // Also moves the enumeration: a NextBase after a successful search returns the found base
    // itself, and after a failed one it returns null. Code that walks the bases must not search in
    // between.
    m_pos = m_bases.find(Key(name));
    return m_pos == m_bases.end() ? nullptr : m_pos->second.get();
}

void TMBases::FirstBase()
{
    // Loading has to come first, since a begin taken earlier would miss the bases that reading
    // adds.
    Load();
    m_pos = m_bases.begin();
}

TMBase* TMBases::NextBase()
{
    Load();
    if (m_pos == m_bases.end())
        return nullptr;
    TMBase* base = m_pos->second.get();
    // The position moves on before the base is handed out, so the caller may delete the returned
    // base and continue the walk.
    ++m_pos;
    return base;
}

namespace {

// Writes a base into its sub-part of "Bases": the description collection and
// the control description.
void WriteBase(TConfigBase& base, int bases, const TMBase& b)
{
    // The sub-part and the description collection inside it both bear the name of the base.
    const int part = base.OpenPart(bases, b.Name, true);
    const int coll = base.OpenCollection(part, b.Name, true);
    base.WriteLong(coll, 0, b.ValueType);
    base.WriteString(coll, 1, b.Name);
    base.WriteString(coll, 2, b.Caption);
    base.WriteString(coll, 3, b.Description);
    // A missing action is written as empty texts. ReadBases sees the empty function name and
    // restores a null pointer, so absence survives the round trip.
    base.WriteString(coll, 4, b.Valid ? b.Valid->Module : QString());
    base.WriteString(coll, 5, b.Valid ? b.Valid->Function : QString());
    base.WriteString(coll, 6, b.Spr ? b.Spr->Module : QString());
    base.WriteString(coll, 7, b.Spr ? b.Spr->Function : QString());
    base.WriteString(coll, 8, b.Spr ? b.Spr->Hint : QString());
    base.WriteString(coll, 9, b.TableType);
    base.WriteString(coll, 10, b.ShiftSpr ? b.ShiftSpr->Module : QString());
    base.WriteString(coll, 11, b.ShiftSpr ? b.ShiftSpr->Function : QString());
    base.WriteString(coll, 12, b.ShiftSpr ? b.ShiftSpr->AltHint : QString());
    base.WriteString(coll, 13, b.ShiftSpr ? b.ShiftSpr->CtrlHint : QString());
    base.WriteString(coll, 14, b.ShiftSpr ? b.ShiftSpr->ShiftHint : QString());
    base.WriteString(coll, 103, b.Init ? b.Init->Module : QString());
    base.WriteString(coll, 104, b.Init ? b.Init->Function : QString());
    base.WriteLong(coll, 105, b.Valid && b.Valid->StdCheck ? 1 : 0);
    base.CloseCollection(coll);

    if (b.CtlInfo && b.CtlInfo->Count() > 0) {
        const int ctl = base.OpenPart(part, CtlInfoName, true);
        const int head = base.OpenCollection(ctl, CtlInfoName, true);
        base.WriteString(head, 0, b.CtlInfo->ClassName);
        base.CloseCollection(head);
        // Numbering must start at 0 and have no gaps, because ReadCtlInfo stops at the first
        // number it cannot open.
        for (int i = 0; i < b.CtlInfo->Count(); ++i) {
            const int entry = base.OpenCollection(ctl, EntryCollection(i), true);
            WriteEntry(base, entry, *b.CtlInfo->GetItem(i));
            base.CloseCollection(entry);
        }
        base.ClosePart(ctl);
    }
    base.ClosePart(part);
}

// Removes the sub-part of a base from "Bases", control description included.
void EraseBase(TConfigBase& base, int bases, const QString& name)
{
    const int part = base.OpenPart(bases, name, false);
    if (part >= 0) {
        // The children are listed first and deleted afterwards, so nothing is removed while
        // FindFirst and FindNext are still walking the part.
        std::vector<std::pair<QString, TCfgSearchRec>> children;
        QString child;
        TCfgSearchRec rec;
        for (bool more = base.FindFirst(part, child, rec); more; more = base.FindNext(part, child, rec))
            children.emplace_back(child, rec);
        for (const auto& [childName, childRec] : children) {
            if (childRec.IsCollection)
                base.DeleteCollection(part, childName);
            if (childRec.IsPart)
                base.DeletePart(part, childName);
        }
        // The handle is closed before the part itself is deleted by name below.
        base.ClosePart(part);
    }
    base.DeletePart(bases, name);
}

} // namespace

bool TMBases::AddBase(TMBase* added)
{
    // Ownership is taken at once, so each early return frees the base. The caller must not use its
    // pointer afterwards, even on success: File destroys the base when the name is already
    // registered. FindBase gives the registered one.
    std::unique_ptr<TMBase> owned(added);
    Load();
    TConfigBase base;
    if (!base.Open(QLatin1String(MasObDatName), true, QString(), 0)) {
        ShowMessageBox(QStringLiteral("Не открыть файл \"MASOB.DAT\"\nНе добавить базовое место!"), QString(), MB_OK);
        return false;
    }
    const int bases = base.OpenPart(-1, BasesPart, true);
    if (bases < 0) {
        ShowMessageBox(QStringLiteral("Не добавить базовое место!"), QString(), MB_OK);
        return false;
    }
    WriteBase(base, bases, *owned);
    base.ClosePart(bases);
    base.Close();
    // Reached only after the file part could be opened, so the failures above leave the registry
    // untouched.
    File(std::move(owned));
    return true;
}

bool TMBases::ReplaceBase(TMBase* replacement)
{
    // Taken over at once, as in AddBase: on failure the replacement is destroyed and the
    // registered base stays.
    std::unique_ptr<TMBase> owned(replacement);
    Load();
    TConfigBase base;
    if (!base.Open(QLatin1String(MasObDatName), true, QString(), 0)) {
        ShowMessageBox(QStringLiteral("Не открыть файл \"MASOB.DAT\"\nНе добавить базовое место!"), QString(), MB_OK);
        return false;
    }
    const int bases = base.OpenPart(-1, BasesPart, true);
    if (bases < 0) {
        ShowMessageBox(QStringLiteral("Не добавить базовое место!"), QString(), MB_OK);
        return false;
    }
    // One save: the old sub-part goes and the new one comes together, or
    // neither when the file cannot be written.
    EraseBase(base, bases, owned->Name);
    // Writing over the old sub-part would not be enough: if the old description had five entries
    // and the new one three, WIZ3 and WIZ4 would remain and be read as part of the new one.
    WriteBase(base, bases, *owned);
    base.ClosePart(bases);
    base.Close();

    // The key is computed while owned still holds the base, before it is moved into the map.
    const QByteArray key = Key(owned->Name);
    const auto it = m_bases.find(key);
    if (it != m_bases.end()) {
        // Erasing invalidates only the iterator to the erased element, so the enumeration steps
        // past it first. The replacement is then filed before that position, and a walk in
        // progress does not return it.
        if (m_pos == it)
            ++m_pos;
        m_bases.erase(it);
    }
    // File would not do here, as it keeps an existing base; the old one has been erased, so this
    // always inserts.
    m_bases.emplace(key, std::move(owned));
    return true;
}

bool TMBases::DeleteBase(const QString& name)
{
    Load();
    TConfigBase base;
    // Failure to open the file and failure to open the part both end up as -1 and share one
    // message.
    const int bases = base.Open(QLatin1String(MasObDatName), false, QString(), 0) ? base.OpenPart(-1, BasesPart, false)
                                                                                   : -1;
    if (bases < 0) {
        ShowMessageBox(QStringLiteral("Не удалить место!"), QString(), MB_OK);
        return false;
    }
    EraseBase(base, bases, name);
    base.ClosePart(bases);
    base.Close();

    const auto it = m_bases.find(Key(name));
    if (it != m_bases.end()) {
        if (m_pos == it)
            ++m_pos;
        m_bases.erase(it);
    }
    // True also when the registry held no base of that name.
    return true;
}

int TMBases::GetTableTypeCount()
{
    Load();
    // The count comes from the table-type service and not from the bases loaded here.
    return TService<ITableTypeList>::Get().Count();
}

QString TMBases::GetTableTypeName(int index)
{
    // The count is asked for anew on each call, so an index that was good earlier may give an
    // empty text once the catalogue shrinks.
    if (index < 0 || index >= GetTableTypeCount())
        return QString();
    return TService<ITableTypeList>::Get().Name(index);
}

QString TMBases::GetTableTypeDescription(int index)
{
    if (index < 0 || index >= GetTableTypeCount())
        return QString();
    return TService<ITableTypeList>::Get().Description(index);
}

void CreateMBases()
{
    // Replaces an existing registry, which destroys its bases and makes pointers obtained from it
    // invalid. The new one reads the file only when first used.
    g_bases = std::make_unique<TMBases>();
}

TMBases* GetMBases()
{
    if (!g_bases)
        CreateMBases();
    return g_bases.get();
}

void FreeMBases()
{
    // A later GetMBases makes a new registry, which reads the file again.
    g_bases.reset();
}
