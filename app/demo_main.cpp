/*
 * Runs the command line with a simulated monitor as the serial line.
 */
#include "CommandLine.h"

int main(int argc, char** argv) { return corvane::runFromCommandLine(argc, argv, true); }
