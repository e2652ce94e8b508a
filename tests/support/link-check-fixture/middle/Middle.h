/*
 * The inline middle() returns low() + 1, so every caller also needs low() defined.
 */
#pragma once

#include "low/Low.h"

inline int middle() {
    return low() + 1;
}
