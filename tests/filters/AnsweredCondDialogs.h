#pragma once
// The condition dialogs' windows answered in code: each showing runs the
// test's function over the filled logic.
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
