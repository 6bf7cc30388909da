/*
 * Builds the tree nodes that show a screen form and turns each node back into display text. A form
 * sits at level 0, its headings at level 1, the contents of "Форма" at level 2, controls at level
 * 3, their properties at level 4 and font details at level 5. The text functions climb from a node
 * to a fixed level to find its form, control kind and control, then use the node's index among its
 * siblings to pick the value. The caption lists and the switches that read positions must
 * therefore keep the same order.
 */
#include "masters/ScrMasterNodes.h"

#include "common/MessageBox.h"
#include "masters/ChangeStamp.h"
#include "masters/DisplayTexts.h"
#include "masters/MasterTexts.h"
#include "platform/Exception.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"

#include <array>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// No data (compared, replaceable alone), 2 (compared only) or 7 (also line by line).
enum TScrFlag { sfNone = 0, sfCompared = 2, sfLines = 7 };

// One property node of a control. Its place in the kind's vector is also the node's index under
// the control, and so the position ScrOwnValue is asked for.
struct TScrPropRow {
    QString Caption;
    TScrFlag Flag;
};

// ScrOrNone puts this in place of an empty text. Some properties, such as a button's hint, bypass
// it and show the empty string itself.
const QString ScrNoText = QStringLiteral("<Нет>");
const QString ScrParentCaption = QStringLiteral("Родительский элемент");
const QString ScrTabCaption = QStringLiteral("Порядок перехода по Tab");
const QString ScrAnchorsCaption = QStringLiteral("Якоря");
const QString ScrFontCaption = QStringLiteral("Шрифт");

QString ScrOrNone(const QString& text)
{
    return text.isEmpty() ? ScrNoText : text;
}

// The four rows follow the order ScrCoordText expects for k = 0 to 3. Each prefix passed in begins
// with "Координаты", and ScrOwnValue relies on that word to find where the coordinates start.
void AddScrCoordRows(std::vector<TScrPropRow>& rows, const QString& prefix)
{
    for (const char16_t* edge : {u"слева", u"сверху", u"ширина", u"высота"})
        rows.push_back(TScrPropRow{prefix + QString::fromUtf16(edge), sfCompared});
}

// Own property nodes of every kind, position by position.
const std::vector<TScrPropRow>& ScrPropRows(int group)
{
    // Built once, on the first call, and constant afterwards, so the returned reference stays
    // valid while the program runs.
    static const std::array<std::vector<TScrPropRow>, ScrGroupCount> rows = [] {
        std::array<std::vector<TScrPropRow>, ScrGroupCount> t;
        // Lays down the start common to all kinds: name at 0, parent at 1, an optional text at 2,
        // then four coordinates. With a text the coordinates take 3 to 6 and the kind's own rows
        // begin at 7; with an empty text argument they take 2 to 5 and the own rows begin at 6.
        auto head = [](std::vector<TScrPropRow>& r, const QString& name, const QString& text, const QString& coords) {
            r.push_back(TScrPropRow{name, sfNone});
            r.push_back(TScrPropRow{ScrParentCaption, sfCompared});
            if (!text.isEmpty())
                r.push_back(TScrPropRow{text, sfNone});
            AddScrCoordRows(r, coords);
        };
        // The rows added after the common start take positions 7 to 14, which the Edit case of
        // ScrOwnValue reads by number. A row inserted in the middle shifts the later ones, so the
        // case labels there must shift with it.
        auto& e = t[int(TScrGroupKind::Edit)];
        head(e, QStringLiteral("Имя окна редактирования"), QStringLiteral("Текст в окне редактирования"),
             QStringLiteral("Координаты окна редактирования: "));
        e.insert(e.end(), {TScrPropRow{QStringLiteral("Источник данных / элемент"), sfNone},
                           TScrPropRow{QStringLiteral("Источник данных / только для чтения"), sfNone},
                           TScrPropRow{QStringLiteral("Источник данных / объёмный вид"), sfNone},
                           TScrPropRow{QStringLiteral("Формула"), sfNone},
                           TScrPropRow{QStringLiteral("Кнопки OK и Отмена в поле ввода"), sfNone},
                           TScrPropRow{QStringLiteral("Перенос слов"), sfNone},
                           TScrPropRow{QStringLiteral("Выравнивание"), sfNone},
                           TScrPropRow{ScrTabCaption, sfCompared}});
        auto& l = t[int(TScrGroupKind::Label)];
        head(l, QStringLiteral("Имя метки"), QStringLiteral("Текст метки"), QStringLiteral("Координаты метки: "));
        l.insert(l.end(), {TScrPropRow{QStringLiteral("Элемент для связи"), sfNone}, {QStringLiteral("Перенос слов"), sfNone}});
        auto& b = t[int(TScrGroupKind::Button)];
        head(b, QStringLiteral("Имя кнопки"), QStringLiteral("Текст на кнопке"), QStringLiteral("Координаты кнопки: "));
        b.insert(b.end(), {TScrPropRow{QStringLiteral("Тип кнопки / По умочанию (Enter)"), sfNone},
                           TScrPropRow{QStringLiteral("Тип кнопки / Отмена (Esc)"), sfNone},
                           TScrPropRow{QStringLiteral("Действие"), sfNone},
                           TScrPropRow{QStringLiteral("Количество изображений"), sfNone},
                           TScrPropRow{QStringLiteral("Изображение на кнопке"), sfNone},
                           TScrPropRow{QStringLiteral("Подсказка для кнопки"), sfNone},
                           {QStringLiteral("Неактивна в режиме \"только чтение\""), sfNone},
                           TScrPropRow{ScrTabCaption, sfCompared}});
        // There is no text row here, so "Закладки" lands on 6 and the Tab order on 7.
        auto& p = t[int(TScrGroupKind::Page)];
        head(p, QStringLiteral("Имя страницы"), QString(), QStringLiteral("Координаты страницы: "));
        p.insert(p.end(), {TScrPropRow{QStringLiteral("Закладки"), sfCompared}, {ScrTabCaption, sfCompared}});
        auto& g = t[int(TScrGroupKind::Group)];
        head(g, QStringLiteral("Имя группы"), QStringLiteral("Заголовок группы"), QStringLiteral("Координаты группы: "));
        g.push_back(TScrPropRow{ScrTabCaption, sfCompared});
        // A frame has nothing beyond the common start, so its last own position is 5: name, parent
        // and four coordinates.
        head(t[int(TScrGroupKind::Shape)], QStringLiteral("Имя рамки"), QString(), QStringLiteral("Координаты рамки: "));
        // Without a text row the grid's own rows run from 6 to 14. "Вычисления", at 10, is the one
        // row of the whole table marked sfLines.
        auto& gr = t[int(TScrGroupKind::Grid)];
        head(gr, QStringLiteral("Имя таблицы"), QString(), QStringLiteral("Координаты таблицы: "));
        gr.insert(gr.end(), {TScrPropRow{QStringLiteral("Источник данных / элемент"), sfNone},
                             TScrPropRow{QStringLiteral("Только для чтения"), sfNone},
                             TScrPropRow{QStringLiteral("Табличная форма"), sfNone},
                             TScrPropRow{QStringLiteral("Ключ"), sfNone},
                             TScrPropRow{QStringLiteral("Вычисления"), sfLines},
                             TScrPropRow{ScrTabCaption, sfCompared},
                             TScrPropRow{QStringLiteral("Допускается отсроченная инициализация"), sfNone},
                             TScrPropRow{QStringLiteral("Элемент MOM главной таблицы"), sfNone},
                             TScrPropRow{QStringLiteral("Поля для связи главный-подчиненный"), sfNone}});
        // Check boxes, radio groups and combo boxes share this caption, and in all three it falls
        // on position 9.
        const QString ignore = QStringLiteral("Не учитывать проверки, предусмотренные для поля");
        auto& cb = t[int(TScrGroupKind::CheckBox)];
        head(cb, QStringLiteral("Имя флажка"), QStringLiteral("Текст флажка"), QStringLiteral("Координаты флажка: "));
        cb.insert(cb.end(), {TScrPropRow{QStringLiteral("Источник данных / элемент"), sfNone},
                             TScrPropRow{QStringLiteral("Выравнивание"), sfNone},
                             TScrPropRow{ignore, sfNone},
                             TScrPropRow{ScrTabCaption, sfCompared}});
        auto& rg = t[int(TScrGroupKind::RadioGroup)];
        head(rg, QStringLiteral("Имя переключателя"), QStringLiteral("Заголовок переключателя"),
             QStringLiteral("Координаты переключателя: "));
        rg.insert(rg.end(), {TScrPropRow{QStringLiteral("Переключатели"), sfNone},
                             TScrPropRow{QStringLiteral("Количество колонок"), sfNone},
                             TScrPropRow{ignore, sfNone},
                             TScrPropRow{ScrTabCaption, sfCompared}});
        auto& co = t[int(TScrGroupKind::ComboBox)];
        head(co, QStringLiteral("Имя выпадающего списка"), QStringLiteral("Текст"),
             QStringLiteral("Координаты выпадающего списка: "));
        co.insert(co.end(), {TScrPropRow{QStringLiteral("Список"), sfNone},
                             TScrPropRow{QStringLiteral("Тип списка"), sfNone},
                             TScrPropRow{ignore, sfNone},
                             TScrPropRow{ScrTabCaption, sfCompared}});
        auto& im = t[int(TScrGroupKind::Image)];
        head(im, QStringLiteral("Имя изображения"), QString(), QStringLiteral("Координаты изображения: "));
        im.insert(im.end(), {TScrPropRow{QStringLiteral("Источник данных / элемент"), sfNone}, {ScrTabCaption, sfCompared}});
        return t;
    }();
    // A group of -1, as ScrGroupOfText returns for an unknown caption, turns into a huge index
    // here, and at() throws instead of reading outside the array.
    return rows.at(std::size_t(group));
}

// The order is that of TScrGroupKind, because the index is cast to that type. The captions are
// also lookup keys: ScrGroupOfText recovers the kind from a group node's text, so they must stay
// distinct.
const QStringList& ScrGroupCaptions()
{
    static const QStringList captions{
        QStringLiteral("Поля ввода"), QStringLiteral("Метки"),   QStringLiteral("Кнопки"),
        QStringLiteral("Страницы"),   QStringLiteral("Группы"),  QStringLiteral("Рамки"),
        QStringLiteral("Таблицы"),    QStringLiteral("Флажки"),  QStringLiteral("Переключатели"),
        QStringLiteral("Выпадающие списки"), QStringLiteral("Изображения")};
    return captions;
}

// Indexed by kind like ScrGroupCaptions. The number is appended directly, so each entry carries
// its own " - " at the end.
const QStringList& ScrCountCaptions()
{
    static const QStringList captions{
        QStringLiteral("Полей ввода - "), QStringLiteral("Меток - "),   QStringLiteral("Кнопок - "),
        QStringLiteral("Страниц - "),     QStringLiteral("Групп - "),   QStringLiteral("Рамок - "),
        QStringLiteral("Таблиц - "),      QStringLiteral("Флажков - "), QStringLiteral("Переключателей - "),
        QStringLiteral("Выпадающих списков - "), QStringLiteral("Изображений - ")};
    return captions;
}

// Each entry starts with ". " because ScrPrimaryValue appends it straight after the form's alias.
// For the alias ORDERS and a button btnOk the result is "Экранная форма - ORDERS. Кнопка - btnOk".
const QStringList& ScrKindParts()
{
    static const QStringList parts{
        QStringLiteral(". Поле ввода - "), QStringLiteral(". Метка - "),   QStringLiteral(". Кнопка - "),
        QStringLiteral(". Страница - "),   QStringLiteral(". Группа - "),  QStringLiteral(". Рамка - "),
        QStringLiteral(". Таблица - "),    QStringLiteral(". Флажок - "),  QStringLiteral(". Переключатель - "),
        QStringLiteral(". Выпадающий список - "), QStringLiteral(". Изображение - ")};
    return parts;
}

// Endings for the error message of ScrPropertyValue, indexed by kind. The leading space separates
// them from the property number, as in "№7 компоненты Edit."
const char* const ScrKindEndings[ScrGroupCount] = {
    " компоненты Edit.",     " компоненты Label.",      " компоненты Button.",   " компоненты Page.",
    " компоненты Group.",    " компоненты Shape.",      " компоненты Grid.",     " компоненты CheckBox.",
    " компоненты RadioGroup.", " компоненты ComboBox.", " компоненты Image."};

// These become positions 0 to 4 under "Форма". The group nodes follow from 5, which is the offset
// ScrSecondaryValue subtracts.
const QStringList& ScrCoordCaptions()
{
    static const QStringList captions{
        QStringLiteral("Координаты формы: слева"), QStringLiteral("Координаты формы: сверху"),
        QStringLiteral("Координаты формы: ширина"), QStringLiteral("Координаты формы: высота"),
        QStringLiteral("Координаты формы: по центру экрана")};
    return captions;
}

// Added after the groups, so they take positions 16 to 20: five coordinate nodes plus eleven
// groups make 16. "Внешнее событие" is not a limit, but it closes the same list and is read at 20.
const QStringList& ScrLimitCaptions()
{
    static const QStringList captions{
        QStringLiteral("Ограничения формы: мин.ширина"), QStringLiteral("Ограничения формы: мин.высота"),
        QStringLiteral("Ограничения формы: макс.ширина"), QStringLiteral("Ограничения формы: макс.высота"),
        QStringLiteral("Внешнее событие")};
    return captions;
}

// ScrSecondaryValue reads these as positions 0 to 4 of level 1. The last one is the node
// FindScrFormNode looks for by its text.
const QStringList& ScrFirstLevelCaptions()
{
    static const QStringList captions{QStringLiteral("Псевдоним экранной формы"),
                                      QStringLiteral("Заголовок экранной формы"), QStringLiteral("Имя таблицы"),
                                      QStringLiteral("Имя табличной формы"), ScrTopLevel};
    return captions;
}

// Serves both the form and its controls, since their coordinate nodes use the same order. A k
// outside 0 to 3 gives an empty string.
QString ScrCoordText(const TFWRect& r, int k)
{
    switch (k) {
    case 0: return QString::number(r.Left);
    case 1: return QString::number(r.Top);
    case 2: return QString::number(r.Width());
    case 3: return QString::number(r.Height());
    default: return QString();
    }
}

QString ScrFormCounts(const TScrInfo& info)
{
    QString text;
    for (int g = 0; g < ScrGroupCount; ++g) {
        // Breaks the line before kinds 3, 6 and 9, which gives three lines of three counts and a
        // last line of two.
        if (g > 0)
            text += (g == 3 || g == 6 || g == 9) ? QStringLiteral("\n") : QStringLiteral(",  ");
        text += ScrCountCaptions()[g] + QString::number(ScrGroupItemCount(info, g));
    }
    return text;
}

// Puts the number of tabs first and then one caption per line, so two nodes with this text differ
// when a tab is added, renamed or moved. Two tabs A and B give "Закладок - 2", "Имена закладок:",
// "A", "B" on four lines.
QString ScrTabSheetsText(const TScrPage& p)
{
    QString text = QStringLiteral("Закладок - ") + QString::number(p.TabSheets.Count()) + QStringLiteral("\nИмена закладок:");
    for (const auto& sheet : p.TabSheets)
        text += QLatin1Char('\n') + sheet->Caption;
    return text;
}

// Drops one trailing semicolon before testing for emptiness: "A;B;" becomes "A;B", and a lone ";"
// is shown as "<Нет>".
QString ScrEditSourceText(const QString& source)
{
    return ScrOrNone(source.endsWith(QLatin1Char(';')) ? source.chopped(1) : source);
}

// A kind's own property value, the common ones past the last own position.
QString ScrOwnValue(const TScrControl& c, int group, int pos)
{
    // Positions past the kind's own rows go to CommonPropertyText. For an Edit the last own
    // position is 14, so 15 is the anchors and 16 the font; the switch below has no case for them.
    const int last = ScrLastOwnPosition(group);
    if (pos > last)
        return CommonPropertyText(c, group, pos);
    if (pos == 0)
        return c.Name;
    if (pos == 1)
        return c.ContainerText;
    // Row 2 tells the two layouts apart: it is either the text row or already the first
    // coordinate, whose caption begins with "Координаты". A text caption beginning with that word
    // would shift the coordinates and hide the text.
    const bool hasText = ScrPropRows(group).at(2).Caption.startsWith(QStringLiteral("Координаты")) == false;
    const int coordStart = hasText ? 3 : 2;
    if (hasText && pos == 2)
        return ScrOrNone(c.Text);
    // Turns the position into 0 to 3 for ScrCoordText. For a label position 5 gives 5 - 3 = 2, the
    // width; for a page the same position gives 5 - 2 = 3, the height.
    if (pos >= coordStart && pos < coordStart + 4)
        return ScrCoordText(c.Bounds, pos - coordStart);
    // The casts below are unchecked, so group must be the kind of list the control came from. The
    // case numbers are the row positions of ScrPropRows, beginning at 7 for kinds with a text row
    // and at 6 for those without.
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit: {
        const auto& e = static_cast<const TScrEdit&>(c);
        switch (pos) {
        case 7: return ScrEditSourceText(e.DataSource);
        case 8: return YesNo(e.ReadOnly);
        case 9: return YesNo(e.Ctl3D);
        case 10: return ScrOrNone(e.Formula);
        case 11: return YesNo(e.OkCancelButtons);
        case 12: return YesNo(e.WordWrap);
        case 13: return TextAlignmentText(e.Alignment);
        case 14: return QString::number(e.TabOrder);
        default: return QString();
        }
    }
    case TScrGroupKind::Label: {
        const auto& l = static_cast<const TScrLabel&>(c);
        return pos == 7 ? ScrOrNone(l.FocusControl) : pos == 8 ? YesNo(l.WordWrap) : QString();
    }
    case TScrGroupKind::Button: {
        const auto& b = static_cast<const TScrButton&>(c);
        switch (pos) {
        case 7: return YesNo(b.Default);
        case 8: return YesNo(b.Cancel);
        case 9: return ButtonActionText(b.ActionKind, b.ActionArg);
        case 10: return QString::number(b.NumGlyphs);
        // The picture is represented by a checksum of its stream, so a change of image shows up as
        // a change of text. A button without a picture shows "CRC = 0".
        case 11: return QStringLiteral("CRC = ") + QString::number(b.Glyph ? ComputeStreamCrc(*b.Glyph) : 0u);
        case 12: return b.Hint;
        case 13: return YesNo(b.ReadOnlyDisabled);
        case 14: return QString::number(b.TabOrder);
        default: return QString();
        }
    }
    case TScrGroupKind::Page: {
        const auto& p = static_cast<const TScrPage&>(c);
        return pos == 6 ? ScrTabSheetsText(p) : pos == 7 ? QString::number(p.TabOrder) : QString();
    }
    case TScrGroupKind::Group:
        return pos == 7 ? QString::number(static_cast<const TScrGroup&>(c).TabOrder) : QString();
    case TScrGroupKind::Shape: return QString();
    case TScrGroupKind::Grid: {
        const auto& g = static_cast<const TScrGrid&>(c);
        switch (pos) {
        case 6: return ScrOrNone(g.DataSource);
        case 7: return YesNo(g.ReadOnly);
        case 8: return g.TableForm;
        case 9: return PairListText(g.KeyFields);
        case 10: return CalcListText(g.Calculations);
        case 11: return QString::number(g.TabOrder);
        case 12: return YesNo(g.DelayedInit);
        case 13: return g.MasterElement;
        case 14: return g.MasterLinkFields;
        default: return QString();
        }
    }
    case TScrGroupKind::CheckBox: {
        const auto& x = static_cast<const TScrCheckBox&>(c);
        switch (pos) {
        case 7: return ControlSourceText(x.DataSource, 0);
        case 8: return x.Alignment ? QStringLiteral("Вправо") : QStringLiteral("Влево");
        case 9: return YesNo(x.IgnoreFieldChecks != 0);
        case 10: return QString::number(x.TabOrder);
        default: return QString();
        }
    }
    case TScrGroupKind::RadioGroup: {
        const auto& x = static_cast<const TScrRadioGroup&>(c);
        switch (pos) {
        case 7: return ControlSourceText(x.DataSource, 1);
        case 8: return QString::number(x.Columns);
        case 9: return YesNo(x.IgnoreFieldChecks != 0);
        case 10: return QString::number(x.TabOrder);
        default: return QString();
        }
    }
    case TScrGroupKind::ComboBox: {
        const auto& x = static_cast<const TScrComboBox&>(c);
        switch (pos) {
        case 7: return ControlSourceText(x.DataSource, 2);
        // Only the first character counts. Any style that does not begin with '0', an empty one
        // included, is shown as "Всегда раскрытый".
        case 8: return x.ListStyle.startsWith(QLatin1Char('0')) ? QStringLiteral("Выпадающий")
                                                                : QStringLiteral("Всегда раскрытый");
        case 9: return YesNo(x.IgnoreFieldChecks != 0);
        case 10: return QString::number(x.TabOrder);
        default: return QString();
        }
    }
    case TScrGroupKind::Image: {
        const auto& x = static_cast<const TScrImage&>(c);
        return pos == 6 ? ScrOrNone(x.DataSource) : pos == 7 ? QString::number(x.TabOrder) : QString();
    }
    }
    return QString();
}

// Keeps one unreadable property from stopping the display: the user sees a message box with the
// position and kind, and the value comes back empty. The group must be valid beforehand, because
// the handler uses it as an index into ScrKindEndings.
QString ScrPropertyValue(const TScrControl& c, int group, int pos)
{
    try {
        return ScrOwnValue(c, group, pos);
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка при считывании свойства №") + QString::number(pos) +
                           QString::fromUtf8(ScrKindEndings[group]),
                       QString(), MB_OK);
        return QString();
    }
}

// The positions match the nodes made by AddScrFontNodes. A null control or one without a font
// gives an empty string, so callers need not check for either.
QString ScrFontNodeValue(const TScrControl* c, int pos)
{
    if (!c || !c->Font)
        return QString();
    try {
        const TFormFont& f = *c->Font;
        switch (pos) {
        case 0: return f.Name;
        case 1: return ColorRgbText(std::uint32_t(f.Color));
        case 2: return QString::number(f.Size);
        // The mask shows the character set as a value from 0 to 255; one held as -52 appears as
        // 204.
        case 3: return QString::number(f.Charset & 0xFF);
        case 4:
            return QStringLiteral("Полужирный - ") + YesNo(f.Bold) + QStringLiteral("\nКурсив - ") + YesNo(f.Italic) +
                   QStringLiteral("\nПодчеркнутый - ") + YesNo(f.Underline) + QStringLiteral("\nПеречеркнутый - ") +
                   YesNo(f.StrikeOut);
        default: return QString();
        }
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка при считывании свойства №") + QString::number(pos) +
                           QStringLiteral(" компоненты шрифт для Label."),
                       QString(), MB_OK);
        return QString();
    }
}

// Text for the control node itself, at level 3. Kinds whose rows have no text property get no
// "Текст" line; a page shows its number of tabs instead.
QString ScrControlSummary(const TScrControl& c, int group)
{
    QString text = QStringLiteral("Родительский элемент - ") + c.ContainerText;
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit:
        return text + QStringLiteral("\nИсточник данных - ") + ScrOrNone(static_cast<const TScrEdit&>(c).DataSource) +
               QStringLiteral("\nТекст в окне редактирования - ") + ScrOrNone(c.Text);
    case TScrGroupKind::Page:
        return text + QStringLiteral("\nЗакладок - ") + QString::number(static_cast<const TScrPage&>(c).TabSheets.Count());
    case TScrGroupKind::Shape:
    case TScrGroupKind::Grid:
    case TScrGroupKind::Image: return text;
    default: return text + QStringLiteral("\nТекст - ") + ScrOrNone(c.Text);
    }
}

// Climbs until the level is no greater than the wanted one. A node that already lies above that
// level, or a null node, gives nullptr. The const_cast lets callers holding a const node get the
// modifiable ancestor.
TUpgradeNode* ScrAncestorAt(const TUpgradeNode* node, int level)
{
    auto* n = const_cast<TUpgradeNode*>(node);
    while (n && n->Level() > level)
        n = n->Parent();
    return n && n->Level() == level ? n : nullptr;
}

// Works for each of the form's control lists and returns the item as the base type. An index out
// of range gives nullptr instead of reaching GetItem.
template <class C>
TScrControl* ScrItemOf(C& items, int index)
{
    return index >= 0 && index < items.Count() ? items.GetItem(index) : nullptr;
}

// Adds one child per row in table order, so a child's index equals its position in ScrPropRows.
// Rows without a flag become plain nodes; the others carry their comparison flags.
void AddScrControlProperties(TUpgradeNode* controlNode, int group)
{
    for (const TScrPropRow& row : ScrPropRows(group)) {
        if (row.Flag == sfNone)
            AddChildNode(controlNode, row.Caption);
        else
            AddFlaggedNode(controlNode, row.Caption, row.Flag == sfLines, true, row.Flag == sfLines, false);
    }
    // "Якоря" and, with a font, "Шрифт" close every kind's list.
    AddFlaggedNode(controlNode, ScrAnchorsCaption, false, true, false, false);
    // The font node comes after the anchors because CommonPropertyText reads the anchors at one
    // past the last own position and the font at two past it. For a label that is 9 and 10.
    auto* control = controlNode->DataAs<TScrControl>();
    if (control && control->HasFont()) {
        try {
            AddScrFontNodes(AddChildNode(controlNode, ScrFontCaption));
        } catch (const std::exception&) {
            // A failure while adding the font nodes is only logged. The property nodes added
            // before it stay, and the form goes on loading.
            std::fputs("AddChildNodesCommon: error\n", stderr);
        }
    }
}

} // namespace

// Gives -1 for a text that is not a group caption, which is how coordinate and limit nodes of the
// same level are told apart from groups.
int ScrGroupOfText(const QString& text)
{
    return int(ScrGroupCaptions().indexOf(text));
}

const QString& ScrGroupCaption(int group)
{
    return ScrGroupCaptions().at(group);
}

// The one place that maps a kind to its list size; a value outside the known kinds counts as 0.
// ScrGroupItem must name the same list for each kind, because LoadScrFormNode uses this count as
// the limit for its indexes.
int ScrGroupItemCount(const TScrInfo& info, int group)
{
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit: return info.Edits.Count();
    case TScrGroupKind::Label: return info.Labels.Count();
    case TScrGroupKind::Button: return info.Buttons.Count();
    case TScrGroupKind::Page: return info.Pages.Count();
    case TScrGroupKind::Group: return info.Groups.Count();
    case TScrGroupKind::Shape: return info.Shapes.Count();
    case TScrGroupKind::Grid: return info.Grids.Count();
    case TScrGroupKind::CheckBox: return info.CheckBoxes.Count();
    case TScrGroupKind::RadioGroup: return info.RadioGroups.Count();
    case TScrGroupKind::ComboBox: return info.ComboBoxes.Count();
    case TScrGroupKind::Image: return info.Images.Count();
    }
    return 0;
}

// Returns nullptr for an unknown kind or an index out of range. The pointer refers to an item of
// the form's own list, not to a copy.
TScrControl* ScrGroupItem(TScrInfo& info, int group, int index)
{
    switch (TScrGroupKind(group)) {
    case TScrGroupKind::Edit: return ScrItemOf(info.Edits, index);
    case TScrGroupKind::Label: return ScrItemOf(info.Labels, index);
    case TScrGroupKind::Button: return ScrItemOf(info.Buttons, index);
    case TScrGroupKind::Page: return ScrItemOf(info.Pages, index);
    case TScrGroupKind::Group: return ScrItemOf(info.Groups, index);
    case TScrGroupKind::Shape: return ScrItemOf(info.Shapes, index);
    case TScrGroupKind::Grid: return ScrItemOf(info.Grids, index);
    case TScrGroupKind::CheckBox: return ScrItemOf(info.CheckBoxes, index);
    case TScrGroupKind::RadioGroup: return ScrItemOf(info.RadioGroups, index);
    case TScrGroupKind::ComboBox: return ScrItemOf(info.ComboBoxes, index);
    case TScrGroupKind::Image: return ScrItemOf(info.Images, index);
    }
    return nullptr;
}

// The boundary between a kind's own properties and the common ones: 14 for an Edit, 8 for a label,
// 5 for a frame. It follows the row table, so adding a row moves the anchors and the font along
// with it.
int ScrLastOwnPosition(int group)
{
    return int(ScrPropRows(group).size()) - 1;
}

QString ScrFormText(const TScrInfo& info)
{
    return info.GetAlias() + QLatin1Char(':') + info.GetCaption();
}

// Works from a node at any level, since the form is the data of the level 0 ancestor. A null node
// gives nullptr.
TScrInfo* ScrFormOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* o = ScrAncestorAt(node, 0);
    return o ? o->DataAs<TScrInfo>() : nullptr;
}

// The kind is not stored in the control node; it is read from the caption of the level 2 ancestor.
// Nodes above level 3 give -1, even a group node itself.
int ScrGroupOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* g = node && node->Level() >= 3 ? ScrAncestorAt(node, 2) : nullptr;
    return g ? ScrGroupOfText(g->Text()) : -1;
}

// Property and font nodes lead to the control they belong to, and a control node to its own data.
// Anything above level 3 gives nullptr.
TScrControl* ScrControlOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* c = node && node->Level() >= 3 ? ScrAncestorAt(node, 3) : nullptr;
    return c ? c->DataAs<TScrControl>() : nullptr;
}

void AddScrFormNodes(TUpgradeNode* formNode)
{
    for (const QString& caption : ScrFirstLevelCaptions())
        AddChildNode(formNode, caption);
}

// Matches on the text, not the index. It throws when the node is missing, and also for a null
// formNode, so the result needs no null check.
TUpgradeNode* FindScrFormNode(const TUpgradeNode* formNode)
{
    for (int i = 0; formNode && i < formNode->Count(); ++i)
        if (formNode->Child(i)->Text() == ScrTopLevel)
            return formNode->Child(i);
    throw Exception(QStringLiteral("Не найден узел \"Форма\""));
}

// Fills the "Форма" node from the form found at level 0 and does nothing if that node has no form.
// Children already present are not removed, so a second call on the same node would add the whole
// list again.
void LoadScrFormNode(TUpgradeNode* formContent, bool markNew)
{
    TScrInfo* info = formContent ? ScrFormOfNode(formContent) : nullptr;
    if (!info)
        return;
    TUpgradeTree* tree = formContent->Tree();
    for (const QString& caption : ScrCoordCaptions())
        AddChildNode(formContent, caption);
    // A group node is added even when the form has no control of that kind. This keeps the limit
    // nodes after it at fixed positions 16 to 20.
    for (int g = 0; g < ScrGroupCount; ++g) {
        TUpgradeNode* groupNode = AddChildNode(formContent, ScrGroupCaptions()[g]);
        for (int i = 0; i < ScrGroupItemCount(*info, g); ++i) {
            TScrControl* control = ScrGroupItem(*info, g, i);
            // The control becomes the node's data, which ScrControlOfNode and ScrSecondaryValue
            // read later. It must be set before AddScrControlProperties runs, because that
            // function asks it for a font.
            TUpgradeNode* n = tree->AddChild(groupNode, control->Name, control);
            // Only the control nodes are marked here, not the groups above them or the properties
            // below.
            if (markNew)
                n->SetState(nsNew);
            AddScrControlProperties(n, g);
        }
    }
    for (const QString& caption : ScrLimitCaptions())
        AddChildNode(formContent, caption);
}

// The order is fixed by ScrFontNodeValue, which reads name, colour, size, character set and style
// as positions 0 to 4.
void AddScrFontNodes(TUpgradeNode* fontNode)
{
    for (const char16_t* caption : {u"Имя шрифта", u"Цвет текста", u"Размер шрифта", u"Набор символов", u"Стиль шрифта"})
        AddChildNode(fontNode, QString::fromUtf16(caption));
}

// Gives the heading for a node: the form with its change stamp down to level 2, and the form with
// the control from level 3 to 5. A property or font node therefore has the same heading as its
// control.
QString ScrPrimaryValue(IMasterContext* wb, TUpgradeNode* node)
{
    TScrInfo* info = ScrFormOfNode(node);
    if (!info)
        return QString();
    const QString head = QStringLiteral("Экранная форма - ") + info->GetAlias();
    // A null node has already left above, because it has no form, so reading its level is possible
    // here.
    if (node->Level() <= 2)
        return head + ChangeStampText(wb, info, potScreenForm, node, info->GetChangedBy(), info->GetChangedAt());
    if (node->Level() > 5)
        return QString();
    const int group = ScrGroupOfNode(node);
    // Either can be absent when the level 2 ancestor is not a group, for example a coordinate
    // node; the heading is then empty.
    const TScrControl* control = ScrControlOfNode(node);
    if (group < 0 || !control)
        return QString();
    return head + ScrKindParts()[group] + control->Name;
}

// Gives the value shown for a node. The level chooses the kind of value and the index among the
// siblings chooses which one, so nodes must stay in the order in which the functions above add
// them.
QString ScrSecondaryValue(TUpgradeNode* node)
{
    TScrInfo* info = node ? ScrFormOfNode(node) : nullptr;
    if (!info)
        return QString();
    const int pos = node->Index();
    switch (node->Level()) {
    case 0:
        return info->GetCaption() + QStringLiteral("\nТаблица - ") + info->GetTableName() +
               QStringLiteral(",  Табл. форма - ") + info->GetTableForm() + QLatin1Char('\n') + ScrFormCounts(*info);
    case 1:
        switch (pos) {
        case 0: return info->GetAlias();
        case 1: return info->GetCaption();
        case 2: return info->GetTableName();
        case 3: return info->GetTableForm();
        case 4: return ScrFormCounts(*info);
        default: return QString();
        }
    case 2: {
        const TFWRect& b = info->Bounds;
        const TScrConstraints& k = info->Constraints;
        const QString unset = QStringLiteral("<Не определено>");
        // For a centred form the stored left and top are not shown, so two centred forms do not
        // differ in these nodes. Width and height still are.
        if (pos == 0 || pos == 1)
            return info->Centered ? unset : ScrCoordText(b, pos);
        if (pos == 2 || pos == 3)
            return ScrCoordText(b, pos);
        if (pos == 4)
            return YesNo(info->Centered);
        // Removes the five coordinate nodes from the position: index 7 is kind 2, so a form with
        // four buttons shows "Кнопок - 4".
        if (pos >= 5 && pos < 5 + ScrGroupCount)
            return ScrCountCaptions()[pos - 5] + QString::number(ScrGroupItemCount(*info, pos - 5));
        // The fixed numbers continue after the last group at 15 and depend on there being eleven
        // kinds. A new kind would move every one of them.
        switch (pos) {
        case 16: return ConstraintText(k.MinWidth);
        case 17: return ConstraintText(k.MinHeight);
        case 18: return ConstraintText(k.MaxWidth);
        case 19: return ConstraintText(k.MaxHeight);
        case 20: return info->ExternalEvent;
        default: return QString();
        }
    }
    case 3: {
        const int group = ScrGroupOfNode(node);
        const TScrControl* c = node->DataAs<TScrControl>();
        return group >= 0 && c ? ScrControlSummary(*c, group) : QString();
    }
    case 4: {
        const int group = ScrGroupOfNode(node);
        // Property nodes are read through the control stored in their parent; their own index is
        // the property position.
        const TScrControl* c = node->Parent()->DataAs<TScrControl>();
        return group >= 0 && c ? ScrPropertyValue(*c, group, pos) : QString();
    }
    case 5: {
        // A font detail lies two levels below its control, with the "Шрифт" node between them.
        TUpgradeNode* controlNode = node->Parent() ? node->Parent()->Parent() : nullptr;
        return ScrFontNodeValue(controlNode ? controlNode->DataAs<TScrControl>() : nullptr, pos);
    }
    default: return QString();
    }
}

// Goes through the guarded reader, so a failure gives a message box and an empty string here too,
// not an exception.
QString ScrControlPropertyText(const TScrControl& control, int group, int position)
{
    return ScrPropertyValue(control, group, position);
}

QString ScrFontPropertyText(const TScrControl* control, int position)
{
    return ScrFontNodeValue(control, position);
}

// Summary for the "Шрифт" node, empty without a font. The style line is left out when no style is
// set, whereas ScrFontNodeValue lists all four with yes or no.
QString FontSummaryText(const TScrControl& control)
{
    if (!control.Font)
        return QString();
    const TFormFont& f = *control.Font;
    QString text = QStringLiteral("Шрифта - ") + f.Name + QStringLiteral("\nРазмер - ") + QString::number(f.Size) +
                   QStringLiteral("\nЦвет - ") + ColorRgbText(std::uint32_t(f.Color)) +
                   QStringLiteral("\nНабор символов - ") + QString::number(f.Charset & 0xFF);
    QString style;
    if (f.Bold)
        style += QStringLiteral("полужирный, ");
    if (f.Italic)
        style += QStringLiteral("курсив, ");
    if (f.Underline)
        style += QStringLiteral("подчеркнутый, ");
    if (f.StrikeOut)
        style += QStringLiteral("перечеркнутый, ");
    // Each style adds a trailing ", ", so the last two characters are cut: "полужирный, курсив, "
    // becomes "полужирный, курсив".
    if (!style.isEmpty())
        text += QStringLiteral("\nСтиль - ") + style.chopped(2);
    return text;
}

// Positions count from the kind's last own row, so the same two cases serve every kind. For a
// page, whose last own position is 7, the anchors are 8 and the font is 9. Other positions give an
// empty string.
QString CommonPropertyText(const TScrControl& control, int group, int position)
{
    switch (position - ScrLastOwnPosition(group)) {
    case 1: return AnchorsText(control.Anchors);
    case 2: return FontSummaryText(control);
    default: return QString();
    }
}

// Tests the bits one by one and lists the sides in a fixed order, whatever their bit values: 12,
// which is 8 + 4, gives "Сверху, Слева". With none of the four bits set the text is "Не
// определено".
QString AnchorsText(qint32 anchors)
{
    QString text;
    if (anchors & 4)
        text = JoinWithComma(text, QStringLiteral("Сверху"));
    if (anchors & 1)
        text = JoinWithComma(text, QStringLiteral("Снизу"));
    if (anchors & 8)
        text = JoinWithComma(text, QStringLiteral("Слева"));
    if (anchors & 2)
        text = JoinWithComma(text, QStringLiteral("Справа"));
    return text.isEmpty() ? QStringLiteral("Не определено") : text;
}

// Only -1 means that no limit is set; 0 is shown as the number 0.
QString ConstraintText(qint32 limit)
{
    return limit == -1 ? QStringLiteral("Не определено") : QString::number(limit);
}

// The separator appears only between two non-empty texts, so a list can be built up from an empty
// string without a leading comma.
QString JoinWithComma(const QString& first, const QString& second)
{
    if (second.isEmpty())
        return first;
    return first.isEmpty() ? second : first + QStringLiteral(", ") + second;
}
