#pragma once
// The heading and the value text of every node of the table-form master's
// trees. The value texts are what the workbench compares: whatever a text
// leaves out is not compared.
#include <QString>

class TUpgradeNode;
class IMasterContext;

QString TfPrimaryValue(IMasterContext* workbench, TUpgradeNode* node);
QString TfSecondaryValue(TUpgradeNode* node);
