/*
 * Keeps the editor's Russian texts as members with default initializers, so a default-constructed
 * object is complete without a loading step. TfEditCaptions() hands out one const instance for
 * plain reading. SetLookupSourceCaptions is not const and rewrites up to four link captions, so it
 * works on a copy that belongs to the caller. The item lists are positional: an entry is
 * identified by its index alone, and reordering a list changes what an index says.
 */
#pragma once
// The captions of the table-form editor's pages and controls, in one table:
// the editor's pages take their captions from it, and the comparison of
// table-form descriptions its labels, so that a protocol speaks the
// editor's words. The lookup link's captions change with the lookup source.
#include <QString>
#include <QStringList>

// Some texts occur under more than one member, for example L7 and L13 both read "Поле с
// собственным кодом". A text therefore cannot serve as a key that leads back to its member; use
// the member name.
struct TTfEditCaptions {
    // Pages and groups.
    QString TfSheet = QStringLiteral("Общие сведения");
    QString ColumnSheet = QStringLiteral("Колонки");
    QString CondSheet = QStringLiteral("Фильтр/поиск");
    QString OrderSheet = QStringLiteral("Сортировки");
    QString TotlSheet = QStringLiteral("Итоги");
    QString TfSpecSheet = QStringLiteral("Инструменты");
    QString TfTreeSheet = QStringLiteral("Дерево групп");
    QString GroupBox6 = QStringLiteral("Реакция на события");

    // "Общие сведения".
    QString TblAliasLabel = QStringLiteral("Таблица базы данных:");
    QString TfTitleLabel = QStringLiteral("Заголовок табл. формы:");
    QString CanLookup = QStringLiteral("использование в качестве справочника");
    QString lbCLDDateField = QStringLiteral("Поле с датой события:");
    QString lbMemoField = QStringLiteral("Поле с расшифровкой:");
    QString lbMemoCaption = QStringLiteral("Заголовок расшифровки:");
    // This choice counts only together with cbServerFilter on the totals page: StoreTfFilterFlags
    // keeps the asking bit only while the server filter is in use.
    QString cbFilterReg = QStringLiteral("при открытии запрашивать условия фильтрации для серверного фильтра");
    // The wording is the reverse of the stored flag: a tick here means that LoadAllFields is
    // false.
    QString cbNoLoadAllFields =
        QStringLiteral("при открытии заполнять значениями только поля, присутствующие в табличной форме");
    QString cbLookupCompatibility =
        QStringLiteral("режим совместимости с 10 версией для полей, вычисляемых по другой таблице");
    // TTfKeyPanel offers the prefix check only when the first key field is found and has FieldType
    // 1. With the check on, its Store keeps just the first key row.
    QString KeyPrefixChkBx = QStringLiteral("проверка по префиксу");
    QString HideKeyColumns = QStringLiteral("не выводить колонки с ключев. полями");
    QString ScrFormBtn = QStringLiteral("Экранная форма...");
    QString PrtFormBtn = QStringLiteral("Печатные формы...");
    QString RepFormBtn = QStringLiteral("Шаблоны отчетов...");
    QString HelpIDLabel = QStringLiteral("Идентификатор справки:");

    // "Колонки".
    QString ColFixedGrBox = QStringLiteral(" Фикс. колонки ");
    // The blanks at both ends belong to the text, so code that prints or compares it outside a
    // group box gets them too.
    QString GroupBox13 = QStringLiteral(" Тип поля ");
    // The four choices follow the order of ColumnKind 0 to 3 as TTfColumnEditor handles them: a
    // field of the table, a formula, a lookup by key fields, and the decoding of a field.
    QString TblFieldRbtn = QStringLiteral("поле таблицы");
    QString CalcFieldRbtn = QStringLiteral("вычисляемое поле");
    QString LookupFieldRbtn = QStringLiteral("поле, вычисляемое по таблице");
    QString DictionaryRBtn = QStringLiteral("расшифровка значения поля");
    QString ColNameLabel = QStringLiteral("Название колонки:");
    QString ColLookupVisibleChkBx = QStringLiteral("выводить в режиме подбора из справочника");
    QString ColHiddenChkBx = QStringLiteral("cкрыть в режиме редактирования таблицы");
    QString ReadOnlyChkBx = QStringLiteral("запрет редактирования колонки");
    QString ColUniqGrBox = QStringLiteral("Контроль уникальности");
    // This choice is code 0 of the Unique control. It empties the message and disables its input,
    // while the two other choices keep the message and the setting that ignores blanks.
    QString ColUniqNoneRbtn = QStringLiteral("не задан");
    QString ColUniqYesRbtn = QStringLiteral("строгий контроль");
    QString ColUniqWarnRbtn = QStringLiteral("на уровне предупреждения");
    QString UniqErrorMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString cbUseTrim = QStringLiteral("сравнивать без учета пробелов");
    QString CalcFieldGrBx = QStringLiteral(" Формула для вычисляемого значения ");
    // A length is shown only for result type 1, the character type of CalcTypeText. For the other
    // types the editor leaves it blank, and a blank is stored as 0.
    QString FldCalcLenLabel = QStringLiteral("Длина результата:");
    QString FldCalcTypeLabel = QStringLiteral("Тип результата:");
    QString LookupFieldGrBx = QStringLiteral(" Вычисление по справочной таблице ");
    QString KeyFieldsLabel = QStringLiteral("Ключевые поля в текущей таблице:");
    QString LookupKeyFieldsLabel = QStringLiteral("Ключевые поля в справочной таблице:");
    QString LookupResultFieldLabel = QStringLiteral("Поле результата в справочной таблице:");
    QString ColFieldNameLabel = QStringLiteral("Имя поля:");
    QString LVChkBx = QStringLiteral("подбор допустимого значения");
    // The title is edited as separate lines but stored as one string joined by semicolons: the
    // lines "Код" and "товара" become "Код;товара".
    QString ColTitleGrBox = QStringLiteral("Заголовок колонки");
    QString ColTitleAlignLabel = QStringLiteral("Выравнивание:");
    QString ColTitleAlignLeftRbtn = QStringLiteral("влево");
    QString ColTitleAlignRightRbtn = QStringLiteral("вправо");
    QString ColTitleAlignCenterRbtn = QStringLiteral("по центру");
    QString ColAlignLabel = QStringLiteral("Выравнивание колонки:");
    // A blank width stands for 0: Show leaves the input empty for a width of 0 or less, and Store
    // reads an empty input as 0.
    QString ColWidthLabel = QStringLiteral("Ширина колонки:");
    QString ColEditFormatLabel = QStringLiteral("Шаблон для редактирования:");
    QString GroupBox8 = QStringLiteral("Шаблоны для просмотра");
    QString ColFormatLabel = QStringLiteral("Основной:");
    QString ColFormatForNullLabel = QStringLiteral("Для нул. значения:");
    QString ColFormatForNegLabel = QStringLiteral("Для отриц. значений:");
    QString cbLongTextAsHint = QStringLiteral("Показывать длинный текст в виде подсказки");
    // Switching this check off does not lose its texts at once, because RangeClicked parks them in
    // the column. TTfColumnEditor::Store drops them if the check is still off at that time.
    QString ColRangeGrBox = QStringLiteral("Контроль на попадание в диапазон");
    QString ColRangeBeginLabel = QStringLiteral("от");
    QString ColRangeEndLabel = QStringLiteral("до");
    QString RangeCheckErrorMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString ColVerifyExprGrBox = QStringLiteral("Контроль на истинность выражения");
    QString ColVerifyErrMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString LinkTypeLabel = QStringLiteral("Тип связи со справочником:");
    // This reaction and the procedure for the same event exclude each other: LookupEventClicked
    // clears one when the other is ticked.
    QString CallLookupEvent = QStringLiteral("реакция на вызов справочника");
    QString FieldChangeEvent = QStringLiteral("реакция на изменение значения поля");
    QString FieldValidateEvent = QStringLiteral("проверка введенного значения");
    QString FieldCalcEvent = QStringLiteral("обработка вычисляемого поля");
    QString CustCalcFieldNameLabel = QStringLiteral("Имя для вычисляемого поля:");
    // Result types of a calculated column by code.
    QString CalcTypeText(int code) const;

    // The lookup link of a column.
    QString LookupSourceGroupBox;
    // LookupSourceGroupBox starts as an empty string, so its group has no caption text unless one
    // is assigned. The three choices here correspond to sources 0, 1 and 2 of
    // SetLookupSourceCaptions.
    QString TFormRBtn = QStringLiteral("табличная форма");
    QString ReeRBtn = QStringLiteral("реестр документов");
    QString QFormRBtn = QStringLiteral("запросная форма");
    // The starting texts of LinkTfLabel, LinkFieldLabel, TabSheet3 and TabSheet4 equal those that
    // SetLookupSourceCaptions writes for source 0. Change both places together, or a fresh object
    // and one switched back to source 0 will show different words.
    QString LinkTfLabel = QStringLiteral("Табличная форма справочника:");
    QString LinkFieldLabel = QStringLiteral("Поле связи в справочнике:");
    QString TabSheet3 = QStringLiteral("Ограничение по ключу или ветка дерева");
    QString TabSheet4 = QStringLiteral("Фильтр");
    QString QParamsEditBitBtn = QStringLiteral("Параметры");
    QString MacroParamsBitBtn = QStringLiteral("Макропараметры");
    QString LinkAutoAddChkBx = QStringLiteral("Автозаброс значений");
    QString LookupRestrictPrefixChkBx = QStringLiteral("проверка по префиксу");
    QString LookupRestrictValidateChkBx = QStringLiteral("учитывать ограничение при проверке по справочнику");
    QString LookupFilterValidateChkBx = QStringLiteral("учитывать фильтр при проверке по справочнику");
    QString lbFormCaptionExpr = QStringLiteral("Выражение для вычисления заголовка при выборе из справочника");
    QString tsLookupSFilter = QStringLiteral("Серверный фильтр");
    QString LookupSFilterValidateChkBx = QStringLiteral("учесть серверный фильтр при проверке по справочнику");
    QString LookupSHideEditButtonChkBx = QStringLiteral("скрыть кнопку 'Правка'");
    QString ImportLinkPage = QStringLiteral("Забор значения");
    QString CheckOwnLink = QStringLiteral("Учитывать собственную связь со справочником");
    QString LabelAbsent = QStringLiteral("При отсутствии значения в справочнике");
    // Each entry settles two things at once, the field itself and the fields that depend on it.
    // Counting from 0, entries 0 and 1 both fill the field and differ only in clearing the
    // dependents, entry 2 changes nothing, and entry 3 clears both. An entry inserted in the
    // middle would shift the index of those after it.
    QStringList ComboAbsent = {QStringLiteral("Заполнить поле значением, зависимые без изменений"),
                               QStringLiteral("Заполнить поле значением, очистить зависимые"),
                               QStringLiteral("Не изменять поле, зависимые без изменений"),
                               QStringLiteral("Очистить поле, очистить зависимые")};
    // The link captions for a lookup source: 0 table form, 1 document
    // registry, 2 query form (the tab captions then stay as they were).
    void SetLookupSourceCaptions(int source);

    // "Сортировки".
    QString OrderNameLabel = QStringLiteral("Наименование сортировки:");
    QString OrderIndexLabel = QStringLiteral("Индекс, задающий сортировку:");
    QString IndexLabel = QStringLiteral("Список полей, задающих ключ: ");
    QString OrderDefault = QStringLiteral("устанавливается по умолчанию");
    QString PrefSearch = QStringLiteral("подстрочный поиск");

    // "Фильтр/поиск".
    QString CondNameLabel = QStringLiteral("Название условия:");
    QString CondFieldsLabel = QStringLiteral("Список полей: ");
    QString IsDopCallLookup = QStringLiteral("связь со справочником");
    QString DopLookupSourceGroupBox = QStringLiteral(" Источник выбора ");
    // SetLookupSourceCaptions does not touch the Dop captions. They keep the wording for a table
    // form whatever source a condition uses, unless the page assigns other texts itself.
    QString DopLinkTfLabel = QStringLiteral("Таб. форма справочника:");
    QString DopLinkFieldLabel = QStringLiteral("Поле связи в справочнике:");
    QString DopQParamsEditBitBtn = QStringLiteral("Параметры");
    QString TabSheet1 = QStringLiteral("Ограничение по ключу");
    QString DopLookupRestrictPrefixChkBx = QStringLiteral("проверка по префиксу");
    QString DopMacroParamsBitBtn = QStringLiteral("Макропараметры");
    QString TabSheet2 = QStringLiteral("Фильтр");
    QString TabSheet6 = QStringLiteral("Заголовок");
    QString CallDopLookupEvent = QStringLiteral("реакция на вызов справочника");

    // "Итоги".
    QString cbServerFilter = QStringLiteral("использовать серверный фильтр");
    QString TotlNameLabel = QStringLiteral("Название итога:");
    QString TotlExprLabel = QStringLiteral("Вычисляемое выражение : ");
    QString GroupBox2 = QStringLiteral("Шаблоны для вывода итога");
    QString TotlFormatLabel = QStringLiteral("Основной:");
    QString TotlFormatForNullLabel = QStringLiteral("Для нулевого значения:");
    QString TotlFormatForNegLabel = QStringLiteral("Для отриц. значений:");

    // "Инструменты" and its events.
    QString ToolIDLabel = QStringLiteral("Идентификатор:");
    QString ToolHintLabel = QStringLiteral("Текст подсказки:");
    QString ToolDisableChkBx = QStringLiteral("не показывать в панели инструментов");
    QString BProcSheet = QStringLiteral("Действие");
    QString RadioButton2 = QStringLiteral("процедура");
    QString LabelTFName = QStringLiteral("Псевдоним подчиненной табличной формы");
    QString LabelMasterKey = QStringLiteral("Ключевые поля в основной табл.форме");
    QString LabelDetailKey = QStringLiteral("Ключевые поля в подчиненной табл.форме");
    QString LabelDetailCaption = QStringLiteral("Формула для вычисления заголовка");
    QString cbDetailReadonly = QStringLiteral("всегда в режиме \"только для чтения\"");
    QString LocalMenuChkBox = QStringLiteral("Локальное меню");
    QString HotKeyLabel = QStringLiteral("Горячая клавиша");
    QString RadioButton5 = QStringLiteral("псевдоним");
    QString RadioError = QStringLiteral(" При ошибке ");
    // Index 0 lets the work go on after an error and index 1 stops it, so the order of the two
    // texts carries the meaning.
    QStringList RadioErrorItems = {QStringLiteral("игнорировать"), QStringLiteral("блокировать")};

    // "Дерево групп".
    QString TreeMode = QStringLiteral("Режим дерева");
    // Index 0 stands for groups kept within the table itself, index 1 for a separate group table,
    // which is what the L15 caption asks for.
    QStringList TreeModeItems = {QStringLiteral("содержит группы в себе"),
                                 QStringLiteral("группы в отдельной таблице")};
    QString GrouppingMode = QStringLiteral("Механизм группировки");
    QStringList GrouppingModeItems = {QStringLiteral("фильтр"), QStringLiteral("ограничение по ключу")};
    QString CodeFilter = QStringLiteral("Использовать программный фильтр");
    QString L1 = QStringLiteral("Дополнительное условие отбора");
    QString L2 = QStringLiteral("Заголовок \"Все группы\"");
    QString L3 = QStringLiteral("Заголовок \"По группам\"");
    QString L4 = QStringLiteral("Номер группы");
    QString SortType = QStringLiteral("Тип сортировки");
    QStringList SortTypeItems = {QStringLiteral("По коду"), QStringLiteral("По имени")};
    QString L18 = QStringLiteral("Код для верхней группы");
    QString Label3 = QStringLiteral("Поля с кодом группы");
    QString L15 = QStringLiteral("Таблица групп");
    QString L13 = QStringLiteral("Поле с собственным кодом");
    QString L17 = QStringLiteral("Поле со ссылкой на группу");
    QString L16 = QStringLiteral("Поле с названием группы");
    QString lbKindAlias = QStringLiteral("Поле с типом группы");
    QString DisableAddEdit = QStringLiteral("Запрет редактирования групп");
    QString DisableMove = QStringLiteral("Запрет перетаскивания групп");
    QString FilterMode = QStringLiteral("Режим фильтрации");
    QStringList FilterModeItems = {QStringLiteral("строгий отбор"), QStringLiteral("сквозной отбор")};
    QString CanSetupSelection = QStringLiteral("Отбор настраивается");
    QString L7 = QStringLiteral("Поле с собственным кодом");
    QString L8 = QStringLiteral("Поле с кодом группы");
    QString L10 = QStringLiteral("Поле с названием группы");
    QString L9 = QStringLiteral("Поле с признаком группы");
    QString L11 = QStringLiteral("Поле с полным путем");
    // The dots here and the N in the next caption are plain characters; no argument is substituted
    // into either.
    QString L5 = QStringLiteral("Сообщение \"... уже есть такой код\"");
    QString L6 = QStringLiteral("Сообщение \"В группе с кодом N ...\"");
    QString chkUpdatePath = QStringLiteral("Обновлять пути при закрытии формы");
    QString eTreeName = QStringLiteral("Наименование дерева:");
    QString cbTreeOff = QStringLiteral("Отключить дерево");
    QString cbTreeDefaultNormalMode = QStringLiteral("По умолчанию в обычном режиме");
    QString cbTreeDefaultLookupMode = QStringLiteral("По умолчанию в режиме справочника");
    QString tsTreeCommon = QStringLiteral("Общие сведения");
    QString TabSheet8 = QStringLiteral("Настройки");
    QString GroupBoxTrees = QStringLiteral(" Список деревьев ");
    QString GroupBoxSelf = QStringLiteral("Псевдонимы полей таблицы");
};

// The captions as the editor is built.
const TTfEditCaptions& TfEditCaptions();
