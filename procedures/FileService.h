#pragma once
// The host's file service that procedures reach through a data set's
// "AddFile", "GetFile" and "GetFilesList": files attached to a record.
// Optional: without a host nothing is attached and no file is found.
#include "common/Service.h"

#include <QString>
#include <QStringList>

class TXTable;

class IProcedureFileService {
public:
    static QString ServiceName() { return QStringLiteral("Файлы записей для бизнес-процедур"); }
    static constexpr bool Optional = true;
    virtual ~IProcedureFileService() = default;
    // Attaches a file to the table's current record.
    virtual void AddFile(TXTable& table, const QString& first, const QString& tfAlias, const QString& second,
                         int flag) = 0;
    // The local path of the file, fetched first when needed.
    virtual QString GetFile(const QString& first, const QString& second) = 0;
    // Fills the list with the files of the table's current record.
    virtual void GetFilesList(TXTable& table, QStringList& list, const QString& tfAlias) = 0;
};

// The three calls as procedures make them: nothing, or an empty text,
// without a service.
void FileServiceAddFile(TXTable& table, const QString& first, const QString& tfAlias, const QString& second);
QString FileServiceGetFile(const QString& first, const QString& second);
void FileServiceGetFilesList(TXTable& table, QStringList& list, const QString& tfAlias);
