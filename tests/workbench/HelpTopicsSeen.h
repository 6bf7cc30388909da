#pragma once
// The program's help file in a scratch folder, named from the program's
// folder as the system names it, and the topics the help calls opened in it
// ("module.chm:9"), told instead of shown.
#include "commonwin/Help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

class THelpTopicsSeen {
public:
    THelpTopicsSeen()
    {
        QDir().mkpath(m_folder.filePath(QStringLiteral("help")));
        QFile file(m_folder.filePath(QStringLiteral("help/module.chm")));
        if (file.open(QIODevice::WriteOnly))
            file.close();
        m_files.HelpFileName =
            QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_folder.path()).replace(u'/', u'\\') +
            QStringLiteral("\\help\\module.chm");
    }
    QStringList Topics;

private:
    QTemporaryDir m_folder;
    THelpFiles m_files;
    TServiceScope<THelpFiles> m_filesScope{&m_files};
    THookScope<IHelpViewer> m_viewer{[this](const THelpCall& call) {
        Topics << QFileInfo(call.Path).fileName() + QLatin1Char(':') + QString::number(call.Data);
        return true;
    }};
};
