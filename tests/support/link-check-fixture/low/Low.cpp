/*
 * Defines low(), which returns 1 and is called from every other fixture file.
 */
#include "Low.h"

int low() {
    return 1;
}
