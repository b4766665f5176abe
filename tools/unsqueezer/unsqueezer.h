// unsqueezer - unpacks a packed program file back into the C64 program file.
#pragma once

// The whole program: arguments as main gets them, the exit status back.
int unsqueezer_run(int argc, char **argv);
