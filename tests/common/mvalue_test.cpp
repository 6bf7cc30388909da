/*
 * Checks a value type that carries a type tag, a null flag and a defined flag next to its data.
 * Values are built from native types, variants, query parameters, typed text and clipboard blocks,
 * then read back through the conversions. Much of the weight lies on failures: which conversions
 * raise, which give a neutral value, and whether the old value survives. Where errors are shown
 * and not raised, a presenter scope collects the message.
 */
#include "common/MValue.h"

#include "common/MessageBox.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {
TNullDate Ymd(int y, int m, int d)
{
    return TNullDate(EncodeDate(y, m, d));
}

// Runs the call and returns the text of the error it raised. Only the Exception family is caught;
// another type would pass through to the test framework. The fixed text for "no error" makes a
// missing exception appear as a plain text mismatch.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
}  // namespace

TEST(MValue, DefaultAndEmptyDateValues)
{
    const TMValue v;
    EXPECT_EQ(v.GetType(), vtUnknown);
    EXPECT_FALSE(v.Defined);
    EXPECT_TRUE(v.Null);
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.AsString(), QString());
    // AsString gives an empty text for an undefined value, while GetText and FormatText raise.
    EXPECT_EQ(MessageOf([&] { v.GetText(); }), QStringLiteral("Неверное преобразование"));
    EXPECT_THROW(v.FormatText(QStringLiteral("0.00")), EVariantError);

    // The braces are needed: with parentheses this line would declare a function, not a value.
    const TMValue d{TNullDate()};
    EXPECT_EQ(d.GetType(), vtDate);
    EXPECT_TRUE(d.Null);
    EXPECT_TRUE(d.Defined);
    // An empty date leaves as the double 0.0, neither a null variant nor a date, so the receiver
    // cannot see from the variant that it was a date.
    EXPECT_EQ(d.AsVariant().metaType().id(), QMetaType::Double);
    EXPECT_EQ(d.AsVariant().toDouble(), 0.0);
    EXPECT_TRUE(d.AsDate().IsNull());
    EXPECT_EQ(d.AsString(), QString());
    EXPECT_TRUE(d.IsEmpty());

    EXPECT_TRUE(TMValue(true).IsEmpty());  // logical values always count as empty
    EXPECT_TRUE(IsEmptyValue(TMValue(true)));
    EXPECT_TRUE(TMValue(0.0).IsEmpty());
    EXPECT_FALSE(TMValue(7).IsEmpty());
    EXPECT_TRUE(TMValue(QStringLiteral("  ")).IsEmpty());
}

TEST(MValue, VariantKindsGiveTypes)
{
    // The variant's own type decides the tag. The 8, 16 and 32-bit integers here become integers,
    // but a 64-bit one stays unknown, as does a null or invalid variant.
    struct Case {
        QVariant v;
        qint16 type;
    } cases[] = {
        {QVariant::fromValue(qint16(3)), vtInteger},     {QVariant(3), vtInteger},
        {QVariant::fromValue(uchar(3)), vtInteger},      {QVariant(1.5f), vtNumber},
        {QVariant(1.5), vtNumber},            {VarFromCurrency(Currency(15000)), vtNumber},
        {VarFromDate(TDateTime(10.0)), vtDate}, {QVariant(QDate(2024, 1, 1)), vtDate},
        {QVariant(true), vtLogical},          {QVariant(QStringLiteral("x")), vtText},
        {QVariant(), vtUnknown},              {VarNull(), vtUnknown},
        {QVariant(qint64(5)), vtUnknown},
    };
    for (const Case& c : cases) {
        // An invalid QVariant has no type name, so a substitute is given for the trace.
        SCOPED_TRACE(c.v.typeName() ? c.v.typeName() : "empty");
        EXPECT_EQ(TMValue(c.v).GetType(), c.type);
    }
    EXPECT_TRUE(TMValue(VarNull()).Null);
    EXPECT_FALSE(TMValue(QVariant(1)).Null);
}

TEST(MValue, AsBoolReadsTheListsThenTheNumber)
{
    // Besides whole words, fragments such as "es" and even a lone ";" count as true. Text that is
    // not found in the lists is read as a number: "5" is true and "0" is false.
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"Yes", true}, {"д", true}, {"Нет", false}, {"es", true}, {"5", true},
                 {"0", false},  {"no", false}, {"TRUE", true}, {";", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMValue(c.text).AsBool(), c.value);
    }
    EXPECT_TRUE(TMValue(true).AsBool());
    EXPECT_FALSE(TMValue(false).AsBool());
    EXPECT_TRUE(TMValue(2.0).AsBool());
    // The lists are case-sensitive: "Нет" above is false, but "нет" is neither in a list nor a
    // number, so it raises.
    EXPECT_EQ(MessageOf([] { TMValue("нет").AsBool(); }),
              QStringLiteral("Значение 'нет'\n не является логическим!"));
    EXPECT_EQ(TMValue(true).GetText(), QStringLiteral("Да"));
    EXPECT_EQ(TMValue(false).FormatText(QStringLiteral("0.00")), QStringLiteral("Нет"));
}

TEST(MValue, NumberConversionsRoundHalvesToEven)
{
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Currency takes
    // ten-thousandths, so 25000 is 2.5 and also gives 2. True converts to -1, and text is read
    // with a decimal comma.
    struct Case {
        TMValue v;
        int integer;
    } cases[] = {{TMValue(2.5), 2},  {TMValue(3.5), 4},  {TMValue(-2.5), -2}, {TMValue(2.6), 3},
                 {TMValue("2,5"), 2}, {TMValue("7"), 7}, {TMValue(true), -1}, {TMValue(Currency(25000)), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.AsString().toStdString());
        EXPECT_EQ(c.v.AsInteger(), c.integer);
    }
    // Four decimals are kept: 1.23456 is 12345.6 ten-thousandths, rounded to 12346.
    EXPECT_EQ(TMValue(1.23456).AsCurrency().Val, 12346);
    EXPECT_EQ(TMValue(1.5).GetText(), QStringLiteral("1,5"));
    EXPECT_EQ(TMValue(3.0).GetText(), QStringLiteral("3"));
    EXPECT_EQ(TMValue(-42).GetText(), QStringLiteral("-42"));
    EXPECT_EQ(TMValue(1234.5).FormatText(QStringLiteral("0.00")), QStringLiteral("1234,50"));
    EXPECT_EQ(TMValue(7).FormatText(QStringLiteral("000")), QStringLiteral("007"));
    EXPECT_EQ(TMValue(Ymd(2024, 3, 5)).GetText(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(TMValue(Ymd(2024, 3, 5)).FormatText(QStringLiteral("yyyy-mm-dd")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(TMValue(TNullDate()).FormatText(QStringLiteral("dd.mm.yyyy")), QStringLiteral("00.00.0000"));
    // Text goes through an edit mask, not a number format; the hyphen comes from the mask.
    EXPECT_EQ(TMValue("123456").FormatText(QStringLiteral("000-000;0;_")), QStringLiteral("123-456"));
    EXPECT_THROW(TMValue("abc").AsFloat(), EVariantError);
    // The two empty variants differ: a null one raises, an invalid one reads as 0.0.
    EXPECT_THROW(TMValue(VarNull()).ToFloat(), EVariantError);
    EXPECT_EQ(TMValue(QVariant()).ToFloat(), 0.0);
}

TEST(MValue, SetAsTextParsesByType)
{
    // The steps below reuse one value, so each starts from what the step before left in it.
    TMValue d{TNullDate()};
    EXPECT_TRUE(d.SetAsText(QStringLiteral("5-MAR-2004"), true));
    EXPECT_EQ(d.AsDate(), Ymd(2004, 3, 5));
    EXPECT_FALSE(d.Null);
    // The month abbreviation is accepted in capitals only.
    EXPECT_THROW(d.SetAsText(QStringLiteral("5-mar-2004"), true), Exception);
    EXPECT_EQ(d.AsDate(), Ymd(2004, 3, 5));  // unchanged after a failure
    EXPECT_TRUE(d.SetAsText(QStringLiteral("05.03.2004"), true));
    EXPECT_EQ(d.AsDate(), Ymd(2004, 3, 5));
    // Empty text is valid input for a date: the call succeeds and sets the null flag.
    EXPECT_TRUE(d.SetAsText(QString(), true));
    EXPECT_TRUE(d.AsDate().IsNull());
    EXPECT_TRUE(d.Null);
    // A real date is put in first; otherwise the empty date seen after the failure could be the
    // one left by the step above.
    d = Ymd(2000, 1, 1);
    EXPECT_EQ(MessageOf([&] { d.SetAsText(QStringLiteral("31.04.2004"), true); }),
              QStringLiteral("Неверный формат даты"));
    EXPECT_TRUE(d.AsDate().IsNull());  // the parser's empty date stays

    // Blanks around the text and letter case do not matter. Anything not recognised becomes false
    // without an error, even "y", so a true result from the call does not mean the text was a
    // known word.
    struct Case {
        const char* text;
        bool value;
    } logical[] = {{" ДА ", true}, {"True", true}, {"истина", true}, {"1", true}, {"y", false}, {"", false}};
    for (const Case& c : logical) {
        SCOPED_TRACE(c.text);
        TMValue b(false);
        b.Clear();
        EXPECT_TRUE(b.SetAsText(QString::fromUtf8(c.text), true));
        EXPECT_EQ(b.AsBool(), c.value);
        EXPECT_EQ(b.GetType(), vtLogical);
    }

    TMValue n(1.0);
    EXPECT_TRUE(n.SetAsText(QStringLiteral("2,25"), true));
    EXPECT_EQ(n.AsFloat(), 2.25);
    TMValue i(1);
    EXPECT_TRUE(i.SetAsText(QStringLiteral("-17"), true));
    EXPECT_EQ(i.AsInteger(), -17);
    // An integer value takes no fraction; the text is refused, not rounded.
    EXPECT_THROW(i.SetAsText(QStringLiteral("1.5"), true), Exception);

    // Without raising, the error is shown and the value is kept.
    QStringList shown;
    TMessageBoxPresenterScope scope([&](const TMessageBoxRequest& r) {
        shown << r.text;
        return IDOK;
    });
    // The value still holds 2.25 from the parse above, which is what must survive here.
    EXPECT_FALSE(n.SetAsText(QStringLiteral("abc"), false));
    EXPECT_EQ(n.AsFloat(), 2.25);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("abc")));
}

TEST(MValue, SetAsTextLenientAndClear)
{
    TMValue n(0.0);
    // The lenient form reads the leading number and ignores the rest.
    n.SetAsTextLenient(QStringLiteral("12.5abc"));
    EXPECT_EQ(n.AsFloat(), 12.5);
    TMValue i(0);
    // The fraction is cut off, not rounded: -2.9 becomes -2, where AsInteger on the number would
    // give -3.
    i.SetAsTextLenient(QStringLiteral("-2.9x"));
    EXPECT_EQ(i.AsInteger(), -2);
    EXPECT_EQ(i.GetType(), vtInteger);
    TMValue d{TNullDate()};
    // Lenient applies to numbers only: a malformed date still raises, and a logical value refuses
    // even "1".
    EXPECT_THROW(d.SetAsTextLenient(QStringLiteral("x.y.z")), Exception);
    TMValue b(true);
    EXPECT_EQ(MessageOf([&] { b.SetAsTextLenient(QStringLiteral("1")); }), QStringLiteral("Неверное преобразование"));

    TMValue c(5.5);
    c.Null = true;
    c.Clear(vtDate);
    EXPECT_EQ(c.GetType(), vtDate);
    EXPECT_TRUE(c.AsDate().IsNull());
    EXPECT_TRUE(c.Null);  // Clear leaves the null flag
    TMValue u;
    // SetEmpty gives the type and a zero value but leaves the value undefined; Clear is what marks
    // it as defined.
    u.SetEmpty(vtInteger);
    EXPECT_FALSE(u.Defined);
    EXPECT_EQ(u.AsInteger(), 0);
    u.Clear();
    EXPECT_TRUE(u.Defined);
}

TEST(MValue, EqualityLooksAtTypeAndNullFlag)
{
    EXPECT_NE(TMValue(5.0), TMValue(5));
    EXPECT_EQ(TMValue(5.0), TMValue(5.0));
    EXPECT_EQ(TMValue(TNullDate()), TMValue(TNullDate()));
    // Same type and same number, so only the null flag can make the two differ.
    TMValue nullNumber(0.0);
    nullNumber.Null = true;
    EXPECT_NE(nullNumber, TMValue(0.0));
    EXPECT_EQ(TMValue("a"), TMValue(QStringLiteral("a")));
    EXPECT_NE(TMValue("a"), TMValue("A"));
    EXPECT_EQ(TMValue(Ymd(2024, 1, 1)), TMValue(TDateTime(EncodeDate(2024, 1, 1))));
    EXPECT_EQ(TMValue(TMValue(5), vtNumber), TMValue(5.0));  // relabelled, compared by value
    // The defined flag takes no part in the comparison.
    TMValue a(1);
    a.Defined = false;
    EXPECT_EQ(a, TMValue(1));
}

TEST(MValue, ReadsParametersByDataType)
{
    // A null of a known type keeps that type: the tag comes from the parameter's data type, the
    // number reads as 0.0 and the null flag is set.
    TParam nullFloat(QStringLiteral("A"));
    nullFloat.SetTyped(ftFloat, QVariant(QMetaType(QMetaType::Double)));
    TMValue v(nullFloat);
    EXPECT_EQ(v.GetType(), vtNumber);
    EXPECT_EQ(v.AsFloat(), 0.0);
    EXPECT_TRUE(v.Null);

    TParam date(QStringLiteral("D"));
    date.SetTyped(ftDate, QVariant(QDate(2024, 3, 5)));
    v = TMValue(date);
    EXPECT_EQ(v.GetType(), vtDate);
    EXPECT_EQ(v.AsDate(), Ymd(2024, 3, 5));
    EXPECT_FALSE(v.Null);

    TParam nullDate(QStringLiteral("D"));
    nullDate.SetTyped(ftDate, QVariant(QMetaType(QMetaType::QDate)));
    v = TMValue(nullDate);
    EXPECT_TRUE(v.AsDate().IsNull());
    EXPECT_TRUE(v.Null);

    TParam text(QStringLiteral("T"));
    text.SetTyped(ftString, QVariant(QStringLiteral("Привет")));
    EXPECT_EQ(TMValue(text).AsString(), QStringLiteral("Привет"));

    TParam blob(QStringLiteral("B"));
    blob.SetTyped(ftBlob, QVariant(QMetaType(QMetaType::QByteArray)));
    v = TMValue(blob);
    EXPECT_EQ(v.GetType(), vtBinary);
    EXPECT_TRUE(v.AsBlob().IsEmpty());

    TParam flag(QStringLiteral("F"));
    flag.SetTyped(ftBoolean, QVariant(true));
    EXPECT_TRUE(TMValue(flag).AsBool());

    // A time has no matching value type, so the result stays unknown and undefined even though the
    // parameter holds data.
    TParam time(QStringLiteral("X"));
    time.SetTyped(ftTime, QVariant(QTime(1, 2)));
    EXPECT_EQ(TMValue(time).GetType(), vtUnknown);
    EXPECT_FALSE(TMValue(time).Defined);
}

TEST(MValue, DamagedClipboardBlockIsRefused)
{
    // Starts at 1.0 so that 3.25 proves the whole block was read. The shortened blocks that follow
    // must return false and leave the 3.25 in place.
    TMValue v(1.0);
    QByteArray block = ValueToClipboardBlock(TMValue(3.25));
    ASSERT_EQ(block.size(), 16);
    EXPECT_TRUE(ValueFromClipboardBlock(v, block, false, QString(), false));
    EXPECT_EQ(v.AsFloat(), 3.25);
    EXPECT_FALSE(ValueFromClipboardBlock(v, block.left(12), false, QString(), false));
    // The length is given explicitly, because the zero bytes would otherwise end the literal at
    // once.
    EXPECT_FALSE(ValueFromClipboardBlock(v, QByteArray("\x00\x00", 2), false, QString(), false));
    EXPECT_TRUE(ValueToClipboardBlock(TMValue()).isEmpty());
    EXPECT_EQ(v.AsFloat(), 3.25);
}
