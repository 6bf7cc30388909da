#pragma once
// The quick identity test of the masters: two descriptions whose stored
// bytes agree, Latin letters a..z counting as their capitals (letters of
// other alphabets as they are), are stored alike.
#include "configbase/StoredImageKey.h"

#include <QByteArray>

inline bool StoredImageEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    const auto* pa = reinterpret_cast<const unsigned char*>(a.constData());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.constData());
    for (qsizetype i = 0; i < a.size(); ++i)
        if (pa[i] != pb[i] && FoldLatin(pa[i]) != FoldLatin(pb[i]))
            return false;
    return true;
}

// Items kept as keys were read with Latin letters folded.
inline bool StoredImageEqual(const TStoredImageKey& a, const TStoredImageKey& b)
{
    return a == b;
}

// Two collections of equal counts: the lengths of their items' images, and
// then the images themselves.
template <class C>
bool ImageLengthsEqual(const C& a, const C& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->RawData.size() != b.GetItem(i)->RawData.size())
            return false;
    return true;
}

template <class C>
bool ItemImagesEqual(const C& a, const C& b)
{
    for (int i = 0; i < a.Count(); ++i)
        if (!StoredImageEqual(a.GetItem(i)->RawData, b.GetItem(i)->RawData))
            return false;
    return true;
}
