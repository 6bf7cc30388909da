/*
 * Lets the user choose an Active Directory user, group or organizational unit. TFADGroupSelect
 * owns the LDAP client, shows the unit that belongs to its mode and writes the edited unit back to
 * the client on OK. Its list button lends the same client to SelectDirectoryObject, which searches
 * below that unit, shows the result in a TDirectoryListForm and returns the chosen name and
 * details. The client must exist and have located a domain controller before its units are read.
 */
#include "adminwin/ADGroupSelect.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/ModalRun.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Converts a size meant for 96 dpi to the widget's dpi. Adding 48, half the divisor, rounds to
// nearest: 50 pixels at 120 dpi give 6048 / 96 = 63, where plain division would give 62.
int Scaled(int pixels, const QWidget& w)
{
    return (pixels * w.logicalDpiX() + 48) / 96;
}

} // namespace

// ---------------------------------------------------------------- list

TDirectoryListForm::TDirectoryListForm(QWidget* owner) : QDialog(owner)
{
    List = new QTreeWidget(this);
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->header()->setStretchLastSection(true);
    OkBtn = new QPushButton(u"OK"_s, this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Отмена"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List, 1);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(List, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString TDirectoryListForm::SelectedText() const
{
    // The text comes from the item's user data, not from its visible columns, because the account
    // name is joined to it there. Without a current item the result is empty.
    const QTreeWidgetItem* item = List->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

bool TDirectoryListForm::Select(const QString& text)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = List->topLevelItem(i);
        // The comparison is exact, so the caller must pass the full stored text, including the tab
        // and account name where there is one.
        if (item->data(0, Qt::UserRole).toString() == text) {
            List->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

int SelectDirectoryObject(TLDAP* ldap, QString& name, int kind, TDirectoryObject* record, const QString& base)
{
    if (!ldap)
        return 3;
    SetHourglassCursor();
    TDirectoryListForm form;
    TLDAPEntries entries;
    // An exception from the directory or the dialog ends here: the cursor is restored, the message
    // shown and 3 returned, so callers test the result instead of catching.
    try {
        QString filter = u"(&(objectCategory=person)(objectClass=user)(cn=*))"_s;
        form.setWindowTitle(u"Выбор пользователя"_s);
        form.resize(Scaled(400, form), Scaled(500, form));
        QStringList sections;
        if (kind == doGroup) {
            filter = u"(&(objectCategory=group)(objectClass=group)(cn=*))"_s;
            form.setWindowTitle(u"Выбор группы"_s);
            form.List->setColumnCount(1);
            form.List->setHeaderLabels({u"Имя группы"_s});
            form.List->setColumnWidth(0, Scaled(380, form));
        } else {
            form.List->setColumnCount(2);
            form.List->setHeaderLabels({u"Имя учётной записи"_s, u"Имя пользователя"_s});
            form.List->setColumnWidth(0, Scaled(160, form));
            form.List->setColumnWidth(1, Scaled(220, form));
        }
        form.List->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        ldap->FindDomainController();
        // The base is set on the caller's client and is not put back here. An empty base leaves
        // the client's current one in force.
        if (!base.isEmpty())
            ldap->SetSearchBase(base);
        entries = ldap->SearchFromBase(filter);
        QString preselected;
        QList<QTreeWidgetItem*> items;
        for (const auto& entry : entries) {
            QString text = entry->DN;
            // Only the first entry that matches the incoming name is preselected, and names are
            // matched by CompareNames, not by plain text equality.
            const bool chosen = preselected.isEmpty() && !name.isEmpty() && TLDAP::CompareNames(name, entry->DN) == 0;
            QString account;
            if (kind == doUser) {
                account = entry->AccountName();
                if (!account.isEmpty())
                    text = entry->DN + u'\t' + account;
            }
            // Taken after the account name was appended, so that it equals the user data Select
            // searches for.
            if (chosen)
                preselected = text;
            auto* item = new QTreeWidgetItem(QStringList{entry->DN, account});
            item->setData(0, Qt::UserRole, text);
            items << item;
        }
        // Sorting is switched on only after all rows are in, so the rows are not re-sorted on each
        // insertion.
        form.List->addTopLevelItems(items);
        form.List->setSortingEnabled(true);
        form.List->sortItems(0, Qt::AscendingOrder);
        // This follows the sorting, so the fallback row 0 is the first name in order and not the
        // first one the search returned.
        if (preselected.isEmpty() || !form.Select(preselected))
            if (form.List->topLevelItemCount() > 0)
                form.List->setCurrentItem(form.List->topLevelItem(0));
        SetArrowCursor();
        const int result = ExecModal(form) == QDialog::Accepted ? 1 : 2;
        const QString chosen = form.SelectedText();
        if (result == 1 && !chosen.isEmpty()) {
            // The name is the part before the tab: "CN=u1,DC=x", tab, "u1" gives "CN=u1,DC=x". A
            // group's text has no tab and is taken whole.
            name = chosen.section(u'\t', 0, 0);
            if (record) {
                *record = {name, QString(), QString()};
                TLDAP::FreeEntries(entries);
                SetHourglassCursor();
                // Reads just the chosen object to get its display name. If nothing comes back, the
                // record keeps the name set above, with empty account and display texts.
                const TLDAPEntries object = ldap->Search(filter, name, TLDAP::Base);
                if (!object.empty())
                    *record = {object.front()->DN, object.front()->AccountName(),
                               object.front()->FirstValue(u"displayName"_s)};
                SetArrowCursor();
            }
        }
        return result;
    } catch (const std::exception& e) {
        SetArrowCursor();
        ShowExceptionMessage(&e);
        return 3;
    }
}

// ---------------------------------------------------------------- chooser

TFADGroupSelect::TFADGroupSelect(QWidget* owner, int mode) : QDialog(owner), m_mode(mode)
{
    // Build creates the client and the widgets that FormCreate uses, so it must come first. It
    // sets the captions for a group, which mode 0 then replaces.
    Build();
    if (mode == 0) {
        setWindowTitle(u"Пользователь Active Directory"_s);
        lbNameGroup->setText(u"Имя пользователя"_s);
    }
    FormCreate();
}

TFADGroupSelect::TFADGroupSelect(QWidget* owner) : QDialog(owner), m_mode(0)
{
    Build();
    FormCreate();
}

void TFADGroupSelect::Build()
{
    m_ldap = std::make_unique<TLDAP>();
    setWindowTitle(u"Группа Active Directory"_s);
    pnGroupName = new QWidget(this);
    lbNameGroup = new QLabel(u"Имя группы"_s, pnGroupName);
    edGroupName = new QLineEdit(pnGroupName);
    SpeedButton1 = new QPushButton(u"…"_s, pnGroupName);
    SpeedButton1->setToolTip(u"Получить список"_s);
    SpeedButton1->setFixedWidth(28);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edGroupName, 1);
    nameRow->addWidget(SpeedButton1);
    auto* nameBox = new QVBoxLayout(pnGroupName);
    nameBox->setContentsMargins(0, 0, 0, 0);
    nameBox->addWidget(lbNameGroup);
    nameBox->addLayout(nameRow);

    Panel2 = new QWidget(this);
    Label2 = new QLabel(u"Организационная единица"_s, Panel2);
    cbOU = new QLineEdit(Panel2);
    auto* unitBox = new QVBoxLayout(Panel2);
    unitBox->setContentsMargins(0, 0, 0, 0);
    unitBox->addWidget(Label2);
    unitBox->addWidget(cbOU);

    btnOk = new QPushButton(u"Ok"_s, this);
    btnOk->setDefault(true);
    BitBtn2 = new QPushButton(u"Отмена"_s, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnGroupName);
    layout->addWidget(Panel2);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);
    adjustSize();

    connect(SpeedButton1, &QPushButton::clicked, this, &TFADGroupSelect::SpeedButton1Click);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The unit is stored in the client before the dialog closes, so the caller finds it
        // through Client(). Cancel skips this and leaves the client's units unchanged.
        btnOkClick();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFADGroupSelect::FormCreate()
{
    m_ldap->FindDomainController();
    SetMode(m_mode);
}

void TFADGroupSelect::SetMode(int mode)
{
    m_mode = mode;
    if (mode == 0) {
        cbOU->setText(m_ldap->GetUserBaseUnit());
        if (cbOU->text().isEmpty())
            cbOU->setText(m_ldap->GetSearchBase());
    } else if (mode == 1) {
        cbOU->setText(m_ldap->GetGroupBaseUnit());
    } else if (mode == 2) {
        setWindowTitle(u"Пользователи Active Directory"_s);
        // The window shrinks by the hidden panel.
        pnGroupName->hide();
        adjustSize();
        cbOU->setText(m_ldap->GetSearchBase());
    }
    // A client without a unit for this mode starts from its general search base, so the field is
    // empty only if that is empty too.
    if (cbOU->text().isEmpty())
        cbOU->setText(m_ldap->GetSearchBase());
}

void TFADGroupSelect::SpeedButton1Click()
{
    QString name = edGroupName->text();
    const bool users = m_mode == 0;
    TWaitBox wait(users ? u"Построение списка пользователей"_s : u"Построение списка групп"_s);
    // The unit typed in the field limits the search, even though it has not been confirmed with
    // OK. Mode 2 hides the panel with this button, so only users or groups are asked for.
    const int answer = SelectDirectoryObject(m_ldap.get(), name, users ? doUser : doGroup, &Selected, cbOU->text());
    // Cancelling the list returns to this dialog with the typed name untouched.
    if (answer == 2)
        return;
    edGroupName->setText(name);
    wait.PopAll();
    setResult(answer);
    btnOkClick();
    // The answer becomes the dialog's result: 1 equals QDialog::Accepted, so choosing from the
    // list also confirms this dialog, while 3 closes it with a result that is neither Accepted nor
    // Rejected.
    done(answer);
}

void TFADGroupSelect::btnOkClick()
{
    // The counterpart of SetMode: each mode writes the client setting it was filled from. A
    // fallback is stored as well, so if the group unit was empty and the field showed the search
    // base, OK makes that base the group unit.
    if (m_mode == 0)
        m_ldap->SetUserBaseUnit(cbOU->text());
    else if (m_mode == 1)
        m_ldap->SetGroupBaseUnit(cbOU->text());
    else if (m_mode == 2)
        m_ldap->SetSearchBase(cbOU->text());
}
