#pragma once
// The data-set scope: the fields of registered data sets as formula names,
// a field alone meaning the default data set's, "KEY.NAME" naming the data
// set filed under KEY. Each name found gets a new field identifier that
// reads the field's current value when the formula runs.
#include "evaluator/EvIds.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TTblField;
class TTblInfo;
class TXTable;

// One registered data set; owned by the scope.
struct TDSInfo {
    TDataSet* DataSet = nullptr;
    TXTable* Table = nullptr;
    // An alias entry's description, loaded on first need, and the table
    // opened on the first value asked of it.
    std::shared_ptr<TTblInfo> TblInfo;
    std::shared_ptr<TXTable> OwnTable;
    QString Name;
    quint8 Lookup = 0;
};

class TEvIdsDB : public TEvIds {
public:
    explicit TEvIdsDB(const QString& name);
    TEvIdsDB(TDataSet* dataSet, const QString& alias, const QString& name, bool lookup);
    // The table under its own alias.
    TEvIdsDB(TXTable* table, const QString& name, bool lookup);
    ~TEvIdsDB() override;

    void Add(TEvId*) override {}
    bool MakesTempIds() const override { return true; }
    TEvId* First() override;
    TEvId* Next() override;
    qint16 GetPriority() const override { return 100; }
    TEvId* Find(const TEvSId& name) override;

    // Files the data set under the key of the alias and makes it the
    // default; a key taken keeps its earlier entry.
    virtual void AddDataSet(TDataSet* dataSet, const TEvSId& alias, bool lookup);
    virtual void AddTable(TXTable* table);
    // A table known by its alias only: its description is read from the
    // table catalogue when a name is looked up, the table opened when a
    // value is asked.
    virtual void AddAlias(const QString& alias);
    // Loads the description of an alias entry; the catalogue's error passes.
    static void LoadDescription(TDSInfo& entry);
    TDSInfo* FindEntry(const QString& key) const;
    void SelectDataSet(const QString& alias);
    TDSInfo* Default() const { return m_default; }

    // The file-name part of the alias without extension, upper-cased.
    static QString KeyOfAlias(const QString& alias);
    // The key of the first entry holding the data set; empty when none.
    QString KeyOfDataSet(const TDataSet* dataSet) const;

protected:
    // Files the entry of the key under another key; false when none.
    bool RekeyEntry(const QString& oldKey, const QString& newKey);

private:
    TEvId* AtCursor();
    std::map<QString, TDSInfo*> m_entries;
    std::vector<std::unique_ptr<TDSInfo>> m_owned;
    TDSInfo* m_default = nullptr;
    std::map<QString, TDSInfo*>::const_iterator m_cursor;
    int m_fieldIndex = 0;
};

// One field of a registered data set.
class TEvIdDB : public TEvId {
public:
    TEvIdDB(TField* field, TDSInfo* entry, TEvIdsDB* scope);
    // A field known from the entry's description only.
    TEvIdDB(const TTblField* description, TDSInfo* entry, TEvIdsDB* scope);

    TEvSId GetLocalName() const override;
    TEvSId GetName() const override;
    QString GetDescription() const override;
    TEvGroup GetGroup() const override;
    int GetArgCount() const override { return 0; }
    void AddArg(const TEvCallArg&) override {}
    TEvCallArg GetArg(int) const override { return TEvCallArg(); }
    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    quint8 GetType() const override;

    TField* Field;
    const TTblField* FieldDesc = nullptr;
    quint8 Lookup = 0;
    TDSInfo* Entry;

private:
    QString QualifiedName() const;
};
