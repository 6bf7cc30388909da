#pragma once
// The trees of the screen-form master: a form with its five first-level
// nodes, the "Форма" subtree built on demand with one group per control
// kind, the property nodes of every kind, and the texts shown and compared.
#include "masters/ScrInfo.h"

#include <QString>

class IMasterContext;
class TUpgradeNode;
class TUpgradeTree;

// The eleven control groups in tree order.
enum class TScrGroupKind { Edit, Label, Button, Page, Group, Shape, Grid, CheckBox, RadioGroup, ComboBox, Image };
constexpr int ScrGroupCount = 11;

// The group of a group node's text; -1 for another text.
int ScrGroupOfText(const QString& text);
const QString& ScrGroupCaption(int group);
int ScrGroupItemCount(const TScrInfo& info, int group);
TScrControl* ScrGroupItem(TScrInfo& info, int group, int index);
// The position of a kind's last own property node, before "Якоря".
int ScrLastOwnPosition(int group);

// A form's own node text: alias ":" caption.
QString ScrFormText(const TScrInfo& info);
TScrInfo* ScrFormOfNode(const TUpgradeNode* node);
// The group index of a node on level 3 to 5, -1 above.
int ScrGroupOfNode(const TUpgradeNode* node);
TScrControl* ScrControlOfNode(const TUpgradeNode* node);

void AddScrFormNodes(TUpgradeNode* formNode);
// The "Форма" child of a form node; raises when there is none.
TUpgradeNode* FindScrFormNode(const TUpgradeNode* formNode);
void LoadScrFormNode(TUpgradeNode* formContent, bool markNew);
void AddScrFontNodes(TUpgradeNode* fontNode);

QString ScrPrimaryValue(IMasterContext* wb, TUpgradeNode* node);
QString ScrSecondaryValue(TUpgradeNode* node);

// A control's property value at a node position, and a font node's value.
QString ScrControlPropertyText(const TScrControl& control, int group, int position);
QString ScrFontPropertyText(const TScrControl* control, int position);

QString FontSummaryText(const TScrControl& control);
QString CommonPropertyText(const TScrControl& control, int group, int position);
QString ConstraintText(qint32 limit);
QString JoinWithComma(const QString& first, const QString& second);
QString AnchorsText(qint32 anchors);
