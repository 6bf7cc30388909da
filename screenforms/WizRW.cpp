#include "screenforms/WizRW.h"

#include "platform/CodePage.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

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
    m_start = stream ? stream->pos() : 0;
}

void TFWStream::Seek(qint64 position)
{
    if (!m_stream->seek(m_start + position))
        ReadFailed();
}

qint64 TFWStream::GetPos() const
{
    return m_stream->pos() - m_start;
}

qint64 TFWStream::Remaining() const
{
    return std::max<qint64>(m_stream->size() - m_stream->pos(), 0);
}

void TFWStream::ReadBytes(char* target, qint64 count)
{
    if (count < 0 || count > Remaining() || m_stream->read(target, count) != count)
        ReadFailed();
}

void TFWStream::Skip(qint64 count)
{
    if (count < 0 || count > Remaining() || !m_stream->seek(m_stream->pos() + count))
        ReadFailed();
}

void TFWStream::WriteBytes(const char* data, qint64 count)
{
    if (count > 0 && m_stream->write(data, count) != count)
        throw EFWException(QStringLiteral("Ошибка записи в поток"));
}

void TFWStream::WriteHeader(const TFWRecordHeader& header)
{
    char bytes[HeaderSize];
    qToLittleEndian<quint16>(header.Tag, bytes);
    qToLittleEndian<quint16>(0, bytes + 2);
    qToLittleEndian<quint32>(header.Length, bytes + 4);
    WriteBytes(bytes, HeaderSize);
}

void TFWStream::WriteRecord(const TFWRecordHeader& header, const char* data)
{
    WriteHeader(header);
    WriteBytes(data, header.Length);
}

bool TFWStream::ReadHeader(TFWRecordHeader& header, quint16 expectedTag)
{
    const qint64 at = m_stream->pos();
    char bytes[HeaderSize];
    if (Remaining() < HeaderSize || m_stream->read(bytes, HeaderSize) != HeaderSize) {
        m_stream->seek(at);
        return false;
    }
    const quint16 tag = qFromLittleEndian<quint16>(bytes);
    if (expectedTag != fwtAny && tag != expectedTag) {
        m_stream->seek(at);
        return false;
    }
    header.Tag = tag;
    header.Length = qFromLittleEndian<quint32>(bytes + 4);
    return true;
}

bool TFWStream::ReadRecord(TFWRecordHeader& header, QByteArray& buffer, quint16 expectedTag)
{
    if (!ReadHeader(header, expectedTag))
        return false;
    // The length is checked against the bytes there before anything is
    // allocated for it.
    if (qint64(header.Length) > Remaining())
        ReadFailed();
    buffer.resize(qsizetype(header.Length));
    ReadBytes(buffer.data(), header.Length);
    return true;
}

QString FWTextOf(const QByteArray& payload)
{
    const qsizetype zero = payload.indexOf('\0');
    if (zero < 0)
        ReadFailed();
    return FromCp1251(QByteArrayView(payload.constData(), zero));
}

qint32 FWIntOf(const QByteArray& payload)
{
    if (payload.size() != 4)
        ReadFailed();
    return qFromLittleEndian<qint32>(payload.constData());
}

// --- writers ---------------------------------------------------------------

void TFWStreamOW::WriteInt(qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    WriteRecord({fwtNumber, 4}, bytes);
}

void TFWStreamOW::WriteProp(const TPropValue& value)
{
    // Converted first: a value that does not convert writes nothing.
    const QByteArray data = PropValueToData(value);
    WriteRecord({fwtProp, quint32(data.size())}, data.constData());
    char code[2];
    qToLittleEndian<quint16>(value.Code, code);
    WriteBytes(code, 2);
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
    QByteArray bytes = ToCp1251(text);
    bytes.append('\0');
    WriteRecord({tag, quint32(bytes.size())}, bytes.constData());
}

void TFWStreamW::WriteInt(quint16 tag, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    WriteRecord({tag, 4}, bytes);
}

void TFWStreamW::WriteParentProp(const TParentProp& prop)
{
    WriteHeader({fwtPage, 0});
    WriteText(fwtName, prop.Name);
    WriteText(fwtTitle, prop.Title);
    WriteHeader({fwtEnd, 0});
}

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
    WriteInt(fwtLeft, bounds.Left);
    WriteInt(fwtTop, bounds.Top);
    WriteInt(fwtRight, bounds.Right);
    WriteInt(fwtBottom, bounds.Bottom);
    TFWStreamOW* writer = NewObjectWriter();
    for (int i = 0;; ++i) {
        const TPropValue value = element.GetProperty(i);
        if (value.IsEmpty())
            break;
        writer->WriteProp(value);
    }
    EndElement();
}

TFWStreamOW* TFWStreamW::NewObjectWriter()
{
    m_writer.reset();
    m_writer = std::make_unique<TFWStreamOW>(Device());
    return m_writer.get();
}

// --- readers ---------------------------------------------------------------

bool TFWStreamOR::AtEnd()
{
    TFWRecordHeader header;
    QByteArray payload;
    return m_stream.ReadRecord(header, payload, fwtEnd);
}

qint32 TFWStreamOR::ReadInt()
{
    TFWRecordHeader header;
    QByteArray payload;
    if (!m_stream.ReadRecord(header, payload, fwtNumber))
        return -1;
    return FWIntOf(payload);
}

TPropValue TFWStreamOR::ReadProp()
{
    TFWRecordHeader header;
    if (!m_stream.ReadHeader(header, fwtProp))
        return TPropValue();
    // The payload and the code after it must both be there.
    if (qint64(header.Length) + 2 > m_stream.Remaining())
        ReadFailed();
    QByteArray payload(qsizetype(header.Length), '\0');
    m_stream.ReadBytes(payload.data(), header.Length);
    char code[2];
    m_stream.ReadBytes(code, 2);
    const TPropCode propCode = qFromLittleEndian<quint16>(code);
    return TPropValue(propCode, DataToVariant(GetPropKind(propCode), payload.constData(), int(payload.size())));
}

void TFWStreamOR::SkipProps()
{
    TFWRecordHeader header;
    while (m_stream.ReadHeader(header, fwtProp))
        m_stream.Skip(qint64(header.Length) + 2);
    AtEnd();
}

bool TFWStreamR::BeginGroup(bool required)
{
    TFWRecordHeader header;
    QByteArray payload;
    if (m_stream.ReadRecord(header, payload, fwtGroup))
        return true;
    if (required)
        throw EFWException(QStringLiteral("Ошибка открытия группы"));
    return false;
}

bool TFWStreamR::EndGroup()
{
    TFWRecordHeader header;
    QByteArray payload;
    return m_stream.ReadRecord(header, payload, fwtEnd);
}

TParentProp TFWStreamR::ReadParentProp()
{
    TFWRecordHeader header;
    QByteArray payload;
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

TPropHeader TFWStreamR::ReadElement()
{
    TFWRecordHeader header;
    QByteArray payload;
    if (!m_stream.ReadRecord(header, payload, fwtElement))
        throw EFWException(QStringLiteral("Ошибка открытия элемента"));
    TPropHeader result;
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

TFWStreamOR* TFWStreamR::NewObjectReader()
{
    m_reader.reset();
    m_reader = std::make_unique<TFWStreamOR>(m_stream.Device());
    return m_reader.get();
}
