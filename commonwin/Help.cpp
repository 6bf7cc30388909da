/*
 * Turns help references and help commands into THelpCall records and hands them to the help
 * viewer. References written as "topic@file" are split in ShowHelpTopic, which goes to the old
 * viewer for ".HLP" files, to the application help functions, or to OpenHtmlHelp for a named file.
 * The application functions all end in ApplicationHelpHandler, which translates old command
 * numbers to those of compiled help. The viewer and the file names are looked up as services on
 * each call, so one lent for a scope takes effect at once.
 */
#include "commonwin/Help.h"

#include "commonwin/HelpWindow.h"

#include "common/CharClasses.h"
#include "common/MessageBox.h"
#include "platform/Paths.h"

#include <QDir>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString HelpFileName()
{
    // With no service lent the name is empty, which the callers below take as having no help file
    // of the program's own.
    const THelpFiles* files = TService<THelpFiles>::Find();
    return files ? files->HelpFileName : QString();
}

QString FrameworkHelpFileName()
{
    const THelpFiles* files = TService<THelpFiles>::Find();
    return files ? files->FrameworkHelpFileName : THelpFiles().FrameworkHelpFileName;
}

namespace {

// Serves when no other viewer is lent. Compiled help goes to the help window, everything else to
// the desktop.
bool DefaultViewer(const THelpCall& call)
{
    if (!call.WinHelp && call.Path.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        return ShowCompiledHelp(call);
    // Other files the desktop opens whole; jumps inside them are its viewer's.
    const bool opens = call.WinHelp
        ? (call.Command == HELP_FINDER || call.Command == HELP_CONTEXT || call.Command == HELP_CONTENTS)
        : (call.Command == HH_DISPLAY_TOPIC || call.Command == HH_HELP_CONTEXT);
    // Commands that only move inside an opened file count as done. HELP_CONTENTS followed by
    // HELP_COMMAND therefore opens the file once, and OpenHtmlHelp shows no error for them.
    if (!opens)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(call.Path));
}

IHelpViewer& Viewer()
{
    if (IHelpViewer* viewer = TService<IHelpViewer>::Find())
        return *viewer;
    return DesktopHelpViewer();
}

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// A help file's path beside the program as this platform writes paths: the
// system's names carry "\\" separators.
QString BesideProgram(const QString& file)
{
    // With the program in /opt/app, "..\help\a.chm" becomes /opt/app/../help/a.chm and is cleaned
    // to /opt/help/a.chm. The file need not exist, so the result also serves in messages.
    return QDir::toNativeSeparators(QDir::cleanPath(ProgramFolder() + QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

// The file beside the program, found whatever the letter case; empty when
// there is none.
QString FindHelpFile(const QString& file)
{
    const QString found = FindExistingPath(file, QCoreApplication::applicationDirPath());
    // A folder of that name counts as not found.
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return QString();
    return found;
}

QString AppTitle()
{
    return QGuiApplication::applicationDisplayName();
}

bool IsNumericTopic(const QString& topic)
{
    return IsDigitText(topic);
}

void WinHelpCall(const QString& file, quint16 command, qint64 data, const QString& macro = QString())
{
    THelpCall call;
    call.WinHelp = true;
    call.Path = file;
    call.Command = command;
    call.Data = data;
    call.Macro = macro;
    Viewer().Call(call);  // failures of the old viewer are not reported
}

} // namespace

THHAKLink MakeHelpAKLink(const QString& topic)
{
    THHAKLink link;
    link.Keywords = topic;
    link.MsgText = QStringLiteral("Раздел с идентификатором \"") + topic
        + QStringLiteral("\" не существует.\nОбратитесь в компанию \"Талвек\" за обновленной версией файла справки");
    link.MsgTitle = AppTitle();
    // The message prepared above is shown for an unknown topic instead of an index.
    link.IndexOnFail = false;
    return link;
}

QString JumpIdMacro(const QString& topic)
{
    // ApplicationHelpHandler cuts the topic out by position, so a change of this text must be
    // matched there.
    return QStringLiteral("JumpID(\"\",\"") + topic + QStringLiteral("\")");
}

IHelpViewer& DesktopHelpViewer()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static TFunctionHook<IHelpViewer> viewer(DefaultViewer);
    return viewer;
}

bool OpenHtmlHelp(QWidget*, const QString& file, int command, qint64 data)
{
    const QString path = FindHelpFile(file);
    if (path.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не удалось найти файл справки ") + BesideProgram(file), QString(),
                       MB_ICONINFORMATION);
        return false;
    }
    // WinHelp keeps its default of false, which lets a ".chm" path reach the help window.
    THelpCall call;
    call.Path = path;
    call.Command = command;
    call.Data = data;
    if (!Viewer().Call(call)) {
        ShowMessageBox(QStringLiteral("Не удалось открыть файл справки"), QString(), MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void ShowHelpTopic(QWidget* owner, const QString& reference)
{
    const int at = reference.indexOf(QLatin1Char('@'));
    const QString tail = reference.right(4).trimmed().toUpper();
    QString topic;
    QString file;
    if (tail == QLatin1String(".HLP")) {
        if (at >= 0) {
            topic = reference.left(at).trimmed();
            file = reference.mid(at + 1).trimmed().toUpper();
        } else {
            file = reference.trimmed().toUpper();
        }
        if (topic.isEmpty() || topic == QLatin1String("0")) {
            WinHelpCall(file, HELP_FINDER, 0);
        } else if (IsNumericTopic(topic)) {
            WinHelpCall(file, HELP_CONTEXT, topic.toLongLong());
        } else {
            // The file is opened first, then the macro jumps inside it.
            WinHelpCall(file, HELP_CONTENTS, 0);
            WinHelpCall(file, HELP_COMMAND, 0, JumpIdMacro(topic));
        }
        return;
    }

    if (at < 0) {
        topic = reference.trimmed();
    } else {
        topic = reference.left(at).trimmed();
        file = reference.mid(at + 1).trimmed().toUpper();
    }
    if (HelpFileName().isEmpty() && file.isEmpty())
        return;
    // For an empty, zero or numeric topic the program's own help file goes first; the file in the
    // reference is used only when there is none.
    if (topic.isEmpty() || topic == QLatin1String("0")) {
        if (!HelpFileName().isEmpty())
            ApplicationHelpCommand(HELP_FINDER, 0);
        else
            OpenHtmlHelp(owner, file, HH_DISPLAY_TOPIC, 0);
    } else if (IsNumericTopic(topic)) {
        if (!HelpFileName().isEmpty())
            ApplicationHelpContext(topic.toInt());
        else
            OpenHtmlHelp(owner, file, HH_HELP_CONTEXT, topic.toLongLong());
    } else if (file.isEmpty()) {
        // HelpFileName is not empty here, as the check above has returned when both names are.
        ApplicationHelpJump(topic);
    } else {
        const THHAKLink link = MakeHelpAKLink(topic);
        // The look-up runs only once the file is open, so a missing file gives one message and not
        // a second one about the topic.
        if (OpenHtmlHelp(owner, file, HH_DISPLAY_TOPIC, 0)) {
            THelpCall call;
            call.Path = FindHelpFile(file);
            call.Command = HH_ALINK_LOOKUP;
            call.Link = link;
            // Called directly and not through OpenHtmlHelp: the help window reports an unknown
            // topic with the link's own text, and a general failure box would follow it.
            Viewer().Call(call);
        }
    }
}

// Expects HelpFileName to be set; the functions below check that before calling.
bool ApplicationHelpHandler(quint16 command, qint64 data, const QString& macro, bool& callHelp)
{
    callHelp = false;
    if (command == HELP_COMMAND) {
        // The macro is JumpID("","topic"): the topic is what lies between.
        QString topic = macro.mid(11);
        // The first 11 characters, JumpID("",", are gone already. For "intro" the rest is intro"),
        // and cutting two characters leaves the topic. A shorter rest gives an empty topic.
        if (topic.size() >= 2)
            topic.chop(2);
        else
            topic.clear();
        THelpCall call;
        call.Path = FindHelpFile(HelpFileName());
        // The viewer still gets a full path when the file is not found.
        if (call.Path.isEmpty())
            call.Path = BesideProgram(HelpFileName());
        call.Command = HH_ALINK_LOOKUP;
        call.Link = MakeHelpAKLink(topic);
        Viewer().Call(call);
        return true;
    }
    // Both HELP_CONTENTS (3) and HELP_FINDER (11) become HH_DISPLAY_TOPIC (0); a command not
    // listed goes on with its number unchanged.
    int mapped = command;
    if (command == HELP_CONTENTS || command == HELP_FINDER)
        mapped = HH_DISPLAY_TOPIC;
    else if (command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP)
        mapped = HH_HELP_CONTEXT;
    return OpenHtmlHelp(nullptr, HelpFileName(), mapped, data);
}

void ApplicationHelpCommand(quint16 command, qint64 data)
{
    if (HelpFileName().isEmpty())
        return;
    bool callHelp = false;
    ApplicationHelpHandler(command, data, QString(), callHelp);
}

void ApplicationHelpContext(int context)
{
    ApplicationHelpCommand(HELP_CONTEXT, context);
}

void ApplicationHelpJump(const QString& topic)
{
    if (HelpFileName().isEmpty())
        return;
    bool callHelp = false;
    // Contents first, then the jump, as the application's help does.
    ApplicationHelpHandler(HELP_CONTENTS, 0, QString(), callHelp);
    // The handler takes the topic out of the macro again and looks it up as a keyword.
    ApplicationHelpHandler(HELP_COMMAND, 0, JumpIdMacro(topic), callHelp);
}
