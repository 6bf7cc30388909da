#pragma once
// The parts of one test program run side by side: each works in a folder of
// its own, so that what the code makes in the working folder (CONFIG.DAT
// above all) is never another part's file. The folder goes with the object.
#include <QDir>
#include <QTemporaryDir>

struct TOwnWorkFolder {
    QTemporaryDir Dir;
    bool Entered = Dir.isValid() && QDir::setCurrent(Dir.path());
};
