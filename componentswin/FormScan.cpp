/*
 * Scans a document into a file under the temporary folder, using functions looked up by name in
 * the external module. Scan loads the module and hands over to ScanDocument, which takes one of
 * two routes depending on what the module exports and what its check answers. On both routes the
 * user picks a scanner in TFormScan, an older file of the same name is removed, and the scan
 * counts as done only when a non-empty file is found afterwards.
 */
#include "componentswin/FormScan.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/ModalRun.h"
#include "components/Quarnel.h"
#include "components/QuarnelAbi.h"
#include "componentswin/WebForm.h"
#include "platform/FolderSteps.h"
#include "platform/WorkFolder.h"
#include "platform/Exception.h"

#include <cerrno>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

// Only collects the choice: ScanDocument reads the scanner list and rbScanFlatbed once the dialog
// is accepted. The two radio buttons share a parent, so Qt keeps them exclusive, and with the
// flatbed checked at the start an unchecked rbScanFlatbed means the feeder.
TFormScan::TFormScan(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormScan"));
    setWindowTitle(QStringLiteral("Модуль сканирования"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    layout->addWidget(lblInfo);
    cmbListScanners = new QComboBox(this);
    cmbListScanners->setObjectName(QStringLiteral("cmbListScanners"));
    cmbListScanners->setEditable(false);
    cmbListScanners->setMinimumWidth(300);
    layout->addWidget(cmbListScanners);
    auto* feed = new QHBoxLayout;
    rbScanFlatbed = new QRadioButton(QStringLiteral("Планшетный"), this);
    rbScanFlatbed->setObjectName(QStringLiteral("rbScanFlatbed"));
    rbScanFlatbed->setChecked(true);
    rbScanFeeder = new QRadioButton(QStringLiteral("Податчик"), this);
    rbScanFeeder->setObjectName(QStringLiteral("rbScanFeeder"));
    feed->addWidget(rbScanFlatbed);
    feed->addWidget(rbScanFeeder);
    feed->addStretch();
    layout->addLayout(feed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnScan = new QPushButton(QStringLiteral("Сканировать"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnScan);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnScan, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The numbers 12 and 3 give "scan-12-3.pdf"; the same pair gives the same name again, which is why
// RemoveOldScan runs before a scan.
QString ScanFileName(int first, int second)
{
    return QStringLiteral("scan-%1-%2.pdf").arg(first).arg(second);
}

void ForceFolder(const QString& folder)
{
    // Scans are the user's documents: the folder is the user's alone, also
    // when it was there before (the temporary folder is everyone's).
    if (MakeOwnFolder(folder) != 0)
        throw Exception(QStringLiteral("Не удается создать директорию:\n  ") + folder);
}

// Without create this only builds the path and touches no disk; with it the outer folder is made
// before the one inside it, and ForceFolder throws on failure. A temporary folder of /tmp gives
// /tmp/TVSQL/scans either way.
QString GetScanFolder(bool create)
{
    const QString temp = QDir(QDir::tempPath()).filePath(QStringLiteral("TVSQL"));
    const QString scans = temp + QStringLiteral("/scans");
    if (create) {
        ForceFolder(temp);
        ForceFolder(scans);
    }
    return scans;
}

namespace {
// A null from the module becomes an empty string, which FillScanners then leaves out.
QString FromModule(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A code that says success still needs the file: only a written, non-empty
// PDF counts as scanned.
bool Scanned(const QString& path)
{
    // The very file the scanner made in the user's own folder, looked at by
    // its descriptor: a plain file of his, not empty.
    TNameWalk walk;
    if (WalkToEntry(walk, path) != 0)
        return false;
    struct stat st {};
    const int fd = OpenMadeFile(walk.Folder(), walk.Entry(), &st);
    if (fd < 0)
        return false;
    ::close(fd);
    // The size comes from the data filled in when the file was opened, so closing the descriptor
    // first does not matter.
    return st.st_size > 0;
}

// The same two numbers give the same file: one left by an earlier scan must
// not pass for this one.
bool RemoveOldScan(const QString& path)
{
    // Errors arrive as negative errno values. A file that was not there is as good as removed; any
    // other error makes the caller give up before scanning.
    const int error = RemoveFileNamed(path);
    return error == 0 || error == -ENOENT;
}

void ScanProblem(int code)
{
    ShowMessageBox(QStringLiteral("Проблема сканирования. Код ошибки: ") + QString::number(code), QString(), 0);
}

// Fills the list with the named scanners, the first selected.
void FillScanners(TFormScan& dialog, int count, QuarnelScannerGetNameFn getName)
{
    // The module is asked for names 1 to count, not from 0. Nameless scanners are skipped, so a
    // list index need not match the module's number; the choice is therefore passed on by name.
    for (int i = 1; i <= count; ++i) {
        const QString name = FromModule(getName(i));
        if (!name.isEmpty())
            dialog.cmbListScanners->addItem(name);
    }
    dialog.cmbListScanners->setCurrentIndex(dialog.cmbListScanners->count() > 0 ? 0 : -1);
}
}  // namespace

// The path is filled in before the outcome is known, so it means something only together with
// ScanDone.
int ScanDocument(Quarnel& bridge, int first, int second, QString& path, TWaitBox* wait)
{
    const QString fileName = ScanFileName(first, second);
    // A lookup can yield null, so each pointer is tested before it is called. A missing flatbed
    // function alone does not stop the second route before its dialog.
    auto count = reinterpret_cast<QuarnelScannerCountFn>(bridge.Lookup("XWIAScannerCount"));
    auto getName = reinterpret_cast<QuarnelScannerGetNameFn>(bridge.Lookup("XWIAScannerGetName"));
    auto feederScan = reinterpret_cast<QuarnelScanFn>(bridge.Lookup("XWIAScan"));
    auto flatbedScan = reinterpret_cast<QuarnelScanFn>(bridge.Lookup("XWIAScanFlatbed"));
    auto docScan = reinterpret_cast<QuarnelDocScanNapsFn>(bridge.Lookup("DocScanNaps"));
    auto checkScan = reinterpret_cast<QuarnelCheckScanNapsFn>(bridge.Lookup("CheckScanNaps"));
    // Kept in a named variable because the module receives a pointer into these bytes, which must
    // live until the scan call returns.
    const QByteArray name8 = fileName.toUtf8();

    // This route needs both functions and an answer of 0 from the check; otherwise the separate
    // flatbed and feeder functions below are used.
    if (docScan && checkScan && checkScan() == 0) {
        path = GetScanFolder(false) + u'/' + fileName;
        if (!count || !getName || !feederScan)
            return ScanFailed;
        const int scanners = count();
        CloseWaitBox(wait);
        if (scanners < 1) {
            ShowMessageBox(QStringLiteral("Сканер не найден"), QString(), 0);
            return ScanFailed;
        }
        int code = 0;
        // A folder that cannot be made or an old scan that cannot be removed ends here as code
        // -100 and is reported like a failed scan. The second route has no such guard: there an
        // exception from GetScanFolder passes through to the caller of Scan.
        try {
            TFormScan dialog;
            FillScanners(dialog, scanners, getName);
            if (ExecModal(dialog) != QDialog::Accepted)
                return ScanCancelled;
            const QByteArray scanner = dialog.cmbListScanners->currentText().toUtf8();
            if (wait)
                wait->SetText(QStringLiteral("Сканирование"));
            const QByteArray folder = GetScanFolder(true).toUtf8();
            if (!RemoveOldScan(path))
                throw Exception(path);
            code = docScan(folder.constData(), name8.constData(), scanner.constData(),
                           dialog.rbScanFlatbed->isChecked() ? 0 : 1);
            // Code 0 without a usable file falls through and is reported as a problem with code 0,
            // while code 2 ends quietly as a cancel.
            if (code == 0 && Scanned(path))
                return ScanDone;
            if (code == 2)
                return ScanCancelled;
        } catch (const std::exception&) {
            code = -100;
        }
        ScanProblem(code);
        return ScanFailed;
    }

    TFormScan dialog;
    if (!count || !getName || !feederScan)
        return ScanFailed;
    const int scanners = count();
    if (scanners < 1) {
        CloseWaitBox(wait);
        ShowMessageBox(QStringLiteral("Сканер не найден"), QString(), 0);
        return ScanFailed;
    }
    FillScanners(dialog, scanners, getName);
    CloseWaitBox(wait);
    if (ExecModal(dialog) != QDialog::Accepted)
        return ScanCancelled;
    const QByteArray scanner = dialog.cmbListScanners->currentText().toUtf8();
    const QString folder = GetScanFolder(true);
    path = folder + u'/' + fileName;
    // Going on with the old file in place could let it pass for the new scan, since the final
    // check looks only at the file.
    if (!RemoveOldScan(path)) {
        CloseWaitBox(wait);
        ScanProblem(-1);
        return ScanFailed;
    }
    if (wait)
        wait->SetText(QStringLiteral("Сканирование"));
    const QByteArray folder8 = folder.toUtf8();
    // A flatbed scan the module cannot do is a failed scan.
    int code = -1;
    if (dialog.rbScanFlatbed->isChecked()) {
        if (flatbedScan)
            code = flatbedScan(scanner.constData(), folder8.constData(), name8.constData());
    } else {
        code = feederScan(scanner.constData(), folder8.constData(), name8.constData());
    }
    // A code outside the table gives an empty text, and then the file decides. With no flatbed
    // function, for example, code stays -1, no text is found, Scanned fails because the old file
    // is gone, and -1 is reported. A code with a non-blank message is a failure whatever is on
    // disk.
    const QString text = code >= 0 && code < ScannerMessages.size() ? ScannerMessages.at(code) : QString();
    if (!text.trimmed().isEmpty()) {
        CloseWaitBox(wait);
        ShowMessageBox(text, QString(), 0);
        return ScanFailed;
    }
    if (Scanned(path))
        return ScanDone;
    CloseWaitBox(wait);
    ScanProblem(code);
    return ScanFailed;
}

// Returns the path of the finished scan; an empty string stands for both a cancel and a failure,
// so the caller cannot tell them apart.
QString Scan(Quarnel& bridge, int first, int second, TWaitBox* wait)
{
    // Closes the wait box on every way out, including an exception thrown while the folder is
    // being made.
    struct TCloseAtEnd {
        TWaitBox* Wait;
        ~TCloseAtEnd() { CloseWaitBox(Wait); }
    } closeAtEnd{wait};
    if (wait)
        wait->SetText(QStringLiteral("Сканирование"));
    // Must come before ScanDocument, whose first steps look functions up in the module.
    bridge.GetModule(true);
    QString path;
    return ScanDocument(bridge, first, second, path, wait) == ScanDone ? path : QString();
}
