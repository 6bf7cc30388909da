/*
 * Gathers the names a formula uses, in one list as counts and in the other as single occurrences
 * that can be put in text order.
 */
#include "evaluator/UsedNames.h"

#include "common/TextUtils.h"

void TEvUsedList::Add(const QString& name)
{
    ++m_names[LowerText(name)];
    // Adding ends a walk in progress; the next one has to begin with Rewind().
    m_cursor = m_names.cend();
}

void TEvUsedList::Clear()
{
    m_names.clear();
    m_cursor = m_names.cend();
}

TEvUsedId TEvUsedList::Current() const
{
    // At the end the answer is an empty name with count 0.
    if (AtEnd())
        return TEvUsedId();
    return TEvUsedId(m_cursor->first, m_cursor->second);
}

void TEvUsedList2::Add(const QString& written, const QString& latin, const QString& local, int start, int end)
{
    auto* item = new TEvUsedId2;
    item->Written = written;
    item->Latin = LowerText(latin);
    item->Local = LowerText(local);
    item->Start = start;
    item->End = end;
    TTList<TEvUsedId2>::Add(item);
}

void TEvUsedList2::SortByPosition()
{
    Sort([](void* a, void* b) {
        const int x = static_cast<TEvUsedId2*>(a)->Start;
        const int y = static_cast<TEvUsedId2*>(b)->Start;
        return x < y ? -1 : (x > y ? 1 : 0);
    });
}
