#pragma once
// The heading and the value text of every node of the query master's trees,
// and which nodes of the two trees stand for the same element. The value
// texts are what the workbench compares: whatever a text leaves out is not
// compared.
#include <QString>

class TUpgradeNode;
class IMasterContext;
class TQueryInfoBase;

QString QryPrimaryValue(IMasterContext* workbench, TUpgradeNode* node);
QString QrySecondaryValue(TUpgradeNode* node);
// SQL texts compared without trailing blanks and line-end conventions.
QString QryNormalizedText(const QString& text);

// Order of two queries by group and then alias, without regard to letter
// case: 0 a before b, 1 the same query, 2 after.
int CompareQueryNames(const TQueryInfoBase& a, const TQueryInfoBase& b);
bool QrySyncNode(TUpgradeNode* node, TUpgradeNode* other);
// A key equal for two nodes of one level exactly when QrySyncNode holds.
QString QryMatchKey(TUpgradeNode* node);
