#pragma once
// The view modes with their grids: the component's switch lent to the
// table-form openers, the grid columns following their description's.
class TTfInfo;

// Every grid column bound to a read-only column of the description becomes
// read-only.
void FollowReadOnlyColumns(TTfInfo& info);

void RegisterViewModes();
void ReleaseViewModes();
