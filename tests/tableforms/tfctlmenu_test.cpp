// The embedded control's local menu as data: its items with shortcuts and
// lock tails, and the state of each item as the menu opens.
#include "tableforms/TfCtlMenu.h"

#include <gtest/gtest.h>

namespace {

TEST(TfCtlMenu, ItemsShortcutsAndLockTails)
{
    // Expected text for one menu item. An empty Shortcut or Tail is itself checked: the item must
    // then have none.
    struct Row {
        const char* Caption;
        const char* Shortcut;
        const char* Tail;
    };
    // Every item in menu order.
    const Row rows[] = {
        {"Фиксация колонки", "Alt+F2", ""},
        {"Справочник...", "F7", "выбор из справочника закрыт"},
        {"Поиск...", "F5", "поиск записей закрыт"},
        {"Поиск следующего", "Alt+F5", "поиск записей закрыт"},
        {"Подстрочный поиск", "Ctrl+F", ""},
        {"Фильтр...", "F6", "фильтр менять нельзя"},
        {"Сортировка...", "Ctrl+O", "сортировку менять нельзя"},
        {"Управление сортировками...", "", ""},
        {"Подсчет итогов...", "F2", "подсчет итогов закрыт"},
        {"Экранная форма...", "F9", "эта операция закрыта"},
        {"Раскраска строк", "Ctrl+D", "эта операция закрыта"},
        {"-", "", ""},
        {"Вырезать", "Shift+Del", ""},
        {"Копировать", "Ctrl+Ins", ""},
        {"Вставить", "Shift+Ins", ""},
        {"Удалить", "Del", "эта операция закрыта"},
        {"Скопировать поле", "F3", "эта операция закрыта"},
        {"Заполнить колонку...", "Alt+F3", "эта операция закрыта"},
        {"Найти и заменить...", "Ctrl+H", "эта операция закрыта"},
        {"Новая из текущей", "Ctrl+F3", "эта операция закрыта"},
        {"Вставить строку", "Ctrl+I", "добавлять строки нельзя"},
        {"Добавить строку", "Ctrl+N", "добавлять строки нельзя"},
        {"Удалить строку", "F4", "удалять строки нельзя"},
        {"Сохранить изменения", "Ctrl+S", "эта операция закрыта"},
        {"Отменить изменения", "ESC", "эта операция закрыта"},
        {"Обновить таблицу", "Ctrl+R", "эта операция закрыта"},
        {"Отметить строку", "Ins", ""},
        {"Cнять все отметки", "Alt+Ins", ""},
        {"Настройка цветов", "Ctrl+F9", ""},
        {"Многострочный текст...", "Shift+F9", "эта операция закрыта"},
        {"Файл...", "Ctrl+F8", "эта операция закрыта"},
    };
    const auto& items = TfCtlMenuItems();
    // Has to be ASSERT: the loop below indexes rows by the item's number and would read past the
    // array if the menu were longer.
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].Caption);
        // Both tables are in menu order, so items are compared by position. An item inserted in
        // the middle makes the later ones fail as well, and the trace shows which caption was
        // expected there.
        EXPECT_EQ(items[i].Caption, QString::fromUtf8(rows[i].Caption));
        EXPECT_EQ(items[i].Shortcut, QString::fromUtf8(rows[i].Shortcut));
        EXPECT_EQ(items[i].LockTail, QString::fromUtf8(rows[i].Tail));
    }
    // The Latin C of "Cнять".
    EXPECT_EQ(items[27].Caption.at(0), QLatin1Char('C'));
    // Collects captions by flag, in menu order. The lists are compared with their order, so moving
    // a flagged item fails the test just as a lost flag does.
    QStringList hidden, invisible, placeholders;
    for (const auto& item : items) {
        if (item.Hidden)
            hidden << item.Caption;
        if (item.Invisible)
            invisible << item.Caption;
        if (item.NoHandler)
            placeholders << item.Caption;
    }
    EXPECT_EQ(hidden, QStringList({"Заполнить колонку...", "Найти и заменить...", "Новая из текущей",
                                   "Отметить строку", "Cнять все отметки", "Настройка цветов"}));
    // These two carry a separate flag and do not appear in the hidden list. The three items
    // without a handler, by contrast, are all hidden ones.
    EXPECT_EQ(invisible, QStringList({"Многострочный текст...", "Файл..."}));
    EXPECT_EQ(placeholders, QStringList({"Отметить строку", "Cнять все отметки", "Настройка цветов"}));
}

TEST(TfCtlMenu, PopupState)
{
    using namespace TfCtlItem;
    using S = TTfCtlItemState;
    // One input and the states it must produce. Items that are not listed in Expected are not
    // checked.
    struct Case {
        const char* Name;
        TTfCtlPopupInput In;
        QHash<QString, S> Expected;  // only the items looked at
    };
    // Base input that the others copy. The selected column has index 1 and two columns are fixed,
    // so 1 < 2 puts it in the fixed area, and the state of FixColumn has its third flag set.
    TTfCtlPopupInput browse;
    browse.ColumnSelected = true;
    browse.SelectedIndex = 1;
    browse.ColumnCount = 4;
    browse.FixedColumns = 2;
    TTfCtlPopupInput last = browse;
    // Index 3 is the last of four columns. The first flag of FixColumn turns off there, and the
    // third is off too, since 3 lies beyond the two fixed columns.
    last.SelectedIndex = 3;
    TTfCtlPopupInput editor = browse;
    editor.EditorMode = true;
    editor.EditorSelection = true;
    // Reverses two conditions of the editor: no selection, but text on the clipboard. Cut loses
    // its first flag while Paste gains it, and the caption of Del changes from the selection to a
    // single character.
    TTfCtlPopupInput editorPlain = editor;
    editorPlain.EditorSelection = false;
    editorPlain.ClipboardText = true;
    TTfCtlPopupInput clearable = browse;
    clearable.Clearable = true;
    // Still clearable, so the read-only grid is what takes "Очистить поле" away and returns Del to
    // its state in the base input.
    TTfCtlPopupInput readOnlyGrid = clearable;
    readOnlyGrid.GridReadOnly = true;
    // Differs from the editor input in GridEditing alone. The editor case requires InsertRow to be
    // present, so its absence at the end of the test is due to this flag.
    TTfCtlPopupInput noEditing = editor;
    noEditing.GridEditing = false;
    TTfCtlPopupInput flags = browse;
    // Filter and ScrForm are left unset on purpose: their first flag must stay off while those of
    // Search and Totals come on.
    flags.HasSearch = flags.HasTotals = true;
    const Case cases[] = {
        {"fixed column", browse,
         {{FixColumn, S{true, true, true, {}}}, {Cut, S{false, false, false, {}}}, {Del, S{true, false, false, {}}},
          {DeleteRow, S{true, true, false, {}, true}}}},
        {"last column", last, {{FixColumn, S{false, true, false, {}}}}},
        {"editor with selection", editor,
         {{Cut, S{true, true, false, {}}}, {Copy, S{true, true, false, {}}}, {Paste, S{false, true, false, {}}},
          {Del, S{true, true, false, "Удалить выделенное"}}, {InsertRow, S{true, false, false, {}, true}}}},
        {"editor without", editorPlain,
         {{Cut, S{false, true, false, {}}}, {Paste, S{true, true, false, {}}}, {Del, S{true, true, false, "Удалить символ"}}}},
        {"clearable field", clearable, {{Del, S{true, true, false, "Очистить поле"}}}},
        {"read-only grid", readOnlyGrid, {{Del, S{true, false, false, {}}}}},
        {"flags", flags,
         {{Search, S{true, true, false, {}}}, {Totals, S{true, true, false, {}}}, {Filter, S{false, true, false, {}}},
          {ScrForm, S{false, true, false, {}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto states = TfCtlPopupState(c.In);
        for (auto it = c.Expected.cbegin(); it != c.Expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // QHash returns a default-built state for a key that is not there, which could pass
            // for an expected state with all flags off. Presence is therefore checked first, and a
            // missing item ends the whole test.
            ASSERT_TRUE(states.contains(it.key()));
            EXPECT_EQ(states.value(it.key()), it.value());
        }
    }
    // Without dgEditing the row items are left as they are.
    EXPECT_FALSE(TfCtlPopupState(noEditing).contains(InsertRow));
}

} // namespace
