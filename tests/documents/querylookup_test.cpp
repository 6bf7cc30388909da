#include "QueryLookupFixture.h"
#include "../tableforms/LookupOnlyWindows.h"
#include "common/ValList.h"
#include "filters/CondGroup.h"
#include "queries/QueryWindows.h"

#include "platform/Exception.h"
#include "tableforms/TfOpen.h"

#include <optional>

using namespace qlookup;

namespace {

// The outcome of typing a value: "taken", "abort" or the error's message.
QString Type(TXTable& t, const char* field, const QVariant& value)
{
    if (t.State() == dsBrowse)
        t.Edit();
    try {
        t.FieldByName(QString::fromLatin1(field))->SetValue(value);
        return QStringLiteral("taken");
    } catch (const EAbort&) {
        return QStringLiteral("abort");
    } catch (const Exception& e) {
        return e.Message();
    }
}

struct TLookupServices {
    TLookupServices() { RegisterQueryLookupServices(); }
    ~TLookupServices() { ReleaseQueryLookupServices(); }
};

}  // namespace

// A typed goods code against its reference book, one case a line: the link
// type, the source, the formulas applied when checking and the branch in
// force decide whether it is found, and a found code fills its group.
TEST_F(QueryLookupDb, TypedCodesAreCheckedAgainstTheReferenceBook)
{
    TLookupServices lent;
    struct Case {
        const char* Name;
        uint8_t Link;
        const char* Form;
        uint8_t Source;
        const char* Typed;
        const char* Branch;      // null: branches off
        const char* Restrict;    // the restriction formula applied when checking (form GOODS_K)
        const char* Filter;      // the record filter applied when checking
        const char* ServFilter;  // the server filter applied when checking
        int Answer;              // of the field error dialog
        const char* Outcome;
        const char* Dialog;      // "message|ignore|add", empty: none
        const char* Name2;       // GOOD_NAME afterwards
    };
    const Case cases[] = {
        {"strict check, found: the group is filled", 3, "GOODS_TF", 0, "A1", nullptr, nullptr, nullptr, nullptr, 5,
         "taken", "", "Гайка"},
        {"strict check, absent, cancelled", 3, "GOODS_TF", 0, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "abort",
         "Значение 'ZZ' в справочнике не найдено|0|1", ""},
        {"check that may be ignored, ignored", 2, "GOODS_TF", 0, "ZZ", nullptr, nullptr, nullptr, nullptr, 5,
         "taken", "Значение 'ZZ' в справочнике не найдено|1|1", ""},
        {"no link checks nothing", 0, "GOODS_TF", 0, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "taken", "", ""},
        {"choice allowed checks nothing", 1, "GOODS_TF", 0, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "taken", "",
         ""},
        {"value import checks nothing", 4, "GOODS_TF", 0, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "taken", "",
         ""},
        {"a quote is part of the code", 3, "GOODS_TF", 0, "O'NEIL", nullptr, nullptr, nullptr, nullptr, 2, "taken", "",
         "Кавычка"},
        {"restriction when checking: another kind", 3, "GOODS_K", 0, "A1", nullptr, "KIND", nullptr, nullptr, 2,
         "abort", "Значение 'A1' в справочнике не найдено|0|1", ""},
        {"restriction when checking: the same kind", 3, "GOODS_K", 0, "C3", nullptr, "KIND", nullptr, nullptr, 2,
         "taken", "", "Шайба"},
        {"record filter when checking lets it through", 3, "GOODS_TF", 0, "A1", nullptr, nullptr, "PRICE > 1",
         nullptr, 2, "taken", "", "Гайка"},
        {"record filter when checking holds it back", 3, "GOODS_TF", 0, "C3", nullptr, nullptr, "PRICE > 1", nullptr,
         2, "abort", "Значение 'C3' в справочнике не найдено|0|1", ""},
        {"server filter when checking", 3, "GOODS_TF", 0, "A1", nullptr, nullptr, nullptr, "\"MAIN.PRICE > 2\"", 2,
         "abort", "Значение 'A1' в справочнике не найдено|0|1", ""},
        {"server filter with a second statement is refused", 3, "GOODS_TF", 0, "A1", nullptr, nullptr, nullptr,
         "\"1=1; DELETE FROM GOODS\"", 2, "Недопустимое условие серверного фильтра справочника поля 'GOOD'", "", ""},
        {"server filter with an open quote is refused", 3, "GOODS_TF", 0, "A1", nullptr, nullptr, nullptr,
         "\"NAME = 'x\"", 2, "Недопустимое условие серверного фильтра справочника поля 'GOOD'", "", ""},
        {"stored query: found", 3, "GOODS_Q", 2, "B2", nullptr, nullptr, nullptr, nullptr, 2, "taken", "", "Болт"},
        {"stored query: absent", 3, "GOODS_Q", 2, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "abort",
         "Значение 'ZZ' в справочнике не найдено|0|1", ""},
        {"a missing stored query raises the loader's error", 3, "NO_SUCH_Q", 2, "A1", nullptr, nullptr, nullptr,
         nullptr, 2, "NO_SUCH_Q", "", ""},
        {"register links check nothing", 3, "GOODS_TF", 1, "ZZ", nullptr, nullptr, nullptr, nullptr, 2, "taken", "",
         ""},
        {"all branches: another branch's code is found", 3, "GOODS_TF", 0, "B2", "*", nullptr, nullptr, nullptr, 2,
         "taken", "", "Болт"},
        {"own branch: its code is found", 3, "GOODS_TF", 0, "A1", "1", nullptr, nullptr, nullptr, 2, "taken", "",
         "Гайка"},
        {"own branch: another branch's code is absent and cannot be added", 3, "GOODS_TF", 0, "B2", "1", nullptr,
         nullptr, nullptr, 2, "abort", "Значение 'B2' в справочнике не найдено|0|0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Windows.Dialogs.clear();
        Windows.Answers = {c.Answer};
        Services.BranchesOn = c.Branch != nullptr;
        Services.Branch = c.Branch ? QString::fromLatin1(c.Branch) : QStringLiteral("*");
        TXTable t;
        OpenOrders(t, c.Link, c.Form, c.Source);
        TTblField& good = Column(t, "GOOD");
        if (c.Restrict) {
            good.LookupRestrict = QString::fromLatin1(c.Restrict);
            good.LookupRestrictCheck = true;
        }
        if (c.Filter) {
            good.LookupFilter = QString::fromLatin1(c.Filter);
            good.LookupFilterCheck = true;
        }
        if (c.ServFilter) {
            good.LookupServerFilter = QString::fromUtf8(c.ServFilter);
            good.LookupServerFilterCheck = true;
        }
        const QString outcome = Type(t, "GOOD", QString::fromUtf8(c.Typed));
        EXPECT_TRUE(outcome.contains(QString::fromUtf8(c.Outcome))) << outcome.toStdString();
        EXPECT_EQ(Windows.Dialogs.join(u'\n'), QString::fromUtf8(c.Dialog));
        EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QString::fromUtf8(c.Name2));
        EXPECT_TRUE(good.LookupAutoFill) << "the add switch-off lasts one check";
        ASSERT_NE(t.GetQueryLookup(), nullptr);
        EXPECT_EQ(t.GetQueryLookup()->Uses, 0) << "no check holds the lookup after it";
        t.Cancel();
    }
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 4) << "a refused server filter ran nothing";
}

// A null value is looked for with IS NULL and reported as an empty value,
// which can never be added to the reference book.
TEST_F(QueryLookupDb, ANullValueIsReportedEmpty)
{
    TXTable t;
    OpenOrders(t);
    t.Edit();
    TQueryLookupUse lookup(t);
    EXPECT_TRUE(lookup->CheckValue(t.FieldByName("GOOD"), true, false, nullptr, amRestore));
    EXPECT_EQ(Windows.Dialogs, QStringList{QStringLiteral("Пустое значение поля|0|0")});
    t.Cancel();
}

// ---- filling and clearing -----------------------------------------------------------

TEST_F(QueryLookupDb, AbsentModesClearTheGroupAsTheyAsk)
{
    struct Case {
        const char* Name;
        int Mode;
        bool WithPrevious;
        const char* Good;
        const char* GoodName;
    };
    const Case cases[] = {
        {"mode 0 changes nothing", amKeepValue, true, "ZZ", "Гайка"},
        {"mode 1 keeps the value and clears the group", amKeepClearGroup, true, "ZZ", ""},
        {"mode 2 puts the previous value back", amRestore, true, "A1", "Гайка"},
        {"mode 2 without a previous value changes nothing", amRestore, false, "ZZ", "Гайка"},
        {"mode 3 clears the field and the group", amClearAll, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TXTable t;
        OpenOrders(t);
        t.Edit();
        t.InRecordCheck = true;
        t.FieldByName("GOOD")->SetValue(QStringLiteral("ZZ"));
        t.FieldByName("GOOD_NAME")->SetValue(QStringLiteral("Гайка"));
        t.FieldByName("COST")->SetValue(1.5);
        TQueryLookupUse lookup(t);
        QStringList changed;
        const QVariant previous = QStringLiteral("A1");
        lookup->ClearGroupFields(t.FieldByName("GOOD"), c.Mode, c.WithPrevious ? &previous : nullptr,
                                 QStringLiteral("GOODS_TF"), 1, &changed);
        EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QString::fromUtf8(c.Good));
        EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QString::fromUtf8(c.GoodName));
        EXPECT_EQ(t.FieldByName("COST")->IsNull(), QString::fromUtf8(c.GoodName).isEmpty());
        t.Cancel();
    }
}

// Each field is written once per operation: a second fill without emptying
// the lists leaves a field already filled as the user changed it; an
// import entry of the same group and form takes the place of the column's
// own link.
TEST_F(QueryLookupDb, FillingWritesEachFieldOnceAndHonoursImportEntries)
{
    TXTable t;
    OpenOrders(t);
    TImportedLookup* entry = Column(t, "NOTE").ImportedLookups.Add();
    entry->GroupNo = 1;
    entry->Form = QStringLiteral("GOODS_TF");
    entry->Field = QStringLiteral("KIND");
    TXTable reference;
    reference.SetTableAlias(QStringLiteral("GOODS"));
    reference.Open();
    ASSERT_TRUE(reference.Locate(QStringLiteral("CODE"), {QStringLiteral("B2")}));
    t.Edit();
    t.InRecordCheck = true;
    TQueryLookupUse lookup(t);
    QStringList changed;
    TField* good = t.FieldByName("GOOD");
    lookup->FillGroupFields(&reference, true, true, QStringLiteral("GOODS_TF"), 1, &changed, good, false);
    EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QStringLiteral("Болт"));
    EXPECT_EQ(t.FieldByName("NOTE")->AsString(), QStringLiteral("M")) << "the import entry's field";
    EXPECT_EQ(changed, (QStringList{"GOOD", "GOOD_NAME", "COST", "NOTE"}));
    t.FieldByName("GOOD_NAME")->SetValue(QStringLiteral("своё"));
    lookup->FillLinkedFields(&reference, true, &changed, good, true);
    EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QStringLiteral("своё")) << "written once";
    lookup->FillGroupFields(&reference, true, true, QStringLiteral("GOODS_TF"), 1, &changed, good, true);
    EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QStringLiteral("Болт")) << "a new operation";
    t.Cancel();
}

// The key fields of a lookup column come from the chosen reference record,
// a deeper level from the same record; a failure puts back what this run
// wrote.
TEST_F(QueryLookupDb, MultiLevelDecodingFailsBothWays)
{
    TXTable t;
    OpenOrders(t);
    TXTable reference;
    reference.SetTableAlias(QStringLiteral("GOODS"));
    reference.Open();
    ASSERT_TRUE(reference.Locate(QStringLiteral("CODE"), {QStringLiteral("A1")}));
    t.Edit();
    t.FieldByName("GOOD")->SetValue(QStringLiteral("OLD"));
    t.FieldByName("KIND")->SetValue(QStringLiteral("Q"));
    TQueryLookupUse lookup(t);
    // A lookup column over GOOD and the deeper lookup column over KIND.
    TTblField top;
    top.Alias = QStringLiteral("GOOD_LOOK");
    top.ColumnKind = 2;
    top.LookupOwnKeys = QStringLiteral("GOOD;NOTE");
    top.LookupKeys = QStringLiteral("CODE;KIND");
    TTblField& deep = Column(t, "NOTE");
    deep.ColumnKind = 2;
    deep.LookupOwnKeys = QStringLiteral("KIND");
    deep.LookupKeys = QStringLiteral("KIND");
    TTblField& kind = Column(t, "KIND");
    kind.LookupForm = QStringLiteral("GOODS_TF");
    kind.LookupField = QStringLiteral("KIND");
    int group = 0;

    lookup->DecodeLevels(&top, &top, group, &reference);
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("A1"));
    EXPECT_EQ(t.FieldByName("KIND")->AsString(), QStringLiteral("M")) << "the deeper key from the same record";

    t.FieldByName("GOOD")->SetValue(QStringLiteral("OLD"));
    kind.LookupForm.clear();
    try {
        lookup->DecodeLevels(&top, &top, group, &reference);
        ADD_FAILURE() << "a deeper key without its reference form";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("При многоуровневой расшифровке по справочным таблицам у ключевого поля 'KIND' "
                                 "должна быть описана связь со справочной ТФ на основе таблицы 'GOODS'"));
    }
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("A1")) << "earlier pairs keep their values";

    t.FieldByName("GOOD")->SetValue(QStringLiteral("OLD"));
    top.LookupOwnKeys = QStringLiteral("GOOD;KIND");
    top.LookupKeys = QStringLiteral("CODE;NOPE");
    try {
        lookup->DecodeLevels(&top, &top, group, &reference);
        ADD_FAILURE() << "a reference field that is not there";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Поле с именем 'NOPE' отсутствует в справочнике, указанном для поля с "
                                              "псевдонимом 'GOOD_LOOK'"));
    }
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("OLD")) << "the key written in this run put back";
    t.Cancel();
}

// ---- the field error dialog ---------------------------------------------------------

TEST_F(QueryLookupDb, TheErrorDialogsAnswers)
{
    struct Case {
        const char* Name;
        int Button;
        int Access;
        int Answer;
        const char* Dialog;
    };
    const Case cases[] = {
        {"cancel: enter again", 2, 2, 0, "Значение 'NEW1' в справочнике не найдено|1|1"},
        {"ignore: accepted", 5, 2, 2, "Значение 'NEW1' в справочнике не найдено|1|1"},
        {"the reference book without its form: nothing chosen", 9, 2, 0,
         "Значение 'NEW1' в справочнике не найдено|1|1"},
        {"a read-only user cannot add", 5, 4, 2, "Значение 'NEW1' в справочнике не найдено|1|0"},
        {"add: the value joins the reference book", 10, 2, 2, "Значение 'NEW1' в справочнике не найдено|1|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Windows.Dialogs.clear();
        Windows.Answers = {c.Button};
        Services.Access = c.Access;
        TXTable t;
        OpenOrders(t, 2, c.Button == 9 ? "NO_FORM" : "GOODS_TF");
        Column(t, "GOOD").LookupTable = QStringLiteral("GOODS");
        t.Edit();
        t.InRecordCheck = true;
        t.FieldByName("GOOD")->SetValue(QStringLiteral("NEW1"));
        t.InRecordCheck = false;
        EXPECT_EQ(ReportFieldError(t, feNotInReferenceBook, *t.FieldByName("GOOD"), 0, QString()), c.Answer);
        EXPECT_EQ(Windows.Dialogs.join(u'\n'), QString::fromUtf8(c.Dialog));
        EXPECT_EQ(Boxes.join(u'\n'), c.Button == 9 ? QStringLiteral("16|Нет описания табличной формы справочника\n"
                                                                     "связанного с полем 'GOOD'")
                                                    : QString());
        Boxes.clear();
        t.Cancel();
    }
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS WHERE CODE = 'NEW1'").toInt(), 1) << "added once";
}

TEST_F(QueryLookupDb, DuplicatesAreRefusedOrWarned)
{
    TXTable t;
    OpenOrders(t);
    t.Edit();
    t.InRecordCheck = true;
    t.FieldByName("GOOD")->SetValue(QStringLiteral("A1"));
    TField& good = *t.FieldByName("GOOD");
    EXPECT_EQ(ReportFieldError(t, feDuplicate, good, 1, QString()), 3);
    EXPECT_EQ(Boxes.takeFirst(), QStringLiteral("16|'A1'\nТакое значение поля уже есть в таблице"));
    BoxAnswers = {IDCANCEL};
    EXPECT_EQ(ReportFieldError(t, feDuplicate, good, 2, QStringLiteral("Код уже занят")), 2);
    EXPECT_EQ(Boxes.takeFirst(), QStringLiteral("49|Код уже занят"));
    EXPECT_EQ(ReportFieldError(t, feDuplicate, good, 2, QStringLiteral("Код уже занят")), 2);
    EXPECT_EQ(ReportFieldError(t, feDuplicate, good, 0, QString()), 2);
    EXPECT_EQ(Boxes.size(), 1) << "no message for another mode";
    t.Cancel();
}

// ---- choice --------------------------------------------------------------------------

TEST_F(QueryLookupDb, SimpleInputChoosesByTheColumnsKind)
{
    TXTable t;
    OpenOrders(t, 0);
    Column(t, "COST").LookupLink = 0;
    TQueryLookupUse lookup(t);
    Windows.CalculatorValue = 7.25;
    EXPECT_TRUE(lookup->Choose(t.FieldByName("COST"), true, nullptr, nullptr, nullptr)) << "money: the calculator";
    EXPECT_DOUBLE_EQ(t.FieldByName("COST")->AsFloat(), 7.25);
    EXPECT_EQ(t.State(), dsEdit) << "the choice put the record into editing";
    t.Cancel();

    TSelVals selection;
    selection.Text = QStringLiteral("2");
    EXPECT_TRUE(lookup->Choose(t.FieldByName("COST"), true, nullptr, &selection, nullptr));
    EXPECT_EQ(selection.Text, QStringLiteral("7.25")) << "a condition's selection takes the value";
    EXPECT_EQ(t.State(), dsBrowse) << "a condition choice leaves the record alone";

    Windows.CalendarDate = TNullDate(DateTimeFromQDate(QDate(2026, 3, 8)));
    EXPECT_TRUE(lookup->Choose(t.FieldByName("DAY_D"), true, nullptr, nullptr, nullptr)) << "a date: the calendar";
    EXPECT_EQ(t.FieldByName("DAY_D")->AsDateTime().date(), QDate(2026, 3, 8));
    t.Cancel();

    Windows.CalculatorValue.reset();
    EXPECT_FALSE(lookup->Choose(t.FieldByName("COST"), true, nullptr, nullptr, nullptr)) << "not confirmed";
    EXPECT_FALSE(lookup->Choose(t.FieldByName("NOTE"), true, nullptr, nullptr, nullptr));
    EXPECT_EQ(Boxes.takeLast(), QStringLiteral("16|Здесь справочник не предусмотрен!"));
    EXPECT_EQ(Windows.Calls,
              (QStringList{"calculator 0", "calculator 2", "calendar 0", "calculator 0"}));
    t.Cancel();
}

// A condition's choice whose item hands it to the form: the handler gets
// the selection and the condition item and its answer is the choice's; an
// error there is told and answers no choice.
TEST_F(QueryLookupDb, AConditionsChoiceHandedToTheFormAnswersAsItsHandler)
{
    TXTable t;
    OpenOrders(t, 0);
    TQueryLookupUse lookup(t);
    TSelVals selection;
    TCondItem condition;
    condition.LookupEvent = true;
    TSelVals* seenSelection = nullptr;
    TCondItem* seenCondition = nullptr;
    std::optional<bool> answer;
    t.OnDopCallLookup = [&](TSelVals* s, TCondItem* c) {
        seenSelection = s;
        seenCondition = c;
        if (!answer)
            throw Exception(QStringLiteral("нет формы"));
        return *answer;
    };
    for (bool given : {true, false}) {
        answer = given;
        EXPECT_EQ(lookup->Choose(t.FieldByName("NOTE"), true, &condition, &selection, nullptr), given);
        EXPECT_EQ(seenSelection, &selection);
        EXPECT_EQ(seenCondition, &condition);
    }
    answer.reset();
    EXPECT_FALSE(lookup->Choose(t.FieldByName("NOTE"), true, &condition, &selection, nullptr));
    ASSERT_FALSE(Boxes.isEmpty());
    EXPECT_TRUE(Boxes.takeLast().endsWith(QStringLiteral("Ошибка при записи в поле.\nнет формы")));
    condition.LookupEvent = false;
    seenSelection = nullptr;
    lookup->Choose(t.FieldByName("NOTE"), true, &condition, &selection, nullptr);
    EXPECT_EQ(seenSelection, nullptr) << "an item that does not hand over chooses itself";
    EXPECT_EQ(t.State(), dsBrowse);
}

TEST_F(QueryLookupDb, ChoiceRestoresItsStateAfterAnError)
{
    TXTable t;
    OpenOrders(t, 3, "NO_SUCH_Q", 2);
    TQueryLookupUse lookup(t);
    QStringList mine;
    lookup->ChangedFields = &mine;
    lookup->Busy = true;
    t.InRecordCheck = true;
    EXPECT_THROW(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr), Exception);
    EXPECT_TRUE(lookup->Busy);
    EXPECT_TRUE(t.InRecordCheck);
    EXPECT_EQ(lookup->ChangedFields, &mine);
}

// The data set's lookup: made on first use with the data set's options,
// kept between checks, made anew when the fields are built again, and kept
// alive for a check that still runs on it; its busy mark and changed list
// are read and set through the data set. Without a lender there is none.
TEST_F(QueryLookupDb, TheDataSetOwnsItsLookupFromFirstUseToItsNextFields)
{
    {
        TXTable bare;
        OpenOrders(bare);
        EXPECT_EQ(bare.GetQueryLookup(), nullptr) << "no lender, no lookup";
        bare.SetLookupBusy(true);
        EXPECT_FALSE(bare.GetLookupBusy());
        EXPECT_EQ(bare.GetLookupValueList(), nullptr);
        EXPECT_FALSE(bare.LookupFieldValue(bare.FieldByName("COST"), true));
    }
    TLookupServices lent;
    TXTable t;
    t.SetLookupOption2(true);
    OpenOrders(t);
    TXQueryLookup* first = t.GetQueryLookup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Owner, &t);
    EXPECT_FALSE(first->LookupOption1);
    EXPECT_TRUE(first->LookupOption2) << "taken at creation";
    t.SetLookupOption1(true);
    EXPECT_TRUE(first->LookupOption1) << "an existing lookup follows the data set";
    EXPECT_EQ(t.GetQueryLookup(), first);
    // The busy mark and the changed list, through the data set.
    EXPECT_FALSE(t.GetLookupBusy());
    t.SetLookupBusy(true);
    EXPECT_TRUE(first->Busy);
    EXPECT_TRUE(t.GetLookupBusy());
    t.SetLookupBusy(false);
    EXPECT_FALSE(first->Busy);
    EXPECT_EQ(t.GetLookupValueList(), nullptr);
    QStringList changedHere;
    first->ChangedFields = &changedHere;
    EXPECT_EQ(t.GetLookupValueList(), &changedHere);
    first->ChangedFields = nullptr;
    first->FilterScopeName = QStringLiteral("first");
    EXPECT_EQ(Type(t, "GOOD", QStringLiteral("A1")), QStringLiteral("taken"));
    EXPECT_EQ(t.GetQueryLookup()->FilterScopeName, QStringLiteral("first")) << "the same lookup checked the value";
    t.Cancel();

    {
        TQueryLookupUse running(t);
        t.Close();
        t.Open();
        EXPECT_TRUE(running->Released) << "dropped while a check ran on it";
        EXPECT_EQ(running->FilterScopeName, QStringLiteral("first")) << "still alive for that check";
        EXPECT_EQ(running->Uses, 1);
    }
    TXQueryLookup* second = t.GetQueryLookup();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->FilterScopeName.isEmpty()) << "made anew over the new fields";
    EXPECT_TRUE(second->LookupOption1 && second->LookupOption2);

    // The data set's own choice runs through its lookup: a condition's
    // selection takes the calculator's value, the record stays untouched.
    Column(t, "COST").LookupLink = 0;
    Windows.CalculatorValue = 4.5;
    TSelVals selection;
    EXPECT_TRUE(t.LookupFieldValue(t.FieldByName("COST"), true, nullptr, &selection));
    EXPECT_EQ(selection.Text, QStringLiteral("4.5"));
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(second->Uses, 0);
}

namespace {

// The reference table form's window: stands on the code asked for and
// answers as told.
class TLookupWindow : public TLookupOnlyWindows {
public:
    bool RunLookup(const TTfLookupRun& run) override
    {
        Positions << run.KeyValue.toString();
        if (Choose.isEmpty())
            return false;
        return run.DataSet->Locate(QStringLiteral("CODE"), {Choose});
    }
    QString Choose;
    QStringList Positions;
};

}  // namespace

// F7 on a field linked with a table form: the chosen record's code goes in,
// the group is filled, OnFieldCheck fires once; closing the form without a
// choice cancels the edit the choice started.
TEST_F(QueryLookupDb, TheTableFormChoiceFillsTheGroupAndFiresTheCheckOnce)
{
    TLookupServices lent;
    TLookupWindow window;
    TServiceScope<ITfFormWindows> windowScope(&window);
    TXTable t;
    OpenOrders(t, 3);
    TXColumnSettings settings;
    settings.CheckByProgram = true;
    t.SetColumnSettings(QStringLiteral("GOOD"), settings);
    int checks = 0;
    t.OnFieldCheck = [&](TField*, TXTable*) { ++checks; };

    window.Choose = QStringLiteral("B2");
    QStringList changed;
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, &changed));
    }
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("B2"));
    EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QStringLiteral("Болт"));
    EXPECT_DOUBLE_EQ(t.FieldByName("COST")->AsFloat(), 2.5);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(changed, (QStringList{"GOOD", "GOOD_NAME", "COST"}));
    t.Post();

    window.Choose.clear();
    {
        TQueryLookupUse lookup(t);
        EXPECT_FALSE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.State(), dsBrowse) << "the edit the choice started is cancelled";
    EXPECT_EQ(window.Positions, (QStringList{QString(), QStringLiteral("B2")})) << "positioned on the value";

    // A condition's selection takes the code and leaves the record alone.
    window.Choose = QStringLiteral("C3");
    TSelVals selection;
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, &selection, nullptr));
    }
    EXPECT_EQ(selection.Text, QStringLiteral("C3"));
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("B2"));
    EXPECT_EQ(t.State(), dsBrowse);
}

// A typed code found in the reference book fires the field's check event
// once: the data set's own check fires it.
TEST_F(QueryLookupDb, ACheckedValueFiresTheCheckEventOnce)
{
    TLookupServices lent;
    TXTable t;
    OpenOrders(t, 3);
    TXColumnSettings settings;
    settings.CheckByProgram = true;
    t.SetColumnSettings(QStringLiteral("GOOD"), settings);
    int checks = 0;
    t.OnFieldCheck = [&](TField*, TXTable*) { ++checks; };
    EXPECT_EQ(Type(t, "GOOD", QStringLiteral("A1")), QStringLiteral("taken"));
    EXPECT_EQ(checks, 1);
    t.Cancel();
}

// A column whose reference book is the form's procedure, outside a table
// form: the procedure cannot be called, the edit the choice started goes.
TEST_F(QueryLookupDb, TheReferenceProcedureWithoutItsFormIsRefused)
{
    TXTable t;
    OpenOrders(t, 0);
    TTfColumn column;
    column.ProcLookupEvent = true;
    Column(t, "NOTE").FormColumn = &column;
    TQueryLookupUse lookup(t);
    EXPECT_FALSE(lookup->Choose(t.FieldByName("NOTE"), true, nullptr, nullptr, nullptr));
    EXPECT_EQ(Boxes.join(u'\n'),
              QStringLiteral("16|Не удалось вызвать бизнес-процедуру вызова справочника для поля 'NOTE'."));
    EXPECT_EQ(t.State(), dsBrowse);
    Column(t, "NOTE").FormColumn = nullptr;
}

// F7 on a field whose reference book is a stored query: the query's window
// is positioned on the value, the chosen row's code goes in and fills the
// group; nothing chosen leaves an edit the parameters started open.
TEST_F(QueryLookupDb, TheStoredQueryChoiceFillsTheGroupAndLeavesItsEditOpen)
{
    TLookupServices lent;
    QString chooseCode;
    QStringList calls;
    THookScope<IQueryLookup> queryWindow{[&](const QString& form, TDataSet& data, const QString&,
                                             const TLookupKey* key) {
        calls << form + u'|' + (key ? key->KeyField + u'=' + key->KeyValue.toString() : QStringLiteral("-"));
        return !chooseCode.isEmpty() && data.Locate(QStringLiteral("CODE"), {chooseCode});
    }};
    TXTable t;
    OpenOrders(t, 3, "GOODS_Q", 2);
    chooseCode = QStringLiteral("B2");
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("B2"));
    EXPECT_EQ(t.FieldByName("GOOD_NAME")->AsString(), QStringLiteral("Болт"));
    EXPECT_DOUBLE_EQ(t.FieldByName("COST")->AsFloat(), 2.5);
    t.Post();

    // Nothing chosen from a query without parameters: the record stays as it was.
    chooseCode.clear();
    {
        TQueryLookupUse lookup(t);
        EXPECT_FALSE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.State(), dsBrowse);

    // A condition's selection takes the code, the record untouched.
    chooseCode = QStringLiteral("C3");
    TSelVals selection;
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, &selection, nullptr));
    }
    EXPECT_EQ(selection.Text, QStringLiteral("C3"));
    EXPECT_EQ(t.FieldByName("GOOD")->AsString(), QStringLiteral("B2"));
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(calls, (QStringList{"GOODS_Q|-", "GOODS_Q|CODE=B2", "GOODS_Q|-"}));

    // A query with parameters puts the record into editing first; closed
    // without a choice, that edit stays open.
    t.Close();
    OpenOrders(t, 3, "GOODS_QK", 2);
    chooseCode.clear();
    {
        TQueryLookupUse lookup(t);
        EXPECT_FALSE(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.State(), dsEdit) << "the query-form route leaves its edit open";
    t.Cancel();

    // A missing query is told, nothing chosen.
    t.Close();
    OpenOrders(t, 3, "NO_SUCH_Q", 2);
    {
        TQueryLookupUse lookup(t);
        EXPECT_ANY_THROW(lookup->Choose(t.FieldByName("GOOD"), true, nullptr, nullptr, nullptr))
            << "the loader's error passes on";
    }
}

// A field with a list of allowed values chooses from the list; a decoding
// column chooses for the field it decodes.
TEST_F(QueryLookupDb, ValueListsAndDecodingColumnsChooseFromTheList)
{
    class TListWindow : public IValListWindow {
    public:
        int Choose(const TValListRequest& request) override
        {
            Shown << request.Lines.join(u'|');
            return Row;
        }
        QStringList Shown;
        int Row = 0;
    } list;
    TServiceScope<IValListWindow> listScope(&list);
    TXTable t;
    OpenOrders(t, 0);
    TTblField& kind = Column(t, "KIND");
    kind.HasValueList = true;
    kind.ValueList = QStringLiteral("M\tМетизы\nP\tПрокладки");
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("KIND"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.FieldByName("KIND")->AsString(), QStringLiteral("M"));
    t.Cancel();

    // The decoding column of KIND: the choice writes KIND itself.
    TTblField& note = Column(t, "NOTE");
    note.ColumnKind = 3;
    note.DecodedField = QStringLiteral("KIND");
    list.Row = 1;
    {
        TQueryLookupUse lookup(t);
        EXPECT_TRUE(lookup->Choose(t.FieldByName("NOTE"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.FieldByName("KIND")->AsString(), QStringLiteral("P"));
    EXPECT_TRUE(t.FieldByName("NOTE")->IsNull() || t.FieldByName("NOTE")->AsString().isEmpty());
    t.Cancel();

    // Closed without a choice: false, nothing written.
    list.Row = -1;
    {
        TQueryLookupUse lookup(t);
        EXPECT_FALSE(lookup->Choose(t.FieldByName("KIND"), true, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(t.FieldByName("KIND")->AsString(), QStringLiteral("P"));
    EXPECT_EQ(list.Shown.size(), 3);
    note.ColumnKind = 0;
    note.DecodedField = QString();
    if (t.State() != dsBrowse)
        t.Cancel();
}
