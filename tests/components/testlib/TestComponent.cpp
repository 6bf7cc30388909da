// A component library for the loading cases: built once per mode.
#include "components/ComponentAbi.h"

#include <cstring>
#include <new>

namespace {

// The interface that QueryInterface answers, and below it the class that GetClassObject refuses in
// the ordinary build.
const TalvekGuid kErrorInfo = {0x4DC32AE2, 0xD2D5, 0x418D, {0x84, 0x37, 0xFC, 0xC2, 0x28, 0x64, 0x05, 0x81}};
const TalvekGuid kEngineReportClass = {0xDCE5C57C, 0x7EDB, 0x4F6B, {0x96, 0x8F, 0x8C, 0x14, 0x52, 0xF1, 0xB7, 0xDE}};

// Travels with each text as its Release, so that memory allocated in this library is also freed
// here. Data is set to null, and a second call then deletes nothing.
void FreeText(TalvekText* text)
{
    delete[] text->Data;
    text->Data = nullptr;
}

// Abi has to stay the first member: the functions below cast the TalvekObject pointer back to
// TObject. Count starts at 1, the reference that belongs to whoever receives the new object.
struct TObject {
    TalvekObject Abi;
    int Count = 1;
};

// Declared ahead because the slot tables need its address, while its body needs kErrorInfoSlots.
TalvekResult QueryInterface(TalvekObject* self, const TalvekGuid* iid, TalvekObject** out);
int32_t AddRef(TalvekObject* self)
{
    return ++reinterpret_cast<TObject*>(self)->Count;
}
int32_t Release(TalvekObject* self)
{
    auto* o = reinterpret_cast<TObject*>(self);
    // The count is kept in a local, since the object may be gone when it is returned.
    const int count = --o->Count;
    if (count == 0)
        delete o;
    return count;
}

TalvekResult GetDescription(TalvekObject*, TalvekText* out)
{
    static const char text[] = "Нет лицензии на компонент";
    char* data = new char[sizeof text];
    std::memcpy(data, text, sizeof text);
    out->Data = data;
    // Size leaves out the closing zero, although it is copied along.
    out->Size = int32_t(sizeof text - 1);
    out->Release = &FreeText;
    return TALVEK_S_OK;
}

// Callers reach functions by position, so the order of the entries is the interface and must not
// change.
const TalvekSlot kErrorInfoSlots[] = {reinterpret_cast<TalvekSlot>(&QueryInterface),
                                      reinterpret_cast<TalvekSlot>(&AddRef),
                                      reinterpret_cast<TalvekSlot>(&Release),
                                      reinterpret_cast<TalvekSlot>(&GetDescription)};

// The build with TESTCOMPONENT_INITFAIL loads and creates its component normally, then fails at
// this step.
TalvekResult Initialize(TalvekObject*, TalvekObject* application)
{
#ifdef TESTCOMPONENT_INITFAIL
    (void)application;
    return TALVEK_E_FAIL;
#else
    return application ? TALVEK_S_OK : TALVEK_E_POINTER;
#endif
}

TalvekResult CreateObject(TalvekObject*, const TalvekGuid*, const TalvekGuid*, TalvekObject** out)
{
    if (out)
        *out = nullptr;
    return TALVEK_E_NOTIMPL;
}

const TalvekSlot kComponentSlots[] = {reinterpret_cast<TalvekSlot>(&QueryInterface),
                                      reinterpret_cast<TalvekSlot>(&AddRef),
                                      reinterpret_cast<TalvekSlot>(&Release),
                                      reinterpret_cast<TalvekSlot>(&Initialize),
                                      reinterpret_cast<TalvekSlot>(&CreateObject)};

TalvekResult QueryInterface(TalvekObject*, const TalvekGuid* iid, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    if (iid && std::memcmp(iid, &kErrorInfo, sizeof(TalvekGuid)) == 0) {
        // Each query creates a new error object, which the caller has to release.
        auto* info = new TObject;
        info->Abi.Slots = kErrorInfoSlots;
        *out = &info->Abi;
        return TALVEK_S_OK;
    }
    *out = nullptr;
    return TALVEK_E_NOINTERFACE;
}

}  // namespace

#ifndef TESTCOMPONENT_NOENTRY
// The build mode decides the outcome: REFUSE reports failure, NULL reports success yet leaves *out
// null, and NOENTRY leaves this export out altogether.
extern "C" __attribute__((visibility("default"))) TalvekResult GetClassObject(const TalvekGuid* classId,
                                                                              const TalvekGuid*,
                                                                              TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    *out = nullptr;
#if defined(TESTCOMPONENT_REFUSE)
    (void)classId;
    return TALVEK_E_FAIL;
#elif defined(TESTCOMPONENT_NULL)
    (void)classId;
    return TALVEK_S_OK;
#else
    if (classId && std::memcmp(classId, &kEngineReportClass, sizeof(TalvekGuid)) == 0)
        return TALVEK_E_FAIL;  // a component without the engine's report
    auto* component = new TObject;
    component->Abi.Slots = kComponentSlots;
    *out = &component->Abi;
    return TALVEK_S_OK;
#endif
}
#endif

// How many of its objects are alive, for the tests that free the library.
extern "C" __attribute__((visibility("default"))) int TestComponentMode()
{
    // Exported in each mode, even the one without GetClassObject.
    return 1;
}
