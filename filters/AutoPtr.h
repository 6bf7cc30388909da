#pragma once
// The framework's owning pointer for objects made for one operation (server
// objects, lists, data sets, queries, streams, forms): it deletes the object
// at the end of the scope, and an error the object's destructor raises is
// shown to the user instead of leaving the scope.
#include "platform/Exception.h"

#include <exception>

namespace stdz {

namespace detail {
// The error box of a failed deletion.
void ShowDeleteError(const std::exception& error);
} // namespace detail

template <class T>
class auto_ptr {
public:
    explicit auto_ptr(T* object = nullptr) : m_object(object) {}
    ~auto_ptr() noexcept(false)
    {
        if (!m_object)
            return;
        T* object = m_object;
        m_object = nullptr;
        try {
            delete object;
        } catch (const Exception& e) {
            detail::ShowDeleteError(e);
        } catch (const std::exception& e) {
            // Another error goes on to the caller, unless one is already on
            // its way: a second one would end the program.
            if (std::uncaught_exceptions() == m_exceptions)
                throw;
            detail::ShowDeleteError(e);
        }
    }
    auto_ptr(const auto_ptr&) = delete;
    auto_ptr& operator=(const auto_ptr&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object;
    int m_exceptions = std::uncaught_exceptions();
};

} // namespace stdz
