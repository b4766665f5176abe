; depack.s - self-extracting C64 program around a packed stream.
;
; crunchstub writes packed.bin and assembles this file with
;   dasm depack.s -o<out> -v3 -p3 -DPACKLEN=$.. -DLOADADR=$.. -DSTARTADR=$..
; The result loads at $0801 and starts with RUN (a SYS line). It unpacks the
; stream to LOADADR, restores the memory configuration ($01 = $37) and the
; interrupt flag, and jumps to STARTADR.
;
; Layout as loaded: BASIC line, start code, the unpacking loop, the rare
; paths, then the packed data. Everything before the data is room the output
; may fill before it reaches them, and every byte of code costs loading
; time, so the code is kept short.
; Memory the depacker itself uses while it runs:
;   $0002          flag byte of the group being unpacked
;   $00FB-$00FC    input pointer (low byte fixed, high byte the page)
;   $0100-$01xx    the unpacking loop (CORELEN bytes) and three bytes of
;                  stack below the caller's stack pointer
;   COLD-$FFF3     the rare paths (COLDLEN bytes): measuring the room,
;                  moving the data, giving up
;   below TOP      the packed data not read yet, when the output would
;                  overrun them where they were loaded
; Everything from $0200 up may be covered by the unpacked program, the BASIC
; line, this code and the packed data as loaded included.
;
; Unpacking reads the data where they were loaded, as long as it can. A
; literal never catches up with the unread data (one byte read, one
; written); a copy may. Every copy takes its length from a running lower
; bound of the room between the output and the unread data (flag and copy
; bytes read only add room); when the bound is used up the room is measured
; exactly. The first copy that would overwrite an unread byte (or reach
; past the end of the data) moves the unread rest up by whole pages to end
; at most at TOP, and unpacking goes on there; a second one means the
; program does not fit: ?OUT OF MEMORY.
;
; The packed stream: groups of a flag byte (bit 0 first; 1 = copy) and up to
; eight items; a literal is one byte, a copy is offset O and length L and
; repeats L bytes from 256 - O bytes back. The stream ends with the data.

        processor 6502

FLAGS   = $02                   ; flag shift register while unpacking
IP      = $fb                   ; input pointer, Y indexes it
CORE    = $0100                 ; where the unpacking loop runs
COLD    = $ff78                 ; where the rare paths run, up to $fff3
TOP     = $ff00                 ; moved data end at most here
OUTPAGE = LOADADR & $ff00       ; output base: low byte in X

;---------------------------------------------------------------------------
; BASIC line: 10 SYS2061
;---------------------------------------------------------------------------

        org $0801
        dc.w basend
        dc.w 10
        dc.b $9e, "2061", 0
basend  dc.w 0

;---------------------------------------------------------------------------
; Start ($080d): interrupts off, all RAM, the loop to CORE, then unpack.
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
        ldx #COPYLEN
.copy   lda coresrc-1,x
        sta.w CORE-1,x
        lda coldsrc-1,x
        sta COLDDST-1,x
        dex
        bne .copy
        lda #<INPLACE
        sta IP
        lda #>INPLACE
        sta IP+1
        jsr STARTMOVE           ; MOVE when the program starts inside the data
        ldx #<LOADADR
        ldy #YSTART
        jmp STARTLOOP           ; d_oom when it cannot fit even then

;---------------------------------------------------------------------------
; The unpacking loop, run at CORE. X is the low byte of the output address
; (the high byte lives in the operands), Y indexes the input pointer. The
; pointer's low byte is chosen so that the stream ends exactly where Y
; wraps: the end test is made once per 256 bytes.
;---------------------------------------------------------------------------

coresrc
        rorg CORE

d_next  lsr FLAGS
        bcs d_cpe
d_lit   lda (IP),y
d_o1    sta.w OUTPAGE,x
        inx
        beq d_ow1
d_ln    iny
        bne d_next
        jsr d_inc
        bne d_next
        beq d_done
d_ow1   jsr d_oinc
        bne d_ln                ; always
d_cpe   bne d_copy              ; a copy, or only the stop bit was left
d_group lda (IP),y              ; flag byte (never the last byte)
        iny
        bne d_fok
        jsr d_inc
d_fok   sec                     ; a stop bit behind the eight flags
        ror
        sta FLAGS
        bcc d_lit
d_copy  lda (IP),y              ; offset: source is 256 - O back (C = 1);
                                ; never the last byte either
        sta d_cs+1
        iny
        bne d_len
        jsr d_inc               ; keeps C = 1
d_len   lda (IP),y              ; length
        sty d_ys+1
        tay
        eor #$ff
d_rm    adc #ROOM0              ; room - L; C = 1: room left
        dc.b $90, NEARBR        ; bcc d_nr (to the next instruction when
d_nb    sta d_rm+1              ; the program lies above the data)
d_cs    lda.w [OUTPAGE - 256] & $ffff,x
d_o2    sta.w OUTPAGE,x
        inx
        beq d_ow2
d_cn    dey
        bne d_cs
d_ys    ldy #0
        iny
        bne d_next
        jsr d_inc
        bne d_next
d_done  lda #$37                ; BASIC, I/O and KERNAL back in
        sta $01
        plp                     ; interrupt and decimal flag as they were
        jmp STARTADR
d_ow2   jsr d_oinc
        bne d_cn                ; always
d_nr    jmp d_near

d_inc   inc IP+1                ; next input page; Z = 1 at the end
        dec d_pages
        rts
d_oinc  inc d_o1+2              ; next output page; Z = 0
        inc d_o2+2
        inc d_cs+2
d_orts  rts
d_pages dc.b NPAGES             ; input pages left, the current one included

        rend
coreend

;---------------------------------------------------------------------------
; The rare paths, run at COLD: measuring the room, moving the data, and
; giving up. The output reaches them only once every packed byte is read.
;---------------------------------------------------------------------------

coldsrc
        rorg COLD

; The room bound is used up: measure it. Y = L, X = output low byte; the
; unread data begin after the length byte.
d_near  sty d_rl+1
        stx d_rx+1
        lda d_ys+1
        sec
        adc IP
        tay                     ; first unread byte, low
        lda IP+1
        adc #0
        sta d_uh+1
        tya
        sec
d_rx    sbc #0
        tay                     ; room, low
d_uh    lda #0
        sbc d_o2+2              ; room, high
        bcc d_conf              ; the output is past the unread data
        beq d_lo
        ldy #$ff                ; a lower bound is enough
d_lo    tya
d_rl    sbc #0                  ; room - L
        bcc d_conf
        sta d_rm+1
        ldy d_rl+1
        jmp d_cs
; The copy would overwrite unread data: move them, once.
d_conf  lda #MOVEFIRST          ; 1 once moved
        bne d_oom
        inc d_conf+1
        jsr MOVE
        ldy d_rl+1
        jmp d_near
d_oom   lda #$37                ; no room left: ?OUT OF MEMORY
        sta $01
        plp
        ldx #$10
        jmp ($0300)

; Moves the input pages left (the current one and all above it) up by DIST
; bytes, whole pages, highest first (so that no page is overwritten before
; it is copied); bytes of the current page already read move too.
; Returns with Y = 0, X kept.
MOVE    ldy #0
        lda IP+1
        clc
        adc d_pages
        sta m_ld+2              ; one page above the last
        adc #>DIST
        sta m_st+2
m_pg    dec m_ld+2
        dec m_st+2
m_ld    lda.w INPLACE,y
m_st    sta.w INPLACE,y
        iny
        bne m_ld
        lda m_ld+2
        cmp IP+1
        bne m_pg
        lda m_st+2              ; the current page, moved
        sta IP+1
        rts

        rend
coldend
CORELEN = coreend - coresrc
COLDLEN = coldend - coldsrc
COPYLEN = [CORELEN > COLDLEN] * CORELEN + [CORELEN <= COLDLEN] * COLDLEN
        endif                   ; PACKLEN > 0

;---------------------------------------------------------------------------
; The packed data
;---------------------------------------------------------------------------

packed
        incbin "packed.bin"

PACKED  = packed                ; packed stream as loaded
PEND    = PACKED + PACKLEN      ; one past its last byte
NPAGES  = [PACKLEN + 255] / 256
YSTART  = NPAGES * 256 - PACKLEN
INPLACE = PEND - NPAGES * 256   ; input pointer of the first page
DIST    = [[TOP - PEND] / 256] * 256 ; how far the data move up
ABOVE   = [LOADADR >= PEND]
CHECK   = [ABOVE == 0]
MOVEFIRST = [LOADADR > PACKED] && [LOADADR < PEND]
NOFIT   = MOVEFIRST && [LOADADR > PACKED + DIST]
GAP0    = PACKED - LOADADR      ; room for the first copy when in place
ROOM0   = [GAP0 > 255] * 255 + [GAP0 >= 0] * [GAP0 <= 255] * GAP0
NEARBR  = CHECK * [d_nr - d_nb]
STARTMOVE = MOVEFIRST * [NOFIT == 0] * [MOVE - d_orts] + d_orts
STARTLOOP = NOFIT * [coldsrc + d_oom - COLD - d_group] + d_group
COLDDST = NOFIT * [coldsrc - COLD] + COLD ; refusing: d_oom runs where loaded

        if . - packed != PACKLEN
        echo "depack.s: packed.bin is not PACKLEN bytes long"
        err
        endif
        if PACKLEN > 0
        if CORELEN > 160 || COLD + COLDLEN > $fff4
        echo "depack.s: the code is too long:", CORELEN, COLDLEN
        err
        endif
        endif
        if PEND > TOP - 256
        echo "depack.s: the self-extracting program must end below", TOP - 256
        err
        endif
