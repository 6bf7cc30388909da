/*
 * Publishes two services that other code looks up through TService: field questions about a table
 * data set, and the condition dialog over a filter group. Both service objects live as long as the
 * program and are registered by address, so the release has to pass the same addresses that the
 * registration did.
 */
#include "tables/XTableServices.h"

#include "common/FieldAccess.h"
#include "common/Service.h"
#include "dataset/XTableError.h"
#include "filters/CondGroup.h"
#include "tables/XTable.h"
#include "tables/XTableTotals.h"

namespace {

class TXTableAccess : public IXTableAccess {
public:
    TField* FieldByAlias(TXTable& table, const QString& alias) override { return table.FieldByAlias(alias); }

    // The result tells whether the question applies: a field of another kind of data set gives
    // false and leaves notNull untouched. A table field without a description raises an error
    // instead.
    bool DescriptionNotNull(const TField& field, bool& notNull) override
    {
        const auto* table = dynamic_cast<const TXTable*>(field.DataSet());
        if (!table)
            return false;
        const TTblField* described = table->GetTblField(&field);
        if (!described)
            throw EXTableError::ResFmt(table->TableName, field.FieldName(), XTS_NoTableField);
        notNull = described->NotNull;
        return true;
    }

    // Table-form controls are not among the owners a data set knows yet.
    TDataSource* OwnerControlSource(TDataSet&) override { return nullptr; }
};

TXTableAccess g_access;

// The condition dialog over a group of the data set, without a value
// chooser of its own.
TFunctionHook<ICondGroupEdit> g_condGroupEdit([](TCondGroup& group, const QString& store, const QString& section,
                                                 TDataSet* dataSet, bool noTextOps, bool isFilter) {
    return group.Edit(store, section, noTextOps, isFilter, dataSet, nullptr);
});

}  // namespace

void RegisterXTableServices()
{
    TService<IXTableAccess>::Register(&g_access);
    TService<ICondGroupEdit>::Register(&g_condGroupEdit);
}

void ReleaseXTableServices()
{
    TService<IXTableAccess>::Unregister(&g_access);
    TService<ICondGroupEdit>::Unregister(&g_condGroupEdit);
}
