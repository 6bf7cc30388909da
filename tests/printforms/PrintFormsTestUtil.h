/*
 * Answers configuration queries from an in-memory map and, while a store object lives, installs
 * that map as the configuration service.
 */
#pragma once
// What the print-form tests share: the configuration parameters of the
// history as a test sets them, and "CONFIG.DAT" in a scratch folder.
#include "common/ConfigAccess.h"
#include "configbase/ConfigBase.h"

#include <QMap>
#include <QTemporaryDir>

struct THistorySettings : IConfigParams {
    QMap<QString, QString> Values{{QStringLiteral("cfg_SaveHist"), QStringLiteral("True")},
                                  {QStringLiteral("cfg_HRecCount"), QStringLiteral("20")}};
    bool GetInteger(const QString& d, int& v) override
    {
        if (!Values.contains(d))
            return false;
        bool ok = false;
        v = Values[d].toInt(&ok);
        // Text that is no number gives false and leaves v at 0, as "True" would.
        return ok;
    }
    bool GetString(const QString& d, QString& v) override
    {
        if (!Values.contains(d))
            return false;
        v = Values[d];
        return true;
    }
};

class THistoryStore {
public:
    THistoryStore() : m_scope(&Settings)
    {
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), Dir.filePath(QStringLiteral("CONFIG.DAT")));
    }
    // Runs before the members are destroyed, so the path is dropped while the folder still exists.
    ~THistoryStore() { RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString()); }

    QTemporaryDir Dir;
    THistorySettings Settings;

private:
    // Declared after Settings, so the service is withdrawn before the map goes.
    TServiceScope<IConfigParams> m_scope;
};
