/*
 * Builds the property tables through which the parts of a table form are shown and updated one
 * setting at a time: the form itself, trees, columns, conditions, totals, sort orders, buttons and
 * colour groups. An entry holds a caption, a function that turns the setting into text and, where
 * the setting can be taken over singly, a function that copies it from a source record into a
 * target. Entries without a copy function only show a count, a summary or a neighbour's name. Each
 * accessor builds its table on the first call and afterwards returns the same constant object, so
 * the functions in it must work from their arguments alone.
 */
#include "masters/TfMasterProps.h"
#include "masters/MasterTexts.h"

#include "masters/TfMasterNodes.h"
#include "tableforms/FieldTypeNames.h"
#include "tableforms/TfInfo.h"
#include "platform/ShortCut.h"
#include "masters/DisplayTexts.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"

namespace {


// Stands for a setting that applies but was left blank, while UndefinedText() is used where the
// setting does not apply at all. Only a string of zero length is replaced: one made of spaces is
// returned as it is.
QString OrNoneText(const QString& text) { return text.isEmpty() ? QStringLiteral("<нет>") : text; }
// The words are feminine to agree with captions such as "Реакция" and "Обработка". The column's
// validation entry has the masculine caption "Контроль" and therefore spells out its own pair
// instead of calling this.
QString Special(bool value) { return value ? QStringLiteral("Специальная") : QStringLiteral("Обычная"); }
// Used for the column's business-procedure flags, whose captions are feminine too. The wording
// differs from Special(), so the two kinds of event flag stay distinguishable in the text.
QString Switched(bool value) { return value ? QStringLiteral("Включена") : QStringLiteral("Выключена"); }
// The text functions receive a const node but GetPrecedingItemText takes a non-const pointer,
// hence the cast. The result depends on where the node stands in the tree and not on the record,
// which is why the entries built on it have no copy function.
QString Prev(const TUpgradeNode* node) { return GetPrecedingItemText(const_cast<TUpgradeNode*>(node)); }

// A packed group number: v >= 0 is the group v sorted by name, v < 0 the
// group -v-1 sorted by code.
int GroupNumber(int32_t v) { return v >= 0 ? v : -v - 1; }

// Makes a captureless lambda where c is the target and s the source. The body is variadic so that
// commas inside it survive the preprocessor, and several assignments may be given, separated by
// semicolons; the last one needs none because the macro adds it. Fields that make up one displayed
// setting should be assigned in the same body, otherwise the target would be left with a mixture
// of old and new values.
#define TF_COPY(Type, ...) [](Type& c, const Type& s) { __VA_ARGS__; }
// Makes a captureless lambda that renders record r, with node at hand for texts that depend on the
// tree. The explicit QString return type lets bodies with several return statements mix literals
// and strings. The void casts silence unused-parameter warnings, since many bodies need only one
// of the two. The body must return on each path, and its final semicolon comes from the macro.
#define TF_TEXT(Type, ...) [](const Type& r, const TUpgradeNode* node) -> QString { (void)r; (void)node; __VA_ARGS__; }

} // namespace

// Turns the two low bits of the filter flags into one of three phrases; higher bits have no effect
// on the text. The order of the tests matters because bit 2 outranks bit 1: flags 2 and 3 both
// give the "ask" phrase, 1 gives the server filter without asking, and 0 gives the program filter.
QString TfServerFilterText(int flags)
{
    // Must come first: with flags = 3 the next test would match as well and hide the fact that
    // conditions are asked for.
    if (flags & 2)
        return QStringLiteral("Запрашивать условия для серверного фильтра");
    // Reached only with bit 2 clear, so here bit 1 alone decides between a server filter and a
    // program one.
    if (flags & 1)
        return QStringLiteral("Условия не запрашивать, фильтр серверный");
    // Both bits are clear, for example flags = 0, or 4, where only an unexamined bit is set.
    return QStringLiteral("Условия не запрашивать, фильтр программный");
}

// Repacks the form's key restriction into the structure that LookupKeysText understands, so the
// wording of a restriction stays in that one function. The form itself is only read; the text
// comes from a local copy.
QString TfRestrictText(const TTfInfo& info)
{
    const TRestrictInfo& r = info.Restrict;
    TLookupKeysTitle keys;
    // Copies all the slots and not just the used ones; Count, set below, says how many are
    // meaningful. The arrays in TLookupKeysTitle must therefore have room for at least MaxKeys
    // entries, and raising MaxKeys means checking them too.
    for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
        keys.Fields[i] = r.KeyFields[std::size_t(i)];
        keys.Values[i] = r.KeyVals[std::size_t(i)];
    }
    // Without the count, the slots in use could not be told from the spare ones that the loop
    // copied along with them.
    keys.Count = r.NumKeyFields;
    // The flag is normalised to 0 or 1, as is the next one, so any non-zero stored value gives the
    // same title.
    keys.ByPrefix = r.CheckPrefix ? 1 : 0;
    keys.HideKeyColumns = r.HideKeyColumns ? 1 : 0;
    return LookupKeysText(keys);
}

// Properties of the form's own settings, followed by one summary entry for each group of child
// items. The summaries exist for display; items inside those groups are described by the other
// accessors below.
const TTblNodeProps<TTfInfo>& TfFormNodeProps()
{
    using T = TTfInfo;
    // Built once, on the first call, and alive until the program ends, so callers may keep the
    // reference. Print forms and reports are counted from the node's children, and a null node or
    // one without children gives "нет"; the later groups are counted from the record. Events count
    // only when they have text: five events of which two are filled in give "Событий - 2". Buttons
    // and colours go through their own counting helpers, so their numbers need not equal the raw
    // list sizes.
    static const TTblNodeProps<T> props{
        {QStringLiteral("Псевдоним табличной формы"), TF_TEXT(T, return r.Alias), TF_COPY(T, c.Alias = s.Alias)},
        {QStringLiteral("Таблица базы данных"), TF_TEXT(T, return r.TblAlias), TF_COPY(T, c.TblAlias = s.TblAlias)},
        {QStringLiteral("Заголовок табличной формы"), TF_TEXT(T, return r.Caption), TF_COPY(T, c.Caption = s.Caption)},
        {QStringLiteral("Использование в качестве справочника"), TF_TEXT(T, return YesNo(r.CanLookup != 0)),
         TF_COPY(T, c.CanLookup = s.CanLookup)},
        {QStringLiteral("Ограничение по ключу"), TF_TEXT(T, return TfRestrictText(r)),
         TF_COPY(T, c.Restrict.Assign(s.Restrict))},
        {QStringLiteral("Число фиксированных колонок"), TF_TEXT(T, return Num(r.FixedColumns)),
         TF_COPY(T, c.FixedColumns = s.FixedColumns)},
        {QStringLiteral("Псевдоним экранной формы"), TF_TEXT(T, return r.ScreenForms),
         TF_COPY(T, c.ScreenForms = s.ScreenForms)},
        {QStringLiteral("При открытии запрашивать условия фильтрации для серверного фильтра"),
         TF_TEXT(T, return TfServerFilterText(r.FilterFlags)), TF_COPY(T, c.FilterFlags = s.FilterFlags)},
        // Stored as "load every field": shown the other way round.
        {QStringLiteral("При открытии заполнять значениями поля из таблицы только присутствующие в табличной форме"),
         TF_TEXT(T, return r.LoadAllFields ? YesNo(false) : YesNo(true)), TF_COPY(T, c.LoadAllFields = s.LoadAllFields)},
        {QStringLiteral("Режим совместимости с 10 версией для полей, вычисляемых по другой таблице"),
         TF_TEXT(T, return YesNo(r.LookupCompat)), TF_COPY(T, c.LookupCompat = s.LookupCompat)},
        {QStringLiteral("Поиск и фильтр по всем колонкам"), TF_TEXT(T, return YesNo(r.FilterAllColumns)),
         TF_COPY(T, c.FilterAllColumns = s.FilterAllColumns)},
        {TfCaption::PrintForms,
         TF_TEXT(T, return node && node->Count() ? QStringLiteral("Печатных форм - ") + Num(node->Count())
                                                 : QStringLiteral("Печатных форм - нет")),
         TF_COPY(T, c.PrintForms = s.PrintForms)},
        {TfCaption::Reports,
         TF_TEXT(T, return node && node->Count() ? QStringLiteral("Шаблонов отчетов - ") + Num(node->Count())
                                                 : QStringLiteral("Шаблонов отчетов - нет")),
         TF_COPY(T, c.ReportTemplates = s.ReportTemplates)},
        {QStringLiteral("Поле с датой события"), TF_TEXT(T, return r.Calendar.DateField),
         TF_COPY(T, c.Calendar.DateField = s.Calendar.DateField)},
        {QStringLiteral("Идентификатор справки"), TF_TEXT(T, return r.HelpId), TF_COPY(T, c.HelpId = s.HelpId)},
        {QStringLiteral("Поле с расшифровкой"), TF_TEXT(T, return r.MemoField), TF_COPY(T, c.MemoField = s.MemoField)},
        {QStringLiteral("Заголовок расшифровки"), TF_TEXT(T, return r.MemoCaption),
         TF_COPY(T, c.MemoCaption = s.MemoCaption)},
        {QStringLiteral("Вычисление итогов"),
         TF_TEXT(T, return r.TotalsByLoop ? QStringLiteral("Цикл") : QStringLiteral("SQL")),
         TF_COPY(T, c.TotalsByLoop = s.TotalsByLoop)},
        // The groups are replaced whole, never as a property.
        {TfCaption::Trees, TF_TEXT(T, return QStringLiteral("Деревьев - ") + Num(r.Trees.Count()))},
        {TfCaption::Events, TF_TEXT(T, int n = 0; for (const TTfEvent& e : r.Events) n += e.Text.isEmpty() ? 0 : 1;
                                    return QStringLiteral("Событий - ") + Num(n))},
        {TfCaption::Columns, TF_TEXT(T, return QStringLiteral("Колонок - ") + Num(r.Columns.Count()))},
        {TfCaption::Conds, TF_TEXT(T, return QStringLiteral("Условий - ") + Num(r.Conds.Count()))},
        {TfCaption::Totals, TF_TEXT(T, return QStringLiteral("Итогов - ") + Num(r.Totals.Count()))},
        {TfCaption::Orders, TF_TEXT(T, return QStringLiteral("Сортировок - ") + Num(r.Orders.Count()))},
        {TfCaption::Buttons, TF_TEXT(T, return QStringLiteral("Кнопок - ") + Num(TfListedButtonCount(r)))},
        {TfCaption::Colors, TF_TEXT(T, return QStringLiteral("Раскрасок - ") + Num(TfUsedColorCount(r)))},
    };
    return props;
}

// Properties of one tree of the form. Mode decides which of them have a meaning: with 0 most show
// UndefinedText(), while 1 and 2 each have settings of their own. GroupRefField serves both, as
// the group code in mode 1 and as the reference to the group in mode 2.
const TTblNodeProps<TTreeInfoItem>& TfTreeNodeProps()
{
    using T = TTreeInfoItem;
    // Only the text functions test Mode; apart from the group code, the copy functions assign
    // without looking at it. StartGroup packs two settings: 3 reads as group 3 by name, and -4 as
    // group -(-4)-1 = 3 by code. The offset of one lets group 0 be sorted by code too, stored as
    // -1. Its two entries therefore merge into the target's value instead of overwriting it. The
    // two prohibition entries show the reverse of the stored AllowAddEdit and AllowMove, yet copy
    // them unchanged.
    static const TTblNodeProps<T> props{
        {QStringLiteral("Наименование дерева"), TF_TEXT(T, return r.TreeName), TF_COPY(T, c.TreeName = s.TreeName)},
        {QStringLiteral("Режим дерева"), TF_TEXT(T, return TreeModeText(r.Mode)), TF_COPY(T, c.Mode = s.Mode)},
        {QStringLiteral("Поле с собственным кодом"), TF_TEXT(T, return r.Mode ? r.CodeField : UndefinedText()),
         TF_COPY(T, c.CodeField = s.CodeField)},
        // The group code lives in the field of the new tree's mode.
        {QStringLiteral("Поле с кодом группы"),
         TF_TEXT(T, return r.Mode == 2 ? r.GroupCodeFields : r.Mode == 1 ? r.GroupRefField : UndefinedText()),
         [](T& c, const T& s) {
             // The source's mode picks the field, since the target may still hold another mode
             // when this property is copied. With s.Mode = 2 and c.Mode = 1 only GroupCodeFields
             // is written, and it is shown once the mode itself has been copied. With s.Mode = 0
             // nothing is written, which matches the undefined text shown for such a tree.
             if (s.Mode == 2)
                 c.GroupCodeFields = s.GroupCodeFields;
             else if (s.Mode == 1)
                 c.GroupRefField = s.GroupRefField;
         }},
        {QStringLiteral("Поле с названием группы"), TF_TEXT(T, return r.Mode ? r.NameField : UndefinedText()),
         TF_COPY(T, c.NameField = s.NameField)},
        {QStringLiteral("Заголовок \"Все группы\""), TF_TEXT(T, return r.Mode ? OrNoneText(r.AllGroupsCaption) : UndefinedText()),
         TF_COPY(T, c.AllGroupsCaption = s.AllGroupsCaption)},
        {QStringLiteral("Заголовок \"По группам\""), TF_TEXT(T, return r.Mode ? OrNoneText(r.ByGroupsCaption) : UndefinedText()),
         TF_COPY(T, c.ByGroupsCaption = s.ByGroupsCaption)},
        // Group number and sort type share one stored value.
        {QStringLiteral("Номер группы"), TF_TEXT(T, return r.Mode ? Num(GroupNumber(r.StartGroup)) : UndefinedText()),
         TF_COPY(T, c.StartGroup = ReplaceNumberKeepFlag(c.StartGroup, s.StartGroup))},
        {QStringLiteral("Тип сортировки"),
         TF_TEXT(T, return !r.Mode ? UndefinedText() : r.StartGroup < 0 ? QStringLiteral("по коду") : QStringLiteral("по имени")),
         TF_COPY(T, c.StartGroup = ReplaceFlagKeepNumber(c.StartGroup, s.StartGroup))},
        {QStringLiteral("Механизм группировки"),
         TF_TEXT(T, return !r.Mode ? UndefinedText()
                                   : r.GroupingMode ? QStringLiteral("ограничение по ключу") : QStringLiteral("фильтр")),
         TF_COPY(T, c.GroupingMode = s.GroupingMode)},
        {QStringLiteral("Код для верхней группы"), TF_TEXT(T, return r.Mode ? r.TopGroupCode : UndefinedText()),
         TF_COPY(T, c.TopGroupCode = s.TopGroupCode)},
        {QStringLiteral("Дополнительное условие отбора"), TF_TEXT(T, return r.Mode ? r.ExtCondition : UndefinedText()),
         TF_COPY(T, c.ExtCondition = s.ExtCondition)},
        {QStringLiteral("Поле с признаком группы"), TF_TEXT(T, return r.Mode == 1 ? r.GroupFlagField : UndefinedText()),
         TF_COPY(T, c.GroupFlagField = s.GroupFlagField)},
        {QStringLiteral("Поле с полным путем"),
         TF_TEXT(T, if (r.Mode != 1) return UndefinedText();
                 return r.FullPathField + (r.UpdatePath ? QStringLiteral(" обновлять пути при закрытии формы") : QString())),
         TF_COPY(T, c.FullPathField = s.FullPathField; c.UpdatePath = s.UpdatePath)},
        {QStringLiteral("Сообщение \"... уже есть такой код\""), TF_TEXT(T, return r.Mode == 1 ? r.DupCodeMessage : UndefinedText()),
         TF_COPY(T, c.DupCodeMessage = s.DupCodeMessage)},
        {QStringLiteral("Сообщение \"В группе с кодом N\""), TF_TEXT(T, return r.Mode == 1 ? r.GroupMessage : UndefinedText()),
         TF_COPY(T, c.GroupMessage = s.GroupMessage)},
        {QStringLiteral("Таблица групп"), TF_TEXT(T, return r.Mode == 2 ? r.GroupTable : UndefinedText()),
         TF_COPY(T, c.GroupTable = s.GroupTable)},
        {QStringLiteral("Поле со ссылкой на группу"), TF_TEXT(T, return r.Mode == 2 ? r.GroupRefField : UndefinedText()),
         TF_COPY(T, c.GroupRefField = s.GroupRefField)},
        {QStringLiteral("Режим фильтрации"), TF_TEXT(T, return r.Mode == 2 ? FilterModeText(r.FilterMode) : UndefinedText()),
         TF_COPY(T, c.FilterMode = s.FilterMode)},
        {QStringLiteral("Запрет редактирования групп"),
         TF_TEXT(T, return r.Mode != 2 ? UndefinedText() : r.AllowAddEdit ? QStringLiteral("нет") : QStringLiteral("да")),
         TF_COPY(T, c.AllowAddEdit = s.AllowAddEdit)},
        {QStringLiteral("Запрет перетаскивания групп"),
         TF_TEXT(T, return r.Mode != 2 ? UndefinedText() : r.AllowMove ? QStringLiteral("нет") : QStringLiteral("да")),
         TF_COPY(T, c.AllowMove = s.AllowMove)},
        {QStringLiteral("Поле с типом группы"), TF_TEXT(T, return r.Mode == 2 ? r.KindField : UndefinedText()),
         TF_COPY(T, c.KindField = s.KindField)},
        // A default mark is the description's one: the setters clear it on the other trees.
        {QStringLiteral("По умолчанию в обычном режиме"), TF_TEXT(T, return YesNo(r.GetDefaultNormal())),
         TF_COPY(T, c.SetDefaultNormal(s.GetDefaultNormal()))},
        {QStringLiteral("По умолчанию в режиме справочника"), TF_TEXT(T, return YesNo(r.GetDefaultLookup())),
         TF_COPY(T, c.SetDefaultLookup(s.GetDefaultLookup()))},
        {QStringLiteral("Отключено"), TF_TEXT(T, return YesNo(r.Off)), TF_COPY(T, c.Off = s.Off)},
        {QStringLiteral("Предыдущее дерево"), TF_TEXT(T, return Prev(node))},
    };
    return props;
}

// Properties of a column, apart from the details of its directory link, which
// TfColumnLookupNodeProps describes. Here the link appears only as a summary under
// TfCaption::Lookup.
const TTblNodeProps<TTfColumn>& TfColumnNodeProps()
{
    using C = TTfColumn;
    // Checks made of several fields are shown and copied as one property, so a message never moves
    // without its check. A range from 1 to 9 with message M gives "Задан", "1 - 9" and M on three
    // lines; when it is off, the text is "Не задан" and a line break, and stored limits stay
    // hidden. The link summary adds source, form, field and group only if LookupLink is non-zero.
    // The hyperlink reads "no" when neither the card nor the event is set, otherwise card, form
    // and event are joined by dashes.
    static const TTblNodeProps<C> props{
        // The three names make the column's caption: the master captions it anew.
        {QStringLiteral("Название колонки"), TF_TEXT(C, return r.Caption),
         TF_COPY(C, c.Caption = s.Caption; c.FieldName = s.FieldName; c.CalcName = s.CalcName)},
        {QStringLiteral("Тип поля"), TF_TEXT(C, return TfColumnKindText(r.ColumnKind)),
         TF_COPY(C, c.ColumnKind = s.ColumnKind)},
        {QStringLiteral("Имя поля таблицы"), TF_TEXT(C, return r.FieldName),
         TF_COPY(C, c.Caption = s.Caption; c.FieldName = s.FieldName; c.CalcName = s.CalcName)},
        {QStringLiteral("Запрет редактирования колонки"), TF_TEXT(C, return YesNo(r.ReadOnly)),
         TF_COPY(C, c.ReadOnly = s.ReadOnly)},
        {QStringLiteral("Выражение для вычисляемого поля"), TF_TEXT(C, return r.Formula), TF_COPY(C, c.Formula = s.Formula)},
        {QStringLiteral("Длина вычисляемого поля"), TF_TEXT(C, return Num(r.ResultLength)),
         TF_COPY(C, c.ResultLength = s.ResultLength)},
        {QStringLiteral("Тип вычисляемого поля"), TF_TEXT(C, return GetFieldTypeName(r.ResultType)),
         TF_COPY(C, c.ResultType = s.ResultType)},
        {QStringLiteral("Псевдоним справочной таблицы"), TF_TEXT(C, return r.LookupTable),
         TF_COPY(C, c.LookupTable = s.LookupTable)},
        {QStringLiteral("Ключевые поля в текущей таблице"), TF_TEXT(C, return r.KeyFields),
         TF_COPY(C, c.KeyFields = s.KeyFields)},
        {QStringLiteral("Ключевые поля в справочной таблице"), TF_TEXT(C, return r.LookupKeyFields),
         TF_COPY(C, c.LookupKeyFields = s.LookupKeyFields)},
        {QStringLiteral("Поле результата в справочной таблице"), TF_TEXT(C, return r.LookupResultField),
         TF_COPY(C, c.LookupResultField = s.LookupResultField)},
        {QStringLiteral("Ширина колонки"), TF_TEXT(C, return Num(r.Width)), TF_COPY(C, c.Width = s.Width)},
        {QStringLiteral("Выравнивание колонки"), TF_TEXT(C, return ColumnAlignmentText(r.Alignment)),
         TF_COPY(C, c.Alignment = s.Alignment)},
        {QStringLiteral("Заголовок колонки"), TF_TEXT(C, return r.Title), TF_COPY(C, c.Title = s.Title)},
        {QStringLiteral("Выравнивание заголовка колонки"), TF_TEXT(C, return AlignmentText(r.TitleAlignment)),
         TF_COPY(C, c.TitleAlignment = s.TitleAlignment)},
        {QStringLiteral("Основной шаблон для просмотра"), TF_TEXT(C, return r.DisplayFormat),
         TF_COPY(C, c.DisplayFormat = s.DisplayFormat)},
        {QStringLiteral("Шаблон для просмотра нулевых значений"), TF_TEXT(C, return r.NullFormat),
         TF_COPY(C, c.NullFormat = s.NullFormat)},
        {QStringLiteral("Шаблон для просмотра отриц. значений"), TF_TEXT(C, return r.NegativeFormat),
         TF_COPY(C, c.NegativeFormat = s.NegativeFormat)},
        {QStringLiteral("Шаблон для редактирования"), TF_TEXT(C, return r.EditFormat),
         TF_COPY(C, c.EditFormat = s.EditFormat)},
        {QStringLiteral("Показывать длинный текст в виде подсказки"), TF_TEXT(C, return YesNo(r.LongTextAsHint)),
         TF_COPY(C, c.LongTextAsHint = s.LongTextAsHint)},
        {QStringLiteral("Выводить в режиме подбора из справочника"), TF_TEXT(C, return YesNo(r.LookupVisible)),
         TF_COPY(C, c.LookupVisible = s.LookupVisible)},
        {QStringLiteral("Скрыть в режиме редактирования таблицы"), TF_TEXT(C, return YesNo(r.HiddenInEdit)),
         TF_COPY(C, c.HiddenInEdit = s.HiddenInEdit)},
        {QStringLiteral("Контроль уникальности"),
         TF_TEXT(C, return ControlModeText(r.UniqueCheck) + IgnoreBlanksSuffix(r.UniqueCheck, r.UniqueTrim ? 1 : 0) +
                           QLatin1Char('\n') + r.UniqueMessage),
         TF_COPY(C, c.UniqueCheck = s.UniqueCheck; c.UniqueTrim = s.UniqueTrim; c.UniqueMessage = s.UniqueMessage)},
        {QStringLiteral("Контроль на попадание в диапазон"),
         TF_TEXT(C, return r.RangeCheck ? QStringLiteral("Задан\n") + r.RangeFrom + QStringLiteral(" - ") + r.RangeTo +
                                              QLatin1Char('\n') + r.RangeMessage
                                        : QStringLiteral("Не задан\n")),
         TF_COPY(C, c.RangeCheck = s.RangeCheck; c.RangeFrom = s.RangeFrom; c.RangeTo = s.RangeTo;
                 c.RangeMessage = s.RangeMessage)},
        {QStringLiteral("Контроль на истинность выражения"),
         TF_TEXT(C, return r.VerifyCheck ? QStringLiteral("Задан\nФормула - ") + r.VerifyExpr +
                                               QStringLiteral("\nСообщение об ошибке - ") + r.VerifyMessage
                                         : QStringLiteral("Не задан\n")),
         TF_COPY(C, c.VerifyCheck = s.VerifyCheck; c.VerifyExpr = s.VerifyExpr; c.VerifyMessage = s.VerifyMessage)},
        // The two link groups are not single properties.
        {TfCaption::Lookup,
         TF_TEXT(C, QString text = QStringLiteral("Тип связи со справочником - ") + LookupLinkText(std::int8_t(r.LookupLink));
                 if (r.LookupLink != 0) text += QStringLiteral("\nИсточник выбора - ") + LookupSourceText(r.LookupSource) +
                                                QStringLiteral("\nФорма справочника - ") + r.LookupForm +
                                                QStringLiteral("\nСвязь в справочнике - ") + r.LookupField +
                                                QStringLiteral("\nНомер группы полей - ") + Num(r.LookupGroup);
                 return text)},
        {TfCaption::ExtraLookups,
         TF_TEXT(C, return QStringLiteral("Дополнительных связей - ") + Num(r.ImportedLookups.Count()))},
        {QStringLiteral("Реакция на вызов справочника"), TF_TEXT(C, return Special(r.LookupEvent)),
         TF_COPY(C, c.LookupEvent = s.LookupEvent)},
        {QStringLiteral("Реакция на изменение значения поля"), TF_TEXT(C, return Special(r.ChangeEvent)),
         TF_COPY(C, c.ChangeEvent = s.ChangeEvent)},
        {QStringLiteral("Контроль валидности введенного значения"),
         TF_TEXT(C, return r.ValidateEvent ? QStringLiteral("Специальный") : QStringLiteral("Обычный")),
         TF_COPY(C, c.ValidateEvent = s.ValidateEvent)},
        {QStringLiteral("Обработка вычисляемого поля"), TF_TEXT(C, return Special(r.CalcEvent)),
         TF_COPY(C, c.CalcEvent = s.CalcEvent)},
        {QStringLiteral("Имя для вычисляемого поля"), TF_TEXT(C, return r.CalcName),
         TF_COPY(C, c.Caption = s.Caption; c.FieldName = s.FieldName; c.CalcName = s.CalcName)},
        {QStringLiteral("Реакция на вызов справочника (бизнес-процедура)"), TF_TEXT(C, return Switched(r.ProcLookupEvent)),
         TF_COPY(C, c.ProcLookupEvent = s.ProcLookupEvent)},
        {QStringLiteral("Реакция на изменение значения поля (бизнес-процедура)"),
         TF_TEXT(C, return Switched(r.ProcChangeEvent)), TF_COPY(C, c.ProcChangeEvent = s.ProcChangeEvent)},
        {QStringLiteral("Проверка введенного значения (бизнес-процедура)"),
         TF_TEXT(C, return Switched(r.ProcValidateEvent)), TF_COPY(C, c.ProcValidateEvent = s.ProcValidateEvent)},
        // The place among the columns: the master moves the column itself.
        {QStringLiteral("Предыдущая колонка"), TF_TEXT(C, return Prev(node))},
        {QStringLiteral("Гиперссылка"),
         TF_TEXT(C, if (!r.HyperlinkToCard && !r.ProcHyperlinkEvent) return YesNo(false);
                 return YesNo(r.HyperlinkToCard) + QStringLiteral(" - ") + r.HyperlinkForm + QStringLiteral(" - ") +
                        (r.ProcHyperlinkEvent ? QStringLiteral("Событие") : YesNo(false))),
         TF_COPY(C, c.HyperlinkForm = s.HyperlinkForm; c.HyperlinkToCard = s.HyperlinkToCard;
                 c.ProcHyperlinkEvent = s.ProcHyperlinkEvent)},
    };
    return props;
}

// Properties of a column's directory link, working on the same TTfColumn record as
// TfColumnNodeProps. All the entries here can be copied singly, unlike the link's summary there.
const TTblNodeProps<TTfColumn>& TfColumnLookupNodeProps()
{
    using C = TTfColumn;
    // Nothing below the kind is defined without a link; most settings belong
    // to one source (0 table form, 1 document register, 2 query form), and
    // the register's and the query's texts share the stored ones.
#define TF_SOURCE(source, text) \
    TF_TEXT(C, return !r.LookupLink ? UndefinedText() : r.LookupSource == (source) ? (text) : QString())
    // TF_SOURCE tells two cases apart: no link gives UndefinedText(), a link with another source
    // gives an empty string. With source 1 and LookupRestrict = "X", the document type shows X
    // while the key restriction and the query parameters are blank. These three entries write the
    // same field, so copying one changes what the others would show after a change of source; only
    // the first also carries LookupPrefix. Automatic filling has a meaning for link kinds 1 to 3,
    // and the caption expression for sources other than 2. The macro's text argument may contain
    // commas only inside parentheses.
    static const TTblNodeProps<C> props{
        {QStringLiteral("Тип связи со справочником"), TF_TEXT(C, return LookupLinkText(std::int8_t(r.LookupLink))),
         TF_COPY(C, c.LookupLink = s.LookupLink)},
        {QStringLiteral("Источник выбора"), TF_TEXT(C, return r.LookupLink ? LookupSourceText(r.LookupSource) : UndefinedText()),
         TF_COPY(C, c.LookupSource = s.LookupSource)},
        {QStringLiteral("Форма справочника"), TF_TEXT(C, return r.LookupLink ? r.LookupForm : UndefinedText()),
         TF_COPY(C, c.LookupForm = s.LookupForm)},
        {QStringLiteral("Связь в справочнике"), TF_TEXT(C, return r.LookupLink ? r.LookupField : UndefinedText()),
         TF_COPY(C, c.LookupField = s.LookupField)},
        {QStringLiteral("Номер группы полей"), TF_TEXT(C, return r.LookupLink ? Num(r.LookupGroup) : UndefinedText()),
         TF_COPY(C, c.LookupGroup = s.LookupGroup)},
        {QStringLiteral("Автозаброс новых значений"),
         TF_TEXT(C, return r.LookupLink >= 1 && r.LookupLink <= 3 ? YesNo(r.LookupAutoFill) : UndefinedText()),
         TF_COPY(C, c.LookupAutoFill = s.LookupAutoFill)},
        {QStringLiteral("Ограничение по ключу или ветка дерева"),
         TF_SOURCE(0, r.LookupRestrict + (r.LookupPrefix ? QStringLiteral("(по префиксу)") : QString())),
         TF_COPY(C, c.LookupRestrict = s.LookupRestrict; c.LookupPrefix = s.LookupPrefix)},
        {QStringLiteral("Выражение для фильтра справочника"), TF_SOURCE(0, r.LookupFilter),
         TF_COPY(C, c.LookupFilter = s.LookupFilter)},
        // The first letter is a Latin C, as the stored trees have it.
        {QStringLiteral("Cообщение о несоответствии записи фильтру"), TF_SOURCE(0, r.LookupMessage),
         TF_COPY(C, c.LookupMessage = s.LookupMessage)},
        {QStringLiteral("Серверный фильтр"), TF_SOURCE(0, r.LookupServerFilter),
         TF_COPY(C, c.LookupServerFilter = s.LookupServerFilter)},
        {QStringLiteral("Скрыть кнопку 'правка'"), TF_TEXT(C, return r.LookupLink ? YesNo(r.LookupHideEdit) : UndefinedText()),
         TF_COPY(C, c.LookupHideEdit = s.LookupHideEdit)},
        {QStringLiteral("Выражение для заголовка"),
         TF_TEXT(C, return r.LookupLink && r.LookupSource != 2 ? r.LookupCaption : UndefinedText()),
         TF_COPY(C, c.LookupCaption = s.LookupCaption)},
        {QStringLiteral("Выражение для типа документа"), TF_SOURCE(1, r.LookupRestrict),
         TF_COPY(C, c.LookupRestrict = s.LookupRestrict)},
        {QStringLiteral("Выражение для кода партнера"), TF_SOURCE(1, r.LookupFilter),
         TF_COPY(C, c.LookupFilter = s.LookupFilter)},
        {QStringLiteral("Параметры запроса"), TF_SOURCE(2, r.LookupRestrict), TF_COPY(C, c.LookupRestrict = s.LookupRestrict)},
        {QStringLiteral("Макропараметры запроса"), TF_SOURCE(2, r.LookupFilter), TF_COPY(C, c.LookupFilter = s.LookupFilter)},
        {QStringLiteral("Учитывать ограничение по ключу при проверке"),
         TF_TEXT(C, return r.LookupLink ? YesNo(r.LookupRestrictCheck) : UndefinedText()),
         TF_COPY(C, c.LookupRestrictCheck = s.LookupRestrictCheck)},
        {QStringLiteral("Учитывать фильтр при проверке"),
         TF_TEXT(C, return r.LookupLink ? YesNo(r.LookupFilterCheck) : UndefinedText()),
         TF_COPY(C, c.LookupFilterCheck = s.LookupFilterCheck)},
        {QStringLiteral("Учитывать серверный фильтр при проверке"),
         TF_TEXT(C, return r.LookupLink ? YesNo(r.LookupServerFilterCheck) : UndefinedText()),
         TF_COPY(C, c.LookupServerFilterCheck = s.LookupServerFilterCheck)},
    };
#undef TF_SOURCE
    return props;
}

// Properties of a filter condition, split as for columns: the link to a directory has a table of
// its own in TfCondLookupNodeProps.
const TTblNodeProps<TCondItem>& TfCondNodeProps()
{
    using D = TCondItem;
    // The TfCaption::Lookup entry is just a heading here: its text is always empty and it has no
    // copy function. The entry with the same caption in the link's table carries the actual flag.
    static const TTblNodeProps<D> props{
        {QStringLiteral("Название условия"), TF_TEXT(D, return r.Caption), TF_COPY(D, c.Caption = s.Caption)},
        {QStringLiteral("Список полей"), TF_TEXT(D, return r.FieldNames), TF_COPY(D, c.FieldNames = s.FieldNames)},
        {TfCaption::Lookup, TF_TEXT(D, return QString())},
        {QStringLiteral("Реакция на вызов справочника"), TF_TEXT(D, return Special(r.LookupEvent)),
         TF_COPY(D, c.LookupEvent = s.LookupEvent)},
        {QStringLiteral("Предыдущее условие"), TF_TEXT(D, return Prev(node))},
    };
    return props;
}

// Properties of a condition's directory link. In contrast to a column, LookupLink is shown as
// plain yes or no and not as a kind of link, and no entry is specific to source 1.
const TTblNodeProps<TCondItem>& TfCondLookupNodeProps()
{
    using D = TCondItem;
// Defined anew because the lambda's parameter type is part of the expansion: the column version
// would take a TTfColumn. Undefining it after each table keeps the two definitions from clashing.
#define TF_SOURCE(source, text) \
    TF_TEXT(D, return !r.LookupLink ? UndefinedText() : r.LookupSource == (source) ? (text) : QString())
    // LookupRestriction and LookupFilter each serve two sources, as key restriction and filter for
    // source 0 and as parameters and macro parameters for source 2. RestrictByPrefix is shown and
    // copied only with the former. The caption expression is limited to source 0 here, so for
    // other sources it is blank, whereas a column also shows it for source 1.
    static const TTblNodeProps<D> props{
        {TfCaption::Lookup, TF_TEXT(D, return YesNo(r.LookupLink)), TF_COPY(D, c.LookupLink = s.LookupLink)},
        {QStringLiteral("Источник выбора"), TF_TEXT(D, return r.LookupLink ? LookupSourceText(r.LookupSource) : UndefinedText()),
         TF_COPY(D, c.LookupSource = s.LookupSource)},
        {QStringLiteral("Форма справочника"), TF_TEXT(D, return r.LookupLink ? r.LookupForm : UndefinedText()),
         TF_COPY(D, c.LookupForm = s.LookupForm)},
        {QStringLiteral("Связь в справочнике"), TF_TEXT(D, return r.LookupLink ? r.LookupField : UndefinedText()),
         TF_COPY(D, c.LookupField = s.LookupField)},
        {QStringLiteral("Выражение для ограничения справочника по ключу"),
         TF_SOURCE(0, r.LookupRestriction + (r.RestrictByPrefix ? QStringLiteral("(по префиксу)") : QString())),
         TF_COPY(D, c.LookupRestriction = s.LookupRestriction; c.RestrictByPrefix = s.RestrictByPrefix)},
        {QStringLiteral("Выражение для фильтра справочника"), TF_SOURCE(0, r.LookupFilter),
         TF_COPY(D, c.LookupFilter = s.LookupFilter)},
        {QStringLiteral("Выражение для заголовка"), TF_SOURCE(0, r.LookupCaption),
         TF_COPY(D, c.LookupCaption = s.LookupCaption)},
        {QStringLiteral("Параметры запроса"), TF_SOURCE(2, r.LookupRestriction),
         TF_COPY(D, c.LookupRestriction = s.LookupRestriction)},
        {QStringLiteral("Макропараметры запроса"), TF_SOURCE(2, r.LookupFilter), TF_COPY(D, c.LookupFilter = s.LookupFilter)},
    };
#undef TF_SOURCE
    return props;
}

// Properties of a total. The texts are the stored strings without any substitution, so an empty
// format is shown as an empty string.
const TTblNodeProps<TXTotal>& TfTotalNodeProps()
{
    using X = TXTotal;
    // The three formats are separate properties, and copying the main one leaves those for zero
    // and negative values as they were in the target. The preceding total is read from the tree,
    // so it cannot be copied into the record.
    static const TTblNodeProps<X> props{
        {QStringLiteral("Название итога"), TF_TEXT(X, return r.Name), TF_COPY(X, c.Name = s.Name)},
        {QStringLiteral("Вычисляемое выражение"), TF_TEXT(X, return r.Expression), TF_COPY(X, c.Expression = s.Expression)},
        {QStringLiteral("Основной шаблон"), TF_TEXT(X, return r.MainFormat), TF_COPY(X, c.MainFormat = s.MainFormat)},
        {QStringLiteral("Шаблон для нулевых значений"), TF_TEXT(X, return r.ZeroFormat), TF_COPY(X, c.ZeroFormat = s.ZeroFormat)},
        {QStringLiteral("Шаблон для отриц. значений"), TF_TEXT(X, return r.NegativeFormat),
         TF_COPY(X, c.NegativeFormat = s.NegativeFormat)},
        {QStringLiteral("Предыдущий итог"), TF_TEXT(X, return Prev(node))},
    };
    return props;
}

// Properties of a sort order, where Caption is the displayed name and Name the index behind it.
const TTblNodeProps<TOrder>& TfOrderNodeProps()
{
    using O = TOrder;
    // Default is assigned directly, unlike a tree's default marks, which go through setters.
    // Copying it here touches this order alone and leaves the marks of the form's other orders
    // unchanged.
    static const TTblNodeProps<O> props{
        {QStringLiteral("Наименование сортировки"), TF_TEXT(O, return r.Caption), TF_COPY(O, c.Caption = s.Caption)},
        {QStringLiteral("Имя индекса"), TF_TEXT(O, return r.Name), TF_COPY(O, c.Name = s.Name)},
        {QStringLiteral("Устанавливается по-умолчанию"), TF_TEXT(O, return YesNo(r.Default)), TF_COPY(O, c.Default = s.Default)},
        {QStringLiteral("Нужен подстрочный поиск"), TF_TEXT(O, return YesNo(r.IncSearch)),
         TF_COPY(O, c.IncSearch = s.IncSearch)},
        {QStringLiteral("Предыдущая сортировка"), TF_TEXT(O, return Prev(node))},
    };
    return props;
}

// Properties of a toolbar button, including the subordinate form it may open. An empty DetailForm
// is what marks a button without such a form.
const TTblNodeProps<TTfToolItem>& TfButtonNodeProps()
{
    using B = TTfToolItem;
    // The slave-form settings mean nothing without a slave form.
#define TF_SLAVE(text) TF_TEXT(B, return r.DetailForm.isEmpty() ? UndefinedText() : (text))
    // TF_SLAVE hides the dependent settings when DetailForm is empty, but their copy functions
    // still assign the stored values, so copying DetailForm as well makes them visible. The
    // picture is represented by a checksum, which lets two glyphs be compared as text, while the
    // copy takes the whole glyph. The shortcut appears on a second line only for a button that is
    // also a menu item, and both fields are copied together so that a menu flag never arrives with
    // the target's old shortcut.
    static const TTblNodeProps<B> props{
        {QStringLiteral("Идентификатор"), TF_TEXT(B, return r.ButtonId), TF_COPY(B, c.ButtonId = s.ButtonId)},
        {QStringLiteral("Подсказка для кнопки"), TF_TEXT(B, return r.Hint), TF_COPY(B, c.Hint = s.Hint)},
        {QStringLiteral("Имя бизнес-процедуры"), TF_TEXT(B, return TrimTrailingBlanks(BpBindingText(r.Action, -1))),
         TF_COPY(B, c.Action = s.Action)},
        {QStringLiteral("Не показывать кнопку"), TF_TEXT(B, return YesNo(r.Hidden)), TF_COPY(B, c.Hidden = s.Hidden)},
        {QStringLiteral("Количество изображений"), TF_TEXT(B, return Num(r.GlyphCount)),
         TF_COPY(B, c.GlyphCount = s.GlyphCount)},
        {QStringLiteral("Пункт меню"),
         TF_TEXT(B, return r.LocalMenu ? QStringLiteral("Да\n") + ShortCutToText(r.HotKey) : YesNo(false)),
         TF_COPY(B, c.LocalMenu = s.LocalMenu; c.HotKey = s.HotKey)},
        {QStringLiteral("Тип наследования"), TF_TEXT(B, return InheritanceText(r.Origin)), TF_COPY(B, c.Origin = s.Origin)},
        {QStringLiteral("Изображение на кнопке"), TF_TEXT(B, return QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(r.Glyph))),
         TF_COPY(B, c.Glyph = s.Glyph)},
        {QStringLiteral("Псевдоним подчиненной табличной формы"), TF_TEXT(B, return r.DetailForm),
         TF_COPY(B, c.DetailForm = s.DetailForm)},
        {QStringLiteral("Форма только для чтения"), TF_SLAVE(YesNo(r.DetailReadOnly)),
         TF_COPY(B, c.DetailReadOnly = s.DetailReadOnly)},
        {QStringLiteral("Наследовать режим от основной формы"), TF_SLAVE(YesNo(r.InheritReadOnly)),
         TF_COPY(B, c.InheritReadOnly = s.InheritReadOnly)},
        {QStringLiteral("Ключевые поля в основной табличной форме"), TF_SLAVE(r.MasterKey),
         TF_COPY(B, c.MasterKey = s.MasterKey)},
        {QStringLiteral("Ключевые поля в подчиненной табличной форме"), TF_SLAVE(r.DetailKey),
         TF_COPY(B, c.DetailKey = s.DetailKey)},
        {QStringLiteral("Заголовок подчиненной табличной формы"), TF_SLAVE(r.DetailCaption),
         TF_COPY(B, c.DetailCaption = s.DetailCaption)},
        {QStringLiteral("Скрыть, если форма открыта только для чтения"), TF_TEXT(B, return YesNo(r.HideWhenReadOnly)),
         TF_COPY(B, c.HideWhenReadOnly = s.HideWhenReadOnly)},
        {QStringLiteral("Предыдущая кнопка"), TF_TEXT(B, return Prev(node))},
    };
#undef TF_SLAVE
    return props;
}

// Properties of a colour group: whether it is active and default, what it paints and with which
// colour.
const TTblNodeProps<TCondGroup>& TfColorNodeProps()
{
    using G = TCondGroup;
    // TextColor chooses between colouring the text and colouring the background. The number of
    // conditions comes from the group record itself and not from the node's children; it is
    // display only, so copying the other properties leaves the target's conditions alone.
    static const TTblNodeProps<G> props{
        {QStringLiteral("Настройка активна"), TF_TEXT(G, return YesNo(r.Active)), TF_COPY(G, c.Active = s.Active)},
        {QStringLiteral("По умолчанию"), TF_TEXT(G, return YesNo(r.DefaultScheme)),
         TF_COPY(G, c.DefaultScheme = s.DefaultScheme)},
        {QStringLiteral("Текст/Фон"), TF_TEXT(G, return r.TextColor ? QStringLiteral("Текст") : QStringLiteral("Фон")),
         TF_COPY(G, c.TextColor = s.TextColor)},
        {QStringLiteral("Цвет"), TF_TEXT(G, return TCondGroup::ColorToText(r)), TF_COPY(G, c.Color = s.Color)},
        {TfCaption::ColorConds, TF_TEXT(G, return QStringLiteral("Условий - ") + Num(r.Count()))},
    };
    return props;
}
