#pragma once
// The shape of the report master's trees: a node per report with its 49
// property nodes, five of them holding the headers, columns, parameters,
// free bands and groups; each element with its own property nodes, bands
// with their items. A node's role follows from its level and the caption of
// its parent or grandparent; property nodes are known by their position.
#include "masters/TblMasterProps.h"

#include <QString>
#include <QStringList>

class TUpgradeNode;
class TUpgradeTree;
class IMasterContext;
class TXRInfo;
class TXRHeaderItem;
class TXRHeaderLevel;
class TXRParam;
class TXRTotalLine;
class TXRTotalItem;
class TXRGroup;

namespace RepCaption {
extern const QString Headers;    // "Заголовки"
extern const QString Columns;    // "Колонки"
extern const QString Params;     // "Параметры"
extern const QString FreeBands;  // "Свободные полосы"
extern const QString Groups;     // "Группы"
extern const QString BandItems;  // "Элементы полосы"
extern const QString Bands;      // "Полосы"
} // namespace RepCaption

// Positions of the property nodes that the changes treat apart.
enum : int {
    rpType = 2,
    rpReportTitle = 13,
    rpPageFooter = 16,
    rpPrinterFonts = 28,
    rpHeaders = 43,
    rpColumns = 44,
    rpParams = 45,
    rpFreeBands = 46,
    rpGroups = 47,
    hpName = 0,
    hpCaption = 1,
    hpParent = 3,
    hpPrevious = 15,
    cpWidth = 27,
    cpPrevious = 40,
    ppPrevious = 5,
    bpTitle = 1,
    bpItems = 12,
    bpPrevious = 13,
    gpBands = 8,
    gpPrevious = 9,
    ipTitle = 1,
};

enum class TRepNodeRole {
    None,
    Report,           // level 0
    ReportProp,       // level 1, the five element groups included
    Header,           // level 2 under "Заголовки"
    Column,           // level 2 under "Колонки"
    Param,            // level 2 under "Параметры"
    FreeBand,         // level 2 under "Свободные полосы"
    Group,            // level 2 under "Группы"
    HeaderProp,       // level 3
    ColumnProp,
    ParamProp,
    FreeBandProp,
    GroupProp,
    BandItem,         // level 4 or 6 under "Элементы полосы"
    GroupBand,        // level 4 under "Полосы"
    BandItemProp,     // level 5 or 7
    GroupBandProp,    // level 5
};

TRepNodeRole RepNodeRole(const TUpgradeNode* node);
// The ancestor of a node at a level (the node itself at its own level).
TUpgradeNode* RepAncestor(TUpgradeNode* node, int level);
// The report of the node's object node.
TXRInfo* RepOfNode(const TUpgradeNode* node);

// Property lists of each element kind, in their node order.
const TTblNodeProps<TXRInfo>& ReportNodeProps();        // 49
const TTblNodeProps<TXRHeaderItem>& HeaderNodeProps();  // 17
const TTblNodeProps<TXRHeaderItem>& ColumnNodeProps();  // 42
const TTblNodeProps<TXRParam>& ParamNodeProps();        // 6
const TTblNodeProps<TXRTotalLine>& BandNodeProps();     // 14; a free band shows the first 13
const TTblNodeProps<TXRGroup>& GroupNodeProps();        // 10
const TTblNodeProps<TXRTotalItem>& BandItemNodeProps(); // 16

// The header items of a level and every level below it, in pre-order:
// the ones with a sub-level (columns false) or the ones without.
void CollectHeaderItems(QList<TXRHeaderItem*>& list, const TXRHeaderLevel* level, bool columns);
int ReportColumnCount(const TXRInfo& info);

// Texts of the element nodes.
QString RepObjectText(const TXRInfo& info);
QString HeaderNodeText(const TXRHeaderItem& item);
QString ColumnNodeText(const TXRHeaderItem& item);

// Tree building: installed trees mark report and element nodes new. The
// property builders add the leaves of one element (and its band items).
TUpgradeNode* AddReportNode(TUpgradeTree& tree, TXRInfo* info, bool markNew, bool deferred);
void AddReportNodes(TUpgradeNode* reportNode, TXRInfo* info, bool markNew);
void FillHeaders(TUpgradeNode* section, TXRInfo* info, bool markNew);
void FillColumns(TUpgradeNode* section, TXRInfo* info, bool markNew);
void FillParams(TUpgradeNode* section, TXRInfo* info, bool markNew);
void FillFreeBands(TUpgradeNode* section, TXRInfo* info, bool markNew);
void FillGroups(TUpgradeNode* section, TXRInfo* info, bool markNew);
void FillBandItems(TUpgradeNode* section, TXRTotalLine* band, bool markNew);
void FillGroupBands(TUpgradeNode* section, TXRGroup* group, bool markNew);
// The leaves of an element node from the element it carries.
void AddElementNodes(TUpgradeNode* elementNode, bool markNew);
// The group node of a report node by its caption.
TUpgradeNode* ReportSection(TUpgradeNode* reportNode, const QString& caption);

bool RepSyncNode(const TUpgradeNode* a, const TUpgradeNode* b);
// The key under which two nodes of one level correspond (see RepSyncNode).
QString RepMatchKey(const TUpgradeNode* node);

QString RepPrimaryValue(IMasterContext* workbench, TUpgradeNode* node);
QString RepSecondaryValue(TUpgradeNode* node);
