// Dialog helpers offscreen: a radio button checked without its click
// handling, and a group of controls disabled and emptied as a whole.
#include "controls/ControlTree.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Both signals add to one counter. The button starts unchecked and each of the three steps changes
// its state, so an unblocked toggled signal would be counted every time.
TEST(ControlTree, RadioCheckedWithoutItsHandler)
{
    QRadioButton button("Все");
    int runs = 0;
    QObject::connect(&button, &QRadioButton::toggled, [&runs] { ++runs; });
    QObject::connect(&button, &QRadioButton::clicked, [&runs] { ++runs; });
    for (bool checked : {true, false, true}) {
        SetRadioChecked(&button, checked);
        EXPECT_EQ(button.isChecked(), checked);
    }
    EXPECT_EQ(runs, 0);
    // A null button has to be accepted without a crash.
    SetRadioChecked(nullptr, true);
}

TEST(ControlTree, DisablingEmptiesTheControlsInside)
{
    QGroupBox outer;
    auto* layout = new QVBoxLayout(&outer);
    auto* edit = new QLineEdit("текст");
    auto* combo = new QComboBox;
    combo->addItems({"А", "Б"});
    combo->setCurrentIndex(1);
    auto* check = new QCheckBox;
    check->setChecked(true);
    auto* inner = new QGroupBox;
    auto* innerLayout = new QVBoxLayout(inner);
    // The two radio buttons share a parent and so form an exclusive group, in which Qt refuses to
    // uncheck the checked button by a plain setChecked(false).
    auto* first = new QRadioButton("1");
    auto* second = new QRadioButton("2");
    innerLayout->addWidget(first);
    innerLayout->addWidget(second);
    first->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, combo, check, inner})
        layout->addWidget(w);

    // One call on the outer box has to reach the nested box and its buttons too, and empty each
    // control in its own way: no text, no current entry, no check.
    EnableControlTree(&outer, false);
    for (QWidget* w : std::initializer_list<QWidget*>{&outer, edit, combo, check, inner, first, second})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(first->isChecked()) << "even a radio button of an exclusive group";
    // Exclusiveness has to be on again after the button was emptied, or both could later be
    // checked together.
    EXPECT_TRUE(first->autoExclusive());

    EnableControlTree(&outer, true);
    for (QWidget* w : std::initializer_list<QWidget*>{&outer, edit, combo, check, inner, first, second})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_FALSE(check->isChecked()) << "enabling changes no value";
}

}  // namespace
