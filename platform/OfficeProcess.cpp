#include "platform/OfficeProcess.h"

#include "platform/ProgramLocale.h"
#include "platform/SystemError.h"
#include "platform/WorkFolder.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Closes every descriptor but the one kept; only calls a child between
// fork and exec may make.
void CloseAllBut(int kept)
{
    if (kept > 0 && ::syscall(SYS_close_range, 0u, unsigned(kept - 1), 0u) == 0 &&
        ::syscall(SYS_close_range, unsigned(kept + 1), ~0u, 0u) == 0)
        return;
    for (int fd = 0; fd < 65536; ++fd)
        if (fd != kept)
            ::close(fd);
}

// In the started child, before its program runs: a process group of its
// own, the end of the program's thread ends it, and a guard waits for the
// program's end of the pipe to close (the program ended, or the run is
// over) to end the whole group, soffice.bin and this guard included.
// The child of a program with threads may only make calls that are safe in
// a signal handler: _Fork, unlike fork, runs no handlers and takes no lock
// another thread may have held. A child that cannot be bound ends.
void BindToProgram(int guardRead, pid_t program)
{
    if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != program)
        ::_exit(127);
    const pid_t guard = ::_Fork();
    if (guard < 0)
        ::_exit(127);
    if (guard == 0) {
        CloseAllBut(guardRead);
        char byte;
        for (ssize_t n; (n = ::read(guardRead, &byte, 1)) != 0;)
            if (n < 0 && errno != EINTR)
                break;
        ::kill(0, SIGKILL);
        ::_exit(0);
    }
    ::close(guardRead);
}

// The program's end of the guard's pipe; closing it ends what is left of
// the run.
struct TGuardPipe {
    int Read = -1;
    int Write = -1;
    TGuardPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            Read = ends[0];
            Write = ends[1];
        }
    }
    ~TGuardPipe()
    {
        CloseRead();
        if (Write >= 0)
            ::close(Write);
    }
    void CloseRead()
    {
        if (Read >= 0)
            ::close(Read);
        Read = -1;
    }
};

}  // namespace

TOfficeRun RunOffice(const QString& program, const QStringList& arguments, const TWorkFolder& work,
                     int timeLimitSeconds)
{
    TOfficeRun run;
    // LibreOffice's own temporary files (its "lu*.tmp" folder) go with the
    // work folder.
    const QString temp = work.filePath(QStringLiteral("tmp"));
    TNameWalk tempFolder;
    if (QString fault; !work.MakeFolder(QStringLiteral("tmp"), tempFolder, fault)) {
        run.StartFault = fault;
        return run;
    }
    TGuardPipe guard;
    if (guard.Write < 0) {
        run.StartFault = SystemErrorText(errno);
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        environment.insert(QString::fromLatin1(name), temp);
    // It shows, reads and converts numbers and dates in the program's
    // settings, not in the environment's.
    const QString locale = ProgramLocale().name() + QStringLiteral(".UTF-8");
    for (const char* name : {"LC_ALL", "LANG"})
        environment.insert(QString::fromLatin1(name), locale);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const int guardRead = guard.Read;
    const pid_t self = ::getpid();
    process.setChildProcessModifier([guardRead, self] { BindToProgram(guardRead, self); });
    process.start(program,
                  QStringList{QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString()} +
                      arguments);
    guard.CloseRead();
    if (!process.waitForStarted(30000)) {
        run.StartFault = process.errorString();
        return run;
    }
    const qint64 group = process.processId();
    if (!process.waitForFinished(timeLimitSeconds * 1000)) {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        run.End = TOfficeRun::TimedOut;
    } else {
        run.End = process.exitStatus() == QProcess::NormalExit ? TOfficeRun::Exited : TOfficeRun::Crashed;
        run.ExitCode = process.exitCode();
    }
    run.Output = process.readAll().trimmed();
    return run;
}
