// The administrator mode, the user and time stamp, GUID texts, socket
// error texts and the last system error.
#include "common/PlatformInfo.h"

#include "platform/Exception.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

TEST(PlatformInfo, SupervisorModeReadsTheRegistry)
{
    // Kept to the end of the program: the path stays set for later tests.
    static QTemporaryDir dir;
    // Has to come before the first registry access: on Unix it moves the user's native settings
    // into the temporary folder, so the clear() below leaves the real ones alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvek").clear();
    EXPECT_FALSE(IsSupervisorMode());
    // The value is compared with its case: "CHIEF" is refused, "Chief" accepted. A missing value
    // also means no administrator mode.
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "CHIEF");
    EXPECT_FALSE(IsSupervisorMode());
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "Chief");
    EXPECT_TRUE(IsSupervisorMode());
}

TEST(PlatformInfo, UserStampAndGuids)
{
    QString user, stamp;
    GetUserAndTimeStamp(user, stamp);
    EXPECT_FALSE(user.isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch()) << stamp.toStdString();

    const QUuid g("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    EXPECT_EQ(GuidToText(g), "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
    EXPECT_EQ(GuidToText(QUuid()), "{00000000-0000-0000-0000-000000000000}");

    const QString a = NewGuidText(), b = NewGuidText();
    // 32 hexadecimal digits and 4 hyphens make 36 characters; unlike GuidToText, this form has no
    // braces.
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a.count('-'), 4);
    EXPECT_FALSE(a.contains('{') || a.contains('}'));
    EXPECT_EQ(a, a.toUpper());
    EXPECT_NE(a, b);
}

TEST(PlatformInfo, SocketErrorTexts)
{
    // Some codes have a Russian text, others give only their symbolic name, and unknown ones show
    // their number, even a negative one.
    const struct { int code; const char* text; } cases[] = {
        {10050, "Сеть не доступна"}, {10051, "Сеть не доступна"}, {10061, "Соединение отвергнуто"},
        {11002, "Попробуйте позже"}, {10014, "WSAEFAULT"}, {11004, "WSANO_DATA"},
        {10000, "Неизвестная ошибка # 10000"}, {-5, "Неизвестная ошибка # -5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinSockErrorText(c.code), QString::fromUtf8(c.text)) << c.code;

    // The error comes from errno and reads like code 10061 above; the argument "Init" does not
    // appear in the message.
    errno = ECONNREFUSED;
    try {
        RaiseNetworkError("Init");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка сети Соединение отвергнуто!"));
    }
    // System error numbers become Winsock ones, and 0 stays 0.
    EXPECT_EQ(SocketErrorCode(ETIMEDOUT), 10060);
    EXPECT_EQ(SocketErrorCode(0), 0);
}

TEST(PlatformInfo, SystemErrors)
{
    errno = 0;
    EXPECT_FALSE(RaiseLastSystemError());
    // Set right before the call, since other library calls may change errno.
    errno = ENOENT;
    EXPECT_THROW(RaiseLastSystemError(), Exception);
}
