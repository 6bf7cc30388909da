#pragma once
// The version dialog of the DAT-file masters and its two variants.
#include "workbench/MasterKinds.h"
#include "commonwin/DialogInputs.h"
#include "workbench/VersionChoice.h"

#include <QDialog>
#include <QSpinBox>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The version dialog: a thin window over TVersionChoice, built of the
// inputs that IDialogInputs lends. Every handler takes
// the controls into the choice, lets the choice act, and shows it again.
class TKGDialog : public QDialog {
    Q_OBJECT
public:
    explicit TKGDialog(QWidget* parent = nullptr);
    ~TKGDialog() override;

    virtual bool Accept();
    virtual void Setup(const QString& defaultFileName, MasterKind kind);

    void SetFileType(int type);
    // Both paths given (automatic mode): the installed one as a choice of
    // it would be, with the working priority of its own PRIORITY.DAT.
    void SetPaths(const QString& newPath, const QString& installedPath);
    int GetFileType() const { return Choice.FileType(); }
    int GetCurrentPriority() const { return rseCurrentPriority->value(); }
    QString GetInstalledPath() const { return geCurPath->Text(); }

    // Controls.
    QWidget* Panel3;
    QLabel* Label2;
    IInputEdit* geNewPath;
    QLabel* Label1;
    IInputEdit* geCurPath;
    QWidget* paFileType;
    IInputChoice* grgFileType;
    QLabel* laMaster;
    IInputEdit* geMasterFromCfg;
    QLabel* laCurrentPriority;
    QSpinBox* rseCurrentPriority;
    QWidget* Panel2;
    QCheckBox* gcbCompNoTypeBD;
    QWidget* Panel1;
    QCheckBox* gcbViewDiff;
    QCheckBox* gcbSelList;
    IInputChoice* grgSelObj;
    QCheckBox* gcbNewFile;
    QLabel* Label6;
    QComboBox* gcbBlkSize;
    QPushButton* gbOK;
    QPushButton* gbCancel;
    QPushButton* gbHelp;

    TVersionChoice Choice;

    // The tool tip of the greyed file-type choice: how administrator mode is set.
    static const QString AdminModeHint;
    // The width the window's title needs to be read whole.
    int TitleWidth() const;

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
    // The controls into the choice (every one; reading changes nothing).
    virtual void Collect();
    // The choice's switches and enablings onto the controls; the path edits
    // only where the choice changed them, so that typing is never lost.
    virtual void ShowSwitches();
    void ShowPaths();
    void CheckMasterFileNow(bool strict);
    void changeEvent(QEvent* event) override;
    // Enter in a path field presses OK, as in the dialog's other fields.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitTitle();
    QVBoxLayout* m_topLayout = nullptr;
    QVBoxLayout* m_switchLayout = nullptr;
    bool m_closing = false;
};

// Administrator mode: adds the sort order of the trees.
class TKGDialogSrt : public TKGDialog {
    Q_OBJECT
public:
    explicit TKGDialogSrt(QWidget* parent = nullptr);
    IInputChoice* grgSort;

public slots:
    void FormShow();
    bool FormClose(bool ok) override;

protected:
    void showEvent(QShowEvent* event) override;
    void Collect() override;
    void ShowSwitches() override;
};

// The menu master: adds the access-rights file.
class TKGDialogMnu : public TKGDialog {
    Q_OBJECT
public:
    explicit TKGDialogMnu(QWidget* parent = nullptr);
    bool Accept() override;
    void Setup(const QString& defaultFileName, MasterKind kind) override;

    QLabel* Label7;
    IInputEdit* geUseraccsPath;

public slots:
    void geUseraccsPathF7();

protected:
    void Collect() override;
};

