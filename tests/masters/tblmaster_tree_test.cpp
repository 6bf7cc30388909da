// The table master's trees: their shape, the marks of the comparison, the
// identical-object pre-pass, the node matching and the node texts.
#include "TblMasterFixture.h"

#include "workbench/NodeFlags.h"
#include "masters/TblMasterNodes.h"
#include "masters/TblMasterTexts.h"

// Checks the table master's two trees, the new catalogue's and the installed one's, against small
// tables built in memory. Some tests call the node and text functions directly. The fixture tests
// hand Open the new tables first and the installed ones second, then look nodes up by a
// slash-separated path of captions through NewNode and CurNode. Comparison settings such as
// ViewDiff and CompNoTypeBD are therefore set before Open, while the administrator switch is
// flipped on trees already open. Russian captions and texts are spelled out, so a change of
// wording fails here as a change of behaviour does.
TEST(TblMasterNodes, ValueListLinesAndTheirDisplay)
{
    // A line break ends a line rather than starting another: "a\r\n" is one line, not two, and
    // null text gives no lines at all. An empty line between two others is kept, because it is a
    // value of its own.
    struct Case {
        QString text;
        QStringList lines;
    } split[] = {
        {QString(), {}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Case& c : split) {
        EXPECT_EQ(ValueListLines(c.text), c.lines) << c.text.toStdString();
        // Joining puts breaks only between lines, so the round trip is exact only without a final
        // break: "a\r\n" splits to one line and would join back as "a".
        if (!c.text.endsWith(QLatin1Char('\n')))
            EXPECT_EQ(JoinValueListLines(c.lines), c.text);
    }

    // Longer than the 100 characters a caption may take in the display, so the last case below
    // shows the cut.
    const QString longCaption = QString(150, QLatin1Char('x'));
    // The cut applies to the caption after the tab, not to the whole line: "K", the 7 characters
    // of " <Tab> " and 100 of the 150 x's make 108. The code is what stands before the tab mark; a
    // line without a tab, the empty one included, is its own code.
    struct Shown {
        QString line, display, code;
    } shown[] = {
        {QStringLiteral("1\tОдин"), QStringLiteral("1 <Tab> Один"), QStringLiteral("1")},
        {QString(), QStringLiteral("<пусто>"), QStringLiteral("<пусто>")},
        {QStringLiteral("просто"), QStringLiteral("просто"), QStringLiteral("просто")},
        {QStringLiteral("K\t") + longCaption, QStringLiteral("K <Tab> ") + longCaption.left(100), QStringLiteral("K")},
    };
    // The code is taken from the display text, not from the stored line, so both functions must
    // agree on how the tab is spelled.
    for (const Shown& s : shown) {
        EXPECT_EQ(ValueLineDisplay(s.line), s.display);
        EXPECT_EQ(ValueCodeOfDisplay(s.display), s.code);
    }
}

TEST_F(TblMasterTest, TreeShapeFollowsTheDescription)
{
    Open({MakeTable(QStringLiteral("T1"))}, {MakeTable(QStringLiteral("T1"))});
    TUpgradeNode* t1 = NewNode(QStringLiteral("T1"));
    ASSERT_TRUE(t1);
    QStringList captions;
    for (int i = 0; i < t1->Count(); ++i)
        captions << t1->Child(i)->Text();
    // Order matters as much as wording, since children are also reached by position, as with
    // Child(tpFields) further down.
    EXPECT_EQ(captions, TblPropertyCaptions());
    // A literal check beside the list comparison: an edit to the caption list itself would pass
    // the line above, as both sides would change together. An index past the end yields an empty
    // string here, so a short list fails the test instead of crashing it.
    EXPECT_EQ(captions.value(8), QStringLiteral("Создавать таблицу в автоматическом режиме"));

    // Counts cover direct children only. A field without a value list still has the list's node,
    // with 0 children, while F2's three values give 3. An additional link is named by its content,
    // "1 EXTRA поле - ID", so its caption changes with the link's data.
    struct Count {
        QString path;
        int children;
    } counts[] = {
        {QStringLiteral("T1/Поля"), 4},
        {QStringLiteral("T1/Поля/F1"), 25},
        {QStringLiteral("T1/Поля/F1/Список допустимых значений"), 0},
        {QStringLiteral("T1/Поля/F2/Список допустимых значений"), 3},
        {QStringLiteral("T1/Поля/F1/Связь со справочником"), 19},
        {QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником"), 1},
        {QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/1 EXTRA поле - ID"), 6},
        {QStringLiteral("T1/Индексы/IX1"), 10},
        {QStringLiteral("T1/Триггеры/TR1"), 3},
    };
    for (const Count& c : counts) {
        TUpgradeNode* n = NewNode(c.path);
        ASSERT_TRUE(n) << c.path.toStdString();
        EXPECT_EQ(n->Count(), c.children) << c.path.toStdString();
    }
    // A value item is found by its display text, with the tab written out as " <Tab> ", not by the
    // stored line.
    EXPECT_TRUE(NewNode(QStringLiteral("T1/Поля/F2/Список допустимых значений/2 <Tab> Два")));
    // This caption begins with the Latin letter C, which looks just like the Cyrillic one. A path
    // typed with the Cyrillic letter would be a different string.
    EXPECT_EQ(NewNode(QStringLiteral("T1/Поля/F1/Связь со справочником"))->Child(8)->Text().at(0), QLatin1Char('C'));

    // The two DBMS-bound switches carry a flag word; the others nothing.
    EXPECT_EQ(NewNode(QStringLiteral("T1/СУБД"))->DataWord(), std::uintptr_t(nfCompared | nfReplaceable));
    EXPECT_EQ(NewNode(QStringLiteral("T1/Создавать индексы при открытии таблицы"))->DataWord(),
              std::uintptr_t(nfCompared | nfReplaceable));
    EXPECT_EQ(NewNode(QStringLiteral("T1/Тип таблицы"))->Data(), nullptr);
}

TEST_F(TblMasterTest, ComparisonMarksNewAndDifferentNodes)
{
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    // One changed length is enough to mark the length node, and the table above it, on both sides.
    newT1->FindField(QStringLiteral("F2"))->Length = 20;
    TTablePtr curT1 = MakeTable(QStringLiteral("T1"));
    curT1->Indexes.Add()->IndexName = QStringLiteral("IX_OLD");
    // With ViewDiff on, equal objects are left out of the trees; the nsNone rows below need them
    // present.
    UpgradeSettings()->ViewDiff = false;
    Open({newT1, MakeTable(QStringLiteral("T2"))}, {curT1, MakeTable(QStringLiteral("T3"))});
    Expand(QStringLiteral("T1"));

    // nsNew means "present on this side only", in either tree: T3 and IX_OLD exist just in the
    // installed catalogue and carry it there. A node with a counterpart gets nsDiff or nsNone, and
    // a difference below also marks the table.
    struct Mark {
        bool installed;
        QString path;
        NodeState state;
    } marks[] = {
        {false, QStringLiteral("T1"), nsDiff},
        {false, QStringLiteral("T1/Поля/F2/Длина"), nsDiff},
        {false, QStringLiteral("T1/Поля/F1"), nsNone},
        {false, QStringLiteral("T2"), nsNew},
        {true, QStringLiteral("T1"), nsDiff},
        {true, QStringLiteral("T1/Поля/F2/Длина"), nsDiff},
        {true, QStringLiteral("T1/Индексы/IX_OLD"), nsNew},
        {true, QStringLiteral("T1/Индексы/IX1"), nsNone},
        {true, QStringLiteral("T3"), nsNew},
    };
    for (const Mark& m : marks) {
        TUpgradeNode* n = m.installed ? CurNode(m.path) : NewNode(m.path);
        ASSERT_TRUE(n) << m.path.toStdString();
        EXPECT_EQ(n->State(), m.state) << (m.installed ? "installed " : "new ") << m.path.toStdString();
    }
}

TEST_F(TblMasterTest, IdenticalTablesAreFoundByTheirStoredBytes)
{
    // Both settings run over the same data: the identical pair must vanish from the trees when
    // hiding is on and stay unmarked when it is off. T2 has to show up either way.
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "shown");
        UpgradeSettings()->ViewDiff = hide;
        TTablePtr newSame = MakeTable(QStringLiteral("T1"));
        newSame->Caption = QStringLiteral("Latin words");
        TTablePtr curSame = MakeTable(QStringLiteral("T1"));
        curSame->Caption = QStringLiteral("LATIN WORDS");  // only Latin case differs
        TTablePtr newOrder = MakeTable(QStringLiteral("T2"));
        TTablePtr curOrder = MakeTable(QStringLiteral("T2"));
        {
            // Same fields in another order: not identical.
            TTblFields copy;
            // The reordered list is built aside and assigned back whole, because its fields are
            // read from the very table whose list it replaces.
            for (const char* a : {"F2", "F1", "F3", "F4"})
                copy.Add()->Assign(*curOrder->FindField(QString::fromLatin1(a)));
            curOrder->Fields.Assign(copy);
        }
        Open({newSame, newOrder}, {curSame, curOrder});
        // Compares two booleans: the node must be missing exactly when hiding is on.
        EXPECT_EQ(NewNode(QStringLiteral("T1")) == nullptr, hide);
        EXPECT_EQ(CurNode(QStringLiteral("T1")) == nullptr, hide);
        if (!hide) {
            EXPECT_EQ(NewNode(QStringLiteral("T1"))->State(), nsNone);
            EXPECT_TRUE(wb->SkipObjects.contains(QStringLiteral("T1")));
        }
        ASSERT_TRUE(NewNode(QStringLiteral("T2")));
        // Every field has the same content on both sides, so the swapped places of F1 and F2 alone
        // make the table differ.
        EXPECT_EQ(NewNode(QStringLiteral("T2"))->State(), nsDiff);
        // The images are gone after the pre-pass.
        EXPECT_TRUE(NewNode(QStringLiteral("T2"))->Data().As<TTblInfo>()->RawPart.isEmpty());
    }
}

TEST_F(TblMasterTest, IdenticalTablesGetTheirNodesWhenOpened)
{
    TTablePtr newT2 = MakeTable(QStringLiteral("T2"));
    // Makes T2 the differing pair, so that T1, the identical one, can be told from it by what has
    // been built.
    newT2->FindField(QStringLiteral("F1"))->Length = 20;
    Open({MakeTable(QStringLiteral("T1")), newT2}, {MakeTable(QStringLiteral("T1")), MakeTable(QStringLiteral("T2"))});
    // Roots are taken by position, in the order the tables were given to Open: T1 is 0 and T2 is
    // 1.
    TUpgradeNode* newT1 = wb->NewTree().Root(0);
    TUpgradeNode* curT1 = wb->CurTree().Root(0);
    // Only the pair that differs was looked into.
    EXPECT_TRUE(newT1->ChildrenPending());
    EXPECT_TRUE(curT1->ChildrenPending());
    // The node must report children before any are built, or the user would have nothing to open.
    EXPECT_TRUE(newT1->HasChildren());
    EXPECT_FALSE(wb->NewTree().Root(1)->ChildrenPending());
    EXPECT_FALSE(wb->CurTree().Root(1)->ChildrenPending());
    // Kept to be compared at the end: building the nodes of an identical pair must leave the
    // difference counter as it was.
    const QString counter = wb->DiffCount.Text;

    // Opened, the pair shows every node and no mark on either side.
    Expand(QStringLiteral("T1"));
    ASSERT_EQ(newT1->Count(), TblPropertyCaptions().size());
    ASSERT_EQ(curT1->Count(), TblPropertyCaptions().size());
    for (TUpgradeNode* top : {newT1, curT1}) {
        int nodes = 0;
        // Next() walks on past the table's own subtree, so the level check stops it at the
        // following root, T2, instead of counting that table's nodes too.
        for (TUpgradeNode* d = top->Next(); d && d->Level() > 0; d = d->Next()) {
            ++nodes;
            EXPECT_EQ(d->State(), nsNone) << d->Text().toStdString();
        }
        // The table has four fields, each with its full set of property nodes. Without this bound
        // the loop above would also pass on a subtree that was hardly built.
        EXPECT_GT(nodes, 4 * FieldPropertyCaptions().size());
        EXPECT_EQ(top->State(), nsNone);
    }
    // Compares pointers: the path and the position must lead to the same node, F2 being the second
    // field.
    EXPECT_EQ(NewNode(QStringLiteral("T1/Поля/F2")), newT1->Child(tpFields)->Child(1));
    EXPECT_EQ(CurNode(QStringLiteral("T1/Поля/F3/Связь со справочником"))->Count(),
              LookupPropertyCaptions().size());
    EXPECT_EQ(wb->DiffCount.Text, counter);
}

TEST_F(TblMasterTest, WithoutDbmsTheDbmsSwitchesNeverDiffer)
{
    UpgradeSettings()->CompNoTypeBD = true;
    UpgradeSettings()->ViewDiff = false;
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    newT1->ServerType = 3;
    newT1->IndexCreation = 2;  // opening switch off, creation on: differs from 1 at opening only
    Open({newT1}, {MakeTable(QStringLiteral("T1"))});
    // Only nfCompared is dropped; nfReplaceable stays, so the switch is ignored by the comparison
    // but keeps its other flag. With the setting off, both bits are set, as the shape test
    // expects.
    EXPECT_EQ(NewNode(QStringLiteral("T1/СУБД"))->DataWord(), std::uintptr_t(nfReplaceable));
    // Server type and index creation both differ from the installed table, yet neither may mark
    // it.
    EXPECT_EQ(NewNode(QStringLiteral("T1"))->State(), nsNone);
}

// The owner prefix of the physical name does not count then; another name does.
TEST_F(TblMasterTest, WithoutDbmsTableNamesCompareWithoutTheOwner)
{
    UpgradeSettings()->CompNoTypeBD = true;
    TTablePtr newT1 = MakeTable(QStringLiteral("T1"));
    // Compared with the installed "T1", this differs by the prefix "dbo." alone, whereas "T2_NEW"
    // against "T2" differs in the name proper.
    newT1->TableName = QStringLiteral("dbo.T1");
    TTablePtr newT2 = MakeTable(QStringLiteral("T2"));
    newT2->TableName = QStringLiteral("T2_NEW");
    Open({newT1, newT2}, {MakeTable(QStringLiteral("T1")), MakeTable(QStringLiteral("T2"))});
    Expand(QStringLiteral("T1"));
    Expand(QStringLiteral("T2"));
    EXPECT_EQ(NewNode(QStringLiteral("T1/Имя таблицы"))->State(), nsNone);
    EXPECT_EQ(NewNode(QStringLiteral("T2/Имя таблицы"))->State(), nsDiff);
}

TEST(TblMasterNodes, MatchingRules)
{
    TUpgradeTree a, b;
    // The nodes are given raw pointers, so these two owners have to live as long as the trees are
    // used.
    auto ta = MakeTable(QStringLiteral("Orders"));
    auto tb = MakeTable(QStringLiteral("ORDERS"));
    tb->FindField(QStringLiteral("F1"))->Alias = QStringLiteral("f1");
    // Code 1 keeps its code but has another caption than the new side's "Один", which shows that
    // items pair by code alone.
    tb->FindField(QStringLiteral("F2"))->ValueList = QStringLiteral("1\tOne\r\n2\tДва\r\n3\tТри");
    TUpgradeNode* na = AddTableNode(a, ta.get(), false);
    TUpgradeNode* nb = AddTableNode(b, tb.get(), true);
    TUpgradeNode* fa = na->Child(tpFields);
    TUpgradeNode* fb = nb->Child(tpFields);
    // Matching decides whether two nodes stand for the same thing, not whether their contents are
    // equal. Table aliases ignore case, "Orders" matching "ORDERS", but field aliases do not: "F1"
    // and "f1" are two fields. Nodes of different kinds never pair, as the field and index case
    // shows.
    struct Case {
        const char* name;
        TUpgradeNode* x;
        TUpgradeNode* y;
        bool same;
    } cases[] = {
        {"aliases differing in case are one table", na, nb, true},
        {"field aliases differing in case differ", fa->Child(0), fb->Child(0), false},
        {"same field alias", fa->Child(1), fb->Child(1), true},
        {"field against index", fa->Child(0), nb->Child(tpIndexes)->Child(0), false},
        {"value items by code", fa->Child(1)->Child(fpValueList)->Child(0), fb->Child(1)->Child(fpValueList)->Child(0),
         true},
        {"value items of other codes", fa->Child(1)->Child(fpValueList)->Child(0),
         fb->Child(1)->Child(fpValueList)->Child(1), false},
        {"property by caption", fa->Child(1)->Child(3), fb->Child(1)->Child(3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TblSyncNode(c.x, c.y), c.same) << c.name;
    // Installed element nodes start marked as only installed; properties never.
    EXPECT_EQ(nb->State(), nsNew);
    EXPECT_EQ(fb->Child(0)->State(), nsNew);
    EXPECT_EQ(fb->Child(1)->Child(fpValueList)->Child(0)->State(), nsNew);
    EXPECT_EQ(fb->Child(0)->Child(0)->State(), nsNone);
}

TEST_F(TblMasterTest, NodeTexts)
{
    TTablePtr t = MakeTable(QStringLiteral("T1"));
    t->Fields.GetItem(0)->DefaultOnChange = true;  // shown only with a default
    TTblField* f3 = t->FindField(QStringLiteral("F3"));
    f3->LookupAutoFill = true;
    f3->LookupRestrict = QStringLiteral("KEY");
    f3->LookupPrefix = true;
    f3->LookupCaption = QStringLiteral("Заголовок");
    TTblField* f4 = t->FindField(QStringLiteral("F4"));
    // Link kind 4 takes values from the directory. For it the caption set below and the automatic
    // fill must read as undefined, while F3 shows both.
    f4->LookupLink = 4;
    f4->LookupSource = 2;
    f4->LookupCaption = QStringLiteral("не показывается");
    f4->UniqueCheck = 1;
    f4->UniqueTrim = true;
    f4->UniqueMessage = QStringLiteral("Повтор");
    f4->RangeCheck = true;
    f4->RangeFrom = QStringLiteral("1");
    f4->RangeTo = QStringLiteral("9");
    f4->RangeMessage = QStringLiteral("Вне");
    Open({t}, {MakeTable(QStringLiteral("T1"))});

    // An empty primary means the title is not checked in that row, but an empty secondary is a
    // real expectation: the node must give no text. Line breaks count as well, so "Не задано\n"
    // keeps its trailing one.
    struct Case {
        QString path;
        QString primary;
        QString secondary;
    } cases[] = {
        {QStringLiteral("T1"), QStringLiteral("Таблица - T1 (01.02.2020 10:00:00)"),
         QStringLiteral("Описание - Таблица T1\nФизическое имя - T1\nПолей - 4\nИндексов - 1\nТриггеров - 1")},
        {QStringLiteral("T1/СУБД"), QStringLiteral("Таблица - T1 (01.02.2020 10:00:00)"),
         QStringLiteral("InterBase SQL")},
        {QStringLiteral("T1/Создавать индексы при создании таблицы"), QString(), QStringLiteral("Да")},
        {QStringLiteral("T1/Режим обновления после сохранения в табличной форме"), QString(),
         QStringLiteral("не обновлять данные в таблице")},
        {QStringLiteral("T1/Поля"), QString(), QStringLiteral("Полей - 4")},
        {QStringLiteral("T1/Режим работы с историей"), QString(), QStringLiteral("Дополнять всегда")},
        {QStringLiteral("T1/Поля/F1"), QStringLiteral("Таблица - T1. Поле - F1"),
         QStringLiteral("Описание - Поле 1\nИмя в таблице - F1\nТип - Символьный\nПодтип - По умолчанию\nДлина поля - 10\n"
                        "Пустое выражение - Допустимо")},
        {QStringLiteral("T1/Поля/F1/Значение по умолчанию"), QStringLiteral("Таблица - T1. Поле - F1"),
         QStringLiteral("Не задано\n")},
        {QStringLiteral("T1/Поля/F1/Заполнять при любом изменении"), QString(), QStringLiteral("<не определено>")},
        {QStringLiteral("T1/Поля/F1/Предыдущее поле"), QString(), QStringLiteral("<Нет>")},
        {QStringLiteral("T1/Поля/F2/Предыдущее поле"), QString(), QStringLiteral("F1")},
        {QStringLiteral("T1/Поля/F2/Список допустимых значений"), QString(), QStringLiteral("Задан")},
        {QStringLiteral("T1/Поля/F2/Список допустимых значений/1 <Tab> Один"), QStringLiteral("Таблица - T1. Поле - F2"),
         QString()},
        {QStringLiteral("T1/Поля/F1/Связь со справочником"), QString(),
         QStringLiteral("Тип связи со справочником - Связь отсутствует")},
        {QStringLiteral("T1/Поля/F1/Связь со справочником/Тип связи со справочником"), QString(),
         QStringLiteral("Связь отсутствует")},
        {QStringLiteral("T1/Поля/F1/Связь со справочником/Форма справочника"), QString(),
         QStringLiteral("<не определено>")},
        {QStringLiteral("T1/Поля/F3/Связь со справочником"), QString(),
         QStringLiteral("Тип связи со справочником - Допустим подбор по справочнику\nИсточник выбора - Табличная "
                        "форма\nФорма справочника - SPR_FORM\nСвязь в справочнике - CODE\nНомер группы полей - 0")},
        {QStringLiteral("T1/Поля/F3/Связь со справочником/Автозаброс новых значений"), QString(), QStringLiteral("Да")},
        {QStringLiteral("T1/Поля/F3/Связь со справочником/Ограничение по ключу или ветка дерева"), QString(),
         QStringLiteral("KEY(по префиксу)")},
        {QStringLiteral("T1/Поля/F3/Связь со справочником/Выражение для типа документа"), QString(), QString()},
        {QStringLiteral("T1/Поля/F3/Связь со справочником/Выражение для заголовка"), QString(),
         QStringLiteral("Заголовок")},
        {QStringLiteral("T1/Поля/F4/Связь со справочником/Автозаброс новых значений"), QString(),
         QStringLiteral("<не определено>")},
        {QStringLiteral("T1/Поля/F4/Связь со справочником/Выражение для заголовка"), QString(),
         QStringLiteral("<не определено>")},
        {QStringLiteral("T1/Поля/F4/Контроль уникальности"), QString(),
         QStringLiteral("Строгий контроль без учета пробелов\nПовтор")},
        {QStringLiteral("T1/Поля/F4/Контроль на попадание в диапазон"), QString(), QStringLiteral("Задан\n1 - 9\nВне")},
        {QStringLiteral("T1/Поля/F4/Контроль на истинность выражения"), QString(), QStringLiteral("Не задан\n")},
        {QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником"), QString(),
         QStringLiteral("Дополнительных связей - 1")},
        {QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/1 EXTRA поле - ID"),
         QStringLiteral("Таблица - T1. Поле - F3"),
         QStringLiteral("Источник выбора - Табличная форма\nНомер группы - 1\nФорма справочника - EXTRA\nПоле связи - ID")},
        {QStringLiteral("T1/Поля/F3/Дополнительные связи со справочником/1 EXTRA поле - ID/При отсутствии значения в "
                        "справочнике"),
         QString(), QStringLiteral("Не изменять поле, зависимые без изменений")},
        {QStringLiteral("T1/Индексы/IX1"), QStringLiteral("Таблица - T1. Индекс - IX1"),
         QStringLiteral("Описание - \nСписок полей - F1")},
        {QStringLiteral("T1/Индексы/IX1/Первичный"), QStringLiteral("Таблица - T1. Индекс - IX1"), QStringLiteral("Да")},
        {QStringLiteral("T1/Триггеры/TR1"), QStringLiteral("Таблица - T1. Триггер - TR1"),
         QStringLiteral("Не создается вместе с таблицей")},
    };
    for (const Case& c : cases) {
        TUpgradeNode* n = NewNode(c.path);
        ASSERT_TRUE(n) << c.path.toStdString();
        if (!c.primary.isEmpty())
            EXPECT_EQ(wb->GetPrimaryValue(n), c.primary) << c.path.toStdString();
        // The actual text is repeated in the message as UTF-8, so that a failing Russian string
        // can be read.
        EXPECT_EQ(wb->GetSecondaryValue(n), c.secondary)
            << c.path.toStdString() << " -> " << wb->GetSecondaryValue(n).toStdString();
    }

    // The login user shows in administrator mode.
    UpgradeSettings()->IsSupervisor = true;
    // The same node gave a title without the user a moment ago: the setting is read at each call,
    // and the trees need not be opened again.
    EXPECT_EQ(wb->GetPrimaryValue(NewNode(QStringLiteral("T1"))),
              QStringLiteral("Таблица - T1 (ivanov 01.02.2020 10:00:00)"));
    // The sort text leaves the user out even in administrator mode; it joins alias and time with a
    // semicolon.
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, 0, true), QStringLiteral("T1;01.02.2020 10:00:00"));
}

TEST(TblMasterTexts, CodedValues)
{
    // Each function is tried with a known code and one outside its range. An unknown code must
    // give that function's own fallback wording, not an empty string.
    struct Case {
        QString (*fn)(int);
        int code;
        QString text;
    } cases[] = {
        {TblRefreshModeText, 2, QStringLiteral("обновлять все записи в таблице")},
        {TblRefreshModeText, 3, QStringLiteral("Неизвестное значение")},
        {TblControlModeText, 2, QStringLiteral("На уровне предупреждения")},
        {TblControlModeText, 5, QStringLiteral("Неизвестный тип контроля")},
        {TblLookupLinkText, 4, QStringLiteral("Забор значений из справочника")},
        {TblLookupLinkText, 9, QStringLiteral("Неизвестная связь")},
        {TblLookupSourceText, 1, QStringLiteral("Реестр документов")},
        {TblLookupSourceText, 3, QStringLiteral("Неизвестный источник выбора")},
        {TblFillModeText, 3, QStringLiteral("Очистить поле, очистить зависимые")},
        {TblFillModeText, 4, QStringLiteral("Неизвестный способ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.code), c.text);
}
