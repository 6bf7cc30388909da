/*
 * Compares and transfers table-form settings between a new release and an installed version.
 * LoadVersion reads a side into its manager and object list, and LoadTree turns the list into
 * nodes: form at level 0, group at 1, setting, column or printer line at 2, setting line at 3.
 * Nodes hold captions and pointers to the descriptions, so the value methods compute texts on
 * demand from level, group and position. Change commands write the installed store and keep memory
 * in step with it, then repoint or rebuild the affected nodes. DeleteObj ends the run and frees
 * what deletions had set aside.
 */
#include "masters/ConfMaster.h"
#include "masters/MasterTexts.h"

#include "masters/CfgItemsAccess.h"
#include "masters/MasterRegistration.h"
#include "masters/ObjectNodes.h"
#include "masters/PrtInfoTexts.h"
#include "masters/DisplayTexts.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "filters/CondText.h"

namespace {

const QString FormPrefix = QStringLiteral("Табл. форма - ");

// The description hangs on the object node, so a node of any depth is first traced up to it; null
// when there is no object node.
TConfigTFInfo* InfoOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->DataAs<TConfigTFInfo>() : nullptr;
}

// The alias is the object node's text rather than the name in the description; the store calls for
// single settings are keyed by it.
QString AliasOfNode(TUpgradeNode* node)
{
    TUpgradeNode* o = GetObjectNode(node);
    return o ? o->Text() : QString();
}

// The group (cgAlias..cgPrinter) of a node of level 1 or below; -1 above.
int GroupOf(TUpgradeNode* node)
{
    // The group is recognised by its caption's position in ConfGroupCaptions, so the order of
    // those captions must stay equal to the order of the cg constants. A level 3 line climbs two
    // parents to reach its group; an unknown caption also gives -1.
    while (node && node->Level() > 1)
        node = node->Parent();
    return node && node->Level() == 1 ? static_cast<int>(ConfGroupCaptions().indexOf(node->Text())) : -1;
}

// These three groups share the TCondGroup type and the per-setting store calls; columns and
// printer setup are written as whole sections instead.
bool IsCondGroup(int group)
{
    return group == cgFilters || group == cgSearches || group == cgColourings;
}

// The kind number of the model for a group of settings.
int KindOfGroup(int group)
{
    // Valid only for the three condition groups: the filters caption stands at position 1 and
    // gives kind 0, searches 1, colourings 2. ReplaceGroup also passes this number as the section
    // to save.
    return group - 1;
}

// The position of a caption here is the position that SettingLineText and CopySettingLine switch
// on, so a caption inserted or moved must be matched in both of them. Alias and printer have no
// lines at this level and get an empty list.
const QStringList& SettingCaptions(int group)
{
    static const QStringList filter{QStringLiteral("Используется по умолчанию"), QStringLiteral("Условие")};
    static const QStringList search{QStringLiteral("Условие")};
    static const QStringList colour{QStringLiteral("Номер группы"), QStringLiteral("Объект закраски"),
                                    QStringLiteral("Цвет"), QStringLiteral("Настройка активна"),
                                    QStringLiteral("Условие")};
    static const QStringList column{QStringLiteral("Имя поля колонки"), QStringLiteral("Подводить итог по колонке")};
    static const QStringList none;
    switch (group) {
    case cgFilters: return filter;
    case cgSearches: return search;
    case cgColourings: return colour;
    case cgColumns: return column;
    default: return none;
    }
}

void AddSettingLines(TUpgradeNode* node, int group)
{
    for (const QString& caption : SettingCaptions(group))
        AddChildNode(node, caption);
}

// The data pointer goes on the setting's own node, while its lines are added by caption alone;
// readers of a line therefore go to the parent node for the object.
TUpgradeNode* AddSettingNode(TUpgradeNode* groupNode, const QString& text, TObjectHandle data, int group, bool mark)
{
    TUpgradeNode* node = groupNode->Tree()->AddChild(groupNode, text, data);
    if (mark)
        node->SetState(nsNew);
    AddSettingLines(node, group);
    return node;
}

// The children of one group node.
void BuildGroup(TUpgradeNode* groupNode, TConfigTFInfo& info, int group, bool mark)
{
    // The alias group matches no branch and stays without children. Printer values become direct
    // children of the group, one level higher than the lines of a setting or column, which is why
    // level 2 has two meanings in the value and replace methods.
    if (IsCondGroup(group)) {
        TAllConds& conds = info.Conds(KindOfGroup(group));
        for (int i = 0; i < conds.Count(); ++i)
            AddSettingNode(groupNode, conds.Group(i)->Name, conds.Group(i), group, mark);
    } else if (group == cgColumns) {
        for (int i = 0; i < info.PrintColumns.Count(); ++i) {
            TPrintItogItem* column = info.PrintColumns.GetItem(i);
            AddSettingNode(groupNode, column->ColumnName, column, group, mark);
        }
    } else if (group == cgPrinter) {
        const QStringList& captions = ConfPrinterCaptions();
        for (int i = 0; i < captions.size(); ++i) {
            // Position 1 is the printer font, the one printer line created with explicit flags.
            // The test goes by position, so reordering the captions would move the flags to
            // another line.
            if (i == 1)
                AddFlaggedNode(groupNode, captions[i], true, true, true, false);
            else
                AddChildNode(groupNode, captions[i]);
        }
    }
}

void RebuildGroup(TUpgradeNode* groupNode, TConfigTFInfo& info, int group)
{
    // The old children go first because they point at items of the collection that was just
    // assigned; the new nodes take their pointers from its present content.
    groupNode->Tree()->DeleteChildren(groupNode);
    BuildGroup(groupNode, info, group, false);
}

void BuildForm(TUpgradeNode* node, TConfigTFInfo& info, bool mark)
{
    const QStringList& groups = ConfGroupCaptions();
    // The loop index serves both as caption position and as group number, so a node gets the
    // children that GroupOf will later attribute to it.
    for (int g = 0; g < groups.size(); ++g)
        BuildGroup(AddChildNode(node, groups[g]), info, g, mark);
}

QString ConditionText(const TCondGroup& group)
{
    return BuildWhereText(group, 3, QString(), true, false);
}

QString CountsText(const TConfigTFInfo& info)
{
    return QStringLiteral("Настроек фильтров - ") + Num(info.Filters.Count()) + QStringLiteral("\nНастроек поиска - ") +
           Num(info.Searches.Count()) + QStringLiteral("\nНастроек раскрашивания - ") + Num(info.Colourings.Count()) +
           QStringLiteral("\nКолонок для печати - ") + Num(info.PrintColumns.Count());
}

// Positions follow ConfPrinterCaptions and must agree with CopyPrinterValue; otherwise the user
// would see one value and transfer another. A position outside 0 to 13 gives an empty text.
QString PrinterValue(const TPrtInfo& p, int position)
{
    switch (position) {
    case 0: return p.PrinterName;
    case 1: return PrinterFonts(p);
    case 2: return FontText(FontEntry(p.ScreenFont));
    case 3: return ColumnHeadersModeText(p.HeadingMode);
    case 4: return YesNo(p.HeaderLines);
    case 5: return YesNo(p.KeepGroups);
    case 6: return YesNo(p.VerticalLines);
    case 7: return YesNo(p.HorizontalLines);
    case 8: return p.Landscape != 0 ? QStringLiteral("альбомная") : QStringLiteral("книжная");
    // The 'g' format with 15 digits drops trailing zeros: an interval of 1.5 shows as "1.5" and 1
    // as "1".
    case 9: return QString::number(p.LineInterval, 'g', 15);
    case 10: return Num(p.LeftMargin) + QStringLiteral(" мм");
    case 11: return Num(p.RightMargin) + QStringLiteral(" мм");
    case 12: return Num(p.TopMargin) + QStringLiteral(" мм");
    case 13: return Num(p.BottomMargin) + QStringLiteral(" мм");
    default: return QString();
    }
}

void CopyPrinterValue(TPrtInfo& to, const TPrtInfo& from, int position)
{
    switch (position) {
    case 0: to.PrinterName = from.PrinterName; break;
    // The font line stands for the whole collection of print fonts, so all its entries are taken
    // over together.
    case 1: to.Fonts.Assign(from.Fonts); break;
    case 2: to.ScreenFont = from.ScreenFont; break;
    case 3: to.HeadingMode = from.HeadingMode; break;
    case 4: to.HeaderLines = from.HeaderLines; break;
    case 5: to.KeepGroups = from.KeepGroups; break;
    case 6: to.VerticalLines = from.VerticalLines; break;
    case 7: to.HorizontalLines = from.HorizontalLines; break;
    case 8: to.Landscape = from.Landscape; break;
    case 9: to.LineInterval = from.LineInterval; break;
    case 10: to.LeftMargin = from.LeftMargin; break;
    case 11: to.RightMargin = from.RightMargin; break;
    case 12: to.TopMargin = from.TopMargin; break;
    case 13: to.BottomMargin = from.BottomMargin; break;
    default: break;
    }
}

// Expects a condition group. Filters have two lines and searches one; whatever is neither of these
// is read by the colouring positions, so the caller must have ruled out columns and printer
// beforehand, as GetSecondaryValue does.
QString SettingLineText(const TCondGroup& g, int group, int position)
{
    if (group == cgFilters)
        return position == 0 ? YesNo(g.DefaultScheme) : position == 1 ? ConditionText(g) : QString();
    if (group == cgSearches)
        return ConditionText(g);
    switch (position) {
    case 0: return Num(g.Number);
    case 1: return g.TextColor ? QStringLiteral("Текст") : QStringLiteral("Фон");
    case 2: return ColorRgbText(g.Color);
    case 3: return YesNo(g.Active);
    case 4: return ConditionText(g);
    default: return QString();
    }
}

void CopySettingLine(TCondGroup& to, const TCondGroup& from, int group, int position)
{
    // The condition sits at a different position in each group: 1 for filters, the single line for
    // searches, 4 for colourings. It is taken over through the group's Assign, whereas the other
    // lines copy one field each.
    const bool condition = (group == cgFilters && position == 1) || group == cgSearches ||
                           (group == cgColourings && position == 4);
    if (condition) {
        to.Assign(from);
        return;
    }
    if (group == cgFilters && position == 0) {
        to.DefaultScheme = from.DefaultScheme;
        return;
    }
    if (group != cgColourings)
        return;
    switch (position) {
    case 0: to.Number = from.Number; break;
    case 1: to.TextColor = from.TextColor; break;
    case 2: to.Color = from.Color; break;
    case 3: to.Active = from.Active; break;
    default: break;
    }
}

// Changes a copy of the form's settings, writes the section from it, and
// only then changes the installed object itself: a failed write leaves
// memory as the store is.
template <class Change>
void ChangeForm(TConfigTFMan& man, TConfigTFInfo& info, int section, Change change)
{
    // The change runs twice, first on the copy and then on the installed object. It must therefore
    // give the same result both times and must not hold pointers to items of the installed object,
    // since the copy has items of its own; callers find a column by index for this reason.
    TConfigTFInfo copy(info.Name);
    copy.Assign(info);
    change(copy);
    man.SaveSettings(copy, section);
    // Reached only when the write did not throw. The installed description is changed in place and
    // keeps its address, so the object list and the form's node still point at the right object.
    change(info);
}

template <class Change>
void ChangeSetting(TConfigTFMan& man, const QString& alias, TCondGroup& group, int kind, Change change)
{
    // Here the change runs once, on a detached setting. After a successful write the finished copy
    // is carried back into the installed setting, whose address stays the same for the node that
    // shows it; if the write throws, the installed setting has not been touched.
    TCondGroup copy;
    CopyCondSetting(copy, group);
    change(copy);
    man.SaveCondSetting(alias, copy, kind);
    CopyCondSetting(group, copy);
}

} // namespace

// Captions double as keys: GroupOf finds a node's group by looking its text up here, and SyncNode
// pairs group nodes of the two trees by equal text. Changing one affects recognition, not just
// display.
const QStringList& ConfGroupCaptions()
{
    static const QStringList captions{QStringLiteral("Псевдоним табличной формы"),
                                      QStringLiteral("Фильтры табл. формы"),
                                      QStringLiteral("Поиск в табл. форме"),
                                      QStringLiteral("Настройки раскрашивания табл. формы"),
                                      QStringLiteral("Настройки для печати колонок табл. формы"),
                                      QStringLiteral("Настройки для печати табл. формы")};
    return captions;
}

// PrinterValue and CopyPrinterValue number their cases by the order of these captions, 0 to 13, so
// the three must be changed together.
const QStringList& ConfPrinterCaptions()
{
    static const QStringList captions{QStringLiteral("Имя принтера"),
                                      QStringLiteral("Шрифт для принтера"),
                                      QStringLiteral("Шрифт для просмотра"),
                                      QStringLiteral("Выводить нумерацию колонок"),
                                      QStringLiteral("Печатать линии шапки"),
                                      QStringLiteral("Не разрывать группы"),
                                      QStringLiteral("Печатать вертикальные разделительные линии"),
                                      QStringLiteral("Печатать горизонтальные разделительные линии"),
                                      QStringLiteral("Ориентация"),
                                      QStringLiteral("Высота строки отчета (в интервалах)"),
                                      QStringLiteral("Отступ для печати слева"),
                                      QStringLiteral("Отступ для печати справа"),
                                      QStringLiteral("Отступ для печати сверху"),
                                      QStringLiteral("Отступ для печати снизу")};
    return captions;
}

TConfMaster::TConfMaster() = default;
TConfMaster::~TConfMaster() = default;

// One instance lives for the whole program and keeps its state between commands; DeleteObj empties
// it at the end of a run.
TConfMaster& ConfMaster()
{
    static TConfMaster master;
    return master;
}

TConfigTFMan& TConfMaster::Installed(IMasterContext& wb) const
{
    // The pointer is dereferenced unchecked, so the installed side must be open before any change
    // command reaches here.
    return *CurMan(wb);
}

// ---- the run ----------------------------------------------------------------

std::optional<bool> TConfMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool)
{
    // The file name has to be set before LoadSettings, which takes no path itself.
    TConfigTFMan* man = &OpenSide(installed);
    man->FileName = path;
    man->LoadSettings();
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    // The list holds plain pointers to descriptions kept by the manager, so its entries must not
    // outlive that side. Clearing first keeps a repeated load from doubling them, and sorting is
    // switched on after the list is filled.
    list.Clear();
    for (int i = 0; i < man->Count(); ++i)
        list.Add(man->Settings(i)->Name, man->Settings(i));
    list.SetSorted(true);
    return true;
}

// ---- tree and texts -----------------------------------------------------------

std::optional<bool> TConfMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    // In the installed tree the form nodes and their setting and column nodes start in state
    // nsNew; group captions and value lines are left unmarked. Nodes built later by change
    // commands pass false and get no mark.
    AddObjectNodes(tree, objects, [&](int i) {
        auto* info = objects.Object(i).As<TConfigTFInfo>();
        TUpgradeNode* node = tree.AddChild(nullptr, objects.Text(i), info);
        if (installed)
            node->SetState(nsNew);
        BuildForm(node, *info, installed);
    });
    return true;
}

// Gives the heading of a node. Levels 0 and 1 show the form; deeper nodes add the setting or
// column they belong to, so the filter "A" of form "B" and each of its lines read "Табл. форма -
// B. Настройка - A".
std::optional<QString> TConfMaster::GetPrimaryValue(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return QString();
    const QString form = FormPrefix + AliasOfNode(node);
    const int level = node->Level();
    if (level <= 1)
        return form;
    if (level > 3)
        return QString();
    const int group = GroupOf(node);
    // A level 3 line carries no object of its own to name, so the heading is taken from the
    // setting or column above it.
    TUpgradeNode* item = level == 2 ? node : node->Parent();
    if (IsCondGroup(group))
        return form + QStringLiteral(". Настройка - ") + item->DataAs<TCondGroup>()->Name;
    if (group == cgColumns)
        return form + QStringLiteral(". Имя поля колонки - ") + item->DataAs<TPrintItogItem>()->ColumnName;
    return level == 2 && group == cgPrinter ? form : QString();
}

// Gives the text under the heading, by level: counts for a form, a summary for a group, a summary
// or printer value at level 2, and a single value at level 3. It reads the descriptions anew at
// each call, so a changed value needs no change to the node's caption.
std::optional<QString> TConfMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    TConfigTFInfo* info = InfoOfNode(node);
    if (!node || !info)
        return QString();
    const int level = node->Level();
    if (level == 0)
        return CountsText(*info);
    const int group = GroupOf(node);
    if (level == 1) {
        switch (group) {
        case cgAlias: return AliasOfNode(node);
        case cgFilters: return QStringLiteral("Настроек фильтров - ") + Num(info->Filters.Count());
        case cgSearches: return QStringLiteral("Настроек поиска - ") + Num(info->Searches.Count());
        case cgColourings: return QStringLiteral("Настроек раскрашивания - ") + Num(info->Colourings.Count());
        case cgColumns: return QStringLiteral("Колонок для печати - ") + Num(info->PrintColumns.Count());
        // The summary shows just the first entry of the print fonts; the full set appears on the
        // printer font line through PrinterFonts.
        case cgPrinter:
            return QStringLiteral("Имя принтера - ") + info->PrintSetup.PrinterName +
                   QStringLiteral("\nШрифт для принтера - ") +
                   FontText(FontEntry(info->PrintSetup.Fonts.GetItem(0).Font)) +
                   QStringLiteral("\nШрифт для просмотра - ") + FontText(FontEntry(info->PrintSetup.ScreenFont));
        default: return QString();
        }
    }
    if (level == 2) {
        // Printer lines are found by index in the shared setup and must be handled before the
        // branches below, which read a column or condition group from the node's data.
        if (group == cgPrinter)
            return PrinterValue(info->PrintSetup, node->Index());
        if (group == cgColumns)
            return QStringLiteral("Подводить итог по колонке - ") +
                   YesNo(node->DataAs<TPrintItogItem>()->Totalled);
        if (!IsCondGroup(group))
            return QString();
        const auto* g = node->DataAs<TCondGroup>();
        const QString conds = QStringLiteral("Групп условий - ") + Num(g->Count());
        return group == cgFilters ? QStringLiteral("Используется по умолчанию - ") + YesNo(g->DefaultScheme) +
                                        QLatin1Char('\n') + conds
                                  : conds;
    }
    if (level == 3) {
        // The node's index among its siblings selects the line, so the lines must stay in the
        // order AddSettingLines created them.
        if (IsCondGroup(group))
            return SettingLineText(*node->Parent()->DataAs<TCondGroup>(), group, node->Index());
        if (group == cgColumns) {
            const auto* column = node->Parent()->DataAs<TPrintItogItem>();
            return node->Index() == 0 ? column->ColumnName : node->Index() == 1 ? YesNo(column->Totalled) : QString();
        }
    }
    return QString();
}

// Forms are paired by the names in their descriptions using CompareObjectText, and a missing
// description pairs with nothing. Below that, captions must be equal letter for letter, so
// settings pair by name and value lines by caption, not by value.
std::optional<bool> TConfMaster::SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b)
{
    if (a->Level() == 0) {
        auto* x = a->DataAs<TConfigTFInfo>();
        auto* y = b->DataAs<TConfigTFInfo>();
        return x && y && CompareObjectText(x->Name, y->Name) == 0;
    }
    if (a->Level() >= 1 && a->Level() <= 5)
        return a->Text() == b->Text();
    return false;
}

// At form level the key is the lower-cased name, so names that differ just in letter case share a
// key; below it the caption itself is the key, as in SyncNode.
std::optional<QString> TConfMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (node->Level() == 0) {
        auto* x = node->DataAs<TConfigTFInfo>();
        return x ? x->Name.toLower() : QString();
    }
    return node->Text();
}

std::optional<int> TConfMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                        const QString&, const QString&)
{
    // The names passed in are ignored; the order comes from the descriptions, so both objects must
    // be present.
    return ObjectOrder(CompareObjectText(newObj.As<TConfigTFInfo>()->Name, curObj.As<TConfigTFInfo>()->Name));
}

// ---- changes ------------------------------------------------------------------

void TConfMaster::AddFormNode(IMasterContext& wb, TUpgradeNode* node, const TConfigTFInfo& source)
{
    // On entry the node still points at the new release's description. A separate copy is saved
    // first and handed to the manager only after the write succeeds, so a failure leaves the
    // installed collection and the object list as they were.
    TConfigTFMan& man = Installed(wb);
    auto copy = std::make_unique<TConfigTFInfo>(node->Text());
    copy->Assign(source);
    // Asked before the write, because after a partial write the answer would no longer tell
    // whether the form had been there earlier.
    const bool stored = man.StoresForm(copy->Name);
    try {
        man.SaveSettings(*copy, csAll);
    } catch (...) {
        // A form half written goes again; one the store held stays.
        if (!stored) {
            // An error during this clean-up is swallowed so that the caller receives the original
            // save error, which is rethrown below.
            try {
                man.DeleteSetting(copy->Name, QString(), csAll);
            } catch (...) {
            }
        }
        throw;
    }
    // Ownership passes to the manager here; the list and the node get the plain pointer it
    // returns.
    TConfigTFInfo* info = man.Adopt(std::move(copy));
    wb.ObjectsOf(true)->Add(node->Text(), info);
    // The node shows the installed copy from now on: later commands change
    // it, never the new release's object.
    node->SetData(info);
    BuildForm(node, *info, false);
}

// Handles a whole form at level 0 and a single setting or column at level 2. Group nodes exist in
// each form from BuildForm on and value lines belong to their setting, so the other levels report
// success without doing anything.
std::optional<bool> TConfMaster::AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool)
{
    if (node->Level() == 0) {
        if (auto* source = node->DataAs<TConfigTFInfo>())
            AddFormNode(wb, node, *source);
        return true;
    }
    if (node->Level() != 2)
        return true;
    TConfigTFInfo* info = InfoOfNode(node);
    const int group = GroupOf(node);
    if (!info || !node->Data())
        return true;
    TConfigTFMan& man = Installed(wb);
    if (IsCondGroup(group)) {
        const int kind = KindOfGroup(group);
        TAllConds& conds = info->Conds(kind);
        // The new setting is appended to the installed form before it is saved. If the save
        // throws, the last item is therefore the one to remove, and memory again agrees with the
        // store.
        TCondGroup* added = conds.AddGroup();
        CopyCondSetting(*added, *node->DataAs<TCondGroup>());
        try {
            man.SaveCondSetting(AliasOfNode(node), *added, kind);
        } catch (...) {
            conds.Delete(conds.Count() - 1);
            throw;
        }
        // From here the node shows the installed item. Without this step a later replace would
        // edit the new release's setting, and a delete would not find its item in the installed
        // collection.
        node->SetData(added);
    } else if (group == cgColumns) {
        TPrintItogItem* added = info->PrintColumns.Add();
        added->Assign(*node->DataAs<TPrintItogItem>());
        try {
            // A column has no save call of its own, so the whole column section is written, the
            // appended item included.
            man.SaveSettings(*info, csPrintColumns);
        } catch (...) {
            info->PrintColumns.Delete(info->PrintColumns.Count() - 1);
            throw;
        }
        node->SetData(added);
    } else {
        return true;
    }
    AddSettingLines(node, group);
    return true;
}

// Replaces the full content of one group. The alias group has nothing to replace, and a node
// without a recognised group is left alone.
void TConfMaster::ReplaceGroup(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TConfigTFInfo* to = InfoOfNode(curNode);
    const TConfigTFInfo* from = InfoOfNode(newNode);
    const int group = GroupOf(curNode);
    if (!to || !from || group == cgAlias || group < 0)
        return;
    TConfigTFMan& man = Installed(wb);
    if (IsCondGroup(group)) {
        const int kind = KindOfGroup(group);
        ChangeForm(man, *to, kind, [&](TConfigTFInfo& i) {
            i.Conds(kind).Assign(from->Conds(kind));
        });
    } else if (group == cgColumns) {
        ChangeForm(man, *to, csPrintColumns, [&](TConfigTFInfo& i) { i.PrintColumns.Assign(from->PrintColumns); });
    } else {
        ChangeForm(man, *to, csPrintSetup, [&](TConfigTFInfo& i) {
            i.PrintSetup.Assign(from->PrintSetup);
            // The flag travels with the setup, so a form whose source has no print setup does not
            // end up marked as having one.
            i.HasPrintSetup = from->HasPrintSetup;
        });
    }
    // Done after the write, since the item nodes must point at what the assigned collection now
    // holds.
    RebuildGroup(curNode, *to, group);
}

// Replaces one setting or column whole. Printer lines also stand at level 2 but are not handled
// here; their values go through ReplaceValue.
void TConfMaster::ReplaceSetting(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TConfigTFInfo* info = InfoOfNode(curNode);
    const int group = GroupOf(curNode);
    if (!info || !curNode->Data() || !newNode->Data())
        return;
    TConfigTFMan& man = Installed(wb);
    if (IsCondGroup(group)) {
        const auto* from = newNode->DataAs<TCondGroup>();
        ChangeSetting(man, AliasOfNode(curNode), *curNode->DataAs<TCondGroup>(), KindOfGroup(group),
                      [&](TCondGroup& g) { g.Assign(*from); });
    } else if (group == cgColumns) {
        const auto* from = newNode->DataAs<TPrintItogItem>();
        // The index is looked up in the installed collection because the change also runs on a
        // copy, where the node's pointer would match no column. The copy keeps the same order, so
        // the index finds the counterpart in both.
        const int index = info->PrintColumns.IndexOf(curNode->DataAs<TPrintItogItem>());
        ChangeForm(man, *info, csPrintColumns, [&](TConfigTFInfo& i) {
            if (TPrintItogItem* column = i.PrintColumns.GetItem(index))
                column->Assign(*from);
        });
    } else {
        return;
    }
    // The node keeps its data, as the installed item was changed in place; just its value lines
    // are made anew.
    curNode->Tree()->DeleteChildren(curNode);
    AddSettingLines(curNode, group);
}

// Transfers a single value: a printer line at level 2 or a line of a setting or column at level 3.
// The position comes from the installed node and is applied to both sides, so the two nodes must
// stand at the same place. No node is rebuilt, since captions do not contain values.
void TConfMaster::ReplaceValue(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode)
{
    TConfigTFInfo* to = InfoOfNode(curNode);
    const TConfigTFInfo* from = InfoOfNode(newNode);
    if (!to || !from)
        return;
    TConfigTFMan& man = Installed(wb);
    const int position = curNode->Index();
    if (curNode->Level() == 2 && GroupOf(newNode) == cgPrinter) {
        ChangeForm(man, *to, csPrintSetup, [&](TConfigTFInfo& i) {
            CopyPrinterValue(i.PrintSetup, from->PrintSetup, position);
            // Once a printer value has been set, the form has a print setup, even if it had none
            // before.
            i.HasPrintSetup = true;
        });
        return;
    }
    if (curNode->Level() != 3)
        return;
    const int group = GroupOf(curNode);
    // The object being edited belongs to the parent node, so both parents must carry data before
    // they are read as a setting or column.
    const bool curData = curNode->Parent()->Data() != nullptr;
    const bool newData = newNode->Parent()->Data() != nullptr;
    if (!curData || !newData)
        return;
    if (IsCondGroup(group)) {
        const auto* source = newNode->Parent()->DataAs<TCondGroup>();
        ChangeSetting(man, AliasOfNode(curNode), *curNode->Parent()->DataAs<TCondGroup>(), KindOfGroup(group),
                      [&](TCondGroup& g) { CopySettingLine(g, *source, group, position); });
    } else if (group == cgColumns) {
        const bool totalled = newNode->Parent()->DataAs<TPrintItogItem>()->Totalled;
        const int index = to->PrintColumns.IndexOf(curNode->Parent()->DataAs<TPrintItogItem>());
        // Whichever line of the column was chosen, Totalled is what is transferred; the column's
        // name stays as it is.
        ChangeForm(man, *to, csPrintColumns, [&](TConfigTFInfo& i) {
            if (TPrintItogItem* column = i.PrintColumns.GetItem(index))
                column->Totalled = totalled;
        });
    }
}

// With whole unset one value is transferred; otherwise the level decides whether the form, a group
// or a setting is replaced. Missing nodes give false, while a level with nothing to replace still
// gives true.
std::optional<bool> TConfMaster::ReplaceNodeData(IMasterContext& wb, TUpgradeNode* newNode, TUpgradeNode* curNode, bool,
                                                 bool whole)
{
    if (!curNode || !newNode)
        return false;
    if (!whole) {
        ReplaceValue(wb, newNode, curNode);
        return true;
    }
    switch (curNode->Level()) {
    case 0: {
        TConfigTFInfo* to = InfoOfNode(curNode);
        const TConfigTFInfo* from = InfoOfNode(newNode);
        if (!to || !from)
            return true;
        ChangeForm(Installed(wb), *to, csAll, [&](TConfigTFInfo& i) { i.Assign(*from); });
        // The form's collections have just been reassigned, so the entire subtree is rebuilt to
        // point at their present items.
        curNode->Tree()->DeleteChildren(curNode);
        BuildForm(curNode, *to, false);
        break;
    }
    case 1: ReplaceGroup(wb, newNode, curNode); break;
    case 2: ReplaceSetting(wb, newNode, curNode); break;
    default: break;
    }
    return true;
}

// The store is changed first in each branch: if it throws, the object list and the collections are
// still untouched. Levels other than 0 and 2 delete nothing and report success.
std::optional<bool> TConfMaster::DeleteNodeData(IMasterContext& wb, TUpgradeNode* node)
{
    TConfigTFInfo* info = InfoOfNode(node);
    if (!info)
        return true;
    TConfigTFMan& man = Installed(wb);
    if (node->Level() == 0) {
        man.DeleteSetting(node->Text(), QString(), csAll);
        // The entry is looked up by object rather than by text, so exactly the description shown
        // by this node leaves the list.
        const int index = wb.ObjectsOf(true)->IndexOfObject(info);
        if (index >= 0)
            wb.ObjectsOf(true)->Delete(index);
        return true;
    }
    if (node->Level() != 2)
        return true;
    const int group = GroupOf(node);
    if (IsCondGroup(group)) {
        const int kind = KindOfGroup(group);
        man.DeleteSetting(AliasOfNode(node), node->Text(), kind);
        // Memory follows the store: a later write of the section must not
        // bring the setting back.
        TAllConds& conds = info->Conds(kind);
        for (int i = 0; i < conds.Count(); ++i)
            if (conds.Group(i) == node->Data()) {
                // The setting is matched by address and moved out instead of destroyed, because
                // nodes may still point at it; it lives in m_retiredConds until DeleteObj.
                m_retiredConds.push_back(TakeCfgItem(conds, i));
                break;
            }
    } else if (group == cgColumns) {
        man.DeleteSetting(AliasOfNode(node), node->Text(), csPrintColumns);
        // Removed columns are kept alive in the same way as removed settings, and a column not
        // found in the collection is simply passed over.
        const int index = info->PrintColumns.IndexOf(node->DataAs<TPrintItogItem>());
        if (index >= 0)
            m_retiredColumns.push_back(TakeCfgItem(info->PrintColumns, index));
    }
    return true;
}

// Ends the run: releases both sides and then destroys the retired items. No tree node may be read
// through its data after this, as its description may be gone.
bool TConfMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    m_retiredConds.clear();
    m_retiredColumns.clear();
    return true;
}

// ---- registration and entry ------------------------------------------------------

void UpgradeConf(const QString& newPath, const QString& installedPath)
{
    // The run is started by kind; the Conf id is the one under which ConfMasterKinds registers
    // this master.
    RunDatMaster(Conf, newPath, installedPath);
}

TKindList ConfMasterKinds()
{
    // One master object serves as both operations and comparison services, so the two roles share
    // the same loaded sides and retired items.
    return {TKindDescriptor{.Id = Conf, .Caption = QStringLiteral("Мастер настроек рабочего места"), .MenuName = QStringLiteral("miConfigTF"), .MenuGroup = 1, .MenuOrder = 10, .Traits = {.ChoosesFileType = false, .SortableList = false, .ChooserDescribes = false}, .Entry = UpgradeConf, .Operations = &ConfMaster(), .Services = &ConfMaster()}};
}
