#pragma once
// A role catalogue of one role ("BUH") over an empty ROLES.DAT, for the role
// model's windows; the catalogue goes with the object.
#include "admin/RoleMan.h"
#include "configbase/ConfigBase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class TOneRoleCatalogue {
public:
    TOneRoleCatalogue()
    {
        TConfigBase base;
        EXPECT_TRUE(base.Create(m_dir.filePath(QStringLiteral("ROLES.DAT")), 512));
        base.SetVersion(86, QStringLiteral("RO"));
        base.ClosePart(base.OpenPart(-1, QStringLiteral("Roles"), true));
        base.Close();
        FreeGlobalRoleMan();
        GlobalRoleMan().FileName = m_dir.filePath(QStringLiteral("ROLES.DAT"));
        GlobalRoleMan().GetItems().Add()->Info.RoleName = QStringLiteral("BUH");
    }
    ~TOneRoleCatalogue() { FreeGlobalRoleMan(); }
    TOneRoleCatalogue(const TOneRoleCatalogue&) = delete;
    TOneRoleCatalogue& operator=(const TOneRoleCatalogue&) = delete;

private:
    QTemporaryDir m_dir;
};
