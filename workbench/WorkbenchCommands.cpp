/*
 * States the workbench commands, each with its id, caption and, where it has one, its shortcut,
 * and enters them in the program's registry as one batch. Start-up and shut-down go through
 * TStartupTokens, which receives the list as a function rather than as data.
 */
#include "workbench/WorkbenchCommands.h"

#include "common/Commands.h"

TRegistrations WorkbenchCommands()
{
    return ProgramCommands().RegisterAll({
        CommandDef(WbCmd::Add, QStringLiteral("Добавить"), QStringLiteral("Ctrl+A")),
        CommandDef(WbCmd::Replace, QStringLiteral("Заменить"), QStringLiteral("Ctrl+R")),
        CommandDef(WbCmd::Merge, QStringLiteral("Обновить"), QStringLiteral("Ctrl+M")),
        CommandDef(WbCmd::Raise, QStringLiteral("Дополнить"), QStringLiteral("Ctrl+S")),
        CommandDef(WbCmd::Delete, QStringLiteral("Удалить"), QStringLiteral("Ctrl+D")),
        CommandDef(WbCmd::AddReplace, QStringLiteral("Добавить или заменить"), QStringLiteral("Ctrl+W")),
        CommandDef(WbCmd::Journal, QStringLiteral("Журнал изменений"), QStringLiteral("Ctrl+J")),
        CommandDef(WbCmd::External, QStringLiteral("Сравнить")),
        CommandDef(WbCmd::Move, QStringLiteral("Перенести")),
        CommandDef(WbCmd::Protocol, QStringLiteral("Протокол")),
        CommandDef(WbCmd::DiffAll, QStringLiteral("Различия все")),
        CommandDef(WbCmd::DiffObject, QStringLiteral("Различия")),
        CommandDef(WbCmd::HideIdentical, QStringLiteral("Скрыть")),
        CommandDef(WbCmd::Exit, QStringLiteral("Выход")),
        CommandDef(WbCmd::Help, QStringLiteral("Справка"), QStringLiteral("F1")),
    });
}

void RegisterWorkbenchCommands()
{
    // The function pointer is the template argument, so this call and the Release below reach the
    // same instantiation. Naming another function in only one of them would break the pair.
    TStartupTokens<&WorkbenchCommands>::Register();
}

void ReleaseWorkbenchCommands()
{
    TStartupTokens<&WorkbenchCommands>::Release();
}
