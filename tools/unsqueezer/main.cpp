/*
 * Passes the command line to unsqueezer_run and exits with its status.
 */
#include "unsqueezer.h"

int main(int argc, char **argv)
{
    return unsqueezer_run(argc, argv);
}
