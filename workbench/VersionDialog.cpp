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

namespace {
bool IsSep(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

qsizetype LastSep(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSep(path.at(i)))
            return i;
    }
    return -1;
}

bool Admin()
{
    return UpgradeSettings && UpgradeSettings->IsSupervisor;
}

QString Section(MasterKind kind)
{
    return kind < MasterSections.size() ? MasterSections.at(kind) : QString();
}

QString FileSection(MasterKind kind)
{
    return kind < MasterFileCodes.size() ? MasterFileCodes.at(kind) : Section(kind);
}

QString CurrentFolder()
{
    return WithTrailingSeparator(QDir::currentPath());
}

bool Exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
}  // namespace

QString PathFileName(const QString& path)
{
    return path.mid(LastSep(path) + 1);
}

QString PathFolder(const QString& path)
{
    const qsizetype i = LastSep(path);
    return i < 0 ? QString() : path.left(i + 1);
}

QString WithTrailingSeparator(const QString& path)
{
    if (path.trimmed().isEmpty() || IsSep(path.back()))
        return path;
    return path + QLatin1Char('/');
}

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

void TKGDialog::PlaceButtons()
{
    // The button row's stretches keep the gaps equal at any width.
}

void TKGDialog::Setup(const QString& defaultFileName, MasterKind kind)
{
    DefaultFileName = defaultFileName;
    Kind = kind;
    Settings = std::make_unique<TIniFile>(SettingsFilePath);
    const QString sect = Section(kind);
    const QSignalBlocker b1(gcbSelList), b2(gcbNewFile), b3(gcbViewDiff);

    const bool selList = Settings->ReadBool(sect, QStringLiteral("SelList"), false);
    const bool viewDiff = Settings->ReadBool(sect, QStringLiteral("ViewDiff"), false);
    const TKindTraits& traits = KindTraits(kind);
    gcbSelList->setEnabled(!traits.FixedOrder);
    gcbViewDiff->setEnabled(!traits.FixedOrder);
    gcbSelList->setChecked(selList);
    gcbViewDiff->setChecked(viewDiff);

    if (traits.ComparesDbms)
        gcbCompNoTypeBD->setChecked(Settings->ReadBool(sect, QStringLiteral("CompNoTypeBD"), false));

    if (!traits.ChoosesFileType) {
        paFileType->hide();
        SetFileType(0);
    } else {
        SetFileType(Admin() ? Settings->ReadInteger(sect, QStringLiteral("FileType"), 1) : 1);
        grgFileType->setEnabled(Admin());
        laCurrentPriority->setEnabled(Admin());
        rseCurrentPriority->setEnabled(Admin());
    }

    geMasterFromCfg->SetValue(Settings->ReadString(sect, QStringLiteral("MasterFromCfg"), QString()));
    if (!traits.ComparesDbms)
        Panel2->hide();

    const QString files = FileSection(kind);
    InstalledPath = Settings->ReadString(files, QStringLiteral("NewPath"), QString());
    NewVersionPath = Settings->ReadString(files, QStringLiteral("CurPath"), QString());
    StoredSelObj = Settings->ReadInteger(sect, QStringLiteral("SelObj"), 0);

    geNewPath->SetValue(GetInitialPath(0, QString()));
    SetInstalledPath(GetInitialPath(1, QString()));
    CfgMasterFile = geCurPath->text().toUpper().contains(QStringLiteral(".CFG")) ? PathFileName(InstalledPath)
                                                                                 : QString();
    grgSelObj->SetItemIndex(StoredSelObj);
    grgSelObj->setEnabled(!traits.FixedOrder && selList);

    NewVersionPathAtStart = NewVersionPath;
    InstalledPathAtStart = InstalledPath;
    if (UpgradeSettings && UpgradeSettings->IsAutoMode)
        gbOK->setFocus();
    adjustSize();
}

QString TKGDialog::GetInitialPath(int which, const QString& fileName) const
{
    QString p;
    if (which == 0 && !NewVersionPath.isEmpty())
        p = NewVersionPath;
    else if (which == 1 && !InstalledPath.isEmpty())
        p = InstalledPath;
    else
        p = CurrentFolder() + fileName;
    const QString up = p.toUpper();
    if (!up.contains(QStringLiteral(".DAT")) && !up.contains(QStringLiteral(".CFG")))
        p = WithTrailingSeparator(p) + fileName;
    else if (!fileName.isEmpty())
        p = PathFolder(p) + fileName;
    return p;
}

void TKGDialog::SetInstalledPath(const QString& path)
{
    geCurPath->SetValue(path);
    QString priorityFile = WithTrailingSeparator(PathFolder(path)) + QStringLiteral("PRIORITY.DAT");
    if (PathFolder(path).isEmpty() || !Exists(priorityFile))
        priorityFile = CurrentFolder() + QStringLiteral("PRIORITY.DAT");
    if (!Exists(priorityFile))
        return;
    int writable = 0, working = 50, system = 40;
    TService<IDatPaths>::Get().ReadPriorityFile(priorityFile, writable, working, system);
    rseCurrentPriority->setValue(working);
}

QString TKGDialog::GetInstalledPath() const
{
    return geCurPath->text();
}

int TKGDialog::GetFileType() const
{
    return grgFileType->ItemIndex() < 0 ? 0 : grgFileType->ItemIndex();
}

int TKGDialog::GetCurrentPriority() const
{
    return rseCurrentPriority->value();
}

QString TKGDialog::GetDefaultFileName() const
{
    return GetFileType() == 1 ? CfgMasterFile : DefaultFileName;
}

void TKGDialog::SetFileType(int type)
{
    grgFileType->SetItemIndex(type);
    laCurrentPriority->setEnabled(Admin() && type == 1);
    rseCurrentPriority->setEnabled(Admin() && type == 1);
    if (type == 1)
        gcbNewFile->setChecked(false);
    gcbNewFile->setEnabled(type == 0);
    geMasterFromCfg->setEnabled(type == 1);
    laMaster->setEnabled(type == 1);
    SetInstalledPath(GetInitialPath(1, GetDefaultFileName()));
}

void TKGDialog::grgFileTypeClick()
{
    SetFileType(grgFileType->ItemIndex());
}

void TKGDialog::geNewPathEnter()
{
    NewEditActive = true;
}

void TKGDialog::geCurPathEnter()
{
    NewEditActive = false;
}

void TKGDialog::geNewPathF7()
{
    const bool datFilter = NewEditActive || GetFileType() == 0;
    const QString filter =
        datFilter ? QStringLiteral("dat файлы (*.dat)|*.dat|dat файлы меню модулей|admin*.dat;buh*.dat;sklad*.dat;"
                                   "kadr*.dat;zarp*.dat|dat файлы запросов (quer*.dat)|quer*.dat|все файлы (*.*)|*.*")
                  : QStringLiteral("cfg файлы (*.cfg)|*.cfg|все файлы (*.*)|*.*");
    TF7Edit* edit = NewEditActive ? geNewPath : geCurPath;
    QString path = edit->text();
    QString probe = path;
    if (!path.toUpper().contains(QStringLiteral(".DAT")))
        probe = WithTrailingSeparator(probe.isEmpty() ? QStringLiteral("/") : probe) + GetDefaultFileName();
    bool found = QFileInfo::exists(probe);
    if (!found) {
        QString rest = probe;
        for (;;) {
            const qsizetype k = LastSep(rest);
            if (k < 0)
                break;
            rest = rest.left(k);
            const QString folder = rest.isEmpty() ? QStringLiteral("/") : rest;
            if (QFileInfo(folder).isDir()) {
                path = folder;
                found = true;
                break;
            }
        }
    }
    QString startFolder;
    QString proposed;
    if (path.toUpper().contains(QStringLiteral(".DAT"))) {
        const qsizetype k = LastSep(path);
        // Without a folder that exists, the dialog starts at the root.
        startFolder = found ? path.left(std::max<qsizetype>(k, 1)) : QStringLiteral("/");
        proposed = (k < 0 ? path : path.mid(k + 1)).left(100);
    } else {
        startFolder = found ? path : QStringLiteral("/");
        proposed = GetDefaultFileName() == QStringLiteral("admin.dat") ? QString() : GetDefaultFileName();
    }
    const int entry = KindTraits(Kind).FileFilterEntry;
    QString chosen = proposed;
    const QString title = NewEditActive ? QStringLiteral("Выберите файл новой версии")
                                        : QStringLiteral("Выберите файл обновляемой версии");
    if (ExecuteOpenFileDialog(this, chosen, title, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, startFolder,
                              datFilter ? filter : filter, datFilter ? entry : 1, QStringLiteral("dat"))) {
        if (NewEditActive) {
            NewVersionPath = chosen;
            geNewPath->SetValue(chosen);
        } else {
            InstalledPath = chosen;
            SetInstalledPath(chosen);
            CfgMasterFile = GetFileType() == 1 ? PathFileName(chosen) : QString();
        }
    }
    gbOK->setFocus();
}

void TKGDialog::geNewPathValid(const QString& value)
{
    if (NewEditActive && GetFileType() == 1)
        geMasterFromCfg->SetValue(PathFileName(value).toUpper());
    CheckMasterFileNow(false);
}

void TKGDialog::geCurPathValid(const QString& value)
{
    SetInstalledPath(value);
    CheckMasterFileNow(false);
}

void TKGDialog::gcbSelListValid(bool newState)
{
    grgSelObj->setEnabled(newState);
}

void TKGDialog::gcbNewFileValid(bool n)
{
    const TKindTraits& traits = KindTraits(Kind);
    gcbSelList->setEnabled(!traits.FixedOrder && !n);
    gcbViewDiff->setEnabled(!traits.FixedOrder && !n);
    gcbCompNoTypeBD->setEnabled(traits.ComparesDbms && !n);
    grgSelObj->setEnabled(!traits.FixedOrder && !n && gcbSelList->isChecked());
    Label6->setVisible(n);
    gcbBlkSize->setVisible(n);
    if (n && gcbBlkSize->currentIndex() < 0)
        gcbBlkSize->setCurrentIndex(1);
}

bool TKGDialog::gbOKClick()
{
    if (gcbNewFile->isChecked())
        return true;
    const QString path = GetInstalledPath();
    const QString up = path.toUpper();
    if (GetFileType() == 0 && !up.contains(QStringLiteral(".DAT"))) {
        ShowMessageBox(QStringLiteral("Неверный тип файла обновляемой версии ") + path +
                           QStringLiteral(".\nДолжен быть указан dat-файл."),
                       QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (GetFileType() == 1 && !up.contains(QStringLiteral(".CFG"))) {
        ShowMessageBox(QStringLiteral("Неверный тип файла обновляемой версии ") + path +
                           QStringLiteral(".\nДолжен быть указан cfg-файл."),
                       QString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!geMasterFromCfg->text().trimmed().isEmpty()) {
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
    const QString newPath = geNewPath->text();
    const QString curPath = geCurPath->text();
    if (!Exists(newPath)) {
        ShowMessageBox(QStringLiteral("Не найден файл новой версии."), windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        geNewPath->setFocus();
        return false;
    }
    if (!gcbNewFile->isChecked() && !Exists(curPath)) {
        ShowMessageBox(QStringLiteral("Не найден файл обновляемой версии."), windowTitle(),
                       MB_OK | MB_ICONEXCLAMATION);
        geCurPath->setFocus();
        return false;
    }
    if (gcbNewFile->isChecked() && QFileInfo::exists(curPath)) {
        ShowMessageBox(QStringLiteral("Файл ") + curPath +
                           QStringLiteral(" обнаружен на диске.\nДля запуска процедуры создания нового "
                                          "dat-файла\ncтарый файл должен быть удален."),
                       windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        geCurPath->setFocus();
        return false;
    }
    const QString sect = Section(Kind);
    const QString files = FileSection(Kind);
    if (SaveDialogSettings && Settings) {
        Settings->WriteBool(sect, QStringLiteral("SelList"), gcbSelList->isChecked());
        Settings->WriteBool(sect, QStringLiteral("ViewDiff"), gcbViewDiff->isChecked());
        Settings->WriteString(files, QStringLiteral("CurPath"), newPath);
        Settings->WriteInteger(sect, QStringLiteral("SelObj"), std::max(0, grgSelObj->ItemIndex()));
        Settings->WriteString(files, QStringLiteral("NewPath"), curPath);
        if (KindTraits(Kind).ComparesDbms)
            Settings->WriteBool(sect, QStringLiteral("CompNoTypeBD"), gcbCompNoTypeBD->isChecked());
        if (Admin())
            Settings->WriteInteger(sect, QStringLiteral("FileType"), GetFileType());
        Settings->WriteString(sect, QStringLiteral("MasterFromCfg"), geMasterFromCfg->text());
    }
    if (UpgradeSettings) {
        UpgradeSettings->ViewDiff = gcbViewDiff->isChecked();
        UpgradeSettings->SelList = gcbSelList->isChecked();
        UpgradeSettings->SelFromNew = grgSelObj->ItemIndex() == 0;
    }
    if (gcbNewFile->isChecked()) {
        CreateNewDatFile(newPath, curPath, gcbBlkSize->currentText().trimmed().toInt(), windowTitle());
        m_closing = true;  // a new file was made: no comparison follows
        return true;
    }
    if (KindTraits(Kind).ComparesDbms && UpgradeSettings)
        UpgradeSettings->CompNoTypeBD = gcbCompNoTypeBD->isChecked();
    const int sel = grgSelObj->ItemIndex();
    const bool changed = sel != StoredSelObj || (sel == 0 && NewVersionPath != NewVersionPathAtStart) ||
                         (sel == 1 && InstalledPath != InstalledPathAtStart);
    if (changed && UpgradeSettings && Kind < DatMasterKindCount)
        UpgradeSettings->SelObjLists[Kind].clear();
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
    if (geNewPath->text() != NewVersionPath && !geNewPath->text().isEmpty())
        NewVersionPath = geNewPath->text();
    if (geCurPath->text() != InstalledPath && !geCurPath->text().isEmpty())
        InstalledPath = geCurPath->text();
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
    FormClose(false);
    QDialog::reject();
}

void TKGDialog::gbHelpClick()
{
    OpenHtmlHelp(this, HelpFileName, HH_HELP_CONTEXT, 4);
}

void TKGDialog::geMasterFromCfgF7()
{
    if (GetFileType() != 1)
        return;
    try {
        geMasterFromCfg->SetValue(ChooseMasterFile(this, MasterFileQuery(), geMasterFromCfg->text()));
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

TMasterFileQuery TKGDialog::MasterFileQuery() const
{
    TMasterFileQuery q;
    q.FileType = GetFileType();
    q.Kind = Kind;
    q.NewPath = geNewPath->text();
    q.InstalledPath = GetInstalledPath();
    q.CurrentPriority = GetCurrentPriority();
    return q;
}

void TKGDialog::CheckMasterFileNow(bool strict)
{
    if (GetFileType() != 1)
        return;
    geMasterFromCfg->SetValue(CheckMasterFile(MasterFileQuery(), geMasterFromCfg->text(), strict));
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
    const int sort = Settings ? Settings->ReadInteger(MasterSections.value(Kind), QStringLiteral("SortTree"), 0) : 0;
    grgSort->SetItemIndex(sort);
}

bool TKGDialogSrt::FormClose(bool ok)
{
    if (!TKGDialog::FormClose(ok))
        return false;
    const int sort = std::max(0, grgSort->ItemIndex());
    if (UpgradeSettings)
        UpgradeSettings->SortTree = sort;
    try {
        if (Settings)
            Settings->WriteInteger(MasterSections.value(Kind), QStringLiteral("SortTree"), sort);
    } catch (...) {
        // The sort order is a convenience; a failed write changes nothing else.
    }
    return true;
}

void TKGDialogSrt::gcbNewFileValid(bool newState)
{
    TKGDialog::gcbNewFileValid(newState);
    grgSort->setVisible(!newState);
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
    geUseraccsPath->SetValue(Settings->ReadString(QStringLiteral("UA"), QStringLiteral("UseraccsPath"), QString()));
}

bool TKGDialogMnu::Accept()
{
    if (!TKGDialog::Accept())
        return false;
    if (Settings)
        Settings->WriteString(QStringLiteral("UA"), QStringLiteral("UseraccsPath"), geUseraccsPath->text());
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
