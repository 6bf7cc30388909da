/*
 * Builds the two versions of "MASOB.DAT" that a test compares and reads the installed one back
 * after a command has changed it. A test calls Write for newPath and curPath, then the inherited
 * Prepare to load and compare them. Groups and places are written straight through TConfigBase,
 * while bases go in through a TMBases registry that finds its file by the registered DAT path.
 * That registration is shared state: Write and StoredBase point it at one file and set it back to
 * an empty path at their end.
 */
#pragma once
// Ground of the common-places masters' tests: both versions' "MASOB.DAT"
// written in code (groups, places, bases), the installed file read back
// afresh, and the workbench prepared over them as the master's run does it.
#include "workbench/TestKinds.h"
#include "MasterFixtureBase.h"

#include "configbase/ConfigBase.h"
#include "masters/MasObMasters.h"

#include <memory>
#include <optional>
#include <vector>

struct TPlaceRow {
    QString FullName;  // as stored, any case
    QString Base;
    QString Caption;
    qint32 Flags = 0;
};

// A base to be added through TMBases; with WithValidation false, Write passes a null TMValid for
// it.
struct TBaseRow {
    QString Code;
    QString Caption;
    bool WithValidation = true;
};

inline const QString MasOb = QStringLiteral("MASOB.DAT");

class MasObMasterTest : public TMasterTestBase {
public:
    explicit MasObMasterTest(MasterKind kind = EMOM) : TMasterTestBase(kind) {}

    void SetUp() override
    {
        // The base fixture goes first, as it checks the scratch folder both paths below are built
        // on. Nothing lies at those paths until a test calls Write.
        TMasterTestBase::SetUp();
        RegisterTestKinds(MasObMasterKinds());
        newPath = dir.filePath(QStringLiteral("new/MASOB.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/MASOB.DAT"));
    }

    void TearDown() override
    {
        // Closes the workbench before its kinds are unregistered. Clearing the path last also
        // covers a Write that an assertion ended early.
        TMasterTestBase::TearDown();
        UnregisterTestKinds(MasObMasterKinds());
        RegisterDatFilePath(MasOb, QString());
    }

    static void Write(const QString& path, const QList<QPair<QString, QString>>& groups,
                      const std::vector<TPlaceRow>& places, const std::vector<TBaseRow>& bases)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 256));
        base.SetVersion(10, QStringLiteral("EM"));
        const int g = base.OpenPart(-1, QStringLiteral("Groups"), true);
        for (const auto& [name, caption] : groups) {
            const int c = base.OpenCollection(g, name, true);
            base.WriteString(c, 1, name);
            base.WriteString(c, 3, caption);
            base.CloseCollection(c);
        }
        base.ClosePart(g);
        const int m = base.OpenPart(-1, QStringLiteral("Mesta"), true);
        for (const TPlaceRow& p : places) {
            const int c = base.OpenCollection(m, p.FullName, true);
            base.WriteString(c, 0, p.Base);
            base.WriteString(c, 1, p.FullName);
            base.WriteString(c, 2, QString());
            base.WriteString(c, 3, p.Caption);
            base.WriteString(c, 4, QString());
            base.WriteString(c, 5, QString());
            base.WriteLong(c, 6, p.Flags);
            base.CloseCollection(c);
        }
        base.ClosePart(m);
        // Closed before the registry below opens the same file by its registered path to add the
        // bases.
        base.Close();
        RegisterDatFilePath(MasOb, path);
        TMBases registry;
        registry.Load();
        for (const TBaseRow& b : bases) {
            TMValid* valid = b.WithValidation ? new TMValid(QStringLiteral("Check"), QStringLiteral("mod"), true)
                                              : nullptr;
            ASSERT_TRUE(registry.AddBase(new TMBase(1, b.Code, b.Caption, QStringLiteral("Описание ") + b.Code,
                                                    QString(), QString(), valid, nullptr, nullptr, nullptr,
                                                    nullptr)));
        }
        RegisterDatFilePath(MasOb, QString());
    }

    // Whether the installed file holds the collection of a place or group.
    bool Holds(const QString& part, const QString& name)
    {
        TConfigBase base;
        if (!base.Open(curPath, false, QString(), 0))
            return false;
        const int p = base.OpenPart(-1, part, false);
        const bool found = p >= 0 && base.OpenCollection(p, name, false) >= 0;
        base.Close();
        return found;
    }

    // A text of the installed base's description collection; nullopt when
    // the file does not hold it.
    std::optional<QString> StoredBaseText(const QString& code, int number)
    {
        TConfigBase base;
        if (!base.Open(curPath, false, QString(), 0))
            return std::nullopt;
        const int bases = base.OpenPart(-1, QStringLiteral("Bases"), false);
        // A base lies in a part named by its code, which holds a collection of the same name. As a
        // parent, -1 means the root, so each step is skipped once the one before has failed;
        // otherwise a missing "Bases" would turn into a search for the code at the root.
        const int part = bases >= 0 ? base.OpenPart(bases, code, false) : -1;
        const int coll = part >= 0 ? base.OpenCollection(part, code, false) : -1;
        QString value;
        const bool found = coll >= 0 && base.ReadString(coll, number, value);
        base.Close();
        return found ? std::optional<QString>(value) : std::nullopt;
    }

    // The installed base as the file now holds it.
    std::unique_ptr<TMBase> StoredBase(const QString& code)
    {
        RegisterDatFilePath(MasOb, curPath);
        TMBases registry;
        registry.Load();
        TMBase* b = registry.FindBase(code);
        RegisterDatFilePath(MasOb, QString());
        // Copied while the local registry still lives, so the caller gets an object of its own and
        // no pointer into a registry that ends on return.
        return b ? std::make_unique<TMBase>(*b) : nullptr;
    }
};
