// The table-form editor's rules without its window: the checks before
// saving in their order, the key cascade, the general settings written
// back, the column kinds, titles and validity texts.
#include "TfManFixture.h"

#include "tableforms/TfEditModel.h"

namespace {

// A table with fields of several kinds: (name, type, subtype, decimals, has a value list).
void AddField(TTblInfoBase& t, const QString& name, int type, int subType = 0, int decimals = 0, bool list = false)
{
    TTblField* f = t.Fields.Add();
    f->FieldName = name;
    f->Alias = name;
    f->Caption = "Поле " + name;
    f->FieldType = static_cast<uint8_t>(type);
    f->SubType = static_cast<uint8_t>(subType);
    f->Decimals = decimals;
    // The count already includes the new field, so lengths run 11, 12, 13 and so on. KOD, the
    // first, gets 11, which the test of adding all columns expects as its width.
    f->Length = 10 + t.Fields.Count();
    f->HasValueList = list;
}

// One field for each rule the checks tell apart: KOD is a character field, NUM a number with 3
// decimals, DAT a date. The three of type 4 differ by subtype: 133 and 135 may serve as decoding
// fields, 130 may not.
struct Table : TTblInfoBase {
    Table()
    {
        AddField(*this, "KOD", 1);
        AddField(*this, "NUM", 0, 0, 3);
        AddField(*this, "DAT", 2);
        AddField(*this, "MEMO", 4, 133);
        AddField(*this, "BIN", 4, 130);
        AddField(*this, "LSTR", 4, 135);
    }
};

} // namespace

// Gives the tests a catalogue with two forms: own is the one being edited, OTHER is there to
// collide with.
class TfEditModelTest : public TfManTest {
protected:
    void SetUp() override
    {
        MakeTables({{"T_OWN", "", ""}, {"T_OTHER", "", ""}});
        // The table manager is set before the catalogue is loaded, so the forms are read with
        // their tables at hand.
        man.Tables = &tblMan;
        man.AddDatFile(MakeTfDat("TFMAN.DAT", 50, {{"OWN", "Своя"}, {"OTHER", "Чужая"}}), 50);
        man.LoadCatalog();
        // A bare pointer: it is good only while the catalogue keeps the item.
        own = man.FindItem("OWN").get();
    }
    Table table;
    TTfItem* own = nullptr;
};

// Most rows are judged by which control gets the focus. Where a row breaks two rules, the expected
// focus shows which check comes first.
TEST_F(TfEditModelTest, SaveChecksRunInTheirOrder)
{
    // A row holds the values typed, whether a table is chosen, and the fault expected. The last
    // flag tells a notice from an error; only the duplicate alias is a notice.
    struct Case {
        const char* name;
        QString alias, calendar, memo;
        bool tableChosen;
        TTfEditFocus focus;
        QString text;
        bool information;
    };
    // Letter case counts differently per field. Alias "other" collides with OTHER and "own" is
    // recognised as the edited form's own, but calendar field "dat" is not accepted for DAT. In
    // the decoding list every piece is checked: "KOD;" has an empty second piece and fails without
    // a text, "KOD;NUM" fails on the number.
    const Case cases[] = {
        {"empty alias before missing table", "  ", "", "", false, TTfEditFocus::Alias,
         "Не задан псевдоним табличной формы.", false},
        {"alias with a backslash", "A\\B", "", "", true, TTfEditFocus::Alias, "Не задан псевдоним табличной формы.",
         false},
        {"alias with a line break", "A\nB", "", "", true, TTfEditFocus::Alias, "Не задан псевдоним табличной формы.",
         false},
        {"alias with a control character", QString("A") + QChar(7), "", "", true, TTfEditFocus::Alias,
         "Не задан псевдоним табличной формы.", false},
        {"duplicate before missing table", "other", "", "", false, TTfEditFocus::Alias,
         "Псевдоним 'other' уже используется.\nВведите другое имя!", true},
        {"own alias passes, table missing", "own", "", "", false, TTfEditFocus::Table,
         "Не задана таблицы базы данных.", false},
        {"calendar field in other case", "own", "dat", "", true, TTfEditFocus::CalendarField,
         "Неверно задано поле с датой события для календаря.", false},
        {"calendar field not a date", "own", "KOD", "", true, TTfEditFocus::CalendarField,
         "Неверно задано поле с датой события для календаря.", false},
        {"decoding list with a blank last piece", "own", "DAT", "KOD;", true, TTfEditFocus::MemoField, "", false},
        {"decoding list with a numeric piece", "own", "", "KOD;NUM", true, TTfEditFocus::MemoField,
         "Неверно указано поле с расшифровкой", false},
        {"decoding list with a binary special", "own", "", "BIN", true, TTfEditFocus::MemoField,
         "Неверно указано поле с расшифровкой", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfGeneralValues v;
        v.Alias = c.alias;
        v.CalendarField = c.calendar;
        v.MemoField = c.memo;
        // The empty last argument means no checks from other pages, so the fault can only come
        // from the general settings.
        const TTfEditFault f = CheckTfBeforeSave(v, c.tableChosen, &table, man, own, {});
        ASSERT_TRUE(f.Failed);
        EXPECT_EQ(f.Page, TTfEditPage::General);
        EXPECT_EQ(f.Focus, c.focus);
        EXPECT_EQ(f.Text, c.text);
        EXPECT_EQ(f.Information, c.information);
    }

    TTfGeneralValues good;
    // Differs from OWN in case only, and belongs to the edited item itself, so it is no duplicate.
    good.Alias = "Own";
    good.CalendarField = "DAT";
    good.MemoField = "KOD;MEMO;LSTR";
    EXPECT_FALSE(CheckTfBeforeSave(good, true, &table, man, own, {}).Failed);
}

// Together the steps fix the order alias, tree, table, tool button: each step removes the fault
// found last and expects the next one.
TEST_F(TfEditModelTest, LaterPageChecksTakeTheirPlaceInTheOrder)
{
    QStringList ran;
    // Makes a check that always fails with its own name as the text, so the fault returned tells
    // which page check produced it. The inner function keeps name by value, because it is called
    // after this one has returned.
    auto failing = [&ran](const char* name) {
        return [&ran, name]() {
            ran << name;
            TTfEditFault f;
            f.Failed = true;
            f.Text = name;
            return f;
        };
    };
    TTfPageChecks pages;
    pages.Tree = failing("tree");
    pages.ToolButton = failing("button");
    TTfGeneralValues v;
    v.Alias = "";
    // The tree check comes after the alias.
    EXPECT_EQ(CheckTfBeforeSave(v, true, &table, man, own, pages).Focus, TTfEditFocus::Alias);
    // No form has this alias, so the alias checks pass and the tree check is reached.
    v.Alias = "NEW";
    EXPECT_EQ(CheckTfBeforeSave(v, true, &table, man, own, pages).Text, "tree");
    // An empty function stands for a page without a check and is passed over. The button check
    // would still fail, but the missing table is reported before it.
    pages.Tree = nullptr;
    EXPECT_EQ(CheckTfBeforeSave(v, false, &table, man, own, pages).Focus, TTfEditFocus::Table);
    EXPECT_EQ(CheckTfBeforeSave(v, true, &table, man, own, pages).Text, "button");
    // Test skips the alias, calendar and decoding checks.
    v.Alias = "";
    // Saving would refuse NUM as a decoding field and the empty alias as well; the check before a
    // test run looks at neither.
    v.MemoField = "NUM";
    pages.ToolButton = nullptr;
    EXPECT_FALSE(CheckTfBeforeTest(true, pages).Failed);
    EXPECT_EQ(CheckTfBeforeTest(false, pages).Focus, TTfEditFocus::Table);
    // Leaving a page.
    EXPECT_EQ(CheckTfPageLeave(TTfEditPage::General, false, pages).Focus, TTfEditFocus::Table);
    // The table is just as absent here, but leaving the conditions page does not ask for it.
    EXPECT_FALSE(CheckTfPageLeave(TTfEditPage::Conditions, false, pages).Failed);
}

// Rows depend on the ones above them: a row opens only when the field before it is found.
// FieldChanged has to be called after each change of Text, as it is what looks up the field and
// updates the rows below.
TEST(TfEditGeneral, KeyCascade)
{
    Table table;
    TTfKeyPanel k;
    k.Rows[0].Text = "KOD";
    k.FieldChanged(0, &table);
    EXPECT_TRUE(k.Rows[0].Found);
    EXPECT_TRUE(k.Rows[1].Enabled);
    // A prefix makes sense for a character field only, and KOD is one.
    EXPECT_TRUE(k.PrefixEnabled);
    k.Rows[0].Value = "1";
    k.Rows[1].Text = "NUM";
    k.FieldChanged(1, &table);
    k.Rows[1].Value = "2";
    k.Rows[2].Text = "DAT";
    k.FieldChanged(2, &table);
    k.Rows[2].Value = "3";
    EXPECT_TRUE(k.Rows[3].Enabled);

    TRestrictInfo r;
    k.Store(r);
    EXPECT_EQ(r.KeyFields[0], "KOD");
    EXPECT_EQ(r.KeyFields[2], "DAT");
    EXPECT_EQ(r.KeyVals[2], "3");

    // The prefix keeps one key field.
    k.Prefix = true;
    // The same r is used again, so Store must also empty the second key that the previous call
    // filled in.
    k.Store(r);
    EXPECT_EQ(r.KeyFields[0], "KOD");
    EXPECT_EQ(r.KeyVals[0], "1");
    EXPECT_TRUE(r.KeyFields[1].isEmpty());
    EXPECT_TRUE(r.KeyVals[1].isEmpty());

    // A name in another case clears rows 2 to 4.
    k.Rows[0].Text = "kod";
    // Key names are matched with exact case, so "kod" is an unknown field. Losing the first field
    // takes its own value with it as well as everything in the rows below.
    k.FieldChanged(0, &table);
    EXPECT_FALSE(k.Rows[0].Found);
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(k.Rows[i].Enabled) << i;
        EXPECT_FALSE(k.Rows[i].Found) << i;
        EXPECT_TRUE(k.Rows[i].Value.isEmpty()) << i;
    }
    EXPECT_TRUE(k.Rows[0].Value.isEmpty());
    k.Store(r);
    for (const QString& f : r.KeyFields)
        EXPECT_TRUE(f.isEmpty());

    // A non-character first field drops the prefix.
    k.Rows[0].Text = " NUM ";
    // Spaces around the name are cut before the lookup, and the cut text is put back in the row.
    k.FieldChanged(0, &table);
    EXPECT_TRUE(k.Rows[0].Found);
    EXPECT_EQ(k.Rows[0].Text, "NUM");
    EXPECT_FALSE(k.PrefixEnabled);
    EXPECT_FALSE(k.Prefix);
}

// Bit 1 stands for using the server filter and bit 2 for asking first. The second is stored only
// together with the first: 3 with use off and ask on gives 0. Other bits pass through, so 8|3 with
// both off leaves 8, and 4|2 with use alone becomes 4|1.
TEST(TfEditGeneral, ServerFilterBits)
{
    struct Case {
        int flags;
        bool use, ask;
        int stored;
    } cases[] = {
        {0, false, false, 0}, {0, true, false, 1}, {0, true, true, 3}, {3, false, true, 0},
        {4 | 2, true, false, 4 | 1}, {8 | 3, false, false, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreTfFilterFlags(c.flags, c.use, c.ask), c.stored) << c.flags << c.use << c.ask;
}

// The flag decides about the alias only. With false the caption and the table are replaced and
// MY_FORM stays; with true the alias becomes the table's, GOODS.
TEST(TfEditGeneral, ChoosingTableKeepsAnExistingAlias)
{
    TTfGeneralValues v;
    v.Alias = "MY_FORM";
    v.Caption = "Моя";
    TakeTfTable(v, false, "GOODS", "Товары");
    EXPECT_EQ(v.Alias, "MY_FORM");
    EXPECT_EQ(v.Caption, "Товары");
    EXPECT_EQ(v.TableAlias, "GOODS");
    TakeTfTable(v, true, "GOODS", "Товары");
    EXPECT_EQ(v.Alias, "GOODS");
}

// Loads a form, edits the values and stores them in the same form. What the general page does not
// show must come out as it went in.
TEST(TfEditGeneral, StoreWritesSettingsAndKeepsTheRest)
{
    Table table;
    TTfInfo info;
    info.Alias = "A";
    // Bit 16 is not among the page's settings. Turning off the question takes 19 to 17, with 16
    // untouched.
    info.FilterFlags = 16 | 3;
    info.ReportTemplates = "R1;@P";
    info.Columns.Add()->FieldName = "KOD";
    info.Restrict.KeyFields[0] = "KOD";
    info.Restrict.KeyVals[0] = "X";
    TTfGeneralValues v;
    v.Load(info, &table);
    EXPECT_TRUE(v.Keys.Rows[0].Found);
    EXPECT_EQ(v.Keys.Rows[0].Value, "X");
    EXPECT_TRUE(v.UseServerFilter);
    EXPECT_TRUE(v.AskServerFilter);
    v.Alias = "  B  ";
    // Unlike the alias and the help number, the caption is stored with its spaces; only the
    // window's title treats a blank one as missing.
    v.Caption = "   ";
    // The leading digits count, so "2x" is stored as 2. The form has one column, yet Store does
    // not limit the number; that is the work of BoundTfFixedColumns.
    v.FixedColumnsText = "2x";
    v.HelpId = " 17 ";
    v.AskServerFilter = false;
    v.TableAlias = "T";
    StoreTfGeneral(info, v, "user", "01.01.2026 10:00:00");
    EXPECT_EQ(info.Alias, "B");
    EXPECT_EQ(info.Caption, "   ");
    EXPECT_EQ(info.FixedColumns, 2);
    EXPECT_EQ(info.HelpId, "17");
    EXPECT_EQ(info.FilterFlags, 16 | 1);
    EXPECT_EQ(info.ChangedBy, "user");
    EXPECT_EQ(info.ReportTemplates, "R1;@P");
    EXPECT_EQ(info.Columns.Count(), 1);
    // The key value survives because Load put it in the panel first. Store writes the panel's
    // rows, so values that were never loaded would overwrite it.
    EXPECT_EQ(info.Restrict.KeyVals[0], "X");
    EXPECT_EQ(TfEditWindowCaption("   "), "Табличная форма:  ???");
    EXPECT_EQ(TfEditWindowCaption("Товары"), "Табличная форма:  Товары");
}

TEST(TfEditGeneral, HelpContexts)
{
    // The subpage matters on the columns page only; here Look is passed along with the general
    // page and has no effect.
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::General, TTfColumnSubPage::Look), 18);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Columns, TTfColumnSubPage::Description), 19);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Columns, TTfColumnSubPage::Look), 20);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Columns, TTfColumnSubPage::Validity), 21);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Columns, TTfColumnSubPage::Link), 22);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Columns, TTfColumnSubPage::Special), 19);
    EXPECT_EQ(TfEditHelpContext(TTfEditPage::Trees, TTfColumnSubPage::Description), 46);
}

// ---- Columns ----------------------------------------------------------------

TEST(TfEditColumns, CheckRefusals)
{
    // The function in each row fills a fresh set of controls, so a row states just what differs
    // from the defaults.
    struct Case {
        const char* name;
        std::function<void(TTfColumnControls&)> set;
        int code;
        TTfColumnSubPage subPage;
        TTfEditFocus focus;
    };
    // The lookup rows add one value at a time, which also fixes the order of the checks: table,
    // key fields, result field, lookup key fields, and last the number of pieces.
    const Case cases[] = {
        {"no field", [](TTfColumnControls& c) { c.FieldComboHasLines = true; }, 12013, TTfColumnSubPage::Description,
         TTfEditFocus::ColumnField},
        {"no formula", [](TTfColumnControls& c) { c.Kind = 1; c.Formula = "  "; }, 12014,
         TTfColumnSubPage::Description, TTfEditFocus::ColumnFormula},
        {"group with a letter", [](TTfColumnControls& c) { c.FieldName = "KOD"; c.LinkGroupEnabled = true; c.LinkGroupText = "12a"; },
         12015, TTfColumnSubPage::Link, TTfEditFocus::LinkGroup},
        {"group as a fraction", [](TTfColumnControls& c) { c.FieldName = "KOD"; c.LinkGroupEnabled = true; c.LinkGroupText = "1.5"; },
         12015, TTfColumnSubPage::Link, TTfEditFocus::LinkGroup},
        {"no lookup table", [](TTfColumnControls& c) { c.Kind = 2; }, 12016, TTfColumnSubPage::Description,
         TTfEditFocus::LookupTable},
        {"no key fields", [](TTfColumnControls& c) { c.Kind = 2; c.LookupTable = "T"; }, 12017,
         TTfColumnSubPage::Description, TTfEditFocus::KeyFields},
        {"no result field", [](TTfColumnControls& c) { c.Kind = 2; c.LookupTable = "T"; c.KeyFields = "A"; }, 12018,
         TTfColumnSubPage::Description, TTfEditFocus::LookupResultField},
        {"no lookup key fields",
         [](TTfColumnControls& c) { c.Kind = 2; c.LookupTable = "T"; c.KeyFields = "A"; c.LookupResultField = "R"; },
         12019, TTfColumnSubPage::Description, TTfEditFocus::LookupKeyFields},
        {"2 pieces against 3",
         [](TTfColumnControls& c) {
             // The trailing semicolon counts as a third, empty piece, so "X;Y;" does not match the
             // two pieces of "A;B".
             c.Kind = 2; c.LookupTable = "T"; c.KeyFields = "A;B"; c.LookupResultField = "R"; c.LookupKeyFields = "X;Y;";
         },
         12020, TTfColumnSubPage::Description, TTfEditFocus::KeyFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfColumnEditor e;
        // Check passes a set of controls that is switched off, as the first passing case shows, so
        // it must be on for a refusal to appear.
        e.C.On = true;
        c.set(e.C);
        const TTfEditFault f = e.Check();
        ASSERT_TRUE(f.Failed);
        EXPECT_EQ(f.Code, c.code);
        EXPECT_EQ(f.Text, TfEditMessage(c.code));
        EXPECT_EQ(f.Caption, "Ошибка");
        EXPECT_EQ(f.Page, TTfEditPage::Columns);
        EXPECT_EQ(f.SubPage, c.subPage);
        EXPECT_EQ(f.Focus, c.focus);
    }
    // Near misses of the refusals: a field is not required when the list has no lines, a
    // calculation event replaces the formula, the group number may have spaces around it or be
    // empty, and equal piece counts pass.
    const std::function<void(TTfColumnControls&)> passing[] = {
        [](TTfColumnControls& c) { c.On = false; c.FieldComboHasLines = true; },
        [](TTfColumnControls& c) { c.FieldComboHasLines = false; },
        [](TTfColumnControls& c) { c.Kind = 1; c.CalcEvent = true; },
        [](TTfColumnControls& c) { c.FieldName = "K"; c.LinkGroupEnabled = true; c.LinkGroupText = " 12 "; },
        [](TTfColumnControls& c) { c.FieldName = "K"; c.LinkGroupEnabled = true; },
        [](TTfColumnControls& c) {
            c.Kind = 2; c.LookupTable = "T"; c.KeyFields = "A;B"; c.LookupResultField = "R"; c.LookupKeyFields = "X;Y";
        },
    };
    for (const auto& set : passing) {
        TTfColumnEditor e;
        e.C.On = true;
        set(e.C);
        EXPECT_FALSE(e.Check().Failed) << e.C.Kind;
    }
}

// While a column is shown, switching its kind keeps the values of the kind left behind in the
// column, so they return on switching back. Only Store drops what the final kind does not use.
TEST(TfEditColumns, KindsSwitchAndBackWhileShown)
{
    TTfColumn col;
    col.FieldName = "KOD";
    col.Caption = "Код";
    col.UniqueCheck = 1;
    col.UniqueMessage = "повтор";
    TTfColumnEditor e;
    e.Show(&col);
    EXPECT_EQ(e.C.Kind, 0);
    EXPECT_EQ(e.C.FieldName, "KOD");
    EXPECT_EQ(e.C.UniqueMessage, "повтор");

    e.SwitchKind(col, 1);
    EXPECT_EQ(col.ColumnKind, 1);
    // A calculated column cannot be edited, so it turns read-only and loses its uniqueness check
    // at once.
    EXPECT_TRUE(e.C.ReadOnly);
    EXPECT_EQ(e.C.Unique, 0);
    e.C.Formula = "A+1";
    e.SwitchKind(col, 0);
    EXPECT_EQ(e.C.FieldName, "KOD");
    // The formula was typed into the controls only; leaving kind 1 has moved it into the column,
    // from where the next switch fetches it.
    EXPECT_EQ(col.Formula, "A+1");
    e.SwitchKind(col, 1);
    EXPECT_EQ(e.C.Formula, "A+1");

    // Left as calculated: no field, no checks.
    e.Store(col);
    EXPECT_EQ(col.ColumnKind, 1);
    EXPECT_TRUE(col.FieldName.isEmpty());
    EXPECT_EQ(col.UniqueCheck, 0);
    EXPECT_TRUE(col.UniqueMessage.isEmpty());
    EXPECT_FALSE(col.RangeCheck);
    EXPECT_FALSE(col.VerifyCheck);
    EXPECT_TRUE(col.ReadOnly);

    // Decoding keeps "подбор допустимого значения" as the inverted read-only flag.
    TTfColumn dict;
    dict.ColumnKind = 3;
    dict.FieldName = "KOD";
    dict.ReadOnly = false;
    e.Show(&dict);
    EXPECT_TRUE(e.C.AllowedValueChoice);
    // Clearing the choice must come back as ReadOnly set, the inverse on storing as on showing.
    e.C.AllowedValueChoice = false;
    e.Store(dict);
    EXPECT_TRUE(dict.ReadOnly);
    EXPECT_EQ(dict.ColumnKind, 3);
}

TEST(TfEditColumns, AddAllFixedColumnsAndMoves)
{
    Table table;
    TTfInfo info;
    info.Columns.Add()->FieldName = "NUM";
    // The table has six fields and NUM is already in the form, so five are added. The existing
    // column keeps place 0, and the new ones follow in field order, which puts KOD at place 1.
    EXPECT_EQ(AddAllTfColumns(info, table), 5);
    EXPECT_EQ(info.Columns.Count(), 6);
    const TTfColumn* first = info.Columns.GetItem(1);
    EXPECT_EQ(first->FieldName, "KOD");
    EXPECT_EQ(first->Caption, "Поле KOD");
    EXPECT_EQ(first->Title, "Поле KOD");
    EXPECT_EQ(first->Width, 11);
    // With every field present, a second call finds nothing to add.
    EXPECT_EQ(AddAllTfColumns(info, table), 0);

    // At least one column must stay free to scroll, so the limit is the count less one, and with
    // fewer than two columns the setting is off. The number is then fitted to the range: "3" with
    // 2 columns gives 1, "-2" gives 0, "4z" is read as 4.
    struct Case {
        int count;
        QString text;
        bool enabled;
        int max, value;
    } cases[] = {{0, "3", false, 0, 0}, {1, "3", false, 0, 0}, {2, "3", true, 1, 1},
                 {6, "-2", true, 5, 0}, {6, "4z", true, 5, 4}, {6, "", true, 5, 0}};
    for (const Case& c : cases) {
        const TTfFixedColumns f = BoundTfFixedColumns(c.count, c.text);
        EXPECT_EQ(f.Enabled, c.enabled) << c.count << c.text.toStdString();
        EXPECT_EQ(f.Maximum, c.max);
        EXPECT_EQ(f.Value, c.value);
    }
}

TEST(TfEditColumns, TitlesWidthsFormatsAlignment)
{
    EXPECT_EQ(TfTitleToLines("Цена;за шт."), QStringList({"Цена", "за шт."}));
    // An empty piece between semicolons is an empty line of the title and must be kept, while an
    // empty title has no lines at all.
    EXPECT_EQ(TfTitleToLines("А;;Б"), QStringList({"А", "", "Б"}));
    EXPECT_TRUE(TfTitleToLines("").isEmpty());
    // Spaces at the end of each line are cut before the lines are joined.
    EXPECT_EQ(TfTitleFromLines({"Цена  ", "за шт. "}), "Цена;за шт.");
    EXPECT_EQ(TfTitleFromLines(TfTitleToLines("Цена;за шт.")), "Цена;за шт.");
    EXPECT_EQ(TfTitleFromLines({}), "");

    EXPECT_EQ(TfLeadingNumber("12ab"), 12);
    EXPECT_EQ(TfLeadingNumber("ab"), 0);
    EXPECT_EQ(TfLeadingNumber(""), 0);
    // Too large for a 32-bit integer: the result is 0, not a cut-off number.
    EXPECT_EQ(TfLeadingNumber("99999999999"), 0);

    EXPECT_EQ(TfDisplayFormatForDecimals(3), "0.000");
    // The number of decimals is capped at 25, so 40 gives 25 zeros. With none there is no format
    // at all.
    EXPECT_EQ(TfDisplayFormatForDecimals(40), "0." + QString(25, '0'));
    EXPECT_EQ(TfDisplayFormatForDecimals(0), "");

    TTfColumn col;
    TTfColumnEditor e;
    e.Show(&col);
    // A column without a set width shows an empty box.
    EXPECT_TRUE(e.C.WidthText.isEmpty());
    EXPECT_EQ(e.C.TitleAlignment, 2);
    e.C.WidthText = "25px";
    e.C.Alignment = -1;
    e.Store(col);
    EXPECT_EQ(col.Width, 25);
    // The column keeps -1 as 255, its value in one unsigned byte, and Show has to turn it back
    // into -1.
    EXPECT_EQ(col.Alignment, 255);
    e.Show(&col);
    EXPECT_EQ(e.C.Alignment, -1);
}

// TitleByHand decides whether the title follows the name. Typing a title sets it, and so does
// showing a column that already has one; agreeing to replace the title on choosing a field clears
// it.
TEST(TfEditColumns, TitleFollowsTheNameUntilEdited)
{
    TTfColumn col;
    TTfColumnEditor e;
    e.Show(&col);
    e.NameTyped("Цена");
    EXPECT_EQ(e.C.TitleLines, QStringList({"Цена"}));
    e.TitleTyped({"Цена", "руб."});
    e.NameTyped("Стоимость");
    EXPECT_EQ(e.C.TitleLines, QStringList({"Цена", "руб."}));

    // A field chosen asks before replacing a hand-made title.
    TTblField num;
    num.FieldName = "NUM";
    num.Caption = "Сумма";
    num.FieldType = 0;
    num.Decimals = 2;
    int asked = 0;
    // A refusal protects the title alone: the name and the display format, "0.00" for 2 decimals,
    // are still taken from the field.
    e.FieldChosen(num, [&asked] { ++asked; return false; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(e.C.Name, "Сумма");
    EXPECT_EQ(e.C.TitleLines, QStringList({"Цена", "руб."}));
    EXPECT_EQ(e.C.DisplayFormat, "0.00");
    e.FieldChosen(num, [&asked] { ++asked; return true; });
    EXPECT_EQ(e.C.TitleLines, QStringList({"Сумма"}));
    EXPECT_FALSE(e.C.TitleByHand);
    // Following the name again.
    e.NameTyped("Итог");
    EXPECT_EQ(e.C.TitleLines, QStringList({"Итог"}));

    // A column shown with a title keeps it.
    col.Title = "Своё";
    e.Show(&col);
    e.NameTyped("Другое");
    EXPECT_EQ(e.C.TitleLines, QStringList({"Своё"}));
}

// The column serves as the store for texts hidden by a switched-off check. Switching off moves
// them there and switching on fetches them; Store clears them for each check left off.
TEST(TfEditColumns, ValidityTextsKeptWhileShownLostWhenLeftOff)
{
    TTfColumn col;
    col.FieldName = "KOD";
    col.UniqueCheck = 1;
    col.UniqueMessage = "повтор";
    col.RangeCheck = true;
    col.RangeFrom = "1";
    col.RangeTo = "9";
    col.RangeMessage = "вне";
    TTfColumnEditor e;
    e.Show(&col);
    EXPECT_EQ(e.C.Unique, 1);
    EXPECT_EQ(e.C.RangeFrom, "1");

    // Switched off and on while shown: the texts come back.
    e.UniqueClicked(col, 0);
    EXPECT_TRUE(e.C.UniqueMessage.isEmpty());
    e.UniqueClicked(col, 1);
    EXPECT_EQ(e.C.UniqueMessage, "повтор");
    e.C.UniqueMessage = "дубль";
    // Changing between 1 and 2 is not switching on, so the text must not be fetched again from the
    // column, which would bring back "повтор".
    e.UniqueClicked(col, 2); // warning to strict keeps the text as typed
    EXPECT_EQ(e.C.UniqueMessage, "дубль");
    e.RangeClicked(col, false);
    EXPECT_TRUE(e.C.RangeFrom.isEmpty());
    e.RangeClicked(col, true);
    EXPECT_EQ(e.C.RangeTo, "9");

    // Left switched off: lost.
    e.UniqueClicked(col, 0);
    e.RangeClicked(col, false);
    e.Store(col);
    EXPECT_EQ(col.UniqueCheck, 0);
    EXPECT_TRUE(col.UniqueMessage.isEmpty());
    EXPECT_FALSE(col.RangeCheck);
    EXPECT_TRUE(col.RangeFrom.isEmpty());
    EXPECT_TRUE(col.RangeMessage.isEmpty());
    e.Show(&col);
    e.UniqueClicked(col, 1);
    EXPECT_TRUE(e.C.UniqueMessage.isEmpty());

    // The expression check likewise.
    e.C.VerifyCheck = true;
    e.C.VerifyExpr = "KOD>0";
    e.VerifyClicked(col, false);
    e.VerifyClicked(col, true);
    EXPECT_EQ(e.C.VerifyExpr, "KOD>0");
    e.Store(col);
    EXPECT_TRUE(col.VerifyCheck);
    EXPECT_EQ(col.VerifyExpr, "KOD>0");
}

// The first argument selects the box, true for ProcLookupEvent, and the second is its new state.
// Ticking one clears the other; unticking leaves both off.
TEST(TfEditColumns, LookupEventBoxesExcludeEachOther)
{
    TTfColumnEditor e;
    e.LookupEventClicked(false, true);
    EXPECT_TRUE(e.C.LookupEvent);
    e.LookupEventClicked(true, true);
    EXPECT_TRUE(e.C.ProcLookupEvent);
    EXPECT_FALSE(e.C.LookupEvent);
    e.LookupEventClicked(false, true);
    EXPECT_FALSE(e.C.ProcLookupEvent);
    e.LookupEventClicked(false, false);
    EXPECT_FALSE(e.C.LookupEvent);
    EXPECT_FALSE(e.C.ProcLookupEvent);
}

namespace {
// Takes what the editor would be given and answers as told.
struct TEditorSpy : ITableFormEditor {
    bool answer = true;
    int runs = 0;
    QString alias, caption;
    bool isNew = false, readOnly = false;
    TTfItem* item = nullptr;
    bool Edit(TTfMan&, QObject*, TTfInfo& info, bool ro, bool& saved) override
    {
        // Saved and the result are given the same answer, so EditTfInfo sees either a saved form
        // or a cancelled window.
        saved = answer;
        ++runs;
        alias = info.Alias;
        caption = info.Caption;
        isNew = info.IsNew();
        readOnly = ro;
        // Only the address is kept, for comparing with the item passed in; it does not keep the
        // item alive.
        item = info.Item.lock().get();
        return answer;
    }
};
} // namespace

TEST_F(TfEditModelTest, EditTfInfoGivesTheEditorItsCopy)
{
    TEditorSpy spy;
    // The spy is a local object in a global registry, so it has to be taken out again before the
    // test ends.
    TService<ITableFormEditor>::Register(&spy);
    TTfItemPtr existing = man.FindItem("OTHER");
    EXPECT_TRUE(man.EditTfInfo(nullptr, existing, true));
    EXPECT_EQ(spy.caption, "Чужая");
    EXPECT_FALSE(spy.isNew);
    EXPECT_TRUE(spy.readOnly);
    EXPECT_EQ(spy.item, existing.get());

    // An item added with no alias has no stored form behind it, so the editor must get an empty,
    // new description.
    TTfItemPtr fresh = man.GetItems().AddItem(QString());
    spy.answer = false;
    EXPECT_FALSE(man.EditTfInfo(nullptr, fresh, false));
    EXPECT_TRUE(spy.isNew);
    EXPECT_TRUE(spy.alias.isEmpty());

    TTfInfo given;
    given.Alias = "COPY";
    given.Caption = "Копия";
    // The given description replaces the empty one as the starting point, but the item is still
    // unsaved, so the form stays new.
    EXPECT_FALSE(man.EditTfInfo(nullptr, fresh, false, &given));
    EXPECT_EQ(spy.alias, "COPY");
    EXPECT_TRUE(spy.isNew);
    // Each of the three calls reached the editor, including those that it answered with false.
    EXPECT_EQ(spy.runs, 3);
    TService<ITableFormEditor>::Register(nullptr);
}

// A field alias typed on a page (the tree page's code and group fields).
TEST(TfEditFieldAlias, GivenAndKnownByAlias)
{
    TTblInfo table;
    table.Alias = "GOODS";
    TTblField* f = table.Fields.Add();
    // The field name and its alias differ on purpose: only the alias is accepted, in either letter
    // case, and F_KOD is refused although the field exists.
    f->FieldName = "F_KOD";
    f->Alias = "KOD";
    struct Case {
        const char* text;
        const char* message; // empty: passes
    } cases[] = {
        {"KOD", ""},
        {"kod", ""},
        {"", "Псевдоним поля должен быть указан"},
        {"F_KOD", "Таблица:  GOODS\nНет поля с псевдонимом 'F_KOD'"},
    };
    for (const Case& c : cases) {
        const TTfEditFault fault = CheckTfFieldAlias(c.text, table, TTfEditPage::Trees);
        EXPECT_EQ(fault.Text, c.message) << c.text;
        // The first character tells whether a message is expected: an empty text starts with the
        // closing zero, so the fault must then be false.
        EXPECT_EQ(bool(fault), *c.message != 0) << c.text;
        if (fault) {
            EXPECT_EQ(fault.Page, TTfEditPage::Trees);
            EXPECT_EQ(fault.Caption, "Ошибка");
        }
    }
}
