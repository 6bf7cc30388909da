#pragma once
// The small windows of the query subsystem: the viewer of many query texts
// ("Все запросы"), the query chooser ("Запросы"), the totals ("Итоги") and
// the not-found question ("Ошибка!").
#include "queries/QueryBox.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStandardItemModel;
class QToolButton;
class QTreeView;

class TfrmView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmView(QWidget* owner = nullptr);

    QListWidget* List;
    QPlainTextEdit* Memo;
    QToolButton* RxSpeedButton1;
    QToolButton* RxSpeedButton2;
    QToolButton* FindButton;
    QWidget* sbFind;
    QLineEdit* eTexToFind;
    QPushButton* bFind;
    QCheckBox* cbMachCase;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
    QPushButton* bCloseFind;

    void ListClick();
    // Writes the memo's lines to the file (whole); false when it fails.
    bool SaveTo(const QString& path);
    void Save();
    void Print();
    void ShowFindBar();
    void HideFindBar();
    bool FindText();
    // Where the window and the width of its list are kept between runs.
    static QString StorageKey() { return QStringLiteral("Talvek\\Settings\\FView"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QSplitter* m_splitter = nullptr;
    bool m_restored = false;
};

class TSelQueryForm : public QDialog {
    Q_OBJECT
public:
    // An empty path: the query DAT folder's "queries.dat".
    TSelQueryForm(QWidget* owner, bool useDatList, const QString& datPath);
    ~TSelQueryForm() override;

    QComboBox* cbGroup;
    QHeaderView* HeaderControl;
    QTreeView* ListBox;
    QLabel* StatusLabel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    void FillList(const QString& group);
    // The sort by a header section (0 alias, 1 caption); the chosen row stays.
    void SectionClick(int section);
    int SortColumn() const { return m_sortColumn; }
    void OkClick();
    QString ChosenName;
    QString ChosenCaption;
    int RowCount() const;
    // The texts of a row: alias and caption.
    void GetItemTexts(int row, QString& alias, QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TQueryMan> m_catalogue;
    std::unique_ptr<TQueryBox> m_box;
    QStandardItemModel* m_model;
    int m_sortColumn = 0;
};

// "Запросные формы - справочники": the chooser of a query marked as usable
// for a lookup (no group selector); its full name, or empty.
QString ChooseLookupQueryForm(QWidget* owner);

class TfrmItog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmItog(QWidget* owner = nullptr);
    QListWidget* List;
    QLabel* pnSum;
    QPushButton* BitBtn1;
};

class TfrmNotFound : public QDialog {
    Q_OBJECT
public:
    enum { Ignore = 5 };
    explicit TfrmNotFound(QWidget* owner = nullptr);
    QLabel* Image1;
    QLabel* MsgText;
    QPushButton* LookupBtn;
    QPushButton* CancelBtn;
    QPushButton* IgnoreBtn;
};
