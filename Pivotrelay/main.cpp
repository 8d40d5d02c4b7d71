// Pivotrelay: the relay server program (relaymodule.h).
#include "Pivotrelay/relaymodule.h"

int main(int argc, char** argv) { return pivotrelay::RunRelayProgram(argc, argv); }
