#include "masters/QryMasterNodes.h"

#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "queries/QueryInfo.h"

namespace QryCaption {
const QString Params = QStringLiteral("Параметры");
const QString MacroParams = QStringLiteral("Макропараметры");
const QString Fields = QStringLiteral("Поля");
const QString Columns = QStringLiteral("Колонки");
const QString Buttons = QStringLiteral("Кнопки");
const QString SqlText = QStringLiteral("Текст запроса");
const QString PrevColumn = QStringLiteral("Предыдущая колонка");
const QString ColumnWidth = QStringLiteral("Ширина колонки");
} // namespace QryCaption

const QStringList& QryPropertyCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Псевдоним запроса"),
        QStringLiteral("Группа"),
        QStringLiteral("База данных"),
        QStringLiteral("Описание"),
        QStringLiteral("Тип запроса"),
        QStringLiteral("Имя хранимой процедуры"),
        QStringLiteral("Результат запроса"),
        QStringLiteral("Вызов табл. формы по кнопке \"Правка\""),
        QryCaption::SqlText,
        QStringLiteral("Редактируемый запрос"),
        QStringLiteral("Кешировать изменения"),
        QStringLiteral("Использовать как справочник"),
        QStringLiteral("Запрос на изменение"),
        QStringLiteral("Запрос на добавление"),
        QStringLiteral("Запрос на удаление"),
        QStringLiteral("Фиксированные колонки"),
        QStringLiteral("Рисовать дерево"),
        QStringLiteral("Ключевое поле"),
        QStringLiteral("Отображаемое поле"),
        QStringLiteral("Поле группировки"),
        QStringLiteral("Код группы верхнего уровня"),
        QStringLiteral("Разделитель в обозначении"),
        QStringLiteral("Заголовок 1"),
        QStringLiteral("Заголовок 2"),
        QStringLiteral("Запрос для дерева"),
        QryCaption::Params,
        QryCaption::MacroParams,
        QryCaption::Fields,
        QryCaption::Columns,
        QryCaption::Buttons,
    };
    return captions;
}

const QStringList& QryParamCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Имя"),      QStringLiteral("Тип"),      QStringLiteral("Длина"),
        QStringLiteral("Направление"), QStringLiteral("Значение"), QStringLiteral("Описание"),
    };
    return captions;
}

const QStringList& QryMacroParamCaptions()
{
    static const QStringList captions = {QStringLiteral("Значение"), QStringLiteral("Описание")};
    return captions;
}

const QStringList& QryFieldCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Имя"),
        QStringLiteral("Тип поля"),
        QStringLiteral("Десятичная точность"),
        QStringLiteral("Описание поля"),
        QStringLiteral("Уникальное поле"),
        QStringLiteral("Подводить итог"),
        QStringLiteral("Поле не должно быть пустым"),
        QStringLiteral("Значение по умолчанию"),
        QStringLiteral("Место"),
        QStringLiteral("Включать поле в условия поиска"),
    };
    return captions;
}

const QStringList& QryColumnCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Название колонки"),
        QStringLiteral("Тип поля"),
        QStringLiteral("Имя поля таблицы"),
        QStringLiteral("Запрет редактирования колонки"),
        QStringLiteral("Выражение для вычисляемого поля"),
        QStringLiteral("Длина вычисляемого поля"),
        QStringLiteral("Тип вычисляемого поля"),
        QStringLiteral("Псевдоним справочной таблицы"),
        QStringLiteral("Ключевые поля в текущей таблице"),
        QStringLiteral("Ключевые поля в справочной таблице"),
        QStringLiteral("Поле результата в справочной таблице"),
        QryCaption::ColumnWidth,
        QStringLiteral("Выравнивание колонки"),
        QStringLiteral("Заголовок колонки"),
        QStringLiteral("Выравнивание заголовка колонки"),
        QStringLiteral("Основной шаблон для просмотра"),
        QStringLiteral("Шаблон для просмотра нулевых значений"),
        QStringLiteral("Шаблон для просмотра отриц. значений"),
        QStringLiteral("Шаблон для редактирования"),
        QStringLiteral("Выводить в режиме подбора из справочника"),
        QStringLiteral("Скрыть в режиме редактирования таблицы"),
        QStringLiteral("Контроль уникальности"),
        QStringLiteral("Контроль на попадание в диапазон"),
        QStringLiteral("Контроль на истинность выражения"),
        QStringLiteral("Источник выбора"),
        QStringLiteral("Тип связи со справочником"),
        QStringLiteral("Форма справочника"),
        QStringLiteral("Связь в справочнике"),
        QStringLiteral("Номер группы полей"),
        QStringLiteral("Автозаброс новых значений"),
        QStringLiteral("Выражение для ограничения справочника по ключу"),
        QStringLiteral("Выражение для фильтра справочника"),
        QStringLiteral("Выражение для типа документа"),
        QStringLiteral("Выражение для кода партнера"),
        QStringLiteral("Параметры запроса"),
        QStringLiteral("Макропараметры запроса"),
        QStringLiteral("Реакция на вызов справочника"),
        QStringLiteral("Реакция на изменение значения поля"),
        QStringLiteral("Контроль валидности введенного значения"),
        QStringLiteral("Обработка вычисляемого поля"),
        QStringLiteral("Имя для вычисляемого поля"),
        QryCaption::PrevColumn,
    };
    return captions;
}

const QStringList& QryButtonCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Идентификатор"),
        QStringLiteral("Подсказка для кнопки"),
        QStringLiteral("Имя бизнес-процедуры"),
        QStringLiteral("Не показывать кнопку"),
        QStringLiteral("Количество изображений"),
        QStringLiteral("Пункт меню"),
        QStringLiteral("Тип наследования"),
        QStringLiteral("Изображение на кнопке"),
    };
    return captions;
}

TQryGroup QryGroupOfCaption(const QString& caption)
{
    if (caption == QryCaption::Params)
        return TQryGroup::Params;
    if (caption == QryCaption::MacroParams)
        return TQryGroup::MacroParams;
    if (caption == QryCaption::Fields)
        return TQryGroup::Fields;
    if (caption == QryCaption::Columns)
        return TQryGroup::Columns;
    if (caption == QryCaption::Buttons)
        return TQryGroup::Buttons;
    return TQryGroup::None;
}

TQryGroup QryElementGroup(const TUpgradeNode* node)
{
    if (!node)
        return TQryGroup::None;
    const TUpgradeNode* group = node->Level() == 2 ? node->Parent() : node->Level() == 3 ? node->Parent()->Parent()
                                                                                       : nullptr;
    return group ? QryGroupOfCaption(group->Text()) : TQryGroup::None;
}

bool QryGroupBoundToText(TQryGroup group)
{
    return group == TQryGroup::Params || group == TQryGroup::MacroParams || group == TQryGroup::Fields;
}

TQueryInfo* QueryOfNode(TUpgradeNode* node)
{
    TUpgradeNode* object = GetObjectNode(node);
    return object ? static_cast<TQueryInfo*>(object->Data()) : nullptr;
}

TTfColumnTitle QryColumnTitle(const TTfColumn& column)
{
    return TTfColumnTitle{column.ColumnKind, column.FieldName, column.CalcName, column.Caption};
}

QString QryColumnKey(const TTfColumn& column)
{
    return column.ColumnKind == 0 ? column.FieldName : TfColumnTitleText(QryColumnTitle(column));
}

QString QryElementNodeText(TQryGroup group, void* element, int position)
{
    switch (group) {
    case TQryGroup::Params:
        return static_cast<TQueryParam*>(element)->Name;
    case TQryGroup::MacroParams:
        return QStringLiteral("Параметр ") + QString::number(position + 1);
    case TQryGroup::Fields:
        return static_cast<TFieldDesc*>(element)->Name;
    case TQryGroup::Columns:
        return TfColumnTitleText(QryColumnTitle(*static_cast<TTfColumn*>(element)));
    case TQryGroup::Buttons:
        return static_cast<TTfToolItem*>(element)->Hint;
    case TQryGroup::None:
        break;
    }
    return QString();
}

namespace {

void AddPlainNodes(TUpgradeNode* parent, const QStringList& captions)
{
    TUpgradeTree* tree = parent->Tree();
    tree->ReserveChildren(parent, static_cast<int>(captions.size()));
    for (const QString& c : captions)
        tree->AddChild(parent, c);
}

template <class C>
void AddElements(TUpgradeNode* groupNode, TQryGroup group, const C& items, bool markAll)
{
    TUpgradeTree* tree = groupNode->Tree();
    int position = 0;
    for (const auto& item : items) {
        TUpgradeNode* node = tree->AddChild(groupNode, QryElementNodeText(group, item.get(), position), item.get());
        if (markAll)
            node->SetState(nsNew);
        AddElementPropertyNodesQry(node);
        ++position;
    }
}

bool IsTextProperty(int position)
{
    return position == qpSql || position == qpModifySql || position == qpInsertSql || position == qpDeleteSql ||
           position == qpTreeQuery;
}

} // namespace

TUpgradeNode* AddQueryNode(TUpgradeTree& tree, TQueryInfo* info, bool markAll, bool deferred)
{
    TUpgradeNode* node = tree.AddChild(nullptr, info->Group + QLatin1Char('.') + info->Alias, info);
    if (markAll)
        node->SetState(nsNew);
    if (!deferred || !tree.DeferChildren(node))
        AddPropertyNodesQry(node, info, markAll);
    return node;
}

void AddPropertyNodesQry(TUpgradeNode* queryNode, TQueryInfo* info, bool markAll)
{
    const QStringList& captions = QryPropertyCaptions();
    TUpgradeTree* tree = queryNode->Tree();
    tree->ReserveChildren(queryNode, static_cast<int>(captions.size()));
    for (int i = 0; i < captions.size(); ++i) {
        if (IsTextProperty(i))
            AddFlaggedNode(queryNode, captions.at(i), true, true, true, true);
        else
            tree->AddChild(queryNode, captions.at(i));
    }
    for (int i = qpParams; i <= qpButtons; ++i)
        AddGroupNodesQry(queryNode->Child(i), info, markAll);
}

void AddGroupNodesQry(TUpgradeNode* groupNode, TQueryInfo* info, bool markAll)
{
    if (!groupNode || !info)
        return;
    const TQryGroup group = QryGroupOfCaption(groupNode->Text());
    switch (group) {
    case TQryGroup::Params:
        AddElements(groupNode, group, info->Params, markAll);
        break;
    case TQryGroup::MacroParams:
        AddElements(groupNode, group, info->MacroParams, markAll);
        break;
    case TQryGroup::Fields:
        AddElements(groupNode, group, info->Fields, markAll);
        break;
    case TQryGroup::Columns:
        AddElements(groupNode, group, info->Columns, markAll);
        break;
    case TQryGroup::Buttons:
        AddElements(groupNode, group, info->ToolBar, markAll);
        break;
    case TQryGroup::None:
        break;
    }
}

void AddElementPropertyNodesQry(TUpgradeNode* elementNode)
{
    switch (QryElementGroup(elementNode)) {
    case TQryGroup::Params:
        AddPlainNodes(elementNode, QryParamCaptions());
        break;
    case TQryGroup::MacroParams:
        AddPlainNodes(elementNode, QryMacroParamCaptions());
        break;
    case TQryGroup::Fields:
        AddPlainNodes(elementNode, QryFieldCaptions());
        break;
    case TQryGroup::Columns:
        AddPlainNodes(elementNode, QryColumnCaptions());
        break;
    case TQryGroup::Buttons: {
        const QStringList& captions = QryButtonCaptions();
        elementNode->Tree()->ReserveChildren(elementNode, static_cast<int>(captions.size()));
        for (int i = 0; i < captions.size(); ++i) {
            if (i == 2)
                AddFlaggedNode(elementNode, captions.at(i), true, true, true, false);
            else
                elementNode->Tree()->AddChild(elementNode, captions.at(i));
        }
        break;
    }
    case TQryGroup::None:
        break;
    }
}
