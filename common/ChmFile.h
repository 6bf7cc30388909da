#pragma once
// A compiled help file: its pages, its start page, the topics of its context
// numbers and of its A-keywords. The whole file is checked when it is opened
// (headers, directory chunks and their chain, compression settings and reset
// table); a file that fails any check is not opened. Compressed pages are
// decoded frame by frame, every read bounded by the file.
#include <QByteArray>
#include <QString>

#include <memory>

class TChmFile {
public:
    // Null when the file cannot be read as compiled help.
    static std::unique_ptr<TChmFile> Open(const QString& path);
    // The same for a file's bytes already read.
    static std::unique_ptr<TChmFile> FromData(const QByteArray& data);
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    // The entry ("/x.htm", case ignored) whole; false when there is none or
    // it cannot be read.
    bool Read(const QString& entry, QByteArray& data) const;
    // Entries are "/"-rooted paths; a page may carry a "#fragment".
    QString StartPage() const;
    QString Title() const;
    // The page mapped to the context number, empty when none is.
    QString TopicOfContext(quint32 context) const;
    // The first page of the A-keyword (case ignored) in the file's
    // associative keyword table, empty when the table has none.
    QString TopicOfAKeyword(const QString& keyword) const;

    // The text of a page or of the file's own tables: the encoding the page
    // names, else UTF-8 when it is valid, else the Cyrillic code page.
    static QString DecodeText(const QByteArray& data);
    // An entry path for a link written in the file ("x.htm", "/x.htm",
    // "ms-its:f.chm::/x.htm").
    static QString EntryPath(const QString& link);

    struct TData;

private:
    explicit TChmFile(std::unique_ptr<TData> data);
    void ReadSystem();
    QString TopicPage(quint32 topic) const;

    std::unique_ptr<TData> d;
};
