#pragma once
// The choice of one result field of a stored query.
#include "queries/QueryResultField.h"

#include <optional>

class QWidget;
class TQueryInfo;

// "Выбор поля запроса: " and the query's name; the first field offered.
// Nothing when the chooser is cancelled.
std::optional<TQueryResultField> SelectQueryField(QWidget* owner, const TQueryInfo& info);
