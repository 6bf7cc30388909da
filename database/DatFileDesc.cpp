/*
 * Turns path-store lines into a normalised folder and file name, and keeps the list of such lines.
 * Set expands and splits a written path, then stores the parts through SetFile and SetFolder,
 * which drop the cached priority when a part changes; GetPriority reads it again on demand. The
 * path checks at the end work on resolved paths, so a description must be filled by Set before it
 * is checked.
 */
#include "database/DatFileDesc.h"

#include "database/DatFilePath.h"
#include "platform/Exception.h"
#include "platform/Paths.h"

#include <QDir>

namespace {

bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
}

// A drive colon counts as a separator when no slash follows it: in "C:TF.DAT" the answer is 1,
// which leaves "C:" as the folder. With no separator it is -1, so adding 1 gives the start of the
// name.
qsizetype LastSeparator(const QString& path)
{
    return std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                     path.size() >= 2 && path.at(1) == QLatin1Char(':') ? qsizetype(1) : qsizetype(-1)});
}

QString ExpandAgainst(const QString& path, const QString& baseFolder)
{
    if (path.trimmed().isEmpty())
        return QString();
    return ResolveSysPath(path, baseFolder.isEmpty() ? QDir::currentPath() : baseFolder);
}

} // namespace

QString DatPathFolder(const QString& path)
{
    const qsizetype sep = LastSeparator(path);
    if (sep < 0)
        return QString();
    QString folder = path.left(sep + 1);
    if (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1), folder += QLatin1Char('/');
    return folder;
}

QString DatPathFileName(const QString& path)
{
    return path.mid(LastSeparator(path) + 1);
}

// Only the last part of the path is searched, so a point in a folder name does not count:
// "C:\DATA.V1\TF" has no extension.
QString DatPathExtension(const QString& path)
{
    const QString name = DatPathFileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name.mid(dot);
}

QString DatUpper(const QString& text)
{
    return text.trimmed().toUpper();
}

void TDatFileDesc::Set(const QString& ident, const QString& path, const QString& masterName,
                       const QString& baseFolder)
{
    Ident = DatUpper(ident);
    MasterName = masterName;
    SourcePath = path;
    const QString base = baseFolder.isEmpty() ? QDir::currentPath() : baseFolder;

    const QString full = ExpandAgainst(path, base);
    // The spelling decides, not the disk: "..\SYS" with the ident TF.DAT is a folder and gets the
    // file name TF.DAT, while a last part with a point is taken as a file unless a separator ends
    // the path.
    const bool namesFolder = full.isEmpty() || EndsWithSeparator(path.trimmed()) || DatPathExtension(full).isEmpty();
    if (namesFolder) {
        SetFolder(full);
        // Only a folder, or nothing: the file named like the DAT name there
        // (in the path store's folder), for the menu the logon's data file.
        const QString name = ident == QLatin1String("ADMIN.DAT") ? DatPathLogon().DataFile : ident;
        // With no folder the name itself is expanded against the base and then split, so the
        // description still gets a full path.
        const QString file = Folder.isEmpty() ? ExpandAgainst(name, base) : name;
        if (Folder.isEmpty() && !file.isEmpty()) {
            SetFolder(DatPathFolder(file));
            SetFile(DatPathFileName(file));
        } else {
            SetFile(file);
        }
    } else {
        SetFile(DatPathFileName(full));
        SetFolder(DatPathFolder(full));
    }
    Priority = -2;
}

void TDatFileDesc::SetFile(const QString& name)
{
    const QString value = DatUpper(name);
    if (value != FileName) {
        FileName = value;
        Priority = -2;
    }
}

void TDatFileDesc::SetFolder(const QString& folder)
{
    QString value = folder.trimmed();
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!value.isEmpty() && !value.endsWith(QLatin1Char('/')))
        value += QLatin1Char('/');
    if (value != Folder) {
        Folder = value;
        Priority = -2;
    }
}

QString TDatFileDesc::GetDiskPath() const
{
    const QString path = GetPath();
    if (path.isEmpty())
        return path;
    const QString found = FindExistingPath(path, QString());
    return found.isEmpty() ? path : found;
}

bool TDatFileDesc::FileExists() const
{
    return !GetPath().isEmpty() && !FileName.isEmpty() && !FindExistingPath(GetPath(), QString()).isEmpty();
}

int TDatFileDesc::GetPriority()
{
    if (Priority == -2)
        Priority = TDatFilePath::ReadFilePriority(GetPath());
    return Priority;
}

TDatFileDesc* TDatFileDescList::FindByIdent(const QString& ident) const
{
    for (const auto& d : Items)
        if (d->Ident.compare(ident.trimmed(), Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

TDatFileDesc* TDatFileDescList::AddNew()
{
    auto d = std::make_unique<TDatFileDesc>();
    // A later change of file or folder resets this priority to -2, and GetPriority then reads it
    // from the file.
    d->Priority = GetDatFilePaths()->GetUserPriority();
    Items.push_back(std::move(d));
    return Items.back().get();
}

TDatFileDesc* TDatFileDescList::AddCopy(const TDatFileDesc& desc)
{
    Items.push_back(std::make_unique<TDatFileDesc>(desc));
    return Items.back().get();
}

void TDatFileDescList::ChangeExtension(const QString& ext)
{
    // The cut is measured on SourcePath but applied to both paths, so FullPath must end in an
    // extension of the same length.
    const qsizetype cut = DatPathExtension(SourcePath).size();
    SourcePath = SourcePath.left(SourcePath.size() - cut) + QLatin1Char('.') + ext;
    FullPath = FullPath.left(FullPath.size() - cut) + QLatin1Char('.') + ext;
}

void TDatFileDescList::Save()
{
    GetDatFilePaths()->WritePathStore(FullPath, *this);
}

QString ConfigurationRoot(const QString& configFolder)
{
    return ResolveSysPath(QStringLiteral(".."), configFolder);
}

void CheckConfigPath(const QString& written, const QString& resolved, const QString& root)
{
    // The written form is tested because the resolved one no longer shows whether the path was
    // relative.
    if (IsAbsoluteSysPath(written) || IsInsideFolder(resolved, root, QString()))
        return;
    throw Exception(QStringLiteral("Путь '%1' ведет за пределы папки установки '%2'").arg(written, root));
}

// Set may use the DAT name as the file name, so a separator, ".." or a drive colon in it could
// lead to another folder.
void CheckDescPath(const TDatFileDesc& desc, const QString& written, const QString& root)
{
    const QString ident = desc.Ident;
    if (ident.contains(QLatin1Char('/')) || ident.contains(QLatin1Char('\\')) || ident == QLatin1String("..") ||
        (ident.size() >= 2 && ident[1] == QLatin1Char(':')))
        throw Exception(QStringLiteral("Недопустимое имя dat-файла '%1'").arg(ident));
    CheckConfigPath(written, desc.GetPath(), root);
}
