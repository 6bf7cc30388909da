#pragma once
// The form stream: the tagged binary records in which screen forms and print
// templates keep their elements, page blocks and property values. Every
// record is a tag, two reserved bytes and a 32-bit payload length (all
// little-endian), then the payload; a property record is followed by its
// 2-byte property code outside the counted length.
//
// The length and every other number come from the file: a reader checks each
// against the bytes that are really there and against what the record must
// hold, and refuses a damaged stream with EFWException rather than reading
// or allocating past the data.
#include "platform/Exception.h"
#include "screenforms/PropValue.h"
#include "screenforms/WizBaseProp.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <memory>

class QIODevice;

class EFWException : public Exception {
public:
    using Exception::Exception;
};

// Record tags.
enum TFWTag : quint16 {
    fwtAny = 7,             // asked for: accepts whatever record comes next
    fwtElement = 0x0D0,     // element begin
    fwtClassName = 0x0E0,   // element class name (text)
    fwtName = 0x0F0,        // name (text)
    fwtTop = 0x100,         // element top edge (32-bit)
    fwtLeft = 0x110,        // element left edge
    fwtRight = 0x120,       // element right edge
    fwtBottom = 0x130,      // element bottom edge
    fwtProp = 0x140,        // property value, then the 2-byte code
    fwtPage = 0x150,        // page block begin
    fwtGroup = 0x160,       // group begin
    fwtEnd = 0x170,         // end of a group, an element or a page block
    fwtTitle = 0x180,       // second text of a page block (the tab caption)
    fwtNumber = 0x190,      // 32-bit number
};

struct TFWRecordHeader {
    quint16 Tag = 0;
    quint32 Length = 0;
};

// The record layer over a stream the caller keeps alive, or over bytes in
// memory. Positions are relative to the start, so a form stream may lie
// inside a larger stream.
class TFWStream {
public:
    TFWStream() = default;
    TFWStream(const TFWStream&) = delete;
    TFWStream& operator=(const TFWStream&) = delete;

    void Attach(QIODevice* stream);
    // Reads the bytes, which the caller keeps alive, from their start.
    void Attach(QByteArrayView data);
    // Writes at the end of the bytes.
    void Attach(QByteArray* target);
    // Reads or writes where the other stream does: the two share one position.
    void Share(TFWStream& other);
    void Seek(qint64 position);
    qint64 GetPos() const;

    void WriteHeader(const TFWRecordHeader& header);
    // The header, then header.Length bytes of data.
    void WriteRecord(const TFWRecordHeader& header, const char* data);
    // False, with the position put back, when the stream ends before a whole
    // header or the tag is not the expected one (fwtAny accepts any tag).
    bool ReadHeader(TFWRecordHeader& header, quint16 expectedTag);
    // ReadHeader, then the payload, which holds until the next read.
    bool ReadRecord(TFWRecordHeader& header, QByteArrayView& payload, quint16 expectedTag);
    // The next count bytes, which hold until the next read.
    QByteArrayView Take(qint64 count);

    // Raw bytes; a short read raises "Ошибка чтения потока", a short write
    // "Ошибка записи в поток".
    void ReadBytes(char* target, qint64 count);
    void WriteBytes(const char* data, qint64 count);
    // Bytes from several places written one after the other.
    struct TPart {
        const char* Data;
        qint64 Count;
    };
    void WriteParts(std::initializer_list<TPart> parts);
    void Skip(qint64 count);
    // Bytes left from the current position to the end of the stream.
    qint64 Remaining() const;
    QIODevice* Device() const { return m_stream; }

private:
    // Bytes in memory and the position every stream sharing them reads at;
    // or the bytes they all append to.
    struct TMemory {
        QByteArrayView Data;
        qint64 Pos = 0;
        QByteArray* Target = nullptr;
    };

    qint64 m_start = 0;
    QIODevice* m_stream = nullptr;
    TMemory m_own;
    TMemory* m_memory = nullptr;  // m_own or another stream's; none over a device
    QByteArray m_buffer;          // what Take last read from a device
};

// A text record's payload: its 8-bit characters up to the zero byte.
QString FWTextOf(QByteArrayView payload);
// A number record's or an edge's payload: exactly four bytes.
qint32 FWIntOf(QByteArrayView payload);

// Writer of one element's values.
class TFWObjectWriter {
public:
    virtual ~TFWObjectWriter() = default;
    virtual void WriteInt(qint32 value) = 0;
    virtual void WriteProp(const TPropValue&) {}
};

class TFWStreamOW : public TFWObjectWriter, public TFWStream {
public:
    explicit TFWStreamOW(QIODevice* stream) { Attach(stream); }
    explicit TFWStreamOW(TFWStream& shared) { Share(shared); }
    // A number record.
    void WriteInt(qint32 value) override;
    // A property record of the value's kind, then its code.
    void WriteProp(const TPropValue& value) override;
};

class TFWWriter {
public:
    virtual ~TFWWriter() = default;
    virtual void BeginGroup() = 0;
    virtual void EndGroup() = 0;
    virtual void WriteParentProp(const TParentProp& prop) = 0;
    virtual void WriteElement(const TWizBaseProp& element) = 0;
    virtual void EndElement() = 0;
    virtual TFWObjectWriter* GetObjectWriter() = 0;
};

class TFWStreamW : public TFWWriter, public TFWStream {
public:
    // Attaches at the stream's current position.
    explicit TFWStreamW(QIODevice* stream) { Attach(stream); }
    // Appends to the bytes.
    explicit TFWStreamW(QByteArray* target) { Attach(target); }

    void BeginGroup() override;
    void EndGroup() override;
    void WriteParentProp(const TParentProp& prop) override;
    // Element begin, class name, name, left, top, right, bottom, every
    // property up to the end marker, end.
    void WriteElement(const TWizBaseProp& element) override;
    void EndElement() override;
    // None before the first element.
    TFWObjectWriter* GetObjectWriter() override { return m_writer.get(); }
    virtual TFWStreamOW* NewObjectWriter();

private:
    void WriteText(quint16 tag, const QString& text);
    void WriteInt(quint16 tag, qint32 value);

    std::unique_ptr<TFWStreamOW> m_writer;
};

// What reading an element begin gives.
class TPropHeader {
public:
    TPropHeader() = default;
    TPropHeader(const QString& className, const QString& name, qint32 left, qint32 top, qint32 right, qint32 bottom)
        : ClassName(className), Name(name), Bounds{left, top, right, bottom}
    {
    }

    QString ClassName;
    QString Name;
    TFWRect Bounds;
};

// Reader of one element's values.
class TFWObjectReader {
public:
    virtual ~TFWObjectReader() = default;
    virtual bool AtEnd() = 0;
    virtual qint32 ReadInt() = 0;
    virtual TPropValue ReadProp() = 0;
    virtual void SkipProps() = 0;

protected:
    TFWStream m_stream;
};

class TFWStreamOR : public TFWObjectReader {
public:
    explicit TFWStreamOR(QIODevice* stream) { m_stream.Attach(stream); }
    explicit TFWStreamOR(TFWStream& shared) { m_stream.Share(shared); }
    // Reads an end record when one follows.
    bool AtEnd() override;
    // The value of a number record; -1, position unchanged, when none follows.
    qint32 ReadInt() override;
    // The next property; the end marker, position unchanged, when the next
    // record is no property.
    TPropValue ReadProp() override;
    // Passes over the properties that follow, then reads the end record.
    void SkipProps() override;
};

class TFWReader {
public:
    virtual ~TFWReader() = default;
    virtual bool BeginGroup(bool required) = 0;
    virtual bool EndGroup() = 0;
    virtual TParentProp ReadParentProp() = 0;
    virtual TPropHeader ReadElement() = 0;
    virtual TFWObjectReader* GetObjectReader() = 0;

    TFWStream& Stream() { return m_stream; }

protected:
    TFWStream m_stream;
};

class TFWStreamR : public TFWReader {
public:
    // Attaches at the stream's current position.
    explicit TFWStreamR(QIODevice* stream) { m_stream.Attach(stream); }
    // Reads the bytes, which the caller keeps alive.
    explicit TFWStreamR(QByteArrayView data) { m_stream.Attach(data); }

    // A group begin; when something else follows: false, or with required
    // "Ошибка открытия группы".
    bool BeginGroup(bool required) override;
    // An end record when one follows.
    bool EndGroup() override;
    // The next page block; an empty page, position unchanged, when none
    // follows. A page block without its name, second text or end raises
    // "Ошибка чтения элемента".
    TParentProp ReadParentProp() override;
    // Element begin ("Ошибка открытия элемента" when missing), then six
    // records in any order: class name, name and the four edges; any other
    // record there raises "Ошибка при чтении свойства".
    TPropHeader ReadElement() override;
    TFWObjectReader* GetObjectReader() override { return m_reader.get(); }
    TFWStreamOR* NewObjectReader();

private:
    std::unique_ptr<TFWStreamOR> m_reader;
};
