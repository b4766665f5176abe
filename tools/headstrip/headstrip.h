// headstrip: writes a file without its first bytes, by default the two-byte
// load address of a C64 program file.
#pragma once

enum headstrip_amountresult { HEADSTRIP_AMOUNT_OK, HEADSTRIP_AMOUNT_NEGATIVE };

// Reads the amount argument like a decimal number at its start; without a
// number the amount stays as it was (the default 2).
headstrip_amountresult headstrip_parseamount(const char *text, unsigned long long *amount);

// The whole program: arguments as main gets them, the exit status back.
int headstrip_run(int argc, char **argv);
