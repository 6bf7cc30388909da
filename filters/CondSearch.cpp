#include "filters/CondSearch.h"

#include "filters/CondMatch.h"

bool SearchRecords(TDataSet& dataSet, TCondGroup& group, bool first)
{
    const TBookmark start = dataSet.GetBookmark();
    if (first)
        dataSet.First();
    else
        dataSet.Next();
    // A next search at the last record finds the end at once.
    for (; !dataSet.Eof(); dataSet.Next())
        if (MatchRecord(group, false))
            return true;
    if (dataSet.BookmarkValid(start))
        dataSet.GotoBookmark(start);
    return false;
}
