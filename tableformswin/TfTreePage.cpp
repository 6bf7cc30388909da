/*
 * Edits the trees of a table form: a list with its buttons stands beside two tabs, one for the
 * common settings and one for those of the chosen mode. The editor m_ed holds the trees, with the
 * current one in its view m_ed.V; PutView copies that view into the controls and ReadView copies
 * the controls back. A user's edit ends in DataChanged, which stores the tree, refreshes the
 * buttons and calls OnModified. While PutView fills the controls m_tracking is off, so its changes
 * are not taken for edits. Load supplies the table and the read-only state and shows the first
 * tree.
 */
#include "tableformswin/TfTreePage.h"

#include "common/MessageBox.h"
#include "tableforms/TfEditCaptions.h"
#include "commonwin/AskChoice.h"
#include "tables/TblMan.h"
#include "tableswin/TblFieldChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The button group comes back through the reference and belongs to owner, while the box has no
// parent until the caller puts it into a layout.
QGroupBox* RadioGroup(const QString& caption, const QStringList& items, QButtonGroup*& group, QWidget* owner)
{
    auto* box = new QGroupBox(caption);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(owner);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items.at(i));
        // The id is the item's position, so checkedId() gives 0 for the first item and -1 when no
        // button is chosen; PutView and ReadView pass these numbers straight to and from the view.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

// Checks the button with this id. An id without a button, such as -1, clears the whole group,
// which is how PutView shows a choice not made.
void SetIndex(QButtonGroup* group, int index)
{
    const QSignalBlocker block(group);
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    // No selection: every button out.
    group->setExclusive(false);
    // An exclusive group refuses to let its checked button be unchecked, so exclusiveness is
    // lifted for this loop and put back after it.
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

// Fills an edit without emitting its signals. GroupTableAlias listens to textChanged, which
// setText would also fire, so code that wants its handler to run calls setText directly instead.
void Put(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

void Put(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

// A control's enabled state with the look that goes with it.
void SetControlEnabledLook(QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
}

// Turns the Delete key in a watched widget into a click on a button, so the key runs the same
// handler as the mouse. The parent owns the filter; the button is only referred to and has to live
// as long as the filter is installed.
class TDeleteKeyFilter : public QObject {
public:
    TDeleteKeyFilter(QPushButton* button, QObject* parent) : QObject(parent), m_button(button) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Delete with a modifier goes on to the widget, and so does the keypad's Del, which Qt
            // reports with KeypadModifier. A disabled button leaves the key alone too.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && m_button->isEnabled()) {
                m_button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* m_button;
};

} // namespace

// Adds a labelled edit to the form, with a "···" button when choose is given. Typing is connected
// to DataChanged here, so fields made this way need no connection of their own in the constructor.
QLineEdit* TTfTreePage::FieldEdit(QWidget* page, QFormLayout* form, const QString& label,
                                  const std::function<void(QLineEdit*)>& choose)
{
    auto* edit = new QLineEdit(page);
    if (!choose) {
        form->addRow(label, edit);
    } else {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* dots = new QPushButton(QStringLiteral("···"), page);
        dots->setFixedWidth(24);
        dots->setAutoDefault(false);
        row->addWidget(dots);
        form->addRow(label, row);
        // ReadOnly is looked up at the moment of the click, because Load sets it after the page
        // has been built.
        connect(dots, &QPushButton::clicked, this, [this, edit, choose] {
            if (!m_ed.ReadOnly)
                choose(edit);
        });
        // A right click opens the same chooser in place of the edit's standard menu.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QLineEdit::customContextMenuRequested, this, [this, edit, choose] {
            if (!m_ed.ReadOnly)
                choose(edit);
        });
        // The constructor finds the button again through this property to enable and disable it.
        // An edit made without a chooser has no such property.
        edit->setProperty("dots", QVariant::fromValue(static_cast<QObject*>(dots)));
    }
    connect(edit, &QLineEdit::textEdited, this, [this] { DataChanged(); });
    return edit;
}

// Builds the controls first and connects the handlers last, since the handlers reach across both
// tabs and the list. Nothing from the editor is shown until Load is called.
TTfTreePage::TTfTreePage(TTfInfo& info, TTfMan& forms, TTblMan& tables, QWidget* parent)
    : QWidget(parent), m_ed(info, forms, tables), m_tables(tables)
{
    const TTfEditCaptions& c = TfEditCaptions();
    auto* layout = new QHBoxLayout(this);
    pcTrees = new QTabWidget(this);
    layout->addWidget(pcTrees, 1);

    // "Общие сведения".
    tsTreeCommon = new QWidget;
    auto* common = new QGridLayout(tsTreeCommon);
    auto* names = new QFormLayout;
    eTreeName = new QLineEdit;
    names->addRow(c.eTreeName, eTreeName);
    common->addLayout(names, 0, 0, 1, 2);
    cbTreeOff = new QCheckBox(c.cbTreeOff);
    cbTreeDefaultNormalMode = new QCheckBox(c.cbTreeDefaultNormalMode);
    cbTreeDefaultLookupMode = new QCheckBox(c.cbTreeDefaultLookupMode);
    common->addWidget(cbTreeOff, 1, 0);
    common->addWidget(cbTreeDefaultNormalMode, 2, 0);
    common->addWidget(cbTreeDefaultLookupMode, 3, 0);
    TreeMode = RadioGroup(c.TreeMode, c.TreeModeItems, TreeModeGroup, this);
    GrouppingMode = RadioGroup(c.GrouppingMode, c.GrouppingModeItems, GrouppingGroup, this);
    common->addWidget(TreeMode, 4, 0);
    common->addWidget(GrouppingMode, 4, 1);
    CodeFilter = new QCheckBox(c.CodeFilter);
    common->addWidget(CodeFilter, 5, 0, 1, 2);
    auto* texts = new QFormLayout;
    ExtCondition = new QLineEdit;
    AllGroupsField = new QLineEdit;
    ByGroupsField = new QLineEdit;
    texts->addRow(c.L1, ExtCondition);
    texts->addRow(c.L2, AllGroupsField);
    texts->addRow(c.L3, ByGroupsField);
    StartGroup = new QSpinBox;
    StartGroup->setRange(0, 1000);
    texts->addRow(c.L4, StartGroup);
    common->addLayout(texts, 6, 0, 1, 2);
    SortType = RadioGroup(c.SortType, c.SortTypeItems, SortTypeGroup, this);
    common->addWidget(SortType, 7, 0);
    common->setRowStretch(8, 1);
    pcTrees->addTab(tsTreeCommon, c.tsTreeCommon);

    // "Настройки": one page per mode.
    TabSheet8 = new QWidget;
    auto* settings = new QVBoxLayout(TabSheet8);
    TreePropBook = new QStackedWidget;
    settings->addWidget(TreePropBook);
    // Page 0 stays empty for a tree without a mode. The other pages follow the order of the mode
    // buttons, so the page number is the mode's id plus one: id 0 shows page 1, id 1 shows page 2.
    TreePropBook->addWidget(new QWidget); // grmNone
    auto* self = new QWidget;
    auto* selfLayout = new QVBoxLayout(self);
    auto* aliases = new QGroupBox(c.GroupBoxSelf);
    auto* selfForm = new QFormLayout(aliases);
    const auto chooseSelf = [this](QLineEdit* e) { ChooseSelfField(e); };
    CodeFieldAliasSelf = FieldEdit(self, selfForm, c.L7, chooseSelf);
    GroupCodeFieldAliasSelf = FieldEdit(self, selfForm, c.L8, chooseSelf);
    NameFieldAliasSelf = FieldEdit(self, selfForm, c.L10, chooseSelf);
    TopGroupAliasSelf = FieldEdit(self, selfForm, c.L18);
    GroupIdentFieldAlias = FieldEdit(self, selfForm, c.L9, chooseSelf);
    FullPathFieldAlias = FieldEdit(self, selfForm, c.L11, chooseSelf);
    selfLayout->addWidget(aliases);
    chkUpdatePath = new QCheckBox(c.chkUpdatePath);
    selfLayout->addWidget(chkUpdatePath);
    auto* messages = new QFormLayout;
    MsgFirstPart = FieldEdit(self, messages, c.L5);
    MsgSecondPart = FieldEdit(self, messages, c.L6);
    selfLayout->addLayout(messages);
    selfLayout->addStretch(1);
    TreePropBook->addWidget(self); // grmSelf

    auto* special = new QWidget;
    auto* specialLayout = new QVBoxLayout(special);
    auto* specialForm = new QFormLayout;
    GroupTableAlias = FieldEdit(special, specialForm, c.L15, [this](QLineEdit*) { ChooseGroupTable(); });
    B8 = qobject_cast<QPushButton*>(GroupTableAlias->property("dots").value<QObject*>());
    // This field is chosen from the table given to Load, not from the group table. That is why it
    // is missing from the loops that empty or disable the group table's fields.
    GroupCodeFieldAliasSpecial = FieldEdit(special, specialForm, c.Label3, chooseSelf);
    TopGroupAliasSpecial = FieldEdit(special, specialForm, c.L18);
    const auto chooseGroup = [this](QLineEdit* e) { ChooseGroupField(e); };
    CodeFieldAliasSpecial = FieldEdit(special, specialForm, c.L13, chooseGroup);
    GroupRefAlias = FieldEdit(special, specialForm, c.L17, chooseGroup);
    NameFieldAliasSpecial = FieldEdit(special, specialForm, c.L16, chooseGroup);
    edKindAlias = FieldEdit(special, specialForm, c.lbKindAlias, chooseGroup);
    // These four edits have chooser buttons, which follow the group table's name.
    // TopGroupAliasSpecial depends on that name as well, but it was made without a button and so
    // appears only in the loops over edits.
    for (QLineEdit* e : {CodeFieldAliasSpecial, GroupRefAlias, NameFieldAliasSpecial, edKindAlias})
        m_specialButtons.push_back(qobject_cast<QPushButton*>(e->property("dots").value<QObject*>()));
    specialLayout->addLayout(specialForm);
    FilterMode = RadioGroup(c.FilterMode, c.FilterModeItems, FilterModeGroup, this);
    specialLayout->addWidget(FilterMode);
    CanSetupSelection = new QCheckBox(c.CanSetupSelection);
    DisableAddEdit = new QCheckBox(c.DisableAddEdit);
    DisableMove = new QCheckBox(c.DisableMove);
    for (QCheckBox* b : {CanSetupSelection, DisableAddEdit, DisableMove})
        specialLayout->addWidget(b);
    specialLayout->addStretch(1);
    TreePropBook->addWidget(special); // grmSpecial
    pcTrees->addTab(TabSheet8, c.TabSheet8);

    // " Список деревьев ".
    auto* listBox = new QGroupBox(c.GroupBoxTrees);
    auto* listLayout = new QVBoxLayout(listBox);
    lbTrees = new QListWidget;
    listLayout->addWidget(lbTrees, 1);
    auto* buttons = new QGridLayout;
    auto button = [&](const QString& caption, int row, int column) {
        auto* b = new QPushButton(caption);
        b->setAutoDefault(false);
        buttons->addWidget(b, row, column);
        return b;
    };
    bNewTree = button(QStringLiteral("&Новое"), 0, 0);
    bDelTree = button(QStringLiteral("&Удалить"), 0, 1);
    bDelAllTrees = button(QStringLiteral("Удалить &все"), 1, 0);
    bTreeDuplicate = button(QStringLiteral("Дублировать"), 1, 1);
    bTreeItemUp = button(QStringLiteral("▲"), 2, 0);
    bTreeItemDown = button(QStringLiteral("▼"), 2, 1);
    bTreeCopyFrom = button(QStringLiteral("Копировать из..."), 3, 0);
    listLayout->addLayout(buttons);
    layout->addWidget(listBox);

    // The editor asks for a tree through this callback, which shows the names in a selection list.
    m_ed.ChooseTree = [](const QStringList& names, const QString& prompt) { return SelectFromList(names, prompt, 0); };

    // Handlers.
    connect(lbTrees, &QListWidget::currentRowChanged, this, [this](int row) {
        // With tracking off, a report of the row the editor already shows changes nothing.
        if (!m_tracking && row == m_ed.Current)
            return;
        // A tree is left only when it passes the check; the list keeps it.
        if (m_tracking && !m_ed.ReadOnly && m_ed.Current >= 0 && row != m_ed.Current && !Check(false)) {
            // Signals are blocked while the old row is put back, or this handler would be entered
            // again for it.
            const QSignalBlocker block(lbTrees);
            lbTrees->setCurrentRow(m_ed.Current);
            return;
        }
        // The old tree is stored before the row changes: Store reads the controls into the current
        // tree, and ShowTree then moves the editor on and overwrites the controls.
        Store();
        ShowTree(row);
    });
    lbTrees->installEventFilter(new TDeleteKeyFilter(bDelTree, this));
    connect(bNewTree, &QPushButton::clicked, this, [this] {
        // The controls are read first, so that the view holds what the user sees before the editor
        // turns to the new tree.
        ReadView();
        m_ed.New();
        PutView();
        pcTrees->setCurrentWidget(tsTreeCommon);
        eTreeName->setFocus();
    });
    connect(bDelTree, &QPushButton::clicked, this, [this] {
        // The controls are not read here, because the tree they show is the one to be deleted.
        m_ed.Delete();
        PutView();
        pcTrees->setCurrentWidget(tsTreeCommon);
        if (OnModified)
            OnModified();
    });
    connect(bDelAllTrees, &QPushButton::clicked, this, [this] {
        // When the editor returns false, the page and its modified state stay as they are.
        if (!m_ed.DeleteAll())
            return;
        PutView();
        pcTrees->setCurrentWidget(tsTreeCommon);
        if (OnModified)
            OnModified();
    });
    connect(bTreeDuplicate, &QPushButton::clicked, this, [this] {
        ReadView();
        m_ed.Duplicate();
        PutView();
        pcTrees->setCurrentWidget(tsTreeCommon);
        eTreeName->setFocus();
        if (OnModified)
            OnModified();
    });
    // Both arrows share one handler, with -1 for up and 1 for down. The page is redrawn and
    // reported as modified only when Move says the tree changed its place.
    for (auto [b, delta] : {std::pair{bTreeItemUp, -1}, std::pair{bTreeItemDown, 1}})
        connect(b, &QPushButton::clicked, this, [this, delta] {
            ReadView();
            if (m_ed.Move(delta)) {
                PutView();
                if (OnModified)
                    OnModified();
            }
        });
    connect(bTreeCopyFrom, &QPushButton::clicked, this, [this] {
        ReadView();
        try {
            if (!m_ed.CopyFrom(this))
                return;
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
            return;
        }
        // PutView has to come before DataChanged. DataChanged stores what the controls hold, so
        // with the old values still in them it would write those over the copied tree.
        PutView();
        DataChanged();
        pcTrees->setCurrentWidget(tsTreeCommon);
        eTreeName->setFocus();
    });
    connect(pcTrees, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            return;
        // "Настройки" only with a tree whose name passes.
        if (m_ed.Current < 0 || !Check(true)) {
            const QSignalBlocker block(pcTrees);
            pcTrees->setCurrentWidget(tsTreeCommon);
        }
    });
    connect(eTreeName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_tracking)
            return;
        // The list line is changed directly while the user types. A full PutView would set the
        // edit's text again and throw the cursor to the end.
        if (QListWidgetItem* line = lbTrees->currentItem())
            line->setText(text.trimmed());
        DataChanged();
    });
    connect(cbTreeOff, &QCheckBox::clicked, this, [this](bool off) {
        // A tree switched off cannot stay the default in either mode. Put blocks the signals of
        // both boxes, and the single DataChanged below stores the three changes together.
        if (off) {
            Put(cbTreeDefaultNormalMode, false);
            Put(cbTreeDefaultLookupMode, false);
        }
        DataChanged();
    });
    connect(TreeModeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        TreePropBook->setCurrentIndex(id + 1);
        DataChanged();
    });
    connect(GrouppingGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // The editor may alter other settings when the mechanism changes, so it gets the present
        // controls first. PutView then shows its result before DataChanged reads the controls back
        // for storing.
        ReadView();
        m_ed.MechanismChanged(id);
        PutView();
        DataChanged();
    });
    // textChanged also fires for setText, so a table set by ChooseGroupTable passes through here
    // like a typed one. An empty name empties and disables the five dependent edits; any other
    // text enables them and keeps their contents.
    connect(GroupTableAlias, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool on = !text.isEmpty() && !m_ed.ReadOnly;
        for (QLineEdit* e : {CodeFieldAliasSpecial, GroupRefAlias, NameFieldAliasSpecial, TopGroupAliasSpecial, edKindAlias}) {
            e->setEnabled(!text.isEmpty());
            if (text.isEmpty())
                Put(e, QString());
        }
        for (QPushButton* b : m_specialButtons)
            b->setEnabled(on);
        DataChanged();
    });
    for (QCheckBox* b : {cbTreeDefaultNormalMode, cbTreeDefaultLookupMode, CodeFilter, chkUpdatePath, CanSetupSelection,
                         DisableAddEdit, DisableMove})
        connect(b, &QCheckBox::clicked, this, [this] { DataChanged(); });
    for (QLineEdit* e : {ExtCondition, AllGroupsField, ByGroupsField})
        connect(e, &QLineEdit::textEdited, this, [this] { DataChanged(); });
    // valueChanged fires for values set in code as well, which is why PutView blocks the spin box
    // while filling it.
    connect(StartGroup, &QSpinBox::valueChanged, this, [this] { DataChanged(); });
    connect(SortTypeGroup, &QButtonGroup::idClicked, this, [this] { DataChanged(); });
    connect(FilterModeGroup, &QButtonGroup::idClicked, this, [this] { DataChanged(); });
}

// Points the page at a table and shows the first tree, or row -1 when there are none. The table is
// not copied and has to outlive its use here; with a null one ChooseSelfField does nothing.
void TTfTreePage::Load(bool readOnly, const TTblInfo* table, const QString& caption)
{
    m_ed.ReadOnly = readOnly;
    m_ed.Table = table;
    m_table = table;
    m_ed.Caption = caption;
    m_ed.Show(m_ed.Lines().isEmpty() ? -1 : 0);
    PutView();
}

void TTfTreePage::ShowTree(int row)
{
    m_ed.Show(row);
    PutView();
}

// Redraws the whole page from the editor: list, controls, enabled states and buttons. Text in the
// controls that was not read into the view is lost, so callers that want to keep it call ReadView
// first.
void TTfTreePage::PutView()
{
    m_tracking = false;
    const TTfTreeView& v = m_ed.V;
    {
        // Clearing and refilling the list moves its current row, which would otherwise start the
        // row handler and store half-filled controls.
        const QSignalBlocker block(lbTrees);
        lbTrees->clear();
        lbTrees->addItems(m_ed.Lines());
        lbTrees->setCurrentRow(m_ed.Current);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{eTreeName, cbTreeOff, cbTreeDefaultNormalMode,
                                                      cbTreeDefaultLookupMode, TreeMode, GrouppingMode, CodeFilter,
                                                      ExtCondition, AllGroupsField, ByGroupsField, StartGroup, SortType})
        SetControlEnabledLook(w, v.CommonEnabled && !m_ed.ReadOnly);
    Put(eTreeName, v.Name);
    Put(cbTreeOff, v.Off);
    Put(cbTreeDefaultNormalMode, v.DefaultNormal);
    Put(cbTreeDefaultLookupMode, v.DefaultLookup);
    SetIndex(TreeModeGroup, v.ModeIndex);
    TreePropBook->setCurrentIndex(v.ModeIndex + 1);
    SetIndex(GrouppingGroup, v.Mechanism);
    Put(CodeFilter, v.CodeFilter);
    // This must follow the loop above, which has already set CodeFilter by the common rule alone;
    // here the filter rule is added to it.
    CodeFilter->setEnabled(v.CommonEnabled && v.FilterControlsEnabled && !m_ed.ReadOnly);
    Put(ExtCondition, v.ExtCondition);
    Put(AllGroupsField, v.AllGroups);
    Put(ByGroupsField, v.ByGroups);
    {
        const QSignalBlocker block(StartGroup);
        // The view keeps the start group as text and the spin box needs a number. For an empty
        // text the box is cleared after setValue, so that ReadView gets an empty text back and not
        // "0".
        StartGroup->setValue(TfLeadingNumber(v.StartGroup));
        if (v.StartGroup.isEmpty())
            StartGroup->clear();
    }
    SetIndex(SortTypeGroup, v.CommonEnabled ? v.SortType : -1);
    Put(CodeFieldAliasSelf, v.CodeSelf);
    Put(GroupCodeFieldAliasSelf, v.GroupCodeSelf);
    Put(NameFieldAliasSelf, v.NameSelf);
    Put(TopGroupAliasSelf, v.TopSelf);
    Put(GroupIdentFieldAlias, v.GroupFlag);
    Put(FullPathFieldAlias, v.FullPath);
    Put(MsgFirstPart, v.DupMessage);
    Put(MsgSecondPart, v.GroupMessage);
    Put(chkUpdatePath, v.UpdatePath);
    {
        // With its signals blocked the edit's handler does not run, so the dependent edits and
        // buttons are enabled below by the same rule.
        const QSignalBlocker block(GroupTableAlias);
        GroupTableAlias->setText(v.GroupTable);
    }
    Put(GroupCodeFieldAliasSpecial, v.GroupCodeSpec);
    Put(TopGroupAliasSpecial, v.TopSpec);
    Put(CodeFieldAliasSpecial, v.CodeSpec);
    Put(GroupRefAlias, v.GroupRef);
    Put(NameFieldAliasSpecial, v.NameSpec);
    Put(edKindAlias, v.Kind);
    const bool groups = !v.GroupTable.isEmpty();
    for (QLineEdit* e : {CodeFieldAliasSpecial, GroupRefAlias, NameFieldAliasSpecial, TopGroupAliasSpecial, edKindAlias})
        e->setEnabled(groups);
    for (QPushButton* b : m_specialButtons)
        b->setEnabled(groups && !m_ed.ReadOnly);
    SetIndex(FilterModeGroup, v.FilterMode);
    FilterMode->setEnabled(v.FilterControlsEnabled && !m_ed.ReadOnly);
    Put(CanSetupSelection, v.CanSetupSelection);
    CanSetupSelection->setEnabled(v.FilterControlsEnabled && !m_ed.ReadOnly);
    Put(DisableAddEdit, v.BanAddEdit);
    Put(DisableMove, v.BanMove);
    TabSheet8->setEnabled(!m_ed.ReadOnly);
    UpdateButtons();
    // Tracking is switched on only after the last control is filled; from here on changes count as
    // the user's.
    m_tracking = true;
}

// Copies the controls into the editor's view without storing the tree; Store does that as a second
// step. With no current tree the view is left untouched.
void TTfTreePage::ReadView()
{
    TTfTreeView& v = m_ed.V;
    if (m_ed.Current < 0)
        return;
    v.Name = eTreeName->text();
    v.Off = cbTreeOff->isChecked();
    v.DefaultNormal = cbTreeDefaultNormalMode->isChecked();
    v.DefaultLookup = cbTreeDefaultLookupMode->isChecked();
    v.ModeIndex = TreeModeGroup->checkedId();
    v.Mechanism = GrouppingGroup->checkedId();
    v.CodeFilter = CodeFilter->isChecked();
    v.ExtCondition = ExtCondition->text();
    v.AllGroups = AllGroupsField->text();
    v.ByGroups = ByGroupsField->text();
    v.StartGroup = StartGroup->text();
    // PutView leaves the sort type without a choice when the common controls are disabled. A
    // missing choice is read as 1, so checkedId() -1 becomes 1 while 0 stays 0.
    v.SortType = SortTypeGroup->checkedId() < 0 ? 1 : SortTypeGroup->checkedId();
    v.CodeSelf = CodeFieldAliasSelf->text();
    v.GroupCodeSelf = GroupCodeFieldAliasSelf->text();
    v.NameSelf = NameFieldAliasSelf->text();
    v.TopSelf = TopGroupAliasSelf->text();
    v.GroupFlag = GroupIdentFieldAlias->text();
    v.FullPath = FullPathFieldAlias->text();
    v.DupMessage = MsgFirstPart->text();
    v.GroupMessage = MsgSecondPart->text();
    v.UpdatePath = chkUpdatePath->isChecked();
    v.GroupTable = GroupTableAlias->text();
    v.GroupCodeSpec = GroupCodeFieldAliasSpecial->text();
    v.TopSpec = TopGroupAliasSpecial->text();
    v.CodeSpec = CodeFieldAliasSpecial->text();
    v.GroupRef = GroupRefAlias->text();
    v.NameSpec = NameFieldAliasSpecial->text();
    v.Kind = edKindAlias->text();
    v.FilterMode = FilterModeGroup->checkedId();
    v.CanSetupSelection = CanSetupSelection->isChecked();
    v.BanAddEdit = DisableAddEdit->isChecked();
    v.BanMove = DisableMove->isChecked();
}

// Writes the controls into the current tree. On a read-only page it stops before even the view is
// touched.
void TTfTreePage::Store()
{
    if (m_ed.ReadOnly)
        return;
    ReadView();
    m_ed.Store();
}

// The editor decides which commands are possible; this only carries its answer to the buttons. It
// runs after each redraw and each stored edit, as both can change that answer.
void TTfTreePage::UpdateButtons()
{
    const TTfTreeButtons b = m_ed.Buttons();
    bNewTree->setEnabled(b.New);
    bDelTree->setEnabled(b.Del);
    bDelAllTrees->setEnabled(b.DelAll);
    bTreeItemUp->setEnabled(b.Up);
    bTreeItemDown->setEnabled(b.Down);
    bTreeDuplicate->setEnabled(b.Duplicate);
    bTreeCopyFrom->setEnabled(b.CopyFrom);
}

// The common end of the user's edits. The tree is stored before OnModified is called, so a
// listener finds the new values in place; OnModified may be left unset.
void TTfTreePage::DataChanged()
{
    if (!m_tracking)
        return;
    Store();
    UpdateButtons();
    if (OnModified)
        OnModified();
}

// Checks the controls as they stand and returns true when the tree may be left. On a fault it
// shows the message, moves to the field concerned and returns false. The switch to the second tab
// passes generalOnly, while leaving a tree asks for the full check.
bool TTfTreePage::Check(bool generalOnly)
{
    // The "&Удалить" button takes the tree away: nothing to check.
    if (bDelTree->hasFocus())
        return true;
    ReadView();
    const TTfEditFault f = m_ed.Check(generalOnly);
    // The editor may change the name during the check, so the edit is filled again from the view,
    // whatever the outcome.
    Put(eTreeName, m_ed.V.Name);
    if (!f)
        return true;
    // Warning and Focus are read from the editor after its Check: the first picks the icon, the
    // second the field to go to.
    ShowOwnedMessageBox(window(), f.Text, f.Caption, MB_OK | (m_ed.Warning ? MB_ICONEXCLAMATION : MB_ICONHAND));
    Focus(m_ed.Focus);
    return false;
}

void TTfTreePage::Focus(TTfTreeFocus focus)
{
    QWidget* edit = nullptr;
    switch (focus) {
    case TTfTreeFocus::Name: edit = eTreeName; break;
    case TTfTreeFocus::CodeSelf: edit = CodeFieldAliasSelf; break;
    case TTfTreeFocus::GroupCodeSelf: edit = GroupCodeFieldAliasSelf; break;
    case TTfTreeFocus::NameSelf: edit = NameFieldAliasSelf; break;
    case TTfTreeFocus::GroupFlag: edit = GroupIdentFieldAlias; break;
    case TTfTreeFocus::FullPath: edit = FullPathFieldAlias; break;
    case TTfTreeFocus::GroupCodeSpec: edit = GroupCodeFieldAliasSpecial; break;
    case TTfTreeFocus::GroupTable: edit = GroupTableAlias; break;
    case TTfTreeFocus::NameSpec: edit = NameFieldAliasSpecial; break;
    case TTfTreeFocus::CodeSpec: edit = CodeFieldAliasSpecial; break;
    case TTfTreeFocus::GroupRef: edit = GroupRefAlias; break;
    case TTfTreeFocus::Kind: edit = edKindAlias; break;
    default: return;
    }
    // Opening the settings tab would start another Check through currentChanged and could show a
    // second message, so the tab widget is silenced. The tab is changed before setFocus, as the
    // field has to be on the visible page to take the focus.
    const QSignalBlocker block(pcTrees);
    pcTrees->setCurrentWidget(focus == TTfTreeFocus::Name ? tsTreeCommon : TabSheet8);
    edit->setFocus();
}

// Lets the user pick a field of the table given to Load and puts its alias into the edit. A
// cancelled choice or an unchanged text stores nothing.
void TTfTreePage::ChooseSelfField(QLineEdit* edit)
{
    if (!m_table)
        return;
    const QString old = edit->text();
    // GroupCodeFieldAliasSpecial is the one edit that gathers a list: with "A;B" in it, choosing C
    // gives "A;B;C", while another edit holding A would get just C. Such a list is no single
    // alias, so the chooser is given an empty name for it.
    const bool list = edit == GroupCodeFieldAliasSpecial;
    // Tracking is off while the chooser is open and comes back before the result is looked at, so
    // a cancelled choice does not leave the page deaf to edits.
    m_tracking = false;
    const TTblField* field = SelectTableField(*m_table, this, list ? QString() : old);
    m_tracking = true;
    if (!field)
        return;
    // The group code fields gather a list; the others take the chosen field.
    const QString text = list && !old.trimmed().isEmpty() ? old + QLatin1Char(';') + field->Alias : field->Alias;
    if (text == old)
        return;
    Put(edit, text);
    DataChanged();
}

// Lets the user pick a field of the group table. Its description is loaded for this one choice,
// and a name without a description, the empty name included, ends in a message.
void TTfTreePage::ChooseGroupField(QLineEdit* edit)
{
    const QString alias = GroupTableAlias->text().trimmed();
    const TTblItemPtr item = alias.isEmpty() ? nullptr : m_tables.FindItem(alias);
    if (!item) {
        ShowOwnedMessageBox(window(), QStringLiteral("Нет описания таблицы '%1'").arg(alias), QStringLiteral("Ошибка"),
                            MB_OK | MB_ICONHAND);
        return;
    }
    try {
        TTblInfo groups;
        m_tables.LoadTblInfo(alias, groups, 0);
        m_tracking = false;
        const TTblField* field = SelectTableField(groups, this, edit->text());
        m_tracking = true;
        if (!field)
            return;
        // The alias goes into the edit while the loaded description still exists. Put is silent,
        // so DataChanged has to be called separately.
        Put(edit, field->Alias);
        DataChanged();
    } catch (const std::exception& e) {
        // An exception can skip the line that turns tracking on again, and without this later
        // edits would no longer be stored.
        m_tracking = true;
        ShowExceptionMessage(this, &e);
    }
}

// Choosing the table already entered, or cancelling, leaves the fields alone.
void TTfTreePage::ChooseGroupTable()
{
    const TTblItemPtr chosen = m_tables.SelectTable(this, QString(), GroupTableAlias->text().trimmed());
    if (!chosen || chosen->TblInfo->Alias == GroupTableAlias->text())
        return;
    // Both calls run the edit's textChanged handler. Going from table A to B, the first drops the
    // fields chosen from A and the second enables the emptied edits for B; setting B at once would
    // keep A's field names.
    GroupTableAlias->setText(QString()); // empties the group table's fields
    GroupTableAlias->setText(chosen->TblInfo->Alias);
}
