/*
 * Hands the arguments to headstrip_run and returns its exit status.
 */
#include "headstrip.h"

int main(int argc, char **argv)
{
    return headstrip_run(argc, argv);
}
