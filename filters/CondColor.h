#pragma once
// The row-colouring settings as the window "Настройки раскрашивания" edits
// them: up to sixteen named condition groups, each with a colour, a role
// (characters or background), an active mark and its place in the list.
#include "filters/CondDialog.h"

#include <vector>

class TCondColorDialog : public TCondDialog {
public:
    static constexpr int MaxSettings = 16;

    TCondColorDialog() { NoMemo = true; }
    ~TCondColorDialog() override;

    // The data set's colouring places the settings come from and go to;
    // FormGroups given: a table form's (changed in memory only).
    std::array<std::unique_ptr<TCondGroup>, 16>* UserGroups = nullptr;
    std::array<std::unique_ptr<TCondGroup>, 16>* FormGroups = nullptr;
    // The items a new setting starts from.
    const TCondGroup* ItemsSource = nullptr;
    bool* UserColoringActive = nullptr;

    std::vector<std::unique_ptr<TCondGroup>> Settings;
    // The group on display without settings: the last one deleted, or the
    // template's items all off.
    std::unique_ptr<TCondGroup> Remaining;
    int Current = -1;
    bool Changed = false;
    uint32_t TextColorKept = 0, BackColorKept = 0xFFFFFF;
    uint32_t GridFontColor = 0, GridBrushColor = 0xFFFFFF;

    // Copies of the places' settings in use, bound to the data set.
    void FillFrom(const std::array<std::unique_ptr<TCondGroup>, 16>& places);
    void Select(int index);
    // False with the box shown when sixteen are there.
    bool NewSetting();
    // False when the user keeps the setting.
    bool DeleteSetting();
    void Move(bool up);
    void Rename(const QString& name);
    void SetColor(uint32_t color);
    void SetRole(bool textColor);
    void SetActive(bool on);
    // OK: result 1 stored, 7 nothing to store or the user said no, 0 stay.
    int Confirm();
    // Every setting replaced by those of another file; false when nothing
    // was loaded.
    bool LoadSettingsFrom(const QString& file, const QString& description);

private:
    std::unique_ptr<TCondGroup> NewGroup(const QString& name) const;
    void Store();
};
