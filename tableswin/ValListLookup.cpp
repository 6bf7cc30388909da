/*
 * Shows a modal list of permitted values and writes the picked one into a caller's string or a
 * data set field. SelectFromValueList drives it: it fills a TValListLookupForm, selects the row
 * equal to the current value, widens the window to the texts and runs it. The form keeps each
 * source line in its row's user data, and the OK slot copies the selected one out for ValueOfLine
 * to cut. The chooser object at the end offers the string variant through TService.
 */
#include "tableswin/ValListLookup.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "platform/db/DataSet.h"
#include "tables/ValueListChooser.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kDefaultCaption = QStringLiteral("Допустимые значения");
const QString kDefaultValue = QStringLiteral("Значение");
const QString kDefaultComment = QStringLiteral("Комментарий");

// Converts a size meant for 96 dpi to the widget's resolution, rounding down: 188 at 120 dpi gives
// 235.
int Scaled(int pixels, QWidget* widget)
{
    return pixels * widget->logicalDpiX() / 96;
}

// Blanks and control characters off both ends.
QString TrimmedValue(const QString& text)
{
    // Everything up to code 32 counts as blank, so a no-break space (160) stays. For a wholly
    // blank text the two ends meet and the result is empty.
    int from = 0;
    int to = int(text.size());
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString ValueOfLine(const QString& line)
{
    const int tab = int(line.indexOf(u'\t'));
    return tab < 0 ? line : line.left(tab);
}

QString CommentOfLine(const QString& line)
{
    // Only the first tab separates; later ones stay in the comment, so "A", tab, "B", tab, "C"
    // gives "B", tab, "C".
    const int tab = int(line.indexOf(u'\t'));
    return tab < 0 ? QString() : line.mid(tab + 1);
}

TValListLookupForm::TValListLookupForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(kDefaultCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    ListBox = new QTreeWidget;
    ListBox->setColumnCount(2);
    ListBox->setRootIsDecorated(false);
    ListBox->setUniformRowHeights(true);
    ListBox->setTextElideMode(Qt::ElideRight);
    ListBox->setFrameShape(QFrame::Box);
    ListBox->header()->setSectionsMovable(false);
    ListBox->header()->setStretchLastSection(true);
    ListBox->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The filter sees typed characters before the tree's own keyboard search does.
    ListBox->installEventFilter(this);
    SetTitles(kDefaultValue, kDefaultComment);
    SetSectionWidths(65, 175);
    root->addWidget(ListBox, 1);
    Panel1 = new QWidget;
    // The buttons are in no layout: PlaceButtons positions them by hand inside this panel.
    Panel1->setFixedHeight(40);
    OkBtn = new QPushButton(QStringLiteral("OK"), Panel1);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), Panel1);
    OkBtn->setDefault(true);
    root->addWidget(Panel1);
    connect(OkBtn, &QPushButton::clicked, this, &TValListLookupForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox, &QTreeWidget::itemDoubleClicked, this, &TValListLookupForm::OkBtnClick);
    resize(252, Scaled(188, this));
    PlaceButtons();
}

QHeaderView* TValListLookupForm::Header() const
{
    return ListBox->header();
}

void TValListLookupForm::SetLines(const QStringList& lines)
{
    ListBox->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(lines.size());
    for (const QString& line : lines) {
        auto* item = new QTreeWidgetItem({ValueOfLine(line), CommentOfLine(line)});
        // The columns hold cut texts; OkBtnClick and SearchKey read the whole line from here. Rows
        // keep the order of the lines, so a row number is also an index into the caller's list.
        item->setData(0, Qt::UserRole, line);
        items << item;
    }
    ListBox->addTopLevelItems(items);
}

void TValListLookupForm::SetTitles(const QString& value, const QString& comment)
{
    ListBox->setHeaderLabels({value, comment});
}

void TValListLookupForm::SetSectionWidths(int value, int comment)
{
    ListBox->header()->resizeSection(0, value);
    if (!ListBox->isColumnHidden(1))
        ListBox->header()->resizeSection(1, comment);
}

void TValListLookupForm::RemoveCommentSection()
{
    ListBox->setColumnHidden(1, true);
}

// A current item that isn't selected counts as no choice and gives -1.
int TValListLookupForm::SelectedRow() const
{
    QTreeWidgetItem* item = ListBox->currentItem();
    return item && item->isSelected() ? ListBox->indexOfTopLevelItem(item) : -1;
}

// A row out of range finds no item and leaves the selection as it was.
void TValListLookupForm::SelectRow(int row)
{
    if (QTreeWidgetItem* item = ListBox->topLevelItem(row)) {
        ListBox->setCurrentItem(item);
        ListBox->scrollToItem(item);
    }
}

void TValListLookupForm::OkBtnClick()
{
    const int row = SelectedRow();
    // OK with nothing selected ends as a cancel, so an accepted dialog has a chosen line.
    if (row < 0) {
        reject();
        return;
    }
    m_chosen = ListBox->topLevelItem(row)->data(0, Qt::UserRole).toString();
    accept();
}

// Looks below the selected row first, then wraps to the rows above it, so repeating a key steps
// through the matches. With "A1", "B1", "A2" and row 0 selected, "a" goes to row 2 and a second
// "a" back to row 0. With no selection the first loop covers the whole list and the second does
// nothing.
void TValListLookupForm::SearchKey(QChar ch)
{
    const int count = ListBox->topLevelItemCount();
    const int selected = SelectedRow();
    auto matches = [&](int row) {
        const QString line = ListBox->topLevelItem(row)->data(0, Qt::UserRole).toString();
        return !line.isEmpty() && QString(line.at(0)).compare(QString(ch), Qt::CaseInsensitive) == 0;
    };
    for (int row = selected + 1; row < count; ++row)
        if (matches(row)) {
            SelectRow(row);
            return;
        }
    for (int row = 0; row < selected; ++row)
        if (matches(row)) {
            SelectRow(row);
            return;
        }
}

bool TValListLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Space, Enter, arrows and Ctrl combinations fail this test and go on to the tree. A
        // printable character is consumed even when no row matches.
        if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            SearchKey(text.at(0));
            return true;
        }
    }
    if (watched == ListBox && event->type() == QEvent::Resize)
        PlaceButtons();
    return QDialog::eventFilter(watched, event);
}

void TValListLookupForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Taken after the base call, when the list has its laid-out height. A third of the list stays
    // visible: window 228 and list 188 give 228 - 125 = 103. The 24 leaves PlaceButtons three gaps
    // of 8.
    setMinimumSize(OkBtn->width() + CancelBtn->width() + 24, height() - ListBox->height() * 2 / 3);
    PlaceButtons();
}

// For a width of 252 and buttons of 75 the gap is 34: OK stands at 34, Cancel at 143, and 34
// remain on the right.
void TValListLookupForm::PlaceButtons()
{
    // Three equal gaps.
    const int gap = (width() - OkBtn->width() - CancelBtn->width()) / 3;
    OkBtn->move(gap, 8);
    CancelBtn->move(2 * gap + OkBtn->width(), 8);
}

int SelectFromValueList(const QStringList& lines, TField* field, QString* holder, const QString& header,
                        int widthHint, QWidget* owner)
{
    if (!field && !holder)
        return -1;
    try {
        TValListLookupForm form(owner);
        // The holder wins when both targets are given. Trimming serves the comparison only; the
        // chosen value is later written with its blanks.
        const QString current = TrimmedValue(holder ? *holder : field->AsString());
        const QStringList titles = header.split(u'\n');
        // The header holds up to three lines: window title, value title, comment title. A missing
        // or blank one falls back to its default, so "Codes\nCode" keeps the default comment
        // title.
        auto titleOr = [&titles](int i, const QString& fallback) {
            return i < titles.size() && !TrimmedValue(titles.at(i)).isEmpty() ? titles.at(i) : fallback;
        };
        form.setWindowTitle(titleOr(0, kDefaultCaption));
        form.SetTitles(titleOr(1, kDefaultValue), titleOr(2, kDefaultComment));
        form.SetLines(lines);
        int longestValue = 10;
        int longestComment = 0;
        bool commentsEmpty = true;
        int selected = -1;
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            const int tab = int(line.indexOf(u'\t'));
            if (tab >= 0) {
                if (!TrimText(line.mid(tab + 1)).isEmpty())
                    commentsEmpty = false;
                longestComment = std::max(longestComment, int(line.size()) - tab - 1);
                longestValue = std::max(longestValue, tab);
            }
            // The loop runs on after a match, so the last of several equal values is preselected.
            if (TrimmedValue(ValueOfLine(line)) == current)
                selected = i;
        }
        if (selected >= 0)
            form.SelectRow(selected);
        int scroll = 0;
        int width = form.width();
        int height = form.height();
        const int listHeight = form.ListBox->height() > 0 ? form.ListBox->height() : height - form.Panel1->height();
        // Each line past eight adds an eighth of the list's height, at most doubling it: 12 lines
        // add half. The 3 in scroll lowers the character limits below, so columns widen earlier in
        // a long list.
        if (lines.size() > 8) {
            scroll = 3;
            height += listHeight * std::min<int>(8, int(lines.size()) - 8) / 8;
        }
        QHeaderView* h = form.Header();
        int valueWidth = h->sectionSize(0);
        // Read before RemoveCommentSection, because a hidden section reports size 0.
        const int commentWidth = h->sectionSize(1);
        if (commentsEmpty || longestValue > 10 || longestComment > 29 - scroll || widthHint > 0) {
            if (commentsEmpty) {
                form.RemoveCommentSection();
                valueWidth += commentWidth;
                if (longestValue > 39 - scroll) {
                    // With valueWidth 240, a longest value of 49 and scroll 3, this adds 240 * 13
                    // / 39 = 80 to both column and window.
                    const int grow = valueWidth * (longestValue - 39 + scroll) / 39;
                    valueWidth += grow;
                    width += grow;
                }
            } else {
                // longestValue starts at 10, so this is never negative: 15 characters in a column
                // of 65 add 32. The hint can only raise that; 100 at 96 dpi makes it 35.
                int grow = valueWidth * (longestValue - 10) / 10;
                if (widthHint != 0)
                    grow = std::max(grow, Scaled(widthHint, &form) - valueWidth);
                valueWidth += grow;
                int commentGrow = 0;
                if (longestComment > 29 - scroll)
                    commentGrow = commentWidth * (longestComment - 29 + scroll) / 29;
                h->resizeSection(1, commentWidth + commentGrow);
                width += grow + commentGrow;
            }
            h->resizeSection(0, valueWidth);
        }
        form.resize(width, height);
        if (form.exec() != QDialog::Accepted)
            return -1;
        const int row = form.SelectedRow();
        const QString value = ValueOfLine(form.ChosenLine());
        if (holder) {
            *holder = value;
            return row;
        }
        TDataSet* dataSet = field->DataSet();
        auto* table = dynamic_cast<TXTable*>(dataSet);
        if (table) {
            const TTblField* described = table->GetTblField(field);
            // Thrown before the data set changes state, so a value of 4 characters for a Length of
            // 3 leaves the record alone; the handler below shows the text and returns -1.
            if (described && described->FieldType == 1 && described->Length < value.size())
                throw std::runtime_error(
                    (QStringLiteral("Размер поля '") + described->Caption + QStringLiteral("' равен ")
                     + QString::number(described->Length)
                     + QStringLiteral(",\nчто недостаточно для выбранного значения.\nРазмер поля следует увеличить до ")
                     + QString::number(value.size()))
                        .toStdString());
        }
        // Bof and Eof together mean an empty data set, which has no record to edit. A record
        // already being inserted is used as it is.
        if (dataSet->Bof() && dataSet->Eof() && dataSet->State() != dsInsert)
            dataSet->Append();
        if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
            dataSet->Edit();
        if (table) {
            // The field is written only if editing was granted, and before it is switched off
            // again.
            if (table->SetGridEditing(true, field)) {
                field->SetAsString(value);
                table->SetGridEditing(false, nullptr);
            }
        } else {
            field->SetAsString(value);
        }
        return row;
    } catch (const std::exception& e) {
        ShowExceptionMessage(owner, &e);
        return -1;
    }
}

namespace {

// Passes no field, so only the caller's string is filled, and a cancel leaves it unchanged. An
// owner that isn't a widget becomes null and the window opens without a parent.
class TValueListChooser : public IValueListChooser {
public:
    int Choose(QObject* owner, const QStringList& lines, QString& value, const QString& header,
               int widthHint) override
    {
        return SelectFromValueList(lines, nullptr, &value, header, widthHint, qobject_cast<QWidget*>(owner));
    }
};
TValueListChooser g_chooser;

} // namespace

// Registers the address of a static object, so there is nothing to free on release.
void RegisterValueListChooser() { TService<IValueListChooser>::Register(&g_chooser); }
void ReleaseValueListChooser() { TService<IValueListChooser>::Unregister(&g_chooser); }
