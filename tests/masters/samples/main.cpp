// sample-dats FOLDER: writes into FOLDER the pair of table catalogues the
// table master's window tests show, "NEW/TBLMAN.DAT" (a new release) and
// "CUR/TBLMAN.DAT" (the installed one), to try the program on. A file
// already there is left as it is.
#include "../SampleTables.h"
#include "platform/ProgramLocale.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The files are written as the program writes them, whatever the locale.
    PinProgramLocale();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: sample-dats FOLDER\n");
        return 2;
    }
    const QDir folder(args.at(1));
    for (const char* name : {"NEW/TBLMAN.DAT", "CUR/TBLMAN.DAT"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            std::fprintf(stderr, "%s is there already: nothing written\n", qPrintable(QDir::toNativeSeparators(path)));
            return 1;
        }
    }
    TSamplePair pair;
    if (!WriteSampleTablePair(folder.path(), pair)) {
        std::fprintf(stderr, "could not write the pair into %s\n", qPrintable(folder.absolutePath()));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(QFileInfo(pair.NewPath).absoluteFilePath()),
                qPrintable(QFileInfo(pair.CurPath).absoluteFilePath()));
    return 0;
}
