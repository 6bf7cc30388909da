#pragma once
// The condition dialogs' windows answered in code: each showing runs the
// test's function over the filled logic.
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "filters/CondDialogs.h"

#include <functional>

class TAnsweredCondDialogs : public ICondDialogs {
public:
    int Interrupted = 0; // the answer to the question of an interrupted filter
    int Asked = 0;
    std::function<int(TCondDialog&)> Cond;
    std::function<int(TCondColorDialog&)> Color;
    int AskInterrupted() override
    {
        ++Asked;
        return Interrupted;
    }
    int ShowCondForm(TCondDialog& d) override { return Cond ? Cond(d) : IDCANCEL; }
    int ShowColorForm(TCondColorDialog& d) override { return Color ? Color(d) : IDCANCEL; }
};

// Confirms the dialog as its OK button does.
inline int ConfirmCondDialog(TCondDialog& d)
{
    int result = IDCANCEL;
    return d.Confirm(result) ? result : IDCANCEL;
}

// The configuration parameters of the filtering run: "cfg_FiltCallbk" and
// "cfg_FiltRecs" as the test sets them.
class TFilterCallbackParams : public IConfigParams {
public:
    explicit TFilterCallbackParams(int records = 0) : Records(records) {}
    int Records;
    bool GetInteger(const QString& designation, int& value) override
    {
        value = designation == QStringLiteral("cfg_FiltCallbk") ? (Records ? 1 : 0) : Records;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};
