#pragma once
// The heading and the value text of every node of the table master's
// trees. The value texts are what the workbench compares: whatever a text
// leaves out is not compared.
#include <QString>

class TUpgradeNode;
class IMasterContext;

QString TblPrimaryValue(IMasterContext* workbench, TUpgradeNode* node);
QString TblSecondaryValue(TUpgradeNode* node);

// Display texts of coded values.
QString TblRefreshModeText(int mode);
QString TblControlModeText(int mode);
QString TblLookupLinkText(int link);
QString TblLookupSourceText(int source);
QString TblFillModeText(int mode);
