/*
 * Runs the program's side of a wizard call. A wrapper loads the library, gives it an application
 * object, asks it for a window object and calls that object's slots with handles, texts and
 * catalogue objects. Meanwhile the library can call back through the application object, which
 * makes a new offered object for each interface id it knows. The free functions show errors, while
 * the query service lets them pass to its caller. Nested calls share one handle table and a depth
 * counter.
 */
#include "components/WizHost.h"

#include "common/MessageBox.h"
#include "components/WizCatalogues.h"
#include "components/WizOffered.h"
#include "procedures/BPChooser.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/WizardPlaces.h"

namespace TalvekComponent {

const TalvekGuid CLSID_MasGUI = {0xBDB2728F, 0x2B01, 0x49CE, {0x8E, 0x15, 0xCD, 0xEF, 0xA3, 0x6C, 0xE6, 0xBD}};
const TalvekGuid IID_IMasGUI = {0x1CC6D5E2, 0xD84A, 0x4C55, {0x84, 0xC2, 0x69, 0x46, 0xE8, 0xA2, 0xB8, 0x56}};
const TalvekGuid CLSID_QueryManGUI = {0x59B4FFBB, 0x7EA7, 0x439E, {0x9D, 0xA3, 0xCC, 0x4F, 0x40, 0x52, 0x38, 0xFF}};
const TalvekGuid IID_IQueryManGUI = {0x4F8B52F0, 0x046B, 0x45CF, {0x94, 0x2E, 0x22, 0x29, 0x53, 0xE3, 0xF1, 0x86}};
const TalvekGuid CLSID_BPManGUI = {0xD0AFFB4F, 0x3271, 0x41AA, {0xB9, 0x8E, 0xBB, 0x59, 0x29, 0xE1, 0x96, 0x02}};
const TalvekGuid IID_IBPManGUI = {0x7BFC37A3, 0x21D5, 0x4897, {0xA7, 0x46, 0x0C, 0x2B, 0x36, 0x53, 0xAF, 0xE3}};

namespace {

// Wizard calls may nest (a wizard opens a procedure in the wizard): the
// handles lent to a call go when the outermost one ends.
int g_callDepth = 0;

// Built on first use: WizardLibraryName is a namespace-scope object of another source file, and
// the order in which such objects are built across files is not fixed.
QString& LibraryFile()
{
    static QString file = WizardLibraryName;
    return file;
}

// Each match makes a new object whose first reference passes to the caller. Null means the id is
// not one of these, and QueryInterface then leaves the answer to the base class.
TalvekObject* Offered(const TalvekGuid& iid)
{
    if (SameGuid(iid, IID_IMBases))
        return (new TTalvekWIZ_IMBases)->Interface();
    if (SameGuid(iid, IID_IEventLog))
        return (new TTalvekWIZ_IEventLog)->Interface();
    if (SameGuid(iid, IID_IBPManager))
        return (new TTalvekWIZ_IBPManager(&GlobalBPMan()))->Interface();
    if (SameGuid(iid, IID_IMasOb))
        return (new TTalvekWIZ_IMasOb)->Interface();
    if (SameGuid(iid, IID_ITTypeMan))
        return (new TTalvekWIZ_ITTypeMan)->Interface();
    if (SameGuid(iid, IID_ITblMan))
        return (new TTalvekWIZ_ITblMan)->Interface();
    if (SameGuid(iid, IID_ITfManager))
        return (new TTalvekWIZ_ITfManager(&GlobalTfMan()))->Interface();
    if (SameGuid(iid, IID_IAdmUser))
        return (new TTalvekWIZ_IAdmUser)->Interface();
    if (SameGuid(iid, IID_IWizObjects))
        return (new TWizObjects)->Interface();
    return nullptr;
}

}  // namespace

QString WizardLibraryFile()
{
    return LibraryFile();
}

void SetWizardLibraryFile(const QString& name)
{
    LibraryFile() = name;
}

// ---- the application object

TTalvekWIZApplication::TTalvekWIZApplication()
{
    SetSlots(IWizApplication::Slots());
}

TalvekResult TTalvekWIZApplication::QueryInterface(const TalvekGuid* iid, TalvekObject** out)
{
    if (out && iid) {
        if (TalvekObject* object = Offered(*iid)) {
            *out = object;
            return TALVEK_S_OK;
        }
    }
    return TApplication::QueryInterface(iid, out);
}

const TalvekSlot* IWizApplication::Slots()
{
    using U = TUnknownSlotsOf<TTalvekWIZApplication>;
    static const TalvekSlot* base = IApplication::Slots();
    // Slots 0 to 2 are made for this class, so a query enters its own QueryInterface; 3 and 4 are
    // taken over from the base table. The library calls by position, so the order is fixed.
    static const TalvekSlot table[] = {U::Query(), U::AddRef(), U::Release(), base[3], base[4]};
    return table;
}

// ---- the wrapper

TTalvekWIZWrapper::TTalvekWIZWrapper()
{
    Load(LibraryFile());
    auto* application = new TTalvekWIZApplication;
    try {
        // The constructor's reference is given up on both paths: if Initialize fails, it is
        // dropped before the exception goes on, otherwise the object would leak.
        Initialize(application->Interface());
    } catch (...) {
        application->Release();
        throw;
    }
    application->Release();
    // Counted last: when construction throws, this class's destructor does not run, so an earlier
    // increment would never be taken back and the lent handles would never be dropped.
    ++g_callDepth;
}

TTalvekWIZWrapper::~TTalvekWIZWrapper()
{
    // A wizard opened from a running one takes the depth from 1 to 2 and back to 1, and the outer
    // call's handles stay valid. Only the step to 0 clears the lent ones.
    if (--g_callDepth == 0)
        THandles::Instance().EndCall();
}

TInterfacePtr<IComponent> TTalvekWIZWrapper::Gui(const TalvekGuid& classId, const TalvekGuid& interfaceId)
{
    TInterfacePtr<IComponent> gui;
    CheckComponentResult(Component(), CallSlot<TalvekComponentCreateObject>(Component(), 4, &classId, &interfaceId,
                                                                            gui.ReleaseAndGetAddress()));
    // Catches a success code that came without an object; a failure code has already raised above.
    if (!gui)
        throw Exception(QStringLiteral("Библиотека мастеров не создала окно."));
    return gui;
}

void TTalvekWIZWrapper::EditBaseElements()
{
    auto gui = Gui(CLSID_MasGUI, IID_IMasGUI);
    CheckComponentResult(gui.Get(), CallSlot<TalvekNoArgs>(gui.Get(), 3));
}

void TTalvekWIZWrapper::EditReferenceArray()
{
    auto gui = Gui(CLSID_MasGUI, IID_IMasGUI);
    CheckComponentResult(gui.Get(), CallSlot<TalvekNoArgs>(gui.Get(), 4));
}

void TTalvekWIZWrapper::EditTablePlaces(TTblInfo& info)
{
    auto gui = Gui(CLSID_MasGUI, IID_IMasGUI);
    // Lent without a keeper, so info must live until the outermost wizard call ends. The handle's
    // class is the one SelectField asks for, so the library can pass it back there.
    TalvekHandle table = THandles::Instance().Lend(TALVEK_H_TABLE, &info);
    CheckComponentResult(gui.Get(), CallSlot<TalvekInHandle>(gui.Get(), 5, table));
}

bool TTalvekWIZWrapper::PickPlace(QString& place)
{
    auto gui = Gui(CLSID_MasGUI, IID_IMasGUI);
    // The library works on a copy, so place stays untouched if the call fails. The local pointer
    // lets the result be read afterwards: "A" turned into "B" is written back and gives true, "A"
    // left alone gives false.
    auto edit = std::make_shared<TWizText>(TWizText{place});
    TalvekHandle handle = THandles::Instance().Lend(TALVEK_H_TEXT, edit);
    CheckComponentResult(gui.Get(), CallSlot<TalvekInHandle>(gui.Get(), 6, handle));
    if (edit->Text == place)
        return false;
    place = edit->Text;
    return true;
}

void TTalvekWIZWrapper::OpenQueryWizard(TQueryMan& catalogue)
{
    // The catalogue outlives the library's object, which may hold it until it goes.
    TTalvekWIZ_IQueryManager manager(&catalogue);
    // Declared after manager and so destroyed before it, also on an exception: the library's
    // object is released while the catalogue object it may hold still exists.
    auto gui = Gui(CLSID_QueryManGUI, IID_IQueryManGUI);
    manager.PinForCall();
    CheckComponentResult(gui.Get(), CallSlot<TalvekGuiCatalogue>(gui.Get(), 3, manager.Interface()));
}

bool TTalvekWIZWrapper::SelectQuery(TQueryMan& catalogue, QString& alias)
{
    TTalvekWIZ_IQueryManager manager(&catalogue);
    auto gui = Gui(CLSID_QueryManGUI, IID_IQueryManGUI);
    manager.PinForCall();
    TalvekText text{};
    ToLibraryText(&text, alias);
    uint8_t chosen = 0;
    struct TFree {
        TalvekText& Text;
        ~TFree() { FreeLibraryText(Text); }
    } free{text};
    CheckComponentResult(gui.Get(),
                         CallSlot<TalvekGuiSelectQuery>(gui.Get(), 4, manager.Interface(), &text, &chosen));
    // Copied before the guard frees the text. alias takes it whatever the flag says, so the caller
    // must go by the returned value.
    alias = FromLibraryText(&text);
    return chosen != 0;
}

bool TTalvekWIZWrapper::EditQuery(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag)
{
    TTalvekWIZ_IQueryManager manager(&catalogue);
    auto gui = Gui(CLSID_QueryManGUI, IID_IQueryManGUI);
    manager.PinForCall();
    THandles& handles = THandles::Instance();
    TalvekHandle description = handles.Lend(TALVEK_H_QUERY, &info);
    std::shared_ptr<TWizList> list;
    TalvekHandle groupList = nullptr;
    // Without groups the library gets a null handle. Otherwise it works on a copy, which goes back
    // to the caller after a successful call, whether or not the query was saved.
    if (groups) {
        list = std::make_shared<TWizList>();
        list->SetTexts(*groups);
        groupList = handles.Lend(TALVEK_H_LIST, list);
    }
    uint8_t saved = 0;
    CheckComponentResult(gui.Get(), CallSlot<TalvekGuiEditQuery>(gui.Get(), 5, manager.Interface(), description,
                                                                 groupList, int32_t(flag), &saved));
    if (groups)
        *groups = list->Texts();
    return saved != 0;
}

std::shared_ptr<TBPInfo> TTalvekWIZWrapper::EditProcedure(TBPMan& catalogue, const QString& alias)
{
    TTalvekWIZ_IBPManager manager(&catalogue);
    auto gui = Gui(CLSID_BPManGUI, IID_IBPManGUI);
    manager.PinForCall();
    // The bytes need a named variable that lives until the call returns; a temporary would be gone
    // at the end of its own statement.
    const QByteArray name = alias.toUtf8();
    const TalvekText text = LendText(name);
    TalvekHandle edited = nullptr;
    CheckComponentResult(gui.Get(),
                         CallSlot<TalvekGuiEditProcedure>(gui.Get(), 3, manager.Interface(), &text, &edited));
    // Turned into a shared pointer while the wrapper still exists, because its destructor may
    // clear the lent handles.
    return edited ? ProcedureOf(edited) : nullptr;
}

bool TTalvekWIZWrapper::OpenBPWizard(TBPMan& catalogue)
{
    TTalvekWIZ_IBPManager manager(&catalogue);
    auto gui = Gui(CLSID_BPManGUI, IID_IBPManGUI);
    manager.PinForCall();
    uint8_t done = 0;
    CheckComponentResult(gui.Get(), CallSlot<TalvekGuiOpenBPWizard>(gui.Get(), 4, manager.Interface(), &done));
    return done != 0;
}

// ---- the wizard calls

namespace {

// The wrapper is built inside the try block, so a library that fails to load is reported like a
// failed call, and it is destroyed before the message is shown. R is deduced from the failure
// value alone, so that value needs the full result type; a bare nullptr would not do.
template <class R, class F>
R WizardCall(F call, R failure)
{
    try {
        TTalvekWIZWrapper wrapper;
        return call(wrapper);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Неизвестная ошибка."), QString(), MB_OK | MB_ICONHAND);
    }
    return failure;
}

}  // namespace

void EditBaseElements()
{
    WizardCall([](TTalvekWIZWrapper& w) { return w.EditBaseElements(), true; }, false);
}

void EditReferenceArray()
{
    WizardCall([](TTalvekWIZWrapper& w) { return w.EditReferenceArray(), true; }, false);
}

void EditTablePlaces(TTblInfo& info)
{
    WizardCall([&](TTalvekWIZWrapper& w) { return w.EditTablePlaces(info), true; }, false);
}

bool PickPlaceIntoEdit(QString& place)
{
    // False stands for an unchanged text as well as for a failure that has already been shown.
    return WizardCall([&](TTalvekWIZWrapper& w) { return w.PickPlace(place); }, false);
}

std::shared_ptr<TBPInfo> EditBPInWizard(TBPMan& catalogue, const QString& alias)
{
    return WizardCall([&](TTalvekWIZWrapper& w) { return w.EditProcedure(catalogue, alias); },
                      std::shared_ptr<TBPInfo>());
}

bool OpenBPWizard(TBPMan& catalogue)
{
    return WizardCall([&](TTalvekWIZWrapper& w) { return w.OpenBPWizard(catalogue); }, false);
}

// ---- what the host lends

namespace {

// The query calls raise: the query folder shows what goes wrong.
class TQueryWizard : public IQueryWizard {
public:
    // The temporary wrapper lives to the end of the full expression and so spans the whole call.
    // WizardCall is not used, which is why exceptions reach the caller.
    void ShowQueryWizard(TQueryMan& catalogue) override { TTalvekWIZWrapper().OpenQueryWizard(catalogue); }
    bool ChooseQuery(TQueryMan& catalogue, QString& alias) override
    {
        return TTalvekWIZWrapper().SelectQuery(catalogue, alias);
    }
    bool EditQuery(TQueryMan& catalogue, TQueryInfo& info, QStringList* groups, int flag) override
    {
        return TTalvekWIZWrapper().EditQuery(catalogue, info, groups, flag);
    }
};

class TWizardPlaces : public IWizardPlaces {
public:
    // The namespace must be named: the member hides the free function of the same name, and an
    // unqualified call would call itself.
    void EditTablePlaces(TTblInfo& info) override { TalvekComponent::EditTablePlaces(info); }
    bool PickPlace(QString& place) override { return PickPlaceIntoEdit(place); }
};

// The procedure of the alias in the wizard over the program's catalogue;
// its full alias comes back.
class TProcedureWizard : public IBPWizard {
public:
    bool Call(QObject*, QString& alias) override
    {
        std::shared_ptr<TBPInfo> edited = GlobalBPMan().EditInWizard(alias);
        if (!edited)
            return false;
        // Reached only when a procedure came back; otherwise the caller's alias is not replaced
        // here.
        alias = edited->GetFullAlias();
        return true;
    }
};

// The two wizard calls as the catalogue makes them.
class TProcedureWizardWindow : public IBPWizardWindow {
public:
    std::shared_ptr<TBPInfo> EditBPInWizard(TBPMan& catalogue, const QString& fullAlias) override
    {
        return TalvekComponent::EditBPInWizard(catalogue, fullAlias);
    }
    bool OpenBPWizard(TBPMan& catalogue) override { return TalvekComponent::OpenBPWizard(catalogue); }
};

TQueryWizard g_queryWizard;
TWizardPlaces g_places;
TProcedureWizard g_procedureWizard;
TProcedureWizardWindow g_procedureWizardWindow;

}  // namespace

void RegisterWizardHost()
{
    TService<IQueryWizard>::Register(&g_queryWizard);
    TService<IWizardPlaces>::Register(&g_places);
    TService<IBPWizard>::Register(&g_procedureWizard);
    TService<IBPWizardWindow>::Register(&g_procedureWizardWindow);
}

void ReleaseWizardHost()
{
    // Takes back the same addresses that RegisterWizardHost gave out, so the two lists must match.
    TService<IQueryWizard>::Unregister(&g_queryWizard);
    TService<IWizardPlaces>::Unregister(&g_places);
    TService<IBPWizard>::Unregister(&g_procedureWizard);
    TService<IBPWizardWindow>::Unregister(&g_procedureWizardWindow);
}

}  // namespace TalvekComponent
