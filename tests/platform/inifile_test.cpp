/*
 * Drives TIniFile and TMemIniFile against real files in a temporary folder. A test usually puts
 * starting bytes on disk, acts through an ini object, then checks both the values read back and
 * the exact bytes of the file, so order, spelling and line ends count too. TIniFile changes the
 * file with each write, while TMemIniFile gathers changes in memory until UpdateFile. The file
 * holds code page 1251, so expected bytes with Cyrillic text are built with ToCp1251.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// GoogleTest makes a new fixture object for each test, so every test gets its own empty folder,
// removed with its files when the fixture is destroyed.
class IniFileTest : public ::testing::Test {
protected:
    // Opening with WriteOnly cuts an existing file to nothing first. The bytes go out as given,
    // because no Text flag translates line ends, and the QFile destructor flushes and closes
    // before a test opens the path.
    QString WriteFile(const QByteArray& bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Opens the path anew on each call, so it sees the current file even after a write has
    // replaced it by a rename.
    QByteArray FileBytes() const
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are constructed in
    // declaration order.
    QString path = dir.filePath("talvek.ini");
};

} // namespace

TEST_F(IniFileTest, ReadsLikeTheProfileFunctions)
{
    WriteFile(ToCp1251(QStringLiteral(
        "stray=before any section\r\n"
        "; comment=not a key\r\n"
        "[User]\r\n"
        "Name = Иванов \r\n"
        "name=second copy\r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Half=\"x\r\n"
        "Eq=a=b\r\n"
        "no equals sign\r\n"
        "=nokey\r\n"
        "Int=  -15 \r\n"
        "Hex=$1F\r\n"
        "Hex2=0x10\r\n"
        "Big=4294967296\r\n"
        "Word=abc\r\n"
        "Empty=\r\n"
        "[ Computer ]\r\n"
        "Number=7\n"          // a Unix line inside a Windows file
        "[user]\r\n"
        "Name=of the second section\r\n"
        "Late=only here\r\n"
        "[broken\r\n"
        "Number=8\r\n")));
    const TIniFile ini(path);

    const struct { const char* section; const char* key; QString expected; } strings[] = {
        {"User", "Name", QStringLiteral("Иванов")},   // first match, trimmed
        {"USER", "NAME", QStringLiteral("Иванов")},   // any letter case
        {"User", "Quoted", "  spaced  "},              // one pair of quotes removed
        {"User", "Single", "x"},
        {"User", "Half", "\"x"},
        {"User", "Eq", "a=b"},
        {"User", "Empty", ""},
        {"User", "Late", "<none>"},                    // only the first section counts
        {"User", "no equals sign", "<none>"},
        {"User", "stray", "<none>"},
        {"User", "; comment", "<none>"},
        {"Computer", "Number", "7"},                   // section name trimmed
        {"Nowhere", "Name", "<none>"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.expected) << c.section << "/" << c.key;

    // $1F is 1*16+15 = 31 and 0x10 is 16. 4294967296 is 2^32, too large for a 32-bit int: it must
    // give the default -1, not 0 from dropped high bits.
    const struct { const char* key; int expected; } ints[] = {
        {"Int", -15}, {"Hex", 31}, {"Hex2", 16}, {"Big", -1}, {"Word", -1}, {"Empty", -1}, {"Missing", -1},
    };
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("User", c.key, -1), c.expected) << c.key;

    // -15 counts as true because it is not zero. "abc" is no number, so the default decides, and
    // that default is true here to make it visible.
    EXPECT_TRUE(ini.ReadBool("User", "Int", false));
    EXPECT_FALSE(ini.ReadBool("User", "Missing", false));
    EXPECT_TRUE(ini.ReadBool("User", "Word", true));

    // The repeated [user] adds no second entry, and "[broken" without its closing bracket starts
    // no listed section.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"User", "Computer"}));
    // The second "name" is not repeated, and lines without an equals sign or without a key are
    // left out.
    EXPECT_EQ(ini.ReadSection("user"),
              (QStringList{"Name", "Quoted", "Single", "Half", "Eq", "Int", "Hex", "Hex2", "Big", "Word", "Empty"}));
    EXPECT_TRUE(ini.SectionExists("COMPUTER"));
    EXPECT_TRUE(ini.ValueExists("user", "empty"));
    EXPECT_FALSE(ini.ValueExists("user", "late"));
}

TEST_F(IniFileTest, WritesKeepOrderCommentsAndUnknownLines)
{
    WriteFile("; head comment\r\n"
              "[Common]\r\n"
              "A=1\r\n"
              "; about B\r\n"
              "B=2\r\n"
              "garbage line\r\n"
              "\r\n"
              "[Other]\r\n"
              "C=3\r\n");
    TIniFile ini(path);
    ini.WriteString("common", "b", QStringLiteral("два"));  // replaced in place, key keeps its spelling
    ini.WriteInteger("Common", "New", 42);                   // after the last line of the section
    ini.WriteBool("Added", "Flag", true);                    // new section at the end
    // An empty value keeps the key as "C=" and does not delete it.
    ini.WriteString("Other", "C", "");

    // New=42 goes after the garbage line but before the blank line that separates the sections,
    // while [Added] gets a blank line put in front of it.
    EXPECT_EQ(FileBytes(), QByteArray("; head comment\r\n"
                                      "[Common]\r\n"
                                      "A=1\r\n"
                                      "; about B\r\n"
                                      "B=") + ToCp1251(QStringLiteral("два")) + QByteArray("\r\n"
                                      "garbage line\r\n"
                                      "New=42\r\n"
                                      "\r\n"
                                      "[Other]\r\n"
                                      "C=\r\n"
                                      "\r\n"
                                      "[Added]\r\n"
                                      "Flag=1\r\n"));
    EXPECT_EQ(ini.ReadString("Common", "B", ""), QStringLiteral("два"));

    // Removing A must leave the comment about B, the line right after it, in place.
    ini.DeleteKey("COMMON", "a");
    ini.EraseSection("other");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Common", "Added"}));
    EXPECT_EQ(ini.ReadSection("Common"), (QStringList{"B", "New"}));
    EXPECT_TRUE(FileBytes().startsWith("; head comment\r\n[Common]\r\n; about B\r\n"));

    // Nothing but the ini file is left in the folder: the temporary file was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"talvek.ini"});
}

TEST_F(IniFileTest, UnixFileStaysUnixAndNewFileIsCreated)
{
    WriteFile("[S]\nA=1\n");
    // The added line takes the file's own "\n" ending.
    TIniFile(path).WriteString("S", "B", "2");
    EXPECT_EQ(FileBytes(), QByteArray("[S]\nA=1\nB=2\n"));

    // With no file, reads give defaults and an empty section list without throwing. The first
    // write creates the file, with "\r\n" since there is no line end to follow, and with no blank
    // line above the first section.
    QFile::remove(path);
    TIniFile fresh(path);
    EXPECT_EQ(fresh.ReadString("S", "A", "none"), "none");
    EXPECT_TRUE(fresh.ReadSections().isEmpty());
    fresh.WriteString("S", "A", "1");
    EXPECT_EQ(FileBytes(), QByteArray("[S]\r\nA=1\r\n"));
}

TEST_F(IniFileTest, BadWritesFailClearlyAndChangeNothing)
{
    WriteFile("[S]\r\nA=1\r\n");
    TIniFile ini(path);
    // Each of these would break the line format if written as given: a line break in the value
    // would start a new section, "K=V" with value "x" would read back as key K with value "V=x",
    // and ";A" would become a comment.
    const struct { const char* section; const char* key; const char* value; } bad[] = {
        {"S", "A", "1\r\n[Injected]"}, {"S", "K=V", "x"}, {"S]", "A", "x"}, {"", "A", "x"},
        {"S", "", "x"}, {"S", ";A", "x"},
    };
    for (const auto& c : bad) {
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), Exception) << c.key;
    }
    EXPECT_EQ(FileBytes(), QByteArray("[S]\r\nA=1\r\n"));

    // Constructed outside the try block, so the test also requires that a missing folder raises no
    // error until the write.
    TIniFile missing(dir.filePath("no/such/folder/x.ini"));
    try {
        missing.WriteString("S", "A", "1");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось записать файл"))) << e.what();
    }
}

// The file is in code page 1251: a character it lacks is written as its
// nearest one, and the checks look at what is written, so a fullwidth "＝"
// or "］" cannot make another key or section. A character with no nearest
// one refuses the write, naming the key, and the file stays as it was; so
// does a memory copy, which keeps what reaches its file.
TEST_F(IniFileTest, ACharacterTheCodePageLacksIsWrittenAsItsNearestOrRefused)
{
    WriteFile("[S]\r\nA=1\r\n");
    TIniFile ini(path);
    // Here é becomes e, the arrow becomes > and the fullwidth letters become plain AB. Reading
    // through the same object must give the converted text, the same as the file holds.
    ini.WriteString("S", "B", QStringLiteral("Café → ＡＢ"));
    ini.WriteString(QStringLiteral("Ｔ"), QStringLiteral("Ｋ"), QStringLiteral("€ № «x»"));
    EXPECT_EQ(ini.ReadString("S", "B", ""), "Cafe > AB");
    EXPECT_EQ(FileBytes(), "[S]\r\nA=1\r\nB=Cafe > AB\r\n\r\n[T]\r\nK=" + ToCp1251(u"€ № «x»") + "\r\n");
    const QByteArray before = FileBytes();

    // Refusal holds %1 where the path goes. The last two cases quote the name after conversion:
    // fullwidth "K＝V" has become "K=V" and is refused for its equals sign, not for a missing
    // character.
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        const char* Refusal;
    } cases[] = {
        {"S", "C", "Ω-метр",
         "Значение ключа \"C\" в файле \"%1\": 'Ω-метр' содержит знак 'Ω', которого нет в кодировке CP1251"},
        {"S", "名", "1", "Имя ключа \"名\" в файле \"%1\": '名' содержит знак '名', которого нет в кодировке CP1251"},
        {"😀", "A", "1", "Имя секции \"😀\" в файле \"%1\": '😀' содержит знак '😀', которого нет в кодировке CP1251"},
        {"S", "K＝V", "x", "Недопустимое имя ключа \"K=V\" в файле \"%1\""},
        {"S］", "A", "x", "Недопустимое имя секции \"S]\" в файле \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        const QString refusal = QString::fromUtf8(c.Refusal).arg(path);
        try {
            ini.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), QString::fromUtf8(c.Value));
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), refusal);
        }
        EXPECT_EQ(FileBytes(), before);

        // A new copy is loaded for each case, so the UpdateFile after a refused write would expose
        // any part of it that had stayed in memory.
        TMemIniFile copy(path);
        EXPECT_THROW(copy.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), QString::fromUtf8(c.Value)),
                     Exception);
        copy.UpdateFile();
        EXPECT_EQ(FileBytes(), before) << "nothing of it in the memory copy";
    }
    TMemIniFile copy(path);
    // ÿ is U+00FF, while byte FF in code page 1251 is я, so passing the number through unchanged
    // would store another letter.
    copy.WriteString("S", "D", QStringLiteral("ÿ"));
    EXPECT_EQ(copy.ReadString("S", "D", ""), "y");
    copy.UpdateFile();
    EXPECT_EQ(FileBytes(), "[S]\r\nA=1\r\nB=Cafe > AB\r\nD=y\r\n\r\n[T]\r\nK=" + ToCp1251(u"€ № «x»") + "\r\n");
}

// A file that holds what cannot be read is refused, naming it and why, to a
// reader and to a writer alike: no defaults in place of its settings, and a
// write never replaces what it could not read. A file that is not there, or
// a folder, holds no settings; a write refuses the folder.
TEST_F(IniFileTest, AFileThatCannotBeReadIsRefusedAndKept)
{
    // Larger than any settings file: refused before a byte is read.
    const QString large = dir.filePath("large.ini");
    // resize sets the length without writing data, so 100 * 2^20 bytes are reached quickly.
    QFile sparse(large);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(100) << 20));
    sparse.close();
    // The first two pass whether the constructor or the call after it throws; the memory copy must
    // refuse in its constructor.
    const std::function<void()> uses[] = {
        [&] { TIniFile(large).ReadString("S", "A", "none"); },
        [&] { TIniFile(large).WriteString("S", "A", "1"); },
        [&] { TMemIniFile memory(large); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no refusal";
        } catch (const EFileRead& e) {
            // With an empty cause the helper gives the common start of the message; the reason
            // itself is checked through Cause.
            EXPECT_TRUE(e.Message().startsWith(FileReadFailedText(large, QString()))) << e.what();
            EXPECT_TRUE(e.Cause().startsWith(QStringLiteral("Файл слишком велик: 100 МБ, а читается не больше")))
                << e.what();
        }
    }
    EXPECT_EQ(QFileInfo(large).size(), qint64(100) << 20);

    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(TIniFile(folder).ReadString("S", "A", "none"), "none");
    try {
        TIniFile(folder).WriteString("S", "A", "1");
        ADD_FAILURE() << "written into a folder";
    } catch (const EFileWrite& e) {
        EXPECT_EQ(e.Cause(), QStringLiteral("Это папка, а не файл."));
    }
    // The refused write must leave no temporary file inside the folder either.
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(TIniFile(dir.filePath("none.ini")).ReadString("S", "A", "none"), "none");
}

TEST_F(IniFileTest, DamagedFileNeverCrashes)
{
    QByteArray junk;
    // 7919 is odd, so any 256 successive steps produce every byte value once, zeros, brackets and
    // line ends included.
    for (int i = 0; i < 5000; ++i)
        junk.append(char((i * 7919) % 256));
    static const char tail[] = "\0\0[\0]\r\n[[[]]\r\n[S\0x]\r\n=\r\n\r\r\r\n[S]\r\nA=\0b\r\nB=";
    // The explicit length keeps the embedded zeros, where a plain C string would end at the first
    // byte; the -1 drops the terminator. The tail ends in "B=", so the 100000 z bytes become B's
    // value. Finding it needs "[S\0x]" to count as a name other than S, since the first section of
    // a name wins.
    junk += QByteArray(tail, sizeof tail - 1) + QByteArray(100000, 'z');
    WriteFile(junk);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "B", "").size(), 100000);
    (void)ini.ReadSections();
    (void)ini.ReadSection("[[");
    ini.WriteString("S", "C", "ok");
    EXPECT_EQ(ini.ReadString("S", "C", ""), "ok");
    EXPECT_EQ(ini.ReadString("S", "B", "").size(), 100000);
}

// Several changes made in memory reach the file in one rewrite, and not at
// all without UpdateFile; the file in between stays as it was.
TEST_F(IniFileTest, MemoryCopyWritesAllChangesAtOnce)
{
    WriteFile("; paths\r\n[DATPATH]\r\nDB1=a.ini\r\nDB2=b.ini\r\n[OTHER]\r\nX=1\r\n");
    {
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadSection("datpath"), QStringList({"DB1", "DB2"}));
        // Erasing and writing again puts the section at the end, so [DATPATH] moves behind [OTHER]
        // and DB2 is gone.
        ini.EraseSection("DATPATH");
        ini.WriteString("DATPATH", "DB1", "c.ini");
        EXPECT_EQ(ini.ReadString("DatPath", "db1", ""), "c.ini");
        EXPECT_EQ(FileBytes(), QByteArray("; paths\r\n[DATPATH]\r\nDB1=a.ini\r\nDB2=b.ini\r\n[OTHER]\r\nX=1\r\n"));
        ini.UpdateFile();
    }
    EXPECT_EQ(FileBytes(), QByteArray("; paths\r\n[OTHER]\r\nX=1\r\n\r\n[DATPATH]\r\nDB1=c.ini\r\n"));

    TMemIniFile fresh(path);
    // Clear drops all that was loaded, the head comment included, so the update writes just what
    // is added afterwards.
    fresh.Clear();
    fresh.WriteString("NAME", "TBLMAN.DAT", QStringLiteral("Мастер таблиц"));
    // The refused write must not leave even an empty [PATH] header, which the byte comparison
    // below would show.
    EXPECT_THROW(fresh.WriteString("PATH", "A", "1\r\n[X]"), Exception);
    fresh.UpdateFile();
    EXPECT_EQ(FileBytes(), ToCp1251(QStringLiteral("[NAME]\r\nTBLMAN.DAT=Мастер таблиц\r\n")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"talvek.ini"});
}
