/*
 * Edits a list of colouring settings as copies and writes them back when the user confirms. Work
 * points to the group being edited, which Settings owns, or Remaining once the last setting is
 * deleted; Current is its index, and -1 makes the editing methods do nothing. Edits set Changed,
 * without which Confirm stores nothing. Confirm checks the settings in pairs and then either
 * copies them into the form's places in memory or calls Store, which saves the file section before
 * it touches the data set's places. The numbers given on storing follow the order of the list,
 * starting from 1.
 */
#include "filters/CondColor.h"

#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"

namespace {

const QString kUnnamed = QStringLiteral("Безымянная");

// The items themselves stay in the group, so a condition list still has its rows to show.
void SwitchAllOff(TCondGroup& group)
{
    for (const auto& item : group) {
        item->Operator = coNone;
        item->Negated = false;
        item->Values.Clear();
    }
}

} // namespace

TCondColorDialog::~TCondColorDialog()
{
    // Settings and Remaining, which own the group, are destroyed before the base part, so the base
    // destructor must not find a pointer to it.
    Work = nullptr;
}

std::unique_ptr<TCondGroup> TCondColorDialog::NewGroup(const QString& name) const
{
    return std::make_unique<TCondGroup>(name, 0xFFFFFF, true, 0, true, false);
}

void TCondColorDialog::FillFrom(const std::array<std::unique_ptr<TCondGroup>, 16>& places)
{
    Settings.clear();
    for (const auto& place : places) {
        // Number 0 marks a place that is not in use; Store leaves the first place in that state
        // when no settings are left.
        if (!place || place->Number == 0)
            continue;
        auto copy = NewGroup(QString());
        copy->BindFields(DataSet);
        copy->Assign(*place);
        Settings.push_back(std::move(copy));
    }
    Current = -1;
    if (!Settings.empty())
        Select(0);
}

void TCondColorDialog::Select(int index)
{
    if (index < 0 || index >= int(Settings.size()))
        return;
    Current = index;
    Work = Settings[size_t(index)].get();
    // A group has one colour for one role, so the colour of the other role starts from the grid. A
    // background setting of 0x00FFFF gives BackColorKept 0x00FFFF and TextColorKept the grid's
    // font colour.
    TextColorKept = Work->TextColor ? Work->Color : GridFontColor;
    BackColorKept = Work->TextColor ? GridBrushColor : Work->Color;
    // An index outside the group goes back to the first item; a group without items gives
    // ItemIndex -1.
    if (Work->CurrentItem < 0 || Work->CurrentItem >= Work->Count())
        Work->CurrentItem = 0;
    ItemIndex = Work->Count() > 0 ? Work->CurrentItem : -1;
    CountActive();
}

bool TCondColorDialog::NewSetting()
{
    if (int(Settings.size()) >= MaxSettings) {
        ShowMessageBox(QStringLiteral("Вы не можете добавить новую настройку.\nМаксимальное количество настроек - ") +
                           QString::number(MaxSettings) + QLatin1Char('.'),
                       QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    auto group = NewGroup(kUnnamed);
    if (ItemsSource)
        group->Assign(*ItemsSource);
    // From here the template's name, number, colour and conditions are replaced, which leaves its
    // list of items. Number stays 0 until the setting is stored.
    group->Name = kUnnamed;
    group->Number = 0;
    group->Active = true;
    group->TextColor = true;
    group->Color = GridFontColor;
    SwitchAllOff(*group);
    group->CurrentItem = 0;
    Settings.push_back(std::move(group));
    // Work may still point to this group, so Select has to follow at once and move it to the new
    // setting.
    Remaining.reset();
    Select(int(Settings.size()) - 1);
    Changed = true;
    return true;
}

bool TCondColorDialog::DeleteSetting()
{
    if (Current < 0)
        return false;
    if (ShowMessageBox(QStringLiteral("Удалить настройку \"") + Work->Name + QStringLiteral("\" ?"),
                       QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // The group is taken out of the list but kept alive here, because Work points to it until
    // Select or the branch below gives Work a new value. Of three settings, deleting index 2
    // selects index 1, and deleting index 0 selects the new index 0.
    std::unique_ptr<TCondGroup> removed = std::move(Settings[size_t(Current)]);
    Settings.erase(Settings.begin() + Current);
    if (!Settings.empty()) {
        Select(std::min(Current, int(Settings.size()) - 1));
    } else {
        // The condition list still shows the last group's items, all off.
        SwitchAllOff(*removed);
        Remaining = std::move(removed);
        Work = Remaining.get();
        Current = -1;
        ItemIndex = -1;
        ActiveCount = 0;
    }
    Changed = true;
    return true;
}

void TCondColorDialog::Move(bool up)
{
    const int to = up ? Current - 1 : Current + 1;
    if (Current < 0 || to < 0 || to >= int(Settings.size()))
        return;
    // The pointers change places, not the groups, so Work stays valid and only the index has to
    // follow.
    std::swap(Settings[size_t(Current)], Settings[size_t(to)]);
    Current = to;
    Changed = true;
}

void TCondColorDialog::Rename(const QString& name)
{
    if (Current < 0)
        return;
    // Equal names are accepted here and refused in Confirm.
    Work->Name = name.isEmpty() ? kUnnamed : name;
    Changed = true;
}

void TCondColorDialog::SetColor(uint32_t color)
{
    if (Current < 0)
        return;
    Work->Color = color;
    (Work->TextColor ? TextColorKept : BackColorKept) = color;
    Changed = true;
}

void TCondColorDialog::SetRole(bool textColor)
{
    if (Current < 0 || Work->TextColor == textColor)
        return;
    if (textColor) {
        // The present colour is put away before it is overwritten, so switching there and back
        // restores it. With characters 0x0000FF and a kept background 0xFFFFFF, the change to
        // background sets Color to 0xFFFFFF and keeps 0x0000FF for the way back.
        BackColorKept = Work->Color;
        Work->Color = TextColorKept;
    } else {
        TextColorKept = Work->Color;
        Work->Color = BackColorKept;
    }
    Work->TextColor = textColor;
    Changed = true;
}

void TCondColorDialog::SetActive(bool on)
{
    if (Current < 0)
        return;
    Work->Active = on;
    Changed = true;
}

int TCondColorDialog::Confirm()
{
    if (!Changed)
        return IDNO;
    // The item on display is committed before the checks and the copying, so what this writes into
    // the group is checked and saved too.
    if (TCondItem* item = Work ? Work->GetItem(ItemIndex) : nullptr)
        CommitItem(*item);
    // Each pair is compared once: three settings give 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < Settings.size(); ++i)
        for (size_t j = i + 1; j < Settings.size(); ++j) {
            const TCondGroup& a = *Settings[i];
            const TCondGroup& b = *Settings[j];
            // Blanks at the ends do not tell names apart: "A" and "A " count as the same.
            if (a.Name.trimmed() == b.Name.trimmed()) {
                ShowMessageBox(QStringLiteral("Не должно быть двух настроек с одинаковым именем:\n") + a.Name.trimmed(),
                               Caption, MB_OK | MB_ICONHAND);
                return 0;
            }
            // A row that meets both settings could get characters in the colour of its background.
            // Yes goes on to the next pair, No ends with nothing stored, and any other answer
            // keeps the window open.
            if (a.Color == b.Color && a.TextColor != b.TextColor) {
                const int answer = ShowMessageBox(
                    QStringLiteral("Для настроек \"") + a.Name + QStringLiteral("\" и \"") + b.Name +
                        QStringLiteral("\" совпадают цвет символов и фона.\nВозможна некорректная работа настроек "
                                       "для некоторых строк таблицы.\nУстановить такие настройки?"),
                    Caption, MB_YESNOCANCEL | MB_ICONQUESTION);
                if (answer == IDNO)
                    return IDNO;
                if (answer != IDYES)
                    return 0;
            }
        }
    if (FormGroups) {
        // A place that has a group keeps that object and takes new contents. Two settings fill
        // places 0 and 1 with numbers 1 and 2, and places 2 to 15 are emptied.
        for (int i = 0; i < 16; ++i) {
            auto& place = (*FormGroups)[size_t(i)];
            if (i < int(Settings.size())) {
                if (!place)
                    place = NewGroup(QString());
                place->AssignWithName(*Settings[size_t(i)]);
                place->Number = i + 1;
            } else {
                place.reset();
            }
        }
        return IDOK;
    }
    Store();
    return IDOK;
}

void TCondColorDialog::Store()
{
    // The new places are made whole and written in one save that replaces
    // the old section; the data set takes them only once the save is done.
    std::array<std::unique_ptr<TCondGroup>, 16> places;
    bool anyActive = false;
    for (int i = 0; i < int(Settings.size()) && i < 16; ++i) {
        auto group = NewGroup(QString());
        const TCondGroup* old = UserGroups ? (*UserGroups)[size_t(i)].get() : nullptr;
        if (old)
            group->Assign(*old);
        group->BindFields(DataSet);
        group->AssignWithName(*Settings[size_t(i)]);
        group->Number = i + 1;
        anyActive = anyActive || group->Active;
        places[size_t(i)] = std::move(group);
    }
    {
        TConfigBase base;
        TCfgBaseOpen open(base, FileName, true, QString());
        if (!open)
            throw EConfigBase(QStringLiteral("Не удалось открыть '") + FileName + QLatin1Char('\''));
        // Splits the section path into parent and last name: "A\B\C\" loses its end mark and gives
        // "A\B\" and "C". Without a separator lastIndexOf returns -1, so the parent path is empty
        // and the whole text is the name.
        QString path = Section;
        if (path.endsWith(QLatin1Char('\\')))
            path.chop(1);
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        const QString last = path.mid(cut + 1);
        {
            TCfgHandle parent(base, base.OpenPath(-1, path.left(cut + 1), false, true), false);
            RequireHandle(parent.Get(), QStringLiteral("оглавление"), path.left(cut + 1));
            // The old section goes as a whole, since writing over it would leave the parts of
            // deleted or renamed settings behind.
            base.DeletePart(parent.Get(), last);
        }
        TCfgHandle section(base, base.OpenPath(-1, Section, false, true), false);
        RequireHandle(section.Get(), QStringLiteral("оглавление"), Section);
        for (const auto& place : places)
            if (place)
                place->SaveToConfig(base, section.Get(), 0);
        // Closed by hand, because the base is closed next while this handle is still in scope.
        section.Close();
        // A save that fails here raises, and the data set keeps its own.
        base.Close();
    }
    if (!UserGroups)
        return;
    // The first place is never emptied: with nothing to put there its group stays with number 0,
    // which FillFrom passes over.
    for (int i = 0; i < 16; ++i) {
        auto& target = (*UserGroups)[size_t(i)];
        // A group that is there stays the same object (the entry's template
        // may be one of them) and takes the new contents.
        if (places[size_t(i)] && target) {
            target->AssignWithName(*places[size_t(i)]);
            target->Number = places[size_t(i)]->Number;
            target->BindFields(DataSet);
        } else if (places[size_t(i)])
            target = std::move(places[size_t(i)]);
        else if (i > 0)
            target.reset();
        else if (target)
            target->Number = 0;
    }
    // Comes from the settings just saved, so it is false when there are none or all are inactive.
    if (UserColoringActive)
        *UserColoringActive = anyActive;
}

bool TCondColorDialog::LoadSettingsFrom(const QString& file, const QString& description)
{
    // Gathered apart from Settings, so a refusal or an error while reading leaves the present list
    // as it was.
    std::vector<std::unique_ptr<TCondGroup>> loaded;
    {
        TConfigBase base;
        try {
            if (!base.OpenReadOnly(true, file, false, QString(), 0))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        // Closes the base on every way out, errors included. It is declared before the section
        // handle and so destroyed after it, which releases the handle while the base is still
        // open.
        struct TClose {
            TConfigBase& b;
            ~TClose() { b.Close(); }
        } close{base};
        TCfgHandle section(base, base.OpenPath(-1, Section, false, false), false);
        std::vector<QString> names;
        if (section.IsValid())
            for (const auto& [name, isPart] : ListChildNames(base, section.Get()))
                if (isPart)
                    names.push_back(name);
        if (names.empty()) {
            ShowMessageBox(QStringLiteral("Файл ") + file +
                               QStringLiteral(" не содержит настроек раскрашивания для этой табличной формы или он "
                                              "не является файлом ") +
                               description,
                           QString(), MB_OK | MB_ICONHAND);
            return false;
        }
        if (ShowMessageBox(QStringLiteral("Сейчас будут загружены новые настройки раскрашивания.\nСтарые настройки "
                                          "раскрашивания будут удалены.\nЗагрузить новые настройки раскрашивания ?"),
                           QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        for (const QString& name : names) {
            auto group = NewGroup(name);
            if (ItemsSource)
                group->Assign(*ItemsSource);
            group->LoadFromConfig(base, section.Get(), name, false, FormGroups != nullptr);
            // A group whose number is outside 1 to 16 after loading is dropped.
            if (group->Number < 1 || group->Number > 16)
                continue;
            group->Name = name;
            loaded.push_back(std::move(group));
        }
    }
    Settings = std::move(loaded);
    Remaining.reset();
    Current = -1;
    if (!Settings.empty())
        Select(0);
    // The loaded settings are so far in memory alone; this mark makes Confirm store them.
    Changed = true;
    return true;
}
