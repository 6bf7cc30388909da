#pragma once
// The files a configuration is made of, written by a test: its texts (code
// page 1251, as the system writes them) and the priority of a DAT file.
#include "configbase/ConfigBase.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

inline void WriteCfgText(const QDir& dir, const QString& rel, const QString& text)
{
    QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
    QFile f(dir.filePath(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ToCp1251(text));
}

inline void SetDatPriority(const QString& path, int priority)
{
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    base.SetPriority(uint8_t(priority));
    base.Close();
}
