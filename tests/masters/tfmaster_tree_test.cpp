// The table-form master's trees: their shape, the pairing of nodes, the
// headings, the sort key, and the identity pass over stored bytes.
#include "TfMasterFixture.h"

#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"

// Most tests here hand a list of new forms and a list of installed ones to Open, then reach nodes
// by slash-separated caption paths, NewNode in the new tree and CurNode in the installed one, and
// check captions, counts, headings and states. Settings that filter the trees are changed before
// Open. StoredImagesDecideIdentity stands apart: it needs no workbench, writes two catalogues,
// loads them through separate managers and passes both records to StoredImagesEqual.
TEST_F(TfMasterTest, FormTreeHasItsGroupsAndElements)
{
    Open({MakeForm(QStringLiteral("TF_A"))}, {MakeForm(QStringLiteral("TF_A"))});
    TUpgradeNode* form = NewNode(QStringLiteral("TF_A"));
    ASSERT_TRUE(form);
    EXPECT_EQ(ChildTexts(form), TfPropertyCaptions());
    // An assertion rather than an expectation, because Child(25) and the group indices below need
    // all 26 children to exist.
    ASSERT_EQ(form->Count(), 26);
    EXPECT_EQ(form->Child(0)->Text(), QStringLiteral("Псевдоним табличной формы"));
    EXPECT_EQ(form->Child(25)->Text(), QStringLiteral("Раскраски"));
    EXPECT_EQ(ChildTexts(form->Child(tfpPrintForms)), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ChildTexts(form->Child(tfpReports)), (QStringList{"R1"}));
    // A column's node text is its key, a colon and its caption. The first three are keyed by table
    // field, the last by its calculated name, as the renaming test further down shows.
    EXPECT_EQ(ChildTexts(form->Child(tfpColumns)),
              (QStringList{"F1:Колонка 1", "F2:Колонка 2", "F3:Колонка 3", "SUMMA:Сумма"}));
    EXPECT_EQ(ChildTexts(form->Child(tfpConds)), (QStringList{"Условие 3:F1", "Условие 7:F2"}));
    EXPECT_EQ(ChildTexts(form->Child(tfpButtons)), (QStringList{"PRINT:Печать", "TYPE_BTN"}));
    EXPECT_EQ(ChildTexts(form->Child(tfpColors)), (QStringList{"Красные", "Синие"}));
    EXPECT_EQ(form->Child(tfpEvents)->Count(), 14);
    EXPECT_EQ(form->Child(tfpEvents)->Child(11)->Text(), QStringLiteral("проверка введённого значения"));

    TUpgradeNode* column = form->Child(tfpColumns)->Child(0);
    ASSERT_EQ(column->Count(), 37);
    EXPECT_EQ(column->Child(tcpLookup)->Count(), 19);
    // Pins the first letter of this caption to the Latin C, which looks the same on screen as the
    // Cyrillic letter but makes a different string and so a different path.
    EXPECT_EQ(column->Child(tcpLookup)->Child(8)->Text().at(0), QLatin1Char('C'));
    EXPECT_EQ(form->Child(tfpConds)->Child(0)->Count(), 5);
    EXPECT_EQ(form->Child(tfpConds)->Child(0)->Child(tcdLookup)->Count(), 9);
    EXPECT_EQ(form->Child(tfpTrees)->Child(0)->Count(), 26);
    EXPECT_EQ(form->Child(tfpTotals)->Child(0)->Count(), 6);
    EXPECT_EQ(form->Child(tfpOrders)->Child(0)->Count(), 5);
    TUpgradeNode* button = form->Child(tfpButtons)->Child(0);
    ASSERT_EQ(button->Count(), 16);
    EXPECT_TRUE(IsTextBodyNode(button->Child(tbtProcedure)));
    EXPECT_TRUE(IsReplaceableNode(button->Child(tbtProcedure)));
    EXPECT_FALSE(IsExternalTextNode(button->Child(tbtProcedure)));
    TUpgradeNode* color = form->Child(tfpColors)->Child(0);
    EXPECT_EQ(ChildTexts(color), TfColorPropertyCaptions());
    // One listed condition per switched-on item of the colouring.
    EXPECT_EQ(color->Child(tclConds)->Count(), 1);
}

TEST_F(TfMasterTest, ListTextsSplitIntoNodes)
{
    // Only a closing separator is dropped: "A;B;" gives two pieces, while an empty piece at the
    // start or in the middle is kept, since it holds a position. Trailing spaces go from the end
    // of the whole text, not from each piece, so "A  ;B  " gives "A  " and "B".
    const struct {
        const char* text;
        QStringList pieces;
    } cases[] = {
        {"A;B;", {"A", "B"}},
        {"A;;B", {"A", "", "B"}},
        {";A", {"", "A"}},
        {"", {}},
        {"A  ;B  ", {"A  ", "B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfListPieces(QString::fromUtf8(c.text)), c.pieces) << c.text;

    auto form = MakeForm(QStringLiteral("TF_A"));
    // An empty list still leaves its heading in the tree, without children. The path below must
    // resolve, because the result is dereferenced at once.
    form->PrintForms.clear();
    Open({form}, {form});
    EXPECT_EQ(NewNode(QStringLiteral("TF_A/Псевдоним печатной формы"))->Count(), 0);
}

TEST_F(TfMasterTest, HeadingsAndSortKey)
{
    auto cur = MakeForm(QStringLiteral("TF_A"));
    // The two sides differ in caption, yet the installed heading below is still built from the
    // name TF_A.
    cur->Caption = QStringLiteral("Другой");
    Open({MakeForm(QStringLiteral("TF_A"))}, {cur});
    // An installed DAT file of priority 0: the time of the change only.
    EXPECT_EQ(wb->GetPrimaryValue(CurNode(QStringLiteral("TF_A"))), QStringLiteral("Табл.форма - TF_A (01.02.2003 10:00:00)"));
    UpgradeSettings()->IsSupervisor = true;
    // A node below a list item takes the heading of that item, however deep it lies: the choice
    // source inside a column's lookup reads as the column itself. Direct properties and print
    // forms fall back to the form's heading with user and time, while an event gives the form's
    // name alone. The part of the node text used also varies: "F2:Колонка 2" yields what follows
    // the colon, "Условие 7:F2" and "PRINT:Печать" what precedes it.
    const struct {
        const char* path;
        const char* heading;
    } cases[] = {
        {"TF_A", "Табл.форма - TF_A (ivanov 01.02.2003 10:00:00)"},
        {"TF_A/Заголовок табличной формы", "Табл.форма - TF_A (ivanov 01.02.2003 10:00:00)"},
        {"TF_A/Псевдоним печатной формы/B", "Табл.форма - TF_A (ivanov 01.02.2003 10:00:00)"},
        {"TF_A/Колонки/F2:Колонка 2", "Табл.форма - TF_A Колонка - Колонка 2"},
        {"TF_A/Колонки/F2:Колонка 2/Связь со справочником/Источник выбора", "Табл.форма - TF_A Колонка - Колонка 2"},
        {"TF_A/Условия/Условие 7:F2", "Табл.форма - TF_A Условие - Условие 7"},
        {"TF_A/Итоги/Итог 1/Название итога", "Табл.форма - TF_A Итог - Итог 1"},
        {"TF_A/Сортировки/По коду", "Табл.форма - TF_A Сорт. - По коду"},
        {"TF_A/Кнопки/PRINT:Печать", "Табл.форма - TF_A Кнопка - PRINT"},
        {"TF_A/Раскраски/Синие/Цвет", "Табл.форма - TF_A Раскраска - Синие"},
        {"TF_A/Дерево групп/Основное", "Табл.форма - TF_A Дерево - Основное"},
        {"TF_A/События/добавление записи", "Табл.форма - TF_A"},
    };
    for (const auto& c : cases) {
        TUpgradeNode* node = NewNode(QString::fromUtf8(c.path));
        // A path that finds nothing must stop the test here, before the null node is used.
        ASSERT_TRUE(node) << c.path;
        EXPECT_EQ(wb->GetPrimaryValue(node), QString::fromUtf8(c.heading)) << c.path;
    }
    // GetValueSort takes a position in the object list, so the form is looked up first; the key is
    // its name, a semicolon and the time of change.
    const int at = wb->NewObjects->IndexOf(QStringLiteral("TF_A"));
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, at, true), QStringLiteral("TF_A;01.02.2003 10:00:00"));
}

TEST_F(TfMasterTest, ColumnsKeepTheirIdentityByFieldOrCalculatedTitle)
{
    auto fresh = MakeForm(QStringLiteral("TF_A"));
    fresh->Columns.GetItem(0)->Caption = QStringLiteral("Код");       // a table-field column renamed
    // The calculated name is this column's identity, so changing it breaks the pair, whereas the
    // new caption of F1 above leaves its pair intact and only different.
    fresh->Columns.GetItem(3)->CalcName = QStringLiteral("ИТОГО");    // a calculated column renamed
    fresh->Conds.GetItem(0)->Caption = QStringLiteral("Новое имя"); // conditions pair by their fields
    Open({fresh}, {MakeForm(QStringLiteral("TF_A"))});
    wb->NewTree().Expand(NewNode(QStringLiteral("TF_A")));
    EXPECT_EQ(NewNode(QStringLiteral("TF_A/Колонки/F1:Код"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("TF_A/Колонки/ИТОГО:Сумма"))->State(), nsNew);
    // nsNew marks a node with no counterpart in the other tree, so on the installed side it means
    // a column that the new form lacks.
    EXPECT_EQ(CurNode(QStringLiteral("TF_A/Колонки/SUMMA:Сумма"))->State(), nsNew);
    EXPECT_EQ(NewNode(QStringLiteral("TF_A/Условия/Новое имя:F1"))->State(), nsDiff);
}

TEST_F(TfMasterTest, InheritedButtonsHideWhileTheSettingIsOff)
{
    UpgradeSettings()->IsInheritingButton = false;
    auto form = MakeForm(QStringLiteral("TF_A"));
    // Origin 0 marks a button as inherited. The sample form has two buttons and only the first is
    // altered, so the count of zero below also relies on the second being inherited already.
    form->ToolBar.GetItem(0)->Origin = 0;
    Open({form}, {form});
    TUpgradeNode* buttons = NewNode(QStringLiteral("TF_A/Кнопки"));
    EXPECT_EQ(buttons->Count(), 0);
    // The number shown follows the filtered tree, not the form's tool bar, which still holds both
    // buttons.
    EXPECT_EQ(wb->GetSecondaryValue(buttons), QStringLiteral("Кнопок - 0"));
    EXPECT_TRUE(wb->GetSecondaryValue(NewNode(QStringLiteral("TF_A"))).endsWith(QStringLiteral("\nКнопок - 0")));
}

// The identity pass: equal stored bytes, Latin letters without regard to case.
TEST(TfMasterImages, StoredImagesDecideIdentity)
{
    // Builds a fresh form on each call, so a change made to one side can't reach the other. The
    // second tree is there for the case that alters Trees item 1.
    auto form = [] { auto f = MakeForm(QStringLiteral("TF_A")); f->Trees.Add()->TreeName = QStringLiteral("Второе"); return f; };
    // Each change is applied to the second form only. Letter case is ignored for Latin text but
    // counts for Cyrillic, and a difference in a nested or last element must be noticed as surely
    // as one in the form's own fields.
    const struct {
        const char* name;
        std::function<void(TTfInfo&)> change;
        bool equal;
    } cases[] = {
        {"same", [](TTfInfo&) {}, true},
        {"Latin case", [](TTfInfo& f) { f.Columns.GetItem(3)->Formula = QStringLiteral("f1*2"); f.TblAlias = QStringLiteral("t_tf_a"); }, true},
        {"Cyrillic case", [](TTfInfo& f) { f.Caption = QStringLiteral("ФОРМА TF_A"); }, false},
        {"a column's Cyrillic case", [](TTfInfo& f) { f.Columns.GetItem(1)->Caption = f.Columns.GetItem(1)->Caption.toUpper(); }, false},
        {"a column's width", [](TTfInfo& f) { f.Columns.GetItem(2)->Width += 1; }, false},
        {"the last column's formula", [](TTfInfo& f) { f.Columns.GetItem(f.Columns.Count() - 1)->Formula += QStringLiteral("+1"); }, false},
        {"one more column", [](TTfInfo& f) { f.Columns.Add()->FieldName = QStringLiteral("F9"); }, false},
        {"one total less", [](TTfInfo& f) { f.Totals.Delete(2); }, false},
        {"a further tree changed", [](TTfInfo& f) { f.Trees.GetItem(1)->CodeField = QStringLiteral("KOD"); }, false},
        {"a colouring condition changed", [](TTfInfo& f) { f.RowColors[1]->GetItem(0)->Values.SetFromText(QStringLiteral("2"), true); }, false},
        {"a colouring more", [](TTfInfo& f) { f.RowColors[2] = MakeColor(f, QStringLiteral("Зелёные"), 0x00FF00); }, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        auto a = form();
        auto b = form();
        c.change(*b);
        const QString pa = dir.filePath(QStringLiteral("a.dat"));
        const QString pb = dir.filePath(QStringLiteral("b.dat"));
        // Both file names are reused, so every case has to write its pair again before loading.
        WriteFormCatalog(pa, {a});
        WriteFormCatalog(pb, {b});
        TTfMan ma, mb;
        for (auto [man, path] : {std::pair{&ma, pa}, std::pair{&mb, pb}}) {
            man->SetCurrentFile(path);
            man->AddDatFile(path, 0);
            man->SetUsePriorities(false);
        }
        TTfInfo ra, rb;
        ma.LoadTfInfo(QStringLiteral("TF_A"), ra, true, false, false);
        mb.LoadTfInfo(QStringLiteral("TF_A"), rb, true, false, false);
        EXPECT_EQ(TTfMaster::StoredImagesEqual(ra, rb), c.equal) << c.name;
        // Freed only after the comparison, since this drops the stored bytes held for the form's
        // trees and for each column checked below.
        ra.FreeRawCopies();
        EXPECT_TRUE(ra.RawTrees.empty()) << c.name;
        EXPECT_TRUE(ra.Columns.GetItem(0)->RawData.isEmpty()) << c.name;
    }
}

// Identical forms are found before any tree is built and, when asked, hidden.
TEST_F(TfMasterTest, IdenticalFormsAreHidden)
{
    // Has to be set before Open, because the identity pass decides there which forms enter the
    // lists.
    UpgradeSettings()->ViewDiff = true;
    auto changed = MakeForm(QStringLiteral("TF_B"));
    changed->Caption = QStringLiteral("Новая");
    Open({MakeForm(QStringLiteral("TF_A")), changed, MakeForm(QStringLiteral("TF_C"))},
         {MakeForm(QStringLiteral("TF_A")), MakeForm(QStringLiteral("TF_B"))});
    // TF_A is equal on both sides and leaves both lists. TF_B stays for its changed caption, and
    // TF_C because it has no installed counterpart to be equal to.
    EXPECT_EQ(wb->NewObjects->Texts(), (QStringList{"TF_B", "TF_C"}));
    EXPECT_EQ(wb->CurObjects->Texts(), (QStringList{"TF_B"}));
    EXPECT_FALSE(NewNode(QStringLiteral("TF_A")));
    EXPECT_EQ(NewNode(QStringLiteral("TF_C"))->State(), nsNew);
}
