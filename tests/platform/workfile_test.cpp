// Work files of a folder of one's own: written and checked, not synced. A
// refused write names the file and its cause and leaves no partial file.
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

QString Written(const QString& path, const QByteArray& bytes)
{
    try {
        WriteWorkFile(path, bytes);
    } catch (const EFileWrite& e) {
        return e.Message();
    }
    return QString();
}

TEST(WorkFile, WritesOrNamesTheFault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("part.xml"));
    // An older, longer file keeps nothing of itself.
    ASSERT_EQ(Written(file, QByteArray(100, 'x')), QString());
    ASSERT_EQ(Written(file, "<new/>"), QString());
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("<new/>"));
    back.close();

    const struct {
        QString Path;
        const char* Cause;
    } refused[] = {
        {dir.path(), "папка"},
        {dir.filePath(QStringLiteral("no/such/part.xml")), "Папка не найдена."},
    };
    for (const auto& c : refused) {
        const QString message = Written(c.Path, "<x/>");
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Cause), Qt::CaseInsensitive)) << message.toStdString();
    }

    // A write cut short by the file-size limit: the message says so and
    // the partial file is gone.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{64, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    const QString message = Written(big, QByteArray(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(message.contains(QStringLiteral("Файл слишком велик."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("big.xml"))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(big));
}

}  // namespace
