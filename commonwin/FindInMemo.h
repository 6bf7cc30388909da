#pragma once
// Search in a multi-line edit: forward from the caret (past the current
// match) or backward before it; a match is selected and scrolled into view,
// none is reported with "Не найдено.".
#include <QString>

class QPlainTextEdit;
class QTextEdit;

bool FindInMemo(QPlainTextEdit* memo, const QString& text, bool caseSensitive, bool forward);
bool FindInMemo(QTextEdit* memo, const QString& text, bool caseSensitive, bool forward);

// The position of the match in the text, or -1: caret and selection length
// as the edit reports them.
int FindInText(const QString& whole, int selStart, int selLength, const QString& text, bool caseSensitive,
               bool forward);
