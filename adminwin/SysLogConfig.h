#pragma once
// "Настройка протоколирования": the administrator marks the audit events to
// be written and adds, renames and removes additional events; confirming
// stores the settings.
#include "admin/EventCatalogue.h"
#include "controls/KGetForm.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class TGetButton;

class TSysLogConfig : public TKGetForm {
    Q_OBJECT
public:
    explicit TSysLogConfig(TEventCatalogue& logCatalogue, QWidget* owner = nullptr);

    QTabWidget* pcEventList;
    QWidget* tsStandard;
    QListWidget* StdEventList;
    QWidget* tsUser;
    QListWidget* UserEventList;
    QPushButton* geAdd;
    QPushButton* geDel;
    QPushButton* gbEdit;
    QLabel* lbType;
    QLabel* lbTypeDesc;
    TGetButton* GetButton1;
    TGetButton* GetButton2;

    TSysLogSettings& Settings() { return m_settings; }

    void FormShow();
    void EventListClick();
    void geAddClick();
    void gbEditClick();
    void geDelClick();
    // Jumps to the next entry whose name starts with the character.
    void JumpTo(QChar first);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSysLogSettings m_settings;
    bool m_filling = false;
    QListWidget* CurrentList() const;
    void Fill(QListWidget* list, const TEventCatalogue& events);
    void SelectUser(int index);
};
