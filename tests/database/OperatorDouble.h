#pragma once
// The configuration's operator answered in code: the code, name and rights
// set, no branch access, and every event written noted as "caption|message".
#include "database/ConfigDB.h"

#include <QStringList>

class TTestOperator : public IConfigOperator {
public:
    explicit TTestOperator(bool administrator = false) : Administrator(administrator) {}

    QString OperatorCode() override { return Code; }
    QString OperatorName() override { return Name; }
    bool IsAdministrator() override { return Administrator; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString& caption, const QString& message) override { Events << caption + u'|' + message; }

    QString Code;
    QString Name;
    bool Administrator = false;
    QStringList Events;
};
