#pragma once
// Choosing one value of a value list: lines of a value, optionally a tab and
// a comment. The chooser window is sized to the texts and preselects the
// current value; the window itself is lent by a window library, the rules it
// follows live here.
#include "common/Service.h"

#include <QString>
#include <QStringList>

// The value of a line (before its first tab) and its comment (after it).
QString ValListValue(const QString& line);
QString ValListComment(const QString& line);

// Up to three lines: caption, value title, comment title; a blank line keeps
// the default.
struct TValListHeader {
    QString Caption = QStringLiteral("Допустимые значения");
    QString ValueTitle = QStringLiteral("Значение");
    QString CommentTitle = QStringLiteral("Комментарий");
};
TValListHeader ParseValListHeader(const QString& header);

// The window's measures in pixels: as built, and as sized to the texts.
struct TValListGeometry {
    int ValueWidth = 65;
    int CommentWidth = 175;
    int WindowWidth = 252;
    int ClientHeight = 188;
    int ListHeight = 0;
    int Ppi = 96;
    bool OneColumn = false;  // the comment column is gone
};

// The row of the current value (the last of equal ones; values compared
// trimmed, letter case counting), -1 when none.
int ValListPreselected(const QStringList& lines, const QString& current);
// The measures grown for the lines; the hint is the least value-column width
// in pixels at 96 per inch, 0 for none.
TValListGeometry LayoutValList(const QStringList& lines, int widthHint, const TValListGeometry& built);
// The row a typed character moves to: the next one (wrapping to the top)
// whose line starts with it, letter case aside; the selected row when none.
int ValListKeySearch(const QStringList& lines, int selected, QChar typed);

// What the window is asked to show; its answer is the chosen row or -1.
struct TValListRequest {
    QStringList Lines;
    TValListHeader Header;
    int WidthHint = 0;
    int Selected = -1;
    // Callers that set both sections' widths (0: sized to the lines); the
    // window changes by the difference.
    int ValueWidth = 0;
    int CommentWidth = 0;
};

class IValListWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно допустимых значений"); }
    virtual ~IValListWindow() = default;
    virtual int Choose(const TValListRequest& request) = 0;
};
