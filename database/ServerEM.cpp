/*
 * Builds the table of user messages for server operations and hands it out by reference. The rows
 * are written as a compact list in which each carries its own id, then spread into an array where
 * the id is the index, so a reader can look a message up directly without searching. The texts
 * hold placeholders such as %TABLE_NAME, which are left as they are here and have to be filled in
 * on a copy of the row. All of this happens inside the first call; later calls only return the
 * finished array.
 */
#include "database/ServerEM.h"

// The reference stays valid for the rest of the program's normal run, as the array is a
// function-local static. It is const, so a caller that wants to replace placeholders must do so in
// its own copy. The index must lie in 0..69, because operator[] of std::array does not check it.
const std::array<TServerEM, ServerEMCount>& ServerEMTable()
{
    // The lambda lets the array be filled by a loop and still be const. The language runs this
    // initialisation once even when several threads make the first call together: the others wait
    // for it. Should it throw, for instance for lack of memory, the table counts as not
    // initialised and the next call tries again.
    static const std::array<TServerEM, ServerEMCount> table = [] {
        // Each row gives id, caption, status line and error text, in that order. Where the caption
        // names only the table being modified, the status line tells the step: row 4 has the table
        // in the caption and the index in the status. Where the caption says it all, the status is
        // left empty. Rows 48, 63, 64 and 65 have no error text, so code that shows one must cope
        // with an empty string. No row passes the fifth argument, so ExtraText is empty
        // throughout. Texts are not unique, so a message does not identify its operation: 59 and
        // 60 read the same.
        const TServerEM rows[] = {
            {1, QStringLiteral("Создание таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при создании таблицы %TABLE_NAME")},
            {3, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание первичного ключа %CONSTRAINT_NAME"), QStringLiteral("Ошибка при создании первичного ключа %CONSTRAINT_NAME для таблицы %TABLE_NAME")},
            {4, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание индекса %INDEX_NAME"), QStringLiteral("Ошибка при создании индекса %INDEX_NAME для таблицы %TABLE_NAME")},
            {5, QStringLiteral("Создание последовательности %GENERATOR_NAME"), {}, QStringLiteral("Ошибка при создании последовательности %GENERATOR_NAME")},
            {6, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание триггера  %OBJECT_NAME"), QStringLiteral("Ошибка при создании триггера %OBJECT_NAME для таблицы %TABLE_NAME")},
            {7, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание генератора %GENERATOR_NAME"), QStringLiteral("Ошибка при создании генератора %GENERATOR_NAME для таблицы %TABLE_NAME")},
            {8, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Установка значения генератора %GENERATOR_NAME"), QStringLiteral("Ошибка при установке значения генератора %GENERATOR_NAME для таблицы %TABLE_NAME")},
            {9, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание триггера  %TABLE_NAME_ATRG"), QStringLiteral("Ошибка при создании триггера %TABLE_NAME_ATRG для таблицы %TABLE_NAME")},
            {10, QStringLiteral("Удаление таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при удалении таблицы %TABLE_NAME")},
            {11, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Удаление первичного ключа %CONSTRAINT_NAME"), QStringLiteral("Ошибка при удалении первичного ключа %CONSTRAINT_NAME для таблицы %TABLE_NAME")},
            {12, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Удаление индекса %INDEX_NAME"), QStringLiteral("Ошибка при удалении индекса %INDEX_NAME для таблицы %TABLE_NAME")},
            {13, QStringLiteral("Удаление последовательности %GENERATOR_NAME"), {}, QStringLiteral("Ошибка при удалении последовательности %GENERATOR_NAME")},
            {14, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Удаление триггера  %OBJECT_NAME"), QStringLiteral("Ошибка при удалении триггера %OBJECT_NAME для таблицы %TABLE_NAME")},
            {15, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Удаление генератора %GENERATOR_NAME"), QStringLiteral("Ошибка при удалении генератора %GENERATOR_NAME для таблицы %TABLE_NAME")},
            {16, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Удаление триггера  %TABLE_NAME_ATRG"), QStringLiteral("Ошибка при удалении триггера %TABLE_NAME_ATRG для таблицы %TABLE_NAME")},
            {17, QStringLiteral("Очистка таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при очистке таблицы %TABLE_NAME")},
            {18, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание списка индексов"), QStringLiteral("Ошибка при создании списка индексов для %TABLE_NAME")},
            {19, QStringLiteral("Проверка структуры"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия таблицы %OBJECT_NAME")},
            {20, QStringLiteral("Проверка наличия вида %TABLE_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия вида %OBJECT_NAME")},
            {21, QStringLiteral("Проверка наличия триггера %TABLE_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия триггера %OBJECT_NAME")},
            {22, QStringLiteral("Проверка наличия генератора %TABLE_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия генератора %OBJECT_NAME")},
            {23, QStringLiteral("Проверка наличия индекса %TABLE_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия индекса %OBJECT_NAME")},
            {24, QStringLiteral("Проверка наличия ограниченья %TABLE_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия ограниченья %OBJECT_NAME")},
            {32, QStringLiteral("Переименование таблицы %TABLE_NAME в таблицу %TABLE_NEWNAME"), {}, QStringLiteral("Ошибка при переименовании таблицы %TABLE_NAME в таблицу %TABLE_NEWNAME")},
            {35, QStringLiteral("Формирование списка таблиц"), {}, QStringLiteral("Ошибка при формировании списка таблиц")},
            {36, QStringLiteral("Формирование списка колонок таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при формировании списка колонок таблицы %TABLE_NAME")},
            {37, QStringLiteral("Получение максимального значения автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при получении максимального значения автоинкремента для таблицы %TABLE_NAME")},
            {38, QStringLiteral("Получение текущего значения автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при получении текущего значения автоинкремента в базе для таблицы %TABLE_NAME")},
            {39, QStringLiteral("Проверка структуры"), {}, QStringLiteral("Ошибка при формировании свойств полей таблицы %TABLE_NAME")},
            {40, QStringLiteral("Получение текущего значения автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при получении текущего значения автоинкремента в соединении для таблицы %TABLE_NAME")},
            {42, QStringLiteral("Отключение автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при отключении автоинкремента для таблицы %TABLE_NAME")},
            {43, QStringLiteral("Получение следующего значения автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при получении следующего значения автоинкремента в базе для таблицы %TABLE_NAME")},
            {44, QStringLiteral("Копировании данных таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при копировании данных таблицы %TABLE_NAME")},
            {45, QStringLiteral("Проверка структуры"), {}, QStringLiteral("Ошибка при получение имени автоинкремента для таблицы %TABLE_NAME")},
            {46, QStringLiteral("Включение автоинкремента для таблицы %TABLE_NAME"), {}, QStringLiteral("Ошибка при включении автоинкремента для таблицы %TABLE_NAME")},
            {48, QStringLiteral("Загрузка данных  в таблицу %TABLE_NAME запросом"), {}, {}},
            {49, QStringLiteral("Проверка структуры"), {}, QStringLiteral("Ошибка при получении списка триггеров для таблицы %TABLE_NAME")},
            {50, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание триггера  %OBJECT_NAME"), QStringLiteral("Ошибка при включении триггера %OBJECT_NAME для таблицы %TABLE_NAME")},
            {51, QStringLiteral("Модификация таблицы %TABLE_NAME"), QStringLiteral("Создание триггера  %OBJECT_NAME"), QStringLiteral("Ошибка при отключении триггера %OBJECT_NAME для таблицы %TABLE_NAME")},
            {52, QStringLiteral("Создание процедуры %OBJECT_NAME"), {}, QStringLiteral("Ошибка при создании процедуры %OBJECT_NAME")},
            {53, QStringLiteral("Удаление процедуры %OBJECT_NAME"), {}, QStringLiteral("Ошибка при удалении процедуры %OBJECT_NAME")},
            {54, QStringLiteral("Проверка наличия  процедуры %OBJECT_NAME"), {}, QStringLiteral("Ошибка при чтении системной таблицы. Проверка наличия процедуры %OBJECT_NAME")},
            {56, QStringLiteral("Удаление объекта %OBJECT_NAME"), {}, QStringLiteral("Ошибка при удалении объекта %OBJECT_NAME")},
            {57, QStringLiteral("Создание объекта %OBJECT_NAME"), {}, QStringLiteral("Ошибка при создании объекта %OBJECT_NAME")},
            {59, QStringLiteral("Удаление функции %OBJECT_NAME"), {}, QStringLiteral("Ошибка при удалении функции %OBJECT_NAME")},
            {60, QStringLiteral("Удаление функции %OBJECT_NAME"), {}, QStringLiteral("Ошибка при удалении функции %OBJECT_NAME")},
            {63, QStringLiteral("Вставка данных  в таблицу %TABLE_NAME"), {}, {}},
            {64, QStringLiteral("Открытие таблицы %TABLE_NAME"), {}, {}},
            {65, QStringLiteral("Количество записей в таблице %TABLE_NAME"), {}, {}},
            {67, QStringLiteral("Удаление типа %OBJECT_NAME"), {}, QStringLiteral("Ошибка при удалении типа %OBJECT_NAME")},
        };
        // Starts as 70 default rows with TemplateId 0 and empty texts. An id missing from the list
        // keeps that state, so element 2 reports TemplateId 0, not 2. As no listed row has id 0, a
        // non-zero TemplateId tells a filled element from a gap.
        std::array<TServerEM, ServerEMCount> t;
        // The id decides the place, so the order of the list is free: the row with id 32 lands in
        // element 32 although it is not the 32nd in the list. Two rows with one id would not be
        // reported; the later would replace the earlier. The highest id now is 67. A new id of 70
        // or more needs a larger ServerEMCount first, since this write is not bounds-checked.
        for (const TServerEM& row : rows)
            t[row.TemplateId] = row;
        // The list above ends with the lambda, but the strings live on in the array, which holds
        // its own QString copies.
        return t;
    }();
    return table;
}
