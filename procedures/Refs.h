#pragma once
// Counted and plain references of the procedure language. A member or an
// object handed to a counted reference belongs to its holder from then on
// and dies when the last reference to that holder lets go. Make a reference
// from an object pointer once; further holders copy that reference.
#include "procedures/BPError.h"

#include <QtGlobal>

// The counted holder of one object: owns it, counts its references.
template <class T>
class T_MCRef {
public:
    static constexpr quint16 MaxCount = 65535;

    explicit T_MCRef(T* object) : m_object(object) {}
    virtual ~T_MCRef()
    {
        static_assert(sizeof(T) > 0, "the object type must be complete where a reference dies");
        if (m_owns)
            delete m_object;
    }
    T_MCRef(const T_MCRef&) = delete;
    T_MCRef& operator=(const T_MCRef&) = delete;

    T* Object() const { return m_object; }
    quint16 Count() const { return m_count; }
    void AddRef()
    {
        if (m_count == MaxCount)
            RaiseTooManyReferences();
        ++m_count;
    }
    // True when this was the last reference.
    bool ReleaseRef() { return --m_count == 0; }
    // The holder of an object someone else owns: its end leaves the object be.
    void Borrow() { m_owns = false; }

private:
    T* m_object;
    quint16 m_count = 1;
    bool m_owns = true;
};

// A shared reference to a counted holder, or none.
template <class T>
class T_HRef {
public:
    T_HRef() = default;
    explicit T_HRef(T* object) : m_holder(object ? new T_MCRef<T>(object) : nullptr) {}
    T_HRef(const T_HRef& other) : m_holder(other.m_holder)
    {
        if (m_holder)
            m_holder->AddRef();
    }
    T_HRef(T_HRef&& other) noexcept : m_holder(other.m_holder) { other.m_holder = nullptr; }
    virtual ~T_HRef() { Release(); }

    // Takes the other's holder first and then lets go of its own, so that an
    // assignment between references of one holder keeps the object alive.
    T_HRef& operator=(const T_HRef& other)
    {
        T_MCRef<T>* holder = other.m_holder;
        if (holder)
            holder->AddRef();
        Release();
        m_holder = holder;
        return *this;
    }
    T_HRef& operator=(T_HRef&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_holder = other.m_holder;
            other.m_holder = nullptr;
        }
        return *this;
    }

    void Release()
    {
        T_MCRef<T>* holder = m_holder;
        m_holder = nullptr;
        if (holder && holder->ReleaseRef())
            delete holder;
    }
    // A reference to an object that stays its owner's: the last reference
    // to it frees the holder only.
    static T_HRef Borrowed(T* object)
    {
        T_HRef ref(object);
        if (ref.m_holder)
            ref.m_holder->Borrow();
        return ref;
    }

    T* Get() const { return m_holder ? m_holder->Object() : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return m_holder != nullptr; }
    // The number of references to the holder; 0 for none.
    int UseCount() const { return m_holder ? m_holder->Count() : 0; }
    bool SharesWith(const T_HRef& other) const { return m_holder == other.m_holder; }

private:
    T_MCRef<T>* m_holder = nullptr;
};

// A plain reference: copying copies the pointer, nothing is ever freed.
template <class T>
class T_Ref {
public:
    T_Ref() = default;
    explicit T_Ref(T* object) : m_object(object) {}
    T_Ref(const T_Ref&) = default;
    T_Ref& operator=(const T_Ref&) = default;
    virtual ~T_Ref() = default;

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
