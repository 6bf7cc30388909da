#pragma once
// The wizard library's windows over the common places, lent by its host at
// start-up: the table editor's "Массив общих мест" and the place buttons of
// the link fields.
#include "common/Service.h"

#include <QString>

class TTblInfo;

class IWizardPlaces {
public:
    static QString ServiceName() { return QStringLiteral("Мастер массива общих мест"); }
    virtual ~IWizardPlaces() = default;
    // The places bound to the table's fields; errors are shown.
    virtual void EditTablePlaces(TTblInfo& info) = 0;
    // The place chooser over an edit's text; true and the chosen place
    // when one was chosen.
    virtual bool PickPlace(QString& place) = 0;
};

#include <functional>

// The place chooser a form's own hook names (tests), else the wizard's;
// empty when there is neither.
template <class W>
std::function<bool(W*, QString&)> PlacePicker(const std::function<bool(W*, QString&)>& own)
{
    if (own)
        return own;
    if (IWizardPlaces* wizard = TService<IWizardPlaces>::Find())
        return [wizard](W*, QString& place) { return wizard->PickPlace(place); };
    return {};
}
