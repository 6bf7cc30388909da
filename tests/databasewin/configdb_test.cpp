/*
 * Exercises the configuration-parameter store from text parsing up to export. The first tests work
 * on TDescript and TCfgDBdef alone, with no database; the ConfigDBTest ones run against real
 * tables, in most cases opened with OpenOrFail, seeded with AddRow and read back with Rows. A
 * TDescript carries both the declaration and the cached value with its stamp, so a test that wants
 * a fresh read must reset CacheStamp or call Invalidate. ConfigDB() is shared by all tests, which
 * is why declarations, components and presenters are held in locals that end with the test.
 */
#include "../database/ConfigDBFixture.h"

#include "database/CfgDBdef.h"
#include "databasewin/CfgParamChoice.h"
#include "commonwin/ModalRun.h"
#include "Screenshots.h"
#include "database/KQuery.h"

#include <QLocale>
#include <QTreeWidget>

// ---------------------------------------------------------------- text forms

TEST(ConfigTextForms, StoredTextsParseByType)
{
    // Malformed integers give 0 instead of an error, and a logical is true for the exact text
    // "True" alone among these cases. Blanks around an integer are dropped, while a text value
    // keeps its own.
    struct Case {
        int type;
        const char* text;
        TMValue expected;
    } cases[] = {
        {cfgInteger, "42", TMValue(42)},
        {cfgInteger, " -7 ", TMValue(-7)},
        {cfgInteger, "- 12", TMValue(0)},  // a blank after the minus
        {cfgInteger, "12a", TMValue(0)},
        {cfgInteger, "", TMValue(0)},
        {cfgFloat, "1,5", TMValue(1.5)},
        {cfgFloat, "1.5", TMValue(1.5)},
        {cfgText, " as is ", TMValue(" as is ")},
        {cfgDate, "20000101", TMValue(TNullDate(EncodeDate(2000, 1, 1)))},
        {cfgLogical, "True", TMValue(true)},
        {cfgLogical, "true", TMValue(false)},  // only the capital T
        {cfgLogical, "Yes", TMValue(false)},
    };
    for (const Case& c : cases) {
        TDescript d(QStringLiteral("p"), QStringLiteral("P"), c.type, false, QString());
        TMValue v;
        ParseValueText(d, v, QString::fromUtf8(c.text));
        // Both sides are compared through AsString, so what is checked is the value as text; the
        // stream output names the type and input of a failing row.
        EXPECT_EQ(v.AsString(), c.expected.AsString()) << c.type << " '" << c.text << "'";
    }
}

// The stored text may use either sign whatever the program's separator is: "1,5" and "1.5" must
// both give 1.5 under each of the two settings.
TEST(ConfigTextForms, DecimalCommaAndPointAgreeUnderAnySeparator)
{
    TDescript d(QStringLiteral("p"), QStringLiteral("P"), cfgFloat, false, QString());
    // FormatSettings() hands out shared state, so the separator is saved here and put back after
    // the loop. The loop uses EXPECT rather than ASSERT, so a mismatch does not leave the test
    // before the restore.
    const QChar saved = FormatSettings().DecimalSeparator;
    for (QChar sep : {QChar(u','), QChar(u'.')}) {
        FormatSettings().DecimalSeparator = sep;
        TMValue a, b;
        ParseValueText(d, a, QStringLiteral("1,5"));
        ParseValueText(d, b, QStringLiteral("1.5"));
        EXPECT_DOUBLE_EQ(a.AsFloat(), 1.5);
        EXPECT_DOUBLE_EQ(b.AsFloat(), 1.5);
    }
    FormatSettings().DecimalSeparator = saved;
    TMValue bad;
    // A float with a leading letter throws, unlike a malformed integer such as "12a", which
    // quietly becomes 0.
    EXPECT_THROW(ParseValueText(d, bad, QStringLiteral("x1")), Exception);
}

TEST(ConfigTextForms, DefaultsAndFormatsRoundTrip)
{
    TDescript date(QStringLiteral("d"), QStringLiteral("D"), cfgDate, false, QStringLiteral("01.01.2000"));
    // The declared default is a dotted date, but values are stored as year, month and day without
    // separators, so the default is converted before it can go through StoreValueText.
    EXPECT_EQ(DefaultValueText(date), QStringLiteral("20000101"));
    // The third argument becomes the CacheStamp, which marks the generation the value was read in.
    StoreValueText(date, DefaultValueText(date), 5);
    EXPECT_EQ(date.CacheStamp, 5);
    QString text;
    FormatValueText(date, text);
    EXPECT_EQ(text, QStringLiteral("20000101"));
    date.Value = TNullDate();
    FormatValueText(date, text);
    // A null date formats as eight blanks, the same width as "20000101", and not as an empty
    // string.
    EXPECT_EQ(text, QString(8, u' '));

    TDescript logical(QStringLiteral("b"), QStringLiteral("B"), cfgLogical, false, QStringLiteral("False"));
    // The stored value differs from the default "False", so the text below can come only from the
    // value.
    StoreValueText(logical, QStringLiteral("True"), 1);
    FormatValueText(logical, text);
    EXPECT_EQ(text, QStringLiteral("True"));
    EXPECT_EQ(DescrDefaultText(cfgDate), QStringLiteral("01.01.2000"));
    EXPECT_EQ(DescrDefaultText(cfgFloat), QStringLiteral("0.0"));

    // A copy keeps the value and stamp but is never open to all users.
    logical.OpenToAll = true;
    const TDescript copy(logical);
    EXPECT_EQ(copy.CacheStamp, 1);
    EXPECT_TRUE(copy.Value.AsBool());
    EXPECT_FALSE(copy.OpenToAll);
    EXPECT_FALSE(copy.Owned);
}

// A declaration reads designation=name&, then a type digit, an operator flag digit, the default
// text and a closing &. For example "&0150&" is type 0, flag 1 (per operator) and default "50",
// while "&42False&" is type 4, flag 2 (common to all) and default "False". A line without this
// tail counts as not found.
TEST(ConfigDeclarations, LinesOfTheComponent)
{
    TCfgDBdef def;
    def.SetDescripts({QStringLiteral("kfg_ot_p=Размер отчетного периода: 0-месяц, 1-квартал&020&"),
                      QStringLiteral("cfg_inp_year=До какого двузначного числа год относится к XXI веку?&0150&"),
                      QStringLiteral("kfg_podnal=При расчете налогов нужна автоподгонка процентов?&42False&"),
                      QStringLiteral("kfg_txt=Текст&22abc&"), QStringLiteral("kfg_bad=Без амперсанда"),
                      QStringLiteral("kfg_short=Коротко&0")});
    struct Case {
        const char* designation;
        bool found;
        const char* name;
        int type;
        bool perOperator;
        const char* defaultText;
    } cases[] = {
        {"KFG_OT_P", true, "Размер отчетного периода: 0-месяц, 1-квартал", 0, false, "0"},
        {"cfg_inp_year", true, "До какого двузначного числа год относится к XXI веку?", 0, true, "50"},
        {"kfg_podnal", true, "При расчете налогов нужна автоподгонка процентов?", 4, false, "False"},
        {"kfg_txt", true, "Текст", 2, false, "abc"},  // flag "2": not per operator
        {"kfg_bad", false, "", 0, false, ""},
        {"kfg_short", false, "", 0, false, ""},
        {"kfg_none", false, "", 0, false, ""},
    };
    // Designations are matched without regard to case, as the upper-case KFG_OT_P shows.
    for (const Case& c : cases) {
        TDescript d;
        EXPECT_EQ(def.ParseDeclaration(QString::fromLatin1(c.designation), d), c.found) << c.designation;
        // For a line that is not found, the remaining fields of the case are fillers and are not
        // compared.
        if (!c.found)
            continue;
        EXPECT_EQ(d.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(d.ValueType, c.type);
        EXPECT_EQ(d.PerOperator, c.perOperator);
        EXPECT_EQ(d.DefaultText, QString::fromUtf8(c.defaultText));
    }
}

// While designing, a new set of declarations rebuilds the parameter lines of the edit template and
// carries the group lines over. Here "old" disappears, "a" gets its line, and "b", whose name is
// empty, gets none although the group still mentions it.
TEST(ConfigDeclarations, DesignChangesKeepTheGroups)
{
    TCfgDBdef def;
    def.Designing = true;
    def.SetTemplEdit({QStringLiteral("1"), QStringLiteral("old=Старый"), QStringLiteral("Группа=a&b&")});
    def.SetDescripts({QStringLiteral("a=Первый&020&"), QStringLiteral("b=&020&")});
    EXPECT_EQ(def.TemplEdit(), QStringList({QStringLiteral("2"), QStringLiteral("a=Первый"), QStringLiteral("Группа=a&b&")}));
    def.Designing = false;
    def.SetDescripts({QStringLiteral("c=Третий&020&")});
    EXPECT_EQ(def.TemplEdit().size(), 3);  // untouched at run time
}

// The first component loaded becomes ConfigDB().Def. A second one is turned away with a message
// and leaves the first in place.
TEST(ConfigDeclarations, OneComponentPerProgram)
{
    QStringList boxes;
    // The presenter stands in for the real message box: it collects the text and answers OK, so
    // the test does not wait for a user.
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    {
        TCfgDBdef first;
        first.Loaded();
        EXPECT_EQ(ConfigDB().Def, &first);
        TCfgDBdef second;
        second.Loaded();
        EXPECT_EQ(ConfigDB().Def, &first);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("В задаче уже зарегистрирован один компонент TCfgDBdef.")});
    }
    // The registration does not outlive its window.
    EXPECT_EQ(ConfigDB().Def, nullptr);
    // The pointer and the flag must both be reset when the component is destroyed, because later
    // tests load a TCfgDBdef of their own into the same ConfigDB().
    EXPECT_FALSE(ConfigDB().DefRegistered);
}

// ---------------------------------------------------------------- reading

TEST_F(ConfigDBTest, ValueQueriesHaveTheirShapes)
{
    OpenOrFail();
    // A NULL bound means open on that side, so each end of the period has its own IS NULL
    // alternative.
    const QStringList four{QStringLiteral("SELECT XVALUE FROM X_VALUE"), QStringLiteral("WHERE XAR_OBOZ=:oboz"),
                           QStringLiteral("AND (DAT_BEG <= :dbuf OR DAT_BEG IS NULL)"),
                           QStringLiteral("AND (DAT_END >= :dbuf OR DAT_END IS NULL)")};
    EXPECT_EQ(ConfigDB().ValueQuery()->SQL(), four);
    // The query for per-operator values is the common one plus one line; the list is copied first
    // so that the expected base stays unchanged.
    EXPECT_EQ(ConfigDB().OperValueQuery()->SQL(), QStringList(four) << QStringLiteral("AND COD_OPER = :cod_oper"));
    EXPECT_EQ(ConfigDB().DescrQuery()->SQL(),
              QStringList({QStringLiteral("SELECT XAR_NAIM,XAR_TYPE,XAR_PRIV"), QStringLiteral("FROM X_DESCR"),
                           QStringLiteral("WHERE XAR_OBOZ=:oboz")}));

    // The batch: one query, one condition per declaration, the period as the single read's.
    TDescript a(QStringLiteral("a"), QString(), cfgText, false, QString());
    // This one is per operator and the one before is not, so the batch has to mix both kinds of
    // condition.
    TDescript b(QStringLiteral("b"), QString(), cfgText, true, QString());
    QStringList lines;
    int n = 0;
    // Each call appends to the same lines and advances n, which numbers the parameters oboz0 and
    // oboz1. AND binds tighter than OR in SQL, so the COD_OPER test applies to "b" alone, and the
    // bracket keeps the period condition in force for both.
    ConfigDB().AddValueCondition(a, lines, n);
    ConfigDB().AddValueCondition(b, lines, n);
    EXPECT_EQ(lines, QStringList({QStringLiteral("SELECT XVALUE,XAR_OBOZ FROM X_VALUE WHERE "),
                                  QStringLiteral("(DAT_BEG <= :curdat OR DAT_BEG IS NULL) AND (DAT_END >= :curdat OR "
                                                 "DAT_END IS NULL) AND "),
                                  QStringLiteral("(XAR_OBOZ=:oboz0 OR "),
                                  QStringLiteral("XAR_OBOZ=:oboz1 AND COD_OPER = :cod_oper)")}));
}

TEST_F(ConfigDBTest, BlankOperatorReadsRowsForAllOperators)
{
    // With no operator code, the condition also accepts rows whose COD_OPER is NULL. The code is
    // cleared before opening, so the opened store sees it blank.
    Services.Code.clear();
    OpenOrFail();
    EXPECT_EQ(ConfigDB().OperCondition, QStringLiteral("AND (COD_OPER = :cod_oper OR COD_OPER IS NULL)"));
    // The default "def" differs from the row's text, so a read that fell back to the default would
    // show.
    TDescript own(QStringLiteral("own"), QString(), cfgText, true, QStringLiteral("def"));
    AddRow(QStringLiteral("own"), QStringLiteral("общий"), QString(), QString());
    QString v;
    EXPECT_TRUE(ConfigDB().GetDescriptString(own, v));
    EXPECT_EQ(v, QStringLiteral("общий"));
}

TEST_F(ConfigDBTest, ReadsFollowPeriodsOperatorsAndCase)
{
    OpenOrFail();
    TDescript single(QStringLiteral("kfg_one"), QStringLiteral("Один"), cfgInteger, false, QStringLiteral("7"));
    TDescript perOper(QStringLiteral("kfg_oper"), QStringLiteral("Свой"), cfgText, true, QStringLiteral("нет"));
    TDescript open(QStringLiteral("kfg_open"), QStringLiteral("Открытый"), cfgText, false, QStringLiteral("деф"));
    // The result is kept in a local declared after the descriptors, so it is destroyed before the
    // objects whose addresses were passed in.
    const auto registered = RegisterLocal({&single, &perOper, &open});

    AddRow(QStringLiteral("kfg_one"), QStringLiteral("1"), Day(-10), Day(-1));  // ended
    // Periods are counted in days from today with both ends included: this row begins today and is
    // the current one, and the row before it ended yesterday.
    AddRow(QStringLiteral("kfg_one"), QStringLiteral("2"), Day(0), Day(5));     // current
    AddRow(QStringLiteral("kfg_oper"), QStringLiteral("чужой"), QString(), QString(), QStringLiteral("OTHER"));
    AddRow(QStringLiteral("kfg_oper"), QStringLiteral("мой"), QString(), QString(), QStringLiteral("OPER1"));
    AddRow(QStringLiteral("kfg_open"), QStringLiteral("без начала"), QString(), Day(3));
    // A branch parameter that the branch data do not answer is read from the table.
    TDescript self(QStringLiteral("kfg_self"), QStringLiteral("Своя организация"), cfgText, false, QString());
    AddRow(QStringLiteral("kfg_self"), QStringLiteral("ООО"), Day(-1), Day(1));

    int i = 0;
    // The upper-case name finds the lower-case declaration. The answer 2 tells the current row
    // apart from the ended one (1) and from the default (7).
    EXPECT_TRUE(ConfigDB().GetInteger(QStringLiteral("KFG_ONE"), i, 3));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(ConfigDB().FindDescript(QStringLiteral("Kfg_One"), 0), &single);
    QString s;
    EXPECT_TRUE(ConfigDB().GetString(QStringLiteral("kfg_oper"), s, 3));
    EXPECT_EQ(s, QStringLiteral("мой"));

    // A NULL begin is open in the single read and in the batch alike.
    EXPECT_TRUE(ConfigDB().GetString(QStringLiteral("kfg_open"), s, 3));
    EXPECT_EQ(s, QStringLiteral("без начала"));
    // A zero stamp discards the value cached by the single read above, so the batch has to fetch
    // it again and its handling of the NULL begin is really tested.
    open.CacheStamp = 0;
    ConfigDB().LoadValues(std::vector<TDescript*>{&single, &perOper, &open, &self});
    EXPECT_EQ(open.Value.AsString(), QStringLiteral("без начала"));
    EXPECT_EQ(self.Value.AsString(), QStringLiteral("ООО"));
    EXPECT_EQ(perOper.Value.AsString(), QStringLiteral("мой"));
    EXPECT_EQ(single.Value.AsInteger(), 2);

    // The cache answers until the generation changes.
    Db.Exec("UPDATE X_VALUE SET XVALUE = '3' WHERE XAR_OBOZ = 'kfg_one' AND XVALUE = '2'");
    EXPECT_TRUE(ConfigDB().GetInteger(QStringLiteral("kfg_one"), i, 3));
    EXPECT_EQ(i, 2);
    ConfigDB().Invalidate();
    EXPECT_TRUE(ConfigDB().GetInteger(QStringLiteral("kfg_one"), i, 3));
    EXPECT_EQ(i, 3);

    // Closed with the databases it was read from: the defaults answer, and
    // opened again it reads anew, nothing cached before, time after time.
    for (int value = 4; value <= 5; ++value) {
        Db.Exec(QStringLiteral("UPDATE X_VALUE SET XVALUE = '%1' WHERE XAR_OBOZ = 'kfg_one' AND XVALUE = '%2'")
                    .arg(value)
                    .arg(value - 1));
        ConfigDB().Close();
        OpenOrFail();
        EXPECT_TRUE(ConfigDB().GetInteger(QStringLiteral("kfg_one"), i, 3));
        EXPECT_EQ(i, value);
    }
    ConfigDB().Close();
    // With the store closed the answer is the declared default 7, not the 5 read last.
    EXPECT_TRUE(ConfigDB().GetInteger(QStringLiteral("kfg_one"), i, 3));
    EXPECT_EQ(i, 7);
}

// The mode widens the search step by step: 0 looks at registered declarations, 1 adds those of the
// component, 2 adds X_DESCR, and 3 also raises an exception when nothing is found.
TEST_F(ConfigDBTest, LookupModesAndUnknownDesignations)
{
    OpenOrFail();
    Db.Exec("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV) VALUES ('cfg_dated', 'Дата', 3, 'F')");
    TCfgDBdef def;
    def.SetDescripts({QStringLiteral("kfg_comp=Из компонента&22abc&")});
    def.Loaded();

    EXPECT_EQ(ConfigDB().FindDescript(QStringLiteral("kfg_comp"), 0), nullptr);
    TDescript* comp = ConfigDB().FindDescript(QStringLiteral("KFG_COMP"), 1);
    ASSERT_NE(comp, nullptr);
    // A wider mode must return the same object for the same designation, since callers compare and
    // keep the pointer's cached value.
    EXPECT_EQ(ConfigDB().FindDescript(QStringLiteral("kfg_comp"), 3), comp);  // one declaration
    EXPECT_EQ(ConfigDB().FindDescript(QStringLiteral("cfg_dated"), 1), nullptr);
    TDateTime date;
    // Success here does not mean that a value row exists: the parameter is known by its
    // description, and the default for dates, 01.01.2000, is returned.
    EXPECT_TRUE(ConfigDB().GetDate(QStringLiteral("cfg_dated"), date, 2));
    EXPECT_EQ(date.Val, EncodeDate(2000, 1, 1).Val);  // known only from X_DESCR, no row

    int v = 0;
    EXPECT_FALSE(ConfigDB().GetInteger(QStringLiteral("kfg_unknown"), v, 2));
    // The exception is caught by hand because its text, which names the unknown designation, is
    // checked as well as its type.
    try {
        ConfigDB().GetInteger(QStringLiteral("kfg_unknown"), v, 3);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный конфигурационный параметр: kfg_unknown"));
    }
}

// The listing replaces what was in the list and shows name=value. Values that would be invisible
// are put into words: three blanks become "<3 пробела>" and an empty value "<пусто>". Parameters
// without a row show their default.
TEST_F(ConfigDBTest, ListValuesNamesBlanks)
{
    OpenOrFail();
    TDescript blanks(QStringLiteral("kfg_b"), QStringLiteral("Пробелы"), cfgText, false, QString());
    TDescript empty(QStringLiteral("kfg_e"), QStringLiteral("Пусто"), cfgText, false, QString());
    TDescript number(QStringLiteral("kfg_n"), QStringLiteral("Число"), cfgInteger, false, QStringLiteral("5"));
    const auto registered = RegisterLocal({&blanks, &empty, &number});
    AddRow(QStringLiteral("kfg_b"), QStringLiteral("   "), QString(), QString());
    QStringList list{QStringLiteral("old")};
    ConfigDB().ListValues(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("Пробелы=<3 пробела>"), QStringLiteral("Пусто=<пусто>"),
                                 QStringLiteral("Число=5")}));
}

// ---------------------------------------------------------------- writing

TEST_F(ConfigDBTest, WritesKeepThePeriods)
{
    OpenOrFail();
    // These are day numbers: 2 is 01.01.1900 and 71565 is 07.12.2095. They are the widest period a
    // write may take; existing rows narrow it.
    const TDateTime from(2.0), to(71565.0);
    TDescript d(QStringLiteral("kfg_w"), QStringLiteral("Запись"), cfgText, false, QStringLiteral("def"));

    // No rows: one row over the whole range.
    EXPECT_TRUE(ConfigDB().SetDescriptString(d, QStringLiteral("A"), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_w")), QStringList{QStringLiteral("01.01.1900..07.12.2095=A")});
    EXPECT_EQ(d.Value.AsString(), QStringLiteral("A"));

    // The same value again: nothing changes, and that is a success.
    EXPECT_TRUE(ConfigDB().SetDescriptString(d, QStringLiteral("A"), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_w")).size(), 1);

    // A row that ended yesterday and one that begins tomorrow: exactly today.
    AddRow(QStringLiteral("kfg_g"), QStringLiteral("old"), Day(-30), Day(-1));
    AddRow(QStringLiteral("kfg_g"), QStringLiteral("new"), Day(1), Day(30));
    TDescript g(QStringLiteral("kfg_g"), QStringLiteral("Зазор"), cfgText, false, QString());
    // The wide range is cut to the gap between the neighbours: one row ends at day -1 and the next
    // begins at day 1, so the new row runs from today to today and neither neighbour is touched.
    EXPECT_TRUE(ConfigDB().SetDescriptString(g, QStringLiteral("now"), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_g")),
              QStringList({Shown(-30) + QStringLiteral("..") + Shown(-1) + QStringLiteral("=old"),
                           Shown(0) + QStringLiteral("..") + Shown(0) + QStringLiteral("=now"),
                           Shown(1) + QStringLiteral("..") + Shown(30) + QStringLiteral("=new")}));

    // Two current rows with one begin: one row with their period.
    AddRow(QStringLiteral("kfg_d"), QStringLiteral("x"), Day(-5), Day(5));
    AddRow(QStringLiteral("kfg_d"), QStringLiteral("y"), Day(-5), Day(5));
    TDescript dup(QStringLiteral("kfg_d"), QStringLiteral("Двойной"), cfgText, false, QString());
    // Both duplicates are replaced by a single row that takes over their period, day -5 to 5, and
    // not the range passed in.
    EXPECT_TRUE(ConfigDB().SetDescriptString(dup, QStringLiteral("z"), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_d")),
              QStringList{Shown(-5) + QStringLiteral("..") + Shown(5) + QStringLiteral("=z")});

    // With the skip-default flag the default text is not written.
    TDescript skip(QStringLiteral("kfg_s"), QStringLiteral("Пропуск"), cfgText, false, QStringLiteral("def"));
    // The last argument is the skip-default flag. Skipping counts as success, so a true result
    // does not prove that a row was written.
    EXPECT_TRUE(ConfigDB().WriteValue(skip, QStringLiteral("def"), 1, from, to, QString(), QString(), true));
    EXPECT_TRUE(Rows(QStringLiteral("kfg_s")).isEmpty());

    // Current row changed in place.
    EXPECT_TRUE(ConfigDB().SetDescriptString(d, QStringLiteral("B"), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_w")), QStringList{QStringLiteral("01.01.1900..07.12.2095=B")});
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" / ").toStdString();
}

// The limit is 250 characters, not bytes: 250 Cyrillic letters, two bytes each in UTF-8, are
// accepted, and one more is refused. The refusal is a message box and a false result, not an
// exception.
TEST_F(ConfigDBTest, TooLongValueIsRefusedWithBothLengths)
{
    OpenOrFail();
    TDescript d(QStringLiteral("kfg_long"), QStringLiteral("Длинный"), cfgText, false, QString());
    // Without a name, the message says in its place that the description is absent.
    TDescript anon(QStringLiteral("kfg_anon"), QString(), cfgText, false, QString());
    const TDateTime from(2.0), to(71565.0);
    EXPECT_TRUE(ConfigDB().SetDescriptString(d, QString(250, u'я'), 1, from, to));
    EXPECT_FALSE(ConfigDB().SetDescriptString(d, QString(251, u'я'), 1, from, to));
    EXPECT_FALSE(ConfigDB().SetDescriptString(anon, QString(251, u'x'), 1, from, to));
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("kfg_long (Длинный):\nзначение параметра слишком велико для записи в "
                                                 "базу.\nМаксимальное значение: 250, фактическое: 251"),
                                  QStringLiteral("kfg_anon (описание параметра отсутствует):\nзначение параметра "
                                                 "слишком велико для записи в базу.\nМаксимальное значение: 250, "
                                                 "фактическое: 251")}));
    EXPECT_EQ(d.Value.AsString(), QString(250, u'я'));  // the cache keeps the old value
}

TEST_F(ConfigDBTest, FailedWriteLeavesTheRowsAsTheyWere)
{
    OpenOrFail();
    // The CHECK constraint gives the server a reason to refuse one particular value in the middle
    // of a write, after the deletes have already run.
    Db.Exec("ALTER TABLE X_VALUE ADD CONSTRAINT X_VALUE_NO_BOOM CHECK (XVALUE <> 'boom')");
    AddRow(QStringLiteral("kfg_t"), QStringLiteral("x"), Day(-5), Day(5));
    AddRow(QStringLiteral("kfg_t"), QStringLiteral("y"), Day(-5), Day(5));
    const QStringList before = Rows(QStringLiteral("kfg_t"));
    TDescript d(QStringLiteral("kfg_t"), QStringLiteral("Транзакция"), cfgText, false, QString());
    const TDateTime from(2.0), to(71565.0);
    // The duplicates are deleted before the insert that the server refuses.
    EXPECT_THROW(ConfigDB().SetDescriptString(d, QStringLiteral("boom"), 1, from, to), Exception);
    EXPECT_EQ(Rows(QStringLiteral("kfg_t")), before);
    // And before the refusal of a value that is too long.
    EXPECT_FALSE(ConfigDB().SetDescriptString(d, QString(300, u'q'), 1, from, to));
    EXPECT_EQ(Rows(QStringLiteral("kfg_t")), before);
}

// An apostrophe in a designation, operator code or operator name must go through reading and
// writing unchanged.
TEST_F(ConfigDBTest, QuotesInDesignationsAndOperatorsAreData)
{
    Services.Code = QStringLiteral("O'Neil");
    Services.Name = QStringLiteral("O'Neil P.");
    OpenOrFail();
    TDescript own(QStringLiteral("kfg_o'q"), QStringLiteral("Свой"), cfgText, true, QString());
    const TDateTime from(2.0), to(71565.0);
    EXPECT_TRUE(ConfigDB().SetDescriptString(own, QStringLiteral("v1"), 1, from, to));
    // The second write uses another value so that it has to find the row of the first. The count
    // of 1 below shows that it was updated and not joined by a second row.
    EXPECT_TRUE(ConfigDB().SetDescriptString(own, QStringLiteral("v2"), 1, from, to));
    // This check is literal SQL, so the apostrophes are doubled here; the stored texts have one.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM X_VALUE WHERE COD_OPER = 'O''Neil' AND FIO_OPER = 'O''Neil P.'").toInt(),
              1);
    // Without the reset the cache would answer "v2" and the quoted designation would not be looked
    // up in the table.
    own.CacheStamp = 0;
    QString v;
    EXPECT_TRUE(ConfigDB().GetDescriptString(own, v));
    EXPECT_EQ(v, QStringLiteral("v2"));
}

TEST_F(ConfigDBTest, LoggedWritesShowLogicalsInWords)
{
    OpenOrFail();
    // With this switch on, a write also leaves an event with the parameter's name, its designation
    // and the new value; true is reported as "да", not as the stored "True".
    ConfigDB().LogChanges = true;
    TDescript flag(QStringLiteral("kfg_f"), QStringLiteral("Флаг"), cfgLogical, false, QStringLiteral("False"));
    EXPECT_TRUE(ConfigDB().SetDescriptBool(flag, true, 1, TDateTime(2.0), TDateTime(71565.0)));
    EXPECT_EQ(Services.Events,
              QStringList{QStringLiteral("Изменения в конфигурации|Параметр: Флаг (kfg_f), значение: да")});
}

// ---------------------------------------------------------------- chooser and export

TEST_F(ConfigDBTest, ChooserListsRegisteredAndComponentDeclarations)
{
    OpenOrFail();
    TDescript a(QStringLiteral("kfg_b"), QStringLiteral("Второй"), cfgText, false, QString());
    const auto registered = RegisterLocal({&a});
    TCfgDBdef def;
    def.SetDescripts({QStringLiteral("kfg_a=Первый&020&"), QStringLiteral("kfg_b=Дубль&020&")});
    def.Loaded();
    QStringList shown;
    QString current;
    // The presenter plays the user: it notes the list and the initial selection, moves to the
    // first item and accepts. The selection has to be read before it is moved.
    TModalPresenterScope presenter{[&](QDialog& dialog) {
        auto& chooser = static_cast<TfrmCfgParamChoice&>(dialog);
        shown << dialog.windowTitle();
        for (int i = 0; i < chooser.List->topLevelItemCount(); ++i)
            shown << chooser.List->topLevelItem(i)->text(0) + u'|' + chooser.List->topLevelItem(i)->text(1);
        current = chooser.ChosenDesignation();
        chooser.show();
        SaveScreenshot(&chooser, QStringLiteral("cfg_param_choice"));
        chooser.List->setCurrentItem(chooser.List->topLevelItem(0));
        return int(QDialog::Accepted);
    }};
    // Mode -1 opens the chooser with the given designation selected and returns what was chosen.
    // The request names kfg_b, but the presenter picks the first item, so the declaration of kfg_a
    // comes back.
    TDescript* chosen = ConfigDB().FindDescript(QStringLiteral("KFG_B"), -1);
    // kfg_b is declared twice, by registration and by the component; it is listed once, under the
    // registered name "Второй" and not "Дубль".
    EXPECT_EQ(shown, QStringList({QStringLiteral("Зарегистрированные параметры конфигурации"),
                                  QStringLiteral("kfg_a|Первый"), QStringLiteral("kfg_b|Второй")}));
    EXPECT_EQ(current, QStringLiteral("kfg_b"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name, QStringLiteral("Первый"));
}

TEST_F(ConfigDBTest, ExportWritesEachDesignationOnce)
{
    Db.Exec("CREATE TABLE CFG_XAR (XAR_OBOZ VARCHAR(15) NOT NULL PRIMARY KEY, XAR_NAIM VARCHAR(80), "
            "XAR_TYPE NUMERIC(1), XAR_PRIV CHAR(1))");
    const QString db = Db.Alias;
    // The export reaches its table through this description, which maps the logical name CFGDB_XAR
    // to the table CFG_XAR. The alias is captured by value, so the function does not depend on the
    // local.
    Services.Tables[QStringLiteral("CFGDB_XAR")] = [db] {
        return DescribeTable(QStringLiteral("CFGDB_XAR"), QStringLiteral("CFG_XAR"), db,
                             {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                             QStringLiteral("XAR_OBOZ"));
    };
    Db.Exec("INSERT INTO CFG_XAR VALUES ('KFG_ONE', 'Старое имя', 0, 'F')");
    TDescript one(QStringLiteral("kfg_one"), QStringLiteral("Один"), cfgInteger, false, QString());
    TDescript own(QStringLiteral("kfg_own"), QStringLiteral("Свой"), cfgText, true, QString());
    // "own" is passed twice on purpose: XAR_OBOZ is the primary key, so a second insert of the
    // same designation would be refused by the server.
    const auto registered = RegisterLocal({&one, &own, &own});
    // A new query is opened on each call, so each comparison sees the table as the last export
    // left it.
    auto rows = [this] {
        TQuery q;
        q.DatabaseName = Db.Alias;
        q.SetSQL(QStringLiteral("SELECT XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV FROM CFG_XAR ORDER BY XAR_OBOZ"));
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringList{q.Fields(0)->AsString(), q.Fields(1)->AsString(), q.Fields(2)->AsString(),
                               q.Fields(3)->AsString()}
                       .join(u'|');
        return out;
    };
    // Mode -2 adds missing designations, in upper case, and leaves existing rows alone: KFG_ONE
    // keeps its old name. As an export it returns no declaration.
    EXPECT_EQ(ConfigDB().FindDescript(QString(), -2), nullptr);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("KFG_ONE|Старое имя|0|F"), QStringLiteral("KFG_OWN|Свой|2|T")}));
    // Mode -3 also refreshes rows that exist, so KFG_ONE now takes the name "Один".
    EXPECT_EQ(ConfigDB().FindDescript(QString(), -3), nullptr);
    EXPECT_EQ(rows(), QStringList({QStringLiteral("KFG_ONE|Один|0|F"), QStringLiteral("KFG_OWN|Свой|2|T")}));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" / ").toStdString();
}
