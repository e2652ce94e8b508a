/*
 * The inline lowest() returns low() - 1, which is 0, and gives Top.cpp another path to Low.h.
 */
#pragma once

#include "low/Low.h"

inline int lowest() {
    return low() - 1;
}
