#pragma once
// Entries a test puts in place as a given user, the superuser making them
// (a folder of given rights and group, a file, a link), and a look at
// everything under a folder, to tell afterwards that nothing there changed.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <map>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Every entry under the folder (links not followed), with a file's bytes,
// a link's target and each one's owner and rights.
inline std::map<QString, QByteArray> FolderSnapshot(const QString& folder)
{
    std::map<QString, QByteArray> seen;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QByteArray what = QByteArray::number(st.st_uid) + ' ' + QByteArray::number(st.st_mode, 8) + ' ';
        if (S_ISLNK(st.st_mode))
            what += QFile::encodeName(it.fileInfo().symLinkTarget());
        else if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                what += f.readAll();
        }
        seen[path.mid(folder.size())] = what;
    }
    return seen;
}

// A folder (and those above it) with the rights, its owner and group.
inline void MakeOwnedFolder(const QString& path, mode_t mode, uid_t owner, gid_t group)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// A file of the bytes, the owner's (and his group's of the same number).
inline void PutOwnedFile(const QString& path, const QByteArray& bytes, uid_t owner)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
}

// A link to the target, the owner's.
inline void PlantOwnedLink(const QString& target, const QString& at, uid_t owner)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
}
