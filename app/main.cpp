/*
 * Runs the program with default options, on the real serial line.
 */
#include "RunProgram.h"

int main(int argc, char** argv) { return corvane::runProgram(argc, argv, corvane::ProgramOptions{}); }
