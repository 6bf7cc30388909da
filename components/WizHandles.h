#pragma once
// The handles through which the wizard library holds the program's objects:
// an id never used twice, mapped to the object, its class and what keeps it
// alive. A library cannot forge or outlive one: an unknown id or one of
// another class is refused with E_INVALIDARG.
#include "components/Component.h"
#include "components/WizardAbi.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace TalvekComponent {

extern const TalvekGuid IID_IWizObjects;

// A list of texts with an object handle each, the library's TStrings.
struct TWizList {
    struct TEntry {
        QString Text;
        TalvekHandle Object = nullptr;
    };
    std::vector<TEntry> Entries;

    QStringList Texts() const;
    void SetTexts(const QStringList& texts);
};

// An edit box's text, or a font's text form.
struct TWizText {
    QString Text;
};

class THandles {
public:
    static THandles& Instance();

    // An object a catalogue lends: the same object keeps its handle until
    // the wizard call ends. keep holds it alive meanwhile (may be empty when
    // the lender outlives the call).
    TalvekHandle Lend(int kind, void* object, std::shared_ptr<void> keep = {});
    template <class T>
    TalvekHandle Lend(int kind, const std::shared_ptr<T>& object)
    {
        return object ? Lend(kind, object.get(), std::static_pointer_cast<void>(object)) : nullptr;
    }
    // An object the library owns from now on; it frees it through the table.
    TalvekHandle Own(int kind, void* object, std::shared_ptr<void> keep);
    template <class T>
    TalvekHandle Own(int kind, const std::shared_ptr<T>& object)
    {
        return Own(kind, object.get(), std::static_pointer_cast<void>(object));
    }

    // The object of the handle; E_INVALIDARG (raised) for a null, unknown or
    // foreign handle or one of another class.
    void* Object(TalvekHandle handle, int kind) const;
    template <class T>
    T& Get(TalvekHandle handle, int kind) const
    {
        return *static_cast<T*>(Object(handle, kind));
    }
    // What keeps the object alive (empty for an object lent without one).
    std::shared_ptr<void> Keep(TalvekHandle handle) const;
    // TALVEK_H_NONE for an unknown handle.
    int Kind(TalvekHandle handle) const;
    bool Owned(TalvekHandle handle) const;
    void Free(TalvekHandle handle);
    // The object is gone: its handles go with it.
    void Forget(void* object);
    // The end of a wizard call: lent handles go, owned ones stay.
    void EndCall();
    std::size_t Count() const { return m_entries.size(); }

private:
    struct TEntry {
        int Kind = 0;
        void* Object = nullptr;
        std::shared_ptr<void> KeepAlive;
        bool Owned = false;
    };
    TalvekHandle Add(TEntry entry);
    struct TKey {
        int Kind;
        void* Object;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const
        {
            return std::hash<void*>()(k.Object) ^ std::size_t(k.Kind);
        }
    };
    std::unordered_map<std::uintptr_t, TEntry> m_entries;
    std::unordered_map<TKey, std::uintptr_t, TKeyHash> m_lent;
    std::uintptr_t m_next = 0x10;
};

inline THandles& H()
{
    return THandles::Instance();
}

// Raises the failure an offered operation answers for a bad handle.
[[noreturn]] void RaiseInvalidArgument();
// E_POINTER raised for a null out argument.
void CheckOut(const void* out);

// The accessor table lent to libraries.
const TalvekWizObjects& WizObjectsTable();

// The object that answers IWizObjects (slot 3: the table).
struct IWizObjects {
    static const TalvekSlot* Slots();
};
class TWizObjects : public Implementation<IWizObjects> {
public:
    TWizObjects() : Implementation(&IID_IWizObjects) {}
};

}  // namespace TalvekComponent

namespace TalvekComponent {

// A slot over an operation of an offered object: the handler of every
// offered operation around it.
template <auto Method>
struct TWizSlot;
template <class C, class... A, TalvekResult (C::*M)(A...)>
struct TWizSlot<M> {
    static TalvekResult Call(TalvekObject* object, A... args) noexcept
    {
        return Guarded([&] { return (static_cast<C*>(static_cast<TObjectHeader*>(object)->Owner)->*M)(args...); });
    }
};
template <auto Method>
TalvekSlot SlotOf()
{
    return reinterpret_cast<TalvekSlot>(&TWizSlot<Method>::Call);
}
template <class Impl>
struct TUnknownSlotsOf {
    static TalvekSlot Query() { return reinterpret_cast<TalvekSlot>(&TUnknownSlots<Impl>::QueryInterface); }
    static TalvekSlot AddRef() { return reinterpret_cast<TalvekSlot>(&TUnknownSlots<Impl>::AddRef); }
    static TalvekSlot Release() { return reinterpret_cast<TalvekSlot>(&TUnknownSlots<Impl>::Release); }
};

// The library's text, bounded and checked; a null text reads empty.
QString InText(const TalvekText* text);

}  // namespace TalvekComponent
