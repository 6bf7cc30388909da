#pragma once
// Every message, warning, error and question of the system goes through
// ShowMessageBox. The window library puts the boxes on screen (in front of
// the window the user works in, every other window disabled meanwhile); a
// program without it writes them to the error stream.
#include "common/Service.h"

#include <QString>
#include <QtGlobal>

#include <exception>
#include <functional>

class QWidget;

// Box flags: the classic message-box style bits, kept because callers and
// stored settings speak them.
constexpr quint16 MB_OK = 0;
constexpr quint16 MB_OKCANCEL = 1;
constexpr quint16 MB_YESNOCANCEL = 3;
constexpr quint16 MB_YESNO = 4;
constexpr quint16 MB_ICONHAND = 16;
constexpr quint16 MB_ICONQUESTION = 32;
constexpr quint16 MB_ICONEXCLAMATION = 48;
constexpr quint16 MB_ICONINFORMATION = 64;
constexpr quint16 MB_DEFBUTTON1 = 0;
constexpr quint16 MB_DEFBUTTON2 = 256;
constexpr quint16 MB_DEFBUTTON3 = 512;
constexpr quint16 MB_TASKMODAL = 8192;

// Results: the button the user pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box owned by the active window (or the main window), every other
// top-level window disabled meanwhile. A blank caption means the application
// title. Returns the button identifier.
int ShowMessageBox(const QString& text, const QString& caption, quint16 flags);
// The same for a given owner, without touching other windows.
int ShowOwnedMessageBox(QWidget* owner, const QString& text, const QString& caption, quint16 flags);

// Question with the buttons of a code: "O", "OC", "YNC", "YN" (any case; blank
// means "YN", anything else OK only); defaultButton is 1-based, 0 means 1.
int AskQuestion(const QString& text, const QString& caption, const QString& buttons = QString(),
                quint16 defaultButton = 1);

void ShowErrorMessage(const QString& text);
void ShowWarningMessage(const QString& text);

// Error box for a caught exception: its message followed by "."; an absent
// exception or a silent abort (EAbort) shows nothing.
void ShowExceptionMessage(const std::exception* e);
void ShowExceptionMessage(QWidget* owner, const std::exception* e);

// What a box shows; handed to the presenter.
struct TMessageBoxRequest {
    QWidget* owner = nullptr;  // the window that carries the box, may be none
    // A box for a given owner; otherwise it belongs to the active window and
    // every other window waits for it.
    bool owned = false;
    QString text;
    QString caption;           // already resolved: never blank
    quint16 flags = 0;         // including MB_TASKMODAL
    // An error box: the arrow cursor back and a beep first.
    bool arrowCursor = false;
    bool beep = false;
};

// The presenter puts the box on screen and returns the button identifier.
// The window library lends its own at start-up; tests lend theirs to see
// and answer boxes without a display. Without one the box goes to the error
// stream and answers as Escape would.
class IMessageBoxPresenter : public IHook<int, const TMessageBoxRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно сообщения"); }
};
using TMessageBoxPresenter = IMessageBoxPresenter::Function;

// Without windows the text must not be lost: it goes to the error stream,
// and the box answers as Escape would.
int ShowMessageOnErrorStream(const TMessageBoxRequest& request);

// Shows a box of a request the caller filled (an error box with its cursor
// and beep); a blank caption means the application title.
int ShowMessageBoxRequest(TMessageBoxRequest request);

// Answers message boxes with a function for the lifetime of the object.
using TMessageBoxPresenterScope = THookScope<IMessageBoxPresenter>;
