#pragma once
// One line of a path store: which DAT name a file serves, where it lies,
// which master edits it, and its priority (read from the file on demand).
//
// Paths in the stores are Windows paths ("..\SYS", "C:\DATA\TF.DAT"); they
// are expanded into paths of this machine ("/" separators, the folder with a
// trailing "/"). File names are kept upper-cased as the system writes them;
// every look at the disk matches names whatever their letter case.
#include <QString>

#include <memory>
#include <vector>

class TDatFileDesc {
public:
    TDatFileDesc() = default;
    TDatFileDesc(const TDatFileDesc&) = default;
    TDatFileDesc& operator=(const TDatFileDesc&) = default;

    QString Ident;
    QString FileName;
    QString Folder;
    QString MasterName;
    QString SourcePath;
    int Priority = -2;  // -2: not read yet

    // Fills the description from a path-store line; relative paths are taken
    // against baseFolder (the path store's folder), the current folder when
    // it is empty.
    void Set(const QString& ident, const QString& path, const QString& masterName,
             const QString& baseFolder = QString());
    void SetFile(const QString& name);
    void SetFolder(const QString& folder);
    QString GetPath() const { return Folder + FileName; }
    // The file as spelled on disk when it exists, else GetPath().
    QString GetDiskPath() const;
    bool FileExists() const;
    int GetPriority();
};

class TDatFileDescList {
public:
    TDatFileDescList() = default;
    TDatFileDescList(const TDatFileDescList&) = delete;
    TDatFileDescList& operator=(const TDatFileDescList&) = delete;

    QString SourcePath;
    QString FullPath;
    std::vector<std::unique_ptr<TDatFileDesc>> Items;

    int GetCount() const { return int(Items.size()); }
    TDatFileDesc* At(int i) const { return Items.at(size_t(i)).get(); }
    void Clear() { Items.clear(); }
    TDatFileDesc* FindByIdent(const QString& ident) const;
    // An empty description with the working priority of the global resolver.
    TDatFileDesc* AddNew();
    // Appends a copy.
    TDatFileDesc* AddCopy(const TDatFileDesc& desc);
    void ChangeExtension(const QString& ext);
    // Writes the list back through the global resolver.
    void Save();
};

// The folder of a native or Windows path with a trailing "/", the file-name
// part, the extension (with its point) of the file-name part.
QString DatPathFolder(const QString& path);
QString DatPathFileName(const QString& path);
QString DatPathExtension(const QString& path);
// Upper case as the system's code page does it (Cyrillic too), trimmed.
QString DatUpper(const QString& text);

// Paths read from a configuration and its path stores. A path written
// absolute is the administrator's own choice and taken as it is; a relative
// one (an empty one included) may climb with ".." from the configuration's
// folder to its neighbours ("..\SYSDAT"), but not out of the installation
// folder that holds them: the root, the folder above the configuration's.
// Raises when it does.
QString ConfigurationRoot(const QString& configFolder);
void CheckConfigPath(const QString& written, const QString& resolved, const QString& root);
// The same for a path-store line, whose DAT name must also be a bare file
// name, as it may become the file's name.
void CheckDescPath(const TDatFileDesc& desc, const QString& written, const QString& root);
