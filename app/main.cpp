// Program entry of the update tool.
#include "app/Program.h"
#include "app/Startup.h"
#include "common/MemoryFillHook.h"

int main(int argc, char** argv)
{
    return WinMain(argc, argv, StartupSteps(InstallMemoryFillHook), ShutdownSteps());
}
