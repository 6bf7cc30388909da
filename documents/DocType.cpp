#include "documents/DocType.h"

void TReeInfo::Clear(bool everything)
{
    if (everything) {
        TReeInfo empty;
        *this = empty;
        return;
    }
    TIP = SROK_XR = N_POS = COPIES = WHERE_OPL = WHERE_BOOK = SKL_OTN = USA_OTN = TYP_OSN = VOZM_GUR = S_VKURS = 0;
    CounterId = CounterBranch = MaxNumberLength = 0;
    LatestCounterDate.Clear();
}
