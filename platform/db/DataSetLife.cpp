#include "platform/db/DataSetLife.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace {

// Data sets live on the lookup thread too: the table is locked, and a dying
// data set looks at it only once some token was handed out.
struct TLifeTokens {
    std::mutex Lock;
    QHash<const TDataSet*, std::shared_ptr<const char>> Tokens;
    std::atomic<int> Count{0};
};

TLifeTokens& Tokens()
{
    static TLifeTokens tokens;
    return tokens;
}

}  // namespace

std::weak_ptr<const void> DataSetLifeToken(const TDataSet* dataSet)
{
    if (!dataSet)
        return {};
    TLifeTokens& t = Tokens();
    const std::lock_guard<std::mutex> guard(t.Lock);
    auto it = t.Tokens.find(dataSet);
    if (it == t.Tokens.end()) {
        it = t.Tokens.insert(dataSet, std::make_shared<const char>(0));
        t.Count.store(int(t.Tokens.size()));
    }
    return it.value();
}

void ExpireDataSetLifeToken(const TDataSet* dataSet)
{
    TLifeTokens& t = Tokens();
    if (t.Count.load() == 0)
        return;
    std::shared_ptr<const char> dying;
    {
        const std::lock_guard<std::mutex> guard(t.Lock);
        dying = t.Tokens.take(dataSet);
        t.Count.store(int(t.Tokens.size()));
    }
}
