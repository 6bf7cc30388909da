/*
 * Pairs the fields of a table's new structure with those of an old one and starts the
 * restructuring. Prepare takes the new structure from the table description and picks the old
 * name, ClickOldName reads that source and proposes pairs, and the user then changes them in
 * m_map. ShowLists copies the map into item roles, from which the row delegate paints the marks.
 * OkBtnClick passes the map to RestructureTableData and accepts only if nothing was thrown.
 * Prepare must return true before the dialog is run. The end of the code registers this dialog,
 * the table editor and the table master as services.
 */
#include "tableswin/TblRestructForm.h"

#include "common/MessageBox.h"
#include "common/Version.h"
#include "commonwin/Help.h"
#include "commonwin/WindowPlacement.h"
#include "configbase/TblInfoBase.h"
#include "database/ConfigVersion.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tableswin/TblListForm.h"
#include "tableswin/TblEditForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Both roles are set in ShowLists and read by the delegate; an item without the data reads as 0 or
// false, that is, unmarked.
constexpr int kRoleMarker = Qt::UserRole + 1;  // 0 none, 1 red, 2 blue
constexpr int kRoleUsed = Qt::UserRole + 2;    // the source's check mark

// The rows' markers: a red or blue mark before the text, a check mark at
// the right end of a used source column.
class TRestructRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text removed, the style draws just the background, selection and focus across
        // the full row. The text is drawn by hand below, clear of the marks at both ends.
        opt.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        painter->save();
        const QRect r = option.rect;
        const int marker = index.data(kRoleMarker).toInt();
        if (marker != 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(marker == 1 ? QColor(Qt::red) : QColor(Qt::blue));
            // An 8 by 9 block centred in the row: in a row 19 high it starts 5 pixels down.
            painter->drawRect(QRect(r.left() + 1, r.top() + (r.height() - 9) / 2, 8, 9));
        }
        // The style no longer colours the text, so the selected state must be handled here to keep
        // it readable on the highlight.
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        painter->drawText(r.adjusted(11, 1, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (index.data(kRoleUsed).toBool())
            painter->drawText(QRect(r.right() - 13, r.top(), 12, r.height()), Qt::AlignCenter, QStringLiteral("✓"));
        painter->restore();
    }
};

QString StatusText(qsizetype rows, int marked)
{
    return QStringLiteral("Полей: %1   Отмечено: %2").arg(rows).arg(marked);
}

}  // namespace

TTblRestructForm::TTblRestructForm(QWidget* owner) : QDialog(owner)
{
    // OkBtnClick reaches the version marks only through these two members, so assigning others
    // changes where the marks are read and written.
    ReadVersionMark = [](int record) { return DecodeVer(record); };
    WriteVersionMark = [](int version, int record) { EncodeVer(version, record); };

    auto* root = new QVBoxLayout(this);
    Pages = new QTabWidget;
    root->addWidget(Pages, 1);

    auto* namePage = new QWidget;
    auto* nameForm = new QFormLayout(namePage);
    DbAliasEdit = new QLineEdit;
    DbAliasEdit->setReadOnly(true);
    OldNameCmb = new QComboBox;
    NewNameEdit = new QLineEdit;
    nameForm->addRow(QStringLiteral("База данных:"), DbAliasEdit);
    nameForm->addRow(QStringLiteral("Старое имя:"), OldNameCmb);
    nameForm->addRow(QStringLiteral("Новое имя:"), NewNameEdit);
    Pages->addTab(namePage, QStringLiteral("Имя таблицы в базе данных"));

    auto* mapPage = new QWidget;
    auto* mapRow = new QHBoxLayout(mapPage);
    // The list and status label are passed as references to the member pointers, which the lambda
    // fills in. Each call adds a column to the right, so the order of the two calls puts the new
    // structure at the left.
    auto makeList = [mapRow, this](const QString& caption, QListWidget*& list, QLabel*& status) {
        auto* column = new QVBoxLayout;
        auto* label = new QLabel(caption);
        list = new QListWidget;
        list->setItemDelegate(new TRestructRowDelegate(list));
        list->installEventFilter(this);
        label->setBuddy(list);
        status = new QLabel;
        status->setFrameShape(QFrame::StyledPanel);
        column->addWidget(label);
        column->addWidget(list, 1);
        column->addWidget(status);
        mapRow->addLayout(column);
        return label;
    };
    makeList(QStringLiteral("Новая структура:"), DstFieldsList, DstStatusBar);
    QLabel* srcLabel = makeList(QStringLiteral("Старая структура:"), SrcFieldsList, SrcStatusBar);
    Pages->addTab(mapPage, QStringLiteral("Соответствие полей"));

    MoveDataChk = new QCheckBox(QStringLiteral("перенести данные в новую структуру"));
    MoveDataChk->setChecked(true);
    root->addWidget(MoveDataChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("&Выполнить"));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    HelpBtn = new QPushButton(QStringLiteral("&Справка"));
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) {
        // With neither a default nor an auto-default button, Return in the name field doesn't
        // start the restructuring.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    resize(560, 420);

    connect(OkBtn, &QPushButton::clicked, this, &TTblRestructForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTblRestructForm::HelpBtnClick);
    // Emitted only for a choice by the user; Prepare sets the index in code and therefore calls
    // ClickOldName itself.
    connect(OldNameCmb, &QComboBox::activated, this, [this] {
        m_userChose = true;
        ClickOldName();
    });
    connect(MoveDataChk, &QCheckBox::clicked, this, &TTblRestructForm::MoveDataChkClick);
    // Also emitted when code moves the row, so ShowLists blocks the signal while it refills the
    // list.
    connect(DstFieldsList, &QListWidget::currentRowChanged, this, &TTblRestructForm::SelectDstField);
    connect(SrcFieldsList, &QListWidget::itemDoubleClicked, this, &TTblRestructForm::SelectSrcField);
    connect(MoveDataChk, &QCheckBox::toggled, srcLabel, &QWidget::setEnabled);
}

TTblRestructForm::~TTblRestructForm() = default;

// Fills the form for one table. False means that no wanted name was found and the dialog must not
// be shown. The table is kept by pointer and used again in OkBtnClick, so it must outlive the
// form.
bool TTblRestructForm::Prepare(TXTable& table, int mode)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on both returns and on an exception. Override cursors are
    // stacked, so the pair set in ClickOldName nests inside this one.
    struct TRestore {
        ~TRestore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    FTable = &table;
    FTblInfo = table.GetTblInfo();
    setWindowTitle(QStringLiteral("Изменение структуры таблицы:  %1").arg(FTblInfo->Alias));
    WidenToTitle(this);
    DbAliasEdit->setText(FTblInfo->DbAlias);
    NewNameEdit->setText(FTblInfo->TableName);
    m_map.DestFields.clear();
    m_destAliases.clear();
    // DestFields and m_destAliases are filled in step: the same index in both means the same
    // field, and it is also the row in the destination list.
    for (int i = 0; i < FTblInfo->Fields.Count(); ++i) {
        const TTblField* field = FTblInfo->Fields.GetItem(i);
        m_map.DestFields << field->FieldName.trimmed();
        m_destAliases << field->Alias;
    }
    OldNameCmb->clear();
    OldNameCmb->addItems(TTblRestruct::TableNames(table));
    m_map.SourceFields.clear();
    m_map.ClearMap();
    OkBtn->setEnabled(false);
    FMode = mode;
    FWantedName = TTblRestruct::WantedName(table, mode);
    if (FWantedName.isEmpty())
        return false;
    int found = -1;
    // Compares without regard to case or outer blanks, from the end, so the last of several equal
    // names wins. With no match the index is -1, which ClickOldName takes as having no source
    // table.
    for (int i = OldNameCmb->count() - 1; i >= 0 && found < 0; --i)
        if (OldNameCmb->itemText(i).trimmed().compare(FWantedName, Qt::CaseInsensitive) == 0)
            found = i;
    OldNameCmb->setCurrentIndex(found);
    ClickOldName();
    m_userChose = false;
    return true;
}

void TTblRestructForm::ShowError(const QString& text)
{
    QApplication::beep();
    ShowOwnedMessageBox(this, text, QString(), MB_ICONHAND);
}

void TTblRestructForm::ClickOldName()
{
    // Nothing can be read before Prepare has set the table.
    if (!FTable)
        return;
    if (OldNameCmb->currentIndex() < 0) {
        m_map.SourceTable.clear();
    } else {
        m_map.SourceTable = OldNameCmb->currentText().trimmed();
    }
    // Without moving data no field pairs are needed, so the source isn't read and the button is
    // enabled at once.
    if (!MoveDataChk->isChecked()) {
        OkBtn->setEnabled(true);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (m_map.SourceTable.isEmpty()) {
            m_map.SourceFields.clear();
            m_map.ClearMap();
        } else {
            m_map.ReadSource(*FTable, m_map.SourceTable);
            // Runs after ReadSource, since the pairs are sought among the fields just read.
            m_map.MapByNameThenAlias(m_destAliases);
        }
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        // Restored before the message, so that the box doesn't open under the wait cursor set
        // above. The lists are still redrawn, to match what the failed read left in the map.
        QGuiApplication::restoreOverrideCursor();
        ShowLists();
        OkBtn->setEnabled(false);
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowLists();
    if (DstFieldsList->count() > 0) {
        DstFieldsList->setCurrentRow(0);
        // Called directly because setCurrentRow emits nothing when row 0 is already current, as it
        // can be after a second choice of table.
        SelectDstField();
    }
    // Moving data needs at least one pair.
    OkBtn->setEnabled(m_map.MappedCount() > 0);
    UpdateStatus();
}

// Rebuilds both lists from m_map, so marks from an earlier state vanish with their items.
void TTblRestructForm::ShowLists()
{
    const int dst = DstFieldsList->currentRow();
    {
        // Without the block, clearing the list or restoring its row would call SelectDstField,
        // which calls ShowLists again.
        const QSignalBlocker block(DstFieldsList);
        DstFieldsList->clear();
        DstFieldsList->addItems(m_map.DestFields);
        DstFieldsList->setCurrentRow(dst);
    }
    const int src = SrcFieldsList->currentRow();
    SrcFieldsList->clear();
    SrcFieldsList->addItems(m_map.SourceFields);
    // A shorter source may no longer have the old row: row 7 with 5 fields becomes -1, no
    // selection.
    SrcFieldsList->setCurrentRow(src < SrcFieldsList->count() ? src : -1);
    // FieldMap holds the source row for each destination row, negative for none. With {2, -1, 0}
    // and row 0 current, row 0 gets 1 (red), row 1 stays unmarked and row 2 gets 2 (blue).
    for (int d = 0; d < DstFieldsList->count(); ++d)
        if (size_t(d) < m_map.FieldMap.size() && m_map.FieldMap[size_t(d)] >= 0)
            DstFieldsList->item(d)->setData(kRoleMarker, DstFieldsList->currentRow() == d ? 1 : 2);
    for (int s = 0; s < SrcFieldsList->count(); ++s) {
        SrcFieldsList->item(s)->setData(kRoleUsed, size_t(s) < m_map.SourceUsage.size() &&
                                                       m_map.SourceUsage[size_t(s)] > 0);
        // Red goes to the partner of the current destination field, which need not be the selected
        // source row.
        SrcFieldsList->item(s)->setData(kRoleMarker, s == m_currentSource ? 1 : 0);
    }
    UpdateStatus();
}

void TTblRestructForm::UpdateStatus()
{
    DstStatusBar->setText(StatusText(DstFieldsList->count(), m_map.MappedCount()));
    // Blank while no source fields are known, instead of a count of zero.
    SrcStatusBar->setText(m_map.SourceFields.isEmpty() ? QString()
                                                       : StatusText(m_map.SourceFields.size(), m_map.UsedSourceCount()));
}

void TTblRestructForm::MoveDataChkClick()
{
    SrcFieldsList->setEnabled(MoveDataChk->isChecked());
    // Switching the option on reads the source again and proposes pairs afresh; pairs made by hand
    // before it was switched off don't come back.
    if (MoveDataChk->isChecked()) {
        ClickOldName();
        return;
    }
    m_map.ClearMap();
    m_currentSource = -1;
    ShowLists();
    // Without data to move, a chosen old name is enough.
    OkBtn->setEnabled(OldNameCmb->currentIndex() >= 0);
}

void TTblRestructForm::SelectDstField()
{
    const int d = DstFieldsList->currentRow();
    // Without a destination row or source fields there is no partner to show.
    if (d < 0 || SrcFieldsList->count() == 0)
        return;
    m_currentSource = size_t(d) < m_map.FieldMap.size() ? m_map.FieldMap[size_t(d)] : -1;
    ShowLists();
    // An unpaired field leaves the source row where it was, ready to be paired with it.
    if (m_currentSource >= 0)
        SrcFieldsList->setCurrentRow(m_currentSource);
}

void TTblRestructForm::SelectSrcField()
{
    const int d = DstFieldsList->currentRow();
    const int s = SrcFieldsList->currentRow();
    if (d < 0 || s < 0)
        return;
    m_map.Pair(d, s);
    // Read back from the map and not taken from s, so the red mark shows what Pair actually
    // stored.
    m_currentSource = m_map.FieldMap[size_t(d)];
    if (m_currentSource >= 0)
        OkBtn->setEnabled(true);
    ShowLists();
}

bool TTblRestructForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys handled here return true and go no further, so the list and the tab widget around it
    // don't act on them as well.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrlTab = key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier);
        if (watched == DstFieldsList) {
            if (key->key() == Qt::Key_Delete) {
                m_map.Unpair(DstFieldsList->currentRow());
                // The current field has just lost its partner, so no source row may stay red.
                m_currentSource = -1;
                ShowLists();
                return true;
            }
            if (ctrlTab) {
                SrcFieldsList->setFocus();
                return true;
            }
        } else if (watched == SrcFieldsList) {
            if (ctrlTab) {
                DstFieldsList->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                SelectSrcField();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTblRestructForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (OkBtn->isEnabled())
        OkBtn->setFocus();
    m_userChose = false;
}

void TTblRestructForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTblRestructForm::HelpBtnClick()
{
    OpenHtmlHelp(this, QStringLiteral("../help/Talvek2.chm"), 15, 10);
}

void TTblRestructForm::OkBtnClick()
{
    if (!FTable)
        return;
    TServerStoredObject* server = FTable->Server();
    bool versionAsked = false;
    int version = 0;
    // The question concerns only the one database alias compared here, and only when the caller
    // asked for the check.
    if (FCheckVersion && FTblInfo->DbAlias.compare(QLatin1String("TALVEK"), Qt::CaseInsensitive) == 0) {
        const QString text = ProgramVersionText();
        version = ParseVersion(text);
        // Asks only if both marks are below the program's version. For version 5, marks 3 and 4
        // bring up the question; 3 and 5 don't. A refusal returns before anything is changed.
        if (ReadVersionMark(1) < version && ReadVersionMark(2) < version) {
            if (ShowOwnedMessageBox(this,
                                    QStringLiteral("После реструктуризации таблицы работа с базой данных в полном "
                                                   "объеме\nбудет возможна только с помощью программы версии не "
                                                   "ниже ") +
                                        text + QStringLiteral(".\n\nОсуществить реструктуризацию таблицы ?"),
                                    QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            versionAsked = true;
        }
    }
    try {
        // Stands before the name check and the restructuring, so an exception from it reaches the
        // handler with the table not yet touched.
        CheckAllSourceFieldsUsed(m_map.SourceFields, m_map.SourceUsage, true);
        const QString newName = NewNameEdit->text().trimmed();
        // Outer blanks are trimmed first, so a name made up of blanks also counts as missing.
        if (newName.isEmpty())
            throw Exception(QStringLiteral("Не задано имя таблицы"));
        // The server object may be null. The new name is set before RestructureTableData is
        // called.
        if (server)
            server->WorkTableName = newName;
        RestructureTableData(*FTable, nullptr, m_map.DestFields, m_map.SourceFields, m_map.SourceTable,
                             m_map.FieldMap, MoveDataChk->isChecked(), FMode, true);
        // Written only after the restructuring has returned, so a failure leaves the version mark
        // unchanged.
        if (versionAsked)
            WriteVersionMark(version, 1);
    } catch (const std::exception& e) {
        // Takes the progress display away before the error box opens. The dialog stays open, so
        // the user can correct the input and try again.
        if (server)
            server->ShowProgress(false);
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

namespace {

class TRestructDialogService : public ITableRestructDialog {
public:
    bool Run(TXTable& table, bool versionWarning, int tempAnswer) override
    {
        TTblRestructForm form(QApplication::activeWindow());
        // Must be set before exec, as OkBtnClick reads it.
        form.FCheckVersion = versionWarning;
        // A failed Prepare gives the caller the same false as a cancelled dialog.
        if (!form.Prepare(table, tempAnswer))
            return false;
        return form.exec() == QDialog::Accepted;
    }
};
TRestructDialogService g_restructDialog;

class TTableEditorService : public ITableEditorWindow {
public:
    bool Edit(TTblMan& man, QObject* owner, TTblInfo& info, const QStringList& databases, bool readOnly) override
    {
        // An owner that isn't a widget becomes null in the cast, and the editor then gets no
        // parent window.
        return EditTblInfoInWindow(man, info, databases, readOnly, qobject_cast<QWidget*>(owner));
    }
};
TTableEditorService g_tableEditor;

}  // namespace

// The services are static objects in this unit, so the registered pointers stay valid until they
// are released.
void RegisterTableEditorWindows()
{
    TService<ITableRestructDialog>::Register(&g_restructDialog);
    TService<ITableEditorWindow>::Register(&g_tableEditor);
    RegisterTableMasterWindow();
}

// Takes back what RegisterTableEditorWindows set up, the table master included.
void ReleaseTableEditorWindows()
{
    TService<ITableRestructDialog>::Unregister(&g_restructDialog);
    TService<ITableEditorWindow>::Unregister(&g_tableEditor);
    ReleaseTableMasterWindow();
}
