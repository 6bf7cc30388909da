/*
 * Covers the file helpers from the bottom up: path and filter strings, existence checks that may
 * ask the user, file times, then the dialogs themselves. One test replaces the dialog window with
 * a hook and inspects the request it is given; the later ones drive a real QFileDialog. A dialog
 * call blocks until the dialog closes, so a test installs its OnModal callback first, and the
 * callback works the dialog and sees that it closes. LastFileFolder() is shared by the whole
 * program, so the test that sets it puts the old value back.
 */
#include "commonwin/WindowTestUtils.h"
#include "common/FileDialogs.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/FileDialogWindow.h"
#include "common/MessageBox.h"
#include "commonwin/WindowPlacement.h"
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>

#include <cerrno>

TEST(FileDialogs, AddTrailingBackslash)
{
    // An empty or blank path stays as it is; a separator is added just once, in the path's own
    // style: "C:" gets a backslash, "/home/user" a slash.
    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QStringLiteral("C:"), QStringLiteral("C:\\")},
        {QStringLiteral("C:\\TALVEK"), QStringLiteral("C:\\TALVEK\\")},
        {QStringLiteral("C:\\TALVEK\\"), QStringLiteral("C:\\TALVEK\\")},
        {QStringLiteral("/home/user"), QStringLiteral("/home/user/")},
        {QStringLiteral("/home/user/"), QStringLiteral("/home/user/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddTrailingBackslash(c.in), c.out) << c.in.toStdString();
}

TEST(FileDialogs, MakeRelativePath)
{
    // Backslash paths match without regard to case, slash paths with it: from /opt/talvek/dat to
    // /opt/Talvek/dat/a.dat just /opt is common, so the result climbs two folders. Another drive
    // or a relative base folder gives false.
    const struct {
        QString folder, file;
        bool ok;
        QString rel;
    } cases[] = {
        {QStringLiteral("C:\\TALVEK\\DAT"), QStringLiteral("C:\\TALVEK\\DAT\\TBLMAN.DAT"), true, QStringLiteral("TBLMAN.DAT")},
        {QStringLiteral("C:\\TALVEK\\DAT\\"), QStringLiteral("c:\\talvek\\help\\x.chm"), true, QStringLiteral("..\\help\\x.chm")},
        {QStringLiteral("C:\\TALVEK"), QStringLiteral("D:\\TALVEK\\A.DAT"), false, QString()},
        {QStringLiteral("/opt/talvek/dat"), QStringLiteral("/opt/talvek/dat/tblman.dat"), true, QStringLiteral("tblman.dat")},
        {QStringLiteral("/opt/talvek/dat"), QStringLiteral("/opt/talvek/help/a.chm"), true, QStringLiteral("../help/a.chm")},
        {QStringLiteral("/opt/talvek/dat"), QStringLiteral("/opt/Talvek/dat/a.dat"), true, QStringLiteral("../../Talvek/dat/a.dat")},
        {QStringLiteral("dat"), QStringLiteral("/opt/a.dat"), false, QString()},
    };
    for (const auto& c : cases) {
        // The junk proves that rel is written even on failure: a failed call leaves it empty, not
        // as it was.
        QString rel = QStringLiteral("junk");
        EXPECT_EQ(MakeRelativePath(c.folder, c.file, rel), c.ok) << c.file.toStdString();
        EXPECT_EQ(rel, c.rel) << c.file.toStdString();
    }
}

TEST(FileDialogs, FiltersInBothClassicForms)
{
    const QStringList expected{QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")};
    EXPECT_EQ(FileDialogFilters(QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*")), expected);
    // The other form: name and pattern each end in a null character, and one more ends the list.
    // The bar in the first pair is turned into a null by the replace below. That name carries no
    // pattern, so "(*.txt)" is added to it.
    QString nul = QStringLiteral("Текстовые файлы|*.txt") + QChar(0) + QStringLiteral("Все файлы (*.*)") + QChar(0)
        + QStringLiteral("*.*") + QChar(0) + QChar(0);
    nul.replace(QLatin1Char('|'), QChar(0));
    EXPECT_EQ(FileDialogFilters(nul), expected);
    // Semicolons between patterns become the spaces that Qt's filter strings use.
    EXPECT_EQ(FileDialogFilters(QStringLiteral("Базы|*.dat;*.DAT")),
              QStringList{QStringLiteral("Базы (*.dat *.DAT)")});
}

TEST(FileDialogs, ExistenceChecksAskOnlyWhenToldAndAcceptTheAnswer)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.dat"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    TBoxRecorder boxes(IDNO);
    EXPECT_TRUE(CheckFolderExists(dir.path(), true));
    EXPECT_TRUE(CheckFileExists(file, true));
    EXPECT_TRUE(boxes.Boxes.empty());

    EXPECT_FALSE(CheckFolderExists(file, false)) << "a file is not a folder";
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_FALSE(CheckFolderExists(file, true));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Такая папка не существует: ") + file + QStringLiteral("\nПринять ввод?"));
    EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Проверка имени папки"));
    // The mask keeps the bits for the buttons, the icon and the default button. No is the default,
    // so a stray Enter rejects the input.
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);

    boxes.SetAnswer(IDYES);
    EXPECT_TRUE(CheckFileExists(dir.path(), true)) << "the user accepts the input";
    EXPECT_EQ(boxes.Boxes.back().caption, QStringLiteral("Проверка имени файла"));
    EXPECT_TRUE(boxes.Boxes.back().text.startsWith(QStringLiteral("Такой файл не существует: ")));
}

TEST(FileDialogs, WriteTimeOrTheSystemErrorWithTheOutputUnchanged)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    const QDateTime stamp(QDate(2021, 6, 15), QTime(13, 45, 10, 250));
    // The time is set on a file reopened with nothing left to write; a write flushed later would
    // replace it with the current time.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();

    TDateTime t = 0;
    EXPECT_EQ(GetFileWriteTime(file, t), 0);
    // The stamp has 250 ms, so the trip through TDateTime must keep milliseconds.
    EXPECT_EQ(DateTimeToQDateTime(t), stamp);

    // A marker value: the failed call must return the system's error code and leave this
    // untouched.
    TDateTime untouched = 42.0;
    EXPECT_EQ(GetFileWriteTime(dir.filePath(QStringLiteral("нет.txt")), untouched), ENOENT);
    EXPECT_EQ(untouched.Val, 42.0);
}

TEST(FileDialogs, ShowDialogsDisableOtherWindowsAndReplaceTheNameOnlyOnConfirm)
{
    QWidget main;
    main.show();
    std::vector<TFileDialogRequest> seen;
    bool mainEnabledDuring = true;
    bool confirm = false;
    TCommonWindowsScope windows;
    THookScope<IFileDialogWindow> dialog([&](TFileDialogRequest& r) {
        // Copied before FileName is changed below, so seen holds the request as the program made
        // it.
        seen.push_back(r);
        mainEnabledDuring = main.isEnabled();
        // The name is changed even when the hook declines, so the test shows that the caller's
        // name and the last folder are replaced only after a true answer.
        r.FileName = QStringLiteral("/tmp/выбран.txt");
        return confirm;
    });

    // LastFileFolder() returns a reference to the program's own value; it is kept here and
    // restored at the end.
    const QString lastFolder = LastFileFolder();
    LastFileFolder() = QStringLiteral("/начало");
    QString name = QStringLiteral("C:\\PROT\\Protocol.txt");
    // This form is given no owner, and the other windows are disabled while the dialog runs and
    // enabled again after it.
    EXPECT_FALSE(ShowSaveFileDialog(name, QStringLiteral("Сохранить"), OFN_OVERWRITEPROMPT, QString(),
                                    QStringLiteral("Текст|*.txt"), 1, QStringLiteral("txt")));
    EXPECT_EQ(name, QStringLiteral("C:\\PROT\\Protocol.txt"));
    EXPECT_EQ(LastFileFolder(), QStringLiteral("/начало")) << "declined: kept";
    EXPECT_FALSE(mainEnabledDuring);
    EXPECT_TRUE(main.isEnabled());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TFileDialogKind::Save);
    // The caller passed one flag; the sizing and no-change-directory flags are added on the way.
    EXPECT_EQ(seen[0].Flags, OFN_OVERWRITEPROMPT | OFN_ENABLESIZING | OFN_NOCHANGEDIR);
    EXPECT_EQ(seen[0].Filters, QStringList{QStringLiteral("Текст (*.txt)")});
    EXPECT_EQ(seen[0].FileName, QStringLiteral("C:/PROT/Protocol.txt"));

    confirm = true;
    EXPECT_TRUE(ExecuteOpenFileDialog(&main, name, QStringLiteral("Открыть")));
    EXPECT_TRUE(mainEnabledDuring) << "the owner-given form leaves windows alone";
    EXPECT_EQ(name, QStringLiteral("/tmp/выбран.txt"));
    EXPECT_EQ(LastFileFolder(), QStringLiteral("/tmp")) << "the chosen file's folder";
    EXPECT_EQ(seen[1].Flags, OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR);

    // The 300-character name must reach the dialog with a length of MaxDialogPath.
    const QString longName(300, QLatin1Char('a'));
    name = longName;
    ShowOpenFileDialog(name, QString());
    EXPECT_EQ(seen[2].FileName.size(), MaxDialogPath);

    // The hook answers with the same path for a folder; the trailing slash is added by
    // BrowseForFolder. An empty title turns into the default one checked next.
    EXPECT_EQ(BrowseForFolder(QStringLiteral("/tmp"), QString()), QStringLiteral("/tmp/выбран.txt/"));
    EXPECT_EQ(seen[3].Title, QStringLiteral("Выберите папку:"));
    EXPECT_EQ(seen[3].InitialDir, QStringLiteral("/tmp"));
    EXPECT_EQ(LastFileFolder(), QStringLiteral("/tmp")) << "a folder chosen is no file";
    confirm = false;
    EXPECT_EQ(BrowseForFolder(QStringLiteral("/tmp"), QStringLiteral("Папка")), QString());
    LastFileFolder() = lastFolder;
}

// The save dialog and the folder dialog over a name typed with quotes.
TEST(FileDialogs, RealSaveDialogGivesTheTypedNameWithTheDefaultExtension)
{
    TCommonWindowsScope windows;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    // A folder named without quotes and one with them, so the cases can tell quotes round a name
    // from quotes inside it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("в кавычках")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Отчеты \"v2\"")));
    const QString quoted = QStringLiteral("Различия «GOODS» \"v2\" 'x'.txt");
    // What the user types, what the dialog gives (empty: it refuses and
    // stays open, saying why).
    const struct {
        QString typed, chosen;
        bool folder = false;
    } cases[] = {
        {QStringLiteral("отчет"), dir.filePath(QStringLiteral("отчет.txt"))},
        // Quotes are part of a name, not a list of names.
        {quoted, dir.filePath(quoted)},
        {dir.filePath(QStringLiteral("out/")) + quoted, dir.filePath(QStringLiteral("out/")) + quoted},
        {QStringLiteral("\"a\" \"b\""), dir.filePath(QStringLiteral("\"a\" \"b\".txt"))},
        // A name wholly in quotes is the name inside them.
        {QStringLiteral("\"в кавычках\""), dir.filePath(QStringLiteral("в кавычках.txt"))},
        {dir.filePath(QStringLiteral("нет/\"v2\".txt")), QString()},
        // A folder typed is the one chosen, quotes and all, or refused.
        {QStringLiteral("\"в кавычках\""), dir.filePath(QStringLiteral("в кавычках/")), true},
        {QStringLiteral("Отчеты \"v2\""), dir.filePath(QStringLiteral("Отчеты \"v2\"/")), true},
        {QStringLiteral("\"нет\""), QString(), true},
        {QStringLiteral("нет \"v2\""), QString(), true},
    };
    // For example, "отчет" gets the default extension and becomes отчет.txt, while a fully quoted
    // name loses its quotes first and then gets .txt. In folder mode the same quoted text names
    // the existing folder, and the result ends in a slash.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QStringList boxes;
        // Catches the program's own boxes, such as the one saying the folder was not found; it
        // answers OK at once so accept() can return.
        TMessageBoxPresenterScope presenter([&](const TMessageBoxRequest& r) {
            boxes << r.text;
            return IDOK;
        });
        QStringList qtBoxes;
        OnModal<QFileDialog>([&](QFileDialog* d) {
            EXPECT_EQ(d->acceptMode(), c.folder ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(c.typed);
            // Qt's own box, past the program's: closed, and a fault.
            QTimer::singleShot(0, d, [&qtBoxes] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    qtBoxes << box->text();
                    box->reject();
                }
            });
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object. The timer is set before it because a modal box would hold this call
            // until something closes it.
            QMetaObject::invokeMethod(d, "accept");
            // A refused name leaves the dialog open; without this reject() the outer call would
            // never return.
            if (d->isVisible())
                d->reject();
        });
        QString name;
        bool chosen = false;
        // The two forms report differently: the folder form by an empty or filled string, the save
        // form by its bool.
        if (c.folder) {
            name = BrowseForFolder(dir.path(), QStringLiteral("Папка отчетов"));
            chosen = !name.isEmpty();
        } else {
            chosen = ExecuteSaveFileDialog(nullptr, name, QStringLiteral("Сохранить"), OFN_OVERWRITEPROMPT, dir.path(),
                                           QStringLiteral("Текстовые файлы (*.txt)|*.txt"), 1, QStringLiteral("txt"));
        }
        EXPECT_TRUE(qtBoxes.isEmpty()) << qtBoxes.join('|').toStdString();
        EXPECT_EQ(chosen, !c.chosen.isEmpty());
        if (chosen)
            EXPECT_EQ(name, c.chosen);
        else
            EXPECT_TRUE(boxes.value(0).contains(QStringLiteral("Папка не найдена"))) << boxes.join('|').toStdString();
    }
}

// "Все файлы (*.*)" means every file, as on the desktop the filters come
// from: a file without a suffix is listed and taken by its name, also where
// *.* stands beside other patterns, and the other entries keep to theirs.
TEST(FileDialogs, AllFilesListsAndTakesAFileWithoutASuffix)
{
    TCommonWindowsScope windows;
    QTemporaryDir dir;
    // "readme" has no dot, so a literal match of *.* would miss it.
    for (const char* name : {"readme", "a.txt", "b.dat"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    const QString texts = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    const QStringList every{QStringLiteral("a.txt"), QStringLiteral("b.dat"), QStringLiteral("readme")};
    // Each through the program's open dialog and through the one that takes
    // only a file that is there.
    const struct {
        QString filter;
        // The index counts from 1, so 2 in texts picks the all-files entry.
        int index;
        QStringList listed;
    } cases[] = {
        {texts, 2, every},
        {QStringLiteral("Данные|*.dat;*.*"), 1, every},
        {texts, 1, {QStringLiteral("a.txt")}},
    };
    for (const auto& c : cases)
        for (const bool existing : {false, true}) {
            SCOPED_TRACE((c.filter + QLatin1Char(' ') + QString::number(c.index) + (existing ? " existing" : ""))
                             .toStdString());
            QStringList listed;
            bool openEnabled = false;
            OnModal<QFileDialog>([&](QFileDialog* d) {
                auto* view = d->findChild<QListView*>(QStringLiteral("listView"));
                ASSERT_TRUE(view);
                // Reads the rows under the view's root, which is the folder shown, and sorts them
                // so that the comparison doesn't depend on the view's order.
                const auto names = [view] {
                    QStringList found;
                    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                        found << view->model()->index(row, 0, view->rootIndex()).data().toString();
                    found.sort();
                    return found;
                };
                // The folder is read aside: the list fills as it comes in.
                (void)QTest::qWaitFor([&] { return names() == c.listed; }, 30000);
                // Read again after the wait. On a timeout this holds what was listed, and the
                // comparison after the dialog reports the difference.
                listed = names();
                if (c.index == 2 && !existing)
                    SaveScreenshot(d, QStringLiteral("filedialog-all-files"));
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(edit);
                edit->setText(QStringLiteral("readme"));
                auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_TRUE(buttons);
                openEnabled = buttons->button(QDialogButtonBox::Open)->isEnabled();
                QMetaObject::invokeMethod(d, "accept");
                if (d->isVisible())
                    d->reject();
            });
            QString chosen;
            if (existing) {
                // The list counts from 0, the case's index from 1. Passing the selected filter
                // makes this dialog start on the same entry as the program's own.
                QString selected = FileDialogFilters(c.filter).at(c.index - 1);
                chosen = ChooseOpenFileName(nullptr, QStringLiteral("Открыть"), dir.path(),
                                            FileDialogFilters(c.filter).join(QStringLiteral(";;")), &selected);
            } else {
                ExecuteOpenFileDialog(nullptr, chosen, QStringLiteral("Открыть"), OFN_FILEMUSTEXIST, dir.path(),
                                      c.filter, c.index);
            }
            EXPECT_EQ(listed, c.listed);
            // Only the all-files cases expect readme to be taken; with the text filter nothing is
            // claimed about it.
            if (c.listed == every) {
                EXPECT_TRUE(openEnabled);
                EXPECT_EQ(QFileInfo(chosen).fileName(), QStringLiteral("readme"));
            }
        }

    // Turning to every file in the save dialog keeps the typed name's suffix.
    QString typed;
    OnModal<QFileDialog>([&](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_TRUE(edit && types);
        edit->setText(QStringLiteral("отчет.txt"));
        types->setCurrentIndex(1);
        // setCurrentIndex() doesn't emit activated(), which Qt keeps for a user's choice, so it is
        // emitted by hand for the dialog to react.
        emit types->activated(1);
        typed = edit->text();
        d->reject();
    });
    QString name;
    EXPECT_FALSE(ExecuteSaveFileDialog(nullptr, name, QStringLiteral("Сохранить"), OFN_OVERWRITEPROMPT, dir.path(),
                                       texts, 1, QStringLiteral("txt")));
    EXPECT_EQ(typed, QStringLiteral("отчет.txt"));
}

// Saving over a file asks in the program's own box, titled as the dialog and
// wide enough for the title: "Сохранить документ в файл PDF" reads whole.
// "Нет" keeps the dialog open, "Да" takes the file.
TEST(FileDialogs, TheReplaceQuestionShowsTheDialogsTitleWhole)
{
    TCommonWindowsScope windows;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("Счет.pdf"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-");
    }
    const QString title = QStringLiteral("Сохранить документ в файл PDF");
    // Three spellings of one file: by name, by name without the suffix, which the default "pdf"
    // completes, and by full path.
    for (const QString& typed : {QStringLiteral("Счет.pdf"), QStringLiteral("Счет"), existing}) {
        SCOPED_TRACE(typed.toStdString());
        QStringList asked;
        OnModal<QFileDialog>([&](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            // Both answers are given to the same dialog: after No it must still be there for a
            // second try.
            for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
                edit->setText(typed);
                // Queued before accept(), which doesn't return while the question is open.
                QTimer::singleShot(0, d, [&asked, answer] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    // A few rounds of events let the box get its final size before its width is
                    // compared with the title's.
                    for (int i = 0; i < 5; ++i)
                        QApplication::processEvents();
                    asked << box->windowTitle() + QLatin1Char('|') + box->text();
                    EXPECT_GE(box->width(), TitleWidthOnScreen(box)) << "the title is read whole";
                    if (answer == QMessageBox::No)
                        SaveScreenScreenshot(QStringLiteral("replace-question"));
                    box->button(answer)->click();
                });
                QMetaObject::invokeMethod(d, "accept");
                EXPECT_EQ(d->isVisible(), answer == QMessageBox::No);
            }
            if (d->isVisible())
                d->reject();
        });
        QString name = QStringLiteral("Документ.pdf");
        EXPECT_TRUE(ExecuteSaveFileDialog(nullptr, name, title,
                                          OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN, dir.path(),
                                          QStringLiteral("Документ PDF (*.pdf)|*.pdf"), 1, QStringLiteral("pdf")));
        EXPECT_EQ(name, existing);
        // Two equal questions are expected, one for No and one for Yes; joined into one string, a
        // mismatch prints as readable text.
        EXPECT_EQ(asked.join(QLatin1Char('#')).toStdString(),
                  QStringList(2, title + QLatin1Char('|') + existing + QStringLiteral(" уже существует.\nЗаменить его?"))
                      .join(QLatin1Char('#'))
                      .toStdString());
    }
}
