/*
 * Adjusts given size limits so that a designed size fits them.
 */
#include "screenforms/FormSizeLimits.h"

namespace {

void Fit(qint32& minimum, qint32& maximum, qint32 size)
{
    // Must come first: for 300/300 and size 400 the tests below give 300/400.
    if (minimum != 0 && minimum == maximum) {
        minimum = maximum = size;
        return;
    }
    if (minimum != 0 && size < minimum)
        minimum = size;
    if (maximum != 0 && maximum < size)
        maximum = size;
}

} // namespace

void TFormSizeLimits::FitSize(qint32 width, qint32 height)
{
    if (MinWidth < 0)
        return;
    Fit(MinWidth, MaxWidth, width);
    Fit(MinHeight, MaxHeight, height);
}
