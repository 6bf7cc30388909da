#pragma once
// Scanning a paper document into a PDF file through the external core
// module: its own scanning when it says it is ready, else the system's
// scanner interface; the user picks the scanner and the paper feed.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Quarnel;
class TWaitBox;

class TFormScan : public QDialog {
    Q_OBJECT
public:
    explicit TFormScan(QWidget* owner = nullptr);
    QLabel* lblInfo;
    QComboBox* cmbListScanners;
    QPushButton* btnScan;
    QPushButton* btnCancel;
    QRadioButton* rbScanFlatbed;
    QRadioButton* rbScanFeeder;
};

// Scan results.
enum { ScanCancelled = 1, ScanDone = 2, ScanFailed = 3 };

// "scan-<first>-<second>.pdf".
QString ScanFileName(int first, int second);
// The system's temporary folder, "TVSQL/scans"; created (for the user
// alone) when asked.
QString GetScanFolder(bool create);
// Creates one level; raises "Не удается создать директорию:\n  " + folder.
void ForceFolder(const QString& folder);

int ScanDocument(Quarnel& bridge, int first, int second, QString& path, TWaitBox* wait);
// The path of the scanned PDF, or empty.
QString Scan(Quarnel& bridge, int first, int second, TWaitBox* wait);
