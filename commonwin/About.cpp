/*
 * Builds the About dialog from labels at fixed places, fills it and runs it modally, and
 * separately finds the active MDI child of a form. ShowAbout makes the dialog and collects its
 * texts while a wait box exists, then runs it once that box is gone. The core module's texts come
 * through an optional service, and its absence or failure only leaves labels empty.
 */
#include "commonwin/About.h"

#include "common/WaitBox.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <memory>

namespace {

// The parent owns the label, so a caption that never changes can be made without keeping the
// result.
QLabel* Text(QWidget* parent, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

// The avatar: the program's picture drawn in code, a monogram on a circle.
QPixmap AvatarPicture()
{
    QPixmap picture(48, 48);
    // A new pixmap holds undefined pixels; the corners outside the circle would show them without
    // this fill.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(Qt::NoPen);
    // 2 + 44 + 2 = 48: the margin keeps the smoothed edge of the circle inside the picture.
    painter.drawEllipse(2, 2, 44, 44);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Т"));
    return picture;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("КИС ТАЛВЕК"));
    // There is no layout: the children stand at pixel positions that fit this size, such as the OK
    // button at 145 + 80 + 145 = 370. A change of size means moving them by hand.
    setFixedSize(370, 301);
    Avatar = new QToolButton(this);
    Avatar->setAutoRaise(true);
    Avatar->setIcon(AvatarPicture());
    Avatar->setIconSize(QSize(48, 48));
    Avatar->setGeometry(16, 16, 50, 50);
    lModule = Text(this, QStringLiteral("ТАЛВЕК"), QRect(80, 20, 276, 24));
    QFont big = lModule->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lModule->setFont(big);
    Text(this, QStringLiteral("Версия "), QRect(80, 48, 60, 18));
    lVersion = Text(this, QStringLiteral("<1.00>"), QRect(140, 48, 216, 18));
    Text(this, QStringLiteral("Библиотеки:"), QRect(16, 96, 338, 18));
    LibsLabel = Text(this, QString(), QRect(32, 116, 322, 40));
    LibsLabel->setWordWrap(true);
    // A label centres its text vertically by default; this starts a single line right under the
    // caption.
    LibsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text(this, QStringLiteral("Сервера:"), QRect(16, 160, 338, 18));
    ServersLabel = Text(this, QString(), QRect(32, 180, 322, 40));
    ServersLabel->setWordWrap(true);
    ServersLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text(this, QStringLiteral("Версия инструмента:"), QRect(16, 226, 150, 18));
    InstLabel = Text(this, QString(), QRect(170, 226, 184, 18));
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    OkButton->setGeometry(145, 262, 80, 28);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

void ShowAbout(const QString& module, const QString& version, bool withLibraries)
{
    // Declared outside the block so that the dialog outlives the wait box.
    std::unique_ptr<TFormAbout> form;
    {
        TWaitBox wait(QStringLiteral("Сбор данных о программе..."));
        form = std::make_unique<TFormAbout>();
        form->lModule->setText(module);
        form->lVersion->setText(version);
        form->InstLabel->setText(ToolVersionText);
        if (withLibraries) {
            try {
                if (ICoreModuleTexts* core = TService<ICoreModuleTexts>::Find()) {
                    const QString coreVersion = core->CoreModuleVersion();
                    // An empty version would leave the prefix standing alone, so the label stays
                    // empty; the servers are asked for either way. If that second call raises, the
                    // version already set remains.
                    if (!coreVersion.isEmpty())
                        form->LibsLabel->setText(QStringLiteral("quarnelcore ") + coreVersion);
                    form->ServersLabel->setText(core->CoreServersText());
                }
            } catch (const std::exception&) {
                // What the core module cannot tell stays unsaid.
            }
        }
    }
    ExecModal(*form);
}

QWidget* ActiveMdiChild(QWidget* form)
{
    // Without a form, the first main window among the top-level widgets is taken, so the answer is
    // definite only when the application has one.
    if (!form) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(top)) {
                form = top;
                break;
            }
    }
    if (!form)
        return nullptr;
    auto* main = qobject_cast<QMainWindow*>(form);
    // In a main window only the central widget counts as the area; in any other form it may lie at
    // any depth.
    auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : form->findChild<QMdiArea*>();
    if (!area)
        return nullptr;
    // No active subwindow gives null. Otherwise the caller gets the widget inside, not the frame
    // around it.
    QMdiSubWindow* sub = area->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}
