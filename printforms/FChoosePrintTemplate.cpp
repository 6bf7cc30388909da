/*
 * Shows the templates of a TPrintTemplateChoice in a two-column list and returns the alias of the
 * one picked. The choice object holds the rows, their order and the rule for what may be accepted;
 * the window only mirrors them, so an index in the list is also an index in the choice.
 * ChoosePrintTemplate therefore has to fill the choice before making the window, and a column
 * click sorts the choice first and then rebuilds the list from it.
 */
#include "printforms/FChoosePrintTemplate.h"

#include "commonwin/Glyphs.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int kClientWidth = 600;
constexpr int kClientHeight = 400;

// The chooser's icons: a usable Word document, a missing template, a Word
// document that cannot be printed here, an OpenOffice document.
QIcon ChooserIcon(int image)
{
    QStyle* style = QApplication::style();
    switch (image) {
    case ciWord: return MakeGlyph(TGlyph::Word);
    case ciMissing: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case ciWordStop: return QIcon(MakeGlyph(TGlyph::Word).pixmap(16, 16, QIcon::Disabled));
    case ciOpenOffice: return style->standardIcon(QStyle::SP_FileIcon);
    default: {
        // An internal form: no icon, its text in line with the others.
        QPixmap blank(16, 16);
        // A new pixmap has undefined contents until it is filled.
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }
    }
}

}  // namespace

// With these flags the window has a title but asks for no close button; the user leaves by the
// buttons or the keyboard.
TFChoosePrintTemplate::TFChoosePrintTemplate(TPrintTemplateChoice& choice, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_choice(choice)
{
    setWindowTitle(choice.WindowCaption());
    setFixedSize(kClientWidth, kClientHeight);
    Label = new QLabel(choice.Prompt(), this);
    Label->setGeometry(6, 3, 300, 15);
    ListView = new QTreeWidget(this);
    ListView->setGeometry(5, 19, kClientWidth - 9, kClientHeight - 62);
    ListView->setColumnCount(2);
    ListView->setHeaderLabels({QStringLiteral("Псевдоним"), QStringLiteral("Наименование")});
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setAllColumnsShowFocus(true);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The columns come to 186 and 383 pixels, 569 of the list's 591, which leaves room for the
    // frame and a vertical scroll bar.
    ListView->header()->resizeSection(0, (kClientWidth - 25) / 3 - 5);
    ListView->header()->resizeSection(1, (2 * kClientWidth - 50) / 3);
    // Without this the header emits no sectionClicked, and ColumnClick would not run.
    ListView->header()->setSectionsClickable(true);
    Label->setBuddy(ListView);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setGeometry(8, kClientHeight - 32, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setGeometry(96, kClientHeight - 32, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const int preselected = choice.Preselected();
    // With nothing remembered the first row is highlighted as a starting point; an empty list
    // passes -1 and selects nothing.
    FillList(preselected >= 0 ? preselected : (choice.Rows().empty() ? -1 : 0));
    // Until the user moves, OK waits for a remembered row.
    OkButton->setEnabled(preselected >= 0);
    // The selection and the current item can change one without the other, so both signals lead to
    // the same check.
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TFChoosePrintTemplate::ListChange);
    connect(ListView, &QTreeWidget::currentItemChanged, this, &TFChoosePrintTemplate::ListChange);
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, &TFChoosePrintTemplate::ListDblClick);
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TFChoosePrintTemplate::ColumnClick);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFChoosePrintTemplate::FillList(int select)
{
    // Clearing and reselecting would otherwise run ListChange in the middle of the refill and
    // change the state of OK. The signals come back when the method returns.
    const QSignalBlocker blocker(ListView);
    ListView->clear();
    const auto& rows = m_choice.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Items are added in the order of the choice's rows, and SelectedRow relies on that.
        // Sorting the widget itself would make it return the index of another template.
        auto* item = new QTreeWidgetItem(ListView, {rows[i].Alias, rows[i].Caption});
        item->setIcon(0, ChooserIcon(rows[i].Image));
    }
    if (select >= 0 && select < ListView->topLevelItemCount()) {
        QTreeWidgetItem* item = ListView->topLevelItem(select);
        ListView->setCurrentItem(item);
        item->setSelected(true);
    }
}

int TFChoosePrintTemplate::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    return selected.isEmpty() ? -1 : ListView->indexOfTopLevelItem(selected.first());
}

void TFChoosePrintTemplate::ListChange()
{
    // SelectedRow gives -1 when nothing is selected, so CanAccept is asked about that case too.
    OkButton->setEnabled(m_choice.CanAccept(SelectedRow()));
}

void TFChoosePrintTemplate::ListDblClick()
{
    // Asks the choice, not the OK button: a double click can accept the first row while OK is
    // still disabled for want of a remembered one.
    if (m_choice.CanAccept(SelectedRow()))
        accept();
}

void TFChoosePrintTemplate::ColumnClick(int column)
{
    // Sorting changes the order, not the chosen template, so OK must come out as it was, including
    // disabled while it still waits for the user's first move.
    const bool ok = OkButton->isEnabled();
    // Takes the selected row in the old order and returns the one to select in the new order,
    // which FillList then highlights.
    const int row = m_choice.SortRows(column, SelectedRow());
    FillList(row);
    OkButton->setEnabled(ok);
    if (QTreeWidgetItem* item = ListView->currentItem())
        ListView->scrollToItem(item);
}

void TFChoosePrintTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // A remembered template may lie below the visible part of the list, so it is brought into view
    // and given the keyboard focus. This is done once, on the first show.
    if (m_choice.Preselected() >= 0)
        if (QTreeWidgetItem* item = ListView->topLevelItem(m_choice.Preselected())) {
            ListView->setFocus();
            ListView->scrollToItem(item);
        }
}

QString ChoosePrintTemplate(const QString& list, const QString& key, const QString& caption)
{
    TPrintTemplateChoice choice(list, key, caption);
    // A single template needs no question: its alias is returned without filling the choice or
    // opening a window.
    if (choice.IsSingle())
        return choice.SingleAlias();
    choice.Fill();
    TFChoosePrintTemplate window(choice, QApplication::activeWindow());
    // Cancelling returns a null string, which callers must take as no template chosen.
    if (window.exec() != QDialog::Accepted)
        return QString();
    // Valid after any number of column clicks, since the window and the choice are reordered
    // together.
    return choice.Accept(window.SelectedRow());
}
