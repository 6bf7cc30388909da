#pragma once
// A pair of table catalogues of a chosen size for the benchmarks: every
// table has 30 fields and 3 indexes; the installed side lacks 5 % of the
// tables and 5 % of its tables differ in one field length.
#include "configbase/ConfigBaseFile.h"
#include "tables/TblMan.h"

#include <QFile>
#include <QTemporaryDir>

namespace benchpair {

constexpr int FieldCount = 30;
constexpr int IndexCount = 3;

inline void FillTable(TTblInfo& t, int n, bool changed)
{
    t.Alias = QStringLiteral("TABLE_%1").arg(n, 4, 10, QLatin1Char('0'));
    t.Caption = QStringLiteral("Таблица номер %1").arg(n);
    t.DbAlias = QStringLiteral("TALVEK");
    t.TableName = t.Alias;
    t.ServerType = 4;
    t.ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (int i = 0; i < FieldCount; ++i) {
        TTblField* f = t.Fields.Add();
        f->Alias = QStringLiteral("FIELD_%1").arg(i);
        f->FieldName = f->Alias;
        f->Caption = QStringLiteral("Поле %1").arg(i);
        f->FieldType = static_cast<uint8_t>(i % 3);
        f->Length = changed && i == FieldCount / 2 ? 40 : 20;
    }
    for (int i = 0; i < IndexCount; ++i) {
        TTblIndex* x = t.Indexes.Add();
        x->IndexName = QStringLiteral("IX_%1_%2").arg(n).arg(i);
        x->KeyFields = QStringLiteral("FIELD_%1").arg(i);
        x->Primary = i == 0;
    }
}

// new: every table; installed: 95 % of them, 5 % of those different.
inline void WriteCatalog(const QString& path, int tables, bool installed)
{
    TConfigBaseFile base;
    if (!base.Create(path, 512))
        qFatal("cannot create %s", qPrintable(path));
    for (int n = 0; n < tables; ++n) {
        if (installed && n % 20 == 19)
            continue;
        TTblInfo t;
        FillTable(t, n, installed && n % 20 == 7);
        t.WriteParts(base, -1, false);
    }
    base.SetVersion(10, QStringLiteral("TB"));
    base.Close();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Both catalogues in a temporary folder. The installed file's first image is
// kept, so that a benchmark that saves into it can start again from it.
struct TPair {
    QTemporaryDir dir;
    QString newPath;
    QString curPath;
    QByteArray curImage;
    explicit TPair(int tables)
    {
        // For a profiler run by hand: the pair stays in the folder kept.
        if (qEnvironmentVariableIsSet("TALVEK_BENCH_KEEP"))
            dir.setAutoRemove(false);
        newPath = dir.filePath(QStringLiteral("new.dat"));
        curPath = dir.filePath(QStringLiteral("cur.dat"));
        WriteCatalog(newPath, tables, false);
        WriteCatalog(curPath, tables, true);
        curImage = ReadAll(curPath);
    }
    void RestoreInstalled() const
    {
        QFile f(curPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(curImage) != curImage.size())
            qFatal("cannot restore %s", qPrintable(curPath));
    }
};

} // namespace benchpair
