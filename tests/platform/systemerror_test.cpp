// System errors reach the user in Russian.
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>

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
