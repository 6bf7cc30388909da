#pragma once
// The settings dialog "Конфигурация": the "Common" switches of the tool. It
// edits UpgradeSettings() in place and writes section "Common" itself.
#include "controls/KGetForm.h"

class QGroupBox;
class QLabel;
class QTabWidget;
class QWidget;
class TGetButton;
class TGetCheckBox;
class TGetEdit;

class TfmCfgUpgrade : public TKGetForm {
    Q_OBJECT
public:
    explicit TfmCfgUpgrade(QWidget* owner = nullptr);

    QTabWidget* pcCfg;
    QWidget* tsCommon;
    TGetCheckBox* cbMasterProt;
    TGetCheckBox* cbInheritingButton;
    TGetCheckBox* cbSpecProps;
    TGetCheckBox* cbUseExternalComparer;
    QGroupBox* gbExternalComparer;
    QLabel* laExternalComparerPath;
    TGetEdit* geExternalComparerPath;
    QLabel* laExternalComparerParams;
    TGetEdit* geExternalComparerParams;
    QLabel* laExternalComparerTempDir;
    TGetEdit* geExternalComparerTempDir;
    TGetEdit* gePathToConfigFile;
    TGetButton* buOK;
    TGetButton* buCancel;
    TGetButton* buApply;
    TGetButton* buHelp;

public slots:
    void FormShow();
    void buApplyClick();
    void buOKClick();
    void buHelpClick();
    void cbUseExternalComparerClick();
    void geExternalComparerPathF7();
    void geExternalComparerTempDirF7();
    void geExternalComparerPathValid();
    void gePathToConfigFileF7();
    void gePathToConfigFileValid();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // An input edit with its reference-book button and F7 key.
    TGetEdit* AddEdit(QWidget* parent, class QBoxLayout* layout, const char* name, void (TfmCfgUpgrade::*f7)());
    void EnableComparer(bool on);
};
