#pragma once
// A folder on a write's path swapped for another user's link to the user's
// home while the program writes: the user's folder "shared/proj" lies in a
// shared folder anyone may write, and before the n-th change the store
// reports to disk the folder is exchanged with another user's link to
// "home/cfg", as that user could do at any moment. Each run is a child as
// the user, which answers how the write ended and what it told.
#include "ChildAnswer.h"
#include "DatText.h"
#include "OwnedEntries.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>

#include <functional>
#include <map>

#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

class TFolderSwapScene {
public:
    static constexpr uid_t User = 4242;
    static constexpr uid_t Other = 4243;

    TFolderSwapScene()
    {
        const QString root = m_dir.path();
        ::chmod(QFile::encodeName(root).constData(), 0755);
        QDir(root).mkpath(QStringLiteral("home/cfg"));
        QDir(root).mkpath(QStringLiteral("shared/proj"));
        Home = root + QStringLiteral("/home/cfg");
        Shared = root + QStringLiteral("/shared");
        Proj = Shared + QStringLiteral("/proj");
        Staged = Shared + QStringLiteral("/.swap");
        ::chmod(QFile::encodeName(Shared).constData(), 0777);
        Own(root + QStringLiteral("/home"), User);
        Own(Home, User);
        Own(Proj, User);
        ::symlink(QFile::encodeName(Home).constData(), QFile::encodeName(Staged).constData());
        ::lchown(QFile::encodeName(Staged).constData(), Other, Other);
    }

    QString Home, Shared, Proj, Staged;

    static void Own(const QString& path, uid_t user)
    {
        ::lchown(QFile::encodeName(path).constData(), user, user);
    }

    // The user's folder and the other's link change places.
    bool Swap() const
    {
        return ::renameat2(AT_FDCWD, QFile::encodeName(Proj).constData(), AT_FDCWD,
                           QFile::encodeName(Staged).constData(), RENAME_EXCHANGE) == 0;
    }
    // Where the user's own folder is now.
    QString UsersFolder() const
    {
        return QFileInfo(Proj).isSymLink() ? Staged : Proj;
    }

    // Every entry under the folder (links not followed), with a file's
    // bytes, a link's target and each one's owner and rights.
    static std::map<QString, QByteArray> Snapshot(const QString& folder) { return FolderSnapshot(folder); }

    // A child as the user (bound by file rights as any user) runs `write`
    // (false, or an exception, when it failed)
    // with the folder swapped before its n-th change to disk (never with
    // 0); it answers the count of its changes, "ok" or "failed", and the
    // messages it showed, one a line.
    static QByteArray RunAsUser(const TFolderSwapScene& scene, int n, const std::function<bool()>& write)
    {
        const TChildAnswer answer = AnswerOfAChild([&]() -> QByteArray {
            ::umask(022);
            const gid_t group = User;
            if (::setgroups(1, &group) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
                return "no user";
            int steps = 0;
            TDatDiskFaults hook([&](TDatDiskOp, const QString&) {
                if (++steps == n && !scene.Swap())
                    ::_exit(4);
                return 0;
            });
            QStringList shown;
            // Every question is answered yes.
            TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
                shown << r.text;
                return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
            }};
            bool ok = false;
            try {
                ok = write();
            } catch (const std::exception&) {
            }
            return QByteArray::number(steps) + '\n' + (ok ? "ok" : "failed") + '\n' + shown.join('\n').toUtf8();
        });
        return answer.ExitedNormally() ? answer.Answer : "child ended " + QByteArray::number(answer.Status);
    }

private:
    QTemporaryDir m_dir;
};


// A DAT file holding the text, the user's.
inline void MakeUsersDat(const QString& path, const QString& text)
{
    TConfigBaseFile base;
    if (base.Create(path, 128) && WriteText(base, text))
        TFolderSwapScene::Own(path, TFolderSwapScene::User);
}


