#pragma once
// Edit masks are written in the system's own syntax ("0" a required digit,
// "9" an optional one, "L" a letter, "!" keep leading blanks, ";1;_" the
// literal and blank fields). Qt reads masks with other letters (its "9" is
// required, "0" optional), so a mask is translated here and only here.
#include <QString>

// The Qt input mask for a mask of ours; empty for an empty mask.
QString QtInputMask(const QString& editMask);
