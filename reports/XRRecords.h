#pragma once
// The stored records of a template gathered without building its description:
// record after record, each with its length, and the counts of each list, so
// that two such sequences are equal exactly when the records they hold are.
#include <QByteArray>
#include <QtEndian>

#include <cstdint>

class TXRRecordSink {
public:
    QByteArray Bytes;

    void Record(const QByteArray& raw)
    {
        Length(raw.size());
        Bytes.append(raw);
    }
    void Count(qsizetype n) { Length(n); }
    void Append(const TXRRecordSink& other)
    {
        Length(other.Bytes.size());
        Bytes.append(other.Bytes);
    }

private:
    void Length(qsizetype n)
    {
        uchar word[4];
        qToLittleEndian<quint32>(static_cast<quint32>(n), word);
        Bytes.append(reinterpret_cast<const char*>(word), 4);
    }
};
