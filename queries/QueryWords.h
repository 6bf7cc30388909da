#pragma once
// Words of the catalogue's list texts: runs of characters that are not
// delimiters. Positions count from 1.
#include <QString>

#include <bitset>

using TCharSet = std::bitset<256>;

// The characters (codes below 256) that occur in the text.
TCharSet CharSetOfText(const QString& text);
bool CharInSet(const TCharSet& set, QChar c);
// Where the n-th word begins; 0 when there are fewer words.
int WordPosition(int n, const QString& text, const TCharSet& delimiters);
// The n-th word; empty when there is none.
QString ExtractWord(int n, const QString& text, const TCharSet& delimiters);
