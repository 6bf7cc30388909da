#pragma once
// The session's private folder for temporary tables and files: a new folder
// under the system's temporary folder, made before the DAT files of a
// configuration are registered, held locked while the program uses it, and
// emptied and removed at the end.
#include "common/Service.h"

#include <QString>

// Start-up lends the program's; a test lends its own for a scope
// (TServiceScope). Without one no folder is made.
class TPrivateDir {
public:
    static QString ServiceName() { return QStringLiteral("Личная папка сеанса"); }
    static constexpr bool Optional = true;

    TPrivateDir() = default;
    explicit TPrivateDir(const QString& root) : Root(root) {}
    // Raises nothing: it may run while a fault unwinds.
    ~TPrivateDir()
    {
        try {
            Release();
        } catch (...) {
        }
    }
    TPrivateDir(const TPrivateDir&) = delete;
    TPrivateDir& operator=(const TPrivateDir&) = delete;

    // Where the folders are made; the system's temporary folder when empty.
    QString Root;
    // Full path with a trailing separator; empty when none could be made.
    QString PrivateDir;
    // Open descriptor of the folder itself (locked), -1 when none.
    int PrivateDirLock = -1;

    void Setup();
    void Release();
};

// The lent object's folder and lock; empty and -1 when none is lent.
QString PrivateDir();
int PrivateDirLock();
// Set up and release the lent object's folder; nothing when none is lent.
void SetupPrivateDir();
void ReleasePrivateDir();
