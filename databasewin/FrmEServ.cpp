/*
 * Shows a server error and returns the user's answer. The widgets only display: m_view decides
 * which buttons are visible, where they stand, what they say and which error entry is current. The
 * constructor builds the widgets and ends in FormCreate; Execute loads the error into m_view and
 * runs the modal loop, and the show event then copies the state to the widgets through FormShow.
 * Button clicks either end the loop with a modal result or change m_view and redraw the part
 * concerned.
 */
#include "databasewin/FrmEServ.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

// Shared by the button row and the details part, so both have the same width; the message width is
// derived from it.
constexpr int RowWidth = 440;
constexpr int ButtonWidth = 100;
constexpr int DetailsWidth = 90;
constexpr int ButtonHeight = 25;
constexpr int DetailsHeight = 170;

// The x of 0 is provisional, as PlaceButtons moves the button later. The y of 5 centres it: the
// row is ButtonHeight + 10 = 35 high, which leaves 5 above and 5 below the 25 of the button. With
// autoDefault off, a focused button does not become the default, so Enter stays with btnCancel.
QPushButton* RowButton(QWidget* row, const QString& name, const QString& text, const QString& hint, int width)
{
    auto* b = new QPushButton(text, row);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setGeometry(0, 5, width, ButtonHeight);
    return b;
}

QLineEdit* CodeEdit(QWidget* parent, const QString& name, const QString& hint)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setToolTip(hint);
    e->setReadOnly(true);
    e->setFixedWidth(90);
    return e;
}

QLabel* TitleLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

TfrmEServ::TfrmEServ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmEServ"));
    setWindowTitle(m_view.WindowCaption);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Ties the window to its size hint: showing or hiding panPullDown makes it grow or shrink
    // without further code, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    panFixed = new QFrame(this);
    panFixed->setObjectName(QStringLiteral("panFixed"));
    auto* fixed = new QVBoxLayout(panFixed);
    fixed->setContentsMargins(0, 8, 0, 4);
    fixed->setSpacing(4);
    PanLabel = new QFrame(panFixed);
    PanLabel->setObjectName(QStringLiteral("PanLabel"));
    auto* labelRow = new QHBoxLayout(PanLabel);
    labelRow->setContentsMargins(10, 4, 10, 4);
    labelRow->setSpacing(12);
    WarnImage = new QLabel(PanLabel);
    WarnImage->setObjectName(QStringLiteral("WarnImage"));
    WarnImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    WarnImage->setAlignment(Qt::AlignCenter);
    labelRow->addWidget(WarnImage, 0, Qt::AlignVCenter);
    lbMessage = new QLabel(PanLabel);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    lbMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // 440 - 74 = 366. The 74 covers the side margins (10 + 10), the spacing (12) and the 32-pixel
    // picture, with 10 to spare. A fixed width also gives the word wrap a definite height to work
    // out.
    lbMessage->setFixedWidth(RowWidth - 74);
    labelRow->addWidget(lbMessage, 1);
    fixed->addWidget(PanLabel);

    panButtons = new QWidget(panFixed);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    // The row has no layout, because the button positions come from m_view; its size therefore has
    // to be set by hand.
    panButtons->setFixedSize(RowWidth, ButtonHeight + 10);
    btnSkip = RowButton(panButtons, QStringLiteral("btnSkip"), QStringLiteral("Пропустить"),
                        QStringLiteral("Продолжить выполнение операций из списка"), ButtonWidth);
    btnDetails = RowButton(panButtons, QStringLiteral("btnDetails"), QStringLiteral("Детали >>"),
                           QStringLiteral("Детальное описание ошибок"), DetailsWidth);
    btnCancel = RowButton(panButtons, QStringLiteral("btnCancel"), QStringLiteral("Отменить"),
                          QStringLiteral("Прервать выполнение операции"), ButtonWidth);
    btnRetry = RowButton(panButtons, QStringLiteral("btnRetry"), QStringLiteral("Повторить"),
                         QStringLiteral("Повторить выполнение операции"), ButtonWidth);
    btnCancel->setDefault(true);
    fixed->addWidget(panButtons);
    outer->addWidget(panFixed);

    panPullDown = new QFrame(this);
    panPullDown->setObjectName(QStringLiteral("panPullDown"));
    panPullDown->setFrameShape(QFrame::StyledPanel);
    panPullDown->setFixedSize(RowWidth, DetailsHeight);
    auto* pull = new QVBoxLayout(panPullDown);
    pull->setContentsMargins(6, 6, 6, 6);
    ntbPullDown = new QStackedWidget(panPullDown);
    ntbPullDown->setObjectName(QStringLiteral("ntbPullDown"));
    pull->addWidget(ntbPullDown);

    pgMemo = new QWidget(ntbPullDown);
    pgMemo->setObjectName(QStringLiteral("pgMemo"));
    auto* memo = new QGridLayout(pgMemo);
    memo->setContentsMargins(0, 0, 0, 0);
    lbBdeTitle = TitleLabel(pgMemo, QStringLiteral("lbBdeTitle"), QStringLiteral("Ошибка BDE:"));
    edBdeError = CodeEdit(pgMemo, QStringLiteral("edBdeError"), QStringLiteral("Код ошибки машины баз данных "));
    edBdeErrorAux =
        CodeEdit(pgMemo, QStringLiteral("edBdeErrorAux"), QStringLiteral("Подкод ошибки машины баз данных "));
    lbServerTitle = TitleLabel(pgMemo, QStringLiteral("lbServerTitle"), QStringLiteral("Ошибка сервера:"));
    edServerError = CodeEdit(pgMemo, QStringLiteral("edServerError"), QStringLiteral("Код ошибки сервера"));
    memError = new QPlainTextEdit(pgMemo);
    memError->setObjectName(QStringLiteral("memError"));
    memError->setToolTip(QStringLiteral("Полный текст ошибки"));
    memError->setReadOnly(true);
    btnPrevious = new QPushButton(QStringLiteral("< Предыдущая"), pgMemo);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnPrevious->setToolTip(QStringLiteral("Предыдущая ошибка"));
    btnPrevious->setAutoDefault(false);
    btnNext = new QPushButton(QStringLiteral("Следующая >"), pgMemo);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setToolTip(QStringLiteral("Следующая ошибка"));
    btnNext->setAutoDefault(false);
    memo->addWidget(lbBdeTitle, 0, 0);
    memo->addWidget(edBdeError, 0, 1);
    memo->addWidget(edBdeErrorAux, 0, 2);
    memo->addWidget(btnPrevious, 0, 3);
    memo->addWidget(lbServerTitle, 1, 0);
    memo->addWidget(edServerError, 1, 1);
    memo->addWidget(btnNext, 1, 3);
    memo->addWidget(memError, 2, 0, 1, 4);
    memo->setColumnStretch(0, 1);
    // The order of the two addWidget calls on ntbPullDown matters: pgMemo becomes index 0 and
    // pgList index 1. Execute uses m_view.Page directly as this index, and ShowCurrentError tests
    // it for 1.
    ntbPullDown->addWidget(pgMemo);

    pgList = new QWidget(ntbPullDown);
    pgList->setObjectName(QStringLiteral("pgList"));
    auto* list = new QVBoxLayout(pgList);
    list->setContentsMargins(0, 0, 0, 0);
    lstErrors = new QListWidget(pgList);
    lstErrors->setObjectName(QStringLiteral("lstErrors"));
    list->addWidget(lstErrors);
    ntbPullDown->addWidget(pgList);
    outer->addWidget(panPullDown);

    // The three answers close the window with codes of their own. Escape and the title bar's close
    // button give QDialog::Rejected instead, which Execute counts as Cancel.
    connect(btnSkip, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    connect(btnRetry, &QPushButton::clicked, this, [this] { done(mrRetry); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(btnDetails, &QPushButton::clicked, this, &TfrmEServ::btnDetailsClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmEServ::btnPreviousClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmEServ::btnNextClick);
    // Has to come last, since it hides the details part and reads the widths of buttons created
    // above.
    FormCreate();
}

void TfrmEServ::FormCreate()
{
    m_view.DetailsShown = false;
    panPullDown->hide();
    // Gives m_view the real pixel widths (440 for the row, 100 and 90 for the buttons), so that
    // the Left values it holds fit this row. A changed width constant needs no second change
    // there.
    m_view.SetButtonRow(panButtons->width(), btnSkip->width(), btnDetails->width());
}

// Load comes first and can refuse: then no window opens and the answer is esAnswerNone. Otherwise
// the texts and the page are set before exec(), and the rest follows in the show event.
int TfrmEServ::Execute(const std::exception* error, int buttonFlags, int detailsPage)
{
    if (!m_view.Load(error, buttonFlags, detailsPage))
        return esAnswerNone;
    lbMessage->setText(m_view.MessageText);
    setWindowTitle(m_view.WindowCaption);
    ntbPullDown->setCurrentIndex(m_view.Page);
    // An exception that leaves the modal loop is not passed on; the caller gets the same answer as
    // for Cancel.
    try {
        switch (exec()) {
        case mrRetry: return esAnswerRetry;
        case mrIgnore: return esAnswerSkip;
        default: return esAnswerCancel;
        }
    } catch (...) {
        return esAnswerCancel;
    }
}

// Runs again at each later show, so a second Execute on the same window refreshes the buttons and
// the entry too. The move centres the window: on an available area of 1920 x 1040 at the origin, a
// window of 440 x 120 goes to (959 - 219, 519 - 59) = (740, 460).
void TfrmEServ::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// m_view.Show() precedes the rest because the following lines read its state. The entry is filled
// in even while the details part is closed, as long as its button is visible, so that opening the
// part later needs no refill.
void TfrmEServ::FormShow()
{
    m_view.Show();
    panPullDown->setVisible(m_view.DetailsShown);
    PlaceButtons();
    if (m_view.Details.Visible)
        ShowCurrentError();
}

// Copies visibility, position and caption from m_view for all four buttons. Only x changes; y
// stays as RowButton set it. Buttons that m_view leaves out are hidden, not removed, and can
// return on the next show.
void TfrmEServ::PlaceButtons()
{
    const std::pair<QPushButton*, const TServerErrorView::TButton*> buttons[] = {
        {btnSkip, &m_view.Skip}, {btnRetry, &m_view.Retry}, {btnCancel, &m_view.Cancel}, {btnDetails, &m_view.Details}};
    for (const auto& [button, state] : buttons) {
        button->setVisible(state->Visible);
        button->move(state->Left, button->y());
        button->setText(state->Caption);
    }
}

// Only the panel and the caption change here, as FormShow has already filled the fields; the
// fixed-size layout then adapts the window's height.
void TfrmEServ::btnDetailsClick()
{
    m_view.ToggleDetails();
    panPullDown->setVisible(m_view.DetailsShown);
    btnDetails->setText(m_view.Details.Caption);
}

// Moves m_view's position and redraws. ShowCurrentError then switches both step buttons on or off
// from the new entry, which is how the ends of the list become visible.
void TfrmEServ::btnPreviousClick()
{
    m_view.Previous();
    ShowCurrentError();
}

void TfrmEServ::btnNextClick()
{
    m_view.Next();
    ShowCurrentError();
}

// Without a current entry the widgets keep what they showed. Page 1 lists all messages and is
// cleared first, since addItems appends and a repeated call would double the list. Otherwise the
// fields of the single current entry are filled.
void TfrmEServ::ShowCurrentError()
{
    if (!m_view.HasCurrentEntry())
        return;
    if (m_view.Page == 1) {
        lstErrors->clear();
        lstErrors->addItems(m_view.OwnMessages());
        return;
    }
    const TServerErrorView::TEntryView entry = m_view.CurrentEntry();
    edBdeError->setText(entry.BdeError);
    edBdeErrorAux->setText(entry.BdeErrorAux);
    edServerError->setText(entry.ServerError);
    memError->setPlainText(entry.Message);
    btnPrevious->setEnabled(entry.PreviousEnabled);
    btnNext->setEnabled(entry.NextEnabled);
    lbBdeTitle->setEnabled(entry.BdeTitleEnabled);
    lbServerTitle->setEnabled(entry.ServerTitleEnabled);
}

int ShowServerErrorDialog(const std::exception* error, int buttonFlags, int detailsPage)
{
    auto window = std::make_unique<TfrmEServ>();
    return window->Execute(error, buttonFlags, detailsPage);
}
