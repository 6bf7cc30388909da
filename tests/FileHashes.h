#pragma once
// What a refusal must leave alone: every file of a folder (and below) by its
// relative name with a digest of its bytes. Two equal maps mean no file was
// made, removed or changed.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

inline QMap<QString, QByteArray> FileHashes(const QString& folder)
{
    QMap<QString, QByteArray> hashes;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        hashes.insert(root.relativeFilePath(path), hash.result().toHex());
    }
    return hashes;
}
