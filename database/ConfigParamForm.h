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
