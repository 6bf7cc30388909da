#pragma once
// The table form of the parameter declarations (table type "CFG"), lent by
// the table-form folder; the first opening of the configuration database
// registers it.
#include "common/Service.h"

#include <QString>

class IConfigParamForm {
public:
    static QString ServiceName() { return QStringLiteral("Табличная форма параметров конфигурации"); }
    virtual ~IConfigParamForm() = default;
    virtual void RegisterParamForm() = 0;
};

// The table form of operation access ("CFG_OPERACCS"), lent by the users
// part; registered at the same first opening, after that of the parameters.
class IOperAccsForm {
public:
    static QString ServiceName() { return QStringLiteral("Табличная форма доступа к операциям"); }
    virtual ~IOperAccsForm() = default;
    virtual void RegisterOperAccsForm() = 0;
};
