#pragma once
// Small services of the office documents: lengths between screen pixels,
// hundredths of a millimetre, centimetres and inches in a fixed-point
// arithmetic of four decimals (value times 10000, truncating as the
// document formats expect), GUID texts, the size of a BMP picture, and
// four-part version texts.
#include <QByteArray>
#include <QString>

#include <cstdint>

using TFixed4 = int64_t;

inline TFixed4 FixedFromInt(int64_t n) { return n * 10000; }
inline TFixed4 FixedDiv(TFixed4 x, TFixed4 y) { return y == 0 ? 0 : x * 10000 / y; }
inline TFixed4 FixedMul(TFixed4 x, TFixed4 y) { return x * y / 10000; }
inline TFixed4 FixedDivInt(TFixed4 x, int64_t n) { return FixedDiv(x, FixedFromInt(n)); }
inline TFixed4 FixedMulInt(TFixed4 x, int64_t n) { return FixedMul(x, FixedFromInt(n)); }
inline TFixed4 FixedIntDiv(int64_t n, TFixed4 x) { return FixedDiv(FixedFromInt(n), x); }
// Half away from zero, to a whole number (still fixed).
TFixed4 FixedRound(TFixed4 x);
inline int64_t FixedWhole(TFixed4 x) { return x / 10000; }
// The shortest text with at most four decimals and "." as separator.
QString FixedText(TFixed4 x);

// A file of a document (its template, a part, a picture) read whole through
// the one plain-file opening, within the memory left; a failure names the
// file and the cause ("Не удалось прочитать файл '<path>':\n<cause>", or
// `what` in place of "файл").
QByteArray ReadDocumentFile(const QString& path, const QString& what = QStringLiteral("файл"));

// The locale measures in centimetres; "cm" or the inch sign.
bool IsMetricLocale();
QString LocalUnitSuffix();

// The screen's logical pixels per inch, read for every call; 96 without a screen.
int ScreenDpiX();
int ScreenDpiY();
// Dots per millimetre at a resolution.
TFixed4 DotsPerMm(int dpi);

TFixed4 HmmToCm(int hmm);
TFixed4 HmmToInch(int hmm);
int CmToHmm(TFixed4 cm);
int InchToHmm(TFixed4 inch);
TFixed4 HmmToLocalUnit(int hmm);
int LocalUnitToHmm(TFixed4 value);
int HmmToPixels(int hmm, int dpi);
int PixelsToHmm(int pixels, int dpi);
inline int HmmToPixelsX(int hmm) { return HmmToPixels(hmm, ScreenDpiX()); }
inline int HmmToPixelsY(int hmm) { return HmmToPixels(hmm, ScreenDpiY()); }
inline int PixelsXToHmm(int pixels) { return PixelsToHmm(pixels, ScreenDpiX()); }
inline int PixelsYToHmm(int pixels) { return PixelsToHmm(pixels, ScreenDpiY()); }
inline int CmToPixelsX(TFixed4 cm) { return HmmToPixelsX(CmToHmm(cm)); }
inline int CmToPixelsY(TFixed4 cm) { return HmmToPixelsY(CmToHmm(cm)); }
inline int InchToPixelsX(TFixed4 inch) { return HmmToPixelsX(InchToHmm(inch)); }
inline int InchToPixelsY(TFixed4 inch) { return HmmToPixelsY(InchToHmm(inch)); }
inline int LocalUnitToPixelsX(TFixed4 value) { return HmmToPixelsX(LocalUnitToHmm(value)); }
inline int LocalUnitToPixelsY(TFixed4 value) { return HmmToPixelsY(LocalUnitToHmm(value)); }
inline TFixed4 PixelsXToCm(int pixels) { return HmmToCm(PixelsXToHmm(pixels)); }
inline TFixed4 PixelsYToCm(int pixels) { return HmmToCm(PixelsYToHmm(pixels)); }
inline TFixed4 PixelsXToInch(int pixels) { return HmmToInch(PixelsXToHmm(pixels)); }
inline TFixed4 PixelsYToInch(int pixels) { return HmmToInch(PixelsYToHmm(pixels)); }
inline TFixed4 PixelsXToLocalUnit(int pixels) { return HmmToLocalUnit(PixelsXToHmm(pixels)); }
inline TFixed4 PixelsYToLocalUnit(int pixels) { return HmmToLocalUnit(PixelsYToHmm(pixels)); }

// A new GUID in registry form: upper case, with braces.
QString NewBracedGuidText();

// Width and height of a BMP file from its headers; 0 and 0 for other
// data. Raises when the file cannot be opened or is shorter than a header.
void ReadBmpSize(const QString& path, int32_t& width, int32_t& height);

// "a.b.c.d" or "a,b,c,d": high = a << 16 | b, low = c << 16 | d; anything
// else raises "Incorrect file version: '...'".
void ParseFileVersion(const QString& text, uint32_t& high, uint32_t& low);
inline uint64_t MakeVersionNumber(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }
inline int64_t CompareVersionNumbers(uint64_t a, uint64_t b) { return int64_t(a - b); }
// a - b: negative, 0 or positive as a is lower, equal or higher.
int64_t CompareFileVersions(const QString& a, const QString& b);
