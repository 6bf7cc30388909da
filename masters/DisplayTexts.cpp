/*
 * Turns stored numeric codes and small records into the Russian texts shown for them. Most
 * functions hand a fixed table to CodeDisplay, which returns the matching text or a fallback for
 * an unknown code. The others assemble several lines from a record, a flat string list or a string
 * divided by semicolons. They share no state and depend on no call order, and each result follows
 * from the arguments alone. Similar tables do not number their entries alike, so a code must go to
 * the function meant for its field.
 */
#include "masters/DisplayTexts.h"

#include <initializer_list>
#include <utility>

namespace {
using TEntry = std::pair<std::int64_t, const char*>;

// Scans the table from the top and returns the first match, so the entries need no order and may
// leave gaps. The 64-bit key takes every code type used here without changing its value: an
// unsigned 16-bit 32769 stays positive, and a signed -1 stays -1. The texts are UTF-8 literals,
// hence fromUtf8.
QString CodeDisplay(std::int64_t code, std::initializer_list<TEntry> table, const char* unknown)
{
    for (const TEntry& e : table) {
        if (e.first == code)
            return QString::fromUtf8(e.second);
    }
    return QString::fromUtf8(unknown);
}
}  // namespace

QString ControlModeText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Не задан"}, {1, "Строгий контроль"}, {2, "На уровне предупреждения"}},
                  "Неизвестный тип контроля");
}

QString LookupSourceText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Табличная форма"}, {1, "Реестр документов"}, {2, "Запросная форма"}},
                  "Неизвестный источник выбора");
}

// The code is a signed byte, so a stored 0xFF arrives as -1 and gets the fallback text.
QString LookupLinkText(std::int8_t c)
{
    return CodeDisplay(c,
                  {{0, "Связь отсутствует"},
                   {1, "Допустим подбор по справочнику"},
                   {2, "Контроль с возможностью игнорировать"},
                   {3, "Строгий контроль"},
                   {4, "Забор значений из справочника"}},
                  "Неизвестная связь");
}

QString LookupFillText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "Заполнить поле значением, зависимые без изменений"},
                   {1, "Заполнить поле значением, очистить зависимые"},
                   {2, "Не изменять поле, зависимые без изменений"},
                   {3, "Очистить поле, очистить зависимые"}},
                  "Неизвестный способ");
}

QString TfColumnKindText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "Поле таблицы"},
                   {1, "Вычисляемое поле"},
                   {2, "Поле, вычисляемое по таблице"},
                   {3, "Расшифровка значения поля"}},
                  "Неизвестный тип колонки");
}

// Here 0 is the default and left is 1, whereas AlignmentText starts with left at 0. Code 1
// therefore reads "Влево" here and "Вправо" there, and the two tables cannot be merged.
QString ColumnAlignmentText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "По умолчанию"}, {1, "Влево"}, {2, "Вправо"}, {3, "По центру"}},
                  "Неизвестный тип выравнивания");
}

QString AlignmentText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Влево"}, {1, "Вправо"}, {2, "По центру"}}, "Неизвестный тип выравнивания");
}

// -1 is a regular value meaning that there is no button, so the parameter must stay signed.
QString ToolButtonPanelText(std::int32_t c)
{
    return CodeDisplay(c, {{-1, "Нет кнопки"}, {0, "Верхняя панель"}, {1, "Нижняя панель"}}, "Неизвестная панель");
}

// The codes have a gap from 4 to 7, and the last two have the high bit of a 16-bit word set. The
// parameter must stay unsigned: as a signed 16-bit number 32769 would be -32767 and match nothing.
QString ElementTypeText(std::uint16_t c)
{
    return CodeDisplay(c,
                  {{0, "Числовой"},
                   {1, "Символьный"},
                   {2, "Дата"},
                   {3, "Логический"},
                   {8, "Целый"},
                   {32769, "Таблица"},
                   {32770, "Команда"}},
                  "Неизвестный тип элемента");
}

QString ReportSourceText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Таблица"}, {1, "SQL-запрос"}, {2, "Задается программно"}}, "Неизвестный источник данных");
}

// Numbering starts at 1, so a zero-filled record shows the unknown-type text.
QString ReportKindText(std::uint8_t c)
{
    return CodeDisplay(c, {{1, "Простой"}, {2, "Составной"}, {3, "FastReport"}}, "Неизвестный тип отчета");
}

QString ReportAlignmentText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "По умолчанию"}, {1, "Влево"}, {2, "Вправо"}, {3, "По центру"}},
                  "Неизвестный тип выравнивания");
}

QString ReportColumnSourceText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "Поле"}, {1, "Выражение"}, {2, "Расшифровка по справочнику"}, {3, "Расшифровка значения"}},
                  "Неизвестный источник данных");
}

QString RepeatedValuesText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Печатать"}, {1, "Не печатать"}, {2, "Заменять на знак \"- // -\""}},
                  "Неизвестная обработка повторяющихся значений");
}

// Integer is 4 in this table, 5 in FieldTypeText and 8 in ElementTypeText, and ParamTypeText has
// no entry for it at all.
QString ReportParamTypeText(std::int8_t c)
{
    return CodeDisplay(c, {{0, "Числовой"}, {1, "Символьный"}, {2, "Дата"}, {3, "Логический"}, {4, "Целый"}},
                  "Неизвестный тип параметра");
}

QString BandKindText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Заголовок"}, {1, "Подвал"}}, "Неизвестный тип полосы");
}

QString BandElementSourceText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Колонка отчета"}, {1, "Вычисляемое выражение"}}, "Неизвестный источник элемента полосы");
}

QString TotalModeText(std::int8_t c)
{
    return CodeDisplay(c,
                  {{0, "Итог по всем записям группы"},
                   {1, "По произвольной записи группы"},
                   {2, "Итог по 1-м записям каждой строки, входящей в группу"},
                   {3, "По колонкам"},
                   {4, "По итогам"}},
                  "Неизвестный способ вычисления");
}

QString TreeModeText(std::uint8_t c)
{
    return CodeDisplay(c, {{0, "Нет дерева"}, {1, "Содержит группы в себе"}, {2, "Группы в отдельной таблице"}},
                  "Неизвестный режим дерева");
}

// Codes 2 and 3 are the adjustable counterparts of 0 and 1.
QString FilterModeText(std::int32_t c)
{
    return CodeDisplay(c,
                  {{0, "Строгий отбор"},
                   {1, "Сквозной отбор"},
                   {2, "Строгий отбор (настраивается)"},
                   {3, "Сквозной отбор (настраивается)"}},
                  "Неизвестный режим фильтрации");
}

// Types start at 1 because 0 is itself a stored value with the text "Неизвестный". A code outside
// the table gives "Неизвестный тип", so the two cases can be told apart on screen.
QString FieldTypeText(std::int8_t c)
{
    return CodeDisplay(c,
                  {{0, "Неизвестный"},
                   {1, "Числовой"},
                   {2, "Символьный"},
                   {3, "Дата"},
                   {4, "Логический"},
                   {5, "Целый"},
                   {6, "Денежная сумма"},
                   {7, "Изображение"}},
                  "Неизвестный тип");
}

QString InheritanceText(std::int32_t c)
{
    return CodeDisplay(c,
                  {{0, "Унаследована от мастера типов таблиц"}, {1, "Унаследована но изменена"}, {2, "Не унаследована"}},
                  "Неизвестный тип наследования");
}

QString PostingModeText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "не проводить"},
                   {1, "проводить перед выполнением процедуры"},
                   {2, "проводить после выполнения процедуры"}},
                  "не известно");
}

// This table has an automatic setting but no centring, so 3, which is centred in
// ColumnAlignmentText, is unknown here.
QString TextAlignmentText(std::int32_t c)
{
    return CodeDisplay(c, {{0, "Авто"}, {1, "Влево"}, {2, "Вправо"}}, "Неизвестный тип выравнивания");
}

// Covers 0 to 3 only; an integer parameter's code 4 from ReportParamTypeText would get the
// fallback.
QString ParamTypeText(std::int32_t c)
{
    return CodeDisplay(c, {{0, "Числовой"}, {1, "Символьный"}, {2, "Дата"}, {3, "Логический"}}, "Неизвестный тип");
}

QString ActionRunModeText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "Должна выполняться"},
                   {1, "Не должна выполняться"},
                   {2, "Должна выполняться только при смене пользователя"}},
                  "Неизвестный тип");
}

QString ColumnHeadersModeText(std::uint8_t c)
{
    return CodeDisplay(c,
                  {{0, "только заголовки колонок на всех страницах"},
                   {1, "заголовки и номера колонок на всех страницах"},
                   {2, "заголовки и номера на 1-й странице, далее только номера"}},
                  "Неизвестный тип");
}

QString RefreshModeText(std::int32_t c)
{
    return CodeDisplay(c,
                  {{0, "не обновлять данные в таблице"},
                   {1, "обновлять одну текущую (сохраненную) запись"},
                   {2, "обновлять все записи в таблице"}},
                  "Неизвестное значение");
}

// The same texts as ActionRunModeText, for a code held in 32 bits instead of one byte. A change of
// wording has to be made in both.
QString UserChangeModeText(std::int32_t c)
{
    return CodeDisplay(c,
                  {{0, "Должна выполняться"},
                   {1, "Не должна выполняться"},
                   {2, "Должна выполняться только при смене пользователя"}},
                  "Неизвестный тип");
}

// Describes what a menu item starts. ActionType selects which of the name fields is read, and the
// other fields are ignored even when filled. The add-in and the activator add a second line for
// their function or parameter.
QString MenuActionText(const TMenuActionRecord& item)
{
    // An item with sub-items only opens its submenu, so this test comes before its action type is
    // looked at. Type 0 is also what an item with no action carries, and only a positive
    // SystemProcedure makes it a real system procedure: type 0 with number 12 is described, type 0
    // with number 0 is not.
    if (item.HasSubItems || (item.ActionType == 0 && item.SystemProcedure <= 0))
        return QStringLiteral("нет действий");
    QString what;
    switch (item.ActionType) {
    case 0:
        what = QStringLiteral("системная процедура ") + item.SystemProcedureName;
        break;
    case 1:
        what = QStringLiteral("табличная форма ") + item.TableForm;
        break;
    case 2:
        what = QStringLiteral("активатор ") + item.Activator + QStringLiteral("\nпараметр - ") + item.ActivatorParam;
        break;
    case 3:
        what = QStringLiteral("отчет ") + item.Report;
        break;
    case 4:
        what = QStringLiteral("запрос ") + item.Query;
        break;
    case 5:
        what = QStringLiteral("процедура ") + item.Procedure;
        break;
    case 6:
        what = QStringLiteral("надстройка ") + item.AddIn + QStringLiteral("\nфункция - ") + item.AddInFunction;
        break;
    default:
        // Returns directly so that the object-type prefix is not put before the unknown text.
        return QStringLiteral("Неизвестный тип действия");
    }
    return QStringLiteral("Тип объекта - ") + what;
}

QString FontText(const TPrinterFontEntry& font)
{
    QString t = font.FaceName + QLatin1Char(' ') + QString::number(font.Size);
    // Weights follow the usual font scale, where 400 is normal and 700 is bold. So 700 is marked
    // "Ж", while 400 and 500 are not.
    if (font.Weight > 500)
        t += QStringLiteral(" Ж");
    if (font.Italic != 0)
        t += QStringLiteral(" К");
    return t;
}

// The labels match the fonts by position: index 0 is the data font and index 6 the total band.
// Reordering either side alone would mislabel the fonts. Each entry ends with a line break, the
// last one included.
QString PrinterFontsText(const TPrinterFonts& fonts)
{
    static const char* const labels[] = {"Данные - ",         "Заголовки колонок - ", "Шапка отчета - ",
                                         "Шапка страницы - ", "Подвал страницы - ",   "Подвал отчета - ",
                                         "Итоговая полоса - "};
    QString t;
    for (int i = 0; i < 7; ++i)
        t += QString::fromUtf8(labels[i]) + FontText(fonts[static_cast<std::size_t>(i)]) + QLatin1Char('\n');
    return t;
}

// A line break inside the value tells a procedure text from the alias of a stored procedure. Error
// modes other than 0 and 1 add no remark. The value itself follows on a new line, unchanged.
QString BpBindingText(const QString& procedure, std::int32_t errorMode)
{
    if (procedure.isEmpty())
        return QStringLiteral("нет");
    QString t = procedure.contains(QLatin1Char('\n')) ? QStringLiteral("текст") : QStringLiteral("псевдоним");
    if (errorMode == 0)
        t += QStringLiteral(" (игнорировать ошибки)");
    else if (errorMode == 1)
        t += QStringLiteral(" (блокировать при ошибке)");
    return t + QLatin1Char('\n') + procedure;
}

// Red sits in the lowest byte, as in a Windows COLORREF, not in the highest as in web notation.
// 0x336699 thus gives R 153, G 102, B 51. Bits above the third byte are ignored.
QString ColorRgbText(std::uint32_t color)
{
    return QStringLiteral("R - %1, G - %2, B - %3").arg(color & 255).arg((color >> 8) & 255).arg((color >> 16) & 255);
}

// One number has different meanings depending on the kind of element, and the kind is not passed
// in, so the text spells out every reading. Mode 1, for example, is unknown for a command but
// means no borrowing for other elements.
QString ElementModeText(std::int32_t mode)
{
    const QString view = mode == 0   ? QStringLiteral("неактивное")
                         : mode == 2 ? QStringLiteral("активное")
                                     : QStringLiteral("неизвестный тип");
    const QString borrow = mode == 0   ? QStringLiteral("заимствовать")
                           : mode == 1 ? QStringLiteral("не заимствовать")
                           : mode == 2 ? QStringLiteral("суммировать")
                                       : QStringLiteral("неизвестный тип");
    return QStringLiteral("Для таблиц (GRID) - избыточное свойство\n") +
           QStringLiteral("Для команд (CMD) - состояние в режиме просмотра - ") + view +
           QStringLiteral("\nДля остальных - действия при заимствовании по образцу - ") + borrow;
}

// The list is flat: name, value, name, value. The bound i + 1 drops a last name without a value,
// so five strings give two lines. An empty list gives an empty text.
QString PairListText(const QStringList& pairs)
{
    QStringList lines;
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        lines << pairs[i] + QStringLiteral(" = ") + pairs[i + 1];
    return lines.join(QLatin1Char('\n'));
}

// Each entry takes three strings: the kind code, the text and the heading. The heading is printed
// first, then the kind, with the text on the next line. A code outside 1 to 5 is shown as it
// stands, and one or two strings left over at the end are ignored. A blank line separates the
// entries.
QString CalcListText(const QStringList& triples)
{
    QStringList entries;
    for (int i = 0; i + 2 < triples.size(); i += 3) {
        const QString& code = triples[i];
        QString kind = code;
        if (code == QLatin1String("1"))
            kind = QStringLiteral("Сумма по полю");
        else if (code == QLatin1String("2"))
            kind = QStringLiteral("Процедура");
        else if (code == QLatin1String("3"))
            kind = QStringLiteral("SQL-запрос");
        else if (code == QLatin1String("4"))
            kind = QStringLiteral("Максимум");
        else if (code == QLatin1String("5"))
            kind = QStringLiteral("Минимум");
        // The stored two-character line break: code 1 and one more character.
        QString text = triples[i + 1];
        // Replaces both characters of the pair, so the length stays the same: "a", code 1, "x",
        // "b" becomes "a", CR, LF, "b". If code 1 is the last character, the line feed is appended
        // instead. The extra step on p passes over the line feed just written. The work is done on
        // a copy, so the caller's list is unchanged.
        for (int p = 0; p < text.size(); ++p) {
            if (text.at(p) == QChar(1)) {
                text[p] = QLatin1Char('\r');
                if (p + 1 < text.size())
                    text[p + 1] = QLatin1Char('\n');
                else
                    text += QLatin1Char('\n');
                ++p;
            }
        }
        entries << triples[i + 2] + QStringLiteral("   ") + kind + QLatin1Char('\n') + text;
    }
    return entries.join(QStringLiteral("\n\n"));
}

// Splits a string whose first field is the data source and whose remainder depends on controlKind:
// 0 holds the values of a two-state control, 1 and 2 hold value and text pairs. Other kinds show
// the source only, as does a string without a semicolon.
QString ControlSourceText(const QString& source, std::uint8_t controlKind)
{
    if (source.isEmpty())
        return QStringLiteral("<Нет>");
    const int first = source.indexOf(QLatin1Char(';'));
    QString t = QStringLiteral("Источник данных / элемент: ") + (first < 0 ? source : source.left(first));
    if (first < 0)
        return t;
    const QString rest = source.mid(first + 1);
    if (controlKind == 0) {
        // The value for the pressed state ends at the first semicolon, and the one for the
        // released state begins after the first double semicolon. For "F;1;;0;" the rest is
        // "1;;0;", so pressed is "1". The remainder "0;" loses its closing semicolon in chop and
        // gives "0". An empty state gets no line.
        const int semi = rest.indexOf(QLatin1Char(';'));
        const QString pressed = semi < 0 ? QString() : rest.left(semi);
        const int dbl = rest.indexOf(QStringLiteral(";;"));
        QString released;
        if (dbl >= 0) {
            released = rest.mid(dbl + 2);
            released.chop(1);
        }
        if (!pressed.isEmpty())
            t += QStringLiteral("\nСостояние нажатое: ") + pressed;
        if (!released.isEmpty())
            t += QStringLiteral("\nСостояние отжатое: ") + released;
        return t;
    }
    if (controlKind != 1 && controlKind != 2)
        return t;
    t += controlKind == 1 ? QStringLiteral("\nРадиокнопки:") : QStringLiteral("\nСтроки:");
    auto pair = [&t](const QString& value, const QString& text) {
        t += QStringLiteral("\nТекст: ") + text + QStringLiteral("  Значение: ") +
             (value.isEmpty() ? QStringLiteral("<нет>") : value);
    };
    // A single field without a semicolon is taken as a text, not as a value, so it is handled
    // before the loop, which would read it as a value.
    if (!rest.contains(QLatin1Char(';'))) {
        pair(QString(), rest);
        return t;
    }
    // Each pass takes a value and then its text, and p moves past the semicolon after each. For
    // "1;Да;2;Нет" the first pass yields 1 with "Да" and leaves p at 5; the second yields 2 with
    // "Нет" and stops because no semicolon follows. With a closing semicolon p reaches the end of
    // the string and the loop condition ends it.
    int p = 0;
    while (p < rest.size()) {
        const int v = rest.indexOf(QLatin1Char(';'), p);
        if (v < 0) {
            // A trailing value without its text.
            pair(rest.mid(p), QString());
            break;
        }
        const QString value = rest.mid(p, v - p);
        p = v + 1;
        const int x = rest.indexOf(QLatin1Char(';'), p);
        if (x < 0) {
            pair(value, rest.mid(p));
            break;
        }
        pair(value, rest.mid(p, x - p));
        p = x + 1;
    }
    return t;
}

QString ButtonActionText(std::int32_t action, const QString& actionText)
{
    QString name;
    switch (action) {
    case 110:
        // Action 110 covers two cases: a carriage return in the text marks it as the program's own
        // source, and without one the text is the name of a procedure.
        name = actionText.contains(QLatin1Char('\r')) ? QStringLiteral("Программа") : QStringLiteral("Процедура");
        break;
    case 1:
        name = QStringLiteral("ОК");
        break;
    case 2:
        name = QStringLiteral("Отмена");
        break;
    case 107:
        name = QStringLiteral("Сохранить");
        break;
    case 109:
        name = QStringLiteral("Печать");
        break;
    default:
        name = QStringLiteral("Команда");
        break;
    }
    QString t = QStringLiteral("Результат: ") + name;
    const QString body = actionText.isEmpty() ? QStringLiteral("<Нет>") : actionText;
    // The label chosen above also decides the second line, so a label reworded in the switch must
    // be reworded in these comparisons too. OK, cancel, save and print match none of them and show
    // the result line alone.
    if (name == QStringLiteral("Команда"))
        t += QStringLiteral("\nИсточник данных / элемент: ") + body;
    else if (name == QStringLiteral("Процедура"))
        t += QStringLiteral("\nБизнес-процедура: ") + body;
    else if (name == QStringLiteral("Программа"))
        t += QStringLiteral("\nТекст бизнес-процедуры: ") +
             (actionText.isEmpty() ? body : QStringLiteral("\n") + actionText);
    return t;
}

// Without a document the version has no meaning, so the result is empty whatever the number. -1
// gives an empty text as well. A number with no case of its own, such as 13, is shown raw as
// "DocVer = 13".
QString WordVersionText(const QString& document, std::int32_t version)
{
    if (document.isEmpty())
        return QString();
    switch (version) {
    case 7: return QStringLiteral("Microsoft Word 7.0 (Office 95)");
    case 8: return QStringLiteral("Microsoft Word 8.0 (Office 97)");
    case 9: return QStringLiteral("Microsoft Word 2000 (Office 2000)");
    case 10: return QStringLiteral("Microsoft Word 2002 (Office XP)");
    case 11: return QStringLiteral("Microsoft Word 2003 (Office 2003)");
    case 12: return QStringLiteral("Microsoft Word 2007 (Office 2007)");
    case 14: return QStringLiteral("Microsoft Word 2010 (Office 2010)");
    case 15: return QStringLiteral("Microsoft Word 2013 (Office 2013)");
    case 16: return QStringLiteral("Microsoft Word 2016 (Office 2016)");
    case -1: return QString();
    default: return QStringLiteral("DocVer = ") + QString::number(version);
    }
}

// The same wording as PostingModeText, but for a 32-bit code; keep the two tables alike.
QString StandardCheckText(std::int32_t c)
{
    return CodeDisplay(c,
                  {{0, "не проводить"},
                   {1, "проводить перед выполнением процедуры"},
                   {2, "проводить после выполнения процедуры"}},
                  "не известно");
}

// Repeats the table of ElementTypeText with the high codes in hexadecimal: 0x8001 is 32769 and
// 0x8002 is 32770.
QString ValueKindText(std::uint16_t c)
{
    return CodeDisplay(c,
                  {{0, "Числовой"},
                   {1, "Символьный"},
                   {2, "Дата"},
                   {3, "Логический"},
                   {8, "Целый"},
                   {0x8001, "Таблица"},
                   {0x8002, "Команда"}},
                  "Неизвестный тип элемента");
}

// Builds the same text as ElementModeText, using CodeDisplay for both readings of the code. The
// first table has no entry for 1, so 1 shows the unknown text for commands and "не заимствовать"
// for the rest.
QString SpecialPropertyText(std::int32_t c)
{
    return QStringLiteral("Для таблиц (GRID) - избыточное свойство\n") +
           QStringLiteral("Для команд (CMD) - состояние в режиме просмотра - ") +
           CodeDisplay(c, {{0, "неактивное"}, {2, "активное"}}, "неизвестный тип") +
           QStringLiteral("\nДля остальных - действия при заимствовании по образцу - ") +
           CodeDisplay(c, {{0, "заимствовать"}, {1, "не заимствовать"}, {2, "суммировать"}}, "неизвестный тип");
}
