/*
 * Shows the version dialog and keeps its controls and its state object, Choice, in step. A handler
 * first takes the controls into Choice with Collect, lets Choice act, and puts the result back
 * with ShowSwitches or ShowPaths, so a handler that showed before collecting would lose what the
 * user typed. OK runs a fixed chain: pending edits are committed, the file type and the master
 * name are checked, then FormClose calls the virtual Accept, which checks the files and stores the
 * choice. The two derived dialogs hook into the same virtual steps to add a tree order or an
 * access-rights path.
 */
#include "workbench/VersionDialog.h"
#include "workbench/MasterFromCfg.h"

#include "workbench/CfgUpgrade.h"
#include "commonwin/DialogInputs.h"
#include "workbench/NewDatFile.h"
#include "workbench/ToolServices.h"
#include "common/FileDialogs.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include "commonwin/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

// ---- TKGDialog ---------------------------------------------------------------

const QString TKGDialog::AdminModeHint = QStringLiteral(
    "Выбор типа файла доступен только в режиме администратора.\n"
    "Режим администратора задается строкой Talvek\\SQL\\Security\\Rights=Chief\n"
    "в разделе [SOFTWARE] файла ~/.config/Talvek.conf.");

TKGDialog::TKGDialog(QWidget* parent) : QDialog(parent)
{
    // The input service has to be available before the first dialog is built, because the edits,
    // choices, check boxes and buttons below are made by it.
    IDialogInputs& inputs = TService<IDialogInputs>::Get();
    setObjectName(QStringLiteral("KGDialog"));
    setWindowTitle(QStringLiteral("KGDialog"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    Panel3 = new QWidget(this);
    // Kept as a member because TKGDialogMnu appends its own label and edit to this layout after
    // the base constructor has run.
    m_topLayout = new QVBoxLayout(Panel3);
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("Путь к dat-файлу (новая версия)"), Panel3);
    geNewPath = inputs.NewEdit(Panel3, QStringLiteral("geNewPath"));
    Label1 = new QLabel(QStringLiteral("Путь к dat-файлу (обновляемая версия)"), Panel3);
    geCurPath = inputs.NewEdit(Panel3, QStringLiteral("geCurPath"));
    for (QWidget* w : {static_cast<QWidget*>(Label2), geNewPath->Widget(),
                       static_cast<QWidget*>(Label1), geCurPath->Widget()})
        m_topLayout->addWidget(w);
    root->addWidget(Panel3);

    paFileType = new QWidget(this);
    auto* ft = new QHBoxLayout(paFileType);
    ft->setContentsMargins(0, 0, 0, 0);
    // The item order is the file type itself: item 0 is the DAT file and item 1 the configuration,
    // as Choice.FileType() counts them. Reordering the texts would swap the meaning of the switch.
    grgFileType = inputs.NewChoice(QStringLiteral("Тип файла обновляемой версии"),
                                   {QStringLiteral("dat-файл"), QStringLiteral("cfg-файл")}, paFileType);
    grgFileType->SetItemIndex(0);
    ft->addWidget(grgFileType->Widget());
    auto* mf = new QVBoxLayout;
    laMaster = new QLabel(QStringLiteral("Мастер"), paFileType);
    geMasterFromCfg = inputs.NewEdit(paFileType, QStringLiteral("geMasterFromCfg"));
    mf->addWidget(laMaster);
    mf->addWidget(geMasterFromCfg->Widget());
    ft->addLayout(mf, 1);
    auto* pr = new QVBoxLayout;
    laCurrentPriority = new QLabel(QStringLiteral("Текущий приоритет"), paFileType);
    rseCurrentPriority = new QSpinBox(paFileType);
    rseCurrentPriority->setRange(0, 10000);
    rseCurrentPriority->setValue(0);
    pr->addWidget(laCurrentPriority);
    pr->addWidget(rseCurrentPriority);
    ft->addLayout(pr);
    root->addWidget(paFileType);

    Panel1 = new QWidget(this);
    m_switchLayout = new QVBoxLayout(Panel1);
    m_switchLayout->setContentsMargins(0, 0, 0, 0);
    gcbViewDiff = inputs.NewCheckBox(QStringLiteral("Показывать только различающиеся описания "), Panel1);
    gcbSelList = inputs.NewCheckBox(QStringLiteral("Выбирать необходимые объекты из списка"), Panel1);
    // The positions are the values of Choice.SelObj, 0 for the new version's objects and 1 for the
    // installed one's, so the order of these texts must stay.
    grgSelObj = inputs.NewChoice(QStringLiteral("Формирование списка"),
                                {QStringLiteral("Выбор из объектов новой версии"),
                                 QStringLiteral("Выбор из объектов обновляемой версии")},
                                Panel1);
    gcbNewFile = inputs.NewCheckBox(QStringLiteral("Создать новый dat-файл"), Panel1);
    auto* blk = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Размер блока dat-файла"), Panel1);
    gcbBlkSize = inputs.NewComboBox(Panel1);
    // Only the index of the chosen entry reaches Choice, as an index into BlockSizes(), so these
    // entries and that list must keep the same order.
    gcbBlkSize->addItems({QStringLiteral("64  "), QStringLiteral("128"), QStringLiteral("256")});
    // No size is chosen at the start; Collect skips the index -1, so an untouched box does not
    // replace a size that Choice already holds.
    gcbBlkSize->setCurrentIndex(-1);
    blk->addWidget(Label6);
    blk->addWidget(gcbBlkSize);
    blk->addStretch(1);
    Label6->hide();
    gcbBlkSize->hide();
    m_switchLayout->addWidget(gcbViewDiff);
    m_switchLayout->addWidget(gcbSelList);
    m_switchLayout->addWidget(grgSelObj->Widget());
    m_switchLayout->addWidget(gcbNewFile);
    m_switchLayout->addLayout(blk);
    root->addWidget(Panel1);

    Panel2 = new QWidget(this);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    gcbCompNoTypeBD = inputs.NewCheckBox(QStringLiteral("Сравнивать dat-файлы без учета СУБД"), Panel2);
    p2->addWidget(gcbCompNoTypeBD);
    root->addWidget(Panel2);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    gbOK = inputs.NewButton(QStringLiteral("OK"), this);
    gbOK->setDefault(true);
    gbCancel = inputs.NewButton(QStringLiteral("Отмена"), this);
    gbHelp = inputs.NewButton(QStringLiteral("Справка"), this);
    for (QPushButton* b : {gbOK, gbCancel, gbHelp}) {
        // With autoDefault off, focus moving to another button does not make it the default one,
        // and OK keeps that role. This is why eventFilter has to handle Return on a focused button
        // itself.
        b->setAutoDefault(false);
        b->setFixedWidth(90);
    }
    gbOK->setDefault(true);
    // Equal gaps around the three buttons.
    buttons->addStretch(1);
    buttons->addWidget(gbOK);
    buttons->addStretch(2);
    buttons->addWidget(gbCancel);
    buttons->addStretch(2);
    buttons->addWidget(gbHelp);
    buttons->addStretch(1);
    root->addLayout(buttons);
    resize(458, 421);

    geNewPath->OnEnter = [this] { geNewPathEnter(); };
    geCurPath->OnEnter = [this] { geCurPathEnter(); };
    geNewPath->OnF7 = [this] { geNewPathF7(); };
    // Both path edits share one F7 handler. Which path is meant comes from Choice.NewEditActive,
    // set by the two OnEnter callbacks above, so an edit must report its entering before F7 is
    // handled.
    geCurPath->OnF7 = [this] { geNewPathF7(); };
    geNewPath->OnValid = [this](const QString& value) { geNewPathValid(value); };
    geCurPath->OnValid = [this](const QString& value) { geCurPathValid(value); };
    geMasterFromCfg->OnF7 = [this] { geMasterFromCfgF7(); };
    geMasterFromCfg->OnValid = [this](const QString& value) { geMasterFromCfgValid(value); };
    connect(gcbSelList, &QCheckBox::toggled, this, &TKGDialog::gcbSelListValid);
    connect(gcbNewFile, &QCheckBox::toggled, this, [this](bool on) { gcbNewFileValid(on); });
    // The index passed by the callback is ignored; grgFileTypeClick reads the chosen item from the
    // control.
    grgFileType->OnClick = [this](int) { grgFileTypeClick(); };
    connect(gbOK, &QPushButton::clicked, this, &TKGDialog::accept);
    connect(gbCancel, &QPushButton::clicked, this, &TKGDialog::reject);
    connect(gbHelp, &QPushButton::clicked, this, &TKGDialog::gbHelpClick);
    // F1 anywhere in the dialog, as "Справка".
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, gbHelp, &QPushButton::click);
    // The path edits and the buttons share one filter; eventFilter tells them apart by whether the
    // watched object is a QPushButton.
    for (IInputEdit* path : {geNewPath, geCurPath})
        path->Widget()->installEventFilter(this);
    for (QPushButton* b : {gbOK, gbCancel, gbHelp})
        b->installEventFilter(this);
}

bool TKGDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is not among the tested modifiers, so Enter on the numeric keypad counts
        // as plain, while Shift+Enter goes on to the normal handling.
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool enter = plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        // Return on a button presses that button, not the default one.
        if (auto* button = qobject_cast<QPushButton*>(watched); enter && button) {
            if (button->isEnabled())
                button->click();
            // The key is consumed even when the button is disabled; otherwise it would travel on
            // to the dialog and could press the default button instead.
            return true;
        }
        if (enter && gbOK->isEnabled()) {
            // OK validates the typed path first.
            gbOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TKGDialog::~TKGDialog() = default;

// Copies the controls into Choice and shows nothing. It must run before ShowSwitches or ShowPaths
// in a handler, since those overwrite the controls with what Choice holds. Derived dialogs extend
// it for their own controls, and the calls made in this class reach their versions.
void TKGDialog::Collect()
{
    Choice.NewPathText = geNewPath->Text();
    Choice.InstalledPathText = geCurPath->Text();
    Choice.MasterFromCfg = geMasterFromCfg->Text();
    Choice.CurrentPriority = rseCurrentPriority->value();
    Choice.ViewDiff = gcbViewDiff->isChecked();
    Choice.SelList = gcbSelList->isChecked();
    Choice.SelObj = grgSelObj->ItemIndex();
    // Goes through the setter and not the field, so that whatever Choice ties to making a new file
    // is applied together with the switch.
    Choice.SetNewFile(gcbNewFile->isChecked());
    Choice.CompNoTypeBD = gcbCompNoTypeBD->isChecked();
    if (gcbBlkSize->currentIndex() >= 0)
        Choice.BlockSizeIndex = gcbBlkSize->currentIndex();
}

// Puts the switches of Choice onto the controls and derives from its rules what is visible and
// enabled. Because these rules depend on one another, the whole set is refreshed after a single
// change: ticking the object list, for example, also decides whether the source of that list can
// be chosen.
void TKGDialog::ShowSwitches()
{
    // Without the blockers, setChecked would emit toggled, and the handler would call Collect in
    // the middle of this method, reading controls not yet updated back into Choice.
    const QSignalBlocker b1(gcbSelList), b2(gcbNewFile), b3(gcbViewDiff), b4(gcbCompNoTypeBD), b5(gcbBlkSize);
    paFileType->setVisible(Choice.FileTypeShown());
    grgFileType->SetItemIndex(Choice.FileType());
    // The choice is greyed only where it is shown and administrator mode is off.
    grgFileType->Widget()->setEnabled(!Choice.FileTypeShown() || Choice.Admin());
    // Without administrator mode the installed version is always a
    // configuration; say how that mode is set where the choice is greyed.
    grgFileType->Widget()->setToolTip(Choice.FileTypeShown() && !Choice.Admin() ? AdminModeHint : QString());
    laCurrentPriority->setEnabled(Choice.PriorityEnabled());
    rseCurrentPriority->setEnabled(Choice.PriorityEnabled());
    geMasterFromCfg->Widget()->setEnabled(Choice.MasterEnabled());
    laMaster->setEnabled(Choice.MasterEnabled());
    gcbNewFile->setChecked(Choice.NewFile);
    gcbNewFile->setEnabled(Choice.NewFileEnabled());
    gcbViewDiff->setChecked(Choice.ViewDiff);
    gcbSelList->setChecked(Choice.SelList);
    gcbViewDiff->setEnabled(Choice.ListSwitchesEnabled());
    gcbSelList->setEnabled(Choice.ListSwitchesEnabled());
    grgSelObj->SetItemIndex(Choice.SelObj);
    grgSelObj->Widget()->setEnabled(Choice.SelObjEnabled());
    Panel2->setVisible(Choice.CompNoTypeBDShown());
    gcbCompNoTypeBD->setChecked(Choice.CompNoTypeBD);
    gcbCompNoTypeBD->setEnabled(Choice.CompNoTypeBDEnabled());
    Label6->setVisible(Choice.BlockSizeShown());
    gcbBlkSize->setVisible(Choice.BlockSizeShown());
    gcbBlkSize->setCurrentIndex(Choice.BlockSizeIndex);
}

// Writes the paths, the master name and the priority from Choice into the controls. Text that was
// not collected before this call is replaced.
void TKGDialog::ShowPaths()
{
    geNewPath->SetValue(Choice.NewPathText);
    geCurPath->SetValue(Choice.InstalledPathText);
    geMasterFromCfg->SetValue(Choice.MasterFromCfg);
    rseCurrentPriority->setValue(Choice.CurrentPriority);
}

// Must be called before the dialog is run, since the constructor leaves the controls without the
// remembered values. Load comes first, because both show methods read only Choice.
void TKGDialog::Setup(const QString& defaultFileName, MasterKind kind)
{
    Choice.Load(defaultFileName, kind);
    ShowSwitches();
    ShowPaths();
    if (UpgradeSettings() && UpgradeSettings()->IsAutoMode)
        gbOK->setFocus();
    // Hidden panels take their height away; the width stays the form's.
    const int formWidth = width();
    adjustSize();
    // adjustSize may also narrow the window, so the earlier width serves as a minimum: with 458
    // before, a fitted width of 400 gives 458 and one of 500 stays 500.
    resize(std::max(formWidth, width()), height());
    FitTitle();
}

int TKGDialog::TitleWidth() const
{
    return TitleBarWidth(this);
}

// Only ever widens the window, so calling it again after another title change does no harm to a
// width already large enough.
void TKGDialog::FitTitle()
{
    if (width() < TitleWidth())
        resize(TitleWidth(), height());
}

// The title may be set before or after Setup; reacting to the change here makes the width follow
// in both cases.
void TKGDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        FitTitle();
}

void TKGDialog::SetFileType(int type)
{
    // Text typed and not yet validated is the user's too.
    if (geCurPath->Text() != Choice.InstalledPathText)
        Choice.InstalledPathTyped = true;
    // Has to follow the comparison above: Collect copies the edit's text into InstalledPathText,
    // after which typed text could no longer be told from the earlier path.
    Collect();
    Choice.SetFileType(type);
    ShowSwitches();
    ShowPaths();
}

// Replaces both paths from outside the dialog. A caller that also sets the file type must do that
// first, because SetFileType makes the installed path follow the type and could replace the one
// given here.
void TKGDialog::SetPaths(const QString& newPath, const QString& installedPath)
{
    Collect();
    Choice.NewPathText = newPath;
    // The installed path goes through the setter, not the field, because the working priority is
    // read along with it; ShowPaths then shows both.
    Choice.SetInstalledPath(installedPath);
    ShowPaths();
}

void TKGDialog::grgFileTypeClick()
{
    SetFileType(grgFileType->ItemIndex());
}

void TKGDialog::geNewPathEnter()
{
    Choice.NewEditActive = true;
}

void TKGDialog::geCurPathEnter()
{
    Choice.NewEditActive = false;
}

// Serves both path edits. FileRequest builds the request for the edit that was entered last, and
// FileChosen puts the answer into the same one. On cancel the paths stay as they were, and in both
// cases the focus goes to OK.
void TKGDialog::geNewPathF7()
{
    Collect();
    const TVersionChoice::TFileRequest r = Choice.FileRequest();
    // This variable goes both ways: it carries the suggested name into the dialog and the chosen
    // path out of it.
    QString chosen = r.Name;
    if (ExecuteOpenFileDialog(this, chosen, r.Title, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, r.StartFolder, r.Filter,
                              r.FilterEntry, QStringLiteral("dat"))) {
        Choice.FileChosen(chosen);
        ShowPaths();
    }
    gbOK->setFocus();
}

void TKGDialog::geNewPathValid(const QString& value)
{
    Collect();
    // Set after Collect, so that the value under validation wins over the text just read from the
    // edit.
    Choice.NewPathText = value;
    try {
        Choice.NewPathEntered(value);
    } catch (...) {
        // NewPathEntered may have changed Choice before it threw, so the controls are refreshed on
        // this way out too, and the exception goes on to the caller.
        ShowPaths();
        throw;
    }
    ShowPaths();
}

// Works as geNewPathValid does, but leaves it to InstalledPathEntered to take the value into
// Choice.
void TKGDialog::geCurPathValid(const QString& value)
{
    Collect();
    try {
        Choice.InstalledPathEntered(value);
    } catch (...) {
        ShowPaths();
        throw;
    }
    ShowPaths();
}

// Ticking the list switch changes what else is enabled, namely the choice of the list's source, so
// the whole set of switches is shown again. The argument is unused because Collect reads the box.
void TKGDialog::gcbSelListValid(bool)
{
    Collect();
    ShowSwitches();
}

// Besides the enablings, this brings the block size into view or hides it, since BlockSizeShown
// follows the new-file switch.
void TKGDialog::gcbNewFileValid(bool)
{
    Collect();
    ShowSwitches();
}

// The first half of the OK checks: the file type, then the master name. The name is checked only
// when it is not blank and no new file is to be made. Expects Collect to have run, because it
// reads Choice and not the controls.
bool TKGDialog::gbOKClick()
{
    const TVersionChoice::TProblem problem = Choice.CheckFileType();
    if (!problem.Text.isEmpty()) {
        ShowMessageBox(problem.Text, QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!Choice.NewFile && !Choice.MasterFromCfg.trimmed().isEmpty()) {
        try {
            // The strict check reports a missing name itself and ends with EAbort, so the catch
            // below keeps the dialog open without a second message.
            CheckMasterFileNow(true);
        } catch (const EAbort&) {
            return false;
        }
    }
    return true;
}

// The second half of the OK checks. After a failed check the focus returns to the edit at fault:
// the new path when the problem names it, the installed path otherwise. When Store returns false a
// new file was made; the method still returns true, but m_closing makes accept() end the dialog as
// rejected.
bool TKGDialog::Accept()
{
    const TVersionChoice::TProblem problem = Choice.CheckFiles();
    if (!problem.Text.isEmpty()) {
        ShowMessageBox(problem.Text, windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        (problem.Field == TVersionChoice::TField::NewPath ? geNewPath : geCurPath)->Widget()->setFocus();
        return false;
    }
    // A new file made: no comparison follows.
    m_closing = !Choice.Store(windowTitle());
    return true;
}

// A cancelled dialog may close without a check; on OK the virtual Accept decides, so an override
// of either method takes part in closing.
bool TKGDialog::FormClose(bool ok)
{
    if (ok)
        return Accept();
    return true;
}

// The order matters: Commit runs pending validation, which may change Choice and the edits;
// Collect then reads the final texts; TakeEditedPaths makes them the versions' paths before the
// checks look at them.
void TKGDialog::accept()
{
    // An edit whose change was not yet validated is validated first.
    geNewPath->Commit();
    geCurPath->Commit();
    Collect();
    Choice.TakeEditedPaths();
    // TakeEditedPaths may have changed the texts, so both edits are written back before a failed
    // check can leave the dialog open.
    geNewPath->SetValue(Choice.NewPathText);
    geCurPath->SetValue(Choice.InstalledPathText);
    if (!gbOKClick())
        return;
    // Cleared before Accept can set it, so that a value left from an earlier closing does not
    // decide this one.
    m_closing = false;
    if (!FormClose(true))
        return;
    // A new file was made and there is nothing to compare. Ending as rejected lets SelectVersions
    // stop through the same branch as a cancel.
    if (m_closing)
        QDialog::reject();
    else
        QDialog::accept();
}

// Collect still runs on cancel, because FormClose may store something from Choice even then, as
// TKGDialogSrt does with the tree order.
void TKGDialog::reject()
{
    Collect();
    FormClose(false);
    QDialog::reject();
}

void TKGDialog::gbHelpClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_HELP_CONTEXT, 4);
}

// The chooser works only for a configuration, file type 1. Collect comes first so that the query
// and the suggested name match the controls. An exception is shown here and leaves the edit
// unchanged.
void TKGDialog::geMasterFromCfgF7()
{
    if (Choice.FileType() != 1)
        return;
    Collect();
    try {
        geMasterFromCfg->SetValue(ChooseMasterFile(this, Choice.MasterFileQuery(), Choice.MasterFromCfg));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TKGDialog::geMasterFromCfgValid(const QString& value)
{
    // A blank name is allowed and is not checked, the same rule as in gbOKClick.
    if (value.trimmed().isEmpty())
        return;
    try {
        CheckMasterFileNow(true);
    } catch (const EAbort&) {
        geMasterFromCfg->Widget()->setFocus();
    }
}

// Runs the check on the collected state and writes the master name back on both ways out, as the
// check may have changed it in Choice even when it ends with an exception.
void TKGDialog::CheckMasterFileNow(bool strict)
{
    Collect();
    try {
        Choice.CheckMasterFileNow(strict);
    } catch (...) {
        geMasterFromCfg->SetValue(Choice.MasterFromCfg);
        throw;
    }
    geMasterFromCfg->SetValue(Choice.MasterFromCfg);
}

// ---- TKGDialogSrt ------------------------------------------------------------

TKGDialogSrt::TKGDialogSrt(QWidget* parent) : TKGDialog(parent)
{
    // Item 0 sorts by name and item 1 by date; the index is stored as Choice.Sort, so the order of
    // the texts is fixed.
    grgSort = TService<IDialogInputs>::Get().NewChoice(QStringLiteral("Сортировка"),
                              {QStringLiteral("По имени объекта"), QStringLiteral("По дате последнего изменения объекта")},
                              Panel1);
    // Beside the object-list source, at its height.
    auto* row = new QHBoxLayout;
    SwitchLayout()->removeWidget(grgSelObj->Widget());
    row->addWidget(grgSelObj->Widget());
    row->addWidget(grgSort->Widget());
    // Once the source choice is taken out, the layout holds the two check boxes at 0 and 1 and the
    // new-file box at 2. Inserting at 2 therefore puts the pair exactly where the source choice
    // stood.
    SwitchLayout()->insertLayout(2, row);
    // This width becomes the minimum that Setup keeps, leaving room for the two choices side by
    // side.
    resize(547, height());
}

void TKGDialogSrt::showEvent(QShowEvent* event)
{
    TKGDialog::showEvent(event);
    FormShow();
}

void TKGDialogSrt::FormShow()
{
    grgSort->SetItemIndex(Choice.Sort);
}

void TKGDialogSrt::Collect()
{
    TKGDialog::Collect();
    Choice.Sort = grgSort->ItemIndex();
}

void TKGDialogSrt::ShowSwitches()
{
    TKGDialog::ShowSwitches();
    grgSort->SetItemIndex(Choice.Sort);
    // Making a new file is followed by no comparison, so there are no trees to sort and the choice
    // is hidden.
    grgSort->Widget()->setVisible(!Choice.NewFile);
}

// The order is stored whenever the base lets the dialog close, which includes a cancel:
// FormClose(false) returns true in the base. A failed check on OK stores nothing.
bool TKGDialogSrt::FormClose(bool ok)
{
    if (!TKGDialog::FormClose(ok))
        return false;
    Choice.StoreSort();
    return true;
}

// ---- TKGDialogMnu ------------------------------------------------------------

TKGDialogMnu::TKGDialogMnu(QWidget* parent) : TKGDialog(parent)
{
    Label7 = new QLabel(QStringLiteral("Путь к dat-файлу прав доступа (useraccs.dat)"), Panel3);
    geUseraccsPath = TService<IDialogInputs>::Get().NewEdit(Panel3, QStringLiteral("geUseraccsPath"));
    // Appended below the installed path, as the last rows of the top panel.
    TopLayout()->addWidget(Label7);
    TopLayout()->addWidget(geUseraccsPath->Widget());
    geUseraccsPath->OnF7 = [this] { geUseraccsPathF7(); };
    resize(width(), 468);
}

void TKGDialogMnu::Setup(const QString& defaultFileName, MasterKind kind)
{
    TKGDialog::Setup(defaultFileName, kind);
    // Must follow the base Setup, whose Load fills UseraccsPath. It must also come before any
    // Collect, which would otherwise overwrite the remembered path with the empty edit.
    geUseraccsPath->SetValue(Choice.UseraccsPath);
}

void TKGDialogMnu::Collect()
{
    TKGDialog::Collect();
    Choice.UseraccsPath = geUseraccsPath->Text();
}

// The access-rights path is remembered only after the base checks have passed. Whether the file
// exists is not checked here; SelectVersions asks about that after the dialog has closed.
bool TKGDialogMnu::Accept()
{
    if (!TKGDialog::Accept())
        return false;
    Choice.StoreUseraccsPath();
    return true;
}

void TKGDialogMnu::geUseraccsPathF7()
{
    const QString path = geUseraccsPath->Text();
    // Upper case names the file as the Windows dialogs showed it; the folder
    // keeps its case, which matters here.
    QString chosen = PathFileName(path).toUpper();
    if (ExecuteOpenFileDialog(this, chosen, QStringLiteral("Выберите dat-файл прав доступа"), OFN_FILEMUSTEXIST,
                              PathFolder(path),
                              QStringLiteral("useraccs.dat|useraccs.dat|dat файлы (*.dat)|*.dat|все файлы (*.*)|*.*"),
                              1, QStringLiteral("dat")))
        geUseraccsPath->SetValue(chosen);
}
