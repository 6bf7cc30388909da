// The workplace-settings master over two "Config.dat" stores: its trees and
// texts, and every command read back from the installed store.
#include "ConfFixture.h"

#include "masters/ConfMaster.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"

#include <functional>

// Checks what the master shows before any command: the shape of the trees, how forms of the two
// stores pair up, and the two texts of a node. Nodes are found by a path of captions joined with
// slashes, so a changed caption breaks the lookup as well as the text.
TEST_F(ConfMasterTest, TreesAndTexts)
{
    Open();
    TUpgradeNode* acc = NewNode(QStringLiteral("ACCOUNTS"));
    ASSERT_TRUE(acc);
    // The alias row comes first and the printer setup last. Between them stand the four lists:
    // filters, searches, colour settings and printed columns.
    ASSERT_EQ(acc->Count(), 6);
    EXPECT_EQ(acc->Child(0)->Text(), QStringLiteral("Псевдоним табличной формы"));
    EXPECT_EQ(acc->Child(5)->Text(), Printer);
    EXPECT_EQ(acc->Child(5)->Count(), 14);
    EXPECT_TRUE(IsComparedNode(acc->Child(5)->Child(1)));
    // A column has one row for the field name and one for the total flag. The counts below fix the
    // number of rows for a filter, a search and a colour setting in the same way.
    EXPECT_EQ(NewNode(QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM"))->Count(), 2);
    EXPECT_EQ(NewNode(QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/f1"))->Count(), 2);
    EXPECT_EQ(NewNode(QStringLiteral("ACCOUNTS/Поиск в табл. форме/s1"))->Count(), 1);
    EXPECT_EQ(NewNode(QStringLiteral("ACCOUNTS/Настройки раскрашивания табл. формы/c1"))->Count(), 5);

    // Aliases pair without regard to case, as the store names its parts.
    EXPECT_EQ(NewNode(QStringLiteral("Orders"))->State(), nsDiff);
    // Without pairing, both spellings would be nsNew, each on its own side. nsDiff on both shows
    // that they are taken as one form with different content.
    EXPECT_EQ(CurNode(QStringLiteral("ORDERS"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("NEWFORM"))->State(), nsNew);
    // nsNew means that a node has no partner in the other store. It therefore also marks OLDFORM,
    // which only the installed store has.
    EXPECT_EQ(CurNode(QStringLiteral("OLDFORM"))->State(), nsNew);
    EXPECT_EQ(RootTexts(wb->NewTree()), QStringList({QStringLiteral("ACCOUNTS"), QStringLiteral("NEWFORM"),
                                                     QStringLiteral("Orders")}));

    // One node, with the two texts expected for it.
    struct Case {
        QString path;
        QString primary;
        QString secondary;
    };
    // The primary text names the form and, from a setting or a column downwards, that item too.
    // The secondary text sums up a node with rows, one line for each fact, and gives the bare
    // value for a single row: filter f1 shows its default flag and number of condition groups,
    // while its flag row shows just "Нет".
    const std::vector<Case> cases = {
        {QStringLiteral("ACCOUNTS"), QStringLiteral("Табл. форма - ACCOUNTS"),
         QStringLiteral("Настроек фильтров - 2\nНастроек поиска - 1\nНастроек раскрашивания - 1\nКолонок для печати - 2")},
        {QStringLiteral("ACCOUNTS/Псевдоним табличной формы"), QStringLiteral("Табл. форма - ACCOUNTS"),
         QStringLiteral("ACCOUNTS")},
        {QStringLiteral("ACCOUNTS/") + Filters, QStringLiteral("Табл. форма - ACCOUNTS"),
         QStringLiteral("Настроек фильтров - 2")},
        {QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/f1"),
         QStringLiteral("Табл. форма - ACCOUNTS. Настройка - f1"),
         QStringLiteral("Используется по умолчанию - Нет\nГрупп условий - 1")},
        {QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/f1/Используется по умолчанию"),
         QStringLiteral("Табл. форма - ACCOUNTS. Настройка - f1"), QStringLiteral("Нет")},
        {QStringLiteral("ACCOUNTS/Настройки раскрашивания табл. формы/c1/Номер группы"),
         QStringLiteral("Табл. форма - ACCOUNTS. Настройка - c1"), QStringLiteral("3")},
        {QStringLiteral("ACCOUNTS/Настройки раскрашивания табл. формы/c1/Цвет"),
         QStringLiteral("Табл. форма - ACCOUNTS. Настройка - c1"), QStringLiteral("R - 255, G - 0, B - 0")},
        {QStringLiteral("ACCOUNTS/Настройки раскрашивания табл. формы/c1/Объект закраски"),
         QStringLiteral("Табл. форма - ACCOUNTS. Настройка - c1"), QStringLiteral("Текст")},
        {QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM"),
         QStringLiteral("Табл. форма - ACCOUNTS. Имя поля колонки - SUM"),
         QStringLiteral("Подводить итог по колонке - Да")},
        {QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM/Имя поля колонки"),
         QStringLiteral("Табл. форма - ACCOUNTS. Имя поля колонки - SUM"), QStringLiteral("SUM")},
        {QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Ориентация"), QStringLiteral("Табл. форма - ACCOUNTS"),
         QStringLiteral("альбомная")},
        {QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Отступ для печати слева"),
         QStringLiteral("Табл. форма - ACCOUNTS"), QStringLiteral("5 мм")},
        {QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Высота строки отчета (в интервалах)"),
         QStringLiteral("Табл. форма - ACCOUNTS"), QStringLiteral("1")},
        {QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Имя принтера"), QStringLiteral("Табл. форма - ACCOUNTS"),
         QStringLiteral("Принтер")},
    };
    for (const Case& c : cases) {
        // A path that finds nothing ends the whole test here, with the path in the message, before
        // the node is used.
        TUpgradeNode* node = NewNode(c.path);
        ASSERT_TRUE(node) << c.path.toStdString();
        EXPECT_EQ(wb->GetPrimaryValue(node), c.primary) << c.path.toStdString();
        EXPECT_EQ(wb->GetSecondaryValue(node), c.secondary) << c.path.toStdString();
    }
    // Only the beginning is compared, up to the font label. The font and the lines after it are
    // left open.
    EXPECT_TRUE(wb->GetSecondaryValue(NewNode(QStringLiteral("ACCOUNTS/") + Printer))
                    .startsWith(QStringLiteral("Имя принтера - Принтер\nШрифт для принтера - ")));
    // The new release stores f1 with the value 2, so the text of the condition has to mention it.
    EXPECT_TRUE(wb->GetSecondaryValue(NewNode(QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/f1/Условие")))
                    .contains(QStringLiteral("2")));
}

// Every command writes the installed store at once, and memory follows it.
TEST_F(ConfMasterTest, EveryCommandRereadsFromTheStore)
{
    // A command on the freshly opened pair of stores, the form it works on, and the picture
    // expected for that form afterwards. An empty picture means that the form is gone.
    struct Case {
        const char* what;
        std::function<bool(ConfMasterTest&)> command;
        QString alias;
        QString expected;
    };
    // The lambdas below capture these two strings by reference, so they must stay in scope until
    // the loop has run the last case.
    const QString accFilters = QStringLiteral("ACCOUNTS/") + Filters;
    const QString accColumns = QStringLiteral("ACCOUNTS/") + Columns;
    // The installed ACCOUNTS starts each time with filters f1 and fold, columns SUM and OLD,
    // colour setting c1 and no printer setup. Replacing the whole filter section gives [f1=2,f2],
    // so fold is lost. Adding f2 gives [f1,fold,f2]. Replacing f1 alone gives [fold,f1=2], since
    // the replaced setting ends up last.
    const std::vector<Case> cases = {
        {"add form", [](ConfMasterTest& t) { return t.wb->AddNode(t.NewNode(QStringLiteral("NEWFORM")), true, true) != nullptr; },
         QStringLiteral("NEWFORM"), QStringLiteral("NEWFORM{COLOR_COND[],FIND_COND[],PRINT_SETUP[],TABLE_FILTER[nf]}")},
        {"replace filters", [&](ConfMasterTest& t) { return t.wb->ReplaceNode(t.NewNode(accFilters), true, true); },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD],TABLE_FILTER[f1=2,f2]}")},
        {"add filter", [&](ConfMasterTest& t) { return t.wb->AddNode(t.NewNode(accFilters + QStringLiteral("/f2")), true, true) != nullptr; },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD],TABLE_FILTER[f1,fold,f2]}")},
        {"replace filter", [&](ConfMasterTest& t) { return t.wb->ReplaceNode(t.NewNode(accFilters + QStringLiteral("/f1")), true, true); },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD],TABLE_FILTER[fold,f1=2]}")},
        {"orientation", [&](ConfMasterTest& t) {
             // One printer row is replaced on a form that had no printer setup, so the write
             // brings a whole "PRINTINFO" into the section beside the two columns.
             return t.wb->ReplaceNode(t.NewNode(QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Ориентация")), true, true);
         },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD,PRINTINFO],TABLE_FILTER[f1,fold]}")},
        {"totalled", [&](ConfMasterTest& t) {
             // The expected picture equals the starting one, because a picture shows column names
             // but not their total flag. This case proves that nothing else moved; the flag itself
             // is read back in AddedFormAndReadBackValues.
             return t.wb->ReplaceNode(t.NewNode(accColumns + QStringLiteral("/SUM/Подводить итог по колонке")), true, true);
         },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD],TABLE_FILTER[f1,fold]}")},
        {"delete column", [](ConfMasterTest& t) {
             // Removes column X but must keep the "PRINTINFO" that is stored in the same section.
             return t.wb->DeleteNode(t.CurNode(QStringLiteral("ORDERS/") + Columns + QStringLiteral("/X")));
         },
         QStringLiteral("ORDERS"), QStringLiteral("ORDERS{COLOR_COND[],FIND_COND[],PRINT_SETUP[PRINTINFO],TABLE_FILTER[o]}")},
        {"delete filter", [&](ConfMasterTest& t) { return t.wb->DeleteNode(t.CurNode(accFilters + QStringLiteral("/fold"))); },
         QStringLiteral("ACCOUNTS"),
         QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM,OLD],TABLE_FILTER[f1]}")},
        {"delete form", [](ConfMasterTest& t) { return t.wb->DeleteNode(t.CurNode(QStringLiteral("OLDFORM"))); },
         QStringLiteral("OLDFORM"), QString()},
        {"replace form of other case", [](ConfMasterTest& t) { return t.wb->ReplaceNode(t.NewNode(QStringLiteral("Orders")), true, true); },
         QStringLiteral("ORDERS"), QStringLiteral("ORDERS{COLOR_COND[],FIND_COND[],PRINT_SETUP[],TABLE_FILTER[o=9]}")},
    };
    for (const Case& c : cases) {
        // Starts each case from the original pair of stores. Without it the expected pictures
        // would have to add up the effects of all earlier commands.
        Open();
        // Must be taken before the command, which writes to this file at once.
        const QString before = ConfPicture(curPath);
        ASSERT_TRUE(c.command(*this)) << c.what;
        EXPECT_EQ(Stored(c.alias).toStdString(), c.expected.toStdString()) << c.what;
        // Other forms stay as they were.
        QStringList others;
        // Forms are separated by a space in the picture, so each piece is one form. The brace
        // after the alias keeps a longer alias with the same beginning among the others, where it
        // is still checked.
        for (const QString& f : before.split(QLatin1Char(' ')))
            if (!f.startsWith(c.alias + QLatin1Char('{'), Qt::CaseInsensitive))
                others << f;
        // Looks for each untouched form as a whole, wherever it stands, so the command may change
        // its position but not its content.
        for (const QString& f : others)
            EXPECT_TRUE(ConfPicture(curPath).contains(f)) << c.what << " " << f.toStdString();
    }
    // The last case: one part for the form, whatever the spelling.
    EXPECT_EQ(ConfPicture(curPath).count(QStringLiteral("ORDERS{"), Qt::CaseInsensitive), 1);
}

// Covers what a picture of the store cannot show: the objects and node states in memory after a
// command, and the values of single fields read back.
TEST_F(ConfMasterTest, AddedFormAndReadBackValues)
{
    Open();
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("NEWFORM")), true, true));
    // The added form takes its sorted place among the installed ones and not the end of the list.
    EXPECT_EQ(wb->CurObjects->Texts(), QStringList({QStringLiteral("ACCOUNTS"), QStringLiteral("NEWFORM"),
                                                    QStringLiteral("OLDFORM"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(NewNode(QStringLiteral("NEWFORM"))->State(), nsNone);
    // The installed node shows the installed copy, not the new release's object.
    EXPECT_NE(CurNode(QStringLiteral("NEWFORM"))->Data(), NewNode(QStringLiteral("NEWFORM"))->Data());

    // The new release has "альбомная" here and the installed form "книжная", so a successful
    // command must store Landscape as 1.
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Ориентация")), true, true));
    TConfigTFInfo* acc = Reread(QStringLiteral("ACCOUNTS"));
    ASSERT_TRUE(acc);
    // The installed form had no printer setup before, so replacing one row must also switch this
    // flag on.
    EXPECT_TRUE(acc->HasPrintSetup);
    EXPECT_EQ(acc->PrintSetup.Landscape, 1);

    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM/Подводить итог по колонке")), true, true));
    // Read again because acc still comes from before the second command.
    acc = Reread(QStringLiteral("ACCOUNTS"));
    // SUM is the first of the stored columns [SUM,OLD].
    EXPECT_TRUE(acc->PrintColumns.GetItem(0)->Totalled);
    // The total flag was the only difference in this column, so the whole node is now equal.
    EXPECT_EQ(NewNode(QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM"))->State(), nsNone);
}

// A deleted printed column does not come back with the next write of its section.
TEST_F(ConfMasterTest, DeletedColumnStaysDeleted)
{
    Open();
    // Has to remove OLD from the object in memory as well as from the store. The next command
    // writes the section from that object, and a column left there would be stored again.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/OLD"))));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Columns + QStringLiteral("/SUM/Подводить итог по колонке")), true, true));
    EXPECT_EQ(Stored(QStringLiteral("ACCOUNTS")),
              QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM],TABLE_FILTER[f1,fold]}"));
    // The same sequence for filters: fold is deleted, then a row below f1 is replaced, and the
    // section must end as [f1=2] without fold.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/fold"))));
    ASSERT_TRUE(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Filters + QStringLiteral("/f1/Условие")), true, true));
    // Called directly on the two column sections. The result is not checked, only the store: it
    // must still hold just SUM, although the new release has two printed columns.
    wb->ReplaceNodeData(NewNode(QStringLiteral("ACCOUNTS/") + Columns), CurNode(QStringLiteral("ACCOUNTS/") + Columns),
                        true, false);
    EXPECT_EQ(Stored(QStringLiteral("ACCOUNTS")),
              QStringLiteral("ACCOUNTS{COLOR_COND[c1],FIND_COND[],PRINT_SETUP[SUM],TABLE_FILTER[f1=2]}"));
}

// A store that cannot be opened: the command fails, nothing changes.
TEST_F(ConfMasterTest, UnwritableStoreFailsTheCommand)
{
    Open();
    const QString before = ConfPicture(curPath);
    // Moving the file away makes the store impossible to open while keeping its content for the
    // comparison at the end.
    const QString aside = curPath + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(curPath, aside));
    // Adding a form, replacing a section, replacing one printer row and deleting a form are each
    // tried, so that no kind of command passes over the failure.
    EXPECT_ANY_THROW(wb->AddNode(NewNode(QStringLiteral("NEWFORM")), true, true));
    EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Filters), true, true));
    EXPECT_ANY_THROW(wb->ReplaceNode(NewNode(QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Ориентация")), true, true));
    EXPECT_ANY_THROW(wb->DeleteNode(CurNode(QStringLiteral("OLDFORM"))));
    // The file has to be back in place before its picture can be compared.
    ASSERT_TRUE(QFile::rename(aside, curPath));
    EXPECT_EQ(ConfPicture(curPath), before);
    // Memory must not run ahead of the store: still ACCOUNTS, OLDFORM and ORDERS, without the
    // NEWFORM whose write failed.
    EXPECT_EQ(wb->CurObjects->Count(), 3);
    EXPECT_TRUE(CurNode(QStringLiteral("OLDFORM")));
    // The printer row keeps its installed value, so the replacement was not left half done in the
    // object.
    EXPECT_EQ(wb->GetSecondaryValue(CurNode(QStringLiteral("ACCOUNTS/") + Printer + QStringLiteral("/Ориентация"))),
              QStringLiteral("книжная"));
    EXPECT_EQ(CurNode(QStringLiteral("ACCOUNTS/") + Filters)->Count(), 2);
}
