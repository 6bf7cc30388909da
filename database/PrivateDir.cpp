#include "database/PrivateDir.h"

#include "common/MessageBox.h"
#include "common/SqlMacro.h"
#include "database/DatFilePath.h"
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
    const QString name = QDir(root).absoluteFilePath(MakeTickCountId()) + QLatin1Char('/');
    const QByteArray path = QFile::encodeName(name);
    if (::mkdir(path.constData(), 0700) != 0)
        return;
    PrivateDir = name;
    if (NoLockPrivateDir())
        return;
    // Held open and locked: another instance sees the folder in use.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    QDir dir(PrivateDir);
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(f);
    if (PrivateDirLock >= 0) {
        ::close(PrivateDirLock);
        PrivateDirLock = -1;
        // The folder goes with its lock, once it is empty.
        ::rmdir(QFile::encodeName(PrivateDir).constData());
    }
    PrivateDir.clear();
}
