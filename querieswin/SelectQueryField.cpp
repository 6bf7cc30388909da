/*
 * Lets the user pick one result field of a stored query from a modal list and returns a copy of
 * it.
 */
#include "querieswin/SelectQueryField.h"

#include "controls/SelFieldForm.h"
#include "queries/QueryInfo.h"

std::optional<TQueryResultField> SelectQueryField(QWidget* owner, const TQueryInfo& info)
{
    const QList<TQueryResultField> fields = QueryResultFields(info);
    TSelFieldForm form(owner);
    form.setWindowTitle(QStringLiteral("Выбор поля запроса: ") + info.Alias);
    // The form gets the address of each element, so the list is const and declared before the
    // form.
    for (const TQueryResultField& field : fields)
        form.AddLine(&field);
    if (!fields.isEmpty())
        form.SetCurrentLine(0);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    const int line = form.CurrentLine();
    if (line < 0 || line >= fields.size())
        return std::nullopt;
    return fields.at(line);
}
