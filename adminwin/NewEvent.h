#pragma once
// The dialog of the name and class of an additional audit event.
#include "admin/EventCatalogue.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFNewEvent : public QDialog {
    Q_OBJECT
public:
    // Offers the classes of the log table's description, the last selected.
    explicit TFNewEvent(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* edDescription;
    QLabel* Label2;
    QComboBox* cbClass;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The typed name with tabs as blanks.
    QString EventName() const;
    // The selected class; 99 when none is selected.
    int SelectedClass() const;
    void SelectClass(int number);

private:
    void btnOkClick();
};

// A new definition, or none when cancelled.
std::optional<TDefEvent> AskNewEvent();
// The definition changed in the dialog; false when cancelled. Errors are shown.
bool EditDefEvent(TDefEvent& def);
