#pragma once
// A file's bytes as they lie on disk, empty where it cannot be read.
#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
