#pragma once
// The procedure class "SQL": an object over a data set, with members that
// move through its records, edit and post them, and read and write fields;
// binding gives it one property per field, "Fields" and "@Temp".
#include "procedures/BPObject.h"

#include <memory>

class TDataSet;

class BP_DataSet;
// The data-set object as its field objects and fields collection see it:
// emptied when the object dies, so that a procedure keeping one of them
// after that gets an error instead of a dead object.
struct TDataSetLink {
    BP_DataSet* Object = nullptr;
};

class BP_DataSet : public TClsObject {
public:
    BP_DataSet();
    ~BP_DataSet() override;

    // Null once a data set that another object owns has been destroyed.
    TDataSet* DataSet() const { return DataSetGone() ? nullptr : m_dataSet; }
    // A data set that another object owns; the object watches it die.
    void SetDataSet(TDataSet* dataSet);
    bool DataSetGone() const { return m_watched && m_alive.expired(); }
    // A data set the object owns: closed and freed with it.
    void TakeDataSet(std::unique_ptr<TDataSet> dataSet);
    bool OwnsDataSet() const { return m_own != nullptr; }

    bool CloseOnDestroy = false;
    const std::shared_ptr<TDataSetLink>& Link() const { return m_link; }

private:
    TDataSet* m_dataSet = nullptr;
    bool m_watched = false;
    std::weak_ptr<const void> m_alive;
    std::unique_ptr<TDataSet> m_own;
    std::shared_ptr<TDataSetLink> m_link = std::make_shared<TDataSetLink>();
};

// The procedure error "Источник данных закрыт" unless the data set is open.
void CheckDataSetOpen(const TDataSet* dataSet);
// The object's data set; "Источник данных закрыт" when it has been
// destroyed, a parameter error when the object never had one.
TDataSet& DataSetOfObject(const BP_DataSet& object);

// Opens the object's data set when closed and gives the object its field
// members, "Fields", for a table data set "TableName" and "DataBase", and
// "@Temp". Nothing happens without a data set.
void BindDataSetMembers(BP_DataSet* object);

// The storage object of a data set kept in the global constant list while
// the data set stays open; null when the data set has none.
TClsObject* DataSetStorage(const TDataSet* dataSet);
