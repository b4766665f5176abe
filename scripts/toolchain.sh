# The clang release of the fuzzing build. Its compiler and its runtime
# libraries (libFuzzer, the sanitizers) must come from the same release:
# install-deps.sh installs both by this number and fuzz.sh builds with it.
LLVM_VERSION=14
