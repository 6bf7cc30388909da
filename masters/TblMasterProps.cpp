/*
 * Describes the properties behind the table master's nodes: what each is called, how its value
 * reads as text and how it is carried from one object to another. An entry holds a caption, a
 * getter that turns the object into text and, where the property can be moved singly, a copy that
 * writes its first argument. Each list is built on the first call to its function and shared
 * afterwards. The tree nodes take their captions from these lists, so both the order of the
 * entries and their wording are part of the shape of the trees.
 */
#include "masters/TblMasterProps.h"
#include "masters/MasterTexts.h"

#include "masters/TblMasterTexts.h"
#include "tableforms/FieldTypeNames.h"
#include "tables/TblInfo.h"
#include "workbench/NodeFlags.h"
#include "workbench/WorkbenchUtils.h"

namespace {


// The two index switches of a table share one stored number: its bits are
// flipped one at a time.
int FlipCreationSwitch(int mode)
{
    // The number means 0 for neither switch, 1 for both, 2 for creation only and 3 for opening
    // only, as the two getters in TableNodeProps read it. Flipping creation therefore pairs 0 with
    // 2 and 1 with 3: from 3 it goes to 1, and opening stays on. Another number comes back
    // unchanged.
    switch (mode) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    default: return mode;
    }
}

// Uses the same numbering but pairs 0 with 3 and 1 with 2, which leaves the creation switch as it
// was. A second call undoes the first, so a copy made through it brings two tables together only
// when they differ in this switch.
int FlipOpeningSwitch(int mode)
{
    switch (mode) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    case 3: return 0;
    default: return mode;
    }
}

// A property copied member by member.
#define TBL_COPY(Type, ...) [](Type& c, const Type& s) { __VA_ARGS__; }

} // namespace

// The order must match the tp constants: "СУБД" is entry 5, index creation on opening is entry 7
// and the groups are entries 11 to 13. An entry added in the middle shifts the ones after it, and
// BuildTableChildren would then fill the wrong nodes unless the constants move too.
const TTblNodeProps<TTblInfo>& TableNodeProps()
{
    using T = TTblInfo;
    // The copies of the two index switches ignore the source and flip the target, since taking
    // IndexCreation whole would carry the other switch along. With 1 in the target and 2 in the
    // source only opening differs, and the flip from 1 to 2 makes them equal. The entry for
    // refreshing before editing also brings RefreshAfterSave, while the refresh mode entry after
    // it copies that member alone.
    static const TTblNodeProps<T> props{
        {QStringLiteral("Псевдоним таблицы"), [](const T& t, const TUpgradeNode*) { return t.Alias; },
         TBL_COPY(T, c.Alias = s.Alias)},
        {QStringLiteral("Полное название таблицы"), [](const T& t, const TUpgradeNode*) { return t.Caption; },
         TBL_COPY(T, c.Caption = s.Caption)},
        {QStringLiteral("Тип таблицы"), [](const T& t, const TUpgradeNode*) { return t.TableType; },
         TBL_COPY(T, c.TableType = s.TableType)},
        {QStringLiteral("База данных"), [](const T& t, const TUpgradeNode*) { return t.DbAlias; },
         TBL_COPY(T, c.DbAlias = s.DbAlias)},
        {QStringLiteral("Имя таблицы"), [](const T& t, const TUpgradeNode*) { return t.TableName; },
         TBL_COPY(T, c.TableName = s.TableName)},
        {QStringLiteral("СУБД"), [](const T& t, const TUpgradeNode*) { return GetServerTypeName(t.ServerType); },
         TBL_COPY(T, c.ServerType = s.ServerType)},
        {QStringLiteral("Создавать индексы при создании таблицы"),
         [](const T& t, const TUpgradeNode*) { return YesNo(t.IndexCreation == 1 || t.IndexCreation == 2); },
         [](T& c, const T&) { c.IndexCreation = FlipCreationSwitch(c.IndexCreation); }},
        {QStringLiteral("Создавать индексы при открытии таблицы"),
         [](const T& t, const TUpgradeNode*) { return YesNo(t.IndexCreation == 1 || t.IndexCreation == 3); },
         [](T& c, const T&) { c.IndexCreation = FlipOpeningSwitch(c.IndexCreation); }},
        {QStringLiteral("Создавать таблицу в автоматическом режиме"),
         [](const T& t, const TUpgradeNode*) { return YesNo(t.AutoCreate); }, TBL_COPY(T, c.AutoCreate = s.AutoCreate)},
        {QStringLiteral("Обновлять запись перед редактированием"),
         [](const T& t, const TUpgradeNode*) { return YesNo(t.RefreshBeforeEdit); },
         TBL_COPY(T, c.RefreshBeforeEdit = s.RefreshBeforeEdit; c.RefreshAfterSave = s.RefreshAfterSave)},
        {QStringLiteral("Режим обновления после сохранения в табличной форме"),
         [](const T& t, const TUpgradeNode*) { return TblRefreshModeText(t.RefreshAfterSave); },
         TBL_COPY(T, c.RefreshAfterSave = s.RefreshAfterSave)},
        // The three groups are replaced whole, never as a property.
        {QStringLiteral("Поля"), [](const T& t, const TUpgradeNode*) { return QStringLiteral("Полей - ") + Num(t.Fields.Count()); }},
        {QStringLiteral("Индексы"),
         [](const T& t, const TUpgradeNode*) { return QStringLiteral("Индексов - ") + Num(t.Indexes.Count()); }},
        {QStringLiteral("Триггеры"),
         [](const T& t, const TUpgradeNode*) { return QStringLiteral("Триггеров - ") + Num(t.Triggers.Count()); }},
        {QStringLiteral("Псевдоним таблицы с историей"), [](const T& t, const TUpgradeNode*) { return t.HistoryAlias; },
         TBL_COPY(T, c.HistoryAlias = s.HistoryAlias)},
        {QStringLiteral("Режим работы с историей"),
         [](const T& t, const TUpgradeNode*) {
             // Any nonzero mode reads the same, so 1 and 2 look equal as text, although the copy
             // carries the number itself.
             return t.HistoryMode != 0 ? QStringLiteral("С точностью до даты") : QStringLiteral("Дополнять всегда");
         },
         TBL_COPY(T, c.HistoryMode = s.HistoryMode)},
        {QStringLiteral("Список псевдонимов полей, идентифицирующих объект"),
         [](const T& t, const TUpgradeNode*) { return t.HistoryKeyFields; },
         TBL_COPY(T, c.HistoryKeyFields = s.HistoryKeyFields)},
        {QStringLiteral("Поле даты для истории"), [](const T& t, const TUpgradeNode*) { return t.HistoryDateField; },
         TBL_COPY(T, c.HistoryDateField = s.HistoryDateField)},
    };
    return props;
}

// The positions must agree with the fp constants: length 7, decimals 8, value list 11, the link
// groups 17 and 18, previous field 24. The getter of the last entry reads the node instead of the
// field, so it needs a node that stands in a tree; the other getters here ignore that argument.
const TTblNodeProps<TTblField>& FieldNodeProps()
{
    using F = TTblField;
    // Members that mean something only together are copied together: the value list flag with its
    // text, and each check with its limits or expression and its message. Copying the flag alone
    // could switch on a check that still has the target's old settings.
    static const TTblNodeProps<F> props{
        {QStringLiteral("Псевдоним поля"), [](const F& f, const TUpgradeNode*) { return f.Alias; },
         TBL_COPY(F, c.Alias = s.Alias)},
        {QStringLiteral("Описание"), [](const F& f, const TUpgradeNode*) { return f.Caption; },
         TBL_COPY(F, c.Caption = s.Caption)},
        {QStringLiteral("Физическое имя"), [](const F& f, const TUpgradeNode*) { return f.FieldName; },
         TBL_COPY(F, c.FieldName = s.FieldName)},
        {QStringLiteral("Учётная группа"), [](const F& f, const TUpgradeNode*) { return f.AccountGroup; },
         TBL_COPY(F, c.AccountGroup = s.AccountGroup)},
        {QStringLiteral("Элемент в МОМ"), [](const F& f, const TUpgradeNode*) { return f.Place; },
         TBL_COPY(F, c.Place = s.Place)},
        {QStringLiteral("Тип"), [](const F& f, const TUpgradeNode*) { return GetFieldTypeName(f.FieldType); },
         TBL_COPY(F, c.FieldType = s.FieldType)},
        {QStringLiteral("Подтип"), [](const F& f, const TUpgradeNode*) { return GetFieldSubtypeName(f.SubType); },
         TBL_COPY(F, c.SubType = s.SubType)},
        // A shorter length is confirmed first (the master asks).
        {QStringLiteral("Длина"), [](const F& f, const TUpgradeNode*) { return Num(f.Length); },
         TBL_COPY(F, c.Length = s.Length)},
        {QStringLiteral("Дес. точность"), [](const F& f, const TUpgradeNode*) { return Num(f.Decimals); },
         TBL_COPY(F, c.Decimals = s.Decimals)},
        {QStringLiteral("Пустое значение"),
         [](const F& f, const TUpgradeNode*) {
             // NotNull has the opposite sense to the caption, so true reads as "Недопустимо"; the
             // copy takes the flag as stored.
             return f.NotNull ? QStringLiteral("Недопустимо") : QStringLiteral("Допустимо");
         },
         TBL_COPY(F, c.NotNull = s.NotNull)},
        {QStringLiteral("Многострочный текст"), [](const F& f, const TUpgradeNode*) { return YesNo(f.IsMemo()); },
         TBL_COPY(F, c.SetMemo(s.IsMemo()))},
        {QStringLiteral("Список допустимых значений"),
         [](const F& f, const TUpgradeNode*) { return f.HasValueList ? QStringLiteral("Задан") : QStringLiteral("Не задан"); },
         TBL_COPY(F, c.HasValueList = s.HasValueList; c.ValueList = s.ValueList)},
        {QStringLiteral("Значение по умолчанию"),
         [](const F& f, const TUpgradeNode*) {
             // A DefaultValue left over while HasDefault is false is not shown, so two fields that
             // differ just in it give the same text.
             return f.HasDefault ? QStringLiteral("Задано\n") + f.DefaultValue : QStringLiteral("Не задано\n");
         },
         [](F& c, const F& s) {
             c.HasDefault = s.HasDefault;
             c.DefaultValue = s.DefaultValue;
             // Without a default there is nothing to fill in on a change, so the flag is cleared.
             // With one, the target keeps its own flag; the next entry is the one that copies it,
             // and it brings the default along because the flag has no meaning without it.
             if (!c.HasDefault)
                 c.DefaultOnChange = false;
         }},
        {QStringLiteral("Заполнять при любом изменении"),
         [](const F& f, const TUpgradeNode*) { return f.HasDefault ? YesNo(f.DefaultOnChange) : UndefinedText(); },
         TBL_COPY(F, c.HasDefault = s.HasDefault; c.DefaultValue = s.DefaultValue; c.DefaultOnChange = s.DefaultOnChange)},
        {QStringLiteral("Контроль уникальности"),
         [](const F& f, const TUpgradeNode*) {
             // The message is added whatever the mode is, unlike in the range and expression
             // checks, so a difference in the message alone changes this text.
             return TblControlModeText(f.UniqueCheck) + IgnoreBlanksSuffix(f.UniqueCheck, f.UniqueTrim ? 1 : 0) +
                    QLatin1Char('\n') + f.UniqueMessage;
         },
         TBL_COPY(F, c.UniqueCheck = s.UniqueCheck; c.UniqueTrim = s.UniqueTrim; c.UniqueMessage = s.UniqueMessage)},
        {QStringLiteral("Контроль на попадание в диапазон"),
         [](const F& f, const TUpgradeNode*) {
             // With the bounds 1 and 10 the text is "Задан", "1 - 10" and the message, each on its
             // own line. With the check off the bounds and the message are left out, though the
             // copy still carries them.
             return f.RangeCheck ? QStringLiteral("Задан\n") + f.RangeFrom + QStringLiteral(" - ") + f.RangeTo +
                                       QLatin1Char('\n') + f.RangeMessage
                                 : QStringLiteral("Не задан\n");
         },
         TBL_COPY(F, c.RangeCheck = s.RangeCheck; c.RangeFrom = s.RangeFrom; c.RangeTo = s.RangeTo;
                  c.RangeMessage = s.RangeMessage)},
        {QStringLiteral("Контроль на истинность выражения"),
         [](const F& f, const TUpgradeNode*) {
             // While the check is off, two fields read alike even if their stored expressions or
             // messages differ.
             return f.VerifyCheck ? QStringLiteral("Задан\n") + f.VerifyExpr + QLatin1Char('\n') + f.VerifyMessage
                                  : QStringLiteral("Не задан\n");
         },
         TBL_COPY(F, c.VerifyCheck = s.VerifyCheck; c.VerifyExpr = s.VerifyExpr; c.VerifyMessage = s.VerifyMessage)},
        // The two link groups are replaced whole.
        {QStringLiteral("Связь со справочником"),
         [](const F& f, const TUpgradeNode*) {
             QString text = QStringLiteral("Тип связи со справочником - ") + TblLookupLinkText(f.LookupLink);
             // A field without a link stops after the first line, so a leftover form or group
             // number does not make two unlinked fields look different.
             if (f.LookupLink != 0)
                 text += QStringLiteral("\nИсточник выбора - ") + TblLookupSourceText(f.LookupSource) +
                         QStringLiteral("\nФорма справочника - ") + f.LookupForm +
                         QStringLiteral("\nСвязь в справочнике - ") + f.LookupField +
                         QStringLiteral("\nНомер группы полей - ") + Num(f.LookupGroup);
             return text;
         }},
        {QStringLiteral("Дополнительные связи со справочником"),
         [](const F& f, const TUpgradeNode*) {
             // Just the number is shown, so two fields with one different link each read the same
             // here. The difference appears at the nodes below, whose text comes from
             // ExtraLinkText.
             return QStringLiteral("Дополнительных связей - ") + Num(f.ImportedLookups.Count());
         }},
        {QStringLiteral("Запрет на удаление"), [](const F& f, const TUpgradeNode*) { return YesNo(f.NoRename); },
         TBL_COPY(F, c.NoRename = s.NoRename)},
        {QStringLiteral("Запрет на изменение типа"), [](const F& f, const TUpgradeNode*) { return YesNo(f.NoRetype); },
         TBL_COPY(F, c.NoRetype = s.NoRetype)},
        {QStringLiteral("Запрет на изменение длины"), [](const F& f, const TUpgradeNode*) { return YesNo(f.NoResize); },
         TBL_COPY(F, c.NoResize = s.NoResize)},
        {QStringLiteral("Поле может не заполнятся сразу при открытии ТФ"),
         [](const F& f, const TUpgradeNode*) { return YesNo(f.MayBeAbsent); }, TBL_COPY(F, c.MayBeAbsent = s.MayBeAbsent)},
        {QStringLiteral("Не учитывать при ведении истории"),
         [](const F& f, const TUpgradeNode*) { return YesNo(f.NoHistory); }, TBL_COPY(F, c.NoHistory = s.NoHistory)},
        // The place among the fields: the master moves the field itself.
        {QStringLiteral("Предыдущее поле"),
         [](const F&, const TUpgradeNode* node) { return GetPrecedingItemText(const_cast<TUpgradeNode*>(node)); }},
    };
    return props;
}

// LookupRestrict and LookupFilter change their meaning with LookupSource. The first is the key
// restriction for source 0, the document type for 1 and the query parameters for 2; the second is
// the filter, the partner code and the macro parameters. Three entries therefore write the same
// member, and a copy through one changes what another may show. The copies do not look at the
// source, so a copied value keeps its meaning only if the target has the same LookupSource.
const TTblNodeProps<TTblField>& LookupNodeProps()
{
    using F = TTblField;
    // Below "Тип связи" nothing is defined without a link; most settings
    // belong to one source (table form, registry or query form).
    static const TTblNodeProps<F> props{
        {QStringLiteral("Тип связи со справочником"),
         [](const F& f, const TUpgradeNode*) { return TblLookupLinkText(f.LookupLink); },
         TBL_COPY(F, c.LookupLink = s.LookupLink)},
        {QStringLiteral("Источник выбора"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? TblLookupSourceText(f.LookupSource) : UndefinedText(); },
         TBL_COPY(F, c.LookupSource = s.LookupSource)},
        {QStringLiteral("Форма справочника"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? f.LookupForm : UndefinedText(); },
         TBL_COPY(F, c.LookupForm = s.LookupForm)},
        {QStringLiteral("Связь в справочнике"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? f.LookupField : UndefinedText(); },
         TBL_COPY(F, c.LookupField = s.LookupField)},
        {QStringLiteral("Номер группы полей"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? Num(f.LookupGroup) : UndefinedText(); },
         TBL_COPY(F, c.LookupGroup = s.LookupGroup)},
        {QStringLiteral("Автозаброс новых значений"),
         [](const F& f, const TUpgradeNode*) {
             // The setting applies to link types 1 to 3; type 4, for example, reads as undefined
             // just as type 0 does.
             return f.LookupLink >= 1 && f.LookupLink <= 3 ? YesNo(f.LookupAutoFill) : UndefinedText();
         },
         TBL_COPY(F, c.LookupAutoFill = s.LookupAutoFill)},
        {QStringLiteral("Ограничение по ключу или ветка дерева"),
         [](const F& f, const TUpgradeNode*) {
             // Two kinds of missing value are kept apart: the undefined text when there is no
             // link, and an empty string when the link has a source that does not use this
             // setting.
             if (!f.LookupLink)
                 return UndefinedText();
             // The mark follows the restriction directly, so "10" with the prefix flag reads
             // "10(по префиксу)". As the text shows both members, the copy takes both.
             return f.LookupSource == 0
                        ? f.LookupRestrict + (f.LookupPrefix ? QStringLiteral("(по префиксу)") : QString())
                        : QString();
         },
         TBL_COPY(F, c.LookupRestrict = s.LookupRestrict; c.LookupPrefix = s.LookupPrefix)},
        {QStringLiteral("Выражение для фильтра справочника"),
         [](const F& f, const TUpgradeNode*) {
             // For sources 1 and 2 the same member is shown by the partner code and macro
             // parameter entries, so it must stay empty here.
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 0 ? f.LookupFilter : QString();
         },
         TBL_COPY(F, c.LookupFilter = s.LookupFilter)},
        // The first letter is a Latin C, as the stored trees have it.
        {QStringLiteral("Cообщение о несоответствии записи фильтру"),
         [](const F& f, const TUpgradeNode*) {
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 0 ? f.LookupMessage : QString();
         },
         TBL_COPY(F, c.LookupMessage = s.LookupMessage)},
        {QStringLiteral("Серверный фильтр"),
         [](const F& f, const TUpgradeNode*) {
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 0 ? f.LookupServerFilter : QString();
         },
         TBL_COPY(F, c.LookupServerFilter = s.LookupServerFilter)},
        {QStringLiteral("Скрыть кнопку 'правка'"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? YesNo(f.LookupHideEdit) : UndefinedText(); },
         TBL_COPY(F, c.LookupHideEdit = s.LookupHideEdit)},
        {QStringLiteral("Выражение для типа документа"),
         [](const F& f, const TUpgradeNode*) {
             // This is the member the key restriction entry shows for source 0. LookupPrefix is
             // neither shown nor copied here, as the prefix mark goes with source 0.
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 1 ? f.LookupRestrict : QString();
         },
         TBL_COPY(F, c.LookupRestrict = s.LookupRestrict)},
        {QStringLiteral("Выражение для кода партнера"),
         [](const F& f, const TUpgradeNode*) {
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 1 ? f.LookupFilter : QString();
         },
         TBL_COPY(F, c.LookupFilter = s.LookupFilter)},
        {QStringLiteral("Выражение для заголовка"),
         [](const F& f, const TUpgradeNode*) {
             // Source 2 reads as undefined here, not as an empty string as in the neighbouring
             // entries. Sources 0 and 1 both show the caption.
             return !f.LookupLink || f.LookupSource == 2 ? UndefinedText() : f.LookupCaption;
         },
         TBL_COPY(F, c.LookupCaption = s.LookupCaption)},
        {QStringLiteral("Параметры запроса"),
         [](const F& f, const TUpgradeNode*) {
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 2 ? f.LookupRestrict : QString();
         },
         TBL_COPY(F, c.LookupRestrict = s.LookupRestrict)},
        {QStringLiteral("Макропараметры запроса"),
         [](const F& f, const TUpgradeNode*) {
             return !f.LookupLink ? UndefinedText() : f.LookupSource == 2 ? f.LookupFilter : QString();
         },
         TBL_COPY(F, c.LookupFilter = s.LookupFilter)},
        {QStringLiteral("Учитывать ограничение по ключу при проверке"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? YesNo(f.LookupRestrictCheck) : UndefinedText(); },
         TBL_COPY(F, c.LookupRestrictCheck = s.LookupRestrictCheck)},
        {QStringLiteral("Учитывать фильтр при проверке"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? YesNo(f.LookupFilterCheck) : UndefinedText(); },
         TBL_COPY(F, c.LookupFilterCheck = s.LookupFilterCheck)},
        {QStringLiteral("Учитывать серверный фильтр при проверке"),
         [](const F& f, const TUpgradeNode*) { return f.LookupLink ? YesNo(f.LookupServerFilterCheck) : UndefinedText(); },
         TBL_COPY(F, c.LookupServerFilterCheck = s.LookupServerFilterCheck)},
    };
    return props;
}

// Works on one additional link, the object ExtraLookupOfNode returns. GroupNo, Form and Field also
// make up the link node's text through ExtraLinkText. The copies write the object only, and
// RebuildElementNode renews just the children, so the text has to be set separately; TblSyncNode
// compares links by it.
const TTblNodeProps<TImportedLookup>& ExtraLookupNodeProps()
{
    using L = TImportedLookup;
    // Unlike the field's own lookup, these getters need no test for a missing link, because the
    // object exists only where there is a link to describe.
    static const TTblNodeProps<L> props{
        {QStringLiteral("Источник выбора"), [](const L& l, const TUpgradeNode*) { return TblLookupSourceText(l.Source); },
         TBL_COPY(L, c.Source = s.Source)},
        {QStringLiteral("Номер группы полей"), [](const L& l, const TUpgradeNode*) { return Num(l.GroupNo); },
         TBL_COPY(L, c.GroupNo = s.GroupNo)},
        {QStringLiteral("Форма справочника"), [](const L& l, const TUpgradeNode*) { return l.Form; },
         TBL_COPY(L, c.Form = s.Form)},
        {QStringLiteral("Связь в справочнике"), [](const L& l, const TUpgradeNode*) { return l.Field; },
         TBL_COPY(L, c.Field = s.Field)},
        {QStringLiteral("Учитывать собственную связь со справочником"),
         [](const L& l, const TUpgradeNode*) { return YesNo(l.UseOwnLink); }, TBL_COPY(L, c.UseOwnLink = s.UseOwnLink)},
        {QStringLiteral("При отсутствии значения в справочнике"),
         [](const L& l, const TUpgradeNode*) { return TblFillModeText(l.OnAbsent); },
         TBL_COPY(L, c.OnAbsent = s.OnAbsent)},
    };
    return props;
}

// Entry 0 is the name by which TblSyncNode pairs indexes, so copying it changes which index this
// one is matched with. Primary and Unique are two separate flags, and copying one does not adjust
// the other.
const TTblNodeProps<TTblIndex>& IndexNodeProps()
{
    using I = TTblIndex;
    // KeyIsExpression is the one flag shown reversed. Its copy must not reverse it as well, or the
    // target would end up with the opposite of the source.
    static const TTblNodeProps<I> props{
        {QStringLiteral("Имя индекса"), [](const I& i, const TUpgradeNode*) { return i.IndexName; },
         TBL_COPY(I, c.IndexName = s.IndexName)},
        {QStringLiteral("Описание"), [](const I& i, const TUpgradeNode*) { return i.Caption; },
         TBL_COPY(I, c.Caption = s.Caption)},
        {QStringLiteral("Список полей"), [](const I& i, const TUpgradeNode*) { return i.KeyFields; },
         TBL_COPY(I, c.KeyFields = s.KeyFields)},
        {QStringLiteral("Первичный"), [](const I& i, const TUpgradeNode*) { return YesNo(i.Primary); },
         TBL_COPY(I, c.Primary = s.Primary)},
        {QStringLiteral("Уникальный"), [](const I& i, const TUpgradeNode*) { return YesNo(i.Unique); },
         TBL_COPY(I, c.Unique = s.Unique)},
        {QStringLiteral("Сообщение о нарушении уникальности"), [](const I& i, const TUpgradeNode*) { return i.UniqueMessage; },
         TBL_COPY(I, c.UniqueMessage = s.UniqueMessage)},
        {QStringLiteral("Нечувствительный к регистру"), [](const I& i, const TUpgradeNode*) { return YesNo(i.CaseInsensitive); },
         TBL_COPY(I, c.CaseInsensitive = s.CaseInsensitive)},
        {QStringLiteral("Имя составного индексного файла"), [](const I& i, const TUpgradeNode*) { return i.IndexFile; },
         TBL_COPY(I, c.IndexFile = s.IndexFile)},
        // The stored flag says the key is an expression; the caption asks
        // whether it is a list of fields.
        {QStringLiteral("Ключ задается списком полей"),
         [](const I& i, const TUpgradeNode*) { return YesNo(!i.KeyIsExpression); },
         TBL_COPY(I, c.KeyIsExpression = s.KeyIsExpression)},
        {QStringLiteral("Не открывать таблицу при отсут. индекса и запрете на созд. индекса"),
         [](const I& i, const TUpgradeNode*) { return YesNo(i.NoOpenWithout); },
         TBL_COPY(I, c.NoOpenWithout = s.NoOpenWithout)},
    };
    return props;
}

const TTblNodeProps<TTblTrigger>& TriggerNodeProps()
{
    using T = TTblTrigger;
    // The flag numbers run against the order of the entries: entry 1 uses Flag3 and entry 2 uses
    // Flag2. The getter and the copy of an entry must name the same flag, or copying would leave
    // the shown difference in place.
    static const TTblNodeProps<T> props{
        {QStringLiteral("Имя триггера"), [](const T& t, const TUpgradeNode*) { return t.TriggerName; },
         TBL_COPY(T, c.TriggerName = s.TriggerName)},
        {QStringLiteral("Создавать триггер при создании таблицы"), [](const T& t, const TUpgradeNode*) { return YesNo(t.Flag3); },
         TBL_COPY(T, c.Flag3 = s.Flag3)},
        {QStringLiteral("Создавать триггер на временной таблице"), [](const T& t, const TUpgradeNode*) { return YesNo(t.Flag2); },
         TBL_COPY(T, c.Flag2 = s.Flag2)},
    };
    return props;
}
