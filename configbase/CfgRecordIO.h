#pragma once
// Small helpers shared by the description records: an owning collection of
// items, scoped handles, and typed reads that leave a member alone when its
// property is absent.
#include "configbase/CustomConfigBase.h"
#include "configbase/StoredImageKey.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// An owning, ordered collection of one item class (the items of table and
// table-form descriptions).
template <class T>
class TCfgItems {
public:
    TCfgItems() = default;
    virtual ~TCfgItems() = default;
    TCfgItems(const TCfgItems&) = delete;
    TCfgItems& operator=(const TCfgItems&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* GetItem(int index) const
    {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
    }
    // Room for count items in all, when the count is known before they
    // are read: the list then grows once.
    void Reserve(int count) { m_items.reserve(static_cast<size_t>(std::max(count, 0))); }
    T* Add()
    {
        m_items.push_back(std::make_unique<T>());
        ItemAdded(m_items.back().get());
        return m_items.back().get();
    }
    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            m_items.erase(m_items.begin() + index);
    }
    void Clear() { m_items.clear(); }
    // The item at from taken out and put in at to.
    void Move(int from, int to)
    {
        if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
            return;
        std::unique_ptr<T> item = std::move(m_items[static_cast<size_t>(from)]);
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + to, std::move(item));
    }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[static_cast<size_t>(i)].get() == item)
                return i;
        return -1;
    }
    // Clears and appends a copy of every item of the other collection; a
    // collection assigned to itself stays as it is.
    void Assign(const TCfgItems& other)
    {
        if (&other == this)
            return;
        Clear();
        for (const auto& item : other.m_items)
            Add()->Assign(*item);
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    // Lets a collection tie a new item to itself.
    virtual void ItemAdded(T*) {}

    std::vector<std::unique_ptr<T>> m_items;
};

// A part or collection handle closed at the end of the scope, also when an
// exception passes (a second error while unwinding is dropped).
class TCfgHandle {
public:
    TCfgHandle(TCustomConfigBase& base, int handle, bool collection)
        : m_base(&base), m_handle(handle), m_collection(collection) {}
    ~TCfgHandle() noexcept(false);
    TCfgHandle(const TCfgHandle&) = delete;
    TCfgHandle& operator=(const TCfgHandle&) = delete;

    int Get() const { return m_handle; }
    bool IsValid() const { return m_handle >= 0; }
    void Close();

private:
    TCustomConfigBase* m_base;
    int m_handle;
    bool m_collection;
    int m_exceptions = std::uncaught_exceptions();
};

// Typed access to one open collection.
// One plain member for TCfgProps::ReadPlain: the property, how its value
// is kept in the member, and the member itself.
struct TCfgPlainRead {
    enum class TKind : std::uint8_t {
        Str,        // QString
        Binary,     // QByteArray
        Bool,       // bool from a logical
        ShortBool,  // bool from a 16-bit value
        Long,       // int32 from a 32-bit value
        ShortInt,   // int32 from a 16-bit value
        ShortByte,  // uint8 from a 16-bit value
        ShortWord,  // uint16 from a 16-bit value
        LongChar,   // int8: the low byte of a 32-bit value
        ShortChar,  // int8: the low byte of a 16-bit value
        Stored,     // TStoredText: a text kept in its stored bytes
    };
    int Number;
    TKind Kind;
    void* Member;
};

class TCfgProps {
public:
    TCfgProps(TCustomConfigBase& base, int collection) : m_base(base), m_coll(collection) {}

    // Each read leaves the member unchanged when the property is absent and
    // answers whether it was present.
    bool Str(int n, QString& v);
    bool Bool(int n, bool& v);
    bool Long(int n, int32_t& v);
    bool Short(int n, int16_t& v);
    bool ShortByte(int n, uint8_t& v); // a 16-bit value kept in a byte member
    bool ShortWord(int n, uint16_t& v);
    bool ShortInt(int n, int32_t& v);  // a 16-bit value kept in a 32-bit member
    bool ShortBool(int n, bool& v);    // a 16-bit value kept as a flag
    bool Has(int n) { return MayHave(n) && m_base.GetBinarySize(m_coll, n) >= 0; }
    // False when no property numbered first..last can be present.
    bool MayHaveAny(int first, int last);
    bool Binary(int n, QByteArray& v);
    // Reads each listed member as the typed reads above would, in one pass
    // over a loaded collection; an absent property leaves its member.
    void ReadPlain(const TCfgPlainRead* reads, std::size_t count);

    void WStr(int n, const QString& v) { m_base.WriteString(m_coll, n, v); }
    void WBool(int n, bool v) { m_base.WriteBool(m_coll, n, v); }
    void WLong(int n, int32_t v) { m_base.WriteLong(m_coll, n, v); }
    void WShort(int n, int16_t v) { m_base.WriteShort(m_coll, n, v); }
    void WBinary(int n, const QByteArray& v)
    {
        m_base.WriteBinary(m_coll, n, v.isEmpty() ? "" : v.constData(), static_cast<int>(v.size()));
    }

    TCustomConfigBase& Base() { return m_base; }
    int Handle() const { return m_coll; }

private:
    // False when the store knows at once that the property is absent.
    bool MayHave(int n);
    const TCfgDescriptor* Descriptor();
    // A loaded DAT collection answers from its index, without the calls
    // through the store: Absent or Found (with the value's place), or Ask
    // when the store must answer.
    enum class TLook { Ask, Absent, Found };
    TLook Look(int n, const uint8_t*& value, int8_t& type, int32_t& size);

    TCustomConfigBase& m_base;
    int m_coll;
    void ReadPlainAsking(const TCfgPlainRead& read);

    const TCfgDescriptor* m_desc = nullptr;
    bool m_descAsked = false;
    // Where in stored order the next read most likely finds its property:
    // records are read in the order they were written.
    std::size_t m_next = 0;
};

// The stored bytes of a collection, property by property as a DAT file keeps
// them (header word, the length of a byte block, the value): two descriptions
// compare equal exactly when these bytes do.
QByteArray ReadRawCollection(TCustomConfigBase& base, int collection);
// The key of those bytes, read without a copy where the store holds them whole.
TStoredImageKey ReadCollectionKey(TCustomConfigBase& base, int collection, TStoredImageKey::TLetters letters);

// The names of the child collections (or sub-parts) of a part, in stored order.
std::vector<QString> ListChildren(TCustomConfigBase& base, int part, bool collections);
// Every child name of a part in stored order, each with whether it has a part.
std::vector<std::pair<QString, bool>> ListChildNames(TCustomConfigBase& base, int part);

// Raises "Не удалось создать <what> '<name>'" for a handle the store refused
// to create ("оглавление" for a part, "коллекцию" for a collection).
void RequireHandle(int handle, const QString& what, const QString& name);
