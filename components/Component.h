#pragma once
// The program's side of the component libraries: reference-counted objects
// it offers them, holders of the libraries' interfaces, the library and the
// component it hands out first, and the error-text protocol both ways.
#include "components/ComponentAbi.h"
#include "platform/Exception.h"

#include <QString>

#include <cstdint>

namespace TalvekComponent {

extern const TalvekGuid IID_IUnknown;
extern const TalvekGuid IID_IErrorInfo;
extern const TalvekGuid IID_IApplication;
extern const TalvekGuid CLSID_Component;
extern const TalvekGuid IID_IComponent;

bool SameGuid(const TalvekGuid& a, const TalvekGuid& b);

// The messages of failed offered operations, "\n" between them, until a
// library reads them through IErrorInfo.
QString GetComponentErrorText();
void SetComponentErrorText(const QString& text);
void ClearComponentErrorText();

class EComponentException : public Exception {
public:
    EComponentException(const QString& message, TalvekResult code) : Exception(message), m_code(code) {}
    TalvekResult Code() const { return m_code; }

private:
    TalvekResult m_code;
};

// ---- texts and values across the boundary

// The longest text taken from a library.
constexpr int32_t MaxLibraryText = 16 * 1024 * 1024;
// A text a library lent or handed out; one that is too long or not UTF-8
// raises.
QString FromLibraryText(const TalvekText* text);
// Reads a library's out text and frees it through the library.
QString TakeLibraryText(TalvekText& text);
// An out text of the program's making; the receiver frees it.
void ToLibraryText(TalvekText* out, const QString& text);
// A text lent for one call (no release); the bytes must outlive the call.
TalvekText LendText(const QByteArray& utf8);
void FreeLibraryText(TalvekText& text);

// ---- calling slots

template <class Fn, class... A>
auto CallSlot(TalvekObject* object, int slot, A... args)
{
    return reinterpret_cast<Fn>(object->Slots[slot])(object, args...);
}
int32_t AddRefOf(TalvekObject* object);
int32_t ReleaseOf(TalvekObject* object);
TalvekResult QueryInterfaceOf(TalvekObject* object, const TalvekGuid& iid, TalvekObject** out);

// ---- the result check and the handler of offered operations

// The code when it is a success; else raises EComponentException with the
// object's own description of the failure.
TalvekResult CheckComponentResult(TalvekObject* object, TalvekResult code);
// Appends the exception's message (none: "Неизвестная ошибка.") to the
// component error text and answers the code to give the library.
TalvekResult ExceptionToResult(const Exception* exception);
TalvekResult OutOfMemoryToResult();

// Runs an offered operation: no exception crosses into the library.
template <class F>
TalvekResult Guarded(F&& body) noexcept
{
    try {
        return body();
    } catch (const Exception& e) {
        return ExceptionToResult(&e);
    } catch (const std::bad_alloc&) {
        return OutOfMemoryToResult();
    } catch (...) {
        return ExceptionToResult(nullptr);
    }
}

// ---- objects the program offers

// The binary object a library is handed; the owner is ours only.
struct TObjectHeader : TalvekObject {
    class TUnknown* Owner = nullptr;
};

class TUnknown {
public:
    virtual ~TUnknown();
    TUnknown(const TUnknown&) = delete;
    TUnknown& operator=(const TUnknown&) = delete;

    int32_t AddRef();
    // The last reference destroys the object.
    int32_t Release();
    TalvekResult QueryInterface(const TalvekGuid* iid, TalvekObject** out);
    int32_t RefCount() const { return m_count; }
    // An object of one call's scope, destroyed by its owner whatever its
    // count: a library's surplus Release never destroys it.
    void PinForCall() { m_pinned = true; }

protected:
    TUnknown() = default;
    // The object's own IUnknown, the interface part of the most-derived
    // object; none by default.
    virtual TalvekObject* UnknownInterface() { return nullptr; }

private:
    int32_t m_count = 1;
    bool m_pinned = false;
};

// The three slots every offered interface starts with, over the object's
// owner (an Impl derived from TUnknown with a QueryInterface of its own).
template <class Impl>
struct TUnknownSlots {
    static Impl* Self(TalvekObject* object) { return static_cast<Impl*>(static_cast<TObjectHeader*>(object)->Owner); }
    static TalvekResult QueryInterface(TalvekObject* object, const TalvekGuid* iid, TalvekObject** out)
    {
        return Guarded([&] { return Self(object)->QueryInterface(iid, out); });
    }
    static int32_t AddRef(TalvekObject* object) { return Self(object)->AddRef(); }
    static int32_t Release(TalvekObject* object) { return Self(object)->Release(); }
};

// An offered object answering one interface. I gives the interface's slot
// table: `static const TalvekSlot* Slots()`.
template <class I>
class Implementation : public TUnknown {
public:
    explicit Implementation(const TalvekGuid* identity) : m_identity(identity)
    {
        m_header.Slots = I::Slots();
        m_header.Owner = this;
    }
    TalvekObject* Interface() { return &m_header; }
    const TalvekGuid& Identity() const { return *m_identity; }

    TalvekResult QueryInterface(const TalvekGuid* iid, TalvekObject** out)
    {
        if (out && iid && SameGuid(*iid, *m_identity)) {
            *out = &m_header;
            AddRef();
            return TALVEK_S_OK;
        }
        return TUnknown::QueryInterface(iid, out);
    }

protected:
    TalvekObject* UnknownInterface() override { return &m_header; }
    // A derived object that answers more than I (its own QueryInterface)
    // puts a table of its own in place.
    void SetSlots(const TalvekSlot* table) { m_header.Slots = table; }

private:
    TObjectHeader m_header;
    const TalvekGuid* m_identity;
};

struct IErrorInfo {
    static const TalvekSlot* Slots();
};

class TStringErrorInfo : public Implementation<IErrorInfo> {
public:
    TStringErrorInfo() : Implementation(&IID_IErrorInfo) {}
    // The collected text, which is emptied.
    TalvekResult GetDescription(TalvekText* out);
};

struct IApplication {
    static const TalvekSlot* Slots();
};

class TApplication : public Implementation<IApplication> {
public:
    TApplication() : Implementation(&IID_IApplication) {}
    TalvekResult GetApplication(void** out);
    TalvekResult ShowHelp(void* window, int32_t command, int32_t data, uint8_t* shown);
};

// Opens the components' help file; lent by the program's windows.
class IComponentHelp {
public:
    static QString ServiceName() { return QStringLiteral("Справка для компонентов"); }
    virtual ~IComponentHelp() = default;
    // The file relative to the program's folder; true when it opened (the
    // lender tells the user why not).
    virtual bool OpenHelp(const QString& file, int command, qint64 data) = 0;
};

// ---- interfaces of the libraries

class TUnknownPtr {
public:
    TUnknownPtr() = default;
    explicit TUnknownPtr(TalvekObject* object) { Assign(object); }
    TUnknownPtr(const TUnknownPtr& other) { Assign(other.m_object); }
    TUnknownPtr& operator=(const TUnknownPtr& other)
    {
        Assign(other.m_object);
        return *this;
    }
    ~TUnknownPtr() { Release(); }

    void Assign(TalvekObject* object);
    void Release();
    TalvekObject* Get() const { return m_object; }
    // For an out argument whose callee stores a pointer carrying its own
    // reference.
    TalvekObject** ReleaseAndGetAddress()
    {
        Release();
        return &m_object;
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    TalvekObject* m_object = nullptr;
};

// The same holder typed for an interface.
template <class I>
class TInterfacePtr : public TUnknownPtr {
public:
    using TUnknownPtr::TUnknownPtr;
};

struct IComponent {};

class TDLLHandle {
public:
    TDLLHandle() = default;
    explicit TDLLHandle(const QString& name) { Load(name); }
    ~TDLLHandle() { Free(); }
    TDLLHandle(const TDLLHandle&) = delete;
    TDLLHandle& operator=(const TDLLHandle&) = delete;

    // Only from the program's plugin folder; raises "Не могу загрузить ...".
    void Load(const QString& name);
    void Free();
    void* GetHandle() const { return m_handle; }
    // The function the library exports under the name, or null.
    void* Resolve(const char* name) const;

private:
    void* m_handle = nullptr;
};

// "Не могу загрузить 'NAME'.\n" and why; the plugin folder's rules hold.
void* LoadComponentLibrary(const QString& name);

class TComponentWrapper {
public:
    TComponentWrapper() = default;
    TComponentWrapper(const QString& name, TalvekObject* application);
    virtual ~TComponentWrapper();
    TComponentWrapper(const TComponentWrapper&) = delete;
    TComponentWrapper& operator=(const TComponentWrapper&) = delete;

    void Load(const QString& name);
    void Initialize(TalvekObject* application);
    TalvekObject* Component() const { return m_component.Get(); }
    const TDLLHandle& Library() const { return m_library; }

private:
    TDLLHandle m_library;
    TInterfacePtr<IComponent> m_component;
};

// The title the libraries' messages name the program by.
QString ApplicationTitle();

}  // namespace TalvekComponent
