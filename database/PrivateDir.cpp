#include "database/PrivateDir.h"

#include "common/MessageBox.h"
#include "common/SqlMacro.h"
#include "database/DatFilePath.h"
#include "platform/FolderSteps.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool NoLockPrivateDir()
{
    try {
        const QString ini = FindExistingPath(QStringLiteral("TALVEK.INI"), DatFolder());
        if (ini.isEmpty())
            return false;
        return TIniFile(ini).ReadInteger(QStringLiteral("Computer"), QStringLiteral("NoLockPrivateDir"), 0) != 0;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

} // namespace

QString PrivateDir()
{
    const TPrivateDir* dir = TService<TPrivateDir>::Find();
    return dir ? dir->PrivateDir : QString();
}

int PrivateDirLock()
{
    const TPrivateDir* dir = TService<TPrivateDir>::Find();
    return dir ? dir->PrivateDirLock : -1;
}

void SetupPrivateDir()
{
    if (TPrivateDir* dir = TService<TPrivateDir>::Find())
        dir->Setup();
}

void ReleasePrivateDir()
{
    if (TPrivateDir* dir = TService<TPrivateDir>::Find())
        dir->Release();
}

void TPrivateDir::Setup()
{
    // Each registration gets a folder of its own; the one before is emptied
    // and released first, so that nothing is left behind at the end.
    Release();
    const QString root = Root.isEmpty() ? QDir::tempPath() : Root;
    const QString id = MakeTickCountId();
    const QString name = QDir(root).absoluteFilePath(id) + QLatin1Char('/');
    // Made in the root walked once and held, and opened from it.
    TNameWalk place;
    const QByteArray entry = QFile::encodeName(id);
    if (!place.Walk(QFile::encodeName(QDir(root).absolutePath()) + '/', true, TWalkUse::Write) ||
        MakeFolderAt(place.Folder(), entry, 0700) != 0)
        return;
    PrivateDir = name;
    if (NoLockPrivateDir())
        return;
    // Held open and locked: another instance sees the folder in use.
    const int fd = OpenFolderAt(place.Folder(), entry);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        PrivateDirLock = fd;
    else if (fd >= 0)
        ::close(fd);
}

void TPrivateDir::Release()
{
    if (PrivateDir.trimmed().isEmpty()) {
        PrivateDir.clear();
        return;
    }
    // The folder walked once and held: its files go from it, and it goes
    // from the folder that holds it, whatever the path names meanwhile.
    QByteArray path = QFile::encodeName(PrivateDir);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    TNameWalk place;
    const bool found = place.Walk(path, false, TWalkUse::Write) && place.Found() && S_ISDIR(place.State().st_mode);
    const int folder = found ? OpenFolderAt(place.Folder(), place.Entry()) : -1;
    if (folder >= 0) {
        std::vector<QByteArray> entries;
        EntriesAt(folder, entries);
        for (const QByteArray& entry : entries) {
            struct stat st {};
            if (StateAt(folder, entry, st) == 0 && !S_ISDIR(st.st_mode))
                RemoveAt(folder, entry);
        }
        ::close(folder);
    }
    if (PrivateDirLock >= 0) {
        ::close(PrivateDirLock);
        PrivateDirLock = -1;
        // The folder goes with its lock, once it is empty.
        if (folder >= 0)
            RemoveAt(place.Folder(), place.Entry(), TRemove::Folder);
    }
    PrivateDir.clear();
}
