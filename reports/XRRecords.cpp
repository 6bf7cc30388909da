/*
 * Writes stored records into one byte sequence in which each length or count precedes what it
 * describes, so neighbouring records cannot run together.
 */
#include "reports/XRRecords.h"

#include "configbase/CfgRecordIO.h"

#include <QtEndian>

void TXRRecordSink::Record(const QByteArray& raw)
{
    Count(raw.size());
    Bytes.append(raw);
}

void TXRRecordSink::Count(qsizetype n)
{
    // The byte order is fixed so that sequences compare equal across machines: 5 is written as 05
    // 00 00 00.
    uchar word[4];
    qToLittleEndian<quint32>(static_cast<quint32>(n), word);
    Bytes.append(reinterpret_cast<const char*>(word), 4);
}

void TXRRecordSink::Append(const TXRRecordSink& other)
{
    Count(other.Bytes.size());
    Bytes.append(other.Bytes);
}

void TXRRecordSink::Collection(TCustomConfigBase& base, int part, const QString& name)
{
    TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
    // An absent collection still writes a length of 0, which keeps later records in their places.
    Record(coll.IsValid() ? ReadRawCollection(base, coll.Get()) : QByteArray());
    coll.Close();
}

void TXRRecordSink::Children(TCustomConfigBase& base, int part, const QString& name,
                             const std::function<void(int subPart, const QString& child)>& each)
{
    TCfgHandle sub(base, base.OpenPart(part, name, false), false);
    if (!sub.IsValid()) {
        Count(0);
        return;
    }
    const auto children = ListChildNames(base, sub.Get());
    Count(qsizetype(children.size()));
    // The callback runs while the sub-part is open; its handle must not be kept.
    for (const auto& child : children)
        each(sub.Get(), child.first);
    sub.Close();
}
