#pragma once
// Small helpers over the platform: the administrator mode, the user name with
// a time stamp, GUID texts, socket error texts and the network error, making a
// window read-only, text resources and the last system error.
#include <QString>
#include <QUuid>

class QWidget;

// True when the registry marks the administrator mode (see IsChiefRights).
bool IsSupervisorMode();

// The login name of the current user ("?" when it cannot be found) and the
// local time as "dd.mm.yyyy hh:nn:ss".
void GetUserAndTimeStamp(QString& user, QString& stamp);

// Registry form: 38 characters, upper-case, braces.
QString GuidToText(const QUuid& guid);
// A new GUID in 36 characters without braces.
QString NewGuidText();

// Text of a Windows Sockets error code (the codes the system's messages use).
QString WinSockErrorText(int code);
// The Windows Sockets code of a POSIX error number (10000 + the number when
// there is no counterpart).
int SocketErrorCode(int posixError);
// Raises "Ошибка сети <text>!" for the calling thread's last error (errno).
// The context is for the caller's reading only.
[[noreturn]] void RaiseNetworkError(const QString& context);

// Leaves the window readable but not editable: containers (forms, panels,
// page and tab controls, list boxes, scroll and group boxes) and Cancel
// buttons stay enabled, memos become read-only, every other control is
// disabled. A button is a Cancel button when its role in a QDialogButtonBox
// is the reject role or its property "ModalResult" is 2.
void SetFormReadOnly(QWidget* control);

// Text of the raw-data resource ":/RCDATA/<name>" of the program or, when a
// library is named, of that library (loaded for the call and released
// afterwards), at most maxLength characters. Raises on failure.
QString ReadResourceText(const QString& library, const QString& name, int maxLength);

// false when errno is 0; true when the error has no text; otherwise raises
// the error's text.
bool RaiseLastSystemError();
