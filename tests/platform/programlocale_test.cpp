#include "platform/ProgramLocale.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <langinfo.h>
#include <locale.h>

namespace {

// The environment's locale variables as they were, and the program's locale,
// put back after each case.
class ProgramLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_COLLATE", "LANG"})
            if (qEnvironmentVariableIsSet(name))
                m_saved.push_back({name, qgetenv(name)});
            else
                m_saved.push_back({name, std::nullopt});
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        PinProgramLocale();
    }
    // The environment as the user set it, taken by the C library as the
    // application object takes it.
    static void Environment(const char* locale)
    {
        qunsetenv("LC_NUMERIC");
        qunsetenv("LC_COLLATE");
        if (locale) {
            qputenv("LC_ALL", locale);
            qputenv("LANG", locale);
        } else {
            qunsetenv("LC_ALL");
            qunsetenv("LANG");
        }
        std::setlocale(LC_ALL, "");
    }
    static QByteArray Printed(const char* format, double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return QByteArray(text);
    }
    static bool Available(const char* locale)
    {
        const locale_t l = newlocale(LC_ALL_MASK, locale, locale_t(nullptr));
        if (l)
            freelocale(l);
        return l != nullptr;
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST_F(ProgramLocaleTest, NumbersAndTheScreensLocaleWhateverTheEnvironmentSays)
{
    // The locale this run was started under (the users' one, and the two the
    // locale runs of other tests use) exists: one that did not would leave
    // those runs under the C locale, proving nothing.
    if (const char* started = std::getenv("LC_ALL"); started && *started)
        ASSERT_TRUE(Available(started)) << started << ": scripts/install-deps compiles it";
    // The users' locale, two others, none at all, POSIX and one the system
    // does not know.
    for (const char* environment : {"ru_RU.UTF-8", "en_US.UTF-8", "C.UTF-8", static_cast<const char*>(nullptr),
                                    "POSIX", "xx_YY.UTF-8"}) {
        SCOPED_TRACE(environment ? environment : "no locale variable");
        Environment(environment);
        // The first three are compiled by scripts/install-deps.
        if (environment && std::strcmp(environment, "POSIX") != 0 && std::strcmp(environment, "xx_YY.UTF-8") != 0)
            ASSERT_TRUE(Available(environment)) << "scripts/install-deps compiles it";
        if (environment && std::strcmp(environment, "ru_RU.UTF-8") == 0) {
            ASSERT_EQ(Printed("%.1f", 1.5), "1,5") << "the comma the pin is there for";
        }
        PinProgramLocale();
        EXPECT_EQ(Printed("%.2f", 1234.5), "1234.50");
        EXPECT_EQ(Printed("%.16G", 45356.4375), "45356.4375");
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
        char* end = nullptr;
        const char* comma = "2,5";
        EXPECT_EQ(std::strtod(comma, &end), 2.0);
        EXPECT_EQ(end, comma + 1) << "a comma ends the number";
        EXPECT_STREQ(localeconv()->decimal_point, ".");
        EXPECT_STREQ(localeconv()->thousands_sep, "");
        EXPECT_LT(std::strcoll("B", "a"), 0) << "the order of codes";
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        // What the screen shows: the Russian settings.
        EXPECT_EQ(QLocale(), ProgramLocale());
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
        EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), QString::fromUtf16(u"1\u00A0234,50"));
        EXPECT_EQ(QLocale().measurementSystem(), QLocale::MetricSystem);
    }
}

TEST_F(ProgramLocaleTest, ClassicNumbersHoldOnThisThreadForTheScope)
{
    const locale_t russian = newlocale(LC_ALL_MASK, "ru_RU.UTF-8", locale_t(nullptr));
    ASSERT_NE(russian, locale_t(nullptr)) << "scripts/install-deps compiles ru_RU.UTF-8";
    const locale_t before = uselocale(russian);
    EXPECT_EQ(Printed("%.1f", 0.5), "0,5");
    {
        const TClassicNumbers classic;
        EXPECT_EQ(Printed("%.1f", 0.5), "0.5");
        {
            const TClassicNumbers inner;
            EXPECT_EQ(Printed("%g", 12.75), "12.75");
        }
        EXPECT_EQ(Printed("%g", 12.75), "12.75");
    }
    EXPECT_EQ(Printed("%.1f", 0.5), "0,5") << "the thread's own locale is back";
    uselocale(before);
    freelocale(russian);
}

// One order of names whatever the locale: Latin before Cyrillic, a small
// letter before its capital, "ё" next to "е".
TEST_F(ProgramLocaleTest, NamesCompareAndSortTheSameUnderEveryLocale)
{
    const struct {
        const char* a;
        const char* b;
        int cased;   // sign with regard to case
        int folded;  // sign without
    } pairs[] = {
        {"G.P", "g.P", 1, 0},    {"основная", "Основная", -1, 0}, {"abc", "ABD", -1, -1},
        {"Zeta", "где", -1, -1}, {"Где", "где", 1, 0},            {"Еж", "Ёж", -1, -1},
        {"ёж", "ежик", -1, -1},  {"A", "BC", -1, -1},             {"AB", "AB", 0, 0},
        {"", "a", -1, -1},       {"item10", "item9", -1, -1},     {"Склад", "склад", 1, 0},
    };
    const QStringList names = {"яблоко", "Zeta", "ABC", "abc", "Ёж", "ежик", "1a", "Где", "g.P", "G.P", "Abc", "где"};
    const QStringList cased = {"1a", "abc", "Abc", "ABC", "g.P", "G.P", "Zeta", "где", "Где", "Ёж", "ежик", "яблоко"};
    const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
    for (const char* environment : {"ru_RU.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(environment);
        Environment(environment);
        // Qt's default locale as an environment would set it.
        QLocale::setDefault(QLocale(QString::fromLatin1(environment).section(u'.', 0, 0)));
        for (const auto& p : pairs) {
            const QString a = QString::fromUtf8(p.a), b = QString::fromUtf8(p.b);
            EXPECT_EQ(sign(CollateText(a, b, Qt::CaseSensitive)), p.cased) << p.a << " / " << p.b;
            EXPECT_EQ(sign(CollateText(b, a, Qt::CaseSensitive)), -p.cased) << p.b << " / " << p.a;
            EXPECT_EQ(sign(CollateText(a, b, Qt::CaseInsensitive)), p.folded) << p.a << " / " << p.b;
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
                EXPECT_EQ(sign(CollationKey(a, cs).compare(CollationKey(b, cs))), sign(CollateText(a, b, cs)))
                    << p.a << " / " << p.b;
        }
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return CollateText(a, b, Qt::CaseSensitive) < 0; });
        EXPECT_EQ(sorted, cased);
    }
}

}  // namespace
