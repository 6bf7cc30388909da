#pragma once
// The stored records of a template gathered without building its description:
// record after record, each with its length, and the counts of each list, so
// that two such sequences are equal exactly when the records they hold are.
#include <QByteArray>
#include <QString>

#include <functional>

class TCustomConfigBase;

class TXRRecordSink {
public:
    QByteArray Bytes;

    void Record(const QByteArray& raw);
    void Count(qsizetype n);
    void Append(const TXRRecordSink& other);
    // The stored bytes of the part's collection of the name; none when it is absent.
    void Collection(TCustomConfigBase& base, int part, const QString& name);
    // The number of children of the part's sub-part of the name (0 without
    // it), then each child in stored order.
    void Children(TCustomConfigBase& base, int part, const QString& name,
                  const std::function<void(int subPart, const QString& child)>& each);
};
