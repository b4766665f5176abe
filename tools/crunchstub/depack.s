; depack.s - self-extracting C64 program around a packed stream.
;
; crunchstub writes packed.bin and assembles this file with
;   dasm depack.s -o<out> -v3 -p3 -DPACKLEN=$.. -DLOADADR=$.. -DSTARTADR=$..
; The result loads at $0801 and starts with RUN (a SYS line). It unpacks the
; stream to LOADADR, restores the memory configuration ($01 = $37) and the
; interrupt flag, and jumps to STARTADR.
;
; Layout as loaded: BASIC line, start code, the unpacking loop, the rescue
; code (page steps, copy check, mover), then the packed data: everything
; before the data is room the output may fill before it reaches them.
; Memory the depacker itself uses while it runs:
;   $0002          flag byte of the group being unpacked
;   $0100-$01xx    the unpacking loop (CORELEN bytes) and a few bytes of
;                  stack below the caller's stack pointer
;   TOP-$FFxx      the rescue code, unless the program lies above the packed
;                  data (then it runs where it was loaded); below TOP, the
;                  data not read yet when the output would overrun them
; Everything from $0200 up may be covered by the unpacked program, the BASIC
; line, this code and the packed data as loaded included.
;
; Unpacking reads the data where they were loaded, as long as it can. A
; literal never catches up with the unread data (one byte read, one
; written); a copy is checked before it writes, when the output is near
; the unread data. The first copy that would overwrite an unread byte moves
; the unread rest to the top of memory and unpacking goes on there; a second
; one means the program does not fit: ?OUT OF MEMORY.
;
; The packed stream: groups of a flag byte (bit 0 first; 1 = copy) and up to
; eight items; a literal is one byte, a copy is offset O and length L and
; repeats L bytes from 256 - O bytes back. The stream ends with the data.

        processor 6502

FLAGS   = $02                   ; flag shift register while unpacking
CORE    = $0100                 ; where the unpacking loop runs
TOP     = $fe00                 ; moved data end here, the rescue code above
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
; Start ($080d): interrupts off, all RAM, the loop to CORE, then unpack in
; place, or first move all data up when the program starts inside them.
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
        ldx #CORELEN
.copy   lda coresrc-1,x
        sta.w CORE-1,x
        dex
        bne .copy
        lda #ABOVE
        beq .top
        ; The program lies above the packed data: the rescue code runs
        ; where it is, and no copy is ever checked.
        lda #<t_len
        sta IP_FARSTA+1
        lda #>t_len
        sta IP_FARSTA+2
        bne .go
.top    lda #NOFIT
        bne .oom
        ; Else the output will cover this code: it runs from TOP.
        ldx #IMGLEN - 256
.c2     lda imgsrc+255,x
        sta TOP+255,x
        dex
        bne .c2
.c1     lda imgsrc,x            ; X = 0: the first 256 bytes
        sta TOP,x
        inx
        bne .c1
        lda #<d_inc
        sta c_inc+1
        lda #>d_inc
        sta c_inc+2
        lda #<d_oinc
        sta c_oinc+1
        lda #>d_oinc
        sta c_oinc+2
        lda #<NEAR
        sta d_chk+1
        lda #>NEAR
        sta d_chk+2
        lda #<d_far
        sta .far+1
        lda #>d_far
        sta .far+2
        lda #MOVEFIRST
        beq .go
        jsr MOVE                ; the program starts inside the data
.go
.far    jsr IP_FAR
        ldx #<LOADADR
        ldy #YSTART
        jmp d_group
.oom    lda #$37                ; the program would start inside the moved
        sta $01                 ; data: it cannot fit, nothing is touched
        plp
        ldx #$10                ; ?OUT OF MEMORY ERROR
        jmp ($0300)

;---------------------------------------------------------------------------
; The unpacking loop, run at CORE. X is the low byte of the output address,
; Y that of the input (base + Y); the high bytes live in the operands and
; move on when X or Y wraps. The input base is chosen so that the stream
; ends exactly where Y wraps: the end test is made once per 256 bytes.
;---------------------------------------------------------------------------

coresrc
        rorg CORE

; Flag byte 0: eight literals in a row, copied unrolled when they lie in
; this input page (else the stream may end within them: the normal way).
d_zero  iny
        beq d_zwrap
        cpy #$f9                ; C = 0 from here on
        bcs d_zslow
d_l0    lda INPLACE,y
d_s0    sta.w OUTPAGE,x
d_l1    lda INPLACE+1,y
d_s1    sta.w OUTPAGE+1,x
d_l2    lda INPLACE+2,y
d_s2    sta.w OUTPAGE+2,x
d_l3    lda INPLACE+3,y
d_s3    sta.w OUTPAGE+3,x
d_l4    lda INPLACE+4,y
d_s4    sta.w OUTPAGE+4,x
d_l5    lda INPLACE+5,y
d_s5    sta.w OUTPAGE+5,x
d_l6    lda INPLACE+6,y
d_s6    sta.w OUTPAGE+6,x
d_l7    lda INPLACE+7,y
d_s7    sta.w OUTPAGE+7,x
        txa
        adc #8
        tax
        bcs d_fowrap
d_fy    tya
        adc #8
        tay
        bne d_group
        jsr c_inc
        bne d_group
        beq d_done
d_fowrap
        jsr c_oinc
        clc
        bcc d_fy
d_zwrap jsr c_inc
        beq d_done              ; cut off: never made by the packer
d_zslow lda #0
        beq d_fok

d_next  lsr FLAGS
        bcs d_cpe
d_lit
d_i1    lda INPLACE,y
d_o1    sta.w OUTPAGE,x
        inx
        beq d_owrap1
d_lnext iny
        bne d_next
        jsr c_inc
        bne d_next
        beq d_done
d_cpe   bne d_copy              ; a copy, or only the stop bit was left
d_group
d_f     lda INPLACE,y           ; flag byte
        beq d_zero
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
d_chk   bit FULL                ; jmp to the check while the data are near
d_cok   sty d_ys+1
d_cok2  tay
d_cs    lda.w [OUTPAGE - 256] & $ffff,x
d_o2    sta.w OUTPAGE,x
        inx
        beq d_owrap2
d_cnext dey
        bne d_cs
d_ys    ldy #0
        iny
        bne d_next
        jsr c_inc
        bne d_next
d_done
        lda #$37                ; BASIC, I/O and KERNAL back in
        sta $01
        plp                     ; interrupt flag as it was
        jmp STARTADR

d_fwrap sta FLAGS
        jsr c_inc
        beq d_done
        lda FLAGS
        bne d_fok
d_iwrap2
        jsr c_inc
        beq d_done              ; cut off: never made by the packer
        bne d_len
d_owrap1
        jsr c_oinc
        jmp d_lnext
d_owrap2
        jsr c_oinc
        jmp d_cnext

c_inc   jmp IP_INC              ; next input page (Z = 1 at the end)
c_oinc  jmp IP_OINC              ; next output page
; Once the last copy is found to run past the end of the data (maybe over
; the rescue code at TOP), the page steps are these:
f_last  inc d_o2+2
        inc d_cs+2
f_end   lda #0
        rts
p_end   dc.b ENDPL              ; input base high byte at the end
t_len   dc.b 0
p_room  dc.b 0                  ; see NEAR
t_in    dc.w 0                  ; also X and Y while the data move
t_out   dc.w 0
t_x     = t_in
t_y     = t_in+1

        rend
coreend
CORELEN = coreend - coresrc

;---------------------------------------------------------------------------
; The rescue code: page steps, the copy check and the mover. Runs from TOP
; (copied there at the start), or where it was loaded when the program lies
; above the packed data. Output never reaches it before the last copy has
; been checked: the output stays below the unread data, and this code lies
; above them. Only relative branches in what runs where it was loaded.
;---------------------------------------------------------------------------

imgsrc
        rorg TOP

; The copy check. A = L, X = output low byte, Y = index of the length byte.
; Unread data begin at in = base + Y + 1; the copy may write out..out+L-1.
; p_room is a lower bound of in - out + 2 as the last check left it (flag
; bytes read since only make more room): while L fits in it, no more is
; needed. Else the exact check, which sets p_room anew.
NEAR    sta t_len
        eor #$ff
        sec
        adc p_room              ; room - L, C = room >= L
        bcc FULL2
        adc #1                  ; C = 1: room - L + 2
        sta p_room
        lda t_len
        jmp d_cok
FULL    sta t_len
FULL2   sty d_ys+1
        txa
        clc
        adc t_len
        sta t_out               ; out + L
        lda d_o2+2
        adc #0
        bcs f_conf              ; past $ffff
        sta t_out+1
        tya
        sec
        adc d_i3+1
        tay                     ; in, low byte
        lda d_i3+2
        adc #0
        sta t_in+1
        tya
        sec
        sbc t_out
        tay
        lda t_in+1
        sbc t_out+1             ; in - out - L
        bcc f_conf
        bne .big
        cpy #$fe
        bcs .big
        iny
        iny
        sty p_room
        bcc f_ok                ; always
.big    lda #$ff
        sta p_room
f_ok    lda t_len
        jmp d_cok2
f_conf  ldy d_ys+1
        cpy #$ff                ; the length was the last byte: nothing unread
        bne .real
        lda d_i3+2
        clc
        adc #1
        cmp p_end
        bne .real
        lda #<f_last            ; the last copy may run over this code:
        sta c_oinc+1            ; finish without it
        lda #<f_end
        sta c_inc+1
        lda #>f_end
        sta c_oinc+2
        sta c_inc+2
        bne f_ok
.real   lda p_end
        cmp #>TOP
        beq f_oom               ; moved already: no room left
        stx t_x
        sty t_y
        jsr MOVE
        jmp FULL                ; and check again
f_oom   lda #$37
        sta $01
        plp
        ldx #$10                ; ?OUT OF MEMORY ERROR
        jmp ($0300)

d_oinc                          ; next output page
        inc d_o1+2
        inc d_o2+2
        inc d_cs+2
        inc d_s0+2
        inc d_s1+2
        inc d_s2+2
        inc d_s3+2
        inc d_s4+2
        inc d_s5+2
        inc d_s6+2
        inc d_s7+2
        bne d_far               ; always
d_inc                           ; next input page; Z=1 at the end
        inc d_f+2
        inc d_i1+2
        inc d_i2+2
        inc d_i3+2
        inc d_l0+2
        inc d_l1+2
        inc d_l2+2
        inc d_l3+2
        inc d_l4+2
        inc d_l5+2
        inc d_l6+2
        inc d_l7+2
; Copies need the check only while the unread data begin less than two
; pages above the output page (a copy writes at most 255 bytes past the
; output address).
d_far   lda d_i3+2
        sec
        sbc d_o2+2
        cmp #2
        bcc .near
        cmp #$ff                ; -1: the base's low byte lies above X
        lda #$2c                ; bit: no check
        bcc .set
.near   lda #0                  ; room unknown: check exactly first
        sta p_room
        lda #$4c                ; jmp: check
.set
FARSTA  sta d_chk
        lda d_f+2
        cmp p_end
        rts

; Moves the unread data up by DIST, whole pages, highest first, from the
; last page down to the current one (bytes below the read position move
; too: DIST is at least a page, so they land above it, where nothing lives).
; Returns with A, X and Y as the check had them.
MOVE    lda #>[PEND - 256]
        sec
        sbc d_i3+2
        tax                     ; pages above the current one
m_page  ldy #$f8
m_l     lda PEND - 256 + 7,y
        sta TOP - 256 + 7,y
        lda PEND - 256 + 6,y
        sta TOP - 256 + 6,y
        lda PEND - 256 + 5,y
        sta TOP - 256 + 5,y
        lda PEND - 256 + 4,y
        sta TOP - 256 + 4,y
        lda PEND - 256 + 3,y
        sta TOP - 256 + 3,y
        lda PEND - 256 + 2,y
        sta TOP - 256 + 2,y
        lda PEND - 256 + 1,y
        sta TOP - 256 + 1,y
        lda PEND - 256,y
        sta TOP - 256,y
        tya
        sec
        sbc #8
        tay
        bcs m_l
        ; all 16 operands a page down
        dec m_l+2
        dec m_l+5
        dec m_l+8
        dec m_l+11
        dec m_l+14
        dec m_l+17
        dec m_l+20
        dec m_l+23
        dec m_l+26
        dec m_l+29
        dec m_l+32
        dec m_l+35
        dec m_l+38
        dec m_l+41
        dec m_l+44
        dec m_l+47
        dex
        cpx #$ff
        bne m_page
        ; the input operands follow the data
        ldx #11
.rb     ldy intab,x
        clc
        lda CORE,y
        adc #<DIST
        sta CORE,y
        lda CORE+1,y
        adc #>DIST
        sta CORE+1,y
        dex
        bpl .rb
        lda #>TOP
        sta p_end
        jsr d_far
        ldx t_x
        ldy t_y
        lda t_len
        rts

intab   dc.b d_f+1-CORE, d_i1+1-CORE, d_i2+1-CORE, d_i3+1-CORE
        dc.b d_l0+1-CORE, d_l1+1-CORE, d_l2+1-CORE, d_l3+1-CORE
        dc.b d_l4+1-CORE, d_l5+1-CORE, d_l6+1-CORE, d_l7+1-CORE

        rend
        rend
imgend
IMGLEN  = imgend - imgsrc
IP_INC  = imgsrc + [d_inc - TOP]  ; where they were loaded
IP_OINC = imgsrc + [d_oinc - TOP]
IP_FAR  = imgsrc + [d_far - TOP]
IP_FARSTA = imgsrc + [FARSTA - TOP]

;---------------------------------------------------------------------------
; The packed data
;---------------------------------------------------------------------------

packed
        incbin "packed.bin"

PACKED  = packed                ; packed stream as loaded
PEND    = PACKED + PACKLEN      ; one past its last byte
NPAGES  = [PACKLEN + 255] / 256
YSTART  = NPAGES * 256 - PACKLEN
INPLACE = PEND - NPAGES * 256   ; input base of the first page
ENDPL   = [PEND / 256] & $ff    ; input base high byte at the end, in place
DIST    = TOP - PEND            ; how far the data move up
ABOVE   = [LOADADR >= PEND]
MOVEFIRST = [LOADADR > PACKED] && [LOADADR < PEND]
NOFIT   = [LOADADR > TOP - PACKLEN] && [ABOVE == 0]

        if . - packed != PACKLEN
        echo "depack.s: packed.bin is not PACKLEN bytes long"
        err
        endif
        if CORELEN > 230
        echo "depack.s: the loop is too long:", CORELEN
        err
        endif
        if IMGLEN <= 256 || TOP + IMGLEN > $fff4
        echo "depack.s: the rescue code must be 257 to", $fff4 - TOP, "bytes long:", IMGLEN
        err
        endif
        if PEND > TOP - 256
        echo "depack.s: the self-extracting program must end below", TOP - 256
        err
        endif
        endif                   ; PACKLEN > 0
