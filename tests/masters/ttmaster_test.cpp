// The table-type master over two "TBLTYPES.DAT" files: the texts the trees
// show and compare, and every command read back from the installed file.
#include "DatMasterFixture.h"

#include "platform/ShortCut.h"
#include "workbench/NodeFlags.h"

// Fixture and tests for merging table types between a new and an installed file. OpenTypes fills
// four type records, writes them to the two files and only then prepares the workbench. Tests run
// commands on tree nodes and read the outcome through Stored, which loads the installed file with
// a manager of its own, so a change that reached only the workbench's memory would not pass. The
// source records outlive the call, which lets tests write the installed file again and start
// afresh.
class TtMasterTest : public DatMasterTest {
public:
    // New: DOC (buttons A, N1, B, N2), ORDER (new only); installed: doc (A, B, OLD), SPR (installed only).
    void OpenTypes()
    {
        newDoc = MakeType({QStringLiteral("DOC"), QStringLiteral("Документы"),
                           {QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B"), QStringLiteral("N2")}});
        // Given to the new type alone, so button A exists on both sides but differs in its hint.
        newDoc->ToolBar.GetItem(0)->Hint = QStringLiteral("Новая подсказка");
        newOrder = MakeType({QStringLiteral("ORDER"), QStringLiteral("Заказы"), {QStringLiteral("P")}});
        // Spelled in lower case on purpose: it must pair with DOC and still show a difference in
        // the name.
        curDoc = MakeType({QStringLiteral("doc"), QStringLiteral("Документы"),
                           {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("OLD")}});
        curSpr = MakeType({QStringLiteral("SPR"), QStringLiteral("Справочники"), {}});
        newPath = dir.filePath(QStringLiteral("new/TBLTYPES.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/TBLTYPES.DAT"));
        WriteTypes(newPath, {newDoc.get(), newOrder.get()});
        WriteTypes(curPath, {curDoc.get(), curSpr.get()});
        PrepareKind(Tt);
    }

    // The installed type as its file now holds it.
    std::unique_ptr<TTTypeInfo> Stored(const QString& name)
    {
        TTTypeMan man;
        man.UsePriorities = false;
        man.AddDatFile(curPath, 0);
        // A missing type comes back as null, which the tests use to check that a type was not
        // written.
        if (!man.FindItem(name))
            return nullptr;
        auto info = std::make_unique<TTTypeInfo>();
        man.LoadTTypeInfo(name, *info);
        return info;
    }

    static QStringList ButtonIds(const TTTypeInfo& t)
    {
        QStringList ids;
        for (const auto& b : t.ToolBar)
            ids << b->ButtonId;
        return ids;
    }

    QString Secondary(TUpgradeNode* node) { return wb->GetSecondaryValue(node); }

    // WriteTypes receives plain pointers to these records; the fixture keeps ownership.
    std::unique_ptr<TTTypeInfo> newDoc, newOrder, curDoc, curSpr;
};

TEST_F(TtMasterTest, TreesPairTypesWithoutRegardToCaseAndMarkWhatIsNew)
{
    OpenTypes();
    ASSERT_EQ(wb->NewTree().RootCount(), 2);
    TUpgradeNode* doc = wb->NewTree().Root(0);
    EXPECT_EQ(doc->Text(), QStringLiteral("DOC:Документы"));
    // The five lines are, by index, the name, the description, two further values and the button
    // group at 4; later tests address them by these numbers.
    ASSERT_EQ(doc->Count(), 5);
    EXPECT_EQ(doc->Child(4)->Text(), QStringLiteral("Кнопки"));
    EXPECT_EQ(doc->Child(4)->Count(), 4);
    EXPECT_EQ(doc->Child(4)->Child(0)->Count(), 8);
    // The procedure line carries its comparison flags.
    EXPECT_EQ(doc->Child(4)->Child(0)->Child(2)->DataWord(), nfTextBody | nfCompared | nfReplaceable);
    EXPECT_EQ(doc->State(), nsDiff);
    EXPECT_EQ(doc->Child(0)->State(), nsDiff);  // "Название типа": DOC against doc
    EXPECT_EQ(doc->Child(4)->Child(1)->State(), nsNew);
    EXPECT_EQ(Root(wb->NewTree(), QStringLiteral("ORDER:Заказы"))->State(), nsNew);
    EXPECT_EQ(Root(wb->CurTree(), QStringLiteral("SPR:Справочники"))->State(), nsNew);
    // The installed buttons are A, B, OLD, so index 2 is the one that the new type lacks.
    EXPECT_EQ(Root(wb->CurTree(), QStringLiteral("doc:Документы"))->Child(4)->Child(2)->State(), nsNew);
}

TEST_F(TtMasterTest, TextsOfEveryLevel)
{
    OpenTypes();
    TUpgradeNode* doc = wb->NewTree().Root(0);
    // This is the record behind the node, not a copy: the edits below show up in the texts without
    // the tree being rebuilt.
    auto* info = doc->Data().As<TTTypeInfo>();
    TTfToolItem* a = info->ToolBar.GetItem(0);
    TUpgradeNode* aNode = doc->Child(4)->Child(0);

    EXPECT_EQ(wb->GetPrimaryValue(doc), QStringLiteral("Тип таблицы - DOC (01.02.2020 10:00:00)"));
    EXPECT_EQ(wb->GetPrimaryValue(doc->Child(2)), QStringLiteral("Тип таблицы - DOC (01.02.2020 10:00:00)"));
    EXPECT_EQ(wb->GetPrimaryValue(aNode), QStringLiteral("Таблица - DOC. Кнопка - A"));
    // A line inside a button takes the button's heading, just as a line of the type takes the
    // type's heading above.
    EXPECT_EQ(wb->GetPrimaryValue(aNode->Child(5)), QStringLiteral("Таблица - DOC. Кнопка - A"));
    UpgradeSettings()->IsSupervisor = true;
    EXPECT_EQ(wb->GetPrimaryValue(doc), QStringLiteral("Тип таблицы - DOC (ivanov 01.02.2020 10:00:00)"));
    // With no recorded user even a supervisor sees only the time, without a stray space before it.
    info->ChangedBy.clear();
    EXPECT_EQ(wb->GetPrimaryValue(doc), QStringLiteral("Тип таблицы - DOC (01.02.2020 10:00:00)"));
    UpgradeSettings()->IsSupervisor = false;

    EXPECT_EQ(Secondary(doc), QStringLiteral("Описание - Документы\nКнопок - 4"));
    const QStringList typeValues{QStringLiteral("DOC"), QStringLiteral("Документы"), QStringLiteral("DOCS"),
                                 QStringLiteral("PrintDOC"), QStringLiteral("4")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Secondary(doc->Child(i)), typeValues[i]) << i;
    EXPECT_EQ(Secondary(aNode), QStringLiteral("Подсказка - Новая подсказка\nИмя бизнес-процедурыBP_A"));

    struct Case {
        const char* what;
        std::function<void(TTfToolItem&)> set;
        int line;
        QString expected;
    };
    // The cases share one button and their edits add up, so order matters: "shown" must run before
    // "hidden", "no menu item" before "menu item", and "own button" before "inherited". For the
    // procedure, an empty value reads as none, a bare name as an alias and the two-line value as
    // text; trailing spaces go from each line and CR LF becomes a single line feed. The picture
    // passes its length explicitly because its bytes include zeros, at which a plain C string
    // would end.
    const std::vector<Case> cases = {
        {"identifier", [](TTfToolItem&) {}, 0, QStringLiteral("A")},
        {"hint", [](TTfToolItem&) {}, 1, QStringLiteral("Новая подсказка")},
        {"no procedure", [](TTfToolItem& x) { x.Action.clear(); }, 2, QStringLiteral("нет")},
        {"alias", [](TTfToolItem& x) { x.Action = QStringLiteral("BP_X  "); }, 2, QStringLiteral("псевдоним\nBP_X")},
        {"text", [](TTfToolItem& x) { x.Action = QStringLiteral("a = 1  \r\nb = 2 "); }, 2,
         QStringLiteral("текст\na = 1\r\nb = 2")},
        {"shown", [](TTfToolItem&) {}, 3, QStringLiteral("Нет")},
        {"hidden", [](TTfToolItem& x) { x.Hidden = true; }, 3, QStringLiteral("Да")},
        {"images", [](TTfToolItem& x) { x.GlyphCount = 3; }, 4, QStringLiteral("3")},
        {"no menu item", [](TTfToolItem&) {}, 5, QStringLiteral("Нет")},
        {"menu item", [](TTfToolItem& x) { x.LocalMenu = true; x.HotKey = scCtrl | 'P'; }, 5,
         QStringLiteral("Да\n") + ShortCutToText(scCtrl | 'P')},
        {"own button", [](TTfToolItem&) {}, 6, QStringLiteral("Не унаследована")},
        {"inherited", [](TTfToolItem& x) { x.Origin = 0; }, 6, QStringLiteral("Унаследована от мастера типов таблиц")},
        {"empty picture", [](TTfToolItem&) {}, 7, QStringLiteral("CRC = 0")},
        {"picture", [](TTfToolItem& x) { x.Glyph = QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00\x07", 9); }, 7,
         QStringLiteral("CRC = 3")},
    };
    for (const Case& c : cases) {
        // The edit comes first, then the text is asked for; c.line is the index of the property
        // under the button node.
        c.set(*a);
        EXPECT_EQ(Secondary(aNode->Child(c.line)), c.expected) << c.what;
    }
}

TEST_F(TtMasterTest, CommandsWriteTheInstalledFile)
{
    OpenTypes();
    TUpgradeNode* doc = wb->NewTree().Root(0);
    TUpgradeNode* buttons = doc->Child(4);

    // A new button lands after the installed counterpart of its nearest
    // common predecessor; one whose predecessors are all new, first.
    ASSERT_TRUE(wb->AddNode(buttons->Child(1), true, true));  // N1 after A
    ASSERT_TRUE(wb->AddNode(buttons->Child(3), true, true));  // N2 after B
    // Traced from A, B, OLD: N1 follows A, giving A, N1, B, OLD; N2 has B as its nearest common
    // predecessor and goes after it, ahead of OLD, which only the installed type has.
    EXPECT_EQ(ButtonIds(*Stored(QStringLiteral("doc"))),
              QStringList({QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B"), QStringLiteral("N2"),
                           QStringLiteral("OLD")}));

    // Single properties: the hint renames the button node; the name takes the new spelling.
    ASSERT_TRUE(wb->ReplaceNode(buttons->Child(0)->Child(1), true, true));
    EXPECT_EQ(Stored(QStringLiteral("doc"))->ToolBar.GetItem(0)->Hint, QStringLiteral("Новая подсказка"));
    // The hint is part of the button's node text, so the installed node must be found under its
    // new path after the replacement.
    EXPECT_TRUE(CurNode(QStringLiteral("doc:Документы/Кнопки/A:Новая подсказка")));
    ASSERT_TRUE(wb->ReplaceNode(doc->Child(0), true, true));
    EXPECT_TRUE(Stored(QStringLiteral("DOC")));
    // Finding the type under "DOC" does not prove the renaming if the lookup disregards case, so
    // the stored spelling is compared as well.
    EXPECT_EQ(Stored(QStringLiteral("DOC"))->Name, QStringLiteral("DOC"));

    // Deleting an installed-only button; a whole type is refused.
    TUpgradeNode* old = CurNode(QStringLiteral("doc:Документы/Кнопки/OLD:Подсказка OLD"));
    ASSERT_TRUE(old);
    ASSERT_TRUE(wb->DeleteNode(old));
    EXPECT_EQ(ButtonIds(*Stored(QStringLiteral("DOC"))),
              QStringList({QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B"), QStringLiteral("N2")}));
    // The two additions, the hint and the deletion together leave the button lists equal, and the
    // group loses its mark although it was never replaced as a whole.
    EXPECT_EQ(doc->Child(4)->State(), nsNone);
    EXPECT_EQ(doc->Child(3)->State(), nsDiff);  // PrintDOC against Printdoc
    TUpgradeNode* spr = CurNode(QStringLiteral("SPR:Справочники"));
    // A refusal is reported by the return value and a message box, and must leave both the file
    // and the tree node in place.
    EXPECT_FALSE(wb->DeleteNode(spr));
    // Guards the call to back() below, which is undefined on an empty list.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), QStringLiteral("В данной версии программы удаление типа таблицы\nне может быть выполнено.\n"));
    EXPECT_TRUE(Stored(QStringLiteral("SPR")));
    EXPECT_TRUE(CurNode(QStringLiteral("SPR:Справочники")));

    // A whole new type, with its buttons and its entry in the installed list.
    TUpgradeNode* order = Root(wb->NewTree(), QStringLiteral("ORDER:Заказы"));
    ASSERT_TRUE(wb->AddNode(order, true, true));
    auto stored = Stored(QStringLiteral("ORDER"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Description, QStringLiteral("Заказы"));
    EXPECT_EQ(stored->TmplFunc, QStringLiteral("PrintORDER"));
    EXPECT_EQ(ButtonIds(*stored), QStringList({QStringLiteral("P")}));
    EXPECT_GE(wb->CurObjects->IndexOf(QStringLiteral("ORDER:Заказы")), 0);
    // The installed tree gets the full subtree at once, down to the eight lines of the button.
    EXPECT_EQ(CurNode(QStringLiteral("ORDER:Заказы"))->Child(4)->Child(0)->Count(), 8);
    EXPECT_EQ(order->State(), nsNone);
}

TEST_F(TtMasterTest, WholeReplacementsAtEveryLevel)
{
    OpenTypes();
    TUpgradeNode* doc = wb->NewTree().Root(0);
    struct Case {
        const char* what;
        // A function rather than a stored node: doc is captured by reference and reassigned on
        // every pass, so the node is looked up in the current tree.
        std::function<TUpgradeNode*()> node;
        QStringList ids;
    };
    // Each from a fresh installed file.
    const std::vector<Case> cases = {
        {"a button", [&] { return doc->Child(4)->Child(0); },
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("OLD")}},
        {"the button list", [&] { return doc->Child(4); },
         {QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B"), QStringLiteral("N2")}},
        {"the type", [&] { return doc; },
         {QStringLiteral("A"), QStringLiteral("N1"), QStringLiteral("B"), QStringLiteral("N2")}},
    };
    for (const Case& c : cases) {
        // Undoes the previous case. The commands work on what the workbench loaded, so curDoc
        // still describes the original installed type.
        WriteTypes(curPath, {curDoc.get(), curSpr.get()});
        PrepareKind(Tt);
        doc = wb->NewTree().Root(0);
        ASSERT_TRUE(wb->ReplaceNode(c.node(), true, true)) << c.what;
        // In the button case nothing replaces the type's name, which was written as "doc", so this
        // lookup has to succeed without regard to case.
        auto stored = Stored(QStringLiteral("DOC"));
        ASSERT_TRUE(stored) << c.what;
        // Replacing one button keeps the installed list, OLD included. Replacing the group or the
        // type takes over the new list, so OLD disappears and N1 and N2 arrive.
        EXPECT_EQ(ButtonIds(*stored), c.ids) << c.what;
        EXPECT_EQ(stored->ToolBar.GetItem(0)->Hint, QStringLiteral("Новая подсказка")) << c.what;
        EXPECT_EQ(c.node()->State(), nsNone) << c.what;
    }
}

TEST_F(TtMasterTest, UnknownPropertyShowsItsTextAndSavesNothing)
{
    OpenTypes();
    TUpgradeNode* doc = wb->NewTree().Root(0);
    TUpgradeNode* cur = CurNode(QStringLiteral("doc:Документы"));
    // Run on the spot so that the file object goes out of scope, closing the file before any
    // command touches it.
    const QByteArray before = [&] {
        QFile f(curPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Nodes with a caption that matches no property are added by hand to both trees, first under
    // the type and then under a button, and ReplaceNodeData is called on them directly.
    TUpgradeNode* extraNew = AddChildNode(doc, QStringLiteral("Лишнее"));
    TUpgradeNode* extraCur = AddChildNode(cur, QStringLiteral("Лишнее"));
    wb->ReplaceNodeData(extraNew, extraCur, true, false);
    TUpgradeNode* a = doc->Child(4)->Child(0);
    TUpgradeNode* extraNewB = AddChildNode(a, QStringLiteral("Лишнее"));
    TUpgradeNode* extraCurB = AddChildNode(cur->Child(4)->Child(0), QStringLiteral("Лишнее"));
    wb->ReplaceNodeData(extraNewB, extraCurB, true, false);
    // Comparing the whole list checks the order too, and that no further message appeared.
    EXPECT_EQ(boxes, (std::vector<QString>{QStringLiteral("Нет свойства типа таблицы"), QStringLiteral("Нет свойства кнопки")}));
    QFile f(curPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A save that fails leaves the installed type in memory, the tree and the
// file as they were.
TEST_F(TtMasterTest, FailedSaveChangesNothing)
{
    OpenTypes();
    TUpgradeNode* doc = wb->NewTree().Root(0);
    // Moving the installed file to this name is what makes the save fail; moving it back lets the
    // same command succeed.
    const QString aside = curPath + QStringLiteral(".aside");
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const std::vector<Case> cases = {
        {"description", [&] { wb->ReplaceNode(doc->Child(1), true, true); }},
        {"new button", [&] { wb->AddNode(doc->Child(4)->Child(1), true, true); }},
        {"whole type", [&] { wb->ReplaceNode(doc, true, true); }},
        {"new type", [&] { wb->AddNode(Root(wb->NewTree(), QStringLiteral("ORDER:Заказы")), true, true); }},
    };
    // Both descriptions are otherwise equal, so this gives the description case something to
    // replace and a value to recognise the old state by.
    curDoc->Description = QStringLiteral("Старое");
    WriteTypes(curPath, {curDoc.get(), curSpr.get()});
    for (const Case& c : cases) {
        // Runs while the file is in place, so that loading succeeds and only the save inside the
        // command can fail.
        PrepareKind(Tt);
        doc = wb->NewTree().Root(0);
        const int curObjects = wb->CurObjects->Count();
        ASSERT_TRUE(QFile::rename(curPath, aside));
        EXPECT_ANY_THROW(c.command()) << c.what;
        // The file must be back before the checks, because Stored reads it from its usual path.
        ASSERT_TRUE(QFile::rename(aside, curPath));
        // The path contains the old description, so it resolves only if the node text was left
        // alone.
        TUpgradeNode* cur = CurNode(QStringLiteral("doc:Старое"));
        ASSERT_TRUE(cur) << c.what;
        EXPECT_EQ(wb->GetSecondaryValue(cur->Child(1)), QStringLiteral("Старое")) << c.what;
        EXPECT_EQ(cur->Child(4)->Count(), 3) << c.what;
        // The tree and the record behind it are counted separately, since a failed addition could
        // leave a button in one of them alone.
        EXPECT_EQ(cur->Data().As<TTTypeInfo>()->ToolBar.Count(), 3) << c.what;
        EXPECT_EQ(wb->CurTree().RootCount(), 2) << c.what;
        EXPECT_EQ(wb->CurObjects->Count(), curObjects) << c.what;
        EXPECT_EQ(Stored(QStringLiteral("doc"))->Description, QStringLiteral("Старое")) << c.what;
        // Matters for the new-type case, where a partly finished addition would show up as an
        // extra type.
        EXPECT_FALSE(Stored(QStringLiteral("ORDER"))) << c.what;
        // The same command goes through once the file is back.
        EXPECT_NO_THROW(c.command()) << c.what;
        // The repeated command did change the file, so the original content is restored for the
        // next case.
        WriteTypes(curPath, {curDoc.get(), curSpr.get()});
    }
}
