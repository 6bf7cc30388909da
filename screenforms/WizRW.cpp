/*
 * Reads and writes a form stream as a flat run of tagged records: an 8-byte header with tag and
 * payload length, then the payload. Nesting exists only through record order, as a group, page or
 * element record stays open until its end record. The record layer hides whether the bytes lie in
 * a QIODevice, a read-only view or a growing QByteArray, and the writers and readers above it go
 * through its header, record and byte calls. Readers test the next tag and leave the position
 * alone on a mismatch, so optional parts can be probed; damaged content raises EFWException. The
 * readers expect the order in which the writers put things.
 */
#include "screenforms/WizRW.h"

#include "platform/CodePage.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qint64 HeaderSize = 8;

[[noreturn]] void ReadFailed()
{
    throw EFWException(QStringLiteral("Ошибка чтения потока"));
}

} // namespace

// --- record layer ----------------------------------------------------------

void TFWStream::Attach(QIODevice* stream)
{
    m_stream = stream;
    // Positions are counted from where the device stands now, so a form stream may begin in the
    // middle of a device.
    m_start = stream ? stream->pos() : 0;
    m_memory = nullptr;
}

// Reads in place without copying: the viewed bytes must outlive this stream and the payloads taken
// from it.
void TFWStream::Attach(QByteArrayView data)
{
    m_stream = nullptr;
    m_start = 0;
    m_own = TMemory{data, 0, nullptr};
    m_memory = &m_own;
}

// Appends to the array, keeping what it already holds. Positions count from its present end: with
// 100 bytes there and 14 written, GetPos gives 14. The caller keeps the array and must keep it
// alive.
void TFWStream::Attach(QByteArray* target)
{
    m_stream = nullptr;
    m_start = target->size();
    m_own = TMemory{{}, 0, target};
    m_memory = &m_own;
}

// Memory is shared through the other stream's TMemory, so a read or write through either moves
// both, and the owner of that TMemory must outlive this stream. A device carries its own position,
// so attaching to the same one is enough.
void TFWStream::Share(TFWStream& other)
{
    if (other.m_memory) {
        m_stream = nullptr;
        m_start = other.m_start;
        m_memory = other.m_memory;
    } else {
        Attach(other.m_stream);
    }
}

void TFWStream::Seek(qint64 position)
{
    if (!m_memory) {
        // A growing target is append-only and refuses any seek. In read-only bytes the position
        // just past the last one is still valid.
        if (!m_stream->seek(m_start + position))
            ReadFailed();
    } else if (m_memory->Target || position < 0 || position > m_memory->Data.size()) {
        ReadFailed();
    } else {
        m_memory->Pos = position;
    }
}

qint64 TFWStream::GetPos() const
{
    if (!m_memory)
        return m_stream->pos() - m_start;
    return m_memory->Target ? m_memory->Target->size() - m_start : m_memory->Pos;
}

qint64 TFWStream::Remaining() const
{
    if (!m_memory)
        return std::max<qint64>(m_stream->size() - m_stream->pos(), 0);
    // For a growing target this is 0, since its Data is empty and Pos stays 0, so reading from it
    // finds nothing.
    return m_memory->Data.size() - m_memory->Pos;
}

// Hands out the next bytes and moves past them. From memory the view points into the attached
// data; from a device it points into m_buffer, which the next Take overwrites. Callers therefore
// decode a payload before reading the next record.
QByteArrayView TFWStream::Take(qint64 count)
{
    if (count < 0 || count > Remaining())
        ReadFailed();
    if (m_memory) {
        const QByteArrayView bytes = m_memory->Data.sliced(m_memory->Pos, count);
        m_memory->Pos += count;
        return bytes;
    }
    m_buffer.resize(qsizetype(count));
    if (m_stream->read(m_buffer.data(), count) != count)
        ReadFailed();
    return m_buffer;
}

void TFWStream::ReadBytes(char* target, qint64 count)
{
    const QByteArrayView bytes = Take(count);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(target, bytes.data(), size_t(count));
}

// Moves on without filling m_buffer. The bounds are checked first, because a device might accept a
// seek past its end.
void TFWStream::Skip(qint64 count)
{
    if (count < 0 || count > Remaining())
        ReadFailed();
    if (m_memory)
        m_memory->Pos += count;
    else if (!m_stream->seek(m_stream->pos() + count))
        ReadFailed();
}

void TFWStream::WriteBytes(const char* data, qint64 count)
{
    WriteParts({{data, count}});
}

// Writes the parts back to back, leaving out those with no positive count. No part may point into
// the target array itself, because the resize can move its bytes before they are copied.
void TFWStream::WriteParts(std::initializer_list<TPart> parts)
{
    if (m_memory && m_memory->Target) {
        // Grown once for all the parts, by resize, which keeps the reserved
        // room; append goes the long way of a general insert.
        qint64 count = 0;
        for (const TPart& part : parts)
            count += std::max<qint64>(part.Count, 0);
        if (count == 0)
            return;
        QByteArray& target = *m_memory->Target;
        const qsizetype at = target.size();
        target.resize(at + qsizetype(count));
        char* out = target.data() + at;
        for (const TPart& part : parts)
            if (part.Count > 0) {
                std::memcpy(out, part.Data, size_t(part.Count));
                out += part.Count;
            }
        return;
    }
    for (const TPart& part : parts) {
        if (part.Count <= 0)
            continue;
        // A growing target has returned above, so memory here means bytes attached for reading,
        // which refuse every write.
        if (m_memory || m_stream->write(part.Data, part.Count) != part.Count)
            throw EFWException(QStringLiteral("Ошибка записи в поток"));
    }
}

namespace {

// Little-endian layout: tag in bytes 0-1, zero in 2-3, length in 4-7. The length leaves out the
// header itself.
void PutHeader(const TFWRecordHeader& header, char* bytes)
{
    qToLittleEndian<quint16>(header.Tag, bytes);
    qToLittleEndian<quint16>(0, bytes + 2);
    qToLittleEndian<quint32>(header.Length, bytes + 4);
}

} // namespace

void TFWStream::WriteHeader(const TFWRecordHeader& header)
{
    char bytes[HeaderSize];
    PutHeader(header, bytes);
    WriteBytes(bytes, HeaderSize);
}

void TFWStream::WriteRecord(const TFWRecordHeader& header, const char* data)
{
    char bytes[HeaderSize];
    PutHeader(header, bytes);
    WriteParts({{bytes, HeaderSize}, {data, header.Length}});
}

// Takes the header only when 8 bytes are left and the tag fits; otherwise it returns false with
// header and position unchanged. Bytes 2-3 are not looked at. The payload length is not checked
// here: ReadRecord, ReadProp and SkipProps do that through Take or Skip.
bool TFWStream::ReadHeader(TFWRecordHeader& header, quint16 expectedTag)
{
    if (m_memory && !m_memory->Target) {
        // Bytes in memory: looked at in place, the position moved only when
        // the record is taken.
        if (m_memory->Data.size() - m_memory->Pos < HeaderSize)
            return false;
        const char* bytes = m_memory->Data.data() + m_memory->Pos;
        const quint16 tag = qFromLittleEndian<quint16>(bytes);
        if (expectedTag != fwtAny && tag != expectedTag)
            return false;
        header.Tag = tag;
        header.Length = qFromLittleEndian<quint32>(bytes + 4);
        m_memory->Pos += HeaderSize;
        return true;
    }
    if (Remaining() < HeaderSize)
        return false;
    // A device has to be read to see the tag, so the place is kept for stepping back when another
    // record is found. Both fields are decoded before any further Take reuses the buffer.
    const qint64 at = GetPos();
    const char* bytes = Take(HeaderSize).data();
    const quint16 tag = qFromLittleEndian<quint16>(bytes);
    if (expectedTag != fwtAny && tag != expectedTag) {
        Seek(at);
        return false;
    }
    header.Tag = tag;
    header.Length = qFromLittleEndian<quint32>(bytes + 4);
    return true;
}

// False means that the expected record is not next and nothing was consumed. A record whose length
// runs past the end raises instead.
bool TFWStream::ReadRecord(TFWRecordHeader& header, QByteArrayView& payload, quint16 expectedTag)
{
    if (!ReadHeader(header, expectedTag))
        return false;
    // The length is checked against the bytes there before anything is
    // allocated for it.
    payload = Take(header.Length);
    return true;
}

QString FWTextOf(QByteArrayView payload)
{
    // The text ends at the first zero byte and anything after it is ignored; a payload without one
    // is refused. An empty text is thus a payload of one zero byte.
    const qsizetype zero = payload.indexOf('\0');
    if (zero < 0)
        ReadFailed();
    return FromCp1251(payload.first(zero));
}

qint32 FWIntOf(QByteArrayView payload)
{
    if (payload.size() != 4)
        ReadFailed();
    return qFromLittleEndian<qint32>(payload.data());
}

// --- writers ---------------------------------------------------------------

void TFWStreamOW::WriteInt(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    WriteRecord({fwtNumber, 4}, bytes);
}

// The 2-byte property code follows the payload and is not counted in the header's length. A 4-byte
// scalar gives a header saying 4 but takes 8 + 4 + 2 = 14 bytes, so a reader must add 2 to get
// past a property.
void TFWStreamOW::WriteProp(const TPropValue& value)
{
    // Converted first: a value that does not convert writes nothing.
    char header[HeaderSize];
    char code[2];
    qToLittleEndian<quint16>(value.Code, code);
    char scalar[8];
    const int size = ScalarPropToData(value, scalar);
    // A negative size means the value is not a scalar; it is then tried as text and last converted
    // by PropValueToData.
    if (size >= 0) {
        PutHeader({fwtProp, quint32(size)}, header);
        WriteParts({{header, HeaderSize}, {scalar, size}, {code, 2}});
        return;
    }
    if (const QString* text = PropTextOf(value)) {
        // The zero byte QByteArray keeps after its data ends the text.
        const QByteArray bytes = TextToCodePageOrRefuse(*text, TCodePage::Cp1251);
        PutHeader({fwtProp, quint32(bytes.size() + 1)}, header);
        WriteParts({{header, HeaderSize}, {bytes.constData(), bytes.size() + 1}, {code, 2}});
        return;
    }
    const QByteArray data = PropValueToData(value);
    PutHeader({fwtProp, quint32(data.size())}, header);
    WriteParts({{header, HeaderSize}, {data.constData(), data.size()}, {code, 2}});
}

void TFWStreamW::BeginGroup()
{
    WriteHeader({fwtGroup, 0});
}

void TFWStreamW::EndGroup()
{
    WriteHeader({fwtEnd, 0});
}

void TFWStreamW::EndElement()
{
    EndGroup();
}

void TFWStreamW::WriteText(quint16 tag, const QString& text)
{
    // A character the code page lacks as its nearest one, or refused.
    const QByteArray bytes = TextToCodePageOrRefuse(text, TCodePage::Cp1251);
    char header[HeaderSize];
    // The length counts the closing zero: "Form1" is stored with length 6 and takes 14 bytes with
    // its header.
    PutHeader({tag, quint32(bytes.size() + 1)}, header);
    // The zero byte QByteArray keeps after its data ends the text.
    WriteParts({{header, HeaderSize}, {bytes.constData(), bytes.size() + 1}});
}

void TFWStreamW::WriteInt(quint16 tag, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    WriteRecord({tag, 4}, bytes);
}

// ReadParentProp demands this very order: name, title, end record.
void TFWStreamW::WriteParentProp(const TParentProp& prop)
{
    WriteHeader({fwtPage, 0});
    WriteText(fwtName, prop.Name);
    WriteText(fwtTitle, prop.Title);
    WriteHeader({fwtEnd, 0});
}

// Writes the element record, six fields, then the properties up to the first empty one, and the
// end record. An empty value in the middle of the indexes would cut off those after it.
void TFWStreamW::WriteElement(const TWizBaseProp& element)
{
    QString className, name;
    TFWRect bounds;
    element.GetClassName(className);
    element.GetName(name);
    element.GetBounds(bounds);
    WriteHeader({fwtElement, 0});
    WriteText(fwtClassName, className);
    WriteText(fwtName, name);
    // The four edges in one piece.
    char edges[4 * (HeaderSize + 4)];
    // Each edge is a 12-byte record, so they start at 0, 12, 24 and 36 of the 48 bytes, the same
    // bytes four WriteInt calls would give.
    char* at = edges;
    for (const auto& [tag, value] : {std::pair<quint16, qint32>{fwtLeft, bounds.Left}, {fwtTop, bounds.Top},
                                     {fwtRight, bounds.Right}, {fwtBottom, bounds.Bottom}}) {
        PutHeader({tag, 4}, at);
        qToLittleEndian<qint32>(value, at + HeaderSize);
        at += HeaderSize + 4;
    }
    WriteBytes(edges, sizeof edges);
    TFWStreamOW* writer = NewObjectWriter();
    for (int i = 0;; ++i) {
        const TPropValue value = element.GetProperty(i);
        if (value.IsEmpty())
            break;
        writer->WriteProp(value);
    }
    EndElement();
}

// The stream owns the writer; the pointer from an earlier call dies here.
TFWStreamOW* TFWStreamW::NewObjectWriter()
{
    m_writer.reset();
    m_writer = std::make_unique<TFWStreamOW>(*this);
    return m_writer.get();
}

// --- readers ---------------------------------------------------------------

bool TFWStreamOR::AtEnd()
{
    TFWRecordHeader header;
    QByteArrayView payload;
    return m_stream.ReadRecord(header, payload, fwtEnd);
}

// Gives -1 without moving when the next record is no number; a stored -1 reads the same.
qint32 TFWStreamOR::ReadInt()
{
    TFWRecordHeader header;
    QByteArrayView payload;
    if (!m_stream.ReadRecord(header, payload, fwtNumber))
        return -1;
    return FWIntOf(payload);
}

// A default TPropValue means no property is next; the record found instead, normally the end
// record, stays for AtEnd.
TPropValue TFWStreamOR::ReadProp()
{
    TFWRecordHeader header;
    if (!m_stream.ReadHeader(header, fwtProp))
        return TPropValue();
    // The payload and the code after it in one piece.
    const QByteArrayView data = m_stream.Take(qint64(header.Length) + 2);
    // The code behind the payload has to be read first, because it decides the kind by which the
    // payload is decoded.
    const TPropCode propCode = qFromLittleEndian<quint16>(data.data() + header.Length);
    return TPropValue(propCode, DataToVariant(GetPropKind(propCode), data.data(), int(header.Length)));
}

// Passes over the remaining properties undecoded and takes the end record, leaving the stream at
// what follows the element.
void TFWStreamOR::SkipProps()
{
    TFWRecordHeader header;
    while (m_stream.ReadHeader(header, fwtProp))
        m_stream.Skip(qint64(header.Length) + 2);
    AtEnd();
}

// A missing group raises only when required; otherwise false leaves the stream where it was.
bool TFWStreamR::BeginGroup(bool required)
{
    TFWRecordHeader header;
    QByteArrayView payload;
    if (m_stream.ReadRecord(header, payload, fwtGroup))
        return true;
    if (required)
        throw EFWException(QStringLiteral("Ошибка открытия группы"));
    return false;
}

bool TFWStreamR::EndGroup()
{
    TFWRecordHeader header;
    QByteArrayView payload;
    return m_stream.ReadRecord(header, payload, fwtEnd);
}

// A page is optional: without its record a default TParentProp returns and nothing is consumed.
// Once the page record is taken, a missing name, title or end raises.
TParentProp TFWStreamR::ReadParentProp()
{
    TFWRecordHeader header;
    QByteArrayView payload;
    if (!m_stream.ReadRecord(header, payload, fwtPage))
        return TParentProp();
    auto text = [&](quint16 tag) {
        if (!m_stream.ReadRecord(header, payload, tag))
            throw EFWException(QStringLiteral("Ошибка чтения элемента"));
        return FWTextOf(payload);
    };
    TParentProp prop;
    prop.Name = text(fwtName);
    prop.Title = text(fwtTitle);
    if (!m_stream.ReadRecord(header, payload, fwtEnd))
        throw EFWException(QStringLiteral("Ошибка чтения элемента"));
    return prop;
}

// Reads the element record and its six fields, leaving the stream at the first property. The end
// record is not taken here: the caller goes through the properties with the object reader, whose
// AtEnd or SkipProps consumes it.
TPropHeader TFWStreamR::ReadElement()
{
    TFWRecordHeader header;
    QByteArrayView payload;
    if (!m_stream.ReadRecord(header, payload, fwtElement))
        throw EFWException(QStringLiteral("Ошибка открытия элемента"));
    TPropHeader result;
    // The fields are told apart by tag, so their order is free; a property or end record among
    // these six raises.
    for (int i = 0; i < 6; ++i) {
        if (!m_stream.ReadRecord(header, payload, fwtAny))
            throw EFWException(QStringLiteral("Ошибка при чтении свойства"));
        switch (header.Tag) {
        case fwtClassName:
            result.ClassName = FWTextOf(payload);
            break;
        case fwtName:
            result.Name = FWTextOf(payload);
            break;
        case fwtLeft:
            result.Bounds.Left = FWIntOf(payload);
            break;
        case fwtTop:
            result.Bounds.Top = FWIntOf(payload);
            break;
        case fwtRight:
            result.Bounds.Right = FWIntOf(payload);
            break;
        case fwtBottom:
            result.Bounds.Bottom = FWIntOf(payload);
            break;
        default:
            throw EFWException(QStringLiteral("Ошибка при чтении свойства"));
        }
    }
    NewObjectReader();
    return result;
}

// Replaces the reader of the previous element, so a pointer to that one must no longer be used.
TFWStreamOR* TFWStreamR::NewObjectReader()
{
    m_reader.reset();
    m_reader = std::make_unique<TFWStreamOR>(m_stream);
    return m_reader.get();
}
