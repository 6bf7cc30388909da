/*
 * Asks the user to tick items in a list and writes the ticks back into the question.
 * RunCheckItemsQuestion fills the window, makes it taller for long lists and runs it modally;
 * FContinue, set by the continue button, decides whether the answers are taken. On its first
 * showing the window fits the top panel to the explanation, so the texts have to be in place
 * before that.
 */
#include "documentswin/FCheckItems.h"

#include "commonwin/Glyphs.h"
#include "commonwin/ModalRun.h"
#include "procedures/BPStringList.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
// Only the starting height; FormShow fits it to the text.
constexpr int kTopHeight = 45;
constexpr int kBottomHeight = 38;
constexpr int kBevel = 0;  // the top panel has no outer bevel
}  // namespace

TFCheckItems::TFCheckItems(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCheckItems"));
    // This title and the label's text are defaults that RunCheckItemsQuestion replaces.
    setWindowTitle(QStringLiteral("Закрытие месяца"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::NoFrame);
    TopPanel->setFixedHeight(kTopHeight);
    auto* top = new QVBoxLayout(TopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Не все расчетные ведомости начислены на лицевые счета. Отметьте те из них, "
                                       "которые надо доначислить:"),
                        TopPanel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setStyleSheet(QStringLiteral("color: navy;"));
    top->addWidget(Label1);
    top->addStretch(1);
    root->addWidget(TopPanel);

    RChLst = new QListWidget(this);
    RChLst->setObjectName(QStringLiteral("RChLst"));
    RChLst->setMinimumHeight(24);
    root->addWidget(RChLst, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kBottomHeight);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(6, 4, 6, 4);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Продолжить"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    root->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this, &TFCheckItems::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFCheckItems::BitBtn2Click);
    resize(221, 178);
}

void TFCheckItems::AddItem(const QString& text, bool checked, bool enabled)
{
    // Creating the item with the list as parent appends it and gives the list ownership. Items
    // therefore keep the order of the calls, which IsChecked relies on.
    auto* item = new QListWidgetItem(text, RChLst);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    // Without this flag the user cannot change the tick, but the item keeps its state and
    // IsChecked still reports it.
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool TFCheckItems::IsChecked(int index) const
{
    const QListWidgetItem* item = RChLst->item(index);
    // An index outside the list gives a null item, which counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TFCheckItems::BitBtn1Click()
{
    // The caller reads this flag, not the dialog's result code.
    FContinue = true;
    accept();
}

void TFCheckItems::BitBtn2Click()
{
    reject();
}

void TFCheckItems::showEvent(QShowEvent* event)
{
    // Fitted once: with an empty label, another run would take the panel's height off the window
    // again.
    if (!m_fitted) {
        m_fitted = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFCheckItems::FormShow()
{
    const int panel = TopPanel->height();
    if (Label1->text().isEmpty()) {
        TopPanel->hide();
        // The window loses what the panel took, so the list keeps its height.
        resize(width(), height() - panel);
        return;
    }
    // The label wraps at the window's width and takes the height its text needs.
    const int label = Label1->heightForWidth(width());
    // With a panel of 45 and a text needing 60, panel and window both grow by 15 and the list
    // keeps its height. A text needing 30 gives -15 here and is handled by the shrink below.
    const int grow = (label - panel) + 2 * kBevel;
    if (grow > 0) {
        TopPanel->setFixedHeight(panel + grow);
        resize(width(), height() + grow);
        return;
    }
    const int shrink = panel - label - 4 * kBevel;
    if (shrink > 0) {
        TopPanel->setFixedHeight(panel - shrink);
        resize(width(), height() - shrink);
    }
}

bool RunCheckItemsQuestion(TCheckItemsQuestion& question)
{
    // The active window becomes the parent, while the pointer deletes the dialog at the end of the
    // call.
    auto window = std::make_unique<TFCheckItems>(QApplication::activeWindow());
    for (const TCheckItem& item : question.Items)
        window->AddItem(item.Text, item.Checked, item.Enabled);
    const int count = int(question.Items.size());
    if (count > 7) {
        const int list = window->height() - window->TopPanel->height() - window->Panel1->height();
        // Adds about a seventh of the list's height for each item past seven, for at most 20 of
        // them. With a list 95 high, 10 items add 93 * 3 / 7 = 39 pixels. The product is formed
        // before the division so that less is lost to rounding.
        window->resize(window->width(), window->height() + (list - 2) * std::min(count - 7, 20) / 7);
    }
    window->setWindowTitle(question.Caption);
    window->Label1->setText(question.Explanation);
    if (!question.ButtonCaption.isEmpty()) {
        window->BitBtn1->setText(question.ButtonCaption);
        // Compared in upper case, so the word is found in any spelling of capitals and also inside
        // a longer caption.
        if (question.ButtonCaption.toUpper().contains(QStringLiteral("ПЕЧАТЬ")))
            window->BitBtn1->setIcon(MakeGlyph(TGlyph::Print));
    }
    ExecModal(*window);
    // Cancelling or closing the window leaves the caller's ticks unchanged.
    if (!window->FContinue)
        return false;
    // The rows match the question's items by index, as they were added in the same order; disabled
    // ones are copied too.
    for (int i = 0; i < count; ++i)
        question.Items[size_t(i)].Checked = window->IsChecked(i);
    return true;
}

namespace {
// Lets the plain function serve as the ICheckItemsRequest service; it is registered by address, so
// it has to be static.
TFunctionHook<ICheckItemsRequest> g_checkItemsRequest{RunCheckItemsQuestion};
}  // namespace

void RegisterCheckItemsRequest() { TService<ICheckItemsRequest>::Register(&g_checkItemsRequest); }
void ReleaseCheckItemsRequest() { TService<ICheckItemsRequest>::Unregister(&g_checkItemsRequest); }
