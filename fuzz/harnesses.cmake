# The fuzz harnesses, each beside the code it exercises.

# Engine: data files, sprite, tile and palette files, raw samples.
# The palette arithmetic and the mixer are loops over colours and sample
# frames that parse nothing: comparison tracing there guides nothing and
# costs most of each run (both stay checked by the sanitizers and counted
# for coverage). The sprite and tile decoder keeps it: its codes are what
# the fuzzer must learn.
set_source_files_properties(${TOP}/engine/rux_gfx.cpp ${TOP}/engine/rux_mix.cpp TARGET_DIRECTORY rux_core
  PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
foreach(h datafile sprite tile palette rawsample)
  fuzz_harness(${h}_fuzz ${TOP}/engine/fuzz/${h}_fuzz.cpp rux)
endforeach()

# Editor: names.txt, the whole level and single level files, each parsed in
# memory; drawing every mode over a loaded level is a harness of its own.
# Rebuilding the char and block images is pixel loops that parse nothing;
# without comparison tracing there they run twice as fast (still checked
# by both sanitizers).
set_source_files_properties(${TOP}/editor/render.cpp TARGET_DIRECTORY levelsmith_core
  PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
foreach(h names level levelfile leveldraw)
  fuzz_harness(${h}_fuzz ${TOP}/editor/fuzz/${h}_fuzz.cpp levelsmith_core)
  target_include_directories(${h}_fuzz PRIVATE ${TOP}/editor ${TOP}/engine/fuzz)
endforeach()

# The safe-file library: recovering a commit from any journal.
fuzz_harness(journal_fuzz ${TOP}/lib/fileio/fuzz/journal_fuzz.cpp fileio)

# Tools.
# The packer and the unpacker compare data bytes with each other and
# positions with lengths, millions of times for a few kilobytes (the match
# search looks 256 bytes back at every position): nothing the fuzzer could
# learn from, but most of the time of each run when traced.
set_source_files_properties(${TOP}/lib/packed/packed.cpp TARGET_DIRECTORY packed
  PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
fuzz_harness(unpack_fuzz ${TOP}/lib/packed/fuzz/unpack_fuzz.cpp packed)
fuzz_harness(pack_fuzz ${TOP}/lib/packed/fuzz/pack_fuzz.cpp packed)
fuzz_harness(diskpull_fuzz ${TOP}/tools/diskpull/fuzz/diskpull_fuzz.cpp diskpull_core)
fuzz_harness(diskrelabel_fuzz ${TOP}/tools/diskrelabel/fuzz/diskrelabel_fuzz.cpp diskrelabel_core)
foreach(h diskpull_fuzz diskrelabel_fuzz)
  target_include_directories(${h} PRIVATE ${TOP}/lib/d64/fuzz)
endforeach()
fuzz_harness(kestrin64_fuzz ${TOP}/tools/kestrin64/fuzz/kestrin64_fuzz.cpp kestrin64_core)
fuzz_harness(bankgrab_fuzz ${TOP}/tools/bankgrab/fuzz/bankgrab_fuzz.cpp bankgrab_core)
fuzz_harness(headstrip_fuzz ${TOP}/tools/headstrip/fuzz/headstrip_fuzz.cpp headstrip_core)
foreach(h importpng importtmx)
  fuzz_harness(${h}_fuzz ${TOP}/tools/levelport/fuzz/${h}_fuzz.cpp levelport_core)
endforeach()
