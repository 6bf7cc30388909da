// The screen-form master over two "FORMS.DAT" files: the trees with the
// form built on opening, the texts of every kind, the matching, and every
// command read back from the installed file.
#include "ScrMasterFixture.h"

#include "FileBytes.h"
#include "configbase/ConfigBaseFile.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/WorkbenchUtils.h"

#include <cerrno>

namespace {

// Takes the form's fifth child, the "Форма" node under which places, groups and form-level values
// hang. A null form gives null, so a failed node lookup can be passed straight in.
TUpgradeNode* FormContent(TUpgradeNode* form)
{
    return form ? form->Child(4) : nullptr;
}

// The control node of a group's first control.
TUpgradeNode* ControlNode(TUpgradeNode* form, int group)
{
    // Null comes back in three cases: no form, content not built yet, and a group without
    // controls. A caller that goes on to call Child needs the form opened first and at least one
    // control in the group.
    TUpgradeNode* content = FormContent(form);
    // Group nodes start at child 5, behind the five place nodes. An unopened form has 0 children,
    // so the test 0 <= 5 + group holds for every group and null is returned before Child is
    // called.
    if (!content || content->Count() <= 5 + group)
        return nullptr;
    TUpgradeNode* g = content->Child(5 + group);
    return g->Count() > 0 ? g->Child(0) : nullptr;
}

// A null node ends the loop before its first step and gives an empty list, so a comparison with
// the expected texts fails instead of crashing.
QStringList ChildTexts(const TUpgradeNode* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->Count(); ++i)
        texts << node->Child(i)->Text();
    return texts;
}

// Plain ints, because the same value serves as an offset among the content's children (5 + group),
// as a group argument of the Scr functions and as part of the trace text.
constexpr int E = int(TScrGroupKind::Edit), L = int(TScrGroupKind::Label), B = int(TScrGroupKind::Button),
              PG = int(TScrGroupKind::Page), G = int(TScrGroupKind::Group), S = int(TScrGroupKind::Shape),
              GR = int(TScrGroupKind::Grid), CB = int(TScrGroupKind::CheckBox), RG = int(TScrGroupKind::RadioGroup),
              CO = int(TScrGroupKind::ComboBox), IM = int(TScrGroupKind::Image);

} // namespace

// Goes from the root texts and pairing states, which need no opened form, to the content built on
// opening. The order matters: the check that "Форма" is still empty holds only before the first
// Open.
TEST_F(ScrMasterTest, TreesAndTheFormBuiltOnOpening)
{
    OpenForms();
    // A root's text is alias, colon, caption, and the roots stand in alias order without regard to
    // case: in the installed tree "case" comes before "DOC", although a plain code comparison
    // would put lower case last.
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"ADDED:Новая", "CASE:Регистр", "DOC:Документ новый", "SAME:Та же"}));
    TUpgradeNode* doc = NewNode(QStringLiteral("DOC:Документ новый"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(ChildTexts(doc), (QStringList{"Псевдоним экранной формы", "Заголовок экранной формы", "Имя таблицы",
                                            "Имя табличной формы", "Форма"}));
    // The five nodes of a form exist at once, but what lies under "Форма" is built only on
    // opening.
    EXPECT_FALSE(FormContent(doc)->HasChildren());
    EXPECT_EQ(RootTexts(wb->CurTree()), (QStringList{"case:Регистр", "DOC:Документ", "OLD:Старая", "SAME:Та же"}));
    // Aliases differing only in case are two forms; equal ones pair whatever their captions.
    ASSERT_TRUE(CurNode(QStringLiteral("case:Регистр")));
    // nsNew marks a node without a partner on either side. Both "case" and "CASE" get it, and so
    // does "OLD", which only the installed version has.
    EXPECT_EQ(CurNode(QStringLiteral("case:Регистр"))->State(), nsNew);
    EXPECT_EQ(NewNode(QStringLiteral("CASE:Регистр"))->State(), nsNew);
    // Alias DOC is the same on both sides while the captions differ, so the node is paired and
    // must not count as new.
    EXPECT_NE(CurNode(QStringLiteral("DOC:Документ"))->State(), nsNew);
    EXPECT_EQ(CurNode(QStringLiteral("OLD:Старая"))->State(), nsNew);

    Open(QStringLiteral("DOC:Документ новый"));
    Open(QStringLiteral("DOC:Документ новый"));
    // Open names only the new version's form, yet the installed partner must be filled too. The
    // second Open of the same form must not append its nodes again, which the exact count of 21
    // would show.
    for (TUpgradeNode* form : {doc, CurNode(QStringLiteral("DOC:Документ"))}) {
        TUpgradeNode* content = FormContent(form);
        // 21 is 5 place nodes (0 to 4), 11 groups (5 to 15) and 5 more form-level nodes (16 to
        // 20). The assertion stops the test before a Child call could go past the end.
        ASSERT_EQ(content->Count(), 21);
        EXPECT_EQ(content->Child(0)->Text(), QStringLiteral("Координаты формы: слева"));
        EXPECT_EQ(content->Child(5)->Text(), QStringLiteral("Поля ввода"));
        EXPECT_EQ(content->Child(15)->Text(), QStringLiteral("Изображения"));
        EXPECT_EQ(content->Child(20)->Text(), QStringLiteral("Внешнее событие"));
        for (int g = 0; g < ScrGroupCount; ++g)
            EXPECT_EQ(content->Child(5 + g)->Count(), 1);
    }
    // Shapes and images get anchors but no font; pages, groups and grids both.
    const struct {
        int Group;
        // The number of children of one control node: its own properties, then the anchors, then
        // the font if the kind has one.
        int Count;
        bool Font;
    } shapes[] = {{E, 17, true}, {L, 11, true}, {B, 17, true}, {PG, 10, true}, {G, 10, true}, {S, 7, false},
                  {GR, 17, true}, {CB, 13, true}, {RG, 13, true}, {CO, 13, true}, {IM, 9, false}};
    for (const auto& s : shapes) {
        TUpgradeNode* c = ControlNode(doc, s.Group);
        ASSERT_TRUE(c) << s.Group;
        ASSERT_EQ(c->Count(), s.Count) << s.Group;
        // The anchors follow the last own property, and the font comes after them. An edit has 17
        // children, so own properties are 0 to 14, anchors 15 and font 16; a shape has 7, with own
        // properties 0 to 5 and anchors 6 as the last.
        EXPECT_EQ(c->Child(ScrLastOwnPosition(s.Group) + 1)->Text(), QStringLiteral("Якоря"));
        // Comparing the test's result with the flag covers both directions: a kind with a font
        // must end in that node, and a shape or an image must not.
        EXPECT_EQ(c->Child(c->Count() - 1)->Text() == QStringLiteral("Шрифт"), s.Font) << s.Group;
        if (s.Font)
            EXPECT_EQ(ChildTexts(c->Child(c->Count() - 1)),
                      (QStringList{"Имя шрифта", "Цвет текста", "Размер шрифта", "Набор символов", "Стиль шрифта"}));
    }
    // The flags decide what the workbench offers for a node. The grid's child 10 is a compared and
    // replaceable text body, child 1 is compared but has no replace flag, and the edit's name at
    // child 0 has no flags at all.
    EXPECT_EQ(ControlNode(doc, GR)->Child(10)->DataWord(), nfTextBody | nfCompared | nfReplaceable);
    EXPECT_EQ(ControlNode(doc, GR)->Child(1)->DataWord(), nfCompared);
    EXPECT_EQ(ControlNode(doc, E)->Child(0)->DataWord(), 0u);

    // A form without controls still has its eleven groups, each empty.
    TUpgradeNode* same = NewNode(QStringLiteral("SAME:Та же"));
    // This form was never opened through the workbench, so the master's loading is called directly
    // on its content node.
    ScreenFormMaster().LoadLazyContent(*wb, FormContent(same), false);
    ASSERT_EQ(FormContent(same)->Count(), 21);
    for (int g = 0; g < ScrGroupCount; ++g)
        EXPECT_EQ(FormContent(same)->Child(5 + g)->Count(), 0);
}

// Walks the texts by group and position. The rows change the installed form in memory and save
// nothing, so a change stays in force for the later rows and for the checks after the loop.
TEST_F(ScrMasterTest, TextsOfEveryKindAndPosition)
{
    OpenForms();
    Open(QStringLiteral("DOC:Документ новый"));
    TUpgradeNode* cur = CurNode(QStringLiteral("DOC:Документ"));
    TUpgradeNode* nw = NewNode(QStringLiteral("DOC:Документ новый"));
    // A reference to the node's own data, not a copy: the texts are made from it when asked for,
    // so a change here shows in the next GetSecondaryValue.
    TScrInfo& info = *cur->DataAs<TScrInfo>();
    // The control must exist, since ControlNode's null is not handled here; the installed and the
    // new DOC forms have one control in each group.
    auto value = [&](TUpgradeNode* form, int group, int pos) {
        return wb->GetSecondaryValue(ControlNode(form, group)->Child(pos));
    };
    // The size is left as %1 because the installed fonts differ in it between kinds: 11 is filled
    // in for the edit and 12 for the label.
    const QString arial = QStringLiteral("Шрифта - Arial\nРазмер - %1\nЦвет - ") + ColorRgbText(255) +
                          QStringLiteral("\nНабор символов - 204\nСтиль - полужирный");
    // The expected checksum is worked out over these five bytes and compared with the installed
    // button's image. The new version's button has no image and shows "CRC = 0".
    const QByteArray glyph("\x01\x02\x03\x04\x05", 5);
    // The rows run in the order written. For an edit's source, "ДОК@СУММА;###" is shown whole,
    // "ДОК@СУММА;" loses its trailing semicolon, and ";" alone has nothing left and becomes
    // "<Нет>". An emptied text or formula becomes "<Нет>" as well.
    const struct {
        std::function<void()> Change;
        TUpgradeNode* Form;
        int Group, Pos;
        QString Text;
    } cases[] = {
        {{}, cur, E, 0, "Edit1"},
        {{}, cur, E, 1, "Форма"},
        {{}, cur, E, 2, "Текст Edit1"},
        {[&] { info.Edits[0]->Text.clear(); }, cur, E, 2, "<Нет>"},
        {{}, cur, E, 3, "1"},
        {{}, cur, E, 4, "2"},
        {{}, cur, E, 5, "50"},
        {{}, cur, E, 6, "19"},
        {{}, cur, E, 7, "ДОК@СУММА;###"},
        {[&] { info.Edits[0]->DataSource = QStringLiteral("ДОК@СУММА;"); }, cur, E, 7, "ДОК@СУММА"},
        {[&] { info.Edits[0]->DataSource = QStringLiteral(";"); }, cur, E, 7, "<Нет>"},
        {{}, cur, E, 8, "Да"},
        {{}, cur, E, 10, "A+B"},
        {[&] { info.Edits[0]->Formula.clear(); }, cur, E, 10, "<Нет>"},
        {{}, cur, E, 13, TextAlignmentText(2)},
        {{}, cur, E, 14, "3"},
        {{}, cur, E, 15, "Снизу"},
        {{}, cur, E, 16, arial.arg(11)},
        {{}, cur, L, 7, "Edit1"},
        {[&] { info.Labels[0]->FocusControl.clear(); }, cur, L, 7, "<Нет>"},
        {{}, cur, L, 9, "Справа"},
        {{}, cur, L, 10, arial.arg(12)},
        {{}, cur, B, 7, "Да"},
        {{}, cur, B, 9, ButtonActionText(110, QStringLiteral("Процедура"))},
        {{}, cur, B, 10, "2"},
        {{}, cur, B, 11, "CRC = " + QString::number(ComputeStreamCrc(glyph))},
        {{}, nw, B, 11, "CRC = 0"},
        {{}, cur, B, 12, "Подсказка"},
        {{}, cur, B, 15, "Снизу, Справа"},
        {{}, cur, PG, 6, "Закладок - 0\nИмена закладок:"},
        {[&] {
             // Add returns the new sheet, so its caption can be set at once. The two sheets stay
             // on the page control, which is why its summary further down counts 2.
             info.Pages[0]->TabSheets.Add()->Caption = QStringLiteral("Первая");
             info.Pages[0]->TabSheets.Add()->Caption = QStringLiteral("Вторая");
         },
         cur, PG, 6, "Закладок - 2\nИмена закладок:\nПервая\nВторая"},
        {{}, cur, PG, 7, "5"},
        {{}, cur, PG, 8, "Сверху"},
        {{}, cur, G, 2, "Текст Group1"},
        {{}, cur, G, 8, "Сверху, Снизу"},
        {{}, cur, S, 2, "6"},
        {{}, cur, S, 6, "Сверху, Справа"},
        {{}, cur, GR, 6, "ДОК@СТРОКИ"},
        {{}, cur, GR, 8, "TF1"},
        {{}, cur, GR, 9, PairListText({"A", "B"})},
        {{}, cur, GR, 10, CalcListText({"1", "SUMMA", "ИТОГ"})},
        {{}, cur, GR, 12, "Да"},
        {{}, cur, GR, 14, "ID=DOC_ID"},
        {{}, cur, GR, 15, "Сверху, Снизу, Справа"},
        {{}, cur, CB, 7, ControlSourceText(QStringLiteral("ДОК@ФЛАГ;1;0"), 0)},
        {{}, cur, CB, 8, "Вправо"},
        {{}, nw, CB, 8, "Влево"},
        {{}, cur, CB, 9, "Да"},
        {{}, cur, CB, 11, "Слева"},
        {{}, cur, RG, 7, ControlSourceText(QStringLiteral("ДОК@ВИД;1;Один;2;Два"), 1)},
        {{}, cur, RG, 8, "2"},
        {{}, cur, RG, 11, "Снизу, Слева"},
        {{}, cur, CO, 7, ControlSourceText(QStringLiteral("ДОК@ТИП;1;А"), 2)},
        {{}, cur, CO, 8, "Всегда раскрытый"},
        {[&] { info.ComboBoxes[0]->ListStyle = QStringLiteral("0ab"); }, cur, CO, 8, "Выпадающий"},
        {[&] { info.ComboBoxes[0]->ListStyle.clear(); }, cur, CO, 8, "Всегда раскрытый"},
        {{}, cur, CO, 11, "Слева, Справа"},
        {{}, cur, IM, 6, "ДОК@ФОТО"},
        {[&] { info.Images[0]->DataSource.clear(); }, cur, IM, 6, "<Нет>"},
        {{}, cur, IM, 8, "Снизу, Слева, Справа"},
        {{}, nw, IM, 8, "Сверху, Снизу, Слева, Справа"},
        {[&] { info.Edits[0]->Font->Bold = false; }, cur, E, 16,
         "Шрифта - Arial\nРазмер - 11\nЦвет - " + ColorRgbText(255) + "\nНабор символов - 204"},
        {{}, nw, E, 16, "Шрифта - Tahoma\nРазмер - 14\nЦвет - " + ColorRgbText(255) +
                            "\nНабор символов - 204\nСтиль - полужирный, курсив"},
    };
    // The trace names group, position and expected text, as the rows all share one failing line.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Group) + '/' + std::to_string(c.Pos) + ' ' + c.Text.toStdString());
        // A row written with {} holds an empty std::function, and calling that would throw. A
        // change has to be made before the value is read, since the text shows the state at that
        // moment.
        if (c.Change)
            c.Change();
        // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
        EXPECT_EQ(value(c.Form, c.Group, c.Pos), c.Text);
    }

    // Control summaries, font nodes and the form-level nodes.
    info.Edits[0]->DataSource = QStringLiteral("ДОК@СУММА;");
    // The summary shows the source as stored, semicolon included, unlike the property node. The
    // text is "<Нет>" because an earlier row cleared it. The source is set again just before,
    // since a row had left it as ";".
    EXPECT_EQ(wb->GetSecondaryValue(ControlNode(cur, E)),
              QStringLiteral("Родительский элемент - Форма\nИсточник данных - ДОК@СУММА;\nТекст в окне редактирования - <Нет>"));
    EXPECT_EQ(wb->GetSecondaryValue(ControlNode(cur, PG)), QStringLiteral("Родительский элемент - Форма\nЗакладок - 2"));
    // A shape has neither source nor text to sum up, so only the parent line remains.
    EXPECT_EQ(wb->GetSecondaryValue(ControlNode(cur, S)), QStringLiteral("Родительский элемент - Форма"));
    EXPECT_EQ(wb->GetSecondaryValue(ControlNode(cur, L)),
              QStringLiteral("Родительский элемент - Форма\nТекст - Текст Label1"));
    // Child 10 is the last of a label's 11 children, the font; its five children are name, colour,
    // size, character set and style.
    TUpgradeNode* font = ControlNode(nw, L)->Child(10);
    EXPECT_EQ(wb->GetSecondaryValue(font->Child(0)), QStringLiteral("Tahoma"));
    EXPECT_EQ(wb->GetSecondaryValue(font->Child(1)), ColorRgbText(255));
    EXPECT_EQ(wb->GetSecondaryValue(font->Child(2)), QStringLiteral("14"));
    EXPECT_EQ(wb->GetSecondaryValue(font->Child(3)), QStringLiteral("204"));
    // The style node lists all four styles with yes or no, while the whole font's text names only
    // those that are on and drops the line when there are none.
    EXPECT_EQ(wb->GetSecondaryValue(font->Child(4)),
              QStringLiteral("Полужирный - Да\nКурсив - Да\nПодчеркнутый - Нет\nПеречеркнутый - Нет"));
    // The primary value is a heading that names form and control but not the property, so a node
    // deep in the font gets the same heading as one directly under the control.
    EXPECT_EQ(wb->GetPrimaryValue(font->Child(4)), QStringLiteral("Экранная форма - DOC. Метка - Label1"));
    EXPECT_EQ(wb->GetPrimaryValue(ControlNode(nw, CO)->Child(3)),
              QStringLiteral("Экранная форма - DOC. Выпадающий список - ComboBox1"));

    TUpgradeNode* newContent = FormContent(nw);
    TUpgradeNode* curContent = FormContent(cur);
    // Zero is a limit like any other and is shown as "0" at child 16; the untouched limit at child
    // 17 reads "Не определено".
    info.Constraints.MinWidth = 0;
    info.Constraints.MaxHeight = 900;
    info.ExternalEvent = QStringLiteral("OnOpen");
    // The new form is centred ("Да" at child 4), and its left and top read as undefined, while
    // children 2 and 3 keep their numbers. The installed form is not centred and shows 10 and 20.
    // A form's root and its content node end in the same counts, but the root puts caption and
    // tables before them.
    const struct {
        TUpgradeNode* Node;
        QString Text;
    } formCases[] = {
        {newContent->Child(0), "<Не определено>"},
        {newContent->Child(1), "<Не определено>"},
        {newContent->Child(2), "400"},
        {newContent->Child(3), "300"},
        {newContent->Child(4), "Да"},
        {curContent->Child(0), "10"},
        {curContent->Child(1), "20"},
        {curContent->Child(4), "Нет"},
        {curContent->Child(5), "Полей ввода - 1"},
        {curContent->Child(15), "Изображений - 1"},
        {curContent->Child(16), "0"},
        {curContent->Child(17), "Не определено"},
        {curContent->Child(19), "900"},
        {curContent->Child(20), "OnOpen"},
        {cur->Child(0), "DOC"},
        {cur->Child(1), "Документ"},
        {cur->Child(3), "DOCS_TF"},
        {NewNode(QStringLiteral("SAME:Та же")),
         "Та же\nТаблица - DOCS,  Табл. форма - DOCS_TF\nПолей ввода - 0,  Меток - 0,  Кнопок - 0\nСтраниц - 0,  Групп - "
         "0,  Рамок - 0\nТаблиц - 0,  Флажков - 0,  Переключателей - 0\nВыпадающих списков - 0,  Изображений - 0"},
        {NewNode(QStringLiteral("SAME:Та же"))->Child(4),
         "Полей ввода - 0,  Меток - 0,  Кнопок - 0\nСтраниц - 0,  Групп - 0,  Рамок - 0\nТаблиц - 0,  Флажков - 0,  "
         "Переключателей - 0\nВыпадающих списков - 0,  Изображений - 0"},
    };
    for (const auto& c : formCases)
        EXPECT_EQ(wb->GetSecondaryValue(c.Node), c.Text);

    // The header names the user only in the administrator mode (the form's priority is 0).
    EXPECT_EQ(wb->GetPrimaryValue(cur->Child(2)), QStringLiteral("Экранная форма - DOC (01.02.2024 10:00:00)"));
    // The heading is composed on each call, so switching the setting now is enough and nothing has
    // to be loaded again.
    UpgradeSettings()->IsSupervisor = true;
    EXPECT_EQ(wb->GetPrimaryValue(curContent->Child(2)),
              QStringLiteral("Экранная форма - DOC (petrov 01.02.2024 10:00:00)"));
}

// Needs no files: forms are built in memory and two comparisons are run on each pair, the strict
// FormsEqual and the looser SameFormContents.
TEST(ScrMasterMatching, FormEquality)
{
    // Each call gives an independent form with the same contents. The stream is written here,
    // before a row changes anything. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a
    // function that returns a value.
    auto make = [] {
        auto i = std::make_unique<TScrInfo>();
        i->SetAlias(QStringLiteral("F"));
        i->SetCaption(QStringLiteral("Форма"));
        FillEveryKind(*i);
        EXPECT_TRUE(i->WriteForm());
        return i;
    };
    auto a = make();
    // Caption, limits and external event count only for FormsEqual; centring, controls and the
    // stream count for both, and the alias for neither. Since the rows change fields after
    // WriteForm without writing the stream again, the fields themselves must be compared, not just
    // the bytes.
    const struct {
        const char* Name;
        std::function<void(TScrInfo&)> Change;
        bool Equal;
        bool SameContents;
    } cases[] = {
        {"same", [](TScrInfo&) {}, true, true},
        {"alias only", [](TScrInfo& i) { i.SetAlias(QStringLiteral("f")); }, true, true},
        {"caption", [](TScrInfo& i) { i.SetCaption(QStringLiteral("Другая")); }, false, true},
        {"stream size", [](TScrInfo& i) { i.GetItem().BinData.SetBytes(i.GetItem().BinData.Bytes() + "x"); }, false,
         false},
        {"limit", [](TScrInfo& i) { i.Constraints.MinWidth = 100; }, false, true},
        {"external event", [](TScrInfo& i) { i.ExternalEvent = QStringLiteral("OnShow"); }, false, true},
        {"centred", [](TScrInfo& i) { i.Centered = true; }, false, false},
        {"control", [](TScrInfo& i) { i.Labels[0]->WordWrap = false; }, false, false},
        {"one control more", [](TScrInfo& i) { i.Shapes.Add()->Name = QStringLiteral("S2"); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh form for each row keeps one row's change out of the next; the reference form is
        // never changed.
        auto b = make();
        c.Change(*b);
        EXPECT_EQ(TScrMaster::FormsEqual(*a, *b), c.Equal);
        EXPECT_EQ(TScrMaster::SameFormContents(*a, *b), c.SameContents);
    }
    auto lower = make();
    lower->SetAlias(QStringLiteral("f"));
    EXPECT_NE(TScrMaster::CompareFormAliases(*a, *lower), 1);
    // Swapping the arguments must mirror the answer around 1: 0 one way means 2 the other. Equal
    // aliases can then only give 1, the value "F" and "f" must not give.
    EXPECT_EQ(TScrMaster::CompareFormAliases(*a, *lower), 2 - TScrMaster::CompareFormAliases(*lower, *a));
}

// Runs the commands one after another on one installed file and reads each result back through
// Stored, so later steps build on earlier saves. The property copies come first because the
// whole-form commands need the differences they leave.
TEST_F(ScrMasterTest, EveryCommandReadBackFromTheInstalledFile)
{
    // The new version's stamp differs from the installed one's.
    WriteVersions(QStringLiteral("ivanov"), QStringLiteral("05.05.2025 12:00:00"));
    Prepare();
    // Taken before the first command: the commands may read the new version's file but must leave
    // every byte of it alone, as the last line checks.
    const QByteArray newBefore = FileBytes(newPath);
    Open(QStringLiteral("DOC:Документ новый"));
    TUpgradeNode* nw = NewNode(QStringLiteral("DOC:Документ новый"));
    TScrInfo& newInfo = *nw->DataAs<TScrInfo>();

    // Every property copy, one at a time, each saved and read back.
    const struct {
        // Positions are child indexes of the control node. Fonts are left out here and copied
        // further down, which is also where pages get their only copy; shapes are not copied at
        // all.
        int Group;
        std::vector<int> Positions;
    } copies[] = {{E, {2, 7, 8, 9, 10, 11, 12, 13, 15}}, {L, {2, 7, 8, 9}},          {B, {2, 7, 8, 9, 10, 11, 12, 13, 15}},
                  {G, {2, 8}},                            {GR, {6, 7, 8, 9, 10, 12, 13, 14, 15}}, {CB, {2, 7, 8, 9, 11}},
                  {RG, {2, 7, 8, 9, 11}},                 {CO, {2, 7, 8, 9, 11}},    {IM, {6, 8}}};
    for (const auto& c : copies) {
        for (int pos : c.Positions) {
            SCOPED_TRACE(std::to_string(c.Group) + '/' + std::to_string(pos));
            TUpgradeNode* node = ControlNode(nw, c.Group)->Child(pos);
            // Taken from the new version's data, the source of the copy, and compared first with
            // the installed value, so the test cannot pass on a property that was equal from the
            // start.
            const QString wanted = ScrControlPropertyText(*ScrGroupItem(newInfo, c.Group, 0), c.Group, pos);
            ASSERT_EQ(node->State(), nsDiff);
            ASSERT_NE(ScrControlPropertyText(*ScrGroupItem(*Stored("DOC"), c.Group, 0), c.Group, pos), wanted);
            ASSERT_TRUE(wb->ReplaceNode(node, true, true));
            // Read from the file again for each position, so a change made only in memory would be
            // noticed.
            auto stored = Stored(QStringLiteral("DOC"));
            EXPECT_EQ(ScrControlPropertyText(*ScrGroupItem(*stored, c.Group, 0), c.Group, pos), wanted);
            // Stamped by the workbench's rule, in memory and in the file alike.
            const TScrInfo* curInfo = ScrFormOfNode(wb->Counterpart(&wb->CurTree(), node));
            ASSERT_TRUE(curInfo);
            EXPECT_EQ(stored->GetChangedBy(), curInfo->GetChangedBy());
            EXPECT_EQ(stored->GetChangedAt(), curInfo->GetChangedAt());
            EXPECT_NE(stored->GetChangedAt(), QStringLiteral("01.02.2024 10:00:00"));
            // The state must be refreshed by the command itself, without loading the versions
            // again.
            EXPECT_NE(node->State(), nsDiff);
        }
    }
    // A button image replaced by none leaves none.
    EXPECT_FALSE(Stored(QStringLiteral("DOC"))->Buttons[0]->Glyph.has_value());

    // Font nodes one by one (a label's, and an edit's as well), then whole fonts.
    for (int group : {L, E}) {
        // The font comes two places after the last own property, with the anchors between them:
        // for a label 8 + 2 = 10, for an edit 14 + 2 = 16.
        TUpgradeNode* fontNode = ControlNode(nw, group)->Child(ScrLastOwnPosition(group) + 2);
        for (int pos = 0; pos < 5; ++pos) {
            TUpgradeNode* node = fontNode->Child(pos);
            // A font property that is equal on both sides has nothing to replace, so it is passed
            // over rather than treated as a failure.
            if (node->State() != nsDiff)
                continue;
            ASSERT_TRUE(wb->ReplaceNode(node, true, true)) << group << '/' << pos;
            EXPECT_EQ(ScrFontPropertyText(ScrGroupItem(*Stored("DOC"), group, 0), pos),
                      ScrFontPropertyText(ScrGroupItem(newInfo, group, 0), pos));
        }
    }
    // The remaining kinds that have a font; shapes and images have none, and labels and edits were
    // done above.
    for (int group : {B, PG, G, GR, CB, RG, CO}) {
        TUpgradeNode* fontNode = ControlNode(nw, group)->Child(ScrLastOwnPosition(group) + 2);
        ASSERT_EQ(fontNode->State(), nsDiff) << group;
        ASSERT_TRUE(wb->ReplaceNode(fontNode, true, true)) << group;
        TUpgradeNode* curFont = wb->Counterpart(&wb->CurTree(), fontNode);
        ASSERT_TRUE(curFont);
        // After a whole font is replaced, the installed node must still have its five property
        // nodes, neither lost nor doubled.
        EXPECT_EQ(curFont->Count(), 5);
        EXPECT_EQ(*ScrGroupItem(*Stored("DOC"), group, 0)->Font, *ScrGroupItem(newInfo, group, 0)->Font);
    }
    // The form's place: left, top and centring.
    for (int pos : {0, 1, 4})
        ASSERT_TRUE(wb->ReplaceNode(FormContent(nw)->Child(pos), true, true)) << pos;
    auto stored = Stored(QStringLiteral("DOC"));
    // Bounds compares the whole rectangle, although only left, top and centring were copied, so
    // the size has to agree as well.
    EXPECT_EQ(stored->Bounds, newInfo.Bounds);
    EXPECT_TRUE(stored->Centered);
    // Nothing offered is left: the controls are the new version's.
    ExpectSameControls(*stored, newInfo);
    // Copying controls, fonts and places must not bring the caption along; that takes the
    // caption's own node or the whole form.
    EXPECT_EQ(stored->GetCaption(), QStringLiteral("Документ"));

    // Whole commands: the form's texts, a new form, a deleted one, a whole form.
    ASSERT_TRUE(wb->ReplaceNode(nw->Child(1), true, true));
    EXPECT_EQ(Stored(QStringLiteral("DOC"))->GetCaption(), QStringLiteral("Документ новый"));
    // The caption is part of the root's text, so the installed node must now be found under the
    // new one.
    EXPECT_TRUE(CurNode(QStringLiteral("DOC:Документ новый")));

    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("ADDED:Новая")), true, true));
    auto added = Stored(QStringLiteral("ADDED"));
    ASSERT_TRUE(added);
    ExpectSameControls(*added, *NewNode(QStringLiteral("ADDED:Новая"))->DataAs<TScrInfo>());
    TUpgradeNode* addedNode = CurNode(QStringLiteral("ADDED:Новая"));
    ASSERT_TRUE(addedNode);
    // The added form needs data of its own. If both trees shared one object, a change or deletion
    // on one side would reach the other.
    EXPECT_NE(addedNode->DataAs<TScrInfo>(), NewNode(QStringLiteral("ADDED:Новая"))->DataAs<TScrInfo>());

    TUpgradeNode* old = CurNode(QStringLiteral("OLD:Старая"));
    // Fetched before the deletion, since the node must not be used afterwards. The pointer is then
    // only compared in the list and never followed.
    TScrInfo* oldInfo = old->DataAs<TScrInfo>();
    ASSERT_TRUE(wb->DeleteNode(old));
    EXPECT_FALSE(Stored(QStringLiteral("OLD")));
    // A negative index means the object is no longer in the installed list, so the deletion
    // reached list and file alike.
    EXPECT_LT(wb->ObjectsOf(true)->IndexOfObject(oldInfo), 0);
    // A neighbouring form must survive the deletion.
    EXPECT_TRUE(Stored(QStringLiteral("SAME")));

    EXPECT_EQ(FileBytes(newPath), newBefore);
}

// Two replaces on freshly written files: first only the "Форма" node, then the whole form. They
// differ in the caption, which only the second one carries over.
TEST_F(ScrMasterTest, WholeFormAndItsFormNode)
{
    OpenForms();
    TUpgradeNode* nw = NewNode(QStringLiteral("DOC:Документ новый"));
    TScrInfo& newInfo = *nw->DataAs<TScrInfo>();
    // "Форма" opened and replaced: built again, the caption stays.
    Open(nw->Text());
    // Differences among the controls must show on the content node too, otherwise there would be
    // nothing to replace at this level.
    ASSERT_EQ(nw->Child(4)->State(), nsDiff);
    ASSERT_TRUE(wb->ReplaceNode(nw->Child(4), true, true));
    auto stored = Stored(QStringLiteral("DOC"));
    ExpectSameControls(*stored, newInfo);
    EXPECT_EQ(stored->GetStreamSize(), newInfo.GetStreamSize());
    // Looked up anew after the replace and still under the old caption. The count of 21 shows that
    // the content was built again and not left empty.
    TUpgradeNode* cur = CurNode(QStringLiteral("DOC:Документ"));
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->Child(4)->Count(), 21);
    EXPECT_EQ(Stored(QStringLiteral("DOC"))->GetCaption(), QStringLiteral("Документ"));

    // The whole form takes the caption.
    WriteVersions();
    Prepare();
    // The versions were written and loaded again, so the node is looked up again instead of using
    // the pointer from the first half.
    nw = NewNode(QStringLiteral("DOC:Документ новый"));
    Open(nw->Text());
    ASSERT_TRUE(wb->ReplaceNode(nw, true, true));
    stored = Stored(QStringLiteral("DOC"));
    EXPECT_EQ(stored->GetCaption(), QStringLiteral("Документ новый"));
    ExpectSameControls(*stored, *nw->DataAs<TScrInfo>());
    // Here the root itself changed its text, so the old "DOC:Документ" would no longer find it.
    cur = CurNode(QStringLiteral("DOC:Документ новый"));
    ASSERT_TRUE(cur);
    EXPECT_EQ(cur->Child(4)->Count(), 21);
}

// Tries a command at each level with writing made to fail, and compares file, stream, caption and
// shown text with their values from before.
TEST_F(ScrMasterTest, AFailedSaveChangesNothing)
{
    OpenForms();
    TUpgradeNode* nw = NewNode(QStringLiteral("DOC:Документ новый"));
    Open(nw->Text());
    TUpgradeNode* cur = CurNode(QStringLiteral("DOC:Документ"));
    // One set of snapshots serves all five commands: as none of them may change anything, each
    // must find the same starting state.
    const QByteArray before = FileBytes(curPath);
    TScrInfo& info = *cur->DataAs<TScrInfo>();
    const QByteArray stream = info.StreamBytes();
    const QString text = wb->GetSecondaryValue(ControlNode(cur, E)->Child(2));
    // The levels in turn: one property, a whole font, the form's content, the whole form and a
    // form to be added.
    for (TUpgradeNode* node : {ControlNode(nw, E)->Child(2), ControlNode(nw, L)->Child(10), nw->Child(4), nw,
                               NewNode(QStringLiteral("ADDED:Новая"))}) {
        SCOPED_TRACE(node->Text().toStdString());
        // Starts as false, so a command that throws counts as not done. Returning failure and
        // throwing are both accepted; only success is wrong.
        bool done = false;
        try {
            // Each write answers EIO while other operations answer 0 and go through. The object
            // lives only inside the try block, so the faults end before the checks below.
            TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
            // Only the ADDED form has no partner and is added; the other four nodes are paired and
            // replaced.
            done = node->State() == nsNew ? wb->AddNode(node, true, true) != nullptr : wb->ReplaceNode(node, true, true);
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(FileBytes(curPath), before);
        // The reference dates from before the commands, so this also needs the installed form's
        // data to have stayed in place with its old stream.
        EXPECT_EQ(info.StreamBytes(), stream);
        EXPECT_EQ(info.GetCaption(), QStringLiteral("Документ"));
        EXPECT_EQ(wb->GetSecondaryValue(ControlNode(cur, E)->Child(2)), text);
    }
    // A failed add must not leave a node in the installed tree for a form that the file does not
    // have.
    EXPECT_FALSE(CurNode(QStringLiteral("ADDED:Новая")));
}

// A read form lets its stream go and reads it back when copied: a form that
// another writer changed in the new version's file since is refused, and the
// installed file stays as it was.
TEST_F(ScrMasterTest, AFormChangedInItsFileSinceReadingIsNotCopied)
{
    OpenForms();
    const QByteArray before = FileBytes(curPath);
    {
        // A second store writes to the new version's file after the workbench has read it. The
        // block closes the store before the copy is tried.
        TFWMan store;
        store.UsePriorities = false;
        store.AddDatFile(newPath, 0);
        TScrInfo other;
        // Alias and caption stay those of the form already read, so only its contents tell the two
        // apart: one label under another name.
        other.SetAlias(QStringLiteral("ADDED"));
        other.SetCaption(QStringLiteral("Новая"));
        other.Bounds = {1, 2, 300, 400};
        other.Labels.Add()->Name = QStringLiteral("Чужая");
        // The stream has to be written before SaveItem, which stores the item's stream.
        ASSERT_TRUE(other.WriteForm());
        other.SetDatFile(newPath);
        store.SaveItem(other.GetItem(), wsStream, QStringLiteral("ADDED"), QStringLiteral("sidorov"),
                       QStringLiteral("02.02.2024 10:00:00"));
    }
    // The refusal may arrive as an exception or as a message box; both are gathered into one text,
    // so the check does not depend on the way taken.
    QString said;
    bool done = true;
    try {
        done = wb->AddNode(NewNode(QStringLiteral("ADDED:Новая")), true, true) != nullptr;
    } catch (const Exception& e) {
        done = false;
        said = e.Message();
    }
    for (const QString& box : boxes)
        said += box;
    EXPECT_FALSE(done);
    EXPECT_TRUE(said.contains(QStringLiteral("\"ADDED\" изменена в файле после чтения"))) << said.toStdString();
    // The refusal must come before the installed file is touched, and no node may appear for the
    // form.
    EXPECT_EQ(FileBytes(curPath), before);
    EXPECT_FALSE(CurNode(QStringLiteral("ADDED:Новая")));
}

TEST_F(ScrMasterTest, UnreadableVersionEndsTheRun)
{
    WriteVersions();
    QFile f(curPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a dat file");
    // Closing flushes the text to disk; the snapshot on the next line would otherwise miss it.
    f.close();
    const QByteArray before = FileBytes(curPath);
    // The workbench is set up by hand because loading is expected to fail here.
    wb = std::make_unique<TWorkbench>(Scr);
    wb->SetVersionPaths(newPath, curPath);
    EXPECT_FALSE(wb->LoadVersions());
    // A file that cannot be read must be left as found, neither repaired nor replaced by an empty
    // one.
    EXPECT_EQ(FileBytes(curPath), before);
}

TEST_F(ScrMasterTest, SelectionListReadsStreamsOnlyOfTheChosenForms)
{
    WriteVersions();
    // Must be set before LoadVersions: the forms are then only listed, and their streams wait
    // until the selection is applied.
    UpgradeSettings()->SelList = true;
    wb = std::make_unique<TWorkbench>(Scr);
    wb->SetVersionPaths(newPath, curPath);
    ASSERT_TRUE(wb->LoadVersions());
    for (bool installed : {false, true}) {
        TObjectList* list = wb->ObjectsOf(installed);
        // The forms are in the lists but have no controls yet, DOC included, although it has an
        // edit.
        for (int i = 0; i < list->Count(); ++i)
            EXPECT_EQ(list->Object(i).As<TScrInfo>()->Edits.Count(), 0);
    }
    // Only DOC chosen (the list of the installed version).
    TObjectList* cur = wb->ObjectsOf(true);
    // Runs from the end because Delete moves the later entries down; counting upwards would skip
    // the one after each deletion.
    for (int i = cur->Count() - 1; i >= 0; --i)
        if (cur->Object(i).As<TScrInfo>()->GetAlias() != QStringLiteral("DOC"))
            cur->Delete(i);
    // Only the installed list was cut down, yet the new version's list must shrink to the same
    // single form. The streams of the chosen forms are read in this step.
    wb->ApplyObjectSelection();
    ASSERT_EQ(wb->ObjectsOf(true)->Count(), 1);
    ASSERT_EQ(wb->ObjectsOf(false)->Count(), 1);
    // One edit on each side shows that the streams have now been read for both versions.
    for (bool installed : {false, true})
        EXPECT_EQ(wb->ObjectsOf(installed)->Object(0).As<TScrInfo>()->Edits.Count(), 1);
}

// A version of more forms than are read at a time: every form with its own
// controls, in the order of the file's list.
TEST_F(ScrMasterTest, EveryFormOfALargeVersionKeepsItsOwnStream)
{
    constexpr int kForms = 150;
    // Each row keeps a function that fills its form when the file is written, after the loop has
    // ended. It therefore captures n by value; a reference would no longer be valid by then.
    std::vector<TScrRow> rows;
    for (int n = 0; n < kForms; ++n)
        rows.push_back({QStringLiteral("F%1").arg(n, 3, 10, QLatin1Char('0')), QStringLiteral("Форма %1").arg(n),
                        [n](TScrInfo& i) {
                            // Form n gets n % 3 + 1 edits with n in their names. F004 has 4 % 3 +
                            // 1 = 2, namely E4_0 and E4_1, so a stream given to the wrong form
                            // shows in the count or in the names.
                            for (int k = 0; k <= n % 3; ++k) {
                                TScrEdit* e = i.Edits.Add();
                                e->Name = QStringLiteral("E%1_%2").arg(n).arg(k);
                                e->ContainerText = ScrTopLevel;
                                e->Bounds = {10, 10 + k * 20, 200, 28 + k * 20};
                            }
                        }});
    const QString path = dir.filePath(QStringLiteral("large/FORMS.DAT"));
    WriteScrForms(path, rows);
    TScrMan man(false);
    man.SetDatFile(path);
    ASSERT_TRUE(man.LoadForms(false)) << qPrintable(man.LoadError);
    ASSERT_EQ(man.Forms.size(), size_t(kForms));
    QStringList aliases;
    for (const auto& [alias, info] : man.Forms) {
        aliases << alias;
        // Works back from the alias to the number, "F004" giving 4, so what is expected depends on
        // the form itself and not on its place in the list.
        const int n = alias.mid(1).toInt();
        EXPECT_EQ(info->GetAlias(), alias);
        ASSERT_EQ(info->Edits.Count(), n % 3 + 1) << qPrintable(alias);
        // Index n % 3 is the last edit, which the count asserted above guarantees to exist.
        EXPECT_EQ(info->Edits[n % 3]->Name, QStringLiteral("E%1_%2").arg(n).arg(n % 3)) << qPrintable(alias);
    }
    // With numbers padded to three digits, text order equals number order, F000 to F149; unpadded,
    // F10 would come before F2.
    QStringList sorted = aliases;
    sorted.sort();
    EXPECT_EQ(aliases, sorted);
}
