#pragma once
// What another user may put under a name the program reads: a pipe nobody
// writes to, a device, a link to either, a folder, a socket, a sparse file
// of 2 GB. A reader meets each in a child process under an alarm and a
// memory bound like a session's: it must refuse at once, naming the file and
// the cause, or read within its bound, and end normally.
#include "ChildAnswer.h"
#include "HugeClaim.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct THostileEntry {
    const char* Name;
    // Puts the entry under the path; the path the reader is handed (the
    // device's own for the device), empty when it cannot be made here.
    std::function<QString(const QString& path)> Make;
    // What a refusal of it says, one of these, in the user's words.
    QStringList Causes;
};

inline std::vector<THostileEntry> HostileEntries()
{
    const auto native = [](const QString& path) { return QFile::encodeName(path); };
    const QStringList device{QStringLiteral("Это устройство, а не файл.")};
    const QStringList pipeCause{QStringLiteral("Это канал, а не файл.")};
    const QStringList folder{QStringLiteral("Это папка, а не файл.")};
    std::vector<THostileEntry> entries = {
        {"a pipe",
         [=](const QString& path) { return ::mkfifo(native(path).constData(), 0600) == 0 ? path : QString(); },
         pipeCause},
        {"a link to a pipe",
         [=](const QString& path) {
             const QString pipe = path + QStringLiteral(".pipe");
             return ::mkfifo(native(pipe).constData(), 0600) == 0 && QFile::link(pipe, path) ? path : QString();
         },
         pipeCause},
        {"/dev/zero", [](const QString&) { return QStringLiteral("/dev/zero"); }, device},
        {"a link to /dev/zero",
         [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path) ? path : QString(); }, device},
        {"a socket",
         [=](const QString& path) {
             const QByteArray name = native(path);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (size_t(name.size()) >= sizeof address.sun_path)
                 return QString();
             std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
             const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             const bool made = s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             if (s >= 0)
                 ::close(s);
             return made ? path : QString();
         },
         device},
        {"a folder", [](const QString& path) { return QDir().mkdir(path) ? path : QString(); }, folder},
        {"a link to a folder",
         [](const QString& path) {
             const QString target = path + QStringLiteral(".folder");
             return QDir().mkdir(target) && QFile::link(target, path) ? path : QString();
         },
         folder},
    };
#if !defined(__SANITIZE_ADDRESS__)
    // Under the address sanitizer no memory bound holds (HugeClaim.h): a
    // reader would be given what it asks.
    entries.push_back({"a sparse file of 2 GB",
                       [=](const QString& path) {
                           const int fd =
                               ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                           const bool made = fd >= 0 && ::ftruncate(fd, off_t(2) << 30) == 0;
                           if (fd >= 0)
                               ::close(fd);
                           return made ? path : QString();
                       },
                       {QStringLiteral("слишком велик"), QStringLiteral("больше")}});
#endif
    return entries;
}

// Runs the reader in a child: an alarm ends one that waits, and it may take
// a gigabyte more than it holds, as a session under a bound may.
inline TChildAnswer ReadInAChild(const std::function<QString()>& read, unsigned seconds = 20)
{
    return AnswerOfAChild([&] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::alarm(seconds);
        const TMemoryBound bound(rlim_t(1) << 30);
        return read().toUtf8();
    });
}

// What is wrong with a reader's answer to the entry: empty when the child
// ended normally and answered a refusal that names the file and its cause,
// or one of the answers the reader gives when it goes on without the file
// (quiet).
inline QString HostileFindings(const TChildAnswer& child, const QString& path, const THostileEntry& entry,
                               const QStringList& quiet = {})
{
    if (!WIFEXITED(child.Status))
        return QStringLiteral("the reader was ended by signal %1%2")
            .arg(WTERMSIG(child.Status))
            .arg(WTERMSIG(child.Status) == SIGALRM ? QStringLiteral(": it waited") : QString());
    if (WEXITSTATUS(child.Status) != 0)
        return QStringLiteral("the reader let an exception out (exit %1)").arg(WEXITSTATUS(child.Status));
    const QString answer = QString::fromUtf8(child.Answer);
    if (quiet.contains(answer))
        return QString();
    if (!answer.contains(QDir::toNativeSeparators(path)) && !answer.contains(path))
        return QStringLiteral("the file is not named: ") + answer;
    for (const QString& cause : entry.Causes)
        if (answer.contains(cause))
            return QString();
    return QStringLiteral("the cause is not told: ") + answer;
}

// Each entry made under the name in a folder of its own and handed to the
// reader in a child: what is wrong, one line an entry ("<entry>: <what>"),
// none when every answer is sound. A reader that meets the file only under
// its own name (ownName) is not handed the system's device.
inline QStringList HostileFindingsOfEach(const QString& name, const std::function<QString(const QString& path)>& read,
                                         const QStringList& quiet = {}, bool ownName = false)
{
    QStringList found;
    for (const THostileEntry& entry : HostileEntries()) {
        QTemporaryDir dir;
        const QString path = entry.Make(dir.filePath(name));
        if (path.isEmpty() || (ownName && QFileInfo(path).fileName() != name)) {
            std::cout << "[ SKIPPED  ] " << entry.Name << " under " << name.toStdString() << ": not made here\n";
            continue;
        }
        const TChildAnswer child = ReadInAChild([&] { return read(path); });
        if (const QString wrong = HostileFindings(child, path, entry, quiet); !wrong.isEmpty())
            found << QString::fromUtf8(entry.Name) + QStringLiteral(": ") + wrong;
    }
    return found;
}
