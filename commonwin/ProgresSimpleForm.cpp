/*
 * Builds a small frameless panel with a label above a progress bar; it has no parent, so whoever
 * creates it must delete it.
 */
#include "commonwin/ProgresSimpleForm.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProgresSimpleForm::TProgresSimpleForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgresSimpleForm"));
    setFixedSize(371, 78);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    outer->addWidget(panel);
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(8, 6, 8, 8);
    TextLabel = new QLabel(panel);
    ProgressBar = new QProgressBar(panel);
    // Only a starting range: ShowSimpleProgress sets the caller's own before the panel is shown.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lay->addWidget(TextLabel);
    lay->addWidget(ProgressBar);
}
