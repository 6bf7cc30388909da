#pragma once
// A pair of table catalogues of a chosen size for the benchmarks: every
// table has 30 fields and 3 indexes; the installed side lacks 5 % of the
// tables and 5 % of its tables differ in one field length. The full pair
// writes every property of every field, as the table description writes
// it; the lean pair keeps only those that say something (no empty texts,
// no zeros, no false flags), as catalogues made by hand mostly are: their
// text dump is about a fifth of the file.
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

// Copies the children of one part into another, every collection without
// its empty, zero and false properties.
inline void CopyLean(TConfigBaseFile& from, int fromPart, TConfigBaseFile& to, int toPart)
{
    QString name;
    TCfgSearchRec rec;
    for (bool more = from.FindFirst(fromPart, name, rec); more; more = from.FindNext(fromPart, name, rec)) {
        if (rec.IsPart) {
            const int a = from.OpenPart(fromPart, name, false);
            const int b = to.OpenPart(toPart, name, true);
            CopyLean(from, a, to, b);
            to.ClosePart(b);
            from.ClosePart(a);
            continue;
        }
        const int a = from.OpenCollection(fromPart, name, false);
        const int b = to.OpenCollection(toPart, name, true);
        TCfgPropertyRec p;
        for (bool f = from.FirstProperty(a, p); f; f = from.NextProperty(a, p)) {
            const int n = p.Number;
            switch (p.Type) {
            case cptStr: {
                QString v;
                if (from.ReadString(a, n, v) && !v.isEmpty())
                    to.WriteString(b, n, v);
                break;
            }
            case cptDouble: {
                double v = 0;
                if (from.ReadFloat(a, n, v) && v != 0)
                    to.WriteFloat(b, n, v);
                break;
            }
            case cptBinary: {
                QByteArray v(from.GetBinarySize(a, n), Qt::Uninitialized);
                if (!v.isEmpty() && from.ReadBinary(a, n, v.data(), int(v.size())))
                    to.WriteBinary(b, n, v.constData(), int(v.size()));
                break;
            }
            default: {
                int32_t v = 0;
                if (!from.ReadLong(a, n, v) || v == 0)
                    break;
                if (p.Type == cptWord)
                    to.WriteShort(b, n, int16_t(v));
                else if (p.Type == cptDword)
                    to.WriteLong(b, n, v);
                else if (p.Type == cptByte)
                    to.WriteByte(b, n, uint8_t(v));
                else
                    to.WriteBool(b, n, true);
            }
            }
        }
        to.CloseCollection(b);
        from.CloseCollection(a);
    }
}

// Rewrites a catalogue as its lean copy.
inline void MakeLean(const QString& path)
{
    const QString full = path + QStringLiteral(".full");
    if (!QFile::rename(path, full))
        qFatal("cannot rename %s", qPrintable(path));
    TConfigBaseFile from, to;
    if (!from.Open(full, false, QString(), 0) || !to.Create(path, 512))
        qFatal("cannot copy %s", qPrintable(path));
    uint8_t version = 0;
    QString code;
    from.GetVersion(version, code);
    CopyLean(from, -1, to, -1);
    to.SetVersion(version, code);
    to.Close();
    from.Close();
    QFile::remove(full);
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
    explicit TPair(int tables, bool lean = false)
    {
        // For a profiler run by hand: the pair stays in the folder kept.
        if (qEnvironmentVariableIsSet("TALVEK_BENCH_KEEP"))
            dir.setAutoRemove(false);
        newPath = dir.filePath(QStringLiteral("new.dat"));
        curPath = dir.filePath(QStringLiteral("cur.dat"));
        WriteCatalog(newPath, tables, false);
        WriteCatalog(curPath, tables, true);
        if (lean) {
            MakeLean(newPath);
            MakeLean(curPath);
        }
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
