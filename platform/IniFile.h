#pragma once
// Ini files as the Windows profile functions see them: sections and keys
// match whatever their letter case, the first match wins, lines that are
// neither a section, a key nor a comment are skipped, and the file is in
// code page 1251. A file that is not there, or anything that is no plain
// file (a write refuses it), reads as empty; a file that cannot be read
// (past SettingsFileBound, not readable) raises EFileRead, for a read and
// for a write alike. Every read looks at the file as it is now; every write
// rewrites it at once, keeping the order of sections, keys, comments and
// unknown lines, through a temporary file so that a failure never leaves
// half a file behind. A character code page 1251 lacks is written as its
// nearest one (and so read back); one without refuses the write, naming the
// key, and the file stays as it was.
#include <QString>
#include <QStringList>

#include <memory>

// The largest settings file read (an ini file, the settings store), less
// where the memory left is less: past it a file is no settings file, and
// its lines would take many times its bytes.
qint64 SettingsFileBound();

struct TIniText;

class TIniFile {
public:
    explicit TIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal or hexadecimal ("$1F", "0x1F"); the default when the value is
    // missing or no whole 32-bit number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Any integer other than 0 is true; written as "1" or "0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Names as spelled in the file, each once, in file order.
    QStringList ReadSections() const;
    // Keys of the section, each once, in file order.
    QStringList ReadSection(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Removes every section of that name with all its lines.
    void EraseSection(const QString& section);
    // Removes the key from the section that reads see.
    void DeleteKey(const QString& section, const QString& key);

private:
    QString m_fileName;
};

// The file read once into memory: writes change the copy only, and
// UpdateFile writes it back whole in one step, so that a change of several
// keys reaches the file all together or not at all.
class TMemIniFile {
public:
    explicit TMemIniFile(QString fileName);
    ~TMemIniFile();
    TMemIniFile(const TMemIniFile&) = delete;
    TMemIniFile& operator=(const TMemIniFile&) = delete;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    QStringList ReadSection(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void EraseSection(const QString& section);
    // Forgets every line, as of an empty file.
    void Clear();
    void UpdateFile() const;
    // The bytes UpdateFile would write, for a writer that puts them in place itself.
    QByteArray FileBytes() const;

private:
    QString m_fileName;
    std::unique_ptr<TIniText> m_text;
};
