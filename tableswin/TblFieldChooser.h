#pragma once
// The field choosers over a table description: one field, or a sort field
// with its direction.
#include "controls/SelFieldForm.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QWidget;
class TTblField;
class TTblInfo;

// "Выбор поля таблицы: " and the alias; the chosen field or null.
TTblField* SelectTableField(const TTblInfo& info, QWidget* owner, const QString& currentName);

// A further line after the fields: its name and what it shows.
using TSortFieldEntry = std::pair<QString, TSelFieldObject>;
// The chosen field's (or further entry's) name with " DESC" and, on
// Oracle, " NULLS FIRST" when checked; empty when cancelled.
QString SelectSortField(const TTblInfo& info, QWidget* owner, const QString& current,
                        const std::vector<TSortFieldEntry>& further);

class TTblMan;
class TTfInfoBase;
class TTfItem;
class TTfMan;
// The field chooser over a table form's table and its calculated (and, when
// asked, lookup) columns: the chosen name, empty when cancelled.
QString SelectTfField(const std::shared_ptr<TTfItem>& item, const QString& currentName, bool withLookup,
                      QWidget* owner, QString* caption = nullptr, TTfMan* man = nullptr);
// The same over a description at hand: its table read from the table
// catalogue (the program's when none).
QString SelectTfInfoField(const TTfInfoBase& info, const QString& currentName, bool withLookup, QWidget* owner,
                          QString* caption = nullptr, TTblMan* tables = nullptr);
