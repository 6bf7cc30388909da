#include "platform/Registry.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Every test works on a settings folder of its own, never the user's.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir().isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir().path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir().path());
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvek").clear();
    }
    // One folder for the whole program, so the path never points at a removed one.
    static QTemporaryDir& dir()
    {
        static QTemporaryDir d;
        return d;
    }
};

const QString kSecurity = QStringLiteral("SOFTWARE\\Talvek\\SQL\\Security");

} // namespace

TEST_F(RegistryTest, StoresUnderTheTestFolderAndRoundTrips)
{
    EXPECT_FALSE(RegKeyExists(kSecurity));
    EXPECT_EQ(RegReadString(kSecurity, "Rights"), std::nullopt);
    EXPECT_EQ(RegReadInteger(kSecurity, "Count", -7), -7);

    RegWriteString(kSecurity, "Rights", QStringLiteral("Пользователь"));
    RegWriteInteger(kSecurity, "Count", -42);

    EXPECT_TRUE(RegKeyExists(kSecurity));
    EXPECT_TRUE(RegKeyExists("SOFTWARE\\Talvek"));
    EXPECT_EQ(RegReadString(kSecurity, "Rights", "x"), QStringLiteral("Пользователь"));
    EXPECT_EQ(RegReadInteger(kSecurity, "Count", 0), -42);
    EXPECT_TRUE(QFile::exists(dir().path() + "/Talvek.conf"));
}

TEST_F(RegistryTest, KeyPathsAndNamesIgnoreLetterCaseAndSeparator)
{
    RegWriteString("Software\\Talvek\\SQL\\Settings", "Left", "10");
    EXPECT_EQ(RegReadString("SOFTWARE/talvek/sql/SETTINGS", "left", ""), "10");
    EXPECT_EQ(RegReadInteger("\\software\\Talvek\\SQL\\Settings\\", "LEFT", 0), 10);
    EXPECT_TRUE(RegValueExists("SOFTWARE\\TALVEK\\SQL\\SETTINGS", "Left"));

    // A second write in other case goes to the same key and value.
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Settings", "LEFT", "20");
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Talvek");
    EXPECT_EQ(s.allKeys(), QStringList{"Software/Talvek/SQL/Settings/Left"});
    EXPECT_EQ(s.value("Software/Talvek/SQL/Settings/Left").toString(), "20");
}

TEST_F(RegistryTest, IntegerOfNonNumberGivesDefault)
{
    RegWriteString(kSecurity, "Count", "abc");
    EXPECT_EQ(RegReadInteger(kSecurity, "Count", 5), 5);
    RegWriteString(kSecurity, "Count", "99999999999");
    EXPECT_EQ(RegReadInteger(kSecurity, "Count", 5), 5);
}

TEST_F(RegistryTest, ChiefRightsOnlyForTheExactWord)
{
    EXPECT_FALSE(IsChiefRights());
    const struct { const char* value; bool chief; } cases[] = {
        {"Chief", true}, {"chief", false}, {"CHIEF", false}, {"Chief ", false},
        {"", false}, {"Chieftain", false},
    };
    for (const auto& c : cases) {
        RegWriteString(kSecurity, "Rights", c.value);
        EXPECT_EQ(IsChiefRights(), c.chief) << c.value;
    }
    // The value name in other case is the same value.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvek").clear();
    RegWriteString("software\\talvek\\sql\\security", "RIGHTS", "Chief");
    EXPECT_TRUE(IsChiefRights());
}

// The settings file is written by the store itself: values that need quoting
// or escaping read back as they were, and what others put in the file
// (lists, values outside any key, other keys) stays.
TEST_F(RegistryTest, AwkwardValuesReadBackAndOtherEntriesStay)
{
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Talvek");
        s.setValue("top", "верх");
        s.setValue("Software/Talvek/List", QStringList{"a", "b"});
        s.setValue("General/inner", "in a group named General");
    }
    const QString values[] = {
        "1,2,3,4", " leading and trailing ", "a=b; c", "quote \" and \\ backslash", "@at the start",
        "@@", "tab\tline\nreturn\rend", "\x01" "1f after a control", "Кириллица и 😀", "", "ends with \\",
    };
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        RegWriteString("Software\\Talvek\\SQL\\Settings", "Value", v);
        EXPECT_EQ(RegReadString("Software\\Talvek\\SQL\\Settings", "Value"), std::optional<QString>(v));
        RegWriteString("Software\\Talvek\\Имя с пробелом/и косой", "Ключ 2", v);
        EXPECT_EQ(RegReadString("Software\\Talvek\\Имя с пробелом/и косой", "КЛЮЧ 2"), std::optional<QString>(v));
    }
    RegWriteString("", "NoKey", "x");
    EXPECT_EQ(RegReadString("", "NoKey"), std::optional<QString>("x"));
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Talvek");
    EXPECT_EQ(s.value("top").toString(), "верх");
    EXPECT_EQ(s.value("Software/Talvek/List").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(s.value("General/inner").toString(), "in a group named General");
    EXPECT_EQ(s.allKeys().size(), 6);
    EXPECT_EQ(QDir(dir().path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Talvek.conf"});
}

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The lines of a file that are not the store's values of the test, their
// section headers or blank.
QList<QByteArray> ForeignLines(const QByteArray& file)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : file.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        const bool ours = text.isEmpty() || text == "[Software]" || text == "[General]"
            || text.startsWith("Talvek\\SQL\\Settings\\Value=\"") || text.startsWith("Top=\"")
            || text.startsWith("Talvek\\Other%20place\\Name=\"");
        if (!ours)
            lines << line;
    }
    return lines;
}

}  // namespace

// Lines of another writer that the store reads no value from (an open
// quote, a backslash at the end, odd sections and keys, bytes that are no
// UTF-8) stay byte for byte wherever they stand, and the store's values,
// written beside them, read back.
TEST_F(RegistryTest, ForeignLinesStayAndTheStoresValuesReadBack)
{
    const QString file = dir().path() + "/Talvek.conf";
    const QByteArray foreign[] = {
        "Broken=\"open quote",
        "Path=C:\\temp\\",
        "Talvek\\Other=\"never closed, \\\" inside",
        "Talvek\\SQL\\Settings\\Value2=\"a\" \\",
        "[Software",
        "[]",
        "[Soft]ware] = x",
        "no equals sign at all",
        "=no key",
        "%zz\\\\odd%U12=1",
        "\xff\xfe=\xc0\xc1\"\x80",
        "[\xff\xfe]",
        "; comment \"open",
        "Key\\",
    };
    const QString settings = "Software\\Talvek\\SQL\\Settings";
    const QString v = "a \"quoted\" \\ value, with commas; Кириллица=1 \\";
    for (const QByteArray& line : foreign) {
        // The line the last of the values' section, alone in the file
        // without a line feed, and before the section with the value.
        const QByteArray files[] = {
            "[Software]\nTalvek\\SQL\\Settings\\First=\"1\"\n" + line + "\n\n[Other]\nx=1\n",
            line,
            line + "\r\n[Software]\r\nTalvek\\SQL\\Settings\\Value=\"old\"\r\n",
        };
        for (const QByteArray& before : files) {
            SCOPED_TRACE(before.toStdString());
            WriteAll(file, before);
            RegWriteString(settings, "Value", v);
            RegWriteString("", "Top", v + "!");
            RegWriteString("Software\\Talvek\\Other place", "Name", "n" + v);
            EXPECT_EQ(RegReadString(settings, "VALUE"), std::optional<QString>(v));
            EXPECT_EQ(RegReadString("", "Top"), std::optional<QString>(v + "!"));
            EXPECT_EQ(RegReadString("software\\talvek\\other place", "Name"), std::optional<QString>("n" + v));
            EXPECT_EQ(ForeignLines(ReadAll(file)), ForeignLines(before)) << ReadAll(file).toStdString();
        }
    }
}

// A value that would not read back as it was given is no saved value: the
// write is refused with the reason, and the file keeps its bytes.
TEST_F(RegistryTest, AValueThatWouldNotReadBackIsRefused)
{
    const QString file = dir().path() + "/Talvek.conf";
    RegWriteString("Software\\Talvek", "Kept", "1");
    const QByteArray before = ReadAll(file);
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"Half", QString(QChar(0xD800)) + "x"},  // half a surrogate pair: no UTF-8 for it
        {"", "no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RegWriteString("Software\\Talvek", c.name, c.value);
            ADD_FAILURE() << "a value that does not read back was saved";
        } catch (const EFileWrite& e) {
            EXPECT_TRUE(e.Message().contains("Talvek.conf")) << e.Message().toStdString();
            EXPECT_EQ(e.Cause(), "Значение не читается обратно; файл оставлен без изменений.");
        }
        EXPECT_EQ(ReadAll(file), before);
    }
    // A name with the separators of a path in it is one name.
    RegWriteString("Software\\Talvek", "a/b\\c", "slashes");
    EXPECT_EQ(RegReadString("Software\\Talvek", "A/B\\C"), std::optional<QString>("slashes"));
    EXPECT_EQ(RegReadString("Software\\Talvek\\a\\b", "c"), std::nullopt);
    EXPECT_EQ(RegReadString("Software\\Talvek", "Kept"), std::optional<QString>("1"));
}

// A settings file that is a link to a folder is refused before a write,
// and the link stays.
TEST_F(RegistryTest, ALinkToAFolderIsRefused)
{
    const QString file = dir().path() + "/Talvek.conf";
    QFile::remove(file);
    QDir(dir().path()).mkdir("elsewhere");
    ASSERT_TRUE(QFile::link(dir().path() + "/elsewhere", file));
    try {
        RegWriteString("Software\\Talvek", "Left", "10");
        ADD_FAILURE() << "no refusal";
    } catch (const EFileWrite& e) {
        EXPECT_TRUE(e.Message().contains("Talvek.conf")) << e.Message().toStdString();
        EXPECT_EQ(e.Cause(), "Это папка, а не файл.");
    }
    EXPECT_EQ(RegReadString("Software\\Talvek", "Left"), std::nullopt);
    EXPECT_EQ(QFileInfo(file).symLinkTarget(), dir().path() + "/elsewhere");
    EXPECT_TRUE(QDir(dir().path() + "/elsewhere").isEmpty());
    QFile::remove(file);
    QDir(dir().path()).rmdir("elsewhere");
}
