/*
 * Defines the property tables behind the query master's nodes, one for each kind of record: query,
 * parameter, macro parameter, field, column and button. A row joins a caption, a function that
 * renders the property of a record as text, and a function that copies the property from record s
 * to record c, or nullptr where there is no single value to copy. The order of rows is a contract:
 * the caption lists, the property nodes and the position constants all count rows from 0.
 * Rendering may trim, normalize or hide a value, while copying moves the stored members unchanged.
 */
#include "masters/QryMasterProps.h"
#include "masters/MasterTexts.h"

#include "common/TextUtils.h"
#include "masters/QryMasterNodes.h"
#include "masters/QryMasterTexts.h"
#include "platform/ShortCut.h"
#include "queries/QueryInfo.h"
#include "tableforms/FieldTypeNames.h"
#include "masters/DisplayTexts.h"
#include "workbench/WorkbenchUtils.h"

namespace {

// Query value types count from "number" = 0 with -1 for unknown; the
// display table counts from "unknown" = 0.
QString ValueTypeText(std::int8_t code)
{
    // The shift by one joins the two numberings: -1 becomes 0, "unknown", and 0 becomes 1,
    // "number". Codes that already follow the display table must not pass through here, or they
    // would show the neighbouring type.
    return FieldTypeText(static_cast<std::int8_t>(code + 1));
}

QString QrySpecial(bool value, bool masculine)
{
    // The adjective has to agree in gender with the row's caption: masculine for "Контроль",
    // feminine for "Реакция" and "Обработка".
    if (masculine)
        return value ? QStringLiteral("Специальный") : QStringLiteral("Обычный");
    return value ? QStringLiteral("Специальная") : QStringLiteral("Обычная");
}

QString Check(bool set, const QString& body)
{
    // The body is dropped when the check is off, so two records with different leftover limits or
    // messages still render the same. Both results keep the line break after the first word.
    return set ? QStringLiteral("Задан\n") + body : QStringLiteral("Не задан\n");
}

} // namespace

QString QryResultText(bool returnsDataSet)
{
    return returnsDataSet ? QStringLiteral("Возвращает множество значений") : QStringLiteral("Не возвращает значений");
}

QString QryValueTypeText(std::int8_t code)
{
    // Gives other files the same shifted lookup that the tables here use, so a type reads alike
    // wherever it is shown.
    return ValueTypeText(code);
}

const TTblNodeProps<TQueryInfo>& QueryNodeProps()
{
    // The table is created on the first call and copies the QryCaption constants, which are
    // initialized in another source file. The first call must therefore not come from the
    // initializer of some other global object, where those strings may still be empty. A row
    // inserted in the middle shifts every later position, so the qp constants have to move with
    // it: the SQL text is row 8, the tree query row 24 and the groups rows 25 to 29.
    static const TTblNodeProps<TQueryInfo> props = {
        {QStringLiteral("Псевдоним запроса"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.Alias); },
         [](auto& c, const auto& s) { c.Alias = s.Alias; }},
        {QStringLiteral("Группа"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.Group); },
         [](auto& c, const auto& s) { c.Group = s.Group; }},
        {QStringLiteral("База данных"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.DbAlias); },
         [](auto& c, const auto& s) { c.DbAlias = s.DbAlias; }},
        {QStringLiteral("Описание"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.Caption); },
         [](auto& c, const auto& s) { c.Caption = s.Caption; }},
        {QStringLiteral("Тип запроса"),
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // Zero is a simple query and any other value reads as a stored procedure, so two
             // different nonzero kinds give the same text. The copy still carries the exact
             // number.
             return QString(r.Kind != 0 ? QStringLiteral("Хранимая процедура") : QStringLiteral("Простой запрос"));
         },
         [](auto& c, const auto& s) { c.Kind = s.Kind; }},
        {QStringLiteral("Имя хранимой процедуры"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.ProcName); },
         [](auto& c, const auto& s) { c.ProcName = s.ProcName; }},
        {QStringLiteral("Результат запроса"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(QryResultText(r.ReturnsDataSet)); },
         [](auto& c, const auto& s) { c.ReturnsDataSet = s.ReturnsDataSet; }},
        {QStringLiteral("Вызов табл. формы по кнопке \"Правка\""),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.EditForm); },
         [](auto& c, const auto& s) { c.EditForm = s.EditForm; }},
        {QryCaption::SqlText,
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(QryNormalizedText(r.SQL)); },
         [](auto& c, const auto& s) { c.SQL = s.SQL; }},
        {QStringLiteral("Редактируемый запрос"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(YesNo(r.Editable)); },
         [](auto& c, const auto& s) { c.Editable = s.Editable; }},
        {QStringLiteral("Кешировать изменения"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(YesNo(r.CachedUpdates)); },
         [](auto& c, const auto& s) { c.CachedUpdates = s.CachedUpdates; }},
        {QStringLiteral("Использовать как справочник"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(YesNo(r.ReferenceBook)); },
         [](auto& c, const auto& s) { c.ReferenceBook = s.ReferenceBook; }},
        {QStringLiteral("Запрос на изменение"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(QryNormalizedText(r.ModifySQL)); },
         [](auto& c, const auto& s) { c.ModifySQL = s.ModifySQL; }},
        {QStringLiteral("Запрос на добавление"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(QryNormalizedText(r.InsertSQL)); },
         [](auto& c, const auto& s) { c.InsertSQL = s.InsertSQL; }},
        {QStringLiteral("Запрос на удаление"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(QryNormalizedText(r.DeleteSQL)); },
         [](auto& c, const auto& s) { c.DeleteSQL = s.DeleteSQL; }},
        {QStringLiteral("Фиксированные колонки"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(Num(r.FixedColumns)); },
         [](auto& c, const auto& s) { c.FixedColumns = s.FixedColumns; }},
        {QStringLiteral("Рисовать дерево"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(YesNo(r.DrawTree)); },
         [](auto& c, const auto& s) { c.DrawTree = s.DrawTree; }},
        {QStringLiteral("Ключевое поле"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(Num(r.KeyField)); },
         [](auto& c, const auto& s) { c.KeyField = s.KeyField; }},
        {QStringLiteral("Отображаемое поле"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(Num(r.DisplayField)); },
         [](auto& c, const auto& s) { c.DisplayField = s.DisplayField; }},
        {QStringLiteral("Поле группировки"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(Num(r.GroupField)); },
         [](auto& c, const auto& s) { c.GroupField = s.GroupField; }},
        {QStringLiteral("Код группы верхнего уровня"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.TopGroupCode); },
         [](auto& c, const auto& s) { c.TopGroupCode = s.TopGroupCode; }},
        {QStringLiteral("Разделитель в обозначении"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.DesignationSeparator); },
         [](auto& c, const auto& s) { c.DesignationSeparator = s.DesignationSeparator; }},
        {QStringLiteral("Заголовок 1"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.Heading1); },
         [](auto& c, const auto& s) { c.Heading1 = s.Heading1; }},
        {QStringLiteral("Заголовок 2"), [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.Heading2); },
         [](auto& c, const auto& s) { c.Heading2 = s.Heading2; }},
        // The tree query is compared exactly as stored.
        {QStringLiteral("Запрос для дерева"),
         [](const TQueryInfo& r, const TUpgradeNode*) { return QString(r.TreeQuery); },
         [](auto& c, const auto& s) { c.TreeQuery = s.TreeQuery; }},
        {QryCaption::Params,
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // A group row shows only how many elements there are: three parameters give
             // "Параметров - 3". Two queries with equal counts but different parameters therefore
             // look the same here, and the difference shows only in the nodes below. There is no
             // copy function because the elements have nodes and property tables of their own.
             return QString(QStringLiteral("Параметров - ") + Num(r.Params.Count()));
         },
         nullptr},
        {QryCaption::MacroParams,
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // The count is the row's whole text; the macro parameters below it are told apart by
             // position, not by a name.
             return QString(QStringLiteral("Макропараметров - ") + Num(r.MacroParams.Count()));
         },
         nullptr},
        {QryCaption::Fields,
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // Counts the query's field descriptions, which are separate from the columns counted
             // in the next row.
             return QString(QStringLiteral("Полей - ") + Num(r.Fields.Count()));
         },
         nullptr},
        {QryCaption::Columns,
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // The text does not change when columns merely swap places; that shows in the
             // previous-column row of each column.
             return QString(QStringLiteral("Колонок - ") + Num(r.Columns.Count()));
         },
         nullptr},
        {QryCaption::Buttons,
         [](const TQueryInfo& r, const TUpgradeNode*) {
             // The buttons are held in ToolBar, the same list AddGroupNodesQry walks, so the
             // number agrees with the nodes built from it.
             return QString(QStringLiteral("Кнопок - ") + Num(r.ToolBar.Count()));
         },
         nullptr},
    };
    return props;
}

const TTblNodeProps<TQueryParam>& QryParamNodeProps()
{
    // Type uses the query numbering and so goes through ValueTypeText. Trailing blanks of the
    // value are trimmed for display only: values that differ just in those blanks read alike, yet
    // the copy brings the blanks along.
    static const TTblNodeProps<TQueryParam> props = {
        {QStringLiteral("Имя"), [](const TQueryParam& r, const TUpgradeNode*) { return QString(r.Name); },
         [](auto& c, const auto& s) { c.Name = s.Name; }},
        {QStringLiteral("Тип"),
         [](const TQueryParam& r, const TUpgradeNode*) { return QString(ValueTypeText(r.Type)); },
         [](auto& c, const auto& s) { c.Type = s.Type; }},
        {QStringLiteral("Длина"), [](const TQueryParam& r, const TUpgradeNode*) { return QString(Num(r.Length)); },
         [](auto& c, const auto& s) { c.Length = s.Length; }},
        {QStringLiteral("Направление"),
         [](const TQueryParam& r, const TUpgradeNode*) {
             // Only 1 means output; every other number is shown as input. The copy keeps the
             // number itself.
             return QString(r.Direction == 1 ? QStringLiteral("Выходной") : QStringLiteral("Входной"));
         },
         [](auto& c, const auto& s) { c.Direction = s.Direction; }},
        {QStringLiteral("Значение"),
         [](const TQueryParam& r, const TUpgradeNode*) { return QString(TrimTrailingBlanks(r.Value)); },
         [](auto& c, const auto& s) { c.Value = s.Value; }},
        {QStringLiteral("Описание"), [](const TQueryParam& r, const TUpgradeNode*) { return QString(r.Description); },
         [](auto& c, const auto& s) { c.Description = s.Description; }},
    };
    return props;
}

const TTblNodeProps<TMacroParam>& QryMacroParamNodeProps()
{
    // There is no name row, which is why the node text of a macro parameter is made from its
    // position. The value is trimmed for display as in the parameter table.
    static const TTblNodeProps<TMacroParam> props = {
        {QStringLiteral("Значение"),
         [](const TMacroParam& r, const TUpgradeNode*) { return QString(TrimTrailingBlanks(r.Value)); },
         [](auto& c, const auto& s) { c.Value = s.Value; }},
        {QStringLiteral("Описание"), [](const TMacroParam& r, const TUpgradeNode*) { return QString(r.Description); },
         [](auto& c, const auto& s) { c.Description = s.Description; }},
    };
    return props;
}

const TTblNodeProps<TFieldDesc>& QryFieldNodeProps()
{
    // The field type is stored in the query numbering, with -1 for unknown, and is shifted for
    // display. The default value is rendered as stored, without the trimming applied to parameter
    // values, so trailing blanks there do make a difference.
    static const TTblNodeProps<TFieldDesc> props = {
        {QStringLiteral("Имя"), [](const TFieldDesc& r, const TUpgradeNode*) { return QString(r.Name); },
         [](auto& c, const auto& s) { c.Name = s.Name; }},
        {QStringLiteral("Тип поля"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(ValueTypeText(r.Type)); },
         [](auto& c, const auto& s) { c.Type = s.Type; }},
        {QStringLiteral("Десятичная точность"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(Num(r.Precision)); },
         [](auto& c, const auto& s) { c.Precision = s.Precision; }},
        {QStringLiteral("Описание поля"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(r.Description); },
         [](auto& c, const auto& s) { c.Description = s.Description; }},
        {QStringLiteral("Уникальное поле"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(YesNo(r.Unique)); },
         [](auto& c, const auto& s) { c.Unique = s.Unique; }},
        {QStringLiteral("Подводить итог"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(YesNo(r.Totals)); },
         [](auto& c, const auto& s) { c.Totals = s.Totals; }},
        {QStringLiteral("Поле не должно быть пустым"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(YesNo(r.Required)); },
         [](auto& c, const auto& s) { c.Required = s.Required; }},
        {QStringLiteral("Значение по умолчанию"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(r.DefaultValue); },
         [](auto& c, const auto& s) { c.DefaultValue = s.DefaultValue; }},
        {QStringLiteral("Место"), [](const TFieldDesc& r, const TUpgradeNode*) { return QString(r.Place); },
         [](auto& c, const auto& s) { c.Place = s.Place; }},
        {QStringLiteral("Включать поле в условия поиска"),
         [](const TFieldDesc& r, const TUpgradeNode*) { return QString(YesNo(r.Searchable)); },
         [](auto& c, const auto& s) { c.Searchable = s.Searchable; }},
    };
    return props;
}

const TTblNodeProps<TTfColumn>& QryColumnNodeProps()
{
    // Rows 0, 2, 11, 40 and 41 are addressed through the qc constants, so the order here has to
    // stay in step with them. The calculated field's type is looked up directly with
    // GetFieldTypeName, without the shift used for query parameters and fields; swapping the two
    // lookups would show wrong type names. Several rows below render more than one member, and
    // their copy functions move all the members that the row shows.
    static const TTblNodeProps<TTfColumn> props = {
        {QStringLiteral("Название колонки"), [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.Caption); },
         [](auto& c, const auto& s) { c.Caption = s.Caption; }},
        {QStringLiteral("Тип поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(TfColumnKindText(r.ColumnKind)); },
         [](auto& c, const auto& s) { c.ColumnKind = s.ColumnKind; }},
        {QStringLiteral("Имя поля таблицы"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.FieldName); },
         [](auto& c, const auto& s) { c.FieldName = s.FieldName; }},
        {QStringLiteral("Запрет редактирования колонки"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(YesNo(r.ReadOnly)); },
         [](auto& c, const auto& s) { c.ReadOnly = s.ReadOnly; }},
        {QStringLiteral("Выражение для вычисляемого поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.Formula); },
         [](auto& c, const auto& s) { c.Formula = s.Formula; }},
        {QStringLiteral("Длина вычисляемого поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(Num(r.ResultLength)); },
         [](auto& c, const auto& s) { c.ResultLength = s.ResultLength; }},
        {QStringLiteral("Тип вычисляемого поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(GetFieldTypeName(r.ResultType)); },
         [](auto& c, const auto& s) { c.ResultType = s.ResultType; }},
        {QStringLiteral("Псевдоним справочной таблицы"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.LookupTable); },
         [](auto& c, const auto& s) { c.LookupTable = s.LookupTable; }},
        {QStringLiteral("Ключевые поля в текущей таблице"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.KeyFields); },
         [](auto& c, const auto& s) { c.KeyFields = s.KeyFields; }},
        {QStringLiteral("Ключевые поля в справочной таблице"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.LookupKeyFields); },
         [](auto& c, const auto& s) { c.LookupKeyFields = s.LookupKeyFields; }},
        {QStringLiteral("Поле результата в справочной таблице"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.LookupResultField); },
         [](auto& c, const auto& s) { c.LookupResultField = s.LookupResultField; }},
        {QryCaption::ColumnWidth, [](const TTfColumn& r, const TUpgradeNode*) { return QString(Num(r.Width)); },
         [](auto& c, const auto& s) { c.Width = s.Width; }},
        {QStringLiteral("Выравнивание колонки"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(ColumnAlignmentText(r.Alignment)); },
         [](auto& c, const auto& s) { c.Alignment = s.Alignment; }},
        {QStringLiteral("Заголовок колонки"), [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.Title); },
         [](auto& c, const auto& s) { c.Title = s.Title; }},
        {QStringLiteral("Выравнивание заголовка колонки"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(AlignmentText(r.TitleAlignment)); },
         [](auto& c, const auto& s) { c.TitleAlignment = s.TitleAlignment; }},
        {QStringLiteral("Основной шаблон для просмотра"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.DisplayFormat); },
         [](auto& c, const auto& s) { c.DisplayFormat = s.DisplayFormat; }},
        {QStringLiteral("Шаблон для просмотра нулевых значений"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.NullFormat); },
         [](auto& c, const auto& s) { c.NullFormat = s.NullFormat; }},
        {QStringLiteral("Шаблон для просмотра отриц. значений"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.NegativeFormat); },
         [](auto& c, const auto& s) { c.NegativeFormat = s.NegativeFormat; }},
        {QStringLiteral("Шаблон для редактирования"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.EditFormat); },
         [](auto& c, const auto& s) { c.EditFormat = s.EditFormat; }},
        {QStringLiteral("Выводить в режиме подбора из справочника"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(YesNo(r.LookupVisible)); },
         [](auto& c, const auto& s) { c.LookupVisible = s.LookupVisible; }},
        {QStringLiteral("Скрыть в режиме редактирования таблицы"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(YesNo(r.HiddenInEdit)); },
         [](auto& c, const auto& s) { c.HiddenInEdit = s.HiddenInEdit; }},
        {QStringLiteral("Контроль уникальности"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // The message is appended whatever the mode is, unlike in the two checks below, so a
             // changed message shows even if the mode stays the same.
             return QString(ControlModeText(r.UniqueCheck) + QLatin1Char('\n') + r.UniqueMessage);
         },
         [](auto& c, const auto& s) {
             // Mode and message make up one row, so they move together; copying only one would
             // leave the row's text different from the source.
             c.UniqueCheck = s.UniqueCheck;
             c.UniqueMessage = s.UniqueMessage;
         }},
        {QStringLiteral("Контроль на попадание в диапазон"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // Limits "1" and "10" with the message "Вне диапазона" give "Задан", then "1 - 10",
             // then the message, each on its own line. With the check off only "Не задан" and a
             // line break remain.
             return QString(Check(r.RangeCheck, r.RangeFrom + QStringLiteral(" - ") + r.RangeTo + QLatin1Char('\n') +
                                                    r.RangeMessage));
         },
         [](auto& c, const auto& s) {
             // The limits and message are copied even when the check is off and they are not
             // shown, so switching it on later brings up the source's values, not the old ones.
             c.RangeCheck = s.RangeCheck;
             c.RangeFrom = s.RangeFrom;
             c.RangeTo = s.RangeTo;
             c.RangeMessage = s.RangeMessage;
         }},
        {QStringLiteral("Контроль на истинность выражения"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // Same layout as the range check, with the expression on the second line and the
             // message on the third.
             return QString(Check(r.VerifyCheck, r.VerifyExpr + QLatin1Char('\n') + r.VerifyMessage));
         },
         [](auto& c, const auto& s) {
             // As with the range check, the hidden expression and message follow the flag, whether
             // it is set or not.
             c.VerifyCheck = s.VerifyCheck;
             c.VerifyExpr = s.VerifyExpr;
             c.VerifyMessage = s.VerifyMessage;
         }},
        {QStringLiteral("Источник выбора"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(LookupSourceText(r.LookupSource)); },
         [](auto& c, const auto& s) { c.LookupSource = s.LookupSource; }},
        {QStringLiteral("Тип связи со справочником"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // The cast applies only to the argument of the text lookup; the copy takes the member
             // as it is.
             return QString(LookupLinkText(static_cast<std::int8_t>(r.LookupLink)));
         },
         [](auto& c, const auto& s) { c.LookupLink = s.LookupLink; }},
        {QStringLiteral("Форма справочника"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.LookupForm); },
         [](auto& c, const auto& s) { c.LookupForm = s.LookupForm; }},
        {QStringLiteral("Связь в справочнике"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.LookupField); },
         [](auto& c, const auto& s) { c.LookupField = s.LookupField; }},
        {QStringLiteral("Номер группы полей"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(Num(r.LookupGroup)); },
         [](auto& c, const auto& s) { c.LookupGroup = s.LookupGroup; }},
        {QStringLiteral("Автозаброс новых значений"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(YesNo(r.LookupAutoFill)); },
         [](auto& c, const auto& s) { c.LookupAutoFill = s.LookupAutoFill; }},
        {QStringLiteral("Выражение для ограничения справочника по ключу"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // LookupRestrict and LookupFilter are shared by three kinds of source, and this row
             // and the five after it render them under a caption that fits the kind. Source 0 uses
             // this row and the next, source 1 the two after, source 2 the last two; the other
             // rows stay empty. With source 0, the expression "CODE" and the prefix flag set, the
             // text is "CODE(по префиксу)", joined without a space.
             return QString(r.LookupSource == 0
                                ? r.LookupRestrict + (r.LookupPrefix ? QStringLiteral("(по префиксу)") : QString())
                                : QString());
         },
         [](auto& c, const auto& s) {
             // The prefix flag moves with the expression because this row shows both. LookupSource
             // is not touched: it has its own row, and it decides under which caption the copied
             // expression will appear.
             c.LookupRestrict = s.LookupRestrict;
             c.LookupPrefix = s.LookupPrefix;
         }},
        {QStringLiteral("Выражение для фильтра справочника"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // Filled for source 0 only; the same member appears under other captions for sources
             // 1 and 2.
             return QString(r.LookupSource == 0 ? r.LookupFilter : QString());
         },
         [](auto& c, const auto& s) { c.LookupFilter = s.LookupFilter; }},
        {QStringLiteral("Выражение для типа документа"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // For source 1 LookupRestrict holds the document type expression. The prefix flag is
             // not shown, and the copy of this row leaves it alone.
             return QString(r.LookupSource == 1 ? r.LookupRestrict : QString());
         },
         [](auto& c, const auto& s) { c.LookupRestrict = s.LookupRestrict; }},
        {QStringLiteral("Выражение для кода партнера"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // For source 1 LookupFilter is read as the partner code expression, so this row and
             // the filter row above are never filled at the same time.
             return QString(r.LookupSource == 1 ? r.LookupFilter : QString());
         },
         [](auto& c, const auto& s) { c.LookupFilter = s.LookupFilter; }},
        {QStringLiteral("Параметры запроса"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // For source 2 LookupRestrict carries the query's parameters. A new kind of source
             // would need rows of its own, as all six rows are empty for any value other than 0, 1
             // or 2.
             return QString(r.LookupSource == 2 ? r.LookupRestrict : QString());
         },
         [](auto& c, const auto& s) { c.LookupRestrict = s.LookupRestrict; }},
        {QStringLiteral("Макропараметры запроса"),
         [](const TTfColumn& r, const TUpgradeNode*) {
             // For source 2 LookupFilter carries the macro parameters. The copy ignores the
             // source, so it overwrites the one member that the filter and partner code rows also
             // read.
             return QString(r.LookupSource == 2 ? r.LookupFilter : QString());
         },
         [](auto& c, const auto& s) { c.LookupFilter = s.LookupFilter; }},
        {QStringLiteral("Реакция на вызов справочника"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(QrySpecial(r.LookupEvent, false)); },
         [](auto& c, const auto& s) { c.LookupEvent = s.LookupEvent; }},
        {QStringLiteral("Реакция на изменение значения поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(QrySpecial(r.ChangeEvent, false)); },
         [](auto& c, const auto& s) { c.ChangeEvent = s.ChangeEvent; }},
        {QStringLiteral("Контроль валидности введенного значения"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(QrySpecial(r.ValidateEvent, true)); },
         [](auto& c, const auto& s) { c.ValidateEvent = s.ValidateEvent; }},
        {QStringLiteral("Обработка вычисляемого поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(QrySpecial(r.CalcEvent, false)); },
         [](auto& c, const auto& s) { c.CalcEvent = s.CalcEvent; }},
        {QStringLiteral("Имя для вычисляемого поля"),
         [](const TTfColumn& r, const TUpgradeNode*) { return QString(r.CalcName); },
         [](auto& c, const auto& s) { c.CalcName = s.CalcName; }},
        // Moved by the master: the column goes to the new version's place.
        {QryCaption::PrevColumn,
         [](const TTfColumn&, const TUpgradeNode* node) {
             // The text comes from the node's place in its tree and not from the column, which is
             // why the record goes unused. It changes when siblings are reordered even though the
             // column stays the same, so it must be read from a node already attached under its
             // group.
             return QString(GetPrecedingItemText(const_cast<TUpgradeNode*>(node)));
         },
         nullptr},
    };
    return props;
}

const TTblNodeProps<TTfToolItem>& QryButtonNodeProps()
{
    // Row 1 is the hint, addressed as qbHint and also used as the button's node text, so changing
    // a hint changes how the button is named in the tree. Row 2 is the one
    // AddElementPropertyNodesQry creates with flags.
    static const TTblNodeProps<TTfToolItem> props = {
        {QStringLiteral("Идентификатор"), [](const TTfToolItem& r, const TUpgradeNode*) { return QString(r.ButtonId); },
         [](auto& c, const auto& s) { c.ButtonId = s.ButtonId; }},
        {QStringLiteral("Подсказка для кнопки"),
         [](const TTfToolItem& r, const TUpgradeNode*) { return QString(r.Hint); },
         [](auto& c, const auto& s) { c.Hint = s.Hint; }},
        {QStringLiteral("Имя бизнес-процедуры"),
         [](const TTfToolItem& r, const TUpgradeNode*) {
             // Trailing blanks of the binding text are cut for display, so they do not count as a
             // difference. The copy takes the whole Action and not the text built from it.
             return QString(TrimTrailingBlanks(BpBindingText(r.Action, -1)));
         },
         [](auto& c, const auto& s) { c.Action = s.Action; }},
        {QStringLiteral("Не показывать кнопку"),
         [](const TTfToolItem& r, const TUpgradeNode*) { return QString(YesNo(r.Hidden)); },
         [](auto& c, const auto& s) { c.Hidden = s.Hidden; }},
        {QStringLiteral("Количество изображений"),
         [](const TTfToolItem& r, const TUpgradeNode*) { return QString(Num(r.GlyphCount)); },
         [](auto& c, const auto& s) { c.GlyphCount = s.GlyphCount; }},
        {QStringLiteral("Пункт меню"),
         [](const TTfToolItem& r, const TUpgradeNode*) {
             // The shortcut is shown only for a button that is also a menu item: "Да" and the
             // shortcut on the next line, otherwise just "Нет". A shortcut changed on a button
             // outside the menu therefore leaves the text the same.
             return QString(r.LocalMenu ? QStringLiteral("Да\n") + ShortCutToText(r.HotKey) : QStringLiteral("Нет"));
         },
         [](auto& c, const auto& s) {
             // Both members move together, and the shortcut is taken over even if the source
             // button is not in the menu.
             c.LocalMenu = s.LocalMenu;
             c.HotKey = s.HotKey;
         }},
        {QStringLiteral("Тип наследования"),
         [](const TTfToolItem& r, const TUpgradeNode*) { return QString(InheritanceText(r.Origin)); },
         [](auto& c, const auto& s) { c.Origin = s.Origin; }},
        // A button without a picture in the new version loses its own.
        {QStringLiteral("Изображение на кнопке"),
         [](const TTfToolItem& r, const TUpgradeNode*) {
             // The picture has no text form, so its checksum stands for it. An empty picture gives
             // "CRC = 0" without calling ComputeStreamCrc, which keeps the text for no picture
             // fixed. The number of images is a separate row, so copying the picture alone does
             // not update GlyphCount.
             return QString(QStringLiteral("CRC = ") + Num(r.Glyph.isEmpty() ? 0 : ComputeStreamCrc(r.Glyph)));
         },
         [](auto& c, const auto& s) { c.Glyph = s.Glyph; }},
    };
    return props;
}
