#include "bankgrab.h"

int main(int argc, char **argv)
{
    return bankgrab_run(argc, argv);
}
