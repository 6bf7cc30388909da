#include "commonwin/PlatformHelpers.h"

#include "platform/Exception.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cerrno>

TEST(PlatformHelpers, SupervisorModeReadsTheRegistry)
{
    // Kept to the end of the program: the path stays set for later tests.
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvek").clear();
    EXPECT_FALSE(IsSupervisorMode());
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "CHIEF");
    EXPECT_FALSE(IsSupervisorMode());
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "Chief");
    EXPECT_TRUE(IsSupervisorMode());
}

TEST(PlatformHelpers, UserStampAndGuids)
{
    QString user, stamp;
    GetUserAndTimeStamp(user, stamp);
    EXPECT_FALSE(user.isEmpty());
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch()) << stamp.toStdString();

    const QUuid g("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    EXPECT_EQ(GuidToText(g), "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");
    EXPECT_EQ(GuidToText(QUuid()), "{00000000-0000-0000-0000-000000000000}");

    const QString a = NewGuidText(), b = NewGuidText();
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a.count('-'), 4);
    EXPECT_FALSE(a.contains('{') || a.contains('}'));
    EXPECT_EQ(a, a.toUpper());
    EXPECT_NE(a, b);
}

TEST(PlatformHelpers, SocketErrorTexts)
{
    const struct { int code; const char* text; } cases[] = {
        {10050, "Сеть не доступна"}, {10051, "Сеть не доступна"}, {10061, "Соединение отвергнуто"},
        {11002, "Попробуйте позже"}, {10014, "WSAEFAULT"}, {11004, "WSANO_DATA"},
        {10000, "Неизвестная ошибка # 10000"}, {-5, "Неизвестная ошибка # -5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinSockErrorText(c.code), QString::fromUtf8(c.text)) << c.code;

    errno = ECONNREFUSED;
    try {
        RaiseNetworkError("Init");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка сети Соединение отвергнуто!"));
    }
    EXPECT_EQ(SocketErrorCode(ETIMEDOUT), 10060);
    EXPECT_EQ(SocketErrorCode(0), 0);
}

TEST(PlatformHelpers, ReadOnlyFormKeepsPagesScrollingAndCancel)
{
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* edit = new QLineEdit;
    auto* combo = new QComboBox;
    auto* check = new QCheckBox("x");
    auto* label = new QLabel("y");
    auto* memo = new QPlainTextEdit("текст");
    auto* grid = new QTableWidget(2, 2);
    pageLayout->addWidget(edit);
    pageLayout->addWidget(combo);
    pageLayout->addWidget(check);
    pageLayout->addWidget(label);
    pageLayout->addWidget(memo);
    pageLayout->addWidget(grid);
    tabs->addTab(page, "Свойства");
    auto* area = new QScrollArea;
    auto* inner = new QWidget;
    auto* innerEdit = new QLineEdit(inner);
    area->setWidget(inner);
    tabs->addTab(area, "Ещё");
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    auto* looseCancel = new QPushButton("Закрыть", &form);
    looseCancel->setProperty("ModalResult", 2);
    auto* looseOk = new QPushButton("OK", &form);

    SetFormReadOnly(&form);

    const struct { QWidget* w; bool enabled; const char* what; } cases[] = {
        {&form, true, "form"}, {tabs, true, "page control"}, {page, true, "tab sheet"},
        {tabs->tabBar(), true, "tabs"}, {area, true, "scroll box"}, {inner, true, "scrolled panel"},
        {area->verticalScrollBar(), true, "scroll bar"}, {memo, true, "memo"},
        {buttons->button(QDialogButtonBox::Cancel), true, "Cancel"}, {looseCancel, true, "loose Cancel"},
        {buttons->button(QDialogButtonBox::Ok), false, "OK"}, {looseOk, false, "loose OK"},
        {edit, false, "edit"}, {combo, false, "combo"}, {check, false, "check box"}, {label, false, "label"},
        {grid, false, "grid"}, {innerEdit, false, "edit in scroll box"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.w->isEnabled(), c.enabled) << c.what;
    EXPECT_TRUE(memo->isReadOnly());
    SetFormReadOnly(nullptr);
}

TEST(PlatformHelpers, ResourceTextsAndSystemErrors)
{
    EXPECT_THROW(ReadResourceText(QString(), "NO_SUCH_TEXT", 100), Exception);
    try {
        ReadResourceText("no_such_library_here.so", "X", 100);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не могу загрузить 'no_such_library_here.so'")));
    }

    errno = 0;
    EXPECT_FALSE(RaiseLastSystemError());
    errno = ENOENT;
    EXPECT_THROW(RaiseLastSystemError(), Exception);
}
