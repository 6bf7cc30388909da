/*
 * Builds the settings dialog in code and moves values between its controls and UpgradeSettings(),
 * which must exist before the dialog is shown. FormShow copies the settings into the controls.
 * User changes only enable buApply, and the settings stay as they were until buApplyClick copies
 * the controls back and calls WriteCommon. OK runs that same step and then accepts, while Cancel
 * leaves without it.
 */
#include "app/CfgUpgradeForm.h"

#include "workbench/CfgUpgrade.h"
#include "app/Program.h"
#include "common/FileDialogs.h"
#include "commonwin/Help.h"

#include "controls/GetButton.h"
#include "controls/GetCheckBox.h"
#include "controls/GetEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets a check box without running its click handler.
void SetSilently(TGetCheckBox* box, bool on)
{
    // The blocker lasts until the function returns, so the box sends its signals normally again
    // afterwards.
    const QSignalBlocker block(box);
    box->SetState(on);
}

QString TextOf(const TGetEdit* edit)
{
    return edit->Value().AsString();
}

void ShowText(TGetEdit* edit, const QString& text)
{
    edit->SetValue(TMValue(text));
}

// Both values are compared as text. A field that is validated with the text it already had, for
// example after the user only tabs through it, counts as unchanged and leaves buApply disabled.
bool Changed(const TValidInfo& info)
{
    return info.Value.AsString() != info.OldValue.AsString();
}

// The button's own click (mouse, Space, Enter) and Qt's both run the handler.
template <class F>
void OnClick(TGetButton* button, QObject* context, F handler)
{
    QObject::connect(button, &TGetButton::Clicked, context, handler);
    QObject::connect(button, &QPushButton::clicked, context, handler);
}

} // namespace

TfmCfgUpgrade::TfmCfgUpgrade(QWidget* owner) : TKGetForm(owner)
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

    cbMasterProt = new TGetCheckBox(QStringLiteral("Вести протокол обновления"), tsCommon);
    cbMasterProt->setObjectName(QStringLiteral("cbMasterProt"));
    cbInheritingButton = new TGetCheckBox(
        QStringLiteral("Показывать наследуемые от мастера типов таблиц кнопки (для мастера табличных форм)"), tsCommon);
    cbInheritingButton->setObjectName(QStringLiteral("cbInheritingButton"));
    cbSpecProps = new TGetCheckBox(
        QStringLiteral("Не показывать различие свойств для особых случаев, перечень которых приведен в справке"),
        tsCommon);
    cbSpecProps->setObjectName(QStringLiteral("cbSpecProps"));
    cbUseExternalComparer = new TGetCheckBox(QStringLiteral("Использовать внешнюю программу сравнения текстов"), tsCommon);
    cbUseExternalComparer->setObjectName(QStringLiteral("cbUseExternalComparer"));
    for (TGetCheckBox* box : {cbMasterProt, cbInheritingButton, cbSpecProps, cbUseExternalComparer})
        page->addWidget(box);
    // This box has its own handler because it must also switch the comparer fields on or off. Qt
    // emits clicked for user actions and not for setChecked, which is why FormShow has to call the
    // handler itself after loading the state.
    connect(cbUseExternalComparer, &QCheckBox::clicked, this, &TfmCfgUpgrade::cbUseExternalComparerClick);
    // Every switch the user changes waits for "Применить" as the edits do.
    for (TGetCheckBox* box : {cbMasterProt, cbInheritingButton, cbSpecProps})
        connect(box, &QCheckBox::clicked, this, [this] { buApply->setEnabled(true); });

    gbExternalComparer = new QGroupBox(QStringLiteral("Программа сравнения текстов"), tsCommon);
    gbExternalComparer->setObjectName(QStringLiteral("gbExternalComparer"));
    auto* group = new QVBoxLayout(gbExternalComparer);
    laExternalComparerPath = new QLabel(QStringLiteral("Путь к файлу программы"), gbExternalComparer);
    group->addWidget(laExternalComparerPath);
    geExternalComparerPath =
        AddEdit(gbExternalComparer, group, "geExternalComparerPath", &TfmCfgUpgrade::geExternalComparerPathF7);
    laExternalComparerParams = new QLabel(QStringLiteral("Параметры"), gbExternalComparer);
    group->addWidget(laExternalComparerParams);
    // The parameters are free text with nothing to choose from, so this field gets no F7 handler.
    geExternalComparerParams = AddEdit(gbExternalComparer, group, "geExternalComparerParams", nullptr);
    laExternalComparerTempDir = new QLabel(QStringLiteral("Папка для хранения временных файлов"), gbExternalComparer);
    group->addWidget(laExternalComparerTempDir);
    geExternalComparerTempDir =
        AddEdit(gbExternalComparer, group, "geExternalComparerTempDir", &TfmCfgUpgrade::geExternalComparerTempDirF7);
    page->addWidget(gbExternalComparer);
    // The three comparer fields share one handler, since a change in any of them has the same
    // effect: buApply becomes available. Nothing here checks that the path or the folder exists.
    for (TGetEdit* edit : {geExternalComparerPath, geExternalComparerParams, geExternalComparerTempDir})
        edit->OnValid = [this](QObject*, TValidInfo& info) {
            if (Changed(info))
                geExternalComparerPathValid();
        };

    page->addWidget(new QLabel(QStringLiteral("Путь к файлу конфигурации"), tsCommon));
    gePathToConfigFile = AddEdit(tsCommon, page, "gePathToConfigFile", &TfmCfgUpgrade::gePathToConfigFileF7);
    gePathToConfigFile->OnValid = [this](QObject*, TValidInfo& info) {
        if (Changed(info))
            gePathToConfigFileValid();
    };
    page->addStretch(1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buOK = new TGetButton(QStringLiteral("OK"), this);
    buOK->setObjectName(QStringLiteral("buOK"));
    buOK->setDefault(true);
    buCancel = new TGetButton(QStringLiteral("Отмена"), this);
    buCancel->setObjectName(QStringLiteral("buCancel"));
    buApply = new TGetButton(QStringLiteral("Применить"), this);
    buApply->setObjectName(QStringLiteral("buApply"));
    buHelp = new TGetButton(QStringLiteral("Справка"), this);
    buHelp->setObjectName(QStringLiteral("buHelp"));
    for (TGetButton* b : {buOK, buCancel, buApply, buHelp})
        buttons->addWidget(b);
    buOK->setDefault(true);
    // The cancel button closes the form itself, through the form's checks.
    buCancel->Cancel = true;
    buCancel->AutoClose = true;
    buCancel->ModalResult = mrCancel;
    // One Esc leaves the settings from any field, the reference fields too.
    SetEscapeCloses(buCancel);
    root->addLayout(buttons);
    OnClick(buOK, this, [this] { buOKClick(); });
    // Only Qt's clicked signal is connected here, unlike the other three buttons, because
    // AutoClose above covers the button's own click.
    connect(buCancel, &QPushButton::clicked, this, &TfmCfgUpgrade::reject);
    OnClick(buApply, this, [this] { buApplyClick(); });
    OnClick(buHelp, this, [this] { buHelpClick(); });

    resize(638, 424);
}

// Makes a character edit, adds it at the end of the layout and leaves its ownership to the parent
// widget. The f7 argument is a member function that lets the user choose a value; null means the
// field is only typed into. The object name is the name given here, so it should match the member
// the caller assigns.
TGetEdit* TfmCfgUpgrade::AddEdit(QWidget* parent, QBoxLayout* layout, const char* name, void (TfmCfgUpgrade::*f7)())
{
    auto* edit = new TGetEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetType(gtChar);
    // F7 and the field's reference button choose; the choice sets the value.
    if (f7)
        edit->SetOnF7([this, f7](QObject*, TF7Info& info) {
            // The member called next writes the field itself through ShowText, or leaves it alone
            // when the user cancels, so the edit is told not to apply a value from info.
            info.Apply = false;
            (this->*f7)();
        });
    layout->addWidget(edit);
    return edit;
}

void TfmCfgUpgrade::showEvent(QShowEvent* event)
{
    TKGetForm::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading the settings again at that point would overwrite edits the user has not
    // applied yet, so only a show made by the program fills the form.
    if (!event->spontaneous())
        FormShow();
}

void TfmCfgUpgrade::FormShow()
{
    const TCfgUpgrade& cfg = *UpgradeSettings();
    SetSilently(cbMasterProt, cfg.MasterProt);
    SetSilently(cbInheritingButton, cfg.IsInheritingButton);
    // The box is shown and loaded only for a supervisor. buApplyClick tests the same flag, and the
    // two conditions must stay in step: otherwise a state that was never loaded here would be
    // written to the settings.
    cbSpecProps->setVisible(cfg.IsSupervisor);
    if (cfg.IsSupervisor)
        SetSilently(cbSpecProps, cfg.IsSpecProps);
    SetSilently(cbUseExternalComparer, cfg.UseExternalComparer);
    ShowText(geExternalComparerPath, cfg.ExternalComparerPath);
    ShowText(geExternalComparerParams, cfg.ExternalComparerParams);
    ShowText(geExternalComparerTempDir, cfg.ExternalComparerTempDir);
    ShowText(gePathToConfigFile, cfg.PathToConfigFile);
    // Brings the comparer fields in line with the box just loaded, because SetSilently kept its
    // click handler from running. The call also enables buApply, so the line that disables it has
    // to stay last; in the other order a freshly opened dialog would offer to apply changes nobody
    // made.
    cbUseExternalComparerClick();
    buApply->setEnabled(false);
}

void TfmCfgUpgrade::EnableComparer(bool on)
{
    // The list type is spelled out because labels and edits are different pointer types, from
    // which a plain braced list could not deduce a common one. The group box and its title stay
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{laExternalComparerPath, geExternalComparerPath,
                                                      laExternalComparerParams, geExternalComparerParams,
                                                      laExternalComparerTempDir, geExternalComparerTempDir})
        w->setEnabled(on);
}

void TfmCfgUpgrade::cbUseExternalComparerClick()
{
    buApply->setEnabled(true);
    EnableComparer(cbUseExternalComparer->isChecked());
}

void TfmCfgUpgrade::geExternalComparerPathValid()
{
    buApply->setEnabled(true);
}

void TfmCfgUpgrade::gePathToConfigFileValid()
{
    buApply->setEnabled(true);
}

void TfmCfgUpgrade::geExternalComparerPathF7()
{
    // The dialog starts from the field's current text and hands the chosen file back in the same
    // variable. On cancel the field and buApply are left untouched.
    QString fileName = TextOf(geExternalComparerPath);
    if (ExecuteOpenFileDialog(this, fileName, QStringLiteral("Выберите файл программы сравнения текстов"), 0,
                              QString(),
                              QStringLiteral("программы (*.exe)|*.exe|все файлы (*.*)|*.*"),
                              1, QStringLiteral("exe"))) {
        ShowText(geExternalComparerPath, fileName);
        // Enabled directly, so that a choice made through the dialog does not depend on the
        // field's OnValid being run for a value set in code.
        buApply->setEnabled(true);
    }
}

void TfmCfgUpgrade::gePathToConfigFileF7()
{
    QString fileName = TextOf(gePathToConfigFile);
    if (ExecuteOpenFileDialog(this, fileName, QStringLiteral("Выберите файл конфигурации"), 0, QString(),
                              QStringLiteral("Файлы конфигурации (*.cfg)|*.cfg|Все файлы (*.*)|*.*"),
                              1, QStringLiteral("cfg"))) {
        ShowText(gePathToConfigFile, fileName);
        buApply->setEnabled(true);
    }
}

void TfmCfgUpgrade::geExternalComparerTempDirF7()
{
    QString folder = TextOf(geExternalComparerTempDir);
    // One trailing separator of either kind is removed before the folder goes to the browser, so
    // "D:\Temp\" is passed as "D:\Temp". The field itself keeps its text unless a folder is
    // chosen.
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString chosen = BrowseForFolder(folder, QStringLiteral("Выберите папку для хранения временных файлов"));
    // An empty result means no folder was chosen, so the present one stays.
    if (chosen.isEmpty())
        return;
    ShowText(geExternalComparerTempDir, chosen);
    buApply->setEnabled(true);
}

// Copies every control into the shared settings first and stores them with WriteCommon afterwards,
// so what is written is the complete new state. For a user who is not a supervisor IsSpecProps
// keeps its value. A new setting needs a line both here and in FormShow.
void TfmCfgUpgrade::buApplyClick()
{
    TCfgUpgrade& cfg = *UpgradeSettings();
    cfg.MasterProt = cbMasterProt->isChecked();
    cfg.IsInheritingButton = cbInheritingButton->isChecked();
    if (cfg.IsSupervisor)
        cfg.IsSpecProps = cbSpecProps->isChecked();
    cfg.UseExternalComparer = cbUseExternalComparer->isChecked();
    cfg.ExternalComparerPath = TextOf(geExternalComparerPath);
    cfg.ExternalComparerParams = TextOf(geExternalComparerParams);
    cfg.ExternalComparerTempDir = TextOf(geExternalComparerTempDir);
    cfg.PathToConfigFile = TextOf(gePathToConfigFile);
    cfg.WriteCommon();
    buApply->setEnabled(false);
}

void TfmCfgUpgrade::buOKClick()
{
    // Applies without looking at whether buApply is enabled, so OK writes the settings even when
    // nothing was changed.
    buApplyClick();
    accept();
}

void TfmCfgUpgrade::buHelpClick()
{
    OpenHtmlHelp(this, HelpFileName(), HH_HELP_CONTEXT, 3);
}
