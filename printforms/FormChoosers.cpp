/*
 * Opens the list windows for screen forms and print forms as modal dialogs over the active window
 * and copies the choice into the caller's string only after OK.
 */
#include "printforms/FormChoosers.h"

#include "printforms/ListPForms.h"
#include "printforms/PrintLaunch.h"
#include "screenformswin/ListForms.h"

#include <QApplication>

#include <memory>

bool ChooseScreenForm(QString& name)
{
    return ChooseScreenFormEx(name, QString(), QString(), QString());
}

bool ChooseScreenFormEx(QString& name, const QString& group, const QString& caption, const QString& clearCaption)
{
    auto window = std::make_unique<TListForms>(QApplication::activeWindow(), false, clearCaption, group, nullptr,
                                               false, name);
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    if (window->exec() != QDialog::Accepted)
        return false;
    // The choice must be copied out here, since the window is destroyed on return.
    name = window->Choice.Alias;
    return true;
}

bool AssignPrintForms(QString& formList, const TTfInfoBase& info, const QString& caption)
{
    auto window = std::make_unique<TListPForms>(QApplication::activeWindow(), formList, info, CurrentOfficeFacts());
    if (!caption.isEmpty())
        window->setWindowTitle(caption);
    if (window->exec() != QDialog::Accepted)
        return false;
    // ListText replaces the whole list rather than adding to it.
    formList = window->ListText;
    return true;
}
