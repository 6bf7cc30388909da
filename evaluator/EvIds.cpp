/*
 * Holds identifiers in scopes, finds them by name and walks them. The entry points of TEvIds call
 * the virtual methods and remember what those return as current. TEvIdsBF files identifiers in a
 * Latin and a local map for lookup, while a separate list owns them.
 */
#include "evaluator/EvIds.h"

#include "common/TextUtils.h"

#include <algorithm>
#include <atomic>

namespace {

quint64 NextScopeGeneration()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

TEvIds::TEvIds(const QString& name, const QString& caption, TEvIdsInfo* info)
    : m_name(name), m_caption(caption), m_info(info)
{
}

TEvIds::~TEvIds() = default;

TEvId* TEvIds::FindId(const TEvSId& name)
{
    m_current = Find(name);
    return m_current;
}

void TEvIds::AddId(TEvId* id)
{
    id->SetOwner(this);
    Add(id);
}

TEvId* TEvIds::FirstId()
{
    m_current = First();
    return m_current;
}

TEvId* TEvIds::NextId()
{
    m_current = Next();
    return m_current;
}

TEvIdsBF::TEvIdsBF(const QString& name, const QString& caption)
    : TEvIds(name, caption), m_generation(NextScopeGeneration()), m_cursor(m_latinMap.cend())
{
}

TEvIdsBF::~TEvIdsBF()
{
    // Frees through the list because the maps may hold an identifier twice, or not at all when its
    // names were taken.
    for (TEvId* id : m_owned)
        delete id;
}

void TEvIdsBF::Add(TEvId* id)
{
    if (!id || std::find(m_owned.begin(), m_owned.end(), id) != m_owned.end())
        return;
    m_owned.push_back(id);
    m_generation = NextScopeGeneration();
    const QString local = id->GetLocalName().GetText();
    const QString latin = id->GetName().GetText();
    if (!local.isEmpty())
        m_localMap.emplace(local, id);
    // An identifier without a Latin name is filed here under its local one, so that First and Next
    // can reach it. An existing entry is kept.
    m_latinMap.emplace(latin.isEmpty() ? local : latin, id);
}

TEvId* TEvIdsBF::First()
{
    m_cursor = m_latinMap.cbegin();
    return m_cursor == m_latinMap.cend() ? nullptr : m_cursor->second;
}

TEvId* TEvIdsBF::Next()
{
    if (m_cursor == m_latinMap.cend())
        return nullptr;
    // Right after First this is the same identifier that First returned, since First does not
    // advance.
    TEvId* id = m_cursor->second;
    ++m_cursor;
    return id;
}

TEvId* TEvIdsBF::Find(const TEvSId& name)
{
    // A formula name is upper-cased when it is made.
    const QString& key = name.GetText();
    // The Latin map is searched first, so a Latin name wins over an equal local name of another
    // identifier.
    auto it = m_latinMap.find(key);
    if (it != m_latinMap.end())
        return it->second;
    it = m_localMap.find(key);
    return it != m_localMap.end() ? it->second : nullptr;
}
