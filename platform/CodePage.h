#pragma once
// The system's files and databases speak code page 1251 (DBF texts: 866);
// texts inside the program are QString. Convert only at those boundaries.
#include <QByteArray>
#include <QString>
#include <QStringView>

// The single-byte code pages the system's files are written in: 1251, the
// Windows one, and 866, the OEM one of dBase texts.
enum class TCodePage { Cp1251, Cp866 };

// A text turned into a single-byte code page for a file. A character the
// code page lacks is written as its nearest one where there is one: for
// 1251 the one the Windows conversion takes (é as e, ← as <, fullwidth
// letters as plain ones); for 866 its own letters and signs first, then
// the nearest ones of printed texts (« » “ ” as ", – — as -, І as I), then
// the 1251 choice. The soft hyphen, invisible, is dropped from 866 texts.
// A character with no nearest one is never written: Missing names it and
// Bytes are to be thrown away.
struct TCodePageText {
    QByteArray Bytes;
    QString Missing;  // the first character without a place (a pair of surrogates as one)
    bool Complete() const { return Missing.isEmpty(); }
};
// At most maxBytes bytes (-1: the whole text): what follows is not looked at.
TCodePageText TextToCodePage(QStringView text, TCodePage page, qsizetype maxBytes = -1);
// The bytes of the whole text; a character without a place raises Exception
// with NotInCodePageText, for writers with nothing more to name.
QByteArray TextToCodePageOrRefuse(const QString& text, TCodePage page);
// The same bytes added to the end of out, for texts written piece by piece;
// false, with out as it was and *missing set, when a character has no place.
bool AppendToCodePage(QByteArray& out, QStringView text, TCodePage page, QString* missing = nullptr);
// The text as the code page will hold it: each character as the one it is
// written as. A writer whose quoting or escaping looks at the text looks at
// this one: a fullwidth "＜" is written as "<". Empty, with *missing set,
// when a character has no place.
QString FitToCodePage(QStringView text, TCodePage page, QString* missing = nullptr);
// The byte TextToCodePage writes for one UTF-16 unit, for a writer that
// keeps a table of its own: 0 to 255; CodePageDropped when nothing is
// written (866's soft hyphen); CodePageNoPlace when the unit has no place
// (a surrogate: characters outside the basic plane have none).
constexpr int CodePageDropped = -1;
constexpr int CodePageNoPlace = -2;
int CodePageByte(char16_t c, TCodePage page);
// "CP1251", "CP866": how the user is told the code page.
QString CodePageCaption(TCodePage page);
// "'<text>' содержит знак '<c>', которого нет в кодировке <code page>": a
// text a file of that code page cannot hold.
QString NotInCodePageText(const QString& text, const QString& character, const QString& codePage);
QString NotInCodePageText(const QString& text, const TCodePageText& converted, TCodePage page);

// The bytes of a text as code page 1251 holds it, for comparing, ordering
// and hashing: a character the code page lacks becomes 0x1A, `complete`,
// when given, tells whether every character had its place. Never for
// writing a file: TextToCodePage takes the nearest character or refuses.
QByteArray ToCp1251(QStringView text, bool* complete = nullptr);
QString FromCp1251(QByteArrayView bytes);
// Code page 866 with the nearest characters of TextToCodePage; a character
// without one becomes 0x1A and clears `complete` (traces, tests).
QByteArray ToCp866(QStringView text, bool* complete = nullptr);
QString FromCp866(QByteArrayView bytes);

// Any code page by its IANA name ("windows-1251", "UTF-8", "KOI8-R"); false
// from IsCodePage when Qt has no converter of that name.
bool IsCodePage(const QByteArray& name);
QByteArray ToCodePage(QStringView text, const QByteArray& name, bool* complete = nullptr);
QString FromCodePage(QByteArrayView bytes, const QByteArray& name);
// The first character of text that the named code page cannot hold (a pair
// of surrogates as one); empty when there is none.
QString MissingCodePageCharacter(QStringView text, const QByteArray& name);
