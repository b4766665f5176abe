#include "diskrelabel.h"

int main(int argc, char **argv)
{
    return diskrelabel_run(argc, argv);
}
