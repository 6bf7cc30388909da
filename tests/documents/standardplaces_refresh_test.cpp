// The completion of standard places refreshes every partner and employee
// group from its reference book, in the array's group order.
#include "LookupsFixture.h"

#include "documents/StandardPlaces.h"
#include "tables/XTable.h"

namespace lookups {
namespace {

TEST_F(LookupsDb, CompletionRefreshesPartnerAndEmployeeGroups)
{
    TMasOb places;
    // Partner places without a value: mode 3 fills only those.
    for (const char* name : {"COD1", "PYR3", "RS1", "BANK", "ADRES"})
        Place(places, QStringLiteral("PLAT"), QString::fromLatin1(name), TMValue());
    places.FindMesto(QStringLiteral("PLAT@COD1"))->Value = TMValue(10);
    Place(places, QStringLiteral("POL"), QStringLiteral("TAB_N"), TMValue(QStringLiteral("00007")));
    Place(places, QStringLiteral("POL"), QStringLiteral("FIO"), TMValue(QString()));
    Place(places, QStringLiteral("POL"), QStringLiteral("DOLG"), TMValue(QStringLiteral("Было")));
    for (const char* group : {"PLAT", "POL"})
        if (!places.FindGroup(QString::fromLatin1(group)))
            places.AddGroup(MakeRef<TMGroup>(QString::fromLatin1(group), QString()));
    CompleteStandardPlaces(places, false, nullptr);
    EXPECT_EQ(Text(places, "PLAT@PYR3"), QStringLiteral("Альфа"));
    EXPECT_EQ(Text(places, "PLAT@BANK"), QStringLiteral("Банк А"));
    EXPECT_FALSE(Text(places, "POL@FIO").isEmpty());
    EXPECT_EQ(Text(places, "POL@DOLG"), QStringLiteral("Было")) << "mode 3 fills only empty places";
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
}

// The refresh bits choose how the partner groups are filled again: bit 1
// overwrites (mode 2), bit 2 also checks the document's own account (mode
// 6), which only a register binding the group's account can answer for;
// without the refresh flag only empty places are filled (mode 3).
TEST_F(LookupsDb, RefreshBitsChooseThePartnerMode)
{
    TXTable plain;
    plain.SetTableAlias(QStringLiteral("REG"));
    TTblInfo withAccount;
    withAccount.Alias = withAccount.TableName = QStringLiteral("REG");
    TTblField* account = withAccount.Fields.Add();
    account->Alias = account->FieldName = QStringLiteral("RS1");
    account->FieldType = 1;
    account->Place = QStringLiteral("PLAT@RS1");
    TXTable bound;
    bound.SetTblInfo(&withAccount);
    enum TOutcome { kKept, kOverwritten, kAccountChecked };
    const struct {
        bool refresh;
        int bits;
        TDataSet* dataSet;
        TOutcome outcome;
    } cases[] = {
        {false, 1, nullptr, kKept},
        {true, 0, nullptr, kKept},
        {true, 1, &bound, kOverwritten},
        {true, 3, &bound, kOverwritten},
        {true, 2, nullptr, kOverwritten},
        {true, 2, &plain, kOverwritten},
        {true, 2, &bound, kAccountChecked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "refresh " << c.refresh << ", bits " << c.bits << ", case " << &c - cases);
        Config.DubRefresh = c.bits;
        Requests.clear();
        TMasOb places;
        Place(places, QStringLiteral("PLAT"), QStringLiteral("COD1"), TMValue(10));
        Place(places, QStringLiteral("PLAT"), QStringLiteral("PYR3"), TMValue(QStringLiteral("Было")));
        Place(places, QStringLiteral("PLAT"), QStringLiteral("RS1"), TMValue(QStringLiteral("55555")));
        if (!places.FindGroup(QStringLiteral("PLAT")))
            places.AddGroup(MakeRef<TMGroup>(QStringLiteral("PLAT"), QString()));
        CompleteStandardPlaces(places, c.refresh, c.dataSet);
        EXPECT_EQ(Text(places, "PLAT@PYR3"), c.outcome == kKept ? QStringLiteral("Было") : QStringLiteral("Альфа"));
        const bool accountAsked = Requests.join(u'\n').contains(QStringLiteral("нет расчетного счета 55555"));
        EXPECT_EQ(accountAsked, c.outcome == kAccountChecked) << Requests.join(u'\n').toStdString();
        if (c.outcome == kOverwritten)
            EXPECT_EQ(Text(places, "PLAT@RS1"), QStringLiteral("40702"));
    }
    // The refresh parameter undeclared: its error reaches the caller.
    Config.DubRefresh = -1;
    TMasOb places;
    EXPECT_THROW(CompleteStandardPlaces(places, true, nullptr), Exception);
    EXPECT_NO_THROW(CompleteStandardPlaces(places, false, nullptr));
}

}  // namespace
}  // namespace lookups
