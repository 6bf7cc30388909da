#pragma once
// The configuration base: a tree of named parts holding named collections of
// numbered, typed properties. Every store (DAT file, database tables) offers
// this one interface; callers reach it through the facade TConfigBase.
//
// Handles: an open part or collection is a non-negative integer; -1 means
// absent or failed; a negative part handle means the root part. Every handle
// an operation returns is closed again by its caller.
#include "platform/Exception.h"

#include <QString>
#include <QUuid>
#include <cstdint>

// Property type codes.
enum : int8_t {
    cptNone = 0,
    cptWord = 1,    // "WORD": 16-bit integer
    cptDword = 2,   // "DWORD": 32-bit integer
    cptDouble = 3,  // "DOUBLE"
    cptStr = 4,     // "STR": cp1251 text without zero bytes
    cptBinary = 5,  // "BINARY": bytes with a 32-bit length
    cptByte = 6,    // "BYTE"
    cptBool = 7,    // "BOOL"
};

// Highest property number a collection can hold.
constexpr int CfgMaxPropertyNumber = 4095;

// Cursor of FindFirst/FindNext over the children of a part.
struct TCfgSearchRec {
    int32_t Cursor = 0;       // private to the store
    bool IsPart = false;      // the child is a sub-part
    bool IsCollection = false;// the child is a collection
    uint8_t Kind = 0;         // 1 when reported as a collection, 0 as a part
};

// Cursor of FirstProperty/NextProperty over the properties of a collection.
struct TCfgPropertyRec {
    int32_t Cursor = 0;       // private to the store
    int32_t HeaderSize = 0;   // stored header size (DAT: 2, or 6 for binary)
    int32_t Number = 0;       // property number
    int8_t Type = 0;          // type code
    int32_t Size = 0;         // value size in bytes (text: length + 1)
};

class EConfigBase : public Exception {
public:
    using Exception::Exception;
};

// "Коллекция 'C' раздела 'P', свойство 3": where a property stands, for
// messages; without a part (the root) "Коллекция 'C', свойство 3".
QString CfgPropertyCaption(const QString& collection, const QString& part, int number);

// A part that a full name leads through is not in the base.
class ECfgBase_NoPart : public EConfigBase {
public:
    explicit ECfgBase_NoPart(const QString& name)
        : EConfigBase(QStringLiteral("Раздел с именем \"") + name + QStringLiteral("\" не найден"))
    {
    }
};

// A store's per-handle descriptor (the DAT store defines it).
struct TCfgDescriptor;

class TCustomConfigBase {
public:
    // Deletes every child of the part (sub-parts and collections alike).
    virtual void ClearPart(int part);
    // The store's descriptor of a handle, nullptr outside the store's range.
    virtual const TCfgDescriptor* GetHandleInfo(int handle) = 0;
    virtual bool IsReadOnly() = 0;
    virtual bool FirstProperty(int collection, TCfgPropertyRec& rec) = 0;
    virtual bool NextProperty(int collection, TCfgPropertyRec& rec) = 0;
    virtual ~TCustomConfigBase() = default;

    virtual bool Create(const QString& name, int blockSize) = 0;
    // typeCode empty = any kind; priorityThreshold 0 = none.
    virtual bool Open(const QString& name, bool create, const QString& typeCode, int priorityThreshold) = 0;
    virtual bool OpenReadOnly(bool readOnly, const QString& name, bool create, const QString& typeCode,
                              int priorityThreshold) = 0;
    virtual void Close() = 0;

    virtual int OpenPart(int parent, const QString& name, bool create) = 0;
    virtual bool DeletePart(int parent, const QString& name) = 0;
    virtual void ClosePart(int part) = 0;
    virtual int OpenCollection(int part, const QString& name, bool create) = 0;
    virtual bool DeleteCollection(int part, const QString& name) = 0;
    virtual void CloseCollection(int collection) = 0;
    virtual bool FindFirst(int part, QString& name, TCfgSearchRec& rec) = 0;
    virtual bool FindNext(int part, QString& name, TCfgSearchRec& rec) = 0;

    // Reads return false and leave the output unchanged when the property is
    // absent or cannot be converted.
    virtual bool ReadBool(int collection, int number, bool& value) = 0;
    virtual bool ReadByte(int collection, int number, uint8_t& value) = 0;
    virtual bool ReadShort(int collection, int number, int16_t& value) = 0;
    virtual bool ReadInt(int collection, int number, int32_t& value) = 0;
    virtual bool ReadLong(int collection, int number, int32_t& value) = 0;
    virtual bool ReadFloat(int collection, int number, double& value) = 0;
    virtual bool ReadString(int collection, int number, QString& value) = 0;
    // size -1 = the stored size; a smaller size copies only that many bytes.
    virtual bool ReadBinary(int collection, int number, void* buffer, int size) = 0;

    virtual void WriteBool(int collection, int number, bool value) = 0;
    virtual void WriteByte(int collection, int number, uint8_t value) = 0;
    virtual void WriteShort(int collection, int number, int16_t value) = 0;
    virtual void WriteInt(int collection, int number, int32_t value) = 0;
    virtual void WriteLong(int collection, int number, int32_t value) = 0;
    virtual void WriteFloat(int collection, int number, double value) = 0;
    // A zero-terminated text already in code page 1251.
    virtual void WriteText(int collection, int number, const char* text) = 0;
    virtual void WriteString(int collection, int number, const QString& value) = 0;
    virtual void WriteBinary(int collection, int number, const void* buffer, int size) = 0;
    // Stored value size in bytes, -1 when absent.
    virtual int GetBinarySize(int collection, int number) = 0;

    // Opens each backslash-separated element in turn; the last one as a
    // collection when lastIsCollection. Intermediate parts are closed again.
    virtual int OpenPath(int parent, const QString& path, bool lastIsCollection, bool create);
    // Replaces this base's contents, version byte and type code with the source's.
    virtual void CopyFrom(TCustomConfigBase& source);

    virtual void GetVersion(uint8_t& version, QString& typeCode) = 0;
    virtual void SetVersion(uint8_t version, const QString& typeCode) = 0;
    virtual bool GetPriority(uint8_t& value) = 0;
    virtual void SetPriority(uint8_t value) = 0;
    // The words a writer opening this file with the priority threshold would
    // be refused with, empty when the rules leave it writable. A store that
    // weighs no priorities answers empty.
    virtual QString PriorityRefusal(int /*threshold*/) { return QString(); }

    // A 16-byte identifier kept as a binary property in the GUID's memory
    // layout; a shorter stored value fills only its own bytes.
    bool ReadGuid(int collection, int number, QUuid& guid);
    void WriteGuid(int collection, int number, const QUuid& guid);

private:
    void CopyPart(int destPart, TCustomConfigBase& source, int sourcePart);
    void CopyCollection(int destCollection, TCustomConfigBase& source, int sourceCollection);
};
