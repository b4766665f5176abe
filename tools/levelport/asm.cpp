// levelport - the level as labelled byte tables for a 6502 assembler.
//
// The tables hold the eight files byte for byte in save order, so the
// assembled bytes are the level files one after another. Every file and
// every array inside it has a label: PREFIX_zones, PREFIX_zonex1, ...
// ca65 source exports every label, so a module assembled on its own links
// against the tables.
//
// One 6502 program holds 64 KB. dasm assembles past $ffff into a flat file;
// acme, ca65 and 64tass cannot, so a level larger than 64 KB is refused for
// them. 64tass would also wrap silently (a warning, exit 0, a wrong file)
// when the tables are included high enough to run past $ffff: its source
// ends with a check that makes that an error.
#include "levelport.h"

#include <cstdio>

namespace levelport {

using namespace levelfile;

bool syntaxnamed(const std::string &name, syntax &s)
{
    static const struct {
        const char *name;
        syntax s;
    } table[] = {{"acme", syntax::acme}, {"ca65", syntax::ca65}, {"dasm", syntax::dasm}, {"64tass", syntax::tass64}};
    for (const auto &t : table)
        if (name == t.name) {
            s = t.s;
            return true;
        }
    return false;
}

// Letters, digits and underscores, starting with a letter.
static std::string labelprefix(const std::string &prefix)
{
    std::string out;
    for (char c : prefix) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out += ok ? c : '_';
    }
    if (out.empty() || !((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z'))) out = "level" + out;
    return out;
}

struct table {
    const char *name;
    int offset;  // within the file
};

// Labels inside each file, in file order.
static std::vector<table> labelsof(fileid f)
{
    switch (f) {
    case zonefile:
        return {{"zones", 0},    {"zonex1", 0},   {"zonex2", 16},  {"zoney1", 32},
                {"zoney2", 48},  {"zonebg", 64},  {"zonemc1", 80}, {"zonemc2", 96}, {"zonemusic", 112}};
    case actorfile:
        return {{"actors", 0},     {"actx", 0},      {"acty", 128},      {"actfine", 256}, {"acttype", 384},
                {"actparam", 512}, {"actflags", 640}, {"actweapon", 768}, {"actattr", 896}};
    case doorfile: return {{"doors", 0}, {"doorx", 0}, {"doory", 42}, {"doordest", 84}};
    case charfile: return {{"chars", 0}};
    case infofile: return {{"charinfo", 0}};
    case blockfile: return {{"blocks", 0}, {"blockdata", blockheader}};
    case colourfile: return {{"charcolors", 0}};
    case mapfile: return {{"map", 0}, {"mapdata", mapheader}};
    default: return {};
    }
}

static const char *syntaxname(syntax s)
{
    switch (s) {
    case syntax::acme: return "acme";
    case syntax::ca65: return "ca65";
    case syntax::dasm: return "dasm";
    default: return "64tass";
    }
}

std::string writeasm(const level &l, const std::string &prefix, syntax s)
{
    size_t total = 0;
    for (int f = 0; f < numfiles; f++) total += writebytes(l.view(), static_cast<fileid>(f)).size();
    constexpr size_t addressspace = 65536;
    if (s != syntax::dasm && total > addressspace)
        fail("the level is " + std::to_string(total) + " bytes, more than the 64 KB one " + syntaxname(s) +
             " program holds; write it with --syntax dasm");
    const char *directive = s == syntax::acme ? "!byte" : s == syntax::dasm ? "dc.b" : ".byte";
    const char *labelend = s == syntax::ca65 ? ":" : "";
    std::string p = labelprefix(prefix);
    std::string out = "; Level data: the files .lvz .lva .lvd .chr .chi .blk .chc .map of " + p +
                      ", byte for byte.\n";
    for (int f = 0; f < numfiles; f++) {
        fileid id = static_cast<fileid>(f);
        bytes data = writebytes(l.view(), id);
        std::vector<table> labels = labelsof(id);
        out += "\n; " + std::string(files[f].extension) + ", " + std::to_string(data.size()) + " bytes\n";
        size_t next = 0;
        for (size_t at = 0; at < data.size();) {
            while (next < labels.size() && static_cast<size_t>(labels[next].offset) <= at) {
                std::string label = p + "_" + labels[next++].name;
                if (s == syntax::ca65) out += ".export " + label + "\n";
                out += label + labelend + "\n";
            }
            // Lines of up to 16 bytes that never run past the next label.
            size_t end = at + 16 < data.size() ? at + 16 : data.size();
            if (next < labels.size() && static_cast<size_t>(labels[next].offset) < end) end = labels[next].offset;
            out += std::string("        ") + directive + " ";
            for (size_t i = at; i < end; i++) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%s$%02x", i == at ? "" : ",", data[i]);
                out += hex;
            }
            out += "\n";
            at = end;
        }
    }
    if (s == syntax::tass64)
        out += "\n; Past $ffff the program counter would wrap and the file be wrong.\n"
               "        .cerror * - " + p + "_zones != " + std::to_string(total) +
               ", \"the level tables run past $ffff\"\n";
    return out;
}

}  // namespace levelport
