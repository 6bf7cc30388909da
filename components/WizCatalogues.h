/*
 * Declares the two objects through which the wizard library works on the program's queries and
 * business procedures. Arguments and results cross as handles, library texts and plain integers,
 * and QueryOf and ProcedureOf turn a handle back into the description behind it. Both base classes
 * hold a bare pointer to their catalogue, so whoever supplies it must keep it alive while the
 * object uses it. The stand-alone subclasses carry a catalogue of their own, and SetCatalogue lets
 * them put its address into the base.
 */
#pragma once
// The query and business-procedure catalogues as the wizard library sees
// them: over a catalogue it is given (not owned) or, made stand-alone, over
// one of its own.
#include "components/WizHandles.h"

#include <memory>

class TBPMan;
class TBPInfo;
class TQueryInfo;
class TQueryMan;

namespace TalvekComponent {

extern const TalvekGuid IID_IQueryManager;
extern const TalvekGuid IID_IBPManager;

// The description of a handle, kept alive for the caller.
std::shared_ptr<TQueryInfo> QueryOf(TalvekHandle handle);
// The result is a shared pointer because a lent handle leaves the handle table at
// THandles::EndCall. A caller still holding the result keeps the description even when its handle
// is gone.
std::shared_ptr<TBPInfo> ProcedureOf(TalvekHandle handle);

// Carries no data and no virtual functions, just the table of function addresses that the library
// calls through. The implementing class takes this struct as its template argument.
struct IQueryManager {
    static const TalvekSlot* Slots();
};

class TTalvekWIZ_IQueryManager : public Implementation<IQueryManager> {
public:
    // Borrows the catalogue: the pointer is kept without any share in its lifetime.
    explicit TTalvekWIZ_IQueryManager(TQueryMan* catalogue);
    ~TTalvekWIZ_IQueryManager() override;
    TQueryMan* Catalogue() const { return m_catalogue; }

    // From here on the return value tells whether the call worked, and the answer itself goes
    // through the out pointer. A "no" in a uint8_t result is therefore different from a failed
    // call.
    TalvekResult GetState(int32_t* out);
    TalvekResult GetGroups(TalvekHandle* out);
    TalvekResult GetUsePriorities(uint8_t* out);
    TalvekResult SetUsePriorities(int32_t flag);
    TalvekResult GetFileName(TalvekText* out);
    TalvekResult SetFileName(const TalvekText* name);
    TalvekResult GetQueryList(TalvekHandle* out);
    TalvekResult Reload();
    TalvekResult GetDefaultFileName(TalvekText* out);
    TalvekResult IsReadOnly(TalvekHandle info, uint8_t* out);
    TalvekResult AddQuery(TalvekHandle info);
    TalvekResult ReplaceQuery(int32_t newItem, TalvekHandle old, TalvekHandle info);
    TalvekResult StoreQuery(int32_t newItem, TalvekHandle info, TalvekHandle* out);
    TalvekResult Contains(TalvekHandle info, uint8_t* out);
    TalvekResult MoveToGroup(TalvekHandle info, const TalvekText* group);
    // The list is the caller's, passed by handle. A library can make one with Create for
    // TALVEK_H_LIST and must free it itself.
    TalvekResult FillGroupList(TalvekHandle list, const TalvekText* group, int32_t mode);
    TalvekResult DeleteGroup(const TalvekText* group);
    TalvekResult RemoveQuery(TalvekHandle info);
    TalvekResult FillAliasList(TalvekHandle list, int32_t captions, int32_t markedOnly);
    TalvekResult SyncFields(TalvekHandle info);
    TalvekResult CreateServerObject(const TalvekText* database, const TalvekText* text, const TalvekText* name,
                                    uint8_t* out);
    TalvekResult SyncParams(TalvekHandle info);
    TalvekResult CheckQuery(TalvekHandle info);
    TalvekResult FillFieldList(const TalvekText* alias, TalvekHandle list, int32_t captions);
    TalvekResult AliasFromListText(const TalvekText* entry, TalvekText* out);
    TalvekResult TestQuery(TalvekHandle info, int32_t flag, uint8_t* out);
    TalvekResult GetFromTables(const TalvekText* sql, TalvekHandle list);
    TalvekResult SetOrderBy(TalvekHandle lines, const TalvekText* order);
    TalvekResult SelectReport(const TalvekText* first, const TalvekText* second, const TalvekText* caption,
                              TalvekText* alias, uint8_t* out);
    TalvekResult ShowAllQueries();
    TalvekResult HasGroup(const TalvekText* group, uint8_t* out);
    TalvekResult CreateQueryInfo(TalvekHandle* out);
    TalvekResult CopyQueryInfo(TalvekHandle info, TalvekHandle* out);
    TalvekResult GetFileOf(TalvekHandle info, TalvekText* out);
    TalvekResult GetPriorityOf(TalvekHandle info, int32_t* out);
    TalvekResult SyncFontSetting(TalvekHandle font, const TalvekText* key, const TalvekText* description,
                                 int32_t save);
    TalvekResult GetTableFormCaption(const TalvekText* alias, TalvekText* out);
    // Hands back an object, not a handle, so the result has no entry in the handle table and
    // FreeHandle does not apply to it.
    TalvekResult CreateStandAlone(TalvekObject** out);
    TalvekResult IsServerObjectCatalogue(uint8_t* out);

protected:
    // Exists for subclasses that cannot name their catalogue until the base is already
    // constructed. It replaces the pointer only and leaves the two lists as they are.
    void SetCatalogue(TQueryMan* catalogue) { m_catalogue = catalogue; }

private:
    TQueryMan* m_catalogue;
    // The catalogue's group and name lists as the library reads them.
    std::shared_ptr<TWizList> m_groupList;
    // A shared pointer can also be given to the handle table as the keep-alive of a lent handle,
    // so the list outlasts this object if a handle still needs it.
    std::shared_ptr<TWizList> m_nameList;
};

// Differs from its base in ownership alone. The base's methods are not virtual, so they run
// unchanged on whatever catalogue SetCatalogue was given.
class TStandAloneQueryManager : public TTalvekWIZ_IQueryManager {
public:
    TStandAloneQueryManager();
    ~TStandAloneQueryManager() override;

private:
    // Members are constructed after the base and destroyed before it. The base constructor cannot
    // be given this catalogue, and by the time the base destructor runs the catalogue is already
    // gone.
    std::unique_ptr<TQueryMan> m_own;
};

struct IBPManager {
    static const TalvekSlot* Slots();
};

// Built like the query manager: a borrowed catalogue, methods that return a result code, and two
// lists held for the library.
class TTalvekWIZ_IBPManager : public Implementation<IBPManager> {
public:
    explicit TTalvekWIZ_IBPManager(TBPMan* catalogue);
    ~TTalvekWIZ_IBPManager() override;
    TBPMan* Catalogue() const { return m_catalogue; }

    TalvekResult Exists(const TalvekText* alias, uint8_t* out);
    // The alias is not const, so the chosen name can come back through it, while the flag reports
    // separately whether there was a choice.
    TalvekResult SelectAlias(TalvekText* alias, uint8_t* out);
    TalvekResult SelectProcedure(TalvekHandle* info, uint8_t* out);
    TalvekResult FindProcedure(const TalvekText* alias, TalvekHandle* out);
    TalvekResult FillGroupList(TalvekHandle list, const TalvekText* group, int32_t mode);
    TalvekResult DeleteGroup(const TalvekText* group);
    TalvekResult RemoveProcedure(TalvekHandle info);
    TalvekResult ExecuteText(TalvekHandle arguments, const TalvekText* text, int32_t* out);
    TalvekResult HasGroup(const TalvekText* group, uint8_t* out);
    TalvekResult Refresh();
    TalvekResult GetFileName(TalvekText* out);
    TalvekResult SetFileName(const TalvekText* name);
    TalvekResult Contains(TalvekHandle info, uint8_t* out);
    TalvekResult CreateBPInfo(TalvekHandle* out);
    TalvekResult CopyBPInfo(TalvekHandle info, TalvekHandle* out);
    TalvekResult IsReadOnly(TalvekHandle info, uint8_t* out);
    TalvekResult GetGroups(TalvekHandle* out);
    TalvekResult MoveToGroup(TalvekHandle info, const TalvekText* group);
    TalvekResult AddProcedure(TalvekHandle info);
    TalvekResult GetFileOf(TalvekHandle info, TalvekText* out);
    TalvekResult CreateStandAlone(TalvekObject** out);
    TalvekResult GetUsePriorities(uint8_t* out);
    TalvekResult SetUsePriorities(int32_t flag);
    TalvekResult ShowAllProcedures();
    TalvekResult GetPriorityOf(TalvekHandle info, int32_t* out);
    TalvekResult StoreProcedure(int32_t newItem, TalvekHandle info, TalvekHandle* out);
    TalvekResult SyncFontSetting(TalvekHandle font, const TalvekText* key, const TalvekText* description,
                                 int32_t save);
    TalvekResult GetProcedureList(TalvekHandle* out);
    TalvekResult FillList(TalvekHandle list);
    // The program's own two, past the interface's slots.
    TalvekResult EditInWizard(TalvekText* alias, uint8_t* out);
    // Returns a handle to a description where EditInWizard returns the alias text.
    TalvekResult EditInWizardInfo(const TalvekText* alias, TalvekHandle* out);

protected:
    void SetCatalogue(TBPMan* catalogue) { m_catalogue = catalogue; }

private:
    TBPMan* m_catalogue;
    std::shared_ptr<TWizList> m_groupList;
    std::shared_ptr<TWizList> m_nameList;
};

class TStandAloneBPManager : public TTalvekWIZ_IBPManager {
public:
    TStandAloneBPManager();
    ~TStandAloneBPManager() override;

private:
    // The same order of construction and destruction holds here as for the stand-alone query
    // manager.
    std::unique_ptr<TBPMan> m_own;
};

// Stores the library's text in an in/out text: the caller's is freed first.
void ReplaceLibraryText(TalvekText* text, const QString& value);

}  // namespace TalvekComponent
