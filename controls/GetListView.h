#pragma once
// A list view that tells when an in-place label edit ends without a text.
#include <QListWidget>

#include <functional>

class TGetListView : public QListWidget {
    Q_OBJECT
public:
    explicit TGetListView(QWidget* parent = nullptr);
    // Runs with the item and an empty text when a label edit is cancelled.
    std::function<void(QObject* sender, QListWidgetItem* item, QString& text)> OnEditCancel;

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
};
