#pragma once
#include <QString>

// Hands the tool's frame the DAT paths of a configuration at start-up, and
// frees them with the private folder at the end.
void RegisterDatPathServices();
void ReleaseDatPathServices();

// What the tool says when a configuration's "PRIORITY.DAT" is missing: the
// configuration cannot be used, the program itself goes on.
QString PriorityMissingText(const QString& path);
