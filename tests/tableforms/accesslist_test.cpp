// The access list of a table-form feature: the system's users split by the
// stored list, moves both ways, the list text, and the export rights of a
// form by kind.
#include "tableforms/AccessList.h"
#include "tableforms/TfInfo.h"

#include <gtest/gtest.h>

TEST(AccessList, FillSplitsTheUsersByTheStoredList)
{
    const QStringList users{"ivan", "petr", "sidor"};
    struct Case {
        const char* list;
        QStringList outside, inside;
        const char* back;
    } cases[] = {
        {"", {"ivan", "petr", "sidor"}, {}, ""},
        {"   ", {"ivan", "petr", "sidor"}, {}, ""},
        // Not a user of the system: in neither list, dropped on OK.
        {"petr;ghost", {"ivan", "sidor"}, {"petr"}, "petr"},
        // The users' order, not the list's; logins without regard to case.
        {"SIDOR;Ivan", {"petr"}, {"ivan", "sidor"}, "ivan;sidor"},
    };
    for (const Case& c : cases) {
        TAccessListModel m;
        m.Fill(users, c.list);
        EXPECT_EQ(m.Outside, c.outside) << c.list;
        EXPECT_EQ(m.Inside, c.inside) << c.list;
        EXPECT_EQ(m.ListText(), c.back) << c.list;
    }
}

TEST(AccessList, MovesAppendAndSayWhatIsLeftToSelect)
{
    TAccessListModel m;
    m.Fill({"ivan", "petr"}, "");
    EXPECT_EQ(m.Add(1), 0);
    EXPECT_EQ(m.Inside, QStringList{"petr"});
    EXPECT_EQ(m.Add(0), -1); // the last one: nothing left to add
    EXPECT_EQ(m.ListText(), "petr;ivan");
    EXPECT_EQ(m.Add(0), -1); // nothing there: nothing moves
    EXPECT_EQ(m.Remove(0), 0);
    EXPECT_EQ(m.Outside, QStringList{"petr"});
    EXPECT_EQ(m.ListText(), "ivan");
    EXPECT_EQ(m.Remove(5), 0); // no such line
    EXPECT_EQ(m.ListText(), "ivan");
}

TEST(AccessList, ExportRightsByKind)
{
    EXPECT_EQ(AccessModeCaption("  Режим доступа к кнопке "), " Режим доступа к кнопке ");
    EXPECT_EQ(TfExportRightsCaption("GOODS_TF"), "Разграничение доступа для табличной формы GOODS_TF");
    TTfInfo info;
    struct Case {
        int kind;
        int32_t* mode;
        QString* list;
        const char* feature;
    } cases[] = {
        {0, &info.ExcelAccess, &info.ExcelAccessList, "Режим доступа к выгрузке в Excel"},
        {1, &info.DbfAccess, &info.DbfAccessList, "Режим доступа к выгрузке в DBF"},
        {2, &info.CsvAccess, &info.CsvAccessList, "Режим доступа к выгрузке в CSV"},
    };
    for (const Case& c : cases) {
        const TTfExportRight r = TfExportRight(info, c.kind);
        EXPECT_EQ(r.Mode, c.mode) << c.kind;
        EXPECT_EQ(r.List, c.list) << c.kind;
        EXPECT_EQ(r.Feature, c.feature) << c.kind;
    }
    EXPECT_EQ(TfExportRight(info, 3).Mode, nullptr);
}
