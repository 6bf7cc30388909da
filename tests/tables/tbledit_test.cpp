// The table editor's checks in their order, the enabling rules of the field
// and index pages, and the working copy that reaches TBLMAN.DAT only on save.
#include "TblTestUtil.h"

#include "tables/TableRestructure.h"
#include "tables/TblEdit.h"

#include <QFile>

namespace {

// ---- fields

struct TFieldCase {
    // SCOPED_TRACE prints this label, so a failed expectation in the shared loop can be traced to
    // its row.
    const char* Title;
    QString Name;
    QString Alias;
    TFieldDefaultKind Default;
    QString DefaultText;
    bool ChangedVal;
    bool NotNull;
    int FieldType;
    int SubType;
    bool Ok;
    // Compared as a prefix, so a row may give just the stable beginning of a long message. An
    // empty start matches whatever text comes back.
    QString MessageStart;
    TTblEditControl Control;
};

// The loop only calls CheckField and stores nothing, so the rows do not build on one another:
// "CODE" stays the one taken name and the current field stays unnamed.
TEST(TblEditFieldCheck, CasesInOrder)
{
    TTblInfoBase info;
    // This is the neighbour that the edited field can collide with. Its name and alias differ in
    // letter case, which lets the rows show that both comparisons ignore case: "code" hits the
    // name "CODE", and "CODE" hits the alias "Code".
    TTblField* other = info.Fields.Add();
    other->FieldName = "CODE";
    other->Alias = "Code";
    TTblField* current = info.Fields.Add();

    using K = TFieldDefaultKind;
    using C = TTblEditControl;
    // Field types here are 0 for numbers, 1 for characters and 2 for dates, as the refusal texts
    // show. Three rows with an empty default value belong together: it is refused with ChangedVal
    // off, refused with ChangedVal and NotNull both on, and accepted with ChangedVal on and
    // NotNull off. A wrong default kind is reported at the type control, not at the default.
    const TFieldCase cases[] = {
        {"lower-case name accepted", "  summa ", "", K::None, "", false, false, 0, 0, true, "", C::None},
        {"empty name", "  ", "X", K::None, "", false, false, 1, 0, false, "Не задано имя поля", C::FieldName},
        {"cyrillic name", "СУММА", "", K::None, "", false, false, 1, 0, false, "Неверное имя поля", C::FieldName},
        {"digit first", "1A", "", K::None, "", false, false, 1, 0, false, "Неверное имя поля", C::FieldName},
        {"name of another field", "code", "X", K::None, "", false, false, 1, 0, false, "Такое имя поля уже есть",
         C::FieldName},
        {"cyrillic alias accepted", "SUMMA", "Сумма", K::None, "", false, false, 0, 0, true, "", C::None},
        {"alias in other case", "SUMMA", "CODE", K::None, "", false, false, 0, 0, false,
         "Такой псевдоним поля уже есть", C::FieldAlias},
        {"bad alias", "SUMMA", "a b", K::None, "", false, false, 0, 0, false, "Неверный псевдоним поля", C::FieldAlias},
        {"empty default", "SUMMA", "", K::Value, "", false, false, 1, 0, false, "Не задано значение по умолчанию",
         C::DefaultValue},
        {"empty default on change, not null", "SUMMA", "", K::Value, "", true, true, 1, 0, false,
         "Не задано значение по умолчанию", C::DefaultValue},
        {"empty default on change, nullable", "SUMMA", "", K::Value, "", true, false, 1, 0, true, "", C::None},
        {"author on a number", "SUMMA", "", K::Author, "", false, false, 0, 0, false,
         "Имя пользователя по умолчанию не может быть записано\nв поле с типом \"Числовой\".", C::FieldType},
        {"author on characters", "SUMMA", "", K::Author, "", false, false, 1, 0, true, "", C::None},
        {"unique on a date", "SUMMA", "", K::Unique, "", false, false, 2, 0, false,
         "Уникальное значение по умолчанию не может быть записано\nв поле с типом \"Дата\".", C::FieldType},
        {"unique on a number", "SUMMA", "", K::Unique, "", false, false, 0, 0, true, "", C::None},
    };
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TFieldPageInput in;
        in.FieldName = c.Name;
        in.Alias = c.Alias;
        in.Default = c.Default;
        in.DefaultText = c.DefaultText;
        in.ChangedVal = c.ChangedVal;
        in.NotNull = c.NotNull;
        in.FieldType = c.FieldType;
        in.SubType = c.SubType;
        const TTblEditCheck check = CheckField(info, current, in);
        // The message is streamed as UTF-8 so that an unexpected refusal shows its reason in the
        // log.
        EXPECT_EQ(check.Ok, c.Ok) << check.Message.toStdString();
        // For accepted rows MessageStart is empty, left(0) gives an empty string and the
        // comparison holds by itself; Ok and Control carry the check there.
        EXPECT_EQ(check.Message.left(c.MessageStart.size()), c.MessageStart);
        EXPECT_EQ(check.Control, c.Control);
        if (!c.Ok)
            EXPECT_EQ(check.Title, "Ошибка");
    }
}

// The alias is filled from the name after trimming and upper-casing, not from the raw input. With
// " summa " typed and the alias left empty, both end as "SUMMA".
TEST(TblEditFieldCheck, NameUpperCasedAndEmptyAliasTakesIt)
{
    TTblInfoBase info;
    TTblField* field = info.Fields.Add();
    // Starting from the stored field gives the page the field's own values, so the test states
    // only the inputs it is about.
    TFieldPageInput in = TFieldPageInput::Of(*field);
    in.FieldName = " summa ";
    in.Alias = "";
    ASSERT_TRUE(StoreField(info, *field, in).Ok);
    EXPECT_EQ(field->FieldName, "SUMMA");
    EXPECT_EQ(field->Alias, "SUMMA");
}

// A refusal must leave the field whole. The Cyrillic name fails the check, and the caption, which
// has nothing wrong with it, must not be written either. If StoreField assigned values before the
// check had finished, the caption would already read "Новое" here.
TEST(TblEditFieldCheck, RefusedFieldKeepsItsValues)
{
    TTblInfoBase info;
    TTblField* field = info.Fields.Add();
    field->FieldName = "OLD";
    field->Caption = "Старое";
    TFieldPageInput in = TFieldPageInput::Of(*field);
    in.FieldName = "НОВОЕ";
    in.Caption = "Новое";
    EXPECT_FALSE(StoreField(info, *field, in).Ok);
    EXPECT_EQ(field->FieldName, "OLD");
    EXPECT_EQ(field->Caption, "Старое");
}

// A date default on a type that cannot hold it is dropped without a message and the store still
// succeeds. Author and unique defaults behave differently: CheckField refuses them on a wrong
// type.
TEST(TblEditFieldCheck, DateDefaultWhereNoneFitsBecomesNone)
{
    struct {
        int Type, SubType;
        // True where the default survives: dates (2), characters (1) and type 4 with subtype 136.
        // Type 4 with subtype 133 loses it, so the type alone does not decide.
        bool Kept;
    } const cases[] = {{2, 0, true}, {1, 0, true}, {4, 136, true}, {0, 0, false}, {3, 0, false}, {4, 133, false}};
    for (const auto& c : cases) {
        // Packs both numbers into one trace value: type 4 with subtype 136 shows as 4136.
        SCOPED_TRACE(c.Type * 1000 + c.SubType);
        TTblInfoBase info;
        TTblField* field = info.Fields.Add();
        TFieldPageInput in = TFieldPageInput::Of(*field);
        in.FieldName = "F";
        in.FieldType = c.Type;
        in.SubType = c.SubType;
        in.Default = TFieldDefaultKind::Date;
        ASSERT_TRUE(StoreField(info, *field, in).Ok);
        EXPECT_EQ(field->HasDefault, c.Kept);
        // A kept date default is stored as a marker text between two tabs, not as a date.
        // DefaultKindOf has to recognise that marker, so changing the text on one side only would
        // break the round trip checked below.
        EXPECT_EQ(field->DefaultValue, c.Kept ? QString("\t<дата>\t") : QString());
        EXPECT_EQ(DefaultKindOf(*field), c.Kept ? TFieldDefaultKind::Date : TFieldDefaultKind::None);
    }
}

// Two inputs that could be taken for errors are stored as replacement values instead: subtype 77,
// which type 0 does not offer, becomes 255, and a length that is not a number becomes 0.
TEST(TblEditFieldCheck, SubtypeMissingFromTheListIsStoredAs255)
{
    TTblInfoBase info;
    TTblField* field = info.Fields.Add();
    TFieldPageInput in = TFieldPageInput::Of(*field);
    in.FieldName = "F";
    in.FieldType = 0;
    in.SubType = 77;
    // Text that does not parse as a number must not stop the store; it counts as length 0.
    in.LengthText = "abc";
    ASSERT_TRUE(StoreField(info, *field, in).Ok);
    EXPECT_EQ(field->SubType, 255);
    EXPECT_EQ(field->Length, 0);
}

TEST(TblEditFieldType, DefaultKindsAndControlsPerType)
{
    // These flags have to agree with what CheckField and StoreField accept. Author is open for
    // type 1, unique for types 0 and 1, and date for types 1, 2 and 4/136, so the page does not
    // offer a default that the store would refuse or drop.
    struct {
        int Type, SubType;
        bool Author, Date, Unique;
        // The date choice changes its label with the type: "время" for characters, "RGUID" for
        // 4/136 and "дата" in the other rows, even where the choice is disabled.
        const char* DateCaption;
        bool Length, Memo, SubtypeList;
    } const cases[] = {
        {0, 0, false, false, true, "дата", true, false, true},
        {1, 0, true, true, true, "время", true, true, true},
        {2, 0, false, true, false, "дата", false, false, true},
        {3, 0, false, false, false, "дата", false, false, false},
        {4, 136, false, true, false, "RGUID", true, false, true},
        {4, 133, false, false, false, "дата", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type * 1000 + c.SubType);
        const TFieldTypeUi ui = ApplyFieldType(c.Type, c.SubType);
        EXPECT_EQ(ui.AuthorEnabled, c.Author);
        EXPECT_EQ(ui.DateEnabled, c.Date);
        EXPECT_EQ(ui.UniqueEnabled, c.Unique);
        EXPECT_EQ(ui.DateCaption, QString::fromUtf8(c.DateCaption));
        EXPECT_EQ(ui.LengthEnabled, c.Length);
        EXPECT_EQ(ui.MemoVisible, c.Memo);
        EXPECT_EQ(ui.SubtypeEnabled, c.SubtypeList);
        // There is no column for the decimals because they are the exact opposite of the memo
        // control: one of the two is visible in each row.
        EXPECT_EQ(ui.DecimalsVisible, !c.Memo);
    }
}

// ---- indexes

TEST(TblEditIndex, NamesAndPrimary)
{
    // The rows run in order against the same two indexes. The first index holds the name "PK_T"
    // and the primary flag, the second is the one being edited, and a successful store stays in
    // place for the rows that follow.
    TTblInfoBase info;
    TTblIndex* first = info.Indexes.Add();
    first->IndexName = "PK_T";
    first->Primary = true;
    TTblIndex* second = info.Indexes.Add();

    struct {
        const char* Title;
        QString Name;
        bool Primary;
        bool Ok;
        // Compared in full here, unlike the field cases. The last row reuses "BY_NAME", which the
        // first row has already stored in the second index, so it also shows that an index may
        // keep its own name: the refusal is about the primary flag.
        QString Message;
    } const cases[] = {
        {"lower case stored upper", " by_name ", false, true, ""},
        {"empty", " ", false, false, "Не задано имя индекса"},
        {"taken", "pk_t", false, false, "Имя индекса уже используется."},
        {"second primary", "BY_NAME", true, false, "Уже есть первичный индекс!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        // The page is read again from the index on each pass, so an input left over from a refused
        // row cannot leak into the next one.
        TIndexPageInput in = TIndexPageInput::Of(*second, 4);
        in.Name = c.Name;
        in.Primary = c.Primary;
        const TTblEditCheck check = StoreIndex(info, *second, in);
        EXPECT_EQ(check.Ok, c.Ok);
        EXPECT_EQ(check.Message, c.Message);
        // The name is looked at only after a successful store. For " by_name " that means trimmed
        // and upper-cased.
        if (c.Ok)
            EXPECT_EQ(second->IndexName, "BY_NAME");
    }
    // Primary locks the unique keys.
    TIndexPageInput in = TIndexPageInput::Of(*first, 4);
    // The page still says primary, because Of read that from the first index. StoreIndex does not
    // refuse the cleared box; it overrides it and the index stays unique.
    in.Unique = false;
    ASSERT_TRUE(StoreIndex(info, *first, in).Ok);
    EXPECT_TRUE(first->Unique);
}

TEST(TblEditIndex, PageByServerType)
{
    // The server type decides which controls are open. Types 1 and 2 (dBASE and FoxPro) have the
    // file and the key kind, type 0 (Paradox) has just the case box, and the SQL types 3, 4 and 7
    // have none of the three.
    struct {
        int Type;
        bool File, KeyKind, Case;
    } const cases[] = {{0, false, false, true}, {1, true, true, true}, {2, true, true, true},
                       {3, false, false, false}, {4, false, false, false}, {7, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        const TIndexPageUi ui = IndexPageUi(c.Type);
        EXPECT_EQ(ui.FileEnabled, c.File);
        EXPECT_EQ(ui.KeyKindEnabled, c.KeyKind);
        EXPECT_EQ(ui.CaseEnabled, c.Case);
    }
    TTblIndex index;
    // The stored flag is true for both reads below. Of masks it by the server type, so type 4
    // shows it as off even though the index itself has it set.
    index.CaseInsensitive = true;
    EXPECT_FALSE(TIndexPageInput::Of(index, 4).CaseInsensitive);
    EXPECT_TRUE(TIndexPageInput::Of(index, 255).CaseInsensitive);  // none chosen counts as -1
}

TEST(TblEditIndex, IndexModeBoxes)
{
    // A mode is split into an opening box and a creation box and joined again. Getting all four
    // modes back proves that no two of them share the same pair of boxes.
    for (int mode = 0; mode <= 3; ++mode)
        EXPECT_EQ(IndexModeOf(IndexModeAtOpening(mode), IndexModeAtCreation(mode)), mode);
}

// ---- table page helpers

TEST(TblEditTable, DisplayTextAndServerKinds)
{
    // The alias is what stands before the bracketed caption. Without a bracket, or with nothing
    // before it, the result is empty and not the text itself, so "REE" typed alone gives no alias.
    EXPECT_EQ(AliasOfDisplayText("REE - [Реестр]"), "REE");
    EXPECT_EQ(AliasOfDisplayText("[x]"), "");
    EXPECT_EQ(AliasOfDisplayText("REE"), "");
    // Both spellings of InterBase lead to code 4. An unknown kind gives -1, the same value that
    // stands for no selection in the list below.
    struct {
        const char* Kind;
        int Code;
    } const kinds[] = {{"MSSQL", 3}, {"INTERBASE", 4}, {"INTRBASE", 4}, {"SYBASE", 5}, {"ORACLE", 7}, {"DB2", -1}};
    for (const auto& k : kinds)
        EXPECT_EQ(ServerTypeOfKind(k.Kind), k.Code) << k.Kind;

    // The selection does not simply repeat the second argument. In the four-entry list 1 stays 1,
    // for a STANDARD alias 4 turns into -1, and for the INTRBASE driver 0 turns into 4, the code
    // ServerTypeOfKind gives for that kind.
    EXPECT_EQ(FillDbmsList({false, "", ""}, 1).Items.size(), 4u);
    EXPECT_EQ(FillDbmsList({false, "", ""}, 1).Selected, 1);
    const TDbmsList desk = FillDbmsList({true, "STANDARD", ""}, 4);
    EXPECT_TRUE(desk.StandardAlias);
    EXPECT_EQ(desk.Selected, -1);
    const TDbmsList sql = FillDbmsList({true, "FIREBIRD", "INTRBASE"}, 0);
    EXPECT_EQ(sql.Items.size(), 5u);
    EXPECT_EQ(sql.Selected, 4);
}

// ---- saving into TBLMAN.DAT

class TblEditSaveTest : public TblFixture {
protected:
    // Builds a catalogue of two tables for each test. ORDERS is the one being edited; CLIENTS is
    // there to be collided with, by alias and by physical name.
    void SetUp() override
    {
        dat = MakeDat("TBLMAN.DAT", -1, {{"ORDERS", "Заказы", {"ID"}}, {"CLIENTS", "Клиенты", {"ID"}}});
        man.SetUsePriorities(false);
        man.SetDatFiles({{dat, 0}});
        // CLIENTS lives in TALVEK under the physical name "T_CLI", created automatically.
        TTblInfo clients;
        // The entry is read into a local description, changed and saved back, so the clash comes
        // from the stored catalogue and not from an object the test holds.
        man.GetItemTblInfo(man.FindItem("CLIENTS"), clients);
        clients.DbAlias = "TALVEK";
        clients.TableName = "T_CLI";
        clients.AutoCreate = true;
        man.SaveTblInfo(clients, false);
        // Must come after the save above, so that audit holds only what the test itself causes.
        // The working copy test relies on this when it expects no entries before Save and exactly
        // one after it.
        audit.clear();
    }

    // StoreTablePage takes a whole page, so a test starts from the values in the description and
    // changes one or two. Beginning with a blank page would put the alias and the database at risk
    // as well.
    TTblPageInput PageOf(const TTblInfo& info)
    {
        TTblPageInput page;
        page.Alias = info.Alias;
        page.Caption = info.Caption;
        page.DbAlias = info.DbAlias;
        page.TableName = info.TableName;
        page.ServerType = info.ServerType;
        page.AutoCreate = info.AutoCreate;
        return page;
    }

    TTblMan man;
    QString dat;
};

// The three checks run as alias, physical name, database. Each row expects the control of the
// first one that fails, or None when the whole chain passes.
TEST_F(TblEditSaveTest, TableChecksInOrder)
{
    struct {
        const char* Title;
        QString Alias;
        QString TableName;
        // A physical name may occur twice as long as one of the two tables is created by hand.
        // CLIENTS is automatic from SetUp, so "t_cli" clashes with the flag on, while "T_CLI"
        // passes with it off.
        bool AutoCreate;
        QString Db;
        TTblEditControl Failed;
        QString Message;
    } const cases[] = {
        {"empty alias", "  ", "T_ORD", true, "TALVEK", TTblEditControl::TblAlias, "Не задан псевдоним таблицы."},
        {"alias of another entry in other case", "clients", "T_ORD", true, "TALVEK", TTblEditControl::TblAlias,
         "Псевдоним 'clients' уже используется.\nВведите другое имя!"},
        {"physical name twice, both automatic", "ORDERS", "t_cli", true, "TALVEK", TTblEditControl::TblName,
         "Имя таблицы 't_cli' уже используется.\nВведите другое имя, либо снимите флажок \"Создавать таблицу в "
         "автоматическом режиме\""},
        {"physical name twice, this one manual", "ORDERS", "T_CLI", false, "TALVEK", TTblEditControl::None, ""},
        {"empty database", "ORDERS", "T_ORD", true, " ", TTblEditControl::DbAlias, "Не задана база данных"},
        {"unknown database", "ORDERS", "T_ORD", true, "NOWHERE", TTblEditControl::DbAlias,
         "Неизвестная база данных 'NOWHERE'"},
        {"own alias passes", "orders", "T_ORD", true, "TALVEK", TTblEditControl::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TTblEditor editor(&man);
        // The question of which databases exist is answered by this hook, so the test needs no
        // real database list: TALVEK is known and NOWHERE is not.
        editor.IsKnownDatabase = [](const QString& name) { return name == "TALVEK"; };
        TTblInfo info;
        man.GetItemTblInfo(man.FindItem("ORDERS"), info);
        // Puts ORDERS into the same database as CLIENTS. The change is made in the local
        // description that the editor loads; the catalogue keeps its own value.
        info.DbAlias = "TALVEK";
        editor.Load(info);
        // The rows are const, so the checks get copies, and a row stays as written whatever a
        // check does to its argument.
        QString alias = c.Alias, name = c.TableName, db = c.Db;
        TTblEditCheck check = editor.CheckTableAlias(alias);
        // A later check must not run after a failure, or its result would replace the first
        // message.
        if (check.Ok)
            check = editor.CheckTableName(name, c.AutoCreate);
        if (check.Ok)
            check = editor.CheckDatabase(db);
        EXPECT_EQ(check.Control, c.Failed);
        EXPECT_EQ(check.Message, c.Message);
    }
}

// Edits collect in the editor and go out in one piece. Until Save, the file bytes, the audit and
// the catalogue entry must all be as they were.
TEST_F(TblEditSaveTest, WorkingCopyReachesTheFileOnlyOnSave)
{
    TTblEditor editor(&man);
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("ORDERS"), info);
    editor.Load(info);
    EXPECT_FALSE(editor.Changed());
    // The whole file is kept as bytes, so a write to any part of it shows up in the comparison,
    // not just one to the table name.
    const QByteArray before = [&] {
        QFile f(dat);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    TTblPageInput page = PageOf(editor.Info());
    // Plays a user typing the name letter by letter, with a store after each step. Writing
    // straight through would leave five changes behind, the first four with half-typed names.
    for (const QString& typed : {"T", "T_", "T_O", "T_OR", "T_ORD"}) {
        page.TableName = typed;
        editor.StoreTablePage(page);
        editor.MarkChanged();
    }
    QFile f(dat);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The handle is released before Save has to write to the same file.
    f.close();
    EXPECT_TRUE(audit.isEmpty());
    EXPECT_EQ(man.GetTblInfo("ORDERS")->TableName, "ORDERS");

    // One Save gives one audit entry, however many stores came before it. It also clears Changed,
    // sets Saved and fills in the time of the change.
    editor.Save();
    EXPECT_FALSE(editor.Changed());
    EXPECT_TRUE(editor.Saved());
    EXPECT_EQ(audit.size(), 1);
    EXPECT_EQ(man.GetTblInfo("ORDERS")->TableName, "T_ORD");
    EXPECT_FALSE(man.GetTblInfo("ORDERS")->ChangedAt.isEmpty());
}

TEST_F(TblEditSaveTest, NothingSelectedServerTypeStores255)
{
    TTblEditor editor(&man);
    TTblInfo info;
    man.GetItemTblInfo(man.FindItem("ORDERS"), info);
    editor.Load(info);
    TTblPageInput page = PageOf(editor.Info());
    // -1 means that no server type is selected. The field is one unsigned byte, where -1 becomes
    // 255, so readers have to treat 255 as "none".
    page.ServerType = -1;
    // The page holds the display text; only the alias before the bracket, "REE", may reach the
    // stored table type.
    page.TypeText = "REE - [Реестр]";
    // Switched on here and yet expected to be off after the save: for this page the flag is not
    // taken over as given.
    page.RefreshBeforeEdit = true;
    editor.StoreTablePage(page);
    editor.Save();
    const auto read = man.GetTblInfo("ORDERS");
    EXPECT_EQ(read->ServerType, 255);
    EXPECT_EQ(read->TableType, "REE");
    EXPECT_FALSE(read->RefreshBeforeEdit);
}

} // namespace

namespace {

// Names are matched for the whole list before aliases are tried. With one pass per field, an alias
// could take a source that a later field matches by its own name.
TEST(TblRestructPairing, NamesFirstThenAliases)
{
    struct {
        const char* Title;
        // Aliases runs parallel to Dest, one alias for each target field. Source holds the field
        // names of the old table.
        QStringList Dest, Aliases, Source;
        // One entry per target field: the position of its source, or -1 if there is none. For
        // "TITLE" with the alias "NAME", no source has that name, the alias finds source 1, and
        // the map becomes 0, 1.
        std::vector<int> Map;
        // One entry per source field, 1 once it is taken. In the fourth row "A" takes source 0 by
        // name, so the alias "A" of "A2" finds it used and gets -1, and "Z" stays at 0.
        std::vector<int> Usage;
    } const cases[] = {
        {"equal names", {"ID", "NAME"}, {"ID", "NAME"}, {"name", "id"}, {1, 0}, {1, 1}},
        {"renamed field found by its alias", {"ID", "TITLE"}, {"ID", "NAME"}, {"ID", "NAME"}, {0, 1}, {1, 1}},
        {"a name wins over another field's alias", {"NAME", "TITLE"}, {"NAME", "NAME"}, {"NAME"}, {0, -1}, {1}},
        {"an alias takes only an unused source", {"A", "A2"}, {"X", "A"}, {"A", "Z"}, {0, -1}, {1, 0}},
        {"nothing in common", {"ID"}, {"ID"}, {"OTHER"}, {-1}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TTblRestruct r;
        r.DestFields = c.Dest;
        r.SourceFields = c.Source;
        // Both field lists must be set before this call, because the map and the usage are worked
        // out from them.
        r.MapByNameThenAlias(c.Aliases);
        EXPECT_EQ(r.FieldMap, c.Map);
        EXPECT_EQ(r.SourceUsage, c.Usage);
    }
}

} // namespace

#include "dataset/XTableError.h"
#include "tables/TblIndexDesc.h"

namespace {

// The order of the calls matters: the key field numbers expected below follow the order in which
// the fields were added.
void AddField(TTblInfoBase& info, const char* name, int type, int length = 10, int decimals = 0)
{
    TTblField* f = info.Fields.Add();
    f->FieldName = f->Alias = name;
    f->FieldType = uint8_t(type);
    f->Length = length;
    f->Decimals = decimals;
}

TEST(TblIndexDescTest, DescriptorsByServerType)
{
    // Types 1 and 2 describe an index as a tag inside a table file, so Name is the file ("T.MDX"
    // or "T.CDX") and Tag is the index name. Type 0 puts the index name into Name, or leaves it
    // empty for a primary index.
    struct {
        const char* Title;
        int ServerType;
        QString Keys;
        bool Primary;
        bool Expression;
        // Several xBase fields are joined into an expression. KOD is characters and stays as it
        // is, DATA is a date and goes through DTOS, and SUMMA with length 15 and 2 decimals
        // becomes STR(SUMMA,15,2), which gives KOD+DTOS(DATA)+STR(SUMMA,15,2).
        QString Name, Tag, KeyExpression;
        // Filled when the key is made of plain fields, and left empty when an expression is used.
        // " DATA ;; KOD" gives 2, 1: blanks are trimmed, the empty piece is skipped and the order
        // of the key is kept, not that of the table.
        std::vector<int> KeyFields;
        // Kept apart from Primary because the two can differ: an xBase index marked as primary
        // comes out without the flag, a Paradox one with it.
        bool DescPrimary;
    } const cases[] = {
        {"xBase example", 1, "KOD;DATA;SUMMA", false, false, "T.MDX", "IX", "KOD+DTOS(DATA)+STR(SUMMA,15,2)", {},
         false},
        {"xBase one numeric field is a field index", 2, "SUMMA", false, false, "T.CDX", "IX", "", {3}, false},
        {"xBase primary gives no primary flag", 1, "KOD", true, false, "T.MDX", "IX", "", {1}, false},
        {"Paradox primary is unnamed", 0, "KOD;DATA", true, false, "", "", "", {1, 2}, true},
        {"Paradox secondary", 0, " DATA ;; KOD", false, false, "IX", "", "", {2, 1}, false},
        {"expression copied", 0, "UPPER(KOD)", false, true, "IX", "", "UPPER(KOD)", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TTblInfoBase info;
        info.Alias = info.TableName = "T";
        info.ServerType = uint8_t(c.ServerType);
        AddField(info, "KOD", 1);
        AddField(info, "DATA", 2);
        AddField(info, "SUMMA", 0, 15, 2);
        TTblIndex index;
        index.IndexName = "IX";
        index.KeyFields = c.Keys;
        index.Primary = c.Primary;
        index.KeyIsExpression = c.Expression;
        TTblIndexDesc desc;
        FillIndexDesc(info, index, desc, 1);  // field numbers from 1, as the desktop objects ask
        EXPECT_EQ(desc.Name, c.Name);
        EXPECT_EQ(desc.TagName, c.Tag);
        EXPECT_EQ(desc.KeyExpression, c.KeyExpression);
        EXPECT_EQ(desc.KeyFields, c.KeyFields);
        EXPECT_EQ(desc.Primary, c.DescPrimary);
        EXPECT_TRUE(desc.Maintained);
    }
}

// Four different causes end in the same exception type and the same text, which names the table by
// its alias.
TEST(TblIndexDescTest, WhatCannotBeFilledRaisesTheDescriptionError)
{
    struct {
        const char* Title;
        int ServerType;
        // "KOD;" repeated 17 times names 17 fields, one more than the limit in the title. The
        // piece after the last semicolon is empty and adds no field.
        QString Keys;
        QString IndexName;
    } const cases[] = {
        {"unknown field", 0, "NOPE", "IX"},
        {"logical field in an xBase key", 1, "KOD;FLAG", "IX"},
        {"tag name too long", 1, "KOD", QString(32, u'X')},
        {"more than 16 fields", 0, QString("KOD;").repeated(17), "IX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TTblInfoBase info;
        info.Alias = "ORDERS";
        info.ServerType = uint8_t(c.ServerType);
        AddField(info, "KOD", 1);
        AddField(info, "FLAG", 3);
        TTblIndex index;
        index.IndexName = c.IndexName;
        index.KeyFields = c.Keys;
        TTblIndexDesc desc;
        try {
            FillIndexDesc(info, index, desc, 1);
            // Reached only when nothing was thrown. ADD_FAILURE records the miss and lets the loop
            // go on to the remaining rows.
            ADD_FAILURE() << "no error";
        } catch (const EXTableError& e) {
            // what() returns narrow bytes, so the Russian text is decoded from UTF-8 before it is
            // compared.
            EXPECT_EQ(QString::fromUtf8(e.what()), "Ошибка в описании таблицы 'ORDERS'");
        }
    }
}

// FillIndexDesc changes the index it is given, not just the descriptor, so the expectations look
// at the index after the call.
TEST(TblIndexDescTest, SqlTypesAdjustTheIndex)
{
    for (int type : {3, 4, 5, 7}) {
        SCOPED_TRACE(type);
        TTblInfoBase info;
        info.ServerType = uint8_t(type);
        AddField(info, "KOD", 1);
        TTblIndex index;
        index.IndexName = "PK";
        index.KeyFields = "KOD";
        index.Primary = true;
        index.CaseInsensitive = true;
        TTblIndexDesc desc;
        FillIndexDesc(info, index, desc, 1, false, true);
        EXPECT_FALSE(index.CaseInsensitive);
        // InterBase (4) and Oracle (7) keep the primary flag; Microsoft SQL (3) and SyBase (5)
        // lose it. Case insensitivity is cleared for all four.
        EXPECT_EQ(index.Primary, type == 4 || type == 7);
    }
}

} // namespace
