#include "RunProgram.h"

int main(int argc, char** argv)
{
    corvane::ProgramOptions options;
    options.demo = true;
    return corvane::runProgram(argc, argv, options);
}
