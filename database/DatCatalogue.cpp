#include "database/DatCatalogue.h"

#include "common/Parallel.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatFilePath.h"

#include <algorithm>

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

void ReadInParallel(TConfigBase& base, const QString& file, std::size_t count,
                  const std::function<void(TConfigBase&, std::size_t)>& read, std::size_t perPart)
{
    // A base in database tables is read where its connection lives.
    perPart = std::max<std::size_t>(perPart, 1);
    const std::size_t parts = std::min(count / perPart, std::size_t(ParallelThreads()));
    auto* store = dynamic_cast<TConfigBaseFile*>(base.GetStore());
    // Every part reads the one image of the file that the base reads.
    if (parts < 2 || !store || !store->ShareWholeFile()) {
        for (std::size_t i = 0; i < count; ++i)
            read(base, i);
        return;
    }
    RunInParallel(int(parts), [&](int k) {
        // Each part reads the version the base opened, even while another
        // process saves the file: a catalogue of one version, and no load
        // refused for a save made meanwhile.
        TConfigBase copy;
        if (!copy.OpenImageOf(*store))
            RaiseDatNotOpened(file, QString());
        for (std::size_t i = count * std::size_t(k) / parts; i < count * std::size_t(k + 1) / parts; ++i)
            read(copy, i);
        copy.Close();
    });
}

QString DuplicateDescriptionLine(const QString& fullName, const QString& file, const QString& chosenFile)
{
    return QStringLiteral("Описание '") + fullName + QStringLiteral("' содержится одновременно в дат-файлах ") +
           file + QStringLiteral(" и ") + chosenFile;
}
