/*
 * Hands the command line unchanged to kestrin64_run and returns its result as the exit status.
 */
#include "kestrin64.h"

int main(int argc, char **argv)
{
    return kestrin64_run(argc, argv);
}
