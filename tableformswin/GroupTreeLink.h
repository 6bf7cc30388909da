#pragma once
// The group tree on the window of a table's form.
class TDBTreeView;
class TXTable;

// The first group tree on the window of the table's form whose parent is
// shown, or, on a tab page, whose tab is shown or which is shown itself;
// null when the form has no window or the window no such tree.
TDBTreeView* FindGroupTree(const TXTable& table);

void RegisterGroupTreeLink();
void ReleaseGroupTreeLink();
