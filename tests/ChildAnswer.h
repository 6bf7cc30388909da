#pragma once
// Runs a piece of a test in a child process (for faults it must not leave in
// the test program: a size limit, another user, a hang) and hands back what
// the child answered and how it ended.
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct TChildAnswer {
    QByteArray Answer;
    int Status = -1;  // as waitpid gives it; -1 when no child could be made

    bool ExitedNormally() const { return Status >= 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0; }
};

// The child runs `child` and sends back the bytes it returns.
inline TChildAnswer AnswerOfAChild(const std::function<QByteArray()>& child)
{
    TChildAnswer result;
    int channel[2];
    if (::pipe(channel) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return result;
    }
    if (pid == 0) {
        ::close(channel[0]);
        // Whatever escapes ends the child, never goes back into the test
        // program's copy.
        QByteArray bytes;
        try {
            bytes = child();
        } catch (...) {
            ::_exit(3);
        }
        const bool sent = ::write(channel[1], bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        ::_exit(sent ? 0 : 2);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.Answer.append(buffer, n);
    ::close(channel[0]);
    ::waitpid(pid, &result.Status, 0);
    return result;
}

// In a child: the superuser's rights over others' files are given up, so
// that file permissions bind it as they bind any user (a test running as
// root otherwise never meets a read-only folder). False when they could not be.
inline bool BoundByFilePermissions()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[right / 32].effective &= ~(1u << (right % 32));
        data[right / 32].permitted &= ~(1u << (right % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// AnswerOfAChild under a file-size limit of so many bytes: a write past it is
// refused (EFBIG) instead of ending the child.
inline TChildAnswer AnswerOfASizeLimitedChild(rlim_t bytes, const std::function<QByteArray()>& child)
{
    return AnswerOfAChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return child();
    });
}

// Starts this test program again for one case of its own (a disabled one,
// named by the filter) with one more variable in its environment. The
// running part's shards are not handed on: the child runs its case whichever
// part this is.
inline void StartOwnCase(QProcess& child, const QString& filter, const char* variable, const QString& value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shard));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
}
