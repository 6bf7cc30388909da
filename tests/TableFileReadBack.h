#pragma once
// What the table writers leave on disk, read past the modules' own readers:
// the key of a Paradox table's header, and a memo of a dBase table's memo
// file by the block its record names.
#include "database/DbfTable.h"
#include "database/TableFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <vector>

extern "C" {
#include <paradox.h>
}

// The fields of the primary key a Paradox table's header gives; -1 when the
// table cannot be opened.
inline int ParadoxKeyCount(const QString& path)
{
    pxdoc_t* doc = PX_new();
    int keys = -1;
    if (PX_open_file(doc, QFile::encodeName(path).constData()) == 0) {
        keys = doc->px_head->px_primarykeyfields;
        PX_close(doc);
    }
    PX_delete(doc);
    return keys;
}

// The bytes of the memo at the block of the memo file beside a dBase table;
// null when the block lies outside the file or holds no memo.
inline QByteArray DbfMemoAt(const QString& tablePath, qint64 block)
{
    const QFileInfo info(tablePath);
    QFile file(FindFileAnyCase(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".dbt")));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray memo = file.readAll();
    auto u32 = [&memo](qint64 at) {
        return quint32(quint8(memo[at])) | quint32(quint8(memo[at + 1])) << 8 | quint32(quint8(memo[at + 2])) << 16 |
               quint32(quint8(memo[at + 3])) << 24;
    };
    if (memo.size() < 22)
        return QByteArray();
    const qint64 at = block * (quint8(memo[20]) | quint8(memo[21]) << 8);
    if (block < 1 || at + 8 > memo.size() || u32(at) != 0x0008FFFFu)
        return QByteArray();
    const qint64 used = u32(at + 4);
    if (used < 8 || at + used > memo.size())
        return QByteArray();
    return memo.mid(at + 8, used - 8);
}

// The memos of a dBase table's records in their order, each read from its
// memo file by the block the record's field names: null for one outside its
// file. Raises as the table's opening does.
inline std::vector<QByteArray> DbfMemos(const QString& path, const char* field = "NOTE")
{
    TDBFFile file;
    file.ReadOnly = true;
    file.Open(path);
    TDBFFieldMap fields;
    file.CreateFields(fields);
    std::vector<QByteArray> memos;
    for (quint32 i = 0; i < file.RecordCount(); ++i) {
        file.SeekRecord(int(i));
        file.ReadRecord(fields);
        memos.push_back(DbfMemoAt(file.FileName(), fields.at(QString::fromLatin1(field))->GetTrimmedText().toLongLong()));
    }
    return memos;
}
