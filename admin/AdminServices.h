#pragma once
// What the users-and-rights folder lends the earlier folders, which cannot
// call it directly: registered at start-up, released at shut-down.
void RegisterAdminServices();
void ReleaseAdminServices();
// The branch and menu rights read again after the databases were set anew.
void RegisterUserRightsReload();
void ReleaseUserRightsReload();
// The branch filter of table forms.
void RegisterTableFormBranches();
void ReleaseTableFormBranches();
