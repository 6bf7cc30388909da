#pragma once
// Configuration parameters as the common library reads them. The
// configuration database lives in a later folder, which registers its reader
// at start-up (with the declared defaults until the database is open).
#include "common/Service.h"
#include "platform/Exception.h"

#include <QString>

class IConfigParams {
public:
    static QString ServiceName() { return QStringLiteral("Конфигурационные параметры"); }
    virtual ~IConfigParams() = default;
    // The current integer value of a parameter found by designation; false
    // when there is none. A designation declared nowhere raises Exception
    // "Неизвестный конфигурационный параметр: " + designation.
    virtual bool GetInteger(const QString& designation, int& value) = 0;
    virtual bool GetString(const QString& designation, QString& value) = 0;
};

// A designation that neither the program nor the database declares.
class EUnknownConfigParam : public Exception {
public:
    explicit EUnknownConfigParam(const QString& designation)
        : Exception(QStringLiteral("Неизвестный конфигурационный параметр: ") + designation)
    {
    }
};

// Reads through the registered reader; false when it has no value. Without a
// registered reader EServiceMissing is raised.
bool ReadConfigInteger(const QString& designation, int& value);
bool ReadConfigString(const QString& designation, QString& value);

// For a parameter with a documented default: a designation the database
// does not declare takes the default without a word (its other faults
// still raise).
bool ReadConfigIntegerOr(const QString& designation, int& value, int fallback);
bool ReadConfigStringOr(const QString& designation, QString& value, const QString& fallback);
