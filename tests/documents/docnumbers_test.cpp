// The next automatic number, the free-number check and the number check on
// a real embedded Firebird: a register bound to the document's places, the
// type rows in SPR_DOK, the counters in SPR_DOK_NUM.
#include "NumberingFixture.h"

#include "common/FieldAccess.h"
#include "documents/DocNumbers.h"
#include "screenforms/MasOb.h"

namespace {

class DocNumbers : public RegisterDocDb {
protected:
    // NextDocNumber gets the document only through its places, so the type must be on TYP_D before
    // the call, and the caller of Next sets DATA_D. The number stays empty when none can be given;
    // option 1 keeps the message about missing automatic numbering away.
    QString Next(int tip, int options = 0)
    {
        Place("TYP_D", TMValue(tip));
        QString number;
        NextDocNumber(number, masOb, options);
        return number;
    }
};

TEST_F(DocNumbers, NextNumberCases)
{
    AddType(1, QStringLiteral("*-1"), 0, "М", "2021-03-10", "*", "2");
    AddType(2, QStringLiteral("3"), 1, "М", "2021-03-10", "", "2");
    AddType(3, QStringLiteral("3"), 1, "М", "2021-03-10", "", "0");
    AddType(4, QStringLiteral("7"), 1, "М", "2021-03-10", "G1", "2");
    AddType(5, QStringLiteral("41"), 1, "М", "2021-03-05", "G1", "2");
    // Types 2 and 3 both stand at 3 and both have 1 to 5 taken in March. Type 2 passes over 4 and
    // 5 and gets 6; type 3, added with 0 as its last argument, does not ask the register and gets
    // 4.
    for (int i = 1; i <= 5; ++i) {
        AddDocument(i, 2, QString::number(i), "2021-03-11");
        AddDocument(10 + i, 3, QString::number(i), "2021-03-11");
    }
    struct TCase {
        const char* Name;
        int Tip;
        TNullDate Date;
        int Options;
        const char* Number;
        const char* Box;
    };
    // Types 4 and 5 share group G1, so type 4 continues from 41 and not from its own 7. For type 2
    // the period is the month of its stored date, 10 March: 1 April starts again at 1, and 28
    // February lies before it and is refused.
    const TCase cases[] = {
        {"no automatic numbering", 1, NumDay(2021, 3, 15), 0, "", "Для этого вида документов автоматической нумерации нет."},
        {"no automatic numbering, quiet", 1, NumDay(2021, 3, 15), 1, "", nullptr},
        {"taken numbers passed over", 2, NumDay(2021, 3, 15), 0, "6", nullptr},
        {"next month starts at 1", 2, NumDay(2021, 4, 1), 0, "1", nullptr},
        {"before the period", 2, NumDay(2021, 2, 28), 0, "", "Дата документа за периодом нумерации."},
        {"no date", 2, TNullDate(), 0, "", "Не задана дата документа."},
        {"level 0 asks no register", 3, NumDay(2021, 3, 15), 0, "4", nullptr},
        {"group counter", 4, NumDay(2021, 3, 15), 0, "42", nullptr},
        {"unknown type", 99, NumDay(2021, 3, 15), 0, "", "Неверный тип документа: 99"},
        {"no type", 0, NumDay(2021, 3, 15), 0, "", "Не задан тип документа."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Place("DATA_D", c.Date.IsNull() ? TMValue() : TMValue(c.Date));
        EXPECT_EQ(Next(c.Tip, c.Options), QString::fromUtf8(c.Number));
        EXPECT_EQ(Boxes, c.Box ? QStringList{QString::fromUtf8(c.Box)} : QStringList());
    }
}

TEST_F(DocNumbers, SameMonthAfterADateChangeKeepsTheNumber)
{
    AddType(2, QStringLiteral("3"), 1, "М", "2021-03-10", "", "2");
    TReeInfo info;
    int tip = 2;
    ASSERT_TRUE(ReadDocType(tip, 1, info));
    Place("TYP_D", TMValue(2));
    TMesto* date = Place("DATA_D", TMValue(NumDay(2021, 3, 20)));
    TValidInfo sameMonth(TMValue(NumDay(2021, 3, 15)));
    // The place holds 20 March and sameMonth 15 March: both lie in one numbering month, and the
    // empty result means that no new number is due. Against 15 February the month differs, so the
    // number after 3 is given.
    EXPECT_EQ(NextDocNumberOfType(masOb, info, 1, date, &sameMonth), QString());
    TValidInfo otherMonth(TMValue(NumDay(2021, 2, 15)));
    EXPECT_EQ(NextDocNumberOfType(masOb, info, 1, date, &otherMonth), QStringLiteral("4"));
}

TEST_F(DocNumbers, FreeNumberMessages)
{
    AddType(2, QStringLiteral("A-001"), 3, "М", "2021-03-10", "", "2");
    AddDocument(1, 2, QStringLiteral("15"), "2021-03-11");
    // The last argument is the counter value, kept apart from the text: a search by value 16 finds
    // this document although its number reads A-016.
    AddDocument(2, 2, QStringLiteral("A-016"), "2021-03-11", 16);
    AddDocument(3, 2, QStringLiteral("O'Neil"), "2021-03-11");
    AddDocument(4, 2, QStringLiteral("20"), "2021-04-11");
    TReeInfo info;
    int tip = 2;
    ASSERT_TRUE(ReadDocType(tip, 1, info));
    info.MaxNumberLength = 1;
    TMesto* type = Place("TYP_D", TMValue(2));
    TMesto* number = masOb.FindMesto(QStringLiteral("DOC@NOM_D"));
    TMesto* date = masOb.FindMesto(QStringLiteral("DOC@DATA_D"));
    struct TCase {
        const char* Number;
        qint64 Value;
        bool ByValue;
        bool Free;
        // The period text is filled in even when the number is free, so only the result tells
        // whether it is taken, not an empty message.
        const char* Message;
    };
    const TCase cases[] = {
        {"15", 0, false, false, "15 уже есть в реестре за март 2021 года"},
        {"15  ", 0, false, false, "15 уже есть в реестре за март 2021 года"},
        {"20", 0, false, true, " за март 2021 года"},
        {"O'Neil", 0, false, false, "O'Neil уже есть в реестре за март 2021 года"},
        {"x' OR '1'='1", 0, false, true, " за март 2021 года"},
        {"16", 16, true, false, " за март 2021 года имеется документ с номером A-016"},
        {"16", 16, false, true, " за март 2021 года"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Number);
        // The value counts only when the document has a NUM place: the same 16 is refused with it,
        // because of A-016, and is free without it. The other rows therefore need the place
        // removed.
        if (c.ByValue)
            Place("NUM", TMValue(int(c.Value)));
        else
            masOb.DeleteMesto(QStringLiteral("DOC@NUM"));
        QString message;
        EXPECT_EQ(IsDocNumberFree(info, number, date, type, masOb, message, QString::fromUtf8(c.Number), c.Value),
                  c.Free);
        EXPECT_EQ(message, QString::fromUtf8(c.Message));
    }
    // The document itself does not count.
    Place("ID", TMValue(1));
    QString message;
    // The first row of the table refused this same 15 because of document 1; with that ID on the
    // places its own row is left out of the search.
    EXPECT_TRUE(IsDocNumberFree(info, number, date, type, masOb, message, QStringLiteral("15"), 0));
}

TEST_F(DocNumbers, NumberCheck)
{
    AddType(2, QStringLiteral("1"), 1, "М", "2021-03-10", "", "1");
    // With 0 as the last argument duplicates are allowed: type 3 already has a 15 in March and
    // still accepts another.
    AddType(3, QStringLiteral("1"), 1, "М", "2021-03-10", "", "0");
    AddDocument(1, 2, QStringLiteral("15"), "2021-03-11");
    AddDocument(2, 3, QStringLiteral("15"), "2021-03-11");
    struct TCase {
        int Tip;
        const char* Number;
        TNullDate Date;
        bool Result;
        const char* Box;
    };
    const TCase cases[] = {
        {2, "15", NumDay(2021, 3, 15), false, "Счет с номером 15 уже есть в реестре за март 2021 года!\n"},
        {2, "15", NumDay(2021, 4, 15), true, nullptr},
        {2, "1'6", NumDay(2021, 3, 15), true, nullptr},
        {3, "15", NumDay(2021, 3, 15), true, nullptr},
        {2, " ", NumDay(2021, 3, 15), false, "Не задан номер документа."},
        {2, "16", TNullDate(), false, "Не задана дата документа."},
        {0, "16", NumDay(2021, 3, 15), false, "Не задан тип документа."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Number);
        Boxes.clear();
        Place("TYP_D", TMValue(c.Tip));
        Place("DATA_D", c.Date.IsNull() ? TMValue() : TMValue(c.Date));
        // Type and date are read from the places, so they are set first. A number of blanks counts
        // as not given. For type 2, 15 is refused in March but passes in April, as the search
        // covers one numbering period.
        EXPECT_EQ(CheckDocNumber(masOb, QString::fromUtf8(c.Number)), c.Result);
        EXPECT_EQ(Boxes, c.Box ? QStringList{QString::fromUtf8(c.Box)} : QStringList());
    }
}

}  // namespace

namespace {

// GoogleTest names a suite after its fixture class, so an empty subclass gives these tests a suite
// of their own with the same set-up.
class StoreLast : public DocNumbers {};

TEST_F(StoreLast, PeriodsAndRowsReadBack)
{
    AddType(2, QStringLiteral("000017"), 1, "М", "2021-03-10", "", "2");
    QList<int> changed;
    OnNumberingChanged = [&](int tip) { changed << tip; };
    struct TCase {
        const char* Name;
        TNullDate Date;
        const char* Number;
        // 0 means that nothing was stored, 1 that the counter row of the period was rewritten, 2
        // that a row for a new period was added; -1 is a failure.
        int Result;
        QStringList Counters;
        const char* Type;
    };
    // The rows build on each other and must keep their order: 1 April adds a counter beside the
    // March one, and 2 April rewrites only the new one. The type row follows the latest stored
    // number.
    const TCase cases[] = {
        {"before the period", NumDay(2021, 2, 28), "000001", 0, {QStringLiteral("000017|1|10.03.2021|*")},
         "000017|10.03.2021"},
        {"inside the period", NumDay(2021, 3, 20), "000018", 1, {QStringLiteral("000018|1|20.03.2021|*")},
         "000018|20.03.2021"},
        {"first day of the next period", NumDay(2021, 4, 1), "000001", 2,
         {QStringLiteral("000018|1|20.03.2021|*"), QStringLiteral("000001|1|01.04.2021|*")}, "000001|01.04.2021"},
        {"O'Neil's number", NumDay(2021, 4, 2), "O'1", 1,
         {QStringLiteral("000018|1|20.03.2021|*"), QStringLiteral("O'1|1|02.04.2021|*")}, "O'1|02.04.2021"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        changed.clear();
        EXPECT_EQ(StoreLastDocNumber(2, c.Date, QString::fromUtf8(c.Number)), c.Result);
        EXPECT_EQ(CounterRows(2), c.Counters);
        EXPECT_EQ(TypeRow(2), QString::fromUtf8(c.Type));
        EXPECT_EQ(changed, c.Result > 0 ? QList<int>{2} : QList<int>{});
    }
    EXPECT_EQ(StoreLastDocNumber(77, NumDay(2021, 4, 2), QStringLiteral("1")), -1) << "unknown type";
    // Boxes is not cleared in this test, so this covers the refused date as well as the unknown
    // type: the result alone reports them.
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(StoreLast, LockedCounterRowWritesNothing)
{
    AddType(2, QStringLiteral("5"), 1, "М", "2021-03-10", "", "2");
    ASSERT_EQ(StoreLastDocNumber(2, NumDay(2021, 3, 11), QStringLiteral("6")), 1);
    // Another user stores a number of the type and has not committed yet.
    auto other = Db.OpenSecond(QStringLiteral("NUMDB2"));
    other->StartTransaction();
    // Until it is committed, this update keeps the counter row locked in Firebird, so the store
    // below fails with -1 and one message.
    other->Execute(QStringLiteral("UPDATE SPR_DOK_NUM SET N_START = '7' WHERE TIP = 2"));
    EXPECT_EQ(StoreLastDocNumber(2, NumDay(2021, 3, 12), QStringLiteral("7")), -1);
    EXPECT_EQ(Boxes.size(), 1);
    EXPECT_EQ(TypeRow(2), QStringLiteral("6|11.03.2021")) << "the type row waits for the counter row";
    other->Commit();
    EXPECT_EQ(StoreLastDocNumber(2, NumDay(2021, 3, 12), QStringLiteral("8")), 1);
    EXPECT_EQ(CounterRows(2), QStringList{QStringLiteral("8|1|12.03.2021|*")});
    EXPECT_EQ(TypeRow(2), QStringLiteral("8|12.03.2021"));

    // The type row is held: the counter row written first goes back too.
    other->StartTransaction();
    // Changing one column locks the whole row, so a new name is enough to stop the number from
    // being written.
    other->Execute(QStringLiteral("UPDATE SPR_DOK SET NAME_D = 'Акт' WHERE TIP = 2"));
    EXPECT_EQ(StoreLastDocNumber(2, NumDay(2021, 3, 13), QStringLiteral("9")), -1);
    other->Rollback();
    // The 9 is gone from the counter row too: a store writes both rows or neither.
    EXPECT_EQ(CounterRows(2), QStringList{QStringLiteral("8|1|12.03.2021|*")});
    EXPECT_EQ(TypeRow(2), QStringLiteral("8|12.03.2021"));
}

}  // namespace

namespace {

TEST_F(DocNumbers, RegisterDocTypes)
{
    AddType(3, QStringLiteral("1"), 1, "", nullptr, "", "2");
    AddType(7, QStringLiteral("1"), 1, "", nullptr, "", "2");
    Db.Exec(QStringLiteral("INSERT INTO SPR_DOK (TIP, NAME_R) VALUES (9, 'O''REG')"));
    struct TCase {
        const char* Alias;
        const char* Before;
        const char* After;
    };
    const TCase cases[] = {{"REG", "", "3,7"}, {"REG", "1", "1,3,7"}, {"O'REG", "", "9"}, {"NONE", "5", "5"}};
    for (const TCase& c : cases) {
        // The list goes in and comes out: the types found are added to those already there, so 1
        // becomes 1,3,7. An alias without types leaves 5 as it was and the call still returns
        // true.
        QString list = QString::fromUtf8(c.Before);
        EXPECT_TRUE(GetRegisterDocTypes(list, QString::fromUtf8(c.Alias)));
        EXPECT_EQ(list, QString::fromUtf8(c.After)) << c.Alias;
    }
}

}  // namespace
