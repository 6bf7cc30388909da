/*
 * Searches the plain text of an edit and selects the match. Both FindInMemo overloads share one
 * template, which passes the text and the selection to FindInText, a pure position search, and
 * moves the edit's cursor by the result. Nothing is kept between calls: the selection left by one
 * search is where the next begins.
 */
#include "commonwin/FindInMemo.h"

#include "common/MessageBox.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>

int FindInText(const QString& whole, int selStart, int selLength, const QString& text, bool caseSensitive,
               bool forward)
{
    if (text.isEmpty())
        return -1;
    const QString hay = caseSensitive ? whole : whole.toUpper();
    const QString needle = caseSensitive ? text : text.toUpper();
    if (forward) {
        // A selection moves the start on by one character, not by its length, so overlapping
        // matches are found: in "aaa" with "aa" selected at 0 the search starts at 1 and returns
        // 1.
        const int from = selStart + (selLength > 0 ? 1 : 0);
        if (from > hay.size())
            return -1;
        return int(hay.indexOf(needle, from));
    }
    if (selStart < needle.size())
        return -1;
    // Cutting the text at the selection's start means a backward match must end there or earlier,
    // so the selected match is not found again.
    return int(hay.left(selStart).lastIndexOf(needle));
}

namespace {

template <class Edit>
bool FindIn(Edit* memo, const QString& text, bool caseSensitive, bool forward)
{
    if (!memo)
        return false;
    QTextCursor cur = memo->textCursor();
    const QString whole = memo->document()->toPlainText();
    const int start = cur.selectionStart();
    const int pos = FindInText(whole, start, cur.selectionEnd() - start, text, caseSensitive, forward);
    if (pos < 0) {
        ShowWarningMessage(QStringLiteral("Не найдено."));
        return false;
    }
    cur.setPosition(pos);
    cur.setPosition(pos + int(text.size()), QTextCursor::KeepAnchor);
    memo->setTextCursor(cur);
    memo->ensureCursorVisible();
    return true;
}

} // namespace

bool FindInMemo(QPlainTextEdit* memo, const QString& text, bool caseSensitive, bool forward)
{
    return FindIn(memo, text, caseSensitive, forward);
}

bool FindInMemo(QTextEdit* memo, const QString& text, bool caseSensitive, bool forward)
{
    return FindIn(memo, text, caseSensitive, forward);
}
