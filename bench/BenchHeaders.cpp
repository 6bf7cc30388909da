// The precompiled headers' own translation unit; it adds nothing to a program.
#include "BenchHeaders.h"
