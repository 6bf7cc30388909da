// Scanning through the project's test module, both ways: no scanner, empty
// names, cancelling, the codes, and a success code without a written file.
#include "Screenshots.h"
#include "components/QuarnelFixture.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "componentswin/FormScan.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Gives each test a module set up with three scanners, the first unnamed, a private TMPDIR, and
// lists that keep what the dialog showed and what the message boxes said.
class FormScan_ : public ::testing::Test {
protected:
    FormScan_()
    {
        // The scans go to a temporary folder of the test's own.
        m_oldTemp = qgetenv("TMPDIR");
        // Must be set before a test body runs, because Expected() builds its paths on this same
        // folder.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        module.Set("scanners", 3);
        module.Set("name1", "");
        module.Set("name2", "Сканер А");
        module.Set("name3", "Сканер Б");
    }
    // The destructor body runs before the members go, so TMPDIR stops naming the folder before
    // QTemporaryDir removes it.
    ~FormScan_() override { qputenv("TMPDIR", m_oldTemp); }

    // The dialog answered: the scanners it listed, then Scan with the feed.
    TModalPresenterScope Answer(bool scan, bool feeder)
    {
        // The scope must be kept in a named variable by the caller, since the answer lasts only as
        // long as it does. The two flags are captured by value because the dialog runs after
        // Answer() has returned.
        return TModalPresenterScope{[this, scan, feeder](QDialog& dialog) {
            // Casting to a reference throws std::bad_cast if some other dialog turns up.
            auto& form = dynamic_cast<TFormScan&>(dialog);
            // One test may answer several dialogs; without clearing, the names would pile up.
            Listed.clear();
            for (int i = 0; i < form.cmbListScanners->count(); ++i)
                Listed << form.cmbListScanners->itemText(i);
            Selected = form.cmbListScanners->currentText();
            Title = form.windowTitle();
            (feeder ? form.rbScanFeeder : form.rbScanFlatbed)->setChecked(true);
            form.show();
            SaveScreenshot(&form, QStringLiteral("formscan"));
            return int(scan ? QDialog::Accepted : QDialog::Rejected);
        }};
    }
    // The numbers are the ones handed to the scan: 4 and 2 give scan-4-2.pdf.
    QString Expected(int a, int b) const { return m_temp.path() + QStringLiteral("/TVSQL/scans/scan-%1-%2.pdf").arg(a).arg(b); }

    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    TQuarnelModule module;
    QStringList Listed;
    QString Selected, Title;
    // Declared before boxScope so that it outlives it: members are destroyed in reverse order, and
    // the presenter writes into this list.
    QStringList boxes;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

}  // namespace

TEST_F(FormScan_, ScannerInterfaceCodes)
{
    // 27, -5 and 40 all count as success, so the sign of the code decides nothing. 0 and 9 fail
    // with texts of their own even though a file was written.
    struct Case {
        int code;
        bool written;
        bool feeder;
        const char* message;  // null: scanned
    } cases[] = {
        {27, true, false, nullptr},
        {-5, true, true, nullptr},
        {40, true, false, nullptr},
        {0, true, false, "Название устройства не получено"},
        {9, true, false, "Сканер не поддерживает выбранный режим "},
        // A success code without a written file is no scan.
        {27, false, false, "Проблема сканирования. Код ошибки: 27"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Removes the previous row's file, so a path returned now must come from this row's scan.
        QFile::remove(Expected(4, 2));
        module.Set("scan_code", c.code);
        module.Set("write", c.written ? "%PDF-1.4" : nullptr);
        // Lets the log be compared whole: the -5 row must leave exactly one line, starting with
        // "feeder".
        module.ClearLog();
        auto presenter = Answer(true, c.feeder);
        const QString path = Scan(TheQuarnel(), 4, 2, nullptr);
        EXPECT_EQ(path, c.message ? QString() : Expected(4, 2)) << c.code;
        EXPECT_EQ(boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.code;
        EXPECT_EQ(module.Log(), QString(c.feeder ? "feeder" : "flatbed") + " Сканер А scan-4-2.pdf\n");
    }
    // A file an earlier scan left does not pass for this one.
    {
        // The old file sits at the very path the scan would return, so its mere existence must not
        // count as success.
        boxes.clear();
        QFile old(Expected(4, 2));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 old");
        old.close();
        module.Set("scan_code", 27);
        module.Set("write", nullptr);
        auto presenter = Answer(true, false);
        EXPECT_EQ(Scan(TheQuarnel(), 4, 2, nullptr), QString());
        EXPECT_EQ(boxes, QStringList{"Проблема сканирования. Код ошибки: 27"});
    }
    // These three hold what the last dialog showed. With the empty name1 left out, the preselected
    // first entry is name2.
    EXPECT_EQ(Listed, (QStringList{"Сканер А", "Сканер Б"})) << "an empty name is not listed";
    EXPECT_EQ(Selected, "Сканер А");
    EXPECT_EQ(Title, "Модуль сканирования");
    EXPECT_EQ(QFile(m_temp.path() + "/TVSQL/scans").permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions()) << "the scan folder is the user's alone";
}

// A scan folder found open to others is closed before a scan goes into it.
TEST_F(FormScan_, AnOpenScanFolderIsMadeTheUsersAlone)
{
    const QString scans = m_temp.path() + "/TVSQL/scans";
    ASSERT_TRUE(QDir().mkpath(scans));
    // In Qt's flags 0x7777 is read, write and execute for owner, user, group and other alike.
    ASSERT_TRUE(QFile::setPermissions(scans, QFile::Permissions(0x7777)));
    module.Set("scan_code", 27);
    module.Set("write", "%PDF-1.4");
    auto presenter = Answer(true, false);
    EXPECT_EQ(Scan(TheQuarnel(), 3, 3, nullptr), Expected(3, 3));
    EXPECT_EQ(QFile(scans).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
}

TEST_F(FormScan_, CancelAndNoScanner)
{
    {
        // Scoped so that this answer is gone before the run without scanners.
        auto presenter = Answer(false, false);
        QString path;
        EXPECT_EQ(ScanDocument(TheQuarnel(), 1, 1, path, nullptr), ScanCancelled);
        // Scan() returns an empty string on cancelling; only ScanDocument() tells cancelling from
        // failure.
        EXPECT_EQ(Scan(TheQuarnel(), 1, 1, nullptr), "");
        EXPECT_TRUE(boxes.isEmpty());
    }
    module.Set("scanners", 0);
    QString path;
    EXPECT_EQ(ScanDocument(TheQuarnel(), 1, 1, path, nullptr), ScanFailed);
    EXPECT_EQ(boxes, QStringList{"Сканер не найден"});
}

TEST_F(FormScan_, ModulesOwnScanningWhenReady)
{
    // Zero is the value that means ready: with it the log shows "naps", with 1 it shows the
    // scanner interface.
    module.Set("naps_ready", 0);
    // Code 0 is done only if the file exists; without it the run fails and the message quotes code
    // 0. Code 2 is the user's cancel and shows no box.
    struct Case {
        int code;
        bool written;
        int result;
        const char* message;
    } cases[] = {
        {0, true, ScanDone, nullptr},
        {2, false, ScanCancelled, nullptr},
        {5, false, ScanFailed, "Проблема сканирования. Код ошибки: 5"},
        {0, false, ScanFailed, "Проблема сканирования. Код ошибки: 0"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        QFile::remove(Expected(7, 8));
        module.Set("naps_code", c.code);
        module.Set("write", c.written ? "%PDF-1.4" : nullptr);
        module.ClearLog();
        auto presenter = Answer(true, true);
        QString path;
        EXPECT_EQ(ScanDocument(TheQuarnel(), 7, 8, path, nullptr), c.result) << c.code;
        // The path is filled in for cancelled and failed runs too, so callers must go by the
        // result code.
        EXPECT_EQ(path, Expected(7, 8));
        EXPECT_EQ(boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.code;
        EXPECT_EQ(module.Log(), "naps Сканер А 1\n");
    }
    // Not ready: the scanner interface even though the module's own exists.
    module.Set("naps_ready", 1);
    // The last row left "write" null, so it has to be set again for a file to appear.
    module.Set("write", "%PDF");
    module.ClearLog();
    auto presenter = Answer(true, false);
    EXPECT_EQ(Scan(TheQuarnel(), 7, 8, nullptr), Expected(7, 8));
    EXPECT_EQ(module.Log(), "flatbed Сканер А scan-7-8.pdf\n");
}
