#pragma once
// The parts of one test program run side by side: each works in a folder of
// its own, so that what the code makes in the working folder (CONFIG.DAT
// above all) is never another part's file. The folder goes with the object.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct TOwnWorkFolder {
    QTemporaryDir Dir;
    bool Entered = Dir.isValid() && QDir::setCurrent(Dir.path());
};

// The settings store as well (its file lies under the user's configuration
// folder): parts that write the same key side by side would otherwise read
// each other's values. Before the first settings are read: the folder is
// taken once per process. Children the tests start share their parent's.
inline void KeepSettingsIn(const TOwnWorkFolder& work)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.Dir.filePath(QStringLiteral("config"))));
}
