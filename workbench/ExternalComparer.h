#pragma once
// The external text comparer: both texts go to files in the temporary
// folder, the comparer program runs on them, and an edit of the installed
// text may be taken over.
#include "workbench/MasterKinds.h"

#include <QString>

class QWidget;
class TUpgradeNode;
class TWorkbench;

// File extension of the compared texts by kind; empty for other kinds.
QString ExternalComparerExtension(MasterKind kind);
// A file name that stays inside its folder whatever an alias contains.
QString SafeTempFileName(const QString& name);
bool RunExternalComparer(const QString& sourceName, const QString& targetName, const QString& sourceText,
                         const QString& targetText, QWidget* owner, QString& edited);
void ApplyComparerText(TWorkbench& wb, TUpgradeNode* node, const QString& text);
