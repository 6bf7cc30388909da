#pragma once
// What a registration hands back: the entry stays while the token lives,
// and goes when the token is released or destroyed. Tokens move, never copy.
#include <functional>
#include <utility>
#include <vector>

class TRegistration {
public:
    TRegistration() = default;
    explicit TRegistration(std::function<void()> release) : m_release(std::move(release)) {}
    TRegistration(TRegistration&& other) noexcept : m_release(std::exchange(other.m_release, {})) {}
    TRegistration& operator=(TRegistration&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_release = std::exchange(other.m_release, {});
        }
        return *this;
    }
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;
    ~TRegistration() { Release(); }

    void Release()
    {
        if (auto release = std::exchange(m_release, {}))
            release();
    }
    bool Active() const { return bool(m_release); }

private:
    std::function<void()> m_release;
};
using TRegistrations = std::vector<TRegistration>;

// The tokens a start-up step keeps until its shut-down step, one set per
// function that makes them.
template <TRegistrations (*Make)()>
struct TStartupTokens {
    static TRegistrations& Tokens()
    {
        static TRegistrations tokens;
        return tokens;
    }
    static void Register() { Tokens() = Make(); }
    static void Release() { Tokens().clear(); }
};
