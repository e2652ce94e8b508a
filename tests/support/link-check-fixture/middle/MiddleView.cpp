/*
 * shown() returns middle() + low(), so 2 + 1 gives 3; includes Low.h directly and through
 * Middle.h.
 */
#include "Middle.h"
#include "low/Low.h"

int shown() {
    return middle() + low();
}
