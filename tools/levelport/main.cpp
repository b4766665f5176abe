// levelport - levels in and out: PNG pictures, Tiled maps, assembler source.
#include "levelport.h"

int main(int argc, char **argv)
{
    return levelport::run(argc, argv);
}
