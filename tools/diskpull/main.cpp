#include "diskpull.h"

int main(int argc, char **argv)
{
    return diskpull_run(argc, argv);
}
