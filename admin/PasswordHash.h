#pragma once
// The hash of a user's password as "CFG_USERACCS"."HASHP" keeps it: MD5 of
// the password's bytes in code page 1251, nothing added, as 32 upper-case
// hexadecimal digits.
#include "configbase/PGP.h"

class TPasswordHash : public TPGPHash {
public:
    TPasswordHash() : TPGPHash(PGPHashMD5) {}
};
