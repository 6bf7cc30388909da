#pragma once
// What the user is told of a value that does not convert, in the same words
// wherever it is refused.
#include <QString>

// "'<text>' не является датой": a value a date field cannot take (the grid's
// editor, the DBF date columns).
QString NotADateText(const QString& text);
// "'<text>' не является целым числом" / "... числом": a value an integer or a
// number field cannot take.
QString NotAnIntegerText(const QString& text);
QString NotANumberText(const QString& text);
// A text a file's code page cannot hold: NotInCodePageText (platform/CodePage.h).
