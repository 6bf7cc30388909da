/*
 * Asks where an Excel export goes and runs the grid's export with the answers. FormShow reads the
 * configured folder and settles what becomes of a file already named; edFileExit checks the name
 * when the field loses focus, after browsing and on OK, and fills the list of sheets. FileChanged
 * ties them together: a change of the text sets it, a name that is taken clears it, and OK closes
 * the dialog only while it is clear. The name ends in FileName, or in the target when Sheet is
 * set, so Sheet must be set before the dialog is shown.
 */
#include "exchangewin/FrmXLPro.h"

#include "commonwin/FileDialogWindow.h"
#include "common/ConfigAccess.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/NumberedNames.h"
#include "common/Service.h"
#include "common/WaitBox.h"
#include "common/WaitClick.h"
#include "commonwin/AskChoice.h"
#include "commonwin/WindowPlacement.h"
#include "exchange/FrmSheet.h"
#include "exchange/GridExcel.h"
#include "exchange/OleSheet.h"
#include "exchange/XLExport.h"
#include "platform/Exception.h"
#include "platform/StandardFault.h"
#include "reports/ReportOutput.h"
#include "tableforms/GridOwner.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowLogic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QKeyEvent>
#include <QToolButton>

#include <memory>

namespace {

// The sheet name proposed for a new workbook, and the one RenamedFirstSheets gives to "Sheet1".
const QString FirstSheet = QStringLiteral("Страница 1");
constexpr int ClientWidth = 250;
constexpr int ClientHeight = 190;
// Taken off the height when the group is hidden: 190 - 50 leaves a dialog 140 high.
constexpr int GroupHeight = 50;

}  // namespace

TfrmXLPro::TfrmXLPro(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Экспорт в MS Excel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", 956);
    setFixedSize(ClientWidth, ClientHeight);

    Label1 = new QLabel(QStringLiteral("Вставить таблицу"), this);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() + 2);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: navy"));
    Label1->setGeometry(8, 4, 234, 22);

    Label4 = new QLabel(QStringLiteral("В файл"), this);
    Label4->setGeometry(8, 33, 62, 16);
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setGeometry(72, 30, 148, 22);
    edFileButton = new QToolButton(this);
    edFileButton->setText(QStringLiteral("..."));
    edFileButton->setToolTip(QStringLiteral("Выбор файла"));
    edFileButton->setGeometry(221, 30, 22, 22);

    Label5 = new QLabel(QStringLiteral("Страница"), this);
    Label5->setGeometry(8, 59, 62, 16);
    cbSheets = new QComboBox(this);
    cbSheets->setObjectName(QStringLiteral("cbSheets"));
    cbSheets->setEditable(true);
    cbSheets->setEditText(FirstSheet);
    cbSheets->setGeometry(72, 56, 171, 22);

    Label2 = new QLabel(QStringLiteral("Со строки"), this);
    Label2->setGeometry(8, 85, 64, 16);
    eRow = new QSpinBox(this);
    // Rows and columns count from 1, so the export starts at the sheet's first cell unless the
    // user moves it.
    eRow->setRange(1, 1000);
    eRow->setValue(1);
    eRow->setGeometry(72, 82, 46, 22);
    Label3 = new QLabel(QStringLiteral("Со столбца"), this);
    Label3->setGeometry(124, 85, 70, 16);
    eCol = new QSpinBox(this);
    eCol->setRange(1, 1000);
    eCol->setValue(1);
    eCol->setGeometry(195, 82, 48, 22);

    gbInclude = new QGroupBox(QStringLiteral(" Включить в файл..."), this);
    gbInclude->setGeometry(8, 108, 235, GroupHeight);
    chbShowColHeads = new QCheckBox(QStringLiteral("заголовки колонок"), gbInclude);
    chbShowColHeads->setChecked(true);
    chbShowColHeads->setGeometry(10, 18, 215, 16);
    chbShowCaption = new QCheckBox(QStringLiteral("заголовок таблицы"), gbInclude);
    chbShowCaption->setGeometry(10, 34, 215, 16);
    chbShowFooter = new QCheckBox(QStringLiteral("подвал отчета"), gbInclude);
    chbShowFooter->setGeometry(10, 50, 215, 16);
    chbShowPgHead = new QCheckBox(QStringLiteral("заголовок страницы"), gbInclude);
    chbShowPgHead->setGeometry(10, 66, 215, 16);
    chbShowPgFooter = new QCheckBox(QStringLiteral("подвал страницы"), gbInclude);
    chbShowPgFooter->setGeometry(10, 82, 215, 16);
    // These three lie at 50, 66 and 82, below the group's normal height of 50. SetReportMode shows
    // them once the group is 115 high.
    for (QCheckBox* hidden : {chbShowFooter, chbShowPgHead, chbShowPgFooter})
        hidden->hide();

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, ClientHeight - 30, ClientWidth, 30);
    BitBtn1 = new QPushButton(QStringLiteral("OК"), Panel1);
    BitBtn1->setGeometry(86, 2, 76, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отменить"), Panel1);
    BitBtn2->setGeometry(167, 2, 76, 25);

    FitToTitle(ClientHeight);

    // The file's button is part of the edit: it follows it, and Alt+Down in
    // the edit presses it, as in a drop-down.
    setTabOrder(edFile, edFileButton);
    setTabOrder(edFileButton, cbSheets);
    setTabOrder(cbSheets, eRow);
    setTabOrder(eRow, eCol);
    setTabOrder(eCol, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, chbShowColHeads);
    setTabOrder(chbShowColHeads, chbShowCaption);

    // The signal comes for setText as well as for typing, so code that fills the field marks it
    // changed too. Whoever wants the flag clear must reset it after setting the text.
    connect(edFile, &QLineEdit::textChanged, this, [this] { FileChanged = true; });
    edFile->installEventFilter(this);
    connect(edFileButton, &QToolButton::clicked, this, &TfrmXLPro::Browse);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmXLPro::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmXLPro::reject);
}

// Call it before the dialog is shown. Without the report parts the whole group goes, column
// headings included, though the boxes keep their values and can still be read.
void TfrmXLPro::SetReportMode(bool showReportParts)
{
    setWindowTitle(QStringLiteral("Отчет в формате MS Excel"));
    Label1->setText(QStringLiteral("Вставить отчет"));
    int height = ClientHeight;
    if (showReportParts) {
        height = 247;
        gbInclude->setFixedHeight(115);
        chbShowCaption->setText(QStringLiteral("заголовок отчета"));
        for (QCheckBox* shown : {chbShowFooter, chbShowPgHead, chbShowPgFooter})
            shown->show();
    } else {
        gbInclude->hide();
        height -= GroupHeight;
    }
    // The title has changed above, so the width is measured again along with the new height.
    FitToTitle(height);
}

// Each position is the design's plus the extra width, not the current one plus something, so
// repeated calls do not add up. With a title needing 300, extra is 50: the file field becomes 198
// wide, its button moves to 271 and OK to 136.
void TfrmXLPro::FitToTitle(int height)
{
    // The dialog is as wide as its design, or as its title needs within the
    // screen: the file, sheet and group widen, the buttons stay on the right.
    const int width = std::max(ClientWidth, TitleWidthOnScreen(this));
    const int extra = width - ClientWidth;
    edFile->setGeometry(72, 30, 148 + extra, 22);
    edFileButton->setGeometry(221 + extra, 30, 22, 22);
    cbSheets->setGeometry(72, 56, 171 + extra, 22);
    gbInclude->setFixedWidth(235 + extra);
    Panel1->setGeometry(0, height - 30, width, 30);
    BitBtn1->move(86 + extra, 2);
    BitBtn2->move(167 + extra, 2);
    setFixedSize(width, height);
}

// The qualified call reaches the free function of the same name; without the colons the method
// would find itself. Setting the text marks the file changed if an extension was added.
void TfrmXLPro::EnsureExcelExtension(int version)
{
    edFile->setText(::EnsureExcelExtension(edFile->text(), version));
}

void TfrmXLPro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The set-up runs on the first show only; a later show would otherwise overwrite the user's
    // sheet name and ask about the file again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmXLPro::FormShow()
{
    // Set here too, so that a caller who runs FormShow directly does not get it a second time when
    // the window appears.
    m_shown = true;
    // A name filled in beforehand counts as unchecked, so edFileExit still processes it on OK even
    // if the user never touches the field.
    FileChanged = !edFile->text().isEmpty();
    // The target starts as a new file; OpenInTarget turns this off when an existing workbook is
    // opened.
    if (Sheet)
        Sheet->NewFile = true;
    // Kept for done, which makes this folder current again.
    SavedDir = QDir::currentPath();
    QString configured;
    // Not declared in the database: the current folder, as by default.
    ReadConfigStringOr(QStringLiteral("cfg_p_Excel"), configured, QString());
    ExportDir = configured;
    if (ExportDir.isEmpty()) {
        BrowseDir = SavedDir;
    } else {
        BrowseDir = ExportDir;
        if (CheckFolderExists(ExportDir, false)) {
            // From here a usable ExportDir ends with a separator, while an empty one means that no
            // export folder applies.
            if (!ExportDir.endsWith(u'\\') && !ExportDir.endsWith(u'/'))
                ExportDir += u'/';
        } else {
            ShowMessageBox(QStringLiteral("В конфигурации задана неверная папка для выгрузки:\n") + ExportDir +
                               QStringLiteral("\nВыгрузка будет производиться в текущую папку задачи"),
                           windowTitle(), MB_OK | MB_ICONEXCLAMATION);
            ExportDir.clear();
        }
    }
    cbSheets->setEditText(FirstSheet);
    const int version = GetExcelVersion();
    edFile->setProperty("Filter", version < 12 ? QStringLiteral("Документы Excel (*.xls)|*.xls")
                                               : QStringLiteral("Документы Excel (*.xls, *.xlsx)|*.xls; *.xlsx"));
    if (FileChanged)
        EnsureExcelExtension(version);
    int mode = 0;
    ReadConfigInteger(QStringLiteral("cfg_ExcExpMode"), mode);
    // A bare name is looked up in BrowseDir, while an absolute one stays as it is: "a.xlsx" with
    // "D:/out" gives "D:/out/a.xlsx".
    const QString path = QDir(BrowseDir).filePath(edFile->text());
    // Only a name given before the dialog opened gets this treatment, as the report's does; the
    // grid's export starts with an empty field. A name typed later goes straight to edFileExit.
    if (edFile->text().isEmpty() || !QFileInfo(path).isFile())
        return;
    if (mode == 3) {
        const QString caption = QStringLiteral("Экспорт в Excel");
        const QString question = QStringLiteral("Файл для экспорта '") + edFile->text() + QStringLiteral("' уже существует");
        const QString choices = QStringLiteral(
            "Использовать существующий файл\nИспользовать другой файл\nУдалить файл и создать новый");
        // The answer replaces the configured mode and goes through the same switch, so
        // AskTreatment must return numbers that ExistingExcelFileAction understands.
        mode = AskTreatment ? AskTreatment(caption, question, choices) : AskChoice(caption, question, choices, 0);
    }
    switch (ExistingExcelFileAction(mode)) {
    case TExistingExcelFile::Renumber:
        // Only the name goes back into the field, without the folder. The change also marks the
        // file changed, so the new name is checked in its turn.
        edFile->setText(QFileInfo(MakeUniqueFileName(path)).fileName());
        break;
    case TExistingExcelFile::Replace:
        // The old file goes only when the new workbook is saved over it.
        m_replaceable = QFileInfo(path).absoluteFilePath();
        break;
    case TExistingExcelFile::Use:
    case TExistingExcelFile::Keep:
        break;
    }
}

// Takes the name in the field as the export's file. Every refusal returns with FileChanged still
// set, which is how CanCloseWithOk learns of it; a name that is taken clears the flag, and further
// calls do nothing until the text changes.
void TfrmXLPro::edFileExit()
{
    // With the focus on the Cancel button the name is left alone, so that leaving the dialog
    // raises no message about it.
    if (!FileChanged || focusWidget() == BitBtn2 || m_checkingFile)
        return;
    // The guard drops back to false on every way out, including the early returns below.
    const QScopedValueRollback checking(m_checkingFile, true);
    QString name = StripFileQuotes(edFile->text());
    if (!name.isEmpty()) {
        const int version = GetExcelVersion();
        // The extension is tested before the field is rewritten, so after this refusal the user
        // finds the text as typed.
        if (QFileInfo(name).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0 && version < 12) {
            ShowMessageBox(QStringLiteral("Текущая версия MS Office не поддерживает сохранение в формате xlsx."),
                           QString(), MB_OK);
            return;
        }
        edFile->setText(name);
        EnsureExcelExtension(version);
        // Read back because the extension may just have been added; the checks below need the full
        // name.
        name = edFile->text();
    }
    name = PlaceExportFile(name, ExportDir, QDir::currentPath());
    // A folder of that name is no new file either: it is refused with the reason.
    if (name.isEmpty() || (!CheckFileExists(name, false) && !QFileInfo::exists(name)) ||
        QFileInfo(name).absoluteFilePath() == m_replaceable) {
        if (Sheet) {
            // A workbook opened for an earlier name is not the new file's.
            Sheet->NewWorkbook();
            Sheet->FileName = name;
            Sheet->NewFile = true;
        } else {
            FileName = name;
        }
        cbSheets->clear();
        cbSheets->setEditText(FirstSheet);
        FileChanged = false;
        return;
    }
    // An existing workbook: its sheets are offered. One the export may not
    // write into keeps the dialog open.
    QStringList sheets;
    // Read before the list is cleared below, since clearing an editable box also empties its text.
    const QString current = cbSheets->currentText();
    try {
        if (Sheet)
            sheets = OpenInTarget(name);
        else
            sheets = WritableWorkbookSheets(name);
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
        return;
    }
    // Stored only after the sheets were read, so a workbook that fails to open does not become the
    // export's file. In sheet mode OpenInTarget has stored the name already.
    if (!Sheet)
        FileName = name;
    // The proposal is made from the first sheet's name as it stood in the workbook, before any
    // renaming. A list without sheets gives an empty string here, not an error.
    const QString text = ProposedSheetName(sheets.value(0), current);
    if (Sheet)
        sheets = RenamedFirstSheets(sheets);
    cbSheets->clear();
    cbSheets->addItems(sheets);
    cbSheets->setEditText(text);
    FileChanged = false;
}

// The name and the flag are set after OpenFile, so if it throws the target keeps its previous
// ones. Sheets are numbered from 1.
QStringList TfrmXLPro::OpenInTarget(const QString& name)
{
    Sheet->OpenFile(name);
    Sheet->FileName = name;
    Sheet->NewFile = false;
    QStringList sheets;
    TOleSheet& book = *Sheet->Sheet;
    for (int i = 1; i <= book.GetSheetCount(); ++i)
        sheets << book.GetSheetName(i);
    return sheets;
}

QStringList TfrmXLPro::RenamedFirstSheets(QStringList sheets)
{
    // A sheet of the spreadsheet's English default name takes the export's;
    // one already taken is left as it is.
    TOleSheet& book = *Sheet->Sheet;
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets[i] != QLatin1String("Sheet1"))
            continue;
        try {
            // The list counts from 0 and the workbook from 1, so entry 0 is sheet 1. The list
            // entry changes only after the workbook accepted the name, which keeps the two in
            // step.
            book.RenameSheet(i + 1, FirstSheet);
            sheets[i] = FirstSheet;
        } catch (const Exception&) {
        }
    }
    return sheets;
}

// Checks the name itself because Enter in the file field presses the default button without the
// field losing focus. A field never filled passes, leaving the file name empty.
bool TfrmXLPro::CanCloseWithOk()
{
    edFileExit();
    return !FileChanged;
}

// False while either name is empty, which includes sheet mode, where the name goes to the target
// instead of FileName. Absolute paths are compared, so a relative and a full spelling of one file
// match, and a different name chosen later does not.
bool TfrmXLPro::ReplaceFile() const
{
    return !m_replaceable.isEmpty() && !FileName.isEmpty() && QFileInfo(FileName).absoluteFilePath() == m_replaceable;
}

void TfrmXLPro::accept()
{
    if (CanCloseWithOk())
        QDialog::accept();
}

// Both OK and Cancel end here, so the current folder is restored either way. SavedDir is empty if
// the dialog was never shown.
void TfrmXLPro::done(int result)
{
    if (!SavedDir.isEmpty())
        QDir::setCurrent(SavedDir);
    QDialog::done(result);
}

bool TfrmXLPro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edFile && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            Browse();
            // The key is consumed, so the field does not handle it as well.
            return true;
        }
    }
    // Not consumed: the field still needs the event to finish losing its focus.
    if (watched == edFile && event->type() == QEvent::FocusOut)
        edFileExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmXLPro::Browse()
{
    QString chosen;
    // No overwrite question is asked, because an existing workbook may be chosen to be written
    // into.
    if (AskFile)
        chosen = AskFile(BrowseDir);
    else
        chosen = ChooseSaveFileName(this, QStringLiteral("Выбор файла"), BrowseDir,
                                              QStringLiteral("Документы Excel (*.xlsx);;Все файлы (*.*)"), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    edFile->setText(chosen);
    // Called directly, since the focus need not leave the field after browsing. Choosing the name
    // already there changes no text and so triggers no new check.
    edFileExit();
}

// ---- the grid's export

void ExportToExcel(IGridOwner& owner, const QString& title)
{
    if (!owner.GridMayExport(TfExportKind::Excel)) {
        ShowMessageBox(TfExportRefusal(TfExportKind::Excel), QStringLiteral("Экспорт в MS Excel"),
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Declared outside the try so that the handler below can name the workbook; it stays empty
    // until the dialog has been accepted.
    QString file;
    try {
        TWaitClick& stop = WaitClick();
        const TNotifyEvent onCancel = stop.GetCancelHandler(2);
        // No message yet: the wait window comes with the work, not while the
        // dialog asks for the file.
        TWaitBox wait(onCancel);
        TfrmXLPro dialog;
        dialog.DirectMode = true;
        QString heading = title;
        if (heading.isEmpty()) {
            heading = owner.GridCaption();
            // A title passed in is ticked at once. The grid's own caption is only offered, and
            // with no caption either the box is disabled.
            dialog.chbShowCaption->setEnabled(!heading.isEmpty());
        } else {
            dialog.chbShowCaption->setChecked(true);
        }
        if (dialog.exec() != QDialog::Accepted)
            return;
        TGridExcelSource source;
        for (const TGridColumnFacts& f : owner.GridColumns())
            source.Columns.push_back({f.Field, f.Title, f.Width, {}, f.DisplayFormat});
        source.DataSet = owner.GridDataSet();
        source.SourceKind = owner.GridSourceKind();
        source.SourceName = owner.GridSourceName();
        TGridExcelChoice choice;
        choice.FileName = file = dialog.FileName;
        choice.ReplaceFile = dialog.ReplaceFile();
        choice.SheetName = dialog.cbSheets->currentText();
        choice.Row = dialog.eRow->value();
        choice.Column = dialog.eCol->value();
        // An empty title tells the export that none was chosen.
        choice.Title = dialog.chbShowCaption->isChecked() ? heading : QString();
        choice.ColumnHeads = dialog.chbShowColHeads->isChecked();
        WaitMessage(QStringLiteral("Выгрузка в Excel"));
        ExportGridToExcel(
            source, choice,
            [&stop, onCancel](int written) {
                WaitMessage(QStringLiteral("Выгружено ") + QString::number(written) + QStringLiteral(" записей"),
                            WAIT_MESSAGE, false, nullptr, onCancel);
                // False asks the export to stop, once the user has cancelled through the wait
                // window.
                return !stop.Stopped;
            },
            true, [] { WaitMessage(QStringLiteral("Все записи выгружены \nИдет отрисовка границ")); });
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (const std::exception& fault) {
        // Memory running out while the rows are gathered ends the export,
        // not the program.
        const Exception refusal(
            (file.isEmpty() ? QStringLiteral("Не удалось выгрузить данные в Excel")
                            : QStringLiteral("Не удалось выгрузить данные в книгу Excel \"%1\"")
                                  .arg(QDir::toNativeSeparators(ExcelFilePath(file)))) +
            QStringLiteral(":\n") + StandardFaultText(fault));
        ShowExceptionMessage(&refusal);
    }
}

namespace {

class TReportExcelDialog : public IReportExcelDialog {
public:
    // Carries the report's choices into the dialog and back. On Cancel the choice stays as it
    // came, though the target may already hold a workbook opened while the name was checked.
    bool Ask(TXReport&, TXRSheet& target, TXRExcelChoice& choice) override
    {
        auto* sheet = dynamic_cast<TfrmSheet*>(&target);
        if (!sheet)
            throw Exception(QStringLiteral("Лист отчета не является листом книги Excel"));
        TfrmXLPro dialog;
        dialog.Sheet = sheet;
        dialog.SetReportMode(true);
        dialog.chbShowCaption->setChecked(choice.Title);
        dialog.chbShowFooter->setChecked(choice.Footer);
        dialog.chbShowPgHead->setChecked(choice.PageHeader);
        dialog.chbShowPgFooter->setChecked(choice.PageFooter);
        dialog.chbShowColHeads->setChecked(choice.ColumnHeadings);
        // Must precede exec: FormShow looks at this name to decide about an existing file.
        dialog.edFile->setText(choice.FileName);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        choice.Title = dialog.chbShowCaption->isChecked();
        choice.Footer = dialog.chbShowFooter->isChecked();
        choice.PageHeader = dialog.chbShowPgHead->isChecked();
        choice.PageFooter = dialog.chbShowPgFooter->isChecked();
        choice.ColumnHeadings = dialog.chbShowColHeads->isChecked();
        choice.Row = dialog.eRow->value();
        choice.Column = dialog.eCol->value();
        choice.SheetName = dialog.cbSheets->currentText();
        // Taken from the target, where edFileExit put the full name; the field may hold only a
        // bare one.
        choice.FileName = sheet->FileName;
        choice.Sheets.clear();
        // Copied after the check, so a "Sheet1" that was renamed appears here under its new name.
        for (int i = 0; i < dialog.cbSheets->count(); ++i)
            choice.Sheets << dialog.cbSheets->itemText(i);
        return true;
    }
};

TReportExcelDialog g_reportDialog;
std::unique_ptr<TFunctionHook<ITfExcelExport>> g_tfExcel;
std::unique_ptr<TFunctionHook<IGridExcelExport>> g_gridExcel;

}  // namespace

void RegisterExcelExportWindows()
{
    // Made once and reused, so a second call registers the same objects again.
    if (!g_tfExcel)
        g_tfExcel = std::make_unique<TFunctionHook<ITfExcelExport>>([](QObject* window, TXTable&) {
            // A window that owns no grid is passed over silently. The empty title makes
            // ExportToExcel use the grid's caption.
            if (auto* owner = dynamic_cast<IGridOwner*>(window))
                ExportToExcel(*owner, QString());
        });
    if (!g_gridExcel)
        g_gridExcel = std::make_unique<TFunctionHook<IGridExcelExport>>(
            [](IGridOwner& owner, const QString& title) { ExportToExcel(owner, title); });
    TService<ITfExcelExport>::Register(g_tfExcel.get());
    TService<IGridExcelExport>::Register(g_gridExcel.get());
    TService<IReportExcelDialog>::Register(&g_reportDialog);
}

// The hooks are unregistered before they are destroyed, so the services are not left with pointers
// to freed objects.
void ReleaseExcelExportWindows()
{
    TService<IReportExcelDialog>::Unregister(&g_reportDialog);
    TService<IGridExcelExport>::Unregister(g_gridExcel.get());
    TService<ITfExcelExport>::Unregister(g_tfExcel.get());
    g_gridExcel.reset();
    g_tfExcel.reset();
}
