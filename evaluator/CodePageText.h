#pragma once
// Texts as the system's code page 1251 sees them: formulas compare texts and
// order names by their bytes there, and only its letters form names.
#include <QChar>
#include <QString>

// Byte order of two texts in code page 1251: negative, 0 or positive.
// Characters the code page lacks sort after all others, by their code.
int CompareTextBytes(const QString& a, const QString& b);

// Orders texts as CompareTextBytes does (for maps keyed by names).
struct TTextByteLess {
    bool operator()(const QString& a, const QString& b) const { return CompareTextBytes(a, b) < 0; }
};

// A letter that code page 1251 holds (Latin, Cyrillic and a few more).
bool IsCp1251Letter(QChar c);
