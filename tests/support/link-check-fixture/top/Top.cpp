/*
 * main returns middle() - low() - 1 + lowest() * 0, that is 2 - 1 - 1 + 0, so the exit status is
 * 0.
 */
#include "TopHelper.h"
#include "low/Low.h"
#include "middle/Middle.h"

int main() {
    return middle() - low() - 1 + lowest() * 0;
}
