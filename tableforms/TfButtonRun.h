#pragma once
// Tool buttons a table-form window leaves to the table types: the dispatch
// over the built-in entries and the type's entries, the standard action of
// an unhandled button, and the lines of the standard-button chooser.
#include <QByteArray>
#include <QString>

#include <vector>

class TTfCom;
class TTTypeMan;

// The catalogue's built-in entries, then those of the component's table
// type; true when one of them took the button. Otherwise the component's
// OnCustButtonClick, else the standard action.
bool RunToolButton(TTTypeMan& man, TTfCom* component, const QString& buttonId);

// The standard-button chooser's lines: the entries of the built-in list,
// then those of the type (an entry keyed by a form's alias and "." only for
// that form), each "IDENTIFIER\thint".
struct TStdButtonLine {
    QString Line;
    QString BitmapName;
};
std::vector<TStdButtonLine> StandardButtonLines(TTTypeMan& man, const QString& tfAlias, const QString& typeName);

// What the chooser handed back: the identifier (in: the current one), the
// hint, and the picture of the chosen entry: stored bitmap data of a type's
// button, or the name of a picture of the program.
struct TStdButtonChoice {
    QString Id;
    QString Hint;
    QByteArray Glyph;
    QString PictureName;
};
// True when a line was chosen; errors are shown and give false.
bool SelectStandardButton(TTTypeMan& man, const QString& tfAlias, const QString& typeName,
                          TStdButtonChoice& choice);

// Lends the program's catalogue to the table-form windows for their
// unhandled buttons.
void RegisterTypeButtonRun();
void ReleaseTypeButtonRun();
