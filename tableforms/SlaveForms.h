#pragma once
// Slave (detail) table forms opened by a master's tool button: each shows
// the rows whose key fields equal those of the master's current row,
// follows that row, refuses new rows while the master row is unsaved and may
// take its caption from a formula over the master row. The master's grid
// keeps the list of the slaves it opened.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TSlaveTFList;
class TTfCom;
class TTfToolItem;
class TXTable;

inline const QString DeletedSlaveAlias = QStringLiteral("-deleted-");

// The two key lists of a button, refused with a message naming it when
// either is empty, their lengths differ or they name more than four pairs.
struct TSlaveKeys {
    QStringList Master, Slave;
};
TSlaveKeys SplitSlaveKeys(const TTfToolItem& button);

class TSlaveTF {
public:
    TSlaveTF(TSlaveTFList* list, TTfCom* component, const TTfToolItem* button, TXTable* master);
    ~TSlaveTF();
    TSlaveTF(const TSlaveTF&) = delete;
    TSlaveTF& operator=(const TSlaveTF&) = delete;

    TTfCom* Component() const { return m_component.data(); }
    QString GetAlias() const;
    // Brings a shown slave window to the front; false when it is gone or hidden.
    bool Activate() const;
    bool KeysChanged() const;
    void ApplyKeys(bool withNames);
    void UpdateCaption();
    // The value of master key n: the field's text, a fresh GUID for an
    // empty GUID field, or the expression's result over the master row.
    QString MasterKeyValue(int n) const;
    void SaveSlaveChanges();
    // Whether the slave's window is shown.
    bool Visible() const;

    // After the window opened: the component's end releases the entry.
    void InstallRelease();
    // The handlers installed on the slave's component and data set.
    void LinkOnInit(TTfCom* component);
    void LinkFormCreate(QObject* form);
    void CheckNewRecord(TDataSet* dataSet);
    void Release(TTfCom* component);

    QStringList MasterKeys, SlaveKeys;
    QString CaptionFormula;

private:
    TSlaveTFList* m_list;
    QPointer<TTfCom> m_component;
    const TTfToolItem* m_button;
    TXTable* m_master;
    std::function<void(TTfCom*)> m_savedInit;
    std::function<void(QObject*)> m_savedFormCreate;
    std::function<void(TDataSet*)> m_savedNewRecord;
    bool m_initInstalled = false, m_newRecordInstalled = false, m_releaseInstalled = false;
    QString Evaluate(const QString& formula) const;
    QString MasterCaption() const;
    void PutHandlersBack(TTfCom* component);
};

class TSlaveTFList {
public:
    TSlaveTF* AddSlave(TTfCom* component, const TTfToolItem* button, TXTable* master);
    // From the last entry back; entries whose component went are removed on
    // the way.
    TSlaveTF* FindSlave(const QString& alias);
    void FollowMaster();
    bool CanCloseSlaves();
    void CloseSlaves();
    void Remove(TSlaveTF* slave);
    int Count() const { return int(m_items.size()); }
    TSlaveTF* GetItem(int index) const { return m_items[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TSlaveTF>> m_items;
};
