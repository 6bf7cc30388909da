#include "evaluator/BuiltinFunctions.h"

// The functions themselves come with their own module; until then the list
// is empty.
TEvId* GetBuiltinFunction(int)
{
    return nullptr;
}
