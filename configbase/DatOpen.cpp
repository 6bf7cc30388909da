#include "configbase/DatOpen.h"

#include "configbase/ConfigBaseFile.h"

#include <QFileInfo>

QString DatOpenErrorText(const QString& path, const QString& kind)
{
    const QString contents = DatContentsPlural(kind);
    return QStringLiteral("Не могу открыть файл ") + (contents.isEmpty() ? QString() : contents + QStringLiteral(":\n")) +
           path;
}

void OpenDatFile(TConfigBase& base, const QString& path, const TDatOpenMode& mode)
{
    const QString typeCode = mode.CheckKind ? mode.Kind : QString();
    const bool opened = mode.ReadOnly ? base.OpenReadOnly(true, path, mode.Create, typeCode, mode.Threshold)
                                      : base.Open(path, mode.Create, typeCode, mode.Threshold);
    if (!opened) {
        // The store names a file it could read but refused, and what is no
        // file at all (a pipe, a device, a folder); one it could not read at
        // all is named here.
        const QString resolved = ResolveDatFileName(path);
        const QFileInfo info(resolved);
        // A missing file the store was asked to create it has reported too.
        const bool reported = (info.isFile() && info.isReadable()) || (info.exists() && !info.isFile()) ||
                              (mode.Create && !mode.ReadOnly);
        if (!resolved.startsWith(QLatin1Char('~')) && reported)
            throw EAbort();
        throw EConfigBase(DatOpenErrorText(resolved, mode.Kind));
    }
    if (mode.ForWriting && base.IsReadOnly()) {
        const QString name = ResolveDatFileName(path);
        base.Close();
        throw EConfigBase(QStringLiteral("Невозможно записать изменения в файл ") + name +
                          QStringLiteral("\n Файл доступен только для чтения"));
    }
}
