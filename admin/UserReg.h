#pragma once
// The logon component a program puts on its main window: the menu DAT
// file, the module code and version, and the files that locate the DAT
// files, which it publishes to the DAT-path code.
#include "database/DatFilePath.h"

#include <QObject>
#include <QString>

#include <functional>

class TUserReg : public QObject {
    Q_OBJECT
public:
    explicit TUserReg(QObject* owner);
    ~TUserReg() override;

    const QString& DataFile() const { return m_logon.DataFile; }
    // An empty name is refused with "Имя .DAT файла не может быть пустым".
    void SetDataFile(const QString& name);
    const QString& PathFile() const { return m_logon.PathFile; }
    void SetPathFile(const QString& name) { m_logon.PathFile = name; }
    const QString& CfgFile() const { return m_logon.CfgFile; }
    void SetCfgFile(const QString& name) { m_logon.CfgFile = name; }

    bool NewDatFile = false;
    QString SCodReg;  // module code
    QString VerReg;   // program version, "10.86"
    std::function<void(QObject*)> OnAfterReg;
    std::function<void(QObject*)> OnAfterChange;
    std::function<void(QObject*)> OnAfterConnect;
    std::function<void(QObject*)> OnBranchChange;
    // No session start (and so no logon) when the program starts, and no
    // configuration file required.
    bool SuppressStart() const { return m_logon.NoCfgFileRequired; }
    void SetSuppressStart(bool on) { m_logon.NoCfgFileRequired = on; }

    // After the owner is built: ".dat" is added to a data file without an
    // extension and the component is published.
    void Loaded();
    // For a component made in code: refuses an empty configuration file
    // name with "Не задано имя конфигурационного файла", else publishes.
    void PublishSettings();

private:
    void Publish();

    TDatPathLogon m_logon;
};

// The published component, or null.
TUserReg* CurrentUserReg();
