#pragma once
// "Экспорт в MS Excel": the workbook file, the sheet, the first row and
// column and the parts to include, for a grid's export (direct mode) and for
// a report's Excel output. A workbook that exists is written into (its
// sheets are offered), replaced whole or left for another name, as the
// configuration or the user decides.
#include <QDialog>
#include <QStringList>

#include <functional>

class IGridOwner;
class TfrmSheet;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

class TfrmXLPro : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXLPro(QWidget* parent = nullptr);

    bool FileChanged = false;
    // The report's export target in sheet mode (not owned): it gets the file
    // name and whether the file is new, and an existing workbook is opened
    // in it. Null in direct mode.
    TfrmSheet* Sheet = nullptr;
    QString SavedDir;
    QString ExportDir;
    // The workbook file chosen in direct mode.
    QString FileName;
    bool DirectMode = false;

    void SetReportMode(bool showReportParts);
    void EnsureExcelExtension(int version);

    // The settings and the existing-file treatment, as the dialog opens.
    void FormShow();
    // The typed name processed; false while it cannot be taken.
    void edFileExit();
    // OK: the name processed; false keeps the dialog open.
    bool CanCloseWithOk();
    // The chosen existing file is to be replaced by a new workbook.
    bool ReplaceFile() const;

    // The choice among the three treatments of an existing file; the
    // choice dialog when unset (tests answer).
    std::function<int(const QString& caption, const QString& question, const QString& choices)> AskTreatment;
    // The file the browse button chooses; the file dialog when unset.
    std::function<QString(const QString& folder)> AskFile;

    QLabel* Label1;
    QLabel* Label4;
    QLineEdit* edFile;
    QToolButton* edFileButton;
    QLabel* Label5;
    QComboBox* cbSheets;
    QLabel* Label2;
    QSpinBox* eRow;
    QLabel* Label3;
    QSpinBox* eCol;
    QGroupBox* gbInclude;
    QCheckBox* chbShowColHeads;
    QCheckBox* chbShowCaption;
    QCheckBox* chbShowFooter;
    QCheckBox* chbShowPgHead;
    QCheckBox* chbShowPgFooter;
    QWidget* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The folder the browse button starts in.
    QString BrowseDir;

public slots:
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The design's width, or the title's where that is wider.
    void FitToTitle(int height);
    void Browse();
    // The workbook opened in the target; its sheets.
    QStringList OpenInTarget(const QString& name);
    // The sheets named "Sheet1" renamed as the export names its first sheet.
    QStringList RenamedFirstSheets(QStringList sheets);
    // The existing file named here may be replaced by the new workbook.
    QString m_replaceable;
    bool m_shown = false;
    // While the file's name is checked: a refusal's box takes the focus,
    // which must not check it again under the box.
    bool m_checkingFile = false;
};

// The grid of the owner into a workbook, after the rights check and the
// dialog; errors are shown here.
void ExportToExcel(IGridOwner& owner, const QString& title);

void RegisterExcelExportWindows();
void ReleaseExcelExportWindows();
