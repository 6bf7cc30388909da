#pragma once
// The version dialog of the DAT-file masters: the files of the new and the
// installed version, the installed version's file type, and the switches of
// the run, remembered per master in "upgr_cfg.ini".
#include "workbench/MasterKinds.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TIniFile;

// An input edit with F7 (a chooser) and a validation of a changed value.
class TF7Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit TF7Edit(QWidget* parent = nullptr);
    // The value as last validated.
    const QString& Value() const { return m_value; }
    // Sets text and value without validation.
    void SetValue(const QString& value);

signals:
    void F7();
    void Entered();
    // A changed value was entered; the handler may change the text.
    void Valid(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

public:
    // Validates the text when it differs from the value.
    void Commit();

private:
    QString m_value;
};

// A captioned group of exclusive radio buttons with an item index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;

signals:
    void Clicked(int index);

private:
    QButtonGroup* m_group;
};

struct TMasterFileQuery;

class TKGDialog : public QDialog {
    Q_OBJECT
public:
    explicit TKGDialog(QWidget* parent = nullptr);
    ~TKGDialog() override;

    virtual bool Accept();
    virtual void Setup(const QString& defaultFileName, MasterKind kind);

    void SetFileType(int type);
    int GetFileType() const;
    int GetCurrentPriority() const;
    QString GetInstalledPath() const;
    // The master file inside a configuration: what the check and the chooser
    // are asked about, and the check itself (strict: a name not found is
    // reported and ends with EAbort).
    TMasterFileQuery MasterFileQuery() const;
    void CheckMasterFileNow(bool strict);
    void SetInstalledPath(const QString& path);
    QString GetDefaultFileName() const;
    QString GetInitialPath(int which, const QString& fileName) const;

    // Controls.
    QWidget* Panel3;
    QLabel* Label2;
    TF7Edit* geNewPath;
    QLabel* Label1;
    TF7Edit* geCurPath;
    QWidget* paFileType;
    TRadioGroup* grgFileType;
    QLabel* laMaster;
    TF7Edit* geMasterFromCfg;
    QLabel* laCurrentPriority;
    QSpinBox* rseCurrentPriority;
    QWidget* Panel2;
    QCheckBox* gcbCompNoTypeBD;
    QWidget* Panel1;
    QCheckBox* gcbViewDiff;
    QCheckBox* gcbSelList;
    TRadioGroup* grgSelObj;
    QCheckBox* gcbNewFile;
    QLabel* Label6;
    QComboBox* gcbBlkSize;
    QPushButton* gbOK;
    QPushButton* gbCancel;
    QPushButton* gbHelp;

    // Members.
    bool NewEditActive = true;
    QString NewVersionPath;
    QString InstalledPath;
    QString NewVersionPathAtStart;
    QString InstalledPathAtStart;
    QString DefaultFileName;
    QString CfgMasterFile;
    std::int32_t StoredSelObj = 0;
    std::unique_ptr<TIniFile> Settings;
    MasterKind Kind = Tbl;

public slots:
    void geNewPathEnter();
    void geCurPathEnter();
    void geNewPathF7();
    void geNewPathValid(const QString& value);
    void geCurPathValid(const QString& value);
    void gcbSelListValid(bool newState);
    virtual void gcbNewFileValid(bool newState);
    void grgFileTypeClick();
    // False when a check keeps the dialog open.
    bool gbOKClick();
    void gbHelpClick();
    // Runs Accept on OK; false keeps the dialog open.
    virtual bool FormClose(bool ok);
    void geMasterFromCfgF7();
    void geMasterFromCfgValid(const QString& value);

    void accept() override;
    void reject() override;

protected:
    QVBoxLayout* TopLayout() const { return m_topLayout; }
    QVBoxLayout* SwitchLayout() const { return m_switchLayout; }
    void PlaceButtons();

private:
    QVBoxLayout* m_topLayout = nullptr;
    QVBoxLayout* m_switchLayout = nullptr;
    bool m_closing = false;
};

// Administrator mode: adds the sort order of the trees.
class TKGDialogSrt : public TKGDialog {
    Q_OBJECT
public:
    explicit TKGDialogSrt(QWidget* parent = nullptr);
    TRadioGroup* grgSort;

public slots:
    void FormShow();
    bool FormClose(bool ok) override;
    void gcbNewFileValid(bool newState) override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The menu master: adds the access-rights file.
class TKGDialogMnu : public TKGDialog {
    Q_OBJECT
public:
    explicit TKGDialogMnu(QWidget* parent = nullptr);
    bool Accept() override;
    void Setup(const QString& defaultFileName, MasterKind kind) override;

    QLabel* Label7;
    TF7Edit* geUseraccsPath;

public slots:
    void geUseraccsPathF7();
};

// Path helpers of the dialogs: both separators are understood, "/" is written.
QString PathFileName(const QString& path);
QString PathFolder(const QString& path);  // with a trailing separator, or empty
QString WithTrailingSeparator(const QString& path);
