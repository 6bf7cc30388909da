// Identifiers and the scopes that hold them.
#include "EvalTestUtils.h"

#include <gtest/gtest.h>

TEST(EvId, NamesGroupsAndConstants)
{
    // Names are folded to upper case when the TEvSId is made, Cyrillic and Ё included, which is
    // why two spellings compare equal below.
    EXPECT_EQ(TEvSId(QStringLiteral("price_1")).GetText(), QStringLiteral("PRICE_1"));
    EXPECT_EQ(TEvSId(QStringLiteral("сумма ё")).GetText(), QStringLiteral("СУММА Ё"));
    TEvSId copy(TEvSId(QStringLiteral("abc")));
    EXPECT_EQ(copy.GetText(), QStringLiteral("ABC"));
    EXPECT_TRUE(TEvSId(QStringLiteral("Abc")) == TEvSId(QStringLiteral("aBC")));

    const TEvGroup group;
    EXPECT_EQ(group.Kind, 4);
    EXPECT_EQ(group.Name, QString());
    EXPECT_EQ(group.Weight, 0);

    // A logical constant is kept as the number 1.
    const TEvIdConst yes(QStringLiteral("yes1"), QStringLiteral("да1"), true, QString());
    EXPECT_EQ(yes.GetType(), evNumber);
    EXPECT_EQ(yes.GetValue().AsFloat(), 1.0);
    const TEvIdConst text(QStringLiteral("t"), QString(), QStringLiteral("x"), QString());
    EXPECT_EQ(text.GetType(), evText);
    EXPECT_EQ(TEvIdConst(QStringLiteral("d"), QString(), Ymd(2000, 1, 1), QString()).GetType(), evDate);
    // Asking for an argument beyond the declared count gives an empty one of type evNone instead
    // of failing.
    const TEvCallArg none = yes.GetArg(5);
    EXPECT_EQ(none.GetType(), evNone);
    EXPECT_EQ(none.GetDefaultText(), QString());
    EXPECT_EQ(none.GetFlags(), 0);
    EXPECT_EQ(yes.GetArgCount(), 0);
    // The localised name is shown when there is one; text has none and falls back to its Latin T.
    EXPECT_EQ(yes.GetDisplayName(), QStringLiteral("ДА1"));
    EXPECT_EQ(text.GetDisplayName(), QStringLiteral("T"));

    // Without a callback a function yields the number 0.
    TEvIdMem silent(QStringLiteral("s"), QString(), evNumber, {}, QString());
    TEvCallArgs args(0, &silent, nullptr);
    // The result starts as a text so that the test can see Calculate replace an earlier value.
    Calc_Value result(Number_Value(QStringLiteral("old")));
    silent.Calculate(result, args, 1, nullptr);
    EXPECT_EQ(result.AsFloat(), 0.0);
    // A copy keeps names and callback but no declared arguments.
    silent.AddArg(TEvCallArg(evNumber, 0));
    EXPECT_EQ(TEvIdMem(silent).GetArgCount(), 0);
    EXPECT_EQ(TEvIdMem(silent).GetName().GetText(), QStringLiteral("S"));
}

TEST(EvIds, BaseScopeFindsByEitherNameInEitherCase)
{
    TEvIdsBF scope(QStringLiteral("s"), QStringLiteral("Функции"));
    auto* abs = new TEvIdConst(QStringLiteral("abs"), QStringLiteral("абс"), 1.0, QString());
    auto* localOnly = new TEvIdConst(QString(), QStringLiteral("итог"), 2.0, QString());
    auto* second = new TEvIdConst(QStringLiteral("ABS"), QStringLiteral("модуль"), 3.0, QString());
    scope.AddId(abs);
    scope.AddId(localOnly);
    scope.AddId(second);
    for (const char* name : {"abs", "ABS", "абс", "АБС", "Абс"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(scope.FindId(TEvSId(QString::fromUtf8(name))), abs);
        // FindId also moves the current identifier, so GetCurrent follows the last successful
        // lookup.
        EXPECT_EQ(scope.GetCurrent(), abs);
    }
    EXPECT_EQ(scope.FindId(QStringLiteral("ИТОГ")), localOnly);
    // The second ABS keeps only its localised name.
    EXPECT_EQ(scope.FindId(QStringLiteral("модуль")), second);
    EXPECT_EQ(scope.FindId(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(abs->GetOwner(), &scope);

    // Enumeration in byte order of the names, Latin first; FirstId does not
    // consume, so the first NextId returns the same identifier.
    EXPECT_EQ(scope.FirstId(), abs);
    EXPECT_EQ(scope.NextId(), abs);
    // Three identifiers were added but two are listed. The one called second lost ABS to the first
    // holder of that name, and although МОДУЛЬ still finds it, the enumeration passes it by.
    EXPECT_EQ(scope.NextId(), localOnly);
    EXPECT_EQ(scope.NextId(), nullptr);
    EXPECT_EQ(scope.NextId(), nullptr);

    // Registered identifiers outlive a release.
    TEvId::Release(abs);
    EXPECT_EQ(scope.FindId(QStringLiteral("abs")), abs);

    TEvIdsBF empty(QStringLiteral("e"), QString());
    EXPECT_EQ(empty.FirstId(), nullptr);
    EXPECT_EQ(empty.NextId(), nullptr);
}

TEST(EvIds, IdentifiersMadePerLookupDieOnRelease)
{
    TTempScope fields(QStringLiteral("f"));
    fields.Set(QStringLiteral("qty"), Number_Value(1.0));
    // Live is a static counter, so the test compares it with its value before the lookup and not
    // with zero.
    const int before = TCountedConst::Live;
    TEvId* id = fields.FindId(QStringLiteral("QTY"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(TCountedConst::Live, before + 1);
    // This scope makes a new identifier for the lookup, and the caller has to release it. Compare
    // the registered abs above, which stays with its scope after the same call.
    TEvId::Release(id);
    EXPECT_EQ(TCountedConst::Live, before);
    TEvId::Release(nullptr);

    TEvIdsList owning(true);
    owning.Add(new TTestScope(QStringLiteral("a")));
    TEvIdsListAutoDestroyed borrowed(false);
    // The list was built with false because this scope is a local object. Locals go in reverse
    // order, so kept is destroyed before borrowed, and the list must neither delete it nor touch
    // it in its destructor.
    TTestScope kept(QStringLiteral("b"));
    borrowed.Add(&kept);
    EXPECT_EQ(borrowed.Count(), 1);
}
