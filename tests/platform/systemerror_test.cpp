// System errors reach the user in Russian.
#include "platform/SystemError.h"

#include "ChildAnswer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <utility>
#include <vector>

TEST(SystemError, CommonFileErrorsHaveOwnRussianTexts)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {EACCES, "Отказано в доступе"},
        {EPERM, "Отказано в доступе"},
        {ENOSPC, "Нет места на диске"},
        {EROFS, "Файловая система доступна только для чтения"},
        {ENOENT, "Файл или папка не найдены"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // Any other error still has a text.
    EXPECT_FALSE(SystemErrorText(ENODATA).isEmpty());
}

TEST(SystemError, NoErrorAndUnknownCodesHaveNoTextAndNoTextEndsAWord)
{
    EXPECT_EQ(SystemErrorText(0), QString());
    EXPECT_EQ(SystemErrorText(987654), QString());
    for (int code : {ENOENT, ENODATA, EINVAL, ECONNREFUSED}) {
        const QString text = SystemErrorText(code);
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_FALSE(text.endsWith(u'\n') || text.endsWith(u'\r')) << code;
    }
}

namespace {

bool HasCyrillic(const QString& text)
{
    static const QRegularExpression letter(QStringLiteral("[А-Яа-яЁё]"));
    return text.contains(letter);
}

// Every number the system defines, one text a line, and last the system's
// own words for ELOOP, which tell whether the environment is another tongue.
QByteArray AllTexts()
{
    QStringList texts;
    for (int code = 1; code < 200; ++code)
        if (strerrorname_np(code))
            texts << QStringLiteral("%1 %2 %3")
                         .arg(code)
                         .arg(QLatin1String(strerrorname_np(code)), SystemErrorText(code));
    texts << QString::fromLocal8Bit(std::strerror(ELOOP));
    return texts.join(u'\n').toUtf8();
}

}  // namespace

// Every error number has our own Russian words, the same under any locale,
// LANGUAGE, or a system where the Russian locale is not installed; the
// system's own words follow those and come German or English.
TEST(SystemError, EveryCodeHasTheSameRussianWordsInAnyEnvironment)
{
    QTemporaryDir noLocales;
    ASSERT_TRUE(noLocales.isValid());
    const struct {
        const char* name;
        std::vector<std::pair<const char*, QByteArray>> environment;
    } cases[] = {
        {"a German desktop", {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}, {"LANGUAGE", "de:en"}}},
        {"messages in German",
         {{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANGUAGE", "de"}}},
        {"no Russian locale installed",
         {{"LANG", "ru_RU.UTF-8"},
          {"LC_ALL", "ru_RU.UTF-8"},
          {"LANGUAGE", ""},
          {"LOCPATH", QFile::encodeName(noLocales.path())}}},
        {"the C locale", {{"LANG", "C"}, {"LC_ALL", "C"}, {"LANGUAGE", ""}}},
        {"English", {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}, {"LANGUAGE", "en"}}},
    };
    QStringList expected = QString::fromUtf8(AllTexts()).split(u'\n');
    expected.removeLast();
    // The whole range the system names (1 to 133 but for two gaps).
    EXPECT_GE(expected.size(), 131);
    for (const QString& line : expected) {
        const QString text = line.section(u' ', 2);
        EXPECT_TRUE(HasCyrillic(text)) << line.toStdString();
        EXPECT_FALSE(text.endsWith(u'.') || text.endsWith(u'\n')) << line.toStdString();
    }
    for (const auto& c : cases) {
        const TChildAnswer child = AnswerOfAChild([&] {
            for (const auto& [name, value] : c.environment)
                if (value.isEmpty())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            std::setlocale(LC_ALL, "");
            return AllTexts();
        });
        ASSERT_TRUE(child.ExitedNormally()) << c.name;
        QStringList lines = QString::fromUtf8(child.Answer).split(u'\n');
        const QString systems = lines.takeLast();
        // The environment is one where the system's words are not Russian.
        EXPECT_FALSE(HasCyrillic(systems)) << c.name << ": " << systems.toStdString();
        EXPECT_EQ(lines, expected) << c.name;
    }
}
