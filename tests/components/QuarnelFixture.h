#pragma once
// The test core module in a "quarnelcore" folder beside a program folder of
// the test's own, and the module's test functions (TestSet, TestLog).
#include "components/Quarnel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TQuarnelModule {
public:
    // variant: "full", "bare" (version functions only), "noobject" (no
    // "JsDataFileNextObject"); none: no module at all.
    explicit TQuarnelModule(const char* variant = "full")
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        if (variant) {
            QDir(m_dir.path()).mkpath(QStringLiteral("quarnelcore"));
            const QString from = QStringLiteral(TALVEK_QUARNEL_DIR "/%1/").arg(QString::fromLatin1(variant)) +
                                 QuarnelModuleFile;
            EXPECT_TRUE(QFile::copy(from, ModuleFile())) << from.toStdString();
        }
        TheQuarnel().UnloadModule();
        TheQuarnel().ProgramFile = m_dir.filePath(QStringLiteral("bin/program"));
    }
    ~TQuarnelModule()
    {
        TheQuarnel().UnloadModule();
        TheQuarnel().ProgramFile.clear();
    }
    TQuarnelModule(const TQuarnelModule&) = delete;
    TQuarnelModule& operator=(const TQuarnelModule&) = delete;

    QString ModuleFile() const { return m_dir.filePath(QStringLiteral("quarnelcore/")) + QuarnelModuleFile; }

    template <class F>
    F Fn(const char* name) const
    {
        return reinterpret_cast<F>(TheQuarnel().Lookup(name));
    }
    void Set(const char* key, const char* value) const
    {
        TheQuarnel().GetModule(true);
        Fn<void (*)(const char*, const char*)>("TestSet")(key, value);
    }
    void Set(const char* key, int value) const { Set(key, std::to_string(value).c_str()); }
    QString Log() const
    {
        TheQuarnel().GetModule(true);
        return QString::fromUtf8(Fn<const char* (*)()>("TestLog")());
    }
    void ClearLog() const
    {
        TheQuarnel().GetModule(true);
        Fn<void (*)()>("TestClearLog")();
    }

private:
    QTemporaryDir m_dir;
};
