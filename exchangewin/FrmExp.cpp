/*
 * Turns the inherited CSV export dialog into one that writes a DBF file: a new one from the ticked
 * fields, or an existing one whose fields are paired with source fields. The constructor
 * rearranges the base dialog and replaces its OK and Enter handlers; PrepareExport must then run
 * before the dialog is shown. rgMCClick switches the mode, and m_mode decides which export
 * DbfOkBtnClick runs. For an existing file the pairing lives in m_dbf.Mapping, and RepaintLists
 * redraws both lists from it. Both modes share one OK button, so rgMCClick saves its state for the
 * mode being left.
 */
#include "exchangewin/FrmExp.h"

#include "commonwin/FileDialogWindow.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "controls/GetListView.h"
#include "platform/Exception.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowLogic.h"
#include "tables/XTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon Mark(const QColor& color)
{
    // The bar is 8 by 11 inside a 10 by 15 picture, leaving 1 pixel at each side and 2 above and
    // below. A new pixmap is uninitialized, so it is filled before painting.
    QPixmap picture(10, 15);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(1, 2, 8, 11, color);
    return QIcon(picture);
}

QString CountText(int all, int marked)
{
    return QStringLiteral("Полей: %1   Отмечено: %2").arg(all).arg(marked);
}

}  // namespace

// The base constructor has already built the CSV layout. Its rows are found by the widgets they
// hold, not by number, since inserting rgMC at the top shifts them by one.
TfrmExp::TfrmExp(QWidget* parent) : TfrmExpCSV(parent)
{
    setWindowTitle(QStringLiteral("Экспорт в DBF"));
    setObjectName(QStringLiteral("frmExp"));
    capt->hide();
    lCodePage->setText(QStringLiteral("Кодировка файла: Кириллица DOS (CP866)"));
    ColumnHead(0)->setText(QStringLiteral("Имя в DBF"));
    auto* root = qobject_cast<QVBoxLayout*>(layout());

    rgMC = new QGroupBox(QStringLiteral("Заполняемая таблица"), this);
    auto* modes = new QHBoxLayout(rgMC);
    rbNew = new QRadioButton(QStringLiteral("Будет создана"), rgMC);
    rbExisting = new QRadioButton(QStringLiteral("Уже существует"), rgMC);
    rbNew->setChecked(true);
    modes->addWidget(rbNew);
    modes->addWidget(rbExisting);
    root->insertWidget(0, rgMC);

    // This text is also a key: rgMCClick compares labels with it to keep this one visible in both
    // modes. Changing it here alone would hide the label for existing files.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Файл:"))
            label->setText(QStringLiteral("Таблица :"));
    feTable = new QLineEdit(this);
    feTable->setObjectName(QStringLiteral("feTable"));
    feTableButton = new QToolButton(this);
    feTableButton->setText(QStringLiteral("..."));
    // feTable joins the row of deTable, so the two edits take the same place and rgMCClick shows
    // one of them at a time.
    for (int i = 0; i < root->count(); ++i)
        if (auto* row = qobject_cast<QHBoxLayout*>(root->itemAt(i)->layout()); row && row->indexOf(deTable) >= 0) {
            row->addWidget(feTable, 1);
            row->addWidget(feTableButton);
        }
    feTable->hide();
    feTableButton->hide();

    // The types a new file's column may take, under the list.
    laDbfType = new QLabel(QStringLiteral("Тип в dbf-файле:"), this);
    cbDbfType = new QComboBox(this);
    cbDbfType->setObjectName(QStringLiteral("cbDbfType"));
    // Wide enough for every type it may offer, whichever it offers first.
    for (const char letter : {'C', 'N', 'F', 'D', 'L', 'M'})
        cbDbfType->addItem(DbfTypeText(letter));
    cbDbfType->setMinimumWidth(cbDbfType->sizeHint().width());
    // The items served only to measure the width; ShowOfferedTypes fills the box with the types
    // the current row allows.
    cbDbfType->clear();
    laDbfType->setBuddy(cbDbfType);
    for (int i = 0; i < root->count(); ++i)
        if (auto* row = qobject_cast<QHBoxLayout*>(root->itemAt(i)->layout()); row && row->indexOf(lDescr) >= 0) {
            auto* types = new QHBoxLayout;
            types->addWidget(laDbfType);
            types->addWidget(cbDbfType);
            types->addStretch(1);
            root->insertLayout(i + 1, types);
            break;
        }
    connect(lvExportFields, &QListWidget::currentItemChanged, this, [this] { ShowOfferedTypes(); });
    // activated comes from the user's choice and not from code setting the index, so filling the
    // box never records a type as chosen. The letter is stored as an int in the item data and
    // turned back into a char here.
    connect(cbDbfType, &QComboBox::activated, this, [this](int index) {
        const int row = CurrentExportRow();
        if (row >= 0 && index >= 0)
            m_dbf.ChooseType(Export().Rows[size_t(row)], char(cbDbfType->itemData(index).toInt()));
    });

    FieldsPage = new QGroupBox(QStringLiteral("Соответствие полей"), this);
    auto* grid = new QGridLayout(FieldsPage);
    grid->addWidget(new QLabel(QStringLiteral("Заполняемая таблица:"), FieldsPage), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Таблица - источник:"), FieldsPage), 0, 1);
    DstFieldsList = new QListWidget(FieldsPage);
    SrcFieldsList = new QListWidget(FieldsPage);
    DstFieldsList->setObjectName(QStringLiteral("DstFieldsList"));
    SrcFieldsList->setObjectName(QStringLiteral("SrcFieldsList"));
    grid->addWidget(DstFieldsList, 1, 0);
    grid->addWidget(SrcFieldsList, 1, 1);
    DstStatusBar = new QStatusBar(FieldsPage);
    SrcStatusBar = new QStatusBar(FieldsPage);
    DstStatusBar->setSizeGripEnabled(false);
    SrcStatusBar->setSizeGripEnabled(false);
    grid->addWidget(DstStatusBar, 2, 0);
    grid->addWidget(SrcStatusBar, 2, 1);
    // The last two layout items are the button row and the status bar. With 11 items at this point
    // the page goes in at index 9, just above the buttons.
    root->insertWidget(root->count() - 2, FieldsPage);
    FieldsPage->hide();
    ExportNew = lvExportFields;

    OkBtn->setEnabled(false);
    // The CSV dialog's own handlers give way to the DBF rules.
    disconnect(OkBtn, &QPushButton::clicked, nullptr, nullptr);
    // Both disconnects drop every receiver of their signal, so they must stay ahead of the
    // connects below or they would remove the new handlers too.
    disconnect(deTable, &QLineEdit::returnPressed, nullptr, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmExp::DbfOkBtnClick);
    connect(deTable, &QLineEdit::returnPressed, this, &TfrmExp::deTableKeyEnter);
    // Enter emits editingFinished as well as returnPressed, so deTableKeyEnter and deTableExit
    // both run on it, while leaving the edit runs deTableExit alone. The feTable pair works the
    // same way.
    connect(deTable, &QLineEdit::editingFinished, this, &TfrmExp::deTableExit);
    connect(feTable, &QLineEdit::returnPressed, this, &TfrmExp::feTableKeyEnter);
    connect(feTable, &QLineEdit::editingFinished, this, &TfrmExp::feTableExit);
    // The two buttons share a parent and exclude each other, so watching rbNew covers both
    // directions with one call per switch.
    connect(rbNew, &QRadioButton::toggled, this, [this](bool on) { rgMCClick(on ? 0 : 1); });
    connect(feTableButton, &QToolButton::clicked, this, [this] {
        const QString chosen = ChooseOpenFileName(this, QString(), QFileInfo(feTable->text()).absolutePath(),
                                                            QStringLiteral("Таблицы DBASE (*.dbf)"));
        if (chosen.isEmpty())
            return;
        feTable->setText(chosen);
        feTableExit();
        // feTableExit loads the fields only when the name has changed; this call makes picking the
        // same file again read it afresh.
        LoadFileFields();
    });
    connect(DstFieldsList, &QListWidget::currentRowChanged, this, &TfrmExp::SelectDstField);
    connect(SrcFieldsList, &QListWidget::itemDoubleClicked, this, [this] { SelectSrcField(); });
    DstFieldsList->installEventFilter(this);
    SrcFieldsList->installEventFilter(this);
}

void TfrmExp::PrepareExport(TXTable* dataSet)
{
    // Must be set before Prepare, which already loads the list of saved field sets and may apply
    // the default one.
    Export().SettingsPart = TDbfExport::PartName();
    Prepare(dataSet);
    m_dbf.Fields.SettingsFile = Export().SettingsFile;
    m_dbf.Prepare(dataSet);
    SrcFieldsList->clear();
    SrcFieldsList->addItems(m_dbf.SourceNames());
    deTable->setText(m_dbf.ProposedName);
    // The proposal is also the fallback name for the existing-file edit. m_lastNew starts empty,
    // so a proposal that deTableExit does not accept leaves an empty edit and OK off.
    m_lastExisting = m_dbf.ProposedName;
    m_lastNew.clear();
    deTableExit();
    UpdateMapStatus();
    ShowOfferedTypes();
}

// Rebuilds the type box for the current row of the field list; with no current row it stays empty
// and disabled. A chosen letter that is not among the offered ones gives -1 from findData and so
// no selection. A single offered type is shown but cannot be changed.
void TfrmExp::ShowOfferedTypes()
{
    const QSignalBlocker quiet(cbDbfType);
    cbDbfType->clear();
    const int row = CurrentExportRow();
    if (row < 0) {
        cbDbfType->setEnabled(false);
        return;
    }
    const TCsvExportRow& entry = Export().Rows[size_t(row)];
    const QList<char> offered = m_dbf.OfferedTypes(entry);
    for (char letter : offered)
        cbDbfType->addItem(DbfTypeText(letter), int(letter));
    cbDbfType->setCurrentIndex(cbDbfType->findData(int(m_dbf.ChosenType(entry))));
    cbDbfType->setEnabled(offered.size() > 1);
}

void TfrmExp::rgMCClick(int mode)
{
    // A repeated call with the same mode must not go on, or it would overwrite the saved OK
    // states.
    if (mode == m_mode)
        return;
    m_mode = mode;
    const bool existing = mode == 1;
    for (QWidget* w : {static_cast<QWidget*>(lvExportFields), static_cast<QWidget*>(cbFieldsConfig),
                       static_cast<QWidget*>(bSaveFields), static_cast<QWidget*>(bDeleteFields),
                       static_cast<QWidget*>(cbDefaultFields), static_cast<QWidget*>(bSelectAll),
                       static_cast<QWidget*>(bDeselectAll), static_cast<QWidget*>(lDescr),
                       static_cast<QWidget*>(sbExportNew), static_cast<QWidget*>(deTable),
                       static_cast<QWidget*>(deTableButton), static_cast<QWidget*>(cbDbfType)})
        w->setVisible(!existing);
    // Labels inside FieldsPage have another parent, so this reaches only those placed directly on
    // the dialog, among them the column heads, the code page and laDbfType.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->parentWidget() == this && label->text() != QStringLiteral("Таблица :"))
            label->setVisible(!existing);
    FieldsPage->setVisible(existing);
    feTable->setVisible(existing);
    feTableButton->setVisible(existing);
    if (!existing) {
        m_okExisting = OkBtn->isEnabled();
        OkBtn->setEnabled(m_okNew);
        // FileFields and Mapping are emptied together, because RepaintLists asks the mapping for a
        // source at every index of FileFields. Coming back to the existing file therefore has to
        // load its fields again.
        m_dbf.FileFields.clear();
        m_dbf.Mapping.Compute({}, m_dbf.SourceNames());
        RepaintLists();
        return;
    }
    // If OK was on for the new file, its name is carried over only when such a file exists.
    // LoadFileFields is still needed at the end, since feTableExit skips loading when the name
    // equals m_lastExisting.
    m_okNew = OkBtn->isEnabled();
    if (m_okNew) {
        const bool exists = QFileInfo(deTable->text()).isFile();
        OkBtn->setEnabled(exists);
        if (exists) {
            feTable->setText(deTable->text());
            feTableExit();
        }
    } else {
        OkBtn->setEnabled(m_okExisting);
    }
    LoadFileFields();
}

// Text that is not accepted gives way to the last accepted name, so the edit ends up with a
// checked name or nothing. An accepted name is shown as check.Name returns it. OK depends on the
// Valid flag, which is tested apart from Accepted().
void TfrmExp::deTableExit()
{
    const TDbfNameCheck check = CheckNewDbfName(deTable->text());
    if (check.Accepted())
        m_lastNew = check.Name;
    deTable->setText(m_lastNew);
    OkBtn->setEnabled(!m_lastNew.isEmpty() && CheckNewDbfName(m_lastNew).Valid);
}

void TfrmExp::deTableKeyEnter()
{
    const TDbfNameCheck check = CheckNewDbfName(deTable->text());
    if (!check.Accepted()) {
        ShowMessageBox(check.Refusal(), QStringLiteral("Сообщение"), MB_OK);
        return;
    }
    m_lastNew = check.Name;
    deTable->setText(m_lastNew);
    DbfOkBtnClick();
}

void TfrmExp::feTableExit()
{
    const QString name = feTable->text();
    // Compared before m_lastExisting takes the new name; afterwards the two would be equal and a
    // newly typed file would not be loaded.
    const bool changed = name != m_lastExisting;
    if (QFileInfo(name).isFile())
        m_lastExisting = name;
    else
        feTable->setText(m_lastExisting);
    // This uses the mapping held so far; LoadFileFields sets OK again when another file is loaded.
    OkBtn->setEnabled(QFileInfo(feTable->text()).isFile() && m_dbf.Mapping.Mapped() > 0);
    // The fallback name may itself be no file, as the proposed name can be. Then the matching is
    // emptied and OK stays off.
    if (!QFileInfo(feTable->text()).isFile()) {
        m_dbf.FileFields.clear();
        m_dbf.Mapping.Compute({}, m_dbf.SourceNames());
        RepaintLists();
    } else if (changed) {
        LoadFileFields();
    }
}

void TfrmExp::feTableKeyEnter()
{
    if (!QFileInfo(feTable->text()).isFile()) {
        ShowMessageBox(QStringLiteral("Нет такого файла"), QStringLiteral("Сообщение"), MB_OK);
        return;
    }
    feTableExit();
    DbfOkBtnClick();
}

// An empty name returns silently, since the mode may be opened before any file is chosen. If
// reading throws, the lists are not redrawn and OK keeps its state.
void TfrmExp::LoadFileFields()
{
    const QString name = feTable->text();
    if (name.isEmpty())
        return;
    if (!QFileInfo::exists(name)) {
        ShowMessageBox(QStringLiteral("Файл '") + name + QStringLiteral("'  не существует."), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    try {
        m_dbf.LoadFileFields(name);
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    RepaintLists();
    // Needs the list that RepaintLists has just filled. A change of row fires SelectDstField,
    // which moves the source list to the matching field.
    if (DstFieldsList->count() > 0)
        DstFieldsList->setCurrentRow(0);
    OkBtn->setEnabled(m_dbf.Mapping.Mapped() > 0);
}

// Say three file fields map to source 2, to none and to source 0, and row 0 is current. File item
// 0 gets a red mark, item 1 none and item 2 a blue one; sources 0 and 2 get the tick sign, and
// source 2 the red mark.
void TfrmExp::RepaintLists()
{
    // Read before clear(), which drops the current row.
    const int current = DstFieldsList->currentRow();
    // Rebuilding the list moves no selection.
    const QSignalBlocker quiet(DstFieldsList);
    DstFieldsList->clear();
    for (int i = 0; i < m_dbf.FileFields.size(); ++i) {
        auto* item = new QListWidgetItem(m_dbf.FileFields[i], DstFieldsList);
        if (m_dbf.Mapping.SourceOf(i) >= 0)
            item->setIcon(Mark(i == current ? Qt::red : Qt::blue));
    }
    // With signals on, this would call SelectDstField, which calls this method again.
    if (current >= 0 && current < DstFieldsList->count())
        DstFieldsList->setCurrentRow(current);
    const QStringList sources = m_dbf.SourceNames();
    const int selectedSource = current >= 0 && current < m_dbf.Mapping.FileCount() ? m_dbf.Mapping.SourceOf(current) : -1;
    // Source items are changed in place, so this list keeps its own current row.
    for (int i = 0; i < SrcFieldsList->count() && i < sources.size(); ++i) {
        QListWidgetItem* item = SrcFieldsList->item(i);
        const bool used = i < int(sources.size()) && m_dbf.Mapping.FileCount() > 0 && m_dbf.Mapping.CountOf(i) > 0;
        item->setText(sources[i] + (used ? QStringLiteral("  ✓") : QString()));
        item->setIcon(i == selectedSource ? Mark(Qt::red) : QIcon());
    }
    UpdateMapStatus();
}

void TfrmExp::SelectDstField(int row)
{
    // No row, or a file field without a source, gives -1, which leaves the source list without a
    // current row.
    const int source = row >= 0 && row < m_dbf.Mapping.FileCount() ? m_dbf.Mapping.SourceOf(row) : -1;
    {
        const QSignalBlocker block(SrcFieldsList);
        SrcFieldsList->setCurrentRow(source);
    }
    RepaintLists();
}

void TfrmExp::SelectSrcField()
{
    const int file = DstFieldsList->currentRow();
    const int source = SrcFieldsList->currentRow();
    // The test against FileCount() also covers the empty mapping of a file not yet loaded.
    if (file < 0 || source < 0 || file >= m_dbf.Mapping.FileCount())
        return;
    m_dbf.Mapping.Select(file, source);
    OkBtn->setEnabled(m_dbf.Mapping.Mapped() > 0);
    RepaintLists();
}

void TfrmExp::UpdateMapStatus()
{
    DstStatusBar->showMessage(CountText(int(m_dbf.FileFields.size()), m_dbf.Mapping.Mapped()));
    const int sources = int(m_dbf.SourceNames().size());
    // Without a loaded file the number of used sources is shown as 0; without source fields the
    // message is empty.
    SrcStatusBar->showMessage(sources ? CountText(sources, m_dbf.Mapping.FileCount() ? m_dbf.Mapping.SourcesUsed() : 0)
                                      : QString());
}

// Ctrl+Tab moves between the two lists, Enter or Space in the source list pairs the current rows,
// and Delete in the file list removes a pairing. Handled keys return true so that the list does
// not act on them too.
bool TfrmExp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier)) {
            (watched == DstFieldsList ? SrcFieldsList : DstFieldsList)->setFocus();
            return true;
        }
        if (watched == SrcFieldsList && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                         key->key() == Qt::Key_Space)) {
            SelectSrcField();
            return true;
        }
        if (watched == DstFieldsList && key->key() == Qt::Key_Delete) {
            if (const int row = DstFieldsList->currentRow(); row >= 0 && row < m_dbf.Mapping.FileCount()) {
                m_dbf.Mapping.Unmap(row);
                OkBtn->setEnabled(m_dbf.Mapping.Mapped() > 0);
                RepaintLists();
            }
            return true;
        }
    }
    return TfrmExpCSV::eventFilter(watched, event);
}

// Confirm, if set, answers in place of the message box. IDYES and IDOK both count as agreement, so
// callers need not care which pair of buttons yesNo picked.
bool TfrmExp::Ask(const QString& question, const QString& caption, bool yesNo)
{
    if (Confirm)
        return Confirm(question);
    const int answer = ShowMessageBox(question, caption, yesNo ? (MB_YESNO | MB_ICONQUESTION) : (MB_OKCANCEL | MB_ICONQUESTION));
    return answer == IDYES || answer == IDOK;
}

void TfrmExp::DbfOkBtnClick()
{
    // Every way out that leaves the dialog open must turn OK on again: both refusals and the catch
    // block do, while success closes the dialog.
    OkBtn->setEnabled(false);
    try {
        QString summary;
        if (m_mode == 0) {
            // The DBF exporter has its own rows in m_dbf.Fields, so names and ticks are read from
            // the list first and then copied over.
            ReadRows();
            m_dbf.Fields.Rows = Export().Rows;
            const QString path = QFileInfo(deTable->text()).absoluteFilePath();
            if (QFileInfo(path).isFile() &&
                !Ask(QStringLiteral("Заменить существующий файл?"), QStringLiteral("Подтверждение"), false)) {
                OkBtn->setEnabled(true);
                return;
            }
            QStringList notes;
            // Called here for its notes; the user has to accept them before ExportNew runs.
            m_dbf.NewFileNames(&notes);
            if (!notes.isEmpty()) {
                const bool goOn = AcceptNotes ? AcceptNotes(notes)
                                              : ShowMessageBox(notes.join(u'\n'), QStringLiteral("Выгрузка в dbf-формат"),
                                                               MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
                if (!goOn) {
                    OkBtn->setEnabled(true);
                    return;
                }
            }
            summary = m_dbf.ExportNew(path);
        } else {
            // Unlike the replace question above, a refusal does not stop the export; it only
            // passes false for emptying the table.
            const bool empty =
                Ask(QStringLiteral("Удалить данные из заполняемой таблицы?"), QStringLiteral("Подтверждение"), true);
            summary = m_dbf.ExportExisting(QFileInfo(feTable->text()).absoluteFilePath(), empty);
        }
        // A non-empty summary counts as failure: throwing it lets the catch block show the text
        // and keep the dialog open.
        if (!summary.isEmpty())
            throw Exception(summary);
        accept();
    } catch (const Exception& e) {
        OkBtn->setEnabled(true);
        ShowExceptionMessage(this, &e);
    }
}

bool ExportTableToDbf(TXTable* dataSet, const QString& formName)
{
    const QString folder = QDir::currentPath();
    bool ended = false;
    try {
        TfrmExp dialog;
        dialog.Dbf().FormName = formName;
        dialog.PrepareExport(dataSet);
        const int result = dialog.exec();
        ended = result == QDialog::Accepted || result == QDialog::Rejected;
        // The working directory is put back before the success message. The same call after the
        // try block covers an exception that skipped this one.
        QDir::setCurrent(folder);
        if (result == QDialog::Accepted)
            ShowMessageBox(QStringLiteral("Экспорт завершён успешно"), QStringLiteral("Экспорт в DBF"),
                           MB_OK | MB_ICONINFORMATION);
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    QDir::setCurrent(folder);
    return ended;
}
