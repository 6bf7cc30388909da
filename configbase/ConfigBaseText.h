#pragma once
// Text dump of a configuration base, and its load back: the way a base moves
// into a file of another block size, or a part moves under another name.
//
// Every line ends with CR LF. A part's children follow one another:
//   PART="name"            ... children ...   ENDPART
//   COLLECT="name"         one line per property   ENDCOL
// A property line is: number ", " type "=" value. Texts are quoted with
// backslash escapes; byte blocks are written between BEGIN and END lines of
// up to 25 bytes in hexadecimal.
//
// The walk and the writes go only through TCustomConfigBase, so any store can
// be dumped or loaded. A load reads and checks the whole text first and writes
// nothing when the text is faulty.
#include "configbase/CustomConfigBase.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// An error in a dump text, with the line where it was found (from 1).
class ECfgTextError : public EConfigBase {
public:
    ECfgTextError(const QString& text, int line);
    const QString& Text() const { return m_text; }
    int Line() const { return m_line; }

private:
    QString m_text;
    int m_line;
};

// The number as the dump writes it: the fixed six-decimal form where that
// gives the same double back, otherwise the shortest form that does.
QByteArray FormatCfgDouble(double value);

// A file name without any point in its file name gets ".TXT".
QString CfgTextFileName(const QString& fileName);

// The low-level pair, over an open device. They raise ECfgTextError (and the
// store's own errors); LoadPart reads up to the part's "ENDPART" or the end of
// the text and leaves the device after what it read.
void DumpPartText(TCustomConfigBase& base, QIODevice& out, int part);
void LoadPartText(TCustomConfigBase& base, QIODevice& in, int part);

// The operations of a DAT base: errors are reported as file errors of the
// base named baseFileName (message box, then the silent abort).
void DumpPart(TCustomConfigBase& base, const QString& baseFileName, QIODevice& out, int part);
void LoadPart(TCustomConfigBase& base, const QString& baseFileName, QIODevice& in, int part);
// The whole base (the root part's children). A whole-file load must consume
// the text: a stray "ENDPART" is an error, not the end.
void DumpToText(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName);
void LoadFromText(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName);

// Shows "Ошибка при открытии или обработке DAT-файла" for the base and the
// error text, then raises the silent abort.
[[noreturn]] void RaiseCfgFileError(const QString& baseFileName, const QString& text);
