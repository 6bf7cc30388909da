/*
 * Helps the user fill in a field through small windows: an error question, a calculator, a
 * calendar and a lookup in the field's own table. One object, g_windows, serves both interfaces
 * and keeps no data between calls; a caller's value, date or text is changed when the user
 * confirms a choice. The calculator keeps the current number as text in its display, so clicks,
 * typed keys and the final result pass through the same two conversions, NumberText and NumberOf.
 */
#include "documentswin/FieldChoiceWindows.h"

#include "admin/MenuAdmin.h"
#include "commonwin/ModalRun.h"
#include "configbase/TblInfoBase.h"
#include "controls/InputPickers.h"
#include "controls/PopupNearCell.h"
#include "controls/SmallPickers.h"
#include "documents/Calendar.h"
#include "documents/QueryLookup.h"
#include "documentswin/CalendarWindow.h"
#include "filters/CondGroup.h"
#include "tables/DataSetUtils.h"
#include "tables/XTable.h"
#include "tables/XTableGrid.h"
#include "tableforms/TfCom.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0,3. A result that is not
// finite shows a word instead of a number.
QString NumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("Ошибка");
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', u',');
    return text;
}

// The way back from NumberText: comma or point is accepted and spaces are dropped, so "1 234,5"
// reads as 1234.5. Text that does not parse counts as 0.
double NumberOf(const QString& text)
{
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    plain.remove(u' ');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : 0.0;
}

}  // namespace

TCalculatorForm::TCalculatorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CalculatorForm"));
    setWindowTitle(QStringLiteral("Калькулятор"));
    auto* grid = new QGridLayout(this);
    Display = new QLineEdit(QStringLiteral("0"), this);
    Display->setAlignment(Qt::AlignRight);
    Display->setReadOnly(true);
    grid->addWidget(Display, 0, 0, 1, 4);
    // Press compares with these same texts, so a new label also needs a branch there. An empty
    // text leaves its cell free.
    const char* keys[5][4] = {{"C", "±", "%", "/"},
                              {"7", "8", "9", "*"},
                              {"4", "5", "6", "-"},
                              {"1", "2", "3", "+"},
                              {"0", ",", "=", ""}};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) {
            const QString key = QString::fromUtf8(keys[row][col]);
            if (key.isEmpty())
                continue;
            auto* button = new QPushButton(key, this);
            // Without focus or auto-default a clicked key cannot catch a later Enter, and typing
            // still reaches keyPressEvent.
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumSize(40, 30);
            connect(button, &QPushButton::clicked, this, [this, key] { Press(key); });
            grid->addWidget(button, row + 1, col);
        }
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    grid->addWidget(OKBtn, 6, 0, 1, 2);
    grid->addWidget(CancelBtn, 6, 2, 1, 2);
    // A pending operation is finished first, so 2 + 3 followed by OK gives 5 without pressing "=".
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Drops a pending operation too. With m_fresh set, the first digit replaces the starting value
// instead of extending it.
void TCalculatorForm::SetValue(double value)
{
    Display->setText(NumberText(value));
    m_left = 0;
    m_operation.clear();
    m_fresh = true;
}

double TCalculatorForm::Value() const { return NumberOf(Display->text()); }

// Combines m_left with the shown number and shows the result. The operation is then cleared, so a
// repeated "=" changes nothing.
void TCalculatorForm::Apply()
{
    if (m_operation.isEmpty())
        return;
    const double right = Value();
    double result = right;
    if (m_operation == QLatin1String("+"))
        result = m_left + right;
    else if (m_operation == QLatin1String("-"))
        result = m_left - right;
    else if (m_operation == QLatin1String("*"))
        result = m_left * right;
    else if (m_operation == QLatin1String("/"))
        result = right == 0 ? NAN : m_left / right;
    m_operation.clear();
    Display->setText(NumberText(result));
    m_fresh = true;
}

// Works strictly from left to right, without precedence: 2 + 3 * 4 = gives 20, because "*" first
// turns 2 + 3 into 5.
void TCalculatorForm::Press(const QString& key)
{
    if (key.size() == 1 && key.at(0).isDigit()) {
        // A lone 0 is replaced, so 0 and 7 show 7 and not 07; after "0," digits are appended.
        if (m_fresh || Display->text() == QLatin1String("0"))
            Display->setText(key);
        else
            Display->setText(Display->text() + key);
        m_fresh = false;
    } else if (key == QLatin1String(",") || key == QLatin1String(".")) {
        // Right after an operation or a result a comma starts a new number as "0,". A second comma
        // in one number is ignored.
        if (m_fresh) {
            Display->setText(QStringLiteral("0,"));
            m_fresh = false;
        } else if (!Display->text().contains(u',')) {
            Display->setText(Display->text() + u',');
        }
    } else if (key == QLatin1String("C")) {
        SetValue(0);
    } else if (key == QStringLiteral("±")) {
        Display->setText(NumberText(-Value()));
    } else if (key == QLatin1String("%")) {
        // With an operation pending the per cent is taken of the left operand: 200 + 10 % shows
        // 20, and "=" then gives 220. Without one, 50 % is 0,5.
        Display->setText(NumberText(m_operation.isEmpty() ? Value() / 100 : m_left * Value() / 100));
    } else if (key == QLatin1String("=")) {
        Apply();
    } else if (QStringLiteral("+-*/").contains(key) && key.size() == 1) {
        // If no number was entered since the last operation there is nothing to apply, so "+"
        // followed by "*" just replaces the operation.
        if (!m_fresh)
            Apply();
        m_left = Value();
        m_operation = key;
        m_fresh = true;
    }
}

// Enter does the same as OK, and Escape is left to QDialog, which rejects the window.
void TCalculatorForm::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape)
        return QDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Apply();
        accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        QString shown = Display->text();
        shown.chop(1);
        // The display must not end up empty or as a bare minus: deleting the 5 of -5 leaves 0.
        Display->setText(shown.isEmpty() || shown == QLatin1String("-") ? QStringLiteral("0") : shown);
        return;
    }
    // contains() is true for an empty string, so keys without text, such as Shift, have to be
    // excluded first.
    if (!text.isEmpty() && QStringLiteral("0123456789,.+-*/=%").contains(text)) {
        Press(text);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool RunCalculator(QWidget* owner, double& value)
{
    TCalculatorForm form(owner ? owner : QApplication::activeWindow());
    form.SetValue(value);
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    value = form.Value();
    return true;
}

namespace {

QWidget* WidgetOf(QObject* object)
{
    return qobject_cast<QWidget*>(object);
}

}  // namespace

QPoint CalendarPlace(QObject* anchor, const TXTable* owner)
{
    // The place is worked out before the calendar window is opened, so its size has to be known
    // here.
    constexpr int width = 192, height = 219;
    QWidget* control = WidgetOf(anchor);
    // Without a control of its own the calendar goes to the current cell of
    // the owner's grid (a window's grid stands disabled while it asks, and
    // the focus has left it), or to the main window's middle.
    if (!control) {
        const TTfCom* form = owner ? owner->OwnerForm : nullptr;
        const auto* grid = form ? qobject_cast<const QAbstractItemView*>(form->Grid.data()) : nullptr;
        return PopupPosNearCell(grid && grid->isVisible() ? grid : nullptr, width, height);
    }
    // A grid's field is its current cell, not the whole grid: below the grid
    // of a full window is off the screen and the calendar ended at its top.
    if (const auto* grid = qobject_cast<const QAbstractItemView*>(control); grid && grid->currentIndex().isValid())
        return PopupPosNearCell(grid, width, height);
    QRect screen = control->screen() ? control->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint at = control->mapToGlobal(QPoint(0, control->height()));
    if (at.x() + width > screen.right())
        at.setX(screen.right() - width);
    // If it does not fit below, it goes above the control. With the control from 878 to 900 and
    // the screen ending at 1000, 900 + 219 is too low, so the top becomes 900 - 219 - 22 = 659 and
    // the calendar ends at 878.
    if (at.y() + height > screen.bottom())
        at.setY(at.y() - height - control->height());
    // Done last, so that on a screen smaller than the calendar its top left corner stays in view.
    at.setX(std::max(at.x(), screen.left()));
    at.setY(std::max(at.y(), screen.top()));
    return at;
}

namespace {

class TFieldChoiceWindows : public IFieldChoiceWindows, public IFieldValueChoice {
public:
    int FieldErrorDialog(TXTable&, const QString& message, bool ignoreEnabled, bool addEnabled) override
    {
        TNotFoundForm form(QApplication::activeWindow());
        form.MsgText->setText(message);
        form.IgnoreBtn->setEnabled(ignoreEnabled);
        form.EnrollBtn->setEnabled(addEnabled);
        return ExecModal(form);
    }
    bool Calculator(QObject* anchor, double& value) override { return RunCalculator(WidgetOf(anchor), value); }
    // A read-only field still opens the calendar, but with selection off and a false result, so
    // date is untouched. A null date leaves the start that InitCalendarParams has set.
    bool Calendar(TXTable* owner, QObject* anchor, bool readOnly, TNullDate& date) override
    {
        TCalendarParams params;
        InitCalendarParams(params);
        if (!date.IsNull())
            params.StartDate = date.GetValue();
        const QPoint at = CalendarPlace(anchor, owner);
        params.Left = at.x();
        params.Top = at.y();
        params.Selection = !readOnly;
        if (ShowCalendar(&params) != 1 || readOnly)
            return false;
        date = params.ChosenDate;
        return true;
    }
    // A field of type 0 and subtype 0 with Decimals 2 has a choice; with Decimals 0 it needs a
    // link or a value list.
    bool HasChoice(const TTblField& field) override
    {
        return field.LookupLink != 0 || HasValueList(&field) || field.FieldType == 2 ||
               (field.FieldType == 0 && (field.SubType == 2 || field.SubType == 10 || field.SubType == 14 ||
                                         (field.SubType == 0 && field.Decimals != 0)));
    }
    // Works through the table the field is bound to, so an unbound field, or one of another kind
    // of data set, gives false. The selection carries the text in and the chosen text out.
    bool LookupFieldValue(QWidget* owner, const TTblField& field, QString& text) override
    {
        TField* bound = field.DataField;
        auto* table = bound ? dynamic_cast<TXTable*>(bound->DataSet()) : nullptr;
        if (!table)
            return false;
        TSelVals selection(owner);
        selection.Text = text;
        if (!table->LookupFieldValue(bound, true, nullptr, &selection, nullptr))
            return false;
        text = selection.Text;
        return true;
    }
};

TFieldChoiceWindows g_windows;

TRegistrations CalculatorProcedures()
{
    // Started this way the calculator has no field to fill: it begins at 0 and its result is
    // dropped.
    return RegisterSystemProcedures({{21, [] {
                                          double value = 0;
                                          RunCalculator(nullptr, value);
                                      }}});
}

}  // namespace

void RegisterFieldChoiceWindows()
{
    TService<IFieldChoiceWindows>::Register(&g_windows);
    TService<IFieldValueChoice>::Register(&g_windows);
    TStartupTokens<CalculatorProcedures>::Register();
}

// Must mirror RegisterFieldChoiceWindows: a service added there and not removed here would keep
// its pointer to g_windows.
void ReleaseFieldChoiceWindows()
{
    TService<IFieldChoiceWindows>::Unregister(&g_windows);
    TService<IFieldValueChoice>::Unregister(&g_windows);
    TStartupTokens<CalculatorProcedures>::Release();
}
