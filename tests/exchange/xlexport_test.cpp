// Sheet limits of both formats and the version read from a class text.
#include "exchange/XLExport.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Checks the sheet limit functions and the reading of an Excel version from a class text. Each
// table entry goes to the row or the column check for its format, and the text of the exception
// thrown, or an empty text when none is, is compared with the expected message. The last test
// feeds class texts to the version parser and pins the version used for writing.
struct TLimitCase {
    bool oldFormat;
    bool row;  // a row, else a column
    int number;
    const char* error;  // nullptr: passes
};

// Numbers come in pairs around each limit, 65536 passing and 65537 failing in the old format. Zero
// and negative numbers get another message, which quotes the number itself.
const TLimitCase kLimits[] = {
    {true, true, 1, nullptr},
    {true, true, 65536, nullptr},
    {true, true, 65537, "Количество строк должно быть меньше или равно 65536"},
    {false, true, 65537, nullptr},
    {false, true, 1048576, nullptr},
    {false, true, 1048577, "Количество строк должно быть меньше или равно 1048576"},
    {true, true, 1048577, "Количество строк должно быть меньше или равно 65536"},
    {true, true, 0, "Неверный номер строки (0)"},
    {false, true, 0, "Неверный номер строки (0)"},
    {false, true, -7, "Неверный номер строки (-7)"},
    {true, false, 256, nullptr},
    {true, false, 257, "Количество колонок должно быть меньше или равно 256"},
    {false, false, 257, nullptr},
    {false, false, 16384, nullptr},
    {false, false, 16385, "Количество колонок должно быть меньше или равно 16384"},
    {true, false, 0, "Неверный номер колонки (0)"},
    {false, false, -3, "Неверный номер колонки (-3)"},
};

}  // namespace

TEST(ExcelLimits, RowsAndColumnsOfBothFormats)
{
    for (const TLimitCase& c : kLimits) {
        SCOPED_TRACE(testing::Message() << (c.oldFormat ? "xls " : "xlsx ") << (c.row ? "row " : "column ") << c.number);
        // Stays empty unless the check throws, which is how a passing entry is recognised.
        QString message;
        try {
            if (c.row)
                CheckExcelRow(c.oldFormat, c.number);
            else
                CheckExcelColumn(c.oldFormat, c.number);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.error ? QString::fromUtf8(c.error) : QString());
    }
}

TEST(ExcelLimits, VersionOfClassText)
{
    const struct {
        const char* text;
        int version;
    } cases[] = {
        {"Excel.Application.8", 8},  {"Excel.Application.16", 16}, {"Excel.Application.11", 11},
        {"Excel.Application.12", 12}, {"", 0},                      {"Excel.Application", 0},
        {"Excel.Application.x", 0},
    };
    // Version is the number after the last dot; a text without one, such as "Excel.Application",
    // gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(ExcelVersionFromClassText(QString::fromLatin1(c.text)), c.version) << c.text;
    // What is written is the .xlsx workbook.
    EXPECT_EQ(GetExcelVersion(), 16);
}
