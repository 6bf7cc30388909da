#pragma once
// Opening a DAT file of descriptions with an error in place of a false
// answer: a catalogue must never take a file that did not open for one
// without descriptions, nor start writing into a file it may not change.
#include "configbase/ConfigBase.h"

#include <QString>

struct TDatOpenMode {
    QString Kind;             // the file's type code: checked, and it names the contents in messages
    bool CheckKind = true;    // refuse a file of another kind
    bool ReadOnly = false;    // open for reading only
    bool Create = false;      // create a missing file
    int Threshold = 0;        // files whose own priority is below it open read-only
    bool ForWriting = false;  // refuse a file that opened read-only
};

// A file that does not exist or cannot be read raises EConfigBase naming it
// ("Не могу открыть файл с описаниями ...:\n" + path); one the store refused
// (damaged, of another kind, or missing and not to be made) it has reported
// itself, and the open ends with a silent abort. For writing, a file that opened read-only (read-only on
// disk, or of a priority below the threshold) raises before anything is
// written.
void OpenDatFile(TConfigBase& base, const QString& path, const TDatOpenMode& mode);

// The text of a file that cannot be opened, in the store's words.
QString DatOpenErrorText(const QString& path, const QString& kind);
