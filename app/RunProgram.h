#pragma once
// The whole program: the application, the shared module and the main window.

// Runs until the program ends; returns the exit status. demo: against a simulated monitor.
int runProgram(int argc, char** argv, bool demo);
