#include "platform/Registry.h"

#include <gtest/gtest.h>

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
