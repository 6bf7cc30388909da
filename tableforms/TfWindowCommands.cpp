/*
 * Holds the fixed tables of window commands and of the edit menu, and finds a command by its id or
 * by its key. The id ties them together: a menu row names its command by id, and
 * TfCommandOfShortcut returns an id that FindTfCommand turns back into a row. Both searches go
 * from the top and stop at the first match, so row order decides between duplicates as well as the
 * order of the menu.
 */
#include "tableforms/TfWindowCommands.h"

// The table is built on the first call and never changes, so references to it and row pointers
// from FindTfCommand stay valid while the program runs normally.
const std::vector<TTfCommandRow>& TfCommandRows()
{
    // Values are matched to the fields of TTfCommandRow by position, so an unused text needs its
    // empty string. A closing true sets Dormant; rows that omit it keep false.
    static const std::vector<TTfCommandRow> rows = {
        {"FixColumnItem", "Фиксация колонки", "", "", "Alt+F2", ""},
        {"LookupItem", "Справочник...", "LookupBtn", "Выбрать из справочника", "F7", "выбор из справочника закрыт"},
        {"FindItem", "Поиск...", "FindBtn", "Поиск сначала", "F5", "поиск записей закрыт"},
        {"FindNextItem", "Поиск следующего", "FindNextBtn", "Поиск следующего", "Alt+F5", "поиск записей закрыт"},
        {"PrefFindItem", "Подстрочный поиск", "", "", "Ctrl+F", ""},
        {"FilterItem", "Фильтр...", "FilterBtn", "Фильтр", "F6", "фильтр менять нельзя"},
        {"miSubFilter", "Подстрочный фильтр", "", "Перейти к подстрочному фильтру", "Alt+F6", ""},
        {"SortItem", "Сортировка...", "SortBtn", "Сортировка", "Ctrl+O", "сортировку менять нельзя"},
        {"mnuAddSort", "Управление сортировками...", "", "", "", ""},
        {"TotalsItem", "Подсчет итогов...", "TotalsBtn", "Итоги", "F2", "подсчет итогов закрыт"},
        {"ScrFormItem", "Экранная форма...", "ScrFormBtn", "Экранная форма", "F9", "эта операция закрыта"},
        {"ReportItem", "Отчет...", "PrintBtn", "Печать", "F8", "печать форм закрыта"},
        {"", "", "", "", "", ""},
        {"miCut", "Вырезать", "", "", "Shift+Del", ""},
        {"miCopy", "Копировать", "", "", "Ctrl+Ins", ""},
        {"miPaste", "Вставить", "", "", "Shift+Ins", ""},
        {"miDel", "Удалить", "", "", "Del", "эта операция закрыта"},
        {"CopyFieldItem", "Скопировать поле", "", "", "F3", "эта операция закрыта"},
        {"FillColItem", "Заполнить колонку...", "", "", "Alt+F3", "эта операция закрыта", true},
        {"FindReplaceItem", "Найти и заменить...", "", "", "Ctrl+H", "эта операция закрыта", true},
        {"CopyRecItem", "Новая из текущей", "", "", "Ctrl+F3", "эта операция закрыта", true},
        {"InsRecItem", "Вставить строку", "", "", "Ctrl+I", "добавлять строки нельзя"},
        {"NewRecItem", "Добавить строку", "NewRecBtn", "Новая запись", "Ctrl+N", "добавлять строки нельзя"},
        {"DelRecItem", "Удалить строку", "DelRecBtn", "Удалить запись", "F4", "удалять строки нельзя"},
        {"SaveRecItem", "Сохранить изменения", "SaveBtn", "Сохранить запись", "Ctrl+S", "эта операция закрыта"},
        {"CancelRecItem", "Отменить изменения", "CancelBtn", "Отменить изменения", "Esc", "эта операция закрыта"},
        {"popRefresh", "Обновить таблицу", "", "", "Ctrl+R", "обновлять таблицу нельзя"},
        {"InsItem", "Отметить строку", "", "", "Ins", "", true},
        {"AltInsItem", "Снять все отметки", "", "", "Alt+Ins", "", true},
        {"ColorItem", "Настройка цветов", "", "", "Ctrl+F9", "", true},
        {"miMemoEdit", "Многострочный текст...", "", "", "Shift+F9", "эта операция закрыта"},
        {"miBLOBFile", "Файл...", "", "", "Ctrl+F8", "эта операция закрыта"},
        {"N2", "Календарь", "", "", "", "эта операция закрыта"},
        // Buttons and main-menu items without a pop-up item.
        {"MSExcel", "", "btExcel", "Экспорт в\r\nMS Excel", "Ctrl+X", "эта операция закрыта"},
        {"DBF", "", "ExportToDBF", "Экспорт в\r\nформат DBF", "Ctrl+B", "эта операция закрыта"},
        {"btCSV", "", "btCSV", "Экспорт в\r\nформат CSV", "", ""},
        {"ShowChartsBtn", "", "ShowChartsBtn", "Построить график", "", ""},
        {"HelpBtn", "", "HelpBtn", "Справка", "F1", ""},
        {"CloseBtn", "", "CloseBtn", "Закрыть форму", "", ""},
    };
    return rows;
}

// The third value must equal an Id in TfCommandRows, letter for letter; no check is made here.
// MSExcel and DBF point to rows that have no pop-up caption.
const std::vector<TTfMenuRow>& TfEditMenuRows()
{
    // Read the pairs left to right, then down: insert, add, delete, cancel. The ampersand marks
    // the access letter, and those used here are all different, so a new one should avoid them.
    static const std::vector<TTfMenuRow> rows = {
        {"mnIns", "&Вставить строку", "InsRecItem"},   {"mnAdd", "&Добавить строку", "NewRecItem"},
        {"mnDel", "&Удалить строку", "DelRecItem"},    {"mnEsc", "&Отменить", "CancelRecItem"},
        {"mnPost", "&Записать", "SaveRecItem"},        {"mnRefresh", "О&бновить", "popRefresh"},
        {"", "", ""},
        {"MSExcel", "Экспорт в MS Excel", "MSExcel"},  {"DBF", "Экспорт в DBF", "DBF"},
        {"mnScreenForm", "Экранная форма", "ScrFormItem"}, {"mnPrintForm", "Печать...", "ReportItem"},
    };
    return rows;
}

// The comparison is case-sensitive, and an unknown id gives null. An empty id is not unknown: it
// matches the separator row, so callers that want a real command must rule it out first.
const TTfCommandRow* FindTfCommand(const QString& id)
{
    for (const TTfCommandRow& row : TfCommandRows())
        if (id == QLatin1String(row.Id))
            return &row;
    return nullptr;
}

// Its signature suits the findCommand argument of PlanToolMenu, where an empty answer means that
// the key is free for a new item.
QString TfCommandOfShortcut(const QString& shortcut)
{
    // Without this exit an empty text would match the first captioned row that has no key,
    // mnuAddSort.
    if (shortcut.isEmpty())
        return QString();
    // Rows without a caption are skipped, since they have no pop-up item to take over: "Ctrl+X"
    // gives an empty result although MSExcel lists it. Case is ignored, so "ESC" finds
    // CancelRecItem, but the rest of the text must match exactly.
    for (const TTfCommandRow& row : TfCommandRows())
        if (*row.Caption && shortcut.compare(QString::fromUtf8(row.Shortcut), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(row.Id);
    return QString();
}
