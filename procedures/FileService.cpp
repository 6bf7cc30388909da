/*
 * Looks the host's service up on each call instead of keeping a pointer, and forwards the
 * arguments to it.
 */
#include "procedures/FileService.h"

void FileServiceAddFile(TXTable& table, const QString& first, const QString& tfAlias, const QString& second)
{
    if (IProcedureFileService* service = TService<IProcedureFileService>::Find())
        service->AddFile(table, first, tfAlias, second, 0);
}

QString FileServiceGetFile(const QString& first, const QString& second)
{
    IProcedureFileService* service = TService<IProcedureFileService>::Find();
    return service ? service->GetFile(first, second) : QString();
}

void FileServiceGetFilesList(TXTable& table, QStringList& list, const QString& tfAlias)
{
    // Without a service the list keeps whatever the caller had in it; it is not cleared here.
    if (IProcedureFileService* service = TService<IProcedureFileService>::Find())
        service->GetFilesList(table, list, tfAlias);
}
