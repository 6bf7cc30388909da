/*
 * Sets up a small installation in the test's folder and fills it with table-type files. MakeTypes
 * writes a file, TTTypeMan is then given it with its priority, and the result can be looked at
 * from two sides: Listed asks the manager for the names, while Stored and Bytes read the file
 * itself. ThreeFiles is the ready set of overlapping types.
 */
#pragma once
// Table-type files of several priorities in a configured installation.
#include "database/DatPathTestUtil.h"

#include "configbase/CfgRecordIO.h"
#include "tableforms/TTypeMan.h"

struct TTypeRow {
    QString Name;
    QString Description;
    QStringList Buttons;  // identifiers, each an own button with a hint
};

class TTypeManTest : public DatPathFixture {
protected:
    void SetUp() override
    {
        DatPathFixture::SetUp();
        // System 40, working 50, files below 45 open read-only.
        MakePriorityFile("prog/PRIORITY.DAT", 40, 50, 45);
        // main.cfg leads to sys.ini through DB1, so both are written before the folder and
        // main.cfg are made current.
        WriteText("cfg/main.cfg", "[DATPATH]\r\nDB1=sys.ini\r\n");
        WriteText("cfg/sys.ini", "[NAME]\r\n");
        SetDatFolder(Path("cfg/"));
        DatPathLogon().CfgFile = QStringLiteral("main.cfg");
    }

    // A "TT" file of that priority holding the types.
    QString MakeTypes(const QString& rel, int priority, const std::vector<TTypeRow>& types)
    {
        MakeDat(rel, "TT", priority);
        TConfigBase base;
        // MakeDat has made the file with its signature and priority; it is opened again here for
        // writing the types into it.
        EXPECT_TRUE(base.Open(Path(rel), false, QString(), 0));
        const int part = base.OpenPart(-1, "TblTypes", true);
        for (const TTypeRow& t : types) {
            TTTypeInfo info;
            info.Name = t.Name;
            info.Description = t.Description;
            for (const QString& id : t.Buttons) {
                TTfToolItem* button = info.ToolBar.Add();
                button->ButtonId = id;
                button->Hint = id + " hint";
            }
            info.Write(base, part);
        }
        base.ClosePart(part);
        base.Close();
        return Path(rel);
    }

    // The children of "TblTypes", each once.
    static QStringList Stored(const QString& path)
    {
        TConfigBase base;
        // The marker keeps a file that can't be opened apart from one without types, for which the
        // list is empty.
        if (!base.OpenReadOnly(true, path, false, QString(), 0))
            return {"<not opened>"};
        QStringList names;
        const int part = base.OpenPart(-1, "TblTypes", false);
        if (part >= 0) {
            for (const auto& [name, hasPart] : ListChildNames(base, part))
                names << name;
            base.ClosePart(part);
        }
        base.Close();
        return names;
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        // A file that can't be opened gives the same empty array as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QStringList Listed(TTTypeMan& man, bool all = false)
    {
        TTTypeList list;
        if (all)
            man.GetAllNames(&list, true);
        else
            man.GetNames(&list, true);
        QStringList out;
        for (const auto& entry : list)
            out << entry.Text;
        return out;
    }

    // Three files of the priorities 40, 45 and 50, registered in that order.
    void ThreeFiles(TTTypeMan& man)
    {
        // A is in all three files, B in the lower two and D only in the highest. C and c differ in
        // case alone. Only the middle B has a button. With the limit of 45 set above, sys.dat at
        // 40 lies below it and mid.dat at 45 does not.
        sys = MakeTypes("d/sys.dat", 40, {{"A", "A системный", {}}, {"B", "B системный", {}}, {"C", "C", {}}});
        mid = MakeTypes("d/mid.dat", 45, {{"A", "A средний", {}}, {"B", "B средний", {"X"}}});
        user = MakeTypes("d/user.dat", 50, {{"A", "A свой", {}}, {"c", "c свой", {}}, {"D", "D", {}}});
        man.AddDatFile(sys, 40);
        man.AddDatFile(mid, 45);
        man.AddDatFile(user, 50);
    }

    QString sys, mid, user;
};
