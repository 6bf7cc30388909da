/*
 * Supplies the operations that need no knowledge of how a store keeps its data: emptying a part,
 * opening a path, copying a whole base and keeping GUIDs. They are built on the virtual calls each
 * store implements, so source and destination of a copy may be different kinds of store. A copy
 * runs from CopyFrom through the recursive CopyPart down to CopyCollection, which moves the
 * properties one by one.
 */
#include "configbase/CustomConfigBase.h"

#include "configbase/CfgRecordIO.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>
#include <vector>

QString CfgPropertyCaption(const QString& collection, const QString& part, int number)
{
    QString text = QStringLiteral("Коллекция '") + collection + QLatin1Char('\'');
    if (!part.isEmpty())
        text += QStringLiteral(" раздела '") + part + QLatin1Char('\'');
    return text + QStringLiteral(", свойство ") + QString::number(number);
}

void TCustomConfigBase::ClearPart(int part)
{
    // Deleting a child removes its directory entry and moves the following
    // ones up, so walking and deleting at once would skip children. Take the
    // list first, then delete each child as everything it is.
    struct TChild {
        QString Name;
        bool IsPart;
        bool IsCollection;
    };
    std::vector<TChild> children;
    QString name;
    TCfgSearchRec rec;
    // The search record is reused for each child, so its flags are copied into the list along with
    // the name.
    for (bool found = FindFirst(part, name, rec); found; found = FindNext(part, name, rec))
        children.push_back({name, rec.IsPart, rec.IsCollection});
    for (const TChild& child : children) {
        if (child.IsPart)
            DeletePart(part, child.Name);
        if (child.IsCollection)
            DeleteCollection(part, child.Name);
    }
}

// With lastIsCollection, "A\B\C" opens A and B as parts and C as a collection. A path without
// elements returns the parent handle itself, with nothing newly opened.
int TCustomConfigBase::OpenPath(int parent, const QString& path, bool lastIsCollection, bool create)
{
    // Leading, trailing and doubled backslashes count for nothing: "\A\\B\" gives A and B.
    const QStringList elements = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    int current = parent;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const bool asCollection = lastIsCollection && i == elements.size() - 1;
        int result;
        try {
            result = asCollection ? OpenCollection(current, elements[i], create)
                                  : OpenPart(current, elements[i], create);
        } catch (...) {
            // The parent belongs to the caller and stays open; only a part opened by this loop is
            // closed. An error from that closing is swallowed so that the first one reaches the
            // caller.
            if (current != parent) {
                try {
                    ClosePart(current);
                } catch (...) {
                }
            }
            throw;
        }
        // The part is closed only after its child has been opened through it, and also when the
        // child was not found.
        if (current != parent)
            ClosePart(current);
        current = result;
        // The walk has to stop here: a negative part handle means the root, so going on with -1
        // would look up the next element there.
        if (result == -1)
            break;
    }
    return current;
}

void TCustomConfigBase::CopyFrom(TCustomConfigBase& source)
{
    // The source must be another base, since this empties the destination before anything is read.
    ClearPart(-1);
    CopyPart(-1, source, -1);
    uint8_t version = 0;
    QString typeCode;
    source.GetVersion(version, typeCode);
    // Set last, so an exception during the copy leaves the old version and type code in place.
    SetVersion(version, typeCode);
}

// Adds to what destPart already holds; the clearing is done by CopyFrom. Each level of recursion
// keeps one source and one destination part open until its subtree is copied.
void TCustomConfigBase::CopyPart(int destPart, TCustomConfigBase& source, int sourcePart)
{
    QString name;
    TCfgSearchRec rec;
    for (bool found = source.FindFirst(sourcePart, name, rec); found;
         found = source.FindNext(sourcePart, name, rec)) {
        if (rec.IsPart) {
            const int src = source.OpenPart(sourcePart, name, false);
            if (src == -1)
                throw EConfigBase(QStringLiteral("Не удалось открыть оглавление '%1'").arg(name));
            // Takes charge of the source handle before the destination is opened, so a failure
            // there still closes it.
            TCfgHandle srcCloser(source, src, false);
            const int dst = OpenPart(destPart, name, true);
            if (dst == -1)
                throw EConfigBase(QStringLiteral("Не удалось создать оглавление '%1'").arg(name));
            TCfgHandle dstCloser(*this, dst, false);
            CopyPart(dst, source, src);
        }
        if (rec.IsCollection) {
            const int src = source.OpenCollection(sourcePart, name, false);
            if (src == -1)
                throw EConfigBase(QStringLiteral("Не удалось открыть коллекцию '%1'").arg(name));
            TCfgHandle srcCloser(source, src, true);
            const int dst = OpenCollection(destPart, name, true);
            if (dst == -1)
                throw EConfigBase(QStringLiteral("Не удалось создать коллекцию '%1'").arg(name));
            TCfgHandle dstCloser(*this, dst, true);
            CopyCollection(dst, source, src);
        }
    }
}

void TCustomConfigBase::CopyCollection(int destCollection, TCustomConfigBase& source, int sourceCollection)
{
    // Only builds the exception; each case throws it itself.
    auto failed = [](const TCfgPropertyRec& rec) {
        return EConfigBase(QStringLiteral("Не удалось получить значение свойства %1").arg(rec.Number));
    };
    std::vector<char> buffer;
    QString text;
    TCfgPropertyRec rec;
    for (bool found = source.FirstProperty(sourceCollection, rec); found;
         found = source.NextProperty(sourceCollection, rec)) {
        // Each value is read and written with the pair of calls for its type, so the two stores
        // need not share a storage layout.
        switch (rec.Type) {
        case cptBinary: {
            // One byte more than the value, so that an empty one still has a real buffer to pass:
            // size 16 gives 17 bytes, size 0 gives 1.
            buffer.resize(size_t(std::max(rec.Size, 0)) + 1);
            if (!source.ReadBinary(sourceCollection, rec.Number, buffer.data(), rec.Size))
                throw EConfigBase(
                    QStringLiteral("Не удалось получить значение двоичного свойства %1").arg(rec.Number));
            WriteBinary(destCollection, rec.Number, buffer.data(), rec.Size);
            break;
        }
        case cptWord: {
            // Left unset on purpose of the check below: a failed read does not touch it, and it is
            // written only after a successful one.
            int16_t v;
            if (!source.ReadShort(sourceCollection, rec.Number, v))
                throw failed(rec);
            WriteShort(destCollection, rec.Number, v);
            break;
        }
        case cptDword: {
            int32_t v;
            if (!source.ReadInt(sourceCollection, rec.Number, v))
                throw failed(rec);
            WriteInt(destCollection, rec.Number, v);
            break;
        }
        case cptDouble: {
            double v;
            if (!source.ReadFloat(sourceCollection, rec.Number, v))
                throw failed(rec);
            WriteFloat(destCollection, rec.Number, v);
            break;
        }
        case cptStr:
            if (!source.ReadString(sourceCollection, rec.Number, text))
                throw failed(rec);
            WriteString(destCollection, rec.Number, text);
            break;
        case cptByte: {
            uint8_t v;
            if (!source.ReadByte(sourceCollection, rec.Number, v))
                throw failed(rec);
            WriteByte(destCollection, rec.Number, v);
            break;
        }
        case cptBool: {
            bool v;
            if (!source.ReadBool(sourceCollection, rec.Number, v))
                throw failed(rec);
            WriteBool(destCollection, rec.Number, v);
            break;
        }
        default:
            // An unknown code, cptNone included, stops the copy instead of silently dropping the
            // property.
            throw EConfigBase(QStringLiteral("Неизвестный тип свойства %1").arg(rec.Number));
        }
    }
}

namespace {

void GuidToBytes(const QUuid& guid, uint8_t bytes[16])
{
    // The first three fields are stored low byte first on any machine, so 0x00112233 becomes 33 22
    // 11 00; the last eight bytes keep their order.
    qToLittleEndian<uint32_t>(guid.data1, bytes);
    qToLittleEndian<uint16_t>(guid.data2, bytes + 4);
    qToLittleEndian<uint16_t>(guid.data3, bytes + 6);
    std::memcpy(bytes + 8, guid.data4, 8);
}

QUuid GuidFromBytes(const uint8_t bytes[16])
{
    QUuid guid;
    guid.data1 = qFromLittleEndian<uint32_t>(bytes);
    guid.data2 = qFromLittleEndian<uint16_t>(bytes + 4);
    guid.data3 = qFromLittleEndian<uint16_t>(bytes + 6);
    std::memcpy(guid.data4, bytes + 8, 8);
    return guid;
}

} // namespace

bool TCustomConfigBase::ReadGuid(int collection, int number, QUuid& guid)
{
    uint8_t bytes[16];
    // The buffer starts with the caller's GUID because a shorter stored value fills only its own
    // bytes: with 4 stored, data1 is replaced and the rest stays. When the read fails, guid is not
    // changed.
    GuidToBytes(guid, bytes);
    if (!ReadBinary(collection, number, bytes, 16))
        return false;
    guid = GuidFromBytes(bytes);
    return true;
}

void TCustomConfigBase::WriteGuid(int collection, int number, const QUuid& guid)
{
    uint8_t bytes[16];
    GuidToBytes(guid, bytes);
    WriteBinary(collection, number, bytes, 16);
}
