#pragma once
// The one rule for files that procedures name: plain files only, named
// without "..", so that a text from outside reaches no folder, device or
// file above the one it names.
#include <QString>

// The cleaned path; raises "Недопустимое имя файла" for a name with ".."
// or one that exists and is no plain file, and "Файл ... не найден" for a
// missing file unless it may be missing (a file about to be written).
QString CheckedBlobPath(const QString& path, bool mayBeMissing);
