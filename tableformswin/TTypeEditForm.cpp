/*
 * Edits the description of one table type: its names, its template module and function, and its
 * tool buttons. The tools sheet shows one button at a time, the one at m_model.Current: ShowButton
 * fills the widgets from the model, Fields reads them back, and the model checks and stores the
 * result. Choosing another button or leaving the sheet stores first and is undone when the check
 * fails; ShowCheck then tells why and leads to the field. The enabled state of the Save button
 * doubles as the modified flag, and m_tracking is lowered while code fills widgets, so that this
 * does not raise it. A small service at the end runs the form modally and reports whether anything
 * was saved.
 */
#include "tableformswin/TTypeEditForm.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "commonwin/Clipboard.h"
#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"
#include "platform/PlainFile.h"
#include "platform/ShortCut.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "tableforms/TTypeList.h"
#include "tableforms/TfButtonRun.h"
#include "tableforms/TfWindowCommands.h"
#include "tables/TblEdit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kHelpFile = QStringLiteral("..\\help\\Talvek2.chm");
constexpr int kHelpContext = 38;
// The position of the tools sheet in TTypePage, set by the order of the addTab calls: general data
// 0, templates 1, tools 2. A sheet inserted before it shifts this number.
constexpr int kToolsSheet = 2;

// Keys without a letter or digit of their own, as stored codes name them.
const struct {
    int QtKey;
    uint8_t Code;
} kKeyCodes[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},   {Qt::Key_Return, 0x0D}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},  {Qt::Key_Up, 0x26},     {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
};

QLabel* Caption(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The signature is looked at first, which spares decoding other files; the full decoding then
// turns away data that begins with "BM" but is damaged.
bool IsBitmapData(const QByteArray& data)
{
    QImage image;
    return data.startsWith("BM") && image.loadFromData(data, "BMP") && !image.isNull();
}

// A null image is not saved and gives an empty array, which SetPicture refuses.
QByteArray BitmapData(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// Packs a key into a stored code: the key in the low byte, Shift, Ctrl and Alt as flags added to
// it. F5 gives 0x70 + 4 = 0x74, and Ctrl+A gives 0x41 with scCtrl. A key that has no code gives 0,
// meaning no hot key, whatever modifiers were held.
uint16_t ShortCutOfSequence(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    // A sequence can hold several combinations in a row; only the first one can be stored.
    const QKeyCombination combination = sequence[0];
    const int key = combination.key();
    uint8_t code = 0;
    // Qt numbers digits and Latin capitals by their character codes, so these fit the byte as they
    // are.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        code = uint8_t(key);
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        code = uint8_t(0x70 + (key - Qt::Key_F1));
    else
        for (const auto& k : kKeyCodes)
            if (k.QtKey == key || (key == Qt::Key_Enter && k.QtKey == Qt::Key_Return))
                code = k.Code;
    if (code == 0)
        return 0;
    uint16_t shortCut = code;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        shortCut |= scShift;
    if (mods & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (mods & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

// Turns a stored code back into keys: 0x74 becomes F1 + 4 = F5, and the upper limit 0x87 is F24.
// An unknown code gives an empty sequence. The keypad's Enter was stored under Return's code and
// so comes back as Return.
QKeySequence SequenceOfShortCut(uint16_t shortCut)
{
    const uint8_t code = uint8_t(shortCut & 0xFF);
    int key = 0;
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        key = code;
    else if (code >= 0x70 && code <= 0x87)
        key = Qt::Key_F1 + (code - 0x70);
    else
        for (const auto& k : kKeyCodes)
            if (k.Code == code)
                key = k.QtKey;
    if (key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers mods;
    if (shortCut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortCut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortCut & scAlt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

// Builds all widgets first, then connects them, and fills them last: FillControls reaches into
// every sheet and relies on the connections being there.
TTTypeEditForm::TTTypeEditForm(TTTypeMan& man, TTTypeInfo& info, bool readOnly, QWidget* owner)
    : QDialog(owner), m_model(man, info, readOnly)
{
    setObjectName(QStringLiteral("TTypeEditForm"));
    setWindowTitle(QStringLiteral("Описание типа таблицы"));
    auto* layout = new QVBoxLayout(this);
    TTypePage = new QTabWidget(this);
    layout->addWidget(TTypePage, 1);

    // "Общие сведения" and "Шаблоны документов": two captioned edits each.
    auto twoEditPage = [this](const QString& title, const QString& caption1, QLineEdit* edit1,
                              const QString& caption2, QLineEdit* edit2) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(Caption(caption1, edit1), 0, 0);
        g->addWidget(edit1, 0, 1);
        g->addWidget(Caption(caption2, edit2), 1, 0);
        g->addWidget(edit2, 1, 1);
        g->setRowStretch(2, 1);
        TTypePage->addTab(page, title);
    };
    TTypeDescEdit = new QLineEdit;
    TTypeNameEdit = new QLineEdit;
    twoEditPage(QStringLiteral("Общие сведения"), QStringLiteral("Наименование"), TTypeDescEdit,
                QStringLiteral("Обозначение"), TTypeNameEdit);
    TmplModuleEdit = new QLineEdit;
    TmplFuncEdit = new QLineEdit;
    twoEditPage(QStringLiteral("Шаблоны документов"), QStringLiteral("Модуль:"), TmplModuleEdit,
                QStringLiteral("Функция:"), TmplFuncEdit);

    // "Инструменты"
    auto* tools = new QWidget;
    auto* toolsLayout = new QHBoxLayout(tools);
    auto* listGroup = new QGroupBox(QStringLiteral("Список кнопок"));
    auto* lg = new QGridLayout(listGroup);
    ToolsList = new QListWidget;
    ToolsList->setObjectName(QStringLiteral("ToolsList"));
    lg->addWidget(ToolsList, 0, 0, 1, 4);
    NewToolBtn = new QPushButton(QStringLiteral("&Добавить"));
    DelToolBtn = new QPushButton(QStringLiteral("&Удалить"));
    UpToolBtn = new QPushButton(QStringLiteral("▲"));
    DownToolBtn = new QPushButton(QStringLiteral("▼"));
    for (QPushButton* b : {NewToolBtn, DelToolBtn, UpToolBtn, DownToolBtn})
        b->setAutoDefault(false);
    lg->addWidget(NewToolBtn, 1, 0);
    lg->addWidget(DelToolBtn, 1, 1);
    lg->addWidget(UpToolBtn, 1, 2);
    lg->addWidget(DownToolBtn, 1, 3);
    toolsLayout->addWidget(listGroup, 2);

    PageControl1 = new QTabWidget;
    PageControl1->setUsesScrollButtons(false);
    auto* buttonSheet = new QWidget;
    auto* b = new QGridLayout(buttonSheet);
    ToolHintEdit = new QLineEdit;
    ToolIDEdit = new QLineEdit;
    ToolIDBtn = new QToolButton;
    ToolIDBtn->setText(QStringLiteral("..."));
    ToolIDBtn->setToolTip(QStringLiteral("Стандартные кнопки"));
    b->addWidget(Caption(QStringLiteral("Текст подсказки:"), ToolHintEdit), 0, 0);
    b->addWidget(ToolHintEdit, 0, 1, 1, 2);
    b->addWidget(Caption(QStringLiteral("Идентификатор:"), ToolIDEdit), 1, 0);
    b->addWidget(ToolIDEdit, 1, 1);
    b->addWidget(ToolIDBtn, 1, 2);
    auto* pictGroup = new QGroupBox(QStringLiteral("Изображение"));
    auto* p = new QGridLayout(pictGroup);
    PictBtn = new QToolButton;
    PictBtn->setFixedSize(40, 40);
    PictBtn->setIconSize(QSize(32, 32));
    PictLoadBtn = new QPushButton(QStringLiteral("Загрузить"));
    PictCopyBtn = new QPushButton(QStringLiteral("Копировать"));
    PictPasteBtn = new QPushButton(QStringLiteral("Вставить"));
    PictNumGlyphsEdit = new QLineEdit;
    PictNumGlyphsEdit->setMaximumWidth(40);
    for (QPushButton* pb : {PictLoadBtn, PictCopyBtn, PictPasteBtn})
        pb->setAutoDefault(false);
    p->addWidget(PictBtn, 0, 0, 3, 1);
    p->addWidget(PictLoadBtn, 0, 1);
    p->addWidget(PictCopyBtn, 1, 1);
    p->addWidget(PictPasteBtn, 2, 1);
    p->addWidget(Caption(QStringLiteral("Вариантов:"), PictNumGlyphsEdit), 0, 2);
    p->addWidget(PictNumGlyphsEdit, 1, 2);
    b->addWidget(pictGroup, 2, 0, 1, 3);
    ToolDisableChkBx = new QCheckBox(QStringLiteral("не показывать в панели инструментов"));
    b->addWidget(ToolDisableChkBx, 3, 0, 1, 3);
    b->setRowStretch(4, 1);
    PageControl1->addTab(buttonSheet, QStringLiteral("Кнопка"));

    auto* procSheet = new QWidget;
    auto* ps = new QVBoxLayout(procSheet);
    auto* radioGroup = new QGroupBox(QStringLiteral(" Задается "));
    auto* rg = new QHBoxLayout(radioGroup);
    RadioButton1 = new QRadioButton(QStringLiteral("нет"));
    RadioButton2 = new QRadioButton(QStringLiteral("псевдоним"));
    RadioButton3 = new QRadioButton(QStringLiteral("текст"));
    RadioButton1->setChecked(true);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        rg->addWidget(r);
    ps->addWidget(radioGroup);
    ToolBtnBPOptNoteBook = new QStackedWidget;
    // The empty first page makes the page number equal to ProcKind: 0 for none, 1 for an alias, 2
    // for a text.
    ToolBtnBPOptNoteBook->addWidget(new QWidget);
    auto* aliasPage = new QWidget;
    auto* ap = new QGridLayout(aliasPage);
    edBPName = new QLineEdit;
    edBPName->setReadOnly(true);
    btBPName = new QToolButton;
    btBPName->setText(QStringLiteral("..."));
    btBPName->setToolTip(QStringLiteral("Стандартные кнопки"));
    btnEdit = new QPushButton(QStringLiteral("Редактировать"));
    btnEdit->setAutoDefault(false);
    ap->addWidget(new QLabel(QStringLiteral("Псевдоним бизнес-процедуры")), 0, 0, 1, 2);
    ap->addWidget(edBPName, 1, 0);
    ap->addWidget(btBPName, 1, 1);
    ap->addWidget(btnEdit, 2, 0, 1, 2, Qt::AlignLeft);
    ap->setRowStretch(3, 1);
    ToolBtnBPOptNoteBook->addWidget(aliasPage);
    Memo1 = new QTextEdit;
    Memo1->setAcceptRichText(false);
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    ToolBtnBPOptNoteBook->addWidget(Memo1);
    ps->addWidget(ToolBtnBPOptNoteBook, 1);
    PageControl1->addTab(procSheet, QStringLiteral("Бизнес-процедура"));

    auto* menuSheet = new QWidget;
    auto* ms = new QGridLayout(menuSheet);
    LocalMenuChkBox = new QCheckBox(QStringLiteral("Локальное меню"));
    HotKeyCmb = new QKeySequenceEdit;
    HotKeyLabel = Caption(QStringLiteral("Горячая клавиша"), HotKeyCmb);
    ms->addWidget(LocalMenuChkBox, 0, 0, 1, 2);
    ms->addWidget(HotKeyLabel, 1, 0);
    ms->addWidget(HotKeyCmb, 1, 1);
    ms->setRowStretch(2, 1);
    PageControl1->addTab(menuSheet, QStringLiteral("Пункт меню"));
    toolsLayout->addWidget(PageControl1, 3);
    TTypePage->addTab(tools, QStringLiteral("Инструменты"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Отменить"));
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"));
    HelpBtn = new QPushButton(QStringLiteral("Справка"));
    for (QPushButton* pb : {OkBtn, CancelBtn, SaveBtn, HelpBtn}) {
        // Qt makes push buttons in a dialog auto-default; with that off, Enter in an edit does not
        // press one of them.
        pb->setAutoDefault(false);
        buttons->addWidget(pb);
    }
    SaveBtn->setEnabled(false);
    layout->addLayout(buttons);

    connect(TTypeDescEdit, &QLineEdit::textChanged, this, &TTTypeEditForm::TTypeDescChanged);
    for (QLineEdit* e : {TTypeNameEdit, TmplModuleEdit, TmplFuncEdit, ToolIDEdit})
        connect(e, &QLineEdit::textChanged, this, &TTTypeEditForm::TTypeDataChanged);
    connect(Memo1, &QTextEdit::textChanged, this, &TTTypeEditForm::TTypeDataChanged);
    connect(ToolDisableChkBx, &QCheckBox::toggled, this, &TTTypeEditForm::TTypeDataChanged);
    // textEdited comes from the user's typing alone. ShowButton can thus set the hint without
    // touching the list, and code that wants the list to follow has to call ToolHintEditChange
    // itself.
    connect(ToolHintEdit, &QLineEdit::textEdited, this, &TTTypeEditForm::ToolHintEditChange);
    connect(OkBtn, &QPushButton::clicked, this, &TTTypeEditForm::OkBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &TTTypeEditForm::CancelBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TTTypeEditForm::HelpBtnClick);
    connect(TTypePage, &QTabWidget::currentChanged, this, &TTTypeEditForm::PageChanging);
    connect(ToolsList, &QListWidget::currentRowChanged, this, &TTTypeEditForm::ToolsListClick);
    connect(NewToolBtn, &QPushButton::clicked, this, &TTTypeEditForm::NewToolBtnClick);
    connect(DelToolBtn, &QPushButton::clicked, this, &TTTypeEditForm::DelToolBtnClick);
    connect(UpToolBtn, &QPushButton::clicked, this, &TTTypeEditForm::UpToolBtnClick);
    connect(DownToolBtn, &QPushButton::clicked, this, &TTTypeEditForm::DownToolBtnClick);
    connect(ToolIDBtn, &QToolButton::clicked, this, &TTTypeEditForm::ToolIDBtnClick);
    connect(PictLoadBtn, &QPushButton::clicked, this, &TTTypeEditForm::PictLoadBtnClick);
    connect(PictCopyBtn, &QPushButton::clicked, this, &TTTypeEditForm::PictCopyBtnClick);
    connect(PictPasteBtn, &QPushButton::clicked, this, &TTTypeEditForm::PictPasteBtnClick);
    connect(PictNumGlyphsEdit, &QLineEdit::editingFinished, this, &TTTypeEditForm::PictNumGlyphsEditExit);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::clicked, this, &TTTypeEditForm::RadioButton1Click);
    connect(btBPName, &QToolButton::clicked, this, &TTTypeEditForm::btBPNameClick);
    connect(btnEdit, &QPushButton::clicked, this, &TTTypeEditForm::btnEditClick);
    // clicked is not sent by setChecked, so ShowButton calls this slot on its own once the key is
    // in place.
    connect(LocalMenuChkBox, &QCheckBox::clicked, this, &TTTypeEditForm::LocalMenuChkBoxClick);
    connect(HotKeyCmb, &QKeySequenceEdit::editingFinished, this, &TTTypeEditForm::HotKeyCmbExit);
    connect(HotKeyCmb, &QKeySequenceEdit::keySequenceChanged, this, &TTTypeEditForm::TTypeDataChanged);
    // Lets the form see mouse presses on the alias edit, where the right button opens the chooser.
    edBPName->installEventFilter(this);

    FillControls();
    resize(760, 420);
}

TTTypeEditForm::~TTTypeEditForm()
{
    // Child widgets are destroyed in the base class destructor, when this class's own members are
    // already gone. A late signal from the key edit would then run a slot of a half-destroyed
    // form, so its connections are cut first.
    HotKeyCmb->disconnect(this);
}

// There is no separate flag: Save is enabled exactly while there is something to save. A new type
// counts as modified from the start, as FillControls enables the button for it.
bool TTTypeEditForm::IsModified() const
{
    return SaveBtn->isEnabled();
}

QString TTTypeEditForm::ProcDisplayText(const QString& alias) const
{
    try {
        if (const std::shared_ptr<TBPInfo> info = GlobalBPMan().FindInfo(alias))
            return alias + QStringLiteral(" - [") + info->Caption + QLatin1Char(']');
    } catch (const std::exception&) {
        // No procedure catalogue: the alias shows as unknown.
    }
    return alias + QStringLiteral(" - [???]");
}

// Loads the model into the widgets with m_tracking down and chooses the first button, if there is
// one. The Save button gets its state after that, and the read-only locks come last, so that
// nothing set earlier opens them again.
void TTTypeEditForm::FillControls()
{
    m_tracking = false;
    const TTTypeInfo& info = m_model.Info;
    TTypeNameEdit->setText(info.Name);
    TTypeDescEdit->setText(info.Description);
    // Called by hand, because setText with an unchanged text, such as an empty description, sends
    // no signal and the title would keep its first wording.
    TTypeDescChanged();
    TmplModuleEdit->setText(info.TmplModule);
    TmplFuncEdit->setText(info.TmplFunc);
    {
        // Changes of the list's current row lead to ToolsListClick, which stores the shown button;
        // during the filling there is nothing valid to store.
        const QSignalBlocker block(ToolsList);
        ToolsList->clear();
        for (int i = 0; i < m_model.ButtonCount(); ++i)
            ToolsList->addItem(m_model.Button(i)->Hint);
    }
    if (m_model.ButtonCount() > 0) {
        {
            const QSignalBlocker block(ToolsList);
            ToolsList->setCurrentRow(0);
        }
        ShowButton(0);
    } else {
        SwitchButtonFields(false);
    }
    m_tracking = true;
    // A new type can be saved before anything is typed, while an existing one waits for the first
    // change.
    SaveBtn->setEnabled(info.IsNew);
    {
        const QSignalBlocker block(TTypePage);
        TTypePage->setCurrentIndex(0);
        m_currentPage = 0;
    }
    // The first two sheets are disabled whole, but the tools sheet stays alive so that a reader
    // can still go through the buttons. With Save disabled, closing asks no question.
    if (m_model.ReadOnly) {
        TTypePage->widget(0)->setEnabled(false);
        TTypePage->widget(1)->setEnabled(false);
        SwitchButtonFields(m_model.Current >= 0);
        for (QPushButton* pb : {OkBtn, SaveBtn, NewToolBtn, DelToolBtn, UpToolBtn, DownToolBtn})
            pb->setEnabled(false);
    }
}

void TTTypeEditForm::OnShowSetup()
{
    setCursor(Qt::ArrowCursor);
    if (m_model.ReadOnly)
        CancelBtn->setFocus();
    else
        TTypeNameEdit->setFocus();
}

void TTTypeEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window is shown again after being hidden; the first focus is set once only, so it does not
    // move under the user later.
    if (!m_shown) {
        m_shown = true;
        OnShowSetup();
    }
}

void TTTypeEditForm::TTypeDescChanged()
{
    const QString text = TTypeDescEdit->text();
    setWindowTitle(QStringLiteral("Тип таблиц:  ") + (text.trimmed().isEmpty() ? QStringLiteral("???") : text));
    MarkModified();
}

void TTTypeEditForm::TTypeDataChanged()
{
    MarkModified();
}

// Does nothing while code fills the widgets or the type is read-only, so handlers may call it
// freely.
void TTTypeEditForm::MarkModified()
{
    if (m_tracking && !m_model.ReadOnly && !SaveBtn->isEnabled())
        SaveBtn->setEnabled(true);
}

// Opens or closes the fields of the tools sheet. Off also means that no button is current: Current
// becomes -1, and the id, hint and picture are emptied. The button for adding is not among the
// widgets switched, since adding must work with an empty list.
void TTTypeEditForm::SwitchButtonFields(bool on)
{
    if (!on) {
        m_model.Current = -1;
        ToolIDEdit->clear();
        ToolHintEdit->clear();
        PictNumGlyphsEdit->clear();
        Picture.clear();
        PictBtn->setIcon(QIcon());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ToolIDEdit, ToolIDBtn, ToolHintEdit, PictNumGlyphsEdit,
                                                      LocalMenuChkBox, HotKeyCmb, HotKeyLabel, RadioButton1,
                                                      RadioButton2, RadioButton3, ToolDisableChkBx})
        w->setEnabled(on);
    if (m_model.ReadOnly) {
        // Sheets 0 and 2 are disabled whole. The procedure sheet between them stays open for
        // reading, so its controls are locked one by one.
        PageControl1->widget(0)->setEnabled(false);
        PageControl1->widget(2)->setEnabled(false);
        btBPName->setEnabled(false);
        btnEdit->setEnabled(false);
        for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
            r->setEnabled(false);
        // Read-only rather than disabled: the text can still be scrolled and copied.
        Memo1->setReadOnly(true);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{DelToolBtn, UpToolBtn, DownToolBtn, PictBtn, PictLoadBtn,
                                                      PictPasteBtn})
        w->setEnabled(on);
    UpdatePictureControls();
}

// Copying needs an editable type, a current button and a picture that decodes with a height above
// 0. SetPicture leans on this result before it divides by the height.
void TTTypeEditForm::UpdatePictureControls()
{
    QImage image;
    const bool has = !Picture.isEmpty() && image.loadFromData(Picture) && image.height() > 0;
    PictCopyBtn->setEnabled(!m_model.ReadOnly && m_model.Current >= 0 && has);
}

// Makes the button at index the current one and fills the widgets from it. Whatever the widgets
// held before is overwritten, so callers store or drop the former button first.
void TTTypeEditForm::ShowButton(int index)
{
    // The former value is kept because FillControls calls this with tracking already off, and it
    // must stay off afterwards.
    const bool tracking = m_tracking;
    m_tracking = false;
    SwitchButtonFields(true);
    // Set before the picture is handled: UpdatePictureControls enables copying only for a current
    // button.
    m_model.Current = index;
    const TTTypeButtonFields f = m_model.FieldsOf(index);
    ToolIDEdit->setText(f.Id);
    ToolHintEdit->setText(f.Hint);
    ToolDisableChkBx->setChecked(f.Hidden);
    Picture = f.Glyph;
    QPixmap pixmap;
    if (!Picture.isEmpty() && pixmap.loadFromData(Picture))
        PictBtn->setIcon(pixmap);
    else
        PictBtn->setIcon(QIcon());
    // At least one variant is assumed, also when the stored number is 0 or less.
    PictureVariants = std::max(1, f.NumGlyphs);
    PictBtn->setToolTip(f.Hint + QLatin1Char('|'));
    UpdatePictureControls();
    PictNumGlyphsEdit->setText(QString::number(PictureVariants));
    {
        const QSignalBlocker b1(RadioButton1), b2(RadioButton2), b3(RadioButton3);
        // An exclusive radio button that is checked ignores setChecked(false). Taking the
        // exclusiveness off for a moment lets all three be set straight from ProcKind, in any
        // order.
        RadioButton1->setAutoExclusive(false);
        RadioButton2->setAutoExclusive(false);
        RadioButton3->setAutoExclusive(false);
        RadioButton1->setChecked(f.ProcKind == 0);
        RadioButton2->setChecked(f.ProcKind == 1);
        RadioButton3->setChecked(f.ProcKind == 2);
        RadioButton1->setAutoExclusive(true);
        RadioButton2->setAutoExclusive(true);
        RadioButton3->setAutoExclusive(true);
    }
    edBPName->setText(f.ProcKind == 1 ? ProcDisplayText(f.AliasText) : QString());
    Memo1->setPlainText(f.ProcKind == 2 ? f.ProcText : QString());
    ToolBtnBPOptNoteBook->setCurrentIndex(f.ProcKind);
    // Both the held code and the key edit must be filled before LocalMenuChkBoxClick runs. With
    // the menu box off, it reads the code from the edit and then empties the edit, so a key left
    // from the former button would be taken over as this one's.
    m_heldHotKey = f.HotKey;
    HotKeyCmb->setKeySequence(SequenceOfShortCut(f.HotKey));
    LocalMenuChkBox->setChecked(f.LocalMenu);
    LocalMenuChkBoxClick();
    m_tracking = tracking;
}

// Collects the shown button as it stands in the widgets, stored or not. The alias goes out as the
// full display text, and the number of variants comes from PictureVariants, not from its edit.
TTTypeButtonFields TTTypeEditForm::Fields() const
{
    TTTypeButtonFields f;
    f.Id = ToolIDEdit->text();
    f.Hint = ToolHintEdit->text();
    f.Hidden = ToolDisableChkBx->isChecked();
    f.Glyph = Picture;
    f.NumGlyphs = PictureVariants;
    f.LocalMenu = LocalMenuChkBox->isChecked();
    // With the menu box off the key edit is empty, and the code put aside in m_heldHotKey still
    // belongs to the button.
    f.HotKey = f.LocalMenu ? ShortCutOfSequence(HotKeyCmb->keySequence()) : m_heldHotKey;
    // The same numbers serve as page indexes of ToolBtnBPOptNoteBook.
    f.ProcKind = RadioButton3->isChecked() ? 2 : RadioButton2->isChecked() ? 1 : 0;
    f.AliasText = edBPName->text();
    f.ProcText = Memo1->toPlainText();
    return f;
}

// Reports a failed check, leads to the field concerned and returns check.Ok, so callers can stop
// on false. A passed check does nothing.
bool TTTypeEditForm::ShowCheck(const TTTypeEditCheck& check)
{
    if (check.Ok)
        return true;
    if (check.Information)
        ShowMessageBox(check.Message, QString(), MB_ICONINFORMATION);
    else
        ShowErrorBox(check.Message, QStringLiteral("Ошибка"));
    {
        // PageChanging would try to store the button again and report the same fault twice. The
        // signal is therefore blocked and m_currentPage set by hand.
        const QSignalBlocker block(TTypePage);
        TTypePage->setCurrentIndex(int(check.Page));
        m_currentPage = int(check.Page);
    }
    switch (check.Field) {
    case TTTypeEditField::Name: TTypeNameEdit->setFocus(); break;
    case TTTypeEditField::ToolId:
        // The id edit stands on the first inner sheet, which has to be in front before the edit
        // can take the focus.
        PageControl1->setCurrentIndex(0);
        ToolIDEdit->setFocus();
        break;
    case TTTypeEditField::HotKey: HotKeyCmb->setFocus(); break;
    case TTTypeEditField::None: break;
    }
    return false;
}

// Hands the shown button to the model and returns false when the check fails, after the user has
// been told. With no current button or a read-only type there is nothing to store, and the caller
// may go on.
bool TTTypeEditForm::StoreCurrent()
{
    if (m_model.Current < 0 || m_model.ReadOnly)
        return true;
    TTTypeButtonFields f = Fields();
    const TTTypeEditCheck check = m_model.StoreCurrent(f);
    // The id is shown as the model left it in f, with tracking off, since this is not the user's
    // change. A blank one leaves the edit as typed.
    if (!f.Id.trimmed().isEmpty()) {
        const bool tracking = m_tracking;
        m_tracking = false;
        ToolIDEdit->setText(f.Id);
        m_tracking = tracking;
    }
    return ShowCheck(check);
}

// currentChanged comes after the switch has happened, so a refused change is undone by going back
// to the tools sheet. The blocker keeps that step from entering this slot again.
void TTTypeEditForm::PageChanging(int index)
{
    if (m_currentPage == kToolsSheet && index != kToolsSheet && !StoreCurrent()) {
        const QSignalBlocker block(TTypePage);
        TTypePage->setCurrentIndex(kToolsSheet);
        return;
    }
    m_currentPage = index;
}

void TTTypeEditForm::ToolsListClick()
{
    const int row = ToolsList->currentRow();
    // -1 means that no row is chosen, and a row equal to Current is already on show; storing would
    // be pointless in both cases.
    if (row < 0 || row == m_model.Current)
        return;
    if (!StoreCurrent()) {
        const QSignalBlocker block(ToolsList);
        // The widgets still hold the button that failed the check, so the selection goes back to
        // its row.
        ToolsList->setCurrentRow(m_model.Current);
        return;
    }
    ShowButton(row);
}

// Adding goes through the model first, which also receives the shown button's fields, or null when
// there is none. Only when the check passes does the list get its line, so list and model keep the
// same order and length.
void TTTypeEditForm::NewToolBtnClick()
{
    TTTypeButtonFields f = Fields();
    TTTypeEditCheck check;
    const int index = m_model.AddButton(m_model.Current >= 0 ? &f : nullptr, check);
    if (!ShowCheck(check) || index < 0)
        return;
    {
        // The new row must not reach ToolsListClick, which would store the widgets while they
        // still show the former button.
        const QSignalBlocker block(ToolsList);
        ToolsList->addItem(QString());
        ToolsList->setCurrentRow(index);
    }
    ShowButton(index);
    TTypePage->setCurrentIndex(kToolsSheet);
    PageControl1->setCurrentIndex(0);
    ToolHintEdit->setFocus();
    MarkModified();
}

// Asks first, then removes the button from model and list. Its fields are not stored, since they
// go with it.
void TTTypeEditForm::DelToolBtnClick()
{
    if (m_model.Current < 0)
        return;
    if (ShowMessageBox(QStringLiteral("Удалить описание кнопки?"), QStringLiteral("Внимание"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // DeleteCurrent moves Current, so the list row to remove is noted beforehand.
    const int removed = m_model.Current;
    const int next = m_model.DeleteCurrent();
    {
        const QSignalBlocker block(ToolsList);
        // takeItem hands the line over to the caller, who has to delete it.
        delete ToolsList->takeItem(removed);
        // A next of -1 means the last button is gone: the list then has no current row, and the
        // fields are closed below.
        ToolsList->setCurrentRow(next);
    }
    if (next >= 0)
        ShowButton(next);
    else
        SwitchButtonFields(false);
    MarkModified();
}

// Moves the current button one place up in the model, then its line in the list to match. The same
// button stays on show, so the widgets need no refilling.
void TTTypeEditForm::UpToolBtnClick()
{
    TTTypeButtonFields f = Fields();
    TTTypeEditCheck check;
    // Current names the new place after the move, so the old one is read first.
    const int from = m_model.Current;
    if (!m_model.MoveCurrent(-1, &f, check)) {
        // A refusal that comes with a passed check shows no message, as ShowCheck stays silent on
        // Ok.
        ShowCheck(check);
        return;
    }
    // Taking the line out changes the current row for a moment; unblocked, ToolsListClick would
    // load a neighbour.
    const QSignalBlocker block(ToolsList);
    QListWidgetItem* line = ToolsList->takeItem(from);
    ToolsList->insertItem(m_model.Current, line);
    ToolsList->setCurrentRow(m_model.Current);
    MarkModified();
}

// The counterpart of UpToolBtnClick with a step of +1. Going from 2 to 3, takeItem(2) lets the
// following line slip to 2, and inserting at 3 puts the moved line right behind it.
void TTTypeEditForm::DownToolBtnClick()
{
    TTTypeButtonFields f = Fields();
    TTTypeEditCheck check;
    const int from = m_model.Current;
    if (!m_model.MoveCurrent(1, &f, check)) {
        ShowCheck(check);
        return;
    }
    const QSignalBlocker block(ToolsList);
    QListWidgetItem* line = ToolsList->takeItem(from);
    ToolsList->insertItem(m_model.Current, line);
    ToolsList->setCurrentRow(m_model.Current);
    MarkModified();
}

void TTTypeEditForm::ToolHintEditChange()
{
    // With no current button, item(-1) gives null and no line is touched. Otherwise the list
    // follows each letter, before the model has the new hint.
    if (QListWidgetItem* line = ToolsList->item(m_model.Current))
        line->setText(ToolHintEdit->text());
    PictBtn->setToolTip(ToolHintEdit->text() + QLatin1Char('|'));
    MarkModified();
}

// Takes id, hint and picture from the chosen standard button; cancelling leaves everything as it
// was.
void TTTypeEditForm::ToolIDBtnClick()
{
    TStdButtonChoice choice;
    choice.Id = ToolIDEdit->text();
    if (!SelectStandardButton(m_model.Man, QString(), TTypeNameEdit->text(), choice))
        return;
    ToolIDEdit->setText(choice.Id);
    if (!choice.Hint.isEmpty()) {
        ToolHintEdit->setFocus();
        // setText sends no textEdited, so the handler is called by hand to bring the list line and
        // the tooltip along.
        ToolHintEdit->setText(choice.Hint);
        ToolHintEditChange();
    }
    MarkModified();
    // The choice's own picture goes first; without one, the program's bitmap of the given name is
    // tried.
    const QByteArray picture = !choice.Glyph.isEmpty() ? choice.Glyph : ProgramBitmap(choice.PictureName);
    if (!picture.isEmpty() && SetPicture(picture))
        if (TTfToolItem* button = m_model.Button(m_model.Current))
            button->Glyph = Picture;
}

// Replaces the shown picture, or returns false and keeps the old one when the data is no readable
// BMP. Marking the type as modified is left to the caller.
bool TTTypeEditForm::SetPicture(const QByteArray& data)
{
    if (!IsBitmapData(data))
        return false;
    Picture = data;
    QImage image;
    image.loadFromData(data, "BMP");
    PictBtn->setIcon(QPixmap::fromImage(image));
    UpdatePictureControls();
    // An enabled Copy button tells that the picture decoded with a height above 0, so the division
    // below cannot be by zero.
    if (PictCopyBtn->isEnabled()) {
        // The picture is taken as a row of squares: 64 x 32 gives 2 variants and 32 x 32 gives 1.
        // One narrower than high gives 0 and is raised to 1.
        PictureVariants = std::max(1, image.width() / image.height());
        PictNumGlyphsEdit->setText(QString::number(PictureVariants));
    }
    return true;
}

// Loads a BMP file into the shown button. Unreadable files and files of another format each bring
// their own message and leave the old picture. The new one reaches the model when the button is
// stored.
void TTTypeEditForm::PictLoadBtnClick()
{
    QString fileName;
    if (!ShowOpenFileDialog(fileName, QString(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, m_pictureFolder,
                            QStringLiteral("Bitmap files (*.bmp)|*.bmp"), 1, QStringLiteral("bmp")))
        return;
    // Remembered even if the file turns out to be unusable, so the next dialog opens in the same
    // folder.
    m_pictureFolder = QFileInfo(fileName).absolutePath();
    QByteArray data;
    try {
        data = ReadPlainFileBytes(fileName);
    } catch (const EFileRead& e) {
        ShowErrorBox(e.Message(), QStringLiteral("Ошибка"));
        return;
    }
    if (!SetPicture(data)) {
        ShowErrorBox(QStringLiteral("Файл '%1' не является точечным рисунком (BMP)").arg(fileName),
                     QStringLiteral("Ошибка"));
        return;
    }
    MarkModified();
}

void TTTypeEditForm::PictCopyBtnClick()
{
    CopyGlyphToClipboard(PictBtn);
}

void TTTypeEditForm::PictPasteBtnClick()
{
    // Whether the paste brought anything is told by the icon alone: an unchanged cache key means
    // the icon is still the same one.
    const qint64 before = PictBtn->icon().cacheKey();
    PasteGlyphFromClipboard(PictBtn);
    const QIcon icon = PictBtn->icon();
    if (icon.cacheKey() == before || icon.isNull() || icon.availableSizes().isEmpty())
        return;  // no picture there: the old one stays
    // Picture holds BMP bytes, so the pasted icon is converted at its first available size before
    // SetPicture checks it.
    const QByteArray data = BitmapData(icon.pixmap(icon.availableSizes().first()).toImage());
    if (!SetPicture(data))
        return;
    if (TTfToolItem* button = m_model.Button(m_model.Current))
        button->Glyph = Picture;
    MarkModified();
}

// Runs when the edit is left or Enter is pressed. "3" gives 3; "0", "-2" and "abc" all give 1, as
// toInt returns 0 for text that is no number.
void TTTypeEditForm::PictNumGlyphsEditExit()
{
    const int n = PictNumGlyphsEdit->text().trimmed().toInt();
    PictureVariants = n > 0 ? n : 1;
}

void TTTypeEditForm::RadioButton1Click()
{
    ToolBtnBPOptNoteBook->setCurrentIndex(RadioButton3->isChecked() ? 2 : RadioButton2->isChecked() ? 1 : 0);
    MarkModified();
}

// Lets the user choose a procedure for the button. Exceptions end here as a message, since none
// may pass through Qt's signal handling.
void TTTypeEditForm::btBPNameClick()
{
    edBPName->setFocus();
    try {
        QString alias;
        if (!TService<IBPChooser>::Get().Call(this, alias))
            return;
        edBPName->setText(ProcDisplayText(alias));
        MarkModified();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTTypeEditForm::btnEditClick()
{
    try {
        // The wizard gets the bare alias, not the display text with the caption in brackets.
        const QString before = AliasOfDisplayText(edBPName->text());
        QString alias = before;
        if (!TService<IBPWizard>::Get().Call(this, alias))
            return;
        if (alias != before)
            MarkModified();
        // Refreshed even when the alias is the same, because the caption is looked up anew and the
        // wizard may have changed it.
        edBPName->setText(ProcDisplayText(alias));
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Couples the key edit with the menu box. Switching the box off puts the key aside in m_heldHotKey
// and empties the edit; switching it on brings the key back, so trying the box out loses nothing.
void TTTypeEditForm::LocalMenuChkBoxClick()
{
    const bool on = LocalMenuChkBox->isChecked();
    HotKeyCmb->setEnabled(on && !m_model.ReadOnly);
    HotKeyLabel->setEnabled(on && !m_model.ReadOnly);
    // Changing the key edit here would count as the user's change. The former value is restored,
    // so the MarkModified at the end works after a click and does nothing when ShowButton is the
    // caller.
    const bool tracking = m_tracking;
    m_tracking = false;
    if (on) {
        HotKeyCmb->setKeySequence(SequenceOfShortCut(m_heldHotKey));
    } else {
        m_heldHotKey = ShortCutOfSequence(HotKeyCmb->keySequence());
        HotKeyCmb->clear();
    }
    m_tracking = tracking;
    MarkModified();
}

// Checks the key when the edit is left. A combination that a window command already uses brings a
// notice and puts the focus back on the edit; the key itself stays there. No key, or a free one,
// passes silently.
void TTTypeEditForm::HotKeyCmbExit()
{
    const QString text = ShortCutToText(ShortCutOfSequence(HotKeyCmb->keySequence()));
    if (text.isEmpty() || TfCommandOfShortcut(text).isEmpty())
        return;
    TTypePage->setCurrentIndex(kToolsSheet);
    ShowMessageBox(QStringLiteral("Данная комбинация клавиш уже используется в системе Талвек"),
                   QStringLiteral("Мастер табличных форм"), MB_ICONINFORMATION);
    HotKeyCmb->setFocus();
}

// Saves the whole type together with the shown button, and returns true only when it is stored. OK
// and Cancel rely on that result to decide whether the window may close.
bool TTTypeEditForm::SaveBtnClick()
{
    TTTypeButtonFields f = Fields();
    try {
        const TTTypeEditCheck check = m_model.Save(TTypeNameEdit->text(), TTypeDescEdit->text(),
                                                   TmplModuleEdit->text(), TmplFuncEdit->text(),
                                                   m_model.Current >= 0 ? &f : nullptr);
        if (!ShowCheck(check))
            return false;
    } catch (const std::exception& e) {
        // An exception counts as not saved: it is shown, the Save button stays enabled and the
        // input is kept.
        ShowExceptionMessage(this, &e);
        return false;
    }
    const bool tracking = m_tracking;
    m_tracking = false;
    // Name and id are shown as they stand after saving, with tracking off, so that this does not
    // enable Save again.
    TTypeNameEdit->setText(m_model.Info.Name);
    if (m_model.Current >= 0)
        ToolIDEdit->setText(f.Id);
    m_tracking = tracking;
    SaveBtn->setEnabled(false);
    return true;
}

void TTTypeEditForm::OkBtnClick()
{
    // An unchanged existing type just closes. A new one goes through saving even without changes,
    // since it may not be stored yet.
    if (!SaveBtn->isEnabled() && !m_model.Info.IsNew) {
        accept();
        return;
    }
    if (SaveBtnClick())
        accept();
}

// Closes at once when nothing is unsaved; otherwise yes saves and closes, no closes, and any other
// answer stays. After a failed save the window stays open too.
void TTTypeEditForm::CancelBtnClick()
{
    if (!SaveBtn->isEnabled()) {
        // The base class is named on purpose: the form's own reject leads back here and would
        // never end.
        QDialog::reject();
        return;
    }
    const int answer = ShowMessageBox(m_model.Info.IsNew ? QStringLiteral("Сохранить описание типа?")
                                                          : QStringLiteral("Сохранить изменения типа?"),
                                      QStringLiteral("Внимание"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
        if (SaveBtnClick())
            QDialog::reject();
    } else if (answer == IDNO) {
        QDialog::reject();
    }
}

// Esc and the window's close button arrive here in Qt, so they ask the same question as the Cancel
// button.
void TTTypeEditForm::reject()
{
    CancelBtnClick();
}

void TTTypeEditForm::HelpBtnClick()
{
    OpenHtmlHelp(this, kHelpFile, 15, kHelpContext);
}

void TTTypeEditForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 is used up here and does not go on to the base class.
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TTTypeEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // A right click on the alias edit works like the button beside it. The press is consumed, and
    // in a read-only type it goes its usual way.
    if (watched == edBPName && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !m_model.ReadOnly) {
        btBPNameClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

namespace {

class TTTypeEditWindow : public ITTypeEditWindow {
public:
    bool Edit(TTTypeMan& man, QObject* owner, TTTypeInfo& info, bool readOnly) override
    {
        // The cast gives null when the owner is no widget or is null; the form then opens without
        // a parent.
        TTTypeEditForm form(man, info, readOnly, qobject_cast<QWidget*>(owner));
        form.exec();
        // The dialog's own result code would mislead: answering yes in Cancel saves and still
        // rejects, and Save may be used before Cancel. The model's Saved flag covers both.
        return form.Model().Saved;
    }
};
// Static, because the registry keeps its address until ReleaseTTypeEditWindow takes it out.
TTTypeEditWindow g_editWindow;

} // namespace

void RegisterTTypeEditWindow()
{
    TService<ITTypeEditWindow>::Register(&g_editWindow);
}

void ReleaseTTypeEditWindow()
{
    TService<ITTypeEditWindow>::Unregister(&g_editWindow);
}
