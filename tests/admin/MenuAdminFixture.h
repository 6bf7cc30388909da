/*
 * Writes menu trees into DAT files and prints loaded trees as text, so that a test can compare
 * whole menus as string lists. The builders make nested rows, MakeMenu() stores them through
 * WriteRow(), and Dump() turns the levels a TMenuAdmin holds into lines. Rights parameters come
 * from a local double that is registered for the lifetime of the fixture.
 */
#pragma once
// Menu files in a temporary configuration for the menu administration tests.
#include "AdminTestUtil.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"

#include <gtest/gtest.h>

namespace {

// Sub may be filled only together with Submenu: without it no part is opened for the children, and
// they would be written to part -1, the root.
struct TMenuRow {
    QString Code;
    QString Caption;
    int Kind = makTableForm;
    QString Target;  // the table-form alias of kind 1
    QString Position;
    std::vector<TMenuRow> Sub;
    bool Submenu = false;
};

TMenuRow Leaf(const QString& code, const QString& caption, const QString& form, const QString& position = {})
{
    return {code, caption, makTableForm, form, position, {}, false};
}
TMenuRow NoAction(const QString& code, const QString& caption)
{
    return {code, caption, makSystemProcedure, {}, {}, {}, false};
}
TMenuRow Submenu(const QString& code, const QString& caption, std::vector<TMenuRow> items)
{
    return {code, caption, makSystemProcedure, {}, {}, std::move(items), true};
}

class MenuAdminTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        menu.NoRightsSave = true;
    }

    // Items written with the store's own calls, as another program would.
    static void WriteRow(TConfigBase& base, int part, const TMenuRow& s)
    {
        int coll = -1;
        int sub = -1;
        // A submenu is a part named by its code, with its own properties in the collection
        // "__SUBMNU__"; a plain item is a collection named by its code, directly in the parent
        // part.
        if (s.Submenu) {
            sub = base.OpenPart(part, s.Code, true);
            coll = base.OpenCollection(sub, "__SUBMNU__", true);
        } else {
            coll = base.OpenCollection(part, s.Code, true);
        }
        base.WriteString(coll, 10, s.Caption);
        base.WriteShort(coll, 30, int16_t(s.Kind));
        base.WriteString(coll, 40, s.Target);
        // Key 301 is left out, not written empty, when the row has no position.
        if (!s.Position.isEmpty())
            base.WriteString(coll, 301, s.Position);
        base.CloseCollection(coll);
        // The submenu's part stays open until its children are written into it, each by the same
        // method.
        for (const TMenuRow& child : s.Sub)
            WriteRow(base, sub, child);
        if (sub >= 0)
            base.ClosePart(sub);
    }

    QString MakeMenu(const QString& rel, int priority, const std::vector<TMenuRow>& items)
    {
        MakeDat(rel, "ME", priority);
        TConfigBase base;
        EXPECT_TRUE(base.Open(Path(rel), false, QString(), 0));
        const int part = base.OpenPart(-1, "MNUADM", true);
        for (const TMenuRow& s : items)
            WriteRow(base, part, s);
        // The file is closed before its path is returned, so the caller can open it afresh.
        base.ClosePart(part);
        base.Close();
        return Path(rel);
    }

    // A level as "caption(file priority)" lines, submenus indented.
    static QStringList Dump(const TCustMenuItems& level, const QString& indent = {})
    {
        QStringList out;
        for (int i = 0; i < level.Count(); ++i) {
            const TCustMenuItem* item = level.GetItem(i);
            // A submenu "A" of priority 50 with an item "B" of priority 40 gives "A(50)" and "
            // B(40)".
            out << indent + item->Caption + "(" + QString::number(item->Priority) + ")";
            if (item->SubItems)
                out += Dump(*item->SubItems, indent + "  ");
        }
        return out;
    }

    TMenuAdmin menu;
    TNewRights params;
    // Declared after params, whose address it holds, so the registration ends before the object
    // does.
    TServiceScope<IConfigParams> paramsScope{&params};
};

}  // namespace
