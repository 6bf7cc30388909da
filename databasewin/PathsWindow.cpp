/*
 * Lets the user edit the list of path stores and the DAT-file rows of the selected one.
 * TDatPathsEditor holds the data; the window forwards actions to it and redraws itself from it.
 * Handlers run inside Guard, which reports an error and then calls Refresh, so the widgets follow
 * the editor. OK, Escape and the close button all end in done(), which asks the editor whether to
 * close. If the answer ends the program, the EndProgram flag carries it to TPathsWindow, which
 * acts on it after the window is gone.
 */
#include "databasewin/PathsWindow.h"

#include "admin/MenuAdmin.h"
#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "database/DatFileDesc.h"
#include "database/DatFilePath.h"
#include "database/Logon.h"
#include "platform/Exception.h"
#include "reports/FRWrapper.h"

#include <cstdlib>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ToolButton(QWidget* parent, QStyle::StandardPixmap picture, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolTip(hint);
    return button;
}

}  // namespace

// Runs one editor action. Refresh also follows a failed action, so a cell text the editor refused
// is replaced by what the grid really holds. A standard exception ends here in a message and does
// not travel into Qt's signal handling.
template <class F>
void TfrmPath::Guard(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    Refresh();
}

// Keeps a reference to the editor, which must outlive the window; ShowPathsWindow declares the
// editor first for that reason.
TfrmPath::TfrmPath(TDatPathsEditor& editor, QWidget* owner) : QDialog(owner), m_editor(editor)
{
    setObjectName(QStringLiteral("frmPath"));
    setWindowTitle(QStringLiteral("Пути к файлам конфигурации"));
    resize(825, 526);

    auto* panService = new QWidget(this);
    auto* tools = new QHBoxLayout(panService);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    btnFindDB = ToolButton(panService, QStyle::SP_FileDialogNewFolder,
                           QStringLiteral("Добавить файл настройки конфигурации в список"));
    btnDeleteDB = ToolButton(panService, QStyle::SP_TrashIcon,
                             QStringLiteral("Удалить файл настройки конфигурации из списка"));
    btnConvert = ToolButton(panService, QStyle::SP_BrowserReload, QStringLiteral(" Конвертация в текстовый файл "));
    btnUpRow = ToolButton(panService, QStyle::SP_ArrowUp, QStringLiteral("Переместить файл вверх по списку"));
    btnDownRow = ToolButton(panService, QStyle::SP_ArrowDown, QStringLiteral("Переместить файл вниз по списку"));
    for (QToolButton* b : {btnFindDB, btnDeleteDB, btnConvert, btnUpRow, btnDownRow})
        tools->addWidget(b);
    tools->addStretch();

    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("RxSplitter1"));
    GroupBox1 = new QGroupBox(QStringLiteral(" Файл настройки "), splitter);
    auto* left = new QVBoxLayout(GroupBox1);
    lbFiles = new QListWidget(GroupBox1);
    left->addWidget(lbFiles);
    GroupBox2 = new QGroupBox(QStringLiteral(" Пути к DAT-файлам "), splitter);
    auto* right = new QVBoxLayout(GroupBox2);
    SG = new QTableWidget(GroupBox2);
    SG->setColumnCount(4);
    SG->verticalHeader()->hide();
    SG->verticalHeader()->setDefaultSectionSize(16);
    SG->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {112, 95, 311, 71};
    for (int c = 0; c < 4; ++c)
        SG->setColumnWidth(c, widths[c]);
    SG->setTabKeyNavigation(true);
    SG->installEventFilter(this);
    right->addWidget(SG);
    splitter->addWidget(GroupBox1);
    splitter->addWidget(GroupBox2);
    GroupBox1->setMinimumWidth(100);
    // 185 + 640 = 825, the window's initial width. The four columns take 112 + 95 + 311 + 71 = 589
    // and so fit into the right part.
    splitter->setSizes({185, 640});

    auto* Panel1 = new QWidget(this);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("OK"), Panel1);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    bottom->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panService);
    layout->addWidget(splitter, 1);
    layout->addWidget(Panel1);

    // FormCreate: an INI resolver has nothing to convert.
    btnConvert->setVisible(!m_editor.IniResolver);

    connect(btnFindDB, &QToolButton::clicked, this, &TfrmPath::btnFindDB_Click);
    connect(btnDeleteDB, &QToolButton::clicked, this, &TfrmPath::btnDeleteDB_Click);
    connect(btnConvert, &QToolButton::clicked, this, &TfrmPath::btnConvertClick);
    connect(btnUpRow, &QToolButton::clicked, this, &TfrmPath::btnUpRowClick);
    connect(btnDownRow, &QToolButton::clicked, this, &TfrmPath::btnDownRowClick);
    connect(lbFiles, &QListWidget::itemClicked, this, &TfrmPath::ClickFileName);
    connect(SG, &QTableWidget::cellDoubleClicked, this, &TfrmPath::SGDblClick);
    connect(SG, &QTableWidget::cellChanged, this, &TfrmPath::SGSetEditText);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmPath::BitBtn1Click);
    Refresh();
}

// Rebuilds both lists from the editor. The signals are blocked because setting items would
// otherwise raise cellChanged and send the texts back as user edits; m_filling guards
// SGSetEditText in the same way.
void TfrmPath::Refresh()
{
    const QSignalBlocker blockList(lbFiles);
    const QSignalBlocker blockGrid(SG);
    m_filling = true;
    lbFiles->clear();
    for (const auto& entry : m_editor.Entries)
        lbFiles->addItem(entry.Text);
    lbFiles->setCurrentRow(m_editor.Selected);
    const auto& grid = m_editor.Grid;
    // Grid row 0 holds the column headings, so the grid must never be empty. Table rows are one
    // lower than grid rows: a grid of 4 rows gives 3 table rows, and grid row 2 appears as table
    // row 1.
    SG->setHorizontalHeaderLabels(grid.front());
    SG->setRowCount(int(grid.size()) - 1);
    for (int r = 1; r < int(grid.size()); ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(grid[size_t(r)][c]);
            // Column 3 is never editable, whatever the store; a read-only store locks the other
            // columns as well.
            if (c == 3 || m_editor.ReadOnly)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            SG->setItem(r - 1, c, item);
        }
    SG->setEditTriggers(m_editor.ReadOnly ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                QAbstractItemView::AnyKeyPressed);
    btnDeleteDB->setEnabled(m_editor.CanDelete);
    btnUpRow->setEnabled(m_editor.CanUp);
    btnDownRow->setEnabled(m_editor.CanDown);
    // An empty caption leaves the current title in place.
    if (!m_editor.Caption.isEmpty())
        setWindowTitle(m_editor.Caption);
    m_filling = false;
}

void TfrmPath::btnFindDB_Click()
{
    // Cancelling the file dialog leaves only the lambda; Guard still refreshes, which changes
    // nothing in the editor.
    Guard([&] {
        QString file;
        if (!ExecuteOpenFileDialog(this, file, QStringLiteral("Найти файл с настройками путей и добавить в список"),
                                   OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, DatFolder(),
                                   m_editor.AddDialogFilter() + QStringLiteral("|*.") + m_editor.AddDialogExtension(),
                                   1, m_editor.AddDialogExtension()))
            return;
        m_editor.AddStore(file);
    });
}

void TfrmPath::btnDeleteDB_Click()
{
    Guard([&] {
        // The current row can also move by keyboard, which raises no itemClicked, so it is copied
        // to the editor before the deletion.
        m_editor.Selected = lbFiles->currentRow();
        m_editor.DeleteStore();
    });
}

void TfrmPath::btnConvertClick()
{
    Guard([&] { m_editor.Convert(); });
}

void TfrmPath::btnUpRowClick()
{
    Guard([&] { m_editor.MoveUp(); });
}

void TfrmPath::btnDownRowClick()
{
    Guard([&] { m_editor.MoveDown(); });
}

void TfrmPath::ClickFileName()
{
    Guard([&] {
        // Selected is set before the call, since the editor knows nothing of the list widget's
        // current row.
        m_editor.Selected = lbFiles->currentRow();
        m_editor.ClickFileName();
    });
}

void TfrmPath::SGSetEditText(int row, int column)
{
    if (m_filling)
        return;
    const QString text = SG->item(row, column) ? SG->item(row, column)->text() : QString();
    // The editor takes the column first and counts the heading row: table cell (row 0, column 2)
    // becomes SetEditText(2, 1, text).
    Guard([&] { m_editor.SetEditText(column, row + 1, text); });
}

// Offers a file dialog for column 2 of an editable store. The cell may hold a path relative to the
// store's folder, so the dialog starts from there: with the folder C:/Cfg and a DatPathFolder
// result of "Dat" it opens in C:/Cfg/Dat.
void TfrmPath::SGDblClick()
{
    if (m_editor.ReadOnly || SG->currentColumn() != 2)
        return;
    const int row = SG->currentRow() + 1;
    Guard([&] {
        const QString cell = m_editor.Grid.at(size_t(row))[2];
        const QString folder = m_editor.StoreFolder();
        QString file = DatPathFileName(cell);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(folder);
        bool chosen = false;
        // The current directory belongs to the whole process, so it is restored on both ways out;
        // the rethrown error is then shown by Guard.
        try {
            chosen = ExecuteOpenFileDialog(this, file, QString(), OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                                           QDir(folder).absoluteFilePath(DatPathFolder(cell)),
                                           QStringLiteral("dat-файлы (*.dat)|*.dat"), 1, QStringLiteral("dat"));
        } catch (...) {
            QDir::setCurrent(saved);
            throw;
        }
        QDir::setCurrent(saved);
        if (!chosen)
            return;
        // Stores the path relative to the store's folder: C:/Cfg/Dat/a.dat becomes Dat/a.dat for
        // the folder C:/Cfg. For a file on another Windows drive, relativeFilePath returns the
        // absolute path.
        const QString relative = QDir(folder).relativeFilePath(file);
        m_editor.SetEditText(2, row, relative.isEmpty() ? file : relative);
    });
}

bool TfrmPath::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SG && event->type() == QEvent::KeyPress && !m_editor.ReadOnly) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = SG->currentRow() + 1;
        // With a grid of 4 rows the last one is grid row 3, table row 2. After an append, Guard's
        // Refresh has already added table row 3, so the old value of row is now the index of the
        // new table row. If nothing was appended, the key goes on to the table's normal handling.
        if (key->key() == Qt::Key_Down && row == int(m_editor.Grid.size()) - 1) {
            bool appended = false;
            Guard([&] { appended = m_editor.DownOnLastRow(row); });
            if (appended) {
                SG->setCurrentCell(row, SG->currentColumn());
                return true;
            }
        } else if (key->key() == Qt::Key_Delete) {  // an open cell editor takes its own keys
            Guard([&] { m_editor.DeleteRow(row); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPath::BitBtn1Click()
{
    // Saving comes before accept(), because accept() leads to done() and CloseQuery should see the
    // store after the save.
    Guard([&] { m_editor.SaveCurrentStore(); });
    accept();
}

// The one gate for closing. Keep returns without closing, so the modal loop goes on. m_closing
// lets a nested done() pass while QDialog closes the window, so the question is put only once.
void TfrmPath::done(int result)
{
    if (m_closing)
        return QDialog::done(result);
    const TDatPathsEditor::TClose answer = m_editor.CloseQuery();
    if (answer == TDatPathsEditor::TClose::Keep)
        return;
    EndProgram = answer == TDatPathsEditor::TClose::EndProgram;
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void TfrmPath::closeEvent(QCloseEvent* event)
{
    // QDialog's handler calls reject(), which arrives in done(); if the window is still visible
    // afterwards, it ignores the close event, so Keep also holds for the title bar.
    QDialog::closeEvent(event);
}

namespace {

// The paths take effect only in a new run: the document windows close, the
// report engine's bridge goes, the application quits and, when the
// program's own ending is in force, the process ends even before the main
// loop runs (the logon check shows this window before it).
void EndProgram()
{
    GlobalMenuAdmin().CloseAllMdiChildren();
    RecreateFRWrapper();
    ITerminateAction* action = TService<ITerminateAction>::Find();
    // Without a registered action, or with EventLoopsEnd() as the action, the ending is the
    // program's own. In that case std::exit follows; otherwise the function returns to its caller.
    const bool ownEnding = !action || action == &EventLoopsEnd();
    TerminateApplication();
    QCoreApplication::processEvents();
    if (ownEnding)
        std::exit(0);
}

class TPathsWindow : public IDatPathsWindow {
public:
    // With show false the editor is still filled and the window built, but not run, so reading
    // errors are reported all the same. An EAbort passes through silently; another Exception is
    // shown once and replaced by EAbort, which stops the caller's work without a second message.
    void ShowPathsWindow(TDatFilePath& resolver, bool exitMode, bool noRestartQuestion, bool show) override
    {
        bool endProgram = false;
        try {
            TDatPathsEditor editor(resolver);
            editor.Fill(exitMode, noRestartQuestion);
            TfrmPath window(editor);
            if (show) {
                window.exec();
                endProgram = window.EndProgram;
            }
        } catch (const Exception& e) {
            if (dynamic_cast<const EAbort*>(&e))
                throw;
            ShowMessageBox(QStringLiteral("Ошибка чтения путей к DAT-файлам\n") + e.Message(),
                           QStringLiteral("Чтение путей к DAT-файлам"), MB_OK | MB_ICONHAND);
            throw EAbort();
        }
        // Stands after the try block so that window and editor are already destroyed: std::exit
        // does not run the destructors of local objects.
        if (endProgram)
            EndProgram();
    }
    // The leading :: picks the free function; without it the call would go to the member of the
    // same name.
    void EditDatFilePaths(bool exitMode, bool noRestartQuestion, bool show) override
    {
        ::ShowPathsWindow(*GetDatFilePaths(), exitMode, noRestartQuestion, show);
    }
};
TPathsWindow g_pathsWindow;

}  // namespace

// Lends a static object, so the pointer stays valid until ReleasePathsWindow takes the same one
// back.
void RegisterPathsWindow()
{
    TService<IDatPathsWindow>::Register(&g_pathsWindow);
}

void ReleasePathsWindow()
{
    TService<IDatPathsWindow>::Unregister(&g_pathsWindow);
}
