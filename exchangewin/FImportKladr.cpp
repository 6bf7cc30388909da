/*
 * Runs the address classifier import dialog: the user names up to four DBF files, loads the list
 * of regions, marks how much of each to take, and starts TImportKladr. Editing a file name drives
 * the rest: the edit's Changed signal reads the code page from the file, enables or resets the
 * dependent controls and decides whether the import may start. A region's choice is kept as the
 * check state of its list row, and rows pair by index with the codes in m_codes. On OK both are
 * turned into code lists and flags for the importer.
 */
#include "exchangewin/FImportKladr.h"

#include "commonwin/FileDialogWindow.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "commonwin/Progress.h"
#include "controls/GetButton.h"
#include "database/AliasMan.h"
#include "exchange/ImportKladr.h"
#include "platform/Exception.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Window size at 96 pixels per inch; the constructor scales it to the screen.
constexpr int kDesignWidth = 566;
constexpr int kDesignHeight = 496;

// "description|pattern|..." as the file dialog wants it.
QString QtFilter(const QString& filter)
{
    // Pairs of description and pattern become Qt entries: "A|*.a|B|*.b" gives "A (*.a);;B (*.b)".
    // A last part without its partner is dropped.
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return entries.join(QStringLiteral(";;"));
}

bool FileExists(const QString& name)
{
    // A folder's name does not count as a file, so a half-typed path that matches a folder enables
    // nothing.
    return !name.isEmpty() && QFileInfo(name).isFile();
}

QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The inverse of RegionState; the two must change together, since the check state is where a
// region's choice is stored.
Qt::CheckState StateOf(TFImportKladr::TRegionState state)
{
    switch (state) {
    case TFImportKladr::rsFull: return Qt::Checked;
    case TFImportKladr::rsLocalities: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

}  // namespace

QString AddDbfExtension(const QString& name)
{
    // "kladr" becomes "kladr.dbf", while "kladr.old" stays as it is. Blank input comes back
    // unchanged, so an empty edit does not turn into a bare extension.
    if (IsEmptyValue(name) || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QStringLiteral(".dbf");
}

quint8 CodePageOfIndex(int index)
{
    // The indexes follow the order of the entries put into the boxes by the dialog's constructor,
    // and SetCodePageFromFile maps the other way. Entry 0 and an unselected box (-1) both give 0.
    return index == 1 ? 0x26 : index == 2 ? 0x57 : 0;
}

// ---------------------------------------------------------------- file edit

TFileNameEdit::TFileNameEdit(const QString& filter, QWidget* parent) : QWidget(parent), Filter(filter)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Edit = new QLineEdit(this);
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    row->addWidget(Edit, 1);
    row->addWidget(Button);
    connect(Edit, &QLineEdit::textChanged, this, &TFileNameEdit::Changed);
    // The extension is added when editing ends, not while typing. Setting the completed text emits
    // Changed before Left, so the owner has already handled the full name when Left arrives.
    connect(Edit, &QLineEdit::editingFinished, this, [this] {
        const QString completed = AddDbfExtension(Edit->text());
        if (completed != Edit->text())
            Edit->setText(completed);
        emit Left();
    });
    // Browsing starts in the folder of the current name. The chosen name is only announced: the
    // edit keeps its old text until the owner calls SetText in its Chosen handler. A cancelled
    // dialog emits nothing.
    connect(Button, &QToolButton::clicked, this, [this] {
        const QString name = ChooseOpenFileName(this, QString(), QFileInfo(Edit->text()).absolutePath(),
                                                          QtFilter(Filter), nullptr, QFileDialog::ReadOnly);
        if (!name.isEmpty())
            emit Chosen(name);
    });
}

QString TFileNameEdit::Text() const
{
    return Edit->text();
}

void TFileNameEdit::SetText(const QString& text)
{
    Edit->setText(text);
}

// ---------------------------------------------------------------- the dialog

TFImportKladr::TFImportKladr(QWidget* parent, int pixelsPerInch) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Импорт КЛАДР"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    WorkDatabase = MainAliasName;
    QueryFile = QStringLiteral("quercomm.dat");

    // The legend's pictures, also the check-all button's glyphs.
    for (int i = 0; i < 3; ++i) {
        // The order checked, partial, unchecked is relied on twice: by the legend texts below and
        // by SetCheckAllMode. The style draws the pictures, so they look like the check boxes in
        // the list. A new pixmap has undefined content, hence the transparent fill before
        // painting.
        QPixmap picture(12, 12);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 12, 12);
        option.state = QStyle::State_Enabled | (i == 0 ? QStyle::State_On : i == 1 ? QStyle::State_NoChange
                                                                                   : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
        m_pictures[i] = picture;
    }

    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Путь к файлам:"), this), 0, 0, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Кодировка:"), this), 0, 2);
    fneKladr = new TFileNameEdit(
        QStringLiteral("kladr.dbf files (*.dbf)|kladr.dbf|Dbf files (*.dbf)|*.dbf|All files (*.*)|*.*"), this);
    fneStreet = new TFileNameEdit(
        QStringLiteral("street.dbf files (*.dbf)|street.dbf|Dbf files (*.*)|*.dbf|All files (*.*)|*.*"), this);
    fneDoma = new TFileNameEdit(
        QStringLiteral("doma.dbf files (*.dbf)|doma.dbf|Dbf files (*.*)|*.dbf|All files (*.*)|*.*"), this);
    fneSocr = new TFileNameEdit(
        QStringLiteral("socrbase.dbf files (*.dbf)|socrbase.dbf|Dbf files (*.*)|*.dbf|All files (*.*)|*.*"), this);
    // The boxes start disabled and without a selection; they come to life when their edit names an
    // existing file. The order of the entries is the one CodePageOfIndex and SetCodePageFromFile
    // count on.
    auto codePages = [this] {
        auto* box = new QComboBox(this);
        box->addItems({QStringLiteral("По умолчанию"), QStringLiteral("Кириллица DOS (CP866)"),
                       QStringLiteral("Кириллица Windows (CP1251)")});
        box->setCurrentIndex(-1);
        box->setEnabled(false);
        return box;
    };
    cbCodePageKladr = codePages();
    cbCodePageStreet = codePages();
    cbCodePageDoma = codePages();
    cbCodePageSocr = codePages();
    const std::pair<const char*, std::pair<TFileNameEdit*, QComboBox*>> rows[] = {
        {"kladr.dbf", {fneKladr, cbCodePageKladr}},
        {"street.dbf", {fneStreet, cbCodePageStreet}},
        {"doma.dbf", {fneDoma, cbCodePageDoma}},
        {"socrbase.dbf", {fneSocr, cbCodePageSocr}},
    };
    int row = 1;
    for (const auto& [label, pair] : rows) {
        top->addWidget(BoldLabel(QString::fromUtf8(label), this), row, 0);
        top->addWidget(pair.first, row, 1);
        top->addWidget(pair.second, row, 2);
        ++row;
    }
    top->setColumnStretch(1, 1);
    root->addLayout(top);

    root->addWidget(new QLabel(QStringLiteral("Регионы :"), this));
    auto* middle = new QHBoxLayout;
    RegionsList = new QListWidget(this);
    RegionsList->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(RegionsList, 1);
    auto* side = new QVBoxLayout;
    btnLoadRegions = new QPushButton(QStringLiteral("Загрузить перечень"), this);
    btnCheckAll = new TGetButton(QStringLiteral("Отметить все"), this);
    btnUncheckAll = new QPushButton(QStringLiteral("Снять все отметки"), this);
    // Push buttons in a QDialog are auto-default, so Enter in a name edit would press one of them.
    // Switching that off here and for the bottom buttons leaves Enter to finish the edit, which
    // completes the extension.
    for (QPushButton* b : {btnLoadRegions, static_cast<QPushButton*>(btnCheckAll), btnUncheckAll}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch();
    middle->addLayout(side);
    root->addLayout(middle, 1);

    PopupMenu1 = new QMenu(this);
    NCheckAll = PopupMenu1->addAction(QStringLiteral("Отметить все"));
    NUncheckAll = PopupMenu1->addAction(QStringLiteral("Снять все отметки"));
    // A scroll area reports the menu position in viewport coordinates, so it is the viewport that
    // maps it to the screen.
    connect(RegionsList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(RegionsList->viewport()->mapToGlobal(at)); });

    PanelLegenda = new QWidget(this);
    auto* legend = new QVBoxLayout(PanelLegenda);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->addWidget(new QLabel(QStringLiteral("Обозначения, используемые в перечне регионов:"), PanelLegenda));
    const char* const texts[] = {"Загружать данные по региону из kladr.dbf и street.dbf",
                                 "Загружать данные по региону только из kladr.dbf (без улиц)",
                                 "Не загружать данные по региону"};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QHBoxLayout;
        auto* picture = new QLabel(PanelLegenda);
        picture->setPixmap(m_pictures[i]);
        line->addWidget(picture);
        line->addWidget(new QLabel(QString::fromUtf8(texts[i]), PanelLegenda), 1);
        legend->addLayout(line);
    }
    // The legend explains the marks in the list, so it stays hidden until btnLoadRegionsClick has
    // filled one.
    PanelLegenda->hide();
    root->addWidget(PanelLegenda);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("Загрузить"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnOK->setEnabled(false);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    root->addLayout(bottom);

    // The side files wait for an existing main file; fneKladrChange enables them.
    fneStreet->setEnabled(false);
    fneDoma->setEnabled(false);
    fneSocr->setEnabled(false);
    // Needs both the pictures and btnCheckAll, so it cannot move above their creation.
    SetCheckAllMode(2);

    // Connected after the widgets are built, so no handler meets a control that does not exist
    // yet.
    connect(fneKladr, &TFileNameEdit::Changed, this, &TFImportKladr::fneKladrChange);
    connect(fneStreet, &TFileNameEdit::Changed, this, &TFImportKladr::fneStreetChange);
    connect(fneDoma, &TFileNameEdit::Changed, this, &TFImportKladr::fneDomaChange);
    connect(fneSocr, &TFileNameEdit::Changed, this, &TFImportKladr::fneSocrChange);
    connect(fneKladr, &TFileNameEdit::Chosen, this, &TFImportKladr::fneKladrAfterDialog);
    connect(fneStreet, &TFileNameEdit::Chosen, this,
            [this](const QString& name) { AfterDialog(fneStreet, cbCodePageStreet, name); });
    connect(fneDoma, &TFileNameEdit::Chosen, this,
            [this](const QString& name) { AfterDialog(fneDoma, cbCodePageDoma, name); });
    connect(fneSocr, &TFileNameEdit::Chosen, this,
            [this](const QString& name) { AfterDialog(fneSocr, cbCodePageSocr, name); });
    connect(btnLoadRegions, &QPushButton::clicked, this, &TFImportKladr::btnLoadRegionsClick);
    // TGetButton reports through its own Clicked signal, unlike the plain buttons around it.
    connect(btnCheckAll, &TGetButton::Clicked, this, &TFImportKladr::btnCheckAllClick);
    connect(NCheckAll, &QAction::triggered, this, &TFImportKladr::btnCheckAllClick);
    connect(btnUncheckAll, &QPushButton::clicked, this, &TFImportKladr::btnUncheckAllClick);
    connect(NUncheckAll, &QAction::triggered, this, &TFImportKladr::btnUncheckAllClick);
    connect(btnOK, &QPushButton::clicked, this, &TFImportKladr::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    const int ppi = pixelsPerInch > 0 ? pixelsPerInch : logicalDpiX();
    // Adding 48, half of 96, rounds to the nearest pixel: at 120 pixels per inch the width is (566
    // * 120 + 48) / 96 = 708, where the exact value is 707.5.
    resize((kDesignWidth * ppi + 48) / 96, (kDesignHeight * ppi + 48) / 96);
}

// The mode says what the next "check all" does: 1 marks the regions full, 2 marks them localities
// only. The button's icon shows the state that click will give, checked for 1 and partial for 2.
void TFImportKladr::SetCheckAllMode(int mode)
{
    m_checkAllMode = mode;
    btnCheckAll->setIcon(QIcon(m_pictures[mode == 1 ? 0 : 1]));
}

void TFImportKladr::SetCodePageFromFile(TFileNameEdit* edit, QComboBox* box)
{
    box->setEnabled(true);
    // The byte read from the file selects the matching entry; a value other than these two falls
    // back to entry 0, the default.
    const quint8 page = ReadDbfCodePage(edit->Text());
    box->setCurrentIndex(page == 0x26 ? 1 : page == 0x57 ? 2 : 0);
}

void TFImportKladr::UpdateOk()
{
    // Either the main or the street file is enough to start; the other two do not count. A name
    // still lacking its extension does not enable the button until the edit has completed it.
    btnOK->setEnabled(FileExists(fneKladr->Text()) || FileExists(fneStreet->Text()));
}

// Clearing a non-empty text emits Changed, so the matching change handler runs inside this call
// and also disables the code page box.
void TFImportKladr::ResetSideEdit(TFileNameEdit* edit, QComboBox* box)
{
    edit->setEnabled(false);
    edit->SetText(QString());
    box->setCurrentIndex(-1);
}

// Runs on each change of the text, so it sees half-typed names too. An existing file opens the
// dependent controls; a name that lacks just ".dbf" enables its code page box and leaves the rest
// alone until the edit completes it and this runs again. With no file behind the name, the side
// files and the region list are dropped, since they belong to the former main file.
void TFImportKladr::fneKladrChange()
{
    if (FileExists(fneKladr->Text())) {
        SetCodePageFromFile(fneKladr, cbCodePageKladr);
        for (QWidget* w : {static_cast<QWidget*>(fneStreet), static_cast<QWidget*>(fneDoma),
                           static_cast<QWidget*>(fneSocr), static_cast<QWidget*>(btnLoadRegions)})
            w->setEnabled(true);
    } else if (FileExists(AddDbfExtension(fneKladr->Text()))) {
        cbCodePageKladr->setEnabled(true);
    } else {
        cbCodePageKladr->setEnabled(false);
        btnLoadRegions->setEnabled(false);
        cbCodePageKladr->setCurrentIndex(-1);
        ResetSideEdit(fneStreet, cbCodePageStreet);
        ResetSideEdit(fneDoma, cbCodePageDoma);
        ResetSideEdit(fneSocr, cbCodePageSocr);
        // m_codes keeps its entries here. The loop in btnOKClick also stops at the row count, so
        // the leftover codes are not used.
        RegionsList->clear();
        PanelLegenda->hide();
        btnCheckAll->setEnabled(false);
        btnUncheckAll->setEnabled(false);
    }
    UpdateOk();
}

// Shared by the three side files. A file that exists, with or without the extension added, sets
// the "check all" mode to 1, otherwise it goes back to 2. touchOk is true for the street file
// alone, because UpdateOk does not look at the other two.
void TFImportKladr::SideFileChange(TFileNameEdit* edit, QComboBox* box, bool touchOk)
{
    int mode = 2;
    if (FileExists(edit->Text())) {
        SetCodePageFromFile(edit, box);
        mode = 1;
    } else if (FileExists(AddDbfExtension(edit->Text()))) {
        box->setEnabled(true);
        mode = 1;
    } else {
        box->setEnabled(false);
        box->setCurrentIndex(-1);
    }
    SetCheckAllMode(mode);
    if (touchOk)
        UpdateOk();
}

void TFImportKladr::fneStreetChange()
{
    SideFileChange(fneStreet, cbCodePageStreet, true);
}

void TFImportKladr::fneDomaChange()
{
    SideFileChange(fneDoma, cbCodePageDoma, false);
}

void TFImportKladr::fneSocrChange()
{
    SideFileChange(fneSocr, cbCodePageSocr, false);
}

void TFImportKladr::fneKladrAfterDialog(const QString& name)
{
    // If the text differs, this runs fneKladrChange before the next line.
    fneKladr->SetText(name);
    if (FileExists(name)) {
        // Choosing the same name again emits no Changed, so the code page is read here as well; a
        // file replaced under the same name gets its new value.
        SetCodePageFromFile(fneKladr, cbCodePageKladr);
        fneStreet->setEnabled(true);
        if (ShowOwnedMessageBox(this, QStringLiteral("Загрузить перечень регионов?"), QString(),
                                MB_YESNO | MB_ICONQUESTION) == IDYES)
            btnLoadRegionsClick();
    } else {
        cbCodePageKladr->setCurrentIndex(-1);
        ResetSideEdit(fneStreet, cbCodePageStreet);
        ResetSideEdit(fneDoma, cbCodePageDoma);
        ResetSideEdit(fneSocr, cbCodePageSocr);
    }
}

void TFImportKladr::AfterDialog(TFileNameEdit* edit, QComboBox* box, const QString& name)
{
    // The Changed handler enables or disables the box; the lines below just renew its selection,
    // also when the name is the same as before.
    edit->SetText(name);
    if (FileExists(name))
        SetCodePageFromFile(edit, box);
    else
        box->setCurrentIndex(-1);
}

void TFImportKladr::SetAllRegions(TRegionState state)
{
    for (int i = 0; i < RegionsList->count(); ++i)
        RegionsList->item(i)->setCheckState(StateOf(state));
}

// Reads the choice back from the row's check state. The index must be that of an existing row, as
// the item is used without a null test.
TFImportKladr::TRegionState TFImportKladr::RegionState(int index) const
{
    switch (RegionsList->item(index)->checkState()) {
    case Qt::Checked: return rsFull;
    case Qt::PartiallyChecked: return rsLocalities;
    default: return rsExcluded;
    }
}

void TFImportKladr::btnLoadRegionsClick()
{
    TImportKladr import(WorkDatabase, this, [](QObject* sender) { WaitClick().AskStop(sender); });
    import.QueryFile = QueryFile;
    import.Owner = this;
    // Repainting is held back while rows are added one by one. An Exception is caught below, so
    // the line that turns it on again is still reached after a failed load.
    RegionsList->setUpdatesEnabled(false);
    try {
        // Lives inside the try block, so the wait box is gone before the catch shows its message.
        TWaitBox wait(QStringLiteral("Загрузка перечня регионов"), {}, this);
        if (FileExists(fneKladr->Text())) {
            // The list goes with the codes, also when the load fails half way.
            RegionsList->clear();
            QStringList items;
            import.LoadRegions(fneKladr->Text(), CodePageOfIndex(cbCodePageKladr->currentIndex()), &m_codes, &items);
            for (const QString& text : items) {
                // The constructor appends the item to the list, which then owns it. The tristate
                // flag lets the user click through the three states, not just on and off.
                auto* item = new QListWidgetItem(text, RegionsList);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
            }
        }
        // Also gives new rows their check boxes: an item without a check state shows none. A fresh
        // list starts with localities only, without streets.
        SetAllRegions(rsLocalities);
        btnCheckAll->setEnabled(true);
        btnUncheckAll->setEnabled(true);
        NCheckAll->setEnabled(true);
        NUncheckAll->setEnabled(true);
        PanelLegenda->show();
    } catch (const Exception& e) {
        ShowExceptionMessage(this, &e);
    }
    RegionsList->setUpdatesEnabled(true);
}

// With a street file named, clicks alternate: mode 2 marks localities and moves to 1, mode 1 marks
// full and moves to 2. While the street name is blank, a click in mode 2 leaves the mode at 2, so
// the next one marks localities again.
void TFImportKladr::btnCheckAllClick()
{
    if (RegionsList->count() == 0)
        return;
    if (m_checkAllMode == 2) {
        SetAllRegions(rsLocalities);
        if (!IsEmptyValue(fneStreet->Text()))
            SetCheckAllMode(1);
        return;
    }
    SetAllRegions(rsFull);
    SetCheckAllMode(2);
}

void TFImportKladr::btnUncheckAllClick()
{
    SetAllRegions(rsExcluded);
    // After clearing, the next "check all" goes straight to full if a street file is named,
    // otherwise to localities.
    SetCheckAllMode(IsEmptyValue(fneStreet->Text()) ? 2 : 1);
}

void TFImportKladr::btnOKClick()
{
    bool ok = false;
    {
        // The inner block ends the importer's life before the closing message appears.
        TImportKladr import(WorkDatabase, this, [](QObject* sender) { WaitClick().AskStop(sender); });
        import.QueryFile = QueryFile;
    import.Owner = this;
        import.ResetCancel = [] { WaitClick().GetCancelHandler(2); };
        import.IsCancelled = [] { return WaitClick().Stopped; };
        // regions takes each region that is not excluded, fullRegions those that also get streets.
        // With rows full, localities, excluded and codes A, B, C, regions is A, B, fullRegions is
        // A, and both flags are false. If the list was not loaded, the lists stay empty and both
        // flags stay true, so the flags and not the empty lists tell the importer what was chosen.
        QStringList regions, fullRegions;
        bool allRegions = true, allRegionsFull = true;
        // Bounded by both sizes, because the rows and the codes can differ in number after a
        // failed load or a cleared list.
        for (int i = 0; i < RegionsList->count() && i < m_codes.size(); ++i) {
            switch (RegionState(i)) {
            case rsFull:
                regions << m_codes[i];
                fullRegions << m_codes[i];
                break;
            case rsLocalities:
                regions << m_codes[i];
                allRegionsFull = false;
                break;
            default:
                allRegions = false;
                allRegionsFull = false;
                break;
            }
        }
        try {
            ok = import.Import(fneKladr->Text(), CodePageOfIndex(cbCodePageKladr->currentIndex()), fneStreet->Text(),
                               CodePageOfIndex(cbCodePageStreet->currentIndex()), fneDoma->Text(),
                               CodePageOfIndex(cbCodePageDoma->currentIndex()), fneSocr->Text(),
                               CodePageOfIndex(cbCodePageSocr->currentIndex()), regions, fullRegions, allRegions,
                               allRegionsFull);
        } catch (const Exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    // A false result or an Exception leaves the dialog open with its files and marks, so the user
    // can try again.
    if (!ok)
        return;
    ShowOwnedMessageBox(this, QStringLiteral("Загрузка классификатора адресов завершена"), QString(),
                        MB_ICONINFORMATION);
    accept();
}

void RunKladrImport()
{
    // The current folder belongs to the whole process, so it is put back after the dialog closes,
    // also when an Exception ended it.
    const QString folder = QDir::currentPath();
    try {
        TFImportKladr dialog;
        dialog.exec();
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    QDir::setCurrent(folder);
}
