#pragma once
// Configuration parameters answered from a map: a designation without a
// value has none; an integer that does not read is no value either.
#include "common/ConfigAccess.h"

#include <QString>
#include <QStringList>

#include <map>

class TConfigParamsDouble : public IConfigParams {
public:
    bool GetInteger(const QString& designation, int& value) override
    {
        if (Undeclared.contains(designation))
            throw EUnknownConfigParam(designation);
        auto it = Values.find(designation);
        if (it == Values.end())
            return false;
        bool ok = false;
        const int read = it->second.toInt(&ok);
        if (ok)
            value = read;
        return ok;
    }
    bool GetString(const QString& designation, QString& value) override
    {
        if (Undeclared.contains(designation))
            throw EUnknownConfigParam(designation);
        auto it = Values.find(designation);
        if (it == Values.end())
            return false;
        value = it->second;
        return true;
    }
    std::map<QString, QString> Values;
    // Designations the database declares nowhere: they raise as it does.
    QStringList Undeclared;
};
