// Template markers: parsing and writing every kind, the data-source texts of
// table markers run on a real embedded Firebird (values always literals or
// bound parameters), the run's row lists, and removing a folder tree.
#include "../ChildAnswer.h"
#include "../ReadOnlyLetter.h"
#include "../tables/StructureFixture.h"

#include "configbase/ConfigBase.h"
#include "evaluator/Evaluate.h"
#include "printforms/PrintMarkers.h"
#include "printforms/PrtMasob.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace printmarkers_test {

// Bar splits the pieces inside a table marker's data-source text, while Sep splits the parts of a
// whole marker. A source text full of Bars therefore still travels as one part of its marker.
const QString Bar(QChar(0x00A6));
const QString Sep(QChar(0x00BB));

// An empty part is kept as two neighbouring Seps, so a case can leave a field blank without
// shifting the parts behind it.
QString M(const QStringList& parts)
{
    return parts.join(Sep);
}

TEST(PrintMarkers, ParsingByKind)
{
    // The four flags say which item kinds must accept the text. A row with four false values must
    // be refused by every parser.
    struct TCase {
        QString Text;
        bool Fml, Table, FmlTable, Image;
    };
    // The rows pin down how strict the match is. Letter case of the first two parts does not
    // matter, a Fml marker with four parts is refused while one with five passes, and a table
    // marker with an empty fourth part is refused. "Tables" still counts as a table marker, but
    // "FmlTables" is not a FmlTable. An ASCII "|" does not separate parts.
    const std::vector<TCase> cases = {
        {M({"TVSQL", "fml", "A", "B", "C"}), true, false, false, false},
        {M({"tvsql", "Fml", "A", "B"}), false, false, false, false},
        {M({"tvsql", "TableReg(x)", "L", "S", "F", "3"}), false, true, false, false},
        {M({"tvsql", "Table", "L", "", "F"}), false, false, false, false},
        {M({"TvSql", "tablereg", "L", "S", "F"}), false, true, false, false},
        {M({"tvsql", "FmlTable", "N", "F"}), false, false, true, false},
        {M({"tvsql", "FmlTables", "N", "F"}), false, false, false, false},
        {M({"tvsql", "Tables", "L", "S", "F"}), false, true, false, false},
        {M({"tvsql", "Image", "0", "PIC"}), false, false, false, true},
        {M({"tvsql", "Image", "PIC"}), false, false, false, false},
        {M({"tvsq", "Fml", "A", "B", "C"}), false, false, false, false},
        {"tvsql|Fml|A|B|C", false, false, false, false},
    };
    // Items are built anew for each text, so a successful parse cannot colour the next case.
    for (const TCase& c : cases) {
        TPrintFmlItem fml("", "", "", "");
        TPrintTableItem table("", "", "", 2, "");
        TPrintFmlTableItem fmlTable("", "");
        TPrintImageItem image("", false);
        EXPECT_EQ(fml.ParseMarker(c.Text), c.Fml) << c.Text.toStdString();
        EXPECT_EQ(table.ParseMarker(c.Text), c.Table) << c.Text.toStdString();
        EXPECT_EQ(fmlTable.ParseMarker(c.Text), c.FmlTable) << c.Text.toStdString();
        EXPECT_EQ(image.ParseMarker(c.Text), c.Image) << c.Text.toStdString();
    }
}

TEST(PrintMarkers, TableMarkerFields)
{
    // A null Kind means that the second part must come back unchanged as the kind. An empty Source
    // means that the source text is not compared.
    struct TCase {
        QString Text;
        const char* Kind;
        const char* Option;
        int Row;
        QString Source;
    };
    // "TableReg(x)" with a last part of "3" gives kind TableReg, option x and row 3. A row that is
    // missing, zero, negative or not a number becomes 2. Parentheses are split off as an option
    // only when they stand before the first Bar and in the right order, so "(x)" behind a Bar
    // stays in the source text and "Table)(x" stays whole.
    const std::vector<TCase> cases = {
        {M({"tvsql", "TableReg(x)", "L", "S", "F", "3"}), "TableReg", "x", 3, ""},
        {M({"tvsql", "TableReg(x)", "L", "S", "F", "0"}), "TableReg", "x", 2, ""},
        {M({"tvsql", "TableReg", "L", "S", "F", "-1"}), "TableReg", "", 2, ""},
        {M({"tvsql", "TableReg", "L", "S", "F"}), "TableReg", "", 2, ""},
        {M({"tvsql", "TableReg", "L", "S", "F", "abc"}), "TableReg", "", 2, ""},
        {M({"tvsql", "TableSQL" + Bar + "P1" + Bar + "<{A}>", "L", "S", "F"}), nullptr, "", 2,
         Bar + "P1" + Bar + "<{A}>"},
        {M({"tvsql", "TableReg" + Bar + "(x)", "L", "S", "F"}), nullptr, "", 2, Bar + "(x)"},
        {M({"tvsql", "Table)(x", "L", "S", "F"}), "Table)(x", "", 2, ""},
    };
    for (const TCase& c : cases) {
        // Row 7 and kind "old" differ from every expected value, so the default row 2 has to be
        // set by the parse itself and cannot be left over from the constructor.
        TPrintTableItem item("", "", "", 7, "old");
        ASSERT_TRUE(item.ParseMarker(c.Text)) << c.Text.toStdString();
        const QString kind = c.Kind ? QString::fromUtf8(c.Kind) : c.Text.split(Sep).at(1);
        EXPECT_EQ(item.Kind, kind) << c.Text.toStdString();
        EXPECT_EQ(item.Option, QString::fromUtf8(c.Option)) << c.Text.toStdString();
        EXPECT_EQ(item.TemplateRow, c.Row) << c.Text.toStdString();
        EXPECT_EQ(item.ListName, "L");
        EXPECT_EQ(item.SourceName, "S");
        EXPECT_EQ(item.FormText, "F");
        if (!c.Source.isEmpty())
            EXPECT_EQ(item.SourceText(), c.Source);
    }
    // A refused marker must leave the item as it was, so a caller can try a text on an item
    // without losing its fields.
    TPrintTableItem kept("L0", "S0", "F0", 5, "K0");
    EXPECT_FALSE(kept.ParseMarker(M({"tvsql", "Table", "L", "", "F"})));
    EXPECT_EQ(kept.SourceName, "S0");
    EXPECT_EQ(kept.TemplateRow, 5);
}

TEST(PrintMarkers, WrittenTextsParseBack)
{
    // The constructor takes the formula first and the label second, but the marker writes the
    // label before the formula. The description has no part in the marker, so it is empty after
    // reading back.
    TPrintFmlItem fml("SUM*2", "ИТОГ", "2;,", "описание");
    EXPECT_EQ(fml.MarkerText(), M({"tvsql", "Fml", "ИТОГ", "SUM*2", "2;,"}));
    TPrintFmlItem fmlBack("", "", "", "");
    ASSERT_TRUE(fmlBack.ParseMarker(fml.MarkerText()));
    EXPECT_EQ(fmlBack.Label, fml.Label);
    EXPECT_EQ(fmlBack.Formula, fml.Formula);
    EXPECT_EQ(fmlBack.Options, fml.Options);
    EXPECT_EQ(fmlBack.Description, QString());

    // The kind carries its source text with it, and the Bars inside must survive the round trip.
    TPrintTableItem table("L", "S", "F", 4, "TableSQL" + Bar + "P" + Bar + "1");
    table.Option = "q.dat";  // not written back
    TPrintTableItem tableBack("", "", "", 2, "");
    ASSERT_TRUE(tableBack.ParseMarker(table.MarkerText()));
    EXPECT_EQ(tableBack.Kind, table.Kind);
    EXPECT_EQ(tableBack.TemplateRow, 4);
    EXPECT_EQ(tableBack.Option, QString());
    // An option survives writing only when it is spelled inside Kind: "TableSQL(q.dat)" is written
    // as it stands, and the parse then splits it into kind TableSQL and option q.dat.
    table.Kind = "TableSQL(q.dat)";
    ASSERT_TRUE(tableBack.ParseMarker(table.MarkerText()));
    EXPECT_EQ(tableBack.Option, "q.dat");
    EXPECT_EQ(tableBack.Kind, "TableSQL");

    const TPrintFmlTableItem column("N", "A+B");
    TPrintFmlTableItem columnBack("", "");
    ASSERT_TRUE(columnBack.ParseMarker(column.MarkerText()));
    EXPECT_EQ(columnBack.Name, "N");
    EXPECT_EQ(columnBack.Formula, "A+B");

    struct TImage {
        QString Part3;
        bool InTable;
    };
    // Only the exact text "0" puts an image outside a table; an empty part, "1" and even "00" put
    // it inside. Each item starts with the opposite value, so the parse has to set the flag.
    for (const TImage& c : std::vector<TImage>{{"0", false}, {"", true}, {"1", true}, {"00", true}}) {
        TPrintImageItem image("", !c.InTable);
        ASSERT_TRUE(image.ParseMarker(M({"tvsql", "Image", c.Part3, "PIC"})));
        EXPECT_EQ(image.InTable, c.InTable) << c.Part3.toStdString();
        EXPECT_EQ(image.PlaceName, "PIC");
    }
    EXPECT_EQ(TPrintImageItem("PIC", true).MarkerText(), M({"tvsql", "Image", "1", "PIC"}));
    EXPECT_EQ(TPrintImageItem("PIC", false).MarkerText(), M({"tvsql", "Image", "0", "PIC"}));
}

// GOODS on Firebird with a table catalogue and a table-form catalogue of
// its own, and formulas whose values try to leave their literals.
class MarkerSources : public TStructureFixture {
protected:
    MarkerSources()
    {
        MakeOldTable(3);
        // The doubled quote is SQL escaping, so the stored name is O'Neil with one apostrophe.
        // With this row GOODS holds four rows, the number the tests without a condition expect.
        Db.Exec("INSERT INTO GOODS (NAME) VALUES ('O''Neil')");
        Release();
        const QString tblDat = Dir.filePath("tbl.dat");
        {
            // The inner block ends the catalogue file's use here before the table manager loads it
            // below.
            TConfigBase base;
            EXPECT_TRUE(base.Create(tblDat, 512));
            base.SetVersion(86, QStringLiteral("TB"));
            base.SetPriority(50);
            Old.WriteParts(base, -1, false);
            base.Close();
        }
        // The managers are global and shared with other tests. Freeing them first keeps entries
        // loaded earlier out of this catalogue.
        FreeGlobalTblMan();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tblDat, 50}});
        GlobalTblMan().LoadCatalog();
        const QString tfDat = Dir.filePath("tf.dat");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(tfDat, 512));
            base.SetVersion(86, QStringLiteral("TF"));
            TTfInfo tf;
            tf.Alias = "GOODS_FORM";
            // TblAlias ties the form to the GOODS table; opening a row list by GOODS_FORM relies
            // on this link.
            tf.TblAlias = "GOODS";
            tf.WriteParts(base, -1, false);
            base.Close();
        }
        FreeGlobalTfMan();
        GlobalTfMan().AddDatFile(tfDat, 50);
        GlobalTfMan().LoadCatalog();

        auto* scope = new TEvIdsBF(QStringLiteral("V"), QString());
        // ONEIL holds a quote that breaks a carelessly built literal. WIDE tries to close its
        // literal and add a condition that is true for every row. SECOND is a plain name found in
        // one row.
        scope->Add(new TEvIdConst("ONEIL", "", QStringLiteral("O'Neil"), QString()));
        scope->Add(new TEvIdConst("WIDE", "", QStringLiteral("x' OR 1=1"), QString()));
        scope->Add(new TEvIdConst("SECOND", "", QStringLiteral("товар 2"), QString()));
        // The last argument is true here, where the scope comes from a bare new. It is false in
        // the prefix test below, where a unique_ptr keeps the scope.
        Ev.AddIds(scope, true, true);
    }
    ~MarkerSources() override
    {
        // The destructor body runs before the members are destroyed, so both managers go while the
        // catalogue files in Dir still exist.
        FreeGlobalTfMan();
        FreeGlobalTblMan();
    }
    int Count(const QString& select) { return Column(select).size(); }

    // The columns a table form adds are no columns of the table.
    struct TKinds : ITblFieldKinds {
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } Kinds;
    // It holds the address of Kinds, so it must be declared after it: members are destroyed in
    // reverse order, and the registration ends before the object it points to.
    TServiceScope<ITblFieldKinds> KindsScope{&Kinds};
    QTemporaryDir Dir;
    TEvaluate Ev{QString(), 0x12, false};
};

TEST_F(MarkerSources, TableRegTextSelectsRows)
{
    struct TCase {
        QString Source;
        int Rows;
    };
    // The condition comes in two spellings, free text after ";" and a list of field, operator and
    // value split by Bars. In both, <{...}> marks a formula whose value becomes a literal. ONEIL
    // must find its one row in spite of the quote, and an empty source selects all four rows.
    const std::vector<TCase> cases = {
        {";NAME=<{ONEIL}>", 1},
        {";NAME=<{WIDE}>", 0},  // one literal: the condition is not widened
        {";NAME=<{SECOND}>", 1},
        {Bar + QStringList{"", "NAME", "=", "<{ONEIL}>"}.join(Bar), 1},
        {Bar + QStringList{"", "NAME", "=", "<{WIDE}>"}.join(Bar), 0},
        {"", 4},
    };
    for (const TCase& c : cases) {
        const TPrintTableItem item("L", "GOODS", "", 2, "TableReg" + c.Source);
        // The text is not compared but run on the database, so quoting is judged by the rows that
        // come back.
        const QString select = item.ConditionSelect(Old, Ev);
        EXPECT_EQ(Count(select), c.Rows) << select.toStdString();
    }
}

TEST_F(MarkerSources, TableRegTextRestrictsTheDataSetByKey)
{
    // The source works with and without a leading Bar. The value is a bare formula name here,
    // without the <{...}> of a condition.
    for (const QString& source : {Bar + "NAME" + Bar + "ONEIL", "NAME" + Bar + "WIDE"}) {
        TXTable table;
        table.LoadTableAlias("GOODS");
        // The key field is named before the table is opened; the restriction's value is put in
        // afterwards, on the open table.
        table.Restriction.KeyFields[0] = "NAME";
        table.Restriction.NumKeyFields = 1;
        table.Open();
        const TPrintTableItem item("L", "GOODS", "", 2, "TableReg" + source);
        item.ApplyKeyRestriction(table, Ev);
        int rows = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++rows;
        EXPECT_EQ(rows, source.endsWith("ONEIL") ? 1 : 0) << source.toStdString();
        if (rows == 1) {
            // The counting loop has left the table at its end, so it must go back to the first row
            // before a field is read.
            table.First();
            EXPECT_EQ(table.FieldByName("NAME")->AsString(), "O'Neil");
        }
    }
}

TEST_F(MarkerSources, TableSqlTextBindsParameters)
{
    // One query serves both formulas and is closed in between, so the second value has to replace
    // the first. COUNT returns a row even when nothing matches, which is why N is compared and not
    // the number of rows.
    TQuery q;
    q.DatabaseName = Db.Alias;
    q.SetSQL("SELECT COUNT(*) N FROM GOODS WHERE NAME = :NM");
    struct TCase {
        const char* Formula;
        int Rows;
    };
    for (const TCase& c : {TCase{"ONEIL", 1}, TCase{"WIDE", 0}}) {
        const TPrintTableItem item("L", "S", "", 2,
                                   "TableSQL" + Bar + "NM" + Bar + "<{" + QString::fromUtf8(c.Formula) + "}>");
        item.ApplyQueryParams(q.Params(), Ev);
        q.Open();
        EXPECT_EQ(q.FieldByName("N")->AsInteger(), c.Rows) << c.Formula;
        q.Close();
    }
    // NOPE is no parameter of the SQL text, and the message must name it. The failure line after
    // the call is reached only if nothing was thrown.
    const TPrintTableItem wrong("L", "S", "", 2, "TableSQL" + Bar + "NOPE" + Bar + "1");
    try {
        wrong.ApplyQueryParams(q.Params(), Ev);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверное имя параметра 'NOPE' в запросе");
    }
}

TEST_F(MarkerSources, OtherKindsAreRefused)
{
    const QString reg = "Условие отбора можно использовать только с обычной таблицей (TableReg)";
    const QString sql = "Параметры можно использовать только с SQL запросом (TableSQL)";
    TQuery q;
    q.DatabaseName = Db.Alias;
    q.SetSQL("SELECT * FROM GOODS WHERE NAME = :NM");
    // Neither the table nor the query is opened, as the refusal has to come before any use of the
    // data.
    TXTable table;
    for (const char* kind : {"Table", "tablereg;NAME='x'", "TableSQL", "tablesql", "TABLEREG"}) {
        const TPrintTableItem item("L", "S", "", 2, QString::fromUtf8(kind));
        // The expected outcome follows the kind as the item holds it, and startsWith minds letter
        // case. A plain "Table" is neither of the two and must be refused by all three calls.
        const bool isReg = item.Kind.startsWith("TableReg");
        const bool isSql = item.Kind.startsWith("TableSQL");
        // A call that returns normally is a failure as well; otherwise a missing refusal would
        // pass unnoticed.
        auto refused = [&](const std::function<void()>& call, const QString& message) {
            try {
                call();
                ADD_FAILURE() << kind;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), message) << kind;
            }
        };
        if (!isReg) {
            refused([&] { item.ConditionSelect(Old, Ev); }, reg);
            refused([&] { item.ApplyKeyRestriction(table, Ev); }, reg);
        }
        if (!isSql)
            refused([&] { item.ApplyQueryParams(q.Params(), Ev); }, sql);
    }
}

TEST_F(MarkerSources, RowListOpensByTableFormBeforeTableAlias)
{
    TPrtMasob byForm;
    byForm.TfAlias = "GOODS_FORM";
    byForm.TableAlias = "NOPE";  // would not open: the table form comes first
    byForm.OpenDataSet(true);
    ASSERT_NE(byForm.GetDataSet(), nullptr);
    EXPECT_NE(byForm.TfInfo, nullptr);
    EXPECT_TRUE(byForm.GetDataSet()->Active());
    EXPECT_EQ(byForm.TfInfo->Alias, "GOODS_FORM");

    // With false the data set is created but left closed, and the caller opens it. Without a form
    // alias TfInfo stays null.
    TPrtMasob byTable;
    byTable.TableAlias = "GOODS";
    byTable.OpenDataSet(false);
    ASSERT_NE(byTable.GetDataSet(), nullptr);
    EXPECT_EQ(byTable.TfInfo, nullptr);
    EXPECT_FALSE(byTable.GetDataSet()->Active());
    byTable.GetDataSet()->Open();
    int rows = 0;
    for (byTable.GetDataSet()->First(); !byTable.GetDataSet()->Eof(); byTable.GetDataSet()->Next())
        ++rows;
    EXPECT_EQ(rows, 4);

    // An unknown form does not fall back to the valid table alias. After the exception neither a
    // data set nor a form may be left behind.
    TPrtMasob wrong;
    wrong.TfAlias = "NO_FORM";
    wrong.TableAlias = "GOODS";
    EXPECT_ANY_THROW(wrong.OpenDataSet(true));
    EXPECT_EQ(wrong.GetDataSet(), nullptr);
    EXPECT_EQ(wrong.TfInfo, nullptr);
}

// A row list asked for prefixed names names its places by its table alias.
TEST_F(MarkerSources, RowListNamesItsPlacesByItsTableAlias)
{
    TPrtMasob rows;
    rows.TableAlias = "GOODS";
    rows.BuildFromTblInfo(Old, 2);
    ASSERT_NE(rows.FindMesto("_FIELDS@NAME"), nullptr);
    // The value is stored under the _FIELDS name even though a table alias is set; the prefix
    // comes in only when a scope is created.
    rows.FindMesto("_FIELDS@NAME")->Value = TMValue(QStringLiteral("товар"));
    TPrtMasob bare;
    bare.BuildFromTblInfo(Old, 2);
    bare.FindMesto("_FIELDS@NAME")->Value = TMValue(QStringLiteral("товар"));
    struct Case {
        TPrtMasob* array;
        bool usePrefix;
        bool noUnderscore;
        const char* name;
    };
    // With the prefix, _FIELDS gives way to _GOODS, and "@" and "." both work before the field
    // name. The last flag drops the leading underscore.
    const Case cases[] = {
        {&rows, true, false, "_GOODS@NAME"},  {&rows, true, false, "_GOODS.NAME"},
        {&rows, true, true, "GOODS@NAME"},    {&rows, false, false, "_FIELDS@NAME"},
        {&bare, true, false, "_FIELDS@NAME"},  // no table alias: no prefix
    };
    for (const Case& c : cases) {
        // The scope is declared before the evaluator, so it outlives the evaluator that uses it
        // without owning it.
        std::unique_ptr<TEvIdsBF> scope(c.array->CreateEvIdsOfTypes({1}, true, c.usePrefix, c.noUnderscore));
        TEvaluate evaluator;
        evaluator.AddIds(scope.get(), true, false);
        EXPECT_NO_THROW(evaluator.Calculate(QString::fromUtf8(c.name))) << c.name;
        EXPECT_EQ(evaluator.GetResult().AsString(), QStringLiteral("товар")) << c.name;
    }
    std::unique_ptr<TEvIdsBF> prefixed(rows.CreateEvIdsOfTypes({1}, true, true, false));
    TEvaluate evaluator;
    evaluator.AddIds(prefixed.get(), true, false);
    // The prefixed name replaces the _FIELDS name and does not stand beside it, so a formula with
    // the old name must fail.
    EXPECT_THROW(evaluator.Calculate(QStringLiteral("_FIELDS@NAME")), EEvExcept);
}

// An array that counts the living ones.
class TCountedMasob : public TPrtMasob {
public:
    explicit TCountedMasob(const QString& name)
    {
        Name = name;
        Extra1 = "e1";
        Extra2 = "e2";
        ++Live;
    }
    // The count falls here even when an array is deleted through a base pointer, which lets the
    // test see whether the list freed its arrays.
    ~TCountedMasob() override { --Live; }
    static inline int Live = 0;
};

TEST(PrintRowLists, FindByNameIsCaseSensitiveAndTheListFreesItsArrays)
{
    {
        // The block ends the list's life before the last count is taken. Two arrays share the name
        // GOODS, and the search must return the first one added.
        TTovsList list;
        list.Add(new TCountedMasob("GOODS"));
        list.Add(new TCountedMasob("Lines"));
        list.Add(new TCountedMasob("GOODS"));
        EXPECT_EQ(TCountedMasob::Live, 3);
        EXPECT_EQ(list.FindByName("GOODS"), list[0]);
        EXPECT_EQ(list.FindByName("goods"), nullptr);
        EXPECT_EQ(list.FindByName("Lines"), list[1]);
        EXPECT_EQ(list.FindByName(""), nullptr);

        // The copy is a plain TPrtMasob, so it does not touch the count. It takes over the name
        // and both extra texts, and has no data set of its own.
        TPrtMasob copy(*list[0]);
        EXPECT_EQ(copy.Name, "GOODS");
        EXPECT_EQ(copy.Extra1, "e1");
        EXPECT_EQ(copy.Extra2, "e2");
        EXPECT_EQ(copy.TableAlias, QString());
        EXPECT_EQ(copy.GetDataSet(), nullptr);
    }
    EXPECT_EQ(TCountedMasob::Live, 0);
}

TEST(PrintFiles, DeleteFolderTree)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("tree");
    QDir().mkpath(root + "/a/b/c");
    QDir().mkpath(root + "/.hidden");
    // The files lie at several depths, and one is hidden inside a hidden folder. A removal that
    // passed over hidden entries would find that folder not empty and leave the tree standing.
    for (const char* file : {"/f.txt", "/a/g.txt", "/a/b/c/h.txt", "/.hidden/.x"}) {
        QFile f(root + QString::fromUtf8(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Links inside the tree point outside it: what they point to stays.
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    QFile keep(outside + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QFile::link(outside, root + "/a/link"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", root + "/filelink"));
    // A read-only subfolder holding a link to a read-only file: emptied,
    // and the file keeps its rights and bytes.
    const TReadOnlyLetter letter(outside + "/letter.txt");
    ASSERT_TRUE(letter.Made);
    ASSERT_TRUE(letter.LinkIn(root + "/a/readonly"));

    // As any user: the superuser would meet no read-only folder.
    const TChildAnswer removal = AnswerOfAChild([&] {
        // If file permissions do not bind the process, the read-only case would prove nothing. The
        // different answer then fails the comparison below, so the test does not pass by accident.
        if (!BoundByFilePermissions())
            return QByteArray("rights kept");
        DeleteFolderTree(root);
        return QByteArray("deleted");
    });
    EXPECT_EQ(removal.Answer, "deleted");
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(letter.Unchanged());

    // A link given as the folder goes itself, not its target.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("alias")));
    DeleteFolderTree(dir.filePath("alias"));
    // exists() follows links and would report on the target, so the link itself is asked for.
    EXPECT_FALSE(QFileInfo(dir.filePath("alias")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));

    // An empty path must do nothing at all.
    DeleteFolderTree(QString());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    // Never tried for real: the refusal itself is checked.
    for (const char* path : {"", "   ", "/", "/tmp/..", "//"})
        EXPECT_FALSE(FolderTreeRemovable(QString::fromUtf8(path))) << path;
    // An ordinary existing folder passes the same check, while a path that does not exist is
    // refused like the blank and root paths above.
    EXPECT_TRUE(FolderTreeRemovable(outside));
    EXPECT_FALSE(FolderTreeRemovable(dir.filePath("missing")));
}

}  // namespace printmarkers_test
