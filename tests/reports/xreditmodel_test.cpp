// The template editor's model: its own changed flag, closing, saving
// through the catalogue without the special group, the alias checks, the
// data source rules and the header tree with the total items that refer to
// its columns.
#include "../common/RequestTestUtils.h"
#include "ReportManFixture.h"

#include "queries/QueryInfo.h"
#include "reports/XREditModel.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

// The header names in tree order, sub-levels in brackets.
QString Tree(const TXRHeaderItem* item)
{
    QString text;
    const TXRHeaderLevel* level = item->SubLevel.get();
    for (int i = 0; level && i < level->Count(); ++i) {
        const TXRHeaderItem* sub = level->GetItem(i);
        text += (i ? QStringLiteral(" ") : QString()) + sub->Name;
        if (sub->SubLevel)
            text += QStringLiteral("(") + Tree(sub) + QStringLiteral(")");
    }
    return text;
}

// An item that has lost both references gives a bare "-", which the tests below expect for a
// cleared span.
QString Span(const TXRTotalItem* item)
{
    return item->FirstCellName + QStringLiteral("-") + item->LastCellName;
}

// A template with first-level columns ITEM1..ITEMn.
void Columns(TXRInfo& info, int count)
{
    for (int i = 1; i <= count; ++i) {
        TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
        item->Name = QStringLiteral("ITEM%1").arg(i);
        item->Description = item->Name;
    }
    info.ReorderColumns();
}

// The group is made on first use, so two calls with the same identifier give two lines in one
// group. The returned reference stays valid when more lines are added, because the vector holds
// pointers and not the lines themselves.
TXRTotalLine& AddLine(TXRInfo& info, const QString& group)
{
    TXRGroup* g = info.Groups.FindGroup(group);
    if (!g) {
        g = info.Groups.AddGroup();
        g->Identifier = group;
    }
    g->Lines.push_back(std::make_unique<TXRTotalLine>(g));
    return *g->Lines.back();
}

TXRTotalItem* AddSpan(TXRTotalLine& line, int first, int last)
{
    TXRTotalItem* item = line.AddItem(nullptr, nullptr);
    item->FirstCellName = QStringLiteral("ITEM%1").arg(first);
    item->LastCellName = QStringLiteral("ITEM%1").arg(last);
    return item;
}

TXRGeneralInput Typed(const QString& alias, const QString& caption = QStringLiteral("Отчет"))
{
    TXRGeneralInput input;
    input.Alias = alias;
    input.Caption = caption;
    return input;
}

// Each test gets its own catalogue file with the templates A and B, loaded by man. Message boxes
// are recorded and answered Yes unless a test sets another answer.
class XREditModelTest : public ReportManTest {
protected:
    XREditModelTest()
    {
        file = MakeRepDat("r.dat", 50, {{"A", "первый"}, {"B", "второй"}});
        man.SetMainFile(file, 50);
        man.LoadCatalogue();
    }

    // The model over a stored entry, loaded as the catalogue's editing does.
    void Open(TXREditModel& model, const QString& alias)
    {
        // The manager is set and the template is filled in before Load, and IsNew is cleared, so
        // the model starts out unmodified and a later mark comes from the test.
        model.Man = &man;
        man.LoadReportItem(man.FindReport(alias), model.Info, false);
        model.Info.IsNew = false;
        model.Load();
    }

    std::unique_ptr<TXRInfo> Stored(const QString& alias)
    {
        // A second manager reads the file anew, so the result shows what was really written and
        // not what man or the model still holds in memory.
        TReportMan fresh;
        fresh.SetMainFile(file, 50);
        fresh.LoadCatalogue();
        auto info = std::make_unique<TXRInfo>();
        fresh.LoadReport(alias, *info, false);
        return info;
    }

    QString file;
    TBoxRecorder boxes{IDYES};
};

// The result codes are 1 for closed as OK, 2 for closed as cancelled and 0 for staying open.
// OkResult does not ask, CloseResult asks when the model is modified.
TEST_F(XREditModelTest, ClosingAndSaving)
{
    {
        SCOPED_TRACE("a stored template closed at once ends OK unasked");
        TXREditModel model;
        Open(model, "A");
        EXPECT_FALSE(model.Modified());
        EXPECT_EQ(model.CloseResult(Typed("A")), 1);
        EXPECT_EQ(model.OkResult(Typed("A")), 1);
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    {
        SCOPED_TRACE("a new one is marked and saves on OK though nothing was typed");
        TXREditModel model(&man);
        // The entry is added without an alias; the typed alias gives it one at the first save.
        model.Info.Item = man.GetItems().AddNew(1, QString());
        model.Info.IsNew = true;
        model.Load();
        EXPECT_TRUE(model.Modified());
        EXPECT_EQ(model.OkResult(Typed("NEW1", "новый")), 1);
        EXPECT_FALSE(model.Modified());
        EXPECT_EQ(Stored("NEW1")->Caption, "новый");
        EXPECT_FALSE(model.Info.ChangedAt.isEmpty());
        // A rename after the first save renames the stored template, not a second copy.
        model.MarkChanged();
        EXPECT_EQ(model.OkResult(Typed("NEW2", "новый")), 1);
        EXPECT_TRUE(PartsOf(file).contains("NEW2"));
        EXPECT_FALSE(PartsOf(file).contains("NEW1"));
    }
    {
        SCOPED_TRACE("changes: the close asks; No cancels, Cancel stays");
        TXREditModel model;
        Open(model, "A");
        model.MarkChanged();
        // No gives up the changes and closes with 2. Cancel gives 0 and leaves the model modified,
        // so the following Yes still has something to save, this time with a new caption.
        boxes.SetAnswer(IDNO);
        EXPECT_EQ(model.CloseResult(Typed("A")), 2);
        EXPECT_EQ(boxes.Boxes.back().text, "Сохранить изменения?");
        EXPECT_EQ(boxes.Boxes.back().caption, "Внимание");
        boxes.SetAnswer(IDCANCEL);
        EXPECT_EQ(model.CloseResult(Typed("A")), 0);
        EXPECT_TRUE(model.Modified());
        boxes.SetAnswer(IDYES);
        EXPECT_EQ(model.CloseResult(Typed("A", "изменен")), 1);
        EXPECT_EQ(Stored("A")->Caption, "изменен");
    }
}

TEST_F(XREditModelTest, AliasChecks)
{
    struct TCase {
        const char* Typed;
        bool Ok;
        const char* Box;
        const char* Caption;
    };
    // The typed alias is trimmed and compared regardless of case: "b" collides with the stored B,
    // while " a " is the template's own entry A and passes. An accepted alias is kept as typed, so
    // A becomes "a".
    const TCase cases[] = {
        {"   ", false, "Не задан псевдоним отчета.", "Ошибка"},
        {"b", false, "Псевдоним 'b' уже используется.\nВведите другое имя!", "Сообщение"},
        {" a ", true, nullptr, nullptr},  // its own entry
        {"C", true, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TXREditModel model;
        Open(model, "A");
        model.MarkChanged();
        boxes.Boxes.clear();
        const TXREditFocus focus = model.StoreTemplate(false, Typed(c.Typed));
        EXPECT_EQ(focus.Ok, c.Ok);
        if (c.Ok) {
            EXPECT_TRUE(boxes.Boxes.empty());
            EXPECT_EQ(model.Info.Alias, QString::fromUtf8(c.Typed).trimmed());
            continue;
        }
        EXPECT_EQ(focus.Page, TXREditPage::General);
        EXPECT_EQ(focus.Control, TXREditControl::Alias);
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, c.Box);
        EXPECT_EQ(boxes.Boxes[0].caption, c.Caption);
        EXPECT_EQ(model.OkResult(Typed(c.Typed)), 0) << "a refused store keeps the window open";
        EXPECT_TRUE(model.Modified());
    }
}

TEST_F(XREditModelTest, ReportLevelLinesAreTheSpecialGroup)
{
    {
        TXRInfo info;
        info.Alias = "TOT";
        Columns(info, 3);
        // A line without a group is a report-level line. The template is written straight to the
        // file, so the catalogue has to be loaded again before man can find it.
        info.TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
        info.TotalLines.back()->Identifier = "TLINE1";
        AddSpan(*info.TotalLines.back(), 1, 2);
        AddLine(info, "GROUP1");
        TConfigBase base;
        ASSERT_TRUE(base.Open(file, false, QString(), 0));
        info.SaveToBase(base, -1);
        base.Close();
        man.LoadCatalogue();
    }
    TXREditModel model;
    Open(model, "TOT");
    // The template has one group of its own; the other, put in front of it, stands for the
    // report-level lines while the editor is open.
    ASSERT_EQ(model.Info.Groups.Count(), 2);
    EXPECT_EQ(model.Info.Groups.GetItem(0)->Identifier, SpecialGroupID);
    EXPECT_EQ(model.Info.Groups.GetItem(0)->Name, "Special Group");
    // A line added to the special group is a report-level line once saved.
    TXRTotalLine& added = AddLine(model.Info, SpecialGroupID);
    added.Identifier = "TLINE2";
    AddSpan(added, 3, 3);
    model.MarkChanged();

    {
        SCOPED_TRACE("a test run's store and a failed save keep the group out of the file");
        ASSERT_TRUE(model.StoreTemplate(false, Typed("TOT")).Ok);
        // Pointing the entry and the manager at a folder that does not exist makes the save throw.
        // Both paths, and file itself, are put back before Stored reads the file: it still has one
        // report-level line, so neither the store without saving nor the failed save wrote TLINE2.
        const QString saved = file;
        file = Path("gone/r.dat");
        model.Info.Item->DatFile = file;
        man.MainFile = file;
        EXPECT_ANY_THROW(model.StoreTemplate(true, Typed("TOT")));
        EXPECT_TRUE(model.Modified()) << "a failed save leaves the changes marked";
        file = saved;
        model.Info.Item->DatFile = file;
        man.MainFile = file;
        EXPECT_EQ(Stored("TOT")->TotalLines.size(), 1u);
    }
    ASSERT_TRUE(model.StoreTemplate(true, Typed("TOT")).Ok);
    const std::unique_ptr<TXRInfo> storedInfo = Stored("TOT");
    const TXRInfo& stored = *storedInfo;
    // The one stored group is GROUP1. The lines of the special group, the old one and TLINE2, are
    // back in TotalLines in their order.
    EXPECT_EQ(stored.Groups.Count(), 1);
    EXPECT_FALSE(stored.Groups.FindGroup(SpecialGroupID));
    ASSERT_EQ(stored.TotalLines.size(), 2u);
    EXPECT_EQ(stored.TotalLines[1]->Identifier, "TLINE2");
    EXPECT_EQ(Span(stored.TotalLines[1]->GetItem(0)), "ITEM3-ITEM3");
    EXPECT_EQ(model.Info.Groups.GetItem(0)->Identifier, SpecialGroupID) << "the editor keeps editing it";
}

// A new template is normally marked as changed by Load; view-only wins over that and over
// MarkChanged. Closing therefore asks nothing and does not check the alias, which is empty here.
TEST_F(XREditModelTest, ViewOnlyNeverMarks)
{
    TXREditModel model;
    model.ViewOnly = true;
    model.Info.IsNew = true;
    model.Load();
    EXPECT_FALSE(model.Modified());
    model.MarkChanged();
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(model.WindowCaption("Продажи"), "Описание шаблона отчета:  Продажи (просмотр)");
    EXPECT_EQ(model.CloseResult(Typed("")), 1);
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST(XREditTexts, DisplayTextsAndHelp)
{
    EXPECT_EQ(ChosenDisplayText("TF", "Формы", true), "TF - [Формы]");
    EXPECT_EQ(ChosenDisplayText("TF", "", false), "TF - [???]");
    EXPECT_EQ(ChosenDisplayText("", "x", true), "");
    // Reading the alias back needs the bracketed part: a bare "TF" gives an empty alias. Brackets
    // inside the name do no harm, so "G.P - [a [b]]" gives G.P.
    const std::pair<const char*, const char*> back[] = {
        {"TF - [Формы]", "TF"}, {"AB - [???]", "AB"}, {"A - [x]", "A"}, {" - [x]", ""}, {"TF", ""}, {"", ""},
        {"G.P - [a [b]]", "G.P"}};
    for (const auto& [text, alias] : back)
        EXPECT_EQ(AliasFromDisplayText(text), alias) << text;
    // The second argument changes the topic of the header page, from 53 to 54. The chart and
    // special pages share topic 37.
    EXPECT_EQ(EditorHelpTopic(TXREditPage::General, false), 51);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Bands, false), 52);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Header, false), 53);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Header, true), 54);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Groups, false), 55);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Chart, false), 37);
    EXPECT_EQ(EditorHelpTopic(TXREditPage::Special, false), 37);
}

// ---------------------------------------------------------------------------
// Data source

TEST(XREditSource, KindsKeepTheirSettings)
{
    TXREditModel model;
    model.Info.IsNew = false;
    model.Info.SourceKind = 0;
    model.Info.TableAlias = "T";
    model.Load();
    TXRGeneralInput typed = Typed("R");
    typed.SortFields = " N;GRP ";
    typed.RecordFilter = " N > 1 ";
    typed.MergeCondition = "GRP = 'A'";
    // Leaving kind 0 first stores the typed sort fields, filter and merge condition, trimmed at
    // both ends, so they are there again after the switch back.
    EXPECT_TRUE(model.SetSourceKind(2, typed));
    EXPECT_TRUE(model.Modified());
    typed.SortFields = typed.RecordFilter = typed.MergeCondition = QString();  // the rows hidden, not read
    // The inputs are empty now because kind 2 does not show them. Reading them at this point would
    // wipe the settings stored by the first switch.
    EXPECT_TRUE(model.SetSourceKind(0, typed));
    EXPECT_EQ(model.Info.SourceKind, 0);
    EXPECT_EQ(model.Info.TableAlias, "T");
    EXPECT_EQ(model.Info.SortFields, "N;GRP");
    EXPECT_EQ(model.Info.RecordFilter, "N > 1");
    EXPECT_EQ(model.Info.MergeCondition, "GRP = 'A'");
    EXPECT_FALSE(model.SetSourceKind(0, typed)) << "the same kind changes nothing";

    // The sort fields name columns of the old table, so choosing another table clears them.
    model.SetSourceTable("OTHER");
    EXPECT_EQ(model.Info.TableAlias, "OTHER");
    EXPECT_EQ(model.Info.SortFields, "");

    model.Info.QueryAlias = "G.Q";
    // Another query file drops the chosen query, and the call returns true when there was one to
    // drop. The next call finds QueryAlias already empty and returns false.
    EXPECT_TRUE(model.SetQueryDatFile("other.dat"));
    EXPECT_EQ(model.Info.QueryAlias, "");
    EXPECT_EQ(model.Info.QueryPath, "other.dat");
    EXPECT_FALSE(model.SetQueryDatFile("third.dat"));
    EXPECT_EQ(AppendFieldToList("", "N"), "N");
    EXPECT_EQ(AppendFieldToList("N", "GRP"), "N;GRP");
}

TEST(XREditSource, SameQueryFile)
{
    struct TCase {
        const char* First;
        const char* Second;
        bool Same;
    };
    // The check is not symmetric. An empty first name or queries.dat goes with every second name
    // tried here, but a first name a.dat does not go with an empty second one. Other names have to
    // be equal regardless of case.
    const TCase cases[] = {{"", "QUERIES.DAT", true},  {"a.dat", "A.DAT", true}, {"a.dat", "", false},
                           {"queries.dat", "b.dat", true}, {"", "b.dat", true},   {"b.dat", "c.dat", false}};
    for (const TCase& c : cases)
        EXPECT_EQ(SameQueryFile(c.First, c.Second), c.Same) << c.First << " " << c.Second;
}

TEST(XREditSource, QueryToTableDescription)
{
    TQueryInfo query;
    query.Alias = "N";
    query.DbAlias = "DB";
    query.Caption = "Запрос";
    // Each tuple is name, caption, query field type and precision. The types 1, 4, 7, 3 and 5
    // become the table types 1, 0, 255, 3 and 0, so two query types fall together as 0. A line
    // break in a caption becomes one space.
    const std::tuple<const char*, const char*, int, int> fields[] = {
        {"A", "Сумма\r\nитого", 1, 2}, {"B", "b", 4, 0}, {"C", "c", 7, 0}, {"D", "d", 3, 0}, {"E", "e", 5, 0}};
    for (const auto& [name, caption, type, decimals] : fields) {
        TFieldDesc* f = query.Fields.Add();
        f->Name = name;
        f->Description = caption;
        f->Type = int8_t(type);
        f->Precision = decimals;
    }
    TTblInfo table;
    QueryToTblInfo(table, query, "G.N");
    EXPECT_EQ(table.Alias, "N");
    EXPECT_EQ(table.DbAlias, "DB");
    EXPECT_EQ(table.Caption, "Запрос");
    ASSERT_EQ(table.Fields.Count(), 5);
    EXPECT_EQ(table.Fields.GetItem(0)->Caption, "Сумма итого");
    EXPECT_EQ(table.Fields.GetItem(0)->Decimals, 2);
    QList<int> types;
    for (int i = 0; i < 5; ++i)
        types << table.Fields.GetItem(i)->FieldType;
    EXPECT_EQ(types, QList<int>({1, 0, 255, 3, 0}));
    TTblInfo plain;
    QueryToTblInfo(plain, query);
    EXPECT_EQ(plain.Alias, "N");
}

TEST(XREditSource, RecordFilterMustBeLogical)
{
    TXREditModel model;
    QString error;
    // An empty or blank condition counts as no condition and passes. With the third argument true
    // the result must be logical, so 1 + 2 is refused; with false the same formula passes.
    EXPECT_TRUE(model.CheckCondition(nullptr, "  ", true, &error));
    EXPECT_FALSE(model.CheckCondition(nullptr, "1 + 2", true, &error));
    EXPECT_TRUE(error.contains("должна возвращать логический тип!")) << error.toStdString();
    error.clear();
    EXPECT_TRUE(model.CheckCondition(nullptr, "1 + 2", false, &error)) << error.toStdString();
}

// ---------------------------------------------------------------------------
// Header tree

class XREditTreeTest : public ::testing::Test {
protected:
    XREditTreeTest()
    {
        // The tree tests need no catalogue: the model holds ITEM1 to ITEM4 in memory and starts
        // unmodified. Item(n) finds an element by name at whatever depth it has been moved to.
        model.Info.IsNew = false;
        Columns(model.Info, 4);
        model.Load();
    }
    TXRHeaderItem* Item(int n) const { return model.Info.FindItem(QStringLiteral("ITEM%1").arg(n)); }
    TXREditModel model;
    TBoxRecorder boxes{IDYES};
};

TEST_F(XREditTreeTest, AddingAndDeleting)
{
    EXPECT_EQ(model.Root()->Description, "[Верхний уровень]");
    EXPECT_EQ(model.AddItem(model.Root())->Name, "ITEM5");
    EXPECT_EQ(model.AddToSubLevel(model.Root())->Name, "ITEM6");
    // Adding at an element appends to the end of that element's level, not right behind it, so
    // ITEM7 follows ITEM6. New names go on from the highest number in use.
    EXPECT_EQ(model.AddItem(Item(2))->Name, "ITEM7");
    EXPECT_EQ(Tree(model.Root()), "ITEM1 ITEM2 ITEM3 ITEM4 ITEM5 ITEM6 ITEM7");
    EXPECT_TRUE(model.Modified());

    // A column's total references move to its new first sub-element.
    TXRTotalLine& line = AddLine(model.Info, "GROUP1");
    TXRTotalItem* span = AddSpan(line, 1, 2);
    EXPECT_EQ(model.AddToSubLevel(Item(2))->Name, "ITEM8");
    EXPECT_EQ(model.AddItem(Item(8))->Name, "ITEM9");
    EXPECT_EQ(Tree(model.Root()), "ITEM1 ITEM2(ITEM8 ITEM9) ITEM3 ITEM4 ITEM5 ITEM6 ITEM7");
    EXPECT_EQ(Span(span), "ITEM1-ITEM8");
    EXPECT_FALSE(Item(2)->Column) << "an element with sub-elements has no column";

    // The last element of a level: its parent becomes a column again.
    EXPECT_EQ(model.DeleteItem(Item(9)), Item(3)) << "no total item ends there: the next column";
    // DeleteItem returns the element to select next, here the new end of the span. ITEM2 stands
    // between ITEM1 and ITEM8 in the tree but has no column at that moment, so the span falls back
    // to ITEM1.
    EXPECT_EQ(model.DeleteItem(Item(8)), Item(1)) << "ITEM1-ITEM8 now ends at ITEM1";
    EXPECT_EQ(Span(span), "ITEM1-ITEM1");
    EXPECT_FALSE(Item(2)->SubLevel);
    EXPECT_TRUE(Item(2)->Column);

    // Every first-level element gone: the root has no level, the next add makes it.
    for (int n : {1, 2, 3, 4, 5, 6, 7}) {
        bool deleted = false;
        model.DeleteItem(Item(n), &deleted);
        EXPECT_TRUE(deleted) << n;
    }
    EXPECT_FALSE(model.Root()->SubLevel);
    // With the tree empty, the numbering starts again at 1.
    EXPECT_EQ(model.AddItem(model.Root())->Name, "ITEM1");
    EXPECT_EQ(Tree(model.Root()), "ITEM1");
}

TEST_F(XREditTreeTest, DeleteRefusals)
{
    Item(1)->NoDelete = true;
    model.AddToSubLevel(Item(2));
    model.Info.FindItem("ITEM5")->NoDelete = true;
    // The flag starts as true, so the first refusal has to write false into it rather than leave
    // it alone.
    bool deleted = true;
    model.DeleteItem(Item(1), &deleted);
    EXPECT_FALSE(deleted);
    model.DeleteItem(Item(2), &deleted);
    EXPECT_FALSE(deleted);
    // The first two deletions are refused although the recorder answers Yes, as their boxes only
    // inform. The third element may be deleted, so it gets a real question, and No keeps it.
    boxes.SetAnswer(IDNO);
    model.DeleteItem(Item(3), &deleted);
    EXPECT_FALSE(deleted);
    ASSERT_EQ(boxes.Boxes.size(), 3u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удаление данного элемента запрещено!");
    EXPECT_EQ(boxes.Boxes[1].text, "Удаление элемента невозможно!\n\nВ подуровне, связанным с данным элементом,\n"
                                   "содержится элемент, удаление которого запрещено.");
    EXPECT_EQ(boxes.Boxes[2].text, "Удалить элемент?");
    EXPECT_EQ(boxes.Boxes[2].caption, "Внимание");
    EXPECT_EQ(Tree(model.Root()), "ITEM1 ITEM2(ITEM5) ITEM3 ITEM4");
}

TEST_F(XREditTreeTest, DeletingASpanEnd)
{
    TXRTotalLine& first = AddLine(model.Info, "GROUP1");
    TXRTotalItem* wide = AddSpan(first, 1, 3);
    TXRTotalLine& second = AddLine(model.Info, "GROUP2");
    TXRTotalItem* same = AddSpan(second, 3, 3);
    // Groups last to first: GROUP2's item (3-3) does not contain ITEM2; GROUP1's does.
    EXPECT_EQ(model.DeleteItem(Item(3)), Item(2));
    EXPECT_EQ(Span(wide), "ITEM1-ITEM2");
    EXPECT_EQ(Span(same), "ITEM3-ITEM3") << "a second item with the same end is not adjusted";
}

TEST_F(XREditTreeTest, DropsAndMoves)
{
    model.AddToSubLevel(Item(2));  // ITEM5 under ITEM2
    const QString before = Tree(model.Root());
    struct TCase {
        int Item;
        int Target;  // 0: the root
    };
    // The refused drops are an element on itself, on its own sub-element, and on the parent it
    // already has, once an element and once the root. A drop into its own branch would cut that
    // branch off from the tree.
    for (const TCase& c : {TCase{2, 2}, TCase{2, 5}, TCase{5, 2}, TCase{1, 0}}) {
        TXRHeaderItem* target = c.Target ? Item(c.Target) : model.Root();
        EXPECT_FALSE(model.Drop(Item(c.Item), target)) << c.Item << " on " << c.Target;
    }
    EXPECT_EQ(Tree(model.Root()), before);
    EXPECT_FALSE(model.TreeRestructured);

    EXPECT_FALSE(model.MoveUp(Item(1)));
    EXPECT_FALSE(model.MoveDown(Item(4)));
    EXPECT_TRUE(model.MoveDown(Item(1)));
    EXPECT_EQ(Tree(model.Root()), "ITEM2(ITEM5) ITEM1 ITEM3 ITEM4");
    // ITEM5 had no level of its own; the drop makes one and moves ITEM4 into it.
    EXPECT_TRUE(model.Drop(Item(4), Item(5)));
    EXPECT_EQ(Tree(model.Root()), "ITEM2(ITEM5(ITEM4)) ITEM1 ITEM3");
    EXPECT_TRUE(model.TreeRestructured);
}

TEST_F(XREditTreeTest, RenumberingAfterADrag)
{
    TXRTotalLine& line = AddLine(model.Info, "GROUP1");
    TXRTotalItem* forward = AddSpan(line, 2, 3);
    TXRTotalLine& other = AddLine(model.Info, "GROUP1");
    TXRTotalItem* kept = AddSpan(other, 1, 1);
    // ITEM3 dragged before ITEM2: the span 2-3 is reversed.
    ASSERT_TRUE(model.MoveUp(Item(3)));
    EXPECT_EQ(Span(forward), "ITEM2-ITEM3") << "nothing happens before the next element store";
    // Storing the element brings the columns into tree order, checks the total items and clears
    // the flag. ITEM3 now stands before ITEM2, so the span 2-3 would run backwards and loses both
    // references, while 1-1 is untouched.
    ASSERT_TRUE(model.StoreHeaderItem(false));
    EXPECT_FALSE(model.TreeRestructured);
    QStringList order;
    for (int i = 0; i < model.Info.Columns.Count(); ++i)
        order << model.Info.Columns.GetItem(i)->HeaderItem->Name;
    EXPECT_EQ(order, QStringList({"ITEM1", "ITEM3", "ITEM2", "ITEM4"}));
    EXPECT_EQ(Span(forward), "-");
    EXPECT_EQ(Span(kept), "ITEM1-ITEM1");
}

TEST_F(XREditTreeTest, FixLineItems)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<int, int>> Spans;
        QStringList After;
    };
    // Items are put in column order when their spans are apart, so 3-4 and 1-2 change places. Of
    // two overlapping spans the one that comes first in the line stays and the later one is
    // cleared, whichever starts further left. A span with an unknown column is skipped and does
    // not count as overlapping: 1-9 and 1-2 both remain.
    const TCase cases[] = {
        {"in order", {{1, 1}, {2, 3}, {4, 4}}, {"ITEM1-ITEM1", "ITEM2-ITEM3", "ITEM4-ITEM4"}},
        {"out of order moves up", {{3, 4}, {1, 2}}, {"ITEM1-ITEM2", "ITEM3-ITEM4"}},
        {"reversed loses its references", {{3, 1}}, {"-"}},
        {"overlapping, first order", {{1, 3}, {2, 4}}, {"ITEM1-ITEM3", "-"}},
        {"overlapping, other order", {{2, 4}, {1, 3}}, {"ITEM2-ITEM4", "-"}},
        {"an unknown column is left alone", {{1, 9}, {1, 2}}, {"ITEM1-ITEM9", "ITEM1-ITEM2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXRTotalLine line(nullptr);
        for (const auto& [first, last] : c.Spans)
            AddSpan(line, first, last);
        model.FixLineItems(line);
        QStringList after;
        for (int i = 0; i < line.Count(); ++i)
            after << Span(line.GetItem(i));
        EXPECT_EQ(after, c.After);
    }
    // An element with sub-elements is no column.
    model.AddToSubLevel(Item(4));
    TXRTotalLine line(nullptr);
    TXRTotalItem* item = line.AddItem(nullptr, nullptr);
    // ITEM4 exists but has lost its column to a sub-element, so the span is cleared; the unknown
    // ITEM9 above was left alone.
    item->FirstCellName = "ITEM1";
    item->LastCellName = "ITEM4";
    model.FixLineItems(line);
    EXPECT_EQ(Span(item), "-");
}

TEST_F(XREditTreeTest, RenameFollowsInTotals)
{
    TXRTotalLine& line = AddLine(model.Info, "GROUP1");
    TXRTotalItem* item = AddSpan(line, 1, 2);
    // The element is renamed first; RenameItem then replaces the old name in the total items,
    // which refer to columns by name and not by pointer.
    Item(2)->Name = "SUM";
    model.RenameItem("ITEM2", "SUM");
    EXPECT_EQ(Span(item), "ITEM1-SUM");
}

TEST_F(XREditTreeTest, ColumnsByAllFields)
{
    TTblInfo source;
    source.Alias = "T";
    // Each tuple is name, caption, field type and column kind: 0 for a plain field, 1 for a
    // calculated one, 2 for a lookup. The kind decides which properties the new column takes over.
    const std::tuple<const char*, const char*, int, int> fields[] = {
        {"N", "Номер", 0, 0}, {"NAME", "", 1, 0}, {"CALC", "Расчет", 0, 1}, {"REF", "Ссылка", 1, 2}};
    for (const auto& [name, caption, type, kind] : fields) {
        TTblField* f = source.Fields.Add();
        f->Alias = f->FieldName = name;
        f->Caption = caption;
        f->FieldType = uint8_t(type);
        f->ColumnKind = uint8_t(kind);
        f->Decimals = 2;
    }
    source.Fields.GetItem(2)->CalcExpression = "N * 2";
    source.Fields.GetItem(3)->LookupTable = QStringLiteral("REFS");
    source.Fields.GetItem(3)->LookupResult = QStringLiteral("TITLE");
    // Fields are matched by alias, so N is passed over and three of the four fields get a column.
    Item(1)->GetColumn()->Alias = "N";  // already a column

    EXPECT_EQ(model.ColumnsByAllFields(source), 3);
    EXPECT_EQ(boxes.Boxes.back().text, "Сейчас для каждого поля таблицы/запроса\nбудет добавлена колонка отчета.\n\nПродолжить?");
    EXPECT_EQ(Tree(model.Root()), "ITEM1 ITEM2 ITEM3 ITEM4 ITEM5 ITEM6 ITEM7");
    const TXRHeaderItem* name = model.Info.FindItem("ITEM5");
    EXPECT_EQ(name->Description, "NAME");
    EXPECT_EQ(name->Column->SourceKind, 0);
    EXPECT_EQ(name->Column->FieldName, "NAME");
    EXPECT_EQ(name->Column->ValueType, 1);
    EXPECT_EQ(name->Column->Decimals, 2);
    const TXRColumn* calc = model.Info.FindItem("ITEM6")->Column;
    EXPECT_EQ(calc->SourceKind, 1);
    EXPECT_EQ(calc->Expression, "N * 2");
    const TXRColumn* ref = model.Info.FindItem("ITEM7")->Column;
    EXPECT_EQ(ref->SourceKind, 2);
    EXPECT_EQ(ref->LookupTable, "REFS");
    EXPECT_EQ(ref->ResultField, "TITLE");
    EXPECT_EQ(ref->Alias, "REF");

    // The first run gave each new column its field's alias, so the second finds every field
    // present.
    EXPECT_EQ(model.ColumnsByAllFields(source), 0) << "twice adds nothing";
    boxes.SetAnswer(IDNO);
    // A further field is there to be added, so the 0 that follows comes from the answer No.
    source.Fields.Add()->FieldName = "NEW";
    EXPECT_EQ(model.ColumnsByAllFields(source), 0);
}

}  // namespace

namespace {

// A template from a table form: its table as source, one column per form column.
TEST_F(XREditModelTest, TemplateFromATableForm)
{
    const QString tbl = MakeDat("TBLMAN.DAT", "TB", 50);
    const QString tf = MakeDat("TFMAN.DAT", "TF", 50);
    {
        TTblInfo goods;
        goods.Alias = goods.TableName = "GOODS";
        goods.Caption = "Товары";
        for (const auto& [name, type] : {std::pair{"N", 0}, {"NAME", 1}}) {
            TTblField* f = goods.Fields.Add();
            f->Alias = f->FieldName = name;
            f->Caption = QStringLiteral("Поле ") + name;
            f->FieldType = uint8_t(type);
            f->Decimals = type == 0 ? 2 : 0;
        }
        TConfigBase base;
        ASSERT_TRUE(base.Open(tbl, false, QString(), 0));
        goods.WriteParts(base, -1, false);
        base.Close();
        TTfInfo form;
        form.Alias = "GOODS_TF";
        form.Caption = "Товары на складе";
        form.TblAlias = "GOODS";
        // The three columns cover the ways to a caption and a value: N has no caption and falls
        // back to the table field's, NAME has its own, and the last has no field but a formula.
        for (const auto& [field, caption, kind] :
             {std::tuple{"N", "", 0}, {"NAME", "Название", 0}, {"", "Сумма", 1}}) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = field;
            column->Caption = caption;
            column->ColumnKind = uint8_t(kind);
            column->Formula = kind == 1 ? "N * 2" : "";
            column->ResultType = 0;
        }
        ASSERT_TRUE(base.Open(tf, false, QString(), 0));
        form.WriteParts(base, -1, false);
        base.Close();
    }
    TTblMan tables;
    tables.SetUsePriorities(false);
    tables.SetDatFiles({{tbl, 50}});
    TTfMan forms;
    forms.SetUsePriorities(false);
    // The form knows its table by alias alone; this link lets the captions, types and decimals be
    // looked up in the table's description.
    forms.Tables = &tables;
    forms.AddDatFile(tf, 50);

    TXRInfo info;
    ASSERT_TRUE(info.CreateFromTableForm("GOODS_TF", &forms));
    EXPECT_EQ(info.Alias, "GOODS_TF");
    EXPECT_EQ(info.Caption, "Товары на складе");
    EXPECT_EQ(info.SourceKind, 0);
    EXPECT_EQ(info.TableAlias, "GOODS");
    EXPECT_EQ(info.TableFormAlias, "GOODS_TF");
    EXPECT_EQ(Tree(info.HeaderRoot()), "ITEM1 ITEM2 ITEM3");
    const TXRHeaderItem* first = info.FindItem("ITEM1");
    EXPECT_EQ(first->Description, "Поле N") << "no form caption: the field's";
    EXPECT_EQ(first->Column->FieldName, "N");
    EXPECT_EQ(first->Column->ValueType, 0);
    EXPECT_EQ(first->Column->Decimals, 2);
    EXPECT_EQ(info.FindItem("ITEM2")->Description, "Название");
    EXPECT_EQ(info.FindItem("ITEM3")->Column->SourceKind, 1);
    EXPECT_EQ(info.FindItem("ITEM3")->Column->Expression, "N * 2");

    TXRInfo missing;
    // An unknown form gives false and a message box with a beep, not an exception.
    EXPECT_FALSE(missing.CreateFromTableForm("NOSUCH", &forms));
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_TRUE(boxes.Boxes.back().beep);
}

}  // namespace
