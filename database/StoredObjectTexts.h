#pragma once
// The CREATE texts of triggers and stored objects live in the query
// catalogues over "trigger.dat" and "proc.dat", which the queries folder
// keeps; the server objects read them through this service.
#include "common/Service.h"

#include <QString>

class IStoredObjectTexts {
public:
    static QString ServiceName() { return QStringLiteral("Тексты триггеров и серверных объектов"); }
    virtual ~IStoredObjectTexts() = default;
    // The SQL text of the description of the name; empty when there is none.
    virtual QString TriggerText(const QString& name) = 0;
    virtual QString ProcedureText(const QString& name) = 0;
};
