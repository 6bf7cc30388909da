#pragma once
// Taking a field's value into a value already held, as places do for every
// record they are loaded from.
class TField;
class TMValue;

// Gives the target the value MakeValueOfField makes, reusing the target's
// storage for the text and number cells read most.
void AssignValueOfField(TMValue& target, const TField& field);
