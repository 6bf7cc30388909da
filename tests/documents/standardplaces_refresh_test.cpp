// The completion of standard places refreshes every partner and employee
// group from its reference book, in the array's group order.
#include "LookupsFixture.h"

#include "documents/StandardPlaces.h"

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

}  // namespace
}  // namespace lookups
