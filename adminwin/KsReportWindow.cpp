/*
 * Shows a diagnostic report in a modal dialog and lets the user copy, print or save it and change
 * its font. The window does not own the report: SetReport attaches it and must run before ShowLog,
 * which collects its lines and appends them to the text while the report calls ReportProgress back
 * for the status line. The first gathering starts from a timer once the window is shown. The
 * functions at the end register the window as system procedure 37 together with a service for the
 * build text, and undo this in reverse order.
 */
#include "adminwin/KsReportWindow.h"

#include "admin/MenuAdmin.h"
#include "admin/SysReport.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/Registration.h"
#include "commonwin/Clipboard.h"
#include "commonwin/FontSetting.h"
#include "commonwin/Glyphs.h"
#include "commonwin/ModalRun.h"
#include "commonwin/TextPrint.h"
#include "commonwin/WindowPlacement.h"
#include "platform/Exception.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kFontKey = QStringLiteral("fksReport_Font");
const QString kFontDescription = QStringLiteral("Шрифт для показа журнала ERP");
const QString kPlacement = QStringLiteral("fKSReport");

QToolButton* IconButton(QWidget* parent, const char* name, TGlyph glyph, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(MakeGlyph(glyph));
    button->setToolTip(hint);
    button->setAutoRaise(false);
    return button;
}

}  // namespace

TfKSReportShow::TfKSReportShow(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fKSReportShow"));
    setWindowTitle(QStringLiteral("Информация об окружении"));
    setMinimumSize(480, 300);
    resize(640, 460);
    auto* root = new QVBoxLayout(this);

    pnlTop01 = new QWidget(this);
    pnlTop01->setObjectName(QStringLiteral("pnlTop01"));
    auto* top = new QHBoxLayout(pnlTop01);
    top->setContentsMargins(0, 0, 0, 0);
    btnGetOptions = new QPushButton(QStringLiteral("Настройки"), pnlTop01);
    btnGetOptions->setObjectName(QStringLiteral("btnGetOptions"));
    btnGetLogs = new QPushButton(QStringLiteral("Журнал операций"), pnlTop01);
    btnGetLogs->setObjectName(QStringLiteral("btnGetLogs"));
    sbProgress = new QStatusBar(pnlTop01);
    sbProgress->setObjectName(QStringLiteral("sbProgress"));
    sbProgress->setSizeGripEnabled(false);
    sbProgress->showMessage(QStringLiteral("Статус:"));
    top->addWidget(btnGetOptions);
    top->addWidget(btnGetLogs);
    top->addWidget(sbProgress, 1);
    root->addWidget(pnlTop01);

    memReportShow = new QPlainTextEdit(this);
    memReportShow->setObjectName(QStringLiteral("memReportShow"));
    memReportShow->setReadOnly(true);
    memReportShow->setLineWrapMode(QPlainTextEdit::NoWrap);
    memReportShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root->addWidget(memReportShow, 1);

    pnlBottom01 = new QWidget(this);
    pnlBottom01->setObjectName(QStringLiteral("pnlBottom01"));
    auto* bottom = new QHBoxLayout(pnlBottom01);
    bottom->setContentsMargins(0, 0, 0, 0);
    PrnBtn = IconButton(pnlBottom01, "PrnBtn", TGlyph::Print, QStringLiteral("Напечатать"));
    SaveBtn = IconButton(pnlBottom01, "SaveBtn", TGlyph::Save, QStringLiteral("Сохранить"));
    bnFont = IconButton(pnlBottom01, "bnFont", TGlyph::Font, QStringLiteral("Шрифт..."));
    btnCopy2Buf = new QPushButton(QStringLiteral("Скопировать в буфер"), pnlBottom01);
    btnCopy2Buf->setObjectName(QStringLiteral("btnCopy2Buf"));
    btnOk = new QPushButton(QStringLiteral("OK"), pnlBottom01);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    bottom->addWidget(PrnBtn);
    bottom->addWidget(SaveBtn);
    bottom->addWidget(bnFont);
    bottom->addWidget(btnCopy2Buf);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    root->addWidget(pnlBottom01);

    tmrOptions = new QTimer(this);
    tmrOptions->setObjectName(QStringLiteral("tmrOptions"));
    tmrOptions->setInterval(500);

    connect(btnGetOptions, &QPushButton::clicked, this, [this] {
        // Enabled before ShowLog, because ShowLog remembers the button's state and puts it back at
        // the end. After the log is shown the button therefore stays off until the options are
        // asked for again.
        btnGetLogs->setEnabled(true);
        ShowLog(1);
    });
    connect(btnGetLogs, &QPushButton::clicked, this, [this] {
        btnGetLogs->setEnabled(false);
        ShowLog(0);
    });
    connect(btnCopy2Buf, &QPushButton::clicked, this,
            [this] { CopyTextToClipboard(memReportShow->toPlainText()); });
    connect(PrnBtn, &QToolButton::clicked, this, [this] { PrintMemo(memReportShow, windowTitle()); });
    connect(SaveBtn, &QToolButton::clicked, this, [this] { btnSave2FileClick(); });
    connect(bnFont, &QToolButton::clicked, this, [this] { bnFontClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // The timer repeats, so the handler stops it before gathering: ReportProgress pumps events,
    // and a running timer could start a second gathering inside the first.
    connect(tmrOptions, &QTimer::timeout, this, [this] {
        tmrOptions->stop();
        ShowLog(1);
    });
    // Comes after resize, so that a stored placement overrides the default size.
    RestoreWindowPlacement(this, kPlacement);
}

TfKSReportShow::~TfKSReportShow()
{
    // The callback captures this, so a report that outlives the window has to drop it. The weak
    // pointer tells whether the report still exists, which the raw pointer cannot.
    if (m_report && !m_reportLife.expired())
        m_report->SetProgressCallback(nullptr);
}

void TfKSReportShow::SetReport(TSysReport* report)
{
    if (!report)
        throw Exception(QStringLiteral("Отсутствует объект отчета"));
    m_report = report;
    m_reportLife = report->Life();
    m_report->SetProgressCallback([this](quint16 percent, const QString& text) { ReportProgress(percent, text); });
    // Set last, so ShowLog works only after a complete attachment.
    m_inited = true;
}

// Kind 1 clears the text and gathers the options, kind 0 appends the log below what is already
// shown, and another value throws. The kind is remembered for the proposed file name.
void TfKSReportShow::ShowLog(int kind)
{
    if (!m_inited)
        throw Exception(QStringLiteral("TfKSReportShow not inited"));
    if (kind == 1)
        memReportShow->clear();
    m_showLog = quint8(kind);
    // No second gathering starts while the window repaints during one.
    const bool logsEnabled = btnGetLogs->isEnabled();
    btnGetOptions->setEnabled(false);
    btnGetLogs->setEnabled(false);
    // Runs on an exception too, so a failed gathering does not leave the buttons disabled.
    const auto restore = qScopeGuard([this, logsEnabled] {
        btnGetOptions->setEnabled(true);
        btnGetLogs->setEnabled(logsEnabled);
    });
    QStringList lines;
    if (kind == 0)
        m_report->GetLogReport(lines);
    else if (kind == 1)
        m_report->GetOptionsReport(lines);
    else
        throw Exception(QStringLiteral("TfKSReportShow::FShowLog") + QStringLiteral(": FEntityLog is bad"));
    for (const QString& line : lines)
        memReportShow->appendPlainText(line);
}

void TfKSReportShow::ReportProgress(quint16 percent, const QString& text)
{
    sbProgress->showMessage(QStringLiteral("Статус: ") + QString::number(percent) + QStringLiteral("% ") + text);
    // The gathering holds the GUI thread, so without this call the status line would not repaint
    // until it ended.
    QCoreApplication::processEvents();
}

QString TfKSReportShow::ProposedSaveName() const { return ReportSaveName(m_showLog, QDateTime::currentDateTime()); }

void TfKSReportShow::SaveToFile(const QString& path)
{
    try {
        WriteFileWhole(path, memReportShow->toPlainText().toUtf8());
        // An exception from the write skips this step. The question defaults to No, so a plain
        // Enter keeps the existing file.
        CopyEngineConfigBeside(path, [this](const QString& existing) {
            return ShowOwnedMessageBox(this,
                                       QStringLiteral("Файл %1 уже есть. Заменить его?")
                                           .arg(QDir::toNativeSeparators(existing)),
                                       windowTitle(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
        });
    } catch (const Exception& e) {
        memReportShow->appendPlainText(e.Message());
    }
}

void TfKSReportShow::btnSave2FileClick()
{
    // A file dialog can change the process's current directory, so it is remembered here and
    // restored after a save, a cancel or a shown error alike.
    const QString folder = QDir::currentPath();
    try {
        QString name = ProposedSaveName();
        if (ExecuteSaveFileDialog(this, name, QString(), 0, QFileInfo(QCoreApplication::applicationFilePath()).path(),
                                  QStringLiteral("LogFile|*.log|Text File|*.txt"), 1, QStringLiteral("log")))
            SaveToFile(name);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    QDir::setCurrent(folder);
}

void TfKSReportShow::bnFontClick()
{
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, memReportShow->font(), this);
    if (!ok)
        return;
    memReportShow->setFont(font);
    SyncFontSetting(font, kFontKey, kFontDescription, true);
}

void TfKSReportShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window returns;
    // they must not gather the report again.
    if (!event->spontaneous()) {
        tmrOptions->start();
        QFont font = memReportShow->font();
        SyncFontSetting(font, kFontKey, kFontDescription, false);
        memReportShow->setFont(font);
    }
}

void TfKSReportShow::done(int result)
{
    // OK, Esc and the close box all end in done, so the placement is saved for each of them, while
    // the window is still on screen.
    SaveWindowPlacement(this, kPlacement);
    QDialog::done(result);
}

void ShowKsReportWindow()
{
    TfKSReportShow window;
    window.SetReport(GetKsReport(true));
    ExecModal(window);
}

namespace {

// The build text is the main window's caption.
class TMainCaption : public IExeBuildText {
public:
    QString ExeBuildText() override
    {
        // Takes the first main window found; while there is none the application name stands in.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w))
                return w->windowTitle();
        return QCoreApplication::applicationName();
    }
};
TMainCaption g_mainCaption;

TRegistrations KsReportProcedures() { return RegisterSystemProcedures({{37, ShowKsReportWindow}}); }

}  // namespace

void RegisterKsReportSystemProcedure()
{
    TService<IExeBuildText>::Register(&g_mainCaption);
    TStartupTokens<KsReportProcedures>::Register();
}

void ReleaseKsReportSystemProcedure()
{
    // The procedure goes first, so that no new window can be opened over the report freed at the
    // end.
    TStartupTokens<KsReportProcedures>::Release();
    TService<IExeBuildText>::Unregister(&g_mainCaption);
    FreeKsReport();
}
