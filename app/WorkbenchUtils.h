#pragma once
// Clean-ups that make object texts (queries, procedures, report bands)
// comparable between two versions.
#include <QString>

// Splits the text at "\n" and "\r\n" (a lone "\r" stays inside its line),
// prepares each line and joins them with "\n"; a final line break is dropped.
// trimRight/trimLeft drop characters of codes 0..32 at that end of a line,
// pad puts one blank on either side, trace writes each prepared line to the
// standard error stream as ":::[line]".
QString NormalizeText(const QString& text, bool trimRight, bool trimLeft, bool pad, bool trace);
