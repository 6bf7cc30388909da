/*
 * Turns fixture DAT files into two in-memory catalogues and lets a workbench compare them.
 * TTestMasterRun selects the versions, reads and owns both catalogues, lends them to TTestMaster
 * and fills the workbench's object lists before it asks for the comparison. The lists, and the
 * tree nodes made from them, carry plain pointers to objects in those catalogues, so the run has
 * to outlive their use. Operations that add, delete or edit data change only the catalogues in
 * memory, not the files.
 */
#pragma once
// A small master over DAT files made in code: one report-like object per
// property of the collection "LIST" ("NAME|header|text"), shown as an object
// node with two leaves. It implements the kind operations the frame calls
// and records what the frame asked of it.
#include "workbench/MasterDispatch.h"
#include "workbench/NodeFlags.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "configbase/ConfigBaseFile.h"

#include <QStringList>

#include <memory>
#include <vector>

struct TTestObject {
    QString Name;
    QString Header;
    QString Text;
    QString Changed;  // "dd.mm.yyyy hh:nn:ss" or empty
};

// Objects are held by unique_ptr so their addresses stay the same when the vector grows; handles
// in lists and nodes depend on that.
struct TTestCatalogue {
    std::vector<std::unique_ptr<TTestObject>> Objects;
    // Ignores case and gives the first match, or nullptr when the name is absent.
    TTestObject* Find(const QString& name) const
    {
        for (const auto& o : Objects) {
            if (QString::compare(o->Name, name, Qt::CaseInsensitive) == 0)
                return o.get();
        }
        return nullptr;
    }
    // Destroys the object, so handles to it must not be used afterwards. Only the first match
    // goes, and the loop ends there because erase invalidates the iterator. An unknown name
    // changes nothing.
    void Remove(const QString& name)
    {
        for (auto it = Objects.begin(); it != Objects.end(); ++it) {
            if (QString::compare((*it)->Name, name, Qt::CaseInsensitive) == 0) {
                Objects.erase(it);
                return;
            }
        }
    }
};

// "NAME|header|text[|changed]" lines into a DAT file of the kind's type.
inline void WriteFixtureDat(const QString& path, const QString& typeCode, std::uint8_t version,
                            const QStringList& lines)
{
    TConfigBaseFile base;
    // A failed assertion returns from this helper only; the calling test goes on. ASSERT_TRUE also
    // requires the function to return void.
    ASSERT_TRUE(base.Create(path, 128));
    const int part = base.OpenPart(-1, QStringLiteral("Объекты"), true);
    const int coll = base.OpenCollection(part, QStringLiteral("LIST"), true);
    // Properties are numbered from 1, and ReadFixtureDat counts from 1 as well, so the two must
    // change together.
    for (int i = 0; i < lines.size(); ++i)
        base.WriteString(coll, i + 1, lines.at(i));
    base.CloseCollection(coll);
    base.ClosePart(part);
    base.SetVersion(version, typeCode);
    base.Close();
}

// Never returns null: a file that does not open, or one without the part or collection, gives an
// empty catalogue.
inline std::unique_ptr<TTestCatalogue> ReadFixtureDat(const QString& path)
{
    auto cat = std::make_unique<TTestCatalogue>();
    TConfigBaseFile base;
    if (!base.OpenReadOnly(true, path, false, QString(), 0))
        return cat;
    const int part = base.OpenPart(-1, QStringLiteral("Объекты"), false);
    const int coll = part >= 0 ? base.OpenCollection(part, QStringLiteral("LIST"), false) : -1;
    QString line;
    // Reading ends at the first number ReadString refuses, so the lines must be numbered without
    // gaps.
    for (int i = 1; coll >= 0 && base.ReadString(coll, i, line); ++i) {
        const QStringList f = line.split(QLatin1Char('|'));
        auto o = std::make_unique<TTestObject>();
        // QStringList::value gives an empty string for a missing field, so "R1|Head|Body" reads as
        // name R1, header Head, text Body and an empty Changed.
        o->Name = f.value(0);
        o->Header = f.value(1);
        o->Text = f.value(2);
        o->Changed = f.value(3);
        cat->Objects.push_back(std::move(o));
    }
    base.Close();
    return cat;
}

class TTestMaster : public TMasterOperations {
public:
    QStringList Calls;
    // Makes one ReplaceNodeData call report failure; that call clears it again.
    bool FailNextReplace = false;

    // The two versions' catalogues (the run's); a command meant for the
    // installed side may run on the new one.
    TTestCatalogue* NewCat = nullptr;
    TTestCatalogue* CurCat = nullptr;
    // Picks the catalogue by the role a side plays now. Unswapped, installed gives CurCat; with
    // the sides swapped, installed gives NewCat and not installed gives CurCat. Both pointers must
    // be set before use.
    TTestCatalogue& Side(IMasterContext& wb, bool installed) { return installed != wb.SidesAreSwapped() ? *CurCat : *NewCat; }

    std::optional<bool> LoadTree(IMasterContext&, TUpgradeTree& tree, TObjectList& objects, bool installed) override
    {
        Calls << (installed ? QStringLiteral("LoadTree cur") : QStringLiteral("LoadTree new"));
        // One root per list entry, sharing the entry's object handle. The two leaves are given no
        // handle here, so code that needs the object from a leaf goes through its parent.
        for (int i = 0; i < objects.Count(); ++i) {
            TUpgradeNode* o = tree.AddChild(nullptr, objects.Text(i), objects.Object(i));
            AddFlaggedNode(o, QStringLiteral("Заголовок отчета"), false, true, true, true);
            AddFlaggedNode(o, QStringLiteral("Текст"), true, true, true, true);
            if (installed) {
                // Next() runs on past the object's own nodes, so the walk stops at the first node
                // that is neither o nor below it. Each installed node thus starts out as nsNew.
                for (TUpgradeNode* n = o; n && (n == o || n->HasAsParent(o)); n = n->Next())
                    n->SetState(nsNew);
            }
        }
        return true;
    }
    std::optional<QString> GetAlias(IMasterContext&, TUpgradeNode* node) override
    {
        TUpgradeNode* o = node;
        // Climbs to the root, so a leaf answers with the name of its object.
        while (o->Parent())
            o = o->Parent();
        return o->Text();
    }
    std::optional<QString> GetPrimaryValue(IMasterContext&, TUpgradeNode* node) override
    {
        return QStringLiteral("Отчет ") + node->Text();
    }
    std::optional<QString> GetSecondaryValue(IMasterContext&, TUpgradeNode* node) override
    {
        if (node->Level() == 0)
            return QString();
        // A leaf sits directly under its object node, which holds the object. An object node
        // itself, or a parent without an object, gives an empty value.
        auto* obj = node->Parent()->Data().As<TTestObject>();
        if (!obj)
            return QString();
        return node->Text() == QStringLiteral("Текст") ? obj->Text : obj->Header;
    }
    std::optional<bool> SyncNode(IMasterContext&, TUpgradeNode* a, TUpgradeNode* b) override
    {
        return QString::compare(a->Text(), b->Text(), Qt::CaseInsensitive) == 0;
    }
    std::optional<bool> AddNodeData(IMasterContext& wb, TUpgradeNode* node, bool) override
    {
        Calls << QStringLiteral("AddNodeData ") + node->Text();
        // Only an object node brings data along: the new side's object of that name, which must
        // exist, is copied to the installed side. The node is pointed at the copy before the move,
        // and the address stays valid because moving a unique_ptr does not move the object. For a
        // leaf the call is only recorded.
        if (node->Level() == 0) {
            TTestObject* src = Side(wb, false).Find(node->Text());
            auto copy = std::make_unique<TTestObject>(*src);
            node->SetData(copy.get());
            Side(wb, true).Objects.push_back(std::move(copy));
        }
        return true;
    }
    std::optional<bool> ReplaceNodeData(IMasterContext&, TUpgradeNode* n, TUpgradeNode*, bool, bool) override
    {
        Calls << QStringLiteral("ReplaceNodeData ") + n->Text();
        // The answer is taken before the flag is cleared, so the next call succeeds again.
        const bool ok = !FailNextReplace;
        FailNextReplace = false;
        return ok;
    }
    std::optional<bool> DeleteNodeData(IMasterContext& wb, TUpgradeNode* node) override
    {
        Calls << QStringLiteral("DeleteNodeData ") + node->Text();
        // Removes the object from the catalogue the workbench calls installed.
        Side(wb, true).Remove(node->Text());
        return true;
    }
    std::optional<int> SyncObj(IMasterContext&, const TObjectHandle& a, const TObjectHandle& b, const QString&,
                               const QString&) override
    {
        // Turns a three-way comparison into 0, 1 or 2: 0 when a's name sorts before b's, 1 when
        // they are equal, 2 when it sorts after.
        const int c = CompareObjectText(a.As<TTestObject>()->Name, b.As<TTestObject>()->Name);
        return c < 0 ? 0 : c == 0 ? 1 : 2;
    }
    bool DeleteObj(IMasterContext&) override
    {
        Calls << QStringLiteral("DeleteObj");
        return true;
    }
    std::optional<bool> ObjIsEqu(IMasterContext&, const TObjectHandle& a, const TObjectHandle& b, const QString&,
                                 const QString&) override
    {
        auto* x = a.As<TTestObject>();
        auto* y = b.As<TTestObject>();
        // Name and Changed are left out, so two objects that differ only in their change time
        // count as equal.
        return x->Header == y->Header && x->Text == y->Text;
    }
    std::optional<QString> AddText(IMasterContext&, const TObjectHandle& a, const QString&) override
    {
        return a.As<TTestObject>()->Name;
    }
    bool DeleteDopObj(IMasterContext&) override
    {
        Calls << QStringLiteral("DeleteDopObj");
        return true;
    }
    bool GetLoginData(IMasterContext&, TUpgradeNode*, QString& author, QString& changed) override
    {
        author = QStringLiteral("tester");
        changed = QStringLiteral("01.02.2024 10:00:00");
        return true;
    }
    bool SetLoginData(IMasterContext&, TUpgradeNode* node, const QString&, const QString&) override
    {
        Calls << QStringLiteral("SetLoginData ") + node->Text();
        return true;
    }
    std::optional<QString> GetValueSort(IMasterContext&, TObjectList& list, int index, bool) override
    {
        auto* o = list.Object(index).As<TTestObject>();
        // Joins name and change time with a semicolon; an object without a change time gives
        // "R1;".
        return o->Name + QLatin1Char(';') + o->Changed;
    }
    std::optional<QString> NaimComp(IMasterContext&, const QString&, const TObjectHandle& object) override
    {
        return object.As<TTestObject>()->Header;
    }
    void ApplyComparerText(IMasterContext&, TUpgradeNode* objectNode, const QString& nodeText,
                           const QString& text) override
    {
        // Takes the object node together with the leaf's text. Only the text leaf is written back;
        // an edited header is ignored.
        if (nodeText == QStringLiteral("Текст"))
            objectNode->Data().As<TTestObject>()->Text = text;
    }
};

// The master's run function: versions, both catalogues, comparison.
struct TTestMasterRun {
    std::unique_ptr<TTestCatalogue> NewCat;
    std::unique_ptr<TTestCatalogue> CurCat;
    // May stay null; the lists are then filled all the same.
    TTestMaster* Master = nullptr;

    bool operator()(TWorkbench& wb, QString newPath, QString curPath)
    {
        // Returning here leaves the catalogues of an earlier run in place.
        if (!wb.SelectVersions(QStringLiteral("Мастер отчетов"), QStringLiteral("repman.dat"), newPath, curPath))
            return false;
        // Assigning frees the catalogue of an earlier run, so handles into it end here. In
        // VersionPath, false asks for the new version and true for the installed one.
        NewCat = ReadFixtureDat(wb.VersionPath(false));
        CurCat = ReadFixtureDat(wb.VersionPath(true));
        if (Master) {
            Master->NewCat = NewCat.get();
            Master->CurCat = CurCat.get();
        }
        wb.NewObjects->SetSorted(true);
        wb.CurObjects->SetSorted(true);
        for (const auto& o : NewCat->Objects)
            wb.NewObjects->Add(o->Name, o.get());
        for (const auto& o : CurCat->Objects)
            wb.CurObjects->Add(o->Name, o.get());
        return wb.PrepareComparison();
    }
};
