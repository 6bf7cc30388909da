/*
 * Declares two separate families of strips and a container for one of each. The prefix family
 * differs in layout and in how the search field is found; the filter family grows in steps, from
 * the bare edit through delay, menu and keys to the binding with a table column. The container
 * takes plain QWidgets, so the strips need not know of it. Bind a table or field before typing can
 * have an effect, and set the strips before loading the mode.
 */
#pragma once
// The strips beside a table grid: the prefix search, the quick filter and
// the switch that shows one of them.
#include "tableforms/FilterPanel.h"

#include <QFrame>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TField;
class TTblField;
class TTfInfoBase;
class TXTable;

// Table and field are plain pointers that the strip does not own; call SetTable with null before
// the table goes away.
class TPrefixSearchPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPrefixSearchPanel(QWidget* owner = nullptr);

    // True when a search field was found; otherwise the edit and the check box are disabled.
    bool SetTable(TXTable* table, bool force);
    void ClearPrefix();
    // An override has to set m_field and return true, or return false, on which SetTable clears
    // m_field.
    virtual bool PrepareSearchField(bool force);
    void SetFocus();

    QLineEdit* Edit() const { return m_edit; }
    QCheckBox* CaseCheck() const { return m_case; }
    QLabel* Label() const { return m_label; }
    TField* SearchField() const { return m_field; }
    TXTable* Table() const { return m_table; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool DoSearch();
    void DropLastChar();
    void PrefixChange();
    void CaseCheckClick();

    // False while the strip changes its own widgets or seeks; the handlers then do nothing.
    bool m_searchActive = true;
    TXTable* m_table = nullptr;
    QCheckBox* m_case;
    QLabel* m_label;
    QLineEdit* m_edit;
    TField* m_field = nullptr;
    // True when a seek waits for Enter, false when each change seeks.
    bool m_afterEnter = false;
};

class TPrefixSearchPanelLF : public TPrefixSearchPanel {
    Q_OBJECT
public:
    explicit TPrefixSearchPanelLF(QWidget* owner = nullptr);
};

class TPrefixSearchPanelCtl : public TPrefixSearchPanel {
    Q_OBJECT
public:
    explicit TPrefixSearchPanelCtl(QWidget* owner = nullptr);
};

// The screen-form grid's strip: the grid tells its master-link fields.
class TPrefixSearchPanelMG : public TPrefixSearchPanel {
    Q_OBJECT
public:
    using TPrefixSearchPanel::TPrefixSearchPanel;
    // Set these three before SetTable, which reads them while it looks for the field.
    bool GridActive = false;
    bool OwnerIsGrid = false;
    QStringList MasterFields;
    bool PrepareSearchField(bool force) override;
};

class TCustomFilterPanel : public QFrame {
    Q_OBJECT
public:
    explicit TCustomFilterPanel(QWidget* owner = nullptr);
    void SetFocus();
    QLineEdit* Edit() const { return m_edit; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QLineEdit* m_edit;
};

class TFilterPanel : public TCustomFilterPanel {
    Q_OBJECT
public:
    explicit TFilterPanel(QWidget* owner = nullptr);

    void ApplyPending();
    void ClearFilter(bool apply);
    void DropLastChar();
    // The edit menu as it opens now.
    QMenu* PrepareMenu();
    bool PendingApply() const { return m_delay->Pending(); }

protected:
    // Receives the whole text of the edit; ClearFilter passes an empty one to take the filter off.
    virtual void ApplyFilter(const QString& text) = 0;
    virtual void FilterTextChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TFilterDelay* m_delay;
    QMenu* m_menu;
    QAction *m_reset, *m_delete, *m_cut, *m_copy, *m_paste;
    // False while code changes the edit, so that the change starts no delay.
    bool m_reactToChange = true;
};

class TXTableFilterPanel : public TFilterPanel {
    Q_OBJECT
public:
    explicit TXTableFilterPanel(QWidget* owner = nullptr);
    bool SetField(TXTable* table, const TTblField* field, const TTfInfoBase* description);
    bool SuspendFilter() { return m_filter.SuspendFilter(); }
    bool ResumeFilter() { return m_filter.ResumeFilter(); }
    TXTableFilter& Filter() { return m_filter; }

protected:
    void ApplyFilter(const QString& text) override;
    void FilterTextChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PickDate();
    TXTableFilter m_filter;
    // True while the date chooser is open, which keeps a second one from opening.
    bool m_picking = false;
};

class TSearchAndFilterPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSearchAndFilterPanel(QWidget* owner = nullptr);

    int Mode() const { return m_mode; }
    void SetMode(int mode);
    void SetFilterControl(QWidget* control);
    void SetSearchControl(QWidget* control);
    void SaveMode();
    void LoadMode();
    QToolButton* SwitchButton() const { return m_switch; }
    QMenu* ModeMenu() const { return m_menu; }
    QAction* SearchItem() const { return m_searchItem; }
    QAction* FilterItem() const { return m_filterItem; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowMode();
    void Arrange();
    QToolButton* m_switch;
    QMenu* m_menu;
    QAction* m_searchItem;
    QAction* m_filterItem;
    // 0 shows the search strip, 1 the filter strip.
    int m_mode = 1;
    // Either strip may be null; its menu item is then disabled.
    QWidget* m_filterControl = nullptr;
    QWidget* m_searchControl = nullptr;
};
