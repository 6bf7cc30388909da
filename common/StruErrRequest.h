#pragma once
// The question of a table whose structure differs from its description:
// the window library shows the structure error window; without it (the
// automatic mode) the table is left as it is.
#include "common/Service.h"

#include <QStringList>

struct TStruErrQuestion {
    QString Caption;
    QStringList Differences;
    // Cleared when the table may not be changed.
    bool AllowRestructure = true;
};

class IStruErrRequest : public IHook<bool, const TStruErrQuestion&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно ошибки структуры таблицы"); }
    static constexpr bool Optional = true;
};
using TStruErrRequestScope = THookScope<IStruErrRequest>;

// True when the user asks for the table's structure to be changed.
inline bool AskTableStructureChange(const TStruErrQuestion& question)
{
    IStruErrRequest* request = TService<IStruErrRequest>::Find();
    return request && request->Call(question);
}
