#pragma once
// A static table of coded texts (a code and its name); the table ends with
// an entry whose text is null.
#include <QtGlobal>

struct TCodeText {
    qint32 Code;
    const char* Text;  // UTF-8
};
