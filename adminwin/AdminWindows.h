#pragma once
// Puts the users part's questions on screen (the logon dialog and the
// password window) and keeps window fonts in the configuration parameters.
// Start-up registers them; without them the logon is cancelled and a
// password change refused.
void RegisterAdminWindows();
void ReleaseAdminWindows();

// The windows for the length of a scope (window tests).
class TAdminWindowsScope {
public:
    TAdminWindowsScope() { RegisterAdminWindows(); }
    ~TAdminWindowsScope() { ReleaseAdminWindows(); }
    TAdminWindowsScope(const TAdminWindowsScope&) = delete;
    TAdminWindowsScope& operator=(const TAdminWindowsScope&) = delete;
};
