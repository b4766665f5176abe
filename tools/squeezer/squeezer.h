// squeezer - packs a C64 program file (or raw data) into the packed format.
#pragma once

// The whole program: arguments as main gets them, the exit status back.
int squeezer_run(int argc, char **argv);
