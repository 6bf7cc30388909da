/*
 * Runs the CSV export dialog: a file name, a list of fields with editable header names and ticks,
 * and saved sets of field choices. The rows live in m_export; FillList copies them into the list
 * widget and ReadRows copies the edits back, so a change to m_export.Rows has to be followed by
 * FillList, and an export or save preceded by ReadRows. A flag and signal blockers keep changes
 * made by code from being taken for the user's. TfrmExp derives from this class and reuses its
 * widgets, layout and field sets.
 */
#include "exchangewin/FrmExpCsv.h"

#include "common/MessageBox.h"
#include "configbase/TblInfoBase.h"
#include "controls/GetListView.h"
#include "platform/Exception.h"
#include "platform/ProgramLocale.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// RowRole holds the item's index in m_export.Rows; the other two hold the texts the delegate
// paints in the second and third columns.
constexpr int RowRole = Qt::UserRole;
constexpr int SourceRole = Qt::UserRole + 1;
constexpr int TypeRole = Qt::UserRole + 2;
// The list shows three columns: the editable header name with its tick, the
// name in the source and the type, as wide as the dialog's columns.
class TColumnsDelegate : public QStyledItemDelegate {
public:
    // The widths are kept by reference, so when FitColumns changes the dialog's array the next
    // paint uses the new values. The array must exist for as long as the delegate paints.
    TColumnsDelegate(const std::array<int, 3>& widths, QObject* parent)
        : QStyledItemDelegate(parent), m_widths(widths)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem first(option);
        initStyleOption(&first, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        // The highlight is filled over the whole row here, because the style below is given only
        // the first column's width and would leave the rest unmarked.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        first.rect.setWidth(m_widths[0]);
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &first, painter, widget);
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                               : option.palette.text().color());
        int x = option.rect.left() + m_widths[0];
        for (int role : {SourceRole, TypeRole}) {
            const int width = m_widths[role == SourceRole ? 1 : 2];
            // The text keeps 4 pixels free on both sides, so a column of 160 has 152 for it;
            // longer text is cut with an ellipsis.
            const QRect cell(x + 4, option.rect.top(), width - 8, option.rect.height());
            painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft,
                              option.fontMetrics.elidedText(index.data(role).toString(), Qt::ElideRight, cell.width()));
            x += width;
        }
        painter->restore();
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        // An editor over the full row would hide the source name and the type. The rectangle is
        // narrowed to the first column, and the style then gives its text part, which leaves the
        // tick box uncovered.
        QStyleOptionViewItem first(option);
        initStyleOption(&first, index);
        first.rect.setWidth(m_widths[0]);
        const QWidget* widget = option.widget;
        const QRect text = widget ? widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &first, widget)
                                  : first.rect;
        editor->setGeometry(text);
    }

private:
    const std::array<int, 3>& m_widths;
};

// The file-name part of a path and its extension with the dot ("" when
// the name has no dot: "out." gives ".").
QString FileNamePart(const QString& path)
{
    // Without a separator both searches give -1 and mid(0) returns the whole text. In
    // "out/list.csv" the slash is at 3, so mid(4) gives "list.csv".
    const int slash = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return path.mid(slash + 1);
}

QString FileExtension(const QString& path)
{
    // The folder is cut off first so that its dots do not count: "data.v1/list" has no extension.
    const QString name = FileNamePart(path);
    const int dot = int(name.lastIndexOf(u'.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QLabel* HeaderLabel(const QString& text, int width, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return label;
}

}  // namespace

// Builds the widgets and connections but loads no data; Prepare does that. TfrmExp relies on the
// result: it finds rows by the widgets in them, looks for the label text "Файл:", and counts on
// the button row and the status bar being the last two items.
TfrmExpCSV::TfrmExpCSV(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Экспорт в CSV"));
    setObjectName(QStringLiteral("frmExpCSV"));
    Locale = CsvLocaleOf(ProgramLocale());

    auto* root = new QVBoxLayout(this);
    capt = new QCheckBox(QStringLiteral("Включать названия полей"), this);
    root->addWidget(capt);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл:"), this));
    deTable = new QLineEdit(this);
    deTableButton = new QToolButton(this);
    deTableButton->setText(QStringLiteral("..."));
    fileRow->addWidget(deTable, 1);
    fileRow->addWidget(deTableButton);
    root->addLayout(fileRow);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("Настройки полей:"), this));
    cbFieldsConfig = new QComboBox(this);
    cbFieldsConfig->setMinimumWidth(160);
    bSaveFields = new QPushButton(QStringLiteral("Сохранить..."), this);
    bDeleteFields = new QPushButton(QStringLiteral("Удалить..."), this);
    cbDefaultFields = new QCheckBox(QStringLiteral("По умолчанию"), this);
    settingsRow->addWidget(cbFieldsConfig, 1);
    settingsRow->addWidget(bSaveFields);
    settingsRow->addWidget(bDeleteFields);
    settingsRow->addWidget(cbDefaultFields);
    root->addLayout(settingsRow);

    auto* header = new QHBoxLayout;
    // No gaps between the heads, so their edges line up with the columns the delegate paints from
    // the same widths.
    header->setSpacing(0);
    // The name the file's header line gives the column.
    m_columnHeads = {HeaderLabel(QStringLiteral("Имя в CSV"), m_columnWidths[0], this),
                     HeaderLabel(QStringLiteral("Имя в источнике"), m_columnWidths[1], this),
                     HeaderLabel(QStringLiteral("Тип/подтип"), m_columnWidths[2], this)};
    for (QLabel* head : m_columnHeads)
        header->addWidget(head);
    header->addStretch();
    root->addLayout(header);
    lvExportFields = new TGetListView(this);
    lvExportFields->setItemDelegate(new TColumnsDelegate(m_columnWidths, lvExportFields));
    lvExportFields->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::DoubleClicked);
    lvExportFields->setMinimumSize(m_columnWidths[0] + m_columnWidths[1] + m_columnWidths[2] + 24, 220);
    root->addWidget(lvExportFields, 1);

    auto* marks = new QHBoxLayout;
    bSelectAll = new QPushButton(QStringLiteral("Отметить все"), this);
    bDeselectAll = new QPushButton(QStringLiteral("Снять все отметки"), this);
    marks->addWidget(bSelectAll);
    marks->addWidget(bDeselectAll);
    marks->addStretch();
    root->addLayout(marks);

    auto* describe = new QHBoxLayout;
    describe->addWidget(new QLabel(QStringLiteral("Описание:"), this));
    lDescr = new QLabel(this);
    describe->addWidget(lDescr, 1);
    root->addLayout(describe);

    auto* buttons = new QHBoxLayout;
    lCodePage = new QLabel(QStringLiteral("Кодировка файла: Кириллица Windows (CP1251)"), this);
    lCodePage->setObjectName(QStringLiteral("lCodePage"));
    buttons->addWidget(lCodePage);
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("&Выполнить"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отменить"), this);
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);
    sbExportNew = new QStatusBar(this);
    sbExportNew->setSizeGripEnabled(false);
    root->addWidget(sbExportNew);

    // Enter belongs to the file edit: no button takes it as the default.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmExpCSV::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(deTableButton, &QToolButton::clicked, this, &TfrmExpCSV::deTableButtonClick);
    connect(deTable, &QLineEdit::returnPressed, this, &TfrmExpCSV::deTableReturnPressed);
    connect(bSelectAll, &QPushButton::clicked, this, &TfrmExpCSV::bSelectAllClick);
    connect(bDeselectAll, &QPushButton::clicked, this, &TfrmExpCSV::bDeselectAllClick);
    connect(bSaveFields, &QPushButton::clicked, this, &TfrmExpCSV::bSaveFieldsClick);
    connect(bDeleteFields, &QPushButton::clicked, this, &TfrmExpCSV::bDeleteFieldsClick);
    connect(cbFieldsConfig, &QComboBox::currentIndexChanged, this, &TfrmExpCSV::cbFieldsConfigChange);
    // clicked is not emitted by setChecked, so the default name is written on the user's click and
    // not when code changes the tick.
    connect(cbDefaultFields, &QCheckBox::clicked, this, &TfrmExpCSV::cbDefaultFieldsClick);
    connect(lvExportFields, &QListWidget::itemChanged, this, &TfrmExpCSV::ItemChanged);
    // The item is null when the list loses its current item, as it can in FillList's clear(). Row
    // -1 then empties the description, and a row without a Field is treated the same way.
    connect(lvExportFields, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        const int row = item ? item->data(RowRole).toInt() : -1;
        const TTblField* field = row >= 0 ? m_export.Rows[size_t(row)].Field : nullptr;
        lDescr->setText(field ? field->Caption : QString());
        UpdateStatus();
    });
}

// m_export.Prepare comes first, since the file name, the rows and the saved sets are all read from
// m_export. LoadSettingsList may apply the default set and fill the list a second time.
// UpdateButtons covers the case where it returns early with no set selected.
void TfrmExpCSV::Prepare(TXTable* dataSet)
{
    m_export.Prepare(dataSet);
    deTable->setText(m_export.FileName);
    FillList();
    LoadSettingsList();
    UpdateButtons();
}

void TfrmExpCSV::FillList()
{
    // While the flag is set, ItemChanged does not read the half-filled list back into the rows it
    // is being filled from.
    m_filling = true;
    lvExportFields->clear();
    for (size_t i = 0; i < m_export.Rows.size(); ++i) {
        const TCsvExportRow& row = m_export.Rows[i];
        auto* item = new QListWidgetItem(row.Caption);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(row.Checked ? Qt::Checked : Qt::Unchecked);
        // This index ties the item to its row; ReadRows and CurrentExportRow go by it and not by
        // the item's place in the list.
        item->setData(RowRole, int(i));
        item->setData(SourceRole, row.PhysicalName);
        item->setData(TypeRole, row.TypeText);
        lvExportFields->addItem(item);
    }
    m_filling = false;
    FitColumns();
    UpdateStatus();
}

// Fits the second and third columns to their longest text, with 160 and 150 pixels as the least;
// the first keeps its width. The 12 pixels added cover the delegate's 8 pixels of margin with 4 to
// spare: a name 170 wide gives a column of 182 and a text cell of 174. Starting from the least
// width each time lets columns shrink again.
void TfrmExpCSV::FitColumns()
{
    const QFontMetrics metrics(lvExportFields->font());
    int source = 160, type = 150;
    for (const TCsvExportRow& row : m_export.Rows) {
        source = std::max(source, metrics.horizontalAdvance(row.PhysicalName) + 12);
        type = std::max(type, metrics.horizontalAdvance(row.TypeText) + 12);
    }
    if (source == m_columnWidths[1] && type == m_columnWidths[2])
        return;
    m_columnWidths[1] = source;
    m_columnWidths[2] = type;
    // Changing the array does not redraw anything by itself: the heads are resized, the list gets
    // a new minimum width, and the viewport is repainted so that the delegate uses the new widths.
    for (size_t i = 0; i < m_columnHeads.size(); ++i)
        m_columnHeads[i]->setFixedWidth(m_columnWidths[i]);
    const int wanted = m_columnWidths[0] + m_columnWidths[1] + m_columnWidths[2] + 24;
    lvExportFields->setMinimumWidth(wanted);
    lvExportFields->viewport()->update();
}

// Gives -1 without a current item, otherwise an index into m_export.Rows. Callers must test for -1
// before using it.
int TfrmExpCSV::CurrentExportRow() const
{
    const QListWidgetItem* item = lvExportFields->currentItem();
    return item ? item->data(RowRole).toInt() : -1;
}

// Rows are addressed through RowRole, so the list must have been filled from the present rows.
// Running this between a change of m_export.Rows and FillList would write the old names and ticks
// back over them.
void TfrmExpCSV::ReadRows()
{
    for (int i = 0; i < lvExportFields->count(); ++i) {
        const QListWidgetItem* item = lvExportFields->item(i);
        TCsvExportRow& row = m_export.Rows[size_t(item->data(RowRole).toInt())];
        row.Caption = item->text();
        row.Checked = item->checkState() == Qt::Checked;
    }
}

void TfrmExpCSV::ItemChanged(QListWidgetItem*)
{
    if (m_filling)
        return;
    // Must come before UpdateStatus, which counts the ticks in the rows and not in the list.
    ReadRows();
    UpdateStatus();
}

// An empty string stands for no selected set.
QString TfrmExpCSV::SelectedSetting() const
{
    return cbFieldsConfig->currentIndex() >= 0 ? cbFieldsConfig->currentText() : QString();
}

void TfrmExpCSV::LoadSettingsList()
{
    {
        // Adding items to an empty combo box makes the first one current, which would apply that
        // set through cbFieldsConfigChange. Signals are therefore blocked, and the index goes back
        // to -1 so that no set is chosen without a default.
        const QSignalBlocker block(cbFieldsConfig);
        cbFieldsConfig->clear();
        cbFieldsConfig->addItems(m_export.SettingNames());
        cbFieldsConfig->setCurrentIndex(-1);
    }
    const QString name = m_export.DefaultSettingName();
    if (name.trimmed().isEmpty())
        return;
    // MatchFixedString ignores case, so a default stored as "main" finds the set "Main".
    const int at = cbFieldsConfig->findText(name, Qt::MatchFixedString);
    if (at < 0) {
        SetDefaultCheck(false);
        return;
    }
    {
        const QSignalBlocker block(cbFieldsConfig);
        cbFieldsConfig->setCurrentIndex(at);
    }
    // Called by hand because the blocker held back the signal. It compares names exactly and would
    // untick the box for "main" against "Main", so the tick is set again after it.
    cbFieldsConfigChange();
    SetDefaultCheck(true);
}

void TfrmExpCSV::cbFieldsConfigChange()
{
    const QString name = SelectedSetting();
    // FillList has to follow, as the list still shows the rows from before the set was applied.
    m_export.ApplySetting(name);
    FillList();
    SetDefaultCheck(!name.isEmpty() && name == m_export.DefaultSettingName());
    UpdateButtons();
}

void TfrmExpCSV::SaveSettings(const QString& name)
{
    // Reads the list first, so that the saved set matches the names and ticks on screen.
    ReadRows();
    m_export.SaveSetting(name);
}

void TfrmExpCSV::bSaveFieldsClick()
{
    QString name = SelectedSetting();
    const QString before = name;
    bool ok = false;
    // AskSettingName, if set, replaces the input box: it changes the name in place and returns
    // whether to go on.
    if (AskSettingName)
        ok = AskSettingName(name);
    else
        name = QInputDialog::getText(this, QStringLiteral("Сохранить настройку"),
                                     QStringLiteral("Введите имя настройки"), QLineEdit::Normal, name, &ok);
    // Trimmed before the test, so a name made of blanks counts as cancelled.
    name = name.trimmed();
    if (!ok || name.isEmpty())
        return;
    // A failed save returns before the combo box is touched, so a set that was not saved does not
    // show up in it.
    try {
        SaveSettings(name);
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    // Case is ignored here: saving "main" when "Main" is listed selects that entry and adds no
    // second one.
    int at = -1;
    for (int i = 0; i < cbFieldsConfig->count(); ++i)
        if (cbFieldsConfig->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            at = i;
    {
        // The list already shows what was just saved, so selecting the set must not apply it
        // again.
        const QSignalBlocker block(cbFieldsConfig);
        if (at < 0) {
            cbFieldsConfig->addItem(name);
            at = cbFieldsConfig->count() - 1;
        }
        cbFieldsConfig->setCurrentIndex(at);
    }
    // Saving under the selected name keeps the tick as it was; another name turns it off. The
    // stored default name is not written here.
    if (name != before)
        SetDefaultCheck(false);
    UpdateButtons();
}

void TfrmExpCSV::bDeleteFieldsClick()
{
    const QString name = SelectedSetting();
    if (name.isEmpty())
        return;
    if (AskQuestion(QStringLiteral("Удалить настройку '") + name + QStringLiteral("'?"),
                    QStringLiteral("Удаление настройки"), QStringLiteral("YN"), 1) == IDNO)
        return;
    m_export.DeleteSetting(name);
    {
        // With signals blocked, removing the entry does not apply a neighbouring set: the fields
        // stay as shown and no set is selected.
        const QSignalBlocker block(cbFieldsConfig);
        cbFieldsConfig->removeItem(cbFieldsConfig->currentIndex());
        cbFieldsConfig->setCurrentIndex(-1);
    }
    // The tick marks the deleted set as the default, so the stored name is cleared as well and
    // does not point to a set that is gone.
    if (cbDefaultFields->isChecked()) {
        m_export.WriteDefaultSettingName(QString());
        SetDefaultCheck(false);
    }
    UpdateButtons();
}

// Unticking stores an empty name, which LoadSettingsList reads as having no default.
void TfrmExpCSV::cbDefaultFieldsClick()
{
    if (m_silentDefault)
        return;
    m_export.WriteDefaultSettingName(cbDefaultFields->isChecked() ? SelectedSetting() : QString());
}

// Changes the tick on screen without writing the default name; the flag and the blocker both keep
// cbDefaultFieldsClick out of it.
void TfrmExpCSV::SetDefaultCheck(bool value)
{
    m_silentDefault = true;
    const QSignalBlocker block(cbDefaultFields);
    cbDefaultFields->setChecked(value);
    m_silentDefault = false;
}

// Deleting a set and making it the default both need a selected one, so this must run after code
// changes the selection with signals blocked.
void TfrmExpCSV::UpdateButtons()
{
    const bool selected = cbFieldsConfig->currentIndex() >= 0;
    bDeleteFields->setEnabled(selected);
    cbDefaultFields->setEnabled(selected);
}

void TfrmExpCSV::UpdateStatus()
{
    sbExportNew->showMessage(QStringLiteral("Полей: %1   Отмечено: %2")
                                 .arg(m_export.Rows.size())
                                 .arg(m_export.CheckedCount()));
}

// The rows are changed first and the list is rebuilt from them. Names edited earlier are already
// in the rows, because ItemChanged copies them there.
void TfrmExpCSV::bSelectAllClick()
{
    m_export.SetAllChecked(true);
    FillList();
}

void TfrmExpCSV::bDeselectAllClick()
{
    m_export.SetAllChecked(false);
    FillList();
}

void TfrmExpCSV::deTableButtonClick()
{
    // The file name is kept across folder choices: a bare folder typed in
    // the edit still gets the name chosen before.
    const QString text = deTable->text();
    // A text without an extension leaves the remembered name alone. With "C:/out/list.csv" in the
    // edit and "D:/new" chosen, "list.csv" is remembered and put after the new folder; if
    // "D:/other" is then typed, the next choice still adds "list.csv".
    if (!FileExtension(text).isEmpty())
        m_rememberedFile = FileNamePart(text);
    const QString start = QFileInfo(text).absolutePath();
    const QString folder = AskFolder ? AskFolder(start)
                                     : QFileDialog::getExistingDirectory(
                                           this, QStringLiteral("Выбор директории для таблицы"), start);
    if (folder.isEmpty())
        return;
    QString path = QDir::toNativeSeparators(folder);
    // A root folder already ends in a separator and must not get a second one. A path ending in a
    // colon is joined to the name directly.
    if (!path.endsWith(QDir::separator()) && !path.endsWith(u':'))
        path += QDir::separator();
    deTable->setText(path + m_rememberedFile);
}

// Enter checks the name and exports at once. It is also the way back after a failed export, which
// leaves OK off until a name passes here.
void TfrmExpCSV::deTableReturnPressed()
{
    const QString text = deTable->text();
    const QString suffix = FileExtension(text);
    // A missing extension passes as .csv, though the text itself is not changed here. "LIST.CSV"
    // passes too, while "out." has the extension "." and is refused.
    const QString extension = suffix.isEmpty() ? QStringLiteral(".csv") : suffix;
    static const QString forbidden = QStringLiteral("<>\"[]|");
    bool valid = !text.isEmpty();
    for (const QChar c : forbidden)
        valid = valid && !text.contains(c);
    const bool csv = extension.compare(QLatin1String(".csv"), Qt::CaseInsensitive) == 0;
    OkBtn->setEnabled(valid && csv);
    if (valid && csv) {
        OkBtnClick();
        return;
    }
    ShowMessageBox(valid ? QStringLiteral("Расширение файла должно быть .csv") : QStringLiteral("Неправильное имя файла"),
                   QString(), MB_OK);
}

// Success does not close the dialog, so another export can follow. OK comes back on whether Export
// returns true or false; only a true result brings the success message.
void TfrmExpCSV::OkBtnClick()
{
    OkBtn->setEnabled(false);
    ReadRows();
    m_export.FileName = deTable->text();
    m_export.IncludeCaptions = capt->isChecked();
    // Only a plain yes allows the file to be replaced.
    m_export.ConfirmReplace = [](const QString&) {
        return ShowMessageBox(QStringLiteral("Файл существует. Перезаписать?"), QStringLiteral("Внимание"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    try {
        if (m_export.Export(Locale))
            ShowMessageBox(QStringLiteral("Экспорт завершён успешно"), QStringLiteral("Экспорт в CSV"),
                           MB_ICONINFORMATION);
        OkBtn->setEnabled(true);
    } catch (const Exception& e) {
        // The button waits for a file name confirmed again with Enter.
        ShowExceptionMessage(this, &e);
    }
}

// Accepting, rejecting and closing a visible dialog all pass through done, for the derived DBF
// dialog as well, so the field loading is restored however the user leaves. m_restored keeps a
// second call from doing it again.
void TfrmExpCSV::done(int result)
{
    if (!m_restored) {
        m_restored = true;
        m_export.RestoreLoadAllFields();
    }
    QDialog::done(result);
}

void TfrmExpCSV::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

// The result tells that the dialog was shown and closed, not that a file was written: OkBtnClick
// handles export errors itself, and cancelling also gives true. An exception while the dialog is
// being prepared is shown and gives false.
bool ExportToCSV(TXTable* dataSet)
{
    const QString folder = QDir::currentPath();
    bool ended = false;
    try {
        TfrmExpCSV dialog;
        dialog.Prepare(dataSet);
        const int result = dialog.exec();
        ended = result == QDialog::Accepted || result == QDialog::Rejected;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    // Outside the try block, so the caller's working directory is also put back after a caught
    // exception.
    QDir::setCurrent(folder);
    return ended;
}
