/*
 * Shows the dialog in which the user picks a business procedure, and lends it to other code as the
 * IBPChooser service. The Chooser member holds the rows and the selection; the widgets pass user
 * actions to it and are refilled from it through ShowRows. The list's delegate paints straight
 * from Chooser.Rows() at the header's column positions. SelectBusinessProc runs the dialog modally
 * and returns Chooser.Chosen, or null.
 */
#include "procedureswin/SelBPForm.h"

#include "common/MessageBox.h"
#include "commonwin/AppContext.h"
#include "commonwin/ModalRun.h"
#include "tableforms/TTypeEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 16;

// A row in the header's columns: alias, then caption, each cut with an ellipsis.
class TBPRowDelegate : public QStyledItemDelegate {
public:
    // A view does not own its delegate; the form as parent frees it, and m_form stays valid while
    // the list can paint.
    TBPRowDelegate(TSelBPForm* form) : QStyledItemDelegate(form), m_form(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        // The item's own text is not painted: its row number picks the entry, so the list must
        // keep the order of Chooser.Rows(). A row outside that range gets its background only.
        const auto& rows = m_form->Chooser.Rows();
        if (index.row() < 0 || index.row() >= int(rows.size()))
            return;
        const TBPInfo& info = *rows[size_t(index.row())].Info;
        QHeaderView* header = m_form->HeaderControl;
        for (int section = 0; section < header->count(); ++section) {
            // Both edges come from the header: for a section at 0 with width 140 the text runs
            // from 2 to 140.
            const int left = header->sectionViewportPosition(section);
            const QRect cell(left + 2, option.rect.top(), header->sectionSize(section) - 2, option.rect.height());
            DrawTextEllipsis(painter, cell, section == 0 ? info.Alias : info.Caption,
                             Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The same height for every row, which setUniformItemSizes relies on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight}; }

private:
    TSelBPForm* m_form;
};

}  // namespace

TSelBPForm::TSelBPForm(TBPMan& catalogue, QWidget* owner) : QDialog(owner), Chooser(catalogue)
{
    setObjectName(QStringLiteral("SelBPForm"));
    setWindowTitle(QStringLiteral("Бизнес-процедуры"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(4);

    Label1 = new QLabel(QStringLiteral("Группа процедур:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    root->addWidget(Label1);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    root->addWidget(cbGroup);

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameShape(QFrame::Box);
    Panel->setFrameShadow(QFrame::Plain);
    auto* inner = new QVBoxLayout(Panel);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    // The model has no rows; it only gives the header its two titled sections.
    auto* sections = new QStandardItemModel(0, 2, this);
    sections->setHorizontalHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Описание")});
    HeaderControl = new QHeaderView(Qt::Horizontal, Panel);
    HeaderControl->setObjectName(QStringLiteral("HeaderControl"));
    HeaderControl->setModel(sections);
    HeaderControl->setDefaultAlignment(Qt::AlignCenter);
    // A header outside a table view is not clickable by default, and sorting depends on
    // sectionClicked.
    HeaderControl->setSectionsClickable(true);
    HeaderControl->setHighlightSections(false);
    HeaderControl->setStretchLastSection(true);
    HeaderControl->resizeSection(0, 140);
    HeaderControl->resizeSection(1, 225);
    // A header keeps its own height; the list takes the rest of the panel.
    HeaderControl->setFixedHeight(HeaderControl->sizeHint().height());
    inner->addWidget(HeaderControl);
    ListBox = new QListWidget(Panel);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setFrameShape(QFrame::NoFrame);
    ListBox->setUniformItemSizes(true);
    ListBox->setItemDelegate(new TBPRowDelegate(this));
    inner->addWidget(ListBox, 1);
    root->addWidget(Panel, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    root->addWidget(StatusLabel);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    root->addLayout(buttons);

    connect(cbGroup, &QComboBox::currentIndexChanged, this, &TSelBPForm::cbGroupChange);
    connect(HeaderControl, &QHeaderView::sectionClicked, this, &TSelBPForm::HeaderControlSectionClick);
    // The list does not know that its rows are drawn by the header's widths, so it must be told to
    // repaint.
    connect(HeaderControl, &QHeaderView::sectionResized, ListBox->viewport(), [this] { ListBox->viewport()->update(); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, &TSelBPForm::OkBtnClick);
    // Keeps Chooser.Selected in step with the user's choice; ShowRows reads it back.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) { Chooser.Selected = row; });
    connect(OkBtn, &QPushButton::clicked, this, &TSelBPForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(388, 293);
    // Comes last because it fills the widgets made above.
    FormCreate();
}

TSelBPForm::~TSelBPForm() = default;

void TSelBPForm::ShowRows()
{
    // Clearing the list would otherwise report a changed row and overwrite Chooser.Selected before
    // it is restored below.
    const QSignalBlocker block(ListBox);
    ListBox->clear();
    for (const TBPChooser::TRow& row : Chooser.Rows())
        ListBox->addItem(row.Text);
    ListBox->setCurrentRow(Chooser.Selected);
    OkBtn->setEnabled(Chooser.OkEnabled());
}

void TSelBPForm::FormCreate()
{
    Chooser.Fill();
    // Filling the box would otherwise fire cbGroupChange and filter halfway through; this way the
    // rows are shown once, at the end.
    const QSignalBlocker block(cbGroup);
    cbGroup->clear();
    cbGroup->addItems(Chooser.Groups());
    cbGroup->setCurrentIndex(0);
    ShowRows();
}

void TSelBPForm::ShowForm()
{
    StatusLabel->setText(Chooser.StatusText());
}

void TSelBPForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events; the status text is set on the first only.
    if (!m_shown) {
        m_shown = true;
        ShowForm();
    }
}

void TSelBPForm::cbGroupChange(int index)
{
    // The index is -1 when the box has no current item, which leaves no group to filter by.
    if (index < 0)
        return;
    Chooser.FilterByGroup(cbGroup->itemText(index));
    ShowRows();
}

void TSelBPForm::HeaderControlSectionClick(int section)
{
    // Section 0 is the alias, 1 the caption. A false answer leaves the list as it is.
    if (Chooser.SortBy(section))
        ShowRows();
}

void TSelBPForm::OkBtnClick()
{
    // When Choose answers false, OK or a double click ends like Cancel, so Accepted always means
    // that Choose succeeded.
    if (Chooser.Choose())
        accept();
    else
        reject();
}

std::shared_ptr<TBPInfo> SelectBusinessProc(TBPMan& catalogue)
{
    try {
        TSelBPForm form(catalogue, QApplication::activeWindow());
        // The shared pointer is copied out before the form dies, so the result outlives the
        // dialog.
        if (ExecModal(form) == QDialog::Accepted)
            return form.Chooser.Chosen;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    } catch (...) {
        ShowMessageBox(QStringLiteral("Неизвестная ошибка."), QString(), MB_OK | MB_ICONHAND);
    }
    // Cancelling and a reported error look the same to the caller.
    return nullptr;
}

namespace {

// The chooser for every place that names a procedure: its full alias.
TFunctionHook<IBPChooser> g_chooser([](QObject*, QString& alias) {
    std::shared_ptr<TBPInfo> chosen = SelectBusinessProc(GlobalBPMan());
    // The alias is written only after a choice; otherwise it keeps the caller's text.
    if (!chosen)
        return false;
    alias = chosen->GetFullAlias();
    return true;
});

}  // namespace

void RegisterProcedureWindows()
{
    // The service is given the address of a static object; ReleaseProcedureWindows must pass the
    // same one.
    TService<IBPChooser>::Register(&g_chooser);
}

void ReleaseProcedureWindows()
{
    TService<IBPChooser>::Unregister(&g_chooser);
}
