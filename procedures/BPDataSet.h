#pragma once
// The procedure class "SQL": an object over a data set, with members that
// move through its records, edit and post them, and read and write fields;
// binding gives it one property per field, "Fields" and "@Temp".
#include "procedures/BPObject.h"

#include <memory>

class TDataSet;

// Watches a data set that another object owns: Get() gives none once it
// was destroyed (its life token expires with it).
class TDataSetWatch {
public:
    TDataSetWatch() = default;
    explicit TDataSetWatch(TDataSet* dataSet) { Reset(dataSet); }
    ~TDataSetWatch() { Reset(nullptr); }
    TDataSetWatch(const TDataSetWatch&) = delete;
    TDataSetWatch& operator=(const TDataSetWatch&) = delete;

    void Reset(TDataSet* dataSet);
    TDataSet* Get() const { return m_alive.expired() ? nullptr : m_dataSet; }
    // A data set was given and is gone now.
    bool Gone() const { return m_dataSet && m_alive.expired(); }

private:
    TDataSet* m_dataSet = nullptr;
    std::weak_ptr<const void> m_alive;
};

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

    // The data set while it lives: none once it was destroyed under the
    // object (a form closed while its procedure keeps the object).
    TDataSet* DataSet() const { return m_watch.Get(); }
    // The object was given a data set that is gone now.
    bool DataSetGone() const { return m_watch.Gone(); }
    // A data set that another object owns.
    void SetDataSet(TDataSet* dataSet);
    // A data set the object owns: closed and freed with it.
    void TakeDataSet(std::unique_ptr<TDataSet> dataSet);
    bool OwnsDataSet() const { return m_own != nullptr; }

    bool CloseOnDestroy = false;
    const std::shared_ptr<TDataSetLink>& Link() const { return m_link; }

private:
    std::unique_ptr<TDataSet> m_own;
    // Declared after the owned data set: it lets go of it first.
    TDataSetWatch m_watch;
    std::shared_ptr<TDataSetLink> m_link = std::make_shared<TDataSetLink>();
};

// The procedure error "Источник данных закрыт" unless the data set is open.
void CheckDataSetOpen(const TDataSet* dataSet);
[[noreturn]] void RaiseDataSetClosed();
// The object's data set: "Источник данных закрыт" when it is gone, a
// parameter error when the object never had one.
TDataSet& DataSetOfObject(const BP_DataSet& object);

// Opens the object's data set when closed and gives the object its field
// members, "Fields", for a table data set "TableName" and "DataBase", and
// "@Temp". Nothing happens without a data set.
void BindDataSetMembers(BP_DataSet* object);

// The statement "LoadBlob": the file's bytes into the BLOB or memo field of
// the data set, which must be open; a file that is not there is "Файл <name>
// не найден", one that cannot be read is refused naming it and the cause.
void LoadBlob(TDataSet& dataSet, const QString& fieldName, const QString& fileName);

// The storage object of a data set kept in the global constant list while
// the data set stays open; null when the data set has none.
TClsObject* DataSetStorage(const TDataSet* dataSet);
