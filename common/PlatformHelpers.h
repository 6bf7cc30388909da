#pragma once
// Small helpers over the platform: the administrator mode, the user name with
// a time stamp, GUID texts, socket error texts and the network error.
#include <QString>
#include <QUuid>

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
