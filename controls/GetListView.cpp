/*
 * Passes a cancelled label edit to OnEditCancel before the base class closes the editor; other end
 * hints go straight through.
 */
#include "controls/GetListView.h"

TGetListView::TGetListView(QWidget* parent) : QListWidget(parent)
{
}

void TGetListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::RevertModelCache && OnEditCancel) {
        QString text;
        OnEditCancel(this, currentItem(), text);
    }
    QListWidget::closeEditor(editor, hint);
}
