/*
 * Writes role catalogues in two layouts and reads them back as a list of texts. MakeRoles() stores
 * both layouts with the same TRoleInfo::WriteTo(), changing only the part it is given, so a test
 * can mix them in one file.
 */
#pragma once
// A role catalogue file in a temporary configuration for the role tests.
#include "AdminTestUtil.h"

#include "admin/RoleMan.h"

#include <gtest/gtest.h>

namespace {

struct TRoleSpec {
    QString Name;
    QString Desc;
    bool Enabled = true;
    bool EarlierLayout = false;  // a collection directly below "Roles"
};

class RoleManTest : public AdminFixture {
protected:
    QString MakeRoles(const QString& rel, const std::vector<TRoleSpec>& roles)
    {
        MakeDat(rel, "RO", -1);
        TConfigBase base;
        EXPECT_TRUE(base.Open(Path(rel), false, QString(), 0));
        const int part = base.OpenPart(-1, "Roles", true);
        for (const TRoleSpec& r : roles) {
            TRoleInfo info;
            info.RoleName = r.Name;
            info.RoleDesc = r.Desc;
            info.Enabled = r.Enabled;
            // Derived from the name, so a test can foretell it: role "R1" gets "AD_R1".
            info.ADGroup = "AD_" + r.Name;
            info.ChangedBy = "admin";
            info.ChangedAt = "01.01.2024 00:00:00";
            if (r.EarlierLayout) {
                info.WriteTo(base, part);
            } else {
                // In the current layout each role has a part of its own, named after it, and the
                // collection lies inside that part.
                const int own = base.OpenPart(part, r.Name, true);
                info.WriteTo(base, own);
                base.ClosePart(own);
            }
        }
        base.ClosePart(part);
        base.Close();
        return Path(rel);
    }

    // Returns the entry texts in the order FillRoleList() gives them, unsorted, so a test can
    // check the order too.
    static QStringList Listed(TRoleMan& man)
    {
        TRoleList list;
        man.FillRoleList(&list, true);
        QStringList out;
        for (const auto& entry : list)
            out << entry.Text;
        return out;
    }
};

}  // namespace
