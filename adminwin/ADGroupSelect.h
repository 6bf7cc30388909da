#pragma once
// The directory chooser "Группа Active Directory" (one user, one group, or
// the unit whose users are imported) and the list of the directory's users
// or groups it opens.
#include "admin/LDAP.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

// The chosen object: distinguished name, account name, display name.
struct TDirectoryObject {
    QString DN;
    QString Account;
    QString Display;
};

// The sorted list of the users or groups below a unit.
class TDirectoryListForm : public QDialog {
    Q_OBJECT
public:
    explicit TDirectoryListForm(QWidget* owner = nullptr);
    QTreeWidget* List;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    // The chosen item's text: the distinguished name, a tab and the
    // account name when there is one.
    QString SelectedText() const;
    bool Select(const QString& text);
};

// Kinds of SelectDirectoryObject.
enum { doUser = 0, doGroup = 1 };

// Shows the list of the users (kind 0) or groups below the base (the
// client's search base when empty); on OK the name takes the chosen
// distinguished name and the record, when given, the object's three texts.
// 1 OK, 2 Cancel, 3 no client or an error shown.
int SelectDirectoryObject(TLDAP* ldap, QString& name, int kind, TDirectoryObject* record, const QString& base);

class TFADGroupSelect : public QDialog {
    Q_OBJECT
public:
    // Mode 0 one user, 1 one group, 2 the users of a unit. Locating the
    // controller may raise.
    TFADGroupSelect(QWidget* owner, int mode);
    explicit TFADGroupSelect(QWidget* owner);

    QWidget* pnGroupName;
    QLabel* lbNameGroup;
    QPushButton* SpeedButton1;
    QLineEdit* edGroupName;
    QWidget* Panel2;
    QLabel* Label2;
    QLineEdit* cbOU;
    QPushButton* btnOk;
    QPushButton* BitBtn2;

    int Mode() const { return m_mode; }
    TLDAP& Client() { return *m_ldap; }
    TDirectoryObject Selected;

    void SetMode(int mode);
    void FormCreate();
    void SpeedButton1Click();
    void btnOkClick();

private:
    void Build();
    std::unique_ptr<TLDAP> m_ldap;
    int m_mode = 0;
};
