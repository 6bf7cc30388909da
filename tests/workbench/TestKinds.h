#pragma once
// Kinds registered by tests. A test program may keep standing kinds; a
// test's own registration of a byte stands in for the standing one until it
// goes, then the standing one returns.
#include "workbench/KindRegistry.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct TStandingKind {
    TKindDescriptor Descriptor;
    TKindRegistration Token;
};

inline std::map<int, TStandingKind>& StandingKinds()
{
    static std::map<int, TStandingKind> kinds;
    return kinds;
}

inline void AddStandingKind(TKindDescriptor d)
{
    const int id = d.Id;
    TKindRegistration token = RegisterKind(d);
    StandingKinds()[id] = TStandingKind{std::move(d), std::move(token)};
}

class TTestKind {
public:
    // The standing kind of that byte (or a bare one) with the test's master
    // and rules.
    TTestKind(MasterKind id, TMasterOperations* operations, TCompareServices* services = nullptr)
    {
        TKindDescriptor d;
        d.Id = id;
        auto it = StandingKinds().find(id);
        if (it != StandingKinds().end()) {
            d = it->second.Descriptor;
            it->second.Token.Release();
            m_standing = true;
        }
        d.Operations = operations;
        d.Services = services;
        m_token = RegisterKind(std::move(d));
    }
    explicit TTestKind(TKindDescriptor d)
    {
        auto it = StandingKinds().find(d.Id);
        if (it != StandingKinds().end()) {
            it->second.Token.Release();
            m_standing = true;
        }
        m_id = d.Id;
        m_token = RegisterKind(std::move(d));
    }
    ~TTestKind() { Release(); }
    TTestKind(const TTestKind&) = delete;
    TTestKind& operator=(const TTestKind&) = delete;
    void Release()
    {
        m_token.Release();
        if (m_standing) {
            for (auto& [id, kind] : StandingKinds())
                if (!FindKind(id))
                    kind.Token = RegisterKind(kind.Descriptor);
            m_standing = false;
        }
    }

private:
    MasterKind m_id = MasterKind(0);
    TKindRegistration m_token;
    bool m_standing = false;
};

// Kinds of a master registered for the test's run (standing in for the
// standing ones of their bytes), taken back by the same list.
inline std::map<int, std::unique_ptr<TTestKind>>& TestKindTokens()
{
    static std::map<int, std::unique_ptr<TTestKind>> tokens;
    return tokens;
}

inline void RegisterTestKinds(std::vector<TKindDescriptor> kinds)
{
    for (TKindDescriptor& d : kinds) {
        const int id = d.Id;
        TestKindTokens().erase(id);
        TestKindTokens()[id] = std::make_unique<TTestKind>(std::move(d));
    }
}

inline void UnregisterTestKinds(const std::vector<TKindDescriptor>& kinds)
{
    for (const TKindDescriptor& d : kinds)
        TestKindTokens().erase(d.Id);
}
