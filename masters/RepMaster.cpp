/*
 * Carries out the report master's part of an upgrade run: it loads the reports of the new version
 * and of the installed one, compares them, shows them as trees and supports the replace commands.
 * LoadVersion fills one side per call, with a catalogue and a holder for each report; the new
 * version's call also installs the report engine's bridge. LoadTree turns chosen reports into
 * nodes that point into those holders, so a side has to live as long as its tree. ObjIsEqu needs
 * both sides loaded and has to run before DeleteDopObj drops the stored bytes. DeleteObj releases
 * the sides and resets the state kept between calls.
 */
#include "masters/RepMaster.h"
#include "masters/MasterRegistration.h"
#include "masters/MasterCommon.h"

#include "masters/ObjectNodes.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/ToolServices.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/MasterContext.h"
#include "workbench/WorkbenchUtils.h"
#include "workbench/MasterRun.h"
#include "common/TextUtils.h"
#include "database/DatFilePath.h"
#include "masters/RepMasterNodes.h"
#include "platform/Exception.h"
#include "components/FastReportImpl.h"
#include "reports/FRWrapper.h"
#include "reports/XRInfo.h"

namespace {

// The object lists filled by LoadVersion hold catalogue items, not descriptions. To reach a
// description, the callers take the alias from the item and ask the side's Find.
TXRItem* RepItemOf(const TObjectHandle& object)
{
    return object.As<TXRItem>();
}

// Both collections must have the same number of items, since the count of the first one bounds the
// loop; the callers compare the counts beforehand.
template <class C>
bool RecordLengthsEqual(const C& a, const C& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->RawData.size() != b.GetItem(i)->RawData.size())
            return false;
    return true;
}

template <class C>
bool RecordsEqual(const C& a, const C& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->RawData != b.GetItem(i)->RawData)
            return false;
    return true;
}

// With bytes false this is the quick pass over lengths, with bytes true the full comparison. The
// number of bands and of items in each band is checked in both passes, which the record helpers
// rely on.
bool BandListsEqual(const TXRTotalLines& a, const TXRTotalLines& b, bool bytes)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TXRTotalLine& x = *a[i];
        const TXRTotalLine& y = *b[i];
        if (x.Count() != y.Count())
            return false;
        if (bytes ? x.RawData != y.RawData : x.RawData.size() != y.RawData.size())
            return false;
        if (bytes ? !RecordsEqual(x, y) : !RecordLengthsEqual(x, y))
            return false;
    }
    return true;
}

// The two lists must be equally long; StoredRecordsEqual has checked that before it calls.
bool HeaderListsEqual(const QList<TXRHeaderItem*>& a, const QList<TXRHeaderItem*>& b, bool bytes)
{
    for (qsizetype i = 0; i < a.size(); ++i)
        if (bytes ? a[i]->RawData != b[i]->RawData : a[i]->RawData.size() != b[i]->RawData.size())
            return false;
    return true;
}

// The heading tree's shape, depth first from the root: each header's number
// of items, -1 for a column.
void HeaderShape(QList<int>& shape, const TXRHeaderLevel* level)
{
    for (int i = 0; level && i < level->Count(); ++i) {
        const TXRHeaderItem* item = level->GetItem(i);
        // A root holding a header with two columns and then a single column gives 2, -1, -1, -1.
        // With one column under the header and two beside it the list is 1, -1, -1, -1, though the
        // number of columns is the same.
        shape.append(item->SubLevel ? item->SubLevel->Count() : -1);
        if (item->SubLevel)
            HeaderShape(shape, item->SubLevel.get());
    }
}

} // namespace

// ---- holders and sides -------------------------------------------------------------

TXRInfoObj::TXRInfoObj() : Info(std::make_unique<TXRInfo>())
{
    // The template's own printer settings, not a workplace's.
    Info->EditorMode = 1;
    // Two reports alike but for a group's band are not identical.
    Info->KeepBandRecords = true;
}

TXRInfoObj::~TXRInfoObj() = default;

// Aliases are looked up in upper case, as Add stores them; an unknown alias gives null, which the
// callers have to expect.
TXRInfoObj* TReportSide::Find(const QString& alias) const
{
    return ByAlias.value(alias.toUpper(), nullptr);
}

// The side owns the holder from here on. Of two reports whose aliases differ at most in letter
// case the first stays the one Find returns, but the second is kept in Holders as well, so
// positions there still follow the order of the calls.
TXRInfoObj* TReportSide::Add(std::unique_ptr<TXRInfoObj> holder, const QString& alias)
{
    TXRInfoObj* h = holder.get();
    Holders.push_back(std::move(holder));
    const QString key = alias.toUpper();
    if (!ByAlias.contains(key))
        ByAlias.insert(key, h);
    return h;
}

// Reads the full descriptions of the given holders in one batch. Null entries, holders already
// described and those without a catalogue item are passed over, so repeated calls cost no second
// reading.
void TReportSide::Describe(const std::vector<TXRInfoObj*>& holders)
{
    std::vector<std::pair<TXRItemPtr, TXRInfo*>> reports;
    std::vector<TXRInfoObj*> read;
    for (TXRInfoObj* holder : holders)
        if (holder && !holder->Described && holder->Info->Item) {
            reports.emplace_back(holder->Info->Item, holder->Info.get());
            read.push_back(holder);
        }
    if (reports.empty() || !Man)
        return;
    Man->LoadReportItems(reports, true);
    // Marked after the reading has returned: if it throws, the holders stay undescribed and a
    // later call tries again.
    for (TXRInfoObj* holder : read)
        holder->Described = true;
}

TReportSide::TReportSide() = default;
// The holders go before the catalogue they were read from.
TReportSide::~TReportSide() = default;

TRepMaster::TRepMaster() : m_adapter(std::make_unique<TCollectionAdapter>()) {}

TRepMaster::~TRepMaster() = default;

// One instance serves the whole process, so what a run leaves in it must be cleared by DeleteObj
// before the next run.
TRepMaster& ReportMaster()
{
    static TRepMaster master;
    return master;
}

// ---- the run ------------------------------------------------------------------------

std::optional<bool> TRepMaster::LoadVersion(IMasterContext& wb, bool installed, const QString& path, bool configuration)
{
    TObjectList& list = installed ? *wb.ObjectsOf(true) : *wb.ObjectsOf(false);
    if (!installed) {
        // The run starts with a fresh report-engine bridge, the engine's own
        // (loaded only when a template's engine report is asked for).
        InstallFastReportEngine();
    } else {
        m_curIsConfiguration = configuration;
    }
    list.Clear();
    TSide& side = OpenSide(installed);
    TReportMan& man = *side.Man;
    if (installed && configuration) {
        // Every report DAT file of the configuration with its priority.
        TDatFilePath* paths = GetDatFilePaths();
        if (!paths)
            throw EDatPathsUnread();
        if (!wb.ConfigurationMasterFile().isEmpty())
            man.MainFile = wb.ConfigurationMasterFile();
        if (!paths->RegisterDatFiles(OwnCatalogue(&man)))
            throw EDatPathsUnread();
    } else {
        man.SetMainFile(path, 0);
        // A single file has no other files to be ranked against.
        man.UsePriorities = false;
    }
    TRepCollect& items = man.GetItems();
    // A file left out would make its installed reports look new and the
    // commands would write over them: the catalogue has said why, the run ends.
    if (!man.LoadRemarks.isEmpty())
        throw EAbort();
    for (int i = 0; i < items.Count(); ++i) {
        TXRItemPtr item = items.GetItem(i);
        // The side keeps a shared pointer to the item, so the plain pointer handed to the list
        // stays valid while the side exists.
        side.Keep.push_back(item);
        list.Add(item->Alias, item.get());
    }
    // One holder per kept item, in the same order: both branches below use one index for Keep and
    // Holders. Skipping an item here would attach descriptions to the wrong reports.
    for (const TXRItemPtr& item : side.Keep)
        side.Add(std::make_unique<TXRInfoObj>(), item->Alias);
    // Where identical reports are hidden or a chooser picks some, most
    // reports are never shown: their stored records serve the identity pass
    // and the rest of a description is read once a tree shows it.
    const bool describeLater = UpgradeSettings() && (UpgradeSettings()->ViewDiff || UpgradeSettings()->SelList);
    if (describeLater) {
        man.ReadItems(side.Keep, [&](TCustomConfigBase& base, std::size_t i) {
            const TXRItemPtr& item = side.Keep[i];
            TXRInfoObj& holder = *side.Holders[i];
            TXRStoredRecords stored = ReadStoredRecords(base, -1, item->Alias);
            // Enough is filled in for sorting and for finding the report again: alias, caption,
            // date and item. HasRecords lets ObjIsEqu compare the stored bytes, and Described set
            // to false makes Describe read the rest later.
            TXRInfo& info = *holder.Info;
            info.Alias = item->Alias;
            info.Caption = stored.Caption;
            info.ChangedAt = stored.ChangedAt;
            info.Item = item;
            holder.Records = std::move(stored.Records);
            holder.HasRecords = true;
            holder.Described = false;
        }, true);
    } else {
        std::vector<std::pair<TXRItemPtr, TXRInfo*>> reports;
        reports.reserve(side.Keep.size());
        for (std::size_t i = 0; i < side.Keep.size(); ++i)
            reports.emplace_back(side.Keep[i], side.Holders[i]->Info.get());
        man.LoadReportItems(reports, true);
    }
    // Once sorted, a position in the list no longer has to match one in Keep or Holders, so later
    // calls go by alias.
    list.SetSorted(true);
    return true;
}

// ---- object-level operations --------------------------------------------------------

std::optional<bool> TRepMaster::LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed)
{
    TSide& side = *(installed ? m_curMan : m_newMan);
    std::vector<TXRInfoObj*> shown;
    shown.reserve(std::size_t(objects.Count()));
    for (int i = 0; i < objects.Count(); ++i)
        shown.push_back(side.Find(RepItemOf(objects.Object(i))->Alias));
    // The descriptions must be complete before nodes are made from them. Find may have put nulls
    // into the list; Describe skips them.
    side.Describe(shown);
    // A report's nodes are built when something first looks inside it.
    tree.SetChildBuilder([installed](TUpgradeNode* node) {
        // The builder runs after this method has returned, which is why it captures the flag by
        // value and nothing by reference.
        AddReportNodes(node, node->DataAs<TXRInfo>(), installed);
    });
    AddObjectNodes(tree, objects, [&](int i) {
        // A report without a holder gets no node.
        TXRInfoObj* holder = side.Find(RepItemOf(objects.Object(i))->Alias);
        if (holder)
            AddReportNode(tree, holder->Info.get(), installed, true);
    });
    return true;
}

std::optional<QString> TRepMaster::GetAlias(IMasterContext&, TUpgradeNode* node)
{
    const TXRInfo* info = RepOfNode(node);
    return info ? info->Alias : QString();
}

std::optional<QString> TRepMaster::GetPrimaryValue(IMasterContext& wb, TUpgradeNode* node)
{
    return RepPrimaryValue(&wb, node);
}

std::optional<QString> TRepMaster::GetSecondaryValue(IMasterContext&, TUpgradeNode* node)
{
    return RepSecondaryValue(node);
}

std::optional<bool> TRepMaster::SyncNode(IMasterContext&, TUpgradeNode* node, TUpgradeNode* other)
{
    return RepSyncNode(node, other);
}

std::optional<int> TRepMaster::SyncObj(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                       const QString&, const QString&)
{
    const int c = CompareTextNoCase(RepItemOf(newObj)->Alias, RepItemOf(curObj)->Alias);
    return ObjectOrder(c);
}

bool TRepMaster::StoredRecordsEqual(const TXRInfo& a, const TXRInfo& b)
{
    // The heading tree is flattened into two lists per report, one for each setting of the last
    // argument, and the lists are then compared position by position.
    QList<TXRHeaderItem*> ha, hb, ca, cb;
    CollectHeaderItems(ha, a.HeaderRootLevel(), false);
    CollectHeaderItems(hb, b.HeaderRootLevel(), false);
    CollectHeaderItems(ca, a.HeaderRootLevel(), true);
    CollectHeaderItems(cb, b.HeaderRootLevel(), true);
    // Lengths and counts first: most differing reports differ there.
    if (a.RawData.size() != b.RawData.size() || a.Params.Count() != b.Params.Count() ||
        a.TotalLines.size() != b.TotalLines.size() || a.Groups.Count() != b.Groups.Count() ||
        ha.size() != hb.size() || ca.size() != cb.size() || a.PrintInfoRaw.size() != b.PrintInfoRaw.size())
        return false;
    // The counts are known to be equal here, so the helpers may index both sides. This pass still
    // looks at lengths alone and reads no contents.
    if (!RecordLengthsEqual(a.Params, b.Params) || !BandListsEqual(a.TotalLines, b.TotalLines, false) ||
        !RecordLengthsEqual(a.Groups, b.Groups) || !HeaderListsEqual(ha, hb, false) ||
        !HeaderListsEqual(ca, cb, false))
        return false;
    for (int i = 0; i < a.Groups.Count(); ++i)
        if (!BandListsEqual(a.Groups.GetItem(i)->Lines, b.Groups.GetItem(i)->Lines, false))
            return false;
    // The same parts once more, now byte by byte.
    if (a.RawData != b.RawData || !RecordsEqual(a.Params, b.Params) ||
        !BandListsEqual(a.TotalLines, b.TotalLines, true) || !RecordsEqual(a.Groups, b.Groups) ||
        !HeaderListsEqual(ha, hb, true) || !HeaderListsEqual(ca, cb, true))
        return false;
    for (int i = 0; i < a.Groups.Count(); ++i)
        if (!BandListsEqual(a.Groups.GetItem(i)->Lines, b.Groups.GetItem(i)->Lines, true))
            return false;
    if (a.PrintInfoRaw != b.PrintInfoRaw)
        return false;
    // A column moved under another header changes no record of its own.
    QList<int> sa, sb;
    // Headers with one and two columns give 1, -1, 2, -1, -1. If the first column of the second
    // header moves to the end of the first one, the flat lists stay as they were but the shape
    // becomes 2, -1, -1, 1, -1.
    HeaderShape(sa, a.HeaderRootLevel());
    HeaderShape(sb, b.HeaderRootLevel());
    return sa == sb;
}

std::optional<bool> TRepMaster::ObjIsEqu(IMasterContext&, const TObjectHandle& newObj, const TObjectHandle& curObj,
                                         const QString&, const QString&)
{
    TXRInfoObj* n = m_newMan->Find(RepItemOf(newObj)->Alias);
    TXRInfoObj* c = m_curMan->Find(RepItemOf(curObj)->Alias);
    // A report missing from either side counts as different, so it is not taken for an identical
    // one.
    if (!n || !c)
        return false;
    // Both sides need their stored records for the short way. If one lacks them, both reports are
    // described and compared part by part.
    if (n->HasRecords && c->HasRecords)
        return n->Records == c->Records;
    m_newMan->Describe({n});
    m_curMan->Describe({c});
    return StoredRecordsEqual(*n->Info, *c->Info);
}

std::optional<QString> TRepMaster::AddText(IMasterContext&, const TObjectHandle& newObj, const QString&)
{
    const TXRInfoObj* n = m_newMan->Find(RepItemOf(newObj)->Alias);
    return n ? RepObjectText(*n->Info) : RepItemOf(newObj)->Alias;
}

bool TRepMaster::DeleteDopObj(IMasterContext&)
{
    for (const TSide* side : {m_newMan.get(), m_curMan.get()}) {
        // A side that was not opened is null.
        if (!side)
            continue;
        for (const auto& holder : side->Holders) {
            holder->Info->FreeRawCopies();
            holder->Records = QByteArray();
            // Must be cleared together with the bytes: two emptied holders would otherwise compare
            // as equal in ObjIsEqu.
            holder->HasRecords = false;
        }
    }
    return true;
}

bool TRepMaster::DeleteObj(IMasterContext& wb)
{
    ReleaseSides(wb);
    m_addingParentHeader = false;
    // RevertObject does nothing while this count is above zero, so a count left by a broken-off
    // command would block it in the next run.
    m_nestedAdds = 0;
    // The bridge goes with the run; a fresh one without an engine stays.
    RecreateFRWrapper();
    return true;
}

bool TRepMaster::GetLoginData(IMasterContext&, TUpgradeNode* node, QString& author, QString& changed)
{
    // For a node without a report both texts keep what the caller put into them, and the result is
    // still true.
    if (const TXRInfo* info = RepOfNode(node)) {
        author = info->ChangedBy;
        changed = info->ChangedAt;
    }
    return true;
}

bool TRepMaster::SetLoginData(IMasterContext&, TUpgradeNode* node, const QString& author, const QString& changed)
{
    if (TXRInfo* info = RepOfNode(node))
        SetChangeStamp(*info, author, changed, [&] { SaveInstalledReport(node); });
    return true;
}

std::optional<QString> TRepMaster::GetValueSort(IMasterContext&, TObjectList& objects, int index, bool isNewVersion)
{
    const QString alias = objects.Text(index);
    const TXRInfoObj* holder = (isNewVersion ? m_newMan : m_curMan)->Find(alias);
    // The semicolon stays even without a holder, so the sort value has two parts in either case,
    // the second one empty here.
    if (!holder)
        return alias + QLatin1Char(';');
    return holder->Info->Alias + QLatin1Char(';') + holder->Info->ChangedAt;
}

std::optional<QString> TRepMaster::NaimComp(IMasterContext&, const QString&, const TObjectHandle& object)
{
    return object ? RepItemOf(object)->Description : QString();
}

void TRepMaster::ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString& nodeText,
                                   const QString& text)
{
    TXRInfo* info = RepOfNode(objectNode);
    if (!info)
        return;
    const auto& props = ReportNodeProps();
    // The order must follow the property numbers from rpReportTitle to rpPageFooter, which have to
    // be four in a row: the number less rpReportTitle is the index, so rpPageFooter takes entry 3.
    // A caption that fits none of them changes nothing, and the report is not saved here.
    QStringList* targets[] = {&info->ReportTitle, &info->ReportFooter, &info->PageHeader, &info->PageFooter};
    for (int i = rpReportTitle; i <= rpPageFooter; ++i)
        if (props[std::size_t(i)].Caption == nodeText)
            *targets[i - rpReportTitle] = TextToLines(text);
}

std::optional<int> TRepMaster::StoredPriority(IMasterContext&, const TObjectHandle& object, int,
                                              bool installedSelection)
{
    // The handle is read as a report description here, not as a catalogue item as in the methods
    // that use RepItemOf.
    const auto* info = object.As<TXRInfo>();
    if (!info)
        return 0;
    // For the installed selection the priority comes from the installed report with the same
    // alias, whichever side the object belongs to; without such a report it is 0.
    if (installedSelection) {
        if (CurMan())
            if (TXRItemPtr item = CurMan()->FindReport(info->Alias))
                return item->Priority;
        return 0;
    }
    return info->Item ? info->Item->Priority : 0;
}

// ---- what the comparison needs --------------------------------------------------------

std::optional<QString> TRepMaster::MatchKey(IMasterContext&, TUpgradeNode* node)
{
    if (!node)
        return std::nullopt;
    return RepMatchKey(node);
}

QString TRepMaster::WriteRefusal(IMasterContext&, const TUpgradeNode* node, bool deleting)
{
    TReportMan* man = CurMan();
    const TXRInfo* info = node ? RepOfNode(node) : nullptr;
    // Asked of the catalogue as loaded: a command state never reads a file.
    if (!man || !info || !man->IsLoaded())
        return QString();
    // May be null when the installed catalogue has no such alias. A deletion then falls back on
    // the item the description was read from, while a save passes the null on.
    TXRItemPtr item = man->FindReport(info->Alias);
    // A report goes from its own file; a change of a part saves the report.
    if (deleting && RepNodeRole(node) == TRepNodeRole::Report)
        return man->DeleteRefusal(item ? item : info->Item);
    return man->SaveRefusal(item);
}

bool TRepMaster::KeepsChildrenOnReplace(const TUpgradeNode* node)
{
    // Elements keep their property nodes: a changed predecessor moves the
    // element rather than rebuilding it.
    switch (RepNodeRole(node)) {
    case TRepNodeRole::Header:
    case TRepNodeRole::Column:
    case TRepNodeRole::Param:
    case TRepNodeRole::Group:
    case TRepNodeRole::GroupBand: return true;
    default: return false;
    }
}

// Tells which way an element is moved. For Collection, ItemCollection supplies the list and the
// index; for Bands, ListIndex and MoveListItem do the work.
TItemPlacement TRepMaster::ItemPlacement(const TUpgradeNode* property)
{
    switch (RepNodeRole(property)) {
    case TRepNodeRole::GroupBandProp: return TItemPlacement::Bands;
    case TRepNodeRole::ParamProp:
    case TRepNodeRole::GroupProp: return TItemPlacement::Collection;
    default: return TItemPlacement::None;
    }
}

// Gives the list that holds the property's element and sets index to the element's place in it.
// When null is returned, index is left as it was.
TPositionedCollection* TRepMaster::ItemCollection(IMasterContext&, TUpgradeNode* curProperty, int& index)
{
    TXRInfo* info = RepOfNode(curProperty);
    TUpgradeNode* element = curProperty ? curProperty->Parent() : nullptr;
    if (!info || !element || !element->Data())
        return nullptr;
    switch (RepNodeRole(curProperty)) {
    case TRepNodeRole::ParamProp:
        // The single adapter is pointed at another list on each successful call, so a result must
        // be used before the next one. It also holds a plain pointer to the report, which has to
        // outlive that use.
        m_adapter->At = [info](int i) -> TXRCollectionItem* { return info->Params.GetItem(i); };
        index = info->Params.IndexOf(element->DataAs<TXRParam>());
        return m_adapter.get();
    case TRepNodeRole::GroupProp:
        m_adapter->At = [info](int i) -> TXRCollectionItem* { return info->Groups.GetItem(i); };
        index = info->Groups.IndexOf(element->DataAs<TXRGroup>());
        return m_adapter.get();
    default: return nullptr;
    }
}

std::optional<int> TRepMaster::ListIndex(IMasterContext&, TUpgradeNode* item)
{
    if (RepNodeRole(item) != TRepNodeRole::GroupBand || !item->Data())
        return std::nullopt;
    const auto* band = item->DataAs<const TXRTotalLine>();
    if (!band->Group)
        return std::nullopt;
    const TXRTotalLines& lines = band->Group->Lines;
    // The band is found by identity, not by content, since two bands of a group may look alike.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].get() == band)
            return int(i);
    return std::nullopt;
}

void TRepMaster::MoveListItem(IMasterContext&, TUpgradeNode* item, int from, int to)
{
    if (RepNodeRole(item) != TRepNodeRole::GroupBand || !item->Data())
        return;
    auto* band = item->DataAs<TXRTotalLine>();
    if (!band->Group)
        return;
    TXRTotalLines& lines = band->Group->Lines;
    const int n = int(lines.size());
    // Positions run from 0 to n - 1. The upper bound on the target also keeps the insertion valid
    // after the erase, when n - 1 bands are left.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Ownership is taken out first, so the erase removes an empty slot and not the band. The
    // target is the place in the finished list: moving 0 to 2 in A, B, C leaves B, C and then
    // gives B, C, A.
    auto moved = std::move(lines[std::size_t(from)]);
    lines.erase(lines.begin() + from);
    lines.insert(lines.begin() + to, std::move(moved));
}

std::optional<int> TRepMaster::BandType(IMasterContext&, TUpgradeNode* band)
{
    if (RepNodeRole(band) != TRepNodeRole::GroupBand || !band->Data())
        return std::nullopt;
    return band->DataAs<const TXRTotalLine>()->BandKind;
}

// Builds a section's nodes anew from the report's present lists, so the lists have to be changed
// before the call. False means that the section is not one of the three handled here.
bool TRepMaster::LoadSection(IMasterContext&, TUpgradeNode* section, TUpgradeNode*)
{
    if (!section)
        return false;
    TXRInfo* info = RepOfNode(section);
    if (!info)
        return false;
    section->Tree()->DeleteChildren(section);
    if (section->Level() == 1) {
        if (section->Text() == RepCaption::Params)
            FillParams(section, info, false);
        else if (section->Text() == RepCaption::Groups)
            FillGroups(section, info, false);
        else
            return false;
        return true;
    }
    // Bands lie one level below a group: the parent's data is that group, and without it there is
    // no band list to show.
    if (section->Level() == 3 && section->Text() == RepCaption::Bands && section->Parent()->Data()) {
        FillGroupBands(section, section->Parent()->DataAs<TXRGroup>(), false);
        return true;
    }
    return false;
}

bool TRepMaster::LoadItemNode(IMasterContext&, TUpgradeNode* item, TUpgradeNode*)
{
    if (!item)
        return false;
    item->Tree()->DeleteChildren(item);
    AddElementNodes(item, false);
    return true;
}

void TRepMaster::RevertObject(IMasterContext&, TUpgradeNode* curObject)
{
    // What a failed command changed but did not save goes: the installed
    // report is read again from its DAT file.
    TXRInfo* info = RepOfNode(curObject);
    // A new report has no installed state to go back to, and while nested adds are counted the
    // report is left as it is.
    if (!info || !CurMan() || info->IsNew || m_nestedAdds > 0)
        return;
    TXRItemPtr item = CurMan()->FindReport(info->Alias);
    // If the failed command had changed the alias, the lookup by alias finds nothing. The item
    // remembered in the description is used instead, provided it is still in the installed
    // catalogue.
    if (!item && info->Item && CurMan()->GetItems().IndexOf(info->Item.get()) >= 0)
        item = info->Item;
    if (!item)
        return;
    // Read into a separate description first: if the reading throws, the report in memory and its
    // nodes are untouched.
    TXRInfo fresh;
    fresh.EditorMode = 1;
    CurMan()->LoadReportItem(item, fresh, false);
    info->Assign(fresh, false);
    info->Item = item;
    info->IsNew = false;
    curObject->SetText(RepObjectText(*info));
    // The child nodes point at elements held before the assignment, so they are removed and built
    // again from the restored report.
    curObject->Tree()->DeleteChildren(curObject);
    AddReportNodes(curObject, info, false);
}

// ---- registration and entry ------------------------------------------------------------

void UpgradeRep(const QString& newPath, const QString& installedPath)
{
    RunDatMaster(Rep, newPath, installedPath);
}

TKindList ReportMasterKinds()
{
    // Operations and Services are the same static object, so what one of them stores, such as the
    // loaded sides, is there for the other.
    return {TKindDescriptor{.Id = Rep, .Caption = QStringLiteral("Мастер отчетов"), .MenuName = QStringLiteral("miRepMan"), .MenuGroup = 1, .MenuOrder = 5, .AutoTypeCode = QStringLiteral("RE"), .Traits = {.ObjectLevel = true, .Stamped = true, .TrustsReplace = true, .Movable = true, .SkipsEqualObjects = true, .ComparerExtension = ".txt"}, .Entry = UpgradeRep, .Operations = &ReportMaster(), .Services = &ReportMaster()}};
}
