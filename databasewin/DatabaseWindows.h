#pragma once
// Puts the database folder's questions on screen: the server-error window,
// the reserve-database chooser, the configuration-parameter chooser and the
// alias chooser. Start-up registers them; without them each question takes
// its default answer.
void RegisterDatabaseWindows();
void ReleaseDatabaseWindows();

// The windows for the length of a scope (window tests).
class TDatabaseWindowsScope {
public:
    TDatabaseWindowsScope() { RegisterDatabaseWindows(); }
    ~TDatabaseWindowsScope() { ReleaseDatabaseWindows(); }
    TDatabaseWindowsScope(const TDatabaseWindowsScope&) = delete;
    TDatabaseWindowsScope& operator=(const TDatabaseWindowsScope&) = delete;
};
