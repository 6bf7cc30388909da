// Choosing, typing and checking the paths of the version dialog reads files
// and never writes one: not a DAT file typed where a configuration belongs,
// not a configuration whose path list is empty, not a folder. The choice is
// driven on the real DAT-path services, then the window on the real inputs.
#include "SessionFolders.h"
#include "common/ProtocolView.h"
#include "workbench/WorkbenchTestSupport.h"
#include "Screenshots.h"

#include "common/FileDialogs.h"
#include "controls/GetDialogInputs.h"
#include "database/DatFilePath.h"
#include "workbench/DatPathServices.h"
#include "platform/Exception.h"
#include "workbench/VersionChoice.h"
#include "workbench/VersionDialog.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QKeyEvent>
#include <QMap>
#include <QPushButton>

namespace {

// Builds a scratch folder with two DAT files and two bare configurations, hashes its files, puts
// the version choice through its paces and compares the hashes again. The first fixture makes the
// files and the snapshot and drives TVersionChoice directly; the second inherits it, lends the
// dialog real input controls and repeats the idea with keystrokes and clicks. The supervisor flag
// and the DAT logon are shared program state, so tests set the flag themselves and the fixture
// puts the logon back.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    // sendEvent delivers at once, so whatever the key caused has happened when the call returns.
    // The release goes to the same widget even if the press moved the focus, as Tab does.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

class VersionChoiceNoWrite : public AppTest {
protected:
    // As a member it is in place before SetUp runs, so a protocol raised during a test is answered
    // with false instead of being shown.
    THookScope<IProtocolPresenter> silentProtocols{[](const TProtocolView&, quint16, int) { return false; }};
    void SetUp() override
    {
        AppTest::SetUp();
        MakeSettings();
        // Copied before the services are registered and put back after they are released, so a
        // logon changed in between does not reach the next test.
        savedLogon = DatPathLogon();
        RegisterDatPathServices();
        QDir().mkpath(Path("new"));
        QDir().mkpath(Path("inst"));
        MakeDat("new/TBLMAN.DAT", "TB", 86);
        MakeDat("inst/TBLMAN.DAT", "TB", 86);
        // A section with no entries is the case that tempts a writer: loading it for a run adds
        // the default paths, as the DB1= check further down shows.
        Write("inst/empty.cfg", "[DATPATH]\r\n");
        Write("inst/ro.cfg", "[DATPATH]\r\n");
        // Must follow the Write above, which could not open a read-only file.
        QFile::setPermissions(Path("inst/ro.cfg"), QFile::ReadOwner);
        QDir().mkpath(Path("inst/folder"));
    }
    void TearDown() override
    {
        // Write permission is returned before the base class tears down, since some platforms
        // refuse to delete a read-only file.
        QFile::setPermissions(Path("inst/ro.cfg"), QFile::ReadOwner | QFile::WriteOwner);
        ReleaseDatPathServices();
        DatPathLogon() = savedLogon;
        AppTest::TearDown();
    }
    // A failed ASSERT here leaves just this helper, not the calling test. The bytes reach the disk
    // when f is destroyed at the end of the call.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every file of the scratch folder but the dialog's own settings, by
    // its bytes.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> files;
        // Hidden and system files are listed too, so a temporary or backup file left behind shows
        // up as an extra key. Folders are not listed.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == Path("upgr_cfg.ini"))
                continue;
            QFile f(path);
            // A file that cannot be opened still gets an entry, so losing access to it between two
            // snapshots counts as a difference.
            files[path] = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                                     : QByteArray("unreadable");
        }
        return files;
    }

    // The installed-version fields a user may type.
    QStringList InstalledFields() const
    {
        // Covers a DAT file in both letter cases, configurations, a folder with and without the
        // closing slash, and two names that do not exist. Creating either missing one would add a
        // key to the snapshot.
        return {Path("inst/TBLMAN.DAT"), Path("inst/tblman.dat"), Path("inst/empty.cfg"), Path("inst/ro.cfg"),
                Path("inst/folder"), Path("inst/folder/"), Path("inst/gone.cfg"), Path("inst/gone.dat")};
    }

    TTestFolders folders;
    TDatPathLogon savedLogon;
};

TEST_F(VersionChoiceNoWrite, EveryFieldAndFileTypeLeavesEveryFileAsItWas)
{
    const QMap<QString, QByteArray> before = Snapshot();
    // Two TBLMAN.DAT files, empty.cfg and ro.cfg make four. Without this check an empty snapshot
    // would equal itself and the test would prove nothing.
    ASSERT_EQ(before.size(), 4);
    for (const bool admin : {false, true}) {
        UpgradeSettings()->IsSupervisor = admin;
        for (const int fileType : {0, 1}) {
            // Two rights, two file types and eight paths give 32 rounds, all compared with the one
            // snapshot taken at the start.
            for (const QString& installed : InstalledFields()) {
                SCOPED_TRACE((QStringLiteral("admin %1, type %2, installed %3").arg(admin).arg(fileType).arg(installed))
                                 .toStdString());
                TVersionChoice choice;
                choice.Load("tblman.dat", Tbl);
                choice.SetFileType(fileType);
                // The flag is on while the new path is entered and off for the installed one, as
                // when the focus passes from the first field to the second.
                choice.NewEditActive = true;
                choice.NewPathEntered(Path("new/TBLMAN.DAT"));
                choice.NewEditActive = false;
                choice.InstalledPathEntered(installed);
                choice.FileRequest();
                choice.TakeEditedPaths();
                choice.CheckFileType();
                choice.CheckFiles();
                // EAbort is an allowed refusal; another exception type would fail the test.
                try {
                    choice.CheckMasterFileNow(true);
                } catch (const EAbort&) {
                }
                // Switches to the other type, 0 to 1 or 1 to 0, and enters the same path again, so
                // a change of type with a path already present is covered too.
                choice.SetFileType(1 - fileType);
                choice.InstalledPathEntered(installed);
                EXPECT_EQ(Snapshot(), before);
            }
        }
    }
    // A message may refuse a path; none speaks of a failed write.
    for (const QString& text : Texts())
        EXPECT_FALSE(text.contains(QStringLiteral("записать"))) << text.toStdString();
}

TEST_F(VersionChoiceNoWrite, TheDefaultPathListIsWrittenOnlyIntoAConfiguration)
{
    // Loading for a run may complete an empty configuration; a DAT file or a
    // folder in its place is refused untouched.
    const QMap<QString, QByteArray> before = Snapshot();
    for (const QString& notCfg : {Path("inst/TBLMAN.DAT"), Path("inst/folder")}) {
        // Emptied each round so that the size of 1 below counts this refusal alone.
        boxes.clear();
        SetDatFolder(Path("inst/"));
        CreateDatFilePaths(notCfg);
        EXPECT_EQ(Snapshot(), before) << notCfg.toStdString();
        ASSERT_EQ(boxes.size(), 1u) << notCfg.toStdString();
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Ошибка при считывании путей к дат-файлам:\nФайл ")))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral(" не записан: это "))) << boxes[0].text.toStdString();
    }
    // The same call on a real configuration does write, which shows that the unchanged snapshots
    // above come from a refusal and not from a call that does nothing.
    CreateDatFilePaths(Path("inst/empty.cfg"));
    QFile cfg(Path("inst/empty.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cfg.readAll().contains("DB1=")) << "a configuration is completed";
}

class VersionDialogNoWrite : public VersionChoiceNoWrite {
protected:
    TGetDialogInputs inputs;
    // Declared after inputs, so it is destroyed first and never points at controls that are gone.
    TServiceScope<IDialogInputs> scope{&inputs};
};

TEST_F(VersionDialogNoWrite, TypingPathsAndPressingOkInTheWindowWritesNothing)
{
    const QMap<QString, QByteArray> before = Snapshot();
    for (const bool admin : {false, true}) {
        UpgradeSettings()->IsSupervisor = admin;
        for (const QString& installed : InstalledFields()) {
            SCOPED_TRACE(installed.toStdString());
            TKGDialog d;
            d.setWindowTitle(QStringLiteral("Мастер таблиц - Выбор версий"));
            d.Setup("tblman.dat", Tbl);
            // A supervisor gets the type that fits the path: 1 for the three .cfg names, 0 for the
            // DAT names and the folder. Otherwise the type stays as Setup left it.
            if (admin)
                d.SetFileType(installed.contains(".cfg") ? 1 : 0);
            d.show();
            // Focus changes take effect only in the active window.
            QApplication::setActiveWindow(&d);
            for (auto [edit, text] : {std::pair{d.geNewPath, Path("new/TBLMAN.DAT")}, std::pair{d.geCurPath, installed}}) {
                auto* field = static_cast<TGetInputEdit*>(edit);
                field->setFocus();
                // F9 starts editing, selectAll makes the insert replace the proposed path, and Tab
                // leaves the field so that the dialog takes the typed text.
                PressKey(field, Qt::Key_F9);
                field->selectAll();
                field->insert(text);
                PressKey(field, Qt::Key_Tab);
            }
            d.gbOK->click();
            EXPECT_EQ(Snapshot(), before);
            // OK may refuse the path and leave the window open; it is then closed here, after the
            // comparison.
            if (d.isVisible())
                d.reject();
        }
    }
}

TEST_F(VersionDialogNoWrite, EscCancelsFromAPathFieldAndTabMovesOn)
{
    UpgradeSettings()->IsSupervisor = false;
    TKGDialog d;
    d.setWindowTitle(QStringLiteral("Мастер таблиц - Выбор версий (версия - 86, INTRBASE)"));
    d.Setup("tblman.dat", Tbl);
    d.show();
    QApplication::setActiveWindow(&d);
    auto* newPath = static_cast<TGetInputEdit*>(d.geNewPath);
    auto* curPath = static_cast<TGetInputEdit*>(d.geCurPath);

    // Tab leaves the field at once, typing or not, and keeps what was typed.
    newPath->setFocus();
    PressKey(newPath, Qt::Key_F9);
    newPath->selectAll();
    newPath->insert(Path("new/TBLMAN.DAT"));
    PressKey(newPath, Qt::Key_Tab);
    EXPECT_FALSE(newPath->hasFocus());
    EXPECT_TRUE(curPath->hasFocus()) << "the next field";
    EXPECT_EQ(d.geNewPath->Value(), Path("new/TBLMAN.DAT"));
    PressKey(curPath, Qt::Key_Tab);
    EXPECT_FALSE(curPath->hasFocus());
    // The Tab above moved the focus away, so it is brought back before Shift+Tab is tried.
    curPath->setFocus();
    PressKey(curPath, Qt::Key_Backtab);
    EXPECT_TRUE(newPath->hasFocus()) << "Shift+Tab goes back";

    // The greyed file-type choice says why and how administrator mode is set.
    EXPECT_FALSE(d.grgFileType->Widget()->isEnabled());
    EXPECT_TRUE(d.grgFileType->Widget()->toolTip().contains("Talvek\\SQL\\Security\\Rights=Chief"));
    EXPECT_GE(d.width(), d.TitleWidth()) << "the title is read whole";
    SaveScreenshot(&d, "versiondialog_long_title");

    // Esc while typing drops the typing; Esc in the field cancels the dialog.
    PressKey(newPath, Qt::Key_F9);
    // Inserted without selecting, so if the first Esc kept the typing the value would differ from
    // the path by this letter.
    newPath->insert("x");
    PressKey(newPath, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.geNewPath->Value(), Path("new/TBLMAN.DAT"));
    PressKey(newPath, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(VersionChoiceNoWrite, ADatNameIsFoundWhateverItsLetterCase)
{
    UpgradeSettings()->IsSupervisor = true;
    TVersionChoice choice;
    choice.Load("tblman.dat", Tbl);
    choice.SetFileType(0);
    // The texts are set directly, in the wrong letter case. CheckFiles must accept them as they
    // are, and TakeEditedPaths then respells them: tblman.dat and Tblman.Dat both become
    // TBLMAN.DAT.
    choice.NewPathText = Path("new/tblman.dat");
    choice.InstalledPathText = Path("inst/Tblman.Dat");
    EXPECT_TRUE(choice.CheckFiles().Text.isEmpty()) << choice.CheckFiles().Text.toStdString();
    choice.TakeEditedPaths();
    EXPECT_EQ(choice.NewPathText, Path("new/TBLMAN.DAT")) << "spelled as on disk";
    EXPECT_EQ(choice.InstalledPathText, Path("inst/TBLMAN.DAT"));

    choice.NewEditActive = true;
    // With a bare folder in the field, the request starts in that folder and proposes a name of
    // its own.
    choice.NewPathText = Path("new/");
    const TVersionChoice::TFileRequest r = choice.FileRequest();
    EXPECT_EQ(r.StartFolder, Path("new/"));
    // The open dialog gets the proposed name as the disk spells it.
    TFileDialogRequest seen;
    {
        // Stands in for the open dialog inside this block: it keeps the request for the check
        // below and returns false, so no file is chosen.
        THookScope<IFileDialogPresenter> dialog([&](TFileDialogRequest& req) {
            seen = req;
            return false;
        });
        QString name = r.Name;
        ExecuteOpenFileDialog(nullptr, name, r.Title, OFN_FILEMUSTEXIST, r.StartFolder, r.Filter, r.FilterEntry, "dat");
    }
    EXPECT_EQ(seen.FileName, QStringLiteral("TBLMAN.DAT"));
}

}  // namespace
