/*
 * Restricts a table form to the rows of the working branch through a named server filter that can
 * be switched off and on. The filter is built once per data set, and only for a described table
 * that has the branch field and is not common to all branches.
 */
#include "tableforms/BranchFilter.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "tableforms/TfMan.h"
#include "tables/BranchStamp.h"
#include "tables/XTable.h"

namespace {

// A code of digits goes in as a number; any other text as a literal, never
// as SQL of its own.
QString BranchCodeSql(const QString& code)
{
    // " 12 " gives 12 and "A1" gives a literal. Digits too long for 64 bits fail the conversion
    // and become a literal too.
    const QString trimmed = code.trimmed();
    bool number = false;
    trimmed.toLongLong(&number);
    return number ? trimmed : FmtSQL(TMValue(code));
}

}  // namespace

void TTfMan::SetBranchFilter(TXTable& dataSet)
{
    const QString name = QLatin1String(kBranchServerFilter);
    if (TServFilter* filter = dataSet.ServFilters.Find(name)) {
        // A filter already there is only switched on; its condition stays as first built.
        filter->Active = true;
        return;
    }
    ITableFormBranches& branches = TService<ITableFormBranches>::Get();
    const TTblInfoBase* info = dataSet.GetTblInfo();
    if (!branches.Enabled() || !info || !info->FindField(QLatin1String(kBranchField)) ||
        branches.IsCommonTable(info->Alias))
        return;
    const QString code = branches.CurrentBranchCode();
    if (code == QLatin1String("*"))
        return;
    TServFilter* filter = dataSet.ServFilters.Find(name, true);
    filter->Condition = QStringLiteral("MAIN.") + QLatin1String(kBranchField) + u'=' + BranchCodeSql(code);
    filter->Active = true;
    branches.HideBranchColumns(dataSet);
}

void TTfMan::ClearBranchFilter(TXTable& dataSet)
{
    if (TServFilter* filter = dataSet.ServFilters.Find(QLatin1String(kBranchServerFilter)))
        filter->Active = false;
}
