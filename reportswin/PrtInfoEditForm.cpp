/*
 * Puts the print settings on screen and carries values between the controls and m_logic.State,
 * leaving the decisions to m_logic. The constructor builds the controls, and the first show event
 * loads the state and copies it out through ToControls. After that an ordinary edit only marks a
 * change, and the buttons that act on the settings call FromControls first, so State can lag
 * behind the controls until then. ToControls rewrites the whole window, so running it without
 * FromControls before it would drop what the user has typed. While m_filling is set, change
 * signals come from the code and not from the user.
 */
#include "reportswin/PrtInfoEditForm.h"

#include "commonwin/Help.h"
#include "commonwin/WaitBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* Panel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(60);
    return label;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // With a buddy set, the "&" in the caption becomes a shortcut that moves the focus to that
    // field, as in "&Левый:". Font captions pass nullptr because their panels only show text.
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// A font page: an optional list above, the name and size panels and the
// button that chooses the font.
void FillFontPage(QWidget* page, QWidget* above, QLabel*& name, QLabel*& size, QPushButton*& button)
{
    auto* grid = new QGridLayout(page);
    // The list, when there is one, takes row 0 and pushes the rest down by one: the captions then
    // sit in rows 1 and 2, otherwise in rows 0 and 1.
    const int top = above ? 1 : 0;
    if (above)
        grid->addWidget(above, 0, 0, 1, 3);
    name = Panel(page);
    size = Panel(page);
    button = new QPushButton(QStringLiteral("&Выбрать..."), page);
    grid->addWidget(Caption(QStringLiteral("Название:"), nullptr, page), top, 0);
    grid->addWidget(name, top, 1);
    grid->addWidget(Caption(QStringLiteral("Размер:"), nullptr, page), top + 1, 0);
    grid->addWidget(size, top + 1, 1);
    grid->addWidget(button, top, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    // The empty row below takes the spare height, so the two captions stay together at the top of
    // the page.
    grid->setRowStretch(top + 2, 1);
}

} // namespace

// The record is not owned and must outlive the window, since m_logic writes the accepted settings
// back into it. The controls hold no settings yet when this returns; they get them at the first
// show.
TPrtInfoEditForm::TPrtInfoEditForm(QWidget* owner, TPrtInfo* record, const QString& name, bool showSaveBox)
    : QDialog(owner), m_logic(record, name, showSaveBox)
{
    TWaitCursor wait;
    setWindowTitle(QStringLiteral("Настройка печати"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    BuildControls();
    m_filling = true;
    // The list has to be in place before ToControls picks the current printer by its index.
    // m_logic fills State.Printers in its own constructor, so it is ready here.
    PrinterCombo->addItems(m_logic.State.Printers);
    m_filling = false;
}

void TPrtInfoEditForm::BuildControls()
{
    auto* main = new QVBoxLayout(this);
    // The window takes the size its contents ask for and cannot be resized by the user. It also
    // adapts to whichever of the two button panels is hidden.
    main->setSizeConstraint(QLayout::SetFixedSize);

    ReportsPage = new QTabWidget(this);
    auto* page = new QWidget(ReportsPage);
    ReportsPage->addTab(page, m_logic.PageCaption());
    auto* pageLayout = new QVBoxLayout(page);

    auto* printerGroup = new QGroupBox(QStringLiteral(" Принтер "), page);
    auto* printerRow = new QHBoxLayout(printerGroup);
    PrinterCombo = new QComboBox(printerGroup);
    PrinterCombo->setMinimumWidth(280);
    PrinterSetupBtn = new QPushButton(QStringLiteral("&Настройка..."), printerGroup);
    printerRow->addWidget(PrinterCombo, 1);
    printerRow->addWidget(PrinterSetupBtn);
    pageLayout->addWidget(printerGroup);

    auto* fontTabs = new QTabWidget(page);
    auto* prnPage = new QWidget(fontTabs);
    FontTypeCombo = new QComboBox(prnPage);
    // The position in this list is passed on unchanged as the font type, so the order must follow
    // the types 0..6: choosing the third entry edits type 2. The items are added before the signal
    // is connected, so filling the list triggers nothing.
    FontTypeCombo->addItems({QStringLiteral("Данные"), QStringLiteral("Заголовки колонок"),
                             QStringLiteral("Шапка отчета"), QStringLiteral("Заголовок страницы"),
                             QStringLiteral("Подвал страницы"), QStringLiteral("Подвал отчета"),
                             QStringLiteral("Полосы итогов")});
    FillFontPage(prnPage, FontTypeCombo, PrnFontName, PrnFontSize, PrnFontBtn);
    fontTabs->addTab(prnPage, QStringLiteral("Шрифты для печати"));
    auto* scrPage = new QWidget(fontTabs);
    FillFontPage(scrPage, nullptr, ScrFontName, ScrFontSize, ScrFontBtn);
    fontTabs->addTab(scrPage, QStringLiteral("Шрифт для просмотра данных"));
    pageLayout->addWidget(fontTabs);

    auto* middle = new QHBoxLayout();
    auto* orientation = new QGroupBox(QStringLiteral(" Ориентация "), page);
    auto* orientationLayout = new QVBoxLayout(orientation);
    PortraitBtn = new QRadioButton(QStringLiteral("Книжная"), orientation);
    LandscapeBtn = new QRadioButton(QStringLiteral("Альбомная"), orientation);
    orientationLayout->addWidget(PortraitBtn);
    orientationLayout->addWidget(LandscapeBtn);
    orientationLayout->addStretch();
    middle->addWidget(orientation);

    auto* optionTabs = new QTabWidget(page);
    // Without scroll buttons and shortened captions the tab bar needs room for its full texts,
    // which helps to set the width of the window.
    optionTabs->setUsesScrollButtons(false);
    optionTabs->setElideMode(Qt::ElideNone);
    auto* headPage = new QWidget(optionTabs);
    auto* headLayout = new QVBoxLayout(headPage);
    auto* headGroup = new QGroupBox(QStringLiteral("В отчете печатать"), headPage);
    auto* headGroupLayout = new QVBoxLayout(headGroup);
    const QString modes[3] = {QStringLiteral("только заголовки колонок на всех страницах"),
                              QStringLiteral("заголовки и номера колонок на всех страницах"),
                              QStringLiteral("заголовки и номера на 1-й странице, далее только номера")};
    // The index of a button is the value stored as HeadingMode, so the order of the texts matters.
    // Sharing headGroup as parent makes the three exclude each other.
    for (int i = 0; i < 3; ++i) {
        HeadingModeBtns[i] = new QRadioButton(modes[i], headGroup);
        headGroupLayout->addWidget(HeadingModeBtns[i]);
    }
    headLayout->addWidget(headGroup);
    optionTabs->addTab(headPage, QStringLiteral("Заголовки и нумерация колонок"));

    auto* linesPage = new QWidget(optionTabs);
    auto* linesLayout = new QVBoxLayout(linesPage);
    auto* linesGroup = new QGroupBox(QStringLiteral(" Печать разделительных линий "), linesPage);
    auto* linesGroupLayout = new QVBoxLayout(linesGroup);
    VerticalLinesBox = new QCheckBox(QStringLiteral("вертикальных"), linesGroup);
    HorizontalLinesBox = new QCheckBox(QStringLiteral("горизонтальных"), linesGroup);
    linesGroupLayout->addWidget(VerticalLinesBox);
    linesGroupLayout->addWidget(HorizontalLinesBox);
    HeaderLinesBox = new QCheckBox(QStringLiteral("печать линий шапки"), linesPage);
    linesLayout->addWidget(linesGroup);
    linesLayout->addWidget(HeaderLinesBox);
    linesLayout->addStretch();
    optionTabs->addTab(linesPage, QStringLiteral("Печать линий"));

    auto* marginsPage = new QWidget(optionTabs);
    auto* marginsLayout = new QVBoxLayout(marginsPage);
    auto* marginsGroup = new QGroupBox(QStringLiteral(" Отступы для печати (в мм) "), marginsPage);
    auto* marginsGrid = new QGridLayout(marginsGroup);
    const QString marginNames[4] = {QStringLiteral("&Левый:"), QStringLiteral("&Правый:"), QStringLiteral("В&ерхний:"),
                                    QStringLiteral("Н&ижний:")};
    for (int i = 0; i < 4; ++i) {
        MarginEdits[i] = new QLineEdit(marginsGroup);
        MarginEdits[i]->setMaximumWidth(60);
        // Two caption and field pairs to a row: i = 1 goes to row 0, columns 2 and 3, and i = 2 to
        // row 1, columns 0 and 1. ToControls and FromControls rely on the same order of left,
        // right, top, bottom.
        marginsGrid->addWidget(Caption(marginNames[i], MarginEdits[i], marginsGroup), i / 2, (i % 2) * 2);
        marginsGrid->addWidget(MarginEdits[i], i / 2, (i % 2) * 2 + 1);
    }
    marginsLayout->addWidget(marginsGroup);
    marginsLayout->addStretch();
    optionTabs->addTab(marginsPage, QStringLiteral("Отступы для печати"));
    middle->addWidget(optionTabs, 1);
    pageLayout->addLayout(middle);

    auto* bottom = new QHBoxLayout();
    LineIntervalEdit = new QDoubleSpinBox(page);
    // The box clamps and rounds whatever it is given, so a stored interval of 7.0 shows as 5.0,
    // and FromControls reads back 5.0.
    LineIntervalEdit->setRange(0.1, 5.0);
    LineIntervalEdit->setSingleStep(0.1);
    LineIntervalEdit->setDecimals(1);
    bottom->addWidget(Caption(QStringLiteral("Высота строки отчета (в интервалах):"), LineIntervalEdit, page));
    bottom->addWidget(LineIntervalEdit);
    bottom->addStretch();
    KeepGroupsBox = new QCheckBox(QStringLiteral("не разрывать группы"), page);
    bottom->addWidget(KeepGroupsBox);
    pageLayout->addLayout(bottom);
    main->addWidget(ReportsPage);

    // Both panels are built in either mode and only one is shown. SaveSettingsBox is created by
    // the first call and SaveBtn by the second, and the code below, ToControls and DataChanged use
    // them without a null check.
    LowerPanel = BuildButtons(true);
    ButtonPanel = BuildButtons(false);
    main->addWidget(LowerPanel);
    main->addWidget(ButtonPanel);
    LowerPanel->setVisible(m_logic.LocalMode());
    ButtonPanel->setVisible(!m_logic.LocalMode());
    SaveSettingsBox->setVisible(m_logic.ShowSaveBox());

    // Connections come last, when every control exists. The printer list uses activated, which
    // only a user's choice sends, so setting the index in ToControls does not select the printer
    // again.
    connect(PrinterCombo, qOverload<int>(&QComboBox::activated), this, &TPrtInfoEditForm::PrinterSelect);
    connect(PrinterSetupBtn, &QPushButton::clicked, this, &TPrtInfoEditForm::PrinterSetupBtnClick);
    connect(PrnFontBtn, &QPushButton::clicked, this, &TPrtInfoEditForm::PrnFontBtnClick);
    connect(ScrFontBtn, &QPushButton::clicked, this, &TPrtInfoEditForm::ScrFontBtnClick);
    connect(FontTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &TPrtInfoEditForm::cbFontTypeChange);
    // Switching a radio button sends toggled twice, once for the old button and once for the new.
    // That does no harm, because m_logic.DataChanged has an effect only the first time.
    for (QRadioButton* button : {PortraitBtn, LandscapeBtn, HeadingModeBtns[0], HeadingModeBtns[1], HeadingModeBtns[2]})
        connect(button, &QRadioButton::toggled, this, &TPrtInfoEditForm::DataChanged);
    for (QCheckBox* box : {VerticalLinesBox, HorizontalLinesBox, HeaderLinesBox, KeepGroupsBox, SaveSettingsBox})
        connect(box, &QCheckBox::toggled, this, &TPrtInfoEditForm::DataChanged);
    // textChanged also fires when ToControls sets the text, which is why DataChanged has to check
    // m_filling.
    for (QLineEdit* edit : MarginEdits)
        connect(edit, &QLineEdit::textChanged, this, &TPrtInfoEditForm::DataChanged);
    connect(LineIntervalEdit, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TPrtInfoEditForm::DataChanged);
}

QWidget* TPrtInfoEditForm::BuildButtons(bool local)
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    if (local) {
        SaveSettingsBox = new QCheckBox(QStringLiteral("с&охранить установки"), panel);
        row->addWidget(SaveSettingsBox);
    }
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    auto* cancel = new QPushButton(local ? QStringLiteral("Отмена") : QStringLiteral("Отменить"), panel);
    row->addWidget(ok);
    row->addWidget(cancel);
    if (!local) {
        SaveBtn = new QPushButton(QStringLiteral("Сохранить"), panel);
        SaveBtn->setEnabled(false);
        row->addWidget(SaveBtn);
        connect(SaveBtn, &QPushButton::clicked, this, &TPrtInfoEditForm::SaveBtnClick);
    }
    auto* help = new QPushButton(QStringLiteral("Справка"), panel);
    row->addWidget(help);
    // Only the OK button on the visible panel becomes the default for Enter. With a record,
    // LocalMode() is true, so the local panel's button gets it and the other does not.
    ok->setDefault(local == m_logic.LocalMode());
    connect(ok, &QPushButton::clicked, this, &TPrtInfoEditForm::OkBtnClick);
    connect(cancel, &QPushButton::clicked, this, &TPrtInfoEditForm::CancelBtnClick);
    connect(help, &QPushButton::clicked, this, &TPrtInfoEditForm::HelpBtnClick);
    return panel;
}

void TPrtInfoEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once. Loading again would overwrite the user's edits with
    // the working record, so the centring and the loading happen only the first time.
    if (m_shown)
        return;
    m_shown = true;
    // Centres the window on the free part of the screen. For a 1920 x 1040 area and a 600 x 500
    // window this is (959, 519) - (299, 249), so the window moves to (660, 270).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShowForm();
}

// The state must be loaded before it is copied out. m_logic already counts changes when ToControls
// runs, so only m_filling keeps this copy from being taken for an edit.
void TPrtInfoEditForm::ShowForm()
{
    m_logic.ShowForm();
    ToControls();
}

// Copies the whole State into the controls with m_filling set. Any edit that has not gone through
// FromControls is replaced.
void TPrtInfoEditForm::ToControls()
{
    const TPrtInfoEditState& s = m_logic.State;
    m_filling = true;
    // An index of -1 leaves the list without a selection, which is how a printer that could not be
    // selected appears.
    PrinterCombo->setCurrentIndex(s.PrinterIndex);
    PrinterSetupBtn->setEnabled(s.PrinterSetupEnabled);
    PrnFontBtn->setEnabled(s.PrnFontEnabled);
    FontTypeCombo->setCurrentIndex(s.FontType);
    PrnFontName->setText(s.PrnFontName);
    PrnFontName->setFont(s.PrnFontLook);
    PrnFontSize->setText(s.PrnFontSize);
    ScrFontName->setText(s.ScrFontName);
    ScrFontName->setFont(s.ScrFontLook);
    ScrFontSize->setText(s.ScrFontSize);
    const QString margins[4] = {s.LeftMargin, s.RightMargin, s.TopMargin, s.BottomMargin};
    for (int i = 0; i < 4; ++i)
        MarginEdits[i]->setText(margins[i]);
    // Qt ignores unchecking the checked button of an exclusive pair. When turning to landscape the
    // first call may therefore do nothing, and the second one makes the switch.
    PortraitBtn->setChecked(s.Portrait);
    LandscapeBtn->setChecked(!s.Portrait);
    LineIntervalEdit->setValue(s.LineInterval);
    // The check keeps the index inside the array. With a value outside 0..2 the buttons stay as
    // they are.
    if (s.HeadingMode >= 0 && s.HeadingMode < 3)
        HeadingModeBtns[s.HeadingMode]->setChecked(true);
    VerticalLinesBox->setChecked(s.VerticalLines);
    HorizontalLinesBox->setChecked(s.HorizontalLines);
    HeaderLinesBox->setChecked(s.HeaderLines);
    KeepGroupsBox->setChecked(s.KeepGroups);
    SaveSettingsBox->setChecked(s.SaveSettings);
    SaveBtn->setEnabled(s.SaveEnabled);
    m_filling = false;
}

// Reads the values the user can edit back into State. Captions, font looks and enabled flags are
// left out, since m_logic alone decides them. Margins travel as plain text and become numbers only
// when the settings are applied.
void TPrtInfoEditForm::FromControls()
{
    TPrtInfoEditState& s = m_logic.State;
    s.PrinterIndex = PrinterCombo->currentIndex();
    s.FontType = FontTypeCombo->currentIndex();
    s.LeftMargin = MarginEdits[0]->text();
    s.RightMargin = MarginEdits[1]->text();
    s.TopMargin = MarginEdits[2]->text();
    s.BottomMargin = MarginEdits[3]->text();
    s.Portrait = PortraitBtn->isChecked();
    s.LineInterval = LineIntervalEdit->value();
    // If no button is checked, State keeps its earlier mode.
    for (int i = 0; i < 3; ++i)
        if (HeadingModeBtns[i]->isChecked())
            s.HeadingMode = i;
    s.VerticalLines = VerticalLinesBox->isChecked();
    s.HorizontalLines = HorizontalLinesBox->isChecked();
    s.HeaderLines = HeaderLinesBox->isChecked();
    s.KeepGroups = KeepGroupsBox->isChecked();
    s.SaveSettings = SaveSettingsBox->isChecked();
}

// Only records that something changed; the new value stays in the control until a button calls
// FromControls. Ticking SaveSettingsBox counts as a change as well.
void TPrtInfoEditForm::DataChanged()
{
    if (m_filling)
        return;
    m_logic.DataChanged();
    SaveBtn->setEnabled(m_logic.State.SaveEnabled);
}

// Unlike the other edits, the choice of printer goes to m_logic at once, because the setup and
// font dialogs depend on the selected printer.
void TPrtInfoEditForm::PrinterSelect(int index)
{
    m_logic.PrinterSelect(index);
    DataChanged();
}

void TPrtInfoEditForm::PrinterSetupBtnClick()
{
    // Margins and other edits are saved into State first, because ToControls below writes every
    // control again, even when the dialog was cancelled.
    FromControls();
    m_logic.PrinterSetup(this);
    ToControls();
}

void TPrtInfoEditForm::PrnFontBtnClick()
{
    FromControls();
    m_logic.PrnFontPick(this);
    ToControls();
}

void TPrtInfoEditForm::ScrFontBtnClick()
{
    FromControls();
    m_logic.ScrFontPick(this);
    ToControls();
}

void TPrtInfoEditForm::cbFontTypeChange(int index)
{
    // ToControls sets the list itself and fills the font panels right after, so nothing is needed
    // here then.
    if (m_filling)
        return;
    m_logic.FontTypeChange(index);
    // Only the three font labels are refreshed. A full ToControls would undo edits not yet read
    // into State. Looking at another font type is not a change, so DataChanged is not called.
    PrnFontName->setText(m_logic.State.PrnFontName);
    PrnFontName->setFont(m_logic.State.PrnFontLook);
    PrnFontSize->setText(m_logic.State.PrnFontSize);
}

// Applies the settings before closing, while the change flag that EditPrintSettings later asks for
// is still set.
void TPrtInfoEditForm::OkBtnClick()
{
    FromControls();
    m_logic.Ok();
    accept();
}

// Writes the settings and leaves the window open. The button goes grey until the next edit marks a
// change again.
void TPrtInfoEditForm::SaveBtnClick()
{
    FromControls();
    m_logic.Save();
    SaveBtn->setEnabled(m_logic.State.SaveEnabled);
}

void TPrtInfoEditForm::CancelBtnClick()
{
    // The controls are read first because the answer may be to save, and then State must hold the
    // latest values.
    FromControls();
    switch (m_logic.Cancel(this)) {
    case TPrtInfoEditor::caAccepted: accept(); break;
    // The base class is named on purpose: a plain reject() would come back to this method through
    // the override below and never end.
    case TPrtInfoEditor::caCancelled: QDialog::reject(); break;
    case TPrtInfoEditor::caStay: break;
    }
}

// Escape and the window's close button arrive here, so they ask the same question as the cancel
// button and can also leave the window open.
void TPrtInfoEditForm::reject()
{
    CancelBtnClick();
}

void TPrtInfoEditForm::HelpBtnClick()
{
    OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), HH_HELP_CONTEXT, 115);
}

// Runs the window modally. By the time it returns, accepted changes are already in the record or
// the user's defaults, so the result only tells the caller what happened.
int EditPrintSettings(QWidget* owner, TPrtInfo* record, const QString& name, bool showSaveBox)
{
    TPrtInfoEditForm form(owner, record, name, showSaveBox);
    const bool accepted = form.exec() == QDialog::Accepted;
    return form.Logic().Result(accepted);
}
