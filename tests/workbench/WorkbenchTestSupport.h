#pragma once
// Shared ground of the tool's tests: a scratch folder, the registry stand-in
// kept inside it, a settings object over a settings file there, message
// boxes seen and answered by the test, and small DAT files.
#include "PlainDialogInputs.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/WorkbenchCommands.h"
#include "workbench/MasterKinds.h"
#include "TestKinds.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBaseFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <optional>

struct TSeenBox {
    QString text;
    QString caption;
    quint16 flags = 0;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        savedFolder = QDir::currentPath();
        upgrade.File.SettingsFilePath = Path("upgr_cfg.ini");
        presenter.emplace([this](const TMessageBoxRequest& r) {
            boxes.push_back({r.text, r.caption, r.flags});
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override
    {
        presenter.reset();
        upgrade.FreeSettings();
        QDir::setCurrent(savedFolder);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // An empty file at name, its folders made.
    QString Touch(const QString& name)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return Path(name);
    }

    void MakeSettings() { upgrade.MakeSettings(); }

    // A DAT file with one part, one collection and a few properties.
    QString MakeDat(const QString& name, const QString& typeCode, std::uint8_t version,
                    std::optional<std::uint8_t> priority = std::nullopt, int blockSize = 128)
    {
        const QString path = Path(name);
        TConfigBaseFile base;
        EXPECT_TRUE(base.Create(path, blockSize));
        const int part = base.OpenPart(-1, QStringLiteral("Таблица"), true);
        const int coll = base.OpenCollection(part, QStringLiteral("PROPERTY"), true);
        base.WriteString(coll, 1, QStringLiteral("Описание ") + name);
        base.WriteInt(coll, 2, 123456);
        base.WriteFloat(coll, 3, 2.5);
        base.CloseCollection(coll);
        base.ClosePart(part);
        base.SetVersion(version, typeCode);
        if (priority)
            base.SetPriority(*priority);
        base.Close();
        return path;
    }

    QStringList Texts() const
    {
        QStringList t;
        for (const TSeenBox& b : boxes)
            t << b.text;
        return t;
    }

    QTemporaryDir dir;
    TUpgradeSettingsLender upgrade;
    QString savedFolder;
    std::vector<TSeenBox> boxes;
    std::deque<int> answers;
    std::optional<TMessageBoxPresenterScope> presenter;
    TPlainDialogInputs plainInputs;
    TServiceScope<IDialogInputs> inputsScope{&plainInputs};
    // The workbench window's commands, as start-up registers them.
    TRegistrations workbenchCommands = WorkbenchCommands();
};
