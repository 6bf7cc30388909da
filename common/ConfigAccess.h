#pragma once
// Configuration parameters as the common library reads them. The
// configuration database lives in a later subsystem, which registers its
// reader here at start-up; until then nothing is registered and callers take
// their documented defaults.
#include <QString>

#include <memory>

class IConfigParams {
public:
    virtual ~IConfigParams() = default;
    // The current integer value of a parameter found by designation; false
    // when there is none. A designation declared nowhere raises Exception
    // "Неизвестный конфигурационный параметр: " + designation.
    virtual bool GetInteger(const QString& designation, int& value) = 0;
    virtual bool GetString(const QString& designation, QString& value) = 0;
};

// Installs the reader (null removes it).
void SetConfigParams(std::shared_ptr<IConfigParams> params);
IConfigParams* ConfigParams();

// Reads through the registered reader; false when none is registered or it
// has no value.
bool ReadConfigInteger(const QString& designation, int& value);
bool ReadConfigString(const QString& designation, QString& value);
