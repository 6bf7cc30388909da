#pragma once
// The framework's help file "Talvek2.chm", empty, in a temporary "help"
// folder and lent as the run's help files under a name relative to the
// program's folder, as the system names it; the viewer only keeps its calls.
#include "common/Service.h"
#include "commonwin/Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

class TFrameworkHelpFile {
public:
    TFrameworkHelpFile()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
        QFile chm(Path());
        EXPECT_TRUE(chm.open(QIODevice::WriteOnly));
        m_files.FrameworkHelpFileName =
            QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path()).replace(u'/', u'\\') +
            QStringLiteral("\\help\\Talvek2.chm");
    }
    QString Path() const { return QDir::cleanPath(m_dir.filePath(QStringLiteral("help/Talvek2.chm"))); }

    std::vector<THelpCall> Calls;

private:
    QTemporaryDir m_dir;
    THelpFiles m_files;
    TServiceScope<THelpFiles> m_filesScope{&m_files};
    THookScope<IHelpViewer> m_viewer{[this](const THelpCall& call) {
        Calls.push_back(call);
        return true;
    }};
};
