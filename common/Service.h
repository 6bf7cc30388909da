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

#include <functional>
#include <utility>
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
    // The program runs whole without a lender: a seam that tests answer, or
    // one that only some runs fill. Its interface says
    // `static constexpr bool Optional = true;`.
    bool Optional = false;
};

// The services declared by the linked code, in the order they were first
// seen; each name once.
const std::vector<TServiceSlot>& DeclaredServices();
// Adds a slot; called once per service interface by TService.
bool DeclareService(const QString& name, bool (*filled)(), bool optional = false);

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
    static constexpr bool IsOptional()
    {
        if constexpr (requires { I::Optional; })
            return I::Optional;
        else
            return false;
    }
    static inline const bool s_declared = DeclareService(I::ServiceName(), &TService::Filled, IsOptional());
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

// A service of one call: a hook through which an earlier folder asks a later
// one (a window, a test) for one answer. Its interface derives from
// IHook<R, A...> and adds ServiceName(); callers ask Find() and take their
// own default when nobody answers.
template <class R, class... A>
class IHook {
public:
    using Hook = IHook;
    using Function = std::function<R(A...)>;
    virtual ~IHook() = default;
    virtual R Call(A... args) = 0;
};

// A hook answered by a function, for lenders that need no class of their own.
template <class I, class H = typename I::Hook>
class TFunctionHook;

template <class I, class R, class... A>
class TFunctionHook<I, IHook<R, A...>> : public I {
public:
    explicit TFunctionHook(std::function<R(A...)> function) : m_function(std::move(function)) {}
    R Call(A... args) override { return m_function(std::forward<A>(args)...); }

private:
    std::function<R(A...)> m_function;
};

// Answers a hook with a function for the length of a scope, putting back the
// lender that was there before.
template <class I>
class THookScope {
public:
    explicit THookScope(typename I::Function function) : m_hook(std::move(function)), m_scope(&m_hook) {}

private:
    TFunctionHook<I> m_hook;
    TServiceScope<I> m_scope;
};
