#pragma once
// The size limits of a form: -1 when not given, 0 for no limit in that
// direction.
#include <QtGlobal>

struct TFormSizeLimits {
    qint32 MinWidth = -1;
    qint32 MinHeight = -1;
    qint32 MaxWidth = -1;
    qint32 MaxHeight = -1;

    void Init() { MinWidth = MinHeight = MaxWidth = MaxHeight = -1; }
    // Widens the limits so that the designed size fits them; a fixed size
    // (minimum equal to maximum) becomes the designed one. Nothing when the
    // limits are not given.
    void FitSize(qint32 width, qint32 height);
    bool operator==(const TFormSizeLimits&) const = default;
};
