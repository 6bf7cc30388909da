#pragma once
// The settings dialog "Конфигурация": the "Common" switches of the tool. It
// edits UpgradeSettings in place and writes section "Common" itself.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TfmCfgUpgrade : public QDialog {
    Q_OBJECT
public:
    explicit TfmCfgUpgrade(QWidget* owner = nullptr);

    QTabWidget* pcCfg;
    QWidget* tsCommon;
    QCheckBox* cbMasterProt;
    QCheckBox* cbInheritingButton;
    QCheckBox* cbSpecProps;
    QCheckBox* cbUseExternalComparer;
    QGroupBox* gbExternalComparer;
    QLabel* laExternalComparerPath;
    QLineEdit* geExternalComparerPath;
    QLabel* laExternalComparerParams;
    QLineEdit* geExternalComparerParams;
    QLabel* laExternalComparerTempDir;
    QLineEdit* geExternalComparerTempDir;
    QLineEdit* gePathToConfigFile;
    QPushButton* buOK;
    QPushButton* buCancel;
    QPushButton* buApply;
    QPushButton* buHelp;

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
    QLineEdit* AddEdit(QWidget* parent, class QBoxLayout* layout, const char* name, void (TfmCfgUpgrade::*f7)());
    void EnableComparer(bool on);
};
