#pragma once
// Shared pieces of the DAT store tests: a temporary folder, captured message
// boxes, raw file access and an independent reader of the block layout that
// checks every block is used exactly once.
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

class DatFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList messages;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        messages << r.text;
        return IDOK;
    }};

    QString Path(const QString& name) const { return dir.filePath(name); }

    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    static void WriteAll(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QString FileErrorText(const QString& path, const QString& text)
    {
        return QStringLiteral("Ошибка при открытии или обработке DAT-файла\n") + path + QStringLiteral(":\n") + text;
    }
};

inline uint16_t U16(const QByteArray& b, qsizetype at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
inline int32_t I32(const QByteArray& b, qsizetype at)
{
    return int32_t(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                   uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}
inline void SetU16(QByteArray& b, qsizetype at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void SetI32(QByteArray& b, qsizetype at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

// Reads a DAT file's layout on its own, independent of the store: the
// objects reachable from the root and the free list must use every block
// from 1 to the last block exactly once. Contents holds every object's
// data by its path ("/" for the root, "/A/" for part A, "/A/B" for its
// collection B) and the header bytes 10 to 14 under "#".
struct TDatLayout {
    int BlockSize = 0;
    int LastBlock = 0;
    std::map<int, int> Uses;  // block -> times used
    std::map<QString, QByteArray> Contents;
    QString Error;

    QByteArray ReadObject(const QByteArray& file, int first)
    {
        QByteArray data;
        const int b = BlockSize;
        int32_t length = I32(file, qsizetype(first) * b + 4);
        int block = first;
        bool head = true;
        while (block != 0) {
            if (block > LastBlock || qsizetype(block + 1) * b > file.size()) {
                Error = QStringLiteral("link past end");
                return {};
            }
            if (++Uses[block] > 1) {
                Error = QStringLiteral("block %1 used twice").arg(block);
                return {};
            }
            const int off = head ? 8 : 2;
            const int take = std::min<int>(length - int(data.size()), b - off);
            data += file.mid(qsizetype(block) * b + off, take);
            block = U16(file, qsizetype(block) * b);
            head = false;
        }
        if (data.size() != length)
            Error = QStringLiteral("length mismatch");
        return data;
    }

    void WalkPart(const QByteArray& file, int first, const QString& path = QStringLiteral("/"))
    {
        const QByteArray dir = ReadObject(file, first);
        Contents[path] = dir;
        for (qsizetype pos = 0; pos + 6 <= dir.size() && Error.isEmpty();) {
            const int sub = U16(dir, pos), coll = U16(dir, pos + 2), n = U16(dir, pos + 4);
            const QString name = QString::fromLatin1(dir.mid(pos + 6, n));
            if (sub == 0 && coll == 0)
                Error = QStringLiteral("empty entry kept");
            if (sub)
                WalkPart(file, sub, path + name + QLatin1Char('/'));
            if (coll)
                Contents[path + name] = ReadObject(file, coll);
            pos += 6 + n;
        }
    }

    // Empty Error when the file is consistent.
    bool Check(const QByteArray& file)
    {
        if (file.size() < 15) {
            Error = QStringLiteral("no header");
            return false;
        }
        BlockSize = U16(file, 4);
        LastBlock = U16(file, 6);
        Contents[QStringLiteral("#")] = file.mid(10, 5);
        WalkPart(file, 1);
        for (int free = U16(file, 8); free != 0 && Error.isEmpty(); free = U16(file, qsizetype(free) * BlockSize)) {
            if (free > LastBlock || ++Uses[free] > 1 || I32(file, qsizetype(free) * BlockSize + 4) != 0)
                Error = QStringLiteral("free list damaged at %1").arg(free);
        }
        for (int b = 1; b <= LastBlock && Error.isEmpty(); ++b)
            if (Uses[b] != 1)
                Error = QStringLiteral("block %1 used %2 times").arg(b).arg(Uses[b]);
        return Error.isEmpty();
    }
};
