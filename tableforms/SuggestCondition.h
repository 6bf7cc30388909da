#pragma once
// The extra condition on a reference book while its values are suggested
// for a lookup field: the field's server filter over the edited record and
// the reference form's restriction. Record values never go into the text:
// the filter is taken only when it reads as comparisons joined by AND, OR
// and NOT, and every constant and restriction value becomes a parameter.
#include <QString>
#include <QVariantMap>

class TTblField;
class TTblInfo;
class TTfInfo;
class TXTable;

struct TSuggestCondition {
    QString Sql;          // empty: no extra condition
    QVariantMap Params;   // ":SG_n" of the text and their values
    bool Refused = false; // a filter or value that cannot be used: no suggestions
};

TSuggestCondition BuildSuggestCondition(TXTable& table, const TTblField& field, TTfInfo* referenceForm,
                                        const TTblInfo* referenceTable);

// The filter text with its constants bound, when the parser reads it as
// comparisons joined by AND, OR and NOT over plain field names; false
// otherwise. Parameters are numbered on from the map's size.
bool BindFilterText(const QString& text, QString& sql, QVariantMap& params);
