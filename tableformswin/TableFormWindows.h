#pragma once
// What the table-form windows lend the earlier folders: the sort-order list
// and the quick totals window of a table data set, and the group tree on the
// window of a table's form.
void RegisterTableFormWindows();
void ReleaseTableFormWindows();
