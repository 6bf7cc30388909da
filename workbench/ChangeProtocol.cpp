// The update protocol built from the change list, and the two handlers that
// show or save it.
#include "workbench/CompareServices.h"
#include "workbench/Workbench.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <vector>

// Starts from an empty protocol and lists all changes again, so repeated calls do not double the
// lines.
void TWorkbench::BuildChangeReport()
{
    Protocol.clear();
    Protocol << QStringLiteral("--- ") + Caption + QStringLiteral(" ---") << QString()
             << QStringLiteral("Новая версия - ") + NewPath << QStringLiteral("Обновляемая версия - ") + CurPath
             << QString(75, QLatin1Char('-')) << QStringLiteral("Перечень измененных объектов и свойств") << QString();
    Protocol << Changes.ReportLines();
}

void TWorkbench::ProtocolCommand()
{
    // With no changes the protocol is shown as it stands; rebuilding would replace its text with
    // bare headings.
    if (!Changes.IsEmpty())
        BuildChangeReport();
    ShowProtocol(Protocol, Caption, false, 0, Owner);
}

bool TWorkbench::MayClose()
{
    // Nothing is asked when the protocol is switched off, or when it has at most four lines and no
    // change was recorded.
    if (!TCompareRules::MasterProt() || (Protocol.size() <= 4 && Changes.IsEmpty()))
        return true;
    switch (ShowMessageBox(QStringLiteral("Сохранить протокол обновления в файле?"), QString(),
                           MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        if (!Changes.IsEmpty())
            BuildChangeReport();
        // After Yes, the result of ShowProtocol decides whether the window may close.
        return ShowProtocol(Protocol, Caption, true, 0, Owner);
    case IDNO:
        return true;
    // Cancel, like any other answer, keeps the window open.
    default:
        return false;
    }
}
