#include "printforms/PrtMasob.h"

#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

TPrtMasob::TPrtMasob() = default;

TPrtMasob::TPrtMasob(const TPrtMasob& other)
    : TMasOb(other), Name(other.Name), Extra1(other.Extra1), Extra2(other.Extra2)
{
    // The copy reads no rows of its own until it opens them.
    SetDataSet(nullptr);
}

TPrtMasob::TPrtMasob(const QString& baseName, const QString& name, const QString& extra1, const QString& extra2)
    : TMasOb(baseName), Name(name), Extra1(extra1), Extra2(extra2)
{
}

TPrtMasob::~TPrtMasob()
{
    // The data set goes before the form description it was configured from.
    if (GetDataSet() == m_dataSet.get())
        SetDataSet(nullptr);
    m_dataSet.reset();
    m_tfInfo.reset();
}

void TPrtMasob::OpenDataSet(bool open)
{
    // Declared first, freed last: the data set is configured from it.
    std::unique_ptr<TTfInfo> form;
    auto table = std::make_unique<TXTable>();
    if (TfAlias.isEmpty()) {
        table->LoadTableAlias(TableAlias);
    } else {
        form = std::make_unique<TTfInfo>();
        GlobalTfMan().LoadTfInfo(TfAlias, *form, false, true, true);
        SetTfInfo(*table, form.get());
    }
    table->SetPrimaryKeyRequired(false);
    if (open)
        table->Open();
    if (GetDataSet() == m_dataSet.get())
        SetDataSet(nullptr);
    m_dataSet = std::move(table);
    m_tfInfo = std::move(form);
    TfInfo = m_tfInfo.get();
    SetDataSet(m_dataSet.get());
}

TPrtMasob* TTovsList::FindByName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) && Items(i)->Name == name)
            return Items(i);
    return nullptr;
}
