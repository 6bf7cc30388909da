#include "database/DatCatalogue.h"

#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatFilePath.h"

QString DatFileLine(const QString& file, int priority)
{
    return file + QLatin1Char('=') + QString::number(priority);
}

QString DatLineFile(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

int DatLinePriority(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return DatIntegerValue(eq < 0 ? QString() : line.mid(eq + 1));
}

QString AddDatFileLine(QStringList& lines, const QString& file, int priority)
{
    const QString resolved = ResolveDatFileName(file);
    const QString key = resolved.toUpper();
    for (QString& line : lines) {
        if (DatLineFile(line).toUpper() != key)
            continue;
        if (DatLinePriority(line) < priority)
            line = DatFileLine(DatLineFile(line), priority);
        return resolved;
    }
    lines << DatFileLine(resolved, priority);
    return resolved;
}

void RaiseDatNotOpened(const QString& file, const QString& typeCode)
{
    const QString contents = DatContentsPlural(typeCode);
    throw EConfigBase(QStringLiteral("Не могу открыть файл ") +
                      (contents.isEmpty() ? QString() : contents + QStringLiteral(":\n")) + file);
}

QString DuplicateDescriptionLine(const QString& fullName, const QString& file, const QString& chosenFile)
{
    return QStringLiteral("Описание '") + fullName + QStringLiteral("' содержится одновременно в дат-файлах ") +
           file + QStringLiteral(" и ") + chosenFile;
}
