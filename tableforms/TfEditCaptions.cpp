/*
 * Supplies the result-type names, the source-dependent captions of a column's lookup link, and one
 * shared set of captions. Because the shared set is const, a page that needs
 * SetLookupSourceCaptions must call it on its own copy.
 */
#include "tableforms/TfEditCaptions.h"

QString TTfEditCaptions::CalcTypeText(int code) const
{
    switch (code) {
    case 0: return QStringLiteral("Числовой");
    case 1: return QStringLiteral("Символьный");
    case 2: return QStringLiteral("Дата");
    case 3: return QStringLiteral("Логический");
    case 4: return QStringLiteral("Специальный");
    default: return QStringLiteral("???");
    }
}

void TTfEditCaptions::SetLookupSourceCaptions(int source)
{
    if (source == 1) {
        TabSheet3 = QStringLiteral("Выражение для типа документа");
        TabSheet4 = QStringLiteral("Выражение для кода партнера");
        LinkTfLabel.clear();
        LinkFieldLabel = QStringLiteral("Элемент массива общих мест:");
    } else if (source == 2) {
        // The tab captions are left alone here, so going from source 1 to 2 keeps the document
        // registry's two tab texts.
        LinkTfLabel = QStringLiteral("Псевдоним запросной формы:");
        LinkFieldLabel = QStringLiteral("Поле связи в запросе:");
    } else {
        TabSheet3 = QStringLiteral("Ограничение по ключу или ветка дерева");
        TabSheet4 = QStringLiteral("Фильтр");
        LinkTfLabel = QStringLiteral("Табличная форма справочника:");
        LinkFieldLabel = QStringLiteral("Поле связи в справочнике:");
    }
}

const TTfEditCaptions& TfEditCaptions()
{
    static const TTfEditCaptions captions;
    return captions;
}
