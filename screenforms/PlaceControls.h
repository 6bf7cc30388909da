#pragma once
// What places and their actions ask of the controls and forms bound to
// them beyond IMestoControl: the place edit's choice state, the bound grid
// and the form that shows the places. The window library implements them;
// a bound control offers the ones it is.
#include "common/MValue.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class IMasGridControl;
class TMasGridLogic;
class TMesto;
class TValList;
class TXTable;

// The form that shows an array of places (the interpreted screen form or
// an input form holding bound controls).
class IPlaceForm {
public:
    virtual ~IPlaceForm() = default;
    // A form message through the answering dispatch (the form, then its
    // children until one answers).
    virtual void PerformMessage(quint32 message, qintptr wParam, const QString& lParam) = 0;
    virtual bool IsReadOnly() const { return false; }
    // Into view mode; the reason may be empty.
    virtual void SetViewMode(const QString& reason) { (void)reason; }
    // A screen form saves its own data when its grid asks it to.
    virtual bool IsScreenForm() const { return false; }
    virtual bool IsInputForm() const { return true; }
    virtual void SaveData() {}
    virtual void PrintDocument() {}
    // An interpreted form opens a grid whose opening it deferred.
    virtual void OpenDeferredGrid(IMasGridControl& grid) { (void)grid; }
};

// The choice state of a place edit, which the edit owns.
struct TMasEditChoice {
    // The data-set fields the last choice changed; none before the first.
    std::optional<QStringList> ChangedFields;
    // One saved place value per changed field.
    std::vector<TMValue> SavedValues;
    // The value the choice gave, and whether it was empty.
    TMValue ChosenValue;
    bool ChosenEmpty = false;
    std::shared_ptr<TValList> ValList;
    bool ReadOnly = false;
    QString EditMask;
};

// A place edit.
class IMasEditControl {
public:
    virtual ~IMasEditControl() = default;
    virtual TMasEditChoice& Choice() = 0;
    // The edit's rectangle in screen coordinates and the screen's available
    // rectangle, for pop-ups placed beside it.
    virtual QRect ScreenRect() const { return QRect(); }
    virtual QRect AvailableScreen() const { return QRect(); }
};

// A grid bound to a grid place.
class IMasGridControl {
public:
    virtual ~IMasGridControl() = default;
    virtual TXTable* Table() const = 0;
    virtual bool Active() const = 0;
    virtual void Activate() {}
    // The grid named as this one's master; null when none.
    virtual IMasGridControl* MasterGrid() const { return nullptr; }
    // The array's key place changed: the grid takes it for its link.
    virtual void SetKeyPlace(TMesto* place) { (void)place; }
    // Whether saving the array saves the grid's form as well.
    virtual bool SavesForm() const { return false; }
    virtual class IPlaceForm* Form() const { return nullptr; }
    // The array of common places the grid's form holds; reports started from
    // the grid see its places.
    virtual class TMasOb* Places() const { return nullptr; }
    // The grid's own table-form control shown.
    virtual void ShowTableControl() {}
    virtual void Refresh() {}
    // The grid's master link, restrictions and totals; null for grids
    // without them.
    virtual TMasGridLogic* GridLogic() { return nullptr; }
};

// Pictures of binary places kept in the table's image side table; until a
// lender comes, such pictures are neither loaded nor written.
class ISideImages {
public:
    static QString ServiceName() { return QStringLiteral("Картинки мест в таблице изображений"); }
    static constexpr bool Optional = true;
    virtual ~ISideImages() = default;
    // The picture stored under the key; false when there is none.
    virtual bool ReadSideImage(TXTable& table, const TMValue& key, TMValue& picture) = 0;
    // Stores the picture and sets its key in the field.
    virtual void WriteSideImage(TXTable& table, const QString& fieldName, const TMValue& picture) = 0;
};
