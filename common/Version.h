#pragma once
// The program version number: major × 256 + minor, the minor part 1 to 255.
// A DAT file carries only the minor part as its version byte.
#include <QString>

// "10.86" gives 2646. A malformed text shows "Неверно задан номер версии
// программы: ..." and tells the application to end; the result is then 0.
int ParseVersion(const QString& text);
// 2646 gives "10.86"; a number whose minor part is 0 gives "нет".
QString VersionToText(int version);

// The version text the program checks DAT files against ("10.86"); set
// from ProgramVersionOfBuild() at start-up, changed by the batch operations
// to the version of the system's catalogue.
extern QString ProgramVersionText;
// The version this program was built as: the project's own version number.
QString ProgramVersionOfBuild();
