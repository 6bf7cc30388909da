#pragma once
// The locales a process would be in without the program's pin, for the scope:
// the C library's on this thread the users' ru_RU.UTF-8 (printf and strtod
// with a decimal comma, its collation), Qt's default that of another country
// (en_US: a point, and a comma for thousands). What is written or read inside
// must not change. The program's locale is put back at the end. Active is
// false where the system has no ru_RU.UTF-8 (scripts/install-deps compiles
// it).
#include "platform/ProgramLocale.h"

#include <QLocale>

#include <locale.h>

class TCommaLocale {
public:
    TCommaLocale() : m_russian(newlocale(LC_ALL_MASK, "ru_RU.UTF-8", locale_t(nullptr))), Active(m_russian != nullptr)
    {
        if (Active)
            m_saved = uselocale(m_russian);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~TCommaLocale()
    {
        if (Active) {
            uselocale(m_saved);
            freelocale(m_russian);
        }
        QLocale::setDefault(ProgramLocale());
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

private:
    locale_t m_russian;
    locale_t m_saved = locale_t(nullptr);

public:
    const bool Active;
};
