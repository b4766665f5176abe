#!/bin/sh
# Makes the real files several seed corpora start from, into the folder $1:
#   hello.prg   a C64 program built by cc65 from a small C source
#   tiny.prg    a few bytes of machine code assembled by cc65's ca65
#   seed.ppm    a colour picture made by netpbm
set -e
out=$1
mkdir -p "$out"
cd "$out"
cat > hello.c <<'SRC'
#include <stdio.h>
static const char words[] = "SEED SEED SEED SEED PATTERN PATTERN";
int main(void)
{
    unsigned char i;
    for (i = 0; i < 10; ++i) printf("%s %d\n", words, i);
    return 0;
}
SRC
cl65 -t c64 -O -o hello.prg hello.c
cat > tiny.s <<'SRC'
        .org $c000
        .byte $00, $c0          ; load address
        ldx #0
loop:   lda msg,x
        beq done
        sta $0400,x
        inx
        bne loop
done:   rts
msg:    .byte "SEEDSEEDSEED", 0
SRC
cl65 -t none -o tiny.prg tiny.s
ppmmake rgb:20/a0/40 48 42 > base.ppm
ppmpat -gingham2 -color rgb:ff/00/00,rgb:00/00/ff 48 42 > seed.ppm 2>/dev/null || cp base.ppm seed.ppm
