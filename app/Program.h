#pragma once
// Program start-up and shut-down. The program-wide objects of the framework
// are made and released in a fixed order; that order is written once, as the
// two lists of steps that main() hands to WinMain.
#include <QString>

#include <functional>
#include <vector>

struct TProgramStep {
    const char* Name;
    std::function<void()> Run;
};
using TProgramSteps = std::vector<TProgramStep>;

// Asks the window system not to ghost a busy window; nothing to do where the
// system has no such switch.
void DisableWindowGhosting();

// The tool's own steps, placed in the lists by main().
void SetHelpFileName();
// The DAT folder and the private folder of the run.
void LendSessionFolders();
// Sets SettingsFilePath() beside the program file and creates UpgradeSettings.
void CreateUpgradeSettings();
// Destroys UpgradeSettings() when it exists; nothing is written back.
void FreeUpgradeSettings();

// Runs DisableWindowGhosting, then the start-up steps in order.
void InitializeProgram(const TProgramSteps& startup);
// Runs the shut-down steps in order.
void FinalizeProgram(const TProgramSteps& shutdown);

// The entry point: start-up, the main window unless "-a" comes first, the
// message loop, the automatic mode, shut-down. Returns 0 in every case.
// Whether a window can be shown: the chosen Qt platform needs no display, or
// one is named.
bool DisplayAvailable();
// The one line a run without a display ends with.
extern const char* const NoDisplayText;
int WinMain(int& argc, char** argv, const TProgramSteps& startup, const TProgramSteps& shutdown);
