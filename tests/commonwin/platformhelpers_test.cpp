/*
 * Builds a dialog with tabs, a scroll area, inputs and buttons, makes the whole form read-only in
 * one call and compares the enabled state of each widget with a table. A second test covers the
 * exceptions raised when a resource text cannot be read.
 */
#include "commonwin/PlatformHelpers.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TEST(PlatformHelpers, ReadOnlyFormKeepsPagesScrollingAndCancel)
{
    QDialog form;
    // Widgets created without a parent get one when they are added here, so the form on the stack
    // deletes them all.
    auto* layout = new QVBoxLayout(&form);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* edit = new QLineEdit;
    auto* combo = new QComboBox;
    auto* check = new QCheckBox("x");
    auto* label = new QLabel("y");
    auto* memo = new QPlainTextEdit("текст");
    auto* grid = new QTableWidget(2, 2);
    pageLayout->addWidget(edit);
    pageLayout->addWidget(combo);
    pageLayout->addWidget(check);
    pageLayout->addWidget(label);
    pageLayout->addWidget(memo);
    pageLayout->addWidget(grid);
    tabs->addTab(page, "Свойства");
    auto* area = new QScrollArea;
    auto* inner = new QWidget;
    auto* innerEdit = new QLineEdit(inner);
    area->setWidget(inner);
    tabs->addTab(area, "Ещё");
    layout->addWidget(tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    auto* looseCancel = new QPushButton("Закрыть", &form);
    // This property alone sets the button apart from looseOk, which has none and ends up disabled.
    looseCancel->setProperty("ModalResult", 2);
    auto* looseOk = new QPushButton("OK", &form);

    SetFormReadOnly(&form);

    // A Qt widget counts as enabled only if its ancestors are too, so the containers must stay
    // enabled for the memo and the scroll bar to work.
    const struct { QWidget* w; bool enabled; const char* what; } cases[] = {
        {&form, true, "form"}, {tabs, true, "page control"}, {page, true, "tab sheet"},
        {tabs->tabBar(), true, "tabs"}, {area, true, "scroll box"}, {inner, true, "scrolled panel"},
        {area->verticalScrollBar(), true, "scroll bar"}, {memo, true, "memo"},
        {buttons->button(QDialogButtonBox::Cancel), true, "Cancel"}, {looseCancel, true, "loose Cancel"},
        {buttons->button(QDialogButtonBox::Ok), false, "OK"}, {looseOk, false, "loose OK"},
        {edit, false, "edit"}, {combo, false, "combo"}, {check, false, "check box"}, {label, false, "label"},
        {grid, false, "grid"}, {innerEdit, false, "edit in scroll box"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.w->isEnabled(), c.enabled) << c.what;
    // The memo stays enabled, so its text still scrolls; the read-only flag is what stops editing.
    EXPECT_TRUE(memo->isReadOnly());
    // A null form must be accepted without a crash.
    SetFormReadOnly(nullptr);
}

TEST(PlatformHelpers, ResourceTexts)
{
    EXPECT_THROW(ReadResourceText(QString(), "NO_SUCH_TEXT", 100), Exception);
    try {
        ReadResourceText("no_such_library_here.so", "X", 100);
        FAIL();
    } catch (const Exception& e) {
        // Only the start of the message is compared, leaving any further details open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не могу загрузить 'no_such_library_here.so'")));
    }

}
