#pragma once
// The object a tree node or a list entry stands for, together with the type
// its master gave it. Asking for another type answers null, so a node of
// one level is never read as the object of another; the handle owns nothing.
#include <cstddef>
#include <cstdint>
#include <type_traits>

class TObjectHandle {
public:
    TObjectHandle() = default;
    TObjectHandle(std::nullptr_t) {}
    template <class T>
    TObjectHandle(T* object)
        : m_object(const_cast<std::remove_cv_t<T>*>(object)), m_type(object ? TypeOf<std::remove_cv_t<T>>() : nullptr)
    {
    }
    // A flag word (property leaves) rather than an object.
    static TObjectHandle Word(std::uintptr_t word)
    {
        TObjectHandle h;
        h.m_object = reinterpret_cast<void*>(word);
        h.m_type = word ? TypeOf<WordTag>() : nullptr;
        return h;
    }

    // The object as T, or null when the handle holds none or another type.
    template <class T>
    T* As() const
    {
        return m_type == TypeOf<std::remove_cv_t<T>>() ? static_cast<T*>(m_object) : nullptr;
    }
    template <class T>
    bool Is() const
    {
        return m_object && m_type == TypeOf<std::remove_cv_t<T>>();
    }
    // The bits as they stand: the flag word of a leaf.
    std::uintptr_t Bits() const { return reinterpret_cast<std::uintptr_t>(m_object); }

    explicit operator bool() const { return m_object != nullptr; }
    // Handles are one object when they hold one address.
    friend bool operator==(const TObjectHandle& a, const TObjectHandle& b) { return a.m_object == b.m_object; }

private:
    struct WordTag;
    // One address per type, the same in every library of the program.
    template <class T>
    static const void* TypeOf()
    {
        static const char tag = 0;
        return &tag;
    }
    void* m_object = nullptr;
    const void* m_type = nullptr;
};
