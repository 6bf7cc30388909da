#pragma once
// What a refusal must leave alone: every file of a folder (and below) by its
// relative name with a digest of its bytes. Two equal maps mean no file was
// made, removed or changed.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

// A file's digest. The holes of a sparse file count by their place and
// length, not by their zeros: a gigabyte of them is not read. A file
// written anew with its zeros would count as changed, as it is.
inline QByteArray FileDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    const off_t end = ::lseek(fd, 0, SEEK_END);
    char buffer[65536];
    for (off_t at = 0; at < end;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            data = end;
        const off_t hole = data < end ? std::max(::lseek(fd, data, SEEK_HOLE), data + 1) : end;
        if (data > at)
            hash.addData(QByteArray("hole ") + QByteArray::number(qint64(data - at)));
        for (at = data; at < hole;) {
            const ssize_t n = ::pread(fd, buffer, size_t(std::min<off_t>(hole - at, off_t(sizeof buffer))), at);
            if (n <= 0) {
                ::close(fd);
                return QByteArray();
            }
            hash.addData(QByteArrayView(buffer, n));
            at += n;
        }
    }
    ::close(fd);
    return hash.result().toHex();
}

inline QMap<QString, QByteArray> FileHashes(const QString& folder)
{
    QMap<QString, QByteArray> hashes;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        hashes.insert(root.relativeFilePath(path), FileDigest(path));
    }
    return hashes;
}
