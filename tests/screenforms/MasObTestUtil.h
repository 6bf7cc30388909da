/*
 * Gives tests a MASOB.DAT in a temporary folder, helpers that write and read its collections, and
 * recorders for message boxes and protocols. SetUp registers the path and recreates the global
 * registry of bases but makes no file, so a test calls MakeMasOb before Write, which opens an
 * existing one. The writing helpers close the file before they return, which leaves it free for
 * the code under test.
 */
#pragma once
// "MASOB.DAT" in a temporary folder, the registry of bases made fresh for
// each test, message boxes and protocols caught.
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "screenforms/FormProtocol.h"
#include "screenforms/MBases.h"
#include "screenforms/MasOb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

class MasObFixture : public ::testing::Test {
protected:
    struct TShownProtocol {
        QStringList Lines;
        QString Caption;
        quint16 Options = 0;
    };

    QTemporaryDir dir;
    QStringList boxes;
    std::vector<TShownProtocol> protocols;
    // Answers IDOK at once, so a box cannot hold up the run. Declared after boxes, which its
    // lambda fills, so it is destroyed before them.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
    std::optional<THookScope<IProtocolPresenter>> protocolRecorder;

    void SetUp() override
    {
        // Paths and registry are global: both are emptied first so that nothing from an earlier
        // test remains, and the path is registered before the registry is created.
        ClearDatFilePaths();
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), MasObPath());
        FreeMBases();
        CreateMBases();
        protocolRecorder.emplace([this](const TProtocolView& view, quint16 options, int) {
            protocols.push_back({*view.Lines, view.Caption, options});
            return false;
        });
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the registry goes before the paths it was created
        // with.
        FreeMBases();
        ClearDatFilePaths();
        protocolRecorder.reset();
    }

    QString MasObPath() const { return dir.filePath(QStringLiteral("MASOB.DAT")); }

    // An empty "MASOB.DAT" of the type "EM" (or another type).
    void MakeMasOb(const QString& typeCode = QStringLiteral("EM")) const
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(MasObPath(), 512));
        base.SetVersion(86, typeCode);
        base.Close();
    }

    // Writes texts and integers into a collection below a backslash path,
    // creating what is missing.
    void Write(const QString& path, const std::map<int, QVariant>& props) const
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(MasObPath(), false, QString(), 0));
        // The last argument asks for missing steps to be created; Read passes false there, so that
        // reading does not change the file.
        const int coll = base.OpenPath(-1, path, true, true);
        ASSERT_GE(coll, 0) << path.toStdString();
        for (const auto& [number, value] : props) {
            // The QVariant's type picks the stored type: 5 becomes a long, while "5" becomes a
            // text. Types not listed, such as a 64-bit integer, are stored as text.
            switch (value.metaType().id()) {
            case QMetaType::Int:
                base.WriteLong(coll, number, value.toInt());
                break;
            case QMetaType::Double:
                base.WriteFloat(coll, number, value.toDouble());
                break;
            case QMetaType::Bool:
                base.WriteBool(coll, number, value.toBool());
                break;
            default:
                base.WriteString(coll, number, value.toString());
                break;
            }
        }
        base.CloseCollection(coll);
        base.Close();
    }

    void WriteGroup(const QString& name, const QString& caption) const
    {
        // The name is used twice, as the last step of the path and as property 1.
        Write(QStringLiteral("Groups\\") + name, {{1, name}, {3, caption}});
    }

    void WritePlace(const QString& collection, const QString& baseName, const QString& fullName,
                    const QString& field = QString(), const QString& caption = QString(),
                    const QString& altName = QString(), const QString& tableType = QString(), int flags = 0) const
    {
        // Arguments left at their defaults are written too, as empty texts and a zero.
        Write(QStringLiteral("Mesta\\") + collection,
              {{0, baseName}, {1, fullName}, {2, field}, {3, caption}, {4, altName}, {5, tableType}, {6, flags}});
    }

    // A property of a collection below a path, as text; "<none>" when absent.
    QString Read(const QString& path, int number) const
    {
        TConfigBase base;
        // A missing file, collection or property each gives its own text, so a failed comparison
        // shows how far the reading got.
        if (!base.OpenReadOnly(true, MasObPath(), false, QString(), 0))
            return QStringLiteral("<no file>");
        const int coll = base.OpenPath(-1, path, true, false);
        if (coll < 0)
            return QStringLiteral("<no collection>");
        TCfgPropertyRec rec;
        // The properties are walked to learn the stored type, because each type has its own read
        // method; the first one with the wanted number is returned.
        for (bool more = base.FirstProperty(coll, rec); more; more = base.NextProperty(coll, rec)) {
            if (rec.Number != number)
                continue;
            switch (rec.Type) {
            case cptDword: {
                int32_t v = 0;
                base.ReadLong(coll, number, v);
                return QString::number(v);
            }
            case cptDouble: {
                double v = 0;
                base.ReadFloat(coll, number, v);
                // QString::number keeps six significant digits here: 0.1234567 comes back as
                // "0.123457".
                return QString::number(v);
            }
            case cptBool: {
                bool v = false;
                base.ReadBool(coll, number, v);
                return v ? QStringLiteral("true") : QStringLiteral("false");
            }
            default: {
                QString v;
                base.ReadString(coll, number, v);
                return v;
            }
            }
        }
        return QStringLiteral("<none>");
    }
};
