// crunchstub - packs a C64 program file and has the dasm assembler build a
// self-extracting program from depack.s and the packed data.
#pragma once

// The whole program: arguments as main gets them, the exit status back.
int crunchstub_run(int argc, char **argv);
