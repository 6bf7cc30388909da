// The table-form editor's lookup pages without their window: link types,
// the page shown and stored per source, the group choosers, value-import
// variants, linked fields and the lookup-table column's rules.
#include "TfManFixture.h"

#include "tableforms/TfEditModel.h"
#include "tableforms/TfLinkEdit.h"

namespace {

// One field for WriteTable's brace lists. The name ends up as both FieldName and Alias, so a test
// can use it for either.
struct TFieldSpec {
    QString Name;
    QString Caption;
};

} // namespace

// The catalogue on disk holds two tables and four forms. The form under edit (info) and its table
// (own) exist in memory only and are never written, so a test may change them freely.
class TfLinkEditTest : public TfManTest {
protected:
    void SetUp() override
    {
        const QString tables = MakeDat("TBLMAN.DAT", "TB", 50);
        {
            // The inner block ends this base before the path goes to tblMan, and lets the forms'
            // base below use the same name.
            TConfigBase base;
            ASSERT_TRUE(base.Open(tables, false, QString(), 0));
            WriteTable(base, "T_GOODS", "Товары", {{"KOD", "Код товара"}, {"NAME", "Наименование"}});
            WriteTable(base, "T_UNITS", "Единицы", {{"KOD", "Код единицы"}, {"NAME", "Название единицы"}});
            base.Close();
        }
        tblMan.SetDatFiles({{tables, 50}});
        // Set before LoadCatalog, so the forms are loaded by a manager that already has its
        // tables.
        man.Tables = &tblMan;
        const QString forms = MakeDat("TFMAN.DAT", "TF", 50);
        {
            TConfigBase base;
            ASSERT_TRUE(base.Open(forms, false, QString(), 0));
            WriteForm(base, "GOODS", "Товары", "T_GOODS");
            WriteForm(base, "UNITS", "Единицы", "T_UNITS");
            // A second form over T_GOODS lets the tests tell "the same table" from "the same
            // form".
            WriteForm(base, "GOODS_ALL", "Все товары", "T_GOODS");
            // T_GOODSX has no description and begins with the name T_GOODS, so a search for a
            // table's forms that matched by prefix would wrongly pick this form up.
            WriteForm(base, "GOODSX", "Похожая таблица", "T_GOODSX");
            base.Close();
        }
        man.AddDatFile(forms, 50);
        man.LoadCatalog();
        // These are the fields of the edited form's table. KOD and NAME are missing on purpose:
        // they belong to the tables behind the lookup forms.
        AddField(own, "UNIT", "Единица");
        AddField(own, "GOOD", "Товар");
        AddField(own, "PRICE", "Цена");
        AddField(own, "QTY", "Количество");
    }

    // Alias and table name are the same string here. The base must already be open, and closing it
    // stays with the caller.
    static void WriteTable(TConfigBase& base, const QString& alias, const QString& caption,
                           const std::vector<TFieldSpec>& fields)
    {
        TTblInfo info;
        info.Alias = info.TableName = alias;
        info.Caption = caption;
        for (const auto& f : fields)
            AddField(info, f.Name, f.Caption);
        info.WriteParts(base, -1, false);
    }
    // The table alias is written unchecked, which is how GOODSX can name a table that is not in
    // the catalogue.
    static void WriteForm(TConfigBase& base, const QString& alias, const QString& caption, const QString& table)
    {
        TTfInfo info;
        info.Alias = alias;
        info.Caption = caption;
        info.TblAlias = table;
        info.CanLookup = 1;
        info.WriteParts(base, -1, false);
    }
    // Takes the base type, so it serves the descriptions written to disk as well as own. The
    // returned field belongs to the collection, and type and length are the same for every field,
    // so no test can hinge on them.
    static TTblField* AddField(TTblInfoBase& t, const QString& name, const QString& caption)
    {
        TTblField* f = t.Fields.Add();
        f->FieldName = f->Alias = name;
        f->Caption = caption;
        f->FieldType = 1;
        f->Length = 10;
        return f;
    }
    // Appends to info.Columns, so columns pile up within a test; the loops clear the collection
    // before each case. The pointer belongs to that collection and must not be used after Clear.
    // LookupSource is left alone, and tests for other sources set it afterwards.
    TTfColumn* FieldColumn(const QString& field, int link = 0, const QString& form = {}, int group = 0)
    {
        TTfColumn* c = info.Columns.Add();
        c->Caption = "Колонка " + field;
        c->FieldName = field;
        c->LookupLink = static_cast<uint8_t>(link);
        c->LookupForm = form;
        // KOD exists in both T_GOODS and T_UNITS, so the default field resolves whichever of their
        // forms is linked. It is set even when the link type is 0.
        c->LookupField = "KOD";
        c->LookupGroup = group;
        return c;
    }

    TTblInfo own;
    TTfInfo info;
};

TEST_F(TfLinkEditTest, LinkTypeListsByKindSourceAndRegisterField)
{
    // For kind 0 the link text matters with source 1 only: DOC@NOM_D allows all five types,
    // DOC@PARTNER drops 2 and 3. Kind 2 is cut to 0 and 1 whatever the source.
    struct Case {
        int kind, source;
        QString link;
        std::vector<int> codes;
    } const cases[] = {
        {0, 0, "", {0, 1, 2, 3, 4}},         {0, 2, "", {0, 1, 2, 3, 4}},
        {0, 1, "DOC@NOM_D", {0, 1, 2, 3, 4}}, {0, 1, "DOC@PARTNER", {0, 1, 4}},
        {2, 0, "", {0, 1}},                  {2, 1, "DOC@PARTNER", {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfLinkCodes(c.kind, c.source, c.link), c.codes) << c.kind << ' ' << c.source;
}

TEST_F(TfLinkEditTest, ColumnShownByTypeAndSource)
{
    struct Case {
        const char* name;
        int link, source;
        QString form, field;
        QString formText, fieldText;
        bool expressions, validateVisible;
        int entryCode;
    } const cases[] = {
        {"strict table-form link", 3, 0, "GOODS", "NAME", "GOODS - [Товары]", "NAME - [Наименование]", true, true, 3},
        {"type 4 shows but locks details", 4, 0, "GOODS", "KOD", "GOODS - [Товары]", "KOD - [Код товара]", false,
         false, 4},
        {"missing form", 1, 0, "NOFORM", "KOD", "NOFORM - [???]", "KOD - [???]", true, false, 1},
        {"unknown field of a known form", 1, 0, "UNITS", "ZZZ", "UNITS - [Единицы]", "ZZZ - [???]", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so nothing remembered from the previous column can leak into
        // the page.
        TTfLinkEditor ed(man, tblMan);
        info.Columns.Clear();
        TTfColumn* col = FieldColumn("UNIT", c.link, c.form, 5);
        // Replaces the KOD that FieldColumn put in, which lets a case name a field the form's
        // table does not have.
        col->LookupField = c.field;
        col->LookupSource = static_cast<uint8_t>(c.source);
        col->LookupRestrict = "R";
        col->LookupCaption = "'Выбор'";
        ed.ColumnSelected(col);
        EXPECT_EQ(ed.V.Page.ObjectText, c.formText);
        EXPECT_EQ(ed.V.Page.LinkText, c.fieldText);
        EXPECT_EQ(ed.V.Page.GroupText, "5");
        // Type 4 is the one that switches the expressions off, and type 3 the one that shows the
        // validation option.
        EXPECT_EQ(ed.V.Ctl.Expressions, c.expressions);
        EXPECT_EQ(ed.V.Ctl.ValidateVisible, c.validateVisible);
        // Entry is an index into Codes, not a type. The two agree for the full list 0 to 4, but in
        // {0, 1, 4} type 4 sits at index 2, so the type must be read through the list.
        EXPECT_EQ(ed.V.Codes[size_t(ed.V.Entry)], c.entryCode);
        // Locked details still show the stored settings, and keep them.
        EXPECT_EQ(ed.V.Page.Restrict, "R");
        EXPECT_EQ(ed.V.Page.Caption, "'Выбор'");
        EXPECT_TRUE(ed.V.SourceButtons);
    }
}

// Type 3 is not among the types allowed for DOC@PARTNER, which are 0, 1 and 4. Selecting such a
// column therefore rewrites the column itself to type 1 before the page is shown.
TEST_F(TfLinkEditTest, RegisterFieldOtherThanDocumentNumberTurnsStrictIntoOne)
{
    TTfLinkEditor ed(man, tblMan);
    TTfColumn* col = FieldColumn("UNIT", 3);
    col->LookupSource = 1;
    col->LookupField = "DOC@PARTNER";
    col->LookupRestrict = "1";
    ed.ColumnSelected(col);
    // Selecting is not a pure read: the stored type has changed although nothing was edited or
    // stored.
    EXPECT_EQ(col->LookupLink, 1);
    EXPECT_EQ(ed.V.Codes, (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(ed.V.Codes[size_t(ed.V.Entry)], 1);
    EXPECT_EQ(ed.V.Page.RegisterText, "DOC@PARTNER");
    EXPECT_TRUE(ed.V.Page.ObjectText.isEmpty());
    EXPECT_FALSE(ed.V.Ctl.MessageSheetVisible);
    EXPECT_EQ(ed.V.FieldLabel, "Элемент массива общих мест:");

    // "DOC@NOM_D" typed: the full list, the type kept.
    ed.V.Page.RegisterText = "DOC@NOM_D";
    // Works from the page text, which is why the test writes RegisterText first. The wider list
    // allows 3 again, yet the 3 the column began with does not come back.
    ed.RegisterLinkChanged(*col);
    EXPECT_EQ(ed.V.Codes.size(), 5u);
    EXPECT_EQ(ed.V.Codes[size_t(ed.V.Entry)], 1);
}

// The editor keeps a set of page texts for each source. Leaving a source saves its texts, and
// coming back puts them into the page and the column again, so trying another source loses
// nothing.
TEST_F(TfLinkEditTest, SourceSwitchesRestoreEachSourcesTexts)
{
    TTfLinkEditor ed(man, tblMan);
    TTfColumn* col = FieldColumn("UNIT", 1, "UNITS", 2);
    col->LookupRestrict = "KEYEXPR";
    col->LookupFilter = "FILTER";
    ed.ColumnSelected(col);
    // The first visit to source 1 finds nothing remembered, so the page opens empty and the
    // column's form is cleared with it.
    ed.SwitchSource(*col, 1);
    EXPECT_EQ(col->LookupSource, 1);
    EXPECT_TRUE(col->LookupForm.isEmpty());
    EXPECT_TRUE(ed.V.Page.Restrict.isEmpty());
    ed.V.Page.RegisterText = "DOC@NOM_D";
    ed.V.Page.Restrict = "DOCTYPE";
    // The register texts above were only typed into the page and never stored in the column, so
    // this switch has to pick them up from the page.
    ed.SwitchSource(*col, 0);
    EXPECT_EQ(col->LookupForm, "UNITS");
    EXPECT_EQ(col->LookupField, "KOD");
    EXPECT_EQ(ed.V.Page.ObjectText, "UNITS - [Единицы]");
    EXPECT_EQ(ed.V.Page.Restrict, "KEYEXPR");
    EXPECT_EQ(ed.V.Page.Filter, "FILTER");
    ed.SwitchSource(*col, 1);
    EXPECT_EQ(ed.V.Page.RegisterText, "DOC@NOM_D");
    EXPECT_EQ(ed.V.Page.Restrict, "DOCTYPE");

    // Another column selected forgets what the sources showed.
    ed.ColumnSelected(col);
    // Selecting drops the remembered texts even when it is the same column. The column stood at
    // source 1 with its form emptied, so nothing is left that could bring UNITS back.
    ed.SwitchSource(*col, 0);
    EXPECT_TRUE(col->LookupForm.isEmpty());
}

// Storing turns the display texts back into bare values. A field counts only in the form "name -
// [caption]" with no control characters in the name; anything else is stored as empty, not as
// typed.
TEST_F(TfLinkEditTest, StoredLinkFieldsAndGroups)
{
    TTfLinkEditor ed(man, tblMan);
    // The group takes its leading digits: "12ab" gives 12, and "x", which has none, gives 0.
    struct Case {
        const char* name;
        QString field, group;
        QString storedField;
        int storedGroup;
    } const cases[] = {
        {"display text", "NAME - [Наименование]", "7", "NAME", 7},
        {"typed by hand", "NAME", "7", "", 7},
        {"a line break in the name", "NA\nME - [x]", "7", "", 7},
        {"a control character", QString("NA") + QChar(1) + " - [x]", "12ab", "", 12},
        {"no number", "KOD - [Код]", "x", "KOD", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.Columns.Clear();
        TTfColumn* col = FieldColumn("UNIT", 1, "GOODS", 1);
        // Reloads the page from a fresh column, so the form text is good in every case and only
        // the two texts below vary.
        ed.ColumnSelected(col);
        ed.V.Page.LinkText = c.field;
        ed.V.Page.GroupText = c.group;
        ed.StoreColumnLink(*col, true, true);
        // A refused field name costs only the field: the form and the group are still stored.
        EXPECT_EQ(col->LookupForm, "GOODS");
        EXPECT_EQ(col->LookupField, c.storedField);
        EXPECT_EQ(col->LookupGroup, c.storedGroup);
    }
}

// Choosing type 0 clears the page at once. Storing then copies those empty texts, and 0 for the
// group, over what the column held.
TEST_F(TfLinkEditTest, TypeZeroEmptiesThePageAndStoresEmpty)
{
    TTfLinkEditor ed(man, tblMan);
    TTfColumn* col = FieldColumn("UNIT", 2, "GOODS", 3);
    col->LookupFilter = "F";
    ed.ColumnSelected(col);
    ed.LinkTypeChanged(*col, 0);
    EXPECT_EQ(col->LookupLink, 0);
    EXPECT_TRUE(ed.V.Page.ObjectText.isEmpty());
    EXPECT_TRUE(ed.V.Page.GroupText.isEmpty());
    EXPECT_TRUE(ed.V.Page.Filter.isEmpty());
    EXPECT_FALSE(ed.V.OptionPage);
    ed.StoreColumnLink(*col, true, true);
    EXPECT_TRUE(col->LookupForm.isEmpty());
    EXPECT_TRUE(col->LookupField.isEmpty());
    EXPECT_EQ(col->LookupGroup, 0);
    EXPECT_TRUE(col->LookupFilter.isEmpty());

    // Back to a type: the page loads the column again.
    col->LookupForm = "GOODS";
    // Going from 0 to a real type reads the column, not the emptied page. The form had to be put
    // back by hand above because the store had erased it.
    ed.LinkTypeChanged(*col, 3);
    EXPECT_EQ(ed.V.Page.ObjectText, "GOODS - [Товары]");
    EXPECT_TRUE(ed.V.Ctl.ValidateEnabled);
}

// A column of kind 2 takes its value from its own lookup table, so the form can be chosen but the
// link field cannot: it follows the column's result field.
TEST_F(TfLinkEditTest, LookupColumnTypeOneKeepsTheFormButLocksTheLinkField)
{
    TTfLinkEditor ed(man, tblMan);
    TTfColumn* col = info.Columns.Add();
    col->ColumnKind = 2;
    col->LookupTable = "T_GOODS";
    // The link editor does not work these two out from the column here; they are set from outside,
    // and before ColumnSelected.
    ed.V.LookupTableAlias = "T_GOODS";
    ed.V.LookupResultText = "NAME - [Наименование]";
    ed.ColumnSelected(col);
    EXPECT_EQ(ed.V.Codes, (std::vector<int>{0, 1}));
    EXPECT_FALSE(ed.V.SourceButtons);
    ed.LinkTypeChanged(*col, 1);
    EXPECT_EQ(col->LookupLink, 1);
    EXPECT_TRUE(ed.V.Ctl.ObjectEdit);
    EXPECT_FALSE(ed.V.Ctl.LinkEdit);
    EXPECT_TRUE(ed.V.Ctl.Expressions);
    EXPECT_TRUE(ed.V.LinkFieldOff);

    // A chosen form of another table is warned about.
    EXPECT_TRUE(ed.FormOffLookupTable(man.FindItem("UNITS")));
    // The tables are compared, not the forms: GOODS_ALL is another form than GOODS but stands over
    // T_GOODS too, so no warning is due.
    EXPECT_FALSE(ed.FormOffLookupTable(man.FindItem("GOODS_ALL")));
    ed.FormChosen(*col, man.FindItem("GOODS_ALL"));
    // No field is passed, yet the page shows one: it comes from LookupResultText, set at the start
    // of the test.
    ed.ShowLinkForm(*col, "GOODS_ALL", QString());
    EXPECT_EQ(ed.V.Page.LinkText, "NAME - [Наименование]");
}

// The chooser offers "no group" first, then one line for each group in use, then a new number.
// That number is the highest in use plus one: 1 when there are no groups, 6 when 3 and 5 are
// taken. Gaps such as 4 are not offered.
TEST_F(TfLinkEditTest, ColumnGroupChooser)
{
    TTfLinkEditor ed(man, tblMan);
    // Link type 0, so the column for which the list is built adds no line of its own.
    TTfColumn* shown = FieldColumn("PRICE");
    ed.ColumnSelected(shown);
    auto lines = ed.GroupLines(info, own, *shown);
    ASSERT_EQ(lines.Lines.size(), 2u);
    EXPECT_EQ(lines.Lines[0].Text, "0\t[нет группы]");
    EXPECT_EQ(lines.Lines[1].Text, "1\t[новая группа]");

    // Two columns of group 3 over GOODS: one line, the strict one stands for it.
    FieldColumn("UNIT", 1, "GOODS", 3);
    // The lower-case form name is deliberate. It must fall into one group with GOODS, and the line
    // then shows the spelling of the column that stands for it.
    FieldColumn("GOOD", 3, "goods", 3);
    // Keeps the table field's own link out of the way, so the line can only come from the column.
    own.FindField("GOOD")->LookupLink = 0;
    // Type 4 does make a group line here, unlike in the import chooser tested further down.
    FieldColumn("QTY", 4, "UNITS", 5);
    lines = ed.GroupLines(info, own, *shown);
    ASSERT_EQ(lines.Lines.size(), 4u);
    EXPECT_EQ(lines.Lines[1].Text, "3  GOOD\tgoods- [Товары]");
    EXPECT_EQ(lines.Lines[2].Text, "5  QTY\tUNITS- [Единицы]");
    EXPECT_EQ(lines.Lines[3].Text, "6\t[новая группа]");

    // The shown column's form and group preselect their line.
    ed.V.Source = 0;
    ed.V.Page.ObjectText = "UNITS - [Единицы]";
    ed.V.Page.GroupText = "5";
    EXPECT_EQ(ed.GroupLines(info, own, *shown).Selected, 2);

    // Chosen: the form shown, the group taken; the new group; none.
    ed.V.Page.LinkText = "KOD - [x]";
    // The field name KOD is kept and its caption looked up again in the chosen form's table, which
    // replaces the stale [x].
    ed.GroupChosen(*shown, lines, 1);
    EXPECT_EQ(ed.V.Page.ObjectText, "GOODS - [Товары]");
    EXPECT_EQ(ed.V.Page.LinkText, "KOD - [Код товара]");
    EXPECT_EQ(ed.V.Page.GroupText, "3");
    ed.GroupChosen(*shown, lines, 3);
    EXPECT_EQ(ed.V.Page.GroupText, "6");
    ed.GroupChosen(*shown, lines, 0);
    EXPECT_EQ(ed.V.Page.GroupText, "0");

    // A lookup column sees table-form groups only; the register never stands.
    TTfColumn* reg = FieldColumn("GOOD", 1, "", 9);
    reg->LookupSource = 1;
    reg->LookupRestrict = "1";
    // A group over a query, not a table form. An ordinary column is offered it, a lookup column is
    // not.
    TTfColumn* query = FieldColumn("", 1, "Q1", 8);
    query->ColumnKind = 2;
    query->LookupSource = 2;
    // Never added to info.Columns: it only asks for the list and cannot appear in it.
    TTfColumn lookupCol;
    lookupCol.ColumnKind = 2;
    EXPECT_EQ(ed.GroupLines(info, own, lookupCol).Lines.size(), 4u);
    // None, 3, 5 and the new group make four lines; the query's group 8 is the fifth.
    EXPECT_EQ(ed.GroupLines(info, own, *shown).Lines.size(), 5u);
}

// One column's import variants from the first to the limit and back to none. The editor works on
// the column's own collection, so the counts are read there while the page and the buttons are
// read from V.
TEST_F(TfLinkEditTest, ImportVariantsAddDeleteAndTen)
{
    TTfImportEditor ed(man, tblMan);
    TTfColumn* col = FieldColumn("PRICE");
    ed.ShowColumnImports(info, own, col);
    EXPECT_FALSE(ed.V.On);
    EXPECT_TRUE(ed.V.AddEnabled);
    EXPECT_FALSE(ed.V.DeleteEnabled);

    ASSERT_TRUE(ed.Add());
    EXPECT_EQ(ed.V.Lines, QStringList{"<новый>"});
    EXPECT_EQ(ed.V.Page.Absent, 2);
    EXPECT_EQ(ed.V.Page.GroupText, "0");
    EXPECT_TRUE(ed.V.On);
    ed.V.Page.GroupText = "2";
    ed.ShowSource(0, "GOODS", "NAME");
    // The list line does not follow the page by itself. This call rebuilds it from the group, form
    // and field shown.
    ed.UpdateLineText();
    EXPECT_EQ(ed.V.Lines[0], "2 GOODS.NAME");
    // Starts at 1 because one variant is already there, which fills the list to exactly the limit.
    for (int i = 1; i < kMaxTfImportVariants; ++i)
        ASSERT_TRUE(ed.Add());
    EXPECT_FALSE(ed.V.AddEnabled);
    EXPECT_FALSE(ed.Add());
    EXPECT_EQ(col->ImportedLookups.Count(), 10);
    // StoreCurrent was never called here: the first variant's page reached the column by itself
    // while the others were being added.
    EXPECT_EQ(col->ImportedLookups.GetItem(0)->Form, "GOODS");
    EXPECT_EQ(col->ImportedLookups.GetItem(0)->GroupNo, 2);

    // After a deletion the row before becomes current, or row 0 when there is none before. The
    // cases run on one shrinking list, so 8 is the last row only because the first case has
    // already brought ten down to nine.
    struct Case {
        const char* name;
        int select;
        int selectedAfter;
    } const cases[] = {{"first", 0, 0}, {"last", 8, 7}, {"middle", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = col->ImportedLookups.Count();
        ed.Select(c.select);
        ed.DeleteCurrent();
        EXPECT_EQ(col->ImportedLookups.Count(), before - 1);
        EXPECT_EQ(ed.V.Row, c.selectedAfter);
        EXPECT_TRUE(ed.V.On);
        EXPECT_TRUE(ed.V.AddEnabled);
    }
    while (col->ImportedLookups.Count() > 1) {
        ed.Select(0);
        ed.DeleteCurrent();
    }
    // No Select is needed, as the last deletion in the loop left row 0 current.
    ed.DeleteCurrent();
    EXPECT_EQ(col->ImportedLookups.Count(), 0);
    EXPECT_FALSE(ed.V.On);
    EXPECT_FALSE(ed.V.DeleteEnabled);
    EXPECT_EQ(ed.V.Row, -1);
}

// The import chooser takes the register as well as forms, and columns of type 4 give it no group.
// A line is named after the column's field, or after CalcName when the column has no field.
TEST_F(TfLinkEditTest, ImportGroupChooserKeysAndRegister)
{
    TTfImportEditor ed(man, tblMan);
    TTfColumn* col = FieldColumn("PRICE");
    FieldColumn("UNIT", 1, "UNITS", 2);
    FieldColumn("GOOD", 4, "GOODS", 2); // takes a value only: no group of its own
    // Built by hand, without FieldColumn, since this column must have no field name and no form.
    TTfColumn* reg = info.Columns.Add();
    reg->ColumnKind = 2;
    reg->CalcName = "X_DOC";
    reg->LookupLink = 1;
    reg->LookupSource = 1;
    reg->LookupRestrict = "DOCTYPE()";
    // The column GOOD already has a link of its own, type 4, so this link of the table field must
    // not step in with a group 4 line.
    own.FindField("GOOD")->LookupLink = 3;
    own.FindField("GOOD")->LookupForm = "goods";
    own.FindField("GOOD")->LookupGroup = 4;
    ed.ShowColumnImports(info, own, col);
    ed.Add();
    auto lines = ed.GroupLines(info, own);
    ASSERT_EQ(lines.Lines.size(), 2u);
    EXPECT_EQ(lines.Lines[0].Text, "0  X_DOC\tDOCTYPE()- [???]");
    EXPECT_EQ(lines.Lines[1].Text, "2  UNIT\tUNITS- [Единицы]");
    // The new variant has group 0, like the register line, but the group alone is not enough for a
    // match.
    EXPECT_EQ(lines.Selected, -1);

    ed.GroupChosen(lines, 0);
    EXPECT_EQ(ed.V.Page.SourceCaption, "Реестр документов");
    EXPECT_EQ(ed.V.Page.GroupText, "0");
    EXPECT_EQ(ed.V.FormText, "DOCTYPE()");
    ed.V.FieldText = "DOC@NUM";
    ed.UpdateLineText();
    // A register variant of group 0 shows its field alone, where a form variant reads like "2
    // GOODS.NAME".
    EXPECT_EQ(ed.V.Lines[0], "DOC@NUM");
    EXPECT_EQ(ed.GroupLines(info, own).Selected, 0);

    ed.V.FieldText = "NAME";
    // The lines built earlier are still good to choose from. The bare NAME is completed with its
    // caption from T_UNITS, the table of the chosen form.
    ed.GroupChosen(lines, 1);
    EXPECT_EQ(ed.V.FormText, "UNITS - [Единицы]");
    EXPECT_EQ(ed.V.FieldText, "NAME - [Название единицы]");
    ed.StoreCurrent();
    const TImportedLookup* v = col->ImportedLookups.GetItem(0);
    EXPECT_EQ(v->Source, 0);
    EXPECT_EQ(v->Form, "UNITS");
    EXPECT_EQ(v->Field, "NAME");
    EXPECT_EQ(v->GroupNo, 2);
}

// Columns belong together when they share a group over one form, and an import variant counts as a
// member too. The column asked about is left out of its own list.
TEST_F(TfLinkEditTest, LinkedFieldsOfOneGroup)
{
    TTfColumn* a = FieldColumn("UNIT", 1, "GOODS", 2);
    TTfColumn* b = FieldColumn("GOOD", 3, "GOODS", 2);
    b->LookupField = "NAME";
    TTfColumn* c = FieldColumn("PRICE");
    TImportedLookup* imp = c->ImportedLookups.Add();
    imp->GroupNo = 2;
    imp->Form = "GOODS";
    imp->Field = "PRICE";
    EXPECT_EQ(TfMainLinkText(*a, own), "Колонка UNIT [UNIT], допустим подбор, группа 2, поле GOODS.KOD");
    EXPECT_EQ(TfLinkedFieldLines(info, own, *a),
              (QStringList{"Колонка GOOD [GOOD] - GOODS.NAME", "Колонка PRICE [PRICE] - GOODS.PRICE"}));
    EXPECT_EQ(TfLinkedFieldLines(info, own, *b),
              (QStringList{"Колонка UNIT [UNIT] - GOODS.KOD", "Колонка PRICE [PRICE] - GOODS.PRICE"}));

    // Without a link of its own the column shows its field's.
    TTblField* f = own.FindField("PRICE");
    // From here PRICE shows the table field's link, marked as coming from the table. An import
    // variant is no link of its own, so the one added above does not prevent this.
    f->LookupLink = 2;
    f->LookupForm = "UNITS";
    f->LookupField = "KOD";
    f->LookupGroup = 6;
    EXPECT_EQ(TfMainLinkText(*c, own),
              "Колонка PRICE [PRICE], можно игнорировать, группа 6 (из таблицы), поле UNITS.KOD");
    // Group 6 over UNITS has no other member. The column's import variant belongs to group 2 and
    // does not count here.
    EXPECT_TRUE(TfLinkedFieldLines(info, own, *c).isEmpty());
    TTfColumn calc;
    calc.ColumnKind = 1;
    calc.Caption = "Сумма";
    EXPECT_EQ(TfMainLinkText(calc, own), "Сумма");
}

// The free functions behind the lookup column's pages: the message before editing, the card forms,
// the display texts and the key field list.
TEST_F(TfLinkEditTest, LookupTableColumnRules)
{
    struct Case {
        bool compat, linked;
        QString text;
        bool compatAfter;
    } const cases[] = {
        {false, true, "", false},
        {true, true,
         "Чтобы редактировать такие колонки, был выключен режим совместимости с 10 версией для полей, вычисляемых по "
         "другой таблице",
         false},
        {false, false, "Редактирование этой колонки будет возможно после настройки связи со справочником", false},
        {true, false,
         "Чтобы редактировать такие колонки, был выключен режим совместимости с 10 версией для полей, вычисляемых по "
         "другой таблице.\n\nРедактирование этой колонки будет возможно после настройки связи со справочником",
         false},
    };
    for (const Case& c : cases) {
        // The function takes the flag by reference and switches it off, so each case needs a copy
        // it can change.
        bool compat = c.compat;
        // The two messages are independent. When both apply they are joined by a full stop and an
        // empty line; when neither does, the text is empty and no message is due.
        EXPECT_EQ(TfLookupEditableMessage(compat, c.linked), c.text);
        EXPECT_EQ(compat, c.compatAfter);
    }
    // The card picker: the forms of exactly the lookup table.
    QStringList cards;
    for (const auto& item : TfCardForms(man, "T_GOODS"))
        cards << item->Alias;
    EXPECT_EQ(cards, (QStringList{"GOODS", "GOODS_ALL"}));
    // The table alias is matched with its case, unlike the form names in the group chooser.
    EXPECT_TRUE(TfCardForms(man, "t_goods").empty());
    EXPECT_EQ(TfTableDisplay(tblMan, "T_UNITS"), "T_UNITS - [Единицы]");
    EXPECT_TRUE(TfTableDisplay(tblMan, "T_NONE").isEmpty());
    EXPECT_EQ(TfFormDisplay(man, "GOODS"), "GOODS - [Товары]");
    EXPECT_EQ(AliasOfDisplayText(TfTableDisplay(tblMan, "T_UNITS")), "T_UNITS");
    EXPECT_EQ(TfAppendKeyField("", "KOD"), "KOD");
    // The separator goes in only when the list already has a field, so a list never starts with
    // one.
    EXPECT_EQ(TfAppendKeyField("KOD", "NAME"), "KOD;NAME");
    // The link form's table decides; an unknown form changes nothing.
    EXPECT_TRUE(TfLinkFormOffTable(man, "UNITS", "T_GOODS"));
    EXPECT_FALSE(TfLinkFormOffTable(man, "GOODS_ALL", "T_GOODS"));
    EXPECT_FALSE(TfLinkFormOffTable(man, "NOFORM", "T_GOODS"));
}

// No catalogue is needed, since the check looks only at the texts in the editor. Each bad case
// spoils one thing and expects its own code; the last has clean names but two key fields against
// one lookup key.
TEST(TfLookupColumnCheck, KeyAndTableNamesWithControlCharactersRefused)
{
    struct Case {
        QString table, keys, lookupKeys;
        int code;
    } const cases[] = {
        {"T", "A", "B", 0},
        {"T\n", "A", "B", 12016},
        {"T", QString("A") + QChar(9), "B", 12017},
        {"T", "A", "B\r", 12019},
        {"T", "A;B", "B", 12020},
    };
    for (const Case& c : cases) {
        TTfColumnEditor ed;
        TTfColumn col;
        col.ColumnKind = 2;
        col.LookupTable = c.table;
        col.KeyFields = c.keys;
        col.LookupKeyFields = c.lookupKeys;
        // Filled in for every case, so the result field is never what sets one case apart from
        // another.
        col.LookupResultField = "NAME";
        ed.Show(&col);
        EXPECT_EQ(ed.Check().Code, c.code) << c.code;
    }
}

TEST(TfLookupColumnKind, ChosenKindIsReadOnlyAndKeepsItsCardForm)
{
    TTfColumnEditor ed;
    TTfColumn col;
    col.FieldName = "KOD";
    col.ReadOnly = false;
    ed.Show(&col);
    // The switch makes both the column and the editor's copy read-only at once, without a Store.
    ed.SwitchKind(col, 2);
    EXPECT_TRUE(col.ReadOnly);
    EXPECT_TRUE(ed.C.ReadOnly);
    ed.C.ReadOnly = false;
    ed.C.HyperlinkToCard = true;
    ed.C.HyperlinkForm = "GOODS";
    ed.C.LookupTable = "T_GOODS";
    ed.Store(col);
    // Read-only is just the starting value for the chosen kind: switched off in the editor, it is
    // stored as off.
    EXPECT_FALSE(col.ReadOnly);
    EXPECT_TRUE(col.HyperlinkToCard);
    EXPECT_EQ(col.HyperlinkForm, "GOODS");
    // Cleared: stored empty, the flag stays.
    ed.C.HyperlinkForm.clear();
    ed.Store(col);
    EXPECT_TRUE(col.HyperlinkForm.isEmpty());
    EXPECT_TRUE(col.HyperlinkToCard);
}
