/*
 * Wraps a few system services as texts and codes for the rest of the program. The network part is
 * a chain: RaiseNetworkError takes errno, SocketErrorCode translates it to the Windows Sockets
 * numbering, and WinSockErrorText finds the words that go into the exception. NewGuidText likewise
 * builds on GuidToText and removes the braces. The user lookup stands by itself and falls back to
 * a fixed mark instead of failing.
 */
#include "common/PlatformHelpers.h"

#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QDateTime>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

bool IsSupervisorMode()
{
    return IsChiefRights();
}

void GetUserAndTimeStamp(QString& user, QString& stamp)
{
    // Set first, so every failure of the lookup below leaves this value in place.
    user = QStringLiteral("?");
    // The strings of the passwd record are stored in this buffer, so pw_name is valid only inside
    // this function and has to be copied out. A record that does not fit makes the call fail, and
    // the user stays "?".
    char buffer[1024];
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The effective user is asked for, which differs from the login user in a program run with
    // changed rights. A return of 0 is not enough: getpwuid_r also returns 0 when there is no such
    // user, and then found is null.
    if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name
        && *found->pw_name)
        user = QString::fromLocal8Bit(found->pw_name);
    // In Qt's format letters MM is the month and mm the minutes, and HH counts to 23.
    stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString GuidToText(const QUuid& guid)
{
    // Qt writes the hexadecimal digits in lower case, hence the conversion.
    const QString text = guid.toString(QUuid::WithBraces).toUpper();
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString NewGuidText()
{
    QString text = GuidToText(QUuid::createUuid());
    // Dropping the first and the last character turns 38 characters into 36. The test leaves a
    // text without braces, such as the "-" of GuidToText, uncut.
    if (text.startsWith(QLatin1Char('{')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Codes from 10004 to 10101 follow the socket calls, those from 11001 to 11004 the name lookup.
// The cases are grouped by kind of text, not by number, so look through both groups before adding
// a code.
QString WinSockErrorText(int code)
{
    switch (code) {
    case 10004: return QStringLiteral("Внутренняя ошибка");
    case 10009: return QStringLiteral("Плохой дескриптор");
    case 10013: return QStringLiteral("Доступ запрещён");
    case 10048: return QStringLiteral("Сокет уже занят");
    case 10049: return QStringLiteral("Адрес не доступен");
    // A network that is down and one that cannot be reached share one text.
    case 10050:
    case 10051: return QStringLiteral("Сеть не доступна");
    case 10053: return QStringLiteral("Соединение прервано");
    case 10060: return QStringLiteral("Время ожидания превышено");
    case 10061: return QStringLiteral("Соединение отвергнуто");
    case 10063: return QStringLiteral("Имя слишком длинное");
    case 10064: return QStringLiteral("Сервер не отвечает");
    case 10065: return QStringLiteral("Сервер не достижим");
    case 11001: return QStringLiteral("Сервер не найден");
    case 11002: return QStringLiteral("Попробуйте позже");
    // From here on the answer is the symbolic name of the code instead of a sentence.
    case 10014: return QStringLiteral("WSAEFAULT");
    case 10022: return QStringLiteral("WSAEINVAL");
    case 10024: return QStringLiteral("WSAEMFILE");
    case 10035: return QStringLiteral("WSAEWOULDBLOCK");
    case 10036: return QStringLiteral("WSAEINPROGRESS");
    case 10037: return QStringLiteral("WSAEALREADY");
    case 10038: return QStringLiteral("WSAENOTSOCK");
    case 10039: return QStringLiteral("WSAEDESTADDRREQ");
    case 10040: return QStringLiteral("WSAEMSGSIZE");
    case 10041: return QStringLiteral("WSAEPROTOTYPE");
    case 10042: return QStringLiteral("WSAENOPROTOOPT");
    case 10043: return QStringLiteral("WSAEPROTONOSUPPORT");
    case 10044: return QStringLiteral("WSAESOCKTNOSUPPORT");
    case 10045: return QStringLiteral("WSAEOPNOTSUPP");
    case 10046: return QStringLiteral("WSAEPFNOSUPPORT");
    case 10047: return QStringLiteral("WSAEAFNOSUPPORT");
    case 10052: return QStringLiteral("WSAENETRESET");
    case 10054: return QStringLiteral("WSAECONNRESET");
    case 10055: return QStringLiteral("WSAENOBUFS");
    case 10056: return QStringLiteral("WSAEISCONN");
    case 10057: return QStringLiteral("WSAENOTCONN");
    case 10058: return QStringLiteral("WSAESHUTDOWN");
    case 10059: return QStringLiteral("WSAETOOMANYREFS");
    case 10062: return QStringLiteral("WSAELOOP");
    case 10066: return QStringLiteral("WSAENOTEMPTY");
    case 10067: return QStringLiteral("WSAEPROCLIM");
    case 10068: return QStringLiteral("WSAEUSERS");
    case 10069: return QStringLiteral("WSAEDQUOT");
    case 10070: return QStringLiteral("WSAESTALE");
    case 10071: return QStringLiteral("WSAEREMOTE");
    case 10091: return QStringLiteral("WSASYSNOTREADY");
    case 10092: return QStringLiteral("WSAVERNOTSUPPORTED");
    case 10093: return QStringLiteral("WSANOTINITIALISED");
    case 10101: return QStringLiteral("WSAEDISCON");
    case 11003: return QStringLiteral("WSANO_RECOVERY");
    case 11004: return QStringLiteral("WSANO_DATA");
    // The number stays in the text, so an unlisted code can still be told from others.
    default: return QStringLiteral("Неизвестная ошибка # %1").arg(code);
    }
}

// Windows numbers these errors differently from POSIX systems, so each is matched by name:
// ECONNREFUSED is 111 on Linux, yet its counterpart is 10061, not 10111.
int SocketErrorCode(int posixError)
{
    switch (posixError) {
    // No error stays 0 instead of turning into 10000.
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    // On Linux EAGAIN has the same value, so it is covered here, and a separate case for it would
    // not compile.
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    // ENOTSUP equals EOPNOTSUPP on Linux and lands here too.
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    // EPIPE, which is 32, becomes 10032; WinSockErrorText has no entry for that and shows the
    // number.
    default: return 10000 + posixError;
    }
}

void RaiseNetworkError(const QString& /*context*/)
{
    // errno is read before any text is built, since later calls may overwrite it. For the same
    // reason the caller should come here straight after the call that failed. ECONNREFUSED gives
    // 10061 and the message "Ошибка сети Соединение отвергнуто!".
    const int code = SocketErrorCode(errno);
    throw Exception(QStringLiteral("Ошибка сети %1!").arg(WinSockErrorText(code)));
}
