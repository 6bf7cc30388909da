/*
 * Counts each request, then hands it to the callback a test has set; with none set the answer is
 * false, and the count still goes up.
 */
#pragma once
// The catalogue's editor and list windows answered in code.
#include "reports/ReportWindowsService.h"
#include "reports/XREditModel.h"

#include <functional>

struct TTemplateWindowsDouble : IReportTemplateWindows {
    std::function<bool(TXREditModel&)> Edit;
    std::function<bool(QObject*, TReportMan&, TXRListRequest&)> List;
    int Edited = 0;
    int Listed = 0;
    bool EditTemplate(QObject*, TXREditModel& model) override
    {
        // Counted before the callback runs, so the callback already sees the new number.
        ++Edited;
        return Edit ? Edit(model) : false;
    }
    bool ShowList(QObject* owner, TReportMan& man, TXRListRequest& request) override
    {
        ++Listed;
        return List ? List(owner, man, request) : false;
    }
};
