#pragma once
// The program's locale, whatever LANG and LC_* say. Files hold numbers in
// their formats' notation and the screen shows the Russian settings the
// program was made for, so nothing may follow the environment:
// - the C library's categories are the classic ones: printf and strtod, in
//   the program and in every library it calls (the workbook writer, the
//   database engine), write and read a point; strcoll is the order of codes.
//   Its characters stay UTF-8;
// - Qt's default locale is the program's (ProgramLocale): what widgets show
//   and read.
// Qt's application object puts the environment's locale in force when it is
// made: call this right after, before other threads run.
#include <QCollatorSortKey>
#include <QLocale>
#include <QStringView>

void PinProgramLocale();

// Russian (Russia): the numbers, dates and names the screen shows.
QLocale ProgramLocale();

// The order of names, the same under every locale: Unicode's root order,
// as the desktop platform sorted (Latin before Cyrillic, "ё" next to "е",
// a small letter before its capital where only case differs). Negative, 0
// or positive; without regard to case, texts that differ only in case are
// equal.
int CollateText(QStringView a, QStringView b, Qt::CaseSensitivity cs);
// Keys that compare as CollateText does, for sorting many texts.
QCollatorSortKey CollationKey(const QString& text, Qt::CaseSensitivity cs);

// The C library's classic numbers on this thread while the scope lasts,
// for a library that prints its numbers through printf, whatever locale
// the process is in.
class TClassicNumbers {
public:
    TClassicNumbers();
    ~TClassicNumbers();
    TClassicNumbers(const TClassicNumbers&) = delete;
    TClassicNumbers& operator=(const TClassicNumbers&) = delete;

private:
    void* m_saved;
};
