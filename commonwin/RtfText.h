#pragma once
// The rich text of print-form text elements and of the context help: the
// subset of RTF the form designer writes (paragraphs, fonts, bold, italic,
// underline, colours, background, alignment, protected runs), read into and
// written from a QTextDocument.
#include <QByteArray>
#include <QTextFormat>

class QTextDocument;
class QTextCharFormat;

// Character property that marks a protected run (a formula marker).
constexpr int RtfProtectedProperty = QTextFormat::UserProperty + 1;

// Replaces the document's content. Text that is not RTF is taken as plain
// text; unknown control words and destinations are skipped.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
QByteArray WriteRtf(const QTextDocument& document);

bool IsProtected(const QTextCharFormat& format);
