#pragma once

// The whole life of the program: start-up, the message loop, the exit.
int runPictavo(int& argc, char** argv);
