/*
 * Carries out what the wizard library asks of the program's users, audit log, tables, table types,
 * table forms, bases and common places. A slot enters its method through a guard that turns
 * exceptions into result codes, so the methods simply raise. They turn handles into objects, call
 * the catalogue and answer with a handle, a text or a number. Objects that stay the program's are
 * lent; those made for the library are owned by it and outlast the wizard call.
 */
#include "components/WizOffered.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "common/KList.h"
#include "components/WizServices.h"
#include "screenforms/MBases.h"
#include "screenforms/MasOb.h"
#include "screenforms/MasObRee.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

namespace TalvekComponent {

const TalvekGuid IID_IAdmUser = {0x028D13A8, 0x5EBC, 0x4DCD, {0xBE, 0x03, 0xFE, 0x9F, 0x01, 0xBA, 0x98, 0xDE}};
const TalvekGuid IID_IEventLog = {0x16AD0DDE, 0x7C3E, 0x4284, {0xAD, 0x59, 0x09, 0x03, 0xC1, 0x8E, 0x4A, 0x7B}};
const TalvekGuid IID_ITblMan = {0x5B8AFEFC, 0x6058, 0x47AF, {0xB1, 0xA2, 0x08, 0xF6, 0xF3, 0x3E, 0xB6, 0xD9}};
const TalvekGuid IID_ITTypeMan = {0x8EC303EB, 0xB555, 0x4ABA, {0x9C, 0x72, 0x49, 0x5E, 0x46, 0x76, 0x70, 0xBB}};
const TalvekGuid IID_ITfManager = {0x7D85CAD3, 0x8E7C, 0x4983, {0x97, 0xED, 0x8A, 0xA3, 0x32, 0x5C, 0xB8, 0x80}};
const TalvekGuid IID_IMBases = {0xA55D6E98, 0x1F91, 0x44DD, {0x88, 0x9B, 0x98, 0x16, 0xD2, 0xFF, 0xC9, 0xF8}};
const TalvekGuid IID_IMasOb = {0xF2E115B0, 0x5D09, 0x46DD, {0x9F, 0x22, 0xEF, 0x99, 0xFC, 0x3D, 0xAE, 0xC1}};

// Both the default file to load and the name under which the library's audit events are written.
// Choosing another file with SetWizardLibraryFile does not change the name in the log.
const QString WizardLibraryName = QStringLiteral("TalvekWIZ.dll");

namespace {

template <class T>
std::shared_ptr<void> KeepRef(T* object)
{
    // The shared pointer holds a heap copy of the TRef, and its deleter drops that one reference.
    // It points to the TRef, so what Keep() returns for such a handle must not be cast to the
    // object's type.
    return std::shared_ptr<void>(new TRef<T>(TRef<T>::Share(object)), [](void* p) { delete static_cast<TRef<T>*>(p); });
}

// A place or group crosses with a reference of its own.
template <class T>
TalvekHandle LendRef(int kind, T* object)
{
    return object ? H().Lend(kind, object, KeepRef(object)) : nullptr;
}
template <class T>
TalvekHandle OwnRef(int kind, TRef<T> object)
{
    // KeepRef takes its own reference before the parameter's one ends with this function;
    // otherwise a newly made object would be destroyed on return and its handle would dangle.
    T* raw = object.get();
    return raw ? H().Own(kind, raw, KeepRef(raw)) : nullptr;
}

template <class C>
struct S : TUnknownSlotsOf<C> {};

}  // namespace

// ---- users

TalvekResult TTalvekWIZ_IAdmUser::GetUsers(TalvekHandle* out)
{
    CheckOut(out);
    *out = H().Lend(TALVEK_H_USERS, &AdmUser().Users);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IAdmUser::ReloadUsers()
{
    // The users' handles point into the list about to be refilled.
    for (const auto& user : AdmUser().Users)
        H().Forget(user.get());
    AdmUser().ReloadUsers();
    return TALVEK_S_OK;
}

const TalvekSlot* IAdmUser::Slots()
{
    using C = TTalvekWIZ_IAdmUser;
    // The library calls by position: slots 0 to 2 are the common ones, GetUsers is 3 and
    // ReloadUsers 4. The same rule fixes the order in the tables below.
    static const TalvekSlot table[] = {S<C>::Query(), S<C>::AddRef(), S<C>::Release(), SlotOf<&C::GetUsers>(),
                                       SlotOf<&C::ReloadUsers>()};
    return table;
}

// ---- audit log

QString TTalvekWIZ_IEventLog::CleanMessage(const QString& message)
{
    // Counts UTF-16 units and stops at MaxAuditMessage. A control or format character becomes one
    // space, so a message cannot add lines to the log: "a", CR, LF, "b" becomes "a", two spaces
    // and "b".
    QString clean;
    clean.reserve(std::min<qsizetype>(message.size(), MaxAuditMessage));
    for (QChar c : message) {
        if (clean.size() >= MaxAuditMessage)
            break;
        clean += c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ? QChar(u' ') : c;
    }
    return clean;
}

TalvekResult TTalvekWIZ_IEventLog::WriteMetadataChange(const TalvekText* message)
{
    // The library writes under its own name: an event it makes is never
    // taken for one of the program's.
    const TChangeMetaDataEvent event(CleanMessage(InText(message)), WizardLibraryName);
    GlobalEventLog().WriteEvent(&event);
    return TALVEK_S_OK;
}

const TalvekSlot* IEventLog::Slots()
{
    using C = TTalvekWIZ_IEventLog;
    static const TalvekSlot table[] = {S<C>::Query(), S<C>::AddRef(), S<C>::Release(),
                                       SlotOf<&C::WriteMetadataChange>()};
    return table;
}

// ---- tables

TalvekResult TTalvekWIZ_ITblMan::SelectField(TalvekHandle table, TalvekHandle* out)
{
    CheckOut(out);
    auto& info = H().Get<TTblInfo>(table, TALVEK_H_TABLE);
    // The field's handle takes over the table's keeper. A table lent without one, as in
    // EditTablePlaces, leaves it empty, and the caller's object must last. No choice gives a null
    // handle and success.
    TTblField* field = TService<IWizardWindows>::Get().SelectTableField(info);
    *out = field ? H().Lend(TALVEK_H_FIELD, field, H().Keep(table)) : nullptr;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_ITblMan::FindTable(const TalvekText* alias, TalvekHandle* out)
{
    CheckOut(out);
    // An unknown alias is not an error: the library gets success with a null handle and has to
    // test it.
    TTblItemPtr item = GlobalTblMan().FindItem(InText(alias));
    *out = item ? H().Lend(TALVEK_H_TABLE, item->TblInfo) : nullptr;
    return TALVEK_S_OK;
}

const TalvekSlot* ITblMan::Slots()
{
    using C = TTalvekWIZ_ITblMan;
    static const TalvekSlot table[] = {S<C>::Query(), S<C>::AddRef(), S<C>::Release(), SlotOf<&C::SelectField>(),
                                       SlotOf<&C::FindTable>()};
    return table;
}

// ---- table types

TalvekResult TTalvekWIZ_ITTypeMan::GetCount(int32_t* out)
{
    CheckOut(out);
    *out = GlobalTTypeMan().GetItems().Count();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_ITTypeMan::GetTypeInfo(int32_t index, TalvekHandle* out)
{
    CheckOut(out);
    TTTypeCollect& items = GlobalTTypeMan().GetItems();
    // Valid indexes run from 0 to Count() - 1: with three types, 2 is accepted while 3 and -1
    // raise.
    if (index < 0 || index >= items.Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    // The handle points at Info inside the item, so the item itself goes along as the keeper.
    TTTypeItemPtr item = items.GetItem(index);
    *out = H().Lend(TALVEK_H_TABLETYPE, &item->Info, item);
    return TALVEK_S_OK;
}

const TalvekSlot* ITTypeMan::Slots()
{
    using C = TTalvekWIZ_ITTypeMan;
    static const TalvekSlot table[] = {S<C>::Query(), S<C>::AddRef(), S<C>::Release(), SlotOf<&C::GetCount>(),
                                       SlotOf<&C::GetTypeInfo>()};
    return table;
}

// ---- table forms

TalvekResult TTalvekWIZ_ITfManager::SelectTableForm(void*, const TalvekText* selection, int32_t lookupOnly,
                                                    const TalvekText* current, TalvekHandle* out)
{
    CheckOut(out);
    // Only the low byte of lookupOnly counts: 1 reads as true, 0x100 as false. The method's first
    // argument is ignored.
    TTfItemPtr item =
        m_catalogue->SelectTableForm(nullptr, InText(selection), (lookupOnly & 0xFF) != 0, InText(current));
    if (!item) {
        *out = nullptr;
        return TALVEK_S_OK;
    }
    // The new description is filled before it enters the table, so a failed load leaves no handle
    // behind. Once owned, it stays until the library frees it.
    auto info = std::make_shared<TTfInfo>();
    m_catalogue->LoadTfInfoFromItem(item, *info, false, true, true);
    *out = H().Own(TALVEK_H_TABLEFORM, info);
    return TALVEK_S_OK;
}

const TalvekSlot* ITfManager::Slots()
{
    using C = TTalvekWIZ_ITfManager;
    static const TalvekSlot table[] = {S<C>::Query(), S<C>::AddRef(), S<C>::Release(), SlotOf<&C::SelectTableForm>()};
    return table;
}

// ---- bases of the common places

TalvekResult TTalvekWIZ_IMBases::FindBase(const TalvekText* name, TalvekHandle* out)
{
    // The base stays in the registry and is lent without a keeper, which is why DeleteBase has to
    // forget its handle.
    CheckOut(out);
    *out = H().Lend(TALVEK_H_BASE, GetMBases()->FindBase(InText(name)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::GetTableTypeCount(int32_t* out)
{
    CheckOut(out);
    *out = GetMBases()->GetTableTypeCount();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::GetTableTypeName(int32_t index, TalvekText* out)
{
    CheckOut(out);
    ToLibraryText(out, GetMBases()->GetTableTypeName(index));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::FirstBase()
{
    // Reads the bases anew and starts the enumeration, but hands out nothing; the bases themselves
    // come from NextBase.
    GetMBases()->ReadBases();
    GetMBases()->FirstBase();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::NextBase(TalvekHandle* out)
{
    CheckOut(out);
    *out = H().Lend(TALVEK_H_BASE, GetMBases()->NextBase());
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::AddBase(TalvekHandle base, uint8_t* out)
{
    CheckOut(out);
    // The registry gets a copy, so the library's handle still stands for its own object and not
    // for the registered one.
    auto copy = std::make_unique<TMBase>(H().Get<TMBase>(base, TALVEK_H_BASE));
    // The registry takes the copy over, also when it refuses it.
    *out = GetMBases()->AddBase(copy.release()) ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMBases::DeleteBase(const TalvekText* name, uint8_t* out)
{
    CheckOut(out);
    const QString key = InText(name);
    TMBases& bases = *GetMBases();
    // Forgotten while the pointer is still good. If the registry then refuses the deletion, the
    // old handle is gone all the same and the base must be looked up again.
    if (TMBase* registered = bases.FindBase(key))
        H().Forget(registered);
    *out = bases.DeleteBase(key) ? 1 : 0;
    return TALVEK_S_OK;
}

const TalvekSlot* IMBases::Slots()
{
    using C = TTalvekWIZ_IMBases;
    static const TalvekSlot table[] = {
        S<C>::Query(),        S<C>::AddRef(),        S<C>::Release(),
        SlotOf<&C::FindBase>(), SlotOf<&C::GetTableTypeCount>(), SlotOf<&C::GetTableTypeName>(),
        SlotOf<&C::FirstBase>(), SlotOf<&C::NextBase>(), SlotOf<&C::AddBase>(),
        SlotOf<&C::DeleteBase>(),
    };
    return table;
}

// ---- an array of common places

TTalvekWIZ_IMasOb::TTalvekWIZ_IMasOb() : Implementation(&IID_IMasOb), m_places(std::make_unique<TMasObRee>()) {}

// Defined here, where TMasObRee is a complete type, as unique_ptr needs for deleting it.
TTalvekWIZ_IMasOb::~TTalvekWIZ_IMasOb() = default;

TalvekResult TTalvekWIZ_IMasOb::DeleteMesto(const TalvekText* name)
{
    // The answer is dropped, so an unknown name still gives success. RemoveMesto is the operation
    // that also goes on to the stored definition.
    m_places->DeleteMesto(InText(name));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::AddMesto(TalvekHandle place)
{
    // The array takes a reference of its own, so the library can free its handle afterwards
    // without destroying the place.
    m_places->AddMesto(TRef<TMesto>::Share(&H().Get<TMesto>(place, TALVEK_H_PLACE)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::SeekGroup(const TalvekText* name)
{
    m_places->SeekGroup(InText(name));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::FirstGroup(TalvekHandle* out)
{
    // Neither this call nor NextGroup is given a position, so it is kept in m_places: one group
    // enumeration at a time for each array object. A null handle means no group.
    CheckOut(out);
    *out = LendRef(TALVEK_H_GROUP, m_places->FirstGroup());
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::NextGroup(TalvekHandle* out)
{
    CheckOut(out);
    *out = LendRef(TALVEK_H_GROUP, m_places->NextGroup());
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::FindGroup(const TalvekText* name, TalvekHandle* out)
{
    CheckOut(out);
    *out = LendRef(TALVEK_H_GROUP, m_places->FindGroup(InText(name)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::SaveMesto(TalvekHandle place)
{
    m_places->SaveMesto(TRef<TMesto>::Share(&H().Get<TMesto>(place, TALVEK_H_PLACE)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::SaveGroup(TalvekHandle group)
{
    m_places->SaveGroup(TRef<TMGroup>::Share(&H().Get<TMGroup>(group, TALVEK_H_GROUP)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::FindMesto(const TalvekText* name, int32_t second, TalvekHandle* out)
{
    CheckOut(out);
    *out = LendRef(TALVEK_H_PLACE, m_places->FindMesto(InText(name), (second & 0xFF) != 0));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::RemoveMesto(const TalvekText* name)
{
    // An unknown name leaves the stored file alone.
    const QString key = InText(name);
    // The stored definition is deleted only if the name was in this array, so the array must hold
    // the place first.
    if (m_places->DeleteMesto(key))
        m_places->DeleteMestoDef(key);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::DeleteGroup(const TalvekText* name)
{
    m_places->DeleteGroupDef(InText(name));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::StartEnum(const TalvekText* group)
{
    // Sets the group for NextMesto, which is given a filter but no group and so depends on this
    // call.
    m_places->StartEnum(InText(group));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::NextMesto(const TalvekText* filter, TalvekHandle* out)
{
    CheckOut(out);
    *out = LendRef(TALVEK_H_PLACE, m_places->NextMesto(InText(filter)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::CreateMesto(TalvekHandle name, int32_t, int32_t number, TalvekHandle* out)
{
    // name is the handle of a place name, not a text. A negative number wraps when converted, so
    // -1 becomes 0xFFFFFFFF; the second argument is ignored.
    CheckOut(out);
    // The place has no kind byte of its own: the number is its stored flags.
    *out = OwnRef(TALVEK_H_PLACE, MakeRef<TMesto>(H().Get<TMName>(name, TALVEK_H_PLACENAME), quint32(number)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::CopyMesto(TalvekHandle place, int32_t, TalvekHandle* out)
{
    CheckOut(out);
    *out = OwnRef(TALVEK_H_PLACE, MakeRef<TMesto>(H().Get<TMesto>(place, TALVEK_H_PLACE)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::ReadMesto(const TalvekText* name, TalvekHandle* out)
{
    // When LoadMestoDef gives nothing, OwnRef answers a null handle and the call still succeeds.
    CheckOut(out);
    *out = OwnRef(TALVEK_H_PLACE, LoadMestoDef(InText(name), false));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::CreateGroup(const TalvekText* name, const TalvekText* caption, TalvekHandle* out)
{
    CheckOut(out);
    *out = OwnRef(TALVEK_H_GROUP, MakeRef<TMGroup>(InText(name), InText(caption)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IMasOb::CreateMasOb(TalvekObject** out)
{
    // The answer is an interface pointer, not a handle: its first reference goes to the library,
    // which ends it with Release. The new object has its own m_places.
    CheckOut(out);
    *out = (new TTalvekWIZ_IMasOb)->Interface();
    return TALVEK_S_OK;
}

const TalvekSlot* IMasOb::Slots()
{
    using C = TTalvekWIZ_IMasOb;
    // The array's own operations run from slot 3, DeleteMesto, to slot 20, CreateMasOb; moving one
    // would make the library call another operation in its place.
    static const TalvekSlot table[] = {
        S<C>::Query(),           S<C>::AddRef(),           S<C>::Release(),
        SlotOf<&C::DeleteMesto>(), SlotOf<&C::AddMesto>(),   SlotOf<&C::SeekGroup>(),
        SlotOf<&C::FirstGroup>(),  SlotOf<&C::NextGroup>(),  SlotOf<&C::FindGroup>(),
        SlotOf<&C::SaveMesto>(),   SlotOf<&C::SaveGroup>(),  SlotOf<&C::FindMesto>(),
        SlotOf<&C::RemoveMesto>(), SlotOf<&C::DeleteGroup>(), SlotOf<&C::StartEnum>(),
        SlotOf<&C::NextMesto>(),   SlotOf<&C::CreateMesto>(), SlotOf<&C::CopyMesto>(),
        SlotOf<&C::ReadMesto>(),   SlotOf<&C::CreateGroup>(), SlotOf<&C::CreateMasOb>(),
    };
    return table;
}

}  // namespace TalvekComponent
