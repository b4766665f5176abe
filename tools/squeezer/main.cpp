#include "squeezer.h"

int main(int argc, char **argv)
{
    return squeezer_run(argc, argv);
}
