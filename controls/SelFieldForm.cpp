/*
 * Shows field descriptions of three kinds as lines of three texts and hands back the object
 * chosen. The model keeps only pointers and its data() is empty: the delegate takes the texts from
 * SelFieldTexts at each paint and places them by the header's sections, so a resized section needs
 * no more than a repaint. HeaderResize lays out the header, list and status label, at construction
 * and again when the form's size changes. OkBtnClick stores the choice before it closes the form;
 * cancelling, or OK with nothing selected, ends in mrCancel.
 */
#include "controls/SelFieldForm.h"

#include "common/FieldAccess.h"
#include "commonwin/AppContext.h"
#include "commonwin/WindowPlacement.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfInfoBase.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

QString TblTypeLetter(int type)
{
    static const char* const letters[] = {"N", "C", "D", "L"};
    return type >= 0 && type < 4 ? QString::fromLatin1(letters[type]) : QStringLiteral("*");
}

// Knows three codes more than TblTypeLetter: 4 gives "I" here and "*" there, so the two cannot
// stand in for each other. Both test the range before indexing, which sends negative codes to "*"
// as well.
QString QueryTypeLetter(int type)
{
    static const char* const letters[] = {"N", "C", "D", "L", "I", "M", "P"};
    return type >= 0 && type < 7 ? QString::fromLatin1(letters[type]) : QStringLiteral("*");
}

// The variant's kind picks the branch. A null pointer fails the second half of its test and falls
// through to the empty texts, just as a line with no object does.
TSelFieldTexts SelFieldTexts(const TSelFieldObject& object)
{
    if (auto field = std::get_if<const TTblField*>(&object); field && *field)
        return {(*field)->FieldName, TblTypeLetter((*field)->FieldType), (*field)->Caption};
    if (auto column = std::get_if<const TTfColumn*>(&object); column && *column) {
        const QString name = (*column)->FieldName.isEmpty() ? QStringLiteral("???") : (*column)->FieldName;
        return {name, TblTypeLetter((*column)->ResultType), (*column)->Caption};
    }
    if (auto query = std::get_if<const TQueryResultField*>(&object); query && *query)
        return {(*query)->Name, QueryTypeLetter((*query)->Type), (*query)->Description};
    return {};
}

// ---------------------------------------------------------------- the list

class TSelFieldModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Qt asks a flat list to report no children under a valid parent.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(Lines.size()); }
    // Empty for every role, since the delegate reads Lines directly; anything that asks the model
    // for text, such as the view's keyboard search, finds none.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void Append(const std::vector<TSelFieldObject>& objects)
    {
        if (objects.empty())
            return;
        // Both ends are included: with 3 lines present and 2 added, rows 3 to 4 are announced. An
        // empty batch would give an end before its start, hence the return above.
        beginInsertRows({}, int(Lines.size()), int(Lines.size() + objects.size()) - 1);
        Lines.insert(Lines.end(), objects.begin(), objects.end());
        endInsertRows();
    }
    std::vector<TSelFieldObject> Lines;
};

namespace {

// Each line drawn in the header's sections: the type centred, the others
// from the left, with an ellipsis where a text does not fit.
class TSelFieldDelegate : public QStyledItemDelegate {
public:
    // Only references are kept, so the model and the header must exist for as long as the list
    // paints with this delegate.
    TSelFieldDelegate(const TSelFieldModel& model, const QHeaderView& header, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_header(header)
    {
    }
    // HeaderResize counts rows with the same 16 pixels; the two numbers must change together.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 16}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const TSelFieldTexts texts = SelFieldTexts(m_model.Lines[size_t(index.row())]);
        const QString* columns[] = {&texts.Name, &texts.Type, &texts.Description};
        for (int section = 0; section < 3; ++section) {
            // Header positions serve as x coordinates in the list because both start at the same
            // left edge of the panel. At the starting widths the type column begins at 110 and is
            // 40 wide, so its text gets 112 to 150, 38 pixels.
            const int left = m_header.sectionViewportPosition(section) + 2;
            const int right = m_header.sectionViewportPosition(section) + m_header.sectionSize(section);
            // Skips a section that lies outside the row or is no wider than the two-pixel gap.
            if (right <= option.rect.left() || left >= option.rect.right() + 1 || right <= left)
                continue;
            const QRect span(left, option.rect.top(), right - left, option.rect.height());
            DrawTextEllipsis(painter, span, *columns[section], section == 1 ? 2 : 0);
        }
    }

private:
    const TSelFieldModel& m_model;
    const QHeaderView& m_header;
};

// The starting width, and the least one changeEvent sets when it fits the form to its title.
constexpr int kClientWidth = 388;
constexpr int kClientHeight = 293;
constexpr int kBevel = 1;

}  // namespace

TSelFieldForm::TSelFieldForm(QWidget* owner) : QDialog(owner), m_model(new TSelFieldModel(this))
{
    setObjectName(QStringLiteral("SelFieldForm"));
    // Reaches changeEvent at once, but Qt holds the resize event back until the form is shown; by
    // then the children that resizeEvent moves exist.
    setWindowTitle(QStringLiteral("Поля таблицы"));
    setFixedSize(kClientWidth, kClientHeight);

    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel->setLineWidth(kBevel);
    Panel->setGeometry(4, 4, kClientWidth - 8, 220);

    // A header has sections only if it has a model. This one has three columns and no rows and
    // serves the titles alone; the list has its own model.
    auto* titles = new QStandardItemModel(0, 3, this);
    titles->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Тип"), QStringLiteral("Описание")});
    HeaderControl = new QHeaderView(Qt::Horizontal, Panel);
    HeaderControl->setModel(titles);
    HeaderControl->setDefaultAlignment(Qt::AlignCenter);
    HeaderControl->setSectionResizeMode(QHeaderView::Interactive);
    HeaderControl->setStretchLastSection(true);
    HeaderControl->setMinimumSectionSize(4);
    HeaderControl->resizeSection(0, 110);
    HeaderControl->resizeSection(1, 40);

    ListBox = new QListView(Panel);
    ListBox->setModel(m_model);
    ListBox->setItemDelegate(new TSelFieldDelegate(*m_model, *HeaderControl, ListBox));
    ListBox->setUniformItemSizes(true);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setFrameStyle(QFrame::NoFrame);
    ListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    StatusLabel = new QLabel(this);
    cbSortDesc = new QCheckBox(QStringLiteral("По убыванию"), this);
    cbNullsFirst = new QCheckBox(QStringLiteral("NULLs в начале списка"), this);
    // Both boxes start hidden; they are public members, so the code that opens the form can show
    // them and read their state.
    cbSortDesc->hide();
    cbNullsFirst->hide();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    // An auto-default button becomes the default when it gets the focus; with that off, Enter
    // stays with OK.
    CancelBtn->setAutoDefault(false);
    OkBtn->setGeometry(kClientWidth - 172, kClientHeight - 32, 80, 26);
    CancelBtn->setGeometry(kClientWidth - 86, kClientHeight - 32, 80, 26);
    cbSortDesc->setGeometry(8, kClientHeight - 52, 180, 20);
    cbNullsFirst->setGeometry(8, kClientHeight - 30, 180, 20);

    connect(OkBtn, &QPushButton::clicked, this, &TSelFieldForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSelFieldForm::reject);
    connect(ListBox, &QListView::doubleClicked, this, &TSelFieldForm::OkBtnClick);
    connect(HeaderControl, &QHeaderView::sectionResized, this, [this](int section) { SectionResize(section); });
    // Comes last because it places the panel, header, list and label made above.
    HeaderResize();
}

TSelFieldForm::~TSelFieldForm() = default;

void TSelFieldForm::AddLine(const TSelFieldObject& object)
{
    m_model->Append({object});
}

void TSelFieldForm::AddLines(const std::vector<TSelFieldObject>& objects)
{
    m_model->Append(objects);
}

int TSelFieldForm::LineCount() const
{
    return int(m_model->Lines.size());
}

void TSelFieldForm::SetCurrentLine(int index)
{
    ListBox->setCurrentIndex(m_model->index(index, 0));
}

// A line can be current without being selected, for example after Ctrl+click takes the selection
// off it. That counts as no choice and gives -1, as an empty list does.
int TSelFieldForm::CurrentLine() const
{
    const QModelIndex current = ListBox->currentIndex();
    return current.isValid() && ListBox->selectionModel()->isSelected(current) ? current.row() : -1;
}

// Repeats the measuring of the paint code without drawing: each text gets its section's width less
// the two-pixel gap, so 40 leaves 38. The size of the result so far is also the number of the
// section in turn. A line out of range makes at() throw.
QStringList TSelFieldForm::ShownTexts(int line) const
{
    const TSelFieldTexts texts = SelFieldTexts(m_model->Lines.at(size_t(line)));
    const QFontMetrics metrics(ListBox->font());
    QStringList shown;
    for (const QString& text : {texts.Name, texts.Type, texts.Description}) {
        const int width = HeaderControl->sectionSize(int(shown.size())) - 2;
        const int fit = EllipsisFitCount(metrics, width, text);
        shown << (fit >= text.size() ? text : text.left(fit) + QStringLiteral("..."));
    }
    return shown;
}

void TSelFieldForm::ShowForm()
{
    StatusLabel->setText(QStringLiteral("Полей:  %1").arg(LineCount()));
}

// Serves the OK button and a double click alike. Just one of the two result members is written,
// the other keeps what it held, and this happens before done(), after which the caller reads them.
void TSelFieldForm::OkBtnClick()
{
    const int line = CurrentLine();
    if (line < 0) {
        done(mrCancel);
        return;
    }
    const TSelFieldObject& object = m_model->Lines[size_t(line)];
    if (auto column = std::get_if<const TTfColumn*>(&object))
        SelectedColumn = *column;
    else
        SelectedField = object;
    done(mrOk);
}

// Works from top to bottom, as each height depends on the one before. At the starting size the
// inner width is 380 - 2 = 378 and the first two sections take 150, so the last gets 228. With a
// header 20 high, (293 - 100 - 20) / 16 gives 10 whole rows, a list of 160 and a panel of 184; the
// label goes right under it.
void TSelFieldForm::HeaderResize()
{
    const int headerHeight = HeaderControl->sizeHint().height();
    const int inner = Panel->width() - 2 * kBevel;
    HeaderControl->setGeometry(kBevel, kBevel, inner, headerHeight);
    const int last = HeaderControl->count() - 1;
    const int before = last > 0 ? HeaderControl->sectionPosition(last - 1) + HeaderControl->sectionSize(last - 1) : 0;
    HeaderControl->resizeSection(last, qMax(HeaderControl->minimumSectionSize(), inner - before));
    const int rows = (kClientHeight - 100 - headerHeight) / 16;
    ListBox->setGeometry(kBevel, kBevel + headerHeight, inner, rows * 16);
    Panel->setFixedHeight(headerHeight + ListBox->height() + 4 * kBevel);
    StatusLabel->setGeometry(8, Panel->geometry().bottom() + 3, width() - 16, 18);
}

void TSelFieldForm::SectionResize(int section)
{
    // The lines repaint from the column left of the resized one.
    const int from = HeaderControl->sectionViewportPosition(section > 0 ? section - 1 : 0);
    QRect dirty = ListBox->viewport()->rect();
    dirty.setLeft(from);
    ListBox->viewport()->update(dirty);
}

// Escape and the window's close button arrive here too; QDialog's own version would finish with
// its Rejected code instead of mrCancel.
void TSelFieldForm::reject()
{
    done(mrCancel);
}

// Counts the lines at each showing, so lines added after construction are included.
void TSelFieldForm::showEvent(QShowEvent* event)
{
    ShowForm();
    QDialog::showEvent(event);
}

void TSelFieldForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The title names the table or query: the form widens rather than have
    // it cut.
    if (event->type() == QEvent::WindowTitleChange)
        setFixedWidth(std::max(kClientWidth, TitleWidthOnScreen(this)));
}

void TSelFieldForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The list and the buttons keep to the right edge of a widened form.
    Panel->resize(width() - 8, Panel->height());
    // The offsets repeat the constructor's: 172 and 86 from the right edge leave 6 pixels between
    // the 80-wide buttons and 6 beside the second.
    OkBtn->move(width() - 172, OkBtn->y());
    CancelBtn->move(width() - 86, CancelBtn->y());
    // Must follow the panel's resize, since it reads the panel's width; the last section takes up
    // the extra pixels.
    HeaderResize();
}
