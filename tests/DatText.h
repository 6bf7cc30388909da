#pragma once
// A DAT file's one text ("Таблица", property 1), as the tests that write a
// DAT file through the store and read it back hold it.
#include "configbase/ConfigBaseFile.h"

#include <QString>

// Writes the text into the open base and closes it: the save. A failed
// save raises (the store has told the user).
inline bool WriteText(TConfigBaseFile& base, const QString& text)
{
    const int part = base.OpenPart(-1, QStringLiteral("Таблица"), true);
    const int coll = base.OpenCollection(part, QStringLiteral("PROPERTY"), true);
    base.WriteString(coll, 1, text);
    base.CloseCollection(coll);
    base.ClosePart(part);
    base.Close();
    return true;
}

// The text as the file holds it; "not a DAT file" when the store cannot
// open it.
inline QString TextOf(const QString& path)
{
    TConfigBaseFile base;
    QString text;
    if (!base.OpenReadOnly(true, path, false, QString(), 0))
        return QStringLiteral("not a DAT file");
    const int coll = base.OpenPath(-1, QStringLiteral("Таблица\\PROPERTY"), true, false);
    base.ReadString(coll, 1, text);
    base.Close();
    return text;
}
