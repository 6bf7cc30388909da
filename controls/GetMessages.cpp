/*
 * Carries dialog requests between widgets: SendGetMessage asks one widget, BroadcastToControls
 * walks down a tree, SendToParentForm goes up to the window. Zero stands both for a plain answer
 * and for a widget that takes no part, so a caller cannot tell them apart.
 */
#include "controls/GetMessages.h"

#include <QWidget>

qintptr SendGetMessage(QWidget* target, quint32 message, qintptr wParam, qintptr lParam)
{
    if (auto* c = dynamic_cast<IGetControl*>(target))
        return c->GetMessage(message, wParam, lParam);
    return 0;
}

QWidget* GetParentForm(QWidget* control)
{
    // A widget without a parent gets null, not itself, though it is its own window.
    if (!control || !control->parentWidget())
        return nullptr;
    return control->window();
}

qintptr SendToParentForm(QWidget* control, quint32 message, qintptr wParam, qintptr lParam)
{
    QWidget* form = GetParentForm(control);
    return form ? SendGetMessage(form, message, wParam, lParam) : 0;
}

qintptr BroadcastToControls(QWidget* parent, quint32 message, qintptr wParam, qintptr lParam)
{
    if (!parent)
        return 0;
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        // A child that is a window of its own is skipped with everything below it.
        if (child->isWindow())
            continue;
        if (qintptr answer = SendGetMessage(child, message, wParam, lParam))
            return answer;
        if (qintptr answer = BroadcastToControls(child, message, wParam, lParam))
            return answer;
    }
    return 0;
}
