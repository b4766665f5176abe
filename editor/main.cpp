// levelsmith - the level editor. Takes no arguments.
#include "level.h"

int main()
{
    return runeditor();
}
