// The self-extracting programs built by crunchstub, dasm and depack.s, run
// in the sim65 6502 simulator: the unpacked memory must equal the program
// byte for byte, the depacker may touch only its own memory, and it must
// stop what cannot be unpacked safely before starting it.
#include "harness.h"
#include "packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// sim65 loads nothing at or above this address.
constexpr unsigned simtop = 0xfff4;

bytes packof(const bytes& data)
{
    bytes s;
    packed::pack(data.data(), data.size(), s, nullptr);
    return s;
}

//---------------------------------------------------------------------------
// Where the packed data are read from
//---------------------------------------------------------------------------

// The unread rest of the packed data moves up by whole pages to end at most
// at top when unpacking where they were loaded would overwrite it; the
// depacker's rare paths run from cold up.
constexpr unsigned top = 0xff00;
constexpr unsigned cold = 0xff78;

// How far the packed data move up when they move.
unsigned distanceof(unsigned pend) { return (top - pend) / 256 * 256; }

enum placement { inplace, moved, nofit };

// Replays the stream the way the depacker must: reading the data where they
// were loaded until a copy would write over a byte not read yet (or over
// the end of the data from below), then from their moved place; a second
// such copy means the program does not fit.
placement placementof(const bytes& s, unsigned loadadr, unsigned packedat)
{
    const size_t n = s.size();
    const unsigned dist = distanceof(unsigned(packedat + n));
    bool up = loadadr > packedat && loadadr < packedat + n;  // starts inside them
    auto at = [&](size_t i) { return up ? packedat + dist + i : packedat + i; };
    size_t i = 0;
    unsigned long o = 0;
    auto hits = [&](unsigned long len) {
        unsigned long w = loadadr + o;
        return w < at(n) && w + len > at(i);
    };
    if (up && loadadr > at(0)) return nofit;
    while (i < n) {
        unsigned f = s[i++];
        for (int bit = 0; bit < 8 && i < n; bit++) {
            unsigned long len = 1;
            if (f & (1u << bit)) {
                len = i + 1 < n ? s[i + 1] : 0;
                i += 2;
            } else {
                i++;
            }
            if (hits(len)) {
                if (up) return nofit;
                up = true;
                if (hits(len)) return nofit;
            }
            o += len;
        }
    }
    return up ? moved : inplace;
}

//---------------------------------------------------------------------------
// Building and running a self-extracting program
//---------------------------------------------------------------------------

struct runresult {
    int status = -1;           // sim65's exit status: 0 done, 16 out of memory
    bytes before;              // memory as sim65 started
    bytes memory;              // $0000-$fff3 after the start address was reached
    unsigned char flags = 0;   // processor status at the start address
    unsigned char port = 0;    // $01 at the start address
    unsigned char sp = 0;      // stack pointer at the start address
    long cycles = 0;
    unsigned sfxend = 0;       // one past the self-extracting program as loaded
    unsigned packedat = 0;     // where its packed data start
    unsigned harness = 0;      // harness block address
    std::string log;
};

std::string hex4(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04x", v);
    return b;
}

// The test's own code: at H a report routine (the start address given to
// crunchstub) that writes the processor status, $01, the stack pointer and
// then all memory to standard output through sim65's write call and exits
// with 0; the same report, exiting with the error number in X, behind the
// BASIC error vector; at H+$80
// the start: stack, memory configuration, interrupt flag, the BASIC error
// vector, then the SYS into the self-extracting program.
std::string harnesssource(unsigned h, bool irqoff, bool decimal)
{
    std::string s =
        "        processor 6502\n"
        "        org $" + hex4(h) + "\n"
        "report  php\n"
        "        pla\n"
        "        ldy #0\n"
        "        sty code\n"
        "        beq rep\n"
        "fail    php\n"
        "        pla\n"
        "        stx code\n"
        "rep     sta status\n"
        "        lda $01\n"
        "        sta status+1\n"
        "        tsx\n"
        "        stx status+2\n"
        "        lda #<params\n"
        "        sta $f0\n"
        "        lda #>params\n"
        "        sta $f1\n"
        "        lda #<status\n"
        "        sta params\n"
        "        lda #>status\n"
        "        sta params+1\n"
        "        lda #1\n"
        "        sta params+2\n"
        "        lda #0\n"
        "        sta params+3\n"
        "        lda #3\n"
        "        ldx #0\n"
        "        jsr $fff7\n"
        "        lda #<params\n"
        "        sta $f0\n"
        "        lda #>params\n"
        "        sta $f1\n"
        "        lda #0\n"
        "        sta params\n"
        "        sta params+1\n"
        "        lda #$f4\n"
        "        ldx #$ff\n"
        "        jsr $fff7\n"
        "        lda code\n"
        "        jmp $fff9\n"
        "code    ds 1\n"
        "status  ds 3\n"
        "params  ds 4\n"
        "        org $" + hex4(h + 0x80) + "\n"
        "start   ldx #$ff\n"
        "        txs\n"
        "        lda #$37\n"
        "        sta $01\n"
        "        lda #<fail\n"
        "        sta $0300\n"
        "        lda #>fail\n"
        "        sta $0301\n" +
        std::string(irqoff ? "        sei\n" : "        cli\n") +
        std::string(decimal ? "        sed\n" : "        cld\n") +
        "        jsr $080d\n"
        "        lda #3\n"
        "        jmp $fff9\n";
    return s;
}

bool overlaps(unsigned a0, unsigned a1, unsigned b0, unsigned b1) { return a0 < b1 && b0 < a1; }

// A 256-byte block for the harness clear of everything the run may write.
unsigned harnessblock(unsigned loadadr, size_t size, size_t packlen)
{
    for (unsigned h = 0x0200; h + 0x100 <= simtop; h += 0x100) {
        if (h == 0x0300) continue;  // the BASIC error vector lives there
        if (overlaps(h, h + 0x100, loadadr, unsigned(loadadr + size))) continue;
        if (overlaps(h, h + 0x100, 0x0801, unsigned(0x0c00 + packlen + 0x200))) continue;
        if (overlaps(h, h + 0x100, unsigned(top - packlen - 0x100), 0x10000)) continue;
        return h;
    }
    return 0;
}

// DEPACK_S in the environment names another depacker source to measure
// (scripts/measure-depacker.sh); the tests then check only what every
// depacker must do: the program unpacked byte for byte and started.
const char* otherdepacker() { return std::getenv("DEPACK_S"); }
const char* depacksource() { return otherdepacker() ? otherdepacker() : DEPACK_S; }

// Packs prg with crunchstub into a self-extracting program, and runs it in
// sim65 with the harness. Leaves its files in the current folder.
runresult crunchandrun(const bytes& prg, bool irqoff = false, bool decimal = false)
{
    runresult r;
    unsigned loadadr = prg[0] | (prg[1] << 8);
    bytes stream = packof(bytes(prg.begin() + 2, prg.end()));
    r.harness = harnessblock(loadadr, prg.size() - 2, stream.size());
    if (r.harness == 0) {
        r.log = "no room for the harness";
        return r;
    }
    std::filesystem::copy_file(depacksource(), "depack.s", std::filesystem::copy_options::overwrite_existing);
    writebytes("in.prg", prg);
    int rc = runprogram({CRUNCHSTUB, "in.prg", "out.prg", hex4(r.harness)}, "crunch.txt");
    if (rc != 0) {
        r.log = "crunchstub failed: " + std::to_string(rc);
        return r;
    }
    bytes sfx = readbytes("out.prg");
    {
        std::string src = harnesssource(r.harness, irqoff, decimal);
        writebytes("harness.s", bytes(src.begin(), src.end()));
    }
    if (runprogram({"dasm", "harness.s", "-f3", "-oharness.bin"}, "dasm.txt") != 0) {
        r.log = "harness did not assemble";
        return r;
    }
    bytes harness = readbytes("harness.bin");

    // Memory image for sim65: the self-extracting program at $0801 as a
    // BASIC load puts it, and the harness.
    if (sfx.size() < 2 || sfx[0] != 0x01 || sfx[1] != 0x08) {
        r.log = "self-extracting program does not load at $0801";
        return r;
    }
    r.sfxend = unsigned(0x0801 + sfx.size() - 2);
    // The packed data close the program; they must be there byte for byte.
    r.packedat = unsigned(r.sfxend - stream.size());
    if (sfx.size() < 2 + stream.size() || !std::equal(stream.begin(), stream.end(), sfx.end() - long(stream.size()))) {
        r.log = "the packed data do not close the self-extracting program";
        return r;
    }
    bytes mem(0x10000, 0xff);  // sim65's memory before loading
    std::copy(sfx.begin() + 2, sfx.end(), mem.begin() + 0x0801);
    std::copy(harness.begin(), harness.end(), mem.begin() + r.harness);
    unsigned lo = std::min(0x0801u, r.harness);
    unsigned hi = std::max(r.sfxend, unsigned(r.harness + harness.size()));
    if (hi > simtop) {
        r.log = "image reaches sim65's call addresses";
        return r;
    }
    unsigned start = r.harness + 0x80;
    // sim65's header: magic, version 2, 6502, parameter stack pointer in
    // zero page, load address, start address.
    const unsigned char header[12] = {'s', 'i', 'm', '6', '5', 2, 0, 0xf0,
                                      (unsigned char)(lo & 255), (unsigned char)(lo >> 8),
                                      (unsigned char)(start & 255), (unsigned char)(start >> 8)};
    bytes image(sizeof header + (hi - lo));
    std::copy(header, header + sizeof header, image.begin());
    std::copy(mem.begin() + lo, mem.begin() + hi, image.begin() + sizeof header);
    writebytes("run.sim", image);

    // A cycle limit: a broken depacker must fail the test, not hang it.
    r.status = runprogram({"sim65", "-c", "-x", "50000000", "run.sim"}, "sim.txt");
    bytes out = readbytes("sim.txt");
    if (r.status == 0 || r.status == 16) {
        if (out.size() < 3 + simtop) {
            r.log = "short memory dump";
            r.status = -2;
            return r;
        }
        r.flags = out[0];
        r.port = out[1];
        r.sp = out[2];
        r.memory.assign(out.begin() + 3, out.begin() + 3 + simtop);
        out.erase(out.begin(), out.begin() + 3 + simtop);
    }
    std::string tail(out.begin(), out.end());
    r.cycles = std::atol(tail.c_str());
    r.before = mem;
    return r;
}

// Checks the state a run leaves at the start address or at BASIC's error.
void checkstate(const runresult& r, bool irqoff, bool decimal)
{
    EXPECT_EQ(r.port, 0x37) << "memory configuration not restored";
    EXPECT_EQ((r.flags & 0x04) != 0, irqoff) << "interrupt flag not restored";
    EXPECT_EQ((r.flags & 0x08) != 0, decimal) << "decimal flag not restored";
    EXPECT_EQ(r.sp, 0xfd) << "stack not balanced";
}

// Checks a finished run: program bytes, restored state, untouched memory.
void checkrun(const runresult& r, const bytes& prg, bool irqoff = false, bool decimal = false)
{
    ASSERT_EQ(r.status, 0) << r.log;
    unsigned loadadr = prg[0] | (prg[1] << 8);
    size_t n = prg.size() - 2;
    ASSERT_LE(loadadr + n, simtop) << "program reaches sim65's call addresses";
    EXPECT_TRUE(std::equal(prg.begin() + 2, prg.end(), r.memory.begin() + loadadr)) << "unpacked bytes differ";
    checkstate(r, irqoff, decimal);

    // Memory outside the program and the depacker's own may not change.
    bytes stream = packof(bytes(prg.begin() + 2, prg.end()));
    placement p = placementof(stream, loadadr, r.packedat);
    unsigned pend = unsigned(r.packedat + stream.size());
    unsigned movedfrom = r.packedat + distanceof(pend) - 0x100;
    unsigned changed = 0, first = 0;
    for (unsigned a = 0; a < simtop; a++) {
        bool allowed = (a >= 0x01 && a <= 0x02) || a == 0xf0 || a == 0xf1 || a == 0xfb || a == 0xfc ||
                       (a >= 0x0100 && a < 0x0200) || a == 0x0300 || a == 0x0301 ||
                       (a >= 0x0801 && a < r.sfxend) || (a >= r.harness && a < r.harness + 0x100) ||
                       (a >= loadadr && a < loadadr + n) || a >= cold ||
                       (p == moved && a >= movedfrom && a < top);
        if (!allowed && r.memory[a] != r.before[a]) {
            if (changed++ == 0) first = a;
        }
    }
    EXPECT_EQ(changed, 0u) << "memory changed outside the depacker's, first at $" << hex4(first);
}

bytes program(unsigned loadadr, const bytes& body)
{
    bytes p = {(unsigned char)(loadadr & 255), (unsigned char)(loadadr >> 8)};
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

bytes randombytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto& x : b) x = (unsigned char)rng();
    return b;
}

bytes runs(size_t n, size_t runlength)
{
    bytes b(n);
    for (size_t k = 0; k < n; k++) b[k] = (unsigned char)((k / runlength) * 37);
    return b;
}

// Code-like bytes: a small alphabet with short repeats.
bytes codelike(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    static const unsigned char ops[] = {0xa9, 0x8d, 0xad, 0x20, 0x60, 0xd0, 0xe8, 0xc8, 0x85, 0xa5, 0x4c};
    bytes b(n);
    for (size_t k = 0; k < n; k++)
        b[k] = (k % 3 == 0) ? ops[rng() % 11] : (k % 3 == 1 ? (unsigned char)(rng() % 48) : (unsigned char)(0x08 + rng() % 4));
    return b;
}

bytes concat(bytes a, const bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

//---------------------------------------------------------------------------
// Synthetic programs
//---------------------------------------------------------------------------

struct depackcase {
    const char* name;
    bytes prg;
    placement where;  // where the depacker must read the packed data from
    bool irqoff;      // interrupts off at the SYS
    bool decimal;     // decimal mode on at the SYS
};

TEST(Depacker, SyntheticPrograms)
{
    const depackcase cases[] = {
        {"300 equal bytes over the depacker", program(0x0801, bytes(300, 'A')), inplace, false, false},
        {"interrupts off at the start stay off", program(0x0801, bytes(300, 'A')), inplace, true, false},
        {"decimal mode at the start: unpacked in binary, restored", program(0x0801, concat(codelike(4000, 13), runs(5000, 300))), moved, false, true},
        {"one byte", program(0x1000, {0x42}), inplace, false, false},
        {"empty program", program(0x1000, {}), inplace, false, false},
        {"incompressible 8 KB over the depacker", program(0x0801, randombytes(8192, 1)), inplace, false, false},
        {"long runs, 30 KB", program(0x0801, runs(30000, 1000)), moved, false, false},
        {"code-like 20 KB at $1000", program(0x1000, codelike(20000, 2)), moved, false, false},
        {"above the packed data at $c000", program(0xc000, codelike(8000, 3)), inplace, false, false},
        {"below and over the depacker at $0400", program(0x0400, runs(10000, 100)), moved, false, false},
        {"inside the packed data at $0c00: all of them move first", program(0x0c00, codelike(12000, 5)), moved, false, false},
        {"start inside the depacker's code", program(0x0a00, concat(runs(3000, 50), randombytes(3000, 6))), moved, false, false},
        {"compressible head, incompressible tail", program(0x2000, concat(runs(20000, 400), randombytes(8000, 7))), moved, false, false},
        {"up to $fff3 from $8000", program(0x8000, runs(simtop - 0x8000, 90)), inplace, false, false},
        {"runs from $0801 to $fd00, close below the moved data", program(0x0801, runs(top - 0x200 - 0x0801, 200)), moved, false, false},
    };
    for (const depackcase& c : cases) {
        SCOPED_TRACE(c.name);
        tempfolder dir;
        bytes stream = packof(bytes(c.prg.begin() + 2, c.prg.end()));
        unsigned loadadr = c.prg[0] | (c.prg[1] << 8);
        runresult r = crunchandrun(c.prg, c.irqoff, c.decimal);
        checkrun(r, c.prg, c.irqoff, c.decimal);
        EXPECT_EQ(placementof(stream, loadadr, r.packedat), c.where) << "fixture does not test what it says";
    }
}

// The largest program of a kind that still fits, and one byte more that
// does not: the depacker must unpack the first exactly and stop the second
// with ?OUT OF MEMORY, never starting it, with $01, the interrupt flag and
// the stack as the SYS had them.
TEST(Depacker, LargestProgramThatFits)
{
    unsigned packedat;
    {
        tempfolder dir;
        packedat = crunchandrun(program(0x1000, {1})).packedat;
        ASSERT_GT(packedat, 0x0801u);
    }
    bytes body = concat(codelike(30000, 8), concat(runs(20000, 300), randombytes(14000, 9)));
    auto fits = [&](size_t n) {
        return placementof(packof(bytes(body.begin(), body.begin() + long(n))), 0x0801, packedat) != nofit;
    };
    size_t lo = 1000, hi = body.size();
    ASSERT_TRUE(fits(lo));
    ASSERT_FALSE(fits(hi));
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    {
        SCOPED_TRACE("largest that fits: " + std::to_string(lo) + " bytes");
        tempfolder dir;
        bytes prg = program(0x0801, bytes(body.begin(), body.begin() + long(lo)));
        checkrun(crunchandrun(prg), prg);
    }
    {
        SCOPED_TRACE("one byte more: " + std::to_string(hi) + " bytes");
        tempfolder dir;
        bytes prg = program(0x0801, bytes(body.begin(), body.begin() + long(hi)));
        runresult r = crunchandrun(prg, true);
        ASSERT_EQ(r.status, 16) << "expected ?OUT OF MEMORY through the BASIC error vector";
        checkstate(r, true, false);
    }
}

// The largest program of a kind unpacked where its data were loaded, and
// one byte more, whose packed data must move up first: the room the
// depacker keeps count of must be exact, neither moving too early (memory
// above the program would change) nor too late (unread data overwritten).
TEST(Depacker, LargestProgramUnpackedInPlace)
{
    unsigned packedat;
    {
        tempfolder dir;
        packedat = crunchandrun(program(0x1000, {1})).packedat;
    }
    bytes body = concat(codelike(3000, 15), runs(6000, 150));
    auto inplacefits = [&](size_t n) {
        return placementof(packof(bytes(body.begin(), body.begin() + long(n))), 0x0801, packedat) == inplace;
    };
    size_t lo = 100, hi = body.size();
    ASSERT_TRUE(inplacefits(lo));
    ASSERT_FALSE(inplacefits(hi));
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (inplacefits(mid) ? lo : hi) = mid;
    }
    for (size_t n : {lo, hi}) {
        SCOPED_TRACE(std::to_string(n) + " bytes");
        tempfolder dir;
        bytes prg = program(0x0801, bytes(body.begin(), body.begin() + long(n)));
        checkrun(crunchandrun(prg), prg);
    }
}

// The same program loaded at each edge of the depacker's choices: just
// below, at and just above the start of the packed data, and at and just
// below their end.
TEST(Depacker, LoadAddressesAroundThePackedData)
{
    bytes body = concat(codelike(6000, 14), runs(3000, 120));
    bytes stream = packof(body);
    unsigned packedat;
    {
        tempfolder dir;
        packedat = crunchandrun(program(0x1000, {1})).packedat;
    }
    unsigned pend = unsigned(packedat + stream.size());
    const unsigned loads[] = {0x0801, packedat - 1, packedat, packedat + 1, pend - 1, pend};
    for (unsigned load : loads) {
        SCOPED_TRACE("load address $" + hex4(load));
        tempfolder dir;
        bytes prg = program(load, body);
        runresult r = crunchandrun(prg);
        ASSERT_EQ(r.packedat, packedat);
        placement p = placementof(stream, load, packedat);
        if (p == nofit) {
            EXPECT_EQ(r.status, 16);
        } else {
            checkrun(r, prg);
        }
        EXPECT_EQ(p, load > packedat && load < pend ? moved : p) << "starts inside the data: moves first";
    }
}

// A program starting inside packed data so long that the moved data would
// cover its start: refused at once, before anything is written.
TEST(Depacker, StartInsideDataTooLongToMove)
{
    tempfolder dir;
    bytes prg = program(0x7000, randombytes(36000, 10));
    bytes stream = packof(bytes(prg.begin() + 2, prg.end()));
    runresult r = crunchandrun(prg);
    ASSERT_GT(0x7000u, r.packedat);
    ASSERT_LT(0x7000u, r.packedat + stream.size()) << "fixture does not start inside the data";
    EXPECT_GT(0x7000u, top - stream.size()) << "fixture would fit";
    ASSERT_EQ(r.status, 16) << "expected ?OUT OF MEMORY through the BASIC error vector";
    checkstate(r, false, false);
    unsigned changed = 0;
    for (unsigned a = 0x0200; a < simtop; a++)
        if (a != 0x0300 && a != 0x0301 && (a < r.harness || a >= r.harness + 0x100) && r.memory[a] != r.before[a])
            changed++;
    EXPECT_EQ(changed, 0u) << "memory written before refusing";
}

//---------------------------------------------------------------------------
// Real C64 programs compiled from cc65's sample programs
//---------------------------------------------------------------------------

TEST(Depacker, RealPrograms)
{
    const char* samples[] = {"ascii", "enumdevdir", "fire", "gunzip65", "hello", "mandelbrot",
                             "mousedemo", "nachtm", "plasma", "sieve", "tgidemo"};
    double totalcycles = 0, loopcycles = 0, totalbytes = 0;
    int built = 0;
    for (const char* name : samples) {
        SCOPED_TRACE(name);
        tempfolder dir;
        std::string src = std::string(CC65_SAMPLES) + "/" + name + ".c";
        if (!std::filesystem::exists(src)) continue;
        std::filesystem::copy_file(src, std::string(name) + ".c");
        if (runprogram({"cl65", "-t", "c64", "-O", "-o", "prog.prg", std::string(name) + ".c"}, "cl65.txt") != 0)
            continue;
        built++;
        bytes prg = readbytes("prog.prg");
        ASSERT_GT(prg.size(), 2u);

        // squeezer then unsqueezer restore the file exactly.
        ASSERT_EQ(runprogram({SQUEEZER, "prog.prg", "prog.pk"}, ""), 0);
        ASSERT_EQ(runprogram({UNSQUEEZER, "prog.pk", "prog.back"}, ""), 0);
        EXPECT_EQ(readbytes("prog.back"), prg);

        runresult r = crunchandrun(prg);
        if (otherdepacker()) {
            ASSERT_EQ(r.status, 0) << r.log;
            EXPECT_TRUE(std::equal(prg.begin() + 2, prg.end(), r.memory.begin() + (prg[0] | (prg[1] << 8))));
        } else {
            checkrun(r, prg);
        }
        // packed.bin is exactly what squeezer writes, without load address.
        bytes pk = readbytes("prog.pk");
        EXPECT_EQ(readbytes("packed.bin"), bytes(pk.begin() + 2, pk.end()));

        size_t file = readbytes("out.prg").size();
        size_t depacker = file - 2 - (pk.size() - 2);
        // The same program loaded above the packed data needs neither the
        // stream check nor the move: that run shows the unpacking loop alone.
        unsigned above = (r.packedat + unsigned(pk.size()) + 0x2ff) & 0xff00;
        bytes high = program(above, bytes(prg.begin() + 2, prg.end()));
        runresult rh = crunchandrun(high);
        if (otherdepacker()) {
            ASSERT_EQ(rh.status, 0) << rh.log;
        } else {
            checkrun(rh, high);
        }

        double n = double(prg.size() - 2);
        std::printf("  %-11s %6.0f bytes -> %6zu packed, %5.1f cycles/byte (loop alone %4.1f), depacker %zu bytes\n",
                    name, n, pk.size() - 2, double(r.cycles) / n, double(rh.cycles) / n, depacker);
        // One line for scripts/measure-depacker.sh.
        std::printf("  measure %s %.0f %zu %zu %ld %ld\n", name, n, file, depacker, r.cycles, rh.cycles);
        totalcycles += double(r.cycles);
        loopcycles += double(rh.cycles);
        totalbytes += n;
    }
    ASSERT_GE(built, 5) << "too few sample programs compiled";
    std::printf("  average over %d programs: %.1f cycles per unpacked byte, loop alone %.1f\n", built,
                totalcycles / totalbytes, loopcycles / totalbytes);
}

// The same corpus of synthetic files survives squeezer and unsqueezer.
TEST(RoundTrip, SyntheticFilesThroughThePrograms)
{
    const bytes files[] = {
        program(0x0801, bytes(300, 'A')), program(0x1000, {0x42}), program(0x0002, randombytes(65534, 11)),
        program(0x0002, runs(65534, 700)), program(0x0400, codelike(40000, 12)),
    };
    for (const bytes& f : files) {
        tempfolder dir;
        writebytes("f.prg", f);
        ASSERT_EQ(runprogram({SQUEEZER, "f.prg", "f.pk"}, ""), 0);
        ASSERT_EQ(runprogram({UNSQUEEZER, "f.pk", "f.back"}, ""), 0);
        EXPECT_EQ(readbytes("f.back"), f) << f.size();
    }
}
