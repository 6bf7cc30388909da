#include "app/CfgUpgradeForm.h"

#include "workbench/CfgUpgrade.h"
#include "app/Program.h"
#include "common/FileDialogs.h"
#include "commonwin/Help.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets a check box without running its click handler.
void SetSilently(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

TfmCfgUpgrade::TfmCfgUpgrade(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmCfgUpgrade"));
    setWindowTitle(QStringLiteral("Конфигурация"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* root = new QVBoxLayout(this);
    pcCfg = new QTabWidget(this);
    pcCfg->setObjectName(QStringLiteral("pcCfg"));
    root->addWidget(pcCfg, 1);

    tsCommon = new QWidget(pcCfg);
    tsCommon->setObjectName(QStringLiteral("tsCommon"));
    pcCfg->addTab(tsCommon, QStringLiteral("Общие настройки"));
    auto* page = new QVBoxLayout(tsCommon);

    cbMasterProt = new QCheckBox(QStringLiteral("Вести протокол обновления"), tsCommon);
    cbMasterProt->setObjectName(QStringLiteral("cbMasterProt"));
    cbInheritingButton = new QCheckBox(
        QStringLiteral("Показывать наследуемые от мастера типов таблиц кнопки (для мастера табличных форм)"), tsCommon);
    cbInheritingButton->setObjectName(QStringLiteral("cbInheritingButton"));
    cbSpecProps = new QCheckBox(
        QStringLiteral("Не показывать различие свойств для особых случаев, перечень которых приведен в справке"),
        tsCommon);
    cbSpecProps->setObjectName(QStringLiteral("cbSpecProps"));
    cbUseExternalComparer = new QCheckBox(QStringLiteral("Использовать внешнюю программу сравнения текстов"), tsCommon);
    cbUseExternalComparer->setObjectName(QStringLiteral("cbUseExternalComparer"));
    for (QCheckBox* box : {cbMasterProt, cbInheritingButton, cbSpecProps, cbUseExternalComparer})
        page->addWidget(box);
    connect(cbUseExternalComparer, &QCheckBox::clicked, this, &TfmCfgUpgrade::cbUseExternalComparerClick);

    gbExternalComparer = new QGroupBox(QStringLiteral("Программа сравнения текстов"), tsCommon);
    gbExternalComparer->setObjectName(QStringLiteral("gbExternalComparer"));
    auto* group = new QVBoxLayout(gbExternalComparer);
    laExternalComparerPath = new QLabel(QStringLiteral("Путь к файлу программы"), gbExternalComparer);
    group->addWidget(laExternalComparerPath);
    geExternalComparerPath =
        AddEdit(gbExternalComparer, group, "geExternalComparerPath", &TfmCfgUpgrade::geExternalComparerPathF7);
    laExternalComparerParams = new QLabel(QStringLiteral("Параметры"), gbExternalComparer);
    group->addWidget(laExternalComparerParams);
    geExternalComparerParams = AddEdit(gbExternalComparer, group, "geExternalComparerParams", nullptr);
    laExternalComparerTempDir = new QLabel(QStringLiteral("Папка для хранения временных файлов"), gbExternalComparer);
    group->addWidget(laExternalComparerTempDir);
    geExternalComparerTempDir =
        AddEdit(gbExternalComparer, group, "geExternalComparerTempDir", &TfmCfgUpgrade::geExternalComparerTempDirF7);
    page->addWidget(gbExternalComparer);
    for (QLineEdit* edit : {geExternalComparerPath, geExternalComparerParams, geExternalComparerTempDir})
        connect(edit, &QLineEdit::editingFinished, this, &TfmCfgUpgrade::geExternalComparerPathValid);

    page->addWidget(new QLabel(QStringLiteral("Путь к файлу конфигурации"), tsCommon));
    gePathToConfigFile = AddEdit(tsCommon, page, "gePathToConfigFile", &TfmCfgUpgrade::gePathToConfigFileF7);
    connect(gePathToConfigFile, &QLineEdit::editingFinished, this, &TfmCfgUpgrade::gePathToConfigFileValid);
    page->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buOK = new QPushButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setDefault(true);
    buCancel = new QPushButton(QStringLiteral("Отмена"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buApply = new QPushButton(QStringLiteral("Применить"), this);
    buApply->setObjectName(QStringLiteral("buApply"));
    buHelp = new QPushButton(QStringLiteral("Справка"), this);
    buHelp->setObjectName(QStringLiteral("buHelp"));
    for (QPushButton* b : {buOK, buCancel, buApply, buHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buOK->setDefault(true);
    root->addLayout(buttons);
    connect(buOK, &QPushButton::clicked, this, &TfmCfgUpgrade::buOKClick);
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buApply, &QPushButton::clicked, this, &TfmCfgUpgrade::buApplyClick);
    connect(buHelp, &QPushButton::clicked, this, &TfmCfgUpgrade::buHelpClick);

    resize(638, 424);
}

QLineEdit* TfmCfgUpgrade::AddEdit(QWidget* parent, QBoxLayout* layout, const char* name, void (TfmCfgUpgrade::*f7)())
{
    auto* row = new QHBoxLayout();
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    row->addWidget(edit, 1);
    if (f7) {
        auto* button = new QToolButton(parent);
        button->setText(QStringLiteral("..."));
        button->setToolTip(QStringLiteral("Справочник"));
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, f7);
        auto* key = new QShortcut(QKeySequence(Qt::Key_F7), edit, nullptr, nullptr, Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, this, f7);
        edit->setToolTip(QStringLiteral("Справочник"));
    }
    layout->addLayout(row);
    return edit;
}

void TfmCfgUpgrade::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmCfgUpgrade::FormShow()
{
    const TCfgUpgrade& cfg = *UpgradeSettings;
    SetSilently(cbMasterProt, cfg.MasterProt);
    SetSilently(cbInheritingButton, cfg.IsInheritingButton);
    cbSpecProps->setVisible(cfg.IsSupervisor);
    if (cfg.IsSupervisor)
        SetSilently(cbSpecProps, cfg.IsSpecProps);
    SetSilently(cbUseExternalComparer, cfg.UseExternalComparer);
    geExternalComparerPath->setText(cfg.ExternalComparerPath);
    geExternalComparerParams->setText(cfg.ExternalComparerParams);
    geExternalComparerTempDir->setText(cfg.ExternalComparerTempDir);
    gePathToConfigFile->setText(cfg.PathToConfigFile);
    cbUseExternalComparerClick();
    buApply->setEnabled(false);
}

void TfmCfgUpgrade::EnableComparer(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{laExternalComparerPath, geExternalComparerPath,
                                                      laExternalComparerParams, geExternalComparerParams,
                                                      laExternalComparerTempDir, geExternalComparerTempDir})
        w->setEnabled(on);
    // The reference-book buttons follow their edits.
    for (QToolButton* b : gbExternalComparer->findChildren<QToolButton*>())
        b->setEnabled(on);
}

void TfmCfgUpgrade::cbUseExternalComparerClick()
{
    buApply->setEnabled(true);
    EnableComparer(cbUseExternalComparer->isChecked());
}

void TfmCfgUpgrade::geExternalComparerPathValid()
{
    if (auto* edit = qobject_cast<QLineEdit*>(sender()); edit && !edit->isModified())
        return;
    buApply->setEnabled(true);
}

void TfmCfgUpgrade::gePathToConfigFileValid()
{
    if (!gePathToConfigFile->isModified())
        return;
    buApply->setEnabled(true);
}

void TfmCfgUpgrade::geExternalComparerPathF7()
{
    QString fileName = geExternalComparerPath->text();
    if (ExecuteOpenFileDialog(this, fileName, QStringLiteral("Выберите файл программы сравнения текстов"), 0,
                              QString(),
                              QStringLiteral("программы (*.exe)|*.exe|все файлы (*.*)|*.*"),
                              1, QStringLiteral("exe"))) {
        geExternalComparerPath->setText(fileName);
        buApply->setEnabled(true);
    }
}

void TfmCfgUpgrade::gePathToConfigFileF7()
{
    QString fileName = gePathToConfigFile->text();
    if (ExecuteOpenFileDialog(this, fileName, QStringLiteral("Выберите файл конфигурации"), 0, QString(),
                              QStringLiteral("Файлы конфигурации (*.cfg)|*.cfg|Все файлы (*.*)|*.*"),
                              1, QStringLiteral("cfg"))) {
        gePathToConfigFile->setText(fileName);
        buApply->setEnabled(true);
    }
}

void TfmCfgUpgrade::geExternalComparerTempDirF7()
{
    QString folder = geExternalComparerTempDir->text();
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString chosen = BrowseForFolder(folder, QStringLiteral("Выберите папку для хранения временных файлов"));
    if (chosen.isEmpty())
        return;
    geExternalComparerTempDir->setText(chosen);
    buApply->setEnabled(true);
}

void TfmCfgUpgrade::buApplyClick()
{
    TCfgUpgrade& cfg = *UpgradeSettings;
    cfg.MasterProt = cbMasterProt->isChecked();
    cfg.IsInheritingButton = cbInheritingButton->isChecked();
    if (cfg.IsSupervisor)
        cfg.IsSpecProps = cbSpecProps->isChecked();
    cfg.UseExternalComparer = cbUseExternalComparer->isChecked();
    cfg.ExternalComparerPath = geExternalComparerPath->text();
    cfg.ExternalComparerParams = geExternalComparerParams->text();
    cfg.ExternalComparerTempDir = geExternalComparerTempDir->text();
    cfg.PathToConfigFile = gePathToConfigFile->text();
    cfg.WriteCommon();
    buApply->setEnabled(false);
}

void TfmCfgUpgrade::buOKClick()
{
    buApplyClick();
    accept();
}

void TfmCfgUpgrade::buHelpClick()
{
    OpenHtmlHelp(this, HelpFileName, HH_HELP_CONTEXT, 3);
}
