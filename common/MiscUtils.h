#pragma once
// Small helpers shared by windows and descriptions: message boxes by
// severity, fuzzy text match, ";"-separated tokens, identifier checks, owner
// prefixes and the report engine's alignment codes. Their window parts are
// in commonwin/MiscWidgets.h.
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>


// OK-only boxes; an empty caption gives "Ошибка", "Предупреждение" or
// "Сообщение", a blank one the application title.
void ShowErrorBox(const QString& text, const QString& caption = QString(), bool beep = false);
void ShowWarningBox(const QString& text, const QString& caption = QString());
void ShowInfoBox(const QString& text, const QString& caption = QString());

// Whether two texts are alike enough (case and surrounding blanks never
// matter); a score of matching characters near the same places.
bool IsSimilarText(const QString& first, const QString& second, double threshold);

// Character 0 as replacement removes the character.
QString ReplaceChar(const QString& text, QChar c, QChar replacement);
QString ReplaceCharSet(const QString& text, const QString& set, QChar replacement);
QString ReplaceText(const QString& text, const QString& sought, const QString& replacement);
// The characters from the 1-based position up to the delimiter (blanks left
// out unless kept); the position moves past the delimiter and becomes -1
// once past the end.
QString NextToken(const QString& text, int& position, bool keepBlanks, QChar delimiter);
// ";"-separated tokens, blanks left out, at most capacity of them.
int SplitTokens(const QString& text, QStringList& tokens, int capacity);
int CountEqualTokens(const QString& text, const QStringList& tokens, int count);
bool TokenCountsDiffer(const QString& first, const QString& second, const QString& delimiter);
QString JoinStrings(const QStringList& lines, const QString& separator);

bool IsIdentifier(const QString& text);
bool IsAsciiIdentifier(const QString& text);
// "OWNER.NAME" unless the name is empty, already qualified or the owner empty.
QString QualifyName(const QString& name, const QString& owner);
QString StripOwnerPrefix(const QString& name);

// Report engine codes: 1 left, 2 right, 3 centre.
int AlignmentToReportCode(Qt::Alignment alignment);
// Other codes choose by the value type: numbers right, dates and logicals
// centred, the rest left.
Qt::Alignment AlignmentFromReportCode(int code, qint16 valueType);
