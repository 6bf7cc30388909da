#pragma once
// Reading the arguments of a library member by position.
#include "procedures/BPObject.h"

inline xVar ArgValue(TValueList& args, int index)
{
    xVar value;
    args.Item(index).GetValue(value);
    return value;
}
inline QString ArgText(TValueList& args, int index) { return ArgValue(args, index).AsString(); }
inline int ArgInt(TValueList& args, int index) { return ArgValue(args, index).AsInt(); }
inline bool ArgBool(TValueList& args, int index) { return ArgValue(args, index).AsBool(); }
