// The relay program's module: its class registration and its command line.
//
//   Pivotrelay -RegServer | -UnregServer               ("-" or "/", any case) write or remove
//   Pivotrelay -RegServerPerUser | -UnregServerPerUser  the class's keys (kRelayRegistry); the
//                                                      per-user pair under
//                                                      HKEY_CURRENT_USER\Software\Classes
//   Pivotrelay [-Embedding]                            serves the class to other processes until
//                                                      its last object and server lock are gone
//
// The per-user keys are only written and removed: activation reads HKEY_CLASSES_ROOT alone,
// so a class registered per user only is not found by it. There is no type library: the
// "TypeLib" key is written as data and nothing else of a library is registered.
//
// Serving: COM on the main thread (a single-threaded apartment with a message loop), the
// crypto and event-log classes that the hosted modules create, the class object registered
// suspended and then resumed. When the server count falls to zero the loop ends; the class
// object is revoked, and the program ends after a pause of one second.
#pragma once

#include <cstddef>

#include "com/registrar.h"

namespace pivotrelay {

extern const orv::com::RegistryEntry kRelayRegistry[];
extern const std::size_t kRelayRegistryRows;

enum class Switch { Serve, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser, Unknown };
// The switch of one argument ("-" or "/" then the name, any case).
Switch ReadSwitch(const char* argument);

// Writes or removes the keys; perUser under HKEY_CURRENT_USER\Software\Classes.
HRESULT RegisterRelay(bool add, bool perUser);

// The program: its exit code.
int RunRelayProgram(int argc, char** argv);

}  // namespace pivotrelay
