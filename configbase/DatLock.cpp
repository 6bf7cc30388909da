#include "configbase/DatLock.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>

namespace Dat {

namespace {

constexpr off_t WriterByte = off_t(1) << 40;
constexpr off_t ContentsByte = WriterByte + 1;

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

bool LockContents(int fd, TLockKind kind, int waitMs)
{
    const short type = kind == TLockKind::Shared ? F_RDLCK : kind == TLockKind::Exclusive ? F_WRLCK : F_UNLCK;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const int err = SetLock(fd, ContentsByte, type);
        if (err == 0 || !Conflict(err))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

} // namespace Dat

QString TConfigBaseFile::BusyText() const { return QStringLiteral("Файл '%1' уже используется").arg(FileName); }

void TConfigBaseFile::BusyError()
{
    Failed = true;
    ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
    throw EAbort();
}
