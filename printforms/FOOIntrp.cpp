/*
 * Runs one document generation in a modal window and then offers its result for printing, preview
 * and editing. The first show leads through FormActivate to the run and on to ShowResult, which
 * either enables the buttons or starts a timer that closes the window. While the run is under way,
 * closing turns into the question whether to stop. Finish removes the temporary document once, on
 * closing or destruction. The last part puts the window into the document facts as the handler of
 * one document kind and passes other kinds to the earlier handlers.
 */
#include "printforms/FOOIntrp.h"

#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "evaluator/EvalProt.h"
#include "platform/Exception.h"
#include "printforms/GenerationWindow.h"
#include "printforms/OfficeRunner.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

TFOOIntrp::TFOOIntrp(const TOOSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_generation(std::make_unique<TOOGeneration>(settings))
{
    setWindowTitle(settings.Caption.isEmpty() ? QStringLiteral("Формирование документа") : settings.Caption);
    auto* group = new QGroupBox(QStringLiteral("Информация"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Статус:"), group), 0, 0);
    lStatus = new QLabel(group);
    QFont font = lStatus->font();
    font.setPixelSize(12);
    font.setBold(false);
    lStatus->setFont(font);
    lStatus->setStyleSheet(QStringLiteral("color: blue"));
    lStatus->setMinimumWidth(320);
    grid->addWidget(lStatus, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Имя файла-шаблона:"), group), 1, 0);
    eFileName = new QLineEdit(settings.TemplateFile, group);
    eFileName->setReadOnly(true);
    grid->addWidget(eFileName, 1, 1);

    bPrint = new QPushButton(QStringLiteral("Печать..."), this);
    bPreview = new QPushButton(QStringLiteral("Просмотр"), this);
    bEdit = new QPushButton(QStringLiteral("Правка"), this);
    bProt = new QPushButton(QStringLiteral("Протокол"), this);
    bStop = new QPushButton(QStringLiteral("Стоп"), this);
    for (QPushButton* b : {bPrint, bPreview, bEdit})
        b->setEnabled(false);
    bProt->setVisible(false);
    // A push button in a dialog is auto-default, so Enter could press it. Switched off here for
    // the button that stops the run.
    bStop->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bPrint);
    buttons->addWidget(bPreview);
    buttons->addWidget(bEdit);
    buttons->addWidget(bProt);
    buttons->addStretch();
    buttons->addWidget(bStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // The larger of each dimension is taken: a hint of 430 by 140 becomes 520 by 140.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);
    // The closing comes from the event loop, not from inside ShowResult, so FormActivate can go on
    // using the window after starting the timer.
    connect(Timer1, &QTimer::timeout, this, [this] { reject(); });
    connect(bStop, &QPushButton::clicked, this, [this] { bStopClick(); });
    connect(bPreview, &QPushButton::clicked, this, [this] { bPreviewClick(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { bEditClick(); });
    connect(bPrint, &QPushButton::clicked, this, [this] { bPrintClick(); });
    connect(bProt, &QPushButton::clicked, this, [this] { bProtClick(); });

    TOOGeneration& g = *m_generation;
    // The callbacks hold this window. That works because the window owns the generation and so
    // outlives it.
    g.Status = [this](const QString& text) { SetStatus(text); };
    g.AskFormulaError = [this](const QString& caption, const QString& text) {
        // True means go on, and every answer except Cancel gives it.
        return ShowOwnedMessageBox(this, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
    };
    g.ShowException = [this](const std::exception& e) { ShowExceptionMessage(this, &e); };
}

// Covers a window destroyed without passing through done. m_generation still exists here, as
// members are destroyed after this body.
TFOOIntrp::~TFOOIntrp() { Finish(); }

void TFOOIntrp::SetStatus(const QString& text) { ShowStatusNow(lStatus, text); }

void TFOOIntrp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes each time the window appears, and m_ranOnce limits the run to the first.
    RunOnFirstShow(this, m_ranOnce, [this] { FormActivate(); });
}

void TFOOIntrp::FormActivate()
{
    m_generation->RunGeneration();
    ShowResult();
    if (m_generation->Settings.ByList)
        m_generation->CloseWhenFinished = true;
    if (DoneEvent)
        DoneEvent(this);
}

void TFOOIntrp::ShowResult()
{
    TOOGeneration& g = *m_generation;
    // The buttons stay disabled here, since the window is about to close.
    if (g.CloseWhenFinished) {
        Timer1->start();
        return;
    }
    const bool installed = IsOpenOfficeInstalled(false);
    bPrint->setEnabled(installed);
    bPreview->setEnabled(installed);
    // Editing needs no office installation, because bEditClick can fall back on the program the
    // system has for the file.
    bEdit->setEnabled(true);
    bStop->setText(QStringLiteral("Закрыть"));
    ShowGenerationResult(lStatus, bProt, bPrint, g.Protocol());
}

void TFOOIntrp::bStopClick()
{
    // Confirming only asks the generation to stop. The window stays open, and the run ends by
    // returning to FormActivate. The button is disabled so that a second click cannot ask again.
    if (m_generation->Running()) {
        if (AskStopGeneration()) {
            bStop->setEnabled(false);
            m_generation->Stop();
        }
        return;
    }
    reject();
}

void TFOOIntrp::done(int result)
{
    // Esc while the run is under way is the stop question, not a close
    if (m_generation->Running()) {
        bStopClick();
        return;
    }
    // A timeout still pending would reject the window a second time.
    Timer1->stop();
    Finish();
    QDialog::done(result);
}

void TFOOIntrp::closeEvent(QCloseEvent* event)
{
    if (m_generation->Running()) {
        // Ignoring the event keeps the window on screen. Once nothing runs, QDialog::closeEvent
        // goes through reject to done, where the cleaning up is.
        event->ignore();
        bStopClick();
        return;
    }
    QDialog::closeEvent(event);
}

void TFOOIntrp::Finish()
{
    // done and the destructor both come here, and the flag lets the deletion happen once.
    if (m_finished)
        return;
    m_finished = true;
    m_generation->DeleteTempDocument();
}

void TFOOIntrp::bPreviewClick()
{
    try {
        m_generation->OpenInOffice(true);
    } catch (const Exception& e) {
        // Exceptions end in the slot, as they must not pass through Qt's event loop.
        ShowExceptionMessage(this, &e);
    }
}

void TFOOIntrp::bEditClick()
{
    try {
        if (IsOpenOfficeInstalled(false))
            m_generation->OpenInOffice(false);
        else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_generation->TempDocument)))
            throw Exception(QStringLiteral("Не удалось открыть документ '") + m_generation->TempDocument +
                            QLatin1Char('\''));
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFOOIntrp::bPrintClick()
{
    try {
        m_generation->PrintDocument();
    } catch (const Exception& e) {
        m_generation->Printed = 1;
        ShowExceptionMessage(this, &e);
    }
    // Placed after the try block, so the window comes forward whether printing worked or failed.
    activateWindow();
}

void TFOOIntrp::bProtClick()
{
    const TEvalProt* protocol = m_generation->Protocol();
    if (!protocol)
        return;
    TProtocolView view(&protocol->Lines(), QStringLiteral("Ошибки и замечания по шаблону"));
    view.Execute(256);
}

QString TFOOIntrp::GenerateToWorkFolder(const QString& templateFile)
{
    // Set first, so that a later show does not generate again.
    m_ranOnce = true;
    const QString target = m_generation->GenerateToWorkFolder(templateFile);
    // Keeps the destructor from calling DeleteTempDocument after this path. If the generation
    // throws, the line is not reached and the destructor still cleans up.
    m_finished = true;
    return target;
}

// ---------------------------------------------------------------- registration

namespace {

TDocumentFacts& PreviousFacts()
{
    // Keeps the facts found at registration. Both the forwarding below and the release depend on
    // it.
    static TDocumentFacts facts;
    return facts;
}

}  // namespace

void RegisterOpenOfficeGenerator()
{
    PreviousFacts() = DocumentFacts();
    // Starts from a copy, so entries not replaced below keep working.
    TDocumentFacts facts = DocumentFacts();
    facts.IsOpenOfficeDocument = [](const QString& extension) { return IsOpenOfficeDocumentType(extension, false); };
    facts.OpenOfficeInstalled = [] { return IsOpenOfficeInstalled(false); };
    // Taken by value, since the lambda lives on after this function has returned. An empty earlier
    // handler yields grCannotRun.
    const auto generate = PreviousFacts().Generate;
    facts.Generate = [generate](int kind, TPrintInterpr& in, const TGenerateRequest& request) {
        if (kind != dkOpenOffice)
            return generate ? generate(kind, in, request) : grCannotRun;
        TFOOIntrp window(OOSettingsOf(in, request), QApplication::activeWindow());
        window.exec();
        return grDone;
    };
    const auto toFile = PreviousFacts().GenerateToFile;
    facts.GenerateToFile = [toFile](int kind, TPrintInterpr& in) {
        if (kind != dkOpenOffice)
            return toFile ? toFile(kind, in) : QString();
        TGenerateRequest request;
        request.MakeFileOnly = true;
        TFOOIntrp window(OOSettingsOf(in, request), QApplication::activeWindow());
        // The window is not shown: it only supplies the callbacks for status and errors and goes
        // away on return.
        return window.GenerateToWorkFolder(in.TemplateFile);
    };
    SetDocumentFacts(facts);
}

// Puts back the whole set stored at registration, not just the entries replaced, so generators
// registered later should be released first.
void ReleaseOpenOfficeGenerator() { SetDocumentFacts(PreviousFacts()); }
