/*
 * Declares low(), defined in Low.cpp and included by the middle and top files.
 */
#pragma once

int low();
