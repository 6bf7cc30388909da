#pragma once
// What the program offers the wizard library of its users, audit log,
// tables, table types, table forms and common places: one small object per
// request, each over the program-wide catalogue (the common places: over an
// array of its own).
#include "components/WizHandles.h"

#include <memory>

class TMasOb;
class TTfMan;

namespace TalvekComponent {

extern const TalvekGuid IID_IAdmUser;
extern const TalvekGuid IID_IEventLog;
extern const TalvekGuid IID_ITblMan;
extern const TalvekGuid IID_ITTypeMan;
extern const TalvekGuid IID_ITfManager;
extern const TalvekGuid IID_IMBases;
extern const TalvekGuid IID_IMasOb;

// The longest audit message a library may write, and the name it is
// recorded under.
constexpr int MaxAuditMessage = 1000;
extern const QString WizardLibraryName;

struct IAdmUser {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_IAdmUser : public Implementation<IAdmUser> {
public:
    TTalvekWIZ_IAdmUser() : Implementation(&IID_IAdmUser) {}
    TalvekResult GetUsers(TalvekHandle* out);
    TalvekResult ReloadUsers();
};

struct IEventLog {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_IEventLog : public Implementation<IEventLog> {
public:
    TTalvekWIZ_IEventLog() : Implementation(&IID_IEventLog) {}
    TalvekResult WriteMetadataChange(const TalvekText* message);
    // One line of printable text, at most MaxAuditMessage characters.
    static QString CleanMessage(const QString& message);
};

struct ITblMan {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_ITblMan : public Implementation<ITblMan> {
public:
    TTalvekWIZ_ITblMan() : Implementation(&IID_ITblMan) {}
    TalvekResult SelectField(TalvekHandle table, TalvekHandle* out);
    TalvekResult FindTable(const TalvekText* alias, TalvekHandle* out);
};

struct ITTypeMan {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_ITTypeMan : public Implementation<ITTypeMan> {
public:
    TTalvekWIZ_ITTypeMan() : Implementation(&IID_ITTypeMan) {}
    TalvekResult GetCount(int32_t* out);
    TalvekResult GetTypeInfo(int32_t index, TalvekHandle* out);
};

struct ITfManager {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_ITfManager : public Implementation<ITfManager> {
public:
    explicit TTalvekWIZ_ITfManager(TTfMan* catalogue) : Implementation(&IID_ITfManager), m_catalogue(catalogue) {}
    // The owner is the library's: it is not taken (the chooser has none).
    TalvekResult SelectTableForm(void* owner, const TalvekText* selection, int32_t lookupOnly,
                                 const TalvekText* current, TalvekHandle* out);

private:
    TTfMan* m_catalogue;
};

struct IMBases {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_IMBases : public Implementation<IMBases> {
public:
    TTalvekWIZ_IMBases() : Implementation(&IID_IMBases) {}
    TalvekResult FindBase(const TalvekText* name, TalvekHandle* out);
    TalvekResult GetTableTypeCount(int32_t* out);
    TalvekResult GetTableTypeName(int32_t index, TalvekText* out);
    TalvekResult FirstBase();
    TalvekResult NextBase(TalvekHandle* out);
    TalvekResult AddBase(TalvekHandle base, uint8_t* out);
    TalvekResult DeleteBase(const TalvekText* name, uint8_t* out);
};

struct IMasOb {
    static const TalvekSlot* Slots();
};
class TTalvekWIZ_IMasOb : public Implementation<IMasOb> {
public:
    // Over a new array with the standard register places.
    TTalvekWIZ_IMasOb();
    ~TTalvekWIZ_IMasOb() override;
    TMasOb& Places() { return *m_places; }

    TalvekResult DeleteMesto(const TalvekText* name);
    TalvekResult AddMesto(TalvekHandle place);
    TalvekResult SeekGroup(const TalvekText* name);
    TalvekResult FirstGroup(TalvekHandle* out);
    TalvekResult NextGroup(TalvekHandle* out);
    TalvekResult FindGroup(const TalvekText* name, TalvekHandle* out);
    TalvekResult SaveMesto(TalvekHandle place);
    TalvekResult SaveGroup(TalvekHandle group);
    TalvekResult FindMesto(const TalvekText* name, int32_t second, TalvekHandle* out);
    TalvekResult RemoveMesto(const TalvekText* name);
    TalvekResult DeleteGroup(const TalvekText* name);
    TalvekResult StartEnum(const TalvekText* group);
    TalvekResult NextMesto(const TalvekText* filter, TalvekHandle* out);
    TalvekResult CreateMesto(TalvekHandle name, int32_t kind, int32_t number, TalvekHandle* out);
    TalvekResult CopyMesto(TalvekHandle place, int32_t kind, TalvekHandle* out);
    TalvekResult ReadMesto(const TalvekText* name, TalvekHandle* out);
    TalvekResult CreateGroup(const TalvekText* name, const TalvekText* caption, TalvekHandle* out);
    TalvekResult CreateMasOb(TalvekObject** out);

private:
    std::unique_ptr<TMasOb> m_places;
};

}  // namespace TalvekComponent
