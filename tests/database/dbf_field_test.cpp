// The DBF column kinds: record texts from data-set fields, values for query
// parameters and the value readers.
#include "DbfTestUtil.h"
#include "QtPrinters.h"

#include "common/Guards.h"
#include "database/DbfField.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

// The tests build a column from a letter and a width, feed it a value or raw text, and compare
// results exactly. Text is the meeting point: SetFromField fills it with the bytes that go into a
// record, while CopyToParam and the typed readers take their value from it, so tests of the
// reading side assign Text directly. Only the letter reaches CreateDBFField, so an 'N' column is
// an integer here at any width. Errors are compared by their message, which DbfMessageOf returns.
std::unique_ptr<TDBFField> Column(char letter, int width, int decimals = 0, const char* name = "COL")
{
    std::unique_ptr<TDBFField> f = CreateDBFField(letter);
    const QByteArray d = Descriptor(name, letter, width, decimals);
    f->InitFromDescriptor(d.constData(), 0);
    return f;
}

}  // namespace

TEST(DbfField, RecordTextsFromDataSetFields)
{
    struct TCase {
        const char* What;
        char Letter;
        int Width;
        int Decimals;
        // The separator that texts are parsed with; the record itself gets a point. With a comma
        // set, "1,5" in a column of width 8 with 2 decimals becomes "    1.50".
        QChar Separator;
        TRowField Value;
        // The full column width in bytes, numbers to the right and strings to the left. Fractions
        // are cut in integer columns (41.9 gives 41, "-0,5" gives 0 without a sign). Too long a
        // value loses its right end: 12345 in width 3 gives "123", and 123.456 with 2 decimals in
        // width 5 gives "123.4". Null is blanks throughout.
        QByteArray Expected;
    } cases[] = {
        {"integer text with comma", 'N', 10, 0, u',', {"V", ftString, 10, "12,75"}, "        12"},
        {"negative fraction", 'N', 10, 0, u',', {"V", ftString, 10, "-0,5"}, "         0"},
        {"integer wider than the column", 'N', 3, 0, u',', {"V", ftInteger, 0, 12345}, "123"},
        {"plus sign and zeros go", 'N', 5, 0, u'.', {"V", ftString, 10, "+007"}, "    7"},
        {"float field into integer", 'N', 6, 0, u',', {"V", ftFloat, 0, 41.9}, "    41"},
        {"integer null", 'N', 4, 0, u',', {"V", ftInteger, 0, QVariant()}, "    "},
        {"float with comma", 'F', 20, 4, u',', {"V", ftFloat, 0, 3.5}, QByteArray(14, ' ') + "3.5000"},
        {"float with point", 'F', 20, 4, u'.', {"V", ftFloat, 0, -2.25}, QByteArray(13, ' ') + "-2.2500"},
        {"float cut to the width", 'F', 5, 2, u'.', {"V", ftFloat, 0, 123.456}, "123.4"},
        {"float text", 'F', 8, 2, u',', {"V", ftString, 10, "1,5"}, "    1.50"},
        {"float null", 'F', 6, 2, u',', {"V", ftFloat, 0, QVariant()}, "      "},
        {"string padded", 'C', 5, 0, u',', {"V", ftString, 10, "abc"}, "abc  "},
        {"string cut", 'C', 5, 0, u',', {"V", ftString, 10, "abcdefgh"}, "abcde"},
        {"string in 866", 'C', 4, 0, u',', {"V", ftString, 10, "Юг"}, ToCp866(u"Юг") + "  "},
        {"date", 'D', 8, 0, u',', {"V", ftDate, 0, QDate(2024, 3, 5)}, "20240305"},
        {"date-time at midnight", 'D', 8, 0, u',', {"V", ftDateTime, 0, QDateTime(QDate(1999, 12, 31), QTime(0, 0))},
         "19991231"},
        {"date null", 'D', 8, 0, u',', {"V", ftDate, 0, QVariant()}, "        "},
        {"logical true", 'L', 1, 0, u',', {"V", ftBoolean, 0, true}, "T"},
        {"logical false", 'L', 1, 0, u',', {"V", ftBoolean, 0, false}, "F"},
        {"logical null", 'L', 1, 0, u',', {"V", ftBoolean, 0, QVariant()}, " "},
    };
    for (const TCase& c : cases) {
        // Must be in force before SetFromField, which parses the text; it lasts for one pass, so
        // cases do not affect each other.
        TLocal_DecimalSeparator separator(c.Separator);
        auto column = Column(c.Letter, c.Width, c.Decimals);
        TOneRowSet row({c.Value});
        column->SetFromField(row.Field(0));
        EXPECT_EQ(column->Text, c.Expected) << c.What;
    }
}

// A date column has no room for a time, so 10:30 is refused where midnight is accepted in the test
// above. The offending value is quoted in the message to help find the record.
TEST(DbfField, ConversionErrorsNameTheFieldAndKeepTheText)
{
    struct TCase {
        char Letter;
        TRowField Value;
        // Compared as a beginning only; the second case stops at the bracket and leaves the rest
        // of the wording open.
        const char* Message;
    } cases[] = {
        {'D', {"V", ftDateTime, 0, QDateTime(QDate(2024, 1, 2), QTime(10, 30))},
         "Ошибка заполнения поля 'COL' ('02.01.2024 10:30:00' не является датой)"},
        {'D', {"V", ftString, 20, "02.01.2024 10:30"}, "Ошибка заполнения поля 'COL' ("},
        {'N', {"V", ftString, 10, "abc"}, "Ошибка заполнения поля 'COL' ('abc' не является целым числом)"},
        {'F', {"V", ftString, 10, "x1"}, "Ошибка заполнения поля 'COL' ('x1' не является числом)"},
    };
    for (const TCase& c : cases) {
        auto column = Column(c.Letter, 8);
        // A marker that must survive. It shows that Text is assigned only after the conversion has
        // succeeded, so a failed field never leaves half a value in the record.
        column->Text = "previous";
        TOneRowSet row({c.Value});
        EXPECT_TRUE(DbfMessageOf([&] { column->SetFromField(row.Field(0)); }).startsWith(QString::fromUtf8(c.Message)))
            << c.Message;
        EXPECT_EQ(column->Text, "previous");
    }
    // An unknown letter fails at creation, before there is a column whose name could be given.
    EXPECT_EQ(DbfMessageOf([] { CreateDBFField('X'); }), "Неизвестный тип данных X");
}

// Blank text is how a record stores null, and the parameter must still carry its type then. Date
// columns give ftDateTime at midnight, not ftDate.
TEST(DbfField, ParametersAreTypedAndNullForBlankTexts)
{
    struct TCase {
        char Letter;
        // Also sets the column's width, so the text fills it exactly as in a record. Code page 866
        // takes one byte per letter: "Дом" and two blanks make five, and the trailing blanks are
        // dropped from the value.
        QByteArray Text;
        TFieldType Type;
        QVariant Value;  // null: a null parameter of the type
    } cases[] = {
        {'N', "          ", ftInteger, QVariant()},
        {'N', "        42", ftInteger, 42},
        {'F', "   ", ftFloat, QVariant()},
        {'F', "  -1.25", ftFloat, -1.25},
        {'C', "     ", ftString, QVariant()},
        {'C', ToCp866(u"Дом") + "  ", ftString, QStringLiteral("Дом")},
        {'D', "        ", ftDateTime, QVariant()},
        {'D', "20240229", ftDateTime, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {'L', " ", ftBoolean, QVariant()},
        {'L', "y", ftBoolean, true},
    };
    for (const TCase& c : cases) {
        auto column = Column(c.Letter, int(c.Text.size()));
        column->Text = c.Text;
        TParam param("P");
        column->CopyToParam(param);
        EXPECT_EQ(param.DataType, c.Type) << c.Text.constData();
        if (c.Value.isNull()) {
            EXPECT_TRUE(param.IsNull()) << c.Text.constData();
            EXPECT_EQ(param.ParamType, ptInput);
        } else {
            EXPECT_EQ(param.Value(), c.Value) << c.Text.constData();
        }
    }
    TParam param("P");
    // Memo text holds only a block number, so copying it would pass that number off as the
    // content; the column refuses instead.
    EXPECT_EQ(DbfMessageOf([&] { Column('M', 10)->CopyToParam(param); }),
              "Не реализовано копирование memo-полей в параметр");
}

TEST(DbfField, ValueReaders)
{
    auto integer = Column('N', 6);
    auto real = Column('F', 8, 2);
    auto date = Column('D', 8);
    auto logical = Column('L', 1);
    // A text that is not wholly a number reads as 0 without an error: "1x" gives 0, not 1. The
    // cast is needed because the reader is called on the integer class.
    for (const auto& [text, value] : std::vector<std::pair<QByteArray, int>>{{"  12", 12}, {"1x", 0}, {"", 0}}) {
        integer->Text = text;
        EXPECT_EQ(static_cast<TDBFFieldInt&>(*integer).AsInteger(), value) << text.constData();
    }
    for (const auto& [text, value] : std::vector<std::pair<QByteArray, double>>{{" 1.5", 1.5}, {"a", 0.0}}) {
        real->Text = text;
        // Compared exactly, which works because 1.5 and 0.0 have exact binary forms.
        EXPECT_EQ(static_cast<TDBFFieldFloat&>(*real).AsFloat(), value) << text.constData();
    }
    // The letters stand where the month belongs. Unlike the number readers, the date reader throws
    // instead of falling back to a default.
    date->Text = "2024ab01";
    EXPECT_EQ(DbfMessageOf([&] { static_cast<TDBFFieldDate&>(*date).AsDate(); }), "Invalid argument to date encode");
    for (const char* t : {"Y", "y", "T", "t"}) {
        logical->Text = t;
        EXPECT_TRUE(static_cast<TDBFFieldBool&>(*logical).AsBoolean()) << t;
    }
    // A blank, which stands for null, reads as false here, while CopyToParam keeps the two apart.
    for (const char* t : {"F", "N", " "}) {
        logical->Text = t;
        EXPECT_FALSE(static_cast<TDBFFieldBool&>(*logical).AsBoolean()) << t;
    }
}

TEST(DbfField, MemoBytesOfBinaryFieldsStayUnconverted)
{
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    const QByteArray binary("\x00\xC0\xFF\x80", 4);
    TOneRowSet row({{"BIN", ftBlob, 0, binary}, {"TXT", ftMemo, 0, QStringLiteral("Дом")}});
    TDBFFieldMemo memo;
    // A blob's bytes are kept as they are. Converting them like the memo text below could change
    // the bytes from 0x80 up.
    memo.SetFromField(row.Field("BIN"));
    EXPECT_EQ(memo.Data, binary);
    memo.SetFromField(row.Field("TXT"));
    EXPECT_EQ(memo.Data, ToCp866(u"Дом"));
    // Set by hand because this column was made without a descriptor; the block number is then
    // right-aligned in it, eight blanks before "12".
    memo.Width = 10;
    memo.SetBlockNumber(12);
    EXPECT_EQ(memo.Text, "        12");
}

// A string column is one wider than its field, up to 255: size 20 gives 21, size 255 stays 255.
// The descriptor keeps the width in a single byte, so it could not hold 256.
TEST(DbfField, ColumnsFromDataSetFieldsTakeTheirKindsWidths)
{
    struct TCase {
        TRowField Field;
        char Letter;
        int Width;
        int Decimals;
    } cases[] = {
        {{"S", ftString, 20, QVariant()}, 'C', 21, 0},   {{"S", ftString, 255, QVariant()}, 'C', 255, 0},
        {{"I", ftInteger, 0, QVariant()}, 'N', 10, 0},   {{"F", ftCurrency, 0, QVariant()}, 'F', 20, 4},
        {{"D", ftDateTime, 0, QVariant()}, 'D', 8, 0},   {{"L", ftBoolean, 0, QVariant()}, 'L', 1, 0},
        {{"M", ftMemo, 0, QVariant()}, 'M', 10, 0},
    };
    for (const TCase& c : cases) {
        TOneRowSet row({c.Field});
        auto column = CreateDBFField(DbfLetterOfFieldType(c.Field.Type));
        column->InitFromField(row.Field(0), 3);
        EXPECT_EQ(column->TypeLetter, c.Letter);
        EXPECT_EQ(column->Width, c.Width) << c.Field.Name << c.Field.Size;
        EXPECT_EQ(column->Decimals, c.Decimals);
        EXPECT_EQ(column->FieldNumber, 3);
        // A new column starts as blanks over its full width, so a record posted before the column
        // is set holds a null there.
        EXPECT_EQ(column->Text, QByteArray(c.Width, ' '));
    }
    // Zero means that the type has no DBF column; a caller must test for it before creating one.
    EXPECT_EQ(DbfLetterOfFieldType(ftTime), 0);
    EXPECT_EQ(DbfLetterOfFieldType(ftUnknown), 0);
}
