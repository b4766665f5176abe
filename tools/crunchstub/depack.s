; depack.s - self-extracting C64 program around a packed stream.
;
; crunchstub writes packed.bin and assembles this file with
;   dasm depack.s -o<out> -v3 -p3 -DPACKLEN=$.. -DLOADADR=$.. -DSTARTADR=$..
; The result loads at $0801 and starts with RUN (a SYS line). It unpacks the
; stream to LOADADR, restores the memory configuration ($01 = $37) and the
; interrupt flag, and jumps to STARTADR.
;
; Memory the depacker itself uses while it runs:
;   $0002          flag byte of the group being unpacked
;   $0100-$01xx    the unpacking loop (CORELEN bytes, about 150) and a few
;                  bytes of stack below the caller's stack pointer
;   top of memory  when the program would overrun its own packed data, the
;                  data are first moved to end at $FFFF, and the program must
;                  then end at least the safety gap below it (see README)
; Everything from $0200 up may be covered by the unpacked program, the BASIC
; line, this code and the packed data as loaded included. A program that
; cannot be unpacked safely is not touched: the depacker returns to BASIC
; with ?OUT OF MEMORY before it writes anything.
;
; The packed stream: groups of a flag byte (bit 0 first; 1 = copy) and up to
; eight items; a literal is one byte, a copy is offset O and length L and
; repeats L bytes from 256 - O bytes back. The stream ends with the data.

        processor 6502

FLAGS   = $02                   ; flag shift register while unpacking
CORE    = $0100                 ; where the unpacking loop runs
PACKED  = $0810                 ; packed stream as loaded
PEND    = PACKED + PACKLEN      ; one past its last byte
TOP     = $10000 - PACKLEN      ; where it moves when it must

; The input is read as base + Y, Y running up to a page end; the base is
; chosen so that the stream ends exactly where Y wraps. Then the end test
; costs nothing per item: it is made once per 256 bytes, on the wrap.
NPAGES  = [PACKLEN + 255] / 256
YSTART  = NPAGES * 256 - PACKLEN
INPLACE = PEND - NPAGES * 256   ; base when unpacking from where it loaded
INTOP   = $10000 - NPAGES * 256 ; base when unpacking from the top
ENDPL   = [PEND / 256] & $ff    ; base high byte at the end, in place
ENDTOP  = 0                     ;  ... from the top

;---------------------------------------------------------------------------
; BASIC line: 10 SYS2061
;---------------------------------------------------------------------------

        org $0801
        dc.w basend
        dc.w 10
        dc.b $9e, "2061", 0
basend  dc.w 0
        jmp start               ; $080d

packed
        incbin "packed.bin"
        if packed != PACKED
        echo "depack.s: the packed data must start at", PACKED
        err
        endif
        if PEND > $10000
        echo "depack.s: the packed data do not fit below $10000"
        err
        endif
        if . - packed != PACKLEN
        echo "depack.s: packed.bin is not PACKLEN bytes long"
        err
        endif

;---------------------------------------------------------------------------
; Start: choose where to unpack from, copy the loop to CORE, run it.
;---------------------------------------------------------------------------

start
        if PACKLEN == 0
        jmp STARTADR
        else

        php
        sei
        lda #$34                ; all RAM
        sta $01

        if PEND > LOADADR
        jsr measure             ; does the program overrun its packed data?
        bcc inplace
        bne tooclose
        jsr copycore
        ; unpack from the top: point the loop's input there
        lda #<INTOP
        sta d_f+1
        sta d_i1+1
        sta d_i2+1
        sta d_i3+1
        lda #>INTOP
        sta d_f+2
        sta d_i1+2
        sta d_i2+2
        sta d_i3+2
        lda #ENDTOP
        sta d_end+1
        jmp c_move

tooclose
        lda #$37
        sta $01
        plp
        ldx #$10                ; ?OUT OF MEMORY ERROR
        jmp ($0300)
        endif

inplace
        jsr copycore
        jmp c_unpack

copycore
        ldx #CORELEN
.copy   lda coresrc-1,x
        sta.w CORE-1,x
        dex
        bne .copy
        rts

;---------------------------------------------------------------------------
; measure: walks the stream and finds the largest value, over every byte
; written, of (bytes written so far + packed bytes not yet read). Unpacking
; from a place whose end lies at least that far above LOADADR never writes
; over a packed byte before it is read.
; Returns C=0: unpack in place; C=1, Z=1: from the top; C=1, Z=0: no room.
;---------------------------------------------------------------------------

        if PEND > LOADADR
measure
        ldy #YSTART
        ; cur = written + unread: PACKLEN at the start; max starts at the
        ; value before the first literal (PACKLEN - 1 after its flag byte).
        lda #<PACKLEN
        sta cur
        lda #>PACKLEN
        sta cur+1
        lda #<[PACKLEN - 1]
        sta most
        lda #>[PACKLEN - 1]
        sta most+1
m_group
        lda cur                 ; a flag byte read: cur - 1
        bne .nb
        dec cur+1
.nb     dec cur
m_f     lda INPLACE,y
        iny
        bne .ok
        jsr m_wrap
        beq m_done
.ok     sec
        ror
        bcs m_copy
m_lit   iny
        beq m_litw
m_next  lsr
        beq m_group
        bcc m_lit
m_copy  sta m_flags
        iny                     ; the offset
        bne .ok2
        jsr m_wrap
        beq m_done
.ok2    lda cur                 ; cur + L - 2
        sec
        sbc #2
        bcs .nb2
        dec cur+1
.nb2    clc
m_l     adc INPLACE,y
        sta cur
        bcc .nc
        inc cur+1
        beq m_over              ; past 64 KB: can never fit
.nc     lda most                ; most = max(most, cur)
        cmp cur
        lda most+1
        sbc cur+1
        bcs .keep
        lda cur
        sta most
        lda cur+1
        sta most+1
.keep   lda m_flags
        iny
        bne m_next
        jsr m_wrap
        bne m_next
        beq m_done
m_litw  jsr m_wrap
        bne m_next
m_done
        ; end = LOADADR + most must not pass the end of the packed data
        clc
        lda most
        adc #<LOADADR
        sta most
        lda most+1
        adc #>LOADADR
        bcs .big
        sta most+1
        if PEND < $10000
        lda #<PEND              ; C = 1 when PEND >= end
        cmp most
        lda #>PEND
        sbc most+1
        bcs .inpl
        endif
        sec                     ; from the top
        lda #0
        rts
.inpl   clc
        rts
.big    ora most                ; exactly $10000 still fits
        bne m_over
        sec
        rts
m_over  lda #1
        sec
        rts

m_wrap                          ; next input page; Z=1 at the end
        inc m_f+2
        inc m_l+2
        ldx m_f+2
        cpx #ENDPL
        rts

cur     dc.w 0
most    dc.w 0
m_flags dc.b 0
        endif

;---------------------------------------------------------------------------
; The core, run at CORE: move the packed data up if asked, then unpack.
;---------------------------------------------------------------------------

coresrc
        rorg CORE

; Move PACKLEN bytes from PACKED up to TOP, highest byte first (the two
; areas may overlap). Whole pages first, then the rest at the bottom.
NFULL   = PACKLEN / 256
NREST   = PACKLEN & 255
c_move
        if NFULL > 0
        ldx #NFULL
mv_page
mv_s0   lda PEND - 1            ; offset 255 of the page
mv_d0   sta $ffff
        ldy #255
mv_s1   lda PEND - 257,y        ; offsets 254..0
mv_d1   sta $10000 - 257,y
        dey
        bne mv_s1
        dec mv_s0+2
        dec mv_d0+2
        dec mv_s1+2
        dec mv_d1+2
        dex
        bne mv_page
        endif
        if NREST > 0
        ldy #NREST
mv_r    lda PACKED - 1,y
        sta TOP - 1,y
        dey
        bne mv_r
        endif

; Unpack. X is the low byte of the output address, Y that of the input
; (base + Y); the high bytes live in the operands below and move on when
; X or Y wraps.
c_unpack
        ldx #<LOADADR
        ldy #YSTART
d_group
d_f     lda INPLACE,y           ; flag byte
        iny
        beq d_fwrap
d_fok   sec                     ; a stop bit behind the eight flags
        ror
        sta FLAGS
        bcs d_copy
d_lit
d_i1    lda INPLACE,y
d_o1    sta.w [LOADADR & $ff00],x
        inx
        beq d_owrap1
d_lnext iny
        beq d_iwrap1
d_next  lsr FLAGS
        beq d_group
        bcc d_lit
d_copy
d_i2    lda INPLACE,y           ; offset: source is 256 - O back
        sta d_cs+1
        iny
        beq d_iwrap2
d_len
d_i3    lda INPLACE,y           ; length
        sty d_ys+1
        tay
d_cs    lda.w [[LOADADR & $ff00] - 256] & $ffff,x
d_o2    sta.w [LOADADR & $ff00],x
        inx
        beq d_owrap2
d_cnext dey
        bne d_cs
d_ys    ldy #0
        iny
        bne d_next
d_iwrap1
        jsr d_inc
        bne d_next
d_done
        lda #$37                ; BASIC, I/O and KERNAL back in
        sta $01
        plp                     ; interrupt flag as it was
        jmp STARTADR

d_fwrap sta FLAGS
        jsr d_inc
        beq d_done
        lda FLAGS
        jmp d_fok
d_iwrap2
        jsr d_inc
        beq d_done              ; cut off: never made by the packer
        jmp d_len
d_owrap1
        jsr d_oinc
        jmp d_lnext
d_owrap2
        jsr d_oinc
        jmp d_cnext

d_inc                           ; next input page; Z=1 at the end
        inc d_f+2
        inc d_i1+2
        inc d_i2+2
        inc d_i3+2
        lda d_f+2
d_end   cmp #ENDPL
        rts
d_oinc                          ; next output page
        inc d_o1+2
        inc d_o2+2
        inc d_cs+2
        rts

        rend
coreend
CORELEN = coreend - coresrc
        if CORELEN > 200
        echo "depack.s: the core is too long:", CORELEN
        err
        endif
        endif                   ; PACKLEN > 0
