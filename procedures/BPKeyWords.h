#pragma once
// The reserved words of the procedure language and the global list of shared
// values. Both belong to the procedure catalogue and live as long as it.
#include "procedures/BPVar.h"

// Word to token code; 0 for a word that is no keyword. There are no Russian
// keywords.
class TKeyWordList : public T_StrHashTable<int> {
public:
    TKeyWordList();
};

// One shared value of the constant list.
class TConst {
public:
    TConst() = default;
    explicit TConst(const xVar& value) : Value(value) {}
    virtual ~TConst() = default;
    xVar Value;
};

// Plain references: whoever inserts an entry destroys its TConst after
// removing the entry.
class TBPConstList : public T_StrHashTable<T_Ref<TConst>> {
public:
    TBPConstList() : T_StrHashTable<T_Ref<TConst>>(false, T_Ref<TConst>()) {}
};
