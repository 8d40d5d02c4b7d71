// Pivotrelay: the relay server program.
#include <cstdio>

#include "Pivotrelay/interfaces.h"

int main() {
    std::puts("Pivotrelay: the relay server and the synchronisation run are not built yet; nothing is synchronised.");
    return 0;
}
