#pragma once
// The value history of query parameters, kept by the print forms, which
// come later in the build and lend it at start-up. Without a lender the
// parameter dialog works without history.
#include "common/Service.h"

#include <QString>

class QWidget;

class IQueryParamHistory {
public:
    static QString ServiceName() { return QStringLiteral("История значений параметров запросов"); }
    static constexpr bool Optional = true;
    virtual ~IQueryParamHistory() = default;
    // Whether entered values are remembered at all.
    virtual bool IsOn() = 0;
    // The latest value of the query's parameter and the number of values
    // kept; false when the history cannot be used.
    virtual bool Load(const QString& queryAlias, const QString& param, QString& latest, int& count) = 0;
    // The value the user picks, starting from the present one.
    virtual QString Pick(QWidget* owner, const QString& queryAlias, const QString& param, const QString& value) = 0;
    virtual void Add(const QString& queryAlias, const QString& param, const QString& value) = 0;
};
