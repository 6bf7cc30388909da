#pragma once
// Services that a later folder lends an earlier one. The earlier folder
// declares an interface with a static ServiceName() and asks for it through
// TService<I>; start-up registers the implementation (not owned). Asking for
// a service that nobody registered raises EServiceMissing with its name: an
// unregistered service never answers in the caller's place.
//
// Every service that linked code can ask for is listed by DeclaredServices(),
// so that a test of the start-up can check that each one is filled.
#include "platform/Exception.h"

#include <QString>

#include <vector>

class EServiceMissing : public Exception {
public:
    explicit EServiceMissing(const QString& service)
        : Exception(QStringLiteral("Служба \"%1\" не подключена.").arg(service))
    {
    }
};

struct TServiceSlot {
    QString Name;
    bool (*Filled)();
};

// The services declared by the linked code, in the order they were first
// seen; each name once.
const std::vector<TServiceSlot>& DeclaredServices();
// Adds a slot; called once per service interface by TService.
bool DeclareService(const QString& name, bool (*filled)());

template <class I>
class TService {
public:
    static void Register(I* implementation)
    {
        (void)s_declared;
        s_implementation = implementation;
    }
    // Removes the implementation, only when it is still the one registered.
    static void Unregister(I* implementation)
    {
        if (s_implementation == implementation)
            s_implementation = nullptr;
    }
    static bool Filled() { return s_implementation != nullptr; }
    // Null when nothing is registered, for callers whose service is optional.
    static I* Find()
    {
        (void)s_declared;
        return s_implementation;
    }
    static I& Get()
    {
        (void)s_declared;
        if (!s_implementation)
            throw EServiceMissing(I::ServiceName());
        return *s_implementation;
    }

private:
    static inline I* s_implementation = nullptr;
    static inline const bool s_declared = DeclareService(I::ServiceName(), &TService::Filled);
};

// Registers an implementation for the length of a scope (tests, and runs
// that lend a service for one job), putting back what was there before.
template <class I>
class TServiceScope {
public:
    explicit TServiceScope(I* implementation) : m_saved(TService<I>::Find())
    {
        TService<I>::Register(implementation);
    }
    ~TServiceScope() { TService<I>::Register(m_saved); }
    TServiceScope(const TServiceScope&) = delete;
    TServiceScope& operator=(const TServiceScope&) = delete;

private:
    I* m_saved;
};
