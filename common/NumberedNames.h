#pragma once
// Fresh names next to existing ones: a base name followed by the next free
// number (the highest number already used after that base, plus one).
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

// The name at an index from 0 to count - 1.
using TNameSource = std::function<QString(int index)>;

// Trailing digits of the base are not part of it; the suffix (when given) is
// cut from the base and from every listed name before comparing and put back
// after the number. With numberOnlyWhenTaken and no listed name starting with
// the base, no number is added.
QString MakeNumberedName(const TNameSource& source, int count, const QString& baseName, bool numberOnlyWhenTaken,
                         bool caseInsensitive, const QString& suffix);
// Names compared with case, no suffix.
QString MakeNumberedName(const TNameSource& source, int count, const QString& baseName, bool numberOnlyWhenTaken);
QString MakeNumberedName(const QStringList& names, const QString& baseName, bool numberOnlyWhenTaken,
                         bool caseInsensitive = false, const QString& suffix = QString());

// A path in the same folder whose name does not clash with the files there
// (compared without regard to case), keeping the path's extension. With
// docOnly only "*.doc" files are looked at. A file of the proposed name is
// never returned.
QString MakeUniqueFileName(const QString& path, QDir::Filters attributes = QDir::Files | QDir::Hidden | QDir::System,
                           bool docOnly = false, const QString& suffix = QString());
