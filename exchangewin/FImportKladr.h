#pragma once
// "Импорт КЛАДР": the four classifier files with their code pages, the list
// of the classifier's regions in three states (full, localities only,
// excluded), and the import itself (TImportKladr).
#include <QDialog>
#include <QPixmap>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class QWidget;
class TGetButton;

// A name edit with its browse button.
class TFileNameEdit : public QWidget {
    Q_OBJECT
public:
    TFileNameEdit(const QString& filter, QWidget* parent = nullptr);
    QLineEdit* Edit;
    QToolButton* Button;
    QString Filter;
    QString Text() const;
    void SetText(const QString& text);
signals:
    void Changed();
    void Left();
    void Chosen(const QString& name);
};

// The name with ".dbf" when it is not blank and has no extension.
QString AddDbfExtension(const QString& name);
// The code page byte of an entry of a code page box (0 without selection).
quint8 CodePageOfIndex(int index);

class TFImportKladr : public QDialog {
    Q_OBJECT
public:
    // Pixels per inch of the screen, 0 for the dialog's own.
    explicit TFImportKladr(QWidget* parent = nullptr, int pixelsPerInch = 0);

    enum TRegionState { rsExcluded = 0, rsLocalities = 1, rsFull = 2 };
    void SetAllRegions(TRegionState state);
    TRegionState RegionState(int index) const;
    int CheckAllMode() const { return m_checkAllMode; }
    const QStringList& RegionCodes() const { return m_codes; }

    // The database of the work tables; the main one unless a test says.
    QString WorkDatabase;
    QString QueryFile;

    TFileNameEdit* fneKladr;
    TFileNameEdit* fneStreet;
    TFileNameEdit* fneDoma;
    TFileNameEdit* fneSocr;
    QComboBox* cbCodePageKladr;
    QComboBox* cbCodePageStreet;
    QComboBox* cbCodePageDoma;
    QComboBox* cbCodePageSocr;
    QListWidget* RegionsList;
    QPushButton* btnLoadRegions;
    TGetButton* btnCheckAll;
    QPushButton* btnUncheckAll;
    QWidget* PanelLegenda;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QMenu* PopupMenu1;
    QAction* NCheckAll;
    QAction* NUncheckAll;

public slots:
    void fneKladrChange();
    void fneStreetChange();
    void fneDomaChange();
    void fneSocrChange();
    void fneKladrAfterDialog(const QString& name);
    void btnLoadRegionsClick();
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void btnOKClick();

private:
    void SideFileChange(TFileNameEdit* edit, QComboBox* box, bool touchOk);
    void AfterDialog(TFileNameEdit* edit, QComboBox* box, const QString& name);
    void SetCodePageFromFile(TFileNameEdit* edit, QComboBox* box);
    void SetCheckAllMode(int mode);
    void UpdateOk();
    void ResetSideEdit(TFileNameEdit* edit, QComboBox* box);

    QStringList m_codes;
    int m_checkAllMode = 2;
    QPixmap m_pictures[3];
};

// The system procedure's entry: the dialog, modal.
void RunKladrImport();
