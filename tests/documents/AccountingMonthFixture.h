/*
 * Registers the configuration parameters and the accounting-month ones on top of them for each
 * test, with an operator that has no branches and no administrator rights. Message boxes are
 * answered OK and their texts kept in boxes for the test to compare.
 */
#pragma once
// The accounting-month tests: the month parameters declared, no branches,
// message boxes recorded.
#include "common/MessageBox.h"
#include "database/ConfigDB.h"
#include "database/ConfigParams.h"
#include "documents/AccountingMonth.h"

#include <gtest/gtest.h>

#include <QStringList>


// No branches here: the current month is the installation's.
class TNoBranches : public IConfigOperator {
public:
    QString OperatorCode() override { return QString(); }
    QString OperatorName() override { return QString(); }
    bool IsAdministrator() override { return false; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};

class AccountingMonth : public testing::Test {
protected:
    TNoBranches noBranches;
    TServiceScope<IConfigOperator> operatorScope{&noBranches};
    AccountingMonth()
    {
        RegisterConfigParams();
        RegisterAccountingMonth();
    }
    // Releases in the reverse order of registration. The operator scope is a member, so the
    // operator is still installed while this runs.
    ~AccountingMonth() override
    {
        ReleaseAccountingMonth();
        ReleaseConfigParams();
    }
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};
