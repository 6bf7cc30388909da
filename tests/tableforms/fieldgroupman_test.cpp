// Field groups: the built-in groups, the file's groups over them, and
// saving and deleting single groups.
#include "TfTestUtil.h"

#include "tableforms/FieldGroupMan.h"

namespace {

// The tests drive one field group manager, man, through a file name that each test sets before its
// first lookup. Codes reads the merged list in the manager's own order, and FindGroup picks single
// entries out of it. Where a test has to tell the file's content from what man holds in memory, it
// opens a second manager or the base itself on the same file.
class FieldGroupTest : public TfFixture {
protected:
    QStringList Codes()
    {
        QStringList out;
        for (const auto& [code, group] : man.GetGroups())
            out << code;
        return out;
    }
    TFieldGroupMan man;
};

TEST_F(FieldGroupTest, WithoutAFileTheBuiltInGroups)
{
    // The name is set but no file is made behind it, so lookups see the built-in list while saving
    // and deleting return false.
    man.FileName = Path("GROUPS.DAT");
    const QStringList codes = Codes();
    ASSERT_EQ(codes.size(), 18);
    EXPECT_EQ(codes.first(), "DOLGN");
    EXPECT_EQ(codes[4], "ADR_KOD_REG");
    EXPECT_EQ(codes.last(), "ADR_KVR");
    // Lower-case letters find ADR_KOD_REG: the lookup does not depend on case.
    const TFieldGroupInfo* reg = man.FindGroup("adr_kod_reg");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->Description, "адрес: код региона");
    EXPECT_EQ(reg->FieldType, 1);
    EXPECT_EQ(reg->SubType, 34);
    EXPECT_EQ(reg->Length, 13);
    EXPECT_EQ(reg->Decimals, 0);
    // A blank code and an unknown one both give null, so a caller has to check the pointer before
    // reading a group.
    EXPECT_EQ(man.FindGroup(" "), nullptr);
    EXPECT_EQ(man.FindGroup("NONE"), nullptr);
    // Without the file nothing can be saved.
    TFieldGroupInfo g;
    g.Code = "X";
    EXPECT_FALSE(man.SaveGroup(g));
    EXPECT_FALSE(man.DeleteGroup("X"));
}

TEST_F(FieldGroupTest, StoredGroupsReplaceTheBuiltInOnes)
{
    man.FileName = MakeDat("GROUPS.DAT", "TT", -1);
    // man has not been asked for any group yet, so what it lists below comes from the file this
    // second manager fills.
    TFieldGroupMan writer;
    writer.FileName = man.FileName;
    TFieldGroupInfo own;
    own.Code = "adr_ind"; // a built-in code in other letters
    own.Description = "индекс";
    own.FieldType = 0;
    own.SubType = 2;
    own.Length = 9;
    own.Decimals = 0;
    ASSERT_TRUE(writer.SaveGroup(own));
    TFieldGroupInfo sum;
    sum.Code = "SUMMA";
    sum.Description = "сумма";
    sum.FieldType = 0;
    sum.Length = 15;
    sum.Decimals = 2;
    ASSERT_TRUE(writer.SaveGroup(sum));
    EXPECT_NE(writer.FindGroup("SUMMA"), nullptr); // a new code joins the list

    const QStringList codes = Codes();
    // 18 built-in codes, less ADR_IND that adr_ind replaces, plus the two stored ones: 18 - 1 + 2
    // = 19. The stored groups come first, in the order saved.
    ASSERT_EQ(codes.size(), 19);
    EXPECT_EQ(codes.mid(0, 3), QStringList({"adr_ind", "SUMMA", "DOLGN"}));
    EXPECT_EQ(codes.count("ADR_IND"), 0);
    const TFieldGroupInfo* ind = man.FindGroup("ADR_IND");
    EXPECT_EQ(ind->Description, "индекс");
    EXPECT_EQ(ind->FieldType, 0);
    EXPECT_EQ(ind->SubType, 2);
    EXPECT_EQ(man.FindGroup("summa")->Decimals, 2);

    // Saving again changes the entry in place; deleting removes it.
    sum.Length = 20;
    // This time man does the saving, and its own list has to show the new length with the count
    // still at 19.
    ASSERT_TRUE(man.SaveGroup(sum));
    EXPECT_EQ(man.FindGroup("SUMMA")->Length, 20);
    EXPECT_EQ(Codes().size(), 19);
    ASSERT_TRUE(man.DeleteGroup("SUMMA"));
    EXPECT_EQ(man.FindGroup("SUMMA"), nullptr);
    EXPECT_TRUE(man.DeleteGroup("NEVER")); // not in the file: the list stays
    EXPECT_EQ(Codes().size(), 18);
    // A fresh manager shows that the deletion reached the file and not just man's list.
    TFieldGroupMan reread;
    reread.FileName = man.FileName;
    EXPECT_EQ(reread.FindGroup("SUMMA"), nullptr);
    EXPECT_EQ(reread.FindGroup("adr_ind")->Length, 9);
}

TEST_F(FieldGroupTest, AGroupWithoutItsValuesKeepsTheDefaults)
{
    man.FileName = MakeDat("GROUPS.DAT", "TT", -1);
    {
        // The entry is written through the base directly, because SaveGroup takes a whole group.
        // Here the description is the one value stored, and the base is closed before man reads
        // the file.
        TConfigBase base;
        ASSERT_TRUE(base.Open(man.FileName, false, QString(), 0));
        const int c = base.OpenPath(-1, "FIELDGROUPS\\EMPTY\\COMMON", true, true);
        base.WriteString(c, 1, "без типа");
        base.CloseCollection(c);
        base.Close();
    }
    const TFieldGroupInfo* g = man.FindGroup("EMPTY");
    ASSERT_NE(g, nullptr);
    // 255 stands for a type that was not stored, which keeps it apart from 0, a type in use.
    EXPECT_EQ(g->FieldType, 255);
    EXPECT_EQ(g->Length, 0);
    EXPECT_EQ(g->Description, "без типа");
}

} // namespace
