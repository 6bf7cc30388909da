// The CSV writer: quoting, the count of values per line and the error that
// leaves the line open, the writer's own number and date formats, the file
// that takes its name only when closed, and a write the system refuses.
#include "RefusedWrite.h"

#include "exchange/CsvExp.h"

#include "common/SysUtils.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Describes one run of the CSV writer over a memory buffer: the separator and values per line it
// is built with, the calls made on it, and the bytes and message expected. The loop of the first
// test builds a new writer for each case, runs Act, calls Close and compares both results. An Act
// that expects an error catches it, goes on writing to show what state the writer was left in, and
// throws it again so that the loop can record the message; Close is then skipped, so such an Act
// has to end its own line.
struct TWriterCase {
    const char* What;
    QChar Separator;
    int PerLine;
    std::function<void(TCSVExp&)> Act;
    QByteArray Expected;  // what the stream holds after Close
    QString Error;        // the message of the first failure, if any
};

// Gives expected bytes for Cyrillic text: the literals here are UTF-8, while the writer puts out
// code page 1251.
QByteArray Cp(const char* utf8)
{
    return ToCp1251(QString::fromUtf8(utf8));
}

}  // namespace

TEST(CsvWriter, CasesOfOneTable)
{
    // Declared before the table because the date cases capture them by reference. The first has no
    // time part, and the writer then puts out the date alone.
    const TNullDate day(EncodeDate(2024, 3, 5));
    const TNullDate moment(EncodeDate(2024, 3, 5) + EncodeTime(10, 20, 30, 0));
    const TNullDate morning(EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 7, 0));
    const std::vector<TWriterCase> cases = {
        {"separator, quotes inside", u';', 3,
         [](TCSVExp& w) {
             w.Write("a");
             w.Write("b;c");
             w.Write("x\"y");
             w.EndLine();
         },
         "a;\"b;c\";\"x\"\"y\"\r\n", {}},
        {"a lone quote", u',', 1, [](TCSVExp& w) { w.Write("\""); w.EndLine(); }, "\"\"\"\"\r\n", {}},
        {"blanks and a comma under a semicolon stay bare", u';', 2,
         [](TCSVExp& w) {
             w.Write(" a ");
             w.Write("1,5");
             w.EndLine();
         },
         " a ;1,5\r\n", {}},
        {"a line break stays inside the quotes", u',', 2,
         [](TCSVExp& w) {
             // The break inside the value makes it quoted, and its two characters pass through
             // unchanged.
             w.Write("строка\r\nвторая");
             w.Write("x");
             w.EndLine();
         },
         Cp("\"строка\r\nвторая\",x\r\n"), {}},
        {"zero values per line", u',', 0, [](TCSVExp& w) { w.EndLine(); w.EndLine(); }, "\r\n\r\n", {}},
        {"the count error, then the next value follows without separator", u',', 3,
         [](TCSVExp& w) {
             w.Write("a");
             w.Write("b");
             try {
                 w.EndLine();
             } catch (...) {
                 // The failed EndLine wrote no line end but began the count anew. So c counts as a
                 // first value and gets no separator, which joins it to b, and three more values
                 // fill the line: a,b then c,d,e reads a,bc,d,e.
                 w.Write("c");
                 w.Write("d");
                 w.Write("e");
                 w.EndLine();
                 throw;
             }
         },
         "a,bc,d,e\r\n", QString::fromUtf8("Некорректное число полей.\nЗаписано 2 при необходимых 3")},
        {"kinds of values", u';', 5,
         [](TCSVExp& w) {
             w.Write(qint32(-42));
             w.Write(true);
             w.Write(false);
             w.Write(2.5);
             // Currency is rounded to four decimals, 12.34567 to 12,3457. The decimal comma needs
             // no quotes because the separator here is a semicolon.
             w.WriteCurrency(12.34567);
             w.EndLine();
         },
         "-42;True;False;2,5;12,3457\r\n", {}},
        {"dates in the writer's format, an empty one gives two separators", u',', 4,
         [&](TCSVExp& w) {
             w.Write(day);
             // An empty date writes no text but counts as a value; without that the line would
             // hold three of its four and EndLine would fail.
             w.Write(TNullDate());
             w.Write(moment);
             w.Write("z");
             w.EndLine();
         },
         "2024-03-05,,2024-03-05 10:20:30,z\r\n", {}},
        {"times of day all as hh:mm:ss", u',', 2,
         [&](TCSVExp& w) {
             w.Write(morning);
             w.Write(moment);
             w.EndLine();
         },
         "2024-03-05 09:05:07,2024-03-05 10:20:30\r\n", {}},
        {"close ends a full pending line", u',', 1, [](TCSVExp& w) { w.Write("v"); }, "v\r\n", {}},
        {"a character code page 1251 lacks refuses the value, nothing of it written", u';', 2,
         [](TCSVExp& w) {
             w.Write("a");
             try {
                 w.Write("12 м²");
             } catch (...) {
                 // The refused value left neither a separator nor a count behind, so b becomes the
                 // second value and the line ends normally.
                 w.Write("b");
                 w.EndLine();
                 throw;
             }
         },
         "a;b\r\n", QString::fromUtf8("'12 м²' содержит знак '²', которого нет в кодировке CP1251")},
        {"a character code page 1251 lacks goes as the nearest one the Windows conversion takes", u';', 3,
         [](TCSVExp& w) {
             // Here é, the arrow and the fullwidth letters have near equivalents and are replaced,
             // while ² in the case above has none and is refused.
             w.Write("Café «Ёлка»");
             w.Write("→ ＡＢ");
             w.Write("€ ‰ § ± …");
             w.EndLine();
         },
         Cp("Cafe «Ёлка»;> AB;€ ‰ § ± …\r\n"), {}},
        {"a fullwidth quote or separator is quoted as the quote or separator it is written as", u';', 2,
         [](TCSVExp& w) {
             // Quoting has to look at the converted text: the fullwidth quote turns into a plain
             // one, which must be doubled, and the fullwidth semicolon into the separator.
             w.Write("a＂b");
             w.Write("x；y");
             w.EndLine();
         },
         "\"a\"\"b\";\"x;y\"\r\n", {}},
    };
    for (const TWriterCase& c : cases) {
        SCOPED_TRACE(c.What);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        {
            // The inner block destroys the writer before the buffer is read, so the comparison
            // also covers anything its destructor does.
            TCSVExp writer(&buffer, c.Separator, u',', QStringLiteral("yyyy-mm-dd"), c.PerLine);
            try {
                c.Act(writer);
                writer.Close();
            } catch (const Exception& e) {
                error = e.Message();
            }
        }
        EXPECT_EQ(buffer.data(), c.Expected);
        EXPECT_EQ(error, c.Error);
    }
}

TEST(CsvWriter, TheProgramsOwnFormatsAreUntouched)
{
    TFormatSettings& settings = FormatSettings();
    const QChar savedSeparator = settings.DecimalSeparator;
    const QString savedFormat = settings.ShortDateFormat;
    // Set to differ from the comma given to the writer, so that a writer using the shared settings
    // would show as 2.5.
    settings.DecimalSeparator = u'.';
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TCSVExp writer(&buffer, u';', u',', QStringLiteral("dd-mm-yyyy"), 2);
    writer.Write(2.5);
    writer.Write(TNullDate(EncodeDate(2020, 1, 2)));
    writer.Close();
    EXPECT_EQ(buffer.data(), QByteArray("2,5;02-01-2020\r\n"));
    EXPECT_EQ(settings.DecimalSeparator, u'.');
    EXPECT_EQ(settings.ShortDateFormat, savedFormat);
    // The settings are shared by the whole program, so later tests would otherwise see the point.
    settings.DecimalSeparator = savedSeparator;
}

TEST(CsvWriter, AFileTakesItsNameOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    // The marker tells a missing file from an empty one.
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    {
        // A short line left by an error: nothing reaches the old file.
        TCSVExp writer(path, u',', u'.', QStringLiteral("dd.mm.yyyy"), 2);
        writer.Write("a");
        // One value of two is pending, so Close fails on the count; the check after the block
        // shows that destroying the writer then leaves the old file alone.
        EXPECT_THROW(writer.Close(), Exception);
    }
    EXPECT_EQ(read(), QByteArray("old\r\n"));
    {
        TCSVExp writer(path, u',', u'.', QStringLiteral("dd.mm.yyyy"), 2);
        writer.Write("a");
        // The line is full, so Close would have succeeded here; leaving the block without it drops
        // the text.
        writer.Write("б");
    }
    EXPECT_EQ(read(), QByteArray("old\r\n")) << "not closed: dropped";
    {
        TCSVExp writer(path, u',', u'.', QStringLiteral("dd.mm.yyyy"), 2);
        writer.Write("a");
        writer.Write("б");
        writer.Close();
        // A second Close must neither fail nor add another line end.
        writer.Close();
    }
    EXPECT_EQ(read(), Cp("a,б\r\n"));
    // Also proves that neither the dropped writers nor the closed one left a working file in the
    // directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
}

// A caller's stream the system stops writing to (here the file-size limit):
// the reason in Russian, the system's English words in the log.
TEST(CsvWriter, AStreamTheSystemRefusesIsToldInRussian)
{
    QTemporaryDir dir;
    const TRefusedWrite refused = WriteUnderSizeLimit(dir.filePath("limited.csv"), [](QIODevice& file) {
        TCSVExp writer(&file, u',', u'.', QStringLiteral("dd.mm.yyyy"), 1);
        // The values alone come to 228890 bytes in code page 1251, one byte a character, enough to
        // run into the size limit.
        for (int i = 0; i < 20000; ++i)
            writer.Write(QStringLiteral("строка %1").arg(i));
        writer.Close();
    });
    // Stops the test here if the run did not end as expected, before its message and log are
    // examined.
    ASSERT_TRUE(refused.Ended);
    EXPECT_EQ(refused.Message, QStringLiteral("Не удалось записать строки CSV: Файл слишком велик."));
    EXPECT_TRUE(refused.Logged.contains(QStringLiteral("File too large"))) << refused.Logged.toStdString();
}
