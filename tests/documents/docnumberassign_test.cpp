// The assignment of a typed or stored number and the release of a number on
// a real embedded Firebird: every box through the presenter, the counter row
// and the type row read back after each case.
#include "NumberingFixture.h"

#include "common/ChoiceRequest.h"
#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"
#include "documents/DocNumberAssign.h"
#include "documents/DocNumbering.h"
#include "documents/StdPlaceActions.h"
#include "screenforms/PlaceActions.h"

#include <thread>
#include <vector>

namespace {

// The number-form choice: what was offered, and the index given back.
class TRecordedChoice {
public:
    // Stands in for the user: notes the question as "caption|text|count items|selected|help
    // context" and gives back the prepared index at once.
    int Ask(const TChoiceQuestion& q)
    {
        Asked << QStringLiteral("%1|%2|%3 items|%4|%5")
                     .arg(q.Caption, q.Question)
                     .arg(q.Items.size())
                     .arg(q.Selected)
                     .arg(q.HelpContext);
        return Answer;
    }
    QStringList Asked;
    // The index of the chosen item counted from 0; -1 stands for a cancelled choice.
    int Answer = 0;
};

// Puts the value straight into the description, stamped with the current generation so that it
// counts as freshly read. A later change of the generation would make the stamp stale, so this is
// called after the constructor has moved it.
void SetConfigInteger(TDescript& descript, int value)
{
    StoreValueText(descript, QString::number(value), ConfigDB().Generation);
}

class AssignDb : public RegisterDocDb {
protected:
    // A configuration generation of its own: the values set here are cached.
    AssignDb() : RegisterDocDb(10), m_generation(ConfigDB().Generation)
    {
        // Moved well away from the generation in use, so values cached by other tests do not pass
        // for current ones here; the destructor puts the old number back.
        ConfigDB().Generation = m_generation + 1000;
    }
    ~AssignDb() override
    {
        ConfigDB().Generation = m_generation;
    }
    // The types every case starts from; the counters empty.
    void ResetTypes()
    {
        // Without counter rows the next assignment has to load the counter anew from the type's
        // row, which is the start FirstRow describes.
        Db.Exec(QStringLiteral("DELETE FROM SPR_DOK_NUM"));
        Db.Exec(QStringLiteral("DELETE FROM SPR_DOK"));
        // The arguments after the type are the last number, the position where its digits begin
        // (counted from 1), the period, the date, the mark against automatic numbering and the
        // level of checking. Types 20, 21 and 22 differ in the level alone, and 23 is 22 with the
        // mark set. In "АБ-0041/К" the digits begin at position 4, after "АБ-".
        AddType(20, QStringLiteral("000041"), 1, "М", "2021-03-10", "", "0");
        AddType(21, QStringLiteral("000041"), 1, "М", "2021-03-10", "", "1");
        AddType(22, QStringLiteral("000041"), 1, "М", "2021-03-10", "", "2");
        AddType(23, QStringLiteral("000041"), 1, "М", "2021-03-10", "*", "2");
        AddType(24, QStringLiteral("0001"), 1, "М", "2021-03-10", "", "2");
        AddType(25, QStringLiteral("   1"), 1, "М", "2021-03-10", "", "2");
        AddType(26, QStringLiteral("AB-001"), 4, "М", "2021-03-10", "", "2");
        AddType(27, QStringLiteral("АБ-0041/К"), 4, "М", "2021-03-10", "", "1");
        AddType(28, QStringLiteral("000041"), 1, "М", "2021-03-10", "", "");
    }
    // Number 000015 is taken for five types. Type 28 also has 000042, right after its counter
    // 000041, so its first free number in order is 000043.
    void AddRegister()
    {
        int id = 1;
        for (int tip : {20, 21, 22, 23, 28})
            AddDocument(id++, tip, QStringLiteral("000015"), "2021-03-11");
        AddDocument(id++, 28, QStringLiteral("000042"), "2021-03-12");
    }
    TRecordedChoice Choice;
    // Routes the program's choice question to the recorder for the life of the fixture. It is
    // declared after Choice, so it is gone before the object it calls.
    THookScope<IChoiceRequest> m_choice{[this](const TChoiceQuestion& q) { return Choice.Ask(q); }};

private:
    int m_generation;
};

// The counter row the first loading copies from the type's row.
QString FirstRow(int tip)
{
    switch (tip) {
    case 24: return QStringLiteral("0001|1|10.03.2021|*");
    case 25: return QStringLiteral("   1|1|10.03.2021|*");
    case 26: return QStringLiteral("AB-001|4|10.03.2021|*");
    case 27: return QStringLiteral("АБ-0041/К|4|10.03.2021|*");
    default: return QStringLiteral("000041|1|10.03.2021|*");
    }
}

// One call of AssignDocNumber with all it depends on and all it may change: the settings, the
// places, the answers, the returned number, the boxes and both database rows.
struct TAssignCase {
    const char* Name;
    int Tip;
    const char* Number;
    // True when the document is being stored. The duplicate question of level 1, the gap question
    // and the move of the counter appear in the storing cases; a check while typing leaves the
    // counter where it is.
    bool Storing;
    // Whether the number may be replaced by another one. When false, a taken number of level 2 is
    // refused even with AutoNums 1, and a gap is passed over without a question.
    bool Renumber;
    int AutoNums;
    int NumDocs;
    // Whether the place "DOC@NUM" exists. With it the numeric part can be carried over to the
    // template, which adds the third choice.
    bool NumInUse;
    TNullDate Date;
    // The answers to the boxes, in the order in which the boxes come.
    QList<int> Answers;
    int ChoiceAnswer;
    // 0 refuses the number, 1 accepts it, and 2 accepts a duplicate the user has confirmed.
    int Result;
    const char* After;
    QStringList Boxes;
    QStringList Choices;
    QStringList Counter;  // empty: the row the first loading copied
    const char* Type;     // null: the type row as it was
};

// The period named in the text comes from the document's date: 15 March gives "за март 2021 года".
const QString kTaken = QStringLiteral("Счет с номером 000015 уже есть в реестре за март 2021 года");
const QString kFirstRow = QStringLiteral("000041|1|10.03.2021|*");
const QString kNotFit = QStringLiteral("Номер документа не отвечает форме нумерации документов этого типа");

TEST_F(AssignDb, AssignmentCases)
{
    // Filled once for the whole table, since ResetTypes clears the types and counters but leaves
    // the register.
    AddRegister();
    const TNullDate march = NumDay(2021, 3, 15);
    // A recorded box reads "flags|title|text". In these tables 33 goes with the answers OK and
    // Cancel and 35 with Yes, No and Cancel, while boxes with 16, 48 and 64 need no answer.
    const QString gap42 = QStringLiteral("35||Следующим по порядку должен быть номер 000042\nПрисвоить этот номер документу?");
    // Three items when the numeric place exists: change the form, accept the number as it is,
    // change the numeric part. Without the place the third one is missing, as in the line below.
    const QString choice3 = QStringLiteral("Счет|") + kNotFit + QStringLiteral("|3 items|0|102");
    const QString choice2 = QStringLiteral("Счет|") + kNotFit + QStringLiteral("|2 items|0|102");
    // The counter stands at 000041 in most rows. 000042 is next in order and moves it, 000045
    // leaves a gap and asks, 000040 lies behind and changes nothing. The period is a month: 1
    // April adds a second counter row starting at 000001, while a February date leaves the March
    // counter alone. "X-50" does not fit "АБ-0041/К": changing the form makes it the new template
    // with digits from position 3, changing the numeric part puts 50 into the old one and gives
    // "АБ-0050/К".
    const TAssignCase cases[] = {
        {"level 0: a taken number passes unasked", 20, "000015", true, true, 0, 0, false, march, {}, 0, 1, "000015", {}, {}, {}, nullptr},
        {"level 1, not storing: no register query", 21, "000015", false, true, 0, 0, false, march, {}, 0, 1, "000015", {}, {}, {}, nullptr},
        {"level 1, storing: the duplicate confirmed", 21, "000015", true, true, 0, 0, false, march, {IDOK}, 0, 2, "000015",
         {QStringLiteral("33||") + kTaken + QStringLiteral(".\nЗаписать еще один документ c номером 000015?")}, {}, {}, nullptr},
        {"level 1, storing: the duplicate cancelled", 21, "000015", true, true, 0, 0, false, march, {IDCANCEL}, 0, 0, "000015",
         {QStringLiteral("33||") + kTaken + QStringLiteral(".\nЗаписать еще один документ c номером 000015?")}, {}, {}, nullptr},
        {"level 2, cfg_AutoNums 1: the next free number unasked", 22, "000015", false, true, 1, 0, false, march, {}, 0, 1,
         "000042", {}, {}, {}, nullptr},
        {"level 2: another number asked, OK", 22, "000015", false, true, 0, 0, false, march, {IDOK}, 0, 1, "000042",
         {QStringLiteral("33||") + kTaken + QStringLiteral(".\nПодобрать другой номер для этого документа?")}, {}, {}, nullptr},
        {"level 2: another number asked, Cancel", 22, "000015", false, true, 0, 0, false, march, {IDCANCEL}, 0, 0, "000015",
         {QStringLiteral("33||") + kTaken + QStringLiteral(".\nПодобрать другой номер для этого документа?")}, {}, {}, nullptr},
        {"level 2 without renumbering: refused", 22, "000015", false, false, 1, 0, false, march, {}, 0, 0, "000015",
         {QStringLiteral("16||") + kTaken}, {}, {}, nullptr},
        {"no automatic numbering: refused", 23, "000015", true, true, 1, 0, false, march, {}, 0, 0, "000015",
         {QStringLiteral("16||") + kTaken}, {}, {}, nullptr},
        {"no automatic numbering: the counter stays", 23, "000050", true, true, 0, 0, false, march, {}, 0, 1, "000050", {}, {}, {}, nullptr},
        {"template 0001 pads", 24, "7", false, true, 0, 0, false, march, {}, 0, 1, "0007", {}, {}, {QStringLiteral("0001|1|10.03.2021|*")}, nullptr},
        {"blank template pads with blanks", 25, "7", false, true, 0, 0, false, march, {}, 0, 1, "   7", {}, {}, {QStringLiteral("   1|1|10.03.2021|*")}, nullptr},
        {"blank template leaves a longer number", 25, "12345", false, true, 0, 0, false, march, {}, 0, 1, "12345", {}, {}, {QStringLiteral("   1|1|10.03.2021|*")}, nullptr},
        {"a prefix is no padding", 26, "7", false, true, 0, 0, false, march, {}, 0, 1, "7", {}, {}, {QStringLiteral("AB-001|4|10.03.2021|*")}, nullptr},
        {"too long for the counter", 22, "12345678901", false, true, 0, 0, false, march, {}, 0, 0, "12345678901",
         {QStringLiteral("48||Длина номера слишком велика: 11, максимальная: 10")}, {}, {}, nullptr},
        {"gap: No keeps the number and the counter", 22, "000045", true, true, 0, 0, false, march, {IDNO}, 0, 1, "000045", {gap42}, {}, {}, nullptr},
        {"gap: Yes takes the next in order", 22, "000045", true, true, 0, 0, false, march, {IDYES}, 0, 1, "000042", {gap42}, {},
         {QStringLiteral("000042|1|15.03.2021|*")}, "000042|15.03.2021"},
        {"gap: Cancel refuses", 22, "000045", true, true, 0, 0, false, march, {IDCANCEL}, 0, 0, "000045", {gap42}, {}, {}, nullptr},
        {"gap without renumbering counts as No", 22, "000045", true, false, 0, 0, false, march, {}, 0, 1, "000045", {}, {}, {}, nullptr},
        {"gap: the first free number is offered", 28, "000045", true, true, 0, 0, false, march, {IDNO}, 0, 1, "000045",
         {QStringLiteral("35||Следующим по порядку должен быть номер 000043\nПрисвоить этот номер документу?")}, {}, {}, nullptr},
        {"the next in order advances the counter", 22, "000042", true, true, 0, 0, false, march, {}, 0, 1, "000042", {}, {},
         {QStringLiteral("000042|1|15.03.2021|*")}, "000042|15.03.2021"},
        {"a number before the counter leaves it", 22, "000040", true, true, 0, 0, false, march, {}, 0, 1, "000040", {}, {}, {}, nullptr},
        {"1 April starts a new period", 22, "000001", true, true, 0, 0, false, NumDay(2021, 4, 1), {}, 0, 1, "000001", {}, {},
         {kFirstRow, QStringLiteral("000001|1|01.04.2021|*")}, "000001|01.04.2021"},
        {"February leaves the counter", 22, "000001", true, true, 0, 0, false, NumDay(2021, 2, 20), {}, 0, 1, "000001", {}, {}, {}, nullptr},
        {"cfg_NumDocs 0: three choices, change the form", 27, "X-50", true, true, 0, 0, true, march, {}, 0, 1, "X-50", {}, {choice3},
         {QStringLiteral("X-50|3|15.03.2021|*")}, "X-50|15.03.2021"},
        {"cfg_NumDocs 0: three choices, change the numeric part", 27, "X-50", true, true, 0, 0, true, march, {}, 2, 1, "X-50", {},
         {choice3}, {QStringLiteral("АБ-0050/К|4|15.03.2021|*")}, "АБ-0050/К|15.03.2021"},
        {"cfg_NumDocs 0 without the numeric place: two choices, accept", 27, "X-50", true, true, 0, 0, false, march, {}, 1, 1,
         "X-50", {}, {choice2}, {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
        {"cfg_NumDocs 0: the choice cancelled", 27, "X-50", true, true, 0, 0, false, march, {}, -1, 0, "X-50", {}, {choice2},
         {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
        {"cfg_NumDocs 1 changes the form", 27, "X-50", true, true, 0, 1, false, march, {}, 0, 1, "X-50", {}, {},
         {QStringLiteral("X-50|3|15.03.2021|*")}, "X-50|15.03.2021"},
        {"cfg_NumDocs 2 accepts and keeps the form", 27, "X-50", true, true, 0, 2, false, march, {}, 0, 1, "X-50", {}, {},
         {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
        {"cfg_NumDocs 3 refuses", 27, "X-50", true, true, 0, 3, false, march, {}, 0, 0, "X-50",
         {QStringLiteral("64|Счет|") + kNotFit + QStringLiteral(".\nДокумент с таким номером записывать в реестр не разрешается")},
         {}, {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
        {"cfg_NumDocs 4 changes the numeric part", 27, "X-50", true, true, 0, 4, true, march, {}, 0, 1, "X-50", {}, {},
         {QStringLiteral("АБ-0050/К|4|15.03.2021|*")}, "АБ-0050/К|15.03.2021"},
        {"cfg_NumDocs 4 without the numeric place asks two", 27, "X-50", true, true, 0, 4, false, march, {}, 1, 1, "X-50", {},
         {choice2}, {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
        {"cfg_NumDocs 5 refuses", 27, "X-50", true, true, 0, 5, false, march, {}, 0, 0, "X-50",
         {QStringLiteral("64|Счет|") + kNotFit + QStringLiteral(".\nДокумент с таким номером записывать в реестр не разрешается")},
         {}, {QStringLiteral("АБ-0041/К|4|10.03.2021|*")}, nullptr},
    };
    // A vector: Qt 6.4 compares two empty integer lists with a null memcmp.
    std::vector<int> changed;
    // Notes the types reported as changed. A rewritten type row must bring exactly one report, and
    // an untouched one none.
    OnNumberingChanged = [&](int tip) { changed.push_back(tip); };
    for (const TAssignCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // An accepted number moves both the counter and the type row, so without this each case
        // would start from the result of the one before.
        ResetTypes();
        Requests.clear();
        Choice.Asked.clear();
        changed.clear();
        Answers = c.Answers;
        Choice.Answer = c.ChoiceAnswer;
        // Both settings are written for every case, because a stored value stays in force until it
        // is replaced.
        SetConfigInteger(AutoNumsDescript(), c.AutoNums);
        SetConfigInteger(NumDocsDescript(), c.NumDocs);
        Place("TYP_D", TMValue(c.Tip));
        Place("DATA_D", TMValue(c.Date));
        // The place is removed, not just emptied, when it is not in use: its presence alone
        // decides, and here it starts at 0.
        if (c.NumInUse)
            Place("NUM", TMValue(0));
        else
            masOb.DeleteMesto(QStringLiteral("DOC@NUM"));
        // Passed in and out: the assignment may pad the number or replace it, and a refusal has to
        // leave it as typed.
        QString number = QString::fromUtf8(c.Number);
        TReeInfo info;
        EXPECT_EQ(AssignDocNumber(masOb, number, c.Storing, info, QString(), c.Renumber), c.Result);
        EXPECT_EQ(number, QString::fromUtf8(c.After));
        EXPECT_EQ(Requests, c.Boxes);
        EXPECT_EQ(Choice.Asked, c.Choices);
        const QString firstRow = FirstRow(c.Tip);
        // The counter is loaded even when the number is then refused, so a case that expects no
        // change still finds the copied first row.
        EXPECT_EQ(CounterRows(c.Tip), c.Counter.isEmpty() ? QStringList{firstRow} : c.Counter);
        const bool written = c.Type != nullptr;
        // The type row holds number and date only, so fields 0 and 2 of the first row are joined:
        // "0001|1|10.03.2021|*" gives "0001|10.03.2021".
        EXPECT_EQ(TypeRow(c.Tip), written ? QString::fromUtf8(c.Type) : firstRow.section(u'|', 0, 0) + u'|' +
                                                                             firstRow.section(u'|', 2, 2));
        EXPECT_EQ(changed, written ? std::vector<int>{c.Tip} : std::vector<int>{});
        // The cases with the numeric place all type "X-50", so an accepted number must leave its
        // 50 there, whether or not the form was changed.
        if (c.NumInUse && c.Result != 0)
            EXPECT_EQ(masOb.FindMesto(QStringLiteral("DOC@NUM"))->AsInteger(), 50);
    }
}

// Each of the first four rows lacks or spoils one thing, so the box names that part. The last one
// is complete but carries a correction number, which ends the check with 2 before the odd number
// "x" is looked at.
TEST_F(AssignDb, MissingPartsAndCorrections)
{
    ResetTypes();
    struct TCase {
        const char* Name;
        int Tip;
        const char* Number;
        TNullDate Date;
        int Correction;
        int Result;
        const char* Box;
    };
    const TCase cases[] = {
        {"no type", 0, "1", NumDay(2021, 3, 15), 0, 0, "48||Не задан тип документа."},
        {"no number", 22, "  ", NumDay(2021, 3, 15), 0, 0, "48||Не задан номер документа."},
        {"no date", 22, "1", TNullDate(), 0, 0, "48||Не задана дата документа."},
        {"unknown type", 99, "1", NumDay(2021, 3, 15), 0, 0, "48||Неверный тип документа: 99"},
        {"a correction is not numbered", 22, "x", NumDay(2021, 3, 15), 5, 2, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        Place("TYP_D", TMValue(c.Tip));
        // A null date is put in as an empty value, not as a date, which is what an unfilled place
        // holds.
        Place("DATA_D", c.Date.IsNull() ? TMValue() : TMValue(c.Date));
        Place("NOM_ISP", TMValue(c.Correction));
        QString number = QString::fromUtf8(c.Number);
        EXPECT_EQ(ValidateDocNumber(masOb, number, true, QString(), true), c.Result);
        EXPECT_EQ(Requests, c.Box ? QStringList{QString::fromUtf8(c.Box)} : QStringList());
    }
    // The rows for type 22 without a number or a date have run by now as well, so they too must
    // have stopped before the counter was loaded.
    EXPECT_TRUE(CounterRows(22).isEmpty()) << "a correction loads no counter";
}

TEST_F(AssignDb, ApostropheInATypedNumber)
{
    ResetTypes();
    AddDocument(1, 22, QStringLiteral("O'15"), "2021-03-11");
    Place("TYP_D", TMValue(22));
    QString number = QStringLiteral("O'15");
    TReeInfo info;
    // Renumbering is off, so the taken number is refused with a box instead of being replaced;
    // this shows that the stored "O'15" was really found.
    EXPECT_EQ(AssignDocNumber(masOb, number, false, info, QString(), false), 0);
    EXPECT_EQ(Requests, QStringList{QStringLiteral("16||Счет с номером O'15 уже есть в реестре за март 2021 года")});
    Requests.clear();
    // The quote and the words after it must be compared as one plain text. No document has this
    // number, so it is accepted without a box.
    number = QStringLiteral("x' OR 1=1");
    EXPECT_EQ(AssignDocNumber(masOb, number, false, info, QString(), false), 1);
    EXPECT_TRUE(Requests.isEmpty());
}

// Two users store a number of one type at once: the second one's counter
// row is held, its assignment runs again once the first has committed and
// picks the next free number.
TEST_F(AssignDb, TwoUsersStoringGetTwoNumbers)
{
    ResetTypes();
    // With 1 the next free number is taken unasked. A question here would have no prepared answer
    // and would hold up the second attempt.
    SetConfigInteger(AutoNumsDescript(), 1);
    Place("TYP_D", TMValue(22));
    {
        // Storing 000042 first creates the counter row of type 22, which the other connection's
        // UPDATE needs to find.
        QString first = QStringLiteral("000042");
        TReeInfo info;
        ASSERT_EQ(AssignDocNumber(masOb, first, true, info, QString(), true), 1);
    }
    // The other user stores 000043 with its document and commits a moment later.
    auto other = Db.OpenSecond(QStringLiteral("NUMDB2"));
    // The transaction stays open after both statements: the counter row is held and document
    // 000043 is not yet visible to this connection.
    other->StartTransaction();
    other->Execute(QStringLiteral("UPDATE SPR_DOK_NUM SET N_START = '000043', N_DATE = '2021-03-15' WHERE TIP = 22"));
    other->Execute(QStringLiteral("INSERT INTO REG (ID, TIP, NOM, DAT) VALUES (77, 22, '000043', '2021-03-15')"));
    // The commit has to come from another thread, because this one is busy inside AssignDocNumber
    // while the row is held. The pause lets the assignment meet the held row first.
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        other->Commit();
    });
    // Both users want the same number. Once the other has committed, 000043 is taken, so the next
    // one, 000044, is given and stored in both rows.
    QString mine = QStringLiteral("000043");
    TReeInfo info;
    const int result = AssignDocNumber(masOb, mine, true, info, QString(), true);
    // Joined before the checks: the thread uses the other connection, and destroying a thread that
    // has not been joined ends the program.
    committer.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(mine, QStringLiteral("000044"));
    EXPECT_EQ(CounterRows(22), QStringList{QStringLiteral("000044|1|15.03.2021|*")});
    EXPECT_EQ(TypeRow(22), QStringLiteral("000044|15.03.2021"));
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
}

// The released number of a document of level 3: offered for the next one,
// or left skipped when later numbers of a past date stand in the way.
struct TReleaseCase {
    const char* Name;
    // Written into the type row for each case. Levels 0, 1 and 2 let a number go without any
    // question; the rest of the table is about level 3.
    const char* Level;
    const char* Released;
    // What the number is released for: 0 deletes the document and 1 changes its number, both with
    // a question. With 2 the user is given no choice: the number is reused at once, or a box just
    // informs.
    int Kind;
    bool NumInUse;
    QList<int> Answers;
    // False only when the user cancels, which tells the caller to give up the deletion or the
    // change. The answer No still returns true and leaves the number skipped.
    bool Result;
    QStringList Boxes;
    // Compared for level 3 alone; the empty lists of the lower levels state nothing about their
    // counters.
    QStringList Counter;
    const char* Type;
};

TEST_F(AssignDb, ReleasedNumberCases)
{
    const QString reuse41 = QStringLiteral("35|Нумерация документов|Использовать номер 000041 для следующего документа за март 2021 года?");
    const QString skipped30 =
        QStringLiteral("В реестре за март 2021 года есть номера документов,\nотносящиеся к прошедшей дате и большие 000030.\n"
                       "Номер 000030 останется пропущенным.");
    const QString notForm =
        QStringLiteral("Номер 'Z-9' не отвечает форме нумерации документов этого вида\nи не может быть автоматически "
                       "использован для другого документа за март 2021 года\nНомер Z-9 останется пропущенным.");
    // The counter is at 000041 and the register holds 000035 and 000040. Releasing 000041 can put
    // the counter back to 000040, so that 000041 comes next again; it takes the date of the
    // document, 15 March, while the type row keeps the 10th. Releasing 000030 is different: 35 and
    // 40 are larger and dated before 15 March, so the number cannot be used again in order. 000042
    // lies beyond the counter and needs no step back.
    const TReleaseCase cases[] = {
        {"level 2 asks nothing", "2", "000041", 1, false, {}, true, {}, {}, nullptr},
        {"level 1 asks nothing", "1", "000041", 1, false, {}, true, {}, {}, nullptr},
        {"level 0 asks nothing", "0", "000041", 1, false, {}, true, {}, {}, nullptr},
        {"the last number, Yes: the counter goes back", "3", "000041", 1, false, {IDYES}, true, {reuse41},
         {QStringLiteral("000040|1|15.03.2021|*")}, "000040|10.03.2021"},
        {"the last number, No: stays skipped", "3", "000041", 1, false, {IDNO}, true, {reuse41}, {kFirstRow}, nullptr},
        {"the last number, Cancel", "3", "000041", 1, false, {IDCANCEL}, false, {reuse41}, {kFirstRow}, nullptr},
        {"kind 2 reuses unasked", "3", "000041", 2, false, {}, true, {}, {QStringLiteral("000040|1|15.03.2021|*")},
         "000040|10.03.2021"},
        {"beyond the counter", "3", "000042", 1, false, {}, true, {}, {kFirstRow}, nullptr},
        {"typed digits are padded first", "3", "41", 1, false, {IDNO}, true, {reuse41}, {kFirstRow}, nullptr},
        {"later numbers of a past date, number change", "3", "000030", 1, false, {IDOK}, true,
         {QStringLiteral("33|Изменение номера документа|") + skipped30 + QStringLiteral("\nБудем менять номер документа?")},
         {kFirstRow}, nullptr},
        {"later numbers of a past date, deletion cancelled", "3", "000030", 0, false, {IDCANCEL}, false,
         {QStringLiteral("33|Удаление документа|") + skipped30 + QStringLiteral("\nБудем удалять документ?")}, {kFirstRow}, nullptr},
        {"later numbers of a past date, information", "3", "000030", 2, false, {}, true,
         {QStringLiteral("64||") + skipped30}, {kFirstRow}, nullptr},
        {"no template form, no numeric place", "3", "Z-9", 1, false, {IDOK}, true,
         {QStringLiteral("33|Изменение номера документа|") + notForm + QStringLiteral("\nБудем менять номер документа?")},
         {kFirstRow}, nullptr},
        {"with the numeric place the largest earlier number is found", "3", "000041", 1, true, {IDYES}, true, {reuse41},
         {QStringLiteral("000040|1|15.03.2021|*")}, "000040|10.03.2021"},
    };
    std::vector<int> changed;
    OnNumberingChanged = [&](int tip) { changed.push_back(tip); };
    for (const TReleaseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetTypes();
        // The register is rebuilt for every case, because the numeric column of its documents
        // depends on NumInUse.
        Db.Exec(QStringLiteral("DELETE FROM REG"));
        Db.Exec(QStringLiteral("UPDATE SPR_DOK SET D_LEVEL = '%1' WHERE TIP = 22").arg(QLatin1String(c.Level)));
        // The last argument is the numeric value stored with the document. It is 0 when the place
        // is not in use, so the search then has to rely on the number's text.
        AddDocument(1, 22, QStringLiteral("000035"), "2021-03-05", c.NumInUse ? 35 : 0);
        AddDocument(2, 22, QStringLiteral("000040"), "2021-03-10", c.NumInUse ? 40 : 0);
        // A number that does not follow the template and contains "%" and "_". It must not affect
        // the outcome of any case.
        AddDocument(3, 22, QStringLiteral("100%_"), "2021-03-10");
        Requests.clear();
        changed.clear();
        Answers = c.Answers;
        Place("TYP_D", TMValue(22));
        Place("DATA_D", TMValue(NumDay(2021, 3, 15)));
        if (c.NumInUse)
            Place("NUM", TMValue(41));
        else
            masOb.DeleteMesto(QStringLiteral("DOC@NUM"));
        TReeInfo info;
        int tip = 22;
        // The release takes the type's data from info and does not get the type itself, so the row
        // is read first, after the level was changed.
        ASSERT_TRUE(ReadDocType(tip, 1, info));
        EXPECT_EQ(CheckReleasedDocNumber(QString::fromUtf8(c.Released), masOb, info, c.Kind, true), c.Result);
        EXPECT_EQ(Requests, c.Boxes);
        // At the lower levels the release may end before the counter is loaded, so its row is not
        // compared.
        if (QLatin1String(c.Level) == QLatin1String("3"))
            EXPECT_EQ(CounterRows(22), c.Counter);
        EXPECT_EQ(TypeRow(22), c.Type ? QString::fromUtf8(c.Type) : QStringLiteral("000041|10.03.2021"));
        EXPECT_EQ(changed, c.Type ? std::vector<int>{22} : std::vector<int>{});
    }
}

}  // namespace

namespace {

// A blank prefix gives way to extra digits when a typed number is padded,
// a non-blank one when the template takes new digits: both rules kept.
TEST_F(AssignDb, WhichPrefixGivesWay)
{
    ResetTypes();
    // The type has one blank before its digits, at position 2. Typing 123 into " 41" uses up that
    // blank and stays "123", while the template keeps it and grows to " 123".
    AddType(29, QStringLiteral(" 41"), 2, "М", "2021-03-10", "", "2");
    struct TCase {
        int Tip;
        const char* Typed;
        const char* Assigned;
        const char* Applied;
    };
    // With "AB-001" the rules work the other way round: the typed "1000" is left alone, but the
    // template keeps its length of six, so four digits push out the "-" and give "AB1000". In
    // "0001" there is no prefix, and both ways pad 7 to "0007".
    const TCase cases[] = {
        {29, "123", "123", " 123"},
        {26, "1000", "1000", "AB1000"},
        {24, "7", "0007", "0007"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tip);
        Place("TYP_D", TMValue(c.Tip));
        QString number = QString::fromUtf8(c.Typed);
        TReeInfo info;
        EXPECT_EQ(AssignDocNumber(masOb, number, false, info, QString(), true), 1);
        EXPECT_EQ(number, QString::fromUtf8(c.Assigned));
        int tip = c.Tip;
        // Takes the type by pointer and returns the type's template with the new digits in it,
        // independent of the assignment above.
        EXPECT_EQ(ApplyNumericPart(&tip, QString::fromUtf8(c.Typed)), QString::fromUtf8(c.Applied));
    }
    // A type that does not exist gives a null string and no box; the check on Requests below
    // covers this call too.
    int unknown = 99;
    EXPECT_EQ(ApplyNumericPart(&unknown, QStringLiteral("1")), QString());
    EXPECT_TRUE(Requests.isEmpty()) << "the type is read quietly";
}

// "%" and "_" of a template prefix match only themselves in the register's
// questions about a released number.
TEST_F(AssignDb, ReleasedNumberUnderAPrefixWithWildcards)
{
    ResetTypes();
    AddType(30, QStringLiteral("A%_041"), 4, "М", "2021-03-10", "", "3");
    // It would stand in the way if "A%_" matched any three characters.
    AddDocument(1, 30, QStringLiteral("AXY040"), "2021-03-05");
    Place("TYP_D", TMValue(30));
    // The numeric value matches the released "A%_030", so the questions about larger and smaller
    // numbers have a number to compare with.
    Place("NUM", TMValue(30));
    Answers = {IDYES};
    TReeInfo info;
    int tip = 30;
    ASSERT_TRUE(ReadDocType(tip, 1, info));
    EXPECT_TRUE(CheckReleasedDocNumber(QStringLiteral("A%_030"), masOb, info, 1, true));
    EXPECT_EQ(Requests, QStringList{QStringLiteral("35|Нумерация документов|Использовать номер A%_030 для следующего "
                                                   "документа за март 2021 года?")});
    // No smaller number exists under this prefix, so the counter goes to 30 - 1 = 029 and the next
    // document gets 030 again. The digits keep their width of three.
    EXPECT_EQ(CounterRows(30), QStringList{QStringLiteral("A%_029|4|15.03.2021|*")});
    EXPECT_EQ(TypeRow(30), QStringLiteral("A%_029|10.03.2021"));
}

}  // namespace

namespace {

// The number place's actions and the date rule reach the numbering through
// the document services.
class NumberPlaceActions : public AssignDb {
protected:
    // The base class has set up the database by now. The types and documents are written once for
    // each test, and the actions are registered last, to be found by name below.
    NumberPlaceActions()
    {
        ResetTypes();
        AddRegister();
        RegisterPlaceActions();
    }
    ~NumberPlaceActions() override { ReleasePlaceActions(); }
};

TEST_F(NumberPlaceActions, ValidationOfATypedNumber)
{
    SetConfigInteger(AutoNumsDescript(), 1);
    TMesto* number = masOb.FindMesto(QStringLiteral("DOC@NOM_D"));
    struct TCase {
        int Tip;
        const char* Typed;
        // Whether the typed value may stay in the place; a refusal leaves the value as it was
        // typed.
        bool Apply;
        const char* Value;
    };
    // The types are not reset between the rows. That works because a check while typing stores
    // nothing, so the counter of type 22 stays at 000041 throughout.
    const TCase cases[] = {
        {22, "000015", true, "000042"},  // taken: the next free one, unasked
        {24, "7", true, "0007"},         // padded to the template
        {23, "000015", false, "000015"}, // taken, no automatic numbering
        {22, "  ", true, "  "},          // a blank value is left alone
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Place("TYP_D", TMValue(c.Tip));
        TValidInfo info;
        info.Value = TMValue(QString::fromUtf8(c.Typed));
        // The action is looked up by its registered name and called as the form would call it. The
        // value to check goes in through info, and the padded or replaced number comes back the
        // same way.
        FindPlaceAction(QStringLiteral("TDocNumValidaction"))(nullptr, &info, number, &masOb);
        EXPECT_EQ(bool(info.Apply), c.Apply);
        EXPECT_EQ(info.Value.AsString(), QString::fromUtf8(c.Value));
    }
    EXPECT_EQ(CounterRows(22), QStringList{kFirstRow}) << "validation stores nothing";
}

TEST_F(NumberPlaceActions, ReferenceBookAndDateRule)
{
    TMesto* number = Place("NOM_D", TMValue(QStringLiteral("000015")));
    Place("TYP_D", TMValue(22));
    // The pick ignores the taken 000015 in the place and offers the number after the counter:
    // 000041 gives 000042.
    TF7Info pick;
    FindPlaceAction(QStringLiteral("TDocNumSpraction"))(nullptr, &pick, number, &masOb);
    EXPECT_TRUE(pick.Apply);
    EXPECT_EQ(pick.ModalResult, 5);
    EXPECT_EQ(pick.Value.AsString(), QStringLiteral("000042"));

    // A register document's new date: a new period offers a new number,
    // quietly computed; the same month keeps the number.
    TTblInfo register_;
    register_.Assign(Register);
    // The date rule below is meant for documents of the register, so the places are given a table
    // of this type before it is tried.
    register_.TableType = QStringLiteral("REE");
    masOb.SetTable(register_);
    TMesto* date = masOb.FindMesto(QStringLiteral("DOC@DATA_D"));
    struct TCase {
        TNullDate Old, New;
        QStringList Boxes;
        const char* Number;
    };
    // 15 to 20 March stays within one monthly period, so nothing is asked. 2 April opens a new
    // one, and after Yes the numbering begins again at 000001.
    const TCase cases[] = {
        {NumDay(2021, 3, 15), NumDay(2021, 3, 20), {}, "000015"},
        {NumDay(2021, 3, 15), NumDay(2021, 4, 2), {QStringLiteral("36||Подобрать номер документа заново?")}, "000001"},
    };
    for (const TCase& c : cases) {
        Requests.clear();
        // Set anew for each case, since the first one asks nothing and leaves its answer unused.
        Answers = {IDYES};
        number->Value = TMValue(QStringLiteral("000015"));
        date->Value = TMValue(c.Old);
        // Built from the old date and then given the new one, so the rule can see both and tell
        // whether the period has changed.
        TValidInfo info(date->Value);
        info.Value = TMValue(c.New);
        ValidateMesto(nullptr, info, *date, masOb);
        EXPECT_EQ(Requests, c.Boxes);
        // The rule belongs to the date, yet its effect is on another place: the number is read
        // back from "NOM_D", not from info.
        EXPECT_EQ(number->AsText(), QString::fromUtf8(c.Number));
    }
}

}  // namespace
