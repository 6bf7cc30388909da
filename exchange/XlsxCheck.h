#pragma once
// A written .xlsx archive read back whole: a part the writing library cut
// short still leaves a valid archive, so each part is inflated, its size and
// sum compared with the directory, and its root element seen closed.
#include <QString>

// Empty when the archive is sound, else the cause in the user's words.
QString CheckXlsxArchive(const QString& path);
