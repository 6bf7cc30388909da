#pragma once
// The master file inside a configuration: when the installed version is a
// configuration file, which of its DAT files the new version's file updates.
// The version dialog calls CheckMasterFile from its own CheckMasterFile
// (lenient from the path edits' validation, strict from OK and the master
// edit's validation) and ChooseMasterFile from the master edit's F7.
#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;


// What the version dialog holds when a master file is checked or chosen.
struct TMasterFileQuery {
    int FileType = 0;  // 0 a DAT file, 1 a configuration file
    MasterKind Kind = MasterKind(0);
    QString NewPath;
    QString InstalledPath;
    int CurrentPriority = 0;
};

// The configuration's DAT files; for the menu type ("ME") the menu
// descriptions are pointed at the menu file named by path.
void LoadConfigDatFiles(const QString& path, const QString& typeCode, QList<TCfgDatFile>& list);

// The master name after the check. Lenient: a name not found becomes the
// first candidate (or empty), nothing is shown. Strict: a name not found is
// reported and the check ends with EAbort.
QString CheckMasterFile(const TMasterFileQuery& query, const QString& masterName, bool strict);

// The candidates of the chooser: lines "NAME\tmaster", the one to select,
// and the column widths in characters.
struct TMasterFileChoice {
    QStringList Lines;
    int Selected = -1;
    int NameWidth = 10;
    int DescWidth = 0;
    int TotalWidth = 40;
};
// False when the new version's file does not open (already reported).
bool ListMasterFileCandidates(const TMasterFileQuery& query, const QString& masterName, TMasterFileChoice& choice);

// How much the chooser's two header sections and the window grow.
struct TChooserGrowth {
    int Section1 = 0;
    int Section2 = 0;
};
TChooserGrowth MasterChooserGrowth(const TMasterFileChoice& choice, int section1Width, int section2Width);

// The master edit's F7: the chosen name, or masterName unchanged.
QString ChooseMasterFile(QWidget* owner, const TMasterFileQuery& query, const QString& masterName);
