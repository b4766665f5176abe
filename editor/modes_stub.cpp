// levelsmith - placeholder modes: each one quits at once.
#include "level.h"

void blockmode() { editmode = 0; }
void mapmode() { editmode = 0; }
void actormode() { editmode = 0; }
void zonemode() { editmode = 0; }
