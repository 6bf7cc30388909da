/*
 * Builds small modal dialogs and offers one of them as a service. Each dialog places its controls
 * at fixed positions in the constructor and closes through done() with a code for the caller; each
 * overrides reject() so that Escape and the close button also give mrCancel. The widgets are
 * public so that a caller can fill them before the run. From RegisterSmallPickers to
 * ReleaseSmallPickers the structure error form also answers IStruErrRequest, through an object
 * that builds it, runs it and turns its result into a bool.
 */
#include "controls/SmallPickers.h"

#include "admin/UserReg.h"
#include "common/FieldAccess.h"
#include "common/StruErrRequest.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

namespace {

// Push buttons in a QDialog are auto-default unless told otherwise, and the focused one would then
// take Enter. With that off, Enter goes to the button given setDefault.
QPushButton* Button(QWidget* parent, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QFrame* LoweredPanel(QWidget* parent, const QRect& place)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(place);
    return panel;
}

QLabel* StandardIcon(QWidget* parent, QStyle::StandardPixmap which, const QPoint& at)
{
    auto* image = new QLabel(parent);
    image->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    image->setGeometry(QRect(at, QSize(32, 32)));
    return image;
}

}  // namespace

// ---------------------------------------------------------------- TNotFoundForm

TNotFoundForm::TNotFoundForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NotFoundForm"));
    setWindowTitle(QStringLiteral("Ошибка!"));
    setFixedSize(306, 171);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(silver);
    setAutoFillBackground(true);
    QFrame* panel = LoweredPanel(this, QRect(6, 6, 294, 88));
    Image1 = StandardIcon(panel, QStyle::SP_MessageBoxWarning, QPoint(8, 8));
    MsgText = new QLabel(panel);
    MsgText->setWordWrap(true);
    MsgText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MsgText->setGeometry(48, 8, 238, 72);
    LookupBtn = Button(this, QStringLiteral("&Вызвать справочник"), QRect(6, 102, 145, 28));
    LookupBtn->setDefault(true);
    EnrollBtn = Button(this, QStringLiteral("&Добавить в справочник"), QRect(155, 102, 145, 28));
    // Off until code outside the class enables it; the form itself never does.
    EnrollBtn->setEnabled(false);
    CancelBtn = Button(this, QStringLiteral("&Отменить"), QRect(6, 136, 145, 28));
    IgnoreBtn = Button(this, QStringLiteral("&Игнорировать"), QRect(155, 136, 145, 28));
    // The form keeps its size; in a font wider than the one it was drawn
    // for the buttons take a smaller one rather than cut their captions.
    QFont font = LookupBtn->font();
    // Sets the font on the buttons while measuring them and stops at the first that is too narrow,
    // so only a true result means that all four carry the same font.
    const auto fits = [&] {
        for (QPushButton* b : {LookupBtn, EnrollBtn, CancelBtn, IgnoreBtn}) {
            b->setFont(font);
            if (b->sizeHint().width() > b->width())
                return false;
        }
        return true;
    };
    // Goes down by half a point, say 9, 8.5, 8, until the captions fit or the size is 6 or less. A
    // font sized in pixels reports -1 points and so is left as it is.
    while (!fits() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    connect(LookupBtn, &QPushButton::clicked, this, &TNotFoundForm::LookupBtnClick);
    connect(EnrollBtn, &QPushButton::clicked, this, &TNotFoundForm::EnrollBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TNotFoundForm::reject);
    connect(IgnoreBtn, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    LookupBtn->setFocus();
}

void TNotFoundForm::reject()
{
    done(mrCancel);
}

// ---------------------------------------------------------------- TSvSchemaForm

TSvSchemaForm::TSvSchemaForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SvSchemaForm"));
    setWindowTitle(QStringLiteral("Сохранение настройки условий"));
    setFixedSize(330, 96);
    auto* label = new QLabel(QStringLiteral("Сохранить настройку как:   "), this);
    label->setGeometry(8, 10, 314, 18);
    NameEdit = new QComboBox(this);
    NameEdit->setEditable(true);
    // Otherwise Enter in the edit line would add the typed text to the drop-down list.
    NameEdit->setInsertPolicy(QComboBox::NoInsert);
    NameEdit->setGeometry(8, 30, 314, 24);
    OKBtn = Button(this, QStringLiteral("OK"), QRect(160, 62, 78, 26));
    OKBtn->setDefault(true);
    // A disabled default button ignores Enter, so the form cannot be accepted before a name is
    // given.
    OKBtn->setEnabled(false);
    CancelBtn = Button(this, QStringLiteral("Отменить"), QRect(244, 62, 78, 26));
    // The signal comes for typed text and for a name picked from the list, so both pass the same
    // check.
    connect(NameEdit, &QComboBox::editTextChanged, this, &TSvSchemaForm::CheckName);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, &TSvSchemaForm::reject);
    NameEdit->setFocus();
}

QString TSvSchemaForm::Name() const
{
    return NameEdit->currentText().trimmed();
}

// Judges the same trimmed text that Name() returns: three blanks keep OK off, while "a" with
// blanks around it turns OK on and is returned as "a".
void TSvSchemaForm::CheckName()
{
    OKBtn->setEnabled(!Name().isEmpty());
}

void TSvSchemaForm::reject()
{
    done(mrCancel);
}

// ---------------------------------------------------------------- TTblStruErrForm

TTblStruErrForm::TTblStruErrForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TblStruErrForm"));
    setWindowTitle(QStringLiteral("Ошибка открытия таблицы"));
    setFixedSize(526, 266);
    StopImage = StandardIcon(this, QStyle::SP_MessageBoxCritical, QPoint(12, 14));
    QFrame* panel = LoweredPanel(this, QRect(56, 8, 462, 212));
    auto* text = new QLabel(QStringLiteral("Структура существующей таблицы отличается от ее описания в шаблоне."), panel);
    text->setWordWrap(true);
    text->setGeometry(8, 6, 446, 34);
    auto* details = new QLabel(QStringLiteral("Подробности:"), panel);
    details->setGeometry(8, 42, 446, 18);
    DetailList = new QListWidget(panel);
    DetailList->setGeometry(8, 62, 446, 142);
    CancelBtn = Button(this, QStringLiteral("Отменить"), QRect(56, 230, 120, 28));
    RestructBtn = Button(this, QStringLiteral("Изменить структуру таблицы"), QRect(308, 230, 210, 28));
    RestructBtn->setDefault(true);
    // Stays off until showEvent decides.
    RestructBtn->setEnabled(false);
    connect(CancelBtn, &QPushButton::clicked, this, &TTblStruErrForm::reject);
    connect(RestructBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TTblStruErrForm::reject()
{
    done(mrCancel);
}

// Runs at showing rather than in the constructor because the caller fills DetailList and
// AllowRestructure in between. Restructuring needs both UserRegApplied() and the caller's consent;
// either one false leaves only cancelling.
void TTblStruErrForm::showEvent(QShowEvent* event)
{
    if (DetailList->count() > 0)
        DetailList->setCurrentRow(0);
    RestructBtn->setEnabled(UserRegApplied() && AllowRestructure);
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- start-up

namespace {

class TStruErrWindow : public IStruErrRequest {
public:
    // Blocks until the window is closed. A new form is built for each question, so nothing carries
    // over from the last one. True comes only from the restructure button; Cancel, Escape and the
    // close button give false.
    bool Call(const TStruErrQuestion& question) override
    {
        TTblStruErrForm form;
        // An empty caption keeps the title set by the form's constructor.
        if (!question.Caption.isEmpty())
            form.setWindowTitle(question.Caption);
        form.DetailList->addItems(question.Differences);
        form.AllowRestructure = question.AllowRestructure;
        return ExecModal(form) == mrOk;
    }
};
// Registered and unregistered by address, so it has static lifetime and both calls below must name
// this same object.
TStruErrWindow g_struErrWindow;

}  // namespace

void RegisterSmallPickers()
{
    TService<IStruErrRequest>::Register(&g_struErrWindow);
}

void ReleaseSmallPickers()
{
    TService<IStruErrRequest>::Unregister(&g_struErrWindow);
}
