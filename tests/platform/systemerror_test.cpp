// System errors reach the user in Russian.
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <string>

TEST(SystemError, CommonFileErrorsHaveOwnRussianTexts)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {EACCES, "Отказано в доступе"},
        {EPERM, "Отказано в доступе"},
        {ENOSPC, "Нет места на диске"},
        {EROFS, "Файловая система доступна только для чтения"},
        {ENOENT, "Файл или папка не найдены"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // Any other error still has a text.
    EXPECT_FALSE(SystemErrorText(ENODATA).isEmpty());
}

TEST(SystemError, NoErrorAndUnknownCodesHaveNoTextAndNoTextEndsAWord)
{
    EXPECT_EQ(SystemErrorText(0), QString());
    EXPECT_EQ(SystemErrorText(987654), QString());
    for (int code : {ENOENT, ENODATA, EINVAL, ECONNREFUSED}) {
        const QString text = SystemErrorText(code);
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_FALSE(text.endsWith(u'\n') || text.endsWith(u'\r')) << code;
    }
}

// The system's own words come in Russian letters whatever the process's
// locale: under C they were transliterated ("Slishkom mnogo urovnej").
TEST(SystemError, TheSystemsWordsAreRussianUnderAnyLocale)
{
    locale_t ru = newlocale(LC_ALL_MASK, "ru_RU.UTF-8", static_cast<locale_t>(nullptr));
    if (!ru)
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    freelocale(ru);
    const std::string before = setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "C.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8"}) {
        if (!setlocale(LC_ALL, name))
            continue;
        const QString text = SystemErrorText(ELOOP);
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]")))) << name << ": " << text.toStdString();
    }
    setlocale(LC_ALL, before.c_str());
}
