#pragma once
// Configuration parameters in formulas: a scope of identifiers whose values
// are read from the configuration database when a formula runs, and what
// the opening of that database needs of the later folders (table
// descriptions, stored queries, these identifiers).
#include "evaluator/EvIds.h"

// A scope of configuration identifiers, built like the base-function scope.
class TEvIdsCfg : public TEvIdsBF {
public:
    TEvIdsCfg() : TEvIdsBF(QString(), QString()) {}
};

// An identifier whose value the callback computes at evaluation.
class TEvIdCfg : public TEvIdMem {
public:
    TEvIdCfg(const TEvSId& name, const TEvSId& secondName, quint8 type, TEvCallback callback,
             const QString& description, TEvGroup group)
        : TEvIdMem(name, secondName, type, std::move(callback), description, std::move(group))
    {
    }
};

// The group of every identifier of the configuration database.
TEvGroup ConfigIdentifierGroup();

void RegisterConfigDBSupport();
void ReleaseConfigDBSupport();
