/*
 * Builds table types, roles and menus from short descriptions, writes each into its own store and
 * drives a workbench over a new and an installed file. Types and roles are written part by part
 * through the store, while menus go through the menu administrator for both saving and reading. A
 * test writes files at newPath and curPath first, then calls PrepareKind, which loads and compares
 * them. Root and MenuShape then help it check the tree and a menu.
 */
#pragma once
// Ground of the table-type, roles and menu masters' tests: both versions'
// DAT files written in code into a scratch folder, the workbench prepared
// over them as the master's run does it (without the version dialog), and
// the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "TblMasterFixture.h"

#include "admin/MenuAdmin.h"
#include "admin/MenuServices.h"
#include "admin/RoleMan.h"
#include "configbase/ConfigBase.h"
#include "masters/MenuMaster.h"
#include "masters/RoleMaster.h"
#include "masters/TtMaster.h"
#include "tableforms/TTypeMan.h"
#include "workbench/NodeFlags.h"

#include <QFile>

// ---- table types ----

struct TTypeRow {
    QString Name;
    QString Description;
    QStringList Buttons;  // identifiers; the hint is "Подсказка " and the identifier
};

inline std::unique_ptr<TTTypeInfo> MakeType(const TTypeRow& row)
{
    auto t = std::make_unique<TTTypeInfo>();
    t->Name = row.Name;
    // Type "A" with no description gets "Тип A"; its print function becomes "PrintA", and a button
    // "X" gets action "BP_X".
    t->Description = row.Description.isEmpty() ? QStringLiteral("Тип ") + row.Name : row.Description;
    t->TmplModule = QStringLiteral("DOCS");
    t->TmplFunc = QStringLiteral("Print") + row.Name;
    t->ChangedBy = QStringLiteral("ivanov");
    t->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    for (const QString& id : row.Buttons) {
        TTfToolItem* b = t->ToolBar.Add();
        b->ButtonId = id;
        b->Hint = QStringLiteral("Подсказка ") + id;
        b->Action = QStringLiteral("BP_") + id;
    }
    return t;
}

// The pointers are only borrowed: the caller keeps the types alive during the call and frees them
// afterwards.
inline void WriteTypes(const QString& path, const std::vector<TTTypeInfo*>& types)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 256));
    base.SetVersion(10, QStringLiteral("TT"));
    const int part = base.OpenPart(-1, QStringLiteral("TblTypes"), true);
    for (TTTypeInfo* t : types)
        t->Write(base, part);
    base.ClosePart(part);
    base.Close();
}

// ---- roles ----

inline std::unique_ptr<TRoleInfo> MakeRole(const QString& name, const QString& title, bool enabled = true)
{
    auto r = std::make_unique<TRoleInfo>();
    r->RoleName = name;
    r->RoleDesc = title;
    r->Enabled = enabled;
    r->ADGroup = QStringLiteral("grp_") + name;
    r->ChangedBy = QStringLiteral("petrov");
    r->ChangedAt = QStringLiteral("03.04.2021 11:00:00");
    return r;
}

inline void WriteRoles(const QString& path, const std::vector<TRoleInfo*>& roles)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 256));
    base.SetVersion(10, QStringLiteral("RO"));
    const int part = base.OpenPart(-1, QStringLiteral("Roles"), true);
    for (TRoleInfo* r : roles) {
        // Each role is written inside a part named after it, opened here, whereas a table type is
        // handed the common parent part. The role's part is closed before the next one opens.
        const int own = base.OpenPart(part, r->RoleName, true);
        r->WriteTo(base, own);
        base.ClosePart(own);
    }
    base.ClosePart(part);
    base.Close();
}

// ---- menus ----

// An item "Caption" or "Caption=form" (calls the table form), with its
// subitems; "-" is a separator.
struct TMenuRow {
    QString Caption;
    QString Code;
    std::vector<TMenuRow> Sub;
    // Decides whether a submenu is created at all; Sub is ignored while this is false. Setting it
    // by hand with Sub empty gives an item with an empty submenu.
    bool HasSub = false;
};

inline TMenuRow MI(const QString& caption, const QString& code, std::vector<TMenuRow> sub = {})
{
    TMenuRow s{caption, code, std::move(sub), false};
    // The test must look at s.Sub, because sub has already been moved from.
    s.HasSub = !s.Sub.empty();
    return s;
}

inline void FillMenuLevel(TCustMenuItems& level, const std::vector<TMenuRow>& rows, const QString& file)
{
    for (const TMenuRow& row : rows) {
        TCustMenuItem* item = level.AddItem(file, false);
        const qsizetype eq = row.Caption.indexOf(QLatin1Char('='));
        item->Caption = eq < 0 ? row.Caption : row.Caption.left(eq);
        if (eq >= 0) {
            item->ActionKind = makTableForm;
            item->TableFormAlias = row.Caption.mid(eq + 1);
        }
        item->Code = row.Code;
        // The path is made once caption and action are set, and before the subitems are filled in.
        item->Path = TCustMenuItems::MakePath(item);
        if (row.HasSub) {
            // The new level is given its parent item, then filled by the same method, so nesting
            // may go to whatever depth the rows have.
            item->SubItems = std::make_unique<TCustMenuItems>(item);
            FillMenuLevel(*item->SubItems, row.Sub, file);
        }
    }
    level.MoveShownItem(0, 0);
}

inline void WriteMenu(const QString& path, const std::vector<TMenuRow>& items)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    {
        // The inner block destroys the store object before the menu administrator starts working
        // with the same path.
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(10, QStringLiteral("ME"));
        base.Close();
    }
    TMenuAdmin menu;
    menu.SetMainFile(path, 0);
    menu.UsePriorities = false;
    menu.NoRightsSave = true;
    menu.GetItems()->DefaultFile = path;
    FillMenuLevel(*menu.GetItems(), items, path);
    menu.Save();
}

// Uses the same file, priority and rights settings as WriteMenu, but on a new object, so nothing
// is carried over from the menu that was saved. The caller owns the result.
inline std::unique_ptr<TMenuAdmin> ReadMenu(const QString& path)
{
    auto menu = std::make_unique<TMenuAdmin>();
    menu->SetMainFile(path, 0);
    menu->UsePriorities = false;
    menu->NoRightsSave = true;
    menu->Load(false);
    return menu;
}

// The captions of a level, subitems in brackets: "A,B[C,D],E".
inline QString MenuShape(const TCustMenuItems& level)
{
    QStringList parts;
    for (int i = 0; i < level.Count(); ++i) {
        const TCustMenuItem* item = level.GetItem(i);
        QString s = item->Caption;
        // An existing but empty submenu shows as "A[]", and an item with no submenu as "A", so the
        // two cases stay distinguishable.
        if (item->SubItems)
            s += QLatin1Char('[') + MenuShape(*item->SubItems) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(','));
}

class DatMasterTest : public TblMasterTest {
public:
    void SetUp() override
    {
        TblMasterTest::SetUp();
        RegisterMenuServices();
        RegisterTestKinds(TableTypeMasterKinds());
        RegisterTestKinds(RoleMasterKinds());
        RegisterTestKinds(MenuMasterKinds());
    }

    void TearDown() override
    {
        // The base is torn down while the kinds and menu services are still registered; these are
        // then released in the reverse of their SetUp order.
        TblMasterTest::TearDown();
        UnregisterTestKinds(MenuMasterKinds());
        UnregisterTestKinds(RoleMasterKinds());
        UnregisterTestKinds(TableTypeMasterKinds());
        ReleaseMenuServices();
    }

    // Prepares the workbench of the kind over newPath and curPath.
    void PrepareKind(MasterKind kind, const QString& rights = QString())
    {
        // Closes what an earlier call prepared, so one test can run several kinds in turn.
        Close();
        wb = std::make_unique<TWorkbench>(kind);
        wb->SetVersionPaths(newPath, curPath);
        wb->SetAccessRightsPath(rights);
        // A failed assertion leaves only this method, not the calling test, so the test goes on
        // with a workbench that is not fully prepared.
        ASSERT_TRUE(wb->LoadVersions());
        // For menus the rights store is opened after the versions are loaded and before they are
        // compared.
        if (kind == Menu)
            MenuMaster().OpenRightsStore(*wb);
        ASSERT_TRUE(wb->PrepareComparison());
    }

    // The top-level node of a tree with this text (the n-th one).
    static TUpgradeNode* Root(TUpgradeTree& tree, const QString& text, int n = 0)
    {
        for (int i = 0; i < tree.RootCount(); ++i)
            if (tree.Root(i)->Text() == text && n-- == 0)
                return tree.Root(i);
        return nullptr;
    }

    // Makes the file unwritable for the next save (and back).
    static void SetWritable(const QString& path, bool writable)
    {
        // setPermissions replaces the whole set, so the read flag is given in both cases. A test
        // that blocks saving should restore writing before the file has to change again.
        QFile::setPermissions(path, writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner);
    }
};
