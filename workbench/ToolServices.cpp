/*
 * Holds one callable per master kind in a table, so that the frame can start a master without
 * linking to it. Registration fills a slot, running looks it up, and an empty slot leads to a
 * message box.
 */
#include "workbench/ToolServices.h"

#include "common/MessageBox.h"

#include <array>
#include <vector>

namespace {

std::array<TMasterEntry, MasterKindCount>& Entries()
{
    // Built on first use, so registration works even from another static object's constructor.
    static std::array<TMasterEntry, MasterKindCount> entries;
    return entries;
}

} // namespace

void RegisterMasterEntry(MasterKind kind, TMasterEntry entry)
{
    if (kind < MasterKindCount)
        Entries()[kind] = std::move(entry);
}

bool HasMasterEntry(MasterKind kind)
{
    return kind < MasterKindCount && bool(Entries()[kind]);
}

void RunMasterEntry(MasterKind kind, const QString& newPath, const QString& installedPath)
{
    if (!HasMasterEntry(kind)) {
        ShowMessageBox(QStringLiteral("«%1» в этой сборке программы недоступен.").arg(MasterCaption(kind)),
                       QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Copy: an entry may register entries itself.
    const TMasterEntry entry = Entries()[kind];
    entry(newPath, installedPath);
}

void ClearMasterEntries()
{
    for (auto& e : Entries())
        e = nullptr;
}
