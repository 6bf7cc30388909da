// The workplace-settings model over real stores: what is listed, what each
// write touches, and what a store that does not open does.
#include "ConfTestFiles.h"

#include "platform/Exception.h"

#include <QTemporaryDir>

// Gives each test its own temporary directory and a manager aimed at a path inside it. SetUp
// creates no store file, so a test first makes one with CreateConfStore, WriteConf or
// SaveCondSetting and calls LoadSettings after that to see it.
class ConfigTFManTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs against a path
        // in a directory that was not created.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Config.dat"));
        man.FileName = path;
    }

    // Raw parts under "TFORMS"/alias, collections only under PRINT_SETUP.
    void WriteRaw(const QString& alias, const QStringList& parts, const QStringList& printCollections)
    {
        // Declared before the handles, so it is destroyed after them: each handle is built on this
        // base and needs it until it is gone itself.
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        TCfgHandle forms(base, base.OpenPart(-1, QStringLiteral("TFORMS"), true), false);
        // Each part is opened under the handle of its parent, with true so that a missing one is
        // created. The tree grows as "TFORMS", then the alias, then the sections.
        TCfgHandle form(base, base.OpenPart(forms.Get(), alias, true), false);
        for (const QString& p : parts) {
            TCfgHandle part(base, base.OpenPart(form.Get(), p, true), false);
            if (p == QLatin1String("PRINT_SETUP")) {
                for (const QString& c : printCollections) {
                    // The comparison is exact, so "PrintInfo" does not stop here and is written
                    // below as an ordinary collection. The CASE form relies on that.
                    if (c == QLatin1String("PRINTINFO")) {
                        TPrtInfo info;
                        info.SaveToBase(base, part.Get());
                        continue;
                    }
                    TCfgHandle coll(base, base.OpenCollection(part.Get(), c, true), true);
                    // The value stored under 10 is what the CASE form reads back as Totalled.
                    TCfgProps(base, coll.Get()).WBool(10, true);
                }
            }
        }
    }

    QStringList Listed()
    {
        QStringList names;
        for (int i = 0; i < man.Count(); ++i)
            names << man.Settings(i)->Name;
        return names;
    }

    // Stands before the manager, so the directory is removed only after man has been destroyed.
    QTemporaryDir dir;
    QString path;
    TConfigTFMan man;
};

// A section that exists but is empty does not count. EMPTY gets all four sections with nothing in
// them and stays out of the list, while one entry under PRINT_SETUP is enough for PRINTONLY and
// CASE.
TEST_F(ConfigTFManTest, ListsOnlyFormsThatHoldSomething)
{
    CreateConfStore(path);
    man.LoadSettings();
    EXPECT_TRUE(Listed().isEmpty());  // no "TFORMS"

    const QStringList all{QStringLiteral("TABLE_FILTER"), QStringLiteral("FIND_COND"), QStringLiteral("COLOR_COND"),
                          QStringLiteral("PRINT_SETUP")};
    WriteRaw(QStringLiteral("EMPTY"), all, {});
    WriteRaw(QStringLiteral("PRINTONLY"), {QStringLiteral("PRINT_SETUP")}, {QStringLiteral("PRINTINFO")});
    WriteRaw(QStringLiteral("CASE"), {QStringLiteral("PRINT_SETUP")}, {QStringLiteral("PrintInfo")});
    man.LoadSettings();
    // The comparison includes the order, which here is that of writing and not alphabetical.
    EXPECT_EQ(Listed(), QStringList({QStringLiteral("PRINTONLY"), QStringLiteral("CASE")}));
    // The lower-case alias checks that Find ignores case.
    TConfigTFInfo* printOnly = man.Find(QStringLiteral("printonly"));
    ASSERT_TRUE(printOnly);
    EXPECT_TRUE(printOnly->HasPrintSetup);
    // "PRINTINFO" sets HasPrintSetup and must not be counted as a column as well.
    EXPECT_EQ(printOnly->PrintColumns.Count(), 0);
    // Only the exact name is the printer setup; another spelling is a column.
    TConfigTFInfo* other = man.Find(QStringLiteral("CASE"));
    ASSERT_EQ(other->PrintColumns.Count(), 1);
    EXPECT_EQ(other->PrintColumns.GetItem(0)->ColumnName, QStringLiteral("PrintInfo"));
    EXPECT_TRUE(other->PrintColumns.GetItem(0)->Totalled);
}

// One chain of writes on form F, where each step starts from the store the previous one left.
// ConfPicture turns the store into text, with the items of each section in brackets, so a change
// outside the intended section shows up in the comparison.
TEST_F(ConfigTFManTest, WritesTouchOnlyTheirSection)
{
    WriteConf(path, {{QStringLiteral("F"), {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("s")},
                      {QStringLiteral("c")}, {{QStringLiteral("C1"), true}}, true}});
    EXPECT_EQ(ConfPicture(path), QStringLiteral("F{COLOR_COND[c],FIND_COND[s],PRINT_SETUP[C1,PRINTINFO],TABLE_FILTER[a,b]}"));
    man.LoadSettings();
    TConfigTFInfo* info = man.Find(QStringLiteral("F"));
    ASSERT_TRUE(info);
    // Section 0 drops the filter the object no longer holds, nothing else.
    info->Filters.Delete(0);
    // Searches and columns are emptied in memory too, but saving csFilter must leave [s] and
    // [C1,PRINTINFO] in the store. Only the filters go from [a,b] to [b].
    info->Searches.Delete(0);
    info->PrintColumns.Clear();
    man.SaveSettings(*info, csFilter);
    EXPECT_EQ(ConfPicture(path), QStringLiteral("F{COLOR_COND[c],FIND_COND[s],PRINT_SETUP[C1,PRINTINFO],TABLE_FILTER[b]}"));
    // Section 3 of a form without printer setup writes no "PRINTINFO".
    info->HasPrintSetup = false;
    // The columns were cleared above, so C2 is now the only one held. Saving the section drops C1
    // as well as adding C2.
    info->PrintColumns.Add()->ColumnName = QStringLiteral("C2");
    man.SaveSettings(*info, csPrintColumns);
    EXPECT_EQ(ConfPicture(path), QStringLiteral("F{COLOR_COND[c],FIND_COND[s],PRINT_SETUP[C2],TABLE_FILTER[b]}"));

    // One setting replaced whole; its siblings stay.
    TCondGroup g;
    FillCond(g, QStringLiteral("b=7"));
    man.SaveCondSetting(QStringLiteral("F"), g, csFilter);
    EXPECT_EQ(ConfPicture(path), QStringLiteral("F{COLOR_COND[c],FIND_COND[s],PRINT_SETUP[C2],TABLE_FILTER[b=7]}"));
    man.SaveCondSetting(QStringLiteral("F"), g, csFilter);  // a second write leaves one item
    // A second manager reads the file afresh, so the count below comes from the store and not from
    // what man holds.
    TConfigTFMan again;
    again.FileName = path;
    again.LoadSettings();
    // Counts the conditions inside filter b. Had the second write appended to the first, there
    // would be two.
    EXPECT_EQ(again.Find(QStringLiteral("F"))->Filters.Group(0)->Count(), 1);

    // A column that is not stored: nothing to delete, and success.
    EXPECT_TRUE(man.DeleteSetting(QStringLiteral("F"), QStringLiteral("NONE"), csPrintColumns));
    // An unknown form is also a success, and the picture below shows that the call did not create
    // a NOFORM part.
    EXPECT_TRUE(man.DeleteSetting(QStringLiteral("NOFORM"), QStringLiteral("x"), csFilter));
    EXPECT_EQ(ConfPicture(path), QStringLiteral("F{COLOR_COND[c],FIND_COND[s],PRINT_SETUP[C2],TABLE_FILTER[b=7]}"));
    EXPECT_TRUE(man.DeleteSetting(QStringLiteral("F"), QStringLiteral("C2"), csPrintColumns));
    // An empty name with csAll removes the whole form. F was the only one, so the picture becomes
    // empty.
    EXPECT_TRUE(man.DeleteSetting(QStringLiteral("F"), QString(), csAll));
    EXPECT_EQ(ConfPicture(path), QString());
}

TEST_F(ConfigTFManTest, SettingsReadBackInTheirMode)
{
    CreateConfStore(path);
    TCondGroup search;
    FillCond(search, QStringLiteral("s=5"));
    // Two field names in one string must come back unchanged, separator included.
    search.GetItem(0)->FieldNames = QStringLiteral("NAME;CODE");
    TCondGroup filter;
    FillCond(filter, QStringLiteral("f=6"));
    filter.DefaultScheme = true;
    filter.FilterMode = 2;
    // The fresh store has no form F yet. This call creates it and the next one adds a second
    // section to it.
    man.SaveCondSetting(QStringLiteral("F"), search, csSearch);
    man.SaveCondSetting(QStringLiteral("F"), filter, csFilter);
    man.LoadSettings();
    TConfigTFInfo* info = man.Find(QStringLiteral("F"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->Searches.Count(), 1);
    const TCondGroup* s = info->Searches.Group(0);
    EXPECT_EQ(s->Name, QStringLiteral("s"));
    ASSERT_EQ(s->Count(), 1);
    EXPECT_EQ(s->GetItem(0)->FieldNames, QStringLiteral("NAME;CODE"));
    // FillCond split "s=5" into the setting name s and one condition with the value 5, which is
    // read here through the list of values of that condition.
    EXPECT_EQ(TValueItem::Text(s->GetItem(0)->Values.GetItem(0)->Value), QStringLiteral("5"));
    const TCondGroup* f = info->Filters.Group(0);
    EXPECT_TRUE(f->DefaultScheme);
    EXPECT_EQ(f->FilterMode, 2);

    // Assigning settings keeps the target's alias, and copies a setting whole.
    TConfigTFInfo copy(QStringLiteral("OTHER"));
    copy.Assign(*info);
    EXPECT_EQ(copy.Name, QStringLiteral("OTHER"));
    EXPECT_TRUE(copy.Filters.Group(0)->DefaultScheme);
    EXPECT_EQ(copy.Filters.Group(0)->Name, QStringLiteral("f"));
}

TEST_F(ConfigTFManTest, StoreThatDoesNotOpen)
{
    // Loading: a store of another kind ends the run without our own message.
    CreateConfStore(path, QStringLiteral("ME"));
    EXPECT_ANY_THROW(man.LoadSettings());
    // Writing: a missing or read-only store raises, so no command counts as done.
    man.FileName = dir.filePath(QStringLiteral("missing/Config.dat"));
    // The "missing" directory is never created, so the store cannot be opened whichever write is
    // tried. Unlike an unknown form, which DeleteSetting reports as success, an unknown store must
    // raise.
    TConfigTFInfo info(QStringLiteral("F"));
    EXPECT_THROW(man.SaveSettings(info, csAll), Exception);
    EXPECT_THROW(man.DeleteSetting(QStringLiteral("F"), QString(), csAll), Exception);
    EXPECT_THROW(man.SaveCondSetting(QStringLiteral("F"), TCondGroup(QStringLiteral("x")), csFilter), Exception);
    // The failed writes must not leave a new file behind.
    EXPECT_FALSE(QFile::exists(man.FileName));
}
