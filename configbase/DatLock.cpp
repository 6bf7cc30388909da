#include "configbase/DatLock.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <cerrno>

#include <sys/file.h>

namespace Dat {

bool Lock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

} // namespace Dat

QString TConfigBaseFile::BusyText() const { return QStringLiteral("Файл '%1' уже используется").arg(FileName); }

void TConfigBaseFile::BusyError()
{
    Failed = true;
    ShowMessageBox(BusyText(), QString(), MB_ICONHAND);
    throw EAbort();
}
