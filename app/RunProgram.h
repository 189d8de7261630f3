#pragma once
// The whole program: the application, the serial line (real or simulated) and the windows.

// Runs until the program ends; returns the exit status. demo: against a simulated monitor.
int runProgram(int argc, char** argv, bool demo);
