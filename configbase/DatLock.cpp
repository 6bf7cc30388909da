#include "configbase/DatLock.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "platform/LockHolders.h"
#include "platform/NameWalk.h"
#include "configbase/ConfigBaseFile.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>

namespace Dat {

namespace {

constexpr off_t WriterByte = off_t(1) << 40;
constexpr off_t ContentsByte = WriterByte + 1;
constexpr off_t TurnByte = WriterByte + 2;

// 0 when set, else errno.
int SetLock(int fd, off_t at, short type)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool Conflict(int err) { return err == EAGAIN || err == EACCES; }

} // namespace

bool Lock(int fd)
{
    const int err = SetLock(fd, WriterByte, F_WRLCK);
    return err == 0 || !Conflict(err);
}

void Unlock(int fd) { SetLock(fd, WriterByte, F_UNLCK); }

namespace {

// Sets a lock, waiting until the deadline for a conflicting holder to let
// go; a file system without locks counts as locked.
bool SetLockBy(int fd, off_t at, short type, std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const int err = SetLock(fd, at, type);
        if (err == 0 || !Conflict(err))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

} // namespace

bool LockContents(int fd, TLockKind kind, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (kind == TLockKind::None) {
        SetLock(fd, ContentsByte, F_UNLCK);
        SetLock(fd, TurnByte, F_UNLCK);
        return true;
    }
    // A save waiting for the readers holds the turn byte, which readers pass
    // on their way in: new readers wait behind it instead of keeping it out
    // for ever.
    if (kind == TLockKind::Shared) {
        const bool ok = SetLockBy(fd, TurnByte, F_RDLCK, deadline) && SetLockBy(fd, ContentsByte, F_RDLCK, deadline);
        SetLock(fd, TurnByte, F_UNLCK);
        return ok;
    }
    return LockContentsForSave(fd, waitMs, [] { return true; });
}

bool LockContentsForSave(int fd, int waitMs, const std::function<bool()>& keepWaiting)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The turn byte is taken when it is free, never waited for: a save that
    // holds the contents lock shared, as every open store does, must not
    // wait behind another that waits for it to let go.
    bool turn = false;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (!turn)
            turn = !Conflict(SetLock(fd, TurnByte, F_WRLCK));
        const int err = SetLock(fd, ContentsByte, F_WRLCK);
        if (err == 0 || !Conflict(err))
            return true;  // the turn byte goes with the contents lock
        if (std::chrono::steady_clock::now() >= deadline || !keepWaiting())
            break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (turn)
        SetLock(fd, TurnByte, F_UNLCK);
    return false;
}

std::vector<uid_t> ContentsReaders(int fd)
{
    return LockHolders(fd, ContentsByte);
}

} // namespace Dat

using namespace Dat;

QString TConfigBaseFile::ReadersText() const
{
    QStringList names;
    for (const uid_t user : ContentsReaders(FileHandle))
        names << UserNameOf(user);
    if (names.isEmpty())
        return QStringLiteral("Его читает другая программа.");
    return (names.size() == 1 ? QStringLiteral("Его читает пользователь ") : QStringLiteral("Его читают пользователи "))
           + names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void TConfigBaseFile::LockForSave()
{
    if (LockContents(FileHandle, TLockKind::Exclusive, 0))
        return;
    // Readers of other processes finish what they read first: the user
    // sees whose reading holds the save and may stop it.
    const QString readers = ReadersText();
    bool stopped = false;
    {
        TWaitBox wait(QStringLiteral("Сохранение файла '%1' ждёт окончания чтения.\n").arg(FileName) + readers,
                      [&stopped](QObject*) { stopped = true; });
        // Between the tries the window takes a stop; new readers wait
        // behind the save all the while.
        if (LockContentsForSave(FileHandle, ContentsWaitMs, [&] {
                wait.SetStatus(readers);
                return !stopped;
            }))
            return;
    }
    Failed = true;
    ShowMessageBox(BusyText() + QLatin1Char('\n') + readers +
                       (stopped ? QStringLiteral("\nСохранение остановлено, файл не изменен.") : QString()),
                   QString(), MB_ICONHAND);
    throw EAbort();
}

QString TConfigBaseFile::BusyText() const { return QStringLiteral("Файл '%1' уже используется").arg(FileName); }

void TConfigBaseFile::BusyError()
{
    Failed = true;
    ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
    throw EAbort();
}
