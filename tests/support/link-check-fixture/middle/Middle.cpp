/*
 * Defines twice(), which doubles middle(): 2 * (1 + 1) gives 4.
 */
#include "Middle.h"

int twice() {
    return 2 * middle();
}
