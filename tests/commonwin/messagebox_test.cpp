/*
 * Exercises message boxes, and the Russian texts of Qt's own dialogs, in two ways. Fixture tests
 * swap the box window for a recorder, so a call normally returns at once with a preset answer and
 * leaves its request behind for comparison of text, caption, flags and owner. Most other tests let
 * a real dialog run modally: a handler is armed before the blocking call, runs inside the dialog's
 * event loop, inspects the widgets and closes it, and control returns to the test. The common
 * windows are set up before such calls, by the fixture or by a TCommonWindowsScope.
 */
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "ModalAnswerer.h"
#include "common/MessageBox.h"
#include "common/FileDialogs.h"
#include "commonwin/WindowTestUtils.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/WindowPlacement.h"

#include "platform/Exception.h"
#include "platform/db/DbError.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QTest>
#include <QTemporaryDir>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QTreeView>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Records every box instead of showing it and answers with a fixed button.
class MessageBoxes : public ::testing::Test {
protected:
    std::vector<TMessageBoxRequest> shown;
    // The recorder returns this whatever the button set, so a test can ask for IDYES from an MB_OK
    // box and see that the value is passed through unchanged.
    int answer = IDOK;
    // Runs while the box call is still in progress, the moment when the disabled state of the
    // other windows can be observed. Empty unless a test sets it.
    std::function<void(const TMessageBoxRequest&)> whileShown;
    std::optional<THookScope<IMessageBoxWindow>> recorder;

    void SetUp() override
    {
        RegisterCommonWindows();
        recorder.emplace([this](const TMessageBoxRequest& r) {
            // Stored before the callback runs, so the request is kept even when the callback
            // throws.
            shown.push_back(r);
            if (whileShown)
                whileShown(r);
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook goes before the windows are released, the reverse of the order in SetUp.
        recorder.reset();
        ReleaseCommonWindows();
        // A dialog goes with its parent: delete only what is still alive.
        for (const auto& w : m_windows)
            delete w.data();
    }

    template <class W, class... Args>
    W* Make(Args... args)
    {
        W* w = new W(args...);
        m_windows.append(w);
        return w;
    }

    static QString Title() { return QGuiApplication::applicationDisplayName(); }

private:
    // Kept in creation order, parents first. Deleting a main window takes its child dialog along,
    // the dialog's QPointer turns null, and the later delete of null does nothing.
    QList<QPointer<QWidget>> m_windows;
};

}  // namespace

TEST_F(MessageBoxes, BlankCaptionMeansApplicationTitle)
{
    // With an empty application name the replaced and the unreplaced caption would look alike, and
    // the blank cases would prove nothing.
    ASSERT_FALSE(Title().isEmpty());
    // Only a caption made wholly of white space is replaced; the blanks around a real one, as in "
    // x ", are kept.
    struct {
        QString caption, shown;
    } cases[] = {
        {QString(), Title()},
        {QStringLiteral("   "), Title()},
        {QStringLiteral("\t\r\n"), Title()},
        {QStringLiteral("Заголовок"), QStringLiteral("Заголовок")},
        {QStringLiteral(" x "), QStringLiteral(" x ")},
    };
    answer = IDYES;
    for (const auto& c : cases) {
        EXPECT_EQ(ShowMessageBox("текст", c.caption, MB_YESNO), IDYES);
        EXPECT_EQ(ShowOwnedMessageBox(nullptr, "текст", c.caption, MB_OK), IDYES);
    }
    // Two calls per case, so record i belongs to case i / 2: the five cases give ten records, and
    // record 7 checks case 3.
    ASSERT_EQ(shown.size(), std::size(cases) * 2);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].caption, cases[i / 2].shown) << i;
        EXPECT_EQ(shown[i].text, QStringLiteral("текст"));
        EXPECT_TRUE(shown[i].flags & MB_TASKMODAL);
    }
    EXPECT_EQ(shown[0].flags, MB_YESNO | MB_TASKMODAL);
}

TEST_F(MessageBoxes, QuestionButtonsAndDefault)
{
    // The code is matched without regard to case, a blank one counts as yes/no, and an unknown
    // one, including "Y N" with its inner space, gives a lone OK. The default number is shifted by
    // one: 0 and 1 add no bits, 2 adds 256 (MB_DEFBUTTON2), 3 adds 512, and 9 stops at 768, which
    // is 3 × 256.
    struct {
        const char* code;
        quint16 def;
        quint16 flags;
    } cases[] = {
        {"YN", 1, MB_YESNO},
        {"yn", 0, MB_YESNO},
        {"", 1, MB_YESNO},
        {"  ", 1, MB_YESNO},
        {"O", 1, MB_OK},
        {"oc", 2, MB_OKCANCEL | MB_DEFBUTTON2},
        {"YNC", 3, MB_YESNOCANCEL | MB_DEFBUTTON3},
        {"YN", 2, MB_YESNO | MB_DEFBUTTON2},
        {"xyz", 1, MB_OK},
        {"Y N", 1, MB_OK},
        {"YN", 9, MB_YESNO | 768},  // never spills beyond the default-button bits
    };
    for (const auto& c : cases)
        AskQuestion("Удалить?", "", c.code, c.def);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].flags, cases[i].flags | MB_ICONQUESTION | MB_TASKMODAL) << cases[i].code << " " << cases[i].def;
}

TEST_F(MessageBoxes, ErrorsWarningsAndExceptions)
{
    ShowErrorMessage("Нет файла");
    ShowWarningMessage("Осторожно");
    const Exception withStop(QStringLiteral("Файл не найден."));
    ShowExceptionMessage(&withStop);
    const std::runtime_error foreign("boom");
    ShowExceptionMessage(&foreign);
    const EAbort abort;
    ShowExceptionMessage(&abort);
    ShowExceptionMessage(nullptr);
    QWidget owner;
    const Exception plain(QStringLiteral("Сбой"));
    ShowExceptionMessage(&owner, &plain);
    ShowExceptionMessage(&owner, &abort);

    // Eight calls but five boxes: EAbort, with or without an owner, and a null exception show
    // nothing, which is why the plain exception with an owner lands at index 4.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].caption, "Ошибка");
    EXPECT_EQ(shown[0].flags, MB_ICONHAND | MB_TASKMODAL);
    EXPECT_EQ(shown[1].caption, "Предупреждение");
    EXPECT_EQ(shown[1].flags, MB_ICONEXCLAMATION | MB_TASKMODAL);
    EXPECT_EQ(shown[2].text, "Файл не найден.") << "one full stop, never two";
    EXPECT_EQ(shown[2].caption, Title());
    EXPECT_EQ(shown[2].flags, MB_ICONHAND | MB_TASKMODAL);
    EXPECT_EQ(shown[3].text, "boom.");
    EXPECT_EQ(shown[4].text, "Сбой.");
    EXPECT_EQ(shown[4].owner, &owner);
    EXPECT_EQ(shown[4].caption, Title());
}

// A server's trouble reaches a plain error box in the program's words,
// naming the database the user knows; the engine's English only as the
// details.
TEST_F(MessageBoxes, AServersTroubleIsToldInTheProgramsWords)
{
    // The error kind chooses the opening sentence, and the last argument supplies the database
    // name put into it. The engine's message follows under the details heading with one closing
    // stop, added after "shutdown" and not doubled after "connection.". ServerNotAnswering
    // differs: its message is already a finished sentence and comes out unchanged, without
    // details.
    const struct {
        EDatabaseError Error;
        const char* Shown;
    } cases[] = {
        {EDatabaseError("Error writing data to the connection.", TDbErrorKind::ConnectionLost, "-902", 335544727, {},
                        {}, "FBSRV"),
         "Соединение с сервером потеряно. База данных: FBSRV.\n\nДетали:\nError writing data to the connection."},
        {EDatabaseError("database /data/x.fdb shutdown", TDbErrorKind::ServerShutdown, "-902", 335544528, {}, {},
                        "FBSRV"),
         "Сервер остановлен администратором. База данных: FBSRV.\n\nДетали:\ndatabase /data/x.fdb shutdown."},
        {EDatabaseError("Сервер не отвечает: база данных FBSRV. Данные не прочитаны.",
                        TDbErrorKind::ServerNotAnswering, {}, 0, {}, {}, "FBSRV"),
         "Сервер не отвечает: база данных FBSRV. Данные не прочитаны."},
        {EDatabaseError("Unable to complete network request to host", TDbErrorKind::ServerUnreachable, "-902",
                        335544721, {}, {}, "FBSRV"),
         "Не удалось подключиться к серверу базы данных FBSRV.\n\nДетали:\nUnable to complete network request to host."},
    };
    for (const auto& c : cases)
        ShowExceptionMessage(&c.Error);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].text, QString::fromUtf8(cases[i].Shown)) << shown[i].text.toStdString();
}

TEST_F(MessageBoxes, OwnerIsActiveWindowOthersDisabledMeanwhile)
{
    // Three top-level windows: a main window, a dialog that is its child, and an unrelated one, so
    // that disabling is seen on the owner's parent as well as on a stranger.
    auto* main = Make<QMainWindow>();
    main->show();
    auto* dialog = Make<QDialog>(main);
    dialog->show();
    auto* other = Make<QWidget>();
    other->show();
    QApplication::setActiveWindow(dialog);
    ASSERT_EQ(QApplication::activeWindow(), dialog);

    // By the time the call returns the windows are enabled again, so these checks have to run
    // inside it.
    whileShown = [&](const TMessageBoxRequest& r) {
        EXPECT_EQ(r.owner, dialog);
        EXPECT_TRUE(dialog->isEnabled());
        EXPECT_FALSE(main->isEnabled());
        EXPECT_FALSE(other->isEnabled());
    };
    ShowMessageBox("a", "", MB_OK);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(MessageBoxes, WindowsDisabledBeforeStayDisabled)
{
    auto* main = Make<QMainWindow>();
    main->show();
    auto* dialog = Make<QDialog>(main);
    dialog->show();
    auto* other = Make<QWidget>();
    other->show();
    main->setEnabled(false);  // as under a modal dialog
    other->setEnabled(false);
    QApplication::setActiveWindow(dialog);

    whileShown = [&](const TMessageBoxRequest& r) {
        EXPECT_EQ(r.owner, dialog);
        EXPECT_TRUE(dialog->isEnabled());
    };
    ShowMessageBox("a", "", MB_OK);
    // Only what the box disabled itself is enabled afterwards. Enabling everything would unlock
    // windows that an outer modal dialog is holding back.
    EXPECT_FALSE(main->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_EQ(QApplication::activeWindow(), dialog);
}

TEST_F(MessageBoxes, ExceptionWhileShownLeavesNothingDisabled)
{
    auto* main = Make<QMainWindow>();
    main->show();
    auto* other = Make<QWidget>();
    other->show();
    QApplication::setActiveWindow(main);
    // Thrown from inside the box call, so the windows must be enabled during stack unwinding; code
    // placed after the call would be skipped and leave both windows dead.
    whileShown = [](const TMessageBoxRequest&) { throw Exception(QStringLiteral("сбой")); };
    EXPECT_THROW(ShowMessageBox("a", "", MB_OK), Exception);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_TRUE(other->isEnabled());
}

TEST_F(MessageBoxes, WithoutActiveWindowMainFormOwnsTheBox)
{
    QApplication::setActiveWindow(nullptr);
    // A main window left in the process by something else could be picked up as owner, so a null
    // owner is expected only if none existed beforehand.
    bool anyMainForm = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        anyMainForm = anyMainForm || qobject_cast<QMainWindow*>(w);
    ShowMessageBox("before main form", "", MB_OK);
    // Created but not shown: a hidden main window still counts as the owner.
    auto* main = Make<QMainWindow>();
    ShowMessageBox("main form hidden", "", MB_OK);
    ASSERT_EQ(shown.size(), 2u);
    if (!anyMainForm)
        EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[1].owner, main);
}

// The real box: buttons, default, icon and plain text follow the flags.
TEST(MessageBoxOnScreen, QMessageBoxFollowsFlags)
{
    TCommonWindowsScope windows;
    QMainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    bool seen = false;
    // Queued ahead of the blocking call and run by the box's own event loop. A failed ASSERT
    // leaves only the lambda, so seen tells the test that the box was really found.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        EXPECT_EQ(box->text(), "<b>Удалить</b> запись?");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->buttons().size(), 3);
        // The code "ync" with default 2 selects the second button, No; clicking it has to come
        // back as IDNO.
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "Да");
        EXPECT_EQ(box->button(QMessageBox::No)->text(), "Нет");
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "Отмена");
        EXPECT_EQ(box->parentWidget(), &main);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(AskQuestion("<b>Удалить</b> запись?", "", "ync", 2), IDNO);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(main.isEnabled());
}

// The keyboard comes back where the user was when an information box is
// answered by Enter or Esc: to the control that had it, also when the box
// follows at once a dialog that just closed (the window under it not yet
// active again), and to a dialog still open under the box; a control the
// caller chooses after the box keeps it. Under a window manager (the CTest
// entry "test_commonwin/wm") the keys go through the X server, and the
// manager activates the window when it likes.
TEST(MessageBoxOnScreen, UnderAWindowManagerTheKeyboardComesBackToTheUsersPlace)
{
    TCommonWindowsScope windows;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Форма"));
    window.setGeometry(100, 100, 400, 200);
    auto* first = new QLineEdit(&window);
    auto* place = new QLineEdit(&window);
    place->move(0, 40);
    window.show();
    enum TBefore { Nothing, AClosedDialog, AnOpenDialog };
    const struct {
        const char* Name;
        TBefore Before;
        Qt::Key Answer;
        bool CallerMoves;  // the caller puts the keyboard in the first field after the box
    } cases[] = {
        {"Enter", Nothing, Qt::Key_Return, false},
        {"Esc", Nothing, Qt::Key_Escape, false},
        {"after a dialog, Enter", AClosedDialog, Qt::Key_Return, false},
        {"after a dialog, Esc", AClosedDialog, Qt::Key_Escape, false},
        {"over an open dialog", AnOpenDialog, Qt::Key_Return, false},
        {"the caller's own choice", Nothing, Qt::Key_Return, true},
        {"the caller's own choice after a dialog", AClosedDialog, Qt::Key_Escape, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same state: window active, keyboard in the second field,
        // whatever the previous case left behind.
        window.activateWindow();
        place->setFocus();
        ASSERT_TRUE(WaitUntilSettled(&window));
        ASSERT_EQ(QApplication::focusWidget(), place);
        int boxes = 0;
        QWidget* expected = c.CallerMoves ? first : place;
        QDialog dialog(&window);
        auto* field = new QLineEdit(&dialog);
        {
            // The handler may be given the same dialog more than once; the property set on it
            // makes sure a dialog gets its key a single time.
            TModalAnswerer<QDialog> answer([&](QDialog* shown) {
                if (shown->property("answered").toBool())
                    return;
                shown->setProperty("answered", true);
                EXPECT_TRUE(WaitUntilSettled(shown));
                // Not a message box, so it is the test's own dialog. It is closed with Esc when
                // the box should follow it, and left alone when the box should open above it.
                if (!qobject_cast<QMessageBox*>(shown)) {
                    if (c.Before == AClosedDialog)
                        PressUserKey(Qt::Key_Escape);
                    return;
                }
                ++boxes;
                PressUserKey(c.Answer);
            });
            // The caller's setFocus comes after the box has returned, and must win over the box's
            // own restoring of the keyboard.
            const auto tell = [&] {
                ShowMessageBox(QStringLiteral("Экспорт завершён успешно"), QStringLiteral("Экспорт"),
                               MB_OK | MB_ICONINFORMATION);
                if (c.CallerMoves)
                    first->setFocus();
            };
            if (c.Before == AClosedDialog) {
                // Blocks until the handler has pressed Esc; tell then runs at once, with no pause
                // for the window to become active.
                dialog.exec();
                tell();
            } else if (c.Before == AnOpenDialog) {
                // Runs inside dialog.exec, so the box's loop is nested in the dialog's. The dialog
                // has to be active before its field takes the focus. It is rejected last, once the
                // focus has been checked, and that is what lets exec return.
                QTimer::singleShot(0, &dialog, [&] {
                    TurnUntil([&] { return QApplication::activeWindow() == &dialog; });
                    field->setFocus();
                    tell();
                    expected = field;
                    EXPECT_TRUE(WaitUntilSettled(&dialog));
                    EXPECT_EQ(QApplication::focusWidget(), field);
                    dialog.reject();
                });
                dialog.exec();
            } else {
                tell();
            }
            TurnUntil([&] { return !QApplication::activeModalWidget(); });
        }
        EXPECT_EQ(boxes, 1);
        if (c.Before == AnOpenDialog) {
            // The dialog gone, the window has its own place again.
            expected = place;
            // Under a window manager the test waits for the manager to reactivate the window;
            // without one it has to do so itself.
            if (!UnderAWindowManager())
                QApplication::setActiveWindow(&window);
        }
        EXPECT_TRUE(WaitUntilSettled(&window));
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        // Typed keys reach it.
        PressUserKey(Qt::Key_A);
        // The fields live through all the cases and keep earlier letters, so only the end of the
        // text is compared.
        EXPECT_TRUE(qobject_cast<QLineEdit*>(expected)->text().endsWith(u'a'));
    }
}

// A one-line message under a long title: the box is as wide as its whole
// title needs (within the screen), so the title bar does not cut it.
TEST(MessageBoxOnScreen, TheBoxIsWideEnoughForItsTitle)
{
    TCommonWindowsScope windows;
    QMainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    // When a title is wider than the screen, as 400 letters will usually be, the screen's width
    // and not the title's becomes the lower bound for the box.
    const QString titles[] = {QStringLiteral("Таблица TBLINDEX. Обновление"),
                              QStringLiteral("Таблица GOODS. Замечания по индексам TALVEK в описаниях таблиц"),
                              QStringLiteral("Ё").repeated(400)};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.left(40).toStdString());
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            // Once the box has laid itself out again after showing.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            const QRect screen = box->screen()->availableGeometry();
            // The smaller of two widths: a title needing 600 pixels on a 1024-pixel screen asks
            // for at least 600, one needing 5000 asks for 1024, which with the next check means
            // exactly 1024.
            EXPECT_GE(box->width(), std::min(TitleBarWidth(box), screen.width()));
            EXPECT_LE(box->width(), screen.width());
            EXPECT_GE(box->x(), screen.left());
            // QRect::right() is the last pixel inside, one less than left plus width: on a screen
            // spanning 0 to 1919 the box may end at 1920.
            EXPECT_LE(box->x() + box->width(), screen.right() + 1);
            if (title == titles[0])
                SaveScreenScreenshot(QStringLiteral("messagebox-long-title"));
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessageBox(QStringLiteral("Поле \"Код\" должно быть заполнено!"), title, MB_OK | MB_ICONHAND);
        EXPECT_TRUE(seen);
    }
}

// A message that breaks its own lines keeps them: a line is not wrapped once
// more where the box's usual width ends, leaving its last word alone.
TEST(MessageBoxOnScreen, TheTextsOwnLinesAreNotWrappedAgain)
{
    TCommonWindowsScope windows;
    QMainWindow main;
    main.show();
    QApplication::setActiveWindow(&main);
    const QString text = QStringLiteral("После реструктуризации таблиц работа с базой данных в полном объеме\nбудет "
                                        "возможна только с помощью программы версии не ниже 12.86.03.50.\n\n"
                                        "Провести реструктуризацию таблиц?");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // The object name Qt itself gives to the label holding a message box's text.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // As many lines high as the text has lines.
        const QFontMetrics metrics(label->font());
        // Three breaks give 4 lines, the blank one included. The height must stay below 5 line
        // spacings, which leaves some room for margins but not for a fifth line, so one extra wrap
        // fails the check.
        const int lines = int(text.count(u'\n')) + 1;
        const int height = label->heightForWidth(label->width());
        EXPECT_LT(height, (lines + 1) * metrics.lineSpacing()) << "a line wrapped: " << height;
        for (const QString& line : text.split(u'\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->width(), screen.width());
        SaveScreenScreenshot(QStringLiteral("messagebox-own-lines"));
        SaveScreenshot(box, QStringLiteral("messagebox-own-lines-box"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(ShowMessageBox(text, QString(), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_TRUE(seen);
}

// Qt's own buttons and dialogs speak Russian once the common windows are up.
TEST(QtTranslations, StandardButtonsReadRussian)
{
    TCommonWindowsScope windows;
    // Built after the scope: a standard button gets its text from the translation installed at the
    // time it is created.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}

// Sizes, types and dates in the file dialogs read Russian on a machine of
// another locale; the machine's locale, which files and SQL follow, stays as
// it is.
TEST(QtTranslations, NumbersAndDatesReadRussianWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept to be restored at the
    // end so that later tests do not run with the English one.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        TCommonWindowsScope windows;
        EXPECT_EQ(WindowsLocale().toString(1500.0, 'f', 1), QStringLiteral("1500,0"));
        EXPECT_EQ(QLocale().toString(1500.0, 'f', 1), QStringLiteral("1,500.0")) << "the default is left alone";
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("отчет.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 3000 bytes divided by 1024 is 2.93, the size expected in the dialog.
        file.write(QByteArray(3000, 'x'));
        ASSERT_TRUE(file.flush()) << "a write after the time would set it to now";
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 17), QTime(10, 0)), QFileDevice::FileModificationTime));
        file.close();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("архив")));
        QFile bare(dir.filePath(QStringLiteral("README")));
        ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
        bare.close();
        QString size, date;
        // The type column: the name shown, its type.
        QStringList types;
        const QStringList names{QStringLiteral("отчет.txt"), QStringLiteral("архив"), QStringLiteral("README")};
        // Armed before ExecuteOpenFileDialog below opens the dialog and blocks; the handler ends
        // by rejecting it, which lets that call return.
        OnModal<QFileDialog>([&](QFileDialog* d) {
            QAbstractProxyModel* shown = d->proxyModel();
            auto* files = d->findChild<QFileSystemModel*>();
            ASSERT_TRUE(shown && files);
            QModelIndex index;
            // The folder is read aside: wait until its three files are in.
            (void)QTest::qWaitFor(
                [&] {
                    // The source model's index has to be mapped, because the rows shown belong to
                    // the proxy. The mapping is repeated on each turn, as it can be invalid until
                    // the folder is loaded.
                    index = d->proxyModel()->mapFromSource(files->index(file.fileName()));
                    return index.isValid() && files->rowCount(files->index(dir.path())) >= 3;
                },
                30000);
            size = shown->data(index.siblingAtColumn(1)).toString();
            date = shown->data(index.siblingAtColumn(3)).toString();
            auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(list);
            // The detail view is the one with columns; the events processed next let their widths
            // settle before they are measured.
            d->setViewMode(QFileDialog::Detail);
            QApplication::processEvents();
            for (const QString& name : names) {
                const QModelIndex at = shown->mapFromSource(files->index(dir.filePath(name)));
                types << shown->data(at.siblingAtColumn(2)).toString();
                // Read whole, not cut with "…".
                for (int column = 1; column <= 3; ++column) {
                    QStyleOptionViewItem option;
                    option.initFrom(list);
                    const QModelIndex cell = at.siblingAtColumn(column);
                    EXPECT_GE(list->columnWidth(column), list->itemDelegateForIndex(cell)->sizeHint(option, cell).width())
                        << shown->data(cell).toString().toStdString();
                    EXPECT_EQ(list->header()->sectionResizeMode(column), QHeaderView::Interactive)
                        << "the user may still drag the column";
                }
            }
            SaveScreenshot(d, QStringLiteral("file-dialog-types"));
            d->reject();
        });
        QString name;
        ExecuteOpenFileDialog(nullptr, name, QString(), 0, dir.path(), QString(), 0);
        EXPECT_EQ(size, QStringLiteral("2,93 КБ"));
        EXPECT_TRUE(date.startsWith(QStringLiteral("17.12.2026"))) << date.toStdString();
        EXPECT_EQ(types, (QStringList{QStringLiteral("Файл TXT"), QStringLiteral("Папка"), QStringLiteral("Файл")}));
    }
    // Checked after the scope has ended: neither setting up the common windows nor taking them
    // down may change the default locale.
    EXPECT_EQ(QLocale().language(), QLocale::English);
    QLocale::setDefault(before);
}
