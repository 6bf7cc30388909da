// Display texts of stored codes.
#include "masters/DisplayTexts.h"

#include <gtest/gtest.h>

namespace {
// Checks the exact Russian texts shown for stored codes, settings strings and small records. The
// first test pairs calls with expected strings in one table, with zero, negative, unknown and
// empty inputs next to known codes. The second fills menu action and font records and changes a
// field or two between checks, so each text can be traced to the field that chose it. Line breaks
// and trailing newlines are part of the expected texts, so a change in layout fails here just as a
// change in wording does.
TEST(DisplayTextsTest, FixedTexts)
{
    // Every got is computed while the table is initialised, before the first comparison. The
    // colour row shows how a packed value is read: red is the low byte, green sits 8 bits up and
    // blue 16, so 128 << 8 with 255 << 16 gives 0, 128, 255.
    struct {
        QString got, expected;
    } cases[] = {
        {ReportKindText(0), "Неизвестный тип отчета"},
        {ReportKindText(3), "FastReport"},
        {ToolButtonPanelText(-1), "Нет кнопки"},
        {LookupLinkText(static_cast<std::int8_t>(255)), "Неизвестная связь"},
        {LookupLinkText(0), "Связь отсутствует"},
        {FieldTypeText(0), "Неизвестный"},
        {FieldTypeText(8), "Неизвестный тип"},
        {ElementTypeText(32769), "Таблица"},
        {ElementTypeText(4), "Неизвестный тип элемента"},
        {RepeatedValuesText(2), "Заменять на знак \"- // -\""},
        {PostingModeText(9), "не известно"},
        {TreeModeText(0), "Нет дерева"},
        {ColorRgbText(0 | (128 << 8) | (255u << 16)), "R - 0, G - 128, B - 255"},
        {WordVersionText(QString(), 11), ""},
        {WordVersionText("doc", 13), "DocVer = 13"},
        {WordVersionText("doc", 11), "Microsoft Word 2003 (Office 2003)"},
        {ButtonActionText(110, QString()), "Результат: Процедура\nБизнес-процедура: <Нет>"},
        {ButtonActionText(5, "x"), "Результат: Команда\nИсточник данных / элемент: x"},
        {ButtonActionText(110, "a\rb"), "Результат: Программа\nТекст бизнес-процедуры: \na\rb"},
        {ButtonActionText(1, "x"), "Результат: ОК"},
        {BpBindingText(QString(), 0), "нет"},
        {BpBindingText("PROC", 1), "псевдоним (блокировать при ошибке)\nPROC"},
        {BpBindingText("a\nb", 0), "текст (игнорировать ошибки)\na\nb"},
        {PairListText({"a", "1", "b", "2"}), "a = 1\nb = 2"},
        {CalcListText({"1", "x\x01y", "S", "9", "t", "N"}), "S   Сумма по полю\nx\r\n\n\nN   9\nt"},
        {ControlSourceText(QString(), 0), "<Нет>"},
        {ControlSourceText("SRC", 1), "Источник данных / элемент: SRC"},
        {ControlSourceText("SRC;1;;0;", 0),
         "Источник данных / элемент: SRC\nСостояние нажатое: 1\nСостояние отжатое: 0"},
        {ControlSourceText("SRC;1;Да;2;Нет", 1),
         "Источник данных / элемент: SRC\nРадиокнопки:\nТекст: Да  Значение: 1\nТекст: Нет  Значение: 2"},
        {ControlSourceText("SRC;Один", 2), "Источник данных / элемент: SRC\nСтроки:\nТекст: Один  Значение: <нет>"},
        {ElementModeText(2),
         "Для таблиц (GRID) - избыточное свойство\nДля команд (CMD) - состояние в режиме просмотра - активное\n"
         "Для остальных - действия при заимствовании по образцу - суммировать"},
    };
    // A failed EXPECT lets the loop go on, so one run reports all wrong texts.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(DisplayTextsTest, MenuActionsAndFonts)
{
    // Having sub-items wins over the action type: type 3 is set, yet the text is that of an item
    // without actions.
    TMenuActionRecord submenu;
    submenu.ActionType = 3;
    submenu.HasSubItems = true;
    EXPECT_EQ(MenuActionText(submenu), "нет действий");
    TMenuActionRecord system;
    system.SystemProcedure = 0;
    EXPECT_EQ(MenuActionText(system), "нет действий");
    system.SystemProcedure = 7;
    system.SystemProcedureName = QStringLiteral("Смена пользователя");
    EXPECT_EQ(MenuActionText(system), "Тип объекта - системная процедура Смена пользователя");
    TMenuActionRecord activator;
    activator.ActionType = 2;
    activator.Activator = "ACT";
    activator.ActivatorParam = "p";
    EXPECT_EQ(MenuActionText(activator), "Тип объекта - активатор ACT\nпараметр - p");
    // The activator fields are still filled in, so this shows that the type alone selects the
    // text.
    activator.ActionType = 9;
    EXPECT_EQ(MenuActionText(activator), "Неизвестный тип действия");

    TPrinterFontEntry arial;
    arial.FaceName = "Arial";
    arial.Size = 10;
    arial.Weight = 700;
    arial.Italic = 1;
    EXPECT_EQ(FontText(arial), "Arial 10 Ж К");
    // All entries get the same font, so the lines of the result differ only in their captions.
    TPrinterFonts fonts{};
    for (auto& e : fonts) {
        e.FaceName = "Times";
        e.Size = 8;
    }
    const QString all = PrinterFontsText(fonts);
    EXPECT_TRUE(all.startsWith("Данные - Times 8\nЗаголовки колонок - Times 8\n"));
    EXPECT_TRUE(all.endsWith("Итоговая полоса - Times 8\n"));
    // The text ends with a newline, so seven newlines mean exactly seven lines.
    EXPECT_EQ(all.count('\n'), 7);
}
}  // namespace
