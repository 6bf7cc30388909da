#pragma once
// Small helpers of the DBF tests: a data set of one row whose fields are
// handed to table columns, and the bytes of files.
#include "platform/Exception.h"
#include "platform/db/DataSet.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <vector>

struct TRowField {
    const char* Name;
    TFieldType Type;
    int Size;
    QVariant Value;
};

// One row of typed values; a null QVariant stands for a null field.
class TOneRowSet : public TDataSet {
public:
    explicit TOneRowSet(std::vector<TRowField> fields) : m_fields(std::move(fields)) { Open(); }
    TField& Field(int i) const { return *Fields(i); }
    TField& Field(const char* name) const { return *FieldByName(QString::fromUtf8(name)); }

protected:
    void InternalOpen() override
    {
        std::vector<TFieldDef> defs;
        QVector<QVariant> row;
        for (const TRowField& f : m_fields) {
            defs.push_back({QString::fromUtf8(f.Name), f.Type, f.Size, 0});
            row << f.Value;
        }
        DefineFields(defs);
        AppendRow(std::move(row));
    }

private:
    std::vector<TRowField> m_fields;
};

// A 32-byte column descriptor of a DBF header.
inline QByteArray DbfColumn(const char* name, char letter, int width)
{
    QByteArray d(32, '\0');
    const QByteArray n(name);
    d.replace(0, n.size(), n);
    d[11] = letter;
    d[16] = char(width);
    return d;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The records of a DBF file's bytes: after the header, before the end mark.
inline QByteArray DbfRecordBytes(const QByteArray& file)
{
    if (file.size() < 32)
        return QByteArray();
    const int header = uchar(file[8]) | uchar(file[9]) << 8;
    return file.mid(header, file.size() - header - 1);
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline quint32 U32At(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

inline quint16 U16At(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// A 32-byte descriptor image.
inline QByteArray Descriptor(const char* name, char letter, int width, int decimals = 0)
{
    QByteArray d(32, '\0');
    const QByteArray n(name);
    d.replace(0, n.size(), n);
    d[11] = letter;
    d[16] = char(width);
    d[17] = char(decimals);
    return d;
}

// The message of the error an action raises; empty when it raises none.
inline QString DbfMessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}
