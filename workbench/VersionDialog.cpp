#include "workbench/VersionDialog.h"
#include "workbench/MasterFromCfg.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/NewDatFile.h"
#include "workbench/ToolServices.h"
#include "common/FileDialogs.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// ---- small controls ---------------------------------------------------------

TF7Edit::TF7Edit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::returnPressed, this, &TF7Edit::Commit);
}

void TF7Edit::SetValue(const QString& value)
{
    m_value = value;
    setText(value);
}

void TF7Edit::Commit()
{
    if (text() == m_value)
        return;
    const QString v = text();
    m_value = v;
    emit Valid(v);
}

void TF7Edit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F7) {
        emit F7();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TF7Edit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit Entered();
}

void TF7Edit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Commit();
}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        lay->addWidget(b);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

int TRadioGroup::Count() const
{
    return static_cast<int>(m_group->buttons().size());
}

// ---- TKGDialog ---------------------------------------------------------------

TKGDialog::TKGDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KGDialog"));
    setWindowTitle(QStringLiteral("KGDialog"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    Panel3 = new QWidget(this);
    m_topLayout = new QVBoxLayout(Panel3);
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("Путь к dat-файлу (новая версия)"), Panel3);
    geNewPath = new TF7Edit(Panel3);
    geNewPath->setObjectName(QStringLiteral("geNewPath"));
    Label1 = new QLabel(QStringLiteral("Путь к dat-файлу (обновляемая версия)"), Panel3);
    geCurPath = new TF7Edit(Panel3);
    geCurPath->setObjectName(QStringLiteral("geCurPath"));
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(geNewPath),
                       static_cast<QWidget*>(Label1), static_cast<QWidget*>(geCurPath)})
        m_topLayout->addWidget(w);
    root->addWidget(Panel3);

    paFileType = new QWidget(this);
    auto* ft = new QHBoxLayout(paFileType);
    ft->setContentsMargins(0, 0, 0, 0);
    grgFileType = new TRadioGroup(QStringLiteral("Тип файла обновляемой версии"),
                                  {QStringLiteral("dat-файл"), QStringLiteral("cfg-файл")}, paFileType);
    grgFileType->SetItemIndex(0);
    ft->addWidget(grgFileType);
    auto* mf = new QVBoxLayout;
    laMaster = new QLabel(QStringLiteral("Мастер"), paFileType);
    geMasterFromCfg = new TF7Edit(paFileType);
    geMasterFromCfg->setObjectName(QStringLiteral("geMasterFromCfg"));
    mf->addWidget(laMaster);
    mf->addWidget(geMasterFromCfg);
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
    gcbViewDiff = new QCheckBox(QStringLiteral("Показывать только различающиеся описания "), Panel1);
    gcbSelList = new QCheckBox(QStringLiteral("Выбирать необходимые объекты из списка"), Panel1);
    grgSelObj = new TRadioGroup(QStringLiteral("Формирование списка"),
                                {QStringLiteral("Выбор из объектов новой версии"),
                                 QStringLiteral("Выбор из объектов обновляемой версии")},
                                Panel1);
    gcbNewFile = new QCheckBox(QStringLiteral("Создать новый dat-файл"), Panel1);
    auto* blk = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Размер блока dat-файла"), Panel1);
    gcbBlkSize = new QComboBox(Panel1);
    gcbBlkSize->addItems({QStringLiteral("64  "), QStringLiteral("128"), QStringLiteral("256")});
    gcbBlkSize->setCurrentIndex(-1);
    blk->addWidget(Label6);
    blk->addWidget(gcbBlkSize);
    blk->addStretch(1);
    Label6->hide();
    gcbBlkSize->hide();
    m_switchLayout->addWidget(gcbViewDiff);
    m_switchLayout->addWidget(gcbSelList);
    m_switchLayout->addWidget(grgSelObj);
    m_switchLayout->addWidget(gcbNewFile);
    m_switchLayout->addLayout(blk);
    root->addWidget(Panel1);

    Panel2 = new QWidget(this);
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    gcbCompNoTypeBD = new QCheckBox(QStringLiteral("Сравнивать dat-файлы без учета СУБД"), Panel2);
    p2->addWidget(gcbCompNoTypeBD);
    root->addWidget(Panel2);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    gbOK = new QPushButton(QStringLiteral("OK"), this);
    gbOK->setDefault(true);
    gbCancel = new QPushButton(QStringLiteral("Отмена"), this);
    gbHelp = new QPushButton(QStringLiteral("Справка"), this);
    for (QPushButton* b : {gbOK, gbCancel, gbHelp}) {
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

    connect(geNewPath, &TF7Edit::Entered, this, &TKGDialog::geNewPathEnter);
    connect(geCurPath, &TF7Edit::Entered, this, &TKGDialog::geCurPathEnter);
    connect(geNewPath, &TF7Edit::F7, this, &TKGDialog::geNewPathF7);
    connect(geCurPath, &TF7Edit::F7, this, &TKGDialog::geNewPathF7);
    connect(geNewPath, &TF7Edit::Valid, this, &TKGDialog::geNewPathValid);
    connect(geCurPath, &TF7Edit::Valid, this, &TKGDialog::geCurPathValid);
    connect(geMasterFromCfg, &TF7Edit::F7, this, &TKGDialog::geMasterFromCfgF7);
    connect(geMasterFromCfg, &TF7Edit::Valid, this, &TKGDialog::geMasterFromCfgValid);
    connect(gcbSelList, &QCheckBox::toggled, this, &TKGDialog::gcbSelListValid);
    connect(gcbNewFile, &QCheckBox::toggled, this, [this](bool on) { gcbNewFileValid(on); });
    connect(grgFileType, &TRadioGroup::Clicked, this, &TKGDialog::grgFileTypeClick);
    connect(gbOK, &QPushButton::clicked, this, &TKGDialog::accept);
    connect(gbCancel, &QPushButton::clicked, this, &TKGDialog::reject);
    connect(gbHelp, &QPushButton::clicked, this, &TKGDialog::gbHelpClick);
}

TKGDialog::~TKGDialog() = default;

void TKGDialog::Collect()
{
    Choice.NewPathText = geNewPath->text();
    Choice.InstalledPathText = geCurPath->text();
    Choice.MasterFromCfg = geMasterFromCfg->text();
    Choice.CurrentPriority = rseCurrentPriority->value();
    Choice.ViewDiff = gcbViewDiff->isChecked();
    Choice.SelList = gcbSelList->isChecked();
    Choice.SelObj = grgSelObj->ItemIndex();
    Choice.SetNewFile(gcbNewFile->isChecked());
    Choice.CompNoTypeBD = gcbCompNoTypeBD->isChecked();
    if (gcbBlkSize->currentIndex() >= 0)
        Choice.BlockSizeIndex = gcbBlkSize->currentIndex();
}

void TKGDialog::ShowSwitches()
{
    const QSignalBlocker b1(gcbSelList), b2(gcbNewFile), b3(gcbViewDiff), b4(gcbCompNoTypeBD), b5(gcbBlkSize);
    paFileType->setVisible(Choice.FileTypeShown());
    grgFileType->SetItemIndex(Choice.FileType());
    grgFileType->setEnabled(!Choice.FileTypeShown() || Choice.Admin());
    laCurrentPriority->setEnabled(Choice.PriorityEnabled());
    rseCurrentPriority->setEnabled(Choice.PriorityEnabled());
    geMasterFromCfg->setEnabled(Choice.MasterEnabled());
    laMaster->setEnabled(Choice.MasterEnabled());
    gcbNewFile->setChecked(Choice.NewFile);
    gcbNewFile->setEnabled(Choice.NewFileEnabled());
    gcbViewDiff->setChecked(Choice.ViewDiff);
    gcbSelList->setChecked(Choice.SelList);
    gcbViewDiff->setEnabled(Choice.ListSwitchesEnabled());
    gcbSelList->setEnabled(Choice.ListSwitchesEnabled());
    grgSelObj->SetItemIndex(Choice.SelObj);
    grgSelObj->setEnabled(Choice.SelObjEnabled());
    Panel2->setVisible(Choice.CompNoTypeBDShown());
    gcbCompNoTypeBD->setChecked(Choice.CompNoTypeBD);
    gcbCompNoTypeBD->setEnabled(Choice.CompNoTypeBDEnabled());
    Label6->setVisible(Choice.BlockSizeShown());
    gcbBlkSize->setVisible(Choice.BlockSizeShown());
    gcbBlkSize->setCurrentIndex(Choice.BlockSizeIndex);
}

void TKGDialog::ShowPaths()
{
    geNewPath->SetValue(Choice.NewPathText);
    geCurPath->SetValue(Choice.InstalledPathText);
    geMasterFromCfg->SetValue(Choice.MasterFromCfg);
    rseCurrentPriority->setValue(Choice.CurrentPriority);
}

void TKGDialog::Setup(const QString& defaultFileName, MasterKind kind)
{
    Choice.Load(defaultFileName, kind);
    ShowSwitches();
    ShowPaths();
    if (UpgradeSettings && UpgradeSettings->IsAutoMode)
        gbOK->setFocus();
    adjustSize();
}

void TKGDialog::SetFileType(int type)
{
    Collect();
    Choice.SetFileType(type);
    ShowSwitches();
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

void TKGDialog::geNewPathF7()
{
    Collect();
    const TVersionChoice::TFileRequest r = Choice.FileRequest();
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
    Choice.NewPathText = value;
    try {
        Choice.NewPathEntered(value);
    } catch (...) {
        ShowPaths();
        throw;
    }
    ShowPaths();
}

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

void TKGDialog::gcbSelListValid(bool)
{
    Collect();
    ShowSwitches();
}

void TKGDialog::gcbNewFileValid(bool)
{
    Collect();
    ShowSwitches();
}

bool TKGDialog::gbOKClick()
{
    const TVersionChoice::TProblem problem = Choice.CheckFileType();
    if (!problem.Text.isEmpty()) {
        ShowMessageBox(problem.Text, QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!Choice.NewFile && !Choice.MasterFromCfg.trimmed().isEmpty()) {
        try {
            CheckMasterFileNow(true);
        } catch (const EAbort&) {
            return false;
        }
    }
    return true;
}

bool TKGDialog::Accept()
{
    const TVersionChoice::TProblem problem = Choice.CheckFiles();
    if (!problem.Text.isEmpty()) {
        ShowMessageBox(problem.Text, windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        (problem.Field == TVersionChoice::TField::NewPath ? geNewPath : geCurPath)->setFocus();
        return false;
    }
    // A new file made: no comparison follows.
    m_closing = !Choice.Store(windowTitle());
    return true;
}

bool TKGDialog::FormClose(bool ok)
{
    if (ok)
        return Accept();
    return true;
}

void TKGDialog::accept()
{
    // An edit whose change was not yet validated is validated first.
    geNewPath->Commit();
    geCurPath->Commit();
    Collect();
    Choice.TakeEditedPaths();
    if (!gbOKClick())
        return;
    m_closing = false;
    if (!FormClose(true))
        return;
    if (m_closing)
        QDialog::reject();
    else
        QDialog::accept();
}

void TKGDialog::reject()
{
    Collect();
    FormClose(false);
    QDialog::reject();
}

void TKGDialog::gbHelpClick()
{
    OpenHtmlHelp(this, HelpFileName, HH_HELP_CONTEXT, 4);
}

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
    if (value.trimmed().isEmpty())
        return;
    try {
        CheckMasterFileNow(true);
    } catch (const EAbort&) {
        geMasterFromCfg->setFocus();
    }
}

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
    grgSort = new TRadioGroup(QStringLiteral("Сортировка"),
                              {QStringLiteral("По имени объекта"), QStringLiteral("По дате последнего изменения объекта")},
                              Panel1);
    // Beside the object-list source, at its height.
    auto* row = new QHBoxLayout;
    SwitchLayout()->removeWidget(grgSelObj);
    row->addWidget(grgSelObj);
    row->addWidget(grgSort);
    SwitchLayout()->insertLayout(2, row);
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
    grgSort->setVisible(!Choice.NewFile);
}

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
    geUseraccsPath = new TF7Edit(Panel3);
    geUseraccsPath->setObjectName(QStringLiteral("geUseraccsPath"));
    TopLayout()->addWidget(Label7);
    TopLayout()->addWidget(geUseraccsPath);
    connect(geUseraccsPath, &TF7Edit::F7, this, &TKGDialogMnu::geUseraccsPathF7);
    resize(width(), 468);
}

void TKGDialogMnu::Setup(const QString& defaultFileName, MasterKind kind)
{
    TKGDialog::Setup(defaultFileName, kind);
    geUseraccsPath->SetValue(Choice.UseraccsPath);
}

void TKGDialogMnu::Collect()
{
    TKGDialog::Collect();
    Choice.UseraccsPath = geUseraccsPath->text();
}

bool TKGDialogMnu::Accept()
{
    if (!TKGDialog::Accept())
        return false;
    Choice.StoreUseraccsPath();
    return true;
}

void TKGDialogMnu::geUseraccsPathF7()
{
    const QString path = geUseraccsPath->text();
    // Upper case names the file as the Windows dialogs showed it; the folder
    // keeps its case, which matters here.
    QString chosen = PathFileName(path).toUpper();
    if (ExecuteOpenFileDialog(this, chosen, QStringLiteral("Выберите dat-файл прав доступа"), OFN_FILEMUSTEXIST,
                              PathFolder(path),
                              QStringLiteral("useraccs.dat|useraccs.dat|dat файлы (*.dat)|*.dat|все файлы (*.*)|*.*"),
                              1, QStringLiteral("dat")))
        geUseraccsPath->SetValue(chosen);
}
