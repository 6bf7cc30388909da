#pragma once
// What a formula refers to, filled by the compiler on request: every name it
// uses with a count, and every name and keyword with its Latin and localised
// spelling and its place in the text (for translating a formula).
#include "common/KList.h"
#include "evaluator/CodePageText.h"

#include <QString>

#include <map>

class TEvUsedId {
public:
    TEvUsedId() = default;
    TEvUsedId(const QString& name, int count) : Name(name), Count(count) {}

    QString Name;
    int Count = 0;
};

// Names counted under their lower-cased form, in byte order.
class TEvUsedList {
public:
    void Add(const QString& name);
    void Clear();
    int Count() const { return int(m_names.size()); }
    void Rewind() { m_cursor = m_names.cbegin(); }
    bool AtEnd() const { return m_cursor == m_names.cend(); }
    void Next()
    {
        if (!AtEnd())
            ++m_cursor;
    }
    TEvUsedId Current() const;

private:
    using TMap = std::map<QString, int, TTextByteLess>;
    TMap m_names;
    TMap::const_iterator m_cursor = m_names.cend();
};

class TEvUsedId2 {
public:
    virtual ~TEvUsedId2() = default;

    QString Written;  // as written; keywords lower-cased
    QString Latin;    // lower-cased
    QString Local;    // lower-cased
    int Start = 0;    // 1-based, inclusive; a bracketed name without brackets
    int End = 0;
};

class TEvUsedList2 : public TTList<TEvUsedId2> {
public:
    TEvUsedList2() : TTList<TEvUsedId2>(true) {}
    void Add(const QString& written, const QString& latin, const QString& local, int start, int end);
    void SortByPosition();
};
