#include "WindowProgram.h"

// The program is RunWindowProgram, shared with the start-up benchmark so that it measures
// exactly this start.
int main(int argc, char** argv) { return tindral::RunWindowProgram(argc, argv); }
