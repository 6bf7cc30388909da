/*
 * Checks that an Exception caught as std::exception gives its message in UTF-8.
 */
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(Exception, CarriesItsMessageAsUtf8)
{
    try {
        throw Exception(QStringLiteral("Ошибка"));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Ошибка");
    }
}
