// The branch column of a table form that shows one branch only: the column
// tells nothing there, and a condition on it would fight the branch filter.
#include "admin/AdminServices.h"
#include "admin/BranchData.h"
#include "filters/CondGroup.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include <QString>
#include <QStringList>

namespace {

// Spaces around the name and its case are ignored, because column descriptions are matched as they
// were typed.
bool IsBranchName(const QString& name)
{
    return name.trimmed().compare(QLatin1String(kBranchField), Qt::CaseInsensitive) == 0;
}

// Items on one of the names go, visited from the last.
void DropBranchConditions(TCondGroup* group, const QStringList& names)
{
    if (!group)
        return;
    // Deleting item i shifts only the items after it, so going downwards neither skips an item nor
    // runs past the end. After a deletion the inner loop must stop, since the item whose names it
    // was reading is gone.
    for (int i = group->Count() - 1; i >= 0; --i) {
        for (const QString& field : group->GetItem(i)->FieldNameList()) {
            if (names.contains(field, Qt::CaseInsensitive)) {
                group->Delete(i);
                break;
            }
        }
    }
}

// What the table forms ask of the branch access.
class TTableFormBranches : public ITableFormBranches {
public:
    bool Enabled() override { return TBranchData::GetInstance().IsEnabled(); }
    QString CurrentBranchCode() override { return GetCurrentBranchCode(); }
    bool IsCommonTable(const QString& tableAlias) override { return TBranchData::IsCommonTable(tableAlias); }
    void HideBranchColumns(TXTable& dataSet) override { TBranchData::GetInstance().HideBranchColumns(&dataSet); }
};
// Registered by address, so it has static lifetime and stays valid between the register and
// release calls.
TTableFormBranches g_tableFormBranches;

}  // namespace

void RegisterTableFormBranches()
{
    TService<ITableFormBranches>::Register(&g_tableFormBranches);
}

void ReleaseTableFormBranches()
{
    TService<ITableFormBranches>::Unregister(&g_tableFormBranches);
}

void TBranchData::HideBranchColumns(TXTable* dataSet)
{
    // A data set without an owner form, or a form without its description, has no columns to hide
    // and is left alone.
    if (!dataSet || !dataSet->OwnerForm || !dataSet->OwnerForm->TfInfo)
        return;
    TTfInfo& form = *dataSet->OwnerForm->TfInfo;
    QStringList names{QLatin1String(kBranchField)};
    for (const auto& column : form.Columns) {
        // A column of kind 0 is matched by its own field, one of kind 2 by the key field it
        // decodes.
        const bool shown = column->ColumnKind == 0 && IsBranchName(column->FieldName);
        const bool decoded = column->ColumnKind == 2 && IsBranchName(column->KeyFields);
        if (!shown && !decoded)
            continue;
        column->LookupVisible = false;
        column->HiddenInEdit = true;
        // A condition may also name the decoded text instead of the code, so that result field
        // joins the names whose conditions are dropped below.
        if (decoded && !column->LookupResultField.trimmed().isEmpty())
            names << column->LookupResultField.trimmed();
    }
    DropBranchConditions(&form.Conds, names);
    DropBranchConditions(&dataSet->FilterGroup, names);
    DropBranchConditions(&dataSet->SearchGroup, names);
    DropBranchConditions(&dataSet->InitialGroup, names);
    // A null colour group is passed over by the check in DropBranchConditions.
    for (int i = 0; i < 16; ++i)
        DropBranchConditions(dataSet->GetColorGroup(i), names);
}
