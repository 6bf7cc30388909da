#pragma once
// Digit tests and sets of characters built from a short class notation:
// "0" the ten digits, "E"/"e" the Latin letters, "R"/"r" the Cyrillic
// letters of code page 1251 (Ё, ё, А..я); any other character stands for itself.
#include <QChar>
#include <QString>

bool IsDigitChar(QChar c);
// True when the text without blanks (codes 0..32) around it is not empty and all digits.
bool IsDigitText(const QString& text);

// Appends every character from first to last code (Unicode), both included.
void AppendCharRange(QString& text, char16_t first, char16_t last);
void AppendChar(QString& text, QChar c);
bool CharInText(const QString& text, QChar c);

void ExpandCharClasses(QString& set, const QString& notation);
// True when no character of the text is in the set; the empty text gives true.
bool NoneOfChars(const QString& set, const QString& text);
