// An added collection item goes to the place its counterpart has in the
// new version; the installed section is then rebuilt in the new order.
#include "workbench/CompareServices.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"

#include <optional>

namespace {
const QString Bands = QStringLiteral("Полосы");

const QString& SectionOf(const TUpgradeNode* property)
{
    static const QString empty;
    return property && property->Parent() && property->Parent()->Parent() ? property->Parent()->Parent()->Text()
                                                                          : empty;
}

std::optional<TItemCollectionId> CollectionFor(int kind, const QString& section)
{
    switch (kind) {
    case Tbl:
        return TItemCollectionId::TblFields;
    case Qry:
        return TItemCollectionId::QryColumns;
    case Tf:
        if (section == QStringLiteral("Дерево групп"))
            return TItemCollectionId::TfGroupTrees;
        if (section == QStringLiteral("Кнопки"))
            return TItemCollectionId::TfButtons;
        if (section == QStringLiteral("Колонки"))
            return TItemCollectionId::TfColumns;
        if (section == QStringLiteral("Условия"))
            return TItemCollectionId::TfConds;
        if (section == QStringLiteral("Итоги"))
            return TItemCollectionId::TfTotals;
        if (section == QStringLiteral("Сортировки"))
            return TItemCollectionId::TfSorts;
        return std::nullopt;
    case Rep:
        if (section == QStringLiteral("Параметры"))
            return TItemCollectionId::RepParams;
        if (section == QStringLiteral("Группы"))
            return TItemCollectionId::RepGroups;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool HasSectionLoader(int kind, const QString& section, bool itemLoader)
{
    switch (kind) {
    case Tbl:
    case Qry:
    case Prn:
        return true;
    case Tf:
        return section == QStringLiteral("Дерево групп") || section == QStringLiteral("Кнопки") ||
               (!itemLoader && section == QStringLiteral("События")) || section == QStringLiteral("Колонки") ||
               section == QStringLiteral("Условия") || section == QStringLiteral("Итоги") ||
               section == QStringLiteral("Сортировки");
    case Rep:
        return section == QStringLiteral("Параметры") || section == QStringLiteral("Группы") || section == Bands;
    default:
        return false;
    }
}

// The node whose description holds the collection: the object, or for
// reports and print forms the node three levels above the property.
TUpgradeNode* Carrier(int kind, TUpgradeNode* property)
{
    if ((kind == Rep || kind == Prn) && property->Parent() && property->Parent()->Parent() &&
        property->Parent()->Parent()->Parent())
        return property->Parent()->Parent()->Parent();
    return GetObjectNode(property);
}
}  // namespace

void TWorkbench::GetItemCollection(TUpgradeNode* curProperty, int& index, void*& collection)
{
    if (!curProperty || !curProperty->Parent())
        return;
    const std::optional<TItemCollectionId> id = CollectionFor(Kind, SectionOf(curProperty));
    if (!id)
        return;
    int i = -1;
    TPositionedCollection* c = CompareServices(Kind).ItemCollection(*this, Carrier(Kind, curProperty), *id,
                                                                    curProperty->Parent()->Data(), i);
    if (!c)
        return;
    index = i;
    collection = c;
}

void TWorkbench::ReloadSection(TUpgradeNode* curSection, TUpgradeNode* newProperty)
{
    const QString& section = SectionOf(newProperty);
    if (curSection && HasSectionLoader(Kind, section, false))
        CompareServices(Kind).LoadSection(*this, curSection, section);
}

void TWorkbench::ReloadItemNode(TUpgradeNode* curItem, TUpgradeNode* newProperty)
{
    const QString& section = SectionOf(newProperty);
    if (curItem && HasSectionLoader(Kind, section, true))
        CompareServices(Kind).LoadItemNode(*this, curItem, section);
}

void TWorkbench::PositionAddedItem(TUpgradeNode* newProperty, TUpgradeNode*& curProperty, bool keepPointer)
{
    if (!newProperty || !newProperty->Parent() || !curProperty || !curProperty->Parent() ||
        !curProperty->Parent()->Parent())
        return;
    TCompareServices& services = CompareServices(Kind);
    TUpgradeNode* e = newProperty->Parent();
    TUpgradeNode* curItem = curProperty->Parent();
    const bool bands = Kind == Rep && SectionOf(curProperty) == Bands;

    TUpgradeNode* pred = e->PrevSibling();
    if (bands) {
        const std::optional<int> type = services.BandType(*this, e);
        while (pred && services.BandType(*this, pred) != type)
            pred = pred->PrevSibling();
    } else {
        while (pred && pred->State() == nsNew)
            pred = pred->PrevSibling();
    }
    TUpgradeNode* predCur = pred ? FindCorrespondingNode(tvCur, pred) : nullptr;

    int c = -1, t = -1;
    void* collection = nullptr;
    if (bands) {
        c = services.ListIndex(*this, curItem).value_or(-1);
        t = predCur ? services.ListIndex(*this, predCur).value_or(-1) : -1;
    } else if (Kind == Prn) {
        c = services.ListIndex(*this, curItem).value_or(-1);
        t = e->Index();
    } else {
        GetItemCollection(curProperty, c, collection);
        t = predCur ? predCur->Index() : -1;
    }
    if (c < 0)
        return;

    if (t + 1 == c) {
        if (keepPointer)
            return;
        TUpgradeTree* tree = curItem->Tree();
        {
            const bool saved = NodeEventsOn;
            NodeEventsOn = false;
            tree->DeleteChildren(curItem);
            NodeEventsOn = saved;
        }
        ReloadItemNode(curItem, newProperty);
        curProperty = nullptr;
        return;
    }

    TUpgradeTree* tree = curItem->Tree();
    tree->BeginUpdate();
    struct TRepaint {
        TUpgradeTree* Tree;
        ~TRepaint() { Tree->EndUpdate(); }
    } repaint{tree};
    if (t < c)
        ++t;
    if (bands || Kind == Prn)
        services.MoveListItem(*this, curItem, c, t);
    else
        ShiftCollectionItem(static_cast<TPositionedCollection*>(collection), c, t);

    TUpgradeNode* section = curItem->Parent();
    {
        const bool saved = NodeEventsOn;
        NodeEventsOn = false;
        tree->DeleteChildren(section);
        NodeEventsOn = saved;
    }
    ReloadSection(section, newProperty);
    if (keepPointer) {
        curProperty = nullptr;
        if (TUpgradeNode* item = section->Child(t)) {
            for (int i = 0; i < item->Count(); ++i) {
                if (item->Child(i)->Text() == newProperty->Text()) {
                    curProperty = item->Child(i);
                    break;
                }
            }
        }
    } else {
        curProperty = nullptr;
    }
}
