#pragma once
// A compiled help file read through chmlib: its pages, its start page, the
// topics of its context numbers and of its index keywords.
#include <QByteArray>
#include <QString>

#include <memory>

struct chmFile;

class TChmFile {
public:
    // Null when the file cannot be read as compiled help.
    static std::unique_ptr<TChmFile> Open(const QString& path);
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    // The entry ("/x.htm", case ignored) whole; false when there is none or
    // it cannot be read.
    bool Read(const QString& entry, QByteArray& data) const;
    // Entries are "/"-rooted paths; a page may carry a "#fragment".
    QString StartPage() const { return m_startPage; }
    QString Title() const { return m_title; }
    // The page mapped to the context number, empty when none is.
    QString TopicOfContext(quint32 context) const;
    // The page of the first index keyword equal to the given one (case
    // ignored), empty when the index has none.
    QString TopicOfKeyword(const QString& keyword) const;

    // The text of a page or of the file's own tables: the encoding the page
    // names, else UTF-8 when it is valid, else the Cyrillic code page.
    static QString DecodeText(const QByteArray& data);
    // An entry path for a link written in the file ("x.htm", "/x.htm",
    // "ms-its:f.chm::/x.htm").
    static QString EntryPath(const QString& link);

private:
    explicit TChmFile(chmFile* handle) : m_handle(handle) {}
    void ReadSystem();

    chmFile* m_handle;
    QString m_startPage;
    QString m_title;
    QString m_indexFile;
};
