#pragma once
// The system's files and databases speak code page 1251 (DBF texts: 866);
// texts inside the program are QString. Convert only at those boundaries.
#include <QByteArray>
#include <QString>
#include <QStringView>

// A character that the code page lacks becomes 0x1A; `complete`, when given,
// tells whether every character found its place.
QByteArray ToCp1251(QStringView text, bool* complete = nullptr);
// The same bytes added to the end of out, for texts written piece by
// piece; false when a character found no place.
bool AppendCp1251(QByteArray& out, QStringView text);
QString FromCp1251(QByteArrayView bytes);
// Code page 866 takes the nearest character for what it lacks where there
// is one (« and » as ", dashes as -), as the Windows conversion does; any
// other missing character becomes 0x1A and clears `complete`.
QByteArray ToCp866(QStringView text, bool* complete = nullptr);
QString FromCp866(QByteArrayView bytes);
// The first character of text that the code page has no place for (a pair
// of surrogates as one), for the user to be told; empty when there is none.
QString MissingCp1251Character(QStringView text);
QString MissingCp866Character(QStringView text);

// Any code page by its IANA name ("windows-1251", "UTF-8", "KOI8-R"); false
// from IsCodePage when Qt has no converter of that name.
bool IsCodePage(const QByteArray& name);
QByteArray ToCodePage(QStringView text, const QByteArray& name, bool* complete = nullptr);
QString FromCodePage(QByteArrayView bytes, const QByteArray& name);
