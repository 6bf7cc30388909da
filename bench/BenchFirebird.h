#pragma once
// A new Firebird database for a benchmark, its forced writes off: the ways
// are compared, not the disk, so commits do not wait for it.
#include "platform/db/Database.h"
#include "platform/db/FbConnection.h"

#include <QString>

inline void CreateUnforcedFirebirdDatabase(const QString& path)
{
    CreateFirebirdDatabase(path);
    TFbStatus status;
    auto* dpb = FbMaster()->getUtilInterface()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(status.get(), isc_dpb_user_name, "SYSDBA");
    dpb->insertInt(status.get(), isc_dpb_force_write, 0);
    auto* att = FbMaster()->getDispatcher()->attachDatabase(status.get(), path.toUtf8().constData(),
                                                            dpb->getBufferLength(status.get()),
                                                            dpb->getBuffer(status.get()));
    dpb->dispose();
    att->detach(status.get());
}
