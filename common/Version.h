#pragma once
// The program version number: major × 256 + minor, the minor part 1 to 255.
// A DAT file carries only the minor part as its version byte.
#include "common/Service.h"

#include <QString>

// "10.86" gives 2646. A malformed text shows "Неверно задан номер версии
// программы: ..." and tells the application to end; the result is then 0.
int ParseVersion(const QString& text);
// 2646 gives "10.86"; a number whose minor part is 0 gives "нет".
QString VersionToText(int version);

// The version text the program checks DAT files against ("10.86"). Start-up
// lends the program's, set from ProgramVersionOfBuild(); the batch
// operations change it to the version of the system's catalogue. A test
// lends its own for a scope (TServiceScope).
struct TProgramVersion {
    static QString ServiceName() { return QStringLiteral("Версия программы"); }
    static constexpr bool Optional = true;

    QString ProgramVersionText;
};
// The lent text; empty when none is lent.
QString ProgramVersionText();
// Changes the lent text; EServiceMissing when none is lent.
void SetProgramVersionText(const QString& text);
// The version this program was built as: the project's own version number.
QString ProgramVersionOfBuild();
