#include "crunchstub.h"

int main(int argc, char **argv)
{
    return crunchstub_run(argc, argv);
}
