#pragma once
// The alias chooser of the table-kept kinds as the version selection uses it: the pair
// of the kind's section, written into the tool's settings.
#include "workbench/MasterKinds.h"

#include <QString>

// The table of a table-kept kind; empty for any other kind.
QString AliasKindTable(MasterKind kind);

// Lends the chooser to the version selection.
void RegisterAliasChooser();
void ReleaseAliasChooser();
