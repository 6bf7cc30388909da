#pragma once
// The choice window's keys as the user presses them, each followed by where
// the keyboard stands and which alternative is chosen.
#include "../UserKeys.h"

#include "commonwin/FAskChoice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

struct TChoiceStep {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Chosen;
    int Focused;  // the alternative with the keyboard; -1 OK, -2 "Отмена"
};

inline void ExpectChoiceSteps(TFAskChoice* d, const std::vector<TChoiceStep>& steps)
{
    for (const TChoiceStep& step : steps) {
        PressUserKey(step.Key, step.Mods);
        QWidget* expected = step.Focused == -1   ? static_cast<QWidget*>(d->OkButton)
                            : step.Focused == -2 ? static_cast<QWidget*>(d->CancelButton)
                                                 : d->Radio(step.Focused);
        EXPECT_TRUE(TurnUntil([&] { return QApplication::focusWidget() == expected; }))
            << "after key " << int(step.Key) << " the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        EXPECT_EQ(d->ItemIndex(), step.Chosen) << "after key " << int(step.Key);
    }
}
