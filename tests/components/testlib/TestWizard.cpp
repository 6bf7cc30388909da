// The wizard library as the tests build it: it reads and changes the
// program's objects only through the offered interfaces and the objects
// table. TALVEK_TEST_WIZARD picks what it does: "initfail" refuses the
// initialisation; "repeat=N" makes the query chooser fill its list N times;
// "apprefs" makes the place chooser answer the application object's count.
#include "components/WizardAbi.h"

#ifdef TESTWIZARD_WINDOWS
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The first two are interface ids for QueryInterface; the last three are class ids that
// CreateObject compares byte by byte.
const TalvekGuid kErrorInfo = {0x4DC32AE2, 0xD2D5, 0x418D, {0x84, 0x37, 0xFC, 0xC2, 0x28, 0x64, 0x05, 0x81}};
const TalvekGuid kWizObjects = {0x6B1F0C52, 0x47A1, 0x4F0E, {0x9C, 0x43, 0x0D, 0x2E, 0x8A, 0x5B, 0x7C, 0x11}};
const TalvekGuid kMasGuiClass = {0xBDB2728F, 0x2B01, 0x49CE, {0x8E, 0x15, 0xCD, 0xEF, 0xA3, 0x6C, 0xE6, 0xBD}};
const TalvekGuid kQueryGuiClass = {0x59B4FFBB, 0x7EA7, 0x439E, {0x9D, 0xA3, 0xCC, 0x4F, 0x40, 0x52, 0x38, 0xFF}};
const TalvekGuid kBPGuiClass = {0xD0AFFB4F, 0x3271, 0x41AA, {0xB9, 0x8E, 0xBB, 0x59, 0x29, 0xE1, 0x96, 0x02}};

// Read afresh on each call, so a test can change the mode while the library stays loaded.
std::string Mode()
{
    const char* mode = std::getenv("TALVEK_TEST_WIZARD");
    return mode ? mode : "";
}

// Travels with the text as its Release, so memory from this library's new[] is also deleted here,
// whoever holds the text.
void FreeText(TalvekText* text)
{
    delete[] text->Data;
    text->Data = nullptr;
}

// Overwrites the target without releasing what it held; the caller must do that first.
void MakeText(TalvekText* out, const std::string& value)
{
    char* data = new char[value.size() + 1];
    std::memcpy(data, value.c_str(), value.size() + 1);
    out->Data = data;
    out->Size = int32_t(value.size());
    out->Release = &FreeText;
}

std::string Take(TalvekText& text)
{
    // The bytes are copied before the release frees them. Lent texts have no Release and are only
    // copied. Clearing the text afterwards makes a second Take give an empty string and free
    // nothing twice.
    std::string value = text.Data ? std::string(text.Data, std::size_t(text.Size)) : std::string();
    if (text.Release)
        text.Release(&text);
    text = TalvekText{};
    return value;
}

// The bytes must outlive the call: a literal or a named string.
TalvekText Lend(const char* value)
{
    // The size counts bytes, not letters: "НОВАЯ" in UTF-8 has size 10. The null Release tells the
    // receiver there is nothing to free.
    return TalvekText{value, int32_t(std::strlen(value)), nullptr};
}

// Calls the function at a numbered place in the object's table, with the object as first argument.
// Places 0, 1 and 2 are QueryInterface, AddRef and Release. The cast removes type checking, so Fn
// must match the real function at that place.
template <class Fn, class... A>
TalvekResult Call(TalvekObject* object, int slot, A... args)
{
    return reinterpret_cast<Fn>(object->Slots[slot])(object, args...);
}

// What the application object lent at initialisation.
TalvekObject* g_application = nullptr;
// Borrowed from the program: set in Initialize and cleared together with g_application when the
// component goes.
const TalvekWizObjects* g_objects = nullptr;

struct TObject {
    // Must stay the first member: callers hold a pointer to it, and AddRef and Release cast that
    // pointer back to TObject.
    TalvekObject Abi;
    // Starts at the one reference handed to whoever asked for the object. The count is not atomic,
    // so an object must not be shared between threads without care.
    int Count = 1;
    // 0 is the component, 1 a GUI object, 2 an error description. Only kind 0 gives the
    // application back.
    int Kind = 0;
};

TalvekResult QueryInterface(TalvekObject* self, const TalvekGuid* iid, TalvekObject** out);
int32_t AddRef(TalvekObject* self)
{
    return ++reinterpret_cast<TObject*>(self)->Count;
}
int32_t Release(TalvekObject* self)
{
    auto* o = reinterpret_cast<TObject*>(self);
    const int count = --o->Count;
    if (count == 0) {
        // GUI objects that outlive the component then find g_objects null, which EditTablePlaces
        // and PickPlace answer with TALVEK_E_UNEXPECTED.
        if (o->Kind == 0 && g_application) {
            Call<TalvekReleaseSlot>(g_application, 2);
            g_application = nullptr;
            g_objects = nullptr;
        }
        delete o;
    }
    return count;
}

// The program's description of the last failure it answered, relayed.
std::string g_failure;

TalvekResult GetDescription(TalvekObject*, TalvekText* out)
{
    // The text is handed out once and then cleared, so an old description cannot be taken for that
    // of a later failure. With nothing relayed, the fixed text stands in.
    MakeText(out, g_failure.empty() ? std::string("Нет лицензии на мастера") : g_failure);
    g_failure.clear();
    return TALVEK_S_OK;
}

TalvekResult Relay(TalvekResult result, TalvekObject* from);

// The order is the contract: callers reach GetDescription by its place, 3, just as Relay does on
// the program's own object.
const TalvekSlot kErrorInfoSlots[] = {reinterpret_cast<TalvekSlot>(&QueryInterface),
                                      reinterpret_cast<TalvekSlot>(&AddRef), reinterpret_cast<TalvekSlot>(&Release),
                                      reinterpret_cast<TalvekSlot>(&GetDescription)};

TalvekResult Relay(TalvekResult result, TalvekObject* from)
{
    // Results below zero are failures. Successes pass straight through and leave g_failure as it
    // was.
    if (result >= 0 || !from)
        return result;
    TalvekObject* info = nullptr;
    // Fetches the program's description right after the failure and keeps it, so that a caller who
    // then asks this library for its error reads the same text. The result itself is returned
    // unchanged.
    if (Call<TalvekQueryInterfaceSlot>(from, 0, &kErrorInfo, &info) >= 0 && info) {
        TalvekText text{};
        if (Call<TalvekErrorInfoGetDescription>(info, 3, &text) >= 0)
            g_failure = Take(text);
        Call<TalvekReleaseSlot>(info, 2);
    }
    return result;
}

// ---- IMasGUI

TalvekResult NoWindow(TalvekObject*)
{
    return TALVEK_S_OK;
}

#ifdef TESTWIZARD_WINDOWS
QString Read(TalvekHandle handle, int property)
{
    TalvekText text{};
    // A failed read gives a null string, which shows as an empty cell or label.
    if (g_objects->GetText(handle, property, &text) < 0)
        return QString();
    const std::string value = Take(text);
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}
#endif

// Lists the table's fields with their places; the first field without a
// place gets "ТЕСТ@МЕСТО".
TalvekResult EditTablePlaces(TalvekObject*, TalvekHandle table)
{
    if (!g_objects)
        return TALVEK_E_UNEXPECTED;
    int32_t count = 0;
    TalvekResult result = g_objects->Count(table, &count);
    if (result < 0)
        return result;
#ifdef TESTWIZARD_WINDOWS
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Общие места таблицы ") + Read(table, TALVEK_P_NAME));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(Read(table, TALVEK_P_CAPTION), &dialog));
    auto* grid = new QTableWidget(count, 3, &dialog);
    grid->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Наименование"), QStringLiteral("Место")});
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid);
#endif
    // Limits the change to one field: with places "A", "" and "", the second field gets the new
    // place and the third stays empty.
    bool given = false;
    for (int32_t i = 0; i < count; ++i) {
        TalvekText name{};
        TalvekHandle field = nullptr;
        if ((result = g_objects->Item(table, i, &name, &field)) < 0)
            return result;
        // The name is not used, but it must be taken so that its memory is released.
        Take(name);
        TalvekText place{};
        g_objects->GetText(field, TALVEK_P_PLACE, &place);
        if (Take(place).empty() && !given) {
            const TalvekText chosen = Lend("ТЕСТ@МЕСТО");
            g_objects->SetText(field, TALVEK_P_PLACE, &chosen);
            given = true;
        }
#ifdef TESTWIZARD_WINDOWS
        // Read after the place was set, so the grid shows the new value. The grid owns the items.
        grid->setItem(i, 0, new QTableWidgetItem(Read(field, TALVEK_P_NAME)));
        grid->setItem(i, 1, new QTableWidgetItem(Read(field, TALVEK_P_CAPTION)));
        grid->setItem(i, 2, new QTableWidgetItem(Read(field, TALVEK_P_PLACE)));
#endif
    }
#ifdef TESTWIZARD_WINDOWS
    dialog.resize(520, 260);
    // The timer fires once exec() runs the event loop, when the dialog is already shown. It saves
    // a picture if TALVEK_SCREENSHOTS names a folder, then accepts, without which exec() would
    // wait for a user.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (const char* dir = std::getenv("TALVEK_SCREENSHOTS"))
            dialog.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("wizard_table_places.png")));
        dialog.accept();
    });
    dialog.exec();
#endif
    return TALVEK_S_OK;
}

TalvekResult PickPlace(TalvekObject*, TalvekHandle edit)
{
    if (!g_objects)
        return TALVEK_E_UNEXPECTED;
    TalvekText current{};
    TalvekResult result = g_objects->GetText(edit, TALVEK_P_TEXT, &current);
    if (result < 0)
        return result;
    // The text "ПОЛЕ" becomes "ПОЛЕ@ВЫБРАНО".
    std::string chosen = Take(current) + "@ВЫБРАНО";
    // "apprefs": the references on the application object, the library's own included.
    if (Mode() == "apprefs" && g_application) {
        // snprintf, not std::to_string: its table would pin the library in memory.
        char count[16];
        // AddRef answers the count after adding, so the number includes this temporary reference
        // too: one held by the program and one by this library give "3". The Release below takes
        // it back.
        std::snprintf(count, sizeof count, "%d", int(Call<TalvekAddRefSlot>(g_application, 1)));
        chosen = count;
        Call<TalvekReleaseSlot>(g_application, 2);
    }
    // Only borrows the bytes, so chosen must stay alive and unchanged until SetText returns.
    const TalvekText text = Lend(chosen.c_str());
    return Relay(g_objects->SetText(edit, TALVEK_P_TEXT, &text), g_application);
}

// Places 3 and 4 answer success without showing anything; the two working functions sit at 5 and
// 6.
const TalvekSlot kMasGuiSlots[] = {
    reinterpret_cast<TalvekSlot>(&QueryInterface), reinterpret_cast<TalvekSlot>(&AddRef),
    reinterpret_cast<TalvekSlot>(&Release),        reinterpret_cast<TalvekSlot>(&NoWindow),
    reinterpret_cast<TalvekSlot>(&NoWindow),       reinterpret_cast<TalvekSlot>(&EditTablePlaces),
    reinterpret_cast<TalvekSlot>(&PickPlace)};

// ---- IQueryManGUI

TalvekResult OpenQueryWizard(TalvekObject*, TalvekObject* catalogue)
{
    int32_t state = 0;
    // The state is dropped; whether it could be read is the whole answer.
    return Call<TalvekGetInt>(catalogue, 3, &state);
}

// The first query of the catalogue's whole list (filled "repeat" times).
TalvekResult SelectQuery(TalvekObject*, TalvekObject* catalogue, TalvekText* alias, uint8_t* chosen)
{
    *chosen = 0;
    TalvekHandle list = nullptr;
    // g_objects is used unchecked here and in EditQuery, so Initialize must have succeeded and the
    // component must still be alive.
    TalvekResult result = g_objects->Create(TALVEK_H_LIST, &list);
    if (result < 0)
        return result;
    int repeat = 1;
    const std::string mode = Mode();
    // Matches the prefix only at the start and reads the number after its seven characters:
    // "repeat=3" fills three times. "repeat=0" fills nothing, so the list stays empty and nothing
    // is chosen.
    if (mode.rfind("repeat=", 0) == 0)
        repeat = std::atoi(mode.c_str() + 7);
    const TalvekText all = Lend("");
    for (int i = 0; i < repeat && result >= 0; ++i) {
        // Emptied before each round, so the list holds the result of the last fill alone. The
        // first failing fill ends the loop.
        g_objects->Clear(list);
        // Call deduces its argument types, so the zero is cast to the exact type passed on.
        result = Call<TalvekFillGroupList>(catalogue, 18, list, &all, int32_t(0));
    }
    int32_t count = 0;
    if (result >= 0)
        result = g_objects->Count(list, &count);
    // An empty list is no failure: the alias stays as it was and *chosen stays 0.
    if (result >= 0 && count > 0) {
        TalvekText text{};
        TalvekHandle info = nullptr;
        result = g_objects->Item(list, 0, &text, &info);
        if (result >= 0) {
            const std::string first = Take(text);
            // The caller's old text goes back through its own Release before MakeText overwrites
            // the pointer.
            if (alias->Release)
                alias->Release(alias);
            MakeText(alias, first);
            *chosen = 1;
        }
    }
    // Reached on success and failure alike once the list exists, so it is not leaked.
    g_objects->Free(list);
    return Relay(result, catalogue);
}

// Sets the caption and adds a group to the list.
TalvekResult EditQuery(TalvekObject*, TalvekObject*, TalvekHandle info, TalvekHandle groups, int32_t,
                       uint8_t* saved)
{
    const TalvekText caption = Lend("Изменено мастером");
    TalvekResult result = g_objects->SetText(info, TALVEK_P_CAPTION, &caption);
    // A null groups list is allowed and skipped. *saved becomes 1 only if each step tried
    // succeeded; a caption that fails also stops the group from being added.
    if (result >= 0 && groups) {
        const TalvekText group = Lend("НОВАЯ");
        result = g_objects->Add(groups, &group, nullptr);
    }
    *saved = result >= 0 ? 1 : 0;
    return Relay(result, g_application);
}

const TalvekSlot kQueryGuiSlots[] = {
    reinterpret_cast<TalvekSlot>(&QueryInterface), reinterpret_cast<TalvekSlot>(&AddRef),
    reinterpret_cast<TalvekSlot>(&Release),        reinterpret_cast<TalvekSlot>(&OpenQueryWizard),
    reinterpret_cast<TalvekSlot>(&SelectQuery),    reinterpret_cast<TalvekSlot>(&EditQuery)};

// ---- IBPManGUI

TalvekResult EditProcedure(TalvekObject*, TalvekObject* catalogue, const TalvekText* alias, TalvekHandle* out)
{
    // The catalogue fills the output itself; only a failure's description is picked up on the way.
    return Relay(Call<TalvekTextToHandle>(catalogue, 6, alias, out), catalogue);
}

TalvekResult OpenBPWizard(TalvekObject*, TalvekObject* catalogue, uint8_t* out)
{
    const TalvekText all = Lend("");
    uint8_t has = 0;
    // The flag is required by the call but not passed on: *out tells whether the call succeeded,
    // not what it answered.
    const TalvekResult result = Call<TalvekTextOutFlag>(catalogue, 11, &all, &has);
    *out = result >= 0 ? 1 : 0;
    return Relay(result, catalogue);
}

const TalvekSlot kBPGuiSlots[] = {reinterpret_cast<TalvekSlot>(&QueryInterface),
                                  reinterpret_cast<TalvekSlot>(&AddRef), reinterpret_cast<TalvekSlot>(&Release),
                                  reinterpret_cast<TalvekSlot>(&EditProcedure),
                                  reinterpret_cast<TalvekSlot>(&OpenBPWizard)};

// ---- IComponent

TalvekResult Initialize(TalvekObject*, TalvekObject* application)
{
    if (!application)
        return TALVEK_E_POINTER;
    // Refused before any reference is taken, so there is nothing to undo.
    if (Mode() == "initfail")
        return TALVEK_E_FAIL;
    TalvekObject* objects = nullptr;
    TalvekResult result = Call<TalvekQueryInterfaceSlot>(application, 0, &kWizObjects, &objects);
    if (result < 0)
        return result;
    result = Call<TalvekWizObjectsGetTable>(objects, 3, &g_objects);
    // Given back on failure too; from here on only the table pointer is used.
    Call<TalvekReleaseSlot>(objects, 2);
    // A smaller table would lack functions that this library calls, and reading them would run
    // past its end. A larger one is accepted, since the known part comes first.
    if (result < 0 || g_objects->Size < sizeof(TalvekWizObjects))
        return TALVEK_E_FAIL;
    // Kept for the component's life, as a real wizard keeps it.
    Call<TalvekAddRefSlot>(application, 1);
    // Set only after every check has passed, so a component whose first initialisation failed has
    // no application to release.
    g_application = application;
    return TALVEK_S_OK;
}

TalvekResult CreateObject(TalvekObject*, const TalvekGuid* classId, const TalvekGuid*, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    *out = nullptr;
    // The class id decides only which table the new object gets. An unknown class leaves *out
    // null, and the requested interface id is not looked at.
    const TalvekSlot* table = nullptr;
    if (std::memcmp(classId, &kMasGuiClass, sizeof(TalvekGuid)) == 0)
        table = kMasGuiSlots;
    else if (std::memcmp(classId, &kQueryGuiClass, sizeof(TalvekGuid)) == 0)
        table = kQueryGuiSlots;
    else if (std::memcmp(classId, &kBPGuiClass, sizeof(TalvekGuid)) == 0)
        table = kBPGuiSlots;
    else
        return TALVEK_E_NOINTERFACE;
    auto* gui = new TObject;
    gui->Abi.Slots = table;
    // Marks the object as not the component, so its last Release leaves the application reference
    // alone.
    gui->Kind = 1;
    *out = &gui->Abi;
    return TALVEK_S_OK;
}

const TalvekSlot kComponentSlots[] = {reinterpret_cast<TalvekSlot>(&QueryInterface),
                                      reinterpret_cast<TalvekSlot>(&AddRef), reinterpret_cast<TalvekSlot>(&Release),
                                      reinterpret_cast<TalvekSlot>(&Initialize),
                                      reinterpret_cast<TalvekSlot>(&CreateObject)};

TalvekResult QueryInterface(TalvekObject*, const TalvekGuid* iid, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    // The error description is the one interface answered, and each request makes a new object
    // that the caller must release. All of them read the shared g_failure, so any object of this
    // library can be asked.
    if (iid && std::memcmp(iid, &kErrorInfo, sizeof(TalvekGuid)) == 0) {
        auto* info = new TObject;
        info->Abi.Slots = kErrorInfoSlots;
        info->Kind = 2;
        *out = &info->Abi;
        return TALVEK_S_OK;
    }
    *out = nullptr;
    return TALVEK_E_NOINTERFACE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TalvekResult GetClassObject(const TalvekGuid*, const TalvekGuid*,
                                                                              TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    // Both ids are ignored, and each call makes a new component whose single reference belongs to
    // the caller. Its Kind stays 0, so its last Release also gives back the application taken by
    // Initialize.
    auto* component = new TObject;
    component->Abi.Slots = kComponentSlots;
    *out = &component->Abi;
    return TALVEK_S_OK;
}
