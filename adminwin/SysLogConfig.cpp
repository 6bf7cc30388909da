/*
 * Edits the marks and the additional events of an audit log in two check lists, one per tab.
 * FormShow() loads m_settings and fills both lists; row i of a list stands for entry i of its
 * catalogue, and the handlers rely on this. Ticks are written straight into the catalogue, while
 * adding, changing and removing go through m_settings and then SelectUser(), which rebuilds the
 * user list. EventListClick() brings the buttons and the class label in line with the current row.
 * Save() runs from the OnValid hook.
 */
#include "adminwin/SysLogConfig.h"

#include "adminwin/NewEvent.h"
#include "common/MessageBox.h"
#include "commonwin/WindowPlacement.h"
#include "controls/GetButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSysLogConfig::TSysLogConfig(TEventCatalogue& logCatalogue, QWidget* owner)
    : TKGetForm(owner), m_settings(logCatalogue)
{
    setObjectName(QStringLiteral("SysLogConfig"));
    setWindowTitle(QStringLiteral("Настройка протоколирования"));
    resize(460, 420);
    auto* root = new QVBoxLayout(this);
    pcEventList = new QTabWidget(this);
    pcEventList->setObjectName(QStringLiteral("pcEventList"));
    tsStandard = new QWidget;
    auto* stdLayout = new QVBoxLayout(tsStandard);
    StdEventList = new QListWidget(tsStandard);
    StdEventList->setObjectName(QStringLiteral("StdEventList"));
    stdLayout->addWidget(StdEventList);
    pcEventList->addTab(tsStandard, QStringLiteral("Стандартные события"));
    tsUser = new QWidget;
    auto* userLayout = new QHBoxLayout(tsUser);
    UserEventList = new QListWidget(tsUser);
    UserEventList->setObjectName(QStringLiteral("UserEventList"));
    userLayout->addWidget(UserEventList, 1);
    auto* panel = new QVBoxLayout;
    geAdd = new QPushButton(QStringLiteral("Добавить"), tsUser);
    geDel = new QPushButton(QStringLiteral("Удалить"), tsUser);
    gbEdit = new QPushButton(QStringLiteral("Изменить"), tsUser);
    // Both stay off until EventListClick() finds a current event that is a user one.
    geDel->setEnabled(false);
    gbEdit->setEnabled(false);
    panel->addWidget(geAdd);
    panel->addWidget(geDel);
    panel->addWidget(gbEdit);
    panel->addStretch(1);
    userLayout->addLayout(panel);
    pcEventList->addTab(tsUser, QStringLiteral("Дополнительные события"));
    root->addWidget(pcEventList, 1);

    auto* bottom = new QHBoxLayout;
    lbType = new QLabel(QStringLiteral("Класс события:"), this);
    lbTypeDesc = new QLabel(this);
    lbTypeDesc->setObjectName(QStringLiteral("lbTypeDesc"));
    GetButton1 = new TGetButton(QStringLiteral("OK"), this);
    GetButton1->setDefault(true);
    GetButton1->AutoClose = true;
    GetButton1->ModalResult = mrOk;
    GetButton2 = new TGetButton(QStringLiteral("Отмена"), this);
    GetButton2->Cancel = true;
    GetButton2->AutoClose = true;
    GetButton2->ModalResult = mrCancel;
    bottom->addWidget(lbType);
    bottom->addWidget(lbTypeDesc, 1);
    bottom->addWidget(GetButton1);
    bottom->addWidget(GetButton2);
    root->addLayout(bottom);

    connect(GetButton1, &QPushButton::clicked, this, [this] { GetButton1->ClickEx(false); });
    connect(GetButton2, &QPushButton::clicked, this, [this] { GetButton2->ClickEx(false); });
    // Connected after both pages were added: adding the first page already changes the current
    // tab, and EventListClick() would then run on a half-built window.
    connect(pcEventList, &QTabWidget::currentChanged, this, [this] { EventListClick(); });
    // Both signals are needed: moving by keyboard changes the row without a click, and a click on
    // the row that is already current does not change it.
    for (QListWidget* list : {StdEventList, UserEventList}) {
        connect(list, &QListWidget::itemClicked, this, [this] { EventListClick(); });
        connect(list, &QListWidget::currentRowChanged, this, [this] { EventListClick(); });
        connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* item) {
            if (m_filling)
                return;
            // The handler serves both lists, so the catalogue is chosen by the list that sent the
            // signal.
            TEventCatalogue& events = list == StdEventList ? m_settings.StdEvents : m_settings.UserEvents;
            const int row = list->row(item);
            if (row >= 0 && row < events.Count())
                events.Entries[std::size_t(row)].Checked = item->checkState() == Qt::Checked;
        });
        // Lets eventFilter() see the key presses before the list handles them.
        list->installEventFilter(this);
    }
    connect(geAdd, &QPushButton::clicked, this, [this] { geAddClick(); });
    connect(geDel, &QPushButton::clicked, this, [this] { geDelClick(); });
    connect(gbEdit, &QPushButton::clicked, this, [this] { gbEditClick(); });
    // The only call of Save() in this class; ticking a line changes just the catalogue in
    // m_settings.
    OnValid = [this](QObject*, TValidInfo&) { m_settings.Save(); };
    // The finished signal comes for OK and Cancel alike, so the placement is kept either way. The
    // name must match the one given to RestoreWindowPlacement().
    connect(this, &QDialog::finished, this, [this] { SaveWindowPlacement(this, QStringLiteral("SysLogConfig")); });
    RestoreWindowPlacement(this, QStringLiteral("SysLogConfig"));
}

void TSysLogConfig::Fill(QListWidget* list, const TEventCatalogue& events)
{
    // The items already belong to the list when their flags and marks are set, so each step raises
    // itemChanged. Without the flag the handler would run after setFlags(), read the item as
    // unchecked and write false into the same entry before its Checked is read here: a ticked
    // event would lose its mark.
    m_filling = true;
    list->clear();
    for (const TEventEntry& e : events.Entries) {
        auto* item = new QListWidgetItem(e.Name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TSysLogConfig::FormShow()
{
    m_settings.Load();
    Fill(StdEventList, m_settings.StdEvents);
    Fill(UserEventList, m_settings.UserEvents);
    pcEventList->setCurrentWidget(tsStandard);
    StdEventList->setFocus();
    // Called directly because setCurrentWidget() emits nothing when the standard page is already
    // the current one.
    EventListClick();
}

QListWidget* TSysLogConfig::CurrentList() const
{
    return pcEventList->currentWidget() == tsUser ? UserEventList : StdEventList;
}

void TSysLogConfig::EventListClick()
{
    QListWidget* list = CurrentList();
    // A list on a hidden page, or in a window not yet shown, is not given the focus.
    if (list->isVisible() && list->isEnabled())
        list->setFocus();
    const int row = list->currentRow();
    const TEventCatalogue& events = list == StdEventList ? m_settings.StdEvents : m_settings.UserEvents;
    // With no current row, as in an empty list, there is nothing to delete or edit and no class to
    // show.
    if (row < 0 || row >= events.Count()) {
        geDel->setEnabled(false);
        gbEdit->setEnabled(false);
        lbTypeDesc->clear();
        return;
    }
    // Each entry in the catalogue must have its Info set. IsUser, not the open tab, decides
    // whether the event may be changed or deleted.
    const TEventInfo& info = *events.Entries[std::size_t(row)].Info;
    geDel->setEnabled(info.IsUser);
    gbEdit->setEnabled(info.IsUser);
    lbTypeDesc->setText(m_settings.ClassText(info.EventClass));
}

// Searches below the current row, then from the top down to it, ignoring case; the current row
// itself is not tested. With "Alpha", "Beta", "Archive", "Alarm" and row 2 current, "a" goes to
// row 3, and pressed again it wraps to row 0. With no current row the first loop covers the whole
// list and the second does nothing.
void TSysLogConfig::JumpTo(QChar first)
{
    QListWidget* list = CurrentList();
    const int count = list->count();
    const int selected = list->currentRow();
    const auto matches = [&](int i) {
        const QString name = list->item(i)->text();
        return !name.isEmpty() && name[0].toUpper() == first.toUpper();
    };
    int found = -1;
    for (int i = selected + 1; found < 0 && i < count; ++i)
        if (matches(i))
            found = i;
    for (int i = 0; found < 0 && i < selected; ++i)
        if (matches(i))
            found = i;
    if (found < 0)
        return;
    list->setCurrentRow(found);
    EventListClick();
}

bool TSysLogConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == StdEventList || watched == UserEventList)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // The space is left to the list, which toggles the mark with it. Arrows and other keys
        // without a printable character also pass on. A key used for the jump is swallowed, so the
        // list's own keyboard search does not move the row a second time.
        if (text.size() == 1 && text[0].isPrint() && text[0] != u' ') {
            JumpTo(text[0]);
            return true;
        }
    }
    return TKGetForm::eventFilter(watched, event);
}

void TSysLogConfig::SelectUser(int index)
{
    // Rebuilding the list drops its current row, so the row is set again by index, and the buttons
    // and class label follow.
    Fill(UserEventList, m_settings.UserEvents);
    UserEventList->setCurrentRow(index);
    EventListClick();
}

void TSysLogConfig::geAddClick()
{
    try {
        const std::optional<TDefEvent> def = AskNewEvent();
        if (!def)
            return;
        // A negative index leaves the list and its current row as they were.
        const int index = m_settings.Add(*def);
        if (index >= 0)
            SelectUser(index);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TSysLogConfig::gbEditClick()
{
    const int row = UserEventList->currentRow();
    if (row < 0 || row >= m_settings.UserEvents.Count())
        return;
    const TEventEntry& entry = m_settings.UserEvents.Entries[std::size_t(row)];
    // The dialog edits a separate def; the catalogue changes only in Change(), so cancelling
    // leaves the entry alone.
    TDefEvent def(entry.Name, entry.Info->EventClass);
    if (!EditDefEvent(def))
        return;
    try {
        m_settings.Change(row, def);
        SelectUser(row);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TSysLogConfig::geDelClick()
{
    const int row = UserEventList->currentRow();
    if (row < 0)
        return;
    // Remove() returns the row to make current once the event is gone.
    SelectUser(m_settings.Remove(row));
}
