#pragma once
// The window "Редактирование текстового поля": one text field of the
// grid's current record, written back as it is typed, following the grid's
// record. Each grid keeps one window per field (TMemoEditList, a child of
// the grid); the window's place and font are kept per form and field.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
class TField;
class TMemoEdit;
class TMemoEditList;
class TXDBGrid;
class TXTable;

class TFMemoEdit : public QDialog {
    Q_OBJECT
public:
    TFMemoEdit(TMemoEditList* owner, const QString& fieldAlias);
    ~TFMemoEdit() override;

    QPlainTextEdit* Memo1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction *mpUndo = nullptr, *mpCut = nullptr, *mpCopy = nullptr, *mpPaste = nullptr, *mpDel = nullptr,
            *mpAll = nullptr;
    QWidget* SpeedPan = nullptr;
    QToolButton *SBexit = nullptr, *SBsave = nullptr, *CutButton = nullptr, *CopyButton = nullptr,
                *PasteButton = nullptr, *DeleteButton = nullptr, *PrintButton = nullptr, *FontButton = nullptr,
                *btHelp = nullptr, *UndoButton = nullptr, *FindButton = nullptr;
    QWidget* BottomPanel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QWidget* ToolPanel = nullptr;
    QToolButton *rsbNextRec = nullptr, *rsbPrevRec = nullptr, *rsbGoToGrig = nullptr;
    QWidget* sbFind = nullptr;
    QLineEdit* eTexToFind = nullptr;
    QPushButton* bFind = nullptr;
    QCheckBox* cbMachCase = nullptr;
    QRadioButton *rbUp = nullptr, *rbDown = nullptr;
    QPushButton* bCloseFind = nullptr;

    const QString& FieldAlias() const { return m_fieldAlias; }
    const QString& LoadedText() const { return m_loadedText; }
    bool FontChanged() const { return m_fontChanged; }
    bool IsChild() const { return m_child; }
    void SetChild(bool child) { m_child = child; }
    // Read-only state and maximum length from the grid, then the status.
    void Prepare(int maxLength);
    void LoadFromRecord();
    void ShowStatusBar();
    void StoreLayout();
    void SetOwnerCloses() { m_ownerCloses = true; }

    // Handlers, named after their controls.
    void Memo1Change();
    void SaveBtnClick();
    void rsbPrevRecClick();
    void rsbNextRecClick();
    void rsbGoToGrigClick();
    void rsbCloseClick();
    void mnFontClick();
    void mnPrintFormClick();
    void FindItemClick();
    void bFindClick();
    void bCloseFindClick();
    void Escape();
    void btHelpClick();

    // Tests choose the font in place of the font dialog.
    static std::function<bool(QFont&)>& FontChooser();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TXDBGrid* Grid() const;
    TXTable* Table() const;
    TField* Field() const;
    void BuildDesign();
    void FormShow();
    void LeaveOwner();

    TMemoEditList* m_owner;
    QString m_fieldAlias;
    QString m_loadedText;
    int m_maxLength = 0;
    bool m_ownerCloses = false;
    bool m_shown = false;
    bool m_fontChanged = false;
    bool m_child = false;
    bool m_entering = false;
};

class TMemoEdit {
public:
    TMemoEdit(TMemoEditList* list, const QString& fieldAlias, const QString& caption, int maxLength);
    ~TMemoEdit();
    TMemoEdit(const TMemoEdit&) = delete;
    TMemoEdit& operator=(const TMemoEdit&) = delete;

    const QString& GetFieldAlias() const;
    void LoadFromRecord();
    void ShowWindow();
    // Title ": " caption; a child beside the grid, else a modal window.
    void ShowEditor(const QString& title, int caret);
    TFMemoEdit* Window() const { return m_window; }
    QString Caption;
    int MaxLength = 0;

private:
    friend class TFMemoEdit;
    TMemoEditList* m_list;
    QPointer<TFMemoEdit> m_window;
};

class TMemoEditList : public QObject {
public:
    explicit TMemoEditList(TXDBGrid* grid);
    ~TMemoEditList() override;

    TXDBGrid* Grid() const { return m_grid; }
    TMemoEdit* FindByField(const QString& fieldAlias) const;
    TMemoEdit* AddForField(const QString& fieldAlias);
    void LoadAll();
    void SaveLayouts();
    // Frees the entry (its window closes unless it is already going).
    void Remove(TMemoEdit* entry);
    int Count() const { return int(m_items.size()); }

    // The grid's list, made on first need.
    static TMemoEditList* Of(TXDBGrid& grid, bool create);

private:
    TXDBGrid* m_grid;
    std::vector<std::unique_ptr<TMemoEdit>> m_items;
};

// A test's hand on a modal memo window: called in place of its event loop.
void SetMemoModalHook(std::function<void(TFMemoEdit*)> hook);

void RegisterMemoWindows();
void ReleaseMemoWindows();
