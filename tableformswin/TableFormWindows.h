#pragma once
// What the table-form windows lend the earlier folders: the sort-order list
// and the quick totals window of a table data set.
void RegisterTableFormWindows();
void ReleaseTableFormWindows();
