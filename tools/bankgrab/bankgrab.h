// bankgrab: cuts one 16 KB video bank out of a C64 memory dump and stamps a
// colour into its sprite slots.
#pragma once

#include <array>
#include <cstdio>

enum {
    BANKGRAB_BANKSIZE = 16384,
    BANKGRAB_SLOTSIZE = 64,       // 63 bitmap bytes and one colour byte
    BANKGRAB_STAMPEDSLOTS = 255,  // the last slot of the bank keeps what was read
};

using bankgrab_bank = std::array<unsigned char, BANKGRAB_BANKSIZE>;

// Reads a decimal number (optional sign, then digits, nothing else) modulo
// the power of two `modulus`. False for anything else.
bool bankgrab_parsenumber(const char *text, unsigned modulus, unsigned *value);

// Offset of a bank in the dump: bank 3 at the start, bank 0 at the end;
// other numbers fold onto these four.
long bankgrab_offset(unsigned bank);

// Reads the bank from a dump stream, which may be a pipe: the bytes before
// it are read and dropped, and a dump that ends early leaves the rest zero.
// False on a read error.
bool bankgrab_read(std::FILE *dump, unsigned bank, bankgrab_bank &data);

// Sets the colour byte of every slot but the last.
void bankgrab_stamp(bankgrab_bank &data, unsigned color);

// The whole program: arguments as main gets them, the exit status back.
int bankgrab_run(int argc, char **argv);
