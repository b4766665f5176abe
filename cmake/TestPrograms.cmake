# The outside programs the tests run, all looked up here so that a missing
# one stops the configuration with one clear message instead of failing a
# test later. Each is found into <NAME>_PROGRAM; tests take the path from
# there (or rely on the program being on the PATH, which this check proves).
#
#   name          Debian package   used by
set(RUX_TEST_PROGRAMS
  dasm            dasm             "crunchstub tests (assembles the depacker)"
  sim65           cc65             "crunchstub tests (runs the packed programs)"
  cl65            cc65             "crunchstub tests (compiles the test programs)"
  cc1541          cc1541           "D64 tests (makes the disk images)"
  cbmconvert      cbmconvert       "diskpull and diskrelabel tests (reads the disk images)"
  ppmtoilbm       netpbm           "kestrin64 tests (makes the IFF pictures)"
  Xvfb            xvfb             "end-to-end editor test (the X server)"
  xdotool         xdotool          "end-to-end editor test (keys and mouse)"
  xwd             x11-apps         "end-to-end scale test (takes the full-screen picture)"
  xwdtopnm        netpbm           "end-to-end scale test (reads the full-screen picture)"
  pamcut          netpbm           "end-to-end scale test (cuts out the borders)"
  pamsumm         netpbm           "end-to-end scale test (checks the borders are black)"
  tiled           tiled            "levelport tests (reads and writes the Tiled maps)"
  tmxrasterizer   tiled            "levelport tests (draws the Tiled maps)"
  acme            acme             "levelport tests (assembles the level source)"
  ca65            cc65             "levelport tests (assembles the level source)"
  ld65            cc65             "levelport tests (links the level source)"
  64tass          64tass           "levelport tests (assembles the level source)"
  pngtopnm        netpbm           "levelport tests (reads the pictures)"
  pnmtopng        netpbm           "levelport tests (makes the pictures)"
  cmp             diffutils        "command-line tests (compares files)"
  od              coreutils        "command-line tests (dumps bytes)"
)
# The web page test (left out with -DRUX_WEBTEST=OFF and in sanitizer builds).
if(RUX_WEBTEST AND NOT RUX_SANITIZE AND NOT RUX_TSAN)
  list(APPEND RUX_TEST_PROGRAMS
    emcmake       emscripten       "web page test (builds the page), left out with -DRUX_WEBTEST=OFF"
    chromium      chromium         "web page test (the browser)"
    node          nodejs           "web page test (drives the browser)"
    npm           npm              "web page test (installs the automation library)"
  )
endif()

set(rux_missing "")
list(LENGTH RUX_TEST_PROGRAMS rux_count)
math(EXPR rux_last "${rux_count} - 1")
foreach(i RANGE 0 ${rux_last} 3)
  math(EXPR ipackage "${i} + 1")
  math(EXPR iuse "${i} + 2")
  list(GET RUX_TEST_PROGRAMS ${i} program)
  list(GET RUX_TEST_PROGRAMS ${ipackage} package)
  list(GET RUX_TEST_PROGRAMS ${iuse} use)
  string(TOUPPER "${program}_PROGRAM" var)
  find_program(${var} ${program})
  if(NOT ${var})
    string(APPEND rux_missing "\n  ${program} (Debian package ${package}): ${use}")
  endif()
endforeach()

# cc65's own sample programs are the corpus of the depacker test.
find_path(CC65_SAMPLES_DIR hello.c PATHS /usr/share/cc65/samples NO_DEFAULT_PATH)
if(NOT CC65_SAMPLES_DIR)
  string(APPEND rux_missing "\n  /usr/share/cc65/samples (Debian package cc65): crunchstub tests (test programs)")
endif()

if(rux_missing)
  message(FATAL_ERROR "The tests need these programs, which were not found:${rux_missing}\n"
    "Install them with scripts/install-deps.sh, or configure with -DBUILD_TESTING=OFF "
    "to build only the programs and the library.")
endif()
