#pragma once
// A stored record described once: the table of its properties (number, how
// the value is kept, the member that holds it) drives reading, writing and
// copying, so that the three never drift apart. The table lists the
// properties in the order they are written, which is the order a DAT file
// keeps them in. A property whose value is not a plain member copy names its
// own read or write; an entry without a member is only read or only written
// by its own form.
#include "configbase/CfgRecordIO.h"
#include "configbase/StoredText.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>
#include <vector>

// How a value is kept in its property.
enum class TCfgStore : std::uint8_t {
    Str,        // text
    Bool,       // logical
    Long,       // 32-bit integer
    Short,      // 16-bit integer (into a byte, word, 32-bit or logical member)
    ShortLong,  // read as a 16-bit integer, written as a 32-bit one
    Binary,     // bytes
};

template <class R>
struct TCfgRecordProp {
    using TMember = std::variant<std::monostate, QString R::*, bool R::*, std::int32_t R::*, std::uint8_t R::*,
                                 std::uint16_t R::*, QByteArray R::*, std::int8_t R::*, TStoredText R::*>;
    int Number = 0;
    TCfgStore Store = TCfgStore::Str;
    TMember Member;
    // Custom forms, for values that are not a plain copy of one member.
    void (*Read)(TCfgProps&, R&) = nullptr;
    void (*Write)(TCfgProps&, const R&) = nullptr;
};

template <class R>
using TCfgRecordTable = std::vector<TCfgRecordProp<R>>;

namespace CfgRecordDetail {

// How a member of type T takes a value kept as store.
template <class T>
constexpr TCfgPlainRead::TKind PlainKind(TCfgStore store)
{
    using K = TCfgPlainRead::TKind;
    if constexpr (std::is_same_v<T, QString>)
        return K::Str;
    else if constexpr (std::is_same_v<T, TStoredText>)
        return K::Stored;
    else if constexpr (std::is_same_v<T, QByteArray>)
        return K::Binary;
    else if constexpr (std::is_same_v<T, bool>)
        return store == TCfgStore::Short ? K::ShortBool : K::Bool;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return store == TCfgStore::Long ? K::Long : K::ShortInt;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return K::ShortByte;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return K::ShortWord;
    else
        // A signed code kept in a byte: the low byte of the stored number.
        return store == TCfgStore::Long ? K::LongChar : K::ShortChar;
}

template <class R, class T>
void WriteOne(TCfgProps& p, int n, TCfgStore store, const R& r, T R::*m)
{
    const T& v = r.*m;
    if constexpr (std::is_same_v<T, QString>) {
        p.WStr(n, v);
    } else if constexpr (std::is_same_v<T, TStoredText>) {
        p.WStr(n, v.ToString());
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        p.WBinary(n, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (store == TCfgStore::Short)
            p.WShort(n, v ? 1 : 0);
        else
            p.WBool(n, v);
    } else {
        if (store == TCfgStore::Long || store == TCfgStore::ShortLong)
            p.WLong(n, static_cast<std::int32_t>(v));
        else
            p.WShort(n, static_cast<std::int16_t>(v));
    }
}

} // namespace CfgRecordDetail

// Reads every property the table lists; an absent property leaves its member.
// Plain members go to the store in batches, in table order; an entry with its
// own read runs after the members before it are read.
template <class R>
void ReadRecord(const TCfgRecordTable<R>& table, TCfgProps& p, R& r)
{
    constexpr std::size_t batchSize = 32;
    TCfgPlainRead batch[batchSize];
    std::size_t pending = 0;
    for (const TCfgRecordProp<R>& prop : table) {
        if (prop.Read) {
            p.ReadPlain(batch, pending);
            pending = 0;
            prop.Read(p, r);
            continue;
        }
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (!std::is_same_v<M, std::monostate>) {
                    using T = std::remove_reference_t<decltype(r.*m)>;
                    batch[pending++] = {prop.Number, CfgRecordDetail::PlainKind<T>(prop.Store), &(r.*m)};
                    if (pending == batchSize) {
                        p.ReadPlain(batch, pending);
                        pending = 0;
                    }
                }
            },
            prop.Member);
    }
    p.ReadPlain(batch, pending);
}

// Writes every property the table lists, in its order.
template <class R>
void WriteRecord(const TCfgRecordTable<R>& table, TCfgProps& p, const R& r)
{
    for (const TCfgRecordProp<R>& prop : table) {
        if (prop.Write) {
            prop.Write(p, r);
            continue;
        }
        std::visit(
            [&](auto m) {
                if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                    CfgRecordDetail::WriteOne(p, prop.Number, prop.Store, r, m);
            },
            prop.Member);
    }
}

// Copies every member the table names.
template <class R>
void AssignRecord(const TCfgRecordTable<R>& table, R& to, const R& from)
{
    for (const TCfgRecordProp<R>& prop : table) {
        std::visit(
            [&](auto m) {
                if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                    to.*m = from.*m;
            },
            prop.Member);
    }
}

// Texts of to equal to the same texts of from take from's storage: items of
// one collection repeat formats and captions item after item, and each copy
// read is a block of its own.
template <class R>
void ShareEqualTexts(const TCfgRecordTable<R>& table, const R& from, R& to)
{
    for (const TCfgRecordProp<R>& prop : table)
        if (const auto* m = std::get_if<QString R::*>(&prop.Member))
            if (!(to.**m).isEmpty() && to.**m == from.**m)
                to.**m = from.**m;
}
