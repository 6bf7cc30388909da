#pragma once
// The captions of the table editor's pages and controls, in one table: the
// editor window takes its captions from it, and the comparison of table
// descriptions its labels, so that a protocol speaks the editor's words.
// The lookup sheet's captions change with the lookup source.
#include <QString>
#include <QStringList>

struct TTblEditCaptions {
    // Pages.
    QString TblSheet = QStringLiteral("Общие сведения");
    QString FieldsSheet = QStringLiteral("Поля таблицы");
    QString IndexesSheet = QStringLiteral("Индексы");
    QString tsTriggers = QStringLiteral("Триггеры");
    QString TblSpecialSheet = QStringLiteral("Спец. настройка");

    // "Общие сведения" and the special page of the table.
    QString TblDescLabel = QStringLiteral("Полное название таблицы:");
    QString TblAliasLabel = QStringLiteral("Псевдоним таблицы:");
    QString TblTypeLabel = QStringLiteral("Тип таблицы:");
    QString Label1 = QStringLiteral("База данных:");
    QString Label2 = QStringLiteral("Имя таблицы:");
    QString DBMSLabel = QStringLiteral("СУБД:");
    QString cbCreateTable = QStringLiteral("Создавать таблицу в автоматическом режиме");
    QString AliasTblHistoryLabel = QStringLiteral("Псевдоним таблицы с историей");
    QString FieldRealUniqLabel = QStringLiteral("Список полей, идентифицирующих объект");
    QString HistoryRegimRadioGroup = QStringLiteral(" Режим работы с историей ");
    QStringList HistoryRegimItems = {QStringLiteral("дополнять всегда"), QStringLiteral("с точностью до даты")};
    QString FieldDateHistoryLabel = QStringLiteral("Поле с датой записи");

    // A field.
    QString FldAliasLabel = QStringLiteral("Псевдоним поля:");
    QString FieldNameLabel = QStringLiteral("Имя поля в таблице:");
    QString FldDescLabel = QStringLiteral("Описание поля:");
    QString lbGroup = QStringLiteral("Учетная группа:");
    QString FldTypeLabel = QStringLiteral("Тип поля:");
    QString FldSubTypeLabel = QStringLiteral("Подтип:");
    QString FldLenLabel = QStringLiteral("Длина:");
    QString FldDecLabel = QStringLiteral("Дес. точность:");
    QString cbMemoField = QStringLiteral("Многострочный текст");
    QString FldNullLabel = QStringLiteral("Пустое значение:");
    QString FldValListGrBox = QStringLiteral(" Список допустимых значений ");
    QString FldDefaultValGrBox = QStringLiteral(" Значение по умолчанию ");
    QString FldIsDefDateRbtn = QStringLiteral("дата");
    QString FldIsDefUserRbtn = QStringLiteral("автор");
    QString cbChangedVal = QStringLiteral("заполнять при любом изменении");
    QString FldUniqGrBox = QStringLiteral("Контроль уникальности");
    QString FldUniqNoneRbtn = QStringLiteral("не задан");
    QString FldUniqYesRbtn = QStringLiteral("строгий контроль");
    QString FldUniqWarnRbtn = QStringLiteral("на уровне предупреждения");
    QString UniqErrorMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString cbUseTrim = QStringLiteral("сравнивать без учета пробелов");
    QString FldRangeGrBox = QStringLiteral("Контроль на попадание в диапазон");
    QString FldRangeBeginLabel = QStringLiteral("от");
    QString FldRangeEndLabel = QStringLiteral("до");
    QString RangeCheckErrorMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString FldVerifyExprGrBox = QStringLiteral("Контроль на истинность выражения");
    QString FldVerifyErrMsgLabel = QStringLiteral("Текст сообщения в случае ошибки");
    QString NoHistory = QStringLiteral("Не учитывать при ведении истории");

    // The lookup sheet; the captions marked "per source" follow the source.
    QString FldLookupTypeLabel = QStringLiteral("Тип связи со справочником:");
    QString LookupSourceGroupBox;  // a group box without caption
    QString TFormRBtn = QStringLiteral("табличная форма");
    QString ReeRBtn = QStringLiteral("реестр документов");
    QString QFormRBtn = QStringLiteral("запросная форма");
    QString FldLookupTfLabel = QStringLiteral("Табличная форма справочника:");    // per source
    QString FldLookupFieldLabel = QStringLiteral("Поле связи в справочнике:");    // per source
    QString TabSheet3 = QStringLiteral("Ограничение по ключу или ветка дерева");  // per source
    QString TabSheet4 = QStringLiteral("Фильтр");                                 // per source
    QString FldLookupAutoAddChkBx = QStringLiteral("Автозаброс значений");
    QString QParamsEditBitBtn = QStringLiteral("Параметры");
    QString MacroParamsBitBtn = QStringLiteral("Макропараметры");
    QString FldLookupRestrictPrefixChkBx = QStringLiteral("проверка по префиксу");
    QString FldLookupRestrictValidateChkBx = QStringLiteral("учитывать ограничение при проверке по справочнику");
    QString FldLookupFilterValidateChkBx = QStringLiteral("учитывать фильтр при проверке по справочнику");
    QString lbFormCaptionExpr = QStringLiteral("Выражение для вычисления заголовка при выборе из справочника");
    QString tsFldLookupSFilter = QStringLiteral("Серверный фильтр");
    QString FldLookupSFilterValidateChkBx = QStringLiteral("учесть серверный фильтр при проверке по справочнику");
    QString FldLookupSHideEditButtonChkBx = QStringLiteral("скрыть кнопку 'Правка'");
    QString tsMsgText = QStringLiteral("Текст сообщения");
    QString ImportLinkPage = QStringLiteral("Забор значения");
    QString CheckOwnLink = QStringLiteral("Учитывать собственную связь со справочником");
    QString LabelAbsent = QStringLiteral("При отсутствии значения в справочнике");

    // Indexes.
    QString cbCreateIndexes = QStringLiteral("Создавать индексы при открытии таблицы");
    QString cbCreateIndexes1 = QStringLiteral("Создавать индексы при создании таблицы");
    QString IndexNameLabel = QStringLiteral("Имя индекса в базе данных:");
    QString IndexDescLabel = QStringLiteral("Название индекса:");
    QString IndexKeyLabel = QStringLiteral("Список полей, задающих ключ: ");
    QString IndexPrimary = QStringLiteral("первичный индекс");
    QString IndexUniq = QStringLiteral("уникальные ключи");
    QString UniqViolMsgLabel = QStringLiteral("Сообщение при нарушении уникальности:");
    QString IndexCaseInsensitive = QStringLiteral("нечувствительность к регистру");
    QString IndexNoOpen;  // a check box without caption; its text stands in a label beside it
    QString IndexNoOpenLabel = QStringLiteral(
        "Не открывать таблицу при отсутствии индекса и запрете на его создание при открытии таблицы");
};

// The editor's captions as the editor shows them at first (lookup source 0).
const TTblEditCaptions& TblEditCaptions();
// Sets the captions of the lookup sheet that follow the source (0 table
// form, 1 document register, 2 query form; any other as 0).
void SetLookupCaptions(TTblEditCaptions& captions, int source);
