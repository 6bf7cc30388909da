/*
 * Checks the reference-book, partner and personnel look-ups, the look-ups by SQL, the search for
 * documents in registers and the place actions against a test database. Most tests walk a table of
 * cases: each one clears Requests, sets Answers, makes one call and compares the result, the code
 * passed by reference, the texts of the places and the boxes shown. Fixtures add their rows and
 * service doubles on top of LookupsDb. Where no window service is installed, a choice has to fail
 * with a message. Formulas, place actions and services registered by a test are released at its
 * end, so that the next test starts without them.
 */
#include "LookupsFixture.h"
#include "../tableforms/LookupOnlyWindows.h"

#include "admin/BranchData.h"
#include "documents/CurrencyName.h"
#include "documents/DocSearch.h"
#include "documents/PartnerChecks.h"
#include "documents/QueryLookup.h"
#include "evaluator/DataSetFormulas.h"
#include "documents/Personnel.h"
#include "documents/RefChecks.h"
#include "documents/RefQueries.h"
#include "documents/StdPlaceActions.h"
#include "screenforms/PlaceActions.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfOpen.h"
#include "tables/XTable.h"
#include "tables/LinkedValues.h"

#include <tuple>

using namespace lookups;

namespace {

// A date counted from today in the form SQL literals take. Relative dates keep an account "not yet
// open" or "closed" on whatever day the test runs.
QString Day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// The same day as the message boxes print it: Day(5) goes into the table, and DayText(5) is
// expected in the question about that row.
QString DayText(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// ---- reference books ----------------------------------------------------------------

TEST_F(LookupsDb, ReferenceBooksFindPaddedCodesAndRefuseOtherBranches)
{
    struct Case {
        const char* Name;
        const char* Table;  // "OTDEL" or "KOD_S_S"
        const char* Typed;
        bool Quiet;
        const char* Branch;  // null: branches off
        bool Result;
        const char* Stored;
        const char* Box;
    };
    // An ordinary check tries the padded forms of a code and hands back the stored one: 42 becomes
    // 0042 and 123 becomes three blanks and 123. A quiet check does not, so the same 42 fails
    // there without a box. Quotes and percent signs have to match literally.
    const Case cases[] = {
        {"cost item typed without its blanks", "KOD_S_S", "123", false, nullptr, true, "   123", ""},
        {"department typed without its zeros", "OTDEL", "42", false, nullptr, true, "0042", ""},
        {"department typed without its blanks (no trimmed retry)", "OTDEL", "17", false, nullptr, true, "  17", ""},
        {"a quiet check has no padded retry", "OTDEL", "42", true, nullptr, false, "42", ""},
        {"an empty code is valid", "OTDEL", "", false, nullptr, true, "", ""},
        {"all branches accept every row", "OTDEL", "0042", false, "*", true, "0042", ""},
        {"another branch's department", "OTDEL", "0042", false, "1", false, "0042",
         "48||Подразделение с кодом 0042 не найдено в справочнике"},
        {"a quote is a character of the code", "OTDEL", "1'5", false, nullptr, false, "1'5",
         "48||Подразделение с кодом 1'5 не найдено в справочнике"},
        {"a percent sign is no pattern", "KOD_S_S", "%", false, nullptr, false, "%",
         "48||Статья затрат с кодом % не найдена в справочнике"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        // The branch setting is global, not part of the fixture's tables, so every case sets both
        // the switch and the current branch. Without this a case would run under the branch of the
        // one before it.
        TBranchData::Install(c.Branch != nullptr);
        SetCurrentBranchCode(c.Branch ? QString::fromLatin1(c.Branch) : QStringLiteral("*"));
        // A modifiable copy, because the check replaces the typed code with the stored one. After
        // a failure it must still hold what was typed.
        QString code = QString::fromUtf8(c.Typed);
        // The second argument of CheckOtdel is true for a check of the typed code; false would ask
        // for a choice instead.
        const bool result = QLatin1String(c.Table) == QLatin1String("OTDEL")
                                ? CheckOtdel(code, true, c.Quiet, nullptr, nullptr)
                                : CheckCostItem(code, 1, c.Quiet, nullptr, nullptr);
        EXPECT_EQ(result, c.Result);
        EXPECT_EQ(code, QString::fromUtf8(c.Stored));
        // Several boxes would be joined by line breaks, so comparing with an empty text also
        // proves that no box was shown.
        EXPECT_EQ(Requests.join(u'\n'), QString::fromUtf8(c.Box));
    }
}

TEST_F(LookupsDb, ReferenceBookFillsParametersOnlyForAFoundCode)
{
    TParams params;
    // The parameter's name is the column to take from the row found.
    params.CreateParam(ftUnknown, QStringLiteral("NAME"), ptInputOutput);
    QString code = QStringLiteral("42");
    // The typed 42 is found as 0042 and its name goes into the parameter.
    ASSERT_TRUE(CheckOtdel(code, true, false, &params, nullptr));
    EXPECT_EQ(params.Items(0)->AsString(), QStringLiteral("Цех 42"));
    // A marker is planted, because the empty code below is valid but finds no row. The call
    // succeeds and the marker has to survive.
    params.Items(0)->SetValue(QStringLiteral("было"));
    code.clear();
    ASSERT_TRUE(CheckOtdel(code, true, false, &params, nullptr));
    EXPECT_EQ(params.Items(0)->AsString(), QStringLiteral("было"));
}

TEST_F(LookupsDb, ReferenceBookChoiceWithoutWindowRefusesWithTheServiceMessage)
{
    QString code = QStringLiteral("0042");
    // With false as the second argument a choice window is wanted. None is installed, so the call
    // fails with one box and the code keeps its value.
    EXPECT_FALSE(CheckOtdel(code, false, false, nullptr, nullptr));
    EXPECT_EQ(code, QStringLiteral("0042"));
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_TRUE(Requests.first().contains(QStringLiteral("не подключена"))) << Requests.first().toStdString();
}

// ---- partners -------------------------------------------------------------------

class PartnerChecks : public LookupsDb {
protected:
    PartnerChecks()
    {
        // Both groups get the same five places, so a partner filled into one group can be copied
        // to the other by matching names.
        for (const char* group : {"PLAT", "GRPOL"})
            for (const char* name : {"COD1", "PYR3", "RS1", "BANK", "ADRES"})
                Place(Places, QString::fromLatin1(group), QString::fromLatin1(name), TMValue(QString()));
        // The places were created with texts; the codes are replaced by integer zeros so that
        // these two hold numbers.
        Places.FindMesto(QStringLiteral("PLAT@COD1"))->Value = TMValue(0);
        Places.FindMesto(QStringLiteral("GRPOL@COD1"))->Value = TMValue(0);
    }
    TMasOb Places;
};

TEST_F(PartnerChecks, CodesFillTheirGroups)
{
    struct Case {
        const char* Name;
        int Code;
        int Choose;
        int Mode;
        int AutoPair;
        bool DefinedName;  // PLAT@PYR3 holds "Старое" and is defined
        bool Result;
        const char* Name3;   // PLAT@PYR3 afterwards
        const char* Paired;  // GRPOL@PYR3|GRPOL@ADRES afterwards
        const char* Box;
    };
    // Mode 2 overwrites the places and mode 3 fills those not yet defined. For an unknown code
    // mode 0 asks, mode 1 warns and mode 2 is silent. AutoPair lets partner 10, put into PLAT,
    // fill GRPOL too, where ADRES gets the consignee address. Modes 4 and 5 refuse when a choice
    // is wanted.
    const Case cases[] = {
        {"code 0 clears every place in mode 2", 0, 0, 2, 0, true, true, "", "|", ""},
        {"code 0 keeps defined places in mode 3", 0, 0, 3, 0, true, true, "Старое", "|", ""},
        {"a known code fills the group", 10, 0, 2, 0, false, true, "Альфа", "|", ""},
        {"mode 3 leaves a defined place", 10, 0, 3, 0, true, true, "Старое", "|", ""},
        {"paired group filled with its consignee address", 10, 0, 2, 1, false, true, "Альфа", "Альфа|Склад в Туле",
         ""},
        {"an unknown code warns in mode 1", 99, 0, 1, 0, false, false, "", "|",
         "48|Проверка кода партнера|Партнера с кодом 99 нет в справочнике."},
        {"an unknown code offers correction in mode 0", 99, 0, 0, 0, false, false, "", "|",
         "36|Проверка кода партнера|Партнера с кодом 99 нет в справочнике.\nБудем корректировать справочник "
         "партнеров?"},
        {"an unknown code is silent in mode 2", 99, 0, 2, 0, false, false, "", "|", ""},
        {"no choice in mode 4", 10, 1, 4, 0, false, false, "", "|", ""},
        {"no choice in mode 5", 10, 1, 5, 0, false, false, "", "|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        // The question of mode 0 is declined, so the unknown code ends in a plain refusal.
        Answers = {IDNO};
        Config.AutoPair = c.AutoPair;
        for (const char* name : {"PLAT@PYR3", "GRPOL@PYR3", "GRPOL@ADRES"}) {
            TMesto* place = Places.FindMesto(QString::fromLatin1(name));
            place->Value = TMValue(QString());
            // Defined is cleared after the assignment, because a newly assigned value counts as
            // defined. Were it left set, mode 3 would treat the empty place as filled and keep it.
            place->Value.Defined = false;
        }
        if (c.DefinedName)
            Places.FindMesto(QStringLiteral("PLAT@PYR3"))->Value = TMValue(QStringLiteral("Старое"));
        // The paired group's code is put back to 0, so a pair filled by one case is not carried
        // into the next.
        Places.FindMesto(QStringLiteral("GRPOL@COD1"))->Value = TMValue(0);
        int code = c.Code;
        // No parameter set and no owner are passed: this test looks at the places alone.
        EXPECT_EQ(CheckPartnerCode(code, c.Choose, &Places, QStringLiteral("PLAT"), qint16(c.Mode), nullptr, nullptr),
                  c.Result);
        EXPECT_EQ(Text(Places, "PLAT@PYR3"), QString::fromUtf8(c.Name3));
        // The two paired places are compared as one text. A lone bar means that both stayed empty.
        EXPECT_EQ(Text(Places, "GRPOL@PYR3") + u'|' + Text(Places, "GRPOL@ADRES"), QString::fromUtf8(c.Paired));
        EXPECT_EQ(Requests.join(u'\n'), QString::fromUtf8(c.Box));
    }
}

TEST_F(PartnerChecks, ConsigneeGroupTakesTheConsigneeAddress)
{
    // The group alone decides which address is taken. Partner 10 in GRPOL gives its warehouse, and
    // partner 20 gives its town, Тверь.
    int code = 10;
    ASSERT_TRUE(CheckPartnerCode(code, 0, &Places, QStringLiteral("GRPOL"), 2, nullptr, nullptr));
    EXPECT_EQ(Text(Places, "GRPOL@ADRES"), QStringLiteral("Склад в Туле"));
    code = 20;
    ASSERT_TRUE(CheckPartnerCode(code, 0, &Places, QStringLiteral("GRPOL"), 2, nullptr, nullptr));
    EXPECT_EQ(Text(Places, "GRPOL@ADRES"), QStringLiteral("Тверь"));
}

TEST_F(PartnerChecks, ParameterSetTakesThePartnerRow)
{
    // Without places the partner's row lands in the parameter set, where values are read by name.
    // A name the set does not have throws instead of giving an empty value.
    TCod1Info info;
    int code = 20;
    ASSERT_TRUE(CheckPartnerCode(code, 0, nullptr, QString(), 2, &info, nullptr));
    EXPECT_EQ(info.GetValue(QStringLiteral("PYR3")).AsString(), QStringLiteral("Бета"));
    EXPECT_EQ(info.GetValue(QStringLiteral("RS1")).AsString(), QStringLiteral("40703"));
    EXPECT_THROW(info.GetValue(QStringLiteral("NOPE")), std::exception);

    // The all-branches row's enterprise name, as the program lends it to
    // the branch service: the partner's "PYR3", or none for an unknown code.
    RegisterDocumentServices();
    QString name;
    // The registered service looks the partner up by code and returns its PYR3 through the second
    // argument.
    ASSERT_TRUE(TService<IBranchPartnerName>::Get().Call(20, name));
    EXPECT_EQ(name, QStringLiteral("Бета"));
    EXPECT_FALSE(TService<IBranchPartnerName>::Get().Call(99, name));
    EXPECT_TRUE(Requests.isEmpty()) << "the check asks nothing: " << Requests.join(u'\n').toStdString();
    // Releasing has to empty the service slot again, which the next line checks; otherwise the
    // registration would last into later tests.
    ReleaseDocumentServices();
    EXPECT_FALSE(TService<IBranchPartnerName>::Filled());
}

// With a negative mode the code goes into the document's field bound to the
// group's code place as a choice from the partners: the fields linked with
// it take the partner row's values, and so do the places bound to them; a
// positive mode leaves the document's fields alone.
TEST_F(PartnerChecks, ANegativeModeWritesTheCodeAndItsLinkedFields)
{
    // The document starts with partner 0 and no name, so a written field is easily told from an
    // untouched one.
    Db.Exec("CREATE TABLE DOCP (ID INTEGER NOT NULL PRIMARY KEY, PLAT INTEGER, PLAT_NAME VARCHAR(40))");
    Db.Exec("INSERT INTO DOCP VALUES (1, 0, NULL)");
    TTblInfo info;
    Describe(info, "DOCP", Db.Alias, {{"ID", 4}, {"PLAT", 4}, {"PLAT_NAME", 1, 40}});
    // Both fields share the link group 1 and the form PL_TR. PLAT carries the partner's COD1 and
    // PLAT_NAME its PYR3, so choosing a partner for the first should bring the second along.
    for (auto [name, type, field] : {std::tuple{"PLAT", 3, "COD1"}, {"PLAT_NAME", 1, "PYR3"}}) {
        TTblField* f = info.FindField(QString::fromLatin1(name));
        f->LookupLink = uint8_t(type);
        f->LookupGroup = 1;
        f->LookupForm = QStringLiteral("PL_TR");
        f->LookupField = QString::fromLatin1(field);
    }
    // The two modes differ in whether the document is written: 2 leaves PLAT at 0, while 7 puts 10
    // there.
    for (const int mode : {2, 7}) {
        SCOPED_TRACE(mode);
        TXTable doc;
        doc.SetTblInfo(&info);
        doc.Open();
        TMasOb places;
        places.DataSet = &doc;
        // Three places show the whole path. The code place is bound to the field PLAT, the name
        // place to no field, and DOC@PNAME to PLAT_NAME. In mode 7 the code 10 goes to PLAT, the
        // linked field PLAT_NAME takes the name, and DOC@PNAME follows its field.
        for (auto [group, name, field] : {std::tuple{"PLAT", "COD1", "PLAT"}, {"PLAT", "PYR3", ""},
                                          {"DOC", "PNAME", "PLAT_NAME"}})
            places.AddMesto(MakeRef<TMesto>(TMName(QString::fromLatin1(name), QString::fromLatin1(group), QString(),
                                                   QString::fromLatin1(name), QString::fromLatin1(field), QString(),
                                                   QString()),
                                            0));
        int code = 10;
        ASSERT_TRUE(CheckPartnerCode(code, 0, &places, QStringLiteral("PLAT"), qint16(mode), nullptr, nullptr));
        // This place is expected to be filled in both modes, since it belongs to the partner group
        // itself and does not depend on the document's fields.
        EXPECT_EQ(Text(places, "PLAT@PYR3"), QStringLiteral("Альфа"));
        const bool written = mode == 7;
        EXPECT_EQ(doc.FieldByName("PLAT")->AsInteger(), written ? 10 : 0);
        EXPECT_EQ(doc.FieldByName("PLAT_NAME")->AsString(), written ? QStringLiteral("Альфа") : QString());
        EXPECT_EQ(Text(places, "DOC@PNAME"), written ? QStringLiteral("Альфа") : QString());
        // The look-up context that the write needs must not stay switched on for the data set
        // after the call.
        EXPECT_FALSE(GetLookupContextFlag(doc));
        // Mode 7 leaves the document in editing with unposted changes. They are cancelled, so the
        // stored row keeps its 0.
        if (doc.State() != dsBrowse)
            doc.Cancel();
    }
}

TEST_F(PartnerChecks, AKeptBorrowedAccountKeepsItsBankDetails)
{
    // Partner 10 gets a second account with a bank of its own, different from the main one.
    Db.Exec("INSERT INTO DOP_ACC (COD1, RS1, BANK) VALUES (10, '40999', 'Банк второго счета')");
    // The place already holds that account, as if it had been borrowed from another document.
    Places.FindMesto(QStringLiteral("PLAT@RS1"))->Value = TMValue(QStringLiteral("40999"));
    int code = 10;
    // 6: account reconciliation on, then mode 2; the account has a row and
    // no dates, so it is kept without a question.
    ASSERT_TRUE(CheckPartnerCode(code, 0, &Places, QStringLiteral("PLAT"), 6, nullptr, nullptr));
    EXPECT_EQ(Text(Places, "PLAT@RS1"), QStringLiteral("40999"));
    // The bank has to follow the kept account: it comes from the DOP_ACC row, while the name below
    // still comes from the partner's row.
    EXPECT_EQ(Text(Places, "PLAT@BANK"), QStringLiteral("Банк второго счета"));
    EXPECT_EQ(Text(Places, "PLAT@PYR3"), QStringLiteral("Альфа"));
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
}

TEST_F(PartnerChecks, AccountQuestionsAndAnswers)
{
    // Three accounts of one partner: NEW opens in five days, OLD was closed five days ago, and
    // SIDE has no dates and is valid. NONE, used in the cases, has no row.
    Db.Exec(QStringLiteral("INSERT INTO DOP_ACC (COD1, RS1, DATA_OTKR) VALUES (10, 'NEW', '%1')").arg(Day(5)));
    Db.Exec(QStringLiteral("INSERT INTO DOP_ACC (COD1, RS1, DATA_ZAKR) VALUES (10, 'OLD', '%1')").arg(Day(-5)));
    Db.Exec("INSERT INTO DOP_ACC (COD1, RS1) VALUES (10, 'SIDE')");
    const QString today = DayText(0);
    const QString borrow = QStringLiteral("Заимствование реквизитов из основания или образца");
    struct Case {
        const char* Name;
        const char* Account;
        int Mode;
        QList<int> Answers;
        bool Result;
        QString Boxes;
    };
    // The meaning of the answer depends on the mode. Mode 2 asks whether to use the main details
    // instead, so Yes gives false and No gives true. Mode -1 asks whether to use this account, so
    // Yes gives true. An empty answer list goes with cases that must not ask.
    const Case cases[] = {
        {"a missing account, take the reference book's", "NONE", 2, {IDYES}, false,
         QStringLiteral("36|%1|Партнер с кодом 10: у партнера нет расчетного счета NONE.\nИспользовать основные "
                        "банковские реквизиты из справочника?")
             .arg(borrow)},
        {"a not yet open account, keep it", "NEW", 2, {IDNO}, true,
         QStringLiteral("36|%1|Партнер с кодом 10: расчетный счет NEW\nна %2 еще не открыт. Дата открытия счета: "
                        "%3.\nИспользовать основные банковские реквизиты из справочника?")
             .arg(borrow, today, DayText(5))},
        {"a closed account, negative mode, No is the default", "OLD", -1, {IDNO}, false,
         QStringLiteral("292||Партнер с кодом 10: расчетный счет OLD\nна %1 уже закрыт. Дата закрытия счета: "
                        "%2.\nВы хотите использовать этот расчетный счет?")
             .arg(today, DayText(-5))},
        {"a valid side account, negative mode, Yes", "SIDE", -1, {IDYES}, true,
         QStringLiteral("36||У партнера с кодом 10 расчетный счет\nSIDE не является основным.\nВы хотите "
                        "использовать этот расчетный счет?")},
        {"a valid side account in mode 2 needs no question", "SIDE", 2, {}, true, QString()},
        {"a missing account in a negative mode asks nothing", "NONE", -1, {}, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        Answers = c.Answers;
        EXPECT_EQ(CheckBorrowedAccount(10, QStringLiteral("PLAT"), QString::fromLatin1(c.Account), Places, c.Mode),
                  c.Result);
        // The whole text is compared, including the style number in front: 292 where No is the
        // default button and 36 where it is not.
        EXPECT_EQ(Requests.join(u'\n'), c.Boxes);
    }
}

TEST_F(PartnerChecks, AMissingAccountKeptIsAddedToThePartnersAccounts)
{
    Place(Places, QStringLiteral("PLAT"), QStringLiteral("COD1"), TMValue(10));
    // The account contains a quote and a percent sign, so the insert and the later reading have to
    // treat both as ordinary characters.
    Place(Places, QStringLiteral("PLAT"), QStringLiteral("RS1"), TMValue(QStringLiteral("4'0%")));
    Place(Places, QStringLiteral("PLAT"), QStringLiteral("BANK"), TMValue(QStringLiteral("Банк из образца")));
    // The first answer refuses the main details of the reference book, which keeps the account.
    // The second agrees to add it to the partner's accounts.
    Answers = {IDNO, IDYES};
    EXPECT_TRUE(CheckBorrowedAccount(10, QStringLiteral("PLAT"), QStringLiteral("4'0%"), Places, 2));
    // The boxes are the question about the details, the offer to add the account and the notice
    // that it was added. The ASSERT guards the indexed reads below.
    ASSERT_EQ(Requests.size(), 3);
    EXPECT_EQ(Requests[1], QStringLiteral("36|Заимствование реквизитов из основания или образца|Добавить счет 4'0% в "
                                          "перечень счетов партнера?"));
    EXPECT_EQ(Requests[2], QStringLiteral("64|Заимствование реквизитов из основания или образца|Cчет 4'0% добавлен в "
                                          "перечень счетов партнера"));
    // The bank name of the new row comes from the PLAT@BANK place. The quote is doubled here for
    // the SQL literal, so the stored account is 4'0%.
    EXPECT_EQ(Db.Scalar(QStringLiteral("SELECT BANK FROM DOP_ACC WHERE COD1 = 10 AND RS1 = '4''0%'")).toString(),
              QStringLiteral("Банк из образца"));
}

// ---- personnel ------------------------------------------------------------------

TEST(ShortPersonName, TableOfCases)
{
    // Each given name is cut to its first letter and a full stop, and blanks around both parts are
    // dropped. With no given names the surname stands alone, without a trailing blank.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Иванов", "Петр Сергеевич", "Иванов П.С."},
        {" Иванов ", " Петр ", "Иванов П."},
        {"Иванов", "", "Иванов"},
        {"Иванов", "Петр ", "Иванов П."},
    };
    for (const auto& [surname, names, expected] : cases)
        EXPECT_EQ(ShortPersonName(QString::fromUtf8(surname), QString::fromUtf8(names)), QString::fromUtf8(expected));
}

TEST_F(LookupsDb, PersonnelNumbersFillTheGroup)
{
    struct Case {
        const char* Name;
        const char* Number;
        int Mode;
        const char* Branch;
        bool Result;
        const char* Fio;     // POL@FIO afterwards (it held "Было")
        const char* Dolg;    // POL@DOLG afterwards (it held nothing)
        const char* Box;
    };
    // Mode 2 overwrites and mode 3 keeps filled places, also when the number is empty. A missing
    // employee gives a warning in mode 1 and an offer to add one in mode 0. Under branch 2 mode 0
    // falls back to the warning, so no new employee is offered there.
    const Case cases[] = {
        {"an empty number empties the places", "", 2, nullptr, true, "", "", ""},
        {"an empty number in mode 3 keeps filled places", "", 3, nullptr, true, "Было", "", ""},
        {"an empty FAMALIO gives the short name", "00007", 2, nullptr, true, "Иванов П.С.", "Мастер", ""},
        {"mode 3 keeps a filled place", "00007", 3, nullptr, true, "Было", "Мастер", ""},
        {"another branch's employee is not found", "00007", 1, "2", false, "Было", "",
         "48|Проверка табельного номера|Работника с номером 00007 нет в справочнике."},
        {"mode 0 offers no new employee for another branch", "00007", 0, "2", false, "Было", "",
         "48|Проверка табельного номера|Работника с номером 00007 нет в справочнике."},
        {"mode 0 offers a new employee", "1'5", 0, nullptr, false, "Было", "",
         "36|Проверка табельного номера|Работника с номером 1'5 нет в справочнике.\nБудем принимать нового?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        // Only the offer of a new employee needs an answer; it is declined, so the call returns
        // false.
        Answers = {IDNO};
        // Set for each case because the branch is global. A null branch switches branches off and
        // restores the code for all of them.
        TBranchData::Install(c.Branch != nullptr);
        SetCurrentBranchCode(c.Branch ? QString::fromLatin1(c.Branch) : QStringLiteral("*"));
        // Built anew for each case, so that FIO always starts filled and DOLG empty. This pair
        // shows the difference between modes 2 and 3.
        TMasOb places;
        Place(places, QStringLiteral("POL"), QStringLiteral("TAB_N"), TMValue(QString()));
        Place(places, QStringLiteral("POL"), QStringLiteral("FIO"), TMValue(QStringLiteral("Было")));
        Place(places, QStringLiteral("POL"), QStringLiteral("DOLG"), TMValue(QString()));
        QString number = QString::fromUtf8(c.Number);
        // The group argument is left empty, and the places of the group POL are still the ones
        // filled.
        EXPECT_EQ(PersonnelNumberLookup(number, false, &places, QString(), c.Mode, nullptr, 0, nullptr), c.Result);
        EXPECT_EQ(Text(places, "POL@FIO"), QString::fromUtf8(c.Fio));
        EXPECT_EQ(Text(places, "POL@DOLG"), QString::fromUtf8(c.Dolg));
        EXPECT_EQ(Requests.join(u'\n'), QString::fromUtf8(c.Box));
    }
}

TEST_F(LookupsDb, PersonnelListAndExternalValues)
{
    TKadryInfo list;
    QStringList suffixes;
    // Joins each item's column name and its suffix. They differ in places: the column FAMALIO has
    // the suffix FIO and TELEFON has TELEF.
    for (int i = 0; i < list.Count(); ++i)
        suffixes << list.GetItem(i)->Name() + u'>' + list.GetItem(i)->Suffix;
    EXPECT_EQ(suffixes.join(u' '), QStringLiteral("FULLNAME>FULLNAME PYR3>PYR3 FAMALIO>FIO TELEFON>TELEF "
                                                  "ADR_IND>INDEKS DOLGN>DOLG TAB_N>TAB_N FAMALY>FAMALY "
                                                  "IMY_OT>IMY_OT X_BRANCH_OFFICE>X_BRANCH_OFFICE"));
    QString number = QStringLiteral("00007");
    // No places are passed, so the employee's row goes into the list alone.
    ASSERT_TRUE(PersonnelNumberLookup(number, false, nullptr, QString(), 2, &list, 0, nullptr));
    // Values are asked for by suffix, not by column name: FIO gives the short name and TELEF the
    // telephone.
    EXPECT_EQ(list.GetValue(QStringLiteral("FIO")).AsString(), QStringLiteral("Иванов П.С."));
    EXPECT_EQ(list.GetValue(QStringLiteral("PYR3")).AsString(), QStringLiteral("Иванов Петр Сергеевич"));
    EXPECT_EQ(list.GetValue(QStringLiteral("TELEF")).AsString(), QStringLiteral("555"));
    try {
        list.GetValue(QStringLiteral("NOPE"));
        // Marks a missing exception as a failure, since an unknown suffix must not be answered
        // with an empty value.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нет элемента 'NOPE'"));
    }
}

// ---- look-ups by query ----------------------------------------------------------

TEST_F(LookupsDb, LookupBySqlCases)
{
    // Three odd department codes: one with a quote, a percent sign, and a single blank. The blank
    // one is the row expected for an empty key value.
    Db.Exec("INSERT INTO OTDEL VALUES ('1''5', 'С кавычкой', NULL)");
    Db.Exec("INSERT INTO OTDEL VALUES ('%', 'Процент', NULL)");
    Db.Exec("INSERT INTO OTDEL VALUES (' ', 'Пустой', NULL)");
    QString keys17 = QStringLiteral("PL_TR;PYR3");
    QString values17;
    // Builds seventeen conditions on COD1. The first sixteen values are 10 and the last is not a
    // number. The expected answer is the partner's name, so the seventeenth key is not used; had
    // it been, the look-up would fail as in the case with a non-numeric value.
    for (int k = 1; k <= 17; ++k) {
        keys17 += QStringLiteral(";COD1");
        values17 += k == 17 ? QStringLiteral(";не число") : (k == 1 ? QStringLiteral("10") : QStringLiteral(";10"));
    }
    struct Case {
        QString Spec, Values, Result, Error;
    };
    // A specification is the table, the result field and then the key fields; the values follow in
    // the key order. With fewer values than keys the look-up uses the keys that have one: 20 alone
    // still finds its partner. A row not found gives an empty text, while a faulty specification
    // throws.
    const Case cases[] = {
        {"OTDEL;NAME;COD", "0042", "Цех 42", ""},
        {"OTDEL;NAME;COD", "1'5", "С кавычкой", ""},
        {"OTDEL;NAME;COD", "%", "Процент", ""},
        {"OTDEL;NAME;COD", "", "Пустой", ""},
        {"PL_TR;PYR3;COD1;RS1", "20;40703", "Бета", ""},
        {"PL_TR;PYR3;COD1;RS1", "20", "Бета", ""},
        {"PL_TR;PYR3;COD1", "1 OR 1=1", "", "Значение '1 OR 1=1' ключевого поля 'COD1' не является числом"},
        {"PL_TR;PYR3;COD1", "77", "", ""},
        {keys17, values17, "Альфа", ""},
        {"", "", "", "Не задан псевдоним таблицы"},
        {"PL_TR", "", "", "Не задано поле результата"},
        {"PL_TR;PYR3", "10", "", "Не задано ключевое поле"},
        {"PL_TR;PYR3;;COD1", "10;10", "", "Не задано ключевое поле 1"},
        {"PL_TR;NOPE;COD1", "10", "", "В таблице 'PL_TR' нет поля с псевдонимом 'NOPE'"},
        {"PL_TR;PYR3;NOPE", "10", "", "В таблице 'PL_TR' нет поля с псевдонимом 'NOPE'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Spec.toStdString() + " / " + c.Values.toStdString());
        try {
            // A case passes in one of two ways: the result matches and no error was expected, or
            // an exception comes and its text matches. When an error is expected but none is
            // thrown, the next check fails.
            EXPECT_EQ(LookupBySql(c.Spec, c.Values), c.Result);
            EXPECT_TRUE(c.Error.isEmpty());
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
    }
}

TEST_F(LookupsDb, DocumentTypesOfPlacesAndColumns)
{
    TMasOb places;
    Place(places, QStringLiteral("DOC"), QStringLiteral("TYP_D"), TMValue(6));
    places.TfAlias = QStringLiteral("OTDEL");
    // A nonzero type in the DOC@TYP_D place wins, although the alias of the form is set as well.
    EXPECT_EQ(DocTypeOfPlaces(places), 6);
    // With 0 in the place the type has to be found through the form's alias.
    places.FindMesto(QStringLiteral("DOC@TYP_D"))->Value = TMValue(0);
    // The form has no restriction: the registry's type of the register.
    Db.Exec("INSERT INTO SPR_DOK VALUES (8, 'Приказ', 'OTDEL', NULL, NULL, 1, 0)");
    // The alias OTDEL is looked up among the registers of SPR_DOK and gives the type 8 just
    // inserted.
    EXPECT_EQ(DocTypeOfPlaces(places), 8);
    places.TfAlias = QStringLiteral("1' OR '1'='1");
    // The quotes in the alias are matched as characters, so no register is found and the type is
    // 0. An empty alias gives 0 as well.
    EXPECT_EQ(DocTypeOfPlaces(places), 0);
    places.TfAlias.clear();
    EXPECT_EQ(DocTypeOfPlaces(places), 0);

    EXPECT_EQ(SprDokFieldByType(6, QStringLiteral("NAME_D")), QStringLiteral("Накладная"));
    EXPECT_EQ(SprDokFieldByType(99, QStringLiteral("NAME_D")), QString());
    // A field name cannot be passed as a query parameter, so text that is more than a name is
    // refused with an exception.
    EXPECT_THROW(SprDokFieldByType(6, QStringLiteral("NAME_D FROM SPR_DOK --")), Exception);
}

// ---- documents in registers -----------------------------------------------------

class TFormBranches : public ITableFormBranches {
public:
    // Branches are always on in this double, and no table is exempt from the branch restriction.
    bool Enabled() override { return true; }
    // Read from a public field at each call, so a test can change the branch after the service is
    // installed. The star stands for all branches.
    QString CurrentBranchCode() override { return Code; }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
    QString Code = QStringLiteral("*");
};

class RegisterSearch : public LookupsDb {
protected:
    TFormBranches Branches;
    // The scope follows Branches in the declaration order, because it holds its address.
    TServiceScope<ITableFormBranches> BranchesScope{&Branches};

    void DocumentPlaces(TMasOb& places)
    {
        // Creates the places a found document is written to. Some tests pass an empty set instead,
        // where the mere presence of places is what matters.
        for (const char* name : {"NOM_D", "TYP_D", "ID", "NUM"})
            Place(places, QStringLiteral("DOC"), QString::fromLatin1(name), TMValue(QString()));
    }

    RegisterSearch()
    {
        // The columns are identifier, type, number, number as an integer, two partners and branch.
        // Documents 2, 3 and 4 share the number 00016 and have partner 10 in the first column, the
        // second, or both. A search by partner 10 must therefore count three, with document 4
        // counted once.
        Db.Exec("INSERT INTO REG VALUES (1, 5, '00015', 15, 10, 20, 1)");
        Db.Exec("INSERT INTO REG VALUES (2, 5, '00016', 16, 10, 20, 2)");
        Db.Exec("INSERT INTO REG VALUES (3, 5, '00016', 16, 20, 10, 2)");
        Db.Exec("INSERT INTO REG VALUES (4, 5, '00016', 16, 10, 10, 2)");
        Db.Exec("INSERT INTO REG VALUES (5, 6, '1''5', 0, 10, 20, 1)");
        // Types 9 and 10 are the two broken set-ups: the form OTDEL has no place for a document
        // number, and NOFORM has no description at all.
        Db.Exec("INSERT INTO SPR_DOK VALUES (9, 'Приказ', 'OTDEL', NULL, NULL, 1, 0)");
        Db.Exec("INSERT INTO SPR_DOK VALUES (10, 'Акт', 'NOFORM', NULL, NULL, 1, 0)");
    }
};


TEST_F(RegisterSearch, NumbersFoundAbsentOrRefused)
{
    // The common beginning of the questions about an absent number; the rest depends on the type's
    // name and on whether it is a warehouse type.
    const QString absent = QStringLiteral("292|Проверка документа|");
    struct Case {
        const char* Name;
        int Type;
        const char* Typed;
        int Options;
        bool WithPlaces;
        QList<int> Answers;
        bool Result;
        const char* Number;  // afterwards
        QString Boxes;
    };
    // Without an option an absent number is put to the operator, whose answer becomes the result.
    // Option 2 turns the question into an error, 4 suppresses the box, and 32 accepts a type that
    // has no register. For type 10 the call fails under 0 and 4 alike, with and without a box.
    const Case cases[] = {
        {"table route: typed 15 found as 00015", 5, "15", 0, false, {}, true, "00015", QString()},
        {"a quote in the number is a character", 6, "1'5", 0, false, {}, true, "1'5", QString()},
        {"absent, accepted", 5, "77", 0, true, {IDYES}, true, "77",
         absent + QStringLiteral("Счет с номером 77\nотсутствует в реестре!\nПринять ввод?")},
        {"absent, refused", 5, "77", 0, false, {IDNO}, false, "77",
         absent + QStringLiteral("Счет с номером 77\nотсутствует в реестре!\nПринять ввод?")},
        {"absent warehouse document", 6, "%", 0, true, {IDNO}, false, "%",
         absent + QStringLiteral("Накладная с номером %\nотсутствует в реестре.\nВозможно, этот складской документ "
                                 "уже в архиве.\nПринять ввод?")},
        {"absent is an error with bit 2", 5, "77", 2, true, {}, false, "77",
         QStringLiteral("48|Проверка документа|Счет с номером 77\nотсутствует в реестре!")},
        {"absent quietly", 5, "77", 4, true, {}, false, "77", QString()},
        {"a type without register with bit 32", 7, "1", 32, true, {}, true, "1", QString()},
        {"a register without a number place", 9, "15", 0, true, {}, false, "15",
         QStringLiteral("48||В массиве общих мест для таблицы OTDEL отсутствует элемент для номера документа")},
        {"a register without a number place, quietly", 9, "15", 4, true, {}, false, "15", QString()},
        {"a register without its form", 10, "15", 0, true, {}, false, "15",
         QStringLiteral("64||Нет описания табличной формы\nс псевдонимом 'NOFORM'")},
        {"a register without its form, quietly", 10, "15", 4, true, {}, false, "15", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        Answers = c.Answers;
        TMasOb places;
        DocumentPlaces(places);
        // SelectDocument may rewrite the number. Typed 15 comes back as the stored 00015, while a
        // number not found stays as typed.
        QString number = QString::fromUtf8(c.Typed);
        // dsoNoCompletion is added to every case. Passing the places or a null pointer chooses
        // between two ways of searching, as the case names tell.
        EXPECT_EQ(SelectDocument(c.Type, number, nullptr, c.Options | dsoNoCompletion, c.WithPlaces ? &places : nullptr,
                                 0, nullptr),
                  c.Result);
        EXPECT_EQ(number, QString::fromUtf8(c.Number));
        EXPECT_EQ(Requests.join(u'\n'), c.Boxes);
    }
}

TEST_F(RegisterSearch, DocumentsTheOperatorMayNotSeeAreRefusedEvenQuietly)
{
    // The register's form shows branch 1 only; the documents are of branch 2.
    Branches.Code = QStringLiteral("1");
    // The quiet option is tried next to the ordinary one, because this box has to appear in both.
    for (int options : {0, int(dsoQuiet)}) {
        SCOPED_TRACE(options);
        Requests.clear();
        TMasOb places;
        QString number = QStringLiteral("00016");
        // Partner 10 takes part in three documents numbered 00016, which explains the count in the
        // message. None of them is of branch 1.
        EXPECT_FALSE(SelectDocument(5, number, nullptr, options | dsoNoCompletion, &places, 10, nullptr));
        EXPECT_EQ(Requests.join(u'\n'),
                  QStringLiteral("16||Найдено 3 документа с номером 00016,\nно оператор не имеет доступа ни к одному "
                                 "из них.\nВыбор одного из документов произвести невозможно"));
    }
    Requests.clear();
    TMasOb places;
    DocumentPlaces(places);
    // One visible document of the partner, typed without its zeros: the
    // counting route finds it without a window.
    QString number = QStringLiteral("15");
    EXPECT_TRUE(SelectDocument(5, number, nullptr, dsoNoCompletion, &places, 10, nullptr));
    // The typed 15 is replaced by the number as the register stores it.
    EXPECT_EQ(number, QStringLiteral("00015"));
    EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
}

TEST_F(RegisterSearch, SeveralVisibleDocumentsNeedTheChoiceWindow)
{
    TMasOb places;
    QString number = QStringLiteral("00016");
    // Branches.Code is still the star, so all three documents are visible and one has to be picked
    // in a window. No such service is installed, so the call fails with one box that names the
    // service.
    EXPECT_FALSE(SelectDocument(5, number, nullptr, dsoNoCompletion, &places, 10, nullptr));
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_TRUE(Requests.first().contains(IRegisterDocumentChoice::ServiceName())) << Requests.first().toStdString();
}

TEST_F(RegisterSearch, IdentifierAndStoredNumberRoutes)
{
    // A number kept only in the stored integer column.
    Db.Exec("INSERT INTO REG VALUES (6, 5, 'A-31', 31, 10, 20, 1)");
    struct Case {
        const char* Name;
        const char* Typed;
        int Id;          // in, 0 none
        int Partner;
        bool WithPlaces;
        bool Result;
        const char* Number;  // afterwards
        int IdAfter;
        QList<int> Answers;
    };
    // An identifier picks one of the three documents with the number 00016 and needs no window.
    // Typed 31 matches no number text and is found through the integer column, so it becomes A-31
    // with identifier 6. A document that exists but belongs to other partners is treated as
    // absent, as the case of partner 30 shows.
    const Case cases[] = {
        {"identifier among three documents of one number", "00016", 3, 0, true, true, "00016", 3, {}},
        {"identifier without places", "00016", 4, 0, false, true, "00016", 4, {}},
        {"an unknown identifier is absent", "00016", 99, 0, true, false, "00016", 99, {IDNO}},
        {"table route: the stored integer", "31", 0, 0, false, true, "A-31", 6, {}},
        {"counting route: the stored integer with a partner", "31", 0, 10, false, true, "A-31", 6, {}},
        {"counting route with places: the stored integer", "31", 0, 0, true, true, "A-31", 6, {}},
        {"counting route: another partner's document is absent", "31", 0, 30, false, false, "31", 0, {IDNO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        Answers = c.Answers;
        TMasOb places;
        DocumentPlaces(places);
        QString number = QString::fromUtf8(c.Typed);
        // Both input and output: a given identifier narrows the search, and 0 is replaced by that
        // of the document found. After a failure it keeps its value, even the unknown 99.
        int id = c.Id;
        EXPECT_EQ(SelectDocument(5, number, nullptr, dsoNoCompletion, c.WithPlaces ? &places : nullptr, c.Partner, &id),
                  c.Result);
        EXPECT_EQ(number, QString::fromUtf8(c.Number));
        EXPECT_EQ(id, c.IdAfter);
        // The places are compared for successful cases that passed them, as the document is
        // written there once it is found.
        if (c.Result && c.WithPlaces) {
            EXPECT_EQ(Text(places, "DOC@ID"), QString::number(c.IdAfter));
            EXPECT_EQ(Text(places, "DOC@NOM_D"), QString::fromUtf8(c.Number));
        }
        // Each scripted answer stands for one expected question, so an empty list also demands
        // that no box appears.
        EXPECT_EQ(Requests.size(), c.Answers.size()) << Requests.join(u'\n').toStdString();
    }
}

// The screen forms' place actions reach the partner and department books
// through the documents' services.
TEST_F(LookupsDb, PlaceActionsCheckAndChooseInTheReferenceBooks)
{
    // The services are objects of this test and their scopes follow them, so the scopes are closed
    // first on the way out.
    TDocumentServices services;
    TServiceScope<IDocumentServices> servicesScope{&services};
    TFormBranches branches;
    TServiceScope<ITableFormBranches> branchesScope{&branches};
    // Makes the actions available by name to FindPlaceAction; the release at the end of the test
    // is its counterpart.
    RegisterPlaceActions();
    TMasOb places;
    for (const char* name : {"COD1", "PYR3", "FIO"})
        Place(places, QStringLiteral("PLAT"), QString::fromLatin1(name), TMValue(QString()));
    // An integer zero, so that the loop below converts the entered text to a number for this
    // place.
    places.FindMesto(QStringLiteral("PLAT@COD1"))->Value = TMValue(0);
    places.FindMesto(QStringLiteral("PLAT@COD1"))->Name.FieldName = QStringLiteral("PLAT");
    // The pointer is kept to check after each case that a refused value did not get into the
    // place.
    TMesto* department = Place(places, QStringLiteral("OTHER"), QStringLiteral("OTD"), TMValue(QStringLiteral("12")));
    // The beginning of the message about a missing window service; the comparison is by prefix, so
    // the rest of its text is left open.
    const QString missingWindows = QStringLiteral("16||Служба \"") + ITfFormWindows::ServiceName();

    struct Case {
        const char* Name;
        const char* Action;
        const char* Place;
        const char* Entered;  // a validation's value; none for a choice
        bool Applied;
        const char* Name3;  // PLAT@PYR3 afterwards
        QString Box;        // its beginning
    };
    // The cases share one set of places and depend on their order. The first fills the partner's
    // name, and the later ones fail and must leave it, so all of them expect the same name.
    const Case cases[] = {
        {"a known partner code fills the group", "TCod1Validaction", "PLAT@COD1", "10", true, "Альфа", QString()},
        {"an unknown partner code warns", "TCod1Validaction", "PLAT@COD1", "99", false, "Альфа",
         QStringLiteral("48|Проверка кода партнера|Партнера с кодом 99 нет в справочнике.")},
        {"an unknown department is refused", "TOtdelValidaction", "OTHER@OTD", "99", false, "Альфа",
         QStringLiteral("48||Подразделение с кодом 99 не найдено в справочнике")},
        {"a partner name choice needs the lookup window", "TPyr3Spraction", "PLAT@FIO", nullptr, false, "Альфа",
         missingWindows},
        {"a department choice needs the lookup window", "TOtdelSpraction", "OTHER@OTD", nullptr, false, "Альфа",
         missingWindows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        TMesto* place = places.FindMesto(QString::fromLatin1(c.Place));
        ASSERT_NE(place, nullptr);
        TValidInfo valid;
        TF7Info f7;
        bool applied = false;
        try {
            if (c.Entered) {
                // The entered value takes the type the place already holds: "10" becomes the
                // number 10 for the code place and stays a text for the department.
                valid.Value = place->Value.GetType() == vtInteger ? TMValue(QString::fromLatin1(c.Entered).toInt())
                                                                   : TMValue(QString::fromLatin1(c.Entered));
                // A validation gets its data in valid and answers through valid.Apply. A choice
                // gets f7 instead, and the unused argument is null.
                FindPlaceAction(QString::fromLatin1(c.Action))(nullptr, &valid, place, &places);
                applied = valid.Apply;
            } else {
                FindPlaceAction(QString::fromLatin1(c.Action))(nullptr, &f7, place, &places);
                applied = f7.Apply;
            }
        } catch (const EAbort&) {
            // EAbort is a refusal without a message. Other exceptions are turned into a box below,
            // so that their text can be compared in Requests.
            applied = false;
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
            applied = false;
        }
        EXPECT_EQ(applied, c.Applied);
        EXPECT_EQ(Text(places, "PLAT@PYR3"), QString::fromUtf8(c.Name3));
        // The department's place must keep 12: the check works on the value entered, not on the
        // place.
        EXPECT_EQ(department->AsText(), QStringLiteral("12")) << "a refused department leaves the place";
        ASSERT_EQ(Requests.size(), c.Box.isEmpty() ? 0 : 1) << Requests.join(u'\n').toStdString();
        if (!c.Box.isEmpty())
            EXPECT_TRUE(Requests.first().startsWith(c.Box)) << Requests.first().toStdString();
    }

    // The choices in a table form: the department positioned on the place's
    // value, a responsible person under the caption of its kind; the picked
    // row's field becomes the value.
    struct TPickWindows : TLookupOnlyWindows {
        bool RunLookup(const TTfLookupRun& run) override
        {
            // Records the form, the key with its starting value and the caption of the
            // restriction. A form opened without a restriction has a null pointer there, recorded
            // as an empty caption.
            Seen = run.Info->Alias + u'|' + run.KeyField + u'=' + run.KeyValue.toString() + u'|' +
                   (run.Restriction ? run.Restriction->Caption : QString());
            // An empty Pick plays a window closed without a choice. Otherwise the cursor is moved
            // to the wanted row, from which the action takes its value.
            return !Pick.isEmpty() && run.DataSet->Locate(PickField, {Pick});
        }
        QString PickField, Pick, Seen;
    } windows;
    // From here on choices find a window service, so the two that failed above can now succeed.
    TServiceScope<ITfFormWindows> windowsScope{&windows};
    Place(places, QStringLiteral("MOL"), QStringLiteral("FLAGS"), TMValue(QStringLiteral("00007")));
    Place(places, QStringLiteral("MOL"), QStringLiteral("AGENT"), TMValue(QString()));
    Place(places, QStringLiteral("MOL"), QStringLiteral("TAB_N"), TMValue(QString()));
    struct PickCase {
        const char* Name;
        const char* Action;
        const char* Place;
        const char* PickField;
        const char* Pick;  // empty: closed without a choice
        bool Applied;
        const char* Seen;  // form|key=value|caption
    };
    // One action serves all three places of MOL, and the place's name decides the restriction:
    // FLAGS and AGENT each bring a caption of their own, TAB_N brings none. The department form is
    // opened at the 12 its place holds, while the MOL cases pass no key.
    const PickCase picks[] = {
        {"a department at the place's value", "TOtdelSpraction", "OTHER@OTD", "COD", "0042", true, "OTDEL|COD=12|"},
        {"a department window closed", "TOtdelSpraction", "OTHER@OTD", "COD", "", false, "OTDEL|COD=12|"},
        {"a materially responsible person", "TMolSpraction", "MOL@FLAGS", "TAB_N", "00008", true,
         "KADRY|=|Материально ответственные лица"},
        {"an agent", "TMolSpraction", "MOL@AGENT", "TAB_N", "00007", true, "KADRY|=|Физические лица - агенты"},
        {"anyone else", "TMolSpraction", "MOL@TAB_N", "TAB_N", "00007", true, "KADRY|=|"},
    };
    for (const PickCase& c : picks) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        windows.PickField = QString::fromLatin1(c.PickField);
        windows.Pick = QString::fromLatin1(c.Pick);
        // Cleared so that a window which was not opened cannot pass with the record of the
        // previous case.
        windows.Seen.clear();
        TF7Info f7;
        FindPlaceAction(QString::fromLatin1(c.Action))(nullptr, &f7, places.FindMesto(QString::fromLatin1(c.Place)),
                                                       &places);
        EXPECT_EQ(f7.Apply, c.Applied);
        // The picked value arrives in f7.Value; it is compared just for the cases in which a row
        // was chosen.
        if (c.Applied)
            EXPECT_EQ(f7.Value.AsString(), QString::fromLatin1(c.Pick));
        EXPECT_EQ(windows.Seen, QString::fromUtf8(c.Seen));
        EXPECT_TRUE(Requests.isEmpty()) << Requests.join(u'\n').toStdString();
    }
    // Takes back the actions registered at the start of the test.
    ReleasePlaceActions();
}

TEST(PartnerChoiceClause, ServersPartnersAndBranches)
{
    // This function only builds texts, so the test needs no database and can cover servers that
    // are not installed.
    const QString t = QStringLiteral("TIP"), p = QStringLiteral("PLAT"), r = QStringLiteral("POL");
    struct Case {
        const char* Name;
        int Server;
        QString Payer, Receiver;
        int Partner;
        const char* Branch;
        const char* Clause;
        const char* Texts;
    };
    // The server number picks the function that replaces NULL with 0: NVL, ISNULL or COALESCE. It
    // is used when both partner columns exist; a single column is compared directly. A partner of
    // 0 or less adds no condition. The branch text begins with "и" after a partner text and with
    // "по" when it stands alone.
    const Case cases[] = {
        {"Oracle", 7, p, r, 123, "",
         "MAIN.TIP=5 AND (NVL(MAIN.PLAT,0)=123 OR NVL(MAIN.POL,0)=123)", " по партнеру с кодом 123|"},
        {"MS SQL", 3, p, r, 123, "",
         "MAIN.TIP=5 AND (ISNULL(MAIN.PLAT,0)=123 OR ISNULL(MAIN.POL,0)=123)", " по партнеру с кодом 123|"},
        {"Firebird", 4, p, r, 123, "",
         "MAIN.TIP=5 AND (COALESCE(MAIN.PLAT,0)=123 OR COALESCE(MAIN.POL,0)=123)", " по партнеру с кодом 123|"},
        {"only a payer column", 4, p, QString(), 123, "", "MAIN.TIP=5 AND (MAIN.PLAT=123)",
         " по заказчику с кодом 123|"},
        {"only a receiver column", 4, QString(), r, 123, "", "MAIN.TIP=5 AND (MAIN.POL=123)",
         " по исполнителю с кодом 123|"},
        {"no partner columns", 4, QString(), QString(), 123, "", "MAIN.TIP=5", "|"},
        {"a negative partner is none", 4, p, r, -3, "", "MAIN.TIP=5", "|"},
        {"one branch", 4, p, QString(), 123, "2", "MAIN.TIP=5 AND (MAIN.PLAT=123) AND MAIN.X_BRANCH_OFFICE=2",
         " по заказчику с кодом 123| и филиалу 2"},
        {"one branch, no partner", 4, p, r, 0, "2", "MAIN.TIP=5 AND MAIN.X_BRANCH_OFFICE=2", "| по филиалу 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // 5 is the document type, which becomes the first condition of every clause.
        const TPartnerChoiceClause clause =
            PartnerChoiceClause(c.Server, t, 5, c.Payer, c.Receiver, c.Partner, QString::fromLatin1(c.Branch));
        EXPECT_EQ(clause.Clause, QString::fromUtf8(c.Clause));
        // The two texts are joined by a bar, which shows which of them is empty.
        EXPECT_EQ(clause.PartnerText + u'|' + clause.BranchText, QString::fromUtf8(c.Texts));
    }
}

// A field linked with the register takes the chosen document's number, or
// the place its link names; the other links of the same type follow.
TEST_F(RegisterSearch, TheRegisterChoiceWritesTheNumberOrThePlace)
{
    struct Case {
        const char* Name;
        const char* Place;
        const char* OtherPlace;  // BANK's, the number typed there for the other places
        const char* Typed;
        bool Result;
        const char* Written;
        const char* Other;
    };
    // RS1 is the field being chosen for and BANK the other link to the same register. Case 1
    // searches for the typed 15: RS1 takes the stored 00015 and BANK, linked with DOC@NUM, takes
    // 15. In case 2 the links are exchanged and so are the values. A place that the register lacks
    // leaves RS1 empty, but the choice succeeds.
    const Case cases[] = {
        {"the number", "DOC@NOM_D", "DOC@NUM", "15", true, "00015", "15"},
        {"another place, the number found by the other link", "DOC@NUM", "DOC@NOM_D", "00015", true, "15", "00015"},
        {"a place the register has not", "DOC@NOPE", "DOC@NOM_D", "00015", true, "", "00015"},
    };
    // The document type in LookupRestrict is a formula, even when it is a plain 5, so the formulas
    // have to be registered before Choose is called.
    RegisterDataSetFormulas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable owner;
        owner.SetTableAlias(QStringLiteral("PL_TR"));
        owner.Open();
        // The partner table serves as the document here. Its description is read-only through the
        // data set, so the constness is cast away to turn two ordinary text fields into register
        // links.
        TTblField& rs = *const_cast<TTblField*>(owner.GetTblInfo()->FindField(QStringLiteral("RS1")));
        TTblField& bank = *const_cast<TTblField*>(owner.GetTblInfo()->FindField(QStringLiteral("BANK")));
        for (TTblField* f : {&rs, &bank}) {
            f->LookupSource = 1;
            // The same link kind and the same type formula on both fields make them two links to
            // one register document.
            f->LookupLink = 2;
            f->LookupRestrict = QStringLiteral("5");
        }
        rs.LookupField = QString::fromLatin1(c.Place);
        bank.LookupField = QString::fromLatin1(c.OtherPlace);
        owner.Edit();
        owner.InRecordCheck = true;
        // The typed number goes into whichever field is linked with DOC@NOM_D: RS1 in the first
        // case and BANK in the other two. The choice itself is always started from RS1, so it has
        // to find the number through the other link.
        owner.FieldByName(rs.LookupField == QLatin1String("DOC@NOM_D") ? "RS1" : "BANK")
            ->SetValue(QString::fromLatin1(c.Typed));
        owner.InRecordCheck = false;
        TQueryLookupUse lookup(owner);
        QStringList changed;
        EXPECT_EQ(lookup->Choose(owner.FieldByName("RS1"), true, nullptr, nullptr, &changed), c.Result);
        EXPECT_EQ(owner.FieldByName("RS1")->AsString(), QString::fromLatin1(c.Written));
        EXPECT_EQ(owner.FieldByName("BANK")->AsString(), QString::fromLatin1(c.Other));
        // Both linked fields are reported as changed, the started one first, even when the value
        // written to it is empty.
        EXPECT_EQ(changed, (QStringList{"RS1", "BANK"}));
        // Drops the unposted changes, so the next case opens the partner row as it is stored.
        owner.Cancel();
    }
    ReleaseDataSetFormulas();
}

// F7 on a register link: the register's form (an empty number) or the
// choice among the documents of the number typed. Nothing chosen leaves the
// edit the choice started open; a document type of 0 cancels it.
TEST_F(RegisterSearch, TheRegisterChoiceLeavesItsEditOpenWhenNothingIsChosen)
{
    class TRegisterForm : public TLookupOnlyWindows {
    public:
        // Counts its calls, so that a case can demand that the form was not opened at all.
        bool RunLookup(const TTfLookupRun& run) override
        {
            ++Runs;
            // The row is found by its identifier; an empty Pick returns false before the data set
            // is touched.
            return !Pick.isEmpty() && run.DataSet->Locate(QStringLiteral("ID"), {Pick.toInt()});
        }
        QString Pick;  // the register row's ID; empty: closed without a choice
        int Runs = 0;
    } form;
    TServiceScope<ITfFormWindows> formScope{&form};
    class TChoiceWindow : public IRegisterChoiceWindow {
    public:
        // The window refers to a counter outside itself, because it is handed over in a unique_ptr
        // and may be destroyed before the count is read.
        explicit TChoiceWindow(int& shown) : Shown(shown) {}
        QString Caption() const override { return QString(); }
        void SetCaption(const QString&) override {}
        int ShowModal() override
        {
            ++Shown;
            // 0 tells the caller that the window was closed without a choice.
            return 0;
        }
        void CloseUnshown() override {}
        int& Shown;
    };
    class TDocumentChoice : public IRegisterDocumentChoice {
    public:
        std::unique_ptr<IRegisterChoiceWindow> CreateWindow(TXTable&, TTfInfo&, std::unique_ptr<TTfCom>) override
        {
            // Each request makes a new window, and all of them count in the same Shown.
            return std::make_unique<TChoiceWindow>(Shown);
        }
        int Shown = 0;
    } choice;
    TServiceScope<IRegisterDocumentChoice> choiceScope{&choice};

    struct Case {
        const char* Name;
        const char* Stored;   // RS1 of the partner before the choice
        const char* Formula;  // the document-type formula
        bool Editing;         // the partner already in editing
        const char* Pick;
        bool Result;
        TDataSetState State;  // afterwards
        const char* Written;
        int FormRuns;
        int ChoiceShown;
        const char* Box;
    };
    // An empty RS1 leads to the register's form, while 00016, shared by three documents, leads to
    // the choice window. The type formula is evaluated first: -1 ends quietly with the edit open,
    // 0 shows a box and cancels the edit, and an empty formula fails before any edit is started.
    const Case cases[] = {
        {"the register's form, a document chosen", "", "5", false, "1", true, dsEdit, "00015", 1, 0, ""},
        {"the register's form closed: the edit it started stays open", "", "5", false, "", false, dsEdit, "", 1, 0,
         ""},
        {"the register's form closed over an edit already open", "", "5", true, "", false, dsEdit, "", 1, 0, ""},
        {"the choice among a number's documents closed: the edit stays open", "00016", "5", false, "", false, dsEdit,
         "00016", 0, 1, ""},
        {"a formula failing as -1 ends quietly, the edit open", "", "-1", false, "1", false, dsEdit, "", 0, 0, ""},
        {"no document type: the edit the choice started is cancelled", "", "0", false, "1", false, dsBrowse, "", 0, 0,
         "48|Выбор из справочника|Не задан тип документа"},
        {"no type formula: nothing is started", "", "", false, "1", false, dsBrowse, "", 0, 0,
         "48|Выбор из справочника|В настройках не задана формула \nдля вычисления типа документа"},
    };
    RegisterDataSetFormulas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Requests.clear();
        // Both counters belong to objects shared by all cases and would otherwise add up.
        form.Runs = choice.Shown = 0;
        form.Pick = QString::fromLatin1(c.Pick);
        // There is no WHERE, so every partner has the same RS1 and it does not matter on which row
        // the table opens. The update has to come before Open to be read.
        Db.Exec(QStringLiteral("UPDATE PL_TR SET RS1 = '%1'").arg(QString::fromLatin1(c.Stored)));
        TXTable owner;
        owner.SetTableAlias(QStringLiteral("PL_TR"));
        owner.Open();
        TTblField& rs = *const_cast<TTblField*>(owner.GetTblInfo()->FindField(QStringLiteral("RS1")));
        rs.LookupSource = 1;
        rs.LookupLink = 2;
        rs.LookupField = QStringLiteral("DOC@NOM_D");
        rs.LookupRestrict = QString::fromLatin1(c.Formula);
        // For this case the edit is already open before the choice, and it must still be open
        // afterwards.
        if (c.Editing)
            owner.Edit();
        // Starts as the opposite of what is expected, so the comparison can pass only with a value
        // that Choose returned.
        bool result = !c.Result;
        {
            // The inner block ends the use of the look-up before the state is examined, so the
            // state checked is the one left after its release.
            TQueryLookupUse lookup(owner);
            result = lookup->Choose(owner.FieldByName("RS1"), true, nullptr, nullptr, nullptr);
        }
        EXPECT_EQ(result, c.Result);
        // The point of the test: dsEdit means that the edit was left open for the operator, and
        // dsBrowse that it was cancelled or never begun.
        EXPECT_EQ(owner.State(), c.State);
        EXPECT_EQ(owner.FieldByName("RS1")->AsString(), QString::fromLatin1(c.Written));
        // The two counters together tell which way was taken: the register's form, the choice
        // window, or neither when the type could not be determined.
        EXPECT_EQ(form.Runs, c.FormRuns);
        EXPECT_EQ(choice.Shown, c.ChoiceShown);
        EXPECT_EQ(Requests.join(u'\n'), QString::fromUtf8(c.Box));
        // An edit left open is closed here, since the table is destroyed at the end of each pass.
        if (owner.State() != dsBrowse)
            owner.Cancel();
    }
    ReleaseDataSetFormulas();
}
