// E-mail through the program's own exports: a program without them, an
// export that fails, and one that changes the current folder; the caller
// goes on in every case, in the folder it had.
#include "common/MessageBox.h"
#include "common/ProgramExports.h"
#include "platform/Exception.h"
#include "procedures/BPEMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Arguments of the most recent export call. DataSet is kept as a bare address to compare, and
// nothing reads through it. Flag starts at -1, which neither call passes, so an export that did
// not run cannot look like one called with 0.
struct TSeen {
    QString Export;
    QStringList Texts;
    TDataSet* DataSet = nullptr;
    int Flag = -1;
};
TSeen g_seen;
// Folder the export switches to; while empty, the export stays where it is.
QString g_enter;
bool g_fail = false;

// Common body of both exports. It records the call first, then changes the folder, and throws
// last, so a failing run still leaves its arguments to compare and a changed folder for the caller
// to undo.
int Mailer(const char* name, quint8 mode, void* pointer)
{
    auto* call = static_cast<TEMailingCall*>(pointer);
    g_seen = {QString::fromLatin1(name), {call->Texts[0], call->Texts[1], call->Texts[2], call->Texts[3]},
              call->DataSet, mode};
    if (!g_enter.isEmpty())
        QDir::setCurrent(g_enter);
    if (g_fail)
        throw Exception(QStringLiteral("сервер недоступен"));
    return 0;
}
int EMailing(quint8 mode, void* pointer) { return Mailer("EMailing", mode, pointer); }
int Mailing(quint8 mode, void* pointer) { return Mailer("Mailing", mode, pointer); }

TEST(EMail, TheUserIsToldAndTheCallerGoesOn)
{
    // Taken before any call, since the exports move the whole process to another folder.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    struct TCase {
        const char* name;
        bool exported;
        bool fail;
        QString box;  // empty: none
    } cases[] = {
        {"no export", false, false,
         "Произошла ошибка при отправке электронной почты.\nЭта операция не предусмотрена в задаче " +
             QCoreApplication::applicationName()},
        {"the export fails", true, true, "Произошла ошибка при отправке электронной почты.\nсервер недоступен"},
        {"the export sends", true, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TMessageBoxRequest> boxes;
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            boxes << r;
            return IDOK;
        });
        // Left empty for the first case, so neither name is registered. Being local to the loop
        // body, the registrations do not reach the next case.
        std::optional<TProgramExportScope> eMailing, mailing;
        if (c.exported) {
            eMailing.emplace(QStringLiteral("EMailing"), &EMailing);
            mailing.emplace(QStringLiteral("Mailing"), &Mailing);
        }
        g_fail = c.fail;
        g_enter = elsewhere.path();
        // Wiped so that values recorded in an earlier case cannot satisfy the checks of this one.
        g_seen = {};
        // Any distinct non-null address will do here: the exports only store the pointer.
        auto* dataSet = reinterpret_cast<TDataSet*>(&boxes);
        EXPECT_NO_THROW(CallEMailing(dataSet, "кому", "", "тема", "текст", 0));
        EXPECT_EQ(QDir::currentPath(), before) << "the folder comes back";
        if (c.exported) {
            EXPECT_EQ(g_seen.Export, "EMailing");
            EXPECT_EQ(g_seen.Texts, QStringList({"кому", "", "тема", "текст"}));
            EXPECT_EQ(g_seen.DataSet, dataSet);
            EXPECT_EQ(g_seen.Flag, 0);
        }
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName()) << "the title, no caption of its own";
            // The mask keeps the low twelve bits, buttons and icon together, so equality also
            // demands the plain OK button.
            EXPECT_EQ(boxes[0].flags & 0xFFF, MB_ICONEXCLAMATION);
        }
        // Emptied so that the box of the second call is counted alone.
        boxes.clear();
        EXPECT_NO_THROW(CallMailing("a", "b", "c", "d", 1));
        EXPECT_EQ(QDir::currentPath(), before);
        EXPECT_EQ(boxes.size(), c.box.isEmpty() ? 0 : 1);
        if (c.exported) {
            EXPECT_EQ(g_seen.Export, "Mailing");
            EXPECT_EQ(g_seen.DataSet, nullptr);
            EXPECT_EQ(g_seen.Flag, 1);
        }
    }
    g_enter.clear();
}

TEST(EMail, ComputerName)
{
    const QString name = GetComputerNameText();
    EXPECT_LE(name.size(), 255);
    EXPECT_FALSE(name.isEmpty());
}

}  // namespace
