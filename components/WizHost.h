#pragma once
// The host of the wizard library "TalvekWIZ.dll": it is loaded and
// initialised for each wizard call, asked for its place, query and
// procedure windows, and through the application object it reaches the
// program's users, audit log, tables, table types, table forms, common
// places, queries and procedures.
#include "components/WizHandles.h"

#include <memory>

class TBPInfo;
class TBPMan;
class TQueryInfo;
class TQueryMan;
class TTblInfo;

namespace TalvekComponent {

extern const TalvekGuid CLSID_MasGUI;
extern const TalvekGuid IID_IMasGUI;
extern const TalvekGuid CLSID_QueryManGUI;
extern const TalvekGuid IID_IQueryManGUI;
extern const TalvekGuid CLSID_BPManGUI;
extern const TalvekGuid IID_IBPManGUI;

struct IWizApplication {
    static const TalvekSlot* Slots();
};

// Hands out a fresh offered object for every request.
class TTalvekWIZApplication : public TApplication {
public:
    TTalvekWIZApplication();
    TalvekResult QueryInterface(const TalvekGuid* iid, TalvekObject** out);
};

class TTalvekWIZWrapper : public TComponentWrapper {
public:
    // Loads and initialises the library; it holds the application object
    // only by its own reference.
    TTalvekWIZWrapper();
    ~TTalvekWIZWrapper() override;

    void EditBaseElements();
    void EditReferenceArray();
    void EditTablePlaces(TTblInfo& info);
    // The edit box's text in and the chosen place out; true when it changed.
    bool PickPlace(QString& place);
    void OpenQueryWizard(TQueryMan& catalogue);
    bool SelectQuery(TQueryMan& catalogue, QString& alias);
    bool EditQuery(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag);
    std::shared_ptr<TBPInfo> EditProcedure(TBPMan& catalogue, const QString& alias);
    bool OpenBPWizard(TBPMan& catalogue);

private:
    // A GUI object of the library; its calls are checked on it.
    TInterfacePtr<IComponent> Gui(const TalvekGuid& classId, const TalvekGuid& interfaceId);
};

// The wizard calls: each loads the library for itself. Errors are shown
// and the calls answer their failure value.
void EditBaseElements();
void EditReferenceArray();
void EditTablePlaces(TTblInfo& info);
bool PickPlaceIntoEdit(QString& place);
std::shared_ptr<TBPInfo> EditBPInWizard(TBPMan& catalogue, const QString& alias);
bool OpenBPWizard(TBPMan& catalogue);

// The library's file in the plugin folder ("TalvekWIZ.dll"); another
// build of it can take its place (tests of a missing library).
QString WizardLibraryFile();
void SetWizardLibraryFile(const QString& name);

// Start-up lends the host to the folders that call the wizards.
void RegisterWizardHost();
void ReleaseWizardHost();

}  // namespace TalvekComponent
