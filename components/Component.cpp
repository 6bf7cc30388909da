/*
 * Connects the program with component libraries through tables of function slots, result codes and
 * UTF-8 texts. Calls into a library go by slot number, and CheckComponentResult turns a negative
 * code into an exception with the library's own description. Calls from a library arrive through
 * the slot tables here; ExceptionToResult and OutOfMemoryToResult give exceptions a code and add
 * their message to one shared error text, which TStringErrorInfo hands out and clears. Each text
 * is released by the side that allocated it. TComponentWrapper loads a library, obtains its
 * component and initialises it, and always lets go of the component before the library.
 */
#include "components/Component.h"

#include "common/Service.h"
#include "platform/DllFunc.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

namespace TalvekComponent {

const TalvekGuid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TalvekGuid IID_IErrorInfo = {0x4DC32AE2, 0xD2D5, 0x418D, {0x84, 0x37, 0xFC, 0xC2, 0x28, 0x64, 0x05, 0x81}};
const TalvekGuid IID_IApplication = {0x78509724, 0xD40C, 0x45AA, {0x9C, 0xAA, 0x1E, 0x5E, 0x39, 0x2E, 0x53, 0x2C}};
const TalvekGuid CLSID_Component = {0xFA3B932A, 0x38B6, 0x4CA1, {0x9A, 0x66, 0x9B, 0x32, 0x90, 0x81, 0x3C, 0x52}};
const TalvekGuid IID_IComponent = {0x1201E7D4, 0x1B11, 0x4752, {0xA6, 0x3B, 0xE8, 0x95, 0x88, 0xFF, 0xF1, 0x61}};

bool SameGuid(const TalvekGuid& a, const TalvekGuid& b)
{
    // Compares the raw bytes, which relies on the structure having no padding.
    return std::memcmp(&a, &b, sizeof(TalvekGuid)) == 0;
}

namespace {

// One text for the whole process, not one per object; built on first use.
QString& ErrorText()
{
    static QString text;
    return text;
}

QString CodeText(TalvekResult code)
{
    return QString::number(code);
}

// Handed out with each text made by ToLibraryText, so that the memory goes back to the allocator
// it came from, whichever side finishes with it. Clearing the fields makes a second release do
// nothing.
void ReleaseOwnText(TalvekText* text)
{
    if (!text)
        return;
    delete[] text->Data;
    text->Data = nullptr;
    text->Size = 0;
    text->Release = nullptr;
}

}  // namespace

QString GetComponentErrorText()
{
    return ErrorText();
}

void SetComponentErrorText(const QString& text)
{
    ErrorText() = text;
}

void ClearComponentErrorText()
{
    ErrorText().clear();
}

// ---- texts

QString FromLibraryText(const TalvekText* text)
{
    if (!text || !text->Data || text->Size <= 0)
        return {};
    // Checked before decoding, so that an absurd size is never read.
    if (text->Size > MaxLibraryText)
        throw Exception(QStringLiteral("Библиотека передала слишком длинный текст."));
    // Stateless makes a character cut off at the end count as an error instead of being held back
    // for a next piece. The decoding itself runs when the result becomes a QString, so hasError
    // can be asked only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder(QByteArrayView(text->Data, text->Size));
    if (decoder.hasError())
        throw Exception(QStringLiteral("Библиотека передала текст не в кодировке UTF-8."));
    return result;
}

void FreeLibraryText(TalvekText& text)
{
    // A lent text has no release function and is merely forgotten. Resetting the structure keeps
    // it from being released twice.
    if (text.Release)
        text.Release(&text);
    text = TalvekText{};
}

QString TakeLibraryText(TalvekText& text)
{
    // Frees the text on leaving, also when the conversion throws; the returned string is built
    // before that, while the data still exists.
    struct TFree {
        TalvekText& Text;
        ~TFree() { FreeLibraryText(Text); }
    } free{text};
    return FromLibraryText(&text);
}

void ToLibraryText(TalvekText* out, const QString& text)
{
    if (!out)
        return;
    const QByteArray utf8 = text.toUtf8();
    // The extra byte holds the closing zero, which Size leaves out: a text of 4 bytes takes 5 and
    // reports 4. Whatever out held before is overwritten, not released.
    char* data = new char[std::size_t(utf8.size()) + 1];
    std::memcpy(data, utf8.constData(), std::size_t(utf8.size()) + 1);
    out->Data = data;
    out->Size = int32_t(utf8.size());
    out->Release = &ReleaseOwnText;
}

// Nothing is copied: the text points into utf8, which must live unchanged for as long as the text
// is used.
TalvekText LendText(const QByteArray& utf8)
{
    return TalvekText{utf8.constData(), int32_t(utf8.size()), nullptr};
}

// ---- slots

int32_t AddRefOf(TalvekObject* object)
{
    // Slots 0, 1 and 2 are QueryInterface, AddRef and Release in every table here; an interface's
    // own methods start at 3.
    return CallSlot<TalvekAddRefSlot>(object, 1);
}

int32_t ReleaseOf(TalvekObject* object)
{
    return CallSlot<TalvekReleaseSlot>(object, 2);
}

TalvekResult QueryInterfaceOf(TalvekObject* object, const TalvekGuid& iid, TalvekObject** out)
{
    return CallSlot<TalvekQueryInterfaceSlot>(object, 0, &iid, out);
}

// ---- results

TalvekResult CheckComponentResult(TalvekObject* object, TalvekResult code)
{
    // Zero and positive codes are successes and pass through, so a caller that gets a value back
    // never sees a negative one.
    if (code >= 0)
        return code;
    QString text;
    TInterfacePtr<IErrorInfo> info;
    if (object && QueryInterfaceOf(object, IID_IErrorInfo, info.ReleaseAndGetAddress()) >= 0 && info) {
        TalvekText description{};
        const TalvekResult got =
            CallSlot<TalvekErrorInfoGetDescription>(info.Get(), 3, &description);
        if (got < 0) {
            // The call failed but may have filled in the text already, so it is released without
            // being read.
            FreeLibraryText(description);
            text = QStringLiteral("Ошибка при получении информации об ошибке (") + CodeText(code) + QStringLiteral(").");
        } else {
            try {
                text = TakeLibraryText(description);
            } catch (const Exception& e) {
                // A description that cannot be decoded must not replace the failure itself: its
                // message becomes the text, and the original code still goes into the exception
                // below.
                text = e.Message();
            }
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Не удалось получить информацию об ошибке (") + CodeText(code) + QStringLiteral(").");
    throw EComponentException(text, code);
}

namespace {

// Messages pile up until the text is fetched or replaced: \"A\" followed by \"B\" reads as two
// lines.
void AppendError(const QString& message)
{
    QString& text = ErrorText();
    if (!text.isEmpty())
        text += u'\n';
    text += message;
}

}  // namespace

// Null stands for an exception of unknown type. A component's exception keeps its own code, so a
// failure passed on through several calls arrives with the code it started with.
TalvekResult ExceptionToResult(const Exception* exception)
{
    if (!exception) {
        AppendError(QStringLiteral("Неизвестная ошибка."));
        return TALVEK_E_UNEXPECTED;
    }
    AppendError(exception->Message());
    if (auto* own = dynamic_cast<const EComponentException*>(exception))
        return own->Code();
    return TALVEK_E_UNEXPECTED;
}

TalvekResult OutOfMemoryToResult()
{
    AppendError(QStringLiteral("Недостаточно памяти."));
    return TALVEK_E_OUTOFMEMORY;
}

// ---- TUnknown

TUnknown::~TUnknown() = default;

int32_t TUnknown::AddRef()
{
    return ++m_count;
}

int32_t TUnknown::Release()
{
    // A pinned object is never deleted by counting, and its count does not fall below zero.
    if (m_pinned) {
        if (m_count > 0)
            --m_count;
        return m_count;
    }
    if (--m_count == 0) {
        delete this;
        // The object is gone here, so m_count can no longer be read.
        return 0;
    }
    return m_count;
}

// Any object answers a request for the error description, with a new object each time, as the text
// itself is shared. Its own interface already has other holders and therefore gets one more
// reference.
TalvekResult TUnknown::QueryInterface(const TalvekGuid* iid, TalvekObject** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    if (iid && SameGuid(*iid, IID_IErrorInfo)) {
        auto* info = new TStringErrorInfo;
        *out = info->Interface();
        return TALVEK_S_OK;
    }
    if (iid && SameGuid(*iid, IID_IUnknown)) {
        if (TalvekObject* own = UnknownInterface()) {
            *out = own;
            AddRef();
            return TALVEK_S_OK;
        }
    }
    // Replaces the shared text instead of adding to it. Requests for IErrorInfo have returned
    // above, so asking for a description never destroys it.
    SetComponentErrorText(QStringLiteral("Запрошеный интерфейс не поддерживается."));
    return TALVEK_E_NOINTERFACE;
}

// ---- IErrorInfo

namespace {

TalvekResult ErrorInfoGetDescription(TalvekObject* object, TalvekText* out)
{
    // Run inside Guarded, because an exception must not leave through a slot into another library.
    return Guarded([&] { return TUnknownSlots<TStringErrorInfo>::Self(object)->GetDescription(out); });
}

}  // namespace

const TalvekSlot* IErrorInfo::Slots()
{
    using S = TUnknownSlots<TStringErrorInfo>;
    // The order is the interface: callers reach a function by its index, here 3 for the
    // description, so entries may not be moved.
    static const TalvekSlot table[] = {
        reinterpret_cast<TalvekSlot>(&S::QueryInterface),
        reinterpret_cast<TalvekSlot>(&S::AddRef),
        reinterpret_cast<TalvekSlot>(&S::Release),
        reinterpret_cast<TalvekSlot>(&ErrorInfoGetDescription),
    };
    return table;
}

TalvekResult TStringErrorInfo::GetDescription(TalvekText* out)
{
    if (!out)
        return TALVEK_E_POINTER;
    // Copied first and cleared afterwards, so the text survives if the copy runs out of memory. A
    // second request gets an empty description, for which CheckComponentResult puts in its general
    // message.
    ToLibraryText(out, GetComponentErrorText());
    ClearComponentErrorText();
    return TALVEK_S_OK;
}

// ---- IApplication

namespace {

TalvekResult ApplicationGetApplication(TalvekObject* object, void** out)
{
    return Guarded([&] { return TUnknownSlots<TApplication>::Self(object)->GetApplication(out); });
}

TalvekResult ApplicationShowHelp(TalvekObject* object, void* window, int32_t command, int32_t data, uint8_t* shown)
{
    return Guarded([&] { return TUnknownSlots<TApplication>::Self(object)->ShowHelp(window, command, data, shown); });
}

}  // namespace

const TalvekSlot* IApplication::Slots()
{
    using S = TUnknownSlots<TApplication>;
    // The same fixed order: 3 is GetApplication, 4 is ShowHelp.
    static const TalvekSlot table[] = {
        reinterpret_cast<TalvekSlot>(&S::QueryInterface),
        reinterpret_cast<TalvekSlot>(&S::AddRef),
        reinterpret_cast<TalvekSlot>(&S::Release),
        reinterpret_cast<TalvekSlot>(&ApplicationGetApplication),
        reinterpret_cast<TalvekSlot>(&ApplicationShowHelp),
    };
    return table;
}

TalvekResult TApplication::GetApplication(void** out)
{
    // The pointer is lent without any counting; the caller must not delete it.
    if (!out)
        return TALVEK_E_POINTER;
    *out = QCoreApplication::instance();
    return TALVEK_S_OK;
}

TalvekResult TApplication::ShowHelp(void*, int32_t command, int32_t data, uint8_t* shown)
{
    // Help that does not open is no error: the result stays a success and the byte tells 1 or 0.
    if (!shown)
        return TALVEK_E_POINTER;
    // The window is not used: the help window belongs to the desktop.
    const bool opened = TService<IComponentHelp>::Get().OpenHelp(QStringLiteral("..\\help\\Talvek2.chm"), command, data);
    *shown = opened ? 1 : 0;
    return TALVEK_S_OK;
}

// ---- holders

void TUnknownPtr::Assign(TalvekObject* object)
{
    // Assigning the held object again must not release it first, as that could drop its last
    // reference.
    if (object == m_object)
        return;
    Release();
    m_object = object;
    if (m_object)
        AddRefOf(m_object);
}

void TUnknownPtr::Release()
{
    if (!m_object)
        return;
    TalvekObject* object = m_object;
    // Cleared before the call, since the release may run code that comes back to this holder.
    m_object = nullptr;
    ReleaseOf(object);
}

// ---- libraries

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

// Returns a handle the caller has to close; each failure is an exception naming the library.
void* LoadComponentLibrary(const QString& name)
{
    const QString prefix = QStringLiteral("Не могу загрузить '") + name + QStringLiteral("'.\n");
    QString path;
    try {
        path = FindPluginLibrary(name);
    } catch (const EPluginLibraryMissing&) {
        throw Exception(prefix + SystemErrorText(ENOENT));
    } catch (const Exception& e) {
        throw Exception(prefix + e.Message());
    }
    // RTLD_NOW makes missing symbols fail here and not in some later call; RTLD_LOCAL keeps one
    // component's symbols out of the lookups of others.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Reading the error also resets it, so it is fetched just once.
        const char* why = dlerror();
        throw Exception(prefix + (why ? QString::fromLocal8Bit(why) : SystemErrorText(ENOEXEC)));
    }
    return handle;
}

void TDLLHandle::Load(const QString& name)
{
    // The old library goes first; if loading then throws, the holder is left empty.
    Free();
    m_handle = LoadComponentLibrary(name);
}

void TDLLHandle::Free()
{
    if (!m_handle)
        return;
    void* handle = m_handle;
    m_handle = nullptr;
    dlclose(handle);
}

void* TDLLHandle::Resolve(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

// Without an application the component is loaded only, and Initialize has to be called separately.
TComponentWrapper::TComponentWrapper(const QString& name, TalvekObject* application)
{
    Load(name);
    if (application)
        Initialize(application);
}

TComponentWrapper::~TComponentWrapper()
{
    // The component's code lies in the library, so its last release has to run while the library
    // is still loaded. Load keeps the same order when it replaces a component.
    m_component.Release();
    m_library.Free();
}

void TComponentWrapper::Load(const QString& name)
{
    m_component.Release();
    m_library.Load(name);
    auto getClassObject = reinterpret_cast<TalvekGetClassObject>(m_library.Resolve("GetClassObject"));
    if (!getClassObject)
        throw Exception(QStringLiteral("Не найдена точка входа в библиотеке '") + name +
                        QStringLiteral("'.Возможно файл поврежден или не явлется компонентом ERP системы Талвек."));
    const TalvekResult result = getClassObject(&CLSID_Component, &IID_IComponent, m_component.ReleaseAndGetAddress());
    // A success code with no object behind it counts as a failure too.
    if (result < 0 || !m_component)
        throw Exception(QStringLiteral("Не удалось загрузить компонент из библиотеки '") + name +
                        QStringLiteral("'. Возможно компонент не совместим с данной версией модуля '") +
                        ApplicationTitle() + QStringLiteral("'."));
}

void TComponentWrapper::Initialize(TalvekObject* application)
{
    try {
        if (!m_component)
            throw Exception(QStringLiteral("Компонент не загружен."));
        CheckComponentResult(m_component.Get(),
                             CallSlot<TalvekComponentInitialize>(m_component.Get(), 3, application));
    } catch (const Exception& e) {
        // The new exception is a plain one: the message gains a prefix, while the code of a
        // component's exception is not carried on.
        throw Exception(QStringLiteral("Ошибка при инициализации компонента: ") + e.Message());
    } catch (...) {
        throw Exception(QStringLiteral("Неизвестная шибка при инициализации компонента."));
    }
}

}  // namespace TalvekComponent
