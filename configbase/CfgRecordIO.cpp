/*
 * Reads typed properties out of configuration collections, taking a short way through the loaded
 * bytes where it can. The descriptor's index and presence bits answer directly when the collection
 * is indexed and repeats no number; otherwise the call goes to the store. Single reads and batch
 * reads share the cursor m_next, so reading in stored order needs no search. A property that is
 * absent leaves the caller's variable as it was. The remaining functions rebuild raw bytes,
 * compute keys and list children.
 */
#include "configbase/CfgRecordIO.h"
#include "configbase/StoredText.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatBlockFormat.h"

#include <QtEndian>

// Close may throw, hence noexcept(false). When more exceptions are in flight than m_exceptions
// recorded, a second one leaving the destructor would end the program, so it is swallowed;
// otherwise it reaches the caller.
TCfgHandle::~TCfgHandle() noexcept(false)
{
    if (m_handle < 0)
        return;
    if (std::uncaught_exceptions() > m_exceptions) {
        try {
            Close();
        } catch (...) {
        }
    } else {
        Close();
    }
}

void TCfgHandle::Close()
{
    if (m_handle < 0)
        return;
    const int h = m_handle;
    // Cleared before the store is called, so a close that throws is not tried again by the
    // destructor.
    m_handle = -1;
    if (m_collection)
        m_base->CloseCollection(h);
    else
        m_base->ClosePart(h);
}

// Gives three answers: Found with the value's place, Absent for certain, or Ask when the index
// can't be relied on and the caller must go through the store. The returned pointer leads into the
// collection's own data, so it has to be used before anything changes the collection.
TCfgProps::TLook TCfgProps::Look(int n, const uint8_t*& value, int8_t& type, int32_t& size)
{
    const TCfgDescriptor* d = Descriptor();
    // A collection changed by a write is indexed again by the store's own
    // read; one that repeats a number is walked there.
    if (!d || !d->InUse() || d->Kind != cdkCollection || !d->Indexed || d->Repeats || n < 0 ||
        n > CfgMaxPropertyNumber)
        return TLook::Ask;
    // The entry after the last hit is tried first: after a hit in slot 2, slot 3 is compared
    // before the maps are consulted. An absent number leaves the cursor alone, so the next present
    // one can still match.
    size_t slot = m_next;
    if (slot >= d->Starts.size() || d->Starts[slot].Number != n) {
        // One bit per number, 64 to a word: number 70 is bit 6 of word 1.
        if (!(d->Present[size_t(n) >> 6] >> (n & 63) & 1))
            return TLook::Absent;
        slot = d->Slot[size_t(n)];
        // A slot that does not hold the number means the maps and the entries disagree, so the
        // store decides.
        if (slot >= d->Starts.size() || d->Starts[slot].Number != n)
            return TLook::Ask;
    }
    m_next = slot + 1;
    const TCfgPropStart& s = d->Starts[slot];
    value = d->Data.data() + s.Pos + s.HeaderSize;
    type = s.Type;
    size = s.Size;
    return TLook::Found;
}

bool TCfgProps::Str(int n, QString& v)
{
    const uint8_t* value;
    int8_t type;
    int32_t size;
    switch (Look(n, value, type, size)) {
    case TLook::Absent: return false;
    case TLook::Found: return DatValueString(type, value, size, v);
    case TLook::Ask: break;
    }
    return m_base.ReadString(m_coll, n, v);
}

bool TCfgProps::Long(int n, int32_t& v)
{
    const uint8_t* value;
    int8_t type;
    int32_t size;
    switch (Look(n, value, type, size)) {
    case TLook::Absent: return false;
    case TLook::Found: return DatValueLong(type, value, size, v);
    case TLook::Ask: break;
    }
    return m_base.ReadLong(m_coll, n, v);
}

bool TCfgProps::Bool(int n, bool& v)
{
    const uint8_t* value;
    int8_t type;
    int32_t size;
    switch (Look(n, value, type, size)) {
    case TLook::Absent: return false;
    case TLook::Found: {
        // Converted into a local first, so v keeps its value when the conversion fails.
        int32_t stored;
        if (!DatValueLong(type, value, size, stored))
            return false;
        v = stored != 0;
        return true;
    }
    case TLook::Ask: break;
    }
    return m_base.ReadBool(m_coll, n, v);
}

bool TCfgProps::Short(int n, int16_t& v)
{
    const uint8_t* value;
    int8_t type;
    int32_t size;
    switch (Look(n, value, type, size)) {
    case TLook::Absent: return false;
    case TLook::Found: {
        int32_t stored;
        if (!DatValueLong(type, value, size, stored))
            return false;
        // Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes
        // -25536.
        v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(stored)));
        return true;
    }
    case TLook::Ask: break;
    }
    return m_base.ReadShort(m_coll, n, v);
}

bool TCfgProps::ShortByte(int n, uint8_t& v)
{
    int16_t s = 0;
    if (!Short(n, s))
        return false;
    // Keeps the low byte: 300 gives 44 and -1 gives 255.
    v = static_cast<uint8_t>(s);
    return true;
}

bool TCfgProps::ShortWord(int n, uint16_t& v)
{
    int16_t s = 0;
    if (!Short(n, s))
        return false;
    // Undoes the sign that Short applied: a stored 40000 arrives as -25536 and leaves as 40000.
    v = static_cast<uint16_t>(s);
    return true;
}

bool TCfgProps::ShortInt(int n, int32_t& v)
{
    int16_t s = 0;
    if (!Short(n, s))
        return false;
    // Keeps the sign, so a stored 65535 becomes -1 here.
    v = s;
    return true;
}

bool TCfgProps::ShortBool(int n, bool& v)
{
    int16_t s = 0;
    if (!Short(n, s))
        return false;
    // Tests the low word alone: a stored 65536 reads as false here, though Bool reads it as true.
    v = s != 0;
    return true;
}

// A DAT collection keeps a map of the numbers it may hold: a probe of an
// absent number (the common case when looking for optional entries) then
// costs a bit test instead of a call through the store.
const TCfgDescriptor* TCfgProps::Descriptor()
{
    // A null answer is remembered too, which is why a separate flag tells whether the store was
    // asked. Readers check InUse again, since the state behind the pointer can change later.
    if (!m_descAsked) {
        m_descAsked = true;
        const TCfgDescriptor* d = m_base.GetHandleInfo(m_coll);
        if (d && d->InUse() && d->Kind == cdkCollection)
            m_desc = d;
    }
    return m_desc;
}

// False is certain, true means only that a read is worth trying: without a descriptor, or for a
// number outside the map, the answer is true.
bool TCfgProps::MayHave(int n)
{
    const TCfgDescriptor* d = Descriptor();
    if (!d || n < 0 || n > CfgMaxPropertyNumber)
        return true;
    return d->Present[size_t(n) >> 6] >> (n & 63) & 1;
}

// Tests whole words of the map instead of single numbers. For 60 to 130 it checks bits 60-63 of
// word 0, all of word 1, then bits 0-2 of word 2. Both ends are clamped to the map first, and a
// range left empty gives false.
bool TCfgProps::MayHaveAny(int first, int last)
{
    const TCfgDescriptor* d = Descriptor();
    if (!d)
        return true;
    first = std::max(first, 0);
    last = std::min(last, CfgMaxPropertyNumber);
    for (int n = first; n <= last;) {
        const int word = n >> 6;
        const int to = std::min(last, word * 64 + 63);
        const int width = to - n + 1;
        // A full word gets its own case because shifting a 64-bit value by 64 is undefined.
        const uint64_t mask = (width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1) << (n & 63);
        if (d->Present[size_t(word)] & mask)
            return true;
        n = to + 1;
    }
    return false;
}

bool TCfgProps::Binary(int n, QByteArray& v)
{
    // A negative size means there is nothing to read, while zero is a present but empty value and
    // returns true. v is assigned only after the bytes have been read, so a failure leaves it
    // alone.
    const int size = m_base.GetBinarySize(m_coll, n);
    if (size < 0)
        return false;
    QByteArray bytes(size, '\0');
    if (size > 0 && !m_base.ReadBinary(m_coll, n, bytes.data(), size))
        return false;
    v = bytes;
    return true;
}

namespace {

// The fixed-size kinds inline; the rest through the store's conversion.
inline bool StoredLong(int8_t type, const uint8_t* v, int32_t size, int32_t& out)
{
    switch (type) {
    // Words widen without a sign: bytes FF FF give 65535. The 16-bit kinds get their sign later,
    // in AssignNumber.
    case cptWord: out = qFromLittleEndian<quint16>(v); return true;
    case cptDword: out = qFromLittleEndian<qint32>(v); return true;
    case cptByte:
    case cptBool: out = v[0]; return true;
    default: return DatValueLong(type, v, size, out);
    }
}

using TPlainKind = TCfgPlainRead::TKind;

// Sets a numeric member from its stored 32-bit value as the typed reads do:
// a 16-bit value is the low word of what is stored.
void AssignNumber(const TCfgPlainRead& r, int32_t stored)
{
    const auto shortValue = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(stored)));
    // Member is an untyped pointer, so Kind must match the member's real type; a wrong pair would
    // write the wrong number of bytes.
    switch (r.Kind) {
    case TPlainKind::Bool: *static_cast<bool*>(r.Member) = stored != 0; break;
    case TPlainKind::ShortBool: *static_cast<bool*>(r.Member) = shortValue != 0; break;
    case TPlainKind::Long: *static_cast<int32_t*>(r.Member) = stored; break;
    case TPlainKind::ShortInt: *static_cast<int32_t*>(r.Member) = shortValue; break;
    case TPlainKind::ShortByte: *static_cast<uint8_t*>(r.Member) = static_cast<uint8_t>(shortValue); break;
    case TPlainKind::ShortWord: *static_cast<uint16_t*>(r.Member) = static_cast<uint16_t>(shortValue); break;
    // The low byte is taken as signed: 200 becomes -56.
    case TPlainKind::LongChar: *static_cast<int8_t*>(r.Member) = static_cast<int8_t>(stored); break;
    case TPlainKind::ShortChar: *static_cast<int8_t*>(r.Member) = static_cast<int8_t>(shortValue); break;
    case TPlainKind::Str:
    case TPlainKind::Binary:
    case TPlainKind::Stored: break;
    }
}

} // namespace

// The slow way for one entry, through the typed reads above. Numbers are gathered in a local and
// assigned only when found, so an absent property does not disturb its member.
void TCfgProps::ReadPlainAsking(const TCfgPlainRead& r)
{
    const int n = r.Number;
    int32_t stored = 0;
    int16_t shortValue = 0;
    bool found = false;
    switch (r.Kind) {
    case TPlainKind::Str: Str(n, *static_cast<QString*>(r.Member)); return;
    case TPlainKind::Binary: Binary(n, *static_cast<QByteArray*>(r.Member)); return;
    case TPlainKind::Stored: {
        // Read into a temporary, so the member is replaced only when the property exists.
        QString text;
        if (Str(n, text))
            *static_cast<TStoredText*>(r.Member) = text;
        return;
    }
    case TPlainKind::Bool: Bool(n, *static_cast<bool*>(r.Member)); return;
    case TPlainKind::Long:
    case TPlainKind::LongChar: found = Long(n, stored); break;
    case TPlainKind::ShortBool:
    case TPlainKind::ShortInt:
    case TPlainKind::ShortByte:
    case TPlainKind::ShortWord:
    case TPlainKind::ShortChar:
        found = Short(n, shortValue);
        // Widened without a sign, since AssignNumber takes the low word again: -2 passes as 65534
        // and comes out as -2.
        stored = static_cast<uint16_t>(shortValue);
        break;
    }
    if (found)
        AssignNumber(r, stored);
}

// Does the work of Look for a batch, but tests the collection's state once and holds raw pointers
// between entries instead of testing it at each one.
void TCfgProps::ReadPlain(const TCfgPlainRead* reads, size_t count)
{
    const TCfgDescriptor* d = Descriptor();
    const TCfgPropStart* starts = nullptr;
    size_t stored = 0;
    const uint8_t* data = nullptr;
    // Only a loaded, indexed collection without repeated numbers is read
    // here; a read through the store may index it again.
    auto direct = [&] {
        if (!d || !d->InUse() || d->Kind != cdkCollection || !d->Indexed || d->Repeats)
            return false;
        starts = d->Starts.data();
        stored = d->Starts.size();
        data = d->Data.data();
        return true;
    };
    bool fast = direct();
    for (size_t i = 0; i < count; ++i) {
        const TCfgPlainRead& r = reads[i];
        const int n = r.Number;
        // Binary values go through the store even when the index is usable.
        if (!fast || n < 0 || n > CfgMaxPropertyNumber || r.Kind == TPlainKind::Binary) {
            ReadPlainAsking(r);
            // The store may have rebuilt the arrays behind starts and data, so the pointers are
            // taken afresh before the next entry.
            fast = direct();
            continue;
        }
        size_t slot = m_next;
        if (slot >= stored || starts[slot].Number != n) {
            if (!(d->Present[size_t(n) >> 6] >> (n & 63) & 1))
                continue;
            slot = d->Slot[size_t(n)];
            if (slot >= stored || starts[slot].Number != n) {
                ReadPlainAsking(r);
                fast = direct();
                continue;
            }
        }
        m_next = slot + 1;
        const TCfgPropStart& s = starts[slot];
        const uint8_t* value = data + s.Pos + s.HeaderSize;
        if (r.Kind == TPlainKind::Str) {
            DatValueString(s.Type, value, s.Size, *static_cast<QString*>(r.Member));
        } else if (r.Kind == TPlainKind::Stored) {
            auto* text = static_cast<TStoredText*>(r.Member);
            if (s.Type == cptStr) {
                // The stored size counts one byte more than the text: size 6 is a text of 5 bytes,
                // and sizes 0 and 1 are empty texts.
                const size_t size = s.Size > 0 ? size_t(s.Size - 1) : 0;
                // Bytes of a collection as read lie in the file's image:
                // the text keeps their place instead of a copy.
                const bool inImage = size > 0 && d->FromImage && d->Image && !(d->Flags & cdfChanged);
                // Translates the value's offset in the collection into a block of its chain and an
                // offset inside that block. Index -1 marks a text that can't be referred to in the
                // image.
                const Dat::TChainPlace place =
                    inImage ? Dat::ChainPlace(s.Pos + s.HeaderSize, d->ImageBlockSize) : Dat::TChainPlace{-1, 0};
                // Without a block in the list, the text is set from the loaded bytes instead.
                if (place.Index >= 0 && place.Index < int64_t(d->Blocks.size()))
                    text->SetStored(d->Image, d->ImageBlockSize, d->Blocks[size_t(place.Index)], place.Offset, size);
                else
                    text->SetStored(value, size);
            } else {
                // A value of another type is shown as text, and a failed conversion leaves the
                // member unchanged.
                QString shown;
                if (DatValueString(s.Type, value, s.Size, shown))
                    *text = shown;
            }
        } else {
            int32_t v;
            if (StoredLong(s.Type, value, s.Size, v))
                AssignNumber(r, v);
        }
    }
}

QByteArray ReadRawCollection(TCustomConfigBase& base, int collection)
{
    // A sound collection's bytes are already in this form; one that repeats
    // a number is rebuilt from the properties that count.
    const TCfgDescriptor* d = base.GetHandleInfo(collection);
    if (d && d->InUse() && d->Kind == cdkCollection && !d->Repeats)
        return QByteArray(reinterpret_cast<const char*>(d->Data.data()), d->Length);
    QByteArray raw;
    TCfgPropertyRec rec;
    for (bool more = base.FirstProperty(collection, rec); more; more = base.NextProperty(collection, rec)) {
        uchar word[2];
        // The header word holds the number above four bits of type: number 5 with type 3 gives
        // 0x53, stored as bytes 53 00. That leaves 12 bits for the number.
        qToLittleEndian<quint16>(static_cast<quint16>((rec.Number << 4) | (rec.Type & 15)), word);
        raw.append(reinterpret_cast<const char*>(word), 2);
        // Of the types written here, binary alone carries an explicit length, four bytes placed
        // before its data.
        if (rec.Type == cptBinary) {
            uchar length[4];
            qToLittleEndian<qint32>(rec.Size, length);
            raw.append(reinterpret_cast<const char*>(length), 4);
        }
        const qsizetype at = raw.size();
        // Grown before the read, because resizing can move the buffer and raw.data() must point at
        // the final one.
        raw.resize(at + std::max(rec.Size, 0));
        if (rec.Size > 0)
            base.ReadBinary(collection, rec.Number, raw.data() + at, rec.Size);
    }
    return raw;
}

// Both ways work on the same raw form, but a collection that repeats no number is viewed in place,
// without the copy ReadRawCollection would make.
TStoredImageKey ReadCollectionKey(TCustomConfigBase& base, int collection, TStoredImageKey::TLetters letters)
{
    const TCfgDescriptor* d = base.GetHandleInfo(collection);
    if (d && d->InUse() && d->Kind == cdkCollection && !d->Repeats)
        return TStoredImageKey::Of(QByteArrayView(d->Data.data(), d->Length), letters);
    return TStoredImageKey::Of(ReadRawCollection(base, collection), letters);
}

std::vector<QString> ListChildren(TCustomConfigBase& base, int part, bool collections)
{
    std::vector<QString> names;
    QString name;
    TCfgSearchRec rec;
    // Names keep the order the store's search returns them in; the flag chooses between
    // collections and parts.
    for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec))
        if (collections ? rec.IsCollection : rec.IsPart)
            names.push_back(name);
    return names;
}

std::vector<std::pair<QString, bool>> ListChildNames(TCustomConfigBase& base, int part)
{
    std::vector<std::pair<QString, bool>> out;
    QString name;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec))
        out.emplace_back(name, rec.IsPart);
    return out;
}

void RequireHandle(int handle, const QString& what, const QString& name)
{
    // Zero passes as a valid handle; only negative ones raise the error.
    if (handle < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать ") + what + QStringLiteral(" '") + name +
                          QLatin1Char('\''));
}
