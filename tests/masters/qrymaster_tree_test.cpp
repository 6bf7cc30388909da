// The query master's trees and texts: the shape of a query's tree, the value
// texts the workbench compares, which nodes of the two trees stand for the
// same element, and which queries the byte pass finds identical.
#include "QryMasterFixture.h"

#include "masters/QryMasterNodes.h"
#include "masters/QryMasterTexts.h"
#include "workbench/NodeFlags.h"

using QryTreeTest = MasterTest;

namespace {

QStringList ChildTexts(TUpgradeNode* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->Count(); ++i)
        texts << node->Child(i)->Text();
    return texts;
}

// One query in a tree of its own, built as the installed tree is.
struct TLoneQuery {
    TUpgradeTree tree;
    TUpgradeNode* node;
    explicit TLoneQuery(TQueryInfo* info, bool markAll = false) : node(AddQueryNode(tree, info, markAll, false)) {}
    QString Text(const QString& path)
    {
        TUpgradeNode* n = node;
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            TUpgradeNode* found = nullptr;
            for (int i = 0; n && i < n->Count() && !found; ++i)
                if (n->Child(i)->Text() == part)
                    found = n->Child(i);
            n = found;
        }
        EXPECT_TRUE(n) << path.toStdString();
        return QrySecondaryValue(n);
    }
};

} // namespace

TEST_F(QryTreeTest, AQueryShowsThirtyPropertiesAndItsFiveGroups)
{
    auto plain = MakeQuery(QStringLiteral("Основная"), QStringLiteral("PLAIN"), 0);
    plain->MacroParams.Add()->Value = QStringLiteral("2");
    OpenQueries({MakeQuery(QStringLiteral("Склад"), QStringLiteral("Q1"))}, {plain});

    // A query of the default group is stored at the root: listed and shown
    // under its group all the same.
    EXPECT_EQ(wb->CurObjects->Texts(), QStringList{"Основная.PLAIN"});
    EXPECT_EQ(RootTexts(wb->CurTree()), QStringList{"Основная.PLAIN"});
    EXPECT_EQ(RootTexts(wb->NewTree()), QStringList{"Склад.Q1"});

    TUpgradeNode* q = CurNode(QStringLiteral("Основная.PLAIN"));
    EXPECT_EQ(ChildTexts(q), QryPropertyCaptions());
    ASSERT_EQ(q->Count(), 30);
    EXPECT_EQ(q->Child(7)->Text(), QStringLiteral("Вызов табл. формы по кнопке \"Правка\""));
    // The five texts carry every flag; the other properties none.
    for (int i = 0; i < 25; ++i) {
        const bool text = i == 8 || i == 12 || i == 13 || i == 14 || i == 24;
        EXPECT_EQ(q->Child(i)->DataWord(), text ? 15u : 0u) << i;
    }
    // No parameters: the group is there, without children.
    EXPECT_EQ(q->Child(qpParams)->Count(), 0);
    EXPECT_EQ(ChildTexts(q->Child(qpMacroParams)), (QStringList{"Параметр 1", "Параметр 2"}));

    TUpgradeNode* n = NewNode(QStringLiteral("Склад.Q1"));
    EXPECT_EQ(ChildTexts(n->Child(qpParams)), (QStringList{"P1", "P2"}));
    EXPECT_EQ(ChildTexts(n->Child(qpFields)), (QStringList{"KOD", "NAME"}));
    EXPECT_EQ(ChildTexts(n->Child(qpColumns)), (QStringList{"KOD:Код", "SUMMA:Сумма"}));
    EXPECT_EQ(ChildTexts(n->Child(qpButtons)), QStringList{"Пересчитать"});
    EXPECT_EQ(ChildTexts(n->Child(qpParams)->Child(0)), QryParamCaptions());
    EXPECT_EQ(ChildTexts(n->Child(qpMacroParams)->Child(0)), QryMacroParamCaptions());
    EXPECT_EQ(ChildTexts(n->Child(qpFields)->Child(0)), QryFieldCaptions());
    EXPECT_EQ(n->Child(qpColumns)->Child(0)->Count(), 42);
    EXPECT_EQ(n->Child(qpColumns)->Child(0)->LastChild()->Text(), QStringLiteral("Предыдущая колонка"));
    TUpgradeNode* button = n->Child(qpButtons)->Child(0);
    EXPECT_EQ(ChildTexts(button), QryButtonCaptions());
    // The procedure of a button is compared as text, not offered to the comparer.
    EXPECT_EQ(button->Child(2)->DataWord(), 7u);
    EXPECT_EQ(button->Child(7)->DataWord(), 0u);
}

TEST_F(QryTreeTest, TheInstalledTreeMarksQueriesAndElementsNew)
{
    OpenQueries({}, {MakeQuery(QStringLiteral("Склад"), QStringLiteral("Q1"))});
    TUpgradeTree tree;
    ASSERT_EQ(QueryMaster().LoadTree(*wb, tree, *wb->CurObjects, true), std::optional<bool>(true));
    TUpgradeNode* q = tree.Root(0);
    EXPECT_EQ(q->State(), nsNew);
    for (int i = 0; i < q->Count(); ++i) {
        TUpgradeNode* p = q->Child(i);
        EXPECT_EQ(p->State(), nsNone) << p->Text().toStdString();
        for (int j = 0; j < p->Count(); ++j) {
            EXPECT_EQ(p->Child(j)->State(), nsNew) << p->Child(j)->Text().toStdString();
            for (int k = 0; k < p->Child(j)->Count(); ++k)
                EXPECT_EQ(p->Child(j)->Child(k)->State(), nsNone);
        }
    }
}

// Value texts of the nodes, as both panes show them.
TEST_F(QryTreeTest, ValueTexts)
{
    auto q = MakeQuery(QStringLiteral("Склад"), QStringLiteral("Q1"));
    q->Editable = true;
    q->Kind = 1;
    q->Params.GetItem(1)->Direction = 1;
    q->Params.GetItem(1)->Value = QStringLiteral("5  \r\n");
    TTfColumn* sum = q->Columns.GetItem(1);
    sum->RangeCheck = true;
    sum->RangeFrom = QStringLiteral("0");
    sum->RangeTo = QStringLiteral("9");
    sum->RangeMessage = QStringLiteral("Вне диапазона");
    sum->LookupSource = 1;
    sum->LookupRestrict = QStringLiteral("R");
    sum->LookupFilter = QStringLiteral("F");
    TTfToolItem* b = q->ToolBar.GetItem(0);
    b->LocalMenu = true;
    b->HotKey = 0x4000 | 'S';
    b->Glyph = QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00\x07", 9);
    TLoneQuery t(q.get());

    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"", "Запрос Q1\nГруппа - Склад\nПараметров - 2, макропараметров - 1\nВозвращает множество значений"
             "\nРедактируемый запрос\nПолей - 2\nКолонок - 2"},
        {"Тип запроса", "Хранимая процедура"},
        {"Текст запроса", " select KOD, NAME \n from SPR \n where KOD = :P1 "},
        {"Ключевое поле", "1"},
        {"Отображаемое поле", "3"},
        {"Поле группировки", "2"},
        {"Параметры", "Параметров - 2"},
        {"Кнопки", "Кнопок - 1"},
        {"Параметры/P1", "Описание - Параметр 1\nТип параметра - Символьный\nЗначение - "},
        {"Параметры/P2/Направление", "Выходной"},
        {"Параметры/P2/Значение", "5"},
        {"Параметры/P1/Направление", "Входной"},
        {"Макропараметры/Параметр 1", "Описание - Условие\nЗначение - 1=1"},
        {"Поля/KOD/Тип поля", "Символьный"},
        {"Поля/KOD/Включать поле в условия поиска", "Да"},
        {"Колонки/KOD:Код", "Тип поля - поле таблицы\nИмя поля в таблице - KOD\nТолько чтение - Нет\nЗаголовок - Код"},
        {"Колонки/SUMMA:Сумма", "Тип поля - вычисляемое\nИмя выч. поля - SUMMA\nВыражение - A+B\nЗаголовок - "},
        {"Колонки/SUMMA:Сумма/Контроль на попадание в диапазон", "Задан\n0 - 9\nВне диапазона"},
        {"Колонки/KOD:Код/Контроль на попадание в диапазон", "Не задан\n"},
        {"Колонки/SUMMA:Сумма/Выражение для ограничения справочника по ключу", ""},
        {"Колонки/SUMMA:Сумма/Выражение для типа документа", "R"},
        {"Колонки/SUMMA:Сумма/Выражение для кода партнера", "F"},
        {"Колонки/SUMMA:Сумма/Предыдущая колонка", "KOD:Код"},
        {"Колонки/KOD:Код/Предыдущая колонка", "<Нет>"},
        {"Кнопки/Пересчитать", "Подсказка - Пересчитать\nИмя бизнес-процедурыPROC1"},
        {"Кнопки/Пересчитать/Имя бизнес-процедуры", "псевдоним\nPROC1"},
        {"Кнопки/Пересчитать/Изображение на кнопке", "CRC = 3"},
        {"Кнопки/Пересчитать/Тип наследования", "Не унаследована"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.Text(QString::fromUtf8(c.path)), QString::fromUtf8(c.text)) << c.path;
    EXPECT_TRUE(t.Text(QStringLiteral("Кнопки/Пересчитать/Пункт меню")).startsWith(QStringLiteral("Да\n")));
}

// SQL texts compare without trailing blanks and line-end conventions; a
// leading blank counts, and the tree query is compared as stored.
TEST_F(QryTreeTest, QueryTextsCompareNormalised)
{
    const struct {
        const char* property;
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Текст запроса", "select *  \r\nfrom T\t", "select *\nfrom T", true},
        {"Текст запроса", "select *\r\nfrom T\r\n", "select *\nfrom T", true},
        {"Текст запроса", "select *\nfrom T\n", "select *\nfrom T", true},
        {"Текст запроса", "select *\n from T", "select *\nfrom T", false},
        {"Текст запроса", "select *\n\nfrom T", "select *\nfrom T", false},
        {"Запрос на удаление", "delete  \r\n", "delete", true},
        {"Запрос для дерева", "select G  ", "select G", false},
        {"Запрос для дерева", "select G", "select G", true},
    };
    for (const auto& c : cases) {
        auto a = MakeQuery(QStringLiteral("G"), QStringLiteral("Q"));
        auto b = MakeQuery(QStringLiteral("G"), QStringLiteral("Q"));
        for (auto [q, text] : {std::pair<TQueryInfo*, const char*>{a.get(), c.a}, {b.get(), c.b}})
            q->SQL = q->DeleteSQL = q->TreeQuery = QString::fromUtf8(text);
        TLoneQuery ta(a.get()), tb(b.get());
        const QString p = QString::fromUtf8(c.property);
        EXPECT_EQ(ta.Text(p) == tb.Text(p), c.equal) << c.property << ": " << c.a;
    }
}

// Which nodes of the two trees stand for the same element.
TEST_F(QryTreeTest, Correspondence)
{
    auto named = [](const char* group, const char* alias) {
        return MakeQuery(QString::fromUtf8(group), QString::fromUtf8(alias));
    };
    // Queries: group and alias as a pair, letter case aside.
    const struct {
        const char* g1;
        const char* a1;
        const char* g2;
        const char* a2;
        int order;
    } names[] = {
        {"Склад", "Q1", "склад", "q1", 1}, {"AB", "C", "A", "BC", 2},  {"A", "BC", "AB", "C", 0},
        {"A", "B", "A", "C", 0},          {"Основная", "X", "Основная", "X", 1},
    };
    for (const auto& n : names) {
        auto a = named(n.g1, n.a1);
        auto b = named(n.g2, n.a2);
        EXPECT_EQ(CompareQueryNames(*a, *b), n.order) << n.g1 << "." << n.a1 << " / " << n.g2 << "." << n.a2;
        TLoneQuery ta(a.get()), tb(b.get());
        EXPECT_EQ(QrySyncNode(ta.node, tb.node), n.order == 1);
        EXPECT_EQ(QryMatchKey(ta.node) == QryMatchKey(tb.node), n.order == 1);
    }

    // Elements: parameter names with letter case, macro parameters by position.
    auto a = named("G", "Q");
    auto b = named("G", "Q");
    b->Params.GetItem(0)->Name = QStringLiteral("p1");
    b->MacroParams.GetItem(0)->Value = QStringLiteral("другое");
    b->Columns.GetItem(0)->Caption = QStringLiteral("Код клиента");
    b->Columns.GetItem(1)->Caption = QStringLiteral("Итого");
    TLoneQuery ta(a.get()), tb(b.get());
    auto sync = [&](int group, int element) {
        TUpgradeNode* x = ta.node->Child(group)->Child(element);
        TUpgradeNode* y = tb.node->Child(group)->Child(element);
        EXPECT_EQ(QryMatchKey(x) == QryMatchKey(y), QrySyncNode(x, y));
        return QrySyncNode(x, y);
    };
    EXPECT_FALSE(sync(qpParams, 0));
    EXPECT_TRUE(sync(qpParams, 1));
    EXPECT_TRUE(sync(qpMacroParams, 0));
    // A table-field column keeps its counterpart when renamed; a calculated
    // one does not: its title holds its name.
    EXPECT_TRUE(sync(qpColumns, 0));
    EXPECT_FALSE(sync(qpColumns, 1));
    EXPECT_TRUE(sync(qpButtons, 0));
}

// The trees after the comparison: a renamed calculated column is new on
// both sides; the query pair AB.C / A.BC stays two queries.
TEST_F(QryTreeTest, ComparedTrees)
{
    auto n1 = MakeQuery(QStringLiteral("Склад"), QStringLiteral("Q1"));
    n1->Columns.GetItem(1)->Caption = QStringLiteral("Итого");
    auto c1 = MakeQuery(QStringLiteral("склад"), QStringLiteral("q1"));
    OpenQueries({n1, MakeQuery(QStringLiteral("AB"), QStringLiteral("C"))},
                {c1, MakeQuery(QStringLiteral("A"), QStringLiteral("BC"))});
    Expand(QStringLiteral("Склад.Q1"));
    // Aliases are stored in capitals.
    ASSERT_EQ(RootTexts(wb->CurTree()), (QStringList{"A.BC", "склад.Q1"}));
    EXPECT_EQ(NewNode(QStringLiteral("Склад.Q1"))->State(), nsDiff);
    EXPECT_EQ(NewNode(QStringLiteral("Склад.Q1/Колонки/SUMMA:Итого"))->State(), nsNew);
    EXPECT_EQ(CurNode(QStringLiteral("склад.Q1/Колонки/SUMMA:Сумма"))->State(), nsNew);
    EXPECT_EQ(NewNode(QStringLiteral("Склад.Q1/Колонки/KOD:Код"))->State(), nsNone);
    EXPECT_EQ(NewNode(QStringLiteral("AB.C"))->State(), nsNew);
    EXPECT_EQ(CurNode(QStringLiteral("A.BC"))->State(), nsNew);
}

// The byte pass: queries stored alike are skipped; a stamp of their own
// keeps them in both trees without a differing node; a parameter block that
// is a prefix of its counterpart's differs; a column whose formula differs
// only in the case of Latin letters differs too.
TEST_F(QryTreeTest, IdenticalQueriesByTheirStoredBytes)
{
    auto cased = [](const char* formula) {
        auto q = MakeQuery(QStringLiteral("G"), QStringLiteral("CASE"));
        q->Columns.GetItem(0)->Formula = QString::fromLatin1(formula);
        return q;
    };
    auto stamped = MakeQuery(QStringLiteral("G"), QStringLiteral("STAMP"));
    stamped->ChangedAt = QStringLiteral("02.02.2020 10:00:00");
    auto longer = MakeQuery(QStringLiteral("G"), QStringLiteral("LONGER"));
    longer->Params.GetItem(0)->Description += QStringLiteral(" и ещё");
    OpenQueries({MakeQuery(QStringLiteral("G"), QStringLiteral("SAME")), MakeQuery(QStringLiteral("G"), QStringLiteral("STAMP")),
                 MakeQuery(QStringLiteral("G"), QStringLiteral("LONGER")), cased("KOD*2")},
                {MakeQuery(QStringLiteral("G"), QStringLiteral("SAME")), stamped, longer, cased("kod*2")});
    EXPECT_EQ(wb->SkipObjects, QStringList{"G.SAME"});
    Expand(QStringLiteral("G.STAMP"));
    EXPECT_EQ(NewNode(QStringLiteral("G.STAMP"))->State(), nsNone);
    Expand(QStringLiteral("G.LONGER"));
    EXPECT_EQ(NewNode(QStringLiteral("G.LONGER"))->State(), nsDiff);

    // Without the stored blocks the pass has nothing to compare; a second
    // release does nothing.
    QueryMaster().DeleteDopObj(*wb);
    QueryMaster().DeleteDopObj(*wb);
    for (const auto& e : wb->NewObjects->Items())
        EXPECT_TRUE(e.Object.As<TQueryInfo>()->RawData.isEmpty());
}

TEST_F(QryTreeTest, HeadingsAndSmallOperations)
{
    auto n = MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"));
    OpenQueries({n}, {MakeQuery(QStringLiteral("G"), QStringLiteral("Q1"))});
    TUpgradeNode* q = NewNode(QStringLiteral("G.Q1"));
    EXPECT_EQ(wb->GetPrimaryValue(q), QStringLiteral("Запрос - Q1 (01.02.2020 10:00:00)"));
    UpgradeSettings()->IsSupervisor = true;
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(3)), QStringLiteral("Запрос - Q1 (ivanov 01.02.2020 10:00:00)"));
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(qpParams)->Child(1)->Child(0)), QStringLiteral("Запрос - Q1. Параметр - P2"));
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(qpMacroParams)->Child(0)), QStringLiteral("Запрос - Q1. Макропараметр 1"));
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(qpFields)->Child(0)), QStringLiteral("Запрос - Q1. Поле - KOD"));
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(qpColumns)->Child(1)), QStringLiteral("Запрос - Q1. Колонка - Сумма"));
    EXPECT_EQ(wb->GetPrimaryValue(q->Child(qpButtons)->Child(0)->Child(3)), QStringLiteral("Запрос - Q1. Кнопка - BTN1"));
    EXPECT_EQ(wb->GetAlias(q->Child(qpSql)), QStringLiteral("Q1"));
    EXPECT_EQ(wb->GetValueSort(wb->NewObjects, 0, true), QStringLiteral("G.Q1;01.02.2020 10:00:00"));
    EXPECT_EQ(wb->NaimComp(QString(), wb->NewObjects->Object(0)), QStringLiteral("Запрос Q1"));
    EXPECT_EQ(wb->AddText(wb->NewObjects->Object(0), QString()), QStringLiteral("G.Q1"));
}

// An identical query opened later shows nothing new on either side.
TEST_F(QryTreeTest, AnIdenticalQueryOpenedLaterIsUnmarked)
{
    OpenQueries({MakeQuery(QStringLiteral("G"), QStringLiteral("SAME"))}, {MakeQuery(QStringLiteral("G"), QStringLiteral("SAME"))});
    ASSERT_EQ(wb->SkipObjects, QStringList{"G.SAME"});
    TUpgradeNode* cur = CurNode(QStringLiteral("G.SAME"));
    wb->CurTree().Expand(cur);
    wb->CurTreeExpanded(cur);
    int marked = 0;
    wb->CurTree().Walk([&](TUpgradeNode* n) { marked += n->State() > 0; return true; });
    wb->NewTree().Walk([&](TUpgradeNode* n) { marked += n->State() > 0; return true; });
    EXPECT_EQ(marked, 0);
}
