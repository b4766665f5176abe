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
;---------------------------------------------------------------------------
; BASIC line: 10 SYS2061
;---------------------------------------------------------------------------

        org $0801
        dc.w basend
        dc.w 10
        dc.b $9e, "2061", 0
basend  dc.w 0
        jmp start               ; $080d

        if PACKLEN > 0
;---------------------------------------------------------------------------
; The mover runs here, below the packed data, so that moving the data up
; never overwrites it. Its size is fixed, so the data start at a fixed
; address.
;---------------------------------------------------------------------------

; Move PACKLEN bytes from PACKED up to TOP, highest byte first (the two
; areas may overlap). Four pages at a time while there are four, reading
; the top page's byte first: when the move distance is at least four pages
; no byte is written before it is read (else single pages only). Then
; single pages, then the rest at the bottom.
NFULL   = PACKLEN / 256
        if TOP - PACKED >= $400
NQUADS  = NFULL / 4
        else
NQUADS  = 0                     ; too close: single pages only
        endif
NSINGLE = NFULL - NQUADS * 4
NREST   = PACKLEN & 255
mover
        ldx #NQUADS
        beq mv_single
mv_quad ldy #0
mv_q    dey
mv_a    lda PEND - $100,y
mv_ad   sta $10000 - $100,y
mv_b    lda PEND - $200,y
mv_bd   sta $10000 - $200,y
mv_c    lda PEND - $300,y
mv_cd   sta $10000 - $300,y
mv_e    lda PEND - $400,y
mv_ed   sta $10000 - $400,y
        tya
        bne mv_q
        ldy #21                 ; all eight bases four pages down
mv_dn   lda mv_a+2,y            ; (the operands are 3 bytes apart)
        sec
        sbc #4
        sta mv_a+2,y
        dey
        dey
        dey
        bpl mv_dn
        dex
        bne mv_quad
mv_single
        ldx #NSINGLE
        beq mv_rest
mv_page ldy #0
mv_p    dey
mv_s    lda PEND - NQUADS * $400 - $100,y
mv_d    sta $10000 - NQUADS * $400 - $100,y
        tya
        bne mv_p
        dec mv_s+2
        dec mv_d+2
        dex
        bne mv_page
mv_rest ldy #NREST
        beq mv_done
mv_r    lda PACKED - 1,y
        sta TOP - 1,y
        dey
        bne mv_r
mv_done jmp c_unpack

        endif

packed
        incbin "packed.bin"

; Defined here, behind the data, so that the checks below are resolved in
; the assembler's first pass.
PACKED  = packed                ; packed stream as loaded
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
        cld                     ; binary arithmetic, whatever the caller had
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
        jmp mover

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
        bne m_bits
        tya                     ; eight literals: skip the whole group
        clc
        adc #9
        tay
        bcc m_group
        jsr m_wrap
        bne m_group
        beq m_done
m_bits  iny
        bne .ok
        jsr m_wrap
        beq m_done
.ok     sec                     ; a stop bit behind the eight flags
        ror
        bcs m_copy
m_lit   iny
        beq m_litw
m_next  lsr
        bcc m_lit
        beq m_group             ; only the stop bit was left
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

; Unpack. X is the low byte of the output address, Y that of the input
; (base + Y); the high bytes live in the operands below and move on when
; X or Y wraps.
c_unpack
        ldx #<LOADADR
        ldy #YSTART
        jmp d_group
d_next  lsr FLAGS
        bcs d_cpe
d_lit
d_i1    lda INPLACE,y
d_o1    sta.w [LOADADR & $ff00],x
        inx
        beq d_owrap1
d_lnext iny
        bne d_next
        jsr d_inc
        bne d_next
        beq d_done
d_cpe   bne d_copy              ; a copy, or only the stop bit was left
d_group
d_f     lda INPLACE,y           ; flag byte
        iny
        beq d_fwrap
d_fok   sec                     ; a stop bit behind the eight flags
        ror
        sta FLAGS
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
        if CORELEN > 160
        echo "depack.s: the core is too long:", CORELEN
        err
        endif
        endif                   ; PACKLEN > 0
