/*
 * Asks the dynamic loader and the client library's own interfaces for the library's file, version
 * and configuration path.
 */
#include "platform/db/FbClientInfo.h"

#include "platform/db/FbConnection.h"

#include <dlfcn.h>

using namespace Firebird;

QString FbClientLibraryFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&fb_get_master_interface), &info) == 0 || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

QString FbClientVersionText()
{
    const unsigned version = FbMaster()->getUtilInterface()->getClientVersion();
    // The low byte is the minor number, the bits above it the major: 0x0400 gives "4.0".
    return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xFF);
}

QString FbConfigFileName()
{
    const char* folder = FbMaster()->getConfigManager()->getDirectory(IConfigManager::DIR_CONF);
    if (!folder || !*folder)
        return QString();
    QString name = QString::fromLocal8Bit(folder);
    // The folder may come with or without its closing slash.
    if (!name.endsWith(u'/'))
        name += u'/';
    return name + QStringLiteral("firebird.conf");
}
