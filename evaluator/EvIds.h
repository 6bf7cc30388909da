#pragma once
// Scopes: named collections of identifiers that an evaluator searches when a
// formula uses a name and that the formula builder enumerates.
#include "common/KList.h"
#include "evaluator/EvId.h"
#include "evaluator/NumberValue.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TEvIds {
public:
    // An optional extension record, destroyed with the scope.
    class TEvIdsInfo {
    public:
        virtual ~TEvIdsInfo() = default;
    };

    TEvIds(const QString& name, const QString& caption, TEvIdsInfo* info = nullptr);
    TEvIds(const TEvIds&) = delete;
    TEvIds& operator=(const TEvIds&) = delete;

    virtual void Add(TEvId* id) = 0;
    // True when the identifiers handed out are made for each lookup and must
    // go back through TEvId::Release after use.
    virtual bool MakesTempIds() const = 0;
    virtual ~TEvIds();
    // Rewinds and returns the first identifier without consuming it.
    virtual TEvId* First() = 0;
    // The identifier at the cursor, moving on; null at the end.
    virtual TEvId* Next() = 0;
    // Called once before an evaluator's first evaluation.
    virtual void Prepare() {}
    // Evaluators search their scopes in ascending priority.
    virtual qint16 GetPriority() const { return 0; }
    virtual TEvId* Find(const TEvSId& name) = 0;

    // The entry points every caller uses; each keeps the result as current.
    TEvId* FindId(const TEvSId& name);
    TEvId* GetCurrent() const { return m_current; }
    // The scope becomes the identifier's owner.
    void AddId(TEvId* id);
    TEvId* FirstId();
    TEvId* NextId();

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    const QString& GetCaption() const { return m_caption; }
    TEvIdsInfo* GetInfo() const { return m_info.get(); }

private:
    TEvId* m_current = nullptr;
    QString m_name;
    QString m_caption;
    std::unique_ptr<TEvIdsInfo> m_info;
};

// A scope that owns identifiers registered once, found by their Latin or
// localised name. A name taken already stays with the identifier that took it.
class TEvIdsBF : public TEvIds {
public:
    TEvIdsBF(const QString& name, const QString& caption);
    ~TEvIdsBF() override;

    void Add(TEvId* id) override;
    bool MakesTempIds() const override { return false; }
    TEvId* First() override;
    TEvId* Next() override;
    TEvId* Find(const TEvSId& name) override;
    // Changes whenever an identifier is added, and no two scopes ever share
    // one: while it stays, a name found by this class's Find stays found.
    quint64 Generation() const { return m_generation; }

private:
    quint64 m_generation;
    using TNameMap = std::map<QString, TEvId*, TTextByteLess>;
    TNameMap m_latinMap;
    TNameMap m_localMap;
    TNameMap::const_iterator m_cursor;
    std::vector<TEvId*> m_owned;
};

// One scope offered to every evaluator created afterwards.
class TEvFuncItem {
public:
    explicit TEvFuncItem(TEvIdsBF* scope) : m_scope(scope) {}
    TEvFuncItem(const TEvFuncItem&) = delete;
    TEvFuncItem& operator=(const TEvFuncItem&) = delete;
    TEvIdsBF* GetScope() const { return m_scope.get(); }

private:
    std::unique_ptr<TEvIdsBF> m_scope;
};

using TEvFuncList = TTList<TEvFuncItem>;

class TEvIdsList : public TTList<TEvIds> {
public:
    explicit TEvIdsList(bool ownsItems) : TTList<TEvIds>(ownsItems) {}
};

class TEvIdsListAutoDestroyed : public TEvIdsList {
public:
    explicit TEvIdsListAutoDestroyed(bool ownsItems) : TEvIdsList(ownsItems) {}
};
