#pragma once
// Help jumps: help buttons name a file and a context number, metadata names
// a topic as "topic@file". Help files are found beside the program; compiled
// help is shown in the program's help window, other files by the desktop.
#include "common/Service.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

// The help files of the run. Start-up lends the program's; a test lends
// its own for a scope (TServiceScope). Without one the program has no help
// file of its own and the framework's is the usual one.
struct THelpFiles {
    static QString ServiceName() { return QStringLiteral("Файлы справки"); }
    static constexpr bool Optional = true;

    // The program's help file, relative to the program's folder.
    QString HelpFileName;
    // The framework's general help file, one level above the program's folder.
    QString FrameworkHelpFileName = QStringLiteral("..\\help\\Talvek2.chm");
};
QString HelpFileName();
QString FrameworkHelpFileName();

// Commands of the compiled help viewer.
constexpr int HH_DISPLAY_TOPIC = 0;
constexpr int HH_HELP_CONTEXT = 15;
constexpr int HH_ALINK_LOOKUP = 19;
// Commands of the old help viewer and of the application's help.
constexpr quint16 HELP_CONTEXT = 1;
constexpr quint16 HELP_CONTENTS = 3;
constexpr quint16 HELP_CONTEXTPOPUP = 8;
constexpr quint16 HELP_FINDER = 11;
constexpr quint16 HELP_COMMAND = 258;

// The keyword look-up handed to the viewer for a named topic.
struct THHAKLink {
    QString Keywords;
    QString MsgText;
    QString MsgTitle;
    bool IndexOnFail = false;
};
THHAKLink MakeHelpAKLink(const QString& topic);
// The old viewer's macro that jumps to a named topic.
QString JumpIdMacro(const QString& topic);

// One call of a help viewer.
struct THelpCall {
    bool WinHelp = false;  // the old viewer (".HLP") rather than compiled help
    QString Path;
    int Command = 0;
    qint64 Data = 0;
    QString Macro;         // HELP_COMMAND
    THHAKLink Link;        // HH_ALINK_LOOKUP
};
// The viewer answers whether a help window opened. The program's viewer is
// lent at start-up (and serves when none is); tests lend their own.
class IHelpViewer : public IHook<bool, const THelpCall&> {
public:
    static QString ServiceName() { return QStringLiteral("Просмотр справки"); }
};
IHelpViewer& DesktopHelpViewer();

// Opens the file (relative to the program's folder) with the command; a
// missing file or a viewer that does not open is reported in a box.
bool OpenHtmlHelp(QWidget* owner, const QString& file, int command, qint64 data);
// Opens the help for a reference "topic@file" (topic empty or "0", a
// context number or a keyword).
void ShowHelpTopic(QWidget* owner, const QString& reference);
// The application's help command on HelpFileName (HELP_COMMAND carries a
// JumpID macro). Sets callHelp false: no further help engine is asked.
bool ApplicationHelpHandler(quint16 command, qint64 data, const QString& macro, bool& callHelp);

// The application's own help commands; nothing when HelpFileName is empty.
void ApplicationHelpContext(int context);
void ApplicationHelpCommand(quint16 command, qint64 data);
void ApplicationHelpJump(const QString& topic);
