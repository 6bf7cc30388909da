#include "workbench/ToolServices.h"

#include "common/MessageBox.h"

#include <array>
#include <vector>

namespace {

std::array<TMasterEntry, MasterKindCount>& Entries()
{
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

TDatPathServices& DatPathServices()
{
    static TDatPathServices services;
    return services;
}

TConfigurationFileServices& ConfigurationFileServices()
{
    static TConfigurationFileServices services;
    return services;
}

TDatabaseServices& DatabaseServices()
{
    static TDatabaseServices services;
    return services;
}

namespace {

std::vector<TMainFormPart>& MainFormParts()
{
    static std::vector<TMainFormPart> parts;
    return parts;
}

TShowAbout& AboutHook()
{
    static TShowAbout hook;
    return hook;
}

} // namespace

void RegisterMainFormPart(TMainFormPart part)
{
    MainFormParts().push_back(std::move(part));
}

void CreateMainFormParts(QWidget* mainForm)
{
    for (const TMainFormPart& part : MainFormParts())
        if (part)
            part(mainForm);
}

void RegisterShowAbout(TShowAbout show)
{
    AboutHook() = std::move(show);
}

void RunShowAbout(const QString& module, const QString& version)
{
    if (!AboutHook()) {
        ShowMessageBox(QStringLiteral("Окно «О программе» в этой сборке программы недоступно."), QString(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    AboutHook()(module, version, true);
}
