/*
 * Runs a Word document generation inside a dialog and lends that dialog to the rest of the program
 * through the shared document facts. The constructor ties the callbacks of TWordGeneration to the
 * window, the first show starts the run, and FinishGeneration then opens the buttons for the
 * finished document. Closing passes through done and FormClose, which settle unsaved edits and the
 * work file. The steps share their state in TWordGeneration, mainly Failed, CloseWhenFinished,
 * WorkFile and Settings. Two smaller dialogs edit the Word printing settings and pick a Word
 * version. RegisterWordGenerator has to come before ReleaseWordGenerator, which puts back the
 * facts saved by it.
 */
#include "printforms/FWordIntrp.h"

#include "commonwin/FileDialogWindow.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/NumberedNames.h"
#include "common/ProtocolView.h"
#include "common/SysUtils.h"
#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetComboBox.h"
#include "controls/GetRadioGroup.h"
#include "controls/KGetForm.h"
#include "database/ConfigDB.h"
#include "documents/DocumentFiles.h"
#include "evaluator/EvalProt.h"
#include "evaluator/Evaluate.h"
#include "platform/FolderSteps.h"
#include "platform/Exception.h"
#include "platform/PlainFile.h"
#include "platform/SystemError.h"
#include "printforms/GenerationWindow.h"
#include "printforms/OfficeRunner.h"
#include "printforms/WordPrintSettings.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>

TFWordIntrp::TFWordIntrp(const TWordSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_generation(std::make_unique<TWordGeneration>(settings))
{
    setObjectName(QStringLiteral("Формирование документа"));
    auto* group = new QGroupBox(QStringLiteral("Информация"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Статус:"), group), 0, 0);
    lStatus = new QLabel(group);
    lStatus->setStyleSheet(QStringLiteral("color: blue"));
    lStatus->setMinimumWidth(230);
    grid->addWidget(lStatus, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Имя файла-шаблона:"), group), 1, 0);
    eFileName = new QLineEdit(group);
    eFileName->setReadOnly(true);
    grid->addWidget(eFileName, 1, 1);

    bPrint = new QPushButton(QStringLiteral("Печать..."), this);
    bPreview = new QPushButton(QStringLiteral("Просмотр"), this);
    sbMode = new QToolButton(this);
    sbMode->setAutoRaise(true);
    sbMode->setArrowType(Qt::DownArrow);
    pumMode = new QMenu(this);
    miAutoPreviewSuccess = pumMode->addAction(QStringLiteral("Открывать предпросмотр при успехе"));
    miAutoPreviewSuccess->setToolTip(QStringLiteral(
        "Автоматически запускать предпростомотр документа, если формирование завершилось без ошибок."));
    miAutoFocusError = pumMode->addAction(QStringLiteral("Открывать документ при ошибке"));
    miAutoFocusError->setToolTip(QStringLiteral(
        "Автоматически открыть окно документа, если при формировании  возникли ошибки."));
    for (QAction* item : {miAutoPreviewSuccess, miAutoFocusError}) {
        item->setCheckable(true);
        // Qt emits triggered for a user's click but not for setChecked, so the initial values set
        // in FormActivate are not written back to the configuration.
        connect(item, &QAction::triggered, this, [this, item] { miAutoPreviewSuccessClick(item); });
    }
    sbMode->setMenu(pumMode);
    sbMode->setPopupMode(QToolButton::InstantPopup);
    bEdit = new QPushButton(QStringLiteral("Правка"), this);
    bPDF = new QPushButton(QStringLiteral("Экспорт в PDF"), this);
    bStop = new QPushButton(QStringLiteral("Стоп"), this);
    bProt = new QPushButton(QStringLiteral("Протокол"), this);
    // There is no document to act on yet; FinishGeneration enables these once the run is over.
    for (QWidget* w : std::initializer_list<QWidget*>{bPrint, bPreview, sbMode, bEdit, bPDF})
        w->setEnabled(false);
    bProt->setVisible(false);
    bStop->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(bPrint);
    buttons->addWidget(bPreview);
    buttons->addWidget(sbMode);
    buttons->addWidget(bEdit);
    buttons->addWidget(bPDF);
    buttons->addWidget(bProt);
    buttons->addStretch();
    buttons->addWidget(bStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    // A single shot of 1 ms lets FinishGeneration ask for the close while FormActivate is still on
    // the stack; reject then runs from the event loop.
    Timer1->setInterval(1);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { reject(); });
    connect(bStop, &QPushButton::clicked, this, [this] { bStopClick(); });
    connect(bPreview, &QPushButton::clicked, this, [this] { bPreviewClick(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { bEditClick(); });
    connect(bPrint, &QPushButton::clicked, this, [this] { bPrintClick(); });
    connect(bPDF, &QPushButton::clicked, this, [this] { bPDFClick(); });
    connect(bProt, &QPushButton::clicked, this, [this] { bProtClick(); });

    TWordGeneration& g = *m_generation;
    // The callbacks capture the window, which owns the generation, so they are not left behind
    // with a dead pointer. ShowDocument reads WorkFile when it is called, since the name need not
    // be known yet here.
    g.Status = [this](const QString& text) { SetStatus(text); };
    g.ShowException = [this](const std::exception& e) { ShowExceptionMessage(this, &e); };
    g.ShowDocument = [this] { m_generation->Runner.Open(m_generation->WorkFile, false); };

    // FormCreate
    if (!CheckWordPrinting(true, -1)) {
        // Leaves the window without title and fixed size; the caller has to test WordUnavailable
        // before exec, as the registered Generate does.
        WordUnavailable = true;
        return;
    }
    eFileName->setText(settings.TemplateFile);
    setWindowTitle(settings.Caption);
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

// Covers a window destroyed without passing through done, such as one with WordUnavailable set.
// After a normal close m_closed makes this call do nothing. The body runs before m_generation is
// destroyed, so FormClose may still use it.
TFWordIntrp::~TFWordIntrp() { FormClose(); }

void TFWordIntrp::SetStatus(const QString& text) { ShowStatusNow(lStatus, text); }

void TFWordIntrp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The generation starts from the show event, so the status label is already part of a shown
    // window. m_activated keeps the run from being started again by a later show.
    RunOnFirstShow(this, m_activated, [this] { FormActivate(); });
}

void TFWordIntrp::FormActivate()
{
    TWordGeneration& g = *m_generation;
    miAutoPreviewSuccess->setChecked(g.Word.AutoPreview);
    miAutoFocusError->setChecked(g.Word.OpenOnError);
    g.Word.OpenOnError = miAutoFocusError->isChecked();
    g.Generate();
    // Called before FinishGeneration, so the callback still finds the buttons disabled, and a
    // CloseWhenFinished it sets is still obeyed below.
    if (AfterGenerate)
        AfterGenerate(this);
    FinishGeneration();
    const TOOSettings& s = g.Settings;
    // The preview opens by itself only after a clean single run that stays on screen. With the
    // switch on and Failed false, a non-null Protocol() is enough to suppress it, so the user sees
    // the remarks first; ByList, Print and CloseWhenFinished suppress it too.
    if (!g.Failed && miAutoPreviewSuccess->isChecked() && !s.ByList && !s.Print && !g.CloseWhenFinished &&
        !g.Protocol())
        bPreviewClick();
}

void TFWordIntrp::FinishGeneration()
{
    TWordGeneration& g = *m_generation;
    // In this case the buttons stay disabled, because the window is about to go away.
    if (g.CloseWhenFinished) {
        Timer1->start();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{bPrint, bPreview, sbMode, bEdit})
        w->setEnabled(true);
    // PDF export needs Version 12 or higher: 11 leaves the button disabled, 12 enables it.
    bPDF->setEnabled(g.Version >= 12);
    // The slot stays the same; bStopClick closes the window as soon as Running() is false, so only
    // the caption changes.
    bStop->setText(QStringLiteral("Закрыть"));
    ShowGenerationResult(lStatus, bProt, bPrint, g.Protocol());
}

void TFWordIntrp::bStopClick()
{
    if (m_generation->Running()) {
        if (AskStopGeneration()) {
            bStop->setEnabled(false);
            m_generation->Stop();
            // A set Failed makes FormActivate skip the preview, FormClose skip the save question
            // and the registered Generate return grFailed.
            m_generation->Failed = true;
        }
        return;
    }
    reject();
}

// QDialog brings accept, reject and the title bar's close button here, so this one override guards
// them all. It cannot loop with bStopClick: that calls reject only when Running() is false, and
// then the branch below is not taken.
void TFWordIntrp::done(int result)
{
    // Esc while the run is under way is the stop question
    if (m_generation->Running()) {
        bStopClick();
        return;
    }
    // A pending timeout would otherwise call reject a second time on a window already closed.
    Timer1->stop();
    // Runs before QDialog::done so that the save question appears while the window is still open.
    FormClose();
    QDialog::done(result);
}

void TFWordIntrp::FormClose()
{
    if (m_closed)
        return;
    // Set before any work, so a second call, from the destructor or during the question below,
    // neither asks again nor removes the file twice.
    m_closed = true;
    TWordGeneration& g = *m_generation;
    // The destructor also comes through here, and an exception leaving a destructor would end the
    // program.
    try {
        if (!g.Settings.OutputFile.isEmpty() && !g.Failed && g.IsDocumentDirty() && !WordUnavailable &&
            AskQuestion(QStringLiteral("Сохранить изменения в документе?"), windowTitle(), QStringLiteral("YN"), 1) ==
                IDYES)
            g.SaveToOutput();
    } catch (const std::exception&) {
    }
    // Without an output file the work file is temporary and goes with the window. With one, it is
    // left in place. So an empty OutputFile means no question and a deleted work file.
    if (!g.WorkFile.isEmpty() && g.Settings.OutputFile.isEmpty())
        RemoveFileNamed(g.WorkFile);
}

void TFWordIntrp::bPreviewClick()
{
    try {
        // The second argument tells preview (true) from editing (false); bEditClick opens the same
        // file with false.
        m_generation->Runner.Open(m_generation->WorkFile, true);
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFWordIntrp::bEditClick()
{
    try {
        m_generation->Runner.Open(m_generation->WorkFile, false);
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFWordIntrp::bPrintClick()
{
    try {
        m_generation->PrintDocument();
        // Reached only when PrintDocument did not throw, so a failed print leaves the flag as it
        // was.
        m_generation->PrintedDocument = true;
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
    activateWindow();
}

QString TFWordIntrp::ProposedPdfName() const
{
    const QFileInfo templ(m_generation->Settings.TemplateFile);
    // completeBaseName drops only the last extension: a template "order.v2.dotx" gives
    // "order.v2.pdf". The folder is joined as it stands, so it must already end with a separator.
    return MakeUniqueFileName(GetMyDocumentsFolder() + templ.completeBaseName() + QStringLiteral(".pdf"));
}

void TFWordIntrp::bPDFClick()
{
    TFileNameDialog dialog(this, QStringLiteral("Сохранение документа"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(ProposedPdfName());
    // The list is tested as well as the result because first() must not be called on an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenFiles().isEmpty())
        return;
    try {
        m_generation->ExportToPdf(dialog.ChosenFiles().first());
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFWordIntrp::bProtClick()
{
    // The pointer is null when the run left no protocol, so the method can be called at any time.
    const TEvalProt* protocol = m_generation->Protocol();
    if (!protocol)
        return;
    TProtocolView view(&protocol->Lines(), QStringLiteral("Ошибки и замечания по шаблону"));
    view.Execute(0x100);
}

// Serves both switches of the mode menu; the action passed in decides which parameter is written.
void TFWordIntrp::miAutoPreviewSuccessClick(QAction* item)
{
    const QString designation =
        item == miAutoPreviewSuccess ? QStringLiteral("kfg_WordAView") : QStringLiteral("kfg_WordOnErr");
    try {
        TConfigDB& db = ConfigDB();
        // When the configuration has no such parameter nothing is stored, and the choice lasts
        // only as long as this window.
        if (TDescript* descript = db.FindDescript(designation, 0))
            db.SetDescriptString(*descript, item->isChecked() ? QStringLiteral("T") : QStringLiteral("F"), 1,
                                 DateTimeFromQDate(QDate(1900, 1, 1)), DateTimeFromQDate(QDate(2095, 12, 7)));
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // Done after the try block, so the running generation follows the switch even if saving it
    // failed. The preview switch needs no copy, since FormActivate reads the action itself.
    if (item == miAutoFocusError)
        m_generation->Word.OpenOnError = item->isChecked();
}

// ---------------------------------------------------------------- settings

TSetWordPrt::TSetWordPrt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetWordPrt"));
    const QString pattern = QStringLiteral("Поддержка печати через Microsoft Word%1.");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("В этом диалоговом окне Вы можете включить поддержку печати документов (таких "
                                       "как Платежные поручения и пр.) через Microsoft Word."),
                        this);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    rbPrtSupport = new TGetRadioGroup(QStringLiteral("Поддержка печати через Microsoft Word"), this);
    rbPrtSupport->SetItems({QStringLiteral("Выключить"), QStringLiteral("Включить")});
    rbPrtSupport->SetColumns(3);
    rbPrtSupport->SetItemIndex(0);
    layout->addWidget(rbPrtSupport);
    cbShowDialog = new TGetCheckBox(
        QStringLiteral("Открывать этот диалог автоматически при проблемах поддержки Microsoft Word"), this);
    cbShowDialog->setToolTip(QStringLiteral("Установите этот флажок, чтобы при старте системы "
                                            "Талвек\r\nполучать предупреждения о проблемах поддержки Microsoft Word"));
    layout->addWidget(cbShowDialog);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    GetButton1 = new TGetButton(QStringLiteral("Закрыть"), this);
    GetButton1->setDefault(true);
    GetButton1->Cancel = true;
    GetButton1->AutoClose = true;
    GetButton1->ModalResult = mrCancel;
    connect(GetButton1, &QPushButton::clicked, this, [this] { reject(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(GetButton1);
    layout->addLayout(row);

    // FormCreate
    cbShowDialog->SetState(ReadWordShowDialog());
    QString text;
    Version = GetWordVersionText(text);
    // A version below 1 means no Word was found: the switch is put to off and locked, but the
    // dialog flag can still be changed.
    if (Version < 1) {
        setWindowTitle(pattern.arg(QString()));
        Label1->setStyleSheet(QStringLiteral("color: #ff0000"));
        Label1->setText(QStringLiteral(
            "Microsoft Word не был установлен на этом компьютере. Печать через Microsoft Word невозможна."));
        rbPrtSupport->SetItemIndex(0);
        rbPrtSupport->setEnabled(false);
    } else {
        setWindowTitle(pattern.arg(QLatin1Char(' ') + text));
        if (ReadWordEngineVersion() >= 2)
            rbPrtSupport->SetItemIndex(1);
    }
    // The handlers are attached after the initial values are set, so filling the window cannot
    // write settings.
    cbShowDialog->OnValid = [](QObject*, TValidInfo& info) { WriteWordShowDialog(info.Value.AsBool()); };
    // The argument is true for switching off: item 0 passes true, item 1 passes false.
    rbPrtSupport->OnValid = [](QObject*, TValidInfo& info) { WriteWordEngineVersion(info.Value.AsInteger() == 0); };
    setFixedWidth(580);
}

TFWordVersion::TFWordVersion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FWordVersion"));
    setWindowTitle(QStringLiteral("Версия WinWord"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Версия WinWord:"), this));
    gcbVersions = new TGetComboBox(this);
    TWordVersionList list;
    FillWordVersionList(list);
    // Items must keep the order of the list, because ChooseWordVersion translates between versions
    // and positions in this box.
    for (const auto& descr : list)
        gcbVersions->addItem(WordVersionDisplayText(*descr));
    // A combo box selects its first item when filled; -1 restores "nothing chosen", which the OK
    // handler and showEvent test for.
    gcbVersions->SetItemIndexQuiet(-1);
    layout->addWidget(gcbVersions);
    gbOk = new TGetButton(QStringLiteral("OK"), this);
    gbOk->setDefault(true);
    gbOk->AutoClose = true;
    gbOk->ModalResult = mrOk;
    GetButton2 = new TGetButton(QStringLiteral("Отмена"), this);
    GetButton2->Cancel = true;
    GetButton2->AutoClose = true;
    GetButton2->ModalResult = mrCancel;
    connect(gbOk, &QPushButton::clicked, this, [this] {
        // nothing chosen is no version
        if (gcbVersions->ItemIndex() >= 0)
            accept();
    });
    connect(GetButton2, &QPushButton::clicked, this, [this] { reject(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(gbOk);
    row->addWidget(GetButton2);
    layout->addLayout(row);
    setFixedWidth(340);
    gbOk->setFocus();
}

void TFWordVersion::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    if (gcbVersions->ItemIndex() < 0)
        QTimer::singleShot(0, this, [this] {
            gcbVersions->setFocus();
            gcbVersions->showPopup();
        });
}

void ShowWordPrintSettings()
{
    TSetWordPrt window(QApplication::activeWindow());
    window.exec();
}

void OfferWordPrintSettings()
{
    // The Word lookup comes last and is skipped when either setting already rules the window out.
    // For example, engine version 2, flag on and Word version 0 open it; engine version -1 never
    // does.
    if (ReadWordEngineVersion() != -1 && ReadWordShowDialog() && GetWordVersion() < 1)
        ShowWordPrintSettings();
}

int ChooseWordVersion(int currentVersion)
{
    TFWordVersion window(QApplication::activeWindow());
    // Must precede exec, as showEvent decides about the popup from this index.
    window.gcbVersions->SetItemIndexQuiet(WordVersionIndex(currentVersion));
    if (window.exec() != QDialog::Accepted)
        return -1;
    return WordVersionOfIndex(window.gcbVersions->ItemIndex());
}

// ---------------------------------------------------------------- registration

namespace {

// Holds the facts in force before registration, for chaining and for the later restore.
TDocumentFacts& PreviousWordFacts()
{
    static TDocumentFacts facts;
    return facts;
}

// One static object, because Unregister has to be given the same address as Register.
TFunctionHook<IWordDocumentEditor>& WordEditor()
{
    static TFunctionHook<IWordDocumentEditor> editor{[](const QString& path) {
        // a document that cannot be read is reported, and the editing ends there
        try {
            // Probes the file before Word is started; the data read is not used.
            ReadPlainFileHead(path, 0);
        } catch (const EFileRead& fault) {
            const Exception e(QStringLiteral("Не удалось прочитать файл '") + QDir::toNativeSeparators(path) +
                              QStringLiteral("':\n") + fault.Cause());
            ShowExceptionMessage(&e);
            ShowMessageBox(QStringLiteral("Ошибка при открытии документа."), QString(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        try {
            TOfficeRunner().Open(path, false);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
            // Unlike the unreadable file above, a failed start is also thrown on, so the caller
            // learns that no editor opened.
            throw Exception(QStringLiteral("Не удается запустить Microsoft Word"));
        }
    }};
    return editor;
}

}  // namespace

void RegisterWordGenerator()
{
    // Must be saved before SetDocumentFacts below. A second registration without a release would
    // save this module's own entries as the previous ones.
    PreviousWordFacts() = DocumentFacts();
    TDocumentFacts facts = DocumentFacts();
    facts.IsWordDocument = [](const QString& extension) { return IsWordDocumentType(extension, false); };
    facts.WordUsable = [] { return CheckWordPrinting(false, -1); };
    facts.WordVersion = [] { return GetWordVersion(); };
    // Copied into the lambda, so other document kinds still reach the earlier generator; without
    // one the answer is grCannotRun.
    const auto generate = PreviousWordFacts().Generate;
    facts.Generate = [generate](int kind, TPrintInterpr& in, const TGenerateRequest& request) {
        if (kind != dkWord && kind != dkPdfWord)
            return generate ? generate(kind, in, request) : grCannotRun;
        TFWordIntrp window(WordSettingsOf(in, request), QApplication::activeWindow());
        if (window.WordUnavailable)
            return grCannotRun;
        window.exec();
        // The result of exec is ignored: the window is normally closed by reject even after a good
        // run, so Failed alone decides between grDone and grFailed.
        return window.Generation().Failed ? grFailed : grDone;
    };
    const auto toFile = PreviousWordFacts().GenerateToFile;
    facts.GenerateToFile = [toFile](int kind, TPrintInterpr& in) {
        if (kind != dkWord && kind != dkPdfWord)
            return toFile ? toFile(kind, in) : QString();
        TGenerateRequest request;
        request.MakeFileOnly = true;
        // No window is made here, so none of the callbacks set by TFWordIntrp are present and the
        // run goes without its status line.
        TWordGeneration generation(WordSettingsOf(in, request));
        return generation.GenerateToFile();
    };
    SetDocumentFacts(facts);
    TService<IWordDocumentEditor>::Register(&WordEditor());
}

void ReleaseWordGenerator()
{
    TService<IWordDocumentEditor>::Unregister(&WordEditor());
    // Restores the whole saved set, so facts lent by others after RegisterWordGenerator are
    // dropped too; release in the reverse order of registration.
    SetDocumentFacts(PreviousWordFacts());
}
