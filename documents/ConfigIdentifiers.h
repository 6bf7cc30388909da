#pragma once
// Configuration parameters in formulas: a scope of identifiers whose values
// are read from the configuration database when a formula runs, and what
// the opening of that database needs of the later folders (table
// descriptions, stored queries, these identifiers).
#include "evaluator/EvIds.h"

#include <algorithm>
#include <vector>

// An identifier whose value the callback computes at evaluation, kept per
// key so that formulas naming the same parameter many times read it once:
// the key is the designation for the "*_CFG" access functions, the name
// otherwise. The scope that holds it empties the memory when an evaluator
// prepares its scopes.
class TEvIdCfg : public TEvIdMem {
public:
    struct TCfgItem {
        QString Key;
        Calc_Value Value;
    };
    class TCfgList {
    public:
        // The first item whose key equals the text exactly, -1 when none.
        int IndexOf(const QString& key) const;
        void Add(TCfgItem item) { m_items.push_back(std::move(item)); }
        const TCfgItem& Item(int index) const { return m_items.at(std::size_t(index)); }
        int Count() const { return int(m_items.size()); }
        void Clear() { m_items.clear(); }

    private:
        std::vector<TCfgItem> m_items;
    };

    TEvIdCfg(const TEvSId& name, const TEvSId& secondName, quint8 type, TEvCallback callback,
             const QString& description, TEvGroup group)
        : TEvIdMem(name, secondName, type, std::move(callback), description, std::move(group))
    {
    }
    void Calculate(Calc_Value& result, TEvCallArgs& args, int depth, TEvaluate* caller) override;
    TCfgList& Cache() { return m_cache; }

private:
    TCfgList m_cache;
};

// A function scope that keeps, beside its name lookup, the order in which
// its identifiers were registered (the lookup lists them by name).
class TEvIdsInOrder : public TEvIdsBF {
public:
    TEvIdsInOrder() : TEvIdsBF(QString(), QString()) {}
    void Add(TEvId* id) override
    {
        if (id && std::find(m_order.begin(), m_order.end(), id) == m_order.end())
            m_order.push_back(id);
        TEvIdsBF::Add(id);
    }
    const std::vector<TEvId*>& RegisteredIds() const { return m_order; }

private:
    std::vector<TEvId*> m_order;
};

// A scope of configuration identifiers, built like the base-function scope;
// preparing it empties its identifiers' memories.
class TEvIdsCfg : public TEvIdsInOrder {
public:
    void Prepare() override;
};

// Configuration parameters, raising for an unknown designation.
QString ConfigText(const QString& designation);
double ConfigFloat(const QString& designation);
TNullDate ConfigDate(const QString& designation);
bool ConfigBool(const QString& designation);
int ConfigInteger(const QString& designation);

// "c_cfg", "n_cfg", "d_cfg", "b_cfg": the parameters by designation, in a
// scope offered to every evaluator made afterwards; not listed by the
// formula builder.
void RegisterConfigIdentifiers();

// The group of every identifier of the configuration database.
TEvGroup ConfigIdentifierGroup();

void RegisterConfigDBSupport();
void ReleaseConfigDBSupport();
