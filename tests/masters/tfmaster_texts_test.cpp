// The value texts of the table-form master's nodes, level by level and
// position by position: what the workbench shows and compares.
#include "TfMasterFixture.h"

namespace {

// Both fields are UTF-8 and are decoded only for the comparison, so they can also be printed as
// they are when a check fails.
struct TTextCase {
    const char* path;
    const char* text;
};

} // namespace

class TfMasterTextsTest : public TfMasterTest {
public:
    // Looks the nodes up in the new version's tree. A missing node ends this list of cases, but
    // the calling test goes on, since ASSERT returns only from the function it stands in.
    void Check(const std::vector<TTextCase>& cases)
    {
        for (const TTextCase& c : cases) {
            TUpgradeNode* node = NewNode(QString::fromUtf8(c.path));
            ASSERT_TRUE(node) << c.path;
            EXPECT_EQ(wb->GetSecondaryValue(node), QString::fromUtf8(c.text)) << c.path;
        }
    }
};

TEST_F(TfMasterTextsTest, FormAndItsProperties)
{
    auto f = MakeForm(QStringLiteral("TF_A"));
    // The node asks the opposite question, whether only the fields present in the form are filled,
    // so true here is shown as "Нет".
    f->LoadAllFields = true;  // property 105 set
    f->FilterFlags = 3;
    f->TotalsByLoop = true;
    // Key slots count from 0 but are shown from 1: slot 0 appears as "1.DOC = 15", and CheckPrefix
    // adds "(по префиксу)" to it.
    f->Restrict.KeyFields[0] = QStringLiteral("DOC");
    f->Restrict.KeyVals[0] = QStringLiteral("15");
    f->Restrict.CheckPrefix = true;
    Open({f}, {MakeForm(QStringLiteral("TF_A"))});
    Check({
        {"TF_A", "Заголовок - Форма TF_A\nТаблица - T_TF_A\nКолонок - 4\nСортировок - 1\nУсловий - 2\nИтогов - 3\n"
                 "Раскрасок - 2\nКнопок - 2"},
        {"TF_A/Псевдоним табличной формы", "TF_A"},
        {"TF_A/Использование в качестве справочника", "Нет"},
        {"TF_A/Ограничение по ключу", "1.DOC = 15 (по префиксу)\nНе показывать ключевые колонки"},
        {"TF_A/При открытии запрашивать условия фильтрации для серверного фильтра",
         "Запрашивать условия для серверного фильтра"},
        {"TF_A/При открытии заполнять значениями поля из таблицы только присутствующие в табличной форме", "Нет"},
        {"TF_A/Псевдоним печатной формы", "Печатных форм - 3"},
        {"TF_A/Шаблоны отчетов", "Шаблонов отчетов - 1"},
        {"TF_A/Вычисление итогов", "Цикл"},
        {"TF_A/Дерево групп", "Деревьев - 1"},
        {"TF_A/События", "Событий - 1"},
        {"TF_A/Раскраски", "Раскрасок - 2"},
        {"TF_A/Псевдоним печатной формы/B", "B"},
    });
}

TEST_F(TfMasterTextsTest, ElementsOfTheGroups)
{
    auto f = MakeForm(QStringLiteral("TF_A"));
    // A single line is shown as an alias, and mode 1 adds the note about blocking on error.
    f->Events[1] = {QStringLiteral("ADD_PROC"), 1};
    // A line break makes the value a program text, shown under "текст". The mode is 1 here too,
    // yet no blocking note is expected.
    f->Events[3] = {QStringLiteral("line1\nline2"), 1};
    TTfToolItem* multi = f->ToolBar.Add();
    multi->ButtonId = QStringLiteral("MULTI");
    // The trailing spaces are deliberate. The summary of the button keeps them, while the text of
    // its procedure property drops them, so the two expected values differ only at the end.
    multi->Action = QStringLiteral("first\r\nsecond  ");
    // Mode 0 means no tree at all, and the summary then shows only the mode. Add() appends, so
    // this tree has index 1 below.
    f->Trees.Add()->Mode = 0;
    f->Trees.GetItem(1)->TreeName = QStringLiteral("Пустое");
    f->Orders.GetItem(0)->Default = true;
    Open({f}, {MakeForm(QStringLiteral("TF_A"))});
    Check({
        {"TF_A/События/показ табличной формы", "псевдоним\nSHOW_PROC"},
        {"TF_A/События/добавление записи", "псевдоним (блокировать при ошибке)\nADD_PROC"},
        {"TF_A/События/после сохранения новой записи", "текст\nline1\nline2"},
        {"TF_A/События/перед удалением записи", "нет"},
        {"TF_A/Колонки/F1:Колонка 1", "Тип поля - поле таблицы\nИмя поля в таблице - F1\nТолько чтение - Нет\n"
                                      "Заголовок - Колонка 1"},
        {"TF_A/Колонки/SUMMA:Сумма", "Тип поля - вычисляемое\nИмя выч. поля - SUMMA\nВыражение - F1*2\nЗаголовок - "},
        {"TF_A/Условия/Условие 7:F2", "Список полей - F2"},
        {"TF_A/Итоги/Итог 1", "Вычисляемое выражение\n   - SUM(F2)"},
        {"TF_A/Сортировки/По коду", "Имя индекса - IX_CODE\n(устанавливается по умолчанию)\n(подстрочный поиск не нужен)"},
        {"TF_A/Кнопки/PRINT:Печать", "Подсказка - Печать\nИмя бизнес-процедуры PRINT_PROC"},
        {"TF_A/Кнопки/MULTI", "Подсказка - \nТекст программы\nfirst\r\nsecond  "},
        {"TF_A/Кнопки/PRINT:Печать/Имя бизнес-процедуры", "псевдоним\nPRINT_PROC"},
        {"TF_A/Кнопки/MULTI/Имя бизнес-процедуры", "текст\nfirst\r\nsecond"},
        {"TF_A/Раскраски/Синие", "Имя - Синие"},
        {"TF_A/Дерево групп/Пустое", "Режим дерева - Нет дерева"},
    });
}

// Stored group values and the settings that follow the tree's mode.
TEST_F(TfMasterTextsTest, GroupTreeProperties)
{
    auto f = MakeForm(QStringLiteral("TF_A"));
    TTreeInfoItem* byName = f->Trees.Add();
    byName->TreeName = QStringLiteral("По имени");
    byName->Mode = 2;
    // Sorted by name, the group number is stored as it is, so 2 shows as group 2. Sorted by code
    // it is stored as -(n + 1): the form's first tree also shows group 2, which corresponds to -3.
    byName->StartGroup = 2;
    byName->GroupCodeFields = QStringLiteral("G_CODE");
    byName->AllowMove = true;
    TTreeInfoItem* none = f->Trees.Add();
    none->TreeName = QStringLiteral("Пустое");
    // With no tree, the settings that depend on one must read "<не определено>" and not their
    // stored defaults, while the mode itself is still shown.
    none->Mode = 0;
    Open({f}, {MakeForm(QStringLiteral("TF_A"))});
    const QString base = QStringLiteral("TF_A/Дерево групп/");
    // An empty expected text and "<не определено>" are different results: the first is a setting
    // that applies but is blank, the second one that has no meaning for this tree. Position 25
    // reads "<Нет>" for the first tree and "Основное" for the one after it.
    const struct {
        const char* tree;
        int position;
        const char* text;
    } cases[] = {
        {"Основное", 7, "2"},          {"Основное", 8, "по коду"},    {"Основное", 12, ""},
        {"Основное", 16, "<не определено>"},
        {"Основное", 25, "<Нет>"},
        {"По имени", 7, "2"},          {"По имени", 8, "по имени"},   {"По имени", 3, "G_CODE"},
        {"По имени", 20, "нет"},       {"По имени", 19, "да"},        {"По имени", 25, "Основное"},
        {"Пустое", 2, "<не определено>"}, {"Пустое", 7, "<не определено>"}, {"Пустое", 13, "<не определено>"},
        {"Пустое", 1, "Нет дерева"},
    };
    for (const auto& c : cases) {
        TUpgradeNode* tree = NewNode(base + QString::fromUtf8(c.tree));
        ASSERT_TRUE(tree) << c.tree;
        // The settings are taken by their position under the tree, so a property inserted among
        // them shifts the numbers in the table above.
        EXPECT_EQ(wb->GetSecondaryValue(tree->Child(c.position)), QString::fromUtf8(c.text))
            << c.tree << " " << c.position;
    }
}

TEST_F(TfMasterTextsTest, ColumnConditionAndButtonProperties)
{
    auto f = MakeForm(QStringLiteral("TF_A"));
    TTfColumn* c = f->Columns.GetItem(1);
    // The link and its source make the lookup settings of F2 meaningful. F1 stays without a link,
    // and its source therefore reads "<не определено>".
    c->LookupLink = 1;
    c->LookupSource = 2;
    c->LookupRestrict = QStringLiteral("P1");
    c->LookupFilter = QStringLiteral("M1");
    // The three values meet in one text: the check and the trimming form the first line, the
    // message the second.
    c->UniqueCheck = 1;
    c->UniqueTrim = true;
    c->UniqueMessage = QStringLiteral("Повтор");
    c->ImportedLookups.Add()->Form = QStringLiteral("EXTRA");
    // Only F3 gets a hyperlink; F1 is the counterexample, where the text is just "Нет".
    f->Columns.GetItem(2)->HyperlinkToCard = true;
    f->Columns.GetItem(2)->HyperlinkForm = QStringLiteral("CARD");
    TCondItem* cond = f->Conds.GetItem(0);
    // Condition 3 gets a link and condition 7 does not, so the same settings are checked both
    // ways: blank but applicable for the first, "<не определено>" for the second.
    cond->LookupLink = true;
    cond->LookupRestriction = QStringLiteral("R");
    // Adds "(по префиксу)" directly behind the restriction, without a space, giving "R(по
    // префиксу)".
    cond->RestrictByPrefix = true;
    f->ToolBar.GetItem(0)->LocalMenu = false;
    // The length must be given, because the data contains zero bytes; without it the array would
    // end at the first of them and hold one byte.
    f->ToolBar.GetItem(0)->Glyph = QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
    Open({f}, {MakeForm(QStringLiteral("TF_A"))});
    const QString col = QStringLiteral("TF_A/Колонки/F2:Колонка 2/");
    const struct {
        QString path;
        const char* text;
    } cases[] = {
        {col + QStringLiteral("Контроль уникальности"), "Строгий контроль без учета пробелов\nПовтор"},
        {col + QStringLiteral("Связь со справочником"),
         "Тип связи со справочником - Допустим подбор по справочнику\nИсточник выбора - Запросная форма\n"
         "Форма справочника - \nСвязь в справочнике - \nНомер группы полей - 0"},
        {col + QStringLiteral("Дополнительные связи со справочником"), "Дополнительных связей - 1"},
        {col + QStringLiteral("Связь со справочником/Параметры запроса"), "P1"},
        {col + QStringLiteral("Связь со справочником/Макропараметры запроса"), "M1"},
        {col + QStringLiteral("Связь со справочником/Выражение для типа документа"), ""},
        {col + QStringLiteral("Связь со справочником/Выражение для заголовка"), "<не определено>"},
        {col + QStringLiteral("Предыдущая колонка"), "F1:Колонка 1"},
        {QStringLiteral("TF_A/Колонки/F1:Колонка 1/Связь со справочником/Источник выбора"), "<не определено>"},
        {QStringLiteral("TF_A/Колонки/F1:Колонка 1/Связь со справочником/Тип связи со справочником"),
         "Связь отсутствует"},
        {QStringLiteral("TF_A/Колонки/F1:Колонка 1/Гиперссылка"), "Нет"},
        {QStringLiteral("TF_A/Колонки/F3:Колонка 3/Гиперссылка"), "Да - CARD - Нет"},
        {QStringLiteral("TF_A/Условия/Условие 3:F1/Связь со справочником/Связь со справочником"), "Да"},
        {QStringLiteral("TF_A/Условия/Условие 3:F1/Связь со справочником/Выражение для ограничения справочника по ключу"),
         "R(по префиксу)"},
        {QStringLiteral("TF_A/Условия/Условие 3:F1/Связь со справочником/Параметры запроса"), ""},
        {QStringLiteral("TF_A/Условия/Условие 7:F2/Связь со справочником/Форма справочника"), "<не определено>"},
        {QStringLiteral("TF_A/Условия/Условие 7:F2/Связь со справочником"), ""},
        {QStringLiteral("TF_A/Кнопки/PRINT:Печать/Изображение на кнопке"), "CRC = 3"},
        {QStringLiteral("TF_A/Кнопки/TYPE_BTN/Изображение на кнопке"), "CRC = 0"},
        {QStringLiteral("TF_A/Кнопки/PRINT:Печать/Пункт меню"), "Нет"},
        {QStringLiteral("TF_A/Кнопки/PRINT:Печать/Тип наследования"), "Не унаследована"},
        {QStringLiteral("TF_A/Кнопки/PRINT:Печать/Форма только для чтения"), "<не определено>"},
        {QStringLiteral("TF_A/Раскраски/Красные/Цвет"), "255, 0, 0"},
        {QStringLiteral("TF_A/Раскраски/Красные/Условия раскраски"), "Условий - 2"},
    };
    // Paths differ too much here for a common base, so each case carries its full one. ASSERT
    // stands in the test body, so a missing node also skips the check after the loop.
    for (const auto& c : cases) {
        TUpgradeNode* node = NewNode(c.path);
        ASSERT_TRUE(node) << c.path.toStdString();
        EXPECT_EQ(wb->GetSecondaryValue(node), QString::fromUtf8(c.text)) << c.path.toStdString();
    }
    EXPECT_EQ(wb->GetSecondaryValue(NewNode(QStringLiteral("TF_A/Раскраски/Красные"))->Child(2)), QStringLiteral("Текст"));
}
