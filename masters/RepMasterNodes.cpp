/*
 * Turns a report description into a tree of captioned nodes and supplies the texts, copy actions
 * and matching keys for those nodes. One ordered property list per kind of element drives the
 * work: building adds one leaf per list entry, and a leaf later finds its entry again by its index
 * under its parent. Elements sit at even levels and property leaves at odd ones, so a node's role
 * follows from its level and the section caption above it. Building runs from AddReportNode
 * through the Fill functions, which recurse through AddElementNodes for bands and their items.
 * RepSyncNode and RepMatchKey compare nodes, while RepPrimaryValue and RepSecondaryValue describe
 * one.
 */
#include "masters/RepMasterNodes.h"
#include "masters/MasterTexts.h"

#include "masters/PrtInfoTexts.h"

#include "workbench/CfgUpgrade.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/UpgradeTree.h"
#include "workbench/WorkbenchUtils.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "tableforms/FieldTypeNames.h"

namespace RepCaption {
// These captions are both visible text and identifiers: RepNodeRole compares a parent's text with
// them. The property lists use the same constants, so a change here reaches both sides, while a
// separate literal in a list could leave the elements below it with the role None.
const QString Headers = QStringLiteral("Заголовки");
const QString Columns = QStringLiteral("Колонки");
const QString Params = QStringLiteral("Параметры");
const QString FreeBands = QStringLiteral("Свободные полосы");
const QString Groups = QStringLiteral("Группы");
const QString BandItems = QStringLiteral("Элементы полосы");
const QString Bands = QStringLiteral("Полосы");
} // namespace RepCaption

namespace {

// Serves fields whose stored sense is the opposite of their label, such as Visible under "Скрытый
// параметр". Only the shown text is turned round; the copy actions for such fields still copy the
// stored value as it stands.
QString Inverted(bool b)
{
    return YesNo(!b);
}

// Has the same signature as YesNo, so that either can be handed to SwitchProp as its wording
// function.
QString Present(bool b)
{
    return b ? QStringLiteral("Есть") : QStringLiteral("Нет");
}

// Joins the two markers with nothing between them, so "[" and "]" read as "[]". If one is null the
// other stands alone, and if both are null the text is empty.
QString Markers(const TXRInfo& r)
{
    QString t;
    if (!r.MarkerOpen.isNull())
        t += r.MarkerOpen;
    if (!r.MarkerClose.isNull())
        t += r.MarkerClose;
    return t;
}

QString TemplateCrc(const TXRInfo& r)
{
    // A report without an engine template shows the sum of an empty stream.
    static const QByteArray empty;
    // The stream accessors are called on a non-const object, hence the cast. HasTemplateStream()
    // is asked first, so GetTemplateStream() is not called for a report that has no template.
    TXRInfo& info = const_cast<TXRInfo&>(r);
    const QByteArray& stream = info.HasTemplateStream() ? info.GetTemplateStream() : empty;
    return QStringLiteral("CRC = ") + QString::number(ComputeStreamCrc(stream));
}

const TXRColumn& ColumnOf(const TXRHeaderItem& item)
{
    static const TXRColumn none;
    return item.Column ? *item.Column : none;
}

// The copy actions write through this overload, because their target is non-const. A missing
// column comes from GetColumn() here, since the shared default of the const overload must not be
// written to. Constness alone picks the overload: a source passed as non-const would land here
// too.
TXRColumn& ColumnOf(TXRHeaderItem& item)
{
    return item.Column ? *item.Column : *item.GetColumn();
}

// Shows the parent's Description as it is, without the fallback of HeaderNodeText. A parent with a
// blank description therefore shows blank, while the "<Нет>" marker means that there is no parent.
QString OwnerCaption(const TXRHeaderItem& item)
{
    const TXRHeaderItem* parent = item.GetParent();
    return parent ? parent->Description : QStringLiteral("<Нет>");
}

QString PreviousHeaderCaption(const TXRHeaderItem& item)
{
    const TXRHeaderItem* before = item.PrevSibling();
    return before ? before->Description : QStringLiteral("<Нет>");
}

// The title of the nearest band before this one in its group with the same type.
QString PreviousBandTitle(const TXRTotalLine& band)
{
    // Without a group there is no list of neighbours to search, so the band counts as having no
    // predecessor.
    if (!band.Group)
        return QStringLiteral("<Нет>");
    const TXRTotalLines& lines = band.Group->Lines;
    const TXRTotalLine* found = nullptr;
    // Walks the list from its start and overwrites the candidate until it meets the band itself,
    // so the last match before it wins. With band kinds 1, 2, 1 the third band gets the name of
    // the first, and the first band gets the marker.
    for (const auto& line : lines) {
        // The band is recognised by address, not by name or identifier, so duplicates of either do
        // not stop the walk early. An empty slot cannot equal the address, so this test may come
        // before the null check.
        if (line.get() == &band)
            break;
        if (line && line->BandKind == band.BandKind)
            found = line.get();
    }
    return found ? found->Name : QStringLiteral("<Нет>");
}

QString SumKindText(uint8_t kind)
{
    // Kind 1 is a known value that shows as an empty text, which differs from an unknown one: 2,
    // for example, falls to the default and is reported as unknown.
    switch (kind) {
    case 0: return QStringLiteral("Суммировать");
    case 3: return QStringLiteral("По колонкам");
    case 1: return QString();
    default: return QStringLiteral("Неизвестный способ подсчета");
    }
}

// The show functions receive const nodes, while the helper is given a non-const one, so the cast
// is kept in this one place.
QString PrecedingNodeText(const TUpgradeNode* node)
{
    return GetPrecedingItemText(const_cast<TUpgradeNode*>(node));
}

// A null node counts as having no children, so the header and column counters can show 0 when they
// are called without a node.
int ChildCountOf(const TUpgradeNode* node)
{
    return node ? node->Count() : 0;
}

// An entry joins a caption, a function that shows the value and a function that copies it from a
// source to a target. A null copy function marks a property that the list can show but does not
// copy.
template <class R>
using P = TTblNodeProp<R>;

// The fields the header nodes and the first eleven column nodes share.
std::vector<P<TXRHeaderItem>> SharedHeaderProps()
{
    using I = TXRHeaderItem;
    using N = const TUpgradeNode*;
    // These eleven entries take positions 0 to 10 in both the header and the column list, so an
    // insertion here shifts every later index in both. The parent entry has no copy function
    // because its text comes from the item's place in the structure, not from a field of its own.
    return {
        {QStringLiteral("Идентификатор элемента"), [](const I& i, N) { return i.Name; },
         [](I& c, const I& s) { c.Name = s.Name; }},
        {QStringLiteral("Описание элемента"), [](const I& i, N) { return i.Description; },
         [](I& c, const I& s) { c.Description = s.Description; }},
        {QStringLiteral("Заголовок элемента"), [](const I& i, N) { return i.Caption; },
         [](I& c, const I& s) { c.Caption = s.Caption; }},
        {QStringLiteral("Родительский элемент"), [](const I& i, N) { return OwnerCaption(i); }, nullptr},
        {QStringLiteral("Выравнивание заголовка"), [](const I& i, N) { return AlignmentText(i.CaptionAlign); },
         [](I& c, const I& s) { c.CaptionAlign = s.CaptionAlign; }},
        {QStringLiteral("Скрытый элемент"), [](const I& i, N) { return YesNo(i.Hidden); },
         [](I& c, const I& s) { c.Hidden = s.Hidden; }},
        {QStringLiteral("Запрет на удаление"), [](const I& i, N) { return YesNo(i.NoDelete); },
         [](I& c, const I& s) { c.NoDelete = s.NoDelete; }},
        {QStringLiteral("Зарезервированный элемент"), [](const I& i, N) { return YesNo(i.Reserved); },
         [](I& c, const I& s) { c.Reserved = s.Reserved; }},
        {QStringLiteral("Авторазбивка текста заголовка"), [](const I& i, N) { return YesNo(i.Wrap); },
         [](I& c, const I& s) { c.Wrap = s.Wrap; }},
        {QStringLiteral("Вертикальная надпись"), [](const I& i, N) { return YesNo(i.Vertical); },
         [](I& c, const I& s) { c.Vertical = s.Vertical; }},
        {QStringLiteral("Печать на каждом фрагменте"), [](const I& i, N) { return YesNo(i.Fixed); },
         [](I& c, const I& s) { c.Fixed = s.Fixed; }},
    };
}

std::vector<P<TXRHeaderItem>> CrossTableProps()
{
    using I = TXRHeaderItem;
    using N = const TUpgradeNode*;
    // Both lists append these four entries, but at different offsets: positions 11 to 14 for
    // headers and 36 to 39 for columns. Code that relies on an index must therefore know which
    // list it is working with.
    return {
        {QStringLiteral("Шахматка/Имя dat-файла"), [](const I& i, N) { return i.CrossQueryPath; },
         [](I& c, const I& s) { c.CrossQueryPath = s.CrossQueryPath; }},
        {QStringLiteral("Шахматка/Псевдоним запроса для размножения"), [](const I& i, N) { return i.CrossQueryAlias; },
         [](I& c, const I& s) { c.CrossQueryAlias = s.CrossQueryAlias; }},
        {QStringLiteral("Шахматка/Формула для вычисления заголовка"), [](const I& i, N) { return i.CaptionFormula; },
         [](I& c, const I& s) { c.CaptionFormula = s.CaptionFormula; }},
        {QStringLiteral("Шахматка/Ключевое поле таблицы"), [](const I& i, N) { return i.CrossKeyField; },
         [](I& c, const I& s) { c.CrossKeyField = s.CrossKeyField; }},
    };
}

P<TXRHeaderItem> ExcelGroupProp()
{
    return {QStringLiteral("Колонка для группировки Excel"),
            [](const TXRHeaderItem& i, const TUpgradeNode*) { return YesNo(i.ExcelGroupColumn); },
            [](TXRHeaderItem& c, const TXRHeaderItem& s) { c.ExcelGroupColumn = s.ExcelGroupColumn; }};
}

// The switch and its wording function are template arguments, so the lambdas need no captures, and
// each instantiation reads and copies exactly one element of BandSwitches. The label must end with
// a zero, because fromUtf16 is given no length.
template <TXRBandSwitch S, QString (*Show)(bool)>
P<TXRInfo> SwitchProp(const char16_t* label)
{
    return {QString::fromUtf16(label), [](const TXRInfo& r, const TUpgradeNode*) { return Show(r.BandSwitches[S]); },
            [](TXRInfo& c, const TXRInfo& s) { c.BandSwitches[S] = s.BandSwitches[S]; }};
}

// The node gets no element of its own. A leaf's value is found later through the data of its
// parent and the leaf's index, so the order in which leaves are added matters.
TUpgradeNode* AddRepPlain(TUpgradeNode* parent, const QString& text)
{
    return parent->Tree()->AddChild(parent, text);
}

TUpgradeNode* AddElement(TUpgradeNode* section, const QString& text, TObjectHandle element, bool markNew)
{
    TUpgradeNode* node = section->Tree()->AddChild(section, text, element);
    // The new state goes on the element node itself; the property leaves added under it later are
    // left unmarked.
    if (markNew)
        node->SetState(nsNew);
    return node;
}

// Adds the captions in list order, which is what makes a leaf's index equal to its property's
// index. The count is capped by the list size, so a larger count cannot read past the end.
template <class R>
void AddLeaves(TUpgradeNode* node, const TTblNodeProps<R>& props, std::size_t count)
{
    for (std::size_t i = 0; i < count && i < props.size(); ++i)
        AddRepPlain(node, props[i].Caption);
}

} // namespace

// ---- the property lists --------------------------------------------------------

const TTblNodeProps<TXRInfo>& ReportNodeProps()
{
    using R = TXRInfo;
    using N = const TUpgradeNode*;
    // The list is built once, on the first call, by a lambda that is run on the spot, and later
    // calls return the same object. It is put together from three parts, and their joined order is
    // the order of the leaves under a report node.
    static const TTblNodeProps<TXRInfo> props = [] {
        // This part takes positions 0 to 16. The last four, 13 to 16, are the multi-line texts
        // that AddReportNodes picks out by the range rpReportTitle to rpPageFooter, so an entry
        // added or moved here has to be matched in the rp constants.
        TTblNodeProps<TXRInfo> p{
            {QStringLiteral("Псевдоним отчета"), [](const R& r, N) { return r.Alias; },
             [](R& c, const R& s) { c.Alias = s.Alias; }},
            {QStringLiteral("Краткое описание"), [](const R& r, N) { return r.Caption; },
             [](R& c, const R& s) { c.Caption = s.Caption; }},
            // The type stays: the installed report is only saved again.
            {QStringLiteral("Тип отчета"), [](const R& r, N) { return ReportKindText(r.TemplateKind); },
             [](R&, const R&) {}},
            {QStringLiteral("Источник данных"), [](const R& r, N) { return ReportSourceText(r.SourceKind); },
             [](R& c, const R& s) { c.SourceKind = s.SourceKind; }},
            {QStringLiteral("Условие отбора записей"), [](const R& r, N) { return r.RecordFilter; },
             [](R& c, const R& s) { c.RecordFilter = s.RecordFilter; }},
            {QStringLiteral("Условие объединения в одну строку"), [](const R& r, N) { return r.MergeCondition; },
             [](R& c, const R& s) { c.MergeCondition = s.MergeCondition; }},
            {QStringLiteral("Псевдоним табличной формы"), [](const R& r, N) { return r.TableFormAlias; },
             [](R& c, const R& s) { c.TableFormAlias = s.TableFormAlias; }},
            {QStringLiteral("Псевдоним таблицы"), [](const R& r, N) { return r.TableAlias; },
             [](R& c, const R& s) { c.TableAlias = s.TableAlias; }},
            {QStringLiteral("Список полей, задающих сортировку"), [](const R& r, N) { return r.SortFields; },
             [](R& c, const R& s) { c.SortFields = s.SortFields; }},
            {QStringLiteral("Имя DAT-файла, содержащего запрос"), [](const R& r, N) { return r.QueryPath; },
             [](R& c, const R& s) { c.QueryPath = s.QueryPath; }},
            {QStringLiteral("Псевдоним запроса"), [](const R& r, N) { return r.QueryAlias; },
             [](R& c, const R& s) { c.QueryAlias = s.QueryAlias; }},
            {QStringLiteral("Имя DAT-файла, содержащего запрос для форм. шапки/подвала"),
             [](const R& r, N) { return r.TitleQueryPath; },
             [](R& c, const R& s) { c.TitleQueryPath = s.TitleQueryPath; }},
            {QStringLiteral("Запрос для формирования шапки/подвала"), [](const R& r, N) { return r.TitleQueryAlias; },
             [](R& c, const R& s) { c.TitleQueryAlias = s.TitleQueryAlias; }},
            {QStringLiteral("Заголовок отчета"), [](const R& r, N) { return LinesToText(r.ReportTitle); },
             [](R& c, const R& s) { c.ReportTitle = s.ReportTitle; }},
            {QStringLiteral("Подвал отчета"), [](const R& r, N) { return LinesToText(r.ReportFooter); },
             [](R& c, const R& s) { c.ReportFooter = s.ReportFooter; }},
            {QStringLiteral("Заголовок страницы"), [](const R& r, N) { return LinesToText(r.PageHeader); },
             [](R& c, const R& s) { c.PageHeader = s.PageHeader; }},
            {QStringLiteral("Подвал страницы"), [](const R& r, N) { return LinesToText(r.PageFooter); },
             [](R& c, const R& s) { c.PageFooter = s.PageFooter; }},
        };
        // The eleven switches follow at positions 17 to 27. The first four say whether a part
        // exists and use Present; the other seven are print options and use YesNo.
        const TTblNodeProps<TXRInfo> switches{
            SwitchProp<bsHasTitle, Present>(u"Есть заголовок отчета"),
            SwitchProp<bsHasFooter, Present>(u"Есть подвал отчета"),
            SwitchProp<bsHasPageHead, Present>(u"Есть заголовок страницы"),
            SwitchProp<bsHasPageFooter, Present>(u"Есть подвал страницы"),
            SwitchProp<bsTitleOwnSheet, YesNo>(u"Печатать заголовок отчета на отдельном листе"),
            SwitchProp<bsNoPageHeadBeforeTitle, YesNo>(u"Не печатать заголовок страницы перед заголовком отчета"),
            SwitchProp<bsFooterOwnPage, YesNo>(u"Печатать подвал отчета на отдельной странице"),
            SwitchProp<bsPageHeadFirstFragment, YesNo>(u"Печатать заголовок страницы только на первом фрагменте"),
            SwitchProp<bsPageFooterFirstFragment, YesNo>(u"Печатать подвал страницы только на первом фрагменте"),
            // The stored switch already says "not on the last page".
            SwitchProp<bsNoPageFooterOnLast, YesNo>(u"Не печатать подвал страницы на последней странице отчета"),
            SwitchProp<bsPageFooterAfterText, YesNo>(u"Печатать подвал страницы сразу за текстом таблицы"),
        };
        p.insert(p.end(), switches.begin(), switches.end());
        // This part starts at position 28 with the printer fonts, which rpPrinterFonts must point
        // to, and ends at 48. The five section captions at 43 to 47 only show counts and have no
        // copy function; their elements get nodes and property lists of their own. Headers and
        // columns are counted by the children of the section node, so that node must be filled
        // before its text is right.
        const TTblNodeProps<TXRInfo> rest{
            {QStringLiteral("Шрифт для принтера"), [](const R& r, N) { return PrinterFonts(r.PrtInfo); },
             [](R& c, const R& s) {
                 // Fonts are copied slot by slot up to PrnStoredFontCount; a slot of the target
                 // beyond that count would keep its value.
                 for (int i = 0; i < PrnStoredFontCount; ++i)
                     c.PrtInfo.Fonts.GetItem(i) = s.PrtInfo.Fonts.GetItem(i);
             }},
            {QStringLiteral("Шрифт для просмотра"), [](const R& r, N) { return FontText(FontEntry(r.PrtInfo.ScreenFont)); },
             [](R& c, const R& s) { c.PrtInfo.ScreenFont = s.PrtInfo.ScreenFont; }},
            {QStringLiteral("Заголовки и нумерация колонок. В отчете печатать"),
             [](const R& r, N) { return ColumnHeadersModeText(r.PrtInfo.HeadingMode); },
             [](R& c, const R& s) { c.PrtInfo.HeadingMode = s.PrtInfo.HeadingMode; }},
            {QStringLiteral("Печатать вертикальные разделительные линии"),
             [](const R& r, N) { return YesNo(r.PrtInfo.VerticalLines); },
             [](R& c, const R& s) { c.PrtInfo.VerticalLines = s.PrtInfo.VerticalLines; }},
            {QStringLiteral("Печатать горизонтальные разделительные линии"),
             [](const R& r, N) { return YesNo(r.PrtInfo.HorizontalLines); },
             [](R& c, const R& s) { c.PrtInfo.HorizontalLines = s.PrtInfo.HorizontalLines; }},
            {QStringLiteral("Печатать линии шапки"), [](const R& r, N) { return YesNo(r.PrtInfo.HeaderLines); },
             [](R& c, const R& s) { c.PrtInfo.HeaderLines = s.PrtInfo.HeaderLines; }},
            {QStringLiteral("Ориентация"),
             [](const R& r, N) { return r.PrtInfo.Landscape != 0 ? QStringLiteral("альбомная") : QStringLiteral("книжная"); },
             [](R& c, const R& s) { c.PrtInfo.Landscape = s.PrtInfo.Landscape; }},
            {QStringLiteral("Высота строки отчета (в интервалах)"),
             [](const R& r, N) { return QString::number(r.PrtInfo.LineInterval, 'g', 15); },
             [](R& c, const R& s) { c.PrtInfo.LineInterval = s.PrtInfo.LineInterval; }},
            {QStringLiteral("Отступ для печати слева"),
             [](const R& r, N) { return Num(r.PrtInfo.LeftMargin) + QStringLiteral(" мм"); },
             [](R& c, const R& s) { c.PrtInfo.LeftMargin = s.PrtInfo.LeftMargin; }},
            {QStringLiteral("Отступ для печати справа"),
             [](const R& r, N) { return Num(r.PrtInfo.RightMargin) + QStringLiteral(" мм"); },
             [](R& c, const R& s) { c.PrtInfo.RightMargin = s.PrtInfo.RightMargin; }},
            {QStringLiteral("Отступ для печати сверху"),
             [](const R& r, N) { return Num(r.PrtInfo.TopMargin) + QStringLiteral(" мм"); },
             [](R& c, const R& s) { c.PrtInfo.TopMargin = s.PrtInfo.TopMargin; }},
            {QStringLiteral("Отступ для печати снизу"),
             [](const R& r, N) { return Num(r.PrtInfo.BottomMargin) + QStringLiteral(" мм"); },
             [](R& c, const R& s) { c.PrtInfo.BottomMargin = s.PrtInfo.BottomMargin; }},
            {QStringLiteral("Символы, ограничивающие формулы"), [](const R& r, N) { return Markers(r); },
             [](R& c, const R& s) {
                 // The opening and closing markers are shown as one property, so they are also
                 // copied together; copying one alone could leave a target with a mismatched pair.
                 c.MarkerOpen = s.MarkerOpen;
                 c.MarkerClose = s.MarkerClose;
             }},
            {QStringLiteral("Файл FastReport"), [](const R& r, N) { return TemplateCrc(r); },
             [](R& c, const R& s) {
                 TXRInfo& src = const_cast<TXRInfo&>(s);
                 // Writes through the reference to the target's own stream. A source without a
                 // template assigns an empty array, so the template of the target is cleared
                 // instead of being left in place.
                 c.GetTemplateStream() = src.HasTemplateStream() ? src.GetTemplateStream() : QByteArray();
             }},
            {QStringLiteral("Тип диаграммы"),
             [](const R& r, N) { return r.GanttChart ? QStringLiteral("Диаграмма Ганнта") : QStringLiteral("Обычная диаграмма"); },
             [](R& c, const R& s) { c.GanttChart = s.GanttChart; }},
            {RepCaption::Headers, [](const R&, N n) { return QStringLiteral("Заголовков - ") + Num(ChildCountOf(n)); },
             nullptr},
            {RepCaption::Columns, [](const R&, N n) { return QStringLiteral("Колонок - ") + Num(ChildCountOf(n)); },
             nullptr},
            {RepCaption::Params, [](const R& r, N) { return QStringLiteral("Параметров - ") + Num(r.Params.Count()); },
             nullptr},
            {RepCaption::FreeBands,
             [](const R& r, N) { return QStringLiteral("Свободных полос - ") + Num(qint64(r.TotalLines.size())); },
             nullptr},
            {RepCaption::Groups, [](const R& r, N) { return QStringLiteral("Групп - ") + Num(r.Groups.Count()); },
             nullptr},
            {QStringLiteral("БП по окончании формирования отчета"), [](const R& r, N) { return r.ExcelFinalProc; },
             [](R& c, const R& s) { c.ExcelFinalProc = s.ExcelFinalProc; }},
        };
        p.insert(p.end(), rest.begin(), rest.end());
        return p;
    }();
    return props;
}

const TTblNodeProps<TXRHeaderItem>& HeaderNodeProps()
{
    // Builds seventeen entries: eleven shared, four for the cross table, the previous neighbour
    // and the Excel grouping flag, at positions 0 to 16.
    static const TTblNodeProps<TXRHeaderItem> props = [] {
        TTblNodeProps<TXRHeaderItem> p = SharedHeaderProps();
        for (const auto& x : CrossTableProps())
            p.push_back(x);
        // The neighbour is worked out from the item's place among its siblings, so there is no
        // field to copy and the copy function is null.
        p.push_back({QStringLiteral("Предыдущий заголовок/колонка"),
                     [](const TXRHeaderItem& i, const TUpgradeNode*) { return PreviousHeaderCaption(i); }, nullptr});
        p.push_back(ExcelGroupProp());
        return p;
    }();
    return props;
}

const TTblNodeProps<TXRHeaderItem>& ColumnNodeProps()
{
    using I = TXRHeaderItem;
    using N = const TUpgradeNode*;
    // Builds 42 entries: the eleven shared ones, 25 of the column's own at positions 11 to 35,
    // four for the cross table at 36 to 39, then the previous neighbour and the Excel grouping
    // flag.
    static const TTblNodeProps<TXRHeaderItem> props = [] {
        TTblNodeProps<TXRHeaderItem> p = SharedHeaderProps();
        // Several values are shown only when SourceKind uses them: 0 shows the field, 1 the
        // expression and line numbering, 2 the lookup fields. The copy functions have no such
        // test. Copying only the expression to a column whose SourceKind is 0 stores it, yet the
        // leaf goes on showing the undefined text until SourceKind is copied as well.
        const TTblNodeProps<TXRHeaderItem> own{
            {QStringLiteral("Псевдоним колонки"), [](const I& i, N) { return ColumnOf(i).Alias; },
             [](I& c, const I& s) { ColumnOf(c).Alias = ColumnOf(s).Alias; }},
            {QStringLiteral("Официальный номер"), [](const I& i, N) { return ColumnOf(i).OfficialNumber; },
             [](I& c, const I& s) { ColumnOf(c).OfficialNumber = ColumnOf(s).OfficialNumber; }},
            {QStringLiteral("Источник данных"), [](const I& i, N) { return ReportColumnSourceText(ColumnOf(i).SourceKind); },
             [](I& c, const I& s) { ColumnOf(c).SourceKind = ColumnOf(s).SourceKind; }},
            {QStringLiteral("Тип данных"),
             [](const I& i, N) {
                 const TXRColumn& k = ColumnOf(i);
                 // The value type is named only for SourceKind 1; for other kinds the stored type
                 // is hidden, not cleared.
                 return k.SourceKind == 1 ? GetFieldTypeName(k.ValueType) : UndefinedText();
             },
             [](I& c, const I& s) { ColumnOf(c).ValueType = ColumnOf(s).ValueType; }},
            {QStringLiteral("Выравнивание"), [](const I& i, N) { return ReportAlignmentText(ColumnOf(i).AlignCode); },
             [](I& c, const I& s) { ColumnOf(c).AlignCode = ColumnOf(s).AlignCode; }},
            {QStringLiteral("Поле"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 0 ? ColumnOf(i).FieldName : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).FieldName = ColumnOf(s).FieldName; }},
            {QStringLiteral("Вычисляемое выражение"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 1 ? ColumnOf(i).Expression : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).Expression = ColumnOf(s).Expression; }},
            {QStringLiteral("Колонка с номерами строк"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 1 ? YesNo(ColumnOf(i).LineNumbers) : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).LineNumbers = ColumnOf(s).LineNumbers; }},
            {QStringLiteral("В пределах каждой таблицы"),
             [](const I& i, N) {
                 const TXRColumn& k = ColumnOf(i);
                 // Two conditions must hold here: the column is computed and it numbers lines.
                 // With SourceKind 1 but LineNumbers off, the leaf shows the undefined text
                 // whatever NumberPerTable holds.
                 return k.SourceKind == 1 && k.LineNumbers ? YesNo(k.NumberPerTable) : UndefinedText();
             },
             [](I& c, const I& s) { ColumnOf(c).NumberPerTable = ColumnOf(s).NumberPerTable; }},
            {QStringLiteral("Поле(я) для расшифровки"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 2 ? ColumnOf(i).LookupFields : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).LookupFields = ColumnOf(s).LookupFields; }},
            {QStringLiteral("Справочная таблица"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 2 ? ColumnOf(i).LookupTable : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).LookupTable = ColumnOf(s).LookupTable; }},
            {QStringLiteral("Ключевое поле(я) в справ.таблице"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 2 ? ColumnOf(i).KeyFields : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).KeyFields = ColumnOf(s).KeyFields; }},
            {QStringLiteral("Поле расшифровки в справ.таблице"),
             [](const I& i, N) { return ColumnOf(i).SourceKind == 2 ? ColumnOf(i).ResultField : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).ResultField = ColumnOf(s).ResultField; }},
            {QStringLiteral("Основной шаблон"), [](const I& i, N) { return ColumnOf(i).Format; },
             [](I& c, const I& s) { ColumnOf(c).Format = ColumnOf(s).Format; }},
            {QStringLiteral("Шаблон для нул.значения"), [](const I& i, N) { return ColumnOf(i).ZeroFormat; },
             [](I& c, const I& s) { ColumnOf(c).ZeroFormat = ColumnOf(s).ZeroFormat; }},
            {QStringLiteral("Шаблон для отриц.значений"), [](const I& i, N) { return ColumnOf(i).NegativeFormat; },
             [](I& c, const I& s) { ColumnOf(c).NegativeFormat = ColumnOf(s).NegativeFormat; }},
            // Narrowing asks first: the master copies the width itself.
            {QStringLiteral("Ширина колонки"), [](const I& i, N) { return Num(ColumnOf(i).Width); }, nullptr},
            {QStringLiteral("Округлять ли значение в колонке"), [](const I& i, N) { return YesNo(ColumnOf(i).Round); },
             [](I& c, const I& s) { ColumnOf(c).Round = ColumnOf(s).Round; }},
            {QStringLiteral("Десятичная точность"),
             [](const I& i, N) { return ColumnOf(i).Round ? Num(ColumnOf(i).Decimals) : UndefinedText(); },
             [](I& c, const I& s) { ColumnOf(c).Decimals = ColumnOf(s).Decimals; }},
            {QStringLiteral("Способ подсчета"), [](const I& i, N) { return SumKindText(ColumnOf(i).SumKind); },
             [](I& c, const I& s) { ColumnOf(c).SumKind = ColumnOf(s).SumKind; }},
            {QStringLiteral("Подсчет итога по колонке"), [](const I& i, N) { return YesNo(ColumnOf(i).RunningTotal); },
             [](I& c, const I& s) { ColumnOf(c).RunningTotal = ColumnOf(s).RunningTotal; }},
            {QStringLiteral("Повторяющиеся значения"), [](const I& i, N) { return RepeatedValuesText(ColumnOf(i).Repeats); },
             [](I& c, const I& s) { ColumnOf(c).Repeats = ColumnOf(s).Repeats; }},
            {QStringLiteral("Жирный шрифт"), [](const I& i, N) { return YesNo(ColumnOf(i).Bold); },
             [](I& c, const I& s) { ColumnOf(c).Bold = ColumnOf(s).Bold; }},
            {QStringLiteral("Курсив"), [](const I& i, N) { return YesNo(ColumnOf(i).Italic); },
             [](I& c, const I& s) { ColumnOf(c).Italic = ColumnOf(s).Italic; }},
            {QStringLiteral("Подчеркнутый шрифт"), [](const I& i, N) { return YesNo(ColumnOf(i).Underline); },
             [](I& c, const I& s) { ColumnOf(c).Underline = ColumnOf(s).Underline; }},
        };
        p.insert(p.end(), own.begin(), own.end());
        for (const auto& x : CrossTableProps())
            p.push_back(x);
        // Same derived value as in the header list, under a caption with the two words in the
        // other order. Leaf matching compares captions as text, so the two captions are not
        // interchangeable.
        p.push_back({QStringLiteral("Предыдущая колонка/заголовок"),
                     [](const I& i, N) { return PreviousHeaderCaption(i); }, nullptr});
        p.push_back(ExcelGroupProp());
        return p;
    }();
    return props;
}

const TTblNodeProps<TXRParam>& ParamNodeProps()
{
    using R = TXRParam;
    using N = const TUpgradeNode*;
    // The preceding parameter is read from the tree node and not from the parameter, so its text
    // depends on the order of the nodes. "Скрытый параметр" shows the inverse of Visible but
    // copies Visible unchanged.
    static const TTblNodeProps<TXRParam> props{
        {QStringLiteral("Имя"), [](const R& r, N) { return r.Name; }, [](R& c, const R& s) { c.Name = s.Name; }},
        {QStringLiteral("Тип"), [](const R& r, N) { return ReportParamTypeText(static_cast<std::int8_t>(r.Type)); },
         [](R& c, const R& s) { c.Type = s.Type; }},
        {QStringLiteral("Значение"), [](const R& r, N) { return r.Value; }, [](R& c, const R& s) { c.Value = s.Value; }},
        {QStringLiteral("Описание"), [](const R& r, N) { return r.Description; },
         [](R& c, const R& s) { c.Description = s.Description; }},
        {QStringLiteral("Скрытый параметр"), [](const R& r, N) { return Inverted(r.Visible); },
         [](R& c, const R& s) { c.Visible = s.Visible; }},
        {QStringLiteral("Предыдущий параметр"), [](const R&, N n) { return PrecedingNodeText(n); }, nullptr},
    };
    return props;
}

const TTblNodeProps<TXRTotalLine>& BandNodeProps()
{
    using R = TXRTotalLine;
    using N = const TUpgradeNode*;
    // Free bands and group bands share this list of fourteen entries. The items section is at
    // position 12, which bpItems must equal, and the entry for the previous band has to stay last,
    // because AddElementNodes stops after bpItems for a free band. Labels that contradict the
    // stored sense, such as NoSeparators, go through Inverted for display only.
    static const TTblNodeProps<TXRTotalLine> props{
        {QStringLiteral("Идентификатор полосы"), [](const R& r, N) { return r.Identifier; },
         [](R& c, const R& s) { c.Identifier = s.Identifier; }},
        {QStringLiteral("Название"), [](const R& r, N) { return r.Name; }, [](R& c, const R& s) { c.Name = s.Name; }},
        {QStringLiteral("Печатать разделительные линии"), [](const R& r, N) { return Inverted(r.NoSeparators); },
         [](R& c, const R& s) { c.NoSeparators = s.NoSeparators; }},
        {QStringLiteral("Печатать рамку таблицы"), [](const R& r, N) { return Inverted(r.NoFrame); },
         [](R& c, const R& s) { c.NoFrame = s.NoFrame; }},
        {QStringLiteral("Печатать линию сверху"), [](const R& r, N) { return YesNo(r.TopLine); },
         [](R& c, const R& s) { c.TopLine = s.TopLine; }},
        {QStringLiteral("Печатать линию снизу"), [](const R& r, N) { return YesNo(r.BottomLine); },
         [](R& c, const R& s) { c.BottomLine = s.BottomLine; }},
        {QStringLiteral("Итоги по всем записям (без учета фильтра)"), [](const R& r, N) { return YesNo(r.AllRecords); },
         [](R& c, const R& s) { c.AllRecords = s.AllRecords; }},
        {QStringLiteral("Не подводить итоги под группой из одной строки"),
         [](const R& r, N) { return Inverted(r.OneLineTotals); },
         [](R& c, const R& s) { c.OneLineTotals = s.OneLineTotals; }},
        {QStringLiteral("Не подводить итоги под пустой группой"), [](const R& r, N) { return Inverted(r.EmptyGroupTotals); },
         [](R& c, const R& s) { c.EmptyGroupTotals = s.EmptyGroupTotals; }},
        {QStringLiteral("Не подводить итоги в конце отчета"), [](const R& r, N) { return Inverted(r.ReportEndTotals); },
         [](R& c, const R& s) { c.ReportEndTotals = s.ReportEndTotals; }},
        {QStringLiteral("Не подводить итоги если все суммы нулевые"), [](const R& r, N) { return Inverted(r.ZeroTotals); },
         [](R& c, const R& s) { c.ZeroTotals = s.ZeroTotals; }},
        {QStringLiteral("Тип полосы"), [](const R& r, N) { return BandKindText(r.BandKind); },
         [](R& c, const R& s) { c.BandKind = s.BandKind; }},
        {RepCaption::BandItems, [](const R& r, N) { return QStringLiteral("Элементов - ") + Num(r.Count()); }, nullptr},
        {QStringLiteral("Предыдущая полоса"), [](const R& r, N) { return PreviousBandTitle(r); }, nullptr},
    };
    return props;
}

const TTblNodeProps<TXRGroup>& GroupNodeProps()
{
    using R = TXRGroup;
    using N = const TUpgradeNode*;
    // The bands section is at position 8, and gpBands must point to it, since AddElementNodes
    // hangs the group's bands under the leaf with that index. Bands and the previous group have no
    // copy function.
    static const TTblNodeProps<TXRGroup> props{
        {QStringLiteral("Идентификатор группы"), [](const R& r, N) { return r.Identifier; },
         [](R& c, const R& s) { c.Identifier = s.Identifier; }},
        {QStringLiteral("Название"), [](const R& r, N) { return r.Name; }, [](R& c, const R& s) { c.Name = s.Name; }},
        {QStringLiteral("Выражение, определяющее группу"), [](const R& r, N) { return r.Expression; },
         [](R& c, const R& s) { c.Expression = s.Expression; }},
        {QStringLiteral("Условие включения итоговых полос"), [](const R& r, N) { return r.TotalsCondition; },
         [](R& c, const R& s) { c.TotalsCondition = s.TotalsCondition; }},
        {QStringLiteral("Условие включения полос заголовков"), [](const R& r, N) { return r.HeaderCondition; },
         [](R& c, const R& s) { c.HeaderCondition = s.HeaderCondition; }},
        {QStringLiteral("Запрет на удаление"), [](const R& r, N) { return YesNo(r.NoDelete); },
         [](R& c, const R& s) { c.NoDelete = s.NoDelete; }},
        {QStringLiteral("Печатать каждую группу отдельной таблицей"), [](const R& r, N) { return YesNo(r.Separate); },
         [](R& c, const R& s) { c.Separate = s.Separate; }},
        {QStringLiteral("Начинать каждую группу с новой страницы"), [](const R& r, N) { return YesNo(r.NewPage); },
         [](R& c, const R& s) { c.NewPage = s.NewPage; }},
        {RepCaption::Bands, [](const R& r, N) { return QStringLiteral("Полос - ") + Num(qint64(r.Lines.size())); },
         nullptr},
        {QStringLiteral("Предыдущая группа"), [](const R&, N n) { return PrecedingNodeText(n); }, nullptr},
    };
    return props;
}

const TTblNodeProps<TXRTotalItem>& BandItemNodeProps()
{
    using R = TXRTotalItem;
    using N = const TUpgradeNode*;
    // A plain list with no nested section, so band items end the recursion of the build. Decimals
    // shows a number only while Round is set, but it is copied either way.
    static const TTblNodeProps<TXRTotalItem> props{
        {QStringLiteral("Идентификатор элемента"), [](const R& r, N) { return r.Identifier; },
         [](R& c, const R& s) { c.Identifier = s.Identifier; }},
        {QStringLiteral("Название"), [](const R& r, N) { return r.Name; }, [](R& c, const R& s) { c.Name = s.Name; }},
        {QStringLiteral("Начальная колонка элемента"), [](const R& r, N) { return r.FirstCellName; },
         [](R& c, const R& s) { c.FirstCellName = s.FirstCellName; }},
        {QStringLiteral("Конечная колонка элемента"), [](const R& r, N) { return r.LastCellName; },
         [](R& c, const R& s) { c.LastCellName = s.LastCellName; }},
        {QStringLiteral("Источник данных"), [](const R& r, N) { return BandElementSourceText(r.Source); },
         [](R& c, const R& s) { c.Source = s.Source; }},
        {QStringLiteral("Способ вычисления"), [](const R& r, N) { return TotalModeText(static_cast<std::int8_t>(r.Method)); },
         [](R& c, const R& s) { c.Method = s.Method; }},
        {QStringLiteral("Выражение"), [](const R& r, N) { return r.Expression; },
         [](R& c, const R& s) { c.Expression = s.Expression; }},
        {QStringLiteral("Основной шаблон"), [](const R& r, N) { return r.Format; },
         [](R& c, const R& s) { c.Format = s.Format; }},
        {QStringLiteral("Шаблон для нул.значения"), [](const R& r, N) { return r.ZeroFormat; },
         [](R& c, const R& s) { c.ZeroFormat = s.ZeroFormat; }},
        {QStringLiteral("Шаблон для отриц.значений"), [](const R& r, N) { return r.NegativeFormat; },
         [](R& c, const R& s) { c.NegativeFormat = s.NegativeFormat; }},
        {QStringLiteral("Выравнивание"), [](const R& r, N) { return ReportAlignmentText(r.AlignCode); },
         [](R& c, const R& s) { c.AlignCode = s.AlignCode; }},
        {QStringLiteral("Жирный шрифт"), [](const R& r, N) { return YesNo(r.Bold); },
         [](R& c, const R& s) { c.Bold = s.Bold; }},
        {QStringLiteral("Курсив"), [](const R& r, N) { return YesNo(r.Italic); },
         [](R& c, const R& s) { c.Italic = s.Italic; }},
        {QStringLiteral("Подчеркнутый шрифт"), [](const R& r, N) { return YesNo(r.Underline); },
         [](R& c, const R& s) { c.Underline = s.Underline; }},
        {QStringLiteral("Округлять ли итоговое значение"), [](const R& r, N) { return YesNo(r.Round); },
         [](R& c, const R& s) { c.Round = s.Round; }},
        {QStringLiteral("Десятичная точность"), [](const R& r, N) { return r.Round ? Num(r.Decimals) : UndefinedText(); },
         [](R& c, const R& s) { c.Decimals = s.Decimals; }},
    };
    return props;
}

// ---- roles -------------------------------------------------------------------------

TRepNodeRole RepNodeRole(const TUpgradeNode* node)
{
    if (!node)
        return TRepNodeRole::None;
    using namespace RepCaption;
    // A full path shows the levels: report 0, "Группы" 1, group 2, "Полосы" 3, band 4, "Элементы
    // полосы" 5, item 6, property of the item 7. Free bands hang two levels higher, so their items
    // are at 4 and the properties of those items at 5.
    switch (node->Level()) {
    case 0: return TRepNodeRole::Report;
    case 1: return TRepNodeRole::ReportProp;
    // At this level the section is the direct parent. A caption outside the five known sections
    // gives None, so such a node gets no leaves, no key and no text.
    case 2: {
        const QString& p = ParentText(node);
        if (p == Headers)
            return TRepNodeRole::Header;
        if (p == Columns)
            return TRepNodeRole::Column;
        if (p == Params)
            return TRepNodeRole::Param;
        if (p == FreeBands)
            return TRepNodeRole::FreeBand;
        if (p == Groups)
            return TRepNodeRole::Group;
        return TRepNodeRole::None;
    }
    // A property leaf takes its role from the section two levels up, because its direct parent is
    // the element and carries that element's own text.
    case 3: {
        const QString& g = GrandparentText(node);
        if (g == Headers)
            return TRepNodeRole::HeaderProp;
        if (g == Columns)
            return TRepNodeRole::ColumnProp;
        if (g == Params)
            return TRepNodeRole::ParamProp;
        if (g == FreeBands)
            return TRepNodeRole::FreeBandProp;
        if (g == Groups)
            return TRepNodeRole::GroupProp;
        return TRepNodeRole::None;
    }
    // Items of free bands are at level 4 and items of group bands at level 6, and both have the
    // same section caption above them, so one branch covers both.
    case 4:
    case 6: {
        const QString& p = ParentText(node);
        if (p == BandItems)
            return TRepNodeRole::BandItem;
        // The level test keeps group bands to level 4, the only depth at which the build places
        // them.
        if (p == Bands && node->Level() == 4)
            return TRepNodeRole::GroupBand;
        return TRepNodeRole::None;
    }
    // Mirrors the previous branch one level down: 5 holds the properties of group bands and of
    // free band items, and 7 the properties of items in group bands.
    case 5:
    case 7: {
        const QString& g = GrandparentText(node);
        if (g == BandItems)
            return TRepNodeRole::BandItemProp;
        if (g == Bands && node->Level() == 5)
            return TRepNodeRole::GroupBandProp;
        return TRepNodeRole::None;
    }
    default: return TRepNodeRole::None;
    }
}

TUpgradeNode* RepAncestor(TUpgradeNode* node, int level)
{
    // Climbs only while the node is deeper than the wanted level: from level 7 to level 4 it takes
    // three steps. A node that is already above that level is not moved.
    while (node && node->Level() > level)
        node = node->Parent();
    // The level is checked again because the node may have started higher: asking for level 2 from
    // a level 1 node gives null, and so does a null node.
    return node && node->Level() == level ? node : nullptr;
}

// Works from a node at any depth, since the report hangs on the root of its branch. The result is
// null for a null node and for a root without data, so callers have to test it.
TXRInfo* RepOfNode(const TUpgradeNode* node)
{
    TUpgradeNode* o = RepAncestor(const_cast<TUpgradeNode*>(node), 0);
    return o ? o->DataAs<TXRInfo>() : nullptr;
}

// ---- header lists and texts -------------------------------------------------------

void CollectHeaderItems(QList<TXRHeaderItem*>& list, const TXRHeaderLevel* level, bool columns)
{
    if (!level)
        return;
    for (int i = 0; i < level->Count(); ++i) {
        TXRHeaderItem* item = level->GetItem(i);
        // An item with a sublevel is a header and one without is a column, so the flag selects one
        // of two groups that do not overlap. For A holding B and C, followed by D, columns gives
        // B, C, D and headers gives A. A sublevel that exists but is empty still makes its item a
        // header.
        if (columns == !item->SubLevel)
            list.append(item);
        // The walk goes down whichever group is wanted, since columns lie beneath headers. An item
        // is added before its descendants, so outer headers precede inner ones and columns come
        // out in reading order.
        if (item->SubLevel)
            CollectHeaderItems(list, item->SubLevel.get(), columns);
    }
}

// Counts the items without a sublevel at every depth, so header items that merely group columns
// are not included.
int ReportColumnCount(const TXRInfo& info)
{
    QList<TXRHeaderItem*> list;
    CollectHeaderItems(list, info.HeaderRootLevel(), true);
    return int(list.size());
}

// This text is shown on the root node. Roots with data are matched by alias and not by this text,
// so a changed caption does not separate two versions of a report.
QString RepObjectText(const TXRInfo& info)
{
    return info.Alias + QLatin1Char(':') + info.Caption;
}

QString HeaderNodeText(const TXRHeaderItem& item)
{
    // The description is trimmed only for the test and returned untrimmed. A header named H2 with
    // a description of spaces becomes "Элемент H2".
    if (!item.Description.trimmed().isEmpty())
        return item.Description;
    return QStringLiteral("Элемент ") + item.Name;
}

// Unlike a header, a column has no fallback, so a blank description gives a blank node text.
// Matching uses Name, so this does not affect pairing.
QString ColumnNodeText(const TXRHeaderItem& item)
{
    return item.Description;
}

// ---- building -----------------------------------------------------------------------

TUpgradeNode* AddReportNode(TUpgradeTree& tree, TXRInfo* info, bool markNew, bool deferred)
{
    // The report pointer becomes the node's data, and later texts and keys are read through it, so
    // it must not be null and has to stay valid while the node is in use.
    TUpgradeNode* node = tree.AddChild(nullptr, RepObjectText(*info), info);
    if (markNew)
        node->SetState(nsNew);
    // The children are added at once unless deferral was asked for and the tree accepted it. If
    // DeferChildren() refuses, the branch is still filled here, so the node does not remain
    // without its properties.
    if (!deferred || !tree.DeferChildren(node))
        AddReportNodes(node, info, markNew);
    return node;
}

// Adds one child for every entry of the report list, in list order. The branches that end in
// continue add their own child first, so they do not disturb the match between a child's index and
// its property on which RepSecondaryValue depends.
void AddReportNodes(TUpgradeNode* reportNode, TXRInfo* info, bool markNew)
{
    const auto& props = ReportNodeProps();
    reportNode->Tree()->ReserveChildren(reportNode, int(props.size()));
    for (int i = 0; i < int(props.size()); ++i) {
        const QString& caption = props[std::size_t(i)].Caption;
        // The test is a range, so the constants from rpReportTitle to rpPageFooter must stay
        // consecutive and hold nothing but the four multi-line texts.
        if (i >= rpReportTitle && i <= rpPageFooter) {
            AddFlaggedNode(reportNode, caption, true, true, true, true);
            continue;
        }
        if (i == rpPrinterFonts) {
            AddFlaggedNode(reportNode, caption, true, true, true, false);
            continue;
        }
        TUpgradeNode* node = AddRepPlain(reportNode, caption);
        // Only the five section nodes get elements beneath them. They are filled after being
        // attached to the report node, because the role of each element is read from the caption
        // of its section.
        switch (i) {
        case rpHeaders: FillHeaders(node, info, markNew); break;
        case rpColumns: FillColumns(node, info, markNew); break;
        case rpParams: FillParams(node, info, markNew); break;
        case rpFreeBands: FillFreeBands(node, info, markNew); break;
        case rpGroups: FillGroups(node, info, markNew); break;
        default: break;
        }
    }
}

// Headers of all depths become siblings under one section. The nesting is not lost to the reader,
// since each header's property leaves name its parent and its previous neighbour.
void FillHeaders(TUpgradeNode* section, TXRInfo* info, bool markNew)
{
    QList<TXRHeaderItem*> list;
    CollectHeaderItems(list, info->HeaderRootLevel(), false);
    // The element is attached first and given its leaves second. AddElementNodes derives the role
    // from the node's place in the tree, so it cannot work on a node that is not yet under its
    // section.
    for (TXRHeaderItem* item : list)
        AddElementNodes(AddElement(section, HeaderNodeText(*item), item, markNew), markNew);
}

// Takes the other half of the same header structure that FillHeaders walks, so an item appears
// under one of the two sections and not under both.
void FillColumns(TUpgradeNode* section, TXRInfo* info, bool markNew)
{
    QList<TXRHeaderItem*> list;
    CollectHeaderItems(list, info->HeaderRootLevel(), true);
    for (TXRHeaderItem* item : list)
        AddElementNodes(AddElement(section, ColumnNodeText(*item), item, markNew), markNew);
}

// Parameters are added in list order, and that order shows up again as the text of the "Предыдущий
// параметр" leaf, which is read from the neighbouring nodes.
void FillParams(TUpgradeNode* section, TXRInfo* info, bool markNew)
{
    for (int i = 0; i < info->Params.Count(); ++i) {
        TXRParam* p = info->Params.GetItem(i);
        AddElementNodes(AddElement(section, p->Name, p, markNew), markNew);
    }
}

void FillFreeBands(TUpgradeNode* section, TXRInfo* info, bool markNew)
{
    // Empty slots in the list are skipped, so a band node does not come into being with null data,
    // which AddElementNodes would pass on to FillBandItems.
    for (const auto& band : info->TotalLines)
        if (band)
            AddElementNodes(AddElement(section, band->Name, band.get(), markNew), markNew);
}

// Each group brings its own bands, and each band its items, through the recursion in
// AddElementNodes, so this one call builds the branch down to level 7.
void FillGroups(TUpgradeNode* section, TXRInfo* info, bool markNew)
{
    for (int i = 0; i < info->Groups.Count(); ++i) {
        TXRGroup* g = info->Groups.GetItem(i);
        AddElementNodes(AddElement(section, g->Name, g, markNew), markNew);
    }
}

// Called for the items leaf of both free and group bands, so the new nodes land at level 4 or 6.
// Either way RepNodeRole returns BandItem for them. The band must not be null.
void FillBandItems(TUpgradeNode* section, TXRTotalLine* band, bool markNew)
{
    for (int i = 0; i < band->Count(); ++i) {
        TXRTotalItem* item = band->GetItem(i);
        AddElementNodes(AddElement(section, item->Name, item, markNew), markNew);
    }
}

void FillGroupBands(TUpgradeNode* section, TXRGroup* group, bool markNew)
{
    // Works as for free bands, but these nodes land at level 4 under the bands section and so get
    // the role GroupBand and the full band list, including the previous band.
    for (const auto& band : group->Lines)
        if (band)
            AddElementNodes(AddElement(section, band->Name, band.get(), markNew), markNew);
}

void AddElementNodes(TUpgradeNode* node, bool markNew)
{
    // The role decides which property list fits the node's data, so the data must be of the type
    // that the section implies. Bands and groups lead back here through their Fill functions, and
    // the recursion ends at band items, which have no nested section.
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Header: AddLeaves(node, HeaderNodeProps(), HeaderNodeProps().size()); break;
    case TRepNodeRole::Column: AddLeaves(node, ColumnNodeProps(), ColumnNodeProps().size()); break;
    case TRepNodeRole::Param: AddLeaves(node, ParamNodeProps(), ParamNodeProps().size()); break;
    case TRepNodeRole::BandItem: AddLeaves(node, BandItemNodeProps(), BandItemNodeProps().size()); break;
    case TRepNodeRole::FreeBand:
    case TRepNodeRole::GroupBand: {
        const auto& props = BandNodeProps();
        const bool free = RepNodeRole(node) == TRepNodeRole::FreeBand;
        // A free band stops after the items section: with bpItems at 12 it gets 13 leaves, while a
        // group band gets all 14. RepSecondaryValue keeps the same limit, so both places must
        // change together.
        for (int i = 0; i < (free ? bpItems + 1 : int(props.size())); ++i) {
            TUpgradeNode* leaf = AddRepPlain(node, props[std::size_t(i)].Caption);
            // The items are hung on the leaf just added, whose caption is the section name that
            // RepNodeRole looks for in the parent of an item.
            if (i == bpItems)
                FillBandItems(leaf, node->DataAs<TXRTotalLine>(), markNew);
        }
        break;
    }
    case TRepNodeRole::Group: {
        const auto& props = GroupNodeProps();
        for (int i = 0; i < int(props.size()); ++i) {
            TUpgradeNode* leaf = AddRepPlain(node, props[std::size_t(i)].Caption);
            // The leaf with the bands caption becomes a section itself. The band nodes under it
            // read their role from that caption, so gpBands must stay in step with the group list.
            if (i == gpBands)
                FillGroupBands(leaf, node->DataAs<TXRGroup>(), markNew);
        }
        break;
    }
    default: break;
    }
}

// Looks only at direct children and returns the first one whose text equals the caption exactly. A
// null report node or a caption that is not found gives null, which callers have to expect.
TUpgradeNode* ReportSection(TUpgradeNode* reportNode, const QString& caption)
{
    if (!reportNode)
        return nullptr;
    for (int i = 0; i < reportNode->Count(); ++i)
        if (reportNode->Child(i)->Text() == caption)
            return reportNode->Child(i);
    return nullptr;
}

// ---- matching ----------------------------------------------------------------------

namespace {

// The key of an element node: what SyncNode compares.
QString RepElementKey(const TUpgradeNode* node)
{
    const bool data = node->Data() != nullptr;
    if (!data)
        return QString();
    // Headers, columns and parameters are identified by Name, while bands, groups and band items
    // are identified by Identifier, so a changed Name there leaves the pairing intact. A node
    // without data was already given an empty key above.
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Header:
    case TRepNodeRole::Column: return node->DataAs<const TXRHeaderItem>()->Name;
    case TRepNodeRole::Param: return node->DataAs<const TXRParam>()->Name;
    case TRepNodeRole::FreeBand:
    case TRepNodeRole::GroupBand: return node->DataAs<const TXRTotalLine>()->Identifier;
    case TRepNodeRole::Group: return node->DataAs<const TXRGroup>()->Identifier;
    case TRepNodeRole::BandItem: return node->DataAs<const TXRTotalItem>()->Identifier;
    default: return QString();
    }
}

// Used for root nodes. The alias of the attached Item comes before the report's own alias, and a
// root without data falls back to its visible text.
QString ObjectAlias(const TUpgradeNode* node)
{
    const auto* info = node->DataAs<const TXRInfo>();
    if (!info)
        return node->Text();
    return info->Item ? info->Item->Alias : info->Alias;
}

} // namespace

// Tells whether two nodes stand for the same thing in two trees. Ancestors are not compared beyond
// the caption of the parent, so parameters of the same name in different reports match; the caller
// must therefore compare nodes whose parents are already paired. Null nodes and unequal levels do
// not match.
bool RepSyncNode(const TUpgradeNode* a, const TUpgradeNode* b)
{
    if (!a || !b || a->Level() != b->Level())
        return false;
    const int level = a->Level();
    // Odd levels hold properties and sections, whose captions come from the fixed lists, so the
    // text identifies them without looking at any data.
    if (level % 2 == 1)
        return a->Text() == b->Text();
    if (level == 0)
        return ObjectAlias(a).compare(ObjectAlias(b), Qt::CaseInsensitive) == 0;
    // The parent caption separates, for example, a header from a column of the same name. Testing
    // the role of one node is enough: at even levels a role depends only on level and parent
    // caption, and both are already known to be equal.
    if (ParentText(a) != ParentText(b) || RepNodeRole(a) == TRepNodeRole::None)
        return false;
    return RepElementKey(a) == RepElementKey(b);
}

// Gives nodes of the same level equal keys where RepSyncNode would pair them, so nodes can be
// looked up by key instead of being compared in pairs. The level is not part of the key, so keys
// are comparable only within one level. The node must not be null.
QString RepMatchKey(const TUpgradeNode* node)
{
    const int level = node->Level();
    if (level % 2 == 1)
        return node->Text();
    // Upper case stands in for the case-insensitive comparison of RepSyncNode, so "Sales" and
    // "SALES" give the same key.
    if (level == 0)
        return ObjectAlias(node).toUpper();
    // RepSyncNode refuses nodes without a role, so the key is made from the node's address, which
    // no other live node shares.
    if (RepNodeRole(node) == TRepNodeRole::None)
        return QStringLiteral("\x01") + QString::number(quintptr(node));
    // The control character separates section and element key, so that the two parts cannot run
    // together into the key of another pair.
    return ParentText(node) + QChar(1) + RepElementKey(node);
}

// ---- texts ---------------------------------------------------------------------------

QString RepPrimaryValue(IMasterContext* workbench, TUpgradeNode* node)
{
    // This test also covers a null node, since RepOfNode then returns null; only after it may the
    // node's level be read.
    TXRInfo* info = RepOfNode(node);
    if (!info)
        return QString();
    QString text = QStringLiteral("Отчет - ") + info->Alias;
    const int level = node->Level();
    if (level <= 1) {
        // The name of the person who made the change is shown to a supervisor, or when the
        // object's priority is not 0. The priority is asked for only if the first test fails and a
        // workbench was passed.
        const bool showUser =
            (UpgradeSettings() && UpgradeSettings()->IsSupervisor) ||
            (workbench && GetObjectPriority(*workbench, info, potReport, node) != 0);
        text += QStringLiteral(" (");
        if (showUser && !info->ChangedBy.isEmpty())
            text += info->ChangedBy + QLatin1Char(' ');
        // A report and its direct properties end here with the time of change in brackets, and the
        // user name before it when that is allowed. Deeper nodes get the path of elements instead.
        return text + info->ChangedAt + QLatin1Char(')');
    }
    using namespace RepCaption;
    // Every label begins with a space and every part ends with a full stop, so the parts can be
    // joined without separators. A property of item I1 in free band B1 of report R1 reads "Отчет -
    // R1 Полоса - B1. Элемент - I1."
    const auto part = [](const char16_t* label, const QString& key) {
        return QString::fromUtf16(label) + key + QLatin1Char('.');
    };
    // The path is built from the outside in, starting with the element at level 2, whichever node
    // below it was passed. An ancestor without data adds nothing to the text.
    if (TUpgradeNode* e = RepAncestor(node, 2); e && e->Data()) {
        const QString& p = ParentText(e);
        if (p == Headers)
            text += part(u" Заголовок - ", e->DataAs<TXRHeaderItem>()->Name);
        else if (p == Columns)
            text += part(u" Колонка - ", ColumnOf(*e->DataAs<TXRHeaderItem>()).Alias);
        else if (p == Params)
            text += part(u" Условие - ", e->DataAs<TXRParam>()->Name);
        else if (p == FreeBands)
            text += part(u" Полоса - ", e->DataAs<TXRTotalLine>()->Identifier);
        else if (p == Groups)
            text += part(u" Группа - ", e->DataAs<TXRGroup>()->Identifier);
    }
    // At level 4 the element is either an item of a free band or a band of a group, and the parent
    // caption tells which. Its data is cast to the matching type only after that check.
    if (level >= 4) {
        if (TUpgradeNode* e = RepAncestor(node, 4); e && e->Data()) {
            if (ParentText(e) == BandItems)
                text += part(u" Элемент - ", e->DataAs<TXRTotalItem>()->Identifier);
            else if (ParentText(e) == Bands)
                text += part(u" Полоса - ", e->DataAs<TXRTotalLine>()->Identifier);
        }
    }
    // Levels 6 and 7 occur only under group bands, so the text then names the group, the band and
    // the item.
    if (level >= 6) {
        if (TUpgradeNode* e = RepAncestor(node, 6); e && e->Data() && ParentText(e) == BandItems)
            text += part(u" Элемент - ", e->DataAs<TXRTotalItem>()->Identifier);
    }
    return text;
}

namespace {

QString ReportSummary(const TXRInfo& info)
{
    QString t = QStringLiteral("Описание - ") + info.Caption;
    // Reports with TemplateKind 3 have no source line. For the others, source kind 0 adds the
    // table alias and kind 1 the query alias, while any other kind shows the source wording alone.
    if (info.TemplateKind != 3) {
        t += QStringLiteral("\nИсточник - ") + ReportSourceText(info.SourceKind);
        if (info.SourceKind == 0)
            t += QLatin1Char(' ') + info.TableAlias;
        else if (info.SourceKind == 1)
            t += QLatin1Char(' ') + info.QueryAlias;
    }
    return t + QStringLiteral("\nКолонок - ") + QString::number(ReportColumnCount(info));
}

QString BandSummary(const TXRTotalLine& band)
{
    return QStringLiteral("Описание - ") + band.Name + QStringLiteral("\nТип - ") + BandKindText(band.BandKind);
}

template <class R>
QString LeafText(const TTblNodeProps<R>& props, const TUpgradeNode* leaf)
{
    // A leaf has no data of its own, so the element comes from its parent. R must be the type that
    // the parent's role implies; RepSecondaryValue guarantees this by choosing the list by role.
    const R* element = leaf->Parent() ? leaf->Parent()->template DataAs<const R>() : nullptr;
    if (!element)
        return QString();
    // The leaf's index selects the property, which is correct only while leaves stand in list
    // order with nothing inserted between them.
    return PropertyText(props, *element, leaf, leaf->Index());
}

} // namespace

// Describes the node in a way that depends on its role: elements get a short summary of several
// lines, property leaves get the value of their property. A null node, a node without a role and
// an element without data all give an empty text.
QString RepSecondaryValue(TUpgradeNode* node)
{
    if (!node)
        return QString();
    const bool data = node->Data() != nullptr;
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Report: return data ? ReportSummary(*node->DataAs<const TXRInfo>()) : QString();
    // The section nodes at level 1 come through here too. Their counts for headers and columns
    // need the node itself, which is why it is passed along with the index.
    case TRepNodeRole::ReportProp: {
        const TXRInfo* info = RepOfNode(node);
        return info ? PropertyText(ReportNodeProps(), *info, node, node->Index()) : QString();
    }
    case TRepNodeRole::Header:
        return data ? QStringLiteral("Описание - ") + node->DataAs<const TXRHeaderItem>()->Description : QString();
    case TRepNodeRole::Column: {
        if (!data)
            return QString();
        const auto* item = node->DataAs<const TXRHeaderItem>();
        const TXRColumn& c = ColumnOf(*item);
        // The field name is given only for SourceKind 0, by the same rule as the "Поле" leaf, so
        // the summary and the leaf agree. An item without a column shows the values of the shared
        // default.
        return QStringLiteral("Описание - ") + item->Description + QStringLiteral("\nИмя колонки - ") + c.Alias +
               QStringLiteral("\nПоле - ") + (c.SourceKind == 0 ? c.FieldName : UndefinedText());
    }
    case TRepNodeRole::Param: {
        if (!data)
            return QString();
        const auto* p = node->DataAs<const TXRParam>();
        return QStringLiteral("Описание - ") + p->Description + QStringLiteral("\nТип - ") +
               ReportParamTypeText(static_cast<std::int8_t>(p->Type));
    }
    case TRepNodeRole::FreeBand:
    case TRepNodeRole::GroupBand: return data ? BandSummary(*node->DataAs<const TXRTotalLine>()) : QString();
    case TRepNodeRole::Group: {
        if (!data)
            return QString();
        const auto* g = node->DataAs<const TXRGroup>();
        return QStringLiteral("Название - ") + g->Name + QStringLiteral("\nВыражение - ") + g->Expression;
    }
    case TRepNodeRole::BandItem: {
        if (!data)
            return QString();
        const auto* i = node->DataAs<const TXRTotalItem>();
        return QStringLiteral("Название - ") + i->Name + QStringLiteral("\nИсточник данных - ") +
               BandElementSourceText(i->Source);
    }
    case TRepNodeRole::HeaderProp: return LeafText(HeaderNodeProps(), node);
    case TRepNodeRole::ColumnProp: return LeafText(ColumnNodeProps(), node);
    case TRepNodeRole::ParamProp: return LeafText(ParamNodeProps(), node);
    case TRepNodeRole::FreeBandProp:
        // Free bands have no leaf after the items section, so an index beyond bpItems gives an
        // empty text. Group bands use the same list without this limit.
        return node->Index() <= bpItems ? LeafText(BandNodeProps(), node) : QString();
    case TRepNodeRole::GroupBandProp: return LeafText(BandNodeProps(), node);
    case TRepNodeRole::GroupProp: return LeafText(GroupNodeProps(), node);
    case TRepNodeRole::BandItemProp: return LeafText(BandItemNodeProps(), node);
    default: return QString();
    }
}
